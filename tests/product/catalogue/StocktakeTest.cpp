/*
 * Checks stocktakes: sheets that snapshot each inventoried product's stock at one warehouse, take
 * counted quantities, and on finalising book a stock adjustment for each counted difference and
 * apply it to stored stock. The fixture pins a fake clock with milliseconds, turns stock control
 * on and saves two products with stock at warehouse 1. A stocktake is built unsaved and gets its
 * ID on saving; finalising marks it inactive, records date and user, and blocks deletion and a
 * repeat finalise.
 */
#include "ProductFixture.h"

#include "FakeClock.h"
#include "GWProductService.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "DLPObjectContext.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRStocktake.h"
#include "ZVBRWarehouse.h"

namespace {

class StocktakeTest : public ProductFixture
{
protected:
    void SetUp() override
    {
        ProductFixture::SetUp();
        // The 400 ms part shows that stocktake dates are cut to whole seconds.
        clock.set(QDateTime(QDate(2025, 7, 1), QTime(8, 0, 0, 400), Qt::UTC));
        enableStockControl();
        warehouse = ZVBRWarehouse::defaultWarehouse();
        widget = makeProduct(QStringLiteral("Widget"));
        gadget = makeProduct(QStringLiteral("Gadget"));
        widget->setStockForWarehouseID(qint64(1), D("10"));
        gadget->setStockForWarehouseID(qint64(1), D("4"));
        ASSERT_TRUE(save());
    }
    QVariantMap entry(const ZVBRStocktake &stocktake, const ZVBRProductService &product) const
    {
        // Sheet entries are keyed by the product's ID as a string; a missing product gives an
        // empty map.
        return stocktake.stocktakeData().value(product.productServiceID().toString()).toMap();
    }
    std::shared_ptr<ZVBRProductService> reread(const std::shared_ptr<ZVBRProductService> &product)
    {
        // Wraps the underlying product again so checks read what finalising stored.
        return wrap(product->productService());
    }

    FakeClock clock;
    std::shared_ptr<ZVBRWarehouse> warehouse;
    std::shared_ptr<ZVBRProductService> widget;
    std::shared_ptr<ZVBRProductService> gadget;
};

} // namespace

TEST_F(StocktakeTest, IDsStartAtZeroAndFollowTheHighest)
{
    // With no stocktakes the next ID is 0.
    EXPECT_EQ(ZVBRStocktake::nextStocktakeID(), 0);
    auto first = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(first->saveChanges());
    EXPECT_EQ(first->stocktakeID(), 0);
    auto second = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(2));
    ASSERT_TRUE(second->saveChanges());
    EXPECT_EQ(second->stocktakeID(), 1);
    ASSERT_TRUE(first->deleteStocktake());
    // Deleting a saved stocktake clears its ID.
    EXPECT_FALSE(first->stocktakeID());
    auto third = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(third->saveChanges());
    // IDs follow the highest remaining one, 1 + 1 = 2, so the deleted 0 is not reused.
    EXPECT_EQ(third->stocktakeID(), 2);
    EXPECT_EQ(ZVBRStocktake::stocktakeWithStocktakeID(qint64(1))->warehouseID(), 2);
}

TEST_F(StocktakeTest, SheetSnapshotsInventoriedProductsAndKeepsCounts)
{
    auto service = wrap(db->service);
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    EXPECT_EQ(entry(*stocktake, *widget).value("snapshot").value<Decimal>(), D("10"));
    EXPECT_EQ(entry(*stocktake, *widget).value("productServiceID"), widget->productServiceID());
    // The service is not inventoried, so it gets no entry.
    EXPECT_TRUE(entry(*stocktake, *service).isEmpty());
    EXPECT_EQ(stocktake->createDate(), QDateTime(QDate(2025, 7, 1), QTime(8, 0), Qt::UTC));
    EXPECT_FALSE(stocktake->stocktakeID()) << "not saved until the screen saves it";

    stocktake->setCountedQuantity(widget->productServiceID(), D("8"));
    widget->setStockForWarehouseID(qint64(1), D("12"));
    // Rebuilding the sheet takes the new stock, 12, as snapshot but keeps the counted 8.
    stocktake->createInitialStocktakeData();
    EXPECT_EQ(entry(*stocktake, *widget).value("snapshot").value<Decimal>(), D("12"));
    EXPECT_EQ(decimalFromVariant(entry(*stocktake, *widget).value("counted")), D("8"));
}

TEST_F(StocktakeTest, FinalisingAdjustsByCountMinusSnapshot)
{
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(stocktake->saveChanges());
    stocktake->setCountedQuantity(widget->productServiceID(), D("7")); // 3 short
    stocktake->setCountedQuantity(gadget->productServiceID(), D("4")); // as expected
    // A sale booked meanwhile stays in the stored stock.
    widget->removeStockFromWarehouseID(qint64(1), D("1"));
    clock.advanceSeconds(60);
    // Each difference is counted minus snapshot: widget 7 - 10 = -3 becomes one StockOut of 3,
    // gadget 4 - 4 = 0 books nothing.
    ASSERT_TRUE(stocktake->finaliseStocktake());

    const auto adjustments = ZVBRStockAdjustment::allStockAdjustments();
    ASSERT_EQ(adjustments.size(), 1);
    EXPECT_EQ(adjustments.first()->typeCode(), ZVBRStockAdjustment::StockOut);
    EXPECT_EQ(adjustments.first()->quantity(), D("3"));
    EXPECT_EQ(adjustments.first()->reason(), "Stocktake");
    EXPECT_EQ(adjustments.first()->warehouseID(), 1);
    // The adjustment applies to current stored stock instead of replacing it with the count: 9 - 3
    // = 6, so the sale after the snapshot is kept.
    EXPECT_EQ(reread(widget)->stockQuantityAtWarehouseID(qint64(1)), D("6"));
    EXPECT_EQ(reread(gadget)->stockQuantityAtWarehouseID(qint64(1)), D("4"));
    EXPECT_FALSE(db->context().hasChanges()) << "stock saved with the adjustments";

    auto stored = ZVBRStocktake::stocktakeWithStocktakeID(*stocktake->stocktakeID());
    EXPECT_FALSE(stored->active());
    // 8:00:00.400 plus 60 s, cut to the second, gives 8:01.
    EXPECT_EQ(stored->finalisedDate(), QDateTime(QDate(2025, 7, 1), QTime(8, 1), Qt::UTC));
    EXPECT_EQ(stored->finalisedByUserID(), db->user->primaryKey());
    // A finalised stocktake can no longer be deleted.
    EXPECT_FALSE(stored->deleteStocktake());
    EXPECT_FALSE(stored->finaliseStocktake()) << "a second finalising books nothing twice";
    EXPECT_EQ(ZVBRStockAdjustment::allStockAdjustments().size(), 1);
}

TEST_F(StocktakeTest, SurplusAddsStockAndUncountedProductsAreLeftAlone)
{
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    stocktake->setCountedQuantity(gadget->productServiceID(), D("6.5"));
    widget->setStockForWarehouseID(qint64(1), D("100"));
    // An unsaved stocktake can be finalised; the uncounted widget stays at 100.
    ASSERT_TRUE(stocktake->finaliseStocktake());
    EXPECT_EQ(reread(gadget)->stockQuantityAtWarehouseID(qint64(1)), D("6.5"));
    EXPECT_EQ(reread(widget)->stockQuantityAtWarehouseID(qint64(1)), D("100"));
    const auto adjustments = ZVBRStockAdjustment::allStockAdjustments();
    ASSERT_EQ(adjustments.size(), 1);
    EXPECT_EQ(adjustments.first()->typeCode(), ZVBRStockAdjustment::StockIn);
    // 6.5 - 4 = 2.5 surplus books a StockIn.
    EXPECT_EQ(adjustments.first()->quantity(), D("2.5"));
}

TEST_F(StocktakeTest, ListsOldestFirstAndFindsTheActiveOneOfAWarehouse)
{
    auto later = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    // Moved two days ahead so it sorts last although it was created first.
    later->setCreateDate(clock.now().addDays(2));
    ASSERT_TRUE(later->saveChanges());
    auto earlier = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(earlier->saveChanges());
    auto other = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(2));
    ASSERT_TRUE(other->saveChanges());
    const auto all = ZVBRStocktake::allStocktakes();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.first()->stocktakeID(), earlier->stocktakeID());
    EXPECT_EQ(all.last()->stocktakeID(), later->stocktakeID());
    // For a warehouse, the active stocktake returned is the oldest by create date; once that is
    // finalised, the next one is returned.
    EXPECT_EQ(ZVBRStocktake::activeStocktakeForWarehouseID(qint64(1))->stocktakeID(), earlier->stocktakeID());
    ASSERT_TRUE(earlier->finaliseStocktake());
    EXPECT_EQ(ZVBRStocktake::activeStocktakeForWarehouseID(qint64(1))->stocktakeID(), later->stocktakeID());
    EXPECT_EQ(ZVBRStocktake::activeStocktakes().size(), 2);
    EXPECT_FALSE(ZVBRStocktake::activeStocktakeForWarehouseID(qint64(9)));
}

TEST_F(StocktakeTest, UnsavedStocktakeCannotBeDeleted)
{
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    EXPECT_FALSE(stocktake->deleteStocktake());
    // warehouse() resolves the stored ID even before the stocktake is saved.
    EXPECT_EQ(stocktake->warehouse()->name(), "Default Warehouse");
}
