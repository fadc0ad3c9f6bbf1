#include "Operation.h"

#include <QThreadPool>

Operation::Operation() = default;

Operation::~Operation() = default;

void Operation::start()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_executing || m_finished)
            return;
        m_executing = true;
    }
    stateDidChange();
    if (!isCancelled())
        main();
    {
        QMutexLocker locker(&m_mutex);
        m_executing = false;
        m_finished = true;
    }
    stateDidChange();
}

bool Operation::isReady() const
{
    if (isCancelled())
        return true;
    QList<std::weak_ptr<Operation>> dependencies;
    {
        QMutexLocker locker(&m_mutex);
        dependencies = m_dependencies;
    }
    for (const auto &weak : dependencies) {
        if (auto dependency = weak.lock(); dependency && !dependency->isFinished())
            return false;
    }
    return true;
}

bool Operation::isExecuting() const
{
    QMutexLocker locker(&m_mutex);
    return m_executing;
}

bool Operation::isFinished() const
{
    QMutexLocker locker(&m_mutex);
    return m_finished;
}

void Operation::cancel()
{
    if (markCancelled())
        stateDidChange();
}

void Operation::addDependency(const std::shared_ptr<Operation> &operation)
{
    if (!operation || operation.get() == this)
        return;
    {
        QMutexLocker locker(&m_mutex);
        m_dependencies.append(operation);
    }
    // A dependency finishing may make this one ready. Told later on a worker thread, so that
    // no lock of the dependency is held while this one's are taken.
    std::weak_ptr<Operation> weakSelf = weak_from_this();
    operation->addStateObserver([weakSelf]() {
        QThreadPool::globalInstance()->start([weakSelf]() {
            if (auto self = weakSelf.lock())
                self->stateDidChange();
        });
    });
}

QList<std::shared_ptr<Operation>> Operation::dependencies() const
{
    QMutexLocker locker(&m_mutex);
    QList<std::shared_ptr<Operation>> result;
    for (const auto &weak : m_dependencies) {
        if (auto dependency = weak.lock())
            result.append(dependency);
    }
    return result;
}

void Operation::setCompletionBlock(std::function<void()> block)
{
    QMutexLocker locker(&m_mutex);
    m_completionBlock = std::move(block);
}

std::function<void()> Operation::completionBlock() const
{
    QMutexLocker locker(&m_mutex);
    return m_completionBlock;
}

quint64 Operation::addStateObserver(StateObserver observer)
{
    QMutexLocker locker(&m_mutex);
    const quint64 token = m_nextObserverToken++;
    m_observers.emplace_back(token, std::make_shared<StateObserver>(std::move(observer)));
    return token;
}

void Operation::removeStateObserver(quint64 token)
{
    QMutexLocker locker(&m_mutex);
    std::erase_if(m_observers, [token](const auto &entry) { return entry.first == token; });
}

void Operation::stateDidChange()
{
    runCompletionIfFinished();
    std::vector<std::shared_ptr<StateObserver>> observers;
    {
        QMutexLocker locker(&m_mutex);
        for (const auto &entry : m_observers)
            observers.push_back(entry.second);
    }
    for (const auto &observer : observers)
        (*observer)();
}

void Operation::runCompletionIfFinished()
{
    if (!isFinished() || m_completionRan.exchange(true))
        return;
    std::function<void()> block;
    {
        QMutexLocker locker(&m_mutex);
        block = std::move(m_completionBlock);
        m_completionBlock = nullptr;
    }
    if (!block)
        return;
    // The operation stays alive until its completion has run.
    std::shared_ptr<Operation> self = weak_from_this().lock();
    QThreadPool::globalInstance()->start([block = std::move(block), self]() { block(); });
}
