#pragma once

#include "ZVBRConfigurationRecord.h"

// A named category of products: a product lists the groupings it belongs to by ID.
// Never deleted, only made inactive. Works on its own copy of the stored dictionary:
// nothing another object holds changes until this one is saved and re-read.
class ZVBRProductGrouping : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *ProductGroupingDataKey = "ZVBRProductGroupingData";

    ZVBRProductGrouping();
    // A record over its own copy of the dictionary.
    explicit ZVBRProductGrouping(const QVariantMap &objectData);

    // A copy of the stored entry under the ID (a number or its decimal text); an empty
    // record (no name, no ID, active) when none is stored or no ID is given. Never nullptr.
    static std::shared_ptr<ZVBRProductGrouping> productGroupingWithID(const QVariant &id);
    // Key count: IDs run 0, 1, 2 …
    static qint64 nextProductGroupingID();
    // One object per stored entry, sorted by display order; empty for an empty store.
    static QList<std::shared_ptr<ZVBRProductGrouping>> allProductGroupings();
    static QList<std::shared_ptr<ZVBRProductGrouping>> activeProductGroupings();
    // Exact, case-sensitive name among all (the last in display order wins). Not found:
    // created (active, saved) when allowed. Found inactive: revived and saved when
    // allowed, else nullptr. nullptr for an empty name.
    static std::shared_ptr<ZVBRProductGrouping> productGroupingWithName(const QString &name,
                                                                        bool createIfNecessary);

    std::optional<qint64> groupingID() const { return recordID(); }
    void setGroupingID(std::optional<qint64> id) { setRecordID(id); }
    // Null when unset; setting an empty name removes it.
    QString name() const;
    void setName(const QString &name);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);
    bool active() const;
    void setActive(bool active);

    // Gives the record the next ID when it has none and writes it into the store.
    bool saveChanges();
};
