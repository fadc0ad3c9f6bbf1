#include "OperationQueue.h"

#include "Operation.h"

#include <QMutex>
#include <QThreadPool>

struct OperationQueue::Core : std::enable_shared_from_this<OperationQueue::Core>
{
    struct Entry
    {
        std::shared_ptr<Operation> operation;
        quint64 observerToken = 0;
        bool started = false;
    };

    mutable QMutex mutex;
    QList<Entry> entries;
    int maxConcurrent = DefaultMaxConcurrentOperationCount;
    QString name;

    ~Core()
    {
        for (const Entry &entry : entries)
            entry.operation->removeStateObserver(entry.observerToken);
    }

    void add(const std::shared_ptr<Operation> &operation)
    {
        if (!operation || operation->isFinished())
            return;
        std::weak_ptr<Core> weakCore = weak_from_this();
        Entry entry;
        entry.operation = operation;
        entry.observerToken = operation->addStateObserver([weakCore]() {
            QThreadPool::globalInstance()->start([weakCore]() {
                if (auto core = weakCore.lock())
                    core->schedule();
            });
        });
        {
            QMutexLocker locker(&mutex);
            entries.append(entry);
        }
    }

    void schedule()
    {
        QList<Entry> leaving;
        {
            QMutexLocker locker(&mutex);
            int running = 0;
            for (int i = entries.size() - 1; i >= 0; --i) {
                if (entries.at(i).operation->isFinished()) {
                    leaving.append(entries.takeAt(i));
                } else if (entries.at(i).started) {
                    ++running;
                }
            }
            for (Entry &entry : entries) {
                if (maxConcurrent >= 0 && running >= maxConcurrent)
                    break;
                if (entry.started || !entry.operation->isReady())
                    continue;
                entry.started = true;
                ++running;
                std::shared_ptr<Operation> operation = entry.operation;
                QThreadPool::globalInstance()->start([operation]() { operation->start(); });
            }
        }
        for (const Entry &entry : leaving)
            entry.operation->removeStateObserver(entry.observerToken);
    }
};

OperationQueue::OperationQueue()
    : d(std::make_shared<Core>())
{}

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(const std::shared_ptr<Operation> &operation)
{
    d->add(operation);
    d->schedule();
}

void OperationQueue::addOperations(const QList<std::shared_ptr<Operation>> &operations)
{
    for (const auto &operation : operations)
        d->add(operation);
    d->schedule();
}

QList<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    QMutexLocker locker(&d->mutex);
    QList<std::shared_ptr<Operation>> result;
    for (const auto &entry : d->entries) {
        if (!entry.operation->isFinished())
            result.append(entry.operation);
    }
    return result;
}

int OperationQueue::operationCount() const
{
    return int(operations().size());
}

void OperationQueue::cancelAllOperations()
{
    for (const auto &operation : operations())
        operation->cancel();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    QMutexLocker locker(&d->mutex);
    return d->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        QMutexLocker locker(&d->mutex);
        d->maxConcurrent = count;
    }
    d->schedule();
}

QString OperationQueue::name() const
{
    QMutexLocker locker(&d->mutex);
    return d->name;
}

void OperationQueue::setName(const QString &name)
{
    QMutexLocker locker(&d->mutex);
    d->name = name;
}
