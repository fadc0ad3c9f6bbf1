#pragma once

#include "ZVBRConfigurationRecord.h"

class ZVBRProductGrouping;

// An item of work a window-job contract leaves out unless the job quotes a product of the
// exclusion's product grouping. Kept in "ZVBRLumafenContractExclusionData", keyed by the ID
// as decimal text; IDs run 0, 1, 2 …; never removed, only made inactive. Each record works
// on its own copy of the stored dictionary.
class ZVBRLumafenContractExclusion : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *ContractExclusionDataKey = "ZVBRLumafenContractExclusionData";

    ZVBRLumafenContractExclusion();
    explicit ZVBRLumafenContractExclusion(const QVariantMap &objectData);

    // The stored record under the ID (a number or its decimal text); nullptr when there is
    // none.
    static std::shared_ptr<ZVBRLumafenContractExclusion> initForID(const QVariant &id);
    static std::shared_ptr<ZVBRLumafenContractExclusion> exclusionWithID(const QVariant &id);
    static qint64 nextExclusionID();
    // Every stored record by name (inactive ones too); empty for an empty store.
    static QList<std::shared_ptr<ZVBRLumafenContractExclusion>> allExclusions();
    static QList<std::shared_ptr<ZVBRLumafenContractExclusion>> activeExclusions();

    std::optional<qint64> exclusionID() const { return recordID(); }
    void setExclusionID(std::optional<qint64> id) { setRecordID(id); }
    // A missing flag reads as inactive.
    bool active() const;
    void setActive(bool active);
    QString name() const;
    void setName(const QString &name);

    // The stored grouping ID, whether or not that grouping is still in use.
    std::optional<qint64> productGroupingID() const;
    void setProductGroupingID(std::optional<qint64> groupingID);
    // The grouping while it exists and is active; nullptr otherwise.
    std::shared_ptr<ZVBRProductGrouping> productGrouping() const;
    // A grouping that has no ID yet is saved first; nullptr removes the stored ID.
    void setProductGrouping(const std::shared_ptr<ZVBRProductGrouping> &grouping);

    // Gives the record the next ID when it has none and writes it into the store.
    [[nodiscard]] bool saveChanges();
};
