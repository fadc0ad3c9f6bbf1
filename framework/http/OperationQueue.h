#pragma once

#include <QList>
#include <QString>
#include <memory>

class Operation;

// Runs operations as they become ready, up to a number at a time, calling their start() on
// worker threads of the shared pool. Finished operations leave the queue. Destroying the queue does
// not stop operations already started.
class OperationQueue
{
public:
    // As many at a time as become ready.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    void addOperation(const std::shared_ptr<Operation> &operation);
    void addOperations(const QList<std::shared_ptr<Operation>> &operations);
    // The operations not finished yet, in the order added.
    QList<std::shared_ptr<Operation>> operations() const;
    int operationCount() const;
    void cancelAllOperations();

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);
    QString name() const;
    void setName(const QString &name);

private:
    struct Core;
    std::shared_ptr<Core> d;
};
