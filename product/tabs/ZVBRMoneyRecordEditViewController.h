#pragma once

#include "ViewController.h"

#include <QDateTime>
#include <memory>
#include <optional>

class Decimal;
class QComboBox;
class DateField;
class QLineEdit;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRNumberFormatter;
class ZVBRPaymentMethod;

// What the payment and retainer editors share: a date picker, a method and a currency
// pop-up, an amount field, an unallocated field, a table and a close button, wired to the
// actions below; amounts shown and read in the record's currency.
class ZVBRMoneyRecordEditViewController : public ViewController
{
    Q_OBJECT
public:
    ~ZVBRMoneyRecordEditViewController() override;

    DateField *paymentDatePicker();
    QComboBox *currencyPopUp();
    QComboBox *methodPopUp();
    QLineEdit *amountTextField();
    QLineEdit *unallocatedAmountTextField();
    QTableView *tableView();

    virtual void paymentDateDidChange() = 0;
    virtual void methodPopUpDidChange() = 0;
    virtual void currencyPopUpDidChange() = 0;
    virtual void controlTextDidEndEditing() = 0;
    virtual void closeButtonAction() { closeDialog(1); }

protected:
    ZVBRMoneyRecordEditViewController();

    // Sets the table's model up and connects the controls to the actions.
    void setUpControls(ZVBRColumnTableModel *model);
    // The active currencies with `code` chosen (added when it is not active); the formatter
    // follows.
    void fillCurrencyPopUp(const QString &code);
    // The active methods with `selected` chosen by name (none chosen without one).
    void fillMethodPopUp(const std::shared_ptr<ZVBRPaymentMethod> &selected);
    std::shared_ptr<ZVBRPaymentMethod> chosenMethod();
    // The picker's day, as a day (see CalendarDay).
    QDateTime pickedDate();
    // The amount field's number; 0 when empty, `fallback` when it is no number.
    Decimal typedAmount(const Decimal &fallback);
    // The amount in the field, empty while `stored` is false.
    void showAmount(bool stored, const Decimal &amount);
    void showUnallocated(const Decimal &amount);
    void setCurrencyFormatterCode(const QString &code);
    const ZVBRNumberFormatter &currencyFormatter() const { return *m_currencyFormatter; }
    void closeDialog(qint64 result);

    // Set while the controls are filled, so that their signals change nothing.
    bool m_filling = false;

private:
    std::unique_ptr<ZVBRNumberFormatter> m_currencyFormatter;
};
