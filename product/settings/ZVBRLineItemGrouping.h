/*
 * Declares the line item grouping record on the list-record template, which takes the class's own
 * type. The class gives its storage key and ID key as ListDataKey and ListIDKey. Each named static
 * function forwards to the template's matching list operation, so lookups, listings and name
 * matching all come from the template. The grouping ID accessors are the only per-class part of
 * the record.
 */
#pragma once

#include "ZVBRConfigurationListRecord.h"

// A named heading under which document lines are grouped (a line stores its grouping's ID).
class ZVBRLineItemGrouping : public ZVBRConfigurationListRecord<ZVBRLineItemGrouping>
{
public:
    static constexpr const char *LineItemGroupingDataKey = "ZVBRLineItemGroupingData";
    static constexpr const char *ListDataKey = LineItemGroupingDataKey;
    static constexpr const char *ListIDKey = "groupingID";

    ZVBRLineItemGrouping() = default;
    explicit ZVBRLineItemGrouping(const QVariantMap &objectData)
        : ZVBRConfigurationListRecord(objectData)
    { }

    static std::shared_ptr<ZVBRLineItemGrouping> lineItemGroupingWithID(const QVariant &id)
    {
        return listRecordWithID(id);
    }
    static qint64 nextLineItemGroupingID() { return nextListRecordID(); }
    static QList<std::shared_ptr<ZVBRLineItemGrouping>> allLineItemGroupings()
    {
        return allListRecords();
    }
    static QList<std::shared_ptr<ZVBRLineItemGrouping>> activeLineItemGroupings()
    {
        return activeListRecords();
    }
    static std::shared_ptr<ZVBRLineItemGrouping> lineItemGroupingWithName(const QString &name,
                                                                          bool createIfNecessary)
    {
        return listRecordWithName(name, createIfNecessary);
    }

    // The menu code uses this ID as an item's tag, and a grouping with no ID is tagged 0 there.
    std::optional<qint64> groupingID() const { return recordID(); }
    void setGroupingID(std::optional<qint64> id) { setRecordID(id); }
};
