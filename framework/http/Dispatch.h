#pragma once

#include <functional>

class QObject;
class QString;
class QThreadPool;

// Hands work to another thread without waiting. A callback "queue" is a QObject: the work
// runs on its thread's event loop (the main thread when none is given). Processing queues
// are thread pools, which run their work concurrently.
namespace Dispatch {

void async(QObject *queue, std::function<void()> work);
void asyncOnPool(QThreadPool *pool, std::function<void()> work);
// The object standing for the main thread.
QObject *mainQueue();
// A new pool for parsing work of one kind, named by `label`; it lives as long as the process.
QThreadPool *makeProcessingQueue(const QString &label);

} // namespace Dispatch
