#pragma once

#include "ZVBRRightsUsageConnector.h"
#include "ZVBRSiblingPluginBridge.h"

// The rights-usage sibling behind the interface documents use. The sibling answers, as
// Q_INVOKABLE methods: void duplicateUsageLicensesFromEstimate(KeyValueCodingPtr from,
// KeyValueCodingPtr to) and QVariant baseUsageRateTotalForEstimate(KeyValueCodingPtr), the
// latter a Decimal, or an invalid value when the estimate has none.
class ZVBRRightsUsagePluginBridge : public ZVBRSiblingPluginBridge, public ZVBRRightsUsageConnector
{
    Q_OBJECT
public:
    using ZVBRSiblingPluginBridge::ZVBRSiblingPluginBridge;

    void duplicateUsageLicensesFromEstimate(const std::shared_ptr<GWEstimate> &from,
                                            const std::shared_ptr<GWEstimate> &to) override;
    std::optional<Decimal> baseUsageRateTotalForEstimate(const std::shared_ptr<GWEstimate> &estimate) override;
};
