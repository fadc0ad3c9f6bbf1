#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class DLPObjectContext;

// A job the launcher (ZVBRCronJobLauncher) runs on its worker threads at fixed delays.
// Subclasses declare Q_OBJECT (the launcher knows a job class by its class name), may hide
// the two delays with their own, and do their work in main(), on a worker thread, working
// on plain values. For database work main() has objectContext(): its own connection to
// the signed-in database, which settings readers and other helpers on that thread use too.
// Long work checks isCancelled() now and then: sign-off cancels every job and waits for it.
class ZVBRAbstractCronJob1 : public QObject
{
    Q_OBJECT
public:
    using CompletionBlock = std::function<void()>;

    // Seconds from sign-in (or registration) to the first run, and between runs.
    static int initialExecutionDelay() { return 30; }
    static int executionDelay() { return 300; }

    // Made on the main thread while signed in: the signed-in database is the one main()
    // connects to. The completion runs on the worker thread once the job is over (also when
    // it was cancelled before it started).
    explicit ZVBRAbstractCronJob1(CompletionBlock completion = {});
    ~ZVBRAbstractCronJob1() override;

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }

    // On the worker thread: main() inside a context of its own (unless cancelled), then the
    // completion.
    void start();

protected:
    virtual void main() = 0;
    // The worker's own context while main() runs; nullptr when signed off at creation or
    // when the database could not be reached (logged).
    DLPObjectContext *objectContext() const { return m_workerContext.get(); }

private:
    CompletionBlock m_completion;
    // Opens the worker's context (DLPObjectContext::ChildOpener), taken when the job is made
    // on the window thread; empty when signed off then.
    std::function<std::unique_ptr<DLPObjectContext>(QString *error)> m_openContext;
    std::unique_ptr<DLPObjectContext> m_workerContext;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
};
