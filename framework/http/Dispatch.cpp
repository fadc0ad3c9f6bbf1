/*
 * Posts closures to a QObject's thread as queued invocations, or starts them on a thread pool, and
 * makes named pools.
 */
#include "Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

QObject *Dispatch::mainQueue()
{
    return QCoreApplication::instance();
}

void Dispatch::async(QObject *queue, std::function<void()> work)
{
    QObject *target = queue ? queue : mainQueue();
    // With no queue given and no QCoreApplication yet, the work runs at once on the calling
    // thread.
    if (!target) {
        work();
        return;
    }
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

void Dispatch::asyncOnPool(QThreadPool *pool, std::function<void()> work)
{
    (pool ? pool : QThreadPool::globalInstance())->start(std::move(work));
}

QThreadPool *Dispatch::makeProcessingQueue(const QString &label)
{
    auto *pool = new QThreadPool;
    pool->setObjectName(label);
    return pool;
}
