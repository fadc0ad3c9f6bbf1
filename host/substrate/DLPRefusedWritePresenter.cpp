/*
 * Gathers the refused writes of one user action and reports them at most once when the action
 * ends. writeRefused (a refusal the context hands over) and storeRefused (one the store met) each
 * keep only their first reason per action, along with the AlertsShown count at that moment.
 * endAction alerts the handed-over refusal, and passes the store refusal to the untold check, only
 * if no alert was shown since. An action ends when the outermost UserAction is destroyed or, with
 * none open, when a queued call runs back in the event loop. NoUserAction silences reporting on
 * its thread, and WriteWatch reports a refusal the store counted during its scope.
 */
#include "DLPRefusedWritePresenter.h"

#include "AlertsShown.h"
#include "Interaction.h"
#include "Logging.h"
#include "SqlStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>

namespace {

// Atomic so that install, installed and the destructor agree on the presenter from any thread.
std::atomic<DLPRefusedWritePresenter *> s_installed{nullptr};
// Main thread only, as the actions are.
int s_userActionDepth = 0;
// Per thread, so a NoUserAction on a worker leaves reporting on the main thread as it is.
thread_local int t_noUserActionDepth = 0;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object, every thread counts as the main thread.
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

struct DLPRefusedWritePresenter::State
{
    // The first refusal the context handed over in the running action.
    bool handedOver = false;
    QString reason;
    quint64 alertsAtHandOver = 0;
    // The first write the store refused in it.
    bool storeRefused = false;
    QString storeReason;
    quint64 alertsAtStoreRefusal = 0;
    bool endQueued = false;
    std::function<void(const QString &)> untoldCheck;
};

DLPRefusedWritePresenter::DLPRefusedWritePresenter()
    : d(new State)
{
}

DLPRefusedWritePresenter::~DLPRefusedWritePresenter()
{
    DLPRefusedWritePresenter *self = this;
    // Clears the slot only if it still holds this presenter, so destroying one that was replaced
    // leaves the newer install in place.
    s_installed.compare_exchange_strong(self, nullptr);
    delete d;
}

DLPRefusedWritePresenter *DLPRefusedWritePresenter::install(DLPRefusedWritePresenter *presenter)
{
    // Returns the previous presenter so the caller can put it back.
    return s_installed.exchange(presenter);
}

DLPRefusedWritePresenter *DLPRefusedWritePresenter::installed()
{
    return s_installed.load();
}

void DLPRefusedWritePresenter::writeRefused(const QString &reason)
{
    DLPRefusedWritePresenter *presenter = installed();
    // A refusal with no presenter, off the main thread, or under NoUserAction is only logged.
    if (!presenter || !onMainThread() || NoUserAction::isActive()) {
        HLOG(QStringLiteral("error: a write was refused: %1").arg(reason));
        return;
    }
    presenter->note(reason, true);
}

void DLPRefusedWritePresenter::storeRefused(const QString &reason)
{
    DLPRefusedWritePresenter *presenter = installed();
    // A store refusal in those cases is dropped without a log.
    if (presenter && onMainThread() && !NoUserAction::isActive())
        presenter->note(reason, false);
}

void DLPRefusedWritePresenter::note(const QString &reason, bool handedOver)
{
    // Only the first refusal of each kind in an action is recorded. A later one changes nothing
    // here but may still queue the end.
    if (handedOver && !d->handedOver) {
        d->handedOver = true;
        d->reason = reason;
        d->alertsAtHandOver = AlertsShown::count();
    } else if (!handedOver && !d->storeRefused) {
        d->storeRefused = true;
        d->storeReason = reason;
        d->alertsAtStoreRefusal = AlertsShown::count();
    }
    // Inside a UserAction its destructor ends the action, and an end already queued covers this
    // note too.
    if (d->endQueued || s_userActionDepth > 0)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        endAction();
        return;
    }
    d->endQueued = true;
    // The action ends when control is back in the event loop. The presenter installed then
    // ends it: this one may be gone.
    QMetaObject::invokeMethod(
        app,
        [] {
            DLPRefusedWritePresenter *presenter = installed();
            if (!presenter)
                return;
            presenter->d->endQueued = false;
            // If a UserAction opened before this ran, its destructor ends the action instead.
            if (s_userActionDepth == 0)
                presenter->endAction();
        },
        Qt::QueuedConnection);
}

void DLPRefusedWritePresenter::endAction()
{
    // The swaps move the recorded refusals out and reset the flags before anything is told, so a
    // refusal noted while the alert is up starts a new action.
    State ended;
    std::swap(ended.handedOver, d->handedOver);
    std::swap(ended.reason, d->reason);
    ended.alertsAtHandOver = d->alertsAtHandOver;
    std::swap(ended.storeRefused, d->storeRefused);
    std::swap(ended.storeReason, d->storeReason);
    ended.alertsAtStoreRefusal = d->alertsAtStoreRefusal;
    // Told already when the action showed an alert after its first refusal.
    if (ended.handedOver && AlertsShown::count() == ended.alertsAtHandOver) {
        HLOG(QStringLiteral("error: a write was refused: %1").arg(ended.reason));
        tell(ended.reason);
    }
    if (ended.storeRefused && AlertsShown::count() == ended.alertsAtStoreRefusal && d->untoldCheck)
        d->untoldCheck(ended.storeReason);
}

void DLPRefusedWritePresenter::forgetAction()
{
    d->handedOver = false;
    d->reason.clear();
    d->storeRefused = false;
    d->storeReason.clear();
}

bool DLPRefusedWritePresenter::hasRefusalNoOneTells() const
{
    return d->storeRefused && !d->handedOver && AlertsShown::count() == d->alertsAtStoreRefusal;
}

void DLPRefusedWritePresenter::setUntoldCheck(std::function<void(const QString &)> check)
{
    d->untoldCheck = std::move(check);
}

void DLPRefusedWritePresenter::tell(const QString &reason)
{
    Interaction::current().alert(Interaction::AlertStyle::Warning,
                                 QObject::tr("Your changes could not be saved."), reason,
                                 {QObject::tr("OK")});
}

DLPRefusedWritePresenter::UserAction::UserAction()
{
    ++s_userActionDepth;
}

DLPRefusedWritePresenter::UserAction::~UserAction()
{
    // Only the outermost action ends the action and tells what it recorded.
    if (--s_userActionDepth == 0) {
        if (DLPRefusedWritePresenter *presenter = installed())
            presenter->endAction();
    }
}

DLPRefusedWritePresenter::NoUserAction::NoUserAction()
{
    ++t_noUserActionDepth;
}

DLPRefusedWritePresenter::NoUserAction::~NoUserAction()
{
    --t_noUserActionDepth;
}

bool DLPRefusedWritePresenter::NoUserAction::isActive()
{
    return t_noUserActionDepth > 0;
}

DLPRefusedWritePresenter::WriteWatch::WriteWatch(const SqlStore &store)
    : m_store(store)
    , m_refusedBefore(store.refusedWrites())
{
}

DLPRefusedWritePresenter::WriteWatch::~WriteWatch()
{
    // However many writes the store refused in the scope, only its last refused write is reported.
    if (m_store.refusedWrites() != m_refusedBefore)
        writeRefused(m_store.lastRefusedWrite());
}
