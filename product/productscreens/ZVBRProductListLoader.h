#pragma once

#include "ZVBRProductListRow.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

class DLPObjectContext;
class QThread;

// Reads the catalogue for a paged list on a worker thread with a connection of its own and
// hands the rows back in batches through a queued signal (the first batch small, so the first
// page shows while the rest loads). Each load has a generation: starting a new one asks the
// running worker to stop and makes everything it still sends stale, so the window thread
// never waits for a worker and never mixes two loads.
class ZVBRProductListLoader : public QObject
{
    Q_OBJECT
public:
    enum class Kind { StockQuantity, StockValuation, ProductSummary };

    struct Request
    {
        Kind kind = Kind::StockQuantity;
        QStringList keyPaths; // plain columns read into ZVBRProductListRow::values
        QString currencyCode; // the summary's sale prices
    };

    explicit ZVBRProductListLoader(QObject *parent = nullptr);
    // Cancels and waits for the worker (it never waits on this thread, so this ends).
    ~ZVBRProductListLoader() override;

    // Starts a load over a new connection to the context's database; returns its generation.
    quint64 start(DLPObjectContext *context, const Request &request);
    // Asks the running worker to stop; what it still sends is ignored.
    void cancel();
    bool isRunning() const;
    quint64 generation() const { return m_generation; }

    // The products a list keeps, read from one product (worker side; also used by benches).
    static bool keeps(Kind kind, bool isInventoried, const Decimal &totalStock);

signals:
    // Rows of the current generation, in catalogue order; `finished` on the last batch.
    void rowsLoaded(quint64 generation, const ZVBRProductListRows &rows, bool finished);
    // The worker could not open its connection.
    void loadFailed(quint64 generation, const QString &error);

private:
    void finishOldWorkers();

    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QThread *m_thread = nullptr;
    QList<QThread *> m_stopping;
};
