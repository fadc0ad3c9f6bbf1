#pragma once

#include "ZVBRRightsUsageConnector.h"
#include "ZVBRSiblingPluginBridge.h"

#include <QMetaType>

class ViewController;
// How the sibling hands over a view controller of its own.
using ViewControllerPtr = std::shared_ptr<ViewController>;
Q_DECLARE_METATYPE(ViewControllerPtr)

// The rights-usage sibling behind the interface documents use. The sibling answers, as
// Q_INVOKABLE methods: void duplicateUsageLicensesFromEstimate(KeyValueCodingPtr from,
// KeyValueCodingPtr to) and QVariant baseUsageRateTotalForEstimate(KeyValueCodingPtr), the
// latter a Decimal, or an invalid value when the estimate has none; and for the document
// editor QVariant rightsUsageSummaryViewControllerForEstimate(KeyValueCodingPtr), a
// ViewControllerPtr, or an invalid value when it has nothing to show.
class ZVBRRightsUsagePluginBridge : public ZVBRSiblingPluginBridge, public ZVBRRightsUsageConnector
{
    Q_OBJECT
public:
    using ZVBRSiblingPluginBridge::ZVBRSiblingPluginBridge;

    void duplicateUsageLicensesFromEstimate(const std::shared_ptr<GWEstimate> &from,
                                            const std::shared_ptr<GWEstimate> &to) override;
    std::optional<Decimal> baseUsageRateTotalForEstimate(const std::shared_ptr<GWEstimate> &estimate) override;
    // The sibling's summary of the estimate's usage rights; nullptr when it gives none.
    ViewControllerPtr rightsUsageSummaryViewControllerForEstimate(const std::shared_ptr<GWEstimate> &estimate);
};
