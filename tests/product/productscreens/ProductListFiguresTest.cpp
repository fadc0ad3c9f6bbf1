/*
 * Checks that the stock valuation, stock quantity, product summary, reordering and pending-stock
 * lists format their figures the way the product editor does. Each displayed cell is compared
 * against the text the FigureCells helpers build for the same number. SetUp activates the yen with
 * a rate and saves two inventoried products: a bolt with a large stock and a nut whose stock is
 * negative. Each test then loads its lists, waiting on loadFinished, and finds each product's row
 * on the shown page by its ID. Wrong cells are gathered into one list, so a failure reports all of
 * them at once.
 */
#include "CatalogueScreensFixture.h"

#include "FigureCells.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRProductReorderingViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVBRSalesPendingStockOutlineModel.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTableView>

namespace {

using namespace FigureCells;

// The catalogue's lists show every figure as the product editor does: unit costs and sale
// prices by the unit-price rounding, values by the currency's, both with the currency;
// quantities with the selling unit unless the list has a unit column of its own. The unit
// price rounding is set to four places so that a list rounding by two shows.
class ProductListFiguresTest : public CatalogueScreensFixture
{
protected:
    void SetUp() override
    {
        CatalogueScreensFixture::SetUp();
        // Four places rather than the currency's two, so a cost of 1234.56789 shows as 1234.5679,
        // and a list that wrongly rounded unit prices by two would fail the checks.
        setPreference(QStringLiteral("unitPriceRounding"), 4);
        auto yen = ZVBRCurrency::currencyWithCode(QStringLiteral("JPY"));
        ASSERT_TRUE(yen);
        yen->setActive(true);
        // setRate and saveChanges report failure through their return values, so the setup stops
        // before any list is loaded against a yen that has no rate.
        ASSERT_TRUE(yen->setRate(D("95")));
        ASSERT_TRUE(yen->saveChanges());

        // A large stock valued at a four-place unit cost, with a threshold above it.
        bolt = stocked(QStringLiteral("Bolt"), QStringLiteral("box"), "1234.5", "1234.56789");
        // The threshold is set for warehouse ID 1, the same warehouse that holds the stock.
        bolt->setThresholdQuantity(D("1500"), qint64(1));
        bolt->setSalePrice(D("2.34567"));
        // Sold beyond what is on hand.
        nut = stocked(QStringLiteral("Nut"), QStringLiteral("kg"), "-2.5", "3");
        ASSERT_TRUE(save());
    }

    // Makes an inventoried product with a selling unit, stock at warehouse 1 and a buy price, and
    // saves it. The figures are passed as text and turned into decimals by D.
    std::shared_ptr<ZVBRProductService> stocked(const QString &name, const QString &unit,
                                                const char *stock, const char *buyPrice)
    {
        auto product = makeProduct(name);
        product->setIsInventoried(true);
        product->setSellingUnit(unit);
        product->setStockForWarehouseID(qint64(1), D(stock));
        product->setBuyPrice(D(buyPrice));
        EXPECT_TRUE(save());
        return product;
    }

    template<class T>
    std::shared_ptr<T> loaded()
    {
        auto list = std::make_shared<T>();
        // The spy is attached before view(), which starts the load, so a load that finishes
        // quickly is still caught; a timeout fails the test, but the list is returned anyway.
        QSignalSpy finished(list.get(), &T::loadFinished);
        list->view();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        return list;
    }

    // Finds the product's row on the page currently shown by matching its ID, returning -1 when it
    // is not on that page.
    static int rowOf(const ZVBRPagedProductListViewController &list,
                     const std::shared_ptr<ZVBRProductService> &product)
    {
        for (int row = 0; row < list.tableData().size(); ++row)
            if (list.tableData().at(row).productServiceID == product->productServiceID().toLongLong())
                return row;
        return -1;
    }

    std::shared_ptr<ZVBRProductService> bolt;
    std::shared_ptr<ZVBRProductService> nut;
};

TEST_F(ProductListFiguresTest, TheProductListsShowAmountsWithCurrencyAndQuantitiesWithUnit)
{
    auto valuation = loaded<ZVBRStockValuationViewController>();
    auto quantities = loaded<ZVBRStockQuantityViewController>();
    auto summary = loaded<ZVBRProductSummaryViewController>();
    auto yenSummary = loaded<ZVBRProductSummaryViewController>();
    {
        auto *popUp = yenSummary->view()->findChild<QComboBox *>(QStringLiteral("currencyPopUp"));
        const int index = popUp->findText(QStringLiteral("JPY"));
        ASSERT_GE(index, 0);
        // Setting the index alone does not emit activated, the signal the list reacts to, so it is
        // emitted by hand once the spy is in place.
        popUp->setCurrentIndex(index);
        QSignalSpy finished(yenSummary.get(), &ZVBRPagedProductListViewController::loadFinished);
        emit popUp->activated(index);
        ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    }
    // The expected yen price is built from the product's own conversion and formatted with the
    // yen, so this cell checks formatting rather than the rate arithmetic.
    const QString yenPrice = unitPriceText(bolt->salePriceForCurrencyCode(QStringLiteral("JPY")).value().toString(),
                                           QStringLiteral("JPY"));

    // Bolt's stock value is 1234.5 × 1234.5679 = 1524074.07255, shown at the currency's two places
    // as 1524074.07; the nut's is −2.5 × 3 = −7.50. The quantity list's In Stock and Reorder
    // Threshold carry no unit because that list has a Unit column of its own.
    const QList<Cell> cells {
        {"stock valuation", valuation->tableModel(), rowOf(*valuation, bolt), "In Stock",
         quantityText("1234.5", "box")},
        {"stock valuation", valuation->tableModel(), rowOf(*valuation, bolt), "Unit Cost",
         unitPriceText("1234.5679")},
        {"stock valuation", valuation->tableModel(), rowOf(*valuation, bolt), "Stock Value",
         amountText("1524074.07")},
        {"stock valuation", valuation->tableModel(), rowOf(*valuation, nut), "In Stock",
         quantityText("-2.5", "kg")},
        {"stock valuation", valuation->tableModel(), rowOf(*valuation, nut), "Stock Value",
         amountText("-7.50")},
        {"stock quantities", quantities->tableModel(), rowOf(*quantities, bolt), "In Stock",
         quantityText("1234.5")},
        {"stock quantities", quantities->tableModel(), rowOf(*quantities, bolt), "Reorder Threshold",
         quantityText("1500")},
        {"stock quantities", quantities->tableModel(), rowOf(*quantities, bolt), "Unit", "box"},
        {"product summary", summary->tableModel(), rowOf(*summary, bolt), "Buy Price",
         unitPriceText("1234.5679")},
        {"product summary", summary->tableModel(), rowOf(*summary, bolt), "Sale Price",
         unitPriceText("2.3457")},
        {"product summary in yen", yenSummary->tableModel(), rowOf(*yenSummary, bolt), "Sale Price",
         yenPrice},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The yen price must name its currency, not merely differ in its digits.
    EXPECT_TRUE(yenPrice.contains(QStringLiteral("JP"))) << qPrintable(yenPrice);
    // The value text must group thousands and keep two decimals.
    EXPECT_TRUE(amountText("1524074.07").contains(QStringLiteral("1,524,074.07")))
        << "grouped, two places";

    // What the table shows is not what the export writes or the list computes with.
    const auto &boltRow = valuation->tableData().at(rowOf(*valuation, bolt));
    // textOf on the raw cell value gives the plain, ungrouped number without a currency, unlike
    // the formatted table text checked above.
    EXPECT_EQ(ZVBRProductListTableModel::textOf(valuation->cellValue(boltRow, QStringLiteral("stockValue"))),
              "1524074.07");
}

TEST_F(ProductListFiguresTest, TheReorderAndPendingListsShowQuantitiesWithTheirUnit)
{
    // Twelve boxes to a crate. Required is 1500 − 1234.5 = 265.5 boxes, and 265.5 / 12 = 22.125 is
    // rounded up to 23 crates. To Order carries no unit because the Buying Unit column names it.
    bolt->setBuyingUnit(QStringLiteral("crate"));
    bolt->setUnitConversionValue(D("12"));
    ASSERT_TRUE(save());
    auto reorder = std::make_shared<ZVBRProductReorderingViewController>();
    QSignalSpy finished(reorder.get(), &ZVBRProductReorderingViewController::loadFinished);
    reorder->view();
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    int boltRow = -1;
    for (int row = 0; row < reorder->tableData().size(); ++row)
        if (reorder->tableData().at(row).name == QLatin1String("Bolt"))
            boltRow = row;
    ASSERT_GE(boltRow, 0);
    // The model is taken from the table view, so the cells checked are the ones the view displays.
    const QAbstractItemModel *model = reorder->tableView()->model();
    const QList<Cell> cells {
        {"reorder", model, boltRow, "On Hand", quantityText("1234.5", "box")},
        {"reorder", model, boltRow, "Net", quantityText("1234.5", "box")},
        {"reorder", model, boltRow, "Threshold", quantityText("1500", "box")},
        {"reorder", model, boltRow, "Required", quantityText("265.5", "box")},
        {"reorder", model, boltRow, "To Order", quantityText("23")},
        {"reorder", model, boltRow, "Buying Unit", "crate"},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // A line still waiting for 1,234.5 units.
    addLine(nut->productService(), ZVBRDocument::Invoice, "1234.5", {});
    ZVBRSalesPendingStockOutlineModel pending;
    pending.setDocuments(ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt));
    ASSERT_EQ(pending.rowCount(), 1);
    const QModelIndex document = pending.index(0, 0);
    ASSERT_EQ(pending.rowCount(document), 1);
    // The detail text puts the nut's selling unit after the quantity, followed by the word
    // pending.
    EXPECT_EQ(pending.index(0, ZVBRSalesPendingStockOutlineModel::DetailColumn, document).data().toString(),
              quantityText("1234.5", "kg") + QStringLiteral(" pending"));
}

} // namespace
