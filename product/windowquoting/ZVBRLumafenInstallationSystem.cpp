/*
 * Backs installation-system records with one shared ZVBRConfigurationRecordStore, keyed by
 * "installationSystemID", and builds records from its entries. Lookup by ID normalises the ID to a
 * store key and scans the entries. The list factories wrap every entry in a new record and sort
 * the records by name, and the active and type-code lists filter that result. The accessors read
 * and write fixed keys of the record's dictionary, and saving is left to the base record against
 * the same store.
 */
#include "ZVBRLumafenInstallationSystem.h"

#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRLumafenRecordSorting.h"

namespace {

const QString ActiveKey = QStringLiteral("active");
const QString NameKey = QStringLiteral("name");
const QString TypeCodeKey = QStringLiteral("typeCode");
const QString GeneralNotesKey = QStringLiteral("generalNotesHTMLString");
const QString EnergyRatingNotesKey = QStringLiteral("energyRatingNotes");
const QString BushfireNotesKey = QStringLiteral("bushfireAttackLevelNotes");

// A function-local static, created on first use and shared by every record and factory in this
// file.
const ZVBRConfigurationRecordStore &installationSystemStore()
{
    static const ZVBRConfigurationRecordStore store(
        ZVBRLumafenInstallationSystem::InstallationSystemDataKey, "installationSystemID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

} // namespace

// Starts with no data and no ID; saveChanges gives it the next ID.
ZVBRLumafenInstallationSystem::ZVBRLumafenInstallationSystem()
    : ZVBRConfigurationRecord(installationSystemStore(), nullptr)
{ }

ZVBRLumafenInstallationSystem::ZVBRLumafenInstallationSystem(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(installationSystemStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRLumafenInstallationSystem>
ZVBRLumafenInstallationSystem::initForID(const QVariant &id)
{
    // The ID is normalised to its store key, so an ID of 3 and one of "3" both look up "3". An
    // empty key means the ID can't name a record.
    const QString key = ZVBRConfigurationRecordStore::keyForID(id);
    if (key.isEmpty())
        return nullptr;
    // A cheap check against the stored dictionary before scanning every entry.
    const QVariantMap stored = installationSystemStore().storedDictionary();
    if (!stored.contains(key))
        return nullptr;
    // The entry whose own ID normalises to the same key is returned. If the key is stored but no
    // entry's ID matches it, the result is nullptr.
    for (const QVariantMap &entry : installationSystemStore().entries()) {
        if (ZVBRConfigurationRecordStore::keyForID(entry.value(installationSystemStore().idKey()))
            == key)
            return std::make_shared<ZVBRLumafenInstallationSystem>(entry);
    }
    return nullptr;
}

std::shared_ptr<ZVBRLumafenInstallationSystem>
ZVBRLumafenInstallationSystem::installationSystemWithID(const QVariant &id)
{
    return initForID(id);
}

qint64 ZVBRLumafenInstallationSystem::nextInstallationSystemID()
{
    return installationSystemStore().nextID();
}

QList<std::shared_ptr<ZVBRLumafenInstallationSystem>>
ZVBRLumafenInstallationSystem::allInstallationSystems()
{
    QList<std::shared_ptr<ZVBRLumafenInstallationSystem>> records;
    for (const QVariantMap &entry : installationSystemStore().entries())
        records.append(std::make_shared<ZVBRLumafenInstallationSystem>(entry));
    // Sorted before returning, so the active and type-code lists keep this name order.
    zvbrSortLumafenRecordsByName(records);
    return records;
}

QList<std::shared_ptr<ZVBRLumafenInstallationSystem>>
ZVBRLumafenInstallationSystem::activeInstallationSystems()
{
    return activeOnly(allInstallationSystems());
}

QList<std::shared_ptr<ZVBRLumafenInstallationSystem>>
ZVBRLumafenInstallationSystem::activeInstallationSystemsWithTypeCode(const QString &typeCode)
{
    QList<std::shared_ptr<ZVBRLumafenInstallationSystem>> records;
    for (const auto &record : activeInstallationSystems()) {
        // An exact string match, so "Framing" doesn't match the code "framing".
        if (record->typeCode() == typeCode)
            records.append(record);
    }
    return records;
}

bool ZVBRLumafenInstallationSystem::active() const
{
    return boolValue(ActiveKey, false);
}
void ZVBRLumafenInstallationSystem::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}
QString ZVBRLumafenInstallationSystem::name() const
{
    return stringValue(NameKey);
}
void ZVBRLumafenInstallationSystem::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
QString ZVBRLumafenInstallationSystem::typeCode() const
{
    return stringValue(TypeCodeKey);
}
void ZVBRLumafenInstallationSystem::setTypeCode(const QString &typeCode)
{
    setStringValue(TypeCodeKey, typeCode);
}

QString ZVBRLumafenInstallationSystem::typeDisplayString() const
{
    return typeDisplayStringForTypeCode(typeCode());
}

QString ZVBRLumafenInstallationSystem::typeDisplayStringForTypeCode(const QString &typeCode)
{
    // Case-sensitive comparisons. An unknown code comes back unchanged, e.g. "custom" displays as
    // "custom".
    if (typeCode == QLatin1String(FramingTypeCode))
        return QStringLiteral("Framing");
    if (typeCode == QLatin1String(GlazingTypeCode))
        return QStringLiteral("Glazing");
    if (typeCode == QLatin1String(BushfireTypeCode))
        return QStringLiteral("Bushfire Attack Level");
    if (typeCode == QLatin1String(EnergyTypeCode))
        return QStringLiteral("Energy Rating");
    return typeCode;
}

QString ZVBRLumafenInstallationSystem::generalNotesHTMLString() const
{
    const QVariant value = valueForKey(GeneralNotesKey);
    // A non-string value reads as a null string, the same as a missing key. A stored empty string
    // is not null, so generalNotes turns it into an empty fragment rather than nullopt.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

std::optional<QTextDocumentFragment> ZVBRLumafenInstallationSystem::generalNotes() const
{
    const QString html = generalNotesHTMLString();
    // Null marks "none stored", as distinct from empty notes.
    if (html.isNull())
        return std::nullopt;
    return QTextDocumentFragment::fromHtml(html);
}

void ZVBRLumafenInstallationSystem::setGeneralNotes(
    const std::optional<QTextDocumentFragment> &notes)
{
    // The fragment is stored as HTML re-serialised by toHtml, not as the HTML it was read from.
    setValueForKey(notes ? QVariant(notes->toHtml()) : QVariant(), GeneralNotesKey);
}

QString ZVBRLumafenInstallationSystem::energyRatingNotes() const
{
    return stringValue(EnergyRatingNotesKey);
}
void ZVBRLumafenInstallationSystem::setEnergyRatingNotes(const QString &notes)
{
    setStringValue(EnergyRatingNotesKey, notes);
}
QString ZVBRLumafenInstallationSystem::bushfireAttackLevelNotes() const
{
    return stringValue(BushfireNotesKey);
}
void ZVBRLumafenInstallationSystem::setBushfireAttackLevelNotes(const QString &notes)
{
    setStringValue(BushfireNotesKey, notes);
}

bool ZVBRLumafenInstallationSystem::saveChanges()
{
    // Uses the base record's save against this file's store.
    return saveRecord();
}
