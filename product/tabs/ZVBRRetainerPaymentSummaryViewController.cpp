#include "ZVBRRetainerPaymentSummaryViewController.h"

#include "ZVBRContainerView.h"
#include "ZVBRDayliteBridgingObject.h"
#include "ZVBRRetainerPayment.h"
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
    // The retainer's report page needs the report viewer, which this program does not have
    // yet; the right side stays empty.
    m_selectedObject = retainer;
    rightView()->setContentViewController(nullptr);
}
