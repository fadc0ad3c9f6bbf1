#pragma once

#include "ZVBRPluginSessionObject.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// A dictionary stored under one user-defaults key, cached in memory. The cache is dropped
// every 10 seconds (on the process clock) so that other users' changes show; reads do not
// push the expiry back. Every change is written back at once and the context saved.
class ZVBRMCUserDefaultsCachedDictionary : public ZVBRPluginSessionObject
{
public:
    static constexpr int ExpirySeconds = 10;

    // Made and registered with the current plug-in session (when there is one).
    static std::shared_ptr<ZVBRMCUserDefaultsCachedDictionary> create(const QString &key,
                                                                      bool serializeObjects = false);
    ZVBRMCUserDefaultsCachedDictionary(const QString &key, bool serializeObjects);

    QString key() const { return m_key; }
    bool serializeObjects() const { return m_serializeObjects; }

    int count();
    QVariantList allValues();
    void enumerateKeysAndObjectsUsingBlock(const std::function<void(const QString &, const QVariant &)> &block);
    QVariant objectForKey(const QString &key);
    QVariant objectForKey(const QString &key, const QVariant &defaultValue);
    // An invalid value removes the key; the key alone is written over the dictionary as
    // stored now, in either form. false when it could not be written: the cache then keeps
    // what is stored, not the refused value.
    [[nodiscard]] bool setObjectForKey(const QVariant &value, const QString &key);
    // Writes the keys the cache changed since it was read over the dictionary as stored now
    // (so another user's keys saved since stay) and saves the object context; false when
    // either failed.
    bool save();
    void clearCache();
    bool isCached() const { return m_cache.has_value(); }
    void dispose() override;
    bool isDisposed() const { return m_disposed; }

private:
    void expireIfDue();
    QVariantMap &cache();
    // Applies the changes (an invalid value removes its key) over the stored dictionary in
    // one step of the database; the cache then holds what was stored. false when not written.
    bool writeChanges(const QVariantMap &changes);

    QString m_key;
    bool m_serializeObjects = false;
    std::optional<QVariantMap> m_cache;
    // The dictionary as last read or written: what the cache changed since is this user's.
    QVariantMap m_base;
    QDateTime m_armedAt;
    bool m_disposed = false;
};
