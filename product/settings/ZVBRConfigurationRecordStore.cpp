/*
 * Implements the store. Every read copies the kind's whole dictionary out of the signed-in user's
 * defaults. Every write hands updateObjectForKey a closure that receives the dictionary as stored
 * now and returns what to write back, or the current value to write nothing. write is the single
 * path behind save, findOrSave and both guarded saves. Inside its closure the guard is asked
 * first, then the matcher, then the base is merged, then an ID is assigned. Outcomes leave the
 * closure through captured locals and are examined after the step.
 */
#include "ZVBRConfigurationRecordStore.h"

#include "Decimal.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRHelper.h"

#include <algorithm>

ZVBRConfigurationRecordStore::ZVBRConfigurationRecordStore(const char *defaultsKey,
                                                           const char *idKey, NextIDRule rule)
    : m_defaultsKey(QString::fromLatin1(defaultsKey))
    , m_idKey(QString::fromLatin1(idKey))
    , m_rule(rule)
{ }

// Each call copies the whole dictionary. With no defaults (nobody signed in) the result is an
// empty map, not an error.
QVariantMap ZVBRConfigurationRecordStore::storedDictionary() const
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    return defaults ? defaults->dictionaryForKey(m_defaultsKey) : QVariantMap();
}

// Only a value whose type is a map counts, so a missing key or a value of another type gives
// false, even where storedDictionary would also be empty.
bool ZVBRConfigurationRecordStore::hasStoredDictionary() const
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    return defaults && defaults->objectForKey(m_defaultsKey).typeId() == QMetaType::QVariantMap;
}

QVariantMap ZVBRConfigurationRecordStore::entryForKey(const QString &key) const
{
    // An empty key returns at once, so nothing is ever looked up under an empty key.
    if (key.isEmpty())
        return {};
    const QVariant value = storedDictionary().value(key);
    // A value that is not a map counts as no entry. A map gets its ID field filled from the key
    // when it lacks one.
    return value.typeId() == QMetaType::QVariantMap ? withID(value.toMap(), key) : QVariantMap();
}

QList<QVariantMap> ZVBRConfigurationRecordStore::entries() const
{
    const QVariantMap dictionary = storedDictionary();
    QList<QVariantMap> result;
    result.reserve(dictionary.size());
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue; // not a record: left alone, never listed
        // An entry's own ID field, where present, is kept as it is, even if it differs from the
        // key it is stored under.
        result.append(withID(it.value().toMap(), it.key()));
    }
    return result;
}

QVariantMap ZVBRConfigurationRecordStore::withID(QVariantMap entry, const QString &key) const
{
    if (entry.contains(m_idKey))
        return entry;
    // For kinds with an ID rule, an integral key such as "7" becomes the integer 7. For rule None,
    // or for a non-integral key, the key text itself is stored, so saving the entry again lands
    // under the same key.
    const std::optional<qint64> id = m_rule != NextIDRule::None ? integerID(key) : std::nullopt;
    entry.insert(m_idKey, id ? QVariant(*id) : QVariant(key));
    return entry;
}

qint64 ZVBRConfigurationRecordStore::nextID() const
{
    return nextIDIn(storedDictionary(), m_rule);
}

qint64 ZVBRConfigurationRecordStore::nextIDIn(const QVariantMap &dictionary, NextIDRule rule)
{
    // highest starts at -1, so with no integral keys highest + 1 is 0. Example: keys 0, 1, 5 give
    // count 3 and highest 5, so KeyCount gives max(3, 6) = 6, KeyCountPlusOne gives max(4, 6) = 6
    // and HighestPlusOne gives 6. Keys 0, 1, 2 give 3, 4 and 3.
    qint64 highest = -1;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (const auto id = integerID(it.key()))
            highest = std::max(highest, *id);
    }
    // The count includes non-integral keys and values that are not records, so it can exceed
    // highest + 1.
    const qint64 count = dictionary.size();
    switch (rule) {
    case NextIDRule::KeyCount:
        return std::max(count, highest + 1);
    case NextIDRule::KeyCountPlusOne:
        return std::max(count + 1, highest + 1);
    case NextIDRule::HighestPlusOne:
        return std::max<qint64>(highest + 1, 0); // the first record of an empty store is 0
    case NextIDRule::None:
        break;
    }
    // Rule None gives -1. write only calls this when the rule is not None, but nextID() can reach
    // it for a None store.
    return -1;
}

bool ZVBRConfigurationRecordStore::save(QVariantMap &record) const
{
    // Without a matcher findOrSave cannot return Found, and without a guard it cannot return
    // Refused, so Saved is the only success.
    return findOrSave(record, {}) == SaveResult::Saved;
}

bool ZVBRConfigurationRecordStore::saveKeys(QVariantMap &record, const QStringList &keys) const
{
    // A snapshot of the edited record. For each listed key the edit holds, its value goes into the
    // entry as stored now; a listed key the edit lacks is removed from it. Keys that are not
    // listed keep their stored values.
    const QVariantMap edited = record;
    return updateStored(record, [&](QVariantMap &entry) {
        for (const QString &each : keys) {
            if (edited.contains(each))
                entry.insert(each, edited.value(each));
            else
                entry.remove(each);
        }
    });
}

bool ZVBRConfigurationRecordStore::updateStored(QVariantMap &record,
                                                const std::function<void(QVariantMap &entry)> &change) const
{
    // The key comes from the record's own ID field. With no key (a record never saved) or no
    // defaults, the change is applied to a copy that is saved whole, which assigns an ID or fails.
    // The record is replaced only on success.
    const QString key = keyForID(record.value(m_idKey));
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (key.isEmpty() || !defaults) {
        QVariantMap whole = record;
        change(whole);
        if (!save(whole))
            return false;
        record = whole;
        return true;
    }
    QVariantMap saved;
    // Inside the one database step, the entry stored under the key now, with its ID filled in, is
    // what change edits. When nothing is stored under the key, the record's own data is used
    // instead, so the change recreates the entry.
    const bool ok = defaults->updateObjectForKey(m_defaultsKey, [&](const QVariant &current) {
        QVariantMap dictionary = current.toMap();
        const QVariant stored = dictionary.value(key);
        saved = stored.typeId() == QMetaType::QVariantMap ? withID(stored.toMap(), key) : record;
        change(saved);
        dictionary.insert(key, saved);
        return QVariant(dictionary);
    });
    // On failure the record keeps its previous contents, and the defaults' last error is logged.
    if (!ok) {
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
        return false;
    }
    record = saved;
    return true;
}

ZVBRConfigurationRecordStore::SaveResult
ZVBRConfigurationRecordStore::findOrSave(QVariantMap &record,
                                         const std::function<bool(const QVariantMap &entry)> &matches) const
{
    // With no guard and no base, only the matcher shapes the write; save passes an empty one.
    return write(record, matches, {}, nullptr);
}

ZVBRConfigurationRecordStore::SaveResult
ZVBRConfigurationRecordStore::saveGuarded(QVariantMap &record, const Guard &guard, QString *reason) const
{
    return write(record, {}, guard, reason);
}

ZVBRConfigurationRecordStore::SaveResult
ZVBRConfigurationRecordStore::saveChangesGuarded(QVariantMap &record, const QVariantMap &base,
                                                 const Guard &guard, QString *reason) const
{
    // Passing base makes write merge only the changes since base into the entry as stored now.
    return write(record, {}, guard, reason, &base);
}

ZVBRConfigurationRecordStore::SaveResult
ZVBRConfigurationRecordStore::write(QVariantMap &record,
                                    const std::function<bool(const QVariantMap &entry)> &matches,
                                    const Guard &guard, QString *reason, const QVariantMap *base) const
{
    // Without defaults nothing is read or written; the result is Failed, logged with the kind's
    // defaults key.
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults) {
        HLOG(QStringLiteral("error: %1 not saved: not signed in").arg(m_defaultsKey));
        return SaveResult::Failed;
    }
    // Read, looked through, put in and written back in one step of the database, so a record
    // that another user saves at the same moment is never dropped, no two new records share
    // an ID, and a record several users find or make at once is made once.
    QVariantMap saved = record;
    // These locals carry the closure's outcome out of the database step. Afterwards they are
    // checked in this order: refusal, found, missing key, saved.
    std::optional<QVariantMap> found;
    bool hasKey = true;
    QString refusal;
    const bool ok = defaults->updateObjectForKey(m_defaultsKey, [&](const QVariant &current) {
        QVariantMap dictionary = current.toMap();
        // Cleared each time the closure runs, so nothing from an earlier run of it is kept.
        found.reset();
        refusal.clear();
        // The guard sees the entry stored under the record's current key, or nullptr when there is
        // none or the record has no key, plus the whole dictionary. Any non-empty reason returns
        // the current value, so nothing is written.
        if (guard) {
            const QString key = keyForID(record.value(m_idKey));
            const QVariant stored = key.isEmpty() ? QVariant() : dictionary.value(key);
            const QVariantMap entry = stored.typeId() == QMetaType::QVariantMap
                                          ? withID(stored.toMap(), key)
                                          : QVariantMap();
            refusal = guard(stored.typeId() == QMetaType::QVariantMap ? &entry : nullptr,
                            dictionary);
            if (!refusal.isEmpty())
                return current;
        }
        // Every record-typed entry is tested, and the last match in key order wins. A match
        // returns the current value unchanged, so a found record is not rewritten.
        if (matches) {
            for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
                if (it.value().typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap entry = withID(it.value().toMap(), it.key());
                if (matches(entry))
                    found = entry;
            }
            if (found)
                return current;
        }
        // Reset from record on every run, because the base merge and the ID assignment below
        // modify saved.
        saved = record;
        // Example: base and the stored entry both hold rate 2, the record holds rate 3, and
        // another user has since changed the stored name. Only the rate 3 is applied, and the
        // stored name stays. With nothing stored under the key, the record is written whole.
        if (base) {
            const QString key = keyForID(record.value(m_idKey));
            const QVariant stored = key.isEmpty() ? QVariant() : dictionary.value(key);
            if (stored.typeId() == QMetaType::QVariantMap) {
                saved = withID(stored.toMap(), key);
                zvbrApplyChangedKeys(saved, zvbrChangedKeys(*base, record));
            }
        }
        // The ID is taken from the dictionary as read inside this step, so two users saving new
        // records at once get different IDs.
        if (m_rule != NextIDRule::None && keyForID(saved.value(m_idKey)).isEmpty())
            saved.insert(m_idKey, nextIDIn(dictionary, m_rule));
        const QString key = keyForID(saved.value(m_idKey));
        // A record still without a key (rule None with no key field) writes nothing and ends as
        // Failed below.
        hasKey = !key.isEmpty();
        if (!hasKey)
            return current;
        dictionary.insert(key, saved);
        return QVariant(dictionary);
    });
    if (!ok) {
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
        return SaveResult::Failed;
    }
    // The reason is handed out only after the step, and the record is left untouched.
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return SaveResult::Refused;
    }
    // The record becomes the matched entry as stored, which was not rewritten.
    if (found) {
        record = *found;
        return SaveResult::Found;
    }
    if (!hasKey) {
        HLOG(
            QStringLiteral("error: %1 record not saved: it has no %2").arg(m_defaultsKey, m_idKey));
        return SaveResult::Failed;
    }
    // The record takes exactly what was written, including an assigned ID or merged changes.
    record = saved;
    return SaveResult::Saved;
}

bool ZVBRConfigurationRecordStore::removeEntry(const QString &key) const
{
    return removeEntryGuarded(key, {}, nullptr);
}

bool ZVBRConfigurationRecordStore::removeEntryGuarded(const QString &key, const Guard &guard,
                                                      QString *reason) const
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // No defaults or an empty key fails before any database step is attempted.
    if (!defaults || key.isEmpty())
        return false;
    bool removed = false;
    QString refusal;
    const bool ok = defaults->updateObjectForKey(m_defaultsKey, [&](const QVariant &current) {
        QVariantMap dictionary = current.toMap();
        refusal.clear();
        // The guard judges the entry as stored now; a refusal writes nothing and leaves removed
        // false.
        if (guard) {
            const QVariant stored = dictionary.value(key);
            const QVariantMap entry = stored.typeId() == QMetaType::QVariantMap
                                          ? withID(stored.toMap(), key)
                                          : QVariantMap();
            refusal = guard(stored.typeId() == QMetaType::QVariantMap ? &entry : nullptr,
                            dictionary);
            if (!refusal.isEmpty()) {
                removed = false;
                return current;
            }
        }
        // An absent key leaves the dictionary unwritten and gives false. Only a real removal
        // writes the dictionary back.
        removed = dictionary.remove(key) > 0;
        return removed ? QVariant(dictionary) : current;
    });
    if (!ok)
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
    // The reason is passed out only when the database step itself succeeded.
    if (ok && !refusal.isEmpty() && reason)
        *reason = refusal;
    return ok && removed;
}

std::optional<qint64> ZVBRConfigurationRecordStore::integerID(const QVariant &id)
{
    // Booleans are excluded first, so true never becomes ID 1.
    if (!id.isValid() || id.isNull() || id.typeId() == QMetaType::Bool)
        return std::nullopt;
    // Text must be a whole integer after trimming: " 12 " gives 12, while "12.5" or a currency
    // code gives nullopt. Other values go through Decimal, and toInt64 decides what comes out.
    if (id.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 value = id.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    const std::optional<Decimal> number = decimalFromVariant(id);
    return number ? number->toInt64() : std::nullopt;
}

QString ZVBRConfigurationRecordStore::keyForID(const QVariant &id)
{
    // Any integral form of an ID, such as the number 7 or the text " 7 ", maps to the key "7".
    // Other text is trimmed and used as it stands. Anything else gives an empty key, which the
    // callers treat as no key.
    if (const auto value = integerID(id))
        return QString::number(*value);
    if (id.typeId() == QMetaType::QString)
        return id.toString().trimmed();
    return QString();
}
