/*
 * Checks the background jobs: launcher jobs that ZVBRCronJobLauncher runs on worker threads,
 * session jobs of ZVBRAbstractCronJob2 that live and end with the shared ZVBRPluginSession,
 * standard jobs whose state is archived in the database's user defaults, timers that hold delays
 * longer than one platform wait, and the sync job. Time comes from a FakeClock, and most timers
 * are fired by hand with fire(), so the tests need no real waiting. Launcher jobs report through
 * static atomics and semaphores, which a worker writes and the test reads; since they outlive
 * every test, a test that counts resets them first. A session must be installed as the shared one
 * before a session object is created, and cleared again before it is destroyed.
 */
#include "DLPObjectContext.h"
#include "FakeClock.h"
#include "FrameworkTestPlugin.h"
#include "MCUserDefaults.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "TestDatabase.h"
#include "TestDeadline.h"
#include "ZVBRCronJobLauncher.h"
#include "ZVBRLogger.h"
#include "ZVBRPluginSession.h"
#include "ZVBRStandardCronJob.h"
#include "ZVBRSyncJob.h"
#include "ZVBRTimer.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <gtest/gtest.h>

// ---- Launcher jobs ----

class CountingJob : public ZVBRAbstractCronJob1
{
    Q_OBJECT
public:
    using ZVBRAbstractCronJob1::ZVBRAbstractCronJob1;
    // Seconds before the first run: the first timer's interval is 7 × 1000 = 7000 ms.
    static int initialExecutionDelay() { return 7; }
    // Seconds from the end of one run to the next: the next timer's interval is 60000 ms.
    static int executionDelay() { return 60; }
    // Static, so the worker's job object and the test share it; tests that count reset it to 0
    // first.
    static inline std::atomic<int> runs{0};
    static inline std::atomic<bool> ranOnMainThread{false};
    // -1 until a run has recorded a count; a run without an object context also records -1.
    static inline std::atomic<qint64> contactsSeen{-1};

protected:
    // Runs on a launcher worker, not on the test's thread, and records where it ran and what its
    // own context sees.
    void main() override
    {
        ++runs;
        ranOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        contactsSeen = objectContext() ? objectContext()->resultCountForEntityNamed(QStringLiteral("Contact")) : -1;
    }
};

// Holds its worker until released (or cancelled), so a test sees a run in progress.
class BlockingJob : public ZVBRAbstractCronJob1
{
    Q_OBJECT
public:
    using ZVBRAbstractCronJob1::ZVBRAbstractCronJob1;
    // Released once by each run as it begins; a test acquires it to know a run is in progress.
    static inline QSemaphore started{0};
    // The test releases it to let the held run end normally.
    static inline QSemaphore release{0};
    static inline std::atomic<bool> sawCancel{false};

protected:
    void main() override
    {
        started.release();
        // Each try waits at most 5 ms, so a cancellation is noticed within about 5 ms; a cancelled
        // run returns without taking a release.
        while (!release.tryAcquire(1, 5)) {
            if (isCancelled()) {
                sawCancel = true;
                return;
            }
        }
    }
};

namespace {

// Lets the main thread hear of the runs that ended (their completions are queued to it).
void drainLauncher(ZVBRCronJobLauncher &launcher)
{
    // Blocks until every queued run has ended; the events then delivered are the runs'
    // completions, which reschedule their classes.
    launcher.operationQueue()->waitForDone();
    QCoreApplication::processEvents();
}

std::shared_ptr<ZVBRTimer> onlyTimer(const ZVBRCronJobLauncher &launcher)
{
    const auto timers = launcher.scheduledJobTimers();
    // Gives nullptr unless exactly one timer is scheduled, so one ASSERT_NE checks both that a
    // timer exists and that it is the only one.
    return timers.size() == 1 ? timers.front() : nullptr;
}

} // namespace

// A class registered a second time keeps one entry and one timer.
TEST(ZVBRCronJobLauncher, RegisteringTwiceSchedulesOnce)
{
    ZVBRCronJobLauncher launcher;
    launcher.registerJobWithClass<CountingJob>();
    launcher.registerJobWithClass<CountingJob>();
    EXPECT_EQ(launcher.registeredJobClasses(), QStringList{QStringLiteral("CountingJob")});
    auto timer = onlyTimer(launcher);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 7000) << "the class's initial delay";
    EXPECT_EQ(timer->userInfo(), QVariant(QStringLiteral("CountingJob")));
}

TEST(ZVBRCronJobLauncher, ARunOnAWorkerThenTheNextAfterTheExecutionDelay)
{
    TestDatabase db;
    // Gives the jobs a database to reach; the worker's count is compared with the test's own count
    // below.
    FrameworkTestPlugin plugin(&db.context());
    const qint64 contacts = db.context().resultCountForEntityNamed(QStringLiteral("Contact"));
    CountingJob::runs = 0;
    ZVBRCronJobLauncher launcher;
    launcher.registerJobWithClass<CountingJob>();
    // Firing takes the timer off the schedule: while the run is queued no timer is left.
    onlyTimer(launcher)->fire();
    EXPECT_TRUE(launcher.scheduledJobTimers().empty());
    drainLauncher(launcher);

    EXPECT_EQ(CountingJob::runs, 1);
    EXPECT_FALSE(CountingJob::ranOnMainThread);
    EXPECT_EQ(CountingJob::contactsSeen, contacts) << "through a connection of its own";
    // Once drained, no run of the class is counted as queued or running.
    EXPECT_EQ(launcher.operationCountForClass(QStringLiteral("CountingJob")), 0);
    auto next = onlyTimer(launcher);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->interval(), 60000) << "the class's execution delay";
}

TEST(ZVBRCronJobLauncher, AClassWithARunInTheQueueIsNotScheduledAgain)
{
    ZVBRCronJobLauncher launcher;
    launcher.registerJobWithClass<BlockingJob>();
    onlyTimer(launcher)->fire();
    // Blocks until the worker has started the run, so the count of one below is a run in progress.
    BlockingJob::started.acquire();
    EXPECT_EQ(launcher.operationCountForClass(QStringLiteral("BlockingJob")), 1);

    // Scheduling all registered jobs skips a class with a run queued, so no timer is added.
    launcher.scheduleRegisteredJobs(); // what a sign-in does
    EXPECT_TRUE(launcher.scheduledJobTimers().empty());

    BlockingJob::release.release();
    drainLauncher(launcher);
    auto next = onlyTimer(launcher);
    ASSERT_NE(next, nullptr);
    // BlockingJob declares no execution delay of its own; the next timer after its run is expected
    // at 300000 ms.
    EXPECT_EQ(next->interval(), 300000);
}

TEST(ZVBRCronJobLauncher, AClassUnregisteredWhilePendingRunsOnceMore)
{
    CountingJob::runs = 0;
    ZVBRCronJobLauncher launcher;
    // Enabling registers the class and schedules its first timer; disabling unregisters it.
    launcher.setJobEnabled<CountingJob>(true);
    // Holding the shared pointer keeps this timer usable after the class is disabled.
    auto timer = onlyTimer(launcher);
    launcher.setJobEnabled<CountingJob>(false);
    EXPECT_TRUE(launcher.registeredJobClasses().isEmpty());
    timer->fire();
    drainLauncher(launcher);
    EXPECT_EQ(CountingJob::runs, 1);
    // An unregistered class is not scheduled again after its last run.
    EXPECT_TRUE(launcher.scheduledJobTimers().empty()) << "not scheduled again";
}

TEST(ZVBRCronJobLauncher, SignOffStopsEverythingAndSignInStartsAgain)
{
    // The shared launcher is made on first request; existingCronJobLauncher gives it without
    // making one.
    ZVBRCronJobLauncher *launcher = ZVBRCronJobLauncher::sharedCronJobLauncher();
    ASSERT_EQ(ZVBRCronJobLauncher::existingCronJobLauncher(), launcher);
    launcher->registerJobWithClass<BlockingJob>();
    launcher->registerJobWithClass<CountingJob>();
    ASSERT_EQ(launcher->scheduledJobTimers().size(), 2u);
    // BlockingJob runs; CountingJob waits for its timer.
    for (const auto &timer : launcher->scheduledJobTimers()) {
        // Only BlockingJob's timer is fired, so at sign-off one class is running and the other is
        // waiting.
        if (timer->userInfo() == QStringLiteral("BlockingJob"))
            timer->fire();
    }
    BlockingJob::started.acquire();
    // Cleared once the run is under way, so only the sign-off below can set it.
    BlockingJob::sawCancel = false;

    // The notification is handled before postNotification returns: the run is cancelled and waited
    // for, and every timer is dropped.
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification));
    EXPECT_TRUE(BlockingJob::sawCancel) << "the run was cancelled and waited for";
    EXPECT_TRUE(launcher->scheduledJobTimers().empty());
    // No worker thread is still busy with the cancelled run.
    EXPECT_EQ(launcher->operationQueue()->activeThreadCount(), 0);
    QCoreApplication::processEvents(); // the stopped run's end arrives: it schedules nothing
    EXPECT_TRUE(launcher->scheduledJobTimers().empty());

    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(ZVBRPlugin::UserSignedInNotification));
    ASSERT_EQ(launcher->scheduledJobTimers().size(), 2u);
    for (const auto &timer : launcher->scheduledJobTimers())
        EXPECT_EQ(timer->interval(), timer->userInfo() == QStringLiteral("CountingJob") ? 7000 : 30000);

    // After the release existingCronJobLauncher gives nullptr, and the notifications posted later
    // have no launcher to reach.
    ZVBRCronJobLauncher::releaseSharedCronJobLauncher();
    EXPECT_EQ(ZVBRCronJobLauncher::existingCronJobLauncher(), nullptr);
    // Without a launcher the notifications find nothing to do.
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(ZVBRPlugin::UserSignedInNotification));
}

// ---- Session jobs ----

class ManualJob : public ZVBRAbstractCronJob2
{
    Q_OBJECT
public:
    // The date nextLaunchDate returns; tests set it to place the next timer relative to the fake
    // clock.
    QDateTime next;
    int starts = 0;
    // Counts calls to persistenceValueDidChange; an actual change of the active value makes one.
    int persistenceChanges = 0;
    QDateTime nextLaunchDate() const override { return next; }

protected:
    void startExecution() override
    {
        // The base's start comes first, so isExecuting, the status and the launch date are as the
        // base sets them.
        ZVBRAbstractCronJob2::startExecution();
        ++starts;
    }
    void persistenceValueDidChange() override { ++persistenceChanges; }
};

// Installs its own session as the shared one before each test, so created jobs join it, and clears
// it again before the member session is destroyed.
class SessionJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ZVBRPluginSession::setSharedPluginSession(&session); }
    void TearDown() override { ZVBRPluginSession::setSharedPluginSession(nullptr); }

    FakeClock clock;
    ZVBRPluginSession session;
};

TEST_F(SessionJobTest, BelongsToTheSessionAndSchedulesOnlyWhileActive)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    EXPECT_TRUE(session.containsSessionObject(job.get()));
    job->next = clock.now().addSecs(60);
    // An inactive job schedules nothing, whatever its next date.
    job->scheduleNextLaunch();
    EXPECT_EQ(job->nextLaunchTimer(), nullptr) << "inactive";

    QSignalSpy changes(job.get(), &ZVBRAbstractCronJob2::valueChanged);
    // Activating schedules the timer at next minus now, 60 s, or 60000 ms, and reports the change
    // once, keyed "active".
    job->setActive(true);
    ASSERT_NE(job->nextLaunchTimer(), nullptr);
    EXPECT_EQ(job->nextLaunchTimer()->interval(), 60000);
    EXPECT_EQ(job->persistenceChanges, 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0), QVariant(QStringLiteral("active")));
    // Setting the value it already has triggers no persistence change.
    job->setActive(true);
    EXPECT_EQ(job->persistenceChanges, 1) << "an unchanged value does nothing";

    job->setActive(false);
    EXPECT_EQ(job->nextLaunchTimer(), nullptr);
}

TEST_F(SessionJobTest, ANextDateInThePastLaunchesAfterFiveSeconds)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    // An hour past, now, and three seconds ahead each give a 5000 ms timer.
    for (qint64 offset : {-3600, 0, 3}) {
        job->next = clock.now().addSecs(offset);
        // Turning the job off and on again schedules afresh from the new next date.
        job->setActive(false);
        job->setActive(true);
        ASSERT_NE(job->nextLaunchTimer(), nullptr) << offset;
        EXPECT_EQ(job->nextLaunchTimer()->interval(), 5000) << offset;
    }
    // Firing the timer starts the job once, and it stays executing.
    job->nextLaunchTimer()->fire();
    EXPECT_EQ(job->starts, 1);
    EXPECT_TRUE(job->isExecuting());
}

TEST_F(SessionJobTest, LaunchingWhileExecutingDoesNothing)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    const QDateTime first = clock.now();
    // The first launch returns true, records the fake clock's time and shows an indeterminate
    // "Starting Job..." status.
    EXPECT_TRUE(job->launch());
    EXPECT_EQ(job->lastLaunchDate(), first);
    EXPECT_TRUE(job->isExecuting());
    EXPECT_TRUE(job->isProgressIndeterminate());
    EXPECT_EQ(job->statusString(), QStringLiteral("Starting Job..."));

    clock.advanceSeconds(10);
    // A launch while executing returns false and changes neither the launch date nor the count of
    // starts.
    EXPECT_FALSE(job->launch());
    EXPECT_EQ(job->lastLaunchDate(), first);
    EXPECT_EQ(job->starts, 1);
}

TEST_F(SessionJobTest, ASuccessfulRunEndsTwoSecondsAfterItsFinishedMoment)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    job->next = clock.now().addSecs(600);
    job->setActive(true);
    job->launch();
    // A success shows "Job finished" and stays executing for a 2000 ms finishing timer; the finish
    // date is not yet set.
    job->finishExecution(true);
    EXPECT_EQ(job->statusString(), QStringLiteral("Job finished"));
    EXPECT_TRUE(job->isExecuting()) << "for the moment of the finished status";
    EXPECT_FALSE(job->lastFinishDate().isValid());
    ASSERT_NE(job->finishingTimer(), nullptr);
    EXPECT_EQ(job->finishingTimer()->interval(), 2000);

    // The finish date is recorded when the finishing timer fires, here 2 s after the success was
    // reported.
    clock.advanceSeconds(2);
    job->finishingTimer()->fire();
    EXPECT_FALSE(job->isExecuting());
    EXPECT_EQ(job->lastFinishDate(), clock.now());
    EXPECT_EQ(job->finishingTimer(), nullptr);
    ASSERT_NE(job->nextLaunchTimer(), nullptr) << "the next launch is scheduled";
}

TEST_F(SessionJobTest, AFailedRunKeepsTheFinishDateAndReschedulesAtOnce)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    job->next = clock.now().addSecs(600);
    job->setActive(true);
    job->launch();
    // The timer from activation is dropped first, so the timer seen after the failure is one the
    // failure scheduled.
    job->cancelNextLaunch();
    // A failure ends the run at once, with no finishing moment, and leaves the finish date unset.
    job->finishExecution(false);
    EXPECT_FALSE(job->isExecuting());
    EXPECT_FALSE(job->lastFinishDate().isValid());
    EXPECT_EQ(job->finishingTimer(), nullptr);
    EXPECT_NE(job->nextLaunchTimer(), nullptr);
}

TEST_F(SessionJobTest, CancellingAndFinishingFromAWorker)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    // With nothing running, a cancellation request is not kept.
    job->cancelExecution();
    EXPECT_FALSE(job->shouldExecutionBeCancelled()) << "nothing to cancel";
    job->launch();
    // While running, the request is kept and the status becomes "Cancelling Job...".
    job->cancelExecution();
    EXPECT_TRUE(job->shouldExecutionBeCancelled());
    EXPECT_EQ(job->statusString(), QStringLiteral("Cancelling Job..."));

    // The run notices on its worker and ends there; the job hears of it on the main thread.
    std::unique_ptr<QThread> worker(QThread::create([&job] {
        if (job->shouldExecutionBeCancelled())
            job->finishExecution(false);
    }));
    worker->start();
    worker->wait();
    // The end reported on the worker reaches the job only through the main thread's events, so it
    // is still executing until they are processed.
    EXPECT_TRUE(job->isExecuting());
    QCoreApplication::processEvents();
    EXPECT_FALSE(job->isExecuting());
    EXPECT_FALSE(job->shouldExecutionBeCancelled());
}

TEST_F(SessionJobTest, SignOffDisposesTheJobAndKeepsASuccessInItsFinishedMoment)
{
    auto job = ZVBRAbstractCronJob2::create<ManualJob>();
    job->next = clock.now().addSecs(60);
    job->setActive(true);
    job->launch();
    job->finishExecution(true);
    clock.advanceSeconds(1);
    // Sign-off during the finished moment disposes the job, drops both timers, ends the run and
    // records the finish at the time of sign-off, 1 s later.
    session.tearDown();
    EXPECT_TRUE(job->isDisposed());
    EXPECT_EQ(job->nextLaunchTimer(), nullptr);
    EXPECT_EQ(job->finishingTimer(), nullptr);
    EXPECT_FALSE(job->isExecuting());
    EXPECT_FALSE(job->shouldExecutionBeCancelled()) << "the run had ended: nothing to cancel";
    EXPECT_EQ(job->lastFinishDate(), clock.now()) << "the success is recorded";
    // A disposed job schedules nothing.
    job->scheduleNextLaunch();
    EXPECT_EQ(job->nextLaunchTimer(), nullptr) << "nothing is scheduled after sign-off";
}

// Sign-off asks a run in progress to stop; how it then ends is the run's to say.
TEST_F(SessionJobTest, ARunEndingAfterSignOffIsRecordedAsItEnds)
{
    // Each pass signs in with a session of its own, installed in place of the fixture's.
    for (const bool success : {true, false}) {
        ZVBRPluginSession signedIn;
        ZVBRPluginSession::setSharedPluginSession(&signedIn);
        auto job = ZVBRAbstractCronJob2::create<ManualJob>();
        job->next = clock.now().addSecs(60);
        job->setActive(true);
        job->launch();
        // Tearing down while running asks the run to stop and drops its next timer.
        signedIn.tearDown();
        EXPECT_TRUE(job->shouldExecutionBeCancelled()) << success;
        EXPECT_EQ(job->nextLaunchTimer(), nullptr) << success;

        clock.advanceSeconds(3);
        // Ending 3 s after sign-off: no finishing moment follows, and only a success records the
        // date it ended.
        job->finishExecution(success);
        EXPECT_FALSE(job->isExecuting()) << success;
        EXPECT_EQ(job->finishingTimer(), nullptr) << success << ": no one sees its finished moment";
        EXPECT_EQ(job->lastFinishDate(), success ? clock.now() : QDateTime()) << success;
        EXPECT_EQ(job->nextLaunchTimer(), nullptr) << success;
    }
}

// ---- Standard jobs ----

class NightlyJob : public ZVBRStandardCronJob
{
    Q_OBJECT
public:
    // Seconds: the launch interval of a new job without stored state.
    static int defaultLaunchInterval() { return 3600; }
};

class StandardJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // XDG_STATE_HOME is pointed at the temporary directory for the test and restored in
        // TearDown.
        m_previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", logs.path().toUtf8());
        // Cleared so the registration checked later is the one this test's job made.
        MCUserDefaults::resetRegistrations();
    }
    void TearDown() override
    {
        ZVBRPluginSession::setSharedPluginSession(nullptr);
        // Undoes the registerAutoLoading of TheSessionLoadsOneJobPerClass, so later sessions do
        // not load the job.
        ZVBRPluginSession::unregisterAutoLoadingClass(QStringLiteral("NightlyJob"));
        qputenv("XDG_STATE_HOME", m_previousState);
    }
    std::unique_ptr<ZVBRPluginSession> signIn()
    {
        // The old shared session is cleared before the new one is made; the caller keeps the
        // returned session alive while it is shared.
        ZVBRPluginSession::setSharedPluginSession(nullptr);
        auto session = std::make_unique<ZVBRPluginSession>();
        ZVBRPluginSession::setSharedPluginSession(session.get());
        return session;
    }
    QVariantMap storedArchive()
    {
        // Reads the job's archive under the key "NightlyJob"; an absent or unreadable one gives an
        // empty map.
        const auto archive = ZVBRStandardCronJob::unarchivedData(
            db.context().userDefaults().dataForKey(QStringLiteral("NightlyJob")));
        return archive.value_or(QVariantMap());
    }

    // Members are built in this order: the plugin takes the database's context, so the database
    // must come before it.
    QTemporaryDir logs;
    FakeClock clock;
    TestDatabase db{TestDatabase::Contents::UserOnly};
    FrameworkTestPlugin plugin{&db.context()};

private:
    QByteArray m_previousState;
};

TEST_F(StandardJobTest, ANewJobWaitsToBeLaunchedOnce)
{
    auto session = signIn();
    // A new job takes the default interval, the plugin's context and a logger named after its
    // class.
    auto job = ZVBRStandardCronJob::createSessionObject<NightlyJob>();
    EXPECT_TRUE(session->containsSessionObject(job.get()));
    EXPECT_EQ(job->launchInterval(), 3600);
    EXPECT_EQ(job->objectContext(), &db.context());
    ASSERT_NE(job->logger(), nullptr);
    EXPECT_EQ(job->logger()->name(), QStringLiteral("NightlyJob"));
    EXPECT_TRUE(job->logger()->fileName().startsWith(QStringLiteral("NightlyJob_")));
    const QVariantMap registration = MCUserDefaults::registrationForKey(QStringLiteral("NightlyJob"));
    // The archive key is registered as data of host scope.
    EXPECT_EQ(registration.value(QStringLiteral("ValueType")), QVariant(QStringLiteral("Data")));
    EXPECT_EQ(registration.value(QStringLiteral("Scope")), QVariant(QStringLiteral("Host")));

    job->setActive(true);
    QCoreApplication::processEvents();
    // Active but never finished: there is no next date, so no timer is set even after pending
    // events run.
    EXPECT_EQ(job->nextLaunchTimer(), nullptr) << "never finished: no next date";
    EXPECT_FALSE(job->nextLaunchDate().isValid());
}

TEST_F(StandardJobTest, ItsStateIsKeptInTheDatabaseAndReadBackAtTheNextSignIn)
{
    auto session = signIn();
    auto job = ZVBRStandardCronJob::createSessionObject<NightlyJob>();
    job->setActive(true);
    job->setLaunchInterval(1800);
    const QDateTime launched = clock.now();
    job->launch();
    clock.advanceSeconds(40);
    job->finishExecution(true);
    clock.advanceSeconds(2);
    job->finishingTimer()->fire();
    const QDateTime finished = clock.now();
    ASSERT_NE(job->nextLaunchTimer(), nullptr);
    // The next launch is one interval, 1800 × 1000 ms, after the finish just recorded.
    EXPECT_EQ(job->nextLaunchTimer()->interval(), 1800 * 1000);

    const QVariantMap stored = storedArchive();
    // The archive written to the database holds the active flag, the interval and both dates.
    EXPECT_EQ(stored.value(QStringLiteral("active")), QVariant(true));
    EXPECT_EQ(stored.value(QStringLiteral("launchInterval")), QVariant(qint64(1800)));
    EXPECT_EQ(stored.value(QStringLiteral("lastLaunchDate")).toDateTime(), launched);
    EXPECT_EQ(stored.value(QStringLiteral("lastFinishDate")).toDateTime(), finished);

    session->tearDown();
    clock.advanceSeconds(600);
    auto next = signIn();
    // A new object for the next sign-in reads the stored state back.
    auto restored = ZVBRStandardCronJob::createSessionObject<NightlyJob>();
    EXPECT_NE(restored, job);
    EXPECT_TRUE(restored->isActive());
    EXPECT_EQ(restored->launchInterval(), 1800);
    EXPECT_EQ(restored->lastFinishDate(), finished);
    // The restored job schedules on the next event loop turn, not while it is created.
    EXPECT_EQ(restored->nextLaunchTimer(), nullptr) << "scheduled on the next turn";
    QCoreApplication::processEvents();
    ASSERT_NE(restored->nextLaunchTimer(), nullptr);
    // Of 1800 s from the finish, 600 have passed, so the timer waits the remaining 1200 s, 1200000
    // ms.
    EXPECT_EQ(restored->nextLaunchTimer()->interval(), (1800 - 600) * 1000);
}

// Signing off within the moment a success shows "Job finished" still stores its finish date,
// so the next sign-in waits the whole interval from it.
TEST_F(StandardJobTest, ASuccessInItsFinishedMomentAtSignOffIsStored)
{
    auto session = signIn();
    auto job = ZVBRStandardCronJob::createSessionObject<NightlyJob>();
    job->setActive(true);
    job->setLaunchInterval(1800);
    job->launch();
    clock.advanceSeconds(40);
    job->finishExecution(true);
    clock.advanceSeconds(1);
    // Sign-off 1 s into the finished moment still stores a finish date, the time of sign-off.
    session->tearDown();
    const QDateTime finished = clock.now();
    EXPECT_EQ(storedArchive().value(QStringLiteral("lastFinishDate")).toDateTime(), finished);

    clock.advanceSeconds(600);
    auto next = signIn();
    auto restored = ZVBRStandardCronJob::createSessionObject<NightlyJob>();
    EXPECT_EQ(restored->lastFinishDate(), finished);
    QCoreApplication::processEvents();
    ASSERT_NE(restored->nextLaunchTimer(), nullptr);
    EXPECT_EQ(restored->nextLaunchTimer()->interval(), (1800 - 600) * 1000);
}

TEST_F(StandardJobTest, DataThatNoLongerReadsBackStartsAfresh)
{
    // Bytes that do not unarchive are stored under the job's key.
    EXPECT_TRUE(db.context().userDefaults().setData(QByteArray("not a property list"), QStringLiteral("NightlyJob")));
    auto session = signIn();
    TestSupport::CapturedLog log;
    // The job ignores the unreadable data, starts inactive with the default 3600 s, and logs a
    // line.
    auto job = ZVBRStandardCronJob::createSessionObject<NightlyJob>();
    EXPECT_FALSE(job->isActive());
    EXPECT_EQ(job->launchInterval(), 3600);
    EXPECT_FALSE(log.lines.isEmpty());
}

TEST_F(StandardJobTest, TheSessionLoadsOneJobPerClass)
{
    // Registered for auto-loading, the job is created by the next sign-in; sharedJob gives that
    // instance.
    ZVBRStandardCronJob::registerAutoLoading<NightlyJob>();
    auto session = signIn();
    auto job = ZVBRStandardCronJob::sharedJob<NightlyJob>();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(session->containsSessionObject(job.get()));
    session->tearDown();
    EXPECT_TRUE(job->isDisposed());
    // After sign-off the disposed job writes nothing back.
    job->setActive(true);
    EXPECT_TRUE(storedArchive().isEmpty()) << "nothing written after sign-off";
}

// ---- Delays longer than one wait of the platform's timer ----

// One wait of the platform's timer holds at most 2^31 - 1 ms (24.8 days); longer delays wrapped
// round: a timer of 49.7 days fired within a second, a standard job with that interval and a
// launcher job launched again at once, and a monthly job (2,592,000 s) never launched again
// while its timer said it was waiting. Every delay now waits until the clock reaches it.

class LongJob : public ZVBRAbstractCronJob1
{
    Q_OBJECT
public:
    using ZVBRAbstractCronJob1::ZVBRAbstractCronJob1;
    // 4294968 × 1000 = 4294968000 ms, 704 ms above 2^32 ms; an interval wrapped to 32 bits would
    // leave about 704 ms.
    static int initialExecutionDelay() { return 4294968; } // 49.7 days
    static int executionDelay() { return 4294968; }
    static inline std::atomic<int> runs {0};

protected:
    void main() override { ++runs; }
};

class CountingStandardJob : public ZVBRStandardCronJob
{
    Q_OBJECT
public:
    int starts = 0;

protected:
    void startExecution() override
    {
        ZVBRStandardCronJob::startExecution();
        ++starts;
    }
};

namespace {

// While it lives, a wait of any length is waited for in short pieces, so that a timer follows
// the fake clock.
struct ShortPiecesOfWaiting
{
    // setLongestWait gives the previous longest wait, which the destructor puts back; with 20 ms
    // pieces each wait rechecks the fake clock often.
    ShortPiecesOfWaiting() : previous(ZVBRTimer::setLongestWait(20)) { }
    ~ShortPiecesOfWaiting() { ZVBRTimer::setLongestWait(previous); }
    qint64 previous;
};

// Runs the event loop until a timer of `milliseconds`, set now, has fired: every timer due
// before it has fired by then.
void letTimersDueWithin(int milliseconds)
{
    bool passed = false;
    // qWaitFor runs the event loop until the single-shot timer has fired, failing the expectation
    // if TestDeadline::EventMs passes first.
    QTimer::singleShot(milliseconds, [&passed] { passed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return passed; }, TestDeadline::EventMs));
}

// `runs` stays as it is until the fake clock has moved `delay` on, and then grows.
void expectToRunOnlyOnceItsTimeHasCome(FakeClock &clock, qint64 delay, const std::function<int()> &runs)
{
    const int before = runs();
    // 1500 ms of real time with the fake clock unmoved must not run it.
    letTimersDueWithin(1500);
    EXPECT_EQ(runs(), before) << "long before its time";
    // Fake time, in ms, moves to one second short of the delay; the 200 ms wait is ten 20 ms
    // pieces, enough for a due timer to fire.
    clock.advance(delay - 1000);
    letTimersDueWithin(200);
    EXPECT_EQ(runs(), before) << "a second before its time";
    clock.advance(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs() > before; }, TestDeadline::EventMs)) << "once its time has come";
}

} // namespace

TEST(LongDelays, ATimerHoldsAnyDelay)
{
    ShortPiecesOfWaiting pieces;
    FakeClock clock;
    // 2^31 ms is one past the longest wait of 2^31 - 1 ms; 2^32 + 50 ms would wrap to 50 ms;
    // 2592000000 ms, 30 days, exceeds one wait as well.
    const struct
    {
        const char *name;
        qint64 delay;
        bool repeats;
    } cases[] = {
        {"2^31 ms (24.9 days)", qint64(1) << 31, false},
        {"49.7 days", (qint64(1) << 32) + 50, false},
        {"49.7 days, repeating", (qint64(1) << 32) + 50, true},
        {"30 days", qint64(2592000) * 1000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        auto timer = ZVBRTimer::scheduledTimer(c.delay, c.repeats, [&fired](ZVBRTimer &) { ++fired; });
        EXPECT_EQ(timer->interval(), c.delay);
        // The fire date is the fake clock's time plus the full delay, not a wrapped one.
        EXPECT_EQ(timer->fireDate(), clock.now().addMSecs(c.delay));
        expectToRunOnlyOnceItsTimeHasCome(clock, c.delay, [&fired] { return fired; });
        EXPECT_EQ(fired, 1);
        // A one-shot timer is invalid once fired; a repeating one stays valid.
        EXPECT_EQ(timer->isValid(), c.repeats);
        if (c.repeats) {
            // The clock stands at the first fire time, so the repeat is due one whole delay after
            // it.
            EXPECT_EQ(timer->fireDate(), clock.now().addMSecs(c.delay));
            expectToRunOnlyOnceItsTimeHasCome(clock, c.delay, [&fired] { return fired; });
            EXPECT_EQ(fired, 2);
            // Stops the repeating timer before the next case.
            timer->invalidate();
        }
    }
}

TEST(LongDelays, TheLauncherHoldsAnyExecutionDelay)
{
    ShortPiecesOfWaiting pieces;
    FakeClock clock;
    LongJob::runs = 0;
    ZVBRCronJobLauncher launcher;
    launcher.registerJobWithClass<LongJob>();
    // Each count drains the launcher, so an ended run is counted and its next timer is scheduled.
    const auto runs = [&launcher] {
        drainLauncher(launcher);
        return LongJob::runs.load();
    };
    expectToRunOnlyOnceItsTimeHasCome(clock, qint64(4294968) * 1000, runs);
    // The next timer exists only once the run's completion has been processed, so this waits for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyTimer(launcher) != nullptr; }, TestDeadline::EventMs));
    EXPECT_EQ(onlyTimer(launcher)->interval(), qint64(4294968) * 1000) << "the next after its execution delay";
    expectToRunOnlyOnceItsTimeHasCome(clock, qint64(4294968) * 1000, runs);
    EXPECT_EQ(LongJob::runs, 2);
}

TEST_F(StandardJobTest, AnIntervalOfAMonthOrMoreLaunchesOnlyWhenItsTimeHasCome)
{
    ShortPiecesOfWaiting pieces;
    // 2592000 s is 30 days; 4294968 s is the interval that wraps past 2^32 ms.
    for (const int interval : {2592000, 4294968}) {
        SCOPED_TRACE(interval);
        auto session = signIn();
        auto job = ZVBRStandardCronJob::createSessionObject<CountingStandardJob>();
        job->setActive(true);
        job->setLaunchInterval(interval);
        job->launch();
        job->finishExecution(true);
        clock.advanceSeconds(2);
        // The finish date is recorded now, so the next launch is due one interval from this
        // moment.
        job->finishingTimer()->fire();
        ASSERT_NE(job->nextLaunchTimer(), nullptr);
        EXPECT_TRUE(job->nextLaunchTimer()->isValid());
        EXPECT_EQ(job->nextLaunchDate(), clock.now().addSecs(interval));
        expectToRunOnlyOnceItsTimeHasCome(clock, qint64(interval) * 1000, [&job] { return job->starts; });
        // Two starts: the manual launch and the one at its time.
        EXPECT_EQ(job->starts, 2);
        session->tearDown();
        ZVBRPluginSession::unregisterAutoLoadingClass(QStringLiteral("CountingStandardJob"));
    }
}

// ---- Sync job ----

TEST(ZVBRSyncJob, CompletesAtOnceWithoutAnError)
{
    ZVBRPluginSession session;
    ZVBRPluginSession::setSharedPluginSession(&session);
    int calls = 0;
    // Starts with a value, so the check below shows the completion replaced it with no error.
    std::optional<QString> reported = QStringLiteral("unset");
    auto job = ZVBRSyncJob::syncDayliteWithCompletion([&](const std::optional<QString> &error) {
        ++calls;
        reported = error;
    });
    // The completion runs once before syncDayliteWithCompletion returns.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(reported.has_value());
    EXPECT_TRUE(job->isCompleted());
    EXPECT_FALSE(session.containsSessionObject(job.get())) << "it leaves the session once it reported";
    ZVBRPluginSession::setSharedPluginSession(nullptr);
}

#include "BackgroundJobsTest.moc"
