#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "SqlStore.h"
#include "VolumeData.h"
#include "VolumeStock.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPluginServices.h"
#include "ZVBRProductListLoader.h"
#include "ZVBRProductService.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVBRReorderRow.h"
#include "ZVBRSalesPendingStockOutlineModel.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
#include "ZVBRWarehouse.h"
#include "TestDeadline.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimeZone>
#include <QWidget>
#include <functional>

// The stock screens' reading costs about the same number of SQL statements for 10 and for
// 1,000 stocked products and pending documents: what they need per product or per document
// they read a batch of a thousand at a time (a few statements a batch). Their first rows
// wait for a few statements only, however long the catalogue: on a server each one is a
// round trip.

namespace {

class VolumeStockStatementsTest : public ProductScreensFixture
{
protected:
    static constexpr qsizetype BatchAllowance = 8;

    // `count` stocked products below their threshold, each on a pending invoice and on a
    // supplier order not yet received, dated from `first`.
    void addStock(int count, const QString &prefix, int firstDay)
    {
        QString error;
        const auto products
            = VolumeData::addStockedProducts(db->context(), count, prefix, 2, 10, db->organization, &error);
        ASSERT_EQ(products.size(), count) << error.toStdString();
        const QDateTime first = QDateTime(QDate(2030, 1, 1), QTime(9, 0), QTimeZone::utc()).addDays(firstDay);
        for (const unsigned type : {unsigned(ZVBRDocument::Invoice), unsigned(ZVBRDocument::SupplierOrder)}) {
            const auto documents = VolumeData::addDocuments(db->context(), nullptr, type, count, 0, first, &error);
            ASSERT_EQ(documents.size(), count) << error.toStdString();
            for (int i = 0; i < count; ++i) {
                auto line = ZVBRLineItem::createLineItemForDocument(documents.at(i), wrap(products.at(i)));
                ASSERT_TRUE(line);
                line->setUnits(D("3"));
            }
        }
        ASSERT_TRUE(save());
    }

    // The statements one drawing of a loaded list's first page sends, and the rows it shows.
    template<class List>
    std::pair<qint64, qsizetype> statementsToDraw()
    {
        auto list = std::make_shared<List>();
        QSignalSpy finished(list.get(), &List::loadFinished);
        list->view()->resize(900, 1400);
        list->view()->show();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        QCoreApplication::processEvents();
        SqlStore &store = db->context().store();
        store.setCountsStatements(true);
        list->view()->grab();
        const qint64 statements = store.statementCount();
        store.setCountsStatements(false);
        QCoreApplication::processEvents();
        return {statements, list->tableData().size()};
    }

    // The statements Sales Pending Stock sends to read its documents, as its worker does.
    qint64 statementsOfSalesPendingStock()
    {
        ZVBRObjectContextScope scope(&db->context());
        // A worker keeps the feature switches it read for a few seconds: read them before the
        // count, on a clock that stands still, so that neither count pays for them.
        const VolumeData::StillClock still;
        ZVBRPluginServices::isStockControlOn();
        SqlStore &store = db->context().store();
        store.setCountsStatements(true);
        EXPECT_GE(ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt).size(), 10);
        const qint64 statements = store.statementCount();
        store.setCountsStatements(false);
        return statements;
    }

    // Read as the lists' workers read: through a context of their own thread.
    qint64 statementsOf(const std::function<void()> &open)
    {
        ZVBRObjectContextScope scope(&db->context());
        return VolumeData::statementsOfSecondRun(db->context(), open);
    }

    // `firstRows` is called as the first rows are handed over.
    static ZVBRProductListRows listRows(DLPObjectContext &context, ZVBRProductListLoader::Kind kind,
                                        const std::function<void()> &firstRows = {})
    {
        const std::atomic<bool> cancelled{false};
        ZVBRProductListRows rows;
        ZVBRListWorker::Run run{context, cancelled, [&](const QVariant &payload, bool) {
                                    if (!payload.canConvert<ZVBRProductListRows>())
                                        return;
                                    const auto batch = payload.value<ZVBRProductListRows>();
                                    if (rows.isEmpty() && !batch.isEmpty() && firstRows)
                                        firstRows();
                                    rows += batch;
                                }};
        ZVBRProductListLoader::Request request;
        request.kind = kind;
        request.keyPaths = {QStringLiteral("idCode"), QStringLiteral("name")};
        ZVBRProductListLoader::read(run, request);
        return rows;
    }
};

TEST_F(VolumeStockStatementsTest, StockScreensSendTheSameStatementsForTenAndAThousandProducts)
{
    const std::atomic<bool> cancelled{false};
    const qint64 warehouseID = *first->warehouseID();
    struct Screen
    {
        const char *name;
        std::function<void()> open;
        qsizetype allowance = BatchAllowance; // statements the larger list may add
    };
    const QList<Screen> screens{
        {"stock quantities",
         [&] { ASSERT_GE(listRows(db->context(), ZVBRProductListLoader::Kind::StockQuantity).size(), 10); }},
        {"stock valuation",
         [&] { ASSERT_GE(listRows(db->context(), ZVBRProductListLoader::Kind::StockValuation).size(), 10); }},
        {"reorder list",
         [&] {
             ASSERT_GE(ZVBRReorderRow::rowsForProducts(db->context(), cancelled, std::nullopt, std::nullopt).size(), 10);
         }},
        {"reorder list of a warehouse and a supplier",
         [&] {
             ASSERT_GE(ZVBRReorderRow::rowsForProducts(db->context(), cancelled, warehouseID,
                                                       db->organization->primaryKey())
                           .size(),
                       10);
         }},
        {"sales pending stock",
         [&] { ASSERT_GE(ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt).size(), 10); }},
    };

    addStock(10, QStringLiteral("Few"), 0);
    QList<qint64> forTen;
    for (const Screen &screen : screens)
        forTen << statementsOf(screen.open);

    addStock(990, QStringLiteral("Many"), 20);
    for (qsizetype i = 0; i < screens.size(); ++i)
        EXPECT_LE(statementsOf(screens.at(i).open), forTen.at(i) + screens.at(i).allowance) << screens.at(i).name;
}

TEST_F(VolumeStockStatementsTest, TheFirstRowsOfAProductListWaitForTheSameStatementsForTenAndAThousandProducts)
{
    using Kind = ZVBRProductListLoader::Kind;
    // Statements sent until each list's first rows are handed over, read a second time as
    // the lists' workers would read (every product's data row made by then).
    const auto untilFirstRows = [&](Kind kind) {
        ZVBRObjectContextScope scope(&db->context());
        // What the lists keep for a few seconds (feature switches, the product data mapping)
        // must still be kept at the count, however long the first run took on a busy machine.
        const VolumeData::StillClock still;
        SqlStore &store = db->context().store();
        listRows(db->context(), kind);
        store.setCountsStatements(true);
        qint64 statements = -1;
        listRows(db->context(), kind, [&] { statements = store.statementCount(); });
        store.setCountsStatements(false);
        return statements;
    };
    struct Screen
    {
        const char *name;
        std::function<qint64()> count;
    };
    const QList<Screen> screens{
        {"stock quantities", [&] { return untilFirstRows(Kind::StockQuantity); }},
        {"stock valuation", [&] { return untilFirstRows(Kind::StockValuation); }},
        {"product summary", [&] { return untilFirstRows(Kind::ProductSummary); }},
    };
    addStock(10, QStringLiteral("Few"), 0);
    QList<qint64> forFew;
    for (const Screen &screen : screens) {
        forFew << screen.count();
        EXPECT_GT(forFew.last(), 0) << screen.name;
    }
    addStock(990, QStringLiteral("Many"), 20);
    for (qsizetype i = 0; i < screens.size(); ++i)
        EXPECT_LE(screens.at(i).count(), forFew.at(i) + 2) << screens.at(i).name;
}

TEST_F(VolumeStockStatementsTest, APageOfAProductListReadsItsSettingsOnceADrawingNotOnceAFigure)
{
    // Prices and values are formatted by the rounding and primary-currency settings: a page
    // of 10 rows and one of 50 (a full page) are drawn with the same statements.
    const auto addPricedProducts = [this](int count, const QString &prefix) {
        QString error;
        const auto products
            = VolumeData::addStockedProducts(db->context(), count, prefix, 2, 10, db->organization, &error);
        ASSERT_EQ(products.size(), count) << error.toStdString();
        for (const auto &record : products) {
            auto product = wrap(record);
            product->setBuyPrice(D("4.25"));
            product->setSalePrice(D("9.5"));
        }
        ASSERT_TRUE(save());
    };
    struct Screen
    {
        const char *name;
        std::function<std::pair<qint64, qsizetype>()> draw;
    };
    const QList<Screen> screens{
        {"stock valuation", [&] { return statementsToDraw<ZVBRStockValuationViewController>(); }},
        {"stock quantities", [&] { return statementsToDraw<ZVBRStockQuantityViewController>(); }},
        {"product summary", [&] { return statementsToDraw<ZVBRProductSummaryViewController>(); }},
    };
    addPricedProducts(10, QStringLiteral("Few"));
    QList<qint64> forFew;
    for (const Screen &screen : screens)
        forFew << screen.draw().first;
    addPricedProducts(100, QStringLiteral("Many"));
    // A drawing reads the two settings itself unless the read that built the page still holds
    // them, which depends on when the drawing comes: either drawing may read them.
    constexpr qint64 SettingsReads = 2;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const auto [statements, rows] = screens.at(i).draw();
        EXPECT_GE(rows, 50) << screens.at(i).name;
        EXPECT_LE(statements, forFew.at(i) + SettingsReads) << screens.at(i).name;
    }
}

TEST_F(VolumeStockStatementsTest, SalesPendingStockStoresNothingWhenFirstOpened)
{
    // Lines that never had stock moved read their document's warehouse; opening the screen on
    // them the first time must not write each one.
    const QString key = QStringLiteral("warehouseID");
    // As stored before documents and lines kept a warehouse of their own from the start.
    const auto forgetWarehouses = [&] {
        for (const auto &document : ZVBRDocument::allDocuments()) {
            QVariantMap data = zvbrJSONDictionaryForForeignID(*document->connectorMap());
            if (data.remove(key)) {
                ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*document->connectorMap(), data));
            }
            for (const auto &line : document->lineItems()) {
                if (!line->connectorMap())
                    continue; // a line without its data row stores no warehouse
                QVariantMap lineData = zvbrJSONDictionaryForForeignDatabase(*line->connectorMap());
                if (lineData.remove(key)) {
                    ASSERT_TRUE(
                        setZvbrJSONDictionaryForForeignDatabase(*line->connectorMap(), lineData));
                }
            }
        }
        ASSERT_TRUE(save());
    };
    addStock(10, QStringLiteral("Few"), 0);
    forgetWarehouses();
    const qint64 forTen = statementsOfSalesPendingStock();
    addStock(990, QStringLiteral("Many"), 20);
    forgetWarehouses();
    EXPECT_LE(statementsOfSalesPendingStock(), forTen + BatchAllowance);
    int pinned = 0;
    for (const auto &document : ZVBRDocument::allDocuments()) {
        pinned += document->objectData().contains(key) ? 1 : 0;
        for (const auto &line : document->lineItems())
            pinned += line->objectData().contains(key) ? 1 : 0;
    }
    EXPECT_EQ(pinned, 0) << "documents and lines given a warehouse by reading them";
}

TEST_F(VolumeStockStatementsTest, TheFirstRowsOfSalesPendingStockWaitForTheSameStatementsHoweverLongTheList)
{
    // The oldest pending documents are shown while the rest is read: what they wait for does
    // not grow with the newer pending ones, nor with the quotes the list never shows.
    const auto untilFirstRows = [&] {
        ZVBRObjectContextScope scope(&db->context());
        SqlStore &store = db->context().store();
        const VolumeData::StillClock still; // nothing kept for a few seconds runs out between the runs
        // A first reading may store what was missing (the jobs' warehouses), as a screen does once.
        ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt);
        store.setCountsStatements(true);
        qint64 statements = -1;
        ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt, nullptr,
                                                         [&](const ZVBRSalesPendingStockDocuments &) {
                                                             if (statements < 0)
                                                                 statements = store.statementCount();
                                                         });
        store.setCountsStatements(false);
        return statements;
    };
    addStock(30, QStringLiteral("Few"), 0);
    const qint64 forFew = untilFirstRows();
    EXPECT_GT(forFew, 0);
    addStock(990, QStringLiteral("Many"), 60);
    QString error;
    const QDateTime older = QDateTime(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc());
    ASSERT_EQ(VolumeData::addDocuments(db->context(), nullptr, ZVBRDocument::Quote, 3000, 0, older, &error).size(), 3000)
        << error.toStdString();
    EXPECT_LE(untilFirstRows(), forFew + 2);
}

TEST_F(VolumeStockStatementsTest, SalesPendingStockGivesTheJobsTheirWarehouseInOneWrite)
{
    // A line's availability asks its job for a warehouse, and a job that has none is given
    // the default one then: the screen opened on the pending invoices of 10 such jobs and of
    // 200 more sends the same statements.
    const auto addJobs = [this](int count, const QString &prefix, int firstDay) {
        QString error;
        const auto products
            = VolumeData::addStockedProducts(db->context(), 1, prefix, 2, 10, db->organization, &error);
        ASSERT_EQ(products.size(), 1) << error.toStdString();
        const QDateTime first = QDateTime(QDate(2030, 1, 1), QTime(9, 0), QTimeZone::utc()).addDays(firstDay);
        for (int i = 0; i < count; ++i) {
            auto job = db->context().create<GWOpportunity>(QStringLiteral("Opportunity"));
            job->setName(QStringLiteral("%1 job %2").arg(prefix).arg(i + 1));
            ASSERT_TRUE(save());
            const auto documents = VolumeData::addDocuments(db->context(), job, ZVBRDocument::Invoice, 1, 0,
                                                            first.addDays(i), &error);
            ASSERT_EQ(documents.size(), 1) << error.toStdString();
            auto line = ZVBRLineItem::createLineItemForDocument(documents.first(), wrap(products.first()));
            ASSERT_TRUE(line);
            line->setUnits(D("3"));
        }
        ASSERT_TRUE(save());
    };
    addJobs(10, QStringLiteral("Few"), 0);
    const qint64 forTen = statementsOfSalesPendingStock();
    addJobs(200, QStringLiteral("Many"), 20);
    // Past the first step of documents the next step's jobs are stored in one more write
    // (five statements: begin, read, read to change, write, commit), however many they are.
    constexpr qsizetype StepWrite = 5;
    EXPECT_LE(statementsOfSalesPendingStock(), forTen + BatchAllowance + StepWrite);
    // Every one of those jobs has its warehouse, as a first reading stores it.
    int jobs = 0;
    for (const auto &document : ZVBRDocument::allDocuments()) {
        const auto job = document->estimate()->opportunity();
        if (!job || !job->name().contains(QStringLiteral(" job ")))
            continue;
        ++jobs;
        EXPECT_TRUE(zvbrObjectData(*job).contains(QStringLiteral("warehouseID"))) << qPrintable(job->name());
    }
    EXPECT_EQ(jobs, 210);
}

} // namespace
