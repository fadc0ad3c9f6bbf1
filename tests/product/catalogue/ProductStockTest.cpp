/*
 * Checks how the product wrapper keeps stock: per-warehouse quantities stored under string
 * warehouse IDs, the inventoried flag that hides them, locations and thresholds, the stock alert,
 * and figures derived from document line items and stock adjustments. Each test starts from a
 * fixture that turns stock control on and saves a second warehouse next to the default one. Tests
 * attach line items of chosen document types to the same product through the fixture's helper,
 * then compare the wrapper's sums against hand-worked numbers. The last test reads the same data
 * from a worker thread through a child context.
 */
#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <QThread>

namespace {

class ProductStockTest : public ProductFixture
{
protected:
    void SetUp() override
    {
        // The base fixture must run first, since db and the stock-control switch used below come
        // from it.
        ProductFixture::SetUp();
        enableStockControl();
        product = wrap(db->product);
        first = ZVBRWarehouse::defaultWarehouse();
        // The StockAlert test deactivates this warehouse and treats it as warehouse "2" in its
        // cases.
        second = std::make_shared<ZVBRWarehouse>();
        second->setName(QStringLiteral("Second"));
        ASSERT_TRUE(second->saveChanges());
    }

    std::shared_ptr<GWLineItem> addLine(std::optional<unsigned> documentType, const char *units,
                                        const QVariantMap &data)
    {
        // Always targets db->product, so every line added in these tests counts toward the product
        // under test.
        return ProductFixture::addLine(db->product, documentType, units, data);
    }
    static QVariantMap values(std::initializer_list<std::pair<const char *, QVariant>> pairs)
    {
        // Builds line-item data from literal keys; a repeated key overwrites the earlier value, as
        // QMap::insert does.
        QVariantMap map;
        for (const auto &[key, value] : pairs)
            map.insert(QString::fromLatin1(key), value);
        return map;
    }

    std::shared_ptr<ZVBRProductService> product;
    std::shared_ptr<ZVBRWarehouse> first;
    std::shared_ptr<ZVBRWarehouse> second;
};

} // namespace

TEST_F(ProductStockTest, StoredStockPerWarehouse)
{
    product->setStockData({{"1", qint64(5)}, {"2", qint64(-2)}});
    // The total sums every warehouse, negatives included: 5 + (-2) = 3.
    EXPECT_EQ(product->totalStockQuantity(), D("3"));
    EXPECT_EQ(product->stockQuantityAtWarehouseID(qint64(1)), D("5"));
    // Lookups accept the warehouse ID as an integer or a string, matching the string keys in the
    // stock data.
    EXPECT_EQ(product->stockQuantityAtWarehouseID(QStringLiteral("2")), D("-2"));
    EXPECT_EQ(product->stockQuantityAtWarehouseID(qint64(3)), D("0"));

    // Removing from a warehouse with no entry starts from 0 and goes negative, 0 - 4 = -4, rather
    // than being refused.
    product->removeStockFromWarehouseID(qint64(3), D("4"));
    EXPECT_EQ(product->stockQuantityAtWarehouseID(qint64(3)), D("-4"));
    product->addStockToWarehouseID(qint64(1), D("2.5"));
    // A fresh wrapper over the same product sees 5 + 2.5 = 7.5, so the change lives on the
    // product, not in the wrapper.
    EXPECT_EQ(wrap(db->product)->stockQuantityAtWarehouseID(qint64(1)), D("7.5"));
}

TEST_F(ProductStockTest, NotInventoriedHidesStockWithoutDeletingIt)
{
    product->setStockData({{"1", qint64(5)}, {"2", qint64(1)}});
    // Turning inventory off hides stock from reads, but a write made meanwhile and the other
    // warehouse's entry are kept and reappear when it is turned back on.
    product->setIsInventoried(false);
    EXPECT_TRUE(product->stockData().isEmpty());
    EXPECT_EQ(product->totalStockQuantity(), D("0"));
    product->setStockForWarehouseID(qint64(1), D("9"));
    product->setIsInventoried(true);
    EXPECT_EQ(product->stockQuantityAtWarehouseID(qint64(1)), D("9"));
    EXPECT_EQ(product->stockQuantityAtWarehouseID(qint64(2)), D("1")) << "other warehouses kept";

    const struct
    {
        const char *name;
        bool stockControl;
        bool service;
    } cases[] = {{"stock control off", false, false}, {"service", true, true}};
    // With stock control off, or for a service, stock written in is never reported, the item
    // cannot be inventoried, and no alert is raised.
    for (const auto &c : cases) {
        enableStockControl(c.stockControl);
        auto wrapper = wrap(c.service ? db->service : db->product);
        wrapper->setStockData({{"1", qint64(5)}});
        EXPECT_FALSE(wrapper->canBeInventoried()) << c.name;
        EXPECT_FALSE(wrapper->isInventoried()) << c.name;
        EXPECT_TRUE(wrapper->stockData().isEmpty()) << c.name;
        EXPECT_FALSE(wrapper->hasStockAlert()) << c.name;
    }
}

TEST_F(ProductStockTest, LocationsAndThresholds)
{
    product->setWarehouseLocation(QStringLiteral("Aisle 3"), qint64(1));
    EXPECT_EQ(product->warehouseLocationForWarehouseID(qint64(1)), "Aisle 3");
    // A warehouse with no location gives a null string, not just an empty one.
    EXPECT_TRUE(product->warehouseLocationForWarehouseID(qint64(2)).isNull());
    product->setThresholdQuantity(D("10"), qint64(1));
    product->setThresholdQuantity(D("5"), qint64(2));
    // The total threshold is the sum of the per-warehouse ones, 10 + 5 = 15; clearing one with
    // nullopt drops it from the sum.
    EXPECT_EQ(product->thresholdQuantity(), D("15"));
    product->setThresholdQuantity(std::nullopt, qint64(2));
    EXPECT_FALSE(product->thresholdQuantityForWarehouseID(qint64(2)));
    EXPECT_EQ(product->thresholdQuantity(), D("10"));
}

TEST_F(ProductStockTest, StockAlert)
{
    second->setActive(false);
    ASSERT_TRUE(second->saveChanges());
    const struct
    {
        const char *name;
        QVariantMap thresholds;
        QVariantMap stock;
        bool alert;
    } cases[] = {
        {"no threshold at the other warehouse", {{"1", qint64(10)}}, {{"1", qint64(12)}, {"2", qint64(0)}}, false},
        {"total below the sum", {{"1", qint64(10)}, {"2", qint64(5)}}, {{"1", qint64(12)}, {"2", qint64(1)}}, true},
        {"active warehouse below", {{"1", qint64(10)}}, {{"1", qint64(9)}, {"2", qint64(50)}}, true},
        {"inactive warehouse below", {{"2", qint64(10)}}, {{"1", qint64(20)}, {"2", qint64(9)}}, false},
    };
    // A missing threshold means no check for that warehouse; an alert comes when the total falls
    // below the summed thresholds (13 < 10 + 5) or an active warehouse falls below its own (9 <
    // 10), while an inactive warehouse below its threshold (9 < 10, total 29) raises none.
    for (const auto &c : cases) {
        product->setWarehouseThresholdData(c.thresholds);
        product->setStockData(c.stock);
        EXPECT_EQ(product->hasStockAlert(), c.alert) << c.name;
    }
}

TEST_F(ProductStockTest, ReservedAndAvailable)
{
    product->setStockForWarehouseID(qint64(1), D("5"));
    // Three equal reservations on lines of document type 4, no document and type 2 give a total of
    // 3, so only one of them is counted.
    addLine(4u, "3", values({{"reservedQuantity", qint64(3)}, {"warehouseID", qint64(1)}}));
    addLine(std::nullopt, "3", values({{"reservedQuantity", qint64(3)}, {"warehouseID", qint64(1)}}));
    addLine(2u, "3", values({{"reservedQuantity", qint64(3)}, {"warehouseID", qint64(1)}}));
    EXPECT_EQ(product->totalReservedQuantity(), D("3"));
    EXPECT_EQ(product->reservedStockQuantityForWarehouseID(qint64(1)), D("3"));
    EXPECT_EQ(product->reservedStockQuantityForWarehouseID(qint64(2)), D("0"));
    // Available is stock minus reserved at that warehouse: 5 - 3 = 2.
    EXPECT_EQ(product->availableStockQuantityForWarehouseID(qint64(1)), D("2"));
    product->setIsInventoried(false);
    // A product that is not inventoried reports no reservations.
    EXPECT_EQ(product->totalReservedQuantity(), D("0"));
}

TEST_F(ProductStockTest, PendingSalesAndSupplierOrders)
{
    // Supplier-order lines are in buying units, each worth 12 stock units here.
    product->setUnitConversionValue(D("12"));
    addLine(2u, "4", values({{"fulfilledQuantity", qint64(1)}, {"warehouseID", qint64(1)}})); // 3 pending
    addLine(4u, "2", values({{"warehouseID", qint64(2)}}));                                    // 2 pending
    addLine(std::nullopt, "9", {});                                                            // no document
    addLine(1u, "9", {});                                                                      // a quote
    addLine(2u, "1", values({{"fulfilledQuantity", qint64(1)}}));                              // nothing pending
    addLine(5u, "2", values({{"warehouseID", qint64(1)}}));                                    // 2 buying units
    // Lines of types 2 and 4 count as sales, each contributing units minus fulfilled quantity, so
    // 3 + 2 = 5; fully fulfilled, quote and document-less lines drop out.
    EXPECT_EQ(product->pendingSalesLineItems().size(), 2);
    EXPECT_EQ(product->pendingSalesQuantity(), D("5"));
    EXPECT_EQ(product->pendingSalesQuantityForWarehouseID(qint64(1)), D("3"));
    EXPECT_EQ(product->pendingSalesLineItemsForWarehouseID(qint64(2)).size(), 1);
    // 2 buying units × 12 = 24, all at warehouse 1.
    EXPECT_EQ(product->pendingSupplierOrderQuantity(), D("24"));
    EXPECT_EQ(product->pendingSupplierOrderQuantityForWarehouseID(qint64(1)), D("24"));
    EXPECT_EQ(product->pendingSupplierOrderQuantityForWarehouseID(qint64(2)), D("0"));
}

TEST_F(ProductStockTest, CalculatedStockReplaysLinesAndAdjustments)
{
    // The calculated quantity is rebuilt from fulfilled lines and adjustments; no stored stock is
    // set in this test.
    addLine(2u, "3", values({{"fulfilledQuantity", qint64(3)}, {"warehouseID", qint64(1)}}));
    addLine(5u, "10", values({{"fulfilledQuantity", qint64(10)}, {"warehouseID", qint64(1)}}));
    addLine(4u, "7", values({{"fulfilledQuantity", qint64(7)}, {"warehouseID", qint64(1)}})); // not counted
    ZVBRStockAdjustment::createStockAdjustmentForProduct(product, first, 1, D("2"), QString());
    ZVBRStockAdjustment::createStockAdjustmentForProduct(product, first, 0, D("1"), QString());
    ZVBRStockAdjustment::createStockAdjustmentForProduct(product, second, 1, D("4"), QString());
    ZVBRStockAdjustment::createStockAdjustmentForProduct(product, first, 9, D("100"), QString());
    // Warehouse 1: -3 sold + 10 received = 7, then type 1 adds 2 and type 0 removes 1 for 8, while
    // the type 4 line and type 9 adjustment change nothing; adding the 4 at the second warehouse
    // gives the total of 12.
    EXPECT_EQ(product->calculatedStockQuantityAtWarehouseID(qint64(1)), D("8"));
    EXPECT_EQ(product->calculatedTotalStockQuantity(), D("12"));
    product->setIsInventoried(false);
    // Unlike stored stock, the calculated total stays visible when inventory is turned off.
    EXPECT_EQ(product->calculatedTotalStockQuantity(), D("12"));
}

TEST_F(ProductStockTest, StockKeys)
{
    product->setStockData({{"1", qint64(4)}});
    // These names are readable through the generic valueForKey lookup, with the total returned as
    // a Decimal.
    EXPECT_EQ(product->valueForKey(QStringLiteral("totalStockQuantity")).value<Decimal>(), D("4"));
    EXPECT_EQ(product->valueForKey(QStringLiteral("isInventoried")), true);
}

// A worker opens its own context and calls the queries with it; nothing touches the
// main thread's connection.
TEST_F(ProductStockTest, WorkerThreadReadsThroughItsOwnContext)
{
    product->setStockData({{"1", qint64(6)}});
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("50"));
    // Saved first so the worker's child context reads the rows from the store; the name is copied
    // here so the thread needs no main-thread object.
    ASSERT_TRUE(save());
    const QString productName = product->name();

    QString total, price, names;
    // The captured strings are written only on the worker and read after wait(), which orders
    // those writes before the reads.
    QThread *worker = QThread::create([&] {
        auto context = db->context().createChildContext();
        ASSERT_TRUE(context);
        for (const auto &p : ZVBRProductService::allProductServices(context.get())) {
            names += p->name() + QLatin1Char(';');
            if (p->name() == productName) {
                total = p->totalStockQuantity().toString();
                // Sale price is buy price plus markup: 10 × 1.5 = 15.
                price = p->salePrice().toString();
            }
        }
    });
    worker->start();
    worker->wait();
    // QThread::create leaves ownership with the caller, so it is deleted once it has finished.
    delete worker;
    EXPECT_EQ(total, "6");
    EXPECT_EQ(price, "15");
    EXPECT_TRUE(names.contains(productName));
}
