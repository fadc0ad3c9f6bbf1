/*
 * Checks stock adjustments, which are stored as ConnectorMap rows carrying their fields as JSON:
 * creation and its guards, read-back, filtered queries, refusal of rows from other sources,
 * default date and user, refresh and deletion. The fixture pins a fake clock to a time with
 * milliseconds so truncation shows, and saves a second warehouse for the filter tests. Creation
 * writes and saves the row itself; the tests then read it back by ID or through the list queries,
 * and count rows directly with rowCount.
 */
#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "FakeClock.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWProductService.h"
#include "GWUser.h"
#include "ReferenceDate.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <QTimeZone>

namespace {

class StockAdjustmentTest : public ProductFixture
{
protected:
    void SetUp() override
    {
        ProductFixture::SetUp();
        // The 750 ms part lets the read-back test show that seconds are cut.
        clock.set(QDateTime(QDate(2025, 6, 1), QTime(9, 30, 15, 750), Qt::UTC));
        product = wrap(db->product);
        warehouse = ZVBRWarehouse::defaultWarehouse();
        second = std::make_shared<ZVBRWarehouse>();
        second->setName(QStringLiteral("Second"));
        ASSERT_TRUE(second->saveChanges());
    }
    qint64 rowCount()
    {
        // Counts every ConnectorMap row tagged with the adjustment entity type, whatever app or
        // database wrote it.
        return db->context().resultCountForEntityNamed(QStringLiteral("ConnectorMap"),
                                                        QStringLiteral("foreignEntityType == 'ZVBRStockAdjustment'"));
    }

    FakeClock clock;
    std::shared_ptr<ZVBRProductService> product;
    std::shared_ptr<ZVBRWarehouse> warehouse;
    std::shared_ptr<ZVBRWarehouse> second;
};

} // namespace

TEST_F(StockAdjustmentTest, CreatedAdjustmentIsStoredAndReadBack)
{
    auto adjustment = ZVBRStockAdjustment::createStockAdjustmentForProduct(product, warehouse, 1, D("2.5"),
                                                                          QStringLiteral("Received Stock"));
    ASSERT_TRUE(adjustment);
    ASSERT_TRUE(adjustment->adjustmentID().isValid());
    // Creation saves at once and leaves nothing unsaved in the context.
    EXPECT_FALSE(db->context().hasChanges());
    // The fields live in the JSON of the row's foreign ID; the user recorded is the context's
    // current one.
    const QVariantMap json = zvbrJSONDictionaryForForeignID(*adjustment->cMap());
    EXPECT_EQ(json.value("productServiceID").toLongLong(), db->product->primaryKey());
    EXPECT_EQ(json.value("warehouseID").toLongLong(), 1);
    EXPECT_EQ(json.value("typeCode").toLongLong(), 1);
    EXPECT_EQ(json.value("quantity").value<Decimal>(), D("2.5"));
    EXPECT_EQ(json.value("reason").toString(), "Received Stock");
    EXPECT_EQ(json.value("adjustedByUserID").toLongLong(), db->user->primaryKey());
    EXPECT_EQ(adjustment->cMap()->foreignDatabase(), "ZVBR");

    auto reread = ZVBRStockAdjustment::stockAdjustmentWithID(adjustment->adjustmentID());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->quantity(), D("2.5"));
    EXPECT_EQ(reread->typeCode(), 1);
    EXPECT_EQ(reread->reason(), "Received Stock");
    // Fractions of a second are cut, not rounded.
    EXPECT_EQ(reread->adjustmentDate(), QDateTime(QDate(2025, 6, 1), QTime(9, 30, 15), Qt::UTC));
    EXPECT_EQ(reread->adjustedBy(), db->user);
    // Product stock is not touched by an adjustment.
    EXPECT_FALSE(product->objectData().contains("stockData"));
}

TEST_F(StockAdjustmentTest, CreationNeedsProductWarehouseAndPositiveQuantity)
{
    const struct
    {
        const char *name;
        bool withProduct;
        bool withWarehouse;
        const char *quantity;
    } cases[] = {
        {"zero", true, true, "0"},
        {"negative", true, true, "-1"},
        {"no product", false, true, "1"},
        {"no warehouse", true, false, "1"},
    };
    // Each invalid input returns null, and none writes a row, as the count after the loop shows.
    for (const auto &c : cases) {
        EXPECT_FALSE(ZVBRStockAdjustment::createStockAdjustmentForProduct(
            c.withProduct ? product : nullptr, c.withWarehouse ? warehouse : nullptr, 0, D(c.quantity), QString()))
            << c.name;
    }
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(StockAdjustmentTest, QueriesFilterByProductAndWarehouse)
{
    auto other = wrap(db->service);
    ZVBRStockAdjustment::createStockAdjustmentForProduct(product, warehouse, 1, D("1"), QString());
    ZVBRStockAdjustment::createStockAdjustmentForProduct(product, second, 0, D("2"), QString());
    ZVBRStockAdjustment::createStockAdjustmentForProduct(other, warehouse, 7, D("3"), QString());
    EXPECT_EQ(ZVBRStockAdjustment::allStockAdjustments().size(), 3);
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(product).size(), 2);
    const auto atSecond = ZVBRStockAdjustment::stockAdjustmentsForProduct(product, second);
    ASSERT_EQ(atSecond.size(), 1);
    EXPECT_EQ(atSecond.first()->quantity(), D("2"));
    // A null warehouse filter gives nothing rather than acting as no filter, and a null product
    // likewise.
    EXPECT_TRUE(ZVBRStockAdjustment::stockAdjustmentsForProduct(product, nullptr).isEmpty());
    EXPECT_TRUE(ZVBRStockAdjustment::stockAdjustmentsForProduct(nullptr).isEmpty());
    // Other type codes are kept and listed.
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(other).first()->typeCode(), 7);
}

TEST_F(StockAdjustmentTest, RowsOfOtherKindsAreRefused)
{
    auto foreign = db->context().create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    foreign->setForeignAppName(QStringLiteral("Other"));
    foreign->setForeignDatabase(QStringLiteral("Other"));
    foreign->setForeignEntityType(QStringLiteral("ZVBRStockAdjustment"));
    foreign->setForeignID(QStringLiteral("{\"quantity\":1}"));
    ASSERT_TRUE(save());
    // A row with the adjustment entity type but another app and database is refused whether built
    // directly with no data given or looked up by ID.
    EXPECT_FALSE(ZVBRStockAdjustment::initWithObjectData(std::nullopt, foreign));
    EXPECT_FALSE(ZVBRStockAdjustment::stockAdjustmentWithID(foreign->connectorMapID()));
    // A row of another kind, here the estimate's, is also refused by ID.
    EXPECT_FALSE(ZVBRStockAdjustment::stockAdjustmentWithID(db->estimateData->connectorMapID()));
    EXPECT_TRUE(ZVBRStockAdjustment::allStockAdjustments().isEmpty());
}

TEST_F(StockAdjustmentTest, AnIDWithNoRowGivesABareAdjustmentWithoutDateOrUser)
{
    // An ID with no row at all still yields an object, unlike the refused rows above, which yield
    // null.
    auto bare = ZVBRStockAdjustment::stockAdjustmentWithID(qint64(987654));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->productServiceID());
    EXPECT_FALSE(bare->cMap());
    EXPECT_FALSE(bare->adjustmentDate().isValid());
    EXPECT_FALSE(bare->adjustedBy());
}

TEST_F(StockAdjustmentTest, ZeroDateReadsAsTheMomentOfLoading)
{
    // No row is passed, so every field comes from the map alone.
    auto adjustment = ZVBRStockAdjustment::initWithObjectData(
        QVariantMap{{"quantity", qint64(1)}, {"adjustmentDateReference", qint64(0)}}, nullptr);
    ASSERT_TRUE(adjustment);
    // A date reference of 0 reads as the fake clock's current time, and with no row the user falls
    // back to the context's current user.
    EXPECT_EQ(adjustment->adjustmentDate(), clock.now());
    EXPECT_EQ(adjustment->adjustedBy(), db->user);
}

TEST_F(StockAdjustmentTest, AnotherUserStillSeesWhoMadeIt)
{
    auto adjustment = ZVBRStockAdjustment::createStockAdjustmentForProduct(product, warehouse, 0, D("1"),
                                                                          QStringLiteral("Write off"));
    auto otherUser = db->context().create<GWUser>(QStringLiteral("User"));
    // The new user is saved before it becomes current; the reread still reports the user recorded
    // in the row.
    ASSERT_TRUE(save());
    db->context().setUser(otherUser);
    auto reread = ZVBRStockAdjustment::stockAdjustmentWithID(adjustment->adjustmentID());
    EXPECT_EQ(reread->adjustedBy(), db->user);
}

TEST_F(StockAdjustmentTest, RefreshKeepsDateAndUserTheDictionaryLacks)
{
    auto adjustment = ZVBRStockAdjustment::createStockAdjustmentForProduct(product, warehouse, 0, D("1"), QString());
    const QDateTime date = adjustment->adjustmentDate();
    // The map has no date or user keys, so those keep their earlier values while quantity and type
    // change.
    adjustment->refreshWithObjectData({{"quantity", qint64(4)}, {"typeCode", qint64(1)}});
    EXPECT_EQ(adjustment->quantity(), D("4"));
    EXPECT_EQ(adjustment->adjustmentDate(), date);
    EXPECT_EQ(adjustment->adjustedBy(), db->user);
}

TEST_F(StockAdjustmentTest, DeleteRemovesTheRowOnly)
{
    auto adjustment = ZVBRStockAdjustment::createStockAdjustmentForProduct(product, warehouse, 1, D("1"), QString());
    // Deleting removes the row from the store and from the list query.
    ASSERT_TRUE(adjustment->deleteAdjustment());
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(ZVBRStockAdjustment::allStockAdjustments().isEmpty());
}
