#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "SqlStore.h"
#include "VolumeData.h"
#include "VolumeStock.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRProductListLoader.h"
#include "ZVBRProductService.h"
#include "ZVBRReorderRow.h"
#include "ZVBRSalesPendingStockOutlineModel.h"
#include "ZVBRWarehouse.h"

#include <QTimeZone>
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

TEST_F(VolumeStockStatementsTest, SalesPendingStockStoresNothingWhenFirstOpened)
{
    // Lines that never had stock moved read their document's warehouse; opening the screen on
    // them the first time must not write each one.
    const auto firstOpen = [this] {
        ZVBRObjectContextScope scope(&db->context());
        SqlStore &store = db->context().store();
        store.setCountsStatements(true);
        EXPECT_GE(ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt).size(), 10);
        const qint64 statements = store.statementCount();
        store.setCountsStatements(false);
        return statements;
    };
    addStock(10, QStringLiteral("Few"), 0);
    const qint64 forTen = firstOpen();
    addStock(990, QStringLiteral("Many"), 20);
    EXPECT_LE(firstOpen(), forTen + BatchAllowance);
    int pinned = 0;
    for (const auto &document : ZVBRDocument::allDocuments()) {
        for (const auto &line : document->lineItems())
            pinned += line->objectData().contains(QStringLiteral("warehouseID")) ? 1 : 0;
    }
    EXPECT_EQ(pinned, 0) << "lines given a warehouse by reading them";
}

} // namespace
