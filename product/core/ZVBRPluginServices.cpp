/*
 * Finds the services by casting the shared plug-in, and reads the stock-control switch, caching it
 * per thread and per worker context.
 */
#include "ZVBRPluginServices.h"

#include "Clock.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPlugin.h"

ZVBRPluginServices *ZVBRPluginServices::instance()
{
    return dynamic_cast<ZVBRPluginServices *>(ZVBRPlugin::sharedPlugin());
}

bool ZVBRPluginServices::isStockControlOn()
{
    ZVBRPluginServices *plugin = instance();
    if (!plugin)
        return false;
    DLPObjectContext *workerContext = ZVBRObjectContextScope::current();
    if (!workerContext)
        return plugin->stockControlEnabled();
    struct Cached
    {
        const DLPObjectContext *context = nullptr;
        QDateTime readAt;
        bool enabled = false;
    };
    thread_local Cached cached;
    const QDateTime now = Clock::current().now();
    // Read again when the context changed, nothing was read yet, the clock went back, or more than
    // 5 seconds passed: read at second 0, a call at second 5 reuses it, one at second 6 reads
    // afresh.
    if (cached.context != workerContext || !cached.readAt.isValid() || cached.readAt > now
        || cached.readAt.secsTo(now) > 5) {
        cached = {workerContext, now, plugin->stockControlEnabled()};
    }
    return cached.enabled;
}
