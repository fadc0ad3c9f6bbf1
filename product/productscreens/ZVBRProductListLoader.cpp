#include "ZVBRProductListLoader.h"

#include "DLPObjectContext.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRProductService.h"

#include <QThread>

namespace {
constexpr int FirstBatchSize = 50;
constexpr int BatchSize = 1000;

ZVBRProductListRow rowForProduct(ZVBRProductService &product, const ZVBRProductListLoader::Request &request)
{
    ZVBRProductListRow row;
    row.productServiceID = product.productServiceID().toLongLong();
    row.searchText = ZVBRProductListRow::foldedForSearch(
        product.name() + QChar(u'\n') + product.idCode() + QChar(u'\n') + product.details());
    row.supplierOrgID = product.supplierOrgID();
    row.productGroupingID = product.productGroupingID();
    row.stockData = product.stockData();
    row.thresholdData = product.warehouseThresholdData();
    row.totalStockQuantity = product.totalStockQuantity();
    row.thresholdQuantity = product.thresholdQuantity();
    using Kind = ZVBRProductListLoader::Kind;
    if (request.kind == Kind::StockValuation)
        row.convertedBuyPrice = product.buyPriceInDefaultCurrency();
    if (request.kind == Kind::ProductSummary)
        row.convertedSalePrice = product.salePriceForCurrencyCode(request.currencyCode);
    for (const QString &key : request.keyPaths)
        row.values.insert(key, product.valueForKey(key));
    return row;
}
} // namespace

ZVBRProductListLoader::ZVBRProductListLoader(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ZVBRProductListRows>();
}

ZVBRProductListLoader::~ZVBRProductListLoader()
{
    cancel();
    if (m_thread)
        m_stopping.append(m_thread);
    for (QThread *thread : std::as_const(m_stopping)) {
        thread->wait();
        delete thread;
    }
}

bool ZVBRProductListLoader::keeps(Kind kind, bool isInventoried, const Decimal &totalStock)
{
    switch (kind) {
    case Kind::StockQuantity:
        return isInventoried;
    case Kind::StockValuation:
        return isInventoried && totalStock != Decimal();
    case Kind::ProductSummary:
        return true;
    }
    return false;
}

quint64 ZVBRProductListLoader::start(DLPObjectContext *context, const Request &request)
{
    cancel();
    if (m_thread)
        m_stopping.append(m_thread);
    m_thread = nullptr;
    finishOldWorkers();
    const quint64 generation = ++m_generation;
    if (!context) {
        emit loadFailed(generation, QStringLiteral("No database is open."));
        return generation;
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancelled;
    // Signals emitted on the worker reach this object (on the window thread) queued.
    m_thread = QThread::create([this, context, request, generation, cancelled] {
        QString error;
        auto own = context->createChildContext(&error);
        if (!own) {
            emit loadFailed(generation, error);
            return;
        }
        ZVBRObjectContextScope scope(own.get());
        const auto products = ZVBRProductService::allProductServices(own.get());
        ZVBRProductListRows batch;
        int limit = FirstBatchSize;
        for (const auto &product : products) {
            if (cancelled->load())
                return;
            if (!keeps(request.kind, product->isInventoried(), product->totalStockQuantity()))
                continue;
            batch.append(rowForProduct(*product, request));
            if (batch.size() >= limit) {
                emit rowsLoaded(generation, batch, false);
                batch.clear();
                limit = BatchSize;
            }
        }
        if (!cancelled->load())
            emit rowsLoaded(generation, batch, true);
    });
    m_thread->start();
    return generation;
}

void ZVBRProductListLoader::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

bool ZVBRProductListLoader::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void ZVBRProductListLoader::finishOldWorkers()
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
