/*
 * Implements the record side of the configuration records. Typed getters and setters each read or
 * write one key of a shared dictionary. The save methods pass that dictionary by reference to the
 * store of the record's kind, which on success rewrites it in place with what was actually stored:
 * an assigned ID, the entry as stored now, or a matched entry. Only the store's address is kept,
 * so the store must outlive every record built on it.
 */
#include "ZVBRConfigurationRecord.h"

#include "Decimal.h"
#include "ZVBRConfigurationRecordStore.h"

// A null objectData is replaced by a new empty dictionary, so m_objectData is never null and no
// accessor has to check it.
ZVBRConfigurationRecord::ZVBRConfigurationRecord(const ZVBRConfigurationRecordStore &store,
                                                 std::shared_ptr<QVariantMap> objectData)
    : m_store(&store)
    , m_objectData(objectData ? std::move(objectData) : std::make_shared<QVariantMap>())
{ }

ZVBRConfigurationRecord::~ZVBRConfigurationRecord() = default;

// An invalid QVariant is how setRecordID and callers such as a rate setter clear a key, so
// clearing erases the key instead of storing an empty value.
void ZVBRConfigurationRecord::setValueForKey(const QVariant &value, const QString &key)
{
    if (value.isValid())
        m_objectData->insert(key, value);
    else
        m_objectData->remove(key);
}

std::optional<qint64> ZVBRConfigurationRecord::recordID() const
{
    // The ID is read under whatever key the store names: integral text such as " 12 " gives 12,
    // while a non-numeric key such as a currency code gives nullopt.
    return ZVBRConfigurationRecordStore::integerID(m_objectData->value(m_store->idKey()));
}

void ZVBRConfigurationRecord::setRecordID(std::optional<qint64> id)
{
    // nullopt removes the ID key, so the next saveRecord lets the store assign a fresh ID for
    // kinds that have an ID rule.
    setValueForKey(id ? QVariant(*id) : QVariant(), m_store->idKey());
}

QString ZVBRConfigurationRecord::recordKey() const
{
    // Unlike recordID, non-numeric ID text is returned trimmed as it stands, so records keyed by a
    // code still have a key here. It is empty when no ID is stored.
    return ZVBRConfigurationRecordStore::keyForID(m_objectData->value(m_store->idKey()));
}

QString ZVBRConfigurationRecord::stringValue(const QString &key) const
{
    const QVariant value = m_objectData->value(key);
    // Text is returned as it is; a numeric value is rendered through Decimal. A stored boolean
    // yields a null string instead of number text, because of the Bool type check below.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (const std::optional<Decimal> number = decimalFromVariant(value);
        number && value.typeId() != QMetaType::Bool)
        return number->toString();
    return QString();
}

void ZVBRConfigurationRecord::setStringValue(const QString &key, const QString &value)
{
    // Null and empty strings both remove the key, so stringValue afterwards reads a null string.
    if (value.isEmpty())
        m_objectData->remove(key);
    else
        m_objectData->insert(key, value);
}

bool ZVBRConfigurationRecord::boolValue(const QString &key, bool absent) const
{
    return boolFromValue(m_objectData->value(key), absent);
}

bool ZVBRConfigurationRecord::boolFromValue(const QVariant &value, bool absent)
{
    // The checks run in this order: missing or null gives absent; a real bool is returned as it
    // is; text is trimmed and matched case-insensitively against YES/true and NO/false; anything
    // else that Decimal reads as a number is true unless it is zero (0.5 gives true); everything
    // else gives absent.
    if (!value.isValid() || value.isNull())
        return absent;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (const std::optional<Decimal> number = decimalFromVariant(value))
        return !number->isZero();
    return absent;
}

void ZVBRConfigurationRecord::setBoolValue(const QString &key, bool value)
{
    // A real bool is stored, so boolFromValue reads it back on its first branch, and a flag held
    // as "YES" text is replaced.
    m_objectData->insert(key, value);
}

qint64 ZVBRConfigurationRecord::intValue(const QString &key, qint64 absent) const
{
    // A non-numeric value, or a number that truncatedToInt64 cannot turn into a qint64, gives
    // absent.
    const std::optional<Decimal> number = decimalFromVariant(m_objectData->value(key));
    if (!number)
        return absent;
    return number->truncatedToInt64().value_or(absent);
}

void ZVBRConfigurationRecord::setIntValue(const QString &key, qint64 value)
{
    m_objectData->insert(key, value);
}

bool ZVBRConfigurationRecord::saveRecord()
{
    // The store receives the dictionary itself, so after a successful save this record, and any
    // holder of the same shared dictionary, sees the assigned ID.
    return m_store->save(*m_objectData);
}

bool ZVBRConfigurationRecord::updateStoredRecord(const std::function<void(QVariantMap &entry)> &change)
{
    return m_store->updateStored(*m_objectData, change);
}

bool ZVBRConfigurationRecord::saveKeys(const QStringList &keys)
{
    return m_store->saveKeys(*m_objectData, keys);
}

bool ZVBRConfigurationRecord::saveRecordUnlessStored(const std::function<bool(const QVariantMap &entry)> &matches)
{
    // findOrSave passes no guard, so it cannot return Refused. Found and Saved both count as
    // success, and only Failed gives false.
    return m_store->findOrSave(*m_objectData, matches) != ZVBRConfigurationRecordStore::SaveResult::Failed;
}

std::function<bool(const QVariantMap &entry)> ZVBRConfigurationRecord::namedMatch(const QString &name)
{
    // The name is captured by value, so the matcher stays usable after the caller's string is
    // gone.
    return [name](const QVariantMap &entry) { return entry.value(QStringLiteral("name")).toString() == name; };
}
