/*
 * Keeps a product-to-map-ID mapping, stored under one user-defaults key, readable and writable
 * from any object context. On the main thread with the plug-in's shared context it goes through
 * the plug-in's own cache. Other contexts use a per-thread cache that is refreshed after 60
 * seconds, and readMappingAhead can start its parse early. A MappingBatch holds entries per
 * context so that reads see them at once, then writes them in one update at flush or when the
 * outermost batch ends. It also retries saves until a record has a primary key, and routes failure
 * messages to the plug-in or the log.
 */
#include "ZVBRProductServiceContext.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "SqlStore.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginServices.h"

#include <QDateTime>
#include <QHash>
#include <QThread>
#include <QCoreApplication>
#include <future>

namespace {

bool onSignedInContext(const DLPObjectContext &context)
{
    // Only the main thread without a scope of its own shares the plug-in's state.
    if (ZVBRObjectContextScope::current())
        return false;
    // A thread other than the application's never counts, even with the shared context; with no
    // application object the thread check is skipped.
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        return false;
    return &context == ZVBRPlugin::sharedObjectContext();
}

// A worker's own context reads the mapping once rather than for every product it wraps. A
// stale map costs nothing but time: a missing or wrong entry sends the wrapper to the
// connector-map rows themselves, and it writes the entry back.
constexpr int WorkerMappingCacheSeconds = 60;
// readAt marks when the read that data or parsing stands for began, so a read ahead counts as
// fresh from the moment it starts.
struct WorkerMapping
{
    QVariantMap data;
    QDateTime readAt;
    std::shared_future<QVariantMap> parsing; // the data being parsed, when read ahead
    // The data, once a parse read ahead has ended.
    QVariantMap &parsed()
    {
        // get() blocks until the background parse ends; resetting the future afterwards makes
        // later calls return data directly.
        if (parsing.valid()) {
            data = parsing.get();
            parsing = {};
        }
        return data;
    }
};
QHash<const DLPObjectContext *, WorkerMapping> &workerMappings()
{
    // thread_local, so each thread keeps its own caches with no locking; entries are keyed by the
    // context's address.
    thread_local QHash<const DLPObjectContext *, WorkerMapping> mappings;
    return mappings;
}

// Entries held by a mapping batch, per context; a context is in a batch while it has an
// entry here (nested batches count).
struct HeldMapping
{
    int depth = 0;
    // A null optional records that the product's entry is to be removed rather than set.
    QHash<QString, std::optional<qint64>> entries;
};
QHash<const DLPObjectContext *, HeldMapping> &heldMappings()
{
    thread_local QHash<const DLPObjectContext *, HeldMapping> held;
    return held;
}

// For example, {"A": 5} sets A to 5 and {"B": nullopt} drops B; keys absent from entries are left
// untouched.
void applyEntries(QVariantMap &map, const QHash<QString, std::optional<qint64>> &entries)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.value())
            map.insert(it.key(), *it.value());
        else
            map.remove(it.key());
    }
}

bool writeEntries(DLPObjectContext &context, const QHash<QString, std::optional<qint64>> &entries)
{
    const QString key = QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey);
    QVariantMap written;
    MCUserDefaults &defaults = context.userDefaults();
    // The update starts from the currently stored value, so the entries land on the latest map
    // rather than a cached copy; written keeps the result for the caches below.
    const bool stored = defaults.updateObjectForKey(key, [&](const QVariant &current) {
        written = current.toMap();
        applyEntries(written, entries);
        return QVariant(written);
    });
    if (!stored) {
        HLOG(QStringLiteral("error: %1").arg(defaults.lastError()));
        return false;
    }
    // After a successful write, the cache matching this context takes the written map, dropping
    // any pending parse, so readers don't see the old map until it expires.
    if (onSignedInContext(context)) {
        if (ZVBRPluginServices *plugin = ZVBRPluginServices::instance())
            plugin->setCachedProductDataMapping(written, Clock::current().now());
    } else if (auto it = workerMappings().find(&context); it != workerMappings().end()) {
        it->parsing = {};
        it->data = written;
    }
    return true;
}

} // namespace

ZVBRProductServiceContext::ZVBRProductServiceContext(DLPObjectContext *context)
{
    // No scope is opened for a null context or for the context ZVBRHelper already returns.
    if (context && context != ZVBRHelper::objectContext())
        m_scope.emplace(context);
}

QString ZVBRProductServiceContext::connectorMapAppName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QStringLiteral("ZVBR");
}

namespace {
bool isFresh(const WorkerMapping &cached, const QDateTime &now)
{
    // A read more than 60 seconds old, or stamped later than now because the clock went back,
    // counts as stale.
    return cached.readAt.isValid() && cached.readAt.secsTo(now) <= WorkerMappingCacheSeconds && cached.readAt <= now;
}

QVariantMap storedOrCachedMapping(DLPObjectContext &context)
{
    if (onSignedInContext(context))
        return ZVBRLocalHelper::productMappingData();
    const QDateTime now = Clock::current().now();
    // A first use creates an empty entry whose invalid readAt makes it stale, which forces a read.
    WorkerMapping &cached = workerMappings()[&context];
    if (!isFresh(cached, now)) {
        // A stale pending parse is dropped and the value is read synchronously instead.
        cached.parsing = {};
        cached.data = context.userDefaults().dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey));
        cached.readAt = now;
    }
    return cached.parsed();
}
} // namespace

void ZVBRProductServiceContext::readMappingAhead(DLPObjectContext &context)
{
    if (onSignedInContext(context))
        return;
    const QDateTime now = Clock::current().now();
    WorkerMapping &cached = workerMappings()[&context];
    if (isFresh(cached, now))
        return;
    // The stored text is read here, on the context's own connection; only the parse moves.
    const QString key = QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey);
    QString error;
    std::optional<QByteArray> stored = context.store().userDefault(key, &error);
    // The parse below still runs on whatever the read returned.
    if (!error.isEmpty())
        HLOG(QStringLiteral("error: %1").arg(error));
    // The lambda owns its key and bytes and doesn't touch the context, so it can run on another
    // thread; readAt is set now, so readers within 60 seconds wait on this parse rather than
    // reading again.
    cached.parsing = std::async(std::launch::async, [key, stored = std::move(stored)] {
                         // What the defaults' dictionaryForKey makes of the text.
                         const QVariant value = MCUserDefaults::valueOfStoredText(key, stored);
                         return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
                     }).share();
    cached.readAt = now;
}

QVariantMap ZVBRProductServiceContext::mappingData(DLPObjectContext &context)
{
    QVariantMap map = storedOrCachedMapping(context);
    // Held batch entries overlay the stored map, so a reader inside a batch sees its own unwritten
    // changes.
    if (auto it = heldMappings().constFind(&context); it != heldMappings().cend())
        applyEntries(map, it->entries);
    return map;
}

QVariant ZVBRProductServiceContext::mappingEntry(DLPObjectContext &context, const QString &productKey)
{
    if (auto it = heldMappings().constFind(&context); it != heldMappings().cend()) {
        // A held removal answers with an invalid QVariant without consulting the stored map.
        if (auto held = it->entries.constFind(productKey); held != it->entries.cend())
            return *held ? QVariant(**held) : QVariant();
    }
    return storedOrCachedMapping(context).value(productKey);
}

bool ZVBRProductServiceContext::setMappingEntry(DLPObjectContext &context, const QString &productKey,
                                                std::optional<qint64> mapID)
{
    // Inside a batch nothing is written yet, so recording the entry cannot fail.
    if (auto it = heldMappings().find(&context); it != heldMappings().end()) {
        it->entries.insert(productKey, mapID);
        return true;
    }
    return writeEntries(context, {{productKey, mapID}});
}

ZVBRProductServiceContext::MappingBatch::MappingBatch(DLPObjectContext &context)
    : m_context(context)
{
    // Nested batches on the same context and thread share one entry and only raise its depth.
    ++heldMappings()[&context].depth;
}

ZVBRProductServiceContext::MappingBatch::~MappingBatch()
{
    auto it = heldMappings().find(&m_context);
    if (it == heldMappings().end())
        return;
    // Only the outermost batch's end writes; inner ones just decrement.
    if (--it->depth > 0)
        return;
    // The batch entry is erased before writing, so the context leaves the batch even if the write
    // fails.
    const auto entries = std::move(it->entries);
    heldMappings().erase(it);
    // A failed write is logged; the rows themselves still say which product they hold, so
    // a missing entry only sends the next reader to them.
    if (!entries.isEmpty())
        writeEntries(m_context, entries);
}

bool ZVBRProductServiceContext::MappingBatch::flush()
{
    auto it = heldMappings().find(&m_context);
    if (it == heldMappings().end() || it->entries.isEmpty())
        return true;
    // On failure the entries stay held, so a later flush or the batch's end can write them again.
    if (!writeEntries(m_context, it->entries))
        return false;
    it->entries.clear();
    return true;
}

bool ZVBRProductServiceContext::saveForKey(DLPObjectContext &context, DLPObject &record)
{
    // At most two saves are tried, stopping once the record has a primary key; each save's error
    // is logged.
    for (int attempt = 0; attempt < 2 && !record.hasPrimaryKey(); ++attempt) {
        QString error;
        if (!context.saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
    if (record.hasPrimaryKey())
        return true;
    // A newly inserted record that still has no key is deleted from the context rather than left
    // pending.
    if (record.isInserted())
        context.deleteObject(record.shared_from_this());
    return false;
}

void ZVBRProductServiceContext::reportFailure(const QString &message)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    // Only the main thread on the plug-in's shared context reports through the plug-in; otherwise,
    // or with no plug-in or context, the message is only logged.
    if (plugin && context && onSignedInContext(*context))
        plugin->handleError(message);
    else
        HLOG(QStringLiteral("error: %1").arg(message));
}
