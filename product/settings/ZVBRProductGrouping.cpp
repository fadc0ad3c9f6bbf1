/*
 * Reads and writes product grouping records in a shared configuration record store under
 * ProductGroupingDataKey, with "groupingID" as the ID field. ID lookups and list queries copy
 * stored entries into new record objects that change nothing until saveChanges. The lists are
 * sorted by display order, the active list is filtered from that sorted list, and the name lookup
 * searches it, optionally creating a grouping when none matches.
 */
#include "ZVBRProductGrouping.h"

#include "ZVBRConfigurationRecordStore.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString ActiveKey = QStringLiteral("active");

// Built once on first use as a function-local static and shared by every grouping object and
// static query; KeyCount is the next-ID rule this store uses.
const ZVBRConfigurationRecordStore &productGroupingStore()
{
    static const ZVBRConfigurationRecordStore store(
        ZVBRProductGrouping::ProductGroupingDataKey, "groupingID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

} // namespace

ZVBRProductGrouping::ZVBRProductGrouping()
    : ZVBRConfigurationRecord(productGroupingStore(), nullptr)
{ }

ZVBRProductGrouping::ZVBRProductGrouping(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(productGroupingStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRProductGrouping> ZVBRProductGrouping::productGroupingWithID(const QVariant &id)
{
    // The entry found under the key from keyForID is copied into a new record, so this never hands
    // back nullptr.
    return std::make_shared<ZVBRProductGrouping>(
        productGroupingStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(id)));
}

qint64 ZVBRProductGrouping::nextProductGroupingID()
{
    return productGroupingStore().nextID();
}

QList<std::shared_ptr<ZVBRProductGrouping>> ZVBRProductGrouping::allProductGroupings()
{
    QList<std::shared_ptr<ZVBRProductGrouping>> records;
    for (const QVariantMap &entry : productGroupingStore().entries())
        records.append(std::make_shared<ZVBRProductGrouping>(entry));
    sortByDisplayOrder(records);
    return records;
}

QList<std::shared_ptr<ZVBRProductGrouping>> ZVBRProductGrouping::activeProductGroupings()
{
    return activeOnly(allProductGroupings());
}

std::shared_ptr<ZVBRProductGrouping>
ZVBRProductGrouping::productGroupingWithName(const QString &name, bool createIfNecessary)
{
    // An empty name is turned away before any lookup, so it never matches a grouping or creates
    // one, even when createIfNecessary is true.
    if (name.isEmpty())
        return nullptr;
    // Searches a list freshly loaded from the store and sorted by display order, passing
    // createIfNecessary on to recordWithName unchanged.
    return recordWithName(allProductGroupings(), name, createIfNecessary);
}

QString ZVBRProductGrouping::name() const
{
    return stringValue(NameKey);
}
void ZVBRProductGrouping::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
qint64 ZVBRProductGrouping::displayOrder() const
{
    return intValue(DisplayOrderKey, 0);
}
void ZVBRProductGrouping::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
bool ZVBRProductGrouping::active() const
{
    // A grouping with no stored flag counts as active.
    return boolValue(ActiveKey, true);
}
void ZVBRProductGrouping::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

bool ZVBRProductGrouping::saveChanges()
{
    return saveRecord();
}
