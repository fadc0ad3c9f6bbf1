/*
 * Drives the product editor's Buying and Selling tabs through their widgets, as a user would, and
 * checks what the product service stores and what the fields, labels and breakpoint tables show.
 * Each test wraps a sample product from the fixture's db, opens an editor on a tab, finds controls
 * by object name and types into them, ending with Return. Breakpoint sub-controllers are driven
 * through tableControlAction, where 0 adds a row and 1 removes, and through
 * tableViewSetObjectValue. Several tests set QLocale's default first, so fields are built and read
 * in that locale's number form.
 */
#include "ProductScreensFixture.h"

#include "SampleInAFile.h"

#include "DLPObjectContext.h"
#include "GWOrganization.h"
#include "NumberFields.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductEditBuyingBreakpointSubViewController.h"
#include "ZVBRProductEditBuyingSupplierSubViewController.h"
#include "ZVBRProductEditBuyingViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductEditSellingBreakpointSubViewController.h"
#include "ZVBRProductEditSellingViewController.h"
#include "ZVBRProductService.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <functional>

namespace {

// Helpers shared by every test: widget lookup, user-like typing, table row selection and opening
// the editor on one tab.
class ProductEditPricingTabsTest : public ProductScreensFixture
{
protected:
    template<class T = QLineEdit>
    static T *control(const std::shared_ptr<ViewController> &controller, const char *name)
    {
        // Searches the controller's view recursively for a child of type T with that object name;
        // the type must match too, so a QLabel name asked for as QLineEdit is not found.
        T *found = controller->view()->findChild<T *>(QString::fromLatin1(name));
        // A missing widget is a non-fatal failure that names the widget; nullptr is still returned
        // to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Types into the field as a user would and ends the editing with Return.
    static void type(QLineEdit *field, const QString &text)
    {
        // Selecting all first makes the typed text replace what the field shows instead of being
        // appended to it.
        field->setFocus();
        field->selectAll();
        TestSupport::typeText(field, text);
        // Return ends editing, so the value is committed to the product before the next check
        // reads it.
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Leaves exactly the given rows selected; an empty list leaves nothing selected.
    static void selectRows(QTableView *table, const QList<int> &rows)
    {
        table->clearSelection();
        // Each row is selected whole by its column-0 index with the Rows flag, adding to the
        // selection rather than replacing it.
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select
                                                | QItemSelectionModel::Rows);
    }
    // Each call opens a new editor on the product, so a test can reopen the same product to see
    // what it shows afresh.
    std::shared_ptr<ZVBRProductEditBuyingViewController>
    openBuying(const std::shared_ptr<ZVBRProductService> &product)
    {
        // The editor object is local here; only the tab's controller is returned to the test.
        auto editor = openEditor(product);
        editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
        return editor->buyingViewController();
    }
    std::shared_ptr<ZVBRProductEditSellingViewController>
    openSelling(const std::shared_ptr<ZVBRProductService> &product)
    {
        auto editor = openEditor(product);
        editor->showTabViewWithIdentifier(QStringLiteral("Selling"));
        return editor->sellingViewController();
    }
};

} // namespace

// Units are set as box and bottle with 12 bottles to a box, and the labels must name the buying
// unit where prices are per box.
TEST_F(ProductEditPricingTabsTest, BuyingUnitsPricesAndCurrency)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    auto buying = openBuying(product);
    type(control(buying, "buyingUnitsTextField"), QStringLiteral("box"));
    type(control(buying, "sellingUnitsTextField"), QStringLiteral("bottle"));
    type(control(buying, "unitConversionTextField"), QStringLiteral("12"));
    EXPECT_EQ(product->buyingUnit(), "box");
    EXPECT_EQ(product->unitConversionValue(), D("12"));
    EXPECT_EQ(control<QLabel>(buying, "unitConversionBuyLabel")->text(), "1 box =");
    EXPECT_EQ(control<QLabel>(buying, "unitConversionSellLabel")->text(), "bottle");
    EXPECT_EQ(control<QLabel>(buying, "buyPriceUnitsLabel")->text(), "per box");
    EXPECT_EQ(control<QLabel>(buying, "additionalCostsUnitLabel")->text(), "per box");

    // A negative price is stored as 0; additional costs of 0 are removed.
    type(control(buying, "buyPriceTextField"), QStringLiteral("-4"));
    EXPECT_EQ(product->buyPrice(), D("0"));
    // Typing after the refused -4 shows the field still accepts a valid price in the same editor.
    type(control(buying, "buyPriceTextField"), QStringLiteral("24.5"));
    type(control(buying, "additionalCostsTextField"), QStringLiteral("1.5"));
    EXPECT_EQ(product->buyPrice(), D("24.5"));
    EXPECT_EQ(product->plussage(), D("1.5"));
    // Matches (24.5 + 1.5) / 12 = 2.1666…, rounded to 2.17: the per-box buy price plus additional
    // costs, spread over the 12 bottles.
    EXPECT_EQ(product->costOfGoodsPerSellingUnit(), D("2.17"));
    saveScreenshot(buying->view(), QStringLiteral("ZVBRProductEditBuyingViewController"));

    // Another currency keeps the figures as they are.
    auto currency = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    // USD must be active, with a rate, and saved, or it would not be offered in the currency
    // pop-up.
    currency->setActive(true);
    ASSERT_TRUE(currency->setRate(D("0.7")));
    ASSERT_TRUE(currency->saveChanges());
    // A new editor is opened after the save, so its pop-up is filled with USD included.
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
    buying = editor->buyingViewController();
    auto *currencyPopUp = control<QComboBox>(buying, "currencyPopUp");
    const int usd = currencyPopUp->findText(QStringLiteral("USD"));
    ASSERT_GE(usd, 0);
    currencyPopUp->setCurrentIndex(usd);
    // setCurrentIndex does not emit QComboBox::activated, so the pop-up's action is called
    // directly.
    buying->currencyPopUpAction();
    EXPECT_EQ(product->currencyCode(), "USD");
    // The price stays 24.5 even though USD has a rate of 0.7: changing the currency does not
    // convert the figure.
    EXPECT_EQ(product->buyPrice(), D("24.5"));
    // The field shows the price with two decimal places after the currency change.
    EXPECT_TRUE(control(buying, "buyPriceTextField")->text().contains(QStringLiteral("24.50")));
}

// A French user types buy prices in euros and dollars as French numbers are written.
TEST_F(ProductEditPricingTabsTest, ABuyPriceInAnotherCurrencyReadsTheUsersOwnForm)
{
    // French uses a comma as decimal separator and a narrow no-break space to group thousands.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Both currencies are made active and saved before the editor opens, so the pop-up lists them
    // both.
    for (const char *code : {"EUR", "USD"}) {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        currency->setActive(true);
        ASSERT_TRUE(currency->setRate(D("0.7")));
        ASSERT_TRUE(currency->saveChanges());
    }
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    auto buying = openBuying(product);
    auto *popUp = control<QComboBox>(buying, "currencyPopUp");
    QLineEdit *price = control(buying, "buyPriceTextField");
    const struct
    {
        const char *currency;
        const char *typed;
        const char *stored;
    } cases[] = {{"EUR", "99,50", "99.5"}, {"USD", "120,00", "120"}, {"EUR", "70,00", "70"},
                 {"USD", "250.00", "250"}, {"EUR", "1\u202f234,50 \u20ac", "1234.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const int index = popUp->findText(QString::fromLatin1(c.currency));
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        // Emitting activated stands in for a user's choice, which setCurrentIndex alone does not
        // signal.
        emit popUp->activated(index);
        type(price, QString::fromUtf8(c.typed));
        // The currency code is stored with each switch, so it alternates with the cases.
        EXPECT_EQ(product->currencyCode(), c.currency);
        EXPECT_EQ(product->buyPrice(), D(c.stored));
    }
    // Clears any tooltip left from before, so the message checked below comes from the refused
    // entry.
    QToolTip::hideText();
    type(price, QStringLiteral("12 euros"));
    // The value from the last case, 1234.5, is kept when text with no readable amount is refused.
    EXPECT_EQ(product->buyPrice(), D("1234.5")) << "no amount: refused";
    // The refusal is explained to the user in a tooltip.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("is not a number this field can read")))
        << QToolTip::text().toStdString();
}

// A new product priced in euros keeps its euros: stored with the price, and shown so when the
// product is opened again, as another user reads it.
TEST_F(ProductEditPricingTabsTest, ANewProductKeepsTheCurrencyItsBuyPriceWasTypedIn)
{
    reopenSampleInAFile(db, *plugin);
    // EUR is set up and saved before the product exists, so the new product's pop-up offers it.
    auto eur = ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"));
    eur->setActive(true);
    ASSERT_TRUE(eur->setRate(D("0.6")));
    ASSERT_TRUE(eur->saveChanges());
    // A brand-new product, not one of the sample records, so its currency comes only from the
    // pop-up choice.
    auto product = ZVBRProductService::newProductService();
    ASSERT_TRUE(product);
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
    auto buying = editor->buyingViewController();
    auto *popUp = control<QComboBox>(buying, "currencyPopUp");
    const int index = popUp->findText(QStringLiteral("EUR"));
    ASSERT_GE(index, 0);
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
    type(control(buying, "buyPriceTextField"), QStringLiteral("70.00"));
    // The shown text must equal the EUR unit-price formatter's rendering of 70, so the field is
    // formatted in the chosen currency rather than the primary one.
    EXPECT_EQ(control(buying, "buyPriceTextField")->text(),
              ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(QStringLiteral("EUR"))
                  .stringFromNumber(D("70")));
    // save() must succeed before another context can read the product.
    ASSERT_TRUE(save());
    editor->close();

    // A second context reads the stored record, so the checks cover what was saved, not the
    // editor's in-memory object.
    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    auto stored = ZVBRProductService::initWithProductServiceID(product->productServiceID(), reader.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->currencyCode(), "EUR");
    EXPECT_EQ(stored->buyPrice(), D("70"));
    // Opening the editor again on the product must preselect EUR rather than a default currency.
    auto again = openBuying(product);
    EXPECT_EQ(control<QComboBox>(again, "currencyPopUp")->currentText(), "EUR");
}

TEST_F(ProductEditPricingTabsTest, BuyBreakpointRows)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    auto buying = openBuying(product);
    // The breakpoint sub-controller exists only while the breakpoint checkbox is on.
    EXPECT_FALSE(buying->breakpointViewController());
    control<QCheckBox>(buying, "breakpointCheckBox")->click();
    EXPECT_TRUE(product->useBreakpointBuyPricing());
    auto breakpoints = buying->breakpointViewController();
    ASSERT_TRUE(breakpoints);

    // Remove with nothing selected keeps the (empty) list.
    breakpoints->tableControlAction(1);
    EXPECT_TRUE(product->buyPricingData().isEmpty());
    // Two presses add two rows; a new row starts at quantity 0 with the product's buy price, 10.
    breakpoints->tableControlAction(0);
    breakpoints->tableControlAction(0);
    ASSERT_EQ(breakpoints->tableData().size(), 2);
    const QVariantMap added = breakpoints->tableData().first().toMap();
    EXPECT_EQ(decimalFromVariant(added.value(QStringLiteral("quantity"))), D("0"));
    EXPECT_EQ(decimalFromVariant(added.value(QStringLiteral("buyPrice"))), D("10"));

    // Row 0 becomes 10 boxes at 8 and row 1 5 boxes at 9, so the table holds them out of quantity
    // order.
    breakpoints->tableViewSetObjectValue(QStringLiteral("10"), QStringLiteral("quantity"), 0);
    breakpoints->tableViewSetObjectValue(QStringLiteral("8"), QStringLiteral("buyPrice"), 0);
    breakpoints->tableViewSetObjectValue(QStringLiteral("5"), QStringLiteral("quantity"), 1);
    breakpoints->tableViewSetObjectValue(QStringLiteral("9"), QStringLiteral("buyPrice"), 1);
    // The unreadable "lots" is refused, so row 1 keeps its price of 9.
    breakpoints->tableViewSetObjectValue(QStringLiteral("lots"), QStringLiteral("buyPrice"),
                                         1); // not a number
    // The table keeps its order; pricing sorts at once.
    EXPECT_EQ(decimalFromVariant(breakpoints->tableViewObjectValue(0, QStringLiteral("quantity"))),
              D("10"));
    // Traced against the rows: 4 is below both quantities, so the plain price 10 applies; 6
    // reaches the 5-row (9); 12 reaches the 10-row (8), though that row comes first in the table.
    EXPECT_EQ(product->buyPriceForBuyingUnitQuantity(D("4")), D("10"));
    EXPECT_EQ(product->buyPriceForBuyingUnitQuantity(D("6")), D("9"));
    EXPECT_EQ(product->buyPriceForBuyingUnitQuantity(D("12")), D("8"));

    // This checkbox lives in the breakpoint sub-view, not the Buying view.
    control<QCheckBox>(breakpoints, "includeInSalesCalcCheckBox")->click();
    EXPECT_TRUE(product->includeBreakpointBuyPricingInSalePriceCalculation());
    saveScreenshot(buying->view(),
                   QStringLiteral("ZVBRProductEditBuyingBreakpointSubViewController"));

    // With both rows selected, one remove press empties the buy table.
    selectRows(breakpoints->tableView(), {0, 1});
    breakpoints->tableControlAction(1);
    EXPECT_TRUE(product->buyPricingData().isEmpty());

    // Turning breakpoints off clears the flag and drops the sub-controller.
    control<QCheckBox>(buying, "breakpointCheckBox")->click();
    EXPECT_FALSE(product->useBreakpointBuyPricing());
    EXPECT_FALSE(buying->breakpointViewController());
}

TEST_F(ProductEditPricingTabsTest, SupplierPartOnlyForProductsWithSupplierOrders)
{
    auto product = wrap(db->product);
    // The ID code set here is what the supplier item code falls back to when emptied.
    product->setIdCode(QStringLiteral("P-100"));
    auto buying = openBuying(product);
    auto supplier = buying->supplierViewController();
    ASSERT_TRUE(supplier);
    auto *popUp = control<QComboBox>(supplier, "supplierPopUp");
    // Index 0 is the "No supplier" entry; more than two entries are needed because index 2 is
    // chosen.
    EXPECT_EQ(popUp->itemText(0), "No supplier");
    ASSERT_GT(popUp->count(), 2);
    popUp->setCurrentIndex(2);
    // Called directly, as setCurrentIndex does not emit the pop-up's activated signal.
    supplier->supplierPopUpAction();
    EXPECT_TRUE(product->supplierOrgID().has_value());
    type(control(supplier, "leadTimeTextField"), QStringLiteral("14"));
    EXPECT_EQ(product->leadTimeDays(), D("14"));
    type(control(supplier, "supplierItemCodeTextField"), QStringLiteral("SUP-9"));
    EXPECT_EQ(product->supplierProductCode(), "SUP-9");
    saveScreenshot(buying->view(),
                   QStringLiteral("ZVBRProductEditBuyingSupplierSubViewController"));
    // Emptied: the ID code is in force again and shows.
    auto *code = control(supplier, "supplierItemCodeTextField");
    // The field is cleared by key presses and committed with Return, as a user would empty it.
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Delete);
    QTest::keyClick(code, Qt::Key_Return);
    // The empty entry is replaced at once by the product's ID code, both in the field and in the
    // stored code.
    EXPECT_EQ(code->text(), "P-100");
    EXPECT_EQ(product->supplierProductCode(), "P-100");

    // A service that is bought gets no supplier part at all.
    auto service = wrap(db->service);
    service->setIsBought(true);
    EXPECT_FALSE(openBuying(service)->supplierViewController());
    // With supplier orders switched off, the product loses its supplier part too; the switch must
    // succeed first.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(false));
    EXPECT_FALSE(openBuying(product)->supplierViewController());
}

TEST_F(ProductEditPricingTabsTest, MarkupAndSalePriceSolveEachOther)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    auto selling = openSelling(product);
    auto *markup = control(selling, "markupTextField");
    auto *price = control(selling, "salePriceTextField");
    EXPECT_TRUE(markup->isEnabled());

    // Markup 50 on cost 10 gives 10 × 1.5 = 15.
    type(markup, QStringLiteral("50"));
    EXPECT_EQ(product->salePrice(), D("15"));
    EXPECT_TRUE(price->text().contains(QStringLiteral("15.00"))) << price->text().toStdString();

    // The reverse: price 20 on cost 10 gives (20 / 10 − 1) × 100 = 100, and the markup field shows
    // "100".
    type(price, QStringLiteral("20"));
    EXPECT_EQ(product->salesMarkupPercentage(), D("100"));
    EXPECT_EQ(markup->text(), "100");

    control<QCheckBox>(selling, "taxExemptCheckBox")->click();
    EXPECT_TRUE(product->isTaxExempt());
    type(control(selling, "suggestedUnitsTextField"), QStringLiteral("3"));
    EXPECT_EQ(product->units(), D("3"));
    saveScreenshot(selling->view(), QStringLiteral("ZVBRProductEditSellingViewController"));
}

TEST_F(ProductEditPricingTabsTest, WithoutCostTheMarkupIsNotApplicableAndThePriceFixed)
{
    auto product = wrap(db->product);
    // Not bought, so the product has no cost to mark up.
    product->setIsBought(false);
    auto selling = openSelling(product);
    auto *markup = control(selling, "markupTextField");
    // With no cost the markup field is disabled, blank and shows "N/A" as placeholder; breakpoint
    // sale pricing is disabled as well.
    EXPECT_FALSE(markup->isEnabled());
    EXPECT_TRUE(markup->text().isEmpty());
    EXPECT_EQ(markup->placeholderText(), "N/A");
    EXPECT_FALSE(control<QCheckBox>(selling, "breakpointPricingCheckBox")->isEnabled());

    // The sale price is stored as typed, since there is no markup to solve it from.
    type(control(selling, "salePriceTextField"), QStringLiteral("42"));
    EXPECT_EQ(product->salePrice(), D("42"));
    saveScreenshot(selling->view(), QStringLiteral("ZVBRProductEditSellingViewController-noCost"));

    // Shown again the next time.
    selling->refresh();
    EXPECT_TRUE(control(selling, "salePriceTextField")->text().contains(QStringLiteral("42.00")));
}

TEST_F(ProductEditPricingTabsTest, MarkupBreakpointsShowTheirPrice)
{
    auto product = wrap(db->product);
    // Cost 10 and markup 50, so a new sale breakpoint row starts from that markup.
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("50"));
    auto selling = openSelling(product);
    control<QCheckBox>(selling, "breakpointPricingCheckBox")->click();
    auto breakpoints = selling->breakpointViewController();
    ASSERT_TRUE(breakpoints);

    // Two rows are added; the first keeps the product's markup, 50, at quantity 0.
    breakpoints->tableControlAction(0);
    breakpoints->tableControlAction(0);
    const QVariantMap added = breakpoints->tableData().first().toMap();
    EXPECT_EQ(decimalFromVariant(added.value(QStringLiteral("markup"))), D("50"));
    EXPECT_EQ(decimalFromVariant(added.value(QStringLiteral("quantity"))), D("0"));
    // Row 1 becomes 10 units at markup 20.
    breakpoints->tableViewSetObjectValue(QStringLiteral("10"), QStringLiteral("quantity"), 1);
    breakpoints->tableViewSetObjectValue(QStringLiteral("20"), QStringLiteral("markup"), 1);

    // Each row's sale price follows from the cost: 10 × 1.5 = 15 for row 0 and 10 × 1.2 = 12 for
    // row 1.
    EXPECT_EQ(decimalFromVariant(breakpoints->tableViewObjectValue(0, QStringLiteral("salePrice"))),
              D("15"));
    EXPECT_EQ(decimalFromVariant(breakpoints->tableViewObjectValue(1, QStringLiteral("salePrice"))),
              D("12"));
    // 12 units reach the 10-unit row, so the price is 12.
    EXPECT_EQ(product->salePriceForQuantity(D("12")), D("12"));
    // Column 2 of the sale table shows the row's price formatted with two decimal places.
    const QString shown = breakpoints->tableView()->model()->index(1, 2).data().toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("12.00"))) << shown.toStdString();
    saveScreenshot(selling->view(),
                   QStringLiteral("ZVBRProductEditSellingBreakpointSubViewController"));

    // One row per press, even with two selected.
    selectRows(breakpoints->tableView(), {0, 1});
    breakpoints->tableControlAction(1);
    // One of the two rows remains, unlike the buy table, which removed every selected row in one
    // press.
    EXPECT_EQ(product->salePricingData().size(), 1);
}

TEST_F(ProductEditPricingTabsTest, AFieldStillBeingEditedIsStoredWhenTheWindowCloses)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
    auto *price = control(editor->buyingViewController(), "buyPriceTextField");
    price->setFocus();
    price->selectAll();
    // keyClicks leaves the field still in editing: no Return is pressed.
    QTest::keyClicks(price, QStringLiteral("$12.40"));
    // Closing the editor commits the pending text; "$12.40" is stored as 12.4.
    editor->close();
    EXPECT_EQ(product->buyPrice(), D("12.4"));
}

// Cost 10.00 and markup 40: text the Selling tab's fields cannot read whole stores nothing, and
// the field shows the stored value again; "%" on the markup is its own unit.
TEST_F(ProductEditPricingTabsTest, SellingFieldsStoreOnlyWhatTheyReadWhole)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("40"));
    auto selling = openSelling(product);
    QLineEdit *markup = control(selling, "markupTextField");
    QLineEdit *price = control(selling, "salePriceTextField");
    QLineEdit *units = control(selling, "suggestedUnitsTextField");
    // 10 × 1.4 = 14, the base every refused entry below must leave untouched.
    ASSERT_EQ(product->salePrice(), D("14"));
    const QString shownMarkup = markup->text();
    const QString shownPrice = price->text();

    // Each entry is refused whole: neither markup nor price changes, and both fields show their
    // stored values again.
    for (const char *typed : {"12,5", "abc", "1e5"}) {
        type(markup, QString::fromLatin1(typed));
        EXPECT_EQ(product->salesMarkupPercentage(), D("40")) << typed;
        EXPECT_EQ(product->salePrice(), D("14")) << typed;
        EXPECT_EQ(markup->text(), shownMarkup) << typed;
        EXPECT_EQ(price->text(), shownPrice) << typed;
    }
    // A price with a decimal comma, letters or a leading euro sign is refused the same way, and
    // the markup is not solved again.
    for (const char *typed : {"14,50", "abc", "\u20ac14"}) {
        type(price, QString::fromUtf8(typed));
        EXPECT_EQ(product->salePrice(), D("14")) << typed;
        EXPECT_EQ(product->salesMarkupPercentage(), D("40")) << typed;
        EXPECT_EQ(price->text(), shownPrice) << typed;
    }
    type(units, QStringLiteral("3"));
    // Refused text in the units field keeps 3 and restores "3" in the field.
    type(units, QStringLiteral("abc"));
    EXPECT_EQ(product->units(), D("3"));
    EXPECT_EQ(units->text(), QStringLiteral("3"));

    // A "%" with or without a space is read as the markup's unit: 12.5 gives 10 × 1.125 = 11.25,
    // and the field shows the number without the sign.
    for (const char *typed : {"12.5 %", "12.5%"}) {
        type(markup, QString::fromLatin1(typed));
        EXPECT_EQ(product->salesMarkupPercentage(), D("12.5")) << typed;
        EXPECT_EQ(product->salePrice(), D("11.25")) << typed;
        EXPECT_EQ(markup->text(), QStringLiteral("12.5")) << typed;
    }
}

// In German "1.500" is fifteen hundred and "1e5" no number; the field shows the German form
// and reads it back.
TEST_F(ProductEditPricingTabsTest, GermanFieldsReadTheGermanForm)
{
    // In German the dot groups thousands and the comma is the decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    auto selling = openSelling(product);
    QLineEdit *markup = control(selling, "markupTextField");
    type(markup, QStringLiteral("1.500"));
    EXPECT_EQ(product->salesMarkupPercentage(), D("1500"));
    // Refused: the markup stays 1500.
    type(markup, QStringLiteral("1e5"));
    EXPECT_EQ(product->salesMarkupPercentage(), D("1500"));
    type(markup, QStringLiteral("12,5"));
    EXPECT_EQ(product->salesMarkupPercentage(), D("12.5"));
    EXPECT_EQ(markup->text(), QStringLiteral("12,5"));
    // Typing back what the field shows stores the same markup, so display and reading agree.
    type(markup, markup->text());
    EXPECT_EQ(product->salesMarkupPercentage(), D("12.5"));

    // A markup breakpoint's cell reads as the markup field does.
    control<QCheckBox>(selling, "breakpointPricingCheckBox")->click();
    auto breakpoints = selling->breakpointViewController();
    ASSERT_TRUE(breakpoints);
    breakpoints->tableControlAction(0);
    const auto rowValue = [&](const char *key) {
        return decimalFromVariant(breakpoints->tableData().first().toMap().value(QString::fromLatin1(key)));
    };
    breakpoints->tableViewSetObjectValue(QStringLiteral("7,5 %"), QStringLiteral("markup"), 0);
    EXPECT_EQ(rowValue("markup"), D("7.5"));
    // "1.5" is refused in German, so the row keeps 7.5.
    breakpoints->tableViewSetObjectValue(QStringLiteral("1.5"), QStringLiteral("markup"), 0);
    EXPECT_EQ(rowValue("markup"), D("7.5"));
    // Quantities read German grouping too: "1.000" is 1000.
    breakpoints->tableViewSetObjectValue(QStringLiteral("1.000"), QStringLiteral("quantity"), 0);
    EXPECT_EQ(rowValue("quantity"), D("1000"));
}

// Every number field of the product editor, each input form in each locale.
TEST_F(ProductEditPricingTabsTest, EveryNumberFieldReadsOneWay)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    using Stored = std::function<std::optional<Decimal>(ZVBRProductService &)>;
    // Each field names its tab, object name, the unit its number carries and a getter for the
    // value it stores, so one loop can check every field.
    const struct
    {
        const char *tab;
        const char *name;
        NumberUnit unit;
        Stored stored;
    } fields[] = {
        {"Buying", "unitConversionTextField", NumberUnit::None,
         [](ZVBRProductService &p) { return std::optional(p.unitConversionValue()); }},
        {"Buying", "buyPriceTextField", NumberUnit::Money,
         [](ZVBRProductService &p) { return std::optional(p.buyPrice()); }},
        {"Buying", "additionalCostsTextField", NumberUnit::Money,
         [](ZVBRProductService &p) { return std::optional(p.plussage()); }},
        {"Buying", "normalOrderQtyTextField", NumberUnit::None,
         [](ZVBRProductService &p) { return std::optional(p.reorderQty()); }},
        {"Buying", "leadTimeTextField", NumberUnit::None,
         [](ZVBRProductService &p) { return std::optional(p.leadTimeDays()); }},
        {"Buying", "itemWeightTextField", NumberUnit::None,
         [](ZVBRProductService &p) { return std::optional(p.itemWeight()); }},
        {"Selling", "markupTextField", NumberUnit::Percent,
         [](ZVBRProductService &p) { return p.salesMarkupPercentage(); }},
        {"Selling", "salePriceTextField", NumberUnit::Money,
         [](ZVBRProductService &p) { return std::optional(p.salePrice()); }},
        {"Selling", "suggestedUnitsTextField", NumberUnit::None,
         [](ZVBRProductService &p) { return std::optional(p.units()); }},
    };
    // A new editor is opened per form after the locale is set, so its fields are built in that
    // locale.
    for (const NumberForm &form : numberForms()) {
        QLocale::setDefault(form.locale);
        auto editor = openEditor(product);
        for (const auto &f : fields) {
            editor->showTabViewWithIdentifier(QString::fromLatin1(f.tab));
            // Picks the controller of the tab the field lives on.
            const std::shared_ptr<ViewController> tab = QLatin1String(f.tab) == QLatin1String("Buying")
                ? std::shared_ptr<ViewController>(editor->buyingViewController())
                : std::shared_ptr<ViewController>(editor->sellingViewController());
            // The shared checker is given the field, its unit, the form, the type helper for
            // entering text and a getter for the stored value, with a label naming form and field.
            expectFieldReadsForm(
                control(tab, f.name), f.unit, form, type, [&] { return f.stored(*product); },
                form.name(f.name));
        }
    }
}

// A box of 12 bottles: buy breakpoints count boxes, as pricing reads them, and sale breakpoints
// bottles; each table names the unit its quantities count, also after the unit is renamed.
TEST_F(ProductEditPricingTabsTest, BreakpointQuantitiesNameTheUnitTheyCount)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("120"));
    product->setBuyingUnit(QStringLiteral("box"));
    product->setSellingUnit(QStringLiteral("bottle"));
    product->setUnitConversionValue(D("12"));
    // One buy row: 10 boxes at 100.
    product->setBuyPricingData(QVariantList{QVariantMap{{QStringLiteral("quantity"), QVariant::fromValue(D("10"))},
                                            {QStringLiteral("buyPrice"), QVariant::fromValue(D("100"))}}});
    product->setUseBreakpointBuyPricing(true);
    // One sale row: 24 bottles at markup 20.
    product->setSalePricingData(QVariantList{QVariantMap{{QStringLiteral("quantity"), QVariant::fromValue(D("24"))},
                                             {QStringLiteral("markup"), QVariant::fromValue(D("20"))}}});
    product->setUseBreakpointSalePricing(true);
    // Reads the shown text of row 0, column 0; with no sub-controller it gives an empty string, so
    // the comparison fails instead of dereferencing null.
    const auto firstQuantity = [](const std::shared_ptr<ZVBRProductEditBreakpointSubViewController> &rows) {
        return rows ? rows->tableView()->model()->index(0, 0).data().toString() : QString();
    };

    auto buying = openBuying(product);
    EXPECT_EQ(firstQuantity(buying->breakpointViewController()), "10 box");
    // Renaming the buying unit must update the quantity shown in the open buy table.
    type(control(buying, "buyingUnitsTextField"), QStringLiteral("crate"));
    EXPECT_EQ(firstQuantity(buying->breakpointViewController()), "10 crate");
    auto selling = openSelling(product);
    // Sale breakpoint quantities count selling units, bottles here.
    EXPECT_EQ(firstQuantity(selling->breakpointViewController()), "24 bottle");
}

// The cost currency made inactive after the product was priced in it: the Buying tab shows the
// product's own currency, marked inactive, beside its prices, never the first currency offered;
// choosing it again changes nothing, and another currency is still chosen as before.
TEST_F(ProductEditPricingTabsTest, AnInactiveCostCurrencyShowsAsTheProductsOwn)
{
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    usd->setActive(true);
    ASSERT_TRUE(usd->setRate(D("0.7")));
    ASSERT_TRUE(usd->saveChanges());
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    // The product is priced in USD while USD is active, and USD is made inactive only afterwards.
    product->setCurrencyCode(QStringLiteral("USD"));
    usd->setActive(false);
    ASSERT_TRUE(usd->saveChanges());

    auto buying = openBuying(product);
    auto *popUp = control<QComboBox>(buying, "currencyPopUp");
    // The product's own currency is shown, marked inactive, instead of the first active currency.
    EXPECT_EQ(popUp->currentText(), "USD (inactive)");
    // The price is formatted with the USD unit-price formatter, matching the currency shown beside
    // it.
    EXPECT_EQ(control(buying, "buyPriceTextField")->text(),
              ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(QStringLiteral("USD")).stringFromNumber(D("10")));
    // After a refresh the inactive entry is still the last item, and appears only once.
    buying->refresh();
    EXPECT_EQ(popUp->findText(QStringLiteral("USD (inactive)")), popUp->count() - 1) << "added once";
    EXPECT_EQ(popUp->count(), popUp->findText(QStringLiteral("USD (inactive)")) + 1);
    // Choosing the inactive entry again keeps USD.
    buying->currencyPopUpAction();
    EXPECT_EQ(product->currencyCode(), "USD");
    // Picking the primary currency still changes the product's currency as usual.
    popUp->setCurrentIndex(popUp->findText(ZVBRCurrency::primaryCurrencyCode()));
    buying->currencyPopUpAction();
    EXPECT_EQ(product->currencyCode(), ZVBRCurrency::primaryCurrencyCode());
}

// A markup solved from a price is a quotient (30 on a cost of 9 is 233.33… %): the field shows
// its own two places in the user's form, and the product keeps the markup it solved.
TEST_F(ProductEditPricingTabsTest, ASolvedMarkupShowsItsOwnPlaces)
{
    const struct
    {
        QLocale locale;
        const char *shown;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "233.33"},
                 {QLocale(QLocale::German, QLocale::Germany), "233,33"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        auto product = wrap(db->product);
        // Cost 9 and a starting markup of 10; typing the price 30 makes the markup be solved from
        // it.
        product->setBuyPrice(D("9"));
        product->setSalesMarkupPercentage(D("10"));
        auto selling = openSelling(product);
        type(control(selling, "salePriceTextField"), QStringLiteral("30"));
        // (30 / 9 − 1) × 100 = 233.333…, a quotient kept at full precision on the product.
        const Decimal solved = (Decimal(30) / Decimal(9) - Decimal(1)) * Decimal(100);
        EXPECT_EQ(product->salesMarkupPercentage(), solved);
        // The field shows two places in the locale's form: 233.33 in US English, 233,33 in German.
        EXPECT_EQ(control(selling, "markupTextField")->text(), QString::fromLatin1(c.shown));
        // Shown again, and left without a change, the markup keeps every digit.
        selling->refresh();
        EXPECT_EQ(control(selling, "markupTextField")->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(product->salesMarkupPercentage(), solved);
    }
}

// A breakpoint row is typed as a user types a table: the quantity, Tab, the price or markup,
// Return. The figure typed after Tab goes into the row's next cell, in each table and locale.
TEST_F(ProductEditPricingTabsTest, TabMovesFromATypedBreakpointCellToTheNext)
{
    const struct
    {
        const char *tab;
        const char *valueKey;
        QLocale locale;
        const char *quantity, *value;
        const char *storedQuantity, *storedValue;
    } cases[] = {
        {"Selling", "markup", QLocale(QLocale::English, QLocale::Australia), "12", "20", "12", "20"},
        {"Buying", "buyPrice", QLocale(QLocale::English, QLocale::Australia), "12", "8.50", "12", "8.5"},
        {"Selling", "markup", QLocale(QLocale::German, QLocale::Germany), "1.500", "12,5", "1500", "12.5"},
        {"Buying", "buyPrice", QLocale(QLocale::French, QLocale::France), "1\u202f500", "8,50", "1500", "8.5"},
        {"Buying", "buyPrice", QLocale(QLocale::German, QLocale::Switzerland), "1\u2019500", "8.50", "1500", "8.5"},
        {"Selling", "markup", QLocale(QLocale::English, QLocale::India), "1,00,000", "7.5", "100000", "7.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " in " + c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        auto product = wrap(db->product);
        product->setBuyPrice(D("10"));
        product->setSalesMarkupPercentage(D("40"));
        // Both breakpoint flags are on, so the tab opens with its breakpoint table already there.
        product->setUseBreakpointBuyPricing(true);
        product->setUseBreakpointSalePricing(true);
        // One existing row, quantity 7 and value 7, gives the table a row to type into.
        const QVariantList rows {QVariantMap {{QStringLiteral("quantity"), toVariant(D("7"))},
                                              {QString::fromLatin1(c.valueKey), toVariant(D("7"))}}};
        const bool selling = QLatin1String(c.tab) == QLatin1String("Selling");
        if (selling)
            product->setSalePricingData(rows);
        else
            product->setBuyPricingData(rows);
        auto editor = openEditor(product);
        editor->showTabViewWithIdentifier(QString::fromLatin1(c.tab));
        const std::shared_ptr<ZVBRProductEditBreakpointSubViewController> breakpoints = selling
            ? std::shared_ptr<ZVBRProductEditBreakpointSubViewController>(editor->sellingViewController()->breakpointViewController())
            : std::shared_ptr<ZVBRProductEditBreakpointSubViewController>(editor->buyingViewController()->breakpointViewController());
        ASSERT_TRUE(breakpoints);
        QTableView *table = breakpoints->tableView();
        // The quantity is column 0 of the first row.
        const QModelIndex quantityCell = table->model()->index(0, 0);
        table->setFocus();
        table->setCurrentIndex(quantityCell);
        // Opens the cell editor the way a user starts typing into a table cell.
        table->edit(quantityCell);
        // The open editor is looked up as the cell's index widget; the assertion stops the case if
        // none is a QLineEdit.
        auto *quantity = qobject_cast<QLineEdit *>(table->indexWidget(quantityCell));
        ASSERT_TRUE(quantity);
        quantity->selectAll();
        TestSupport::typeText(quantity, QString::fromUtf8(c.quantity));
        // Tab must move the current index to column 1 and open that cell for editing.
        QTest::keyClick(quantity, Qt::Key_Tab);
        ASSERT_EQ(table->currentIndex(), table->model()->index(0, 1)) << "Tab goes to the next cell";
        auto *value = qobject_cast<QLineEdit *>(table->indexWidget(table->currentIndex()));
        ASSERT_TRUE(value) << "the next cell is being edited";
        value->selectAll();
        TestSupport::typeText(value, QString::fromUtf8(c.value));
        QTest::keyClick(value, Qt::Key_Return);
        // Processes posted events, so anything the edit queued has run before the product is read.
        runPostedEvents();

        // The stored row is read back from the product, not from the table.
        const QVariantMap row = (selling ? product->salePricingData() : product->buyPricingData()).value(0).toMap();
        EXPECT_EQ(decimalFromVariant(row.value(QStringLiteral("quantity"))), D(c.storedQuantity));
        EXPECT_EQ(decimalFromVariant(row.value(QString::fromLatin1(c.valueKey))), D(c.storedValue));
        // Each case closes its editor before the next locale is set.
        editor->close();
    }
}
