#pragma once

#include "Decimal.h"
#include "ZVBRMoneyRecordEditViewController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <memory>

class DLPObject;
class QLabel;
class QPushButton;
class ZVBRDocument;
class ZVBRPayment;
class ZVBRPaymentAllocation;
class ZVBRPopover;

// The screen a payment is written in: party, date, method, currency, amount and the
// documents it is allocated to. Every control writes through to the payment at once; when
// the view goes, the payment is saved or deleted by its close check.
class ZVBRPaymentEditViewController : public ZVBRMoneyRecordEditViewController
{
    Q_OBJECT
public:
    explicit ZVBRPaymentEditViewController(std::shared_ptr<ZVBRPayment> payment);
    ~ZVBRPaymentEditViewController() override;
    // nullptr for no payment.
    static std::shared_ptr<ZVBRPaymentEditViewController>
    initForPayment(const std::shared_ptr<ZVBRPayment> &payment);

    std::shared_ptr<ZVBRPayment> payment() const { return m_payment; }
    const QList<std::shared_ptr<ZVBRDocument>> &tableData() const { return m_tableData; }

    QLabel *contactTypeLabel();
    QLabel *contactNameLabel();
    QPushButton *changeContactButton();
    // Says, while a new payment's amount is only offered, that nothing is recorded yet and what
    // closing records; hidden otherwise.
    QLabel *offerLabel();

    void refreshContactNameLabel();
    void refreshTableData();
    void refreshUnallocatedTotal();
    void refreshControlStates();

    void paymentDateDidChange() override;
    void methodPopUpDidChange() override;
    void currencyPopUpDidChange() override;
    // The amount field was left: the typed amount (capped by what a retainer still holds) is
    // spread over the allocations. Clearing the amount of a payment that had one deletes the
    // payment, but only once the user confirms.
    void controlTextDidEndEditing() override;
    // Opens the person and company search in a popover under the button.
    void changeContactButtonAction();
    // The search popover while it is open.
    ZVBRPopover *popover() const;
    // The search popover closed; a chosen party becomes the payment's.
    void popoverDidClose(const std::shared_ptr<DLPObject> &selectedObject);
    // Ticks (true) or unticks the allocation of a row's document.
    void setAllocationActiveForRow(bool active, int row);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    QVariant cellData(int row, int column, int role) const;
    std::shared_ptr<ZVBRPaymentAllocation>
    allocationForDocument(const ZVBRDocument &document) const;
    void showPaymentAmount();

    std::shared_ptr<ZVBRPayment> m_payment;
    QList<std::shared_ptr<ZVBRDocument>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
    // Whether the payment had an amount when the editor opened: clearing it then asks first.
    bool m_hadAmount = false;
    bool m_deleted = false;
    QPointer<ZVBRPopover> m_popover;
    // What accepting the amount on offer would apply, by allocation ID, as last read.
    QHash<qint64, Decimal> m_offeredAllocations;
};
