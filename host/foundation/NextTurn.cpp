#include "NextTurn.h"

#include <QCoreApplication>
#include <QObject>

namespace {

// One piece of work, run when it is deleted. Two ways lead there, whichever comes first: a
// queued call (the next turn, also for code that sends only posted calls) and a deferred
// deletion (also sent when the application's event loop ends, after aboutToQuit).
class PendingWork final : public QObject
{
public:
    PendingWork(std::function<void()> work, QObject *parent)
        : QObject(parent)
        , m_work(std::move(work))
    {}
    ~PendingWork() override
    {
        // The other way must not come back while the work runs: the work may turn the loop.
        QCoreApplication::removePostedEvents(this);
        const std::function<void()> work = std::move(m_work);
        work();
    }

private:
    std::function<void()> m_work;
};

// Never deleted and no child of the application: work still waiting when the application
// goes stays held here instead of being let go with the application's posted events.
QObject *pendingWorkParent()
{
    static QObject *const parent = new QObject;
    return parent;
}

} // namespace

void performOnNextTurn(std::function<void()> work)
{
    if (!work)
        return;
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    auto *pending = new PendingWork(std::move(work), pendingWorkParent());
    QMetaObject::invokeMethod(pending, [pending] { delete pending; }, Qt::QueuedConnection);
    pending->deleteLater();
}
