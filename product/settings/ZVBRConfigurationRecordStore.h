#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

// Where one kind of configuration record lives: one dictionary in the host's
// database-stored user defaults, its entries keyed by the record ID as decimal text (or by
// another key field, such as a currency's ISO code). Every save re-reads the kind's whole
// dictionary, puts the one record in under its key and writes the whole dictionary back,
// in one step of the database: of two saves of the same record the last wins, and saves
// of different records never drop each other.
class ZVBRConfigurationRecordStore
{
public:
    enum class NextIDRule {
        KeyCount, // 0, 1, 2 … for kinds that are never removed
        KeyCountPlusOne, // 1, 2, 3 …
        HighestPlusOne, // one more than the highest ID present (kinds deleted outright)
        None, // the key field is given by the record itself
    };

    ZVBRConfigurationRecordStore(const char *defaultsKey, const char *idKey, NextIDRule rule);

    QString defaultsKey() const { return m_defaultsKey; }
    QString idKey() const { return m_idKey; }
    NextIDRule nextIDRule() const { return m_rule; }

    // The kind's whole dictionary; empty when it is absent or nobody is signed in.
    QVariantMap storedDictionary() const;
    bool hasStoredDictionary() const;
    // The stored entry under the key (empty when there is none).
    QVariantMap entryForKey(const QString &key) const;
    // Every stored entry; an entry that lacks its ID field gets it from its key, so that
    // saving it again lands on the same key.
    QList<QVariantMap> entries() const;

    qint64 nextID() const;
    // The next ID of a dictionary by the rule. A count-based ID never lands on a key that is
    // already present (a gap left by hand or by another user's save), so no entry is
    // overwritten by a new record.
    static qint64 nextIDIn(const QVariantMap &dictionary, NextIDRule rule);

    // Gives the record the next ID when it has none (not for NextIDRule::None), then writes
    // it under its key. false, logged, when the record has no usable key, nobody is signed
    // in or the database refuses the write.
    bool save(QVariantMap &record) const;
    // Writes only the named keys of a stored record over its entry as stored now (a key the
    // record lacks is removed), in one step, and the record becomes that entry: what other
    // users saved of the record since it was read stays. A record without a stored entry is
    // saved whole, as save() does.
    [[nodiscard]] bool saveKeys(QVariantMap &record, const QStringList &keys) const;
    // Makes `change` to the record's entry as stored now, in one step of the database, and the
    // record becomes that entry: a change written as what it changes, never as a copy read
    // earlier. A record never saved is changed and saved whole.
    [[nodiscard]] bool updateStored(QVariantMap &record, const std::function<void(QVariantMap &entry)> &change) const;
    // Find-or-create in one locked step, so that several users asking at once make one
    // record: when a stored entry is accepted by `matches` (the last such in key order), the
    // record becomes that entry and nothing is written (Found); otherwise it is saved as
    // save() does (Saved). Failed (logged) as save() fails.
    enum class SaveResult { Failed, Found, Saved, Refused };
    SaveResult findOrSave(QVariantMap &record,
                          const std::function<bool(const QVariantMap &entry)> &matches) const;
    // What a guarded write asks of the dictionary as stored now, read under the write's lock
    // (the stored entry under the record's key, nullptr when there is none): a reason refuses
    // the write, an empty text lets it go. A guard asked of a copy read earlier would let a
    // second user act on what the first has just changed.
    using Guard = std::function<QString(const QVariantMap *storedEntry, const QVariantMap &dictionary)>;
    // As save(), once the guard lets it: Saved, Refused (the reason in *reason, nothing
    // written) or Failed.
    SaveResult saveGuarded(QVariantMap &record, const Guard &guard, QString *reason = nullptr) const;
    // The same for a record several users edit at once from copies read earlier: only what
    // the record changed since `base` (the entry as this copy read or last wrote it; of a
    // dictionary under a key, only the entries that differ) is written over the entry as
    // stored now, which the record then becomes, so that what other users saved meanwhile
    // stays. A record without a stored entry is written whole.
    SaveResult saveChangesGuarded(QVariantMap &record, const QVariantMap &base, const Guard &guard,
                                  QString *reason = nullptr) const;
    // Removes the entry under the key (for kinds deleted outright); false when it was absent
    // or the write failed.
    bool removeEntry(const QString &key) const;
    // The same once the guard lets it; false with the reason when it refuses.
    bool removeEntryGuarded(const QString &key, const Guard &guard, QString *reason = nullptr) const;

    // The key text of an ID: an integer (number or integral text) as decimal text, a
    // non-numeric text as it stands (currency codes); empty for nothing.
    static QString keyForID(const QVariant &id);
    // An integer ID held as a number or decimal text; nullopt for anything else.
    static std::optional<qint64> integerID(const QVariant &id);

private:
    SaveResult write(QVariantMap &record, const std::function<bool(const QVariantMap &entry)> &matches,
                     const Guard &guard, QString *reason, const QVariantMap *base = nullptr) const;
    // The entry with its ID field filled from its key when it lacks one.
    QVariantMap withID(QVariantMap entry, const QString &key) const;

    QString m_defaultsKey;
    QString m_idKey;
    NextIDRule m_rule;
};
