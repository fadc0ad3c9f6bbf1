#include "ZVBRListWorker.h"

#include "DLPObjectContext.h"
#include "ZVBRObjectContextScope.h"

#include <QMetaObject>
#include <QThread>
#include <utility>

ZVBRListWorker::ZVBRListWorker(QObject *parent)
    : QObject(parent)
{ }

ZVBRListWorker::~ZVBRListWorker()
{
    cancel();
    if (m_thread)
        m_stopping.append(m_thread);
    for (QThread *thread : std::as_const(m_stopping)) {
        thread->wait();
        delete thread;
    }
}

quint64 ZVBRListWorker::start(DLPObjectContext *context, Body body)
{
    cancel();
    if (m_thread)
        m_stopping.append(m_thread);
    m_thread = nullptr;
    finishOldWorkers();
    const quint64 generation = ++m_generation;
    if (!context) {
        QMetaObject::invokeMethod(this, [this, generation] { fail(generation, QStringLiteral("No database is open.")); },
                                  Qt::QueuedConnection);
        return generation;
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancelled;
    // The connection's address is taken here: the window may close its database before the
    // worker starts.
    m_thread = QThread::create([this, open = context->childOpener(), body = std::move(body), generation, cancelled] {
        QString error;
        auto own = open(&error);
        if (!own) {
            QMetaObject::invokeMethod(this, [this, generation, error] { fail(generation, error); },
                                      Qt::QueuedConnection);
            return;
        }
        ZVBRObjectContextScope scope(own.get());
        Run run {*own, *cancelled, [this, generation, cancelled](const QVariant &payload, bool finished) {
                     if (cancelled->load())
                         return;
                     QMetaObject::invokeMethod(
                         this, [this, generation, payload, finished] { deliver(generation, payload, finished); },
                         Qt::QueuedConnection);
                 }};
        body(run);
    });
    m_thread->start();
    return generation;
}

void ZVBRListWorker::deliver(quint64 generation, const QVariant &payload, bool finished)
{
    if (generation == m_generation)
        emit resultPosted(generation, payload, finished);
}

void ZVBRListWorker::fail(quint64 generation, const QString &error)
{
    if (generation == m_generation)
        emit runFailed(generation, error);
}

void ZVBRListWorker::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

void ZVBRListWorker::stop()
{
    cancel();
    ++m_generation;
    QThread *thread = m_thread;
    if (thread)
        m_stopping.append(thread);
    m_thread = nullptr;
    // Said once, whether the thread ends before or after this looks at it.
    auto said = std::make_shared<bool>(false);
    const auto sayStopped = [this, said] {
        if (std::exchange(*said, true))
            return;
        finishOldWorkers();
        emit stopped();
    };
    if (thread)
        connect(thread, &QThread::finished, this, sayStopped, Qt::QueuedConnection);
    if (!thread || thread->isFinished())
        QMetaObject::invokeMethod(this, sayStopped, Qt::QueuedConnection);
}

std::optional<QVariantList> ZVBRListWorker::runNow(DLPObjectContext *context, const Body &body, QString *error)
{
    if (!context) {
        if (error)
            *error = QStringLiteral("No database is open.");
        return std::nullopt;
    }
    std::optional<QVariantList> payloads;
    QString why;
    const std::atomic<bool> cancelled(false);
    std::unique_ptr<QThread> thread(QThread::create([&, open = context->childOpener()] {
        auto own = open(&why);
        if (!own)
            return;
        ZVBRObjectContextScope scope(own.get());
        payloads.emplace();
        Run run {*own, cancelled, [&payloads](const QVariant &payload, bool) { payloads->append(payload); }};
        body(run);
    }));
    thread->start();
    // The body never waits on this thread.
    thread->wait();
    if (!payloads && error)
        *error = why;
    return payloads;
}

bool ZVBRListWorker::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void ZVBRListWorker::finishOldWorkers()
{
    // Stopped workers are deleted once they have ended; a running one is left to end on its own.
    for (auto it = m_stopping.begin(); it != m_stopping.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = m_stopping.erase(it);
        } else {
            ++it;
        }
    }
}
