// The catalogue lists and the product import at the size of a real catalogue: 20,000
// products (stocked, with stock at two warehouses and thresholds) and 200,000 document lines
// on 2,000 quotes, in an SQLite database in memory. VENDAMO_BENCH_PERCENT (1-100) scales
// every count down for a quick look.
//   - first page: from the start of a list's load to its first batch (the rows of page one);
//   - whole list: to the last batch;
//   - import: 10,000 and 100,000 CSV records read from a file creating products, then the same
//     records updating them by their unique key, in the import screen's slices; on SQLite in
//     memory, and on PostgreSQL when VENDAMO_BENCH_DATABASE_URL names a database to empty.

#include "BenchStores.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "GWUser.h"
#include "NSArray+CHCSVAdditions.h"
#include "ZVBRCSVOrderedDictionary.h"
#include "ZVBRClassRegistration.h"
#include "ZVBRProductImporter.h"
#include "ZVBRProductListLoader.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceContext.h"
#include "ZVDayliteBidrell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <optional>

namespace {

int scaled(int count)
{
    bool ok = false;
    const int percent = qEnvironmentVariableIntValue("VENDAMO_BENCH_PERCENT", &ok);
    return ok && percent > 0 && percent < 100 ? std::max(1, count * percent / 100) : count;
}
const int ProductCount = scaled(20000);
const int QuoteCount = scaled(2000);
constexpr int LinesPerQuote = 100;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "vendamo_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QString bundlePath()
{
    return BenchStores::pluginBundlePath();
}

// A signed-in database with stock control on; `products` stocked products when asked.
struct CatalogueWorld
{
    // In `opened` when given (a new, empty database), else in an SQLite database in memory.
    explicit CatalogueWorld(int products, std::unique_ptr<DLPObjectContext> opened = nullptr)
    {
        ensureApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        context = opened ? std::move(opened) : DLPObjectContext::open(QStringLiteral("sqlite::memory:"));
        auto contact = context->create<GWContact>(QStringLiteral("Contact"));
        contact->setFirstName(QStringLiteral("Ada"));
        auto user = context->create<GWUser>(QStringLiteral("User"));
        user->setName(QStringLiteral("Ada Admin"));
        user->setLoginName(QStringLiteral("ada"));
        user->setIsAdmin(true);
        user->setContact(contact);
        context->setUser(user);
        (void)context->saveChanges();
        zvbrRegisterClasses(bundlePath());
        plugin = std::make_unique<ZVDayliteBidrell>();
        plugin->setObjectContext(context.get());
        plugin->setSupplierOrdersEnabled(true);
        plugin->setStockControlEnabled(true);
        if (!plugin->stockControlEnabled())
            qFatal("stock control could not be switched on");
        if (products > 0)
            fill(products);
    }
    ~CatalogueWorld()
    {
        plugin->setObjectContext(nullptr);
        plugin.reset();
        context.reset();
    }

    void fill(int count)
    {
        QList<std::shared_ptr<GWProductService>> records;
        for (int i = 0; i < count; ++i) {
            auto record = context->create<GWProductService>(QStringLiteral("ProductService"));
            record->setName(QStringLiteral("Product %1").arg((i * 7919) % count, 5, 10, QLatin1Char('0')));
            record->setIdCode(QStringLiteral("P-%1").arg(i));
            record->setTypeCode(2);
            records.append(record);
        }
        (void)context->saveChanges();
        // The product-ID map is written once for the catalogue, as an import does.
        std::optional<ZVBRProductServiceContext::MappingBatch> mapping(std::in_place, *context);
        for (int i = 0; i < count; ++i) {
            auto product = ZVBRProductService::initWithProductService(records.at(i));
            product->setIsInventoried(true);
            product->setStockForWarehouseID(qint64(1), Decimal(i % 17));
            product->setStockForWarehouseID(qint64(2), Decimal(i % 5));
            product->setThresholdQuantity(Decimal(5), qint64(1));
            product->setBuyPrice(Decimal(10 + i % 90));
            if (i % 1000 == 999)
                (void)context->saveChanges();
        }
        (void)context->saveChanges();
        mapping.reset();
        for (int q = 0; q < QuoteCount; ++q) {
            auto quote = context->create<GWEstimate>(QStringLiteral("Estimate"));
            quote->setName(QStringLiteral("Quote %1").arg(q));
            for (int l = 0; l < LinesPerQuote; ++l) {
                auto line = context->create<GWLineItem>(QStringLiteral("LineItem"));
                line->setEstimate(quote);
                line->setProductServiceID(records.at((q * LinesPerQuote + l) % count)->primaryKey());
                line->setName(QStringLiteral("Line"));
                line->setUnits(Decimal(1));
            }
            if (q % 100 == 99)
                (void)context->saveChanges();
        }
        (void)context->saveChanges();
    }

    std::unique_ptr<DLPObjectContext> context;
    std::unique_ptr<ZVDayliteBidrell> plugin;
};

CatalogueWorld &catalogue()
{
    static CatalogueWorld world(ProductCount);
    return world;
}

// One load of a list; the first batch's and the last batch's time as counters.
void BM_ListLoad(benchmark::State &state)
{
    CatalogueWorld &world = catalogue();
    const auto kind = ZVBRProductListLoader::Kind(state.range(0));
    double firstPage = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        ZVBRProductListLoader loader;
        ZVBRProductListLoader::Request request;
        request.kind = kind;
        request.keyPaths = {QStringLiteral("idCode"), QStringLiteral("name"), QStringLiteral("sellingUnit")};
        request.currencyCode = QStringLiteral("AUD");
        QEventLoop loop;
        QElapsedTimer timer;
        bool first = true;
        rows = 0;
        QObject::connect(&loader, &ZVBRProductListLoader::rowsLoaded, &loop,
                         [&](quint64, const ZVBRProductListRows &batch, bool finished) {
                             if (first) {
                                 firstPage = timer.nsecsElapsed() / 1e9;
                                 first = false;
                             }
                             rows += batch.size();
                             if (finished)
                                 loop.quit();
                         });
        timer.start();
        loader.start(world.context.get(), request);
        loop.exec();
    }
    state.counters["first_page_s"] = firstPage;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListLoad)
    ->Arg(int(ZVBRProductListLoader::Kind::StockQuantity))
    ->Arg(int(ZVBRProductListLoader::Kind::StockValuation))
    ->Arg(int(ZVBRProductListLoader::Kind::ProductSummary))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The import's CSV file: a header and `count` records, read back through the reader the
// import screen uses. One record in a thousand has a price that is not a number, so the
// per-record report has lines to carry.
QVariantList importRecords(const QString &namePrefix, int count)
{
    QByteArray text = "SKU,Name,Cost,Price,Stocked\n";
    for (int i = 0; i < count; ++i) {
        text += "SKU-" + QByteArray::number(i) + ',' + namePrefix.toUtf8() + ' ' + QByteArray::number(i) + ','
            + QByteArray::number(i % 300) + ".25," + (i % 1000 == 999 ? QByteArray("n/a") : QByteArray::number(i % 500) + ".99")
            + ",Y\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("products.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the import file");
    file.close();
    const ZVBRCSVReadResult read = zvbrReadContentsOfDelimitedURL(
        QUrl::fromLocalFile(path), ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields, u',');
    if (read.error || read.records.size() != count)
        qFatal("the import file did not read back");
    return read.records;
}

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// The records imported as the import screen does: slices of 200, the window kept live between.
ZVBRProductImporter::Result importInSlices(ZVBRProductImporter &importer, const QVariantList &records)
{
    constexpr int SliceSize = 200;
    ZVBRProductImporter::Result result;
    for (int from = 0; from < records.size(); from += SliceSize)
        importer.importRecords(records, from, from + SliceSize, result);
    importer.finishRun();
    return result;
}

// `range(0)` records creating products, then the same records updating them by SKU, on the
// store `range(1)` (0 SQLite in memory, 1 the PostgreSQL database of VENDAMO_BENCH_DATABASE_URL), each
// timed on its own (create_s, update_s) beside the file's read (read_s). The same in the CPU
// time of the thread (create_cpu_s, update_cpu_s), which a busy machine disturbs far less.
void BM_ImportCreateThenUpdate(benchmark::State &state)
{
    const int count = scaled(int(state.range(0)));
    const QStringList columns {QStringLiteral("SKU"), QStringLiteral("Name"), QStringLiteral("Cost"),
                               QStringLiteral("Price"), QStringLiteral("Stocked")};
    const int badPrices = count / 1000;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = BenchStores::openEmpty(BenchStores::Store(state.range(1)), state);
        if (!opened)
            return;
        CatalogueWorld world(0, std::move(opened));
        ZVBRProductImporter importer;
        importer.setSourceKeys(columns);
        importer.setMappingValue(0, QStringLiteral("attributeIndex"), ZVBRProductImporter::indexOfAttributeKey("sku"));
        importer.setMappingValue(0, QStringLiteral("isUniqueKey"), 1);
        importer.setMappingValue(1, QStringLiteral("attributeIndex"), ZVBRProductImporter::indexOfAttributeKey("name"));
        importer.setMappingValue(2, QStringLiteral("attributeIndex"), ZVBRProductImporter::indexOfAttributeKey("buyPrice"));
        importer.setMappingValue(3, QStringLiteral("attributeIndex"), ZVBRProductImporter::indexOfAttributeKey("salePrice"));
        importer.setMappingValue(4, QStringLiteral("attributeIndex"),
                                 ZVBRProductImporter::indexOfAttributeKey("isInventoried"));
        QElapsedTimer timer;
        timer.start();
        const QVariantList created = importRecords(QStringLiteral("Imported"), count);
        state.counters["read_s"] = timer.nsecsElapsed() / 1e9;
        const QVariantList updated = importRecords(QStringLiteral("Renamed"), count);
        state.ResumeTiming();
        timer.restart();
        double cpuStart = threadSeconds();
        const auto first = importInSlices(importer, created);
        state.counters["create_s"] = timer.nsecsElapsed() / 1e9;
        state.counters["create_cpu_s"] = threadSeconds() - cpuStart;
        timer.restart();
        cpuStart = threadSeconds();
        ZVBRProductImporter again; // a new session: its look-up reads what now exists
        again.setSourceKeys(columns);
        again.applyMappingObject(importer.mappingObject(), nullptr);
        const auto second = importInSlices(again, updated);
        state.counters["update_s"] = timer.nsecsElapsed() / 1e9;
        state.counters["update_cpu_s"] = threadSeconds() - cpuStart;
        state.PauseTiming();
        state.counters["created"] = first.created;
        state.counters["updated"] = second.updated;
        state.counters["reported"] = double(first.problems.size() + second.problems.size());
        if (first.created != count - badPrices || second.updated != count - badPrices
            || first.problems.size() != badPrices || second.problems.size() != badPrices) {
            state.SkipWithError("the import did not take every good record and report every bad one");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportCreateThenUpdate)
    ->ArgsProduct({{10000, 100000}, {int(BenchStores::Store::SQLite), int(BenchStores::Store::PostgreSQL)}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
