// Two users at the stocktake screens of one database, each in a process of their own: one
// finalises while the other still has the stocktake open in its list and its count sheet.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "Decimal.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRStocktake.h"
#include "ZVBRStocktakeEditViewController.h"
#include "ZVBRStocktakeSelectionViewController.h"
#include "ZVBRStocktakeSheetModel.h"
#include "ZVBRWarehouse.h"

namespace {

using SharedStocktake = SharedDatabaseFixture;

// The list as a user has it open, its count sheets kept instead of opened in windows.
struct OpenList
{
    std::shared_ptr<ZVBRStocktakeSelectionViewController> controller
        = std::make_shared<ZVBRStocktakeSelectionViewController>();
    QList<std::shared_ptr<ZVBRStocktakeEditViewController>> sheets;

    OpenList()
    {
        controller->setSheetPresenter([this](std::shared_ptr<ZVBRStocktakeEditViewController> sheet,
                                             std::function<void(qint64)>) {
            sheet->view();
            sheets.append(sheet);
        });
        controller->view();
    }
    // The count sheet of the first stocktake listed, as a double click opens it.
    std::shared_ptr<ZVBRStocktakeEditViewController> openFirst()
    {
        controller->selectRow(0);
        controller->doubleClick();
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
};

bool count(ZVBRStocktakeEditViewController &sheet, const QVariant &productID, const QString &text)
{
    auto *model = sheet.sheetModel();
    const auto &products = model->products();
    for (int row = 0; row < products.size(); ++row) {
        if (products.at(row)->productServiceID() == productID)
            return model->setData(
                model->index(row, model->columnWithIdentifier(QStringLiteral("counted"))), text);
    }
    return false;
}

} // namespace

// A counts 7 of 10 and finalises; B's list and sheet, read before that, are stale: B's save,
// finalising and deleting are each refused with the reason, and the 3 are written off once.
TEST_F(SharedStocktake, ACopyOpenedBeforeAnotherUserFinalisedChangesNothing)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QVariant productID = UserProcesses::arguments().value(0).toLongLong();
        OpenList list;
        ASSERT_EQ(list.controller->tableData().size(), 1);
        auto sheet = list.openFirst();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(count(*sheet, productID, QStringLiteral("7")));
        if (UserProcesses::userIndex() == 0) {
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("opened")));
            sheet->finishStocktakeAction();
            EXPECT_TRUE(sheet->stocktake()->isFinalised());
            EXPECT_TRUE(me.alerts().isEmpty()) << me.alerts().join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("finalised")));
            return;
        }
        OpenList older; // a second window of the list, read before A finalised too
        ASSERT_EQ(older.controller->tableData().size(), 1);
        ASSERT_TRUE(UserProcesses::meet(QStringLiteral("opened")));
        ASSERT_TRUE(UserProcesses::meet(QStringLiteral("finalised")));

        const QString finalised = QString::fromLatin1(ZVBRStocktake::FinalisedSinceOpenedReason);
        sheet->saveAndCloseButtonAction();
        EXPECT_EQ(me.alertsContaining(finalised), 1) << "save";
        sheet->finishStocktakeAction();
        EXPECT_EQ(me.alertsContaining(finalised), 2) << "finalise";

        older.controller->selectRow(0);
        older.controller->tableControlAction(1);
        EXPECT_EQ(me.alertsContaining(QString::fromLatin1(
                      ZVBRStocktake::FinalisedCannotBeDeletedReason)),
                  1)
            << "delete";
        return;
    }
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const auto warehouse = ZVBRWarehouse::defaultWarehouse();
    ASSERT_TRUE(warehouse && warehouse->warehouseID());
    const QVariant warehouseID = *warehouse->warehouseID();
    auto made = db->context().create<GWProductService>(QStringLiteral("ProductService"));
    made->setName(QStringLiteral("Widget"));
    made->setTypeCode(2); // a product, not a service
    ASSERT_TRUE(save());
    auto product = ZVBRProductService::initWithProductService(made);
    ASSERT_TRUE(product);
    product->setIsInventoried(true);
    product->setStockForWarehouseID(warehouseID, Decimal(10));
    ASSERT_TRUE(save());
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(warehouseID);
    ASSERT_TRUE(stocktake->saveChanges());
    ASSERT_TRUE(stocktake->stocktakeData().contains(product->productServiceID().toString()));

    ASSERT_EQ(UserProcesses::run(2, db->storeUrl(), {product->productServiceID().toString()})
                  .failed,
              0);

    const auto stored = ZVBRStocktake::allStocktakes();
    ASSERT_EQ(stored.size(), 1) << "the finalised stocktake is kept";
    EXPECT_TRUE(stored.first()->isFinalised());
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(product).size(), 1);
    EXPECT_EQ(ZVBRProductService::initWithProductService(made)
                  ->stockQuantityAtWarehouseID(warehouseID),
              Decimal(7))
        << "the 3 missing written off once";
}

// Two users start a stocktake of one warehouse at once, each with the count sheet open before
// either saved: one is stored, the other is told and stored by no path, its sheet's check passed
// or not, so the warehouse keeps one active stocktake.
TEST_F(SharedStocktake, TwoUsersStartingAStocktakeOfOneWarehouseStoreOne)
{
    const QString exists = QString::fromLatin1(ZVBRStocktake::ActiveStocktakeExistsReason);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        OpenList list;
        ASSERT_EQ(list.controller->tableData().size(), 0);
        list.controller->tableControlAction(0);
        ASSERT_EQ(list.sheets.size(), 1) << me.alerts().join(QLatin1Char('\n')).toStdString();
        auto sheet = list.sheets.last();
        ASSERT_TRUE(UserProcesses::meet(QStringLiteral("opened")));
        sheet->saveAndCloseButtonAction();
        if (me.alertsContaining(exists) == 0)
            return; // stored first
        // The store itself refuses it, however the screen's check came out.
        QString reason;
        EXPECT_FALSE(sheet->stocktake()->saveChanges(&reason, true));
        EXPECT_EQ(reason, exists);
        return;
    }
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const auto warehouse = ZVBRWarehouse::defaultWarehouse();
    ASSERT_TRUE(warehouse && warehouse->warehouseID());
    ASSERT_EQ(UserProcesses::run(2, db->storeUrl()).failed, 0);
    EXPECT_EQ(ZVBRStocktake::activeStocktakes().size(), 1);
}

// A counts 7 of 10 at the sheet; meanwhile B writes off 2 broken ones. A's finalising writes
// off the 3 missing from what is stored then: 5 are left, not the 7 A's sheet last read.
TEST_F(SharedStocktake, FinalisingMovesStockFromTheLevelAnotherUserLeft)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QVariant productID = UserProcesses::arguments().value(0).toLongLong();
        if (UserProcesses::userIndex() == 0) {
            OpenList list;
            auto sheet = list.openFirst();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(count(*sheet, productID, QStringLiteral("7")));
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("counted")));
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("written off")));
            sheet->finishStocktakeAction();
            EXPECT_TRUE(sheet->stocktake()->isFinalised());
            return;
        }
        ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("counted")));
        auto product = ZVBRProductService::initWithProductServiceID(productID.toLongLong());
        ASSERT_TRUE(product);
        QString error;
        EXPECT_TRUE(ZVBRStockAdjustment::moveStock(product, ZVBRWarehouse::defaultWarehouse(), nullptr,
                                                   Decimal(2), QStringLiteral("Broken"), &error))
            << error.toStdString();
        ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("written off")));
        return;
    }
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const QVariant warehouseID = *ZVBRWarehouse::defaultWarehouse()->warehouseID();
    auto made = db->context().create<GWProductService>(QStringLiteral("ProductService"));
    made->setName(QStringLiteral("Widget"));
    made->setTypeCode(2);
    ASSERT_TRUE(save());
    auto product = ZVBRProductService::initWithProductService(made);
    product->setStockForWarehouseID(warehouseID, Decimal(10));
    ASSERT_TRUE(save());
    ASSERT_TRUE(ZVBRStocktake::createNewStocktakeForWarehouseID(warehouseID)->saveChanges());

    ASSERT_EQ(UserProcesses::run(2, db->storeUrl(), {product->productServiceID().toString()}).failed, 0);

    EXPECT_EQ(ZVBRProductService::initWithProductService(made)->stockQuantityAtWarehouseID(warehouseID),
              Decimal(5));
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(product).size(), 2);
}

// Both users have the count sheet of one stocktake open; A counts P1 = 7 and saves, then B
// counts P2 = 4 and saves, or finalises: A's count stays, and finalising books both
// corrections.
TEST_F(SharedStocktake, UsersCountingOneSheetKeepEachOthersCounts)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList args = UserProcesses::arguments();
        const bool finalises = args.value(2) == QLatin1String("finalise");
        OpenList list;
        auto sheet = list.openFirst();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(UserProcesses::meet(QStringLiteral("opened")));
        if (UserProcesses::userIndex() == 0) {
            ASSERT_TRUE(count(*sheet, args.value(0).toLongLong(), QStringLiteral("7")));
            sheet->saveAndCloseButtonAction();
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("A saved")));
        } else {
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("A saved")));
            ASSERT_TRUE(count(*sheet, args.value(1).toLongLong(), QStringLiteral("4")));
            if (finalises)
                sheet->finishStocktakeAction();
            else
                sheet->saveAndCloseButtonAction();
        }
        EXPECT_TRUE(me.alerts().isEmpty()) << me.alerts().join(QLatin1Char('\n')).toStdString();
        return;
    }
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const QVariant warehouseID = *ZVBRWarehouse::defaultWarehouse()->warehouseID();
    QList<std::shared_ptr<ZVBRProductService>> products;
    for (const QString &name : {QStringLiteral("P1"), QStringLiteral("P2")}) {
        auto made = db->context().create<GWProductService>(QStringLiteral("ProductService"));
        made->setName(name);
        made->setTypeCode(2);
        ASSERT_TRUE(save());
        auto product = ZVBRProductService::initWithProductService(made);
        product->setIsInventoried(true);
        product->setStockForWarehouseID(warehouseID, Decimal(10));
        ASSERT_TRUE(save());
        products << product;
    }
    auto counted = [&](const QVariantMap &sheet, const std::shared_ptr<ZVBRProductService> &product) {
        return decimalFromVariant(
            sheet.value(product->productServiceID().toString()).toMap().value(QStringLiteral("counted")));
    };
    for (const char *mode : {"save", "finalise"}) {
        SCOPED_TRACE(mode);
        for (const auto &stocktake : ZVBRStocktake::activeStocktakes())
            ASSERT_TRUE(stocktake->deleteStocktake());
        auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(warehouseID);
        ASSERT_TRUE(stocktake->saveChanges());

        ASSERT_EQ(UserProcesses::run(2, db->storeUrl(),
                                     {products.at(0)->productServiceID().toString(),
                                      products.at(1)->productServiceID().toString(), QString::fromLatin1(mode)})
                      .failed,
                  0);

        const auto stored = ZVBRStocktake::stocktakeWithStocktakeID(*stocktake->stocktakeID());
        EXPECT_EQ(counted(stored->stocktakeData(), products.at(0)), Decimal(7)) << "A's count is kept";
        EXPECT_EQ(counted(stored->stocktakeData(), products.at(1)), Decimal(4));
        if (QLatin1String(mode) == QLatin1String("finalise")) {
            EXPECT_TRUE(stored->isFinalised());
            for (const auto &[product, level] : {std::pair {products.at(0), Decimal(7)}, std::pair {products.at(1), Decimal(4)}})
                EXPECT_EQ(ZVBRProductService::initWithProductService(product->productService())
                              ->stockQuantityAtWarehouseID(warehouseID),
                          level)
                    << product->name().toStdString();
        }
    }
}
