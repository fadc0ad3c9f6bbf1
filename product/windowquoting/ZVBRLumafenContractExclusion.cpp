/*
 * Reads and writes contract exclusion records held in one shared configuration store. Each static
 * lookup builds a fresh record from a stored entry, so every caller edits its own copy until
 * saveChanges writes it back. A record refers to its product grouping only by ID: productGrouping
 * resolves that ID, and setProductGrouping saves an unsaved grouping first so that there is an ID
 * to store.
 */
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRRefusedSave.h"

#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRLumafenRecordSorting.h"
#include "ZVBRProductGrouping.h"

namespace {

const QString ActiveKey = QStringLiteral("active");
const QString NameKey = QStringLiteral("name");
const QString ProductGroupingIDKey = QStringLiteral("productGroupingID");

// Built once, on first use, and shared by every exclusion record. Entries carry their ID under
// "exclusionID", and new IDs come from the store's KeyCount rule.
const ZVBRConfigurationRecordStore &exclusionStore()
{
    static const ZVBRConfigurationRecordStore store(
        ZVBRLumafenContractExclusion::ContractExclusionDataKey, "exclusionID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

} // namespace

ZVBRLumafenContractExclusion::ZVBRLumafenContractExclusion()
    : ZVBRConfigurationRecord(exclusionStore(), nullptr)
{ }

ZVBRLumafenContractExclusion::ZVBRLumafenContractExclusion(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(exclusionStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRLumafenContractExclusion>
ZVBRLumafenContractExclusion::initForID(const QVariant &id)
{
    const QString key = ZVBRConfigurationRecordStore::keyForID(id);
    // An empty key, or one absent from the stored dictionary, rejects the ID before any entry is
    // scanned.
    if (key.isEmpty() || !exclusionStore().storedDictionary().contains(key))
        return nullptr;
    // Each entry's own ID is turned into a key the same way, so 3 and "3" find the same record.
    for (const QVariantMap &entry : exclusionStore().entries()) {
        if (ZVBRConfigurationRecordStore::keyForID(entry.value(exclusionStore().idKey())) == key)
            return std::make_shared<ZVBRLumafenContractExclusion>(entry);
    }
    return nullptr;
}

std::shared_ptr<ZVBRLumafenContractExclusion>
ZVBRLumafenContractExclusion::exclusionWithID(const QVariant &id)
{
    return initForID(id);
}

qint64 ZVBRLumafenContractExclusion::nextExclusionID()
{
    return exclusionStore().nextID();
}

QList<std::shared_ptr<ZVBRLumafenContractExclusion>> ZVBRLumafenContractExclusion::allExclusions()
{
    QList<std::shared_ptr<ZVBRLumafenContractExclusion>> records;
    for (const QVariantMap &entry : exclusionStore().entries())
        records.append(std::make_shared<ZVBRLumafenContractExclusion>(entry));
    zvbrSortLumafenRecordsByName(records);
    return records;
}

QList<std::shared_ptr<ZVBRLumafenContractExclusion>>
ZVBRLumafenContractExclusion::activeExclusions()
{
    return activeOnly(allExclusions());
}

bool ZVBRLumafenContractExclusion::active() const
{
    return boolValue(ActiveKey, false);
}
void ZVBRLumafenContractExclusion::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}
QString ZVBRLumafenContractExclusion::name() const
{
    return stringValue(NameKey);
}
void ZVBRLumafenContractExclusion::setName(const QString &name)
{
    setStringValue(NameKey, name);
}

std::optional<qint64> ZVBRLumafenContractExclusion::productGroupingID() const
{
    return ZVBRConfigurationRecordStore::integerID(valueForKey(ProductGroupingIDKey));
}

void ZVBRLumafenContractExclusion::setProductGroupingID(std::optional<qint64> groupingID)
{
    // Clearing passes an invalid QVariant for the key.
    setValueForKey(groupingID ? QVariant(*groupingID) : QVariant(), ProductGroupingIDKey);
}

std::shared_ptr<ZVBRProductGrouping> ZVBRLumafenContractExclusion::productGrouping() const
{
    // A stored ID whose grouping has since been made inactive still reads back from
    // productGroupingID; only this accessor hides it.
    const std::optional<qint64> id = productGroupingID();
    if (!id)
        return nullptr;
    auto grouping = ZVBRProductGrouping::productGroupingWithID(*id);
    // The lookup answers an empty record for an ID it does not hold.
    if (!grouping || !grouping->groupingID() || !grouping->active())
        return nullptr;
    return grouping;
}

void ZVBRLumafenContractExclusion::setProductGrouping(
    const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    if (!grouping) {
        setProductGroupingID(std::nullopt);
        return;
    }
    // A grouping that already has an ID is not saved again here. One without an ID is saved so
    // that its new ID can be stored. When that save fails, the user is told and the exclusion
    // keeps its previous grouping ID.
    if (!grouping->groupingID() && !grouping->saveChanges()) {
        zvbrTellRefusedSave(QStringLiteral("The new product grouping could not be saved."));
        return;
    }
    setProductGroupingID(grouping->groupingID());
}

bool ZVBRLumafenContractExclusion::saveChanges()
{
    return saveRecord();
}
