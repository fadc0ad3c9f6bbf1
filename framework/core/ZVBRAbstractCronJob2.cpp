#include "ZVBRAbstractCronJob2.h"

#include "Clock.h"
#include "DLPRefusedWritePresenter.h"
#include "ZVBRHelper.h"
#include "ZVBRPluginSession.h"
#include "ZVBRTimer.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

namespace {

const QString ActiveKey = QStringLiteral("active");
const QString LastLaunchDateKey = QStringLiteral("lastLaunchDate");
const QString LastFinishDateKey = QStringLiteral("lastFinishDate");

} // namespace

ZVBRAbstractCronJob2::ZVBRAbstractCronJob2()
    : m_objectContext(ZVBRHelper::objectContext())
{}

ZVBRAbstractCronJob2::~ZVBRAbstractCronJob2()
{
    if (m_nextLaunchTimer)
        m_nextLaunchTimer->invalidate();
    if (m_finishingTimer)
        m_finishingTimer->invalidate();
}

QString ZVBRAbstractCronJob2::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

void ZVBRAbstractCronJob2::registerWithSession()
{
    if (ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession())
        session->registerSessionObject(shared_from_this());
}

void ZVBRAbstractCronJob2::performOnMainThread(std::function<void()> work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    std::weak_ptr<ZVBRAbstractCronJob2> weak = weak_from_this();
    QMetaObject::invokeMethod(
        application,
        [weak, work = std::move(work)] {
            if (auto self = weak.lock())
                work();
        },
        Qt::QueuedConnection);
}

void ZVBRAbstractCronJob2::didChangeValueForKey(const QString &key)
{
    emit valueChanged(key);
    if (persistentKeys().contains(key))
        persistenceValueDidChange();
}

QStringList ZVBRAbstractCronJob2::persistentKeys() const
{
    return {ActiveKey, LastLaunchDateKey, LastFinishDateKey};
}

QVariantMap ZVBRAbstractCronJob2::archive() const
{
    QVariantMap archive{{ActiveKey, m_active}};
    if (m_lastLaunchDate.isValid())
        archive.insert(LastLaunchDateKey, m_lastLaunchDate.toUTC());
    if (m_lastFinishDate.isValid())
        archive.insert(LastFinishDateKey, m_lastFinishDate.toUTC());
    return archive;
}

void ZVBRAbstractCronJob2::restoreFromArchive(const QVariantMap &archive)
{
    m_active = archive.value(ActiveKey).toBool();
    m_lastLaunchDate = archive.value(LastLaunchDateKey).toDateTime();
    m_lastFinishDate = archive.value(LastFinishDateKey).toDateTime();
}

void ZVBRAbstractCronJob2::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    didChangeValueForKey(ActiveKey);
    if (active) {
        scheduleNextLaunch();
    } else {
        cancelExecution();
        cancelNextLaunch();
    }
}

void ZVBRAbstractCronJob2::setLastLaunchDate(const QDateTime &date)
{
    if (m_lastLaunchDate == date)
        return;
    m_lastLaunchDate = date;
    didChangeValueForKey(LastLaunchDateKey);
}

void ZVBRAbstractCronJob2::setLastFinishDate(const QDateTime &date)
{
    if (m_lastFinishDate == date)
        return;
    m_lastFinishDate = date;
    didChangeValueForKey(LastFinishDateKey);
}

bool ZVBRAbstractCronJob2::isExecuting() const
{
    QMutexLocker lock(&m_runLock);
    return m_executing;
}

bool ZVBRAbstractCronJob2::shouldExecutionBeCancelled() const
{
    QMutexLocker lock(&m_runLock);
    return m_shouldExecutionBeCancelled;
}

void ZVBRAbstractCronJob2::setExecuting(bool executing)
{
    {
        QMutexLocker lock(&m_runLock);
        if (m_executing == executing)
            return;
        m_executing = executing;
    }
    didChangeValueForKey(QStringLiteral("executing"));
}

void ZVBRAbstractCronJob2::setShouldExecutionBeCancelled(bool cancel)
{
    {
        QMutexLocker lock(&m_runLock);
        if (m_shouldExecutionBeCancelled == cancel)
            return;
        m_shouldExecutionBeCancelled = cancel;
    }
    didChangeValueForKey(QStringLiteral("shouldExecutionBeCancelled"));
}

void ZVBRAbstractCronJob2::setProgressIndeterminate(bool value)
{
    m_progressIndeterminate = value;
    didChangeValueForKey(QStringLiteral("progressIndeterminate"));
}

void ZVBRAbstractCronJob2::setMaxProgress(double value)
{
    m_maxProgress = value;
    didChangeValueForKey(QStringLiteral("maxProgress"));
}

void ZVBRAbstractCronJob2::setProgress(double value)
{
    m_progress = value;
    didChangeValueForKey(QStringLiteral("progress"));
}

void ZVBRAbstractCronJob2::setStatusString(const QString &value)
{
    m_statusString = value;
    didChangeValueForKey(QStringLiteral("statusString"));
}

void ZVBRAbstractCronJob2::scheduleNextLaunch()
{
    cancelNextLaunch();
    if (!m_active || m_disposed)
        return;
    const QDateTime next = nextLaunchDate();
    if (!next.isValid())
        return;
    const qint64 delay = std::max<qint64>(qint64(MinimumLaunchDelaySeconds) * 1000,
                                          Clock::current().now().msecsTo(next));
    std::weak_ptr<ZVBRAbstractCronJob2> weak = weak_from_this();
    m_nextLaunchTimer = ZVBRTimer::scheduledTimer(delay, false, [weak](ZVBRTimer &) {
        if (auto self = weak.lock())
            self->launch();
    });
}

void ZVBRAbstractCronJob2::cancelNextLaunch()
{
    if (m_nextLaunchTimer) {
        m_nextLaunchTimer->invalidate();
        m_nextLaunchTimer.reset();
    }
}

bool ZVBRAbstractCronJob2::launch()
{
    if (isExecuting())
        return false;
    // The job's own note of its run is no user's action: a refusal is logged, and the job
    // runs again at its next turn.
    const DLPRefusedWritePresenter::NoUserAction ownSchedule;
    setExecuting(true);
    setLastLaunchDate(Clock::current().now());
    startExecution();
    return true;
}

void ZVBRAbstractCronJob2::startExecution()
{
    setProgressIndeterminate(true);
    setMaxProgress(0);
    setProgress(0);
    setStatusString(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Starting Job...")));
}

void ZVBRAbstractCronJob2::cancelExecution()
{
    if (!isExecuting() || shouldExecutionBeCancelled())
        return;
    setShouldExecutionBeCancelled(true);
    setStatusString(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Cancelling Job...")));
}

void ZVBRAbstractCronJob2::finishExecution(bool success)
{
    performOnMainThread([this, success] {
        setStatusString(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Job finished")));
        // After sign-off no one sees the finished moment: a success is recorded at once.
        if (!success || m_disposed) {
            completeExecution(success);
            return;
        }
        if (m_finishingTimer)
            m_finishingTimer->invalidate();
        std::weak_ptr<ZVBRAbstractCronJob2> weak = weak_from_this();
        m_finishingTimer = ZVBRTimer::scheduledTimer(qint64(FinishedStatusSeconds) * 1000, false, [weak](ZVBRTimer &) {
            if (auto self = weak.lock()) {
                self->m_finishingTimer.reset();
                self->completeExecution(true);
            }
        });
    });
}

void ZVBRAbstractCronJob2::completeExecution(bool success)
{
    const DLPRefusedWritePresenter::NoUserAction ownSchedule;
    setExecuting(false);
    setShouldExecutionBeCancelled(false);
    if (success)
        setLastFinishDate(Clock::current().now());
    scheduleNextLaunch();
}

void ZVBRAbstractCronJob2::dispose()
{
    if (m_finishingTimer) {
        // A run that already succeeded is recorded now, while the job's database is still
        // there to keep its finish date: only its finished moment is cut short.
        m_finishingTimer->invalidate();
        m_finishingTimer.reset();
        completeExecution(true);
    } else {
        cancelExecution();
    }
    cancelNextLaunch();
    m_disposed = true;
}
