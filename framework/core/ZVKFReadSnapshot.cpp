/*
 * Builds snapshots of a context's records and user defaults, and keeps one process-wide held
 * snapshot that a zero-delay timer drops once the event loop runs.
 */
#include "ZVKFReadSnapshot.h"

#include "ZVBRHelper.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

ZVKFReadSnapshot::ZVKFReadSnapshot()
    : ZVKFReadSnapshot(ZVBRHelper::objectContext())
{
}

ZVKFReadSnapshot::ZVKFReadSnapshot(DLPObjectContext *context)
{
    // With no context, both optionals stay empty and the snapshot holds nothing.
    if (!context)
        return;
    m_records.emplace(*context);
    m_settings.emplace(context->userDefaults());
}

namespace {

struct Held
{
    std::unique_ptr<ZVKFReadSnapshot> snapshot;
    DLPObjectContext *context = nullptr;
};

Held &held()
{
    static Held h;
    return h;
}

} // namespace

bool ZVKFReadSnapshot::holdUntilEventLoop()
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // A hold already begun in this pass for the same context is reused; a different context
    // releases the old hold first.
    if (held().snapshot && held().context == context)
        return false;
    releaseHeld();
    if (!context || !QCoreApplication::instance())
        return false;
    held().snapshot = std::make_unique<ZVKFReadSnapshot>(context);
    held().context = context;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { releaseHeld(); });
    return true;
}

void ZVKFReadSnapshot::releaseHeld()
{
    held().snapshot.reset();
    held().context = nullptr;
}
