/*
 * Declares the product grouping record as a list record templated on itself. Its static lookups,
 * list queries and name lookup forward to the template's list-record helpers, and groupingID and
 * its setter pass through to the base record's ID.
 */
#pragma once

#include "ZVBRConfigurationListRecord.h"

// A named category of products: a product lists the groupings it belongs to by ID.
class ZVBRProductGrouping : public ZVBRConfigurationListRecord<ZVBRProductGrouping>
{
public:
    static constexpr const char *ProductGroupingDataKey = "ZVBRProductGroupingData";
    static constexpr const char *ListDataKey = ProductGroupingDataKey;
    // The ID field is "groupingID", not a name built from the class, so it must stay matched to
    // the store's ID field name.
    static constexpr const char *ListIDKey = "groupingID";

    ZVBRProductGrouping() = default;
    explicit ZVBRProductGrouping(const QVariantMap &objectData)
        : ZVBRConfigurationListRecord(objectData)
    { }

    static std::shared_ptr<ZVBRProductGrouping> productGroupingWithID(const QVariant &id)
    {
        return listRecordWithID(id);
    }
    static qint64 nextProductGroupingID() { return nextListRecordID(); }
    static QList<std::shared_ptr<ZVBRProductGrouping>> allProductGroupings()
    {
        return allListRecords();
    }
    static QList<std::shared_ptr<ZVBRProductGrouping>> activeProductGroupings()
    {
        return activeListRecords();
    }
    static std::shared_ptr<ZVBRProductGrouping> productGroupingWithName(const QString &name,
                                                                        bool createIfNecessary)
    {
        // createIfNecessary is passed to listRecordWithName unchanged; no check on the name is
        // made at this level.
        return listRecordWithName(name, createIfNecessary);
    }

    std::optional<qint64> groupingID() const { return recordID(); }
    void setGroupingID(std::optional<qint64> id) { setRecordID(id); }
};
