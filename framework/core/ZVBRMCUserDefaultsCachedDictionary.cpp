#include "ZVBRMCUserDefaultsCachedDictionary.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "PropertyList.h"
#include "ZVBRHelper.h"
#include "ZVBRPluginSession.h"

std::shared_ptr<ZVBRMCUserDefaultsCachedDictionary>
ZVBRMCUserDefaultsCachedDictionary::create(const QString &key, bool serializeObjects)
{
    auto dictionary = std::make_shared<ZVBRMCUserDefaultsCachedDictionary>(key, serializeObjects);
    if (ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession())
        session->registerSessionObject(dictionary);
    return dictionary;
}

ZVBRMCUserDefaultsCachedDictionary::ZVBRMCUserDefaultsCachedDictionary(const QString &key, bool serializeObjects)
    : m_key(key)
    , m_serializeObjects(serializeObjects)
    , m_armedAt(Clock::current().now())
{}

void ZVBRMCUserDefaultsCachedDictionary::expireIfDue()
{
    if (m_disposed)
        return;
    const QDateTime now = Clock::current().now();
    const qint64 elapsed = m_armedAt.msecsTo(now);
    const qint64 period = qint64(ExpirySeconds) * 1000;
    if (elapsed >= period) {
        m_cache.reset();
        // The one-shot timer re-arms itself each time it fires.
        m_armedAt = m_armedAt.addMSecs((elapsed / period) * period);
    }
}

QVariantMap &ZVBRMCUserDefaultsCachedDictionary::cache()
{
    expireIfDue();
    if (!m_cache) {
        QVariantMap loaded;
        if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults()) {
            if (m_serializeObjects) {
                const QByteArray data = defaults->dataForKey(m_key);
                if (!data.isEmpty()) {
                    const auto result = PropertyList::read(data);
                    if (result.ok())
                        loaded = result.value.toMap();
                    else
                        HLOG(QStringLiteral("error: %1").arg(result.error));
                }
            } else {
                loaded = defaults->dictionaryForKey(m_key);
            }
        }
        m_cache = loaded;
    }
    return *m_cache;
}

int ZVBRMCUserDefaultsCachedDictionary::count()
{
    return int(cache().size());
}

QVariantList ZVBRMCUserDefaultsCachedDictionary::allValues()
{
    return cache().values();
}

void ZVBRMCUserDefaultsCachedDictionary::enumerateKeysAndObjectsUsingBlock(
    const std::function<void(const QString &, const QVariant &)> &block)
{
    const QVariantMap copy = cache();
    for (auto it = copy.cbegin(); it != copy.cend(); ++it)
        block(it.key(), it.value());
}

QVariant ZVBRMCUserDefaultsCachedDictionary::objectForKey(const QString &key)
{
    return cache().value(key);
}

QVariant ZVBRMCUserDefaultsCachedDictionary::objectForKey(const QString &key, const QVariant &defaultValue)
{
    const QVariant value = objectForKey(key);
    return value.isValid() ? value : defaultValue;
}

void ZVBRMCUserDefaultsCachedDictionary::setObjectForKey(const QVariant &value, const QString &key)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (m_serializeObjects || !defaults) {
        if (value.isValid())
            cache().insert(key, value);
        else
            cache().remove(key);
        save();
        return;
    }
    // One key over the dictionary as stored now, so another user's keys saved since this
    // cache was read stay; the cache then holds what was stored.
    QVariantMap stored;
    const bool written = zvbrUpdateDictionaryForKey(*defaults, m_key, [&](QVariantMap &dictionary) {
        if (value.isValid())
            dictionary.insert(key, value);
        else
            dictionary.remove(key);
        stored = dictionary;
    });
    if (!written) {
        if (value.isValid())
            cache().insert(key, value);
        else
            cache().remove(key);
        return;
    }
    expireIfDue();
    m_cache = stored;
    if (DLPObjectContext *context = ZVBRHelper::objectContext()) {
        QString error;
        if (!context->saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
}

bool ZVBRMCUserDefaultsCachedDictionary::save()
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!context || !defaults)
        return false;
    const QVariantMap &values = cache();
    bool stored = true;
    if (m_serializeObjects) {
        QString error;
        const QByteArray archive = PropertyList::write(values, &error);
        if (!archive.isEmpty())
            stored = defaults->setData(archive, m_key);
        else
            HLOG(QStringLiteral("error: %1").arg(error));
    } else {
        stored = defaults->setDictionary(values, m_key);
    }
    if (!stored)
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
    QString error;
    const bool saved = context->saveChanges(&error);
    if (!saved)
        HLOG(QStringLiteral("error: %1").arg(error));
    return stored && saved;
}

void ZVBRMCUserDefaultsCachedDictionary::clearCache()
{
    m_cache.reset();
    m_armedAt = Clock::current().now();
}

void ZVBRMCUserDefaultsCachedDictionary::dispose()
{
    m_disposed = true;
}
