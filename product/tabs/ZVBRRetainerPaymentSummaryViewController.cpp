/*
 * Builds the retainers tab: a retainer table on the left whose selection callback rebuilds the
 * report pane on the right. The table is made in viewDidLoad, after the base class has set up its
 * views. Each selection, including an empty one, replaces the content controller of the right
 * side.
 */
#include "ZVBRRetainerPaymentSummaryViewController.h"

#include "ZVBRContainerView.h"
#include "ZVBRDayliteBridgingObject.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentSummaryReportViewController.h"
#include "ZVBRRetainerPaymentTableViewController.h"

std::shared_ptr<ZVBRRetainerPaymentSummaryViewController>
ZVBRRetainerPaymentSummaryViewController::initWithBridgingObject(
    const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    if (!object)
        return nullptr;
    return std::make_shared<ZVBRRetainerPaymentSummaryViewController>(object);
}

ZVBRRetainerPaymentSummaryViewController::ZVBRRetainerPaymentSummaryViewController(
    std::shared_ptr<ZVBRDayliteBridgingObject> object)
    : ZVBRPaymentSummaryViewController(std::move(object), QStringLiteral("Retainers"), -1)
{ }

void ZVBRRetainerPaymentSummaryViewController::viewDidLoad()
{
    ZVBRPaymentSummaryViewController::viewDidLoad();
    // The callback holds a plain pointer to this controller, not a shared owner.
    ZVBRRetainerPaymentSummaryViewController *self = this;
    m_retainerTable = std::make_shared<ZVBRRetainerPaymentTableViewController>(
        bridgingObject()->model(), [self](const std::shared_ptr<ZVBRRetainerPayment> &retainer) {
            self->refreshDetailsViewForRetainerPayment(retainer);
        });
    leftView()->setContentViewController(m_retainerTable);
}

void ZVBRRetainerPaymentSummaryViewController::refreshDetailsViewForRetainerPayment(
    const std::shared_ptr<ZVBRRetainerPayment> &retainer)
{
    // A new report pane per selection: its pages are merged for that retainer.
    m_selectedObject = retainer;
    m_reportController = retainer ? ZVBRRetainerPaymentSummaryReportViewController::initForRetainerPayment(retainer)
                                  : nullptr;
    // With no retainer the content is set to nullptr, which clears the right side.
    rightView()->setContentViewController(m_reportController);
}
