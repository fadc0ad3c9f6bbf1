#include "MCUserDefaults+ZVKF.h"

#include "Decimal.h"
#include "Json.h"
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
