/*
 * Wraps one ConnectorMap row that holds a dictionary for this plugin's foreign app and an entity
 * type. m_objectData is the working copy and m_baseData the dictionary as last read or written.
 * Saves merge only the keys that differ between the two over the row as stored, so concurrent
 * edits to other keys survive. Static helpers find rows whose foreign app name, foreign database
 * and entity type all match the plugin. Without a row, the first save creates one.
 */
#include "ZVBRConnectorMapRecord.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "Logging.h"
#include "ZVBRHelper.h"
#include "ZVBRPlugin.h"

ZVBRConnectorMapRecord::ZVBRConnectorMapRecord(const QString &entityType, const QVariantMap &objectData,
                                               const std::shared_ptr<GWConnectorMap> &row)
    : m_entityType(entityType)
    , m_objectData(objectData)
    , m_baseData(row ? objectData : QVariantMap())
    , m_cMap(row)
{}

ZVBRConnectorMapRecord::~ZVBRConnectorMapRecord() = default;

QString ZVBRConnectorMapRecord::foreignAppName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QString();
}

bool ZVBRConnectorMapRecord::isRowOfEntityType(const GWConnectorMap *row, const QString &entityType)
{
    if (!row || row->isDeleted())
        return false;
    const QString app = foreignAppName();
    // Both foreign app name and foreign database must equal the plugin's name. An empty plugin
    // name matches no row, and deleted rows never match.
    return !app.isEmpty() && row->foreignAppName() == app && row->foreignDatabase() == app
        && row->foreignEntityType() == entityType;
}

QList<std::shared_ptr<GWConnectorMap>>
ZVBRConnectorMapRecord::rowsOfEntityType(const QList<std::shared_ptr<GWConnectorMap>> &rows,
                                         const QString &entityType)
{
    const QString app = foreignAppName();
    if (app.isEmpty())
        return {};
    return GWConnectorMap::getConnectorMapsFromArray(rows, app, app, entityType);
}

QList<std::shared_ptr<GWConnectorMap>> ZVBRConnectorMapRecord::allRowsOfEntityType(const QString &entityType)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    const QString app = foreignAppName();
    if (!context || app.isEmpty())
        return {};
    return context->objects<GWConnectorMap>(
        QStringLiteral("ConnectorMap"),
        QStringLiteral("foreignAppName == $app AND foreignDatabase == $app AND foreignEntityType == $type"),
        {{QStringLiteral("app"), app}, {QStringLiteral("type"), entityType}});
}

std::shared_ptr<GWConnectorMap> ZVBRConnectorMapRecord::rowWithID(const QVariant &id, const QString &entityType)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context || !id.isValid() || id.isNull())
        return nullptr;
    auto row = std::dynamic_pointer_cast<GWConnectorMap>(
        context->objectForEntityNamed(QStringLiteral("ConnectorMap"), id));
    // An ID naming a row of another app or entity type gives nullptr, just like an unknown ID.
    return isRowOfEntityType(row.get(), entityType) ? row : nullptr;
}

DLPObjectContext *ZVBRConnectorMapRecord::objectContext() const
{
    if (m_cMap && m_cMap->objectContext())
        return m_cMap->objectContext();
    return ZVBRHelper::objectContext();
}

void ZVBRConnectorMapRecord::refreshObjectData()
{
    if (m_cMap)
        m_objectData = m_baseData = zvbrJSONDictionaryForForeignID(*m_cMap);
}

bool ZVBRConnectorMapRecord::lockRow(QString *error)
{
    DLPObjectContext *context = m_cMap ? m_cMap->objectContext() : nullptr;
    if (!context) {
        if (error)
            *error = QStringLiteral("The %1 record is not in the database.").arg(m_entityType);
        return false;
    }
    if (!context->lockObject(m_cMap, error))
        return false;
    // The wrapper's own unsaved changes stay, over the dictionary as stored now.
    const QVariantMap own = m_objectData;
    const QVariantMap base = m_baseData;
    refreshObjectData();
    // Replays each key this copy added, changed or removed over the fresh data. With base
    // {a:1,b:2}, own {a:1,b:3,c:4} and stored {a:5,b:2}, the result is {a:5,b:3,c:4}. The base now
    // equals the stored data, so the next save writes only these differences.
    QStringList keys = own.keys() + base.keys();
    keys.removeDuplicates();
    for (const QString &key : std::as_const(keys)) {
        if (own.contains(key) == base.contains(key) && own.value(key) == base.value(key))
            continue;
        if (own.contains(key))
            m_objectData.insert(key, own.value(key));
        else
            m_objectData.remove(key);
    }
    return true;
}

bool ZVBRConnectorMapRecord::saveContext(DLPObjectContext *context)
{
    if (!context)
        return false;
    QString error;
    if (context->saveChanges(&error))
        return true;
    HLOG(QStringLiteral("error: %1").arg(error));
    return false;
}

bool ZVBRConnectorMapRecord::ensureRow()
{
    if (m_cMap)
        return true;
    DLPObjectContext *context = objectContext();
    const QString app = foreignAppName();
    if (!context || app.isEmpty())
        return false;
    // Fails without a context or app name, so saveChanges and recordID then return false or
    // nothing.
    auto row = context->create<GWConnectorMap>(QStringLiteral("ConnectorMap"), true);
    if (!row)
        return false;
    row->setForeignAppName(app);
    row->setForeignDatabase(app);
    row->setForeignEntityType(m_entityType);
    m_cMap = row;
    return true;
}

bool ZVBRConnectorMapRecord::saveChanges()
{
    if (!ensureRow())
        return false;
    // Only the keys changed here are written, over the row as stored at the save: another
    // user's change to other keys of the same record stays.
    const auto merged = zvbrMergeChangedKeysIntoForeignID(*m_cMap, m_baseData, m_objectData);
    if (!merged)
        return false;
    // The merged dictionary becomes both copies before the context is saved, so later saves
    // compare against it.
    m_objectData = m_baseData = *merged;
    return saveContext(objectContext());
}

QVariant ZVBRConnectorMapRecord::recordID()
{
    if (m_cMap && m_cMap->hasPrimaryKey())
        return m_cMap->connectorMapID();
    // A save that fails leaves its changes pending; one more try covers a passing conflict,
    // more would only repeat the same refusal.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // When no row can even be made, a retry would fail the same way, so the loop stops at
        // once.
        if (!saveChanges() && !m_cMap)
            break;
        if (m_cMap && m_cMap->hasPrimaryKey())
            return m_cMap->connectorMapID();
    }
    HLOG(QStringLiteral("error: the %1 record could not be saved, so it has no ID").arg(m_entityType));
    // An invalid QVariant tells callers there is no ID.
    return {};
}

void ZVBRConnectorMapRecord::setValue(const QString &key, const QVariant &value)
{
    // Invalid or null values remove the key, so the dictionary never holds a null entry.
    if (value.isValid() && !value.isNull())
        m_objectData.insert(key, value);
    else
        m_objectData.remove(key);
}

bool ZVBRConnectorMapRecord::setValueAndSave(const QString &key, const QVariant &value)
{
    setValue(key, value);
    return saveChanges();
}

qint64 ZVBRConnectorMapRecord::intValue(const QString &key, qint64 absent) const
{
    const std::optional<Decimal> number = decimalFromVariant(value(key));
    if (!number)
        return absent;
    // A missing or non-numeric value, or one truncatedToInt64 cannot give, returns `absent`.
    return number->truncatedToInt64().value_or(absent);
}

QList<qint64> ZVBRConnectorMapRecord::idList(const QString &key) const
{
    QList<qint64> ids;
    for (const QVariant &entry : value(key).toList()) {
        const std::optional<Decimal> number = decimalFromVariant(entry);
        if (number) {
            // Entries that toInt64 cannot give are skipped; the rest keep their order.
            if (const auto id = number->toInt64())
                ids.append(*id);
        }
    }
    return ids;
}

void ZVBRConnectorMapRecord::setIDList(const QString &key, const QList<qint64> &ids)
{
    QVariantList list;
    for (qint64 id : ids)
        list.append(id);
    // An empty list removes the key rather than storing [].
    if (list.isEmpty())
        m_objectData.remove(key);
    else
        m_objectData.insert(key, list);
}

bool ZVBRConnectorMapRecord::editIDListAndSave(const QString &key, const QList<qint64> &added,
                                               const QList<qint64> &removed)
{
    auto edit = [key, added, removed](QVariantMap &dictionary) {
        const QVariantList stored = dictionary.value(key).toList();
        QVariantList ids;
        QList<qint64> listed;
        // Keeps stored entries in order, dropping removed IDs and keeping non-ID entries as they
        // are. It then appends added IDs that are not yet listed. Stored [3,5,7] with added [5,9]
        // and removed [7] gives [3,5,9]. An ID both added and removed ends up absent, and an empty
        // result removes the key.
        for (const QVariant &entry : stored) {
            const std::optional<Decimal> number = decimalFromVariant(entry);
            const std::optional<qint64> id = number ? number->toInt64() : std::nullopt;
            if (id && removed.contains(*id))
                continue;
            if (id)
                listed.append(*id);
            ids.append(entry);
        }
        for (qint64 id : added) {
            if (!listed.contains(id) && !removed.contains(id)) {
                listed.append(id);
                ids.append(id);
            }
        }
        if (ids.isEmpty())
            dictionary.remove(key);
        else
            dictionary.insert(key, ids);
    };
    if (!m_cMap || !m_cMap->hasPrimaryKey()) {
        // Nobody else can know a row not yet saved.
        edit(m_objectData);
        return saveChanges();
    }
    // The wrapper's other changes first, so that the edit is the only change to the list.
    const auto merged = zvbrMergeChangedKeysIntoForeignID(*m_cMap, m_baseData, m_objectData);
    if (!merged)
        return false;
    // The list edit is applied through zvbrEditForeignIDOnSave, and its result becomes both copies
    // before the context is saved.
    const auto edited = zvbrEditForeignIDOnSave(*m_cMap, edit);
    if (!edited)
        return false;
    m_objectData = m_baseData = *edited;
    return saveContext(objectContext());
}

QVariant ZVBRConnectorMapRecord::valueForKey(const QString &key) const
{
    // Key-value lookups see only the working dictionary and the entity type. Any other key gives
    // an invalid QVariant.
    if (key == QLatin1String("objectData"))
        return m_objectData;
    if (key == QLatin1String("foreignEntityType"))
        return m_entityType;
    return {};
}
