#pragma once

#include <QString>
#include <QVariant>

// Declares a database-stored user default to the host: scope "Global" for global keys,
// "Host" otherwise; the default, when given, in its text form.
bool zvbrRegisterDatabaseUserDefaultWithKey(const QString &key, const QString &valueType,
                                            const QVariant &defaultValue, bool global);
// The registration record passed to the host (for tests and for callers that log it).
QVariantMap zvbrDatabaseUserDefaultRegistration(const QString &key, const QString &valueType,
                                                const QVariant &defaultValue, bool global);
