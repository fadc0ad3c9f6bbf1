#pragma once

#include <memory>
#include <optional>

class Decimal;
class GWEstimate;

// What documents ask of the rights-usage sibling plug-in. The bridge to the installed
// plug-in implements it; without the plug-in there is none (ZVBRDocument::rightsUsageConnector
// answers nullptr) and the calls are skipped.
class ZVBRRightsUsageConnector
{
public:
    virtual ~ZVBRRightsUsageConnector() = default;

    // Copies the usage licences of one estimate to a document made from it.
    virtual void duplicateUsageLicensesFromEstimate(const std::shared_ptr<GWEstimate> &from,
                                                    const std::shared_ptr<GWEstimate> &to) = 0;
    // The base-usage-rate percentage of the estimate; nullopt when it has none.
    virtual std::optional<Decimal> baseUsageRateTotalForEstimate(const std::shared_ptr<GWEstimate> &estimate) = 0;
};
