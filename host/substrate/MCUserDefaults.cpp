/*
 * Keeps user defaults in the SqlStore as property-list text, beside a process-wide registry of
 * defaults that answer when a key has no stored value. Reads go from objectForKey through an
 * optional ReadSnapshot cache to readObjectForKey. That reads the store and hands the text to
 * valueOfStoredText, which parses it or falls back to the registered default. setObject and
 * removeObjectForKey write one key at once. updateObjectsForKeys first judges the change on an
 * unlocked read, and only when something differs does it lock the sorted keys in a transaction,
 * run the change again and write. The typed getters coerce whatever objectForKey gives and fall
 * back to an empty value.
 */
#include "MCUserDefaults.h"

#include "DLPRefusedWritePresenter.h"
#include "Decimal.h"
#include "Json.h"
#include "Logging.h"
#include "PropertyList.h"
#include "SqlStore.h"

#include <QHash>
#include <QMutex>

namespace {

// Shared by every MCUserDefaults in the process. The mutex guards both hashes together, so a
// record and its converted default never disagree. records keeps the whole registration map, and
// defaults keeps only values that converted to a valid QVariant.
struct Registry
{
    QMutex mutex;
    QHash<QString, QVariantMap> records;
    QHash<QString, QVariant> defaults;
};

// A function-local static is built on first use, and C++ makes that first initialisation safe
// across threads.
Registry &registry()
{
    static Registry r;
    return r;
}

// Turns "DefaultValue" into a typed value according to "ValueType", compared in lower case, so
// "Int" and "int" mean the same. A record without "DefaultValue", or text that fails to convert,
// gives an invalid QVariant, which means there is no default.
QVariant defaultFromConfig(const QVariantMap &config)
{
    if (!config.contains(QStringLiteral("DefaultValue")))
        return QVariant();
    const QVariant raw = config.value(QStringLiteral("DefaultValue"));
    const QString type = config.value(QStringLiteral("ValueType")).toString().toLower();
    // Text is parsed by the rules of its type; a value that is already typed, as a property list
    // can give it, is converted or passed through instead.
    const bool isText = raw.typeId() == QMetaType::QString;
    const QString text = raw.toString().trimmed();
    if (type == QLatin1String("int") || type == QLatin1String("integer")) {
        if (isText) {
            bool ok = false;
            // The whole trimmed text must be an integer: " 42 " gives 42, while "4.5" or "" fail
            // and leave no default.
            const qint64 n = text.toLongLong(&ok);
            return ok ? QVariant::fromValue<qint64>(n) : QVariant();
        }
        const auto d = decimalFromVariant(raw);
        // A typed number goes through Decimal and is kept only when truncatedToInt64 yields a
        // value; otherwise there is no default.
        return d && d->truncatedToInt64() ? QVariant::fromValue<qint64>(*d->truncatedToInt64()) : QVariant();
    }
    if (type == QLatin1String("bool") || type == QLatin1String("boolean")) {
        if (isText) {
            const QString t = text.toLower();
            // Text never fails for a boolean: "YES", "true" or "1" in any case is true, and any
            // other text, "no" and "" included, is false.
            return t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("1");
        }
        return raw.toBool();
    }
    if (type == QLatin1String("float") || type == QLatin1String("double")
        || type == QLatin1String("decimal") || type == QLatin1String("number")) {
        const auto d = isText ? Decimal::fromString(text) : decimalFromVariant(raw);
        // Every numeric type name is stored as a Decimal; text that Decimal::fromString rejects
        // leaves no default.
        return d ? QVariant::fromValue(*d) : QVariant();
    }
    if (type == QLatin1String("dictionary") || type == QLatin1String("array")) {
        const bool wantMap = type == QLatin1String("dictionary");
        // A dictionary or array that is already typed is returned without checking that its kind
        // matches the type named.
        if (!isText)
            return raw;
        if (!text.isEmpty()) {
            const Json::ParseResult parsed = Json::parseText(text);
            if (parsed.ok() && (wantMap ? parsed.value.typeId() == QMetaType::QVariantMap
                                        : parsed.value.typeId() == QMetaType::QVariantList))
                return parsed.value;
        }
        // Empty text, bad JSON or JSON of the other kind still gives an empty container. For
        // example, "[1]" registered as "Dictionary" becomes an empty map, so these types always
        // have a default.
        return wantMap ? QVariant(QVariantMap()) : QVariant(QVariantList());
    }
    if (type == QLatin1String("data"))
        return isText ? QVariant(QByteArray::fromBase64(text.toLatin1())) : raw;
    if (type == QLatin1String("date")) {
        if (!isText)
            return raw;
        const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
        // Only ISO 8601 text is accepted, and the result is converted to UTC so every stored
        // default date compares in one time zone.
        return date.isValid() ? QVariant(date.toUTC()) : QVariant();
    }
    // An unknown or missing ValueType, "String" among them, keeps the raw value as given.
    return raw;
}

} // namespace

MCUserDefaults::MCUserDefaults(SqlStore &store)
    : m_store(store)
{
}

// An empty or missing "Key" is rejected before the registry is touched. A new record for a key
// replaces the old one, and a record without a usable default also removes any default registered
// earlier. Both changes happen under one lock.
bool MCUserDefaults::registerUserDefaultFromConfig(const QVariantMap &config)
{
    const QString key = config.value(QStringLiteral("Key")).toString();
    if (key.isEmpty())
        return false;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.records.insert(key, config);
    const QVariant value = defaultFromConfig(config);
    if (value.isValid())
        r.defaults.insert(key, value);
    else
        r.defaults.remove(key);
    return true;
}

bool MCUserDefaults::registerUserDefaultsAtPath(const QString &path, QString *error)
{
    // A parse failure reports the reader's message with its line and column.
    const PropertyList::ReadResult result = PropertyList::readFile(path);
    if (!result.ok()) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)").arg(result.error).arg(result.line).arg(result.column);
        return false;
    }
    if (result.value.typeId() != QMetaType::QVariantList) {
        if (error)
            *error = QStringLiteral("The user defaults file does not hold a list.");
        return false;
    }
    // The result of each entry is ignored: an entry that is not a map, or that has no key, is
    // skipped, and the file still counts as registered.
    for (const QVariant &entry : result.value.toList())
        registerUserDefaultFromConfig(entry.toMap());
    return true;
}

// Returns a copy taken under the lock; an unregistered key gives an invalid QVariant.
QVariant MCUserDefaults::registeredDefaultForKey(const QString &key)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.defaults.value(key);
}

QVariantMap MCUserDefaults::registrationForKey(const QString &key)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.records.value(key);
}

// Clears records and defaults under one lock, so a reader sees both or neither.
void MCUserDefaults::resetRegistrations()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.records.clear();
    r.defaults.clear();
}

// Holds are counted per MCUserDefaults object, so nested snapshots only raise the count.
MCUserDefaults::ReadSnapshot::ReadSnapshot(MCUserDefaults &defaults)
    : m_defaults(defaults)
{
    ++m_defaults.m_snapshotHolds;
}

MCUserDefaults::ReadSnapshot::~ReadSnapshot()
{
    // Only the release of the last hold drops the cached values, so the next read after it goes
    // back to the store.
    if (--m_defaults.m_snapshotHolds == 0)
        m_defaults.m_snapshot.clear();
}

// Every write path calls this before writing, even when the write then fails, so the next read
// under a snapshot fetches the store's actual value again.
void MCUserDefaults::forgetSnapshotValue(const QString &key)
{
    m_snapshot.remove(key);
}

// Under a hold, the first read of a key goes to the store and its result is cached, an invalid
// "nothing" included, so later reads repeat it. Without a hold, every call reads the store.
QVariant MCUserDefaults::objectForKey(const QString &key) const
{
    if (m_snapshotHolds > 0) {
        const auto found = m_snapshot.constFind(key);
        if (found != m_snapshot.cend())
            return *found;
    }
    QVariant value = readObjectForKey(key);
    if (m_snapshotHolds > 0)
        m_snapshot.insert(key, value);
    return value;
}

// A store error is logged and kept in m_lastError, but reading goes on with whatever the store
// returned. A parse error overwrites that message. A successful read never clears m_lastError.
QVariant MCUserDefaults::readObjectForKey(const QString &key) const
{
    QString error;
    const std::optional<QByteArray> stored = m_store.userDefault(key, &error);
    if (!error.isEmpty()) {
        m_lastError = error;
        HLOG(QStringLiteral("error: %1").arg(error));
    }
    QString readError;
    QVariant value = valueOfStoredText(key, stored, &readError);
    if (!readError.isEmpty())
        m_lastError = readError;
    return value;
}

// Static, and touches only the registry under its mutex, so it can parse text read by another
// connection. Unreadable text answers exactly as absent text does: with the registered default.
QVariant MCUserDefaults::valueOfStoredText(const QString &key, const std::optional<QByteArray> &stored, QString *error)
{
    if (stored) {
        PropertyList::ReadResult result = PropertyList::read(*stored);
        if (result.ok())
            return std::move(result.value);
        if (error)
            *error = result.error;
        HLOG(QStringLiteral("error: %1").arg(result.error));
    }
    return registeredDefaultForKey(key);
}

bool MCUserDefaults::hasStoredValueForKey(const QString &key) const
{
    QString error;
    // The read error is discarded; the answer depends only on whether the store returned a text
    // for the key.
    return m_store.userDefault(key, &error).has_value();
}

bool MCUserDefaults::setObject(const QVariant &value, const QString &key)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(m_store);
    // The snapshot entry is dropped before validation, so even a rejected write makes the next
    // read consult the store.
    forgetSnapshotValue(key);
    if (key.isEmpty()) {
        m_lastError = QStringLiteral("A user default needs a key.");
        return false;
    }
    // An invalid value or a JSON null means removal; setString with a null QString reaches this
    // branch.
    if (!value.isValid() || Json::isNull(value))
        return removeObjectForKey(key);
    QString error;
    const QByteArray text = PropertyList::write(value, &error);
    // Text that comes out empty counts as a failure even when the writer gave no error, so nothing
    // empty is ever stored.
    if (text.isEmpty() || !error.isEmpty()) {
        m_lastError = QStringLiteral("The value of \"%1\" cannot be stored: %2").arg(key, error);
        HLOG(QStringLiteral("error: %1").arg(m_lastError));
        return false;
    }
    if (!m_store.setUserDefault(key, text, &error)) {
        m_lastError = error;
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}

bool MCUserDefaults::updateObjectForKey(const QString &key,
                                        const std::function<QVariant(const QVariant &)> &change)
{
    // When the key has neither a stored value nor a registered default, current.value(key) is
    // invalid, and `change` receives that invalid QVariant.
    return updateObjectsForKeys({key}, [&](const QVariantMap &current) {
        return QVariantMap{{key, change(current.value(key))}};
    });
}

namespace {

// Whether `change` leaves every key as stored now, read without a lock; none when the keys
// cannot be read.
std::optional<bool> leavesAsStored(SqlStore &store, const QStringList &keys,
                                   const std::function<QVariantMap(const QVariantMap &)> &change,
                                   QString *error)
{
    // Mirrors the locked pass of updateObjectsForKeys without taking locks. It answers none only
    // on a read error. It answers false whenever a write may be needed or cannot be judged here,
    // and true only when every key `change` returns would be stored as the same bytes or is
    // removed while already absent.
    QVariantMap current;
    QHash<QString, QByteArray> storedTexts;
    for (const QString &key : keys) {
        QString readError;
        const std::optional<QByteArray> stored = store.userDefault(key, &readError);
        if (!readError.isEmpty()) {
            *error = readError;
            return std::nullopt;
        }
        QVariant value;
        if (stored) {
            storedTexts.insert(key, *stored);
            const PropertyList::ReadResult result = PropertyList::read(*stored);
            if (!result.ok())
                return false; // the write under the lock says why it leaves the value alone
            value = result.value;
        }
        if (!value.isValid())
            value = MCUserDefaults::registeredDefaultForKey(key);
        if (value.isValid())
            current.insert(key, value);
    }
    const QVariantMap changed = change(current);
    for (const QString &key : keys) {
        if (!changed.contains(key))
            continue;
        const QVariant value = changed.value(key);
        if (!value.isValid() || Json::isNull(value)) {
            // Removing a key that has stored text is a change; removing a key that has none is
            // not.
            if (storedTexts.contains(key))
                return false;
            continue;
        }
        QString writeError;
        const QByteArray text = PropertyList::write(value, &writeError);
        // The comparison is on the property-list bytes. A key with no stored row always counts as
        // a change, even when `change` returns exactly its registered default. For example, if a
        // key is unset, its default is 5 and `change` returns 5, the value 5 is still written
        // under the lock.
        if (text.isEmpty() || !writeError.isEmpty() || !storedTexts.contains(key)
            || storedTexts.value(key) != text)
            return false;
    }
    return true;
}

} // namespace

bool MCUserDefaults::updateObjectsForKeys(const QStringList &keys,
                                          const std::function<QVariantMap(const QVariantMap &)> &change)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(m_store);
    for (const QString &key : keys)
        forgetSnapshotValue(key);
    auto fail = [this](const QString &message) {
        m_lastError = message;
        HLOG(QStringLiteral("error: %1").arg(message));
        return false;
    };
    // Sorting fixes the lock order, and duplicates are dropped so no key is locked or written
    // twice. For example, {"b", "a", "b"} becomes {"a", "b"}.
    QStringList ordered = keys;
    ordered.sort();
    ordered.removeDuplicates();
    // An empty list or any empty key fails before the store is touched.
    if (ordered.isEmpty() || ordered.contains(QString()))
        return fail(QStringLiteral("A user default needs a key."));
    // Builds the quoted key list used in messages. For example, keys a and b give "a", "b" with
    // each name in double quotes.
    const QString names = QStringLiteral("\"%1\"").arg(ordered.join(QStringLiteral("\", \"")));
    QString error;
    // Settings left as they were are not written again, nor locked: a panel that was only
    // looked at must not fail where the database takes no writes (its disk full, a server
    // that turns writes away), and locking a row is a write there. So the change is first
    // judged on the values as stored now; `change` runs again under the lock when it changes
    // anything (every caller sets what it reports afresh on each run).
    const std::optional<bool> unchanged = leavesAsStored(m_store, ordered, change, &error);
    if (!unchanged)
        return fail(QStringLiteral("The value of %1 cannot be changed: %2").arg(names, error));
    if (*unchanged)
        return true;
    // From here until the commit, every failure must go through `abandon`, so the transaction is
    // rolled back and the locked rows are released.
    if (!m_store.beginTransaction(&error))
        return fail(QStringLiteral("The value of %1 cannot be changed: %2").arg(names, error));
    auto abandon = [&](const QString &message) {
        m_store.rollbackTransaction();
        return fail(QStringLiteral("The value of %1 cannot be changed: %2").arg(names, message));
    };
    QVariantMap current;
    QHash<QString, QByteArray> storedTexts;
    for (const QString &key : std::as_const(ordered)) {
        // Reads each key with userDefaultForUpdate inside the open transaction. Because keys are
        // taken in sorted order, the row locks described in the header come in the same order for
        // every writer.
        const std::optional<QByteArray> stored = m_store.userDefaultForUpdate(key, &error);
        if (!error.isEmpty())
            return abandon(error);
        QVariant value;
        if (stored) {
            storedTexts.insert(key, *stored);
            // A stored value that cannot be read is kept as it is for repair: a change made
            // from the registered default would be written over whatever it still holds.
            const PropertyList::ReadResult result = PropertyList::read(*stored);
            if (!result.ok())
                return abandon(QStringLiteral("the stored value cannot be read (%1), so it is left as it is").arg(result.error));
            value = result.value;
        }
        if (!value.isValid())
            value = registeredDefaultForKey(key);
        if (value.isValid())
            current.insert(key, value);
    }

    // `changed` is kept outside the try block, so the write loop below can use it.
    QVariantMap changed;
    try {
        changed = change(current);
    } catch (...) {
        // `m_lastError` is left untouched, and the exception reaches the caller after the
        // rollback.
        m_store.rollbackTransaction(); // never leave the keys locked
        throw;
    }
    for (const QString &key : std::as_const(ordered)) {
        bool written = false;
        if (!changed.contains(key)) {
            // Put back as it was: on PostgreSQL locking a missing key made an empty row.
            written = storedTexts.contains(key) ? m_store.setUserDefault(key, storedTexts.value(key), &error)
                                                : m_store.removeUserDefault(key, &error);
            if (!written)
                return abandon(error);
            continue;
        }
        // Any key that `change` returns but that is not in `ordered` is ignored.
        const QVariant value = changed.value(key);
        if (!value.isValid() || Json::isNull(value)) {
            written = m_store.removeUserDefault(key, &error);
        } else {
            const QByteArray text = PropertyList::write(value, &error);
            if (text.isEmpty() || !error.isEmpty())
                return abandon(error.isEmpty() ? QStringLiteral("it has no property-list form.") : error);
            // Settings left as they were are not written again: a panel that was only looked
            // at must not fail for a disk that has no room.
            if (storedTexts.contains(key) && storedTexts.value(key) == text)
                continue;
            written = m_store.setUserDefault(key, text, &error);
        }
        // A failed write rolls back the keys already written in this call, so the keys all change
        // together or not at all.
        if (!written)
            return abandon(error);
    }
    if (!m_store.commitTransaction(&error))
        return fail(QStringLiteral("The value of %1 cannot be changed: %2").arg(names, error));
    return true;
}

bool MCUserDefaults::removeObjectForKey(const QString &key)
{
    const DLPRefusedWritePresenter::WriteWatch refusals(m_store);
    // The snapshot entry is dropped before the removal, whatever its outcome.
    forgetSnapshotValue(key);
    QString error;
    if (!m_store.removeUserDefault(key, &error)) {
        m_lastError = error;
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}

QStringList MCUserDefaults::storedKeys() const
{
    QString error;
    // A read error is discarded; callers get whatever list the store returns.
    return m_store.userDefaultKeys(&error);
}

QVariantMap MCUserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // Only an exact map counts; a list or a string reads as an empty map.
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool MCUserDefaults::setDictionary(const QVariantMap &value, const QString &key)
{
    return setObject(value, key);
}

QVariantList MCUserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

bool MCUserDefaults::setArray(const QVariantList &value, const QString &key)
{
    return setObject(value, key);
}

// Strings are returned as they are, Decimals as their text and qint64 values as digits. For
// example, a stored 7 reads as "7". Booleans, dates and other kinds read as an empty string.
QString MCUserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    return QString();
}

bool MCUserDefaults::setString(const QString &value, const QString &key)
{
    // A null QString removes the key, while an empty but non-null string is stored as "".
    return setObject(value.isNull() ? QVariant() : QVariant(value), key);
}

// A missing value reads as false. A numeric value is true when it is non-zero. A string is true
// only when its trimmed, lower-cased text is "yes", "true" or "1".
bool MCUserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s == QLatin1String("1");
    }
    const auto d = decimalFromVariant(v);
    return d && !d->isZero();
}

bool MCUserDefaults::setBool(bool value, const QString &key)
{
    return setObject(value, key);
}

// Text is trimmed and parsed as a Decimal, then passed through truncatedToInt64; anything that
// yields no integer reads as 0.
qint64 MCUserDefaults::intForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const auto d = Decimal::fromString(v.toString().trimmed());
        return d ? d->truncatedToInt64().value_or(0) : 0;
    }
    const auto d = decimalFromVariant(v);
    return d ? d->truncatedToInt64().value_or(0) : 0;
}

bool MCUserDefaults::setInt(qint64 value, const QString &key)
{
    return setObject(QVariant::fromValue<qint64>(value), key);
}

Decimal MCUserDefaults::decimalForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // Text that does not parse, and any value decimalFromVariant rejects, read as a
    // default-constructed Decimal.
    if (v.typeId() == QMetaType::QString)
        return Decimal::fromString(v.toString().trimmed()).value_or(Decimal());
    return decimalFromVariant(v).value_or(Decimal());
}

QByteArray MCUserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // Only an exact QByteArray counts; base64 text stored as a string is not decoded here.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool MCUserDefaults::setData(const QByteArray &value, const QString &key)
{
    return setObject(value, key);
}

QDateTime MCUserDefaults::dateForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // Only an exact QDateTime counts; date text reads as an invalid QDateTime.
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}
