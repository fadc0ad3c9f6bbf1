#include "ZVBRCronJobLauncher.h"

#include "NotificationCenter.h"
#include "ZVBRPlugin.h"
#include "ZVBRTimer.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>

namespace {

ZVBRCronJobLauncher *&sharedLauncher()
{
    static ZVBRCronJobLauncher *launcher = nullptr;
    return launcher;
}

// Sign-in schedules every registered class, sign-off stops everything; subscribed once for
// the process, acting on the shared launcher while there is one.
void followSignInAndSignOff()
{
    static bool subscribed = false;
    if (subscribed)
        return;
    subscribed = true;
    static const int token = 0;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(&token, QString::fromLatin1(ZVBRPlugin::UserSignedInNotification),
                       [](const NotificationCenter::Notification &) {
                           if (ZVBRCronJobLauncher *launcher = sharedLauncher())
                               launcher->scheduleRegisteredJobs();
                       });
    center.addObserver(&token, QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification),
                       [](const NotificationCenter::Notification &) {
                           if (ZVBRCronJobLauncher *launcher = sharedLauncher())
                               launcher->stopAllJobs();
                       });
}

} // namespace

ZVBRCronJobLauncher *ZVBRCronJobLauncher::sharedCronJobLauncher()
{
    followSignInAndSignOff();
    if (!sharedLauncher())
        sharedLauncher() = new ZVBRCronJobLauncher();
    return sharedLauncher();
}

ZVBRCronJobLauncher *ZVBRCronJobLauncher::existingCronJobLauncher()
{
    return sharedLauncher();
}

void ZVBRCronJobLauncher::releaseSharedCronJobLauncher()
{
    delete sharedLauncher();
    sharedLauncher() = nullptr;
}

ZVBRCronJobLauncher::ZVBRCronJobLauncher()
    : m_queue(std::make_unique<QThreadPool>())
{}

ZVBRCronJobLauncher::~ZVBRCronJobLauncher()
{
    stopAllJobs();
}

void ZVBRCronJobLauncher::registerJobWithClass(const JobClass &jobClass)
{
    Q_ASSERT_X(!jobClass.name.isEmpty() && jobClass.create, "ZVBRCronJobLauncher::registerJobWithClass",
               "not a launcher job class");
    if (jobClass.name.isEmpty() || !jobClass.create)
        return;
    m_knownClasses.insert(jobClass.name, jobClass);
    if (m_registeredOrder.contains(jobClass.name))
        return;
    m_registeredOrder.append(jobClass.name);
    scheduleJobWithClass(jobClass.name, jobClass.initialExecutionDelay);
}

void ZVBRCronJobLauncher::unregisterJobWithClass(const QString &className)
{
    m_registeredOrder.removeAll(className);
}

void ZVBRCronJobLauncher::setJobEnabled(bool enabled, const JobClass &jobClass)
{
    if (enabled)
        registerJobWithClass(jobClass);
    else
        unregisterJobWithClass(jobClass.name);
}

void ZVBRCronJobLauncher::scheduleRegisteredJobs()
{
    for (const QString &name : std::as_const(m_registeredOrder))
        scheduleJobWithClass(name, m_knownClasses.value(name).initialExecutionDelay);
}

void ZVBRCronJobLauncher::scheduleJobWithClass(const QString &className, int delaySeconds)
{
    if (!m_registeredOrder.contains(className))
        return;
    const bool pending = std::any_of(m_timers.begin(), m_timers.end(), [&](const auto &timer) {
        return timer->isValid() && timer->userInfo().toString() == className;
    });
    if (pending || m_operationCounts.value(className) > 0)
        return;
    m_timers.push_back(ZVBRTimer::scheduledTimer(qint64(delaySeconds) * 1000, false,
                                                 [this](ZVBRTimer &timer) { startJobWithTimer(timer); }, className));
}

void ZVBRCronJobLauncher::startJobWithTimer(ZVBRTimer &timer)
{
    // The launcher's reference goes; the caller (the timer firing) keeps it alive meanwhile.
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [&](const auto &t) { return t.get() == &timer; }),
                   m_timers.end());
    timer.invalidate();
    const QString className = timer.userInfo().toString();
    const auto known = m_knownClasses.constFind(className);
    if (known == m_knownClasses.constEnd())
        return;

    const quint64 generation = m_generation;
    // The completion runs on the worker; the launcher hears of it on the main thread.
    auto holder = std::make_shared<ZVBRAbstractCronJob1 *>(nullptr);
    std::shared_ptr<ZVBRAbstractCronJob1> job = known->create([this, className, generation, holder] {
        ZVBRAbstractCronJob1 *ended = *holder;
        QMetaObject::invokeMethod(
            this, [this, className, generation, ended] { jobDidEnd(className, generation, ended); },
            Qt::QueuedConnection);
    });
    if (!job)
        return;
    *holder = job.get();
    m_operations.push_back(job);
    m_operationCounts[className] += 1;
    m_queue->start(QRunnable::create([job] { job->start(); }));
}

void ZVBRCronJobLauncher::jobDidEnd(const QString &className, quint64 generation, ZVBRAbstractCronJob1 *job)
{
    // A stop already forgot the runs it waited for; they schedule nothing.
    if (generation != m_generation)
        return;
    m_operations.erase(std::remove_if(m_operations.begin(), m_operations.end(),
                                      [&](const auto &operation) { return operation.get() == job; }),
                       m_operations.end());
    if (--m_operationCounts[className] <= 0)
        m_operationCounts.remove(className);
    scheduleJobWithClass(className, m_knownClasses.value(className).executionDelay);
}

void ZVBRCronJobLauncher::stopAllJobs()
{
    for (const auto &timer : m_timers)
        timer->invalidate();
    m_timers.clear();
    for (const auto &operation : m_operations)
        operation->cancel();
    m_queue->waitForDone();
    ++m_generation;
    m_operations.clear();
    m_operationCounts.clear();
}
