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
    const bool ok = defaults.updateObjectForKey(key, [&](const QVariant &current) {
        QVariantMap dictionary = current.toMap();
        edit(dictionary);
        return QVariant(dictionary);
    });
    if (!ok)
        HLOG(QStringLiteral("error: %1").arg(defaults.lastError()));
    return ok;
}

QVariantMap zvbrChangedKeys(const QVariantMap &base, const QVariantMap &mine)
{
    QVariantMap changes;
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        const auto before = base.constFind(it.key());
        if (before == base.cend() || *before != it.value())
            changes.insert(it.key(), it.value());
    }
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        if (!mine.contains(it.key()))
            changes.insert(it.key(), QVariant());
    }
    return changes;
}

void zvbrApplyChangedKeys(QVariantMap &dictionary, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            dictionary.insert(it.key(), it.value());
        else
            dictionary.remove(it.key());
    }
}

bool zvbrSetValuesInDictionaryForKey(MCUserDefaults &defaults, const QString &key, const QVariantMap &changes)
{
    return zvbrUpdateDictionaryForKey(defaults, key,
                                      [&](QVariantMap &dictionary) { zvbrApplyChangedKeys(dictionary, changes); });
}
