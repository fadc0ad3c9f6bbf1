#pragma once

#include "ZVBRListWorker.h"
#include "ZVBRProductListRow.h"

#include <QStringList>
#include <optional>

class ZVBRProductService;

// Reads the catalogue for a paged list on a ZVBRListWorker and hands the rows back in
// batches (the first one small, so the first page shows while the rest loads), with a status
// text as each step of the reading begins.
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

    // Starts a load (what an earlier one still sends is dropped); returns its generation.
    quint64 start(DLPObjectContext *context, const Request &request);
    void cancel() { m_worker.cancel(); }
    // Stops the running load: nothing more of it arrives, and `stopped` follows once it ended.
    void stop() { m_worker.stop(); }
    quint64 generation() const { return m_worker.generation(); }

    // Whether a list of the kind keeps the product.
    static bool keeps(Kind kind, bool isInventoried, const Decimal &totalStock);
    // The row of one product (on the worker).
    static ZVBRProductListRow rowForProduct(ZVBRProductService &product, const Request &request);
    // The same with the valuation's buy price already worked out (none for the other lists).
    static ZVBRProductListRow rowForProduct(ZVBRProductService &product, const Request &request,
                                            const std::optional<Decimal> &convertedBuyPrice);
    // The reading a load runs: status texts (QString payloads), each as its stage of a step of
    // the reading begins, and batches of rows, the last one finished, through run.post; stops
    // without a last batch once cancelled.
    static void read(ZVBRListWorker::Run &run, const Request &request);
    // The whole reading at once, the calling thread waiting for it: every row the list would
    // hold once loaded. None (with the reason) when the database cannot be read.
    static std::optional<ZVBRProductListRows> readNow(DLPObjectContext *context, const Request &request,
                                                      QString *error = nullptr);

signals:
    // Rows of the current generation, in catalogue order; `finished` on the last batch.
    void rowsLoaded(quint64 generation, const ZVBRProductListRows &rows, bool finished);
    // The step of the current generation's reading that has begun ("Obtaining products...").
    void statusPosted(quint64 generation, const QString &status);
    void loadFailed(quint64 generation, const QString &error);
    // The load `stop` stopped has ended.
    void stopped();

private:
    ZVBRListWorker m_worker;
};
