/*
 * Copies share one Core through a shared_ptr: a counter and the notifications waiting for it to
 * reach zero. enter and leave change the counter under the mutex. The leave that brings it to zero
 * takes the whole list and posts each notification after the lock is released.
 */
#include "DispatchGroup.h"

#include "Dispatch.h"

#include <QMutex>
#include <QPointer>
#include <vector>

struct DispatchGroup::Core
{
    QMutex mutex;
    int count = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> notifications;
    // Runs parallel to notifications. It is true where a queue was given, so a null QPointer can
    // tell a destroyed queue from no queue, which means the main queue.
    std::vector<bool> hadQueue;
};

DispatchGroup::DispatchGroup()
    : d(std::make_shared<Core>())
{}

void DispatchGroup::enter()
{
    QMutexLocker locker(&d->mutex);
    ++d->count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> ready;
    std::vector<bool> hadQueue;
    {
        QMutexLocker locker(&d->mutex);
        // An unmatched leave keeps the count at zero rather than letting it go negative.
        if (d->count > 0)
            --d->count;
        if (d->count == 0) {
            ready.swap(d->notifications);
            hadQueue.swap(d->hadQueue);
        }
    }
    for (size_t i = 0; i < ready.size(); ++i) {
        // A queue that went away takes its notification with it.
        if (hadQueue[i] && !ready[i].first)
            continue;
        Dispatch::async(ready[i].first.data(), std::move(ready[i].second));
    }
}

void DispatchGroup::async(QObject *queue, std::function<void()> work)
{
    enter();
    // The copy shares the Core, so the matching leave reaches the same count even after this
    // object is gone.
    DispatchGroup group = *this;
    Dispatch::async(queue, [group, work = std::move(work)]() mutable {
        work();
        group.leave();
    });
}

void DispatchGroup::notify(QObject *queue, std::function<void()> work)
{
    {
        QMutexLocker locker(&d->mutex);
        if (d->count > 0) {
            d->notifications.emplace_back(QPointer<QObject>(queue), std::move(work));
            d->hadQueue.push_back(queue != nullptr);
            return;
        }
    }
    Dispatch::async(queue, std::move(work));
}
