#pragma once

#include <QList>
#include <QMutex>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A unit of work an OperationQueue runs once it is ready (every dependency finished). A plain
// operation runs main() inside start() on the queue's thread; a concurrent one (such as a
// network request) only begins its work in start() and reports its end later through
// stateDidChange(). The completion block runs once, on a worker thread, when the operation
// has finished; it is dropped afterwards, so it may hold the operation without a cycle.
// Operations live in std::shared_ptr: queues, dependents and running work hold them so.
class Operation : public std::enable_shared_from_this<Operation>
{
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    virtual void start();
    virtual void main() {}
    // Ready when every dependency has finished, or when cancelled (so a cancelled operation
    // is started at once and can finish).
    virtual bool isReady() const;
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    virtual bool isCancelled() const { return m_cancelled.load(); }
    virtual bool isConcurrent() const { return false; }
    virtual void cancel();

    void addDependency(const std::shared_ptr<Operation> &operation);
    QList<std::shared_ptr<Operation>> dependencies() const;

    virtual void setCompletionBlock(std::function<void()> block);
    std::function<void()> completionBlock() const;

    // Called on whatever thread made the change, after every change of readiness, execution,
    // cancelling or finishing, possibly while the operation's locks are held: an observer
    // must only hand work on, never wait or take other locks. Returns a token for removing it.
    using StateObserver = std::function<void()>;
    quint64 addStateObserver(StateObserver observer);
    void removeStateObserver(quint64 token);

protected:
    // Subclasses with their own state call this after each change of it.
    void stateDidChange();
    // The flag behind isCancelled(), for subclasses that guard cancelling with their own lock.
    bool markCancelled() { return !m_cancelled.exchange(true); }

private:
    void runCompletionIfFinished();

    mutable QMutex m_mutex;
    bool m_executing = false;
    bool m_finished = false;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_completionRan{false};
    std::function<void()> m_completionBlock;
    QList<std::weak_ptr<Operation>> m_dependencies;
    std::vector<std::pair<quint64, std::shared_ptr<StateObserver>>> m_observers;
    quint64 m_nextObserverToken = 1;
};
