/*
 * Builds the rows of the stock-quantity, stock-valuation and product-summary lists from the
 * product catalogue. A run is either started through the worker, with its results relayed as
 * signals tagged by generation, or read in a single call through readNow. `read` walks the
 * catalogue in steps by name. For each step it makes products, drops those the list kind does not
 * keep, works out buy prices when valuing, and posts rows in batches. Status texts travel as
 * QString payloads and row batches as ZVBRProductListRows, so receivers tell them apart by type.
 */
#include "ZVBRProductListLoader.h"

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "MCUserDefaults.h"
#include "ZVBRProductService.h"

#include <optional>
#include <utility>
#include <vector>

namespace {
// The first batch is posted after 50 rows so the first page shows early; later batches hold up to
// 1000 rows.
constexpr int FirstBatchSize = 50;
constexpr int BatchSize = 1000;
// The catalogue is read in steps by name, the first one small.
constexpr qsizetype FirstStep = 128;
// With these steps, the first covers records 0–127, the second 128–1151, the third 1152–2175, and
// so on.
constexpr qsizetype Step = 1024;
} // namespace

ZVBRProductListLoader::ZVBRProductListLoader(QObject *parent)
    : QObject(parent)
{
    // Registration lets the row list be carried inside the QVariant payloads that the worker
    // posts.
    qRegisterMetaType<ZVBRProductListRows>();
    connect(&m_worker, &ZVBRListWorker::resultPosted, this,
            [this](quint64 generation, const QVariant &payload, bool finished) {
                // `read` posts status as a QString and rows as ZVBRProductListRows; any other
                // payload would be taken as rows.
                if (payload.metaType() == QMetaType::fromType<QString>())
                    emit statusPosted(generation, payload.toString());
                else
                    emit rowsLoaded(generation, payload.value<ZVBRProductListRows>(), finished);
            });
    connect(&m_worker, &ZVBRListWorker::runFailed, this, &ZVBRProductListLoader::loadFailed);
    connect(&m_worker, &ZVBRListWorker::stopped, this, &ZVBRProductListLoader::stopped);
}

// A stock-quantity list keeps any inventoried product, while a valuation list also needs nonzero
// stock (inventoried with stock 0 is dropped). The return after the switch covers a value outside
// the enum.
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

// Only valuation lists need a converted buy price; the other kinds pass nullopt through.
ZVBRProductListRow ZVBRProductListLoader::rowForProduct(ZVBRProductService &product, const Request &request)
{
    std::optional<Decimal> buyPrice;
    if (request.kind == Kind::StockValuation)
        buyPrice = product.buyPriceInDefaultCurrency();
    return rowForProduct(product, request, buyPrice);
}

ZVBRProductListRow
ZVBRProductListLoader::rowForProduct(ZVBRProductService &product, const Request &request,
                                     const std::optional<Decimal> &convertedBuyPrice)
{
    ZVBRProductListRow row;
    row.productServiceID = product.productServiceID().toLongLong();
    // Name, ID code and details are joined by newlines and folded once, so a search can match any
    // of them.
    row.searchText = ZVBRProductListRow::foldedForSearch(
        product.name() + QChar(u'\n') + product.idCode() + QChar(u'\n') + product.details());
    row.supplierOrgID = product.supplierOrgID();
    row.productGroupingID = product.productGroupingID();
    row.stockData = product.stockData();
    row.thresholdData = product.warehouseThresholdData();
    row.totalStockQuantity = product.totalStockQuantity();
    row.thresholdQuantity = product.thresholdQuantity();
    row.convertedBuyPrice = convertedBuyPrice;
    // Without a converted buy price, the whole buy price stands in its own currency, and the row
    // carries that currency's code.
    if (request.kind == Kind::StockValuation && !convertedBuyPrice) {
        row.convertedBuyPrice = product.wholeBuyPrice();
        row.buyPriceCurrencyCode = product.currencyCode();
    }
    if (request.kind == Kind::ProductSummary) {
        row.convertedSalePrice = product.salePriceForCurrencyCode(request.currencyCode);
        // A sale price not available in the requested currency falls back to the stored price,
        // tagged with its currency code.
        if (!row.convertedSalePrice) {
            row.convertedSalePrice = product.salePrice();
            row.salePriceCurrencyCode = product.currencyCode();
        }
    }
    for (const QString &key : request.keyPaths)
        row.values.insert(key, product.valueForKey(key));
    return row;
}

quint64 ZVBRProductListLoader::start(DLPObjectContext *context, const Request &request)
{
    // The lambda keeps its own copy of the request.
    return m_worker.start(context, [request](ZVBRListWorker::Run &run) { read(run, request); });
}

std::optional<ZVBRProductListRows>
ZVBRProductListLoader::readNow(DLPObjectContext *context, const Request &request, QString *error)
{
    const auto payloads = ZVBRListWorker::runNow(
        context, [&request](ZVBRListWorker::Run &run) { read(run, request); }, error);
    if (!payloads)
        return std::nullopt;
    ZVBRProductListRows rows;
    // Status strings are dropped, and row batches are joined in the order they were posted.
    for (const QVariant &payload : *payloads) {
        if (payload.metaType() != QMetaType::fromType<QString>())
            rows.append(payload.value<ZVBRProductListRows>());
    }
    return rows;
}

void ZVBRProductListLoader::read(ZVBRListWorker::Run &run, const Request &request)
{
    const auto status = [&run](const char *text) { run.post(QString::fromLatin1(text), false); };
    const bool stocked = request.kind != Kind::ProductSummary;
    const bool valued = request.kind == Kind::StockValuation;
    // Prices and stock are converted and rounded by the stored settings and currencies:
    // read once for the whole list, not once a product.
    status("Obtaining settings...");
    // Read once here and held for the whole run, as the comment above says.
    MCUserDefaults::ReadSnapshot settings(run.context.userDefaults());
    status("Obtaining products...");
    const char *const productData = stocked ? "Obtaining product data..." : "Obtaining products...";
    status(productData);
    // Only the order is read up front. The catalogue is then read in steps by name, the first
    // one small so that the first page waits for its own products only; each step goes
    // through the stages of reading one after the other, each saying so as it begins.
    const ZVBRProductService::RecordsByName records(run.context);
    ZVBRProductListRows batch;
    int limit = FirstBatchSize;
    qsizetype step = FirstStep;
    // The step grows only after the first pass: first goes 0, 128, 1152, with step 128 and then
    // 1024.
    for (qsizetype first = 0; first < records.size(); first += step, step = Step) {
        if (first > 0)
            status(productData);
        const QList<std::shared_ptr<GWProductService>> stepRecords = records.records(first, step);
        // Connector-map rows are read once for the step's records and shared by their products.
        const ZVBRProductService::ConnectorMapIndex rows = ZVBRProductService::connectorMapIndex(run.context, stepRecords);
        std::vector<std::shared_ptr<ZVBRProductService>> products;
        products.reserve(stepRecords.size());
        for (const auto &record : stepRecords) {
            // A cancelled run returns without the final post, so no batch is marked finished.
            if (run.cancelled.load())
                return;
            if (auto product = ZVBRProductService::initWithProductService(record, rows))
                products.push_back(std::move(product));
        }
        if (stocked) {
            status("Determining stocked products...");
            std::erase_if(products, [&request](const std::shared_ptr<ZVBRProductService> &product) {
                return !keeps(request.kind, product->isInventoried(),
                              product->totalStockQuantity());
            });
        }
        // Sized after filtering so that index i matches products[i]; entries stay nullopt unless
        // the list is valued.
        std::vector<std::optional<Decimal>> buyPrices(products.size());
        if (valued) {
            status("Calculating buy prices in native currency...");
            for (size_t i = 0; i < products.size(); ++i) {
                if (run.cancelled.load())
                    return;
                buyPrices[i] = products[i]->buyPriceInDefaultCurrency();
            }
        }
        status(stocked ? "Obtaining stock quantities..." : "Calculating sale prices...");
        for (size_t i = 0; i < products.size(); ++i) {
            if (run.cancelled.load())
                return;
            batch.append(rowForProduct(*products[i], request, buyPrices[i]));
            // The first post comes at 50 rows; from then on, every batch waits for 1000.
            if (batch.size() >= limit) {
                run.post(QVariant::fromValue(batch), false);
                batch.clear();
                limit = BatchSize;
            }
        }
        // What the first step found shows while the next, larger one is read.
        if (first == 0 && !batch.isEmpty()) {
            run.post(QVariant::fromValue(batch), false);
            batch.clear();
            limit = BatchSize;
        }
    }
    // The last batch is always posted with finished set, even when it is empty.
    run.post(QVariant::fromValue(batch), true);
}
