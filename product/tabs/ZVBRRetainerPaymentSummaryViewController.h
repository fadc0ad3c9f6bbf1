#pragma once

#include "ZVBRPaymentSummaryViewController.h"

class ZVBRRetainerPayment;
class ZVBRRetainerPaymentSummaryReportViewController;
class ZVBRRetainerPaymentTableViewController;

// "Retainers": the retainers of a party or job on the left; the right side follows the
// selection.
class ZVBRRetainerPaymentSummaryViewController : public ZVBRPaymentSummaryViewController
{
    Q_OBJECT
public:
    // nullptr without a party or job.
    static std::shared_ptr<ZVBRRetainerPaymentSummaryViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);
    explicit ZVBRRetainerPaymentSummaryViewController(
        std::shared_ptr<ZVBRDayliteBridgingObject> object);

    std::shared_ptr<ZVBRRetainerPaymentTableViewController> retainerTable() const
    {
        return m_retainerTable;
    }
    std::shared_ptr<ZVBRRetainerPayment> selectedObject() const { return m_selectedObject; }
    // The selected retainer's report pane; nullptr without a selection.
    std::shared_ptr<ZVBRRetainerPaymentSummaryReportViewController> reportController() const
    {
        return m_reportController;
    }

    void refreshDetailsViewForRetainerPayment(const std::shared_ptr<ZVBRRetainerPayment> &retainer);

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRRetainerPaymentTableViewController> m_retainerTable;
    std::shared_ptr<ZVBRRetainerPayment> m_selectedObject;
    std::shared_ptr<ZVBRRetainerPaymentSummaryReportViewController> m_reportController;
};
