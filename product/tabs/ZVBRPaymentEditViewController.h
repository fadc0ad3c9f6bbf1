#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class DLPObject;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRDocument;
class ZVBRNumberFormatter;
class ZVBRPayment;

// The screen a payment is written in: party, date, method, currency, amount and the
// documents it is allocated to. Every control writes through to the payment at once; when
// the view goes, the payment is saved or deleted by its close check.
class ZVBRPaymentEditViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRPaymentEditViewController(std::shared_ptr<ZVBRPayment> payment);
    ~ZVBRPaymentEditViewController() override;
    // nullptr for no payment.
    static std::shared_ptr<ZVBRPaymentEditViewController> initForPayment(const std::shared_ptr<ZVBRPayment> &payment);

    std::shared_ptr<ZVBRPayment> payment() const { return m_payment; }
    const QList<std::shared_ptr<ZVBRDocument>> &tableData() const { return m_tableData; }

    QLabel *contactTypeLabel();
    QLabel *contactNameLabel();
    QPushButton *changeContactButton();
    QDateEdit *paymentDatePicker();
    QComboBox *currencyPopUp();
    QComboBox *methodPopUp();
    QLineEdit *amountTextField();
    QLineEdit *unallocatedAmountTextField();
    QTableView *tableView();

    void refreshContactNameLabel();
    void refreshTableData();
    void refreshUnallocatedTotal();
    void refreshControlStates();

    // Actions.
    void paymentDateDidChange();
    void methodPopUpDidChange();
    void currencyPopUpDidChange();
    void changeContactButtonAction();
    void closeButtonAction();
    // The amount field was left: the typed amount (capped by what a retainer still holds) is
    // spread over the allocations. Clearing the amount of a payment that had one deletes the
    // payment, but only once the user confirms.
    void controlTextDidEndEditing();
    // The contact chooser closed; a chosen party becomes the payment's.
    void popoverDidClose(const std::shared_ptr<DLPObject> &selectedObject);
    // Ticks (1) or unticks (0) the allocation of a row's document.
    void setAllocationActiveForRow(bool active, int row);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    QVariant cellData(int row, int column, int role) const;
    std::shared_ptr<class ZVBRPaymentAllocation> allocationForDocument(const ZVBRDocument &document) const;
    void setCurrencyFormatterCode(const QString &code);
    void showAmount();
    void closeDialog(qint64 result);

    std::shared_ptr<ZVBRPayment> m_payment;
    QList<std::shared_ptr<ZVBRDocument>> m_tableData;
    std::unique_ptr<ZVBRNumberFormatter> m_currencyFormatter;
    ZVBRColumnTableModel *m_model = nullptr;
    // Whether the payment had an amount when the editor opened: clearing it then asks first.
    bool m_hadAmount = false;
    bool m_deleted = false;
    bool m_filling = false;
};
