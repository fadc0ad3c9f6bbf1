#include "ZVBRProductListLoader.h"

#include "ZVBRProductService.h"

namespace {
constexpr int FirstBatchSize = 50;
constexpr int BatchSize = 1000;
} // namespace

ZVBRProductListLoader::ZVBRProductListLoader(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ZVBRProductListRows>();
    connect(&m_worker, &ZVBRListWorker::resultPosted, this,
            [this](quint64 generation, const QVariant &payload, bool finished) {
                emit rowsLoaded(generation, payload.value<ZVBRProductListRows>(), finished);
            });
    connect(&m_worker, &ZVBRListWorker::runFailed, this, &ZVBRProductListLoader::loadFailed);
}

bool ZVBRProductListLoader::keeps(Kind kind, bool isInventoried, const Decimal &totalStock)
{
    switch (kind) {
    case Kind::StockQuantity:
        return isInventoried;
    case Kind::StockValuation:
        return isInventoried && !totalStock.isZero();
    case Kind::ProductSummary:
        return true;
    }
    return false;
}

ZVBRProductListRow ZVBRProductListLoader::rowForProduct(ZVBRProductService &product, const Request &request)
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
    if (request.kind == Kind::StockValuation)
        row.convertedBuyPrice = product.buyPriceInDefaultCurrency();
    if (request.kind == Kind::ProductSummary)
        row.convertedSalePrice = product.salePriceForCurrencyCode(request.currencyCode);
    for (const QString &key : request.keyPaths)
        row.values.insert(key, product.valueForKey(key));
    return row;
}

quint64 ZVBRProductListLoader::start(DLPObjectContext *context, const Request &request)
{
    return m_worker.start(context, [request](ZVBRListWorker::Run &run) {
        const auto products = ZVBRProductService::allProductServices(&run.context);
        ZVBRProductListRows batch;
        int limit = FirstBatchSize;
        for (const auto &product : products) {
            if (run.cancelled.load())
                return;
            if (!keeps(request.kind, product->isInventoried(), product->totalStockQuantity()))
                continue;
            batch.append(rowForProduct(*product, request));
            if (batch.size() >= limit) {
                run.post(QVariant::fromValue(batch), false);
                batch.clear();
                limit = BatchSize;
            }
        }
        run.post(QVariant::fromValue(batch), true);
    });
}
