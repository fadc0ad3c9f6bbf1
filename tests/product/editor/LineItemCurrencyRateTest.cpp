/*
 * Tests the currency-rate dialog for a quote's lines. Each row shows the line's stored rate,
 * today's rate and the variance between them, and recalculating reprices the selected rows at
 * today's rates. The fixture sets USD to 1.00 and EUR to 1.3 and makes the quote. The line helper
 * prices and saves a line under those rates, and tests then move the rates with useRate so that
 * today's rate differs from the stored one. Figures are read either as values by column name or as
 * the cell text by column index. Refusals are checked through the scripted alerts and through
 * storage.
 */
#include "LineItemEditorFixture.h"

#include "FigureCells.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemCurrencyRateViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <map>

using Rates = ZVBRLineItemCurrencyRateViewController;

namespace {

// Shares one quote and the dialog showing its rates; each test adds lines before open() so the
// table lists them.
class LineItemCurrencyRateTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        // These rates are in force when lines are priced, so the stored rates come from them; a
        // later useRate makes today's rate differ.
        useRate("USD", "1.00");
        useRate("EUR", "1.3");
        document = documentOfType(ZVBRDocument::Quote);
    }

    // A line priced now, costing in one currency and selling in another.
    std::shared_ptr<ZVBRLineItem> line(const QString &name, const char *costCode, const char *salesCode,
                                       const char *price = "100")
    {
        // Cost 50 and sale price `price`, on the fixture's quote.
        auto line = customLine(document, "50", price);
        line->setName(name);
        EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QString::fromLatin1(costCode)));
        EXPECT_TRUE(line->setSalesCurrencyCode(QString::fromLatin1(salesCode)));
        // The price is set again after the currencies change, so it stands in the sales currency
        // at the rate then in force.
        line->setSalePrice(D(price));
        EXPECT_TRUE(save());
        return line;
    }
    // The controller in its dialog, shown.
    std::shared_ptr<Rates> open()
    {
        auto rates = Rates::initForDocument(document);
        dialog = ZVBRDialogController::create(rates);
        // Shown without a completion callback; these tests read the controller directly rather
        // than a close code.
        dialog->runWindow({});
        EXPECT_TRUE(rates->loadError().isEmpty()) << rates->loadError().toStdString();
        return rates;
    }
    static std::optional<Decimal> figure(Rates &rates, const QString &column, int row)
    {
        // Gives nullopt when the cell holds no number, which is how the blank rates of lines
        // without a rate read.
        return decimalFromVariant(rates.tableViewObjectValue(column, row));
    }
    static QString cell(Rates &rates, int row, int column)
    {
        // Columns are by index: 1 and 2 hold the cost and sales currency codes, and 3 to 5 hold
        // the stored rate, today's rate and the variance.
        return rates.tableView()->item(row, column)->text();
    }
    static void select(Rates &rates, std::initializer_list<int> rows)
    {
        // Adds to the selection without clearing it, so a call selects exactly the listed rows
        // only on a fresh table.
        for (int row : rows)
            rates.tableView()->selectionModel()->select(rates.tableView()->model()->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static void dropRate(const char *code)
    {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        // Setting no rate, rather than zero, is the "currency has no rate" case that recalculation
        // refuses.
        ASSERT_TRUE(currency->setRate(std::nullopt));
        ASSERT_TRUE(currency->saveChanges());
    }

    std::shared_ptr<ZVBRDocument> document;
    std::shared_ptr<ZVBRDialogController> dialog;
};

} // namespace

TEST_F(LineItemCurrencyRateTest, VarianceOfTodaysRatesAgainstTheStoredOnes)
{
    line(QStringLiteral("Local"), "AUD", "AUD");
    line(QStringLiteral("Export"), "AUD", "USD");
    line(QStringLiteral("Unchanged"), "EUR", "USD");
    useRate("USD", "1.10");
    useRate("EUR", "1.43");

    // Rows follow the order the lines were made: Local, Export, Unchanged.
    auto rates = open();
    ASSERT_EQ(rates->numberOfRowsInTableView(), 3);
    const struct
    {
        const char *stored;
        const char *today; // to ten places
        const char *variance;
        QStringList cells; // stored rate, today's rate, variance as shown
    } rows[] = {
        {"1", "1", "0", {"1.0000", "1.0000", "0 %"}},
        {"1", "1.1", "0.1", {"1.0000", "1.1000", "10 %"}},
        // 1 ÷ 1.3 × 1 was stored as 0.7692; 1 ÷ 1.43 × 1.1 is the same cross rate.
        {"0.7692", "0.7692307692", nullptr, {"0.7692", "0.7692", "0 %"}},
    };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(figure(*rates, Rates::StoredRateColumn, row), D(rows[row].stored)) << row;
        EXPECT_EQ(figure(*rates, Rates::UpdatedRateColumn, row)->rounded(10), D(rows[row].today)) << row;
        // The third row's variance is not checked as a number, because 0.7692 and 0.7692307692
        // differ slightly. Only the shown "0 %" is checked.
        if (rows[row].variance) {
            EXPECT_EQ(figure(*rates, Rates::VarianceColumn, row), D(rows[row].variance)) << row;
        }
        // Export shows how the columns relate: stored 1 at USD 1.00, today 1.1, variance 0.1,
        // shown as "10 %".
        EXPECT_EQ((QStringList {cell(*rates, row, 3), cell(*rates, row, 4), cell(*rates, row, 5)}), rows[row].cells)
            << row;
    }
    EXPECT_EQ(cell(*rates, 1, 1), "AUD");
    EXPECT_EQ(cell(*rates, 1, 2), "USD");
    EXPECT_TRUE(rates->recalculateButton()->isEnabled());
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRLineItemCurrencyRateViewController"));
}

// Rates read to the currency-rate rounding (four places) and the variance as a percentage of
// two decimals at most, however long the fraction the rates give.
TEST_F(LineItemCurrencyRateTest, FiguresShowTheRateRoundingAndPercentages)
{
    line(QStringLiteral("Export"), "AUD", "USD");
    line(QStringLiteral("Import"), "EUR", "AUD");
    // Row 0's variance is 1.041255 − 1 = 0.041255, that is 4.1255 %, which column 5 shows to two
    // places as "4.13 %".
    useRate("USD", "1.041255");
    useRate("EUR", "1.2");

    auto rates = open();
    const QAbstractItemModel *rows = rates->tableView()->model();
    const auto rate = [](const char *value) {
        return ZVBRLocalHelper::currencyRateNumberFormatter().stringFromNumber(D(value));
    };
    using FigureCells::percentText;
    const QList<FigureCells::Cell> cells {
        {"line currency rates", rows, 0, "Stored Rate", rate("1")},
        {"line currency rates", rows, 0, "Today's Rate", rate("1.041255")},
        {"line currency rates", rows, 0, "Variance", percentText("4.1255")},
        // Priced at 1 ÷ 1.3, stored as 0.7692; today 1 ÷ 1.2.
        {"line currency rates", rows, 1, "Stored Rate", rate("0.7692")},
        {"line currency rates", rows, 1, "Today's Rate", rate("0.8333")},
        {"line currency rates", rows, 1, "Variance", percentText("8.3355")},
    };
    const QStringList problems = FigureCells::mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows->index(0, 5).data().toString(), QStringLiteral("4.13 %"));
}

TEST_F(LineItemCurrencyRateTest, RecalculatingRepricesOnlyTheSelectedLines)
{
    auto local = line(QStringLiteral("Local"), "AUD", "USD");
    auto imported = line(QStringLiteral("Imported"), "EUR", "AUD");
    auto other = line(QStringLiteral("Other"), "AUD", "USD");
    useRate("USD", "1.10");
    useRate("EUR", "1.7");

    auto rates = open();
    select(*rates, {0, 1});
    // Called directly, without the button, so the two selected rows are repriced without any
    // alert.
    rates->recalculateAction();
    EXPECT_TRUE(interaction->alerts().isEmpty());

    for (int row : {0, 1}) {
        const Decimal today = *figure(*rates, Rates::UpdatedRateColumn, row);
        // After repricing, the stored rate is today's rate rounded to four places, which is why
        // the variance drops to 0.
        EXPECT_EQ(today.rounded(4), *figure(*rates, Rates::StoredRateColumn, row)) << row;
    }
    EXPECT_EQ(figure(*rates, Rates::VarianceColumn, 0), D("0"));
    // Row 2 was priced at 1.00 and not selected, so its variance against today's 1.10 stays 0.1.
    EXPECT_EQ(figure(*rates, Rates::VarianceColumn, 2), D("0.1")) << "not selected, not re-priced";
    // As stored: the sale price in US dollars follows the new rate, the unselected line keeps it.
    auto storedLocal = ZVBRLineItem::initWithLineItemID(local->lineItemID());
    EXPECT_EQ(storedLocal->cachedSalesCurrencyRate(), D("1.1"));
    EXPECT_EQ(storedLocal->salePrice(), D("110"));
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(imported->lineItemID())->cachedCostOfGoodsCurrencyRate(), D("1.7"));
    auto storedOther = ZVBRLineItem::initWithLineItemID(other->lineItemID());
    EXPECT_EQ(storedOther->cachedSalesCurrencyRate(), D("1"));
    EXPECT_EQ(storedOther->salePrice(), D("100"));
}

// A line with no cost (labour priced by hand, say) is repriced by its sales rate alone: its
// price is its own, never put at its cost of 0.
TEST_F(LineItemCurrencyRateTest, RecalculatingALineWithoutACostKeepsItsOwnPrice)
{
    // Cost 0, sold in US dollars: 100 at 1.0 must become 110 at 1.1, not a price derived from the
    // zero cost.
    auto labour = customLine(document, "0", "100");
    ASSERT_TRUE(labour->setSalesCurrencyCode(QStringLiteral("USD")));
    labour->setSalePrice(D("100"));
    ASSERT_TRUE(save());
    useRate("USD", "1.10");
    auto rates = open();
    select(*rates, {0});
    rates->recalculateAction();
    EXPECT_TRUE(interaction->alerts().isEmpty());
    auto stored = ZVBRLineItem::initWithLineItemID(labour->lineItemID());
    EXPECT_EQ(stored->cachedSalesCurrencyRate(), D("1.1"));
    EXPECT_EQ(stored->salePrice(), D("110")) << stored->salePrice().toString().toStdString();
}

TEST_F(LineItemCurrencyRateTest, WithoutASelectionItSaysSoAndChangesNothing)
{
    auto export_ = line(QStringLiteral("Export"), "AUD", "USD");
    useRate("USD", "1.10");
    auto rates = open();
    interaction->acknowledge();
    // With nothing selected the button shows a one-button alert and reprices nothing; the line's
    // rate stays 1.
    rates->recalculateButton()->click();
    ASSERT_EQ(interaction->alerts().size(), 1);
    const auto alert = interaction->alerts().first().alert;
    EXPECT_EQ(alert.messageText, "Vendamo");
    EXPECT_EQ(alert.informativeText, "No line items selected...");
    EXPECT_EQ(alert.buttons, QStringList {"OK"});
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(export_->lineItemID())->cachedSalesCurrencyRate(), D("1"));
}

TEST_F(LineItemCurrencyRateTest, ALockedDocumentCanBeViewedButNotRepriced)
{
    line(QStringLiteral("Export"), "AUD", "USD");
    lock(*document);
    auto rates = open();
    // The row is still listed and only the button is off, so the rates can be read but not
    // changed.
    EXPECT_EQ(rates->numberOfRowsInTableView(), 1);
    EXPECT_FALSE(rates->recalculateButton()->isEnabled());
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRLineItemCurrencyRateViewController-locked"));
}

TEST_F(LineItemCurrencyRateTest, LinesWithoutAUsableRateShowBlanksAndAreNotRepriced)
{
    auto euro = line(QStringLiteral("Euro cost"), "EUR", "AUD");
    auto zeroStored = line(QStringLiteral("Zero stored"), "AUD", "USD");
    // A stored sales rate of zero is written to the connector map and then saved, so the dialog
    // reads it from storage.
    zeroStored->setCachedSalesCurrencyRate(Decimal(0));
    ASSERT_TRUE(zeroStored->saveToConnectorMap());
    ASSERT_TRUE(save());
    // EUR loses its rate after Euro cost was priced, so that line keeps a stored 0.7692 (1 ÷ 1.3)
    // but has no rate today.
    dropRate("EUR");

    auto rates = open();
    // A missing rate today: no today's rate and no variance; a stored rate of zero: neither.
    EXPECT_EQ(figure(*rates, Rates::StoredRateColumn, 0), D("0.7692"));
    for (const auto &[row, column] : {std::pair {0, Rates::UpdatedRateColumn}, std::pair {0, Rates::VarianceColumn},
                                      std::pair {1, Rates::StoredRateColumn}, std::pair {1, Rates::VarianceColumn}}) {
        EXPECT_FALSE(rates->tableViewObjectValue(column, row).isValid()) << row << " " << column.toStdString();
    }
    EXPECT_EQ(cell(*rates, 0, 4), "");
    EXPECT_EQ(cell(*rates, 1, 3), "");
    EXPECT_EQ(cell(*rates, 1, 5), "");

    select(*rates, {0, 1});
    interaction->acknowledge();
    // Both rows are selected. Only the one without a rate is named in the alert, and the
    // zero-stored row is repriced.
    rates->recalculateAction();
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText,
              "These line items were not recalculated because their currency has no rate:\nEuro cost");
    auto storedEuro = ZVBRLineItem::initWithLineItemID(euro->lineItemID());
    EXPECT_EQ(storedEuro->cachedCostOfGoodsCurrencyRate(), D("1.3")) << "kept as it was";
    // Today's rates are there for the other line: re-pricing mends its stored rate.
    EXPECT_EQ(figure(*rates, Rates::VarianceColumn, 1), D("0"));
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(zeroStored->lineItemID())->cachedSalesCurrencyRate(), D("1"));
}

// The dialog is a window of its own: the PDF can be made while it stays open, and the lines are
// then what the PDF shows. Re-pricing is refused with the reason.
TEST_F(LineItemCurrencyRateTest, ThePDFMadeWhileTheDialogIsOpenStopsRepricing)
{
    auto sold = line(QStringLiteral("Sold in euros"), "USD", "EUR");
    useRate("EUR", "1.5");
    auto rates = open();
    ASSERT_TRUE(rates->recalculateButton()->isEnabled());
    // Read before locking, so the check after the click shows the refusal left the rate untouched.
    const Decimal stored = sold->cachedSalesCurrencyRate();
    // Locked after the dialog opened and the button was enabled, so the refusal comes at the
    // click, not at load.
    lock(*document);
    rates->tableView()->selectRow(0);
    interaction->acknowledge();
    rates->recalculateButton()->click();
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(sold->lineItemID())->cachedSalesCurrencyRate(), stored);
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.messageText, "The change was not made.");
    EXPECT_FALSE(rates->recalculateButton()->isEnabled());
}

// Recalculating while the database refuses writes (its disk full, or a server that turns writes
// away): told once, nothing stored, the rows show the rates as stored; what another window of the
// document holds unsaved stays; and the same recalculation goes through once there is room.
TEST_F(LineItemCurrencyRateTest, ARecalculationTheDatabaseRefusesIsToldOnceAndKeepsOtherEdits)
{
    // The fixture's quote is released before the database is reopened. Rates and the quote are
    // then made again in the reopened database.
    document.reset();
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    useRate("USD", "1.00");
    useRate("EUR", "1.3");
    document = documentOfType(ZVBRDocument::Quote);
    auto local = line(QStringLiteral("Local"), "AUD", "USD");
    auto imported = line(QStringLiteral("Imported"), "EUR", "AUD");
    useRate("USD", "1.10");
    useRate("EUR", "1.7");
    // The lines and their data rows as another connection reads them.
    const auto storedElsewhere = [this] {
        std::map<QString, QString> rows;
        auto other = db->openAnotherContext();
        // Without a second context the map is empty, and the before/after comparisons have nothing
        // to compare.
        if (!other)
            return rows;
        // Connector maps, lines and estimates are keyed by entity and primary key, so a row added
        // or changed by a leaked write shows as a difference.
        for (const auto &row : other->objectsForEntityNamed(QStringLiteral("ConnectorMap")))
            rows[QStringLiteral("map %1").arg(row->primaryKey())]
                = std::static_pointer_cast<GWConnectorMap>(row)->foreignID();
        for (const auto &row : other->objectsForEntityNamed(QStringLiteral("LineItem"))) {
            const auto line = std::static_pointer_cast<GWLineItem>(row);
            rows[QStringLiteral("line %1").arg(row->primaryKey())]
                = line->name() + QLatin1Char('|') + line->valueForKey(QStringLiteral("price")).toString()
                + QLatin1Char('|') + line->costOfGoods().toString();
        }
        for (const auto &row : other->objectsForEntityNamed(QStringLiteral("Estimate")))
            rows[QStringLiteral("estimate %1").arg(row->primaryKey())]
                = std::static_pointer_cast<GWEstimate>(row)->name();
        return rows;
    };
    const auto shown = [](Rates &rates) {
        QStringList cells;
        for (int row = 0; row < rates.tableView()->rowCount(); ++row)
            for (int column = 0; column < rates.tableView()->columnCount(); ++column)
                cells << cell(rates, row, column);
        return cells;
    };

    auto rates = open();
    // The document's own window holds a name typed and not saved yet.
    document->setName(QStringLiteral("Typed in the header"));
    const auto before = storedElsewhere();
    const QStringList shownBefore = shown(*rates);
    select(*rates, {0, 1});
    interaction->acknowledge();
    {
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        rates->recalculateButton()->click();
    }
    ASSERT_EQ(interaction->alerts().size(), 1) << "told once";
    // Told by the document's save, or when the database turns the commit away.
    const auto told = interaction->alerts().first().alert;
    // Either message is accepted, since the refusal may come from the document's save or from the
    // commit.
    EXPECT_TRUE(told.messageText == QLatin1String("Your changes could not be saved.")
                || told.informativeText == QLatin1String("The line items could not be recalculated."))
        << told.messageText.toStdString() << " " << told.informativeText.toStdString();
    EXPECT_EQ(storedElsewhere(), before) << "nothing stored";
    EXPECT_EQ(shown(*rates), shownBefore) << "the rows show the rates as stored";
    EXPECT_EQ(local->cachedSalesCurrencyRate(), D("1"));
    EXPECT_EQ(imported->cachedCostOfGoodsCurrencyRate(), D("1.3"));
    EXPECT_EQ(document->name(), QStringLiteral("Typed in the header"))
        << "what another window holds unsaved stays";

    // The rows are selected again before the retry, which must store the new rates with no further
    // alert.
    select(*rates, {0, 1});
    rates->recalculateButton()->click();
    EXPECT_EQ(interaction->alerts().size(), 1) << "nothing more to tell";
    EXPECT_EQ(figure(*rates, Rates::VarianceColumn, 0), D("0"));
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(local->lineItemID())->cachedSalesCurrencyRate(), D("1.1"));
    EXPECT_NE(storedElsewhere(), before);
    // After the successful retry the context has nothing left pending.
    EXPECT_FALSE(db->context().hasChanges());
}
