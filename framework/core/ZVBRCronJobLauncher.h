#pragma once

#include "ZVBRAbstractCronJob1.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <type_traits>
#include <vector>

class QThreadPool;
class ZVBRTimer;

// Runs registered job classes on a pool of worker threads: each class once after its
// initial delay, then again its execution delay after each run ends, with at most one
// pending timer or one queued run per class. Sign-off stops everything (waiting for runs
// in progress); the next sign-in schedules every registered class again. All scheduling
// happens on the main thread.
class ZVBRCronJobLauncher : public QObject
{
    Q_OBJECT
public:
    // How the launcher makes and times the jobs of one class.
    struct JobClass
    {
        QString name;
        std::function<std::unique_ptr<ZVBRAbstractCronJob1>(ZVBRAbstractCronJob1::CompletionBlock)> create;
        int initialExecutionDelay = 30; // seconds
        int executionDelay = 300;
    };

    template<class T>
    static JobClass jobClass()
    {
        static_assert(std::is_base_of_v<ZVBRAbstractCronJob1, T>, "launcher jobs derive from ZVBRAbstractCronJob1");
        static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value, "launcher jobs declare Q_OBJECT");
        return {QString::fromLatin1(T::staticMetaObject.className()),
                [](ZVBRAbstractCronJob1::CompletionBlock completion) -> std::unique_ptr<ZVBRAbstractCronJob1> {
                    return std::make_unique<T>(std::move(completion));
                },
                T::initialExecutionDelay(), T::executionDelay()};
    }

    // The shared launcher, made on first request (which also starts following sign-in and
    // sign-off, once per process).
    static ZVBRCronJobLauncher *sharedCronJobLauncher();
    // The shared launcher when one was made, else nullptr.
    static ZVBRCronJobLauncher *existingCronJobLauncher();
    // Stops and deletes the shared launcher (tests; the process end).
    static void releaseSharedCronJobLauncher();

    ZVBRCronJobLauncher();
    ~ZVBRCronJobLauncher() override;

    // Registers the class (once) and schedules it after its initial delay. A job class
    // without a name or a way to make its jobs is a programming error (assertion).
    template<class T>
    void registerJobWithClass()
    {
        registerJobWithClass(jobClass<T>());
    }
    void registerJobWithClass(const JobClass &jobClass);
    template<class T>
    void unregisterJobWithClass()
    {
        unregisterJobWithClass(QString::fromLatin1(T::staticMetaObject.className()));
    }
    // A pending timer still runs the job once; it is not scheduled again after that.
    void unregisterJobWithClass(const QString &className);
    template<class T>
    void setJobEnabled(bool enabled)
    {
        setJobEnabled(enabled, jobClass<T>());
    }
    void setJobEnabled(bool enabled, const JobClass &jobClass);

    // The timer's class: a new job of it goes on the queue.
    void startJobWithTimer(ZVBRTimer &timer);
    // Schedules every registered class after its initial delay (at sign-in).
    void scheduleRegisteredJobs();
    // Invalidates every pending timer, cancels every queued job and waits, blocking, until
    // the running ones have ended. Registered classes stay registered.
    void stopAllJobs();

    QThreadPool *operationQueue() const { return m_queue.get(); }
    QStringList registeredJobClasses() const { return m_registeredOrder; }
    std::vector<std::shared_ptr<ZVBRTimer>> scheduledJobTimers() const { return m_timers; }
    // Jobs of the class waiting or running.
    int operationCountForClass(const QString &className) const { return m_operationCounts.value(className); }

private:
    void scheduleJobWithClass(const QString &className, int delaySeconds);
    void jobDidEnd(const QString &className, quint64 generation, ZVBRAbstractCronJob1 *job);

    std::unique_ptr<QThreadPool> m_queue;
    std::vector<std::shared_ptr<ZVBRTimer>> m_timers;
    QHash<QString, JobClass> m_knownClasses; // every class ever registered, to run pending timers
    QStringList m_registeredOrder;
    QHash<QString, int> m_operationCounts;
    std::vector<std::shared_ptr<ZVBRAbstractCronJob1>> m_operations;
    // Counts stops: a run that ended before the latest stop does not schedule its class again.
    quint64 m_generation = 0;
};
