#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

class Decimal;
class SqlStore;

// User defaults stored in the database: one value per key, shared by every user of the
// database, written at once (each write is its own statement, outside any save of the
// object context). Values are property-list values (dictionaries, lists, strings, qint64,
// Decimal, bool, QDateTime, QByteArray) kept as property-list text, so their kinds come
// back as they went in (a double comes back as a Decimal of equal value).
//
// Registered defaults (process-wide, from the bundle's "MCUserDefaults" property list or
// registerUserDefaultFromConfig) answer while no value is stored for their key.
class MCUserDefaults
{
public:
    explicit MCUserDefaults(SqlStore &store);

    // A registration record: "Key", "StorageType", "Scope", "ValueType" ("Int", "Bool",
    // "String", "Dictionary", "Array", "Data", "Date", "Decimal"), "DefaultValue" (the
    // value, or its text form: a number's digits, "YES"/"1" for true, JSON text for a
    // dictionary or list, base64 for data). A later registration of a key replaces the
    // earlier one. false for a record without a key.
    static bool registerUserDefaultFromConfig(const QVariantMap &config);
    // A property list holding a list of registration records.
    static bool registerUserDefaultsAtPath(const QString &path, QString *error = nullptr);
    // The registered default of the key (invalid when none), and its registration record.
    static QVariant registeredDefaultForKey(const QString &key);
    static QVariantMap registrationForKey(const QString &key);
    // Forgets every registration (tests).
    static void resetRegistrations();
    // What a stored text of the key reads as: its value, or the registered default when
    // nothing is stored or the text cannot be read (then logged and put in *error). Safe on
    // any thread: a reader may parse a text it read elsewhere.
    static QVariant valueOfStoredText(const QString &key, const std::optional<QByteArray> &stored,
                                      QString *error = nullptr);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    bool hasStoredValueForKey(const QString &key) const;
    // Stores the value at once; an invalid value removes the key. false (and lastError())
    // when the value has no property-list form or the database refuses it.
    [[nodiscard]] bool setObject(const QVariant &value, const QString &key);
    [[nodiscard]] bool setValue(const QVariant &value, const QString &key) { return setObject(value, key); }
    [[nodiscard]] bool removeObjectForKey(const QString &key);
    // Read-modify-write of one key in one transaction, for values several users change at
    // once (counters, a dictionary of records): `change` gets the current value (as
    // objectForKey gives it) and returns the value to store (an invalid one removes the key).
    // Another connection doing the same to the key waits until this one is stored, so no
    // change is lost. `change` may run while the key is locked: keep it short and free of
    // other database work. false (and lastError()) when the value cannot be stored; the key
    // is then as it was.
    [[nodiscard]] bool updateObjectForKey(const QString &key, const std::function<QVariant(const QVariant &)> &change);
    // The same for values that must change together: every key is locked (in sorted order,
    // so two writers of overlapping keys cannot deadlock) and all are stored in one
    // transaction. `change` gets the current values by key (a key without one is left out)
    // and returns the values to store by key; a key it leaves out keeps its value, an
    // invalid value removes it. `change` may run twice: once on an unlocked read, to find
    // that nothing changes (then nothing is locked or written), and again under the locks.
    [[nodiscard]] bool updateObjectsForKeys(const QStringList &keys,
                              const std::function<QVariantMap(const QVariantMap &)> &change);
    QStringList storedKeys() const;

    // Typed access; a value of another kind reads as the empty value of the type.
    QVariantMap dictionaryForKey(const QString &key) const;
    [[nodiscard]] bool setDictionary(const QVariantMap &value, const QString &key);
    QVariantList arrayForKey(const QString &key) const;
    [[nodiscard]] bool setArray(const QVariantList &value, const QString &key);
    QString stringForKey(const QString &key) const;
    [[nodiscard]] bool setString(const QString &value, const QString &key);
    // Numbers other than 0, true, "YES"/"true"/"1".
    bool boolForKey(const QString &key) const;
    [[nodiscard]] bool setBool(bool value, const QString &key);
    // Integers, whole decimals, booleans and numeric text; 0 otherwise.
    qint64 intForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const { return intForKey(key); }
    [[nodiscard]] bool setInt(qint64 value, const QString &key);
    [[nodiscard]] bool setInteger(qint64 value, const QString &key) { return setInt(value, key); }
    Decimal decimalForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    [[nodiscard]] bool setData(const QByteArray &value, const QString &key);
    QDateTime dateForKey(const QString &key) const;

    QString lastError() const { return m_lastError; }

    // While one is held, a key read again answers from memory what its first read gave
    // (writes through this object keep the memory in step): for a batch of many reads that
    // should see one state, such as a report over hundreds of lines. Holds nest; the
    // memory goes with the outermost.
    class ReadSnapshot
    {
    public:
        explicit ReadSnapshot(MCUserDefaults &defaults);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot &) = delete;
        ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    private:
        MCUserDefaults &m_defaults;
    };

private:
    QVariant readObjectForKey(const QString &key) const;
    void forgetSnapshotValue(const QString &key);

    SqlStore &m_store;
    mutable QString m_lastError;
    int m_snapshotHolds = 0;
    mutable QHash<QString, QVariant> m_snapshot;
};
