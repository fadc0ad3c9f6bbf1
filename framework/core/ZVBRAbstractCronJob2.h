#pragma once

#include "ZVBRPluginSessionObject.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class DLPObjectContext;
class ZVBRTimer;

// A job that keeps its own schedule, run state and progress, and lives for one sign-in: it
// belongs to the plug-in session, which disposes it at sign-off. While active it launches
// itself at nextLaunchDate() (never sooner than 5 seconds from scheduling). A subclass does
// its work in startExecution() (calling the inherited one first) and ends every run with
// finishExecution(), also when the run was cancelled; it may do the work elsewhere and call
// finishExecution() from any thread. Everything else runs on the main thread.
//
// Each change of a value is announced with valueChanged(key); a change of a persistent key
// ("active", "lastLaunchDate", "lastFinishDate") also calls persistenceValueDidChange().
class ZVBRAbstractCronJob2 : public QObject,
                             public ZVBRPluginSessionObject,
                             public std::enable_shared_from_this<ZVBRAbstractCronJob2>
{
    Q_OBJECT
public:
    static constexpr int MinimumLaunchDelaySeconds = 5;
    static constexpr int FinishedStatusSeconds = 2;

    // A new job of class T registered with the current plug-in session (when signed in).
    template<class T, class... Args>
    static std::shared_ptr<T> create(Args &&...args)
    {
        auto job = std::make_shared<T>(std::forward<Args>(args)...);
        job->registerWithSession();
        return job;
    }

    // Takes the signed-in object context.
    ZVBRAbstractCronJob2();
    ~ZVBRAbstractCronJob2() override;

    DLPObjectContext *objectContext() const { return m_objectContext; }
    QString className() const;

    bool isActive() const { return m_active; }
    // Switching off cancels the run and the next launch; switching on schedules it.
    void setActive(bool active);
    QDateTime lastLaunchDate() const { return m_lastLaunchDate; }
    QDateTime lastFinishDate() const { return m_lastFinishDate; }
    bool isExecuting() const;
    bool shouldExecutionBeCancelled() const;

    bool isProgressIndeterminate() const { return m_progressIndeterminate; }
    void setProgressIndeterminate(bool value);
    double maxProgress() const { return m_maxProgress; }
    void setMaxProgress(double value);
    double progress() const { return m_progress; }
    void setProgress(double value);
    QString statusString() const { return m_statusString; }
    void setStatusString(const QString &value);

    // The pending launch, or nullptr.
    std::shared_ptr<ZVBRTimer> nextLaunchTimer() const { return m_nextLaunchTimer; }
    // The timer that ends a successful run after its "Job finished" moment, or nullptr.
    std::shared_ptr<ZVBRTimer> finishingTimer() const { return m_finishingTimer; }

    void scheduleNextLaunch();
    void cancelNextLaunch();
    // Starts a run; false (and nothing changed) while one is in progress.
    bool launch();
    // Asks the run in progress to stop; the run ends itself through finishExecution().
    void cancelExecution();
    // Ends the run: the status becomes "Job finished" at once; the run state clears (and the
    // next launch is scheduled) 2 seconds later after a success, at once after a failure or
    // after sign-off. Only a success sets lastFinishDate, also one that ends after sign-off.
    void finishExecution(bool success);
    // When the next run is due; none in the base class (no launching by itself).
    virtual QDateTime nextLaunchDate() const { return {}; }

    // The persistent values and their archive (dates only when set).
    virtual QStringList persistentKeys() const;
    virtual QVariantMap archive() const;
    // Takes the persistent values of an archive, without announcing them.
    virtual void restoreFromArchive(const QVariantMap &archive);

    // Sign-off: cancels the run and the next launch; the job schedules nothing after that. A
    // run that succeeded and is showing its finished moment ends at once, recorded.
    void dispose() override;
    bool isDisposed() const { return m_disposed; }

signals:
    void valueChanged(const QString &key);

protected:
    // The work of a run; the base resets the progress and shows "Starting Job...".
    virtual void startExecution();
    virtual void persistenceValueDidChange() {}
    void didChangeValueForKey(const QString &key);
    void registerWithSession();
    // Runs `work` on the main thread: at once when called there, else queued.
    void performOnMainThread(std::function<void()> work);

private:
    void setExecuting(bool executing);
    void setShouldExecutionBeCancelled(bool cancel);
    void setLastLaunchDate(const QDateTime &date);
    void setLastFinishDate(const QDateTime &date);
    void completeExecution(bool success);

    DLPObjectContext *m_objectContext = nullptr;
    bool m_active = false;
    QDateTime m_lastLaunchDate;
    QDateTime m_lastFinishDate;
    mutable QMutex m_runLock; // the two run flags are read from other threads too
    bool m_executing = false;
    bool m_shouldExecutionBeCancelled = false;
    bool m_progressIndeterminate = false;
    double m_maxProgress = 0;
    double m_progress = 0;
    QString m_statusString;
    std::shared_ptr<ZVBRTimer> m_nextLaunchTimer;
    std::shared_ptr<ZVBRTimer> m_finishingTimer;
    bool m_disposed = false;
};
