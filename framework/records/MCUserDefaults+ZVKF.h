#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class MCUserDefaults;

// Declares a database-stored user default to the host: scope "Global" for global keys,
// "Host" otherwise; the default, when given, in its text form.
bool zvbrRegisterDatabaseUserDefaultWithKey(const QString &key, const QString &valueType,
                                            const QVariant &defaultValue, bool global);
// The registration record passed to the host (for tests and for callers that log it).
QVariantMap zvbrDatabaseUserDefaultRegistration(const QString &key, const QString &valueType,
                                                const QVariant &defaultValue, bool global);

// Changes a dictionary several users share (settings, tables by user or by ID): `edit` gets
// the dictionary as stored now, read under its lock, and changes it in place; the result is
// written before another user may read it so. Keys other users saved meanwhile are kept.
// false (logged) when the database refuses.
bool zvbrUpdateDictionaryForKey(MCUserDefaults &defaults, const QString &key,
                                const std::function<void(QVariantMap &dictionary)> &edit);
// The keys that differ between `base` (a dictionary as read) and `mine` (as edited since):
// their new values, an invalid value for a key `mine` removed; for a dictionary under a key
// (entries by warehouse, say), only the entries that differ.
QVariantMap zvbrChangedKeys(const QVariantMap &base, const QVariantMap &mine);
// Puts such changes into a dictionary (an invalid value removes its key); a dictionary's
// changed entries go into the one stored under its key, keeping the entries not changed.
void zvbrApplyChangedKeys(QVariantMap &dictionary, const QVariantMap &changes);
// Sets keys of a shared dictionary (an invalid value removes its key).
bool zvbrSetValuesInDictionaryForKey(MCUserDefaults &defaults, const QString &key, const QVariantMap &changes);
