/*
 * Implements line item groupings as records in a configuration store. Every record is bound to one
 * static store under LineItemGroupingDataKey, whose entries carry their ID under "groupingID" and
 * get new IDs by the key-count rule. Lookups wrap stored dictionaries in new records, and listings
 * sort them by display order or keep only the active ones. The accessors read and write keys of
 * the record's dictionary until saveChanges hands it to saveRecord.
 */
#include "ZVBRLineItemGrouping.h"

#include "ZVBRConfigurationRecordStore.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString ActiveKey = QStringLiteral("active");

const ZVBRConfigurationRecordStore &lineItemGroupingStore()
{
    // Built on first use and shared by every grouping for the rest of the run.
    static const ZVBRConfigurationRecordStore store(
        ZVBRLineItemGrouping::LineItemGroupingDataKey, "groupingID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

} // namespace

ZVBRLineItemGrouping::ZVBRLineItemGrouping()
    : ZVBRConfigurationRecord(lineItemGroupingStore(), nullptr)
{ }

ZVBRLineItemGrouping::ZVBRLineItemGrouping(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(lineItemGroupingStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRLineItemGrouping>
ZVBRLineItemGrouping::lineItemGroupingWithID(const QVariant &id)
{
    // Never returns nullptr: a record is made from whatever entryForKey gives for the key,
    // including for an ID that is not stored.
    return std::make_shared<ZVBRLineItemGrouping>(
        lineItemGroupingStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(id)));
}

qint64 ZVBRLineItemGrouping::nextLineItemGroupingID()
{
    return lineItemGroupingStore().nextID();
}

QList<std::shared_ptr<ZVBRLineItemGrouping>> ZVBRLineItemGrouping::allLineItemGroupings()
{
    QList<std::shared_ptr<ZVBRLineItemGrouping>> records;
    for (const QVariantMap &entry : lineItemGroupingStore().entries())
        records.append(std::make_shared<ZVBRLineItemGrouping>(entry));
    // The store's entry order is not kept; the list always comes back in display order.
    sortByDisplayOrder(records);
    return records;
}

QList<std::shared_ptr<ZVBRLineItemGrouping>> ZVBRLineItemGrouping::activeLineItemGroupings()
{
    return activeOnly(allLineItemGroupings());
}

std::shared_ptr<ZVBRLineItemGrouping>
ZVBRLineItemGrouping::lineItemGroupingWithName(const QString &name, bool createIfNecessary)
{
    // An empty name neither matches a grouping nor creates one, even when createIfNecessary is
    // true.
    if (name.isEmpty())
        return nullptr;
    return recordWithName(allLineItemGroupings(), name, createIfNecessary);
}

QString ZVBRLineItemGrouping::name() const
{
    return stringValue(NameKey);
}
void ZVBRLineItemGrouping::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
qint64 ZVBRLineItemGrouping::displayOrder() const
{
    // A grouping saved without an order reads 0, and one saved without an active flag reads true,
    // so it is still listed by activeLineItemGroupings.
    return intValue(DisplayOrderKey, 0);
}
void ZVBRLineItemGrouping::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
bool ZVBRLineItemGrouping::active() const
{
    return boolValue(ActiveKey, true);
}
void ZVBRLineItemGrouping::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

bool ZVBRLineItemGrouping::saveChanges()
{
    return saveRecord();
}
