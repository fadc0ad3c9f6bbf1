/*
 * Implements a user-defaults dictionary with a timed in-memory cache that writes back only the
 * keys that changed. Every read goes through cache(). cache() first lets expireIfDue drop the copy
 * once ExpirySeconds have passed since the arming time. It then reloads from the defaults of
 * ZVBRHelper::objectContext(), either as a property-list archive or as a plain dictionary. m_base
 * keeps the dictionary as read, so save() can compare the cache against it. writeChanges applies
 * just those keys over the stored dictionary in one update call, then resets both copies to what
 * was stored.
 */
#include "ZVBRMCUserDefaultsCachedDictionary.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "PropertyList.h"
#include "ZVBRHelper.h"
#include "ZVBRPluginSession.h"

namespace {

// The dictionary of an archive; empty for none, and for one that does not read (logged).
QVariantMap unarchived(const QByteArray &data)
{
    // An absent key gives empty data, which counts as no dictionary and is not logged as an error.
    if (data.isEmpty())
        return {};
    const auto result = PropertyList::read(data);
    if (!result.ok())
        HLOG(QStringLiteral("error: %1").arg(result.error));
    // An unreadable archive reads as empty, so the next write replaces it with a dictionary
    // holding only the keys written.
    return result.ok() ? result.value.toMap() : QVariantMap();
}

} // namespace

std::shared_ptr<ZVBRMCUserDefaultsCachedDictionary>
ZVBRMCUserDefaultsCachedDictionary::create(const QString &key, bool serializeObjects)
{
    auto dictionary = std::make_shared<ZVBRMCUserDefaultsCachedDictionary>(key, serializeObjects);
    // Without a session the dictionary is still returned, but nothing is registered to dispose of
    // it.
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
    // Once disposed the cache never expires: whatever is loaded stays until clearCache.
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
        // Without defaults an empty map is cached, and it stays until the next expiry.
        if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults()) {
            if (m_serializeObjects) {
                loaded = unarchived(defaults->dataForKey(m_key));
            } else {
                loaded = defaults->dictionaryForKey(m_key);
            }
        }
        m_cache = loaded;
        m_base = loaded;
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
    // The block works on a copy, so a call to setObjectForKey from inside it can replace m_cache
    // without breaking the loop.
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
    // A missing key comes back as an invalid QVariant and is replaced by the default.
    return value.isValid() ? value : defaultValue;
}

bool ZVBRMCUserDefaultsCachedDictionary::setObjectForKey(const QVariant &value, const QString &key)
{
    // A refused value is not kept: readers of the cache see what is stored, as other users do.
    if (!writeChanges({{key, value}}))
        return false;
    if (DLPObjectContext *context = ZVBRHelper::objectContext()) {
        // The value is stored by now; the context's own changes are its editors' to save.
        QString error;
        // A failed context save is only logged; the defaults value is already written, so true is
        // still returned.
        if (!context->saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
    return true;
}

bool ZVBRMCUserDefaultsCachedDictionary::writeChanges(const QVariantMap &changes)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // Without defaults nothing is written and the cache is left as it was.
    if (!defaults)
        return false;
    QVariantMap stored;
    bool written = false;
    if (m_serializeObjects) {
        written = defaults->updateObjectForKey(m_key, [&](const QVariant &current) {
            QVariantMap dictionary
                = unarchived(current.typeId() == QMetaType::QByteArray ? current.toByteArray() : QByteArray());
            zvbrApplyChangedKeys(dictionary, changes);
            QString error;
            const QByteArray archive = PropertyList::write(dictionary, &error);
            if (archive.isEmpty()) {
                // Nothing to write: the stored value stays as it was.
                HLOG(QStringLiteral("error: %1").arg(error));
                return current;
            }
            stored = dictionary;
            return QVariant(archive);
        });
        if (!written)
            HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
    } else {
        // The plain form goes through the update helper, which hands over the stored dictionary
        // for the changes to be applied in place.
        written = zvbrUpdateDictionaryForKey(*defaults, m_key, [&](QVariantMap &dictionary) {
            zvbrApplyChangedKeys(dictionary, changes);
            stored = dictionary;
        });
    }
    if (!written)
        return false;
    // Running the expiry check before setting the cache moves the arming time forward first;
    // otherwise the next read could find an expiry due and drop the freshly stored value.
    expireIfDue();
    m_cache = stored;
    m_base = stored;
    return true;
}

bool ZVBRMCUserDefaultsCachedDictionary::save()
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!context || !defaults)
        return false;
    // Only keys that differ from m_base are written, so keys that another user stored since the
    // read are kept.
    const QVariantMap changes = zvbrChangedKeys(m_base, cache());
    // With no changes nothing is written, but the context is still saved.
    const bool stored = changes.isEmpty() || writeChanges(changes);
    QString error;
    const bool saved = context->saveChanges(&error);
    if (!saved)
        HLOG(QStringLiteral("error: %1").arg(error));
    return stored && saved;
}

void ZVBRMCUserDefaultsCachedDictionary::clearCache()
{
    m_cache.reset();
    m_base.clear();
    // Clearing restarts the expiry period from now.
    m_armedAt = Clock::current().now();
}

void ZVBRMCUserDefaultsCachedDictionary::dispose()
{
    // Disposal only stops expiry; the cached dictionary is kept.
    m_disposed = true;
}
