#pragma once

#include "ZVBRMoneyRecordEditViewController.h"

#include <QList>
#include <memory>

class DLPObject;
class GWProject;
class QLabel;
class ZVBRPayment;
class ZVBRRetainerPayment;

// The screen a retainer is recorded or changed in: date, method, currency and amount, with
// the payments drawn from it and what is left. Every control writes through; the caller
// decides after closing whether the retainer stays (checkRetainerPaymentAmount).
class ZVBRRetainerPaymentEditViewController : public ZVBRMoneyRecordEditViewController
{
    Q_OBJECT
public:
    // A new saved retainer for the party (the project's billing party when none is given)
    // and project when no retainer is given.
    ZVBRRetainerPaymentEditViewController(std::shared_ptr<ZVBRRetainerPayment> retainerPayment,
                                          const std::shared_ptr<DLPObject> &contact,
                                          const std::shared_ptr<GWProject> &project);
    ~ZVBRRetainerPaymentEditViewController() override;
    // nullptr for no retainer / no party.
    static std::shared_ptr<ZVBRRetainerPaymentEditViewController>
    initForRetainerPayment(const std::shared_ptr<ZVBRRetainerPayment> &retainerPayment);
    static std::shared_ptr<ZVBRRetainerPaymentEditViewController>
    initForContact(const std::shared_ptr<DLPObject> &contact,
                   const std::shared_ptr<GWProject> &project);

    std::shared_ptr<ZVBRRetainerPayment> retainerPayment() const { return m_retainerPayment; }
    const QList<std::shared_ptr<ZVBRPayment>> &tableData() const { return m_tableData; }

    QLabel *contactNameLabel();
    QLabel *objectiveNameLabel();

    void refreshTableData();
    void refreshUnallocatedTotal();
    void refreshControlStates();
    // Saves a retainer with an amount above zero, deletes any other.
    void checkRetainerPaymentAmount();

    void paymentDateDidChange() override;
    void methodPopUpDidChange() override;
    void currencyPopUpDidChange() override;
    // The amount field was left: never below what is already drawn.
    void controlTextDidEndEditing() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void showRetainerAmount();

    std::shared_ptr<ZVBRRetainerPayment> m_retainerPayment;
    QList<std::shared_ptr<ZVBRPayment>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
};
