/*
 * Checks that product screens show figures formatted for reading, while the edit role still gives
 * the bare number. The screens covered are the editor's selling and buying breakpoint tables, its
 * warehouse and availability tables, and the stocktake sheet. Each test saves a product with known
 * figures, builds the screens, and finds cells by their column title through the helpers. It then
 * compares the display and edit texts. The first test also runs each model through the shared
 * figure check and reads the availability fields above its table.
 */
#include "ProductScreensFixture.h"

#include "LayoutCheck.h"
#include "ZVBRProductEditBuyingBreakpointSubViewController.h"
#include "ZVBRProductEditBuyingViewController.h"
#include "ZVBRProductEditComponentsViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductEditSellingBreakpointSubViewController.h"
#include "ZVBRProductEditSellingViewController.h"
#include "ZVBRProductEditStockAvailabilityViewController.h"
#include "ZVBRProductEditStockViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRStocktake.h"
#include "ZVBRStocktakeEditViewController.h"
#include "ZVBRStocktakeSheetModel.h"
#include "ZVBRWarehouse.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

namespace {

// The product screens' tables show figures as a user reads them: amounts with their
// currency, percentages to two decimals at most, quantities with the product's unit; an
// edited cell still starts from the bare number.
class ProductTableFiguresTest : public ProductScreensFixture
{
protected:
    // Linear search of the horizontal header titles. It returns -1 when no title matches; if
    // titles repeat, the first match wins.
    static int columnTitled(const QAbstractItemModel *model, const QString &title)
    {
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return column;
        return -1;
    }
    // A missing column gives a marker text naming the title instead of reading an invalid index,
    // so the failed expectation shows which column was absent.
    static QString shown(const QAbstractItemModel *model, int row, const QString &title,
                         int role = Qt::DisplayRole)
    {
        const int column = columnTitled(model, title);
        return column < 0 ? QStringLiteral("<no column %1>").arg(title)
                          : model->index(row, column).data(role).toString();
    }
};

TEST_F(ProductTableFiguresTest, EveryProductTableShowsFormattedFigures)
{
    auto product = wrap(db->product);
    product->setSellingUnit(QStringLiteral("box"));
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("33.33333"));
    product->setStockForWarehouseID(*first->warehouseID(), D("12.5000"));
    product->setThresholdQuantity(D("3"), *first->warehouseID());
    // One sale breakpoint at quantity 10 with markup 88.888888. It is shown as 88.89 % and edited
    // as 88.8889. On the buy price of 10 its sale price is 10 × 1.8888… ≈ $18.89.
    product->setSalePricingData(QVariantList {
        QVariantMap {{QStringLiteral("quantity"), toVariant(D("10.000"))},
                     {QStringLiteral("markup"), toVariant(D("88.888888"))}}});
    product->setUseBreakpointSalePricing(true);
    product->setUseBreakpointBuyPricing(true);
    product->setBuyPricingData(QVariantList {
        QVariantMap {{QStringLiteral("quantity"), toVariant(D("5"))},
                     {QStringLiteral("buyPrice"), toVariant(D("8.5"))}}});
    // A line with the figure 2.25 in the first warehouse, 2 of it reserved. These give the
    // availability figures checked below: 2.25 units, 2 reserved and 0.25 pending.
    addLine(db->product, 4u, "2.25", {{"reservedQuantity", qint64(2)},
                                      {"warehouseID", *first->warehouseID()}});
    ASSERT_TRUE(save());

    auto editor = openEditor(product);
    // Each tab is shown before its controller is fetched. The assertion after the four fetches
    // requires every controller to exist.
    editor->showTabViewWithIdentifier(QStringLiteral("Selling"));
    auto selling = editor->sellingViewController();
    editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
    auto buying = editor->buyingViewController();
    editor->showTabViewWithIdentifier(QStringLiteral("Stock"));
    auto stock = editor->inventoryViewController();
    editor->showTabViewWithIdentifier(QStringLiteral("Availability"));
    auto availability = editor->stockAvailabilityViewController();
    ASSERT_TRUE(selling && buying && stock && availability);
    auto *availabilityTable = availability->view()->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(availabilityTable);
    ASSERT_TRUE(selling->breakpointViewController() && buying->breakpointViewController());
    // Both breakpoint tables are refreshed so they hold the saved breakpoint as row 0 before it is
    // read.
    selling->breakpointViewController()->refresh();
    buying->breakpointViewController()->refresh();
    // The warehouse table follows the order of activeWarehouses, so the first warehouse's row is
    // found by ID rather than assumed to be 0.
    const int firstWarehouseRow = [&] {
        const auto warehouses = ZVBRWarehouse::activeWarehouses();
        for (int row = 0; row < warehouses.size(); ++row)
            if (warehouses.at(row)->warehouseID() == first->warehouseID())
                return row;
        return -1;
    }();
    ASSERT_GE(firstWarehouseRow, 0);

    const struct
    {
        const char *table;
        QAbstractItemModel *model;
        int row;
        const char *column;
        QString expected; // as shown
        // An empty value skips the edit-role check for that case.
        QString edited;   // as an editor starts; empty for a cell that is not edited
    } cases[] = {
        {"selling breakpoints", selling->breakpointViewController()->tableView()->model(), 0,
         "From quantity", "10 box", "10"},
        {"selling breakpoints", selling->breakpointViewController()->tableView()->model(), 0,
         "Markup (%)", "88.89 %", "88.8889"},
        {"selling breakpoints", selling->breakpointViewController()->tableView()->model(), 0,
         "Sale price", "$18.89", ""},
        {"buying breakpoints", buying->breakpointViewController()->tableView()->model(), 0,
         "From quantity", "5 ea", "5"}, // buy breakpoints count buying units
        {"buying breakpoints", buying->breakpointViewController()->tableView()->model(), 0,
         "Buy price", "$8.50", "8.5"},
        {"warehouses", stock->warehouseTableView()->model(), firstWarehouseRow, "On hand",
         "12.5 box", ""},
        {"warehouses", stock->warehouseTableView()->model(), firstWarehouseRow,
         "Reorder threshold", "3 box", "3"},
        {"availability", availabilityTable->model(), 0, "Units", "2.25 box", ""},
        {"availability", availabilityTable->model(), 0, "Reserved", "2 box", ""},
    };
    for (const auto &c : cases) {
        // Each failure is labelled with its table and column. A null model ends the whole test.
        SCOPED_TRACE(std::string(c.table) + ", " + c.column);
        ASSERT_TRUE(c.model);
        EXPECT_EQ(shown(c.model, c.row, QString::fromLatin1(c.column)), c.expected);
        if (!c.edited.isEmpty()) {
            EXPECT_EQ(shown(c.model, c.row, QString::fromLatin1(c.column), Qt::EditRole), c.edited);
        }
        // The shared figure check runs once per case, so a model that appears in several cases is
        // checked several times.
        EXPECT_EQ(TestSupport::figureProblems(c.model, QString::fromLatin1(c.table)), QStringList());
    }
    // The availability's figures above its table read as its columns do.
    const auto field = [&](const char *name) {
        auto *shownField = availability->view()->findChild<QLineEdit *>(QLatin1String(name));
        return shownField ? shownField->text() : QStringLiteral("<no field %1>").arg(QLatin1String(name));
    };
    EXPECT_EQ(field("stockOnHandTextField"), QStringLiteral("12.5 box"));
    EXPECT_EQ(field("reservedTextField"), QStringLiteral("2 box"));
    // Pending 0.25 is the 2.25 units less the 2 reserved. The total of 10.25 is 12.5 on hand less
    // 2 reserved and 0.25 pending.
    EXPECT_EQ(field("pendingTextField"), QStringLiteral("0.25 box"));
    EXPECT_EQ(field("totalTextField"), QStringLiteral("10.25 box"));
}

TEST_F(ProductTableFiguresTest, TheStocktakeSheetShowsCountsInTheProductsUnit)
{
    auto product = wrap(db->product);
    product->setSellingUnit(QStringLiteral("kg"));
    product->setStockForWarehouseID(*first->warehouseID(), D("4.5000"));
    ASSERT_TRUE(save());
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(*first->warehouseID());
    ASSERT_TRUE(stocktake && stocktake->saveChanges());
    auto sheet = ZVBRStocktakeEditViewController::initWithStocktake(stocktake);
    // view() is called to build the sheet before its model is read.
    sheet->view();
    ZVBRStocktakeSheetModel *model = sheet->sheetModel();
    int row = -1;
    // Every row is scanned and the last match is kept. row stays -1 if the stocktake has no row
    // for the product.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->products().at(r)->productServiceID() == product->productServiceID())
            row = r;
    ASSERT_GE(row, 0);
    const int counted = model->columnWithIdentifier(QStringLiteral("counted"));
    // The count is given as text through setData, the same path an item editor takes.
    ASSERT_TRUE(model->setData(model->index(row, counted), QStringLiteral("4.25")));

    EXPECT_EQ(shown(model, row, QStringLiteral("Snapshot")), "4.5 kg");
    EXPECT_EQ(shown(model, row, QStringLiteral("Counted")), "4.25 kg");
    EXPECT_EQ(shown(model, row, QStringLiteral("Counted"), Qt::EditRole), "4.25")
        << "a count is edited as the bare number";
    // Variance is counted less snapshot: 4.25 − 4.5 = −0.25.
    EXPECT_EQ(shown(model, row, QStringLiteral("Variance")), "-0.25 kg");
    sheet->cancelButtonAction();
}

} // namespace
