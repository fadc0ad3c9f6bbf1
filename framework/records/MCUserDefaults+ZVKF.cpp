/*
 * Builds registrations for database-stored user defaults, edits dictionaries held in user defaults
 * by read-modify-write, and computes and replays key-level differences between two versions of a
 * dictionary. zvbrChangedKeys turns a base and an edited dictionary into a change set, which
 * zvbrApplyChangedKeys puts into whatever dictionary is stored. Nested dictionaries travel as
 * ChangedEntries values, so their entries merge one level down instead of replacing the whole
 * nested dictionary. zvbrSetValuesInDictionaryForKey joins the two by applying a change set inside
 * zvbrUpdateDictionaryForKey.
 */
#include "MCUserDefaults+ZVKF.h"

#include "Decimal.h"
#include "Json.h"
#include "Logging.h"
#include "MCUserDefaults.h"

QVariantMap zvbrDatabaseUserDefaultRegistration(const QString &key, const QString &valueType,
                                                const QVariant &defaultValue, bool global)
{
    QVariantMap config{
        {QStringLiteral("Key"), key},
        {QStringLiteral("StorageType"), QStringLiteral("Database")},
        {QStringLiteral("Scope"), global ? QStringLiteral("Global") : QStringLiteral("Host")},
        {QStringLiteral("ValueType"), valueType},
    };
    // A null or invalid default adds no DefaultValue entry. Maps and lists are stored as JSON,
    // numbers as decimal text and the rest through toString. A QString that parses as a number is
    // kept as given, so "007" keeps its leading zeros.
    if (defaultValue.isValid() && !defaultValue.isNull()) {
        QString text;
        const int type = defaultValue.metaType().id();
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList)
            text = QString::fromUtf8(Json::serialize(defaultValue));
        else if (auto number = decimalFromVariant(defaultValue); number && type != QMetaType::QString)
            text = number->toString();
        else
            text = defaultValue.toString();
        config.insert(QStringLiteral("DefaultValue"), text);
    }
    return config;
}

bool zvbrRegisterDatabaseUserDefaultWithKey(const QString &key, const QString &valueType,
                                            const QVariant &defaultValue, bool global)
{
    return MCUserDefaults::registerUserDefaultFromConfig(
        zvbrDatabaseUserDefaultRegistration(key, valueType, defaultValue, global));
}

bool zvbrUpdateDictionaryForKey(MCUserDefaults &defaults, const QString &key,
                                const std::function<void(QVariantMap &dictionary)> &edit)
{
    // toMap makes a stored value that is not a dictionary an empty one, so the edit starts from {}
    // and its result replaces that value.
    const bool ok = defaults.updateObjectForKey(key, [&](const QVariant &current) {
        QVariantMap dictionary = current.toMap();
        edit(dictionary);
        return QVariant(dictionary);
    });
    // The reason for a refused update comes from lastError and is only logged; the caller gets
    // false.
    if (!ok)
        HLOG(QStringLiteral("error: %1").arg(defaults.lastError()));
    return ok;
}

namespace zvkf {

// The change of a dictionary held under a key: only its entries that changed, so that the
// entries other users changed in the stored dictionary stay; and the dictionary as edited,
// written whole where nothing, or no dictionary, is stored under the key.
struct ChangedEntries
{
    // The entries of the nested dictionary that differ, in the same form zvbrChangedKeys returns,
    // so they can be applied recursively.
    QVariantMap changes;
    // The whole edited nested dictionary, written when the target holds nothing under the key or
    // holds a value that is not a dictionary.
    QVariantMap whole;
};

} // namespace zvkf

// Registered as a metatype so it can be carried in a QVariant inside a change set and recognised
// by its type in zvbrApplyChangedKeys.
Q_DECLARE_METATYPE(zvkf::ChangedEntries)

namespace {

bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

} // namespace

QVariantMap zvbrChangedKeys(const QVariantMap &base, const QVariantMap &mine)
{
    QVariantMap changes;
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        // A key counts as unchanged only when base has it with an equal value; a key missing from
        // base is a change.
        const auto before = base.constFind(it.key());
        if (before != base.cend() && *before == it.value())
            continue;
        // A dictionary first written here counts as changed in all its entries, so it joins
        // one another user wrote meanwhile.
        if (isDictionary(it.value()))
            changes.insert(it.key(), QVariant::fromValue(zvkf::ChangedEntries {
                                         zvbrChangedKeys(before != base.cend() ? before->toMap() : QVariantMap(),
                                                         it.value().toMap()),
                                         it.value().toMap()}));
        else
            changes.insert(it.key(), it.value());
    }
    // Keys found only in base become invalid values, which zvbrApplyChangedKeys reads as removals.
    // Example: base {a:1,b:2}, mine {a:1} gives {b: invalid}.
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        if (!mine.contains(it.key()))
            changes.insert(it.key(), QVariant());
    }
    return changes;
}

void zvbrApplyChangedKeys(QVariantMap &dictionary, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Nested changes merge into the stored dictionary recursively. When nothing is stored
        // under the key, or the stored value is not a dictionary, the whole edited dictionary
        // replaces it.
        if (it.value().metaType() == QMetaType::fromType<zvkf::ChangedEntries>()) {
            const auto entries = it.value().value<zvkf::ChangedEntries>();
            const auto stored = dictionary.find(it.key());
            if (stored == dictionary.end() || !isDictionary(*stored)) {
                dictionary.insert(it.key(), entries.whole);
                continue;
            }
            QVariantMap merged = stored->toMap();
            zvbrApplyChangedKeys(merged, entries.changes);
            *stored = merged;
        } else if (it.value().isValid()) {
            dictionary.insert(it.key(), it.value());
        } else {
            dictionary.remove(it.key());
        }
    }
}

bool zvbrSetValuesInDictionaryForKey(MCUserDefaults &defaults, const QString &key, const QVariantMap &changes)
{
    return zvbrUpdateDictionaryForKey(defaults, key,
                                      [&](QVariantMap &dictionary) { zvbrApplyChangedKeys(dictionary, changes); });
}
