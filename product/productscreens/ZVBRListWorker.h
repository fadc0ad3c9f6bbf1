#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DLPObjectContext;
class QThread;

// Runs a list's reading on a worker thread with a database connection of its own; the body
// hands results back through `post`, which reaches the window thread as a queued signal.
// Each run has a generation: starting a new one asks the running body to stop and makes
// everything it still posts stale, so the window thread never waits for a worker and never
// mixes two runs' results.
class ZVBRListWorker : public QObject
{
    Q_OBJECT
public:
    struct Run
    {
        DLPObjectContext &context; // the worker's own, with a scope set on its thread
        const std::atomic<bool> &cancelled;
        std::function<void(const QVariant &payload, bool finished)> post;
    };
    using Body = std::function<void(Run &run)>;

    explicit ZVBRListWorker(QObject *parent = nullptr);
    // Cancels and waits for the workers still running (they never wait on this thread).
    ~ZVBRListWorker() override;

    // Starts the body over a new connection to the context's database; returns its generation.
    quint64 start(DLPObjectContext *context, Body body);
    void cancel();
    // Asks the running body to stop and drops everything it still posts; `stopped` follows
    // once its thread has ended (at once when none is running).
    void stop();
    bool isRunning() const;
    // Runs the body to its end on a thread of its own over a new connection, while the
    // calling thread waits; the payloads it posted, in order. None (with the reason) when no
    // connection could be opened.
    static std::optional<QVariantList> runNow(DLPObjectContext *context, const Body &body,
                                              QString *error = nullptr);
    quint64 generation() const { return m_generation; }

signals:
    // Results of the current generation only (older ones are dropped on arrival).
    void resultPosted(quint64 generation, const QVariant &payload, bool finished);
    void runFailed(quint64 generation, const QString &error);
    // The body `stop` asked to stop has ended.
    void stopped();

private:
    void deliver(quint64 generation, const QVariant &payload, bool finished);
    void fail(quint64 generation, const QString &error);
    void finishOldWorkers();

    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QThread *m_thread = nullptr;
    QList<QThread *> m_stopping;
};
