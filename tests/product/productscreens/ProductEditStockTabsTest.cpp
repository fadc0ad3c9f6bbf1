/*
 * Drives the product editor's Stock, Availability and Components tabs and the stock activity view
 * through their widgets, then checks what reached the product, its stock adjustments and the
 * database. The fixture's product and its two warehouses, first and second, back every test.
 * transfer() sets the from and to pop-ups, types a quantity and presses the transfer button, while
 * a ScriptedInteraction records each alert and answers it with a chosen button. Some tests open
 * another connection to act as a second user, and RefuseStockIn adds a database trigger that makes
 * saving fail. One test also runs two separate user processes against a shared store.
 */
#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "FigureCells.h"
#include "GWProductService.h"
#include "PopUpButton+ZVBR.h"
#include "SqlStore.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "UserProcesses.h"
#include "ViewController+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRProductEditComponentsViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductEditStockActivityViewController.h"
#include "ZVBRProductEditStockAvailabilityViewController.h"
#include "ZVBRProductEditStockViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

class ProductEditStockTabsTest : public ProductScreensFixture
{
protected:
    // Caches the wrapped product and both warehouse IDs once per test, so the helpers and the
    // table-driven cases can pick a side by ID without going back to the fixture's warehouse
    // objects.
    void SetUp() override
    {
        ProductScreensFixture::SetUp();
        product = wrap(db->product);
        firstID = *first->warehouseID();
        secondID = *second->warehouseID();
    }
    // Opens a new editor on the cached product and switches to the Stock tab before returning its
    // controller, so the pop-ups and warehouse table reflect the product's stock at the moment of
    // the call.
    std::shared_ptr<ZVBRProductEditStockViewController> openStock()
    {
        auto editor = openEditor(product);
        editor->showTabViewWithIdentifier(QStringLiteral("Stock"));
        return editor->inventoryViewController();
    }
    // Picks the sides (none: "Received Stock" / "Write off"), types the quantity and presses
    // the button.
    void transfer(const std::shared_ptr<ZVBRProductEditStockViewController> &stock,
                  std::optional<qint64> from, std::optional<qint64> to, const QString &quantity)
    {
        // With no source given, index 0 is chosen, which is the "Received Stock" entry that the
        // comment above describes.
        if (from)
            ASSERT_TRUE(zvbrSelectItemWithTag(stock->fromWarehousePopUp(), *from));
        else
            stock->fromWarehousePopUp()->setCurrentIndex(0);
        // With no destination given, the last entry is chosen, which is "Write off". It sits at
        // the end of the list, so its index depends on how many warehouses the pop-up holds.
        if (to)
            ASSERT_TRUE(zvbrSelectItemWithTag(stock->toWarehousePopUp(), *to));
        else
            stock->toWarehousePopUp()->setCurrentIndex(stock->toWarehousePopUp()->count() - 1);
        stock->transferQtyTextField()->setText(quantity);
        stock->view()->findChild<QPushButton *>(QStringLiteral("transferStockButton"))->click();
        // Each call expects the field to be emptied after the press, whether the movement went
        // through, was declined at a question, typed nothing or zero, or failed to save.
        EXPECT_TRUE(stock->transferQtyTextField()->text().isEmpty());
    }
    // Reads the adjustments recorded for the cached product in their stored order, which is the
    // order the reasons lists of the cases below are written in.
    QList<std::shared_ptr<ZVBRStockAdjustment>> adjustments()
    {
        return ZVBRStockAdjustment::stockAdjustmentsForProduct(product);
    }
    // A package is an ordinary product marked as built, which is what lets the Components tab
    // accept component rows for it.
    std::shared_ptr<ZVBRProductService> makePackage(const QString &name)
    {
        auto package = makeProduct(name);
        package->setIsBuiltProduct(true);
        return package;
    }
    // Builds one row in the form setBuiltProductData takes: the component's product ID and a
    // decimal quantity parsed from the text given.
    static QVariantMap componentRow(const std::shared_ptr<ZVBRProductService> &component,
                                    const char *quantity)
    {
        return {{QStringLiteral("productID"), component->productServiceID()},
                {QStringLiteral("quantity"), toVariant(D(quantity))}};
    }

    std::shared_ptr<ZVBRProductService> product;
    qint64 firstID = 0;
    qint64 secondID = 0;
};

// One row of the transfer table. Sides are given as 0 or 1 and mapped to real warehouse IDs inside
// the test, and the two levels are the expected stock after the movement at the first and the
// second warehouse.
struct TransferCase
{
    const char *name;
    std::optional<int> from; // 0 first, 1 second, none "Received Stock"
    std::optional<int> to; // none "Write off"
    const char *quantity;
    // The index is the button the script presses, so 0 answers "Yes" and 1 answers "No" to the
    // two-button question checked below.
    std::optional<int> answer; // the button pressed when asked (0 Yes, 1 No); none: not asked
    // Compared with startsWith, so a case may give only the opening words of the question.
    const char *question; // start of the question asked
    const char *firstLevel;
    const char *secondLevel;
    QStringList reasons; // of the adjustments recorded, in order
};

} // namespace

TEST_F(ProductEditStockTabsTest, TransfersReceiptsAndWriteOffsRecordAdjustments)
{
    // Every case starts from 3 at the first warehouse and nothing at the second. For example,
    // "below zero, yes" moves 5 out of 3, leaving -2 and 5 after the question is answered Yes,
    // while "received to write off", "nothing typed" and "zero" leave 3 and 0 with nothing
    // recorded. A transfer records two adjustments carrying the same reason, a receipt or
    // write-off records one, and a transfer to the same warehouse records two while the level
    // stays at 3.
    const QList<TransferCase> cases {
        {"below zero, yes",
         0,
         1,
         "5",
         0,
         "This transfer will cause stock levels at Default Warehouse to fall below zero.",
         "-2",
         "5",
         {"Transfer from Default Warehouse to Second",
          "Transfer from Default Warehouse to Second"}},
        {"below zero, no", 0, 1, "5", 1, "This transfer will cause stock levels", "3", "0", {}},
        {"within stock",
         0,
         1,
         "2",
         std::nullopt,
         "",
         "1",
         "2",
         {"Transfer from Default Warehouse to Second",
          "Transfer from Default Warehouse to Second"}},
        {"write off",
         0,
         std::nullopt,
         "1",
         std::nullopt,
         "",
         "2",
         "0",
         {"Write off from Default Warehouse"}},
        {"received", std::nullopt, 1, "4", std::nullopt, "", "3", "4", {"Received Second"}},
        {"received to write off", std::nullopt, std::nullopt, "4", std::nullopt, "", "3", "0", {}},
        {"nothing typed", 0, 1, "", std::nullopt, "", "3", "0", {}},
        {"zero", 0, 1, "0", std::nullopt, "", "3", "0", {}},
        {"same warehouse",
         0,
         0,
         "1",
         std::nullopt,
         "",
         "3",
         "0",
         {"Transfer from Default Warehouse to Default Warehouse",
          "Transfer from Default Warehouse to Default Warehouse"}},
    };
    for (const TransferCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes earlier cases' adjustments and clears every level before seeding 3, so no case
        // sees what an earlier case moved.
        for (const auto &adjustment : adjustments())
            adjustment->deleteAdjustment();
        product->setStockData({});
        product->setStockForWarehouseID(firstID, D("3"));
        auto stock = openStock();
        // Held through a pointer so it can be ended at a chosen point, once the transfer is over
        // and before the levels are read.
        auto interactionScript = std::make_unique<ScriptedInteraction>();
        if (c.answer)
            interactionScript->pressButton(*c.answer);
        // Maps a case's 0 or 1 to the warehouse ID it means, and an empty side to an empty
        // optional, which transfer() reads as "Received Stock" or "Write off".
        const auto id = [&](std::optional<int> side) {
            return side ? std::optional<qint64>(*side == 0 ? firstID : secondID) : std::nullopt;
        };
        transfer(stock, id(c.from), id(c.to), QString::fromLatin1(c.quantity));
        // A case that expects a question must see exactly one alert, offering Yes and No. Any
        // other case must see no alert at all, even when nothing moved.
        if (c.answer) {
            ASSERT_EQ(interactionScript->alerts().size(), 1);
            EXPECT_TRUE(interactionScript->alerts().first().alert.informativeText.startsWith(
                QString::fromLatin1(c.question)));
            EXPECT_EQ(interactionScript->alerts().first().alert.buttons,
                      QStringList({"Yes", "No"}));
        } else {
            EXPECT_TRUE(interactionScript->alerts().isEmpty());
        }
        interactionScript.reset();
        EXPECT_EQ(product->stockQuantityAtWarehouseID(firstID), D(c.firstLevel));
        EXPECT_EQ(product->stockQuantityAtWarehouseID(secondID), D(c.secondLevel));
        QStringList reasons;
        for (const auto &adjustment : adjustments())
            reasons.append(adjustment->reason());
        EXPECT_EQ(reasons, c.reasons);
        // The levels reached the database with the adjustments.
        if (!c.reasons.isEmpty()) {
            // Checked only when something was recorded: a movement that went through must also
            // leave the context with nothing left to save.
            EXPECT_FALSE(db->context().hasChanges());
        }
        // The warehouse list shows the new level.
        EXPECT_EQ(decimalFromVariant(stock->warehouseTableValue(0, QStringLiteral("quantity"))),
                  D(c.firstLevel));
    }
}

namespace {

// While it lives, the database refuses to store a stock-in adjustment (the receiving side
// of a transfer).
class RefuseStockIn
{
public:
    // Keeps its own handle to the store's database and installs the trigger at once, so the
    // refusal holds from construction until destruction.
    explicit RefuseStockIn(DLPObjectContext &context)
        : m_database(context.store().database())
    {
        // PostgreSQL needs a separate trigger function that raises an error. SQLite puts the
        // condition in the trigger's WHEN clause and aborts with RAISE. Both reject any insert
        // into "ConnectorMap" whose foreignID text contains "typeCode":1.
        if (TestDatabase::usesPostgres()) {
            run(QStringLiteral("CREATE FUNCTION refuse_stock_in() RETURNS trigger AS $$ BEGIN "
                               "IF NEW.\"foreignID\" LIKE '%\"typeCode\":1%' THEN RAISE EXCEPTION "
                               "'stock in refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
            run(QStringLiteral("CREATE TRIGGER refuse_stock_in BEFORE INSERT ON \"ConnectorMap\" "
                               "FOR EACH ROW EXECUTE FUNCTION refuse_stock_in()"));
        } else {
            run(QStringLiteral("CREATE TRIGGER refuse_stock_in BEFORE INSERT ON \"ConnectorMap\" "
                               "WHEN NEW.\"foreignID\" LIKE '%\"typeCode\":1%' "
                               "BEGIN SELECT RAISE(ABORT, 'stock in refused'); END"));
        }
    }
    ~RefuseStockIn()
    {
        // On PostgreSQL the trigger is dropped before the function it calls, because the function
        // cannot be dropped while a trigger still depends on it.
        if (TestDatabase::usesPostgres()) {
            run(QStringLiteral("DROP TRIGGER refuse_stock_in ON \"ConnectorMap\""));
            run(QStringLiteral("DROP FUNCTION refuse_stock_in()"));
        } else {
            run(QStringLiteral("DROP TRIGGER refuse_stock_in"));
        }
    }

private:
    // Uses EXPECT rather than ASSERT, so a failed statement reports the database's error text
    // without stopping the constructor or destructor part way.
    void run(const QString &statement)
    {
        QSqlQuery query(m_database);
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }

    QSqlDatabase m_database;
};

} // namespace

// A transfer is one movement: when the receiving side cannot be stored, the giving side is
// not stored either, and every level stays as it was, in memory and in the database; a
// warehouse moving stock to itself too, whose two sides touch the one level in turn.
TEST_F(ProductEditStockTabsTest, ATransferWhoseReceivingSideFailsMovesNothing)
{
    // Case one moves 2 out of 3, which leaves 1 and 2 once it goes through. Case two moves 3 from
    // a warehouse holding 10 into itself, which leaves 10, with the second warehouse never
    // touched.
    const struct
    {
        const char *name;
        bool toItself;
        const char *level, *quantity, *firstAfter, *secondAfter;
    } cases[] = {
        {"to another warehouse", false, "3", "2", "1", "2"},
        {"to the same warehouse", true, "10", "3", "10", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &adjustment : adjustments())
            adjustment->deleteAdjustment();
        product->setStockData({});
        product->setStockForWarehouseID(firstID, D(c.level));
        // Saved first so that the database itself holds the starting level, which the check from
        // another connection then compares against.
        ASSERT_TRUE(save());
        const qint64 toID = c.toItself ? firstID : secondID;
        auto stock = openStock();
        {
            RefuseStockIn refuse(db->context());
            ScriptedInteraction script;
            // Lets the script dismiss the one alert that reports the failed save. Neither case
            // asks a question, because both movements stay within the stock on hand.
            script.acknowledge();
            transfer(stock, firstID, toID, QString::fromLatin1(c.quantity));
            ASSERT_EQ(script.alerts().size(), 1);
            EXPECT_EQ(script.alerts().first().alert.informativeText, "The stock movement could not be saved.");
        }
        EXPECT_EQ(product->stockQuantityAtWarehouseID(firstID), D(c.level));
        EXPECT_EQ(product->stockQuantityAtWarehouseID(secondID), D("0"));
        EXPECT_TRUE(adjustments().isEmpty());
        EXPECT_EQ(decimalFromVariant(stock->warehouseTableValue(0, QStringLiteral("quantity"))), D(c.level));

        // What another connection reads: nothing moved.
        auto other = db->openAnotherContext();
        // A store that allows only one connection gives no other context, so the view from another
        // connection is checked only when one can be opened.
        if (other) {
            auto stored = ZVBRProductService::initWithProductServiceID(product->productServiceID(), other.get());
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->stockQuantityAtWarehouseID(firstID), D(c.level));
            EXPECT_TRUE(ZVBRStockAdjustment::allStockAdjustments(other.get()).isEmpty());
        }

        // Once the database takes it again, the same transfer goes through whole.
        transfer(stock, firstID, toID, QString::fromLatin1(c.quantity));
        EXPECT_EQ(product->stockQuantityAtWarehouseID(firstID), D(c.firstAfter));
        EXPECT_EQ(product->stockQuantityAtWarehouseID(secondID), D(c.secondAfter));
        EXPECT_EQ(adjustments().size(), 2);
        EXPECT_FALSE(db->context().hasChanges());
    }
}

// Two lines at the first warehouse, one of them reserving 3, are open against its 10. Pressing Yes
// lets the transfer of 2 go through, so the second warehouse ends with 2.
TEST_F(ProductEditStockTabsTest, AsksWhenStockMayBeNeededForOpenSales)
{
    product->setStockForWarehouseID(firstID, D("10"));
    addLine(db->product, 4u, "3", {{"reservedQuantity", qint64(3)}, {"warehouseID", firstID}});
    addLine(db->product, 2u, "3", {{"warehouseID", firstID}});
    auto stock = openStock();
    // Uses the fixture's own interaction script, which stays alive for the rest of the test,
    // rather than a local one.
    interaction->pressButton(0);
    transfer(stock, firstID, secondID, QStringLiteral("2"));
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText,
              "This stock may be required to fulfill existing sales at Default Warehouse.\nDo you "
              "wish to proceed?");
    EXPECT_EQ(product->stockQuantityAtWarehouseID(secondID), D("2"));
}

// A conversion value of 12 puts the lines' quantities into selling units. The line at the second
// warehouse shows up later as "Supplier Order", and its 2 count as 2 × 12 = 24.
TEST_F(ProductEditStockTabsTest, ActivityListsLinesInSellingUnitsAndAdjustments)
{
    product->setUnitConversionValue(D("12"));
    addLine(db->product, 2u, "3", {{"fulfilledQuantity", qint64(3)}, {"warehouseID", firstID}});
    addLine(db->product, 5u, "2", {{"fulfilledQuantity", qint64(2)}, {"warehouseID", secondID}});
    addLine(db->product, 4u, "7",
            {{"fulfilledQuantity", qint64(7)}, {"warehouseID", firstID}}); // not stock moved
    ASSERT_TRUE(ZVBRStockAdjustment::createStockAdjustmentForProduct(
        product, first, ZVBRStockAdjustment::StockOut, D("1"), QStringLiteral("Broken")));
    auto stock = openStock();
    QList<Decimal> quantities;
    // The rows are sorted before comparing, so the test does not depend on the order the view
    // lists them in.
    for (const QVariant &row : stock->stockActivityTableData())
        quantities.append(*decimalFromVariant(row.toMap().value(QStringLiteral("quantity"))));
    std::sort(quantities.begin(), quantities.end());
    // The supplier order's 2 buying units moved 24 selling units into stock.
    EXPECT_EQ(quantities, QList<Decimal>({D("-3"), D("-1"), D("24")}));

    // Selecting the second warehouse's row narrows the activity to that warehouse's single row.
    // Clearing the selection brings all three rows back.
    stock->warehouseTableView()->selectRow(1);
    ASSERT_EQ(stock->stockActivityTableData().size(), 1);
    const QVariantMap received = stock->stockActivityTableData().first().toMap();
    EXPECT_EQ(received.value(QStringLiteral("type")).toString(), "Supplier Order");
    EXPECT_EQ(received.value(QStringLiteral("warehouseName")).toString(), "Second");
    saveScreenshot(stock->view(), QStringLiteral("ZVBRProductEditStockViewController"));
    stock->warehouseTableView()->clearSelection();
    EXPECT_EQ(stock->stockActivityTableData().size(), 3);
}

TEST_F(ProductEditStockTabsTest, LocationAndThresholdPerWarehouse)
{
    auto stock = openStock();
    // Edits go straight through the model. In row 1, the second warehouse, column 3 holds the
    // threshold and column 2 the location.
    QAbstractItemModel *model = stock->warehouseTableView()->model();
    ASSERT_TRUE(model->setData(model->index(1, 3), QStringLiteral("4")));
    ASSERT_TRUE(model->setData(model->index(1, 2), QStringLiteral("Shelf B")));
    EXPECT_EQ(product->thresholdQuantityForWarehouseID(secondID), D("4"));
    // The first warehouse was never given a threshold, so its value stays unset rather than
    // becoming zero. The product-wide threshold then equals the single value set, 4.
    EXPECT_FALSE(product->thresholdQuantityForWarehouseID(firstID).has_value());
    EXPECT_EQ(product->thresholdQuantity(), D("4"));
    EXPECT_EQ(product->warehouseLocationForWarehouseID(secondID), "Shelf B");
}

// Another user sets the first warehouse's threshold and shelf while this editor is open; the
// second warehouse's, typed here afterwards, join theirs instead of replacing them.
TEST_F(ProductEditStockTabsTest, WarehouseEntriesTypedHereKeepThoseAnotherUserStored)
{
    // Skipped rather than failed when the store cannot open a second connection, because the test
    // depends on two users writing at once.
    auto other = db->openAnotherContext();
    if (!other)
        GTEST_SKIP() << "the store takes one connection";
    // Opened before the other user saves, so this editor is holding the older state when the other
    // user's change reaches the database.
    auto stock = openStock();
    {
        auto theirs = ZVBRProductService::initWithProductServiceID(product->productServiceID(), other.get());
        ASSERT_TRUE(theirs);
        theirs->setThresholdQuantity(D("7"), firstID);
        theirs->setWarehouseLocation(QStringLiteral("Aisle 1"), firstID);
        QString error;
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    }
    QTableView *table = stock->warehouseTableView();
    // Edits a cell as a user would: it makes the cell current, opens its line editor, selects the
    // old text so the typing replaces it, commits with Return, and then runs posted events so
    // deferred work lands. An ASSERT inside this lambda only leaves the lambda, not the test.
    const auto type = [table](int row, int column, const QString &text) {
        const QModelIndex cell = table->model()->index(row, column);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto *field = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(field);
        field->selectAll();
        TestSupport::typeText(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        runPostedEvents();
    };
    type(1, 3, QStringLiteral("4"));
    type(1, 2, QStringLiteral("Shelf B"));
    ASSERT_TRUE(save());

    // As a third user reads it now.
    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    auto stored = ZVBRProductService::initWithProductServiceID(product->productServiceID(), reader.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->thresholdQuantityForWarehouseID(firstID), D("7"));
    EXPECT_EQ(stored->thresholdQuantityForWarehouseID(secondID), D("4"));
    EXPECT_EQ(stored->warehouseLocationForWarehouseID(firstID), "Aisle 1");
    EXPECT_EQ(stored->warehouseLocationForWarehouseID(secondID), "Shelf B");
}

// Another user takes stock from the first warehouse while this editor shows its old level: the
// questions before a transfer weigh the level as it is stored now.
TEST_F(ProductEditStockTabsTest, TransferQuestionsWeighTheLevelAnotherUserLeft)
{
    auto other = db->openAnotherContext();
    if (!other)
        GTEST_SKIP() << "the store takes one connection";
    // The shown level is 10 in both cases. In the first case the other user takes 8, leaving 2, so
    // moving 5 would go below zero. In the second the other user takes 6, leaving 4, and moving 2
    // leaves 2 against a pending sale of 3.
    const struct
    {
        const char *name;
        const char *takenByTheOther;
        // An empty string means no line is added. The test checks the first character to tell.
        const char *pendingSale; // on an invoice from the first warehouse, none when empty
        const char *quantity;
        const char *question;
    } cases[] = {
        {"below zero", "8", "", "5",
         "This transfer will cause stock levels at Default Warehouse to fall below zero."},
        {"needed for sales", "6", "3", "2",
         "This stock may be required to fulfill existing sales at Default Warehouse."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        product->setStockForWarehouseID(firstID, D("10"));
        product->setStockForWarehouseID(secondID, D("0"));
        if (*c.pendingSale)
            addLine(db->product, 2u, c.pendingSale, {{"warehouseID", firstID}});
        ASSERT_TRUE(save());
        // Opened after saving, so the editor shows 10 before the other connection takes stock
        // away.
        auto stock = openStock();
        {
            auto theirs = ZVBRProductService::initWithProductServiceID(product->productServiceID(), other.get());
            ASSERT_TRUE(theirs);
            // Moves stock only as stored, on the other connection, so this editor's copy of the
            // product still shows 10.
            ASSERT_TRUE(theirs->moveStockAsStored({{firstID, -D(c.takenByTheOther)}}));
        }
        auto script = std::make_unique<ScriptedInteraction>();
        // Declining means nothing must be recorded, and a fresh reader must still find exactly
        // what the other user left.
        script->pressButton(1); // "No"
        transfer(stock, firstID, secondID, QString::fromLatin1(c.quantity));
        ASSERT_EQ(script->alerts().size(), 1);
        EXPECT_TRUE(script->alerts().first().alert.informativeText.startsWith(QString::fromLatin1(c.question)))
            << script->alerts().first().alert.informativeText.toStdString();
        script.reset();
        EXPECT_TRUE(adjustments().isEmpty());
        auto reader = db->openAnotherContext();
        ASSERT_TRUE(reader);
        auto stored = ZVBRProductService::initWithProductServiceID(product->productServiceID(), reader.get());
        // For example, 10 less the 8 taken gives 2 at the first warehouse, whatever this editor
        // showed.
        EXPECT_EQ(stored->stockQuantityAtWarehouseID(firstID), D("10") - D(c.takenByTheOther));
        EXPECT_EQ(stored->stockQuantityAtWarehouseID(secondID), D("0"));
    }
}

TEST_F(ProductEditStockTabsTest, AvailabilityShowsReservedPendingAndWhatIsLeft)
{
    product->setStockForWarehouseID(firstID, D("10"));
    product->setStockForWarehouseID(secondID, D("4"));
    addLine(db->product, 4u, "3", {{"reservedQuantity", qint64(3)}, {"warehouseID", firstID}});
    addLine(db->product, 2u, "5", {{"warehouseID", firstID}});
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Availability"));
    auto availability = editor->stockAvailabilityViewController();
    // The four figures are the total on hand, the reserved quantity, the pending quantity and what
    // is left. 10 + 4 = 14 on hand, less 3 reserved and 5 pending, leaves 6.
    EXPECT_EQ(availability->figures(), QList<Decimal>({D("14"), D("3"), D("5"), D("6")}));
    EXPECT_EQ(availability->tableData().size(), 2);
    saveScreenshot(availability->view(),
                   QStringLiteral("ZVBRProductEditStockAvailabilityViewController"));

    // The warehouses chosen with the keys, as the user steps through the pop-up.
    QComboBox *filter = availability->warehouseFilterPopUp();
    // Presses Down at most once per entry until the wanted tag is selected, so a warehouse missing
    // from the pop-up fails the ASSERT instead of looping forever.
    const auto chooseByKeys = [&](qint64 warehouseID) {
        filter->setFocus();
        for (int step = 0; step < filter->count() && zvbrSelectedTag(filter) != warehouseID; ++step)
            QTest::keyClick(filter, Qt::Key_Down);
        ASSERT_EQ(zvbrSelectedTag(filter), warehouseID);
    };
    chooseByKeys(firstID);
    // The first warehouse carries both lines, 10 − 3 − 5 = 2. The second has no lines, so all of
    // its 4 is left and its table is empty.
    EXPECT_EQ(availability->figures(), QList<Decimal>({D("10"), D("3"), D("5"), D("2")}));
    chooseByKeys(secondID);
    EXPECT_EQ(availability->figures(), QList<Decimal>({D("4"), D("0"), D("0"), D("4")}));
    EXPECT_TRUE(availability->tableData().isEmpty());
}

TEST_F(ProductEditStockTabsTest, StockActivityViewFiltersRowsBuiltOnce)
{
    addLine(db->product, 2u, "3", {{"fulfilledQuantity", qint64(3)}, {"warehouseID", firstID}});
    ASSERT_TRUE(ZVBRStockAdjustment::createStockAdjustmentForProduct(
        product, second, ZVBRStockAdjustment::StockIn, D("6"), QStringLiteral("Received Second")));
    // Built straight from its NIB for the product, outside any editor, and shown so its pop-up and
    // table get filled.
    auto view = zvbrViewControllerFromNIB<ZVBRProductEditStockActivityViewController>(product);
    view->view()->show();
    EXPECT_EQ(view->warehouseFilterPopUp()->itemText(0), "All warehouses");
    // Index 1 already holds the first warehouse, so nothing, such as a separator, sits between
    // "All warehouses" and the warehouse entries.
    EXPECT_EQ(view->warehouseFilterPopUp()->itemText(1), "Default Warehouse"); // no separator
    EXPECT_EQ(view->tableData().size(), 2);
    saveScreenshot(view->view(), QStringLiteral("ZVBRProductEditStockActivityViewController"));

    // A new selection in the pop-up filters only when refreshTableData is called. With the second
    // warehouse chosen, only the receipt of 6 remains.
    ASSERT_TRUE(zvbrSelectItemWithTag(view->warehouseFilterPopUp(), secondID));
    view->refreshTableData();
    ASSERT_EQ(view->tableData().size(), 1);
    EXPECT_EQ(
        decimalFromVariant(view->tableData().first().toMap().value(QStringLiteral("quantity"))),
        D("6"));

    // Rows are built once for the life of the view.
    ASSERT_TRUE(ZVBRStockAdjustment::createStockAdjustmentForProduct(
        product, second, ZVBRStockAdjustment::StockOut, D("1"), QStringLiteral("Broken")));
    view->warehouseFilterPopUp()->setCurrentIndex(0);
    view->refreshTableData();
    EXPECT_EQ(view->tableData().size(), 2);
    view->view()->close();
}

TEST_F(ProductEditStockTabsTest, ComponentsAddedThroughTheChooser)
{
    auto package = makePackage(QStringLiteral("Hamper"));
    auto cheese = makeProduct(QStringLiteral("Cheese"));
    cheese->setBuyPrice(D("4"));
    cheese->setUnits(D("2"));
    auto wine = makeProduct(QStringLiteral("Wine"));
    wine->setBuyPrice(D("10"));
    auto basket = makeProduct(QStringLiteral("Basket"));
    basket->setBuyPrice(D("1.5"));
    ASSERT_TRUE(save());

    auto editor = openEditor(package);
    editor->showTabViewWithIdentifier(QStringLiteral("Components"));
    auto components = editor->componentsViewController();
    // Action 0 opens the product chooser and action 1 removes the selected component rows, as the
    // steps below show.
    components->tableControlAction(0);
    auto chooser = components->productSelector();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->selectButton()->text(), "Add to components...");

    // Three at once, then one of them again: a fourth row.
    QList<int> rows;
    // The rows are found by name in the chooser's own list, since their positions there are not
    // known in advance.
    for (int row = 0; row < chooser->tableData().size(); ++row) {
        const QString name = chooser->tableData().at(row)->name();
        if (name == "Cheese" || name == "Wine" || name == "Basket")
            rows.append(row);
    }
    ASSERT_EQ(rows.size(), 3);
    chooser->selectRows(rows);
    chooser->selectButtonAction();
    // The chooser stays open after adding, so a second selection can be added. Picking Basket
    // again adds a fourth row rather than raising the quantity of the first.
    EXPECT_TRUE(chooser->isRunning());
    chooser->selectRows({rows.first()});
    chooser->selectButtonAction();
    ASSERT_EQ(components->tableData().size(), 4);
    QStringList names;
    QList<Decimal> quantities;
    for (int row = 0; row < 4; ++row) {
        names.append(components->tableViewObjectValue(row, QStringLiteral("name")).toString());
        quantities.append(
            *decimalFromVariant(components->tableViewObjectValue(row, QStringLiteral("quantity"))));
    }
    EXPECT_EQ(names, QStringList({"Basket", "Cheese", "Wine", "Basket"}));
    // Rows appear in name order with Basket repeated last. Cheese comes in with quantity 2, the
    // value given by setUnits, and the others with 1.
    EXPECT_EQ(quantities, QList<Decimal>({D("1"), D("2"), D("1"), D("1")}));
    // 1.5 + 2 × 4 + 10 + 1.5
    EXPECT_EQ(package->buyPrice(), D("21"));
    auto *costs
        = components->view()->findChild<QLineEdit *>(QStringLiteral("componentCostsTextField"));
    // Compared with contains, because the field may format the cost with more than the bare
    // number.
    EXPECT_TRUE(costs->text().contains(QStringLiteral("21.00"))) << costs->text().toStdString();
    saveScreenshot(components->view(), QStringLiteral("ZVBRProductEditComponentsViewController"));
    saveScreenshot(chooser->window(),
                   QStringLiteral("ZVBRProductServiceSelectionDialogController-components"));

    // Removing with nothing selected changes nothing; then the selected rows go.
    components->tableControlAction(1);
    EXPECT_EQ(package->builtProductData().size(), 4);
    components->tableView()->selectRow(3);
    components->tableControlAction(1);
    EXPECT_EQ(package->builtProductData().size(), 3);
    // Removing row 3, the second Basket, takes 1.5 off: 21 − 1.5 = 19.5.
    EXPECT_EQ(package->buyPrice(), D("19.5"));

    // A quantity typed in the table.
    components->tableViewSetObjectValue(QStringLiteral("3"), QStringLiteral("quantity"), 2);
    EXPECT_EQ(package->buyPrice(), D("39.5"));
}

// Quantities typed down the column by keyboard, as a user fills a list: type, Return, Down,
// type. Each goes into its own row, in the user's locale.
TEST_F(ProductEditStockTabsTest, ComponentQuantitiesAreTypedDownTheColumn)
{
    // German reads "." as a thousands separator and "," as the decimal point, which is why "1.500"
    // becomes 1500 and "2,5" becomes 2.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto package = makePackage(QStringLiteral("Hamper"));
    auto jam = makeProduct(QStringLiteral("Jam"));
    auto tea = makeProduct(QStringLiteral("Tea"));
    ASSERT_TRUE(package->setBuiltProductData(QVariantList {componentRow(jam, "1"), componentRow(tea, "1")}));
    auto editor = openEditor(package);
    editor->showTabViewWithIdentifier(QStringLiteral("Components"));
    QTableView *table = editor->componentsViewController()->tableView();
    // Quantity is taken to be the last column, and the walk starts on row 0 of that column.
    const int quantityColumn = table->model()->columnCount() - 1;
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, quantityColumn));
    for (const char *typed : {"1.500", "2,5"}) {
        SCOPED_TRACE(typed);
        const QModelIndex cell = table->currentIndex();
        ASSERT_TRUE(cell.isValid());
        table->edit(cell);
        auto *field = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(field);
        field->selectAll();
        TestSupport::typeText(field, QString::fromLatin1(typed));
        QTest::keyClick(field, Qt::Key_Return);
        runPostedEvents();
        // Down moves the current cell to the next row, so the next pass edits row 1 through
        // table->currentIndex().
        QTest::keyClick(table, Qt::Key_Down);
    }
    const QVariantList rows = package->builtProductData();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(decimalFromVariant(rows.at(0).toMap().value(QStringLiteral("quantity"))), D("1500"));
    EXPECT_EQ(decimalFromVariant(rows.at(1).toMap().value(QStringLiteral("quantity"))), D("2.5"));
}

TEST_F(ProductEditStockTabsTest, APackageCannotContainItself)
{
    auto outer = makePackage(QStringLiteral("Outer"));
    auto inner = makePackage(QStringLiteral("Inner"));
    auto part = makeProduct(QStringLiteral("Part"));
    part->setBuyPrice(D("3"));
    // Inner already contains Outer, so adding Inner to Outer would make Outer contain itself
    // through Inner.
    ASSERT_TRUE(inner->setBuiltProductData(QVariantList {componentRow(outer, "1")}));
    ASSERT_TRUE(save());

    auto editor = openEditor(outer);
    editor->showTabViewWithIdentifier(QStringLiteral("Components"));
    auto components = editor->componentsViewController();
    // Dismisses the single alert that lists the refused products.
    interaction->acknowledge();
    // Itself, and a package that contains it, are refused; the part is taken.
    components->zvbrHandleProductSelection({outer, inner, part});
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_TRUE(interaction->alerts().first().alert.informativeText.startsWith(
        QStringLiteral("Outer, Inner cannot be added")));
    // Only Part is taken, so the one row left gives Outer a buy price of Part's 3.
    ASSERT_EQ(outer->builtProductData().size(), 1);
    EXPECT_EQ(outer->buyPrice(), D("3"));
}

TEST_F(ProductEditStockTabsTest, ARowOfADeletedProductStaysAndCostsNothing)
{
    auto package = makePackage(QStringLiteral("Kit"));
    auto gone = makeProduct(QStringLiteral("Gone"));
    gone->setBuyPrice(D("5"));
    ASSERT_TRUE(package->setBuiltProductData(QVariantList {componentRow(gone, "1")}));
    ASSERT_TRUE(save());
    // Deleted after saving, so the package's stored row still points at a product that no longer
    // exists.
    ASSERT_TRUE(gone->deleteProductService());
    auto editor = openEditor(package);
    editor->showTabViewWithIdentifier(QStringLiteral("Components"));
    auto components = editor->componentsViewController();
    ASSERT_EQ(components->tableData().size(), 1);
    // The row is kept, its name shows empty, and the missing product adds nothing, giving a buy
    // price of 0.
    EXPECT_TRUE(components->tableViewObjectValue(0, QStringLiteral("name")).toString().isEmpty());
    EXPECT_EQ(package->buyPrice(), D("0"));
}

TEST_F(ProductEditStockTabsTest, TheComponentChooserClosesWithItsEditor)
{
    auto package = makePackage(QStringLiteral("Crate"));
    auto editor = openEditor(package);
    editor->showTabViewWithIdentifier(QStringLiteral("Components"));
    auto components = editor->componentsViewController();
    components->tableControlAction(0);
    const auto chooser = components->productSelector();
    ASSERT_TRUE(chooser);
    // A second press brings the open chooser forward instead of opening another.
    components->tableControlAction(0);
    EXPECT_EQ(components->productSelector(), chooser);

    // The chooser reports to the tab; once the editor is gone it must not stay open.
    editor->close();
    editors.clear();
    editor.reset();
    components.reset();
    runPostedEvents();
    EXPECT_FALSE(chooser->isRunning());
}

namespace {

using SharedStockTab = SharedDatabaseFixture;

} // namespace

// Two users have the product's Stock tab open; one moves stock, then the other, each from the
// level the first left, as the warehouse's shelves have it.
TEST_F(SharedStockTab, AMovementStartsFromTheLevelAnotherUserLeft)
{
    // Runs inside each user process started by UserProcesses::run below. The arguments are the
    // product ID and the first and second warehouse IDs, and the branch returns so the set-up code
    // never runs there.
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList ids = UserProcesses::arguments();
        auto product = ZVBRProductService::initWithProductServiceID(ids.at(0).toLongLong());
        ASSERT_TRUE(product);
        auto editor = ZVBRProductEditDialogController::initWithProduct(product);
        editor->runWindow({});
        editor->showTabViewWithIdentifier(QStringLiteral("Stock"));
        auto stock = editor->inventoryViewController();
        ASSERT_TRUE(stock);
        // Both users meet here with the tab open, so each one's editor was loaded before either
        // moved any stock.
        ASSERT_TRUE(UserProcesses::meet(QStringLiteral("opened")));
        // Unlike transfer() it expects nothing of the field afterwards. An empty destination picks
        // the last entry, "Write off".
        const auto move = [&](qint64 from, std::optional<qint64> to, const char *quantity) {
            ASSERT_TRUE(zvbrSelectItemWithTag(stock->fromWarehousePopUp(), from));
            if (to) {
                ASSERT_TRUE(zvbrSelectItemWithTag(stock->toWarehousePopUp(), *to));
            } else {
                stock->toWarehousePopUp()->setCurrentIndex(stock->toWarehousePopUp()->count() - 1);
            }
            stock->transferQtyTextField()->setText(QString::fromLatin1(quantity));
            stock->view()->findChild<QPushButton *>(QStringLiteral("transferStockButton"))->click();
        };
        // User 0 moves 4 from the first warehouse to the second. User 1 waits for "moved" and then
        // writes off 3 from the first, while its editor still shows the level from when it opened.
        if (UserProcesses::userIndex() == 0) {
            move(ids.at(1).toLongLong(), ids.at(2).toLongLong(), "4");
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("moved")));
        } else {
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("moved")));
            move(ids.at(1).toLongLong(), std::nullopt, "3");
        }
        editor->close();
        return;
    }
    // Runs only in the parent process. It sets up both warehouses and an inventoried product
    // holding 10 at the first, saves it, and then starts the two users.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const auto first = ZVBRWarehouse::defaultWarehouse();
    ASSERT_TRUE(first && first->warehouseID());
    auto second = std::make_shared<ZVBRWarehouse>();
    second->setName(QStringLiteral("Second"));
    ASSERT_TRUE(second->saveChanges());
    const qint64 firstID = *first->warehouseID();
    const qint64 secondID = *second->warehouseID();
    ASSERT_NE(firstID, secondID);
    auto record = context().create<GWProductService>(QStringLiteral("ProductService"));
    record->setName(QStringLiteral("Shelved"));
    record->setTypeCode(2);
    ASSERT_TRUE(save());
    auto product = ZVBRProductService::initWithProductService(record);
    product->setIsInventoried(true);
    product->setStockForWarehouseID(firstID, D("10"));
    ASSERT_TRUE(save());

    // Two user processes share the store's URL and the three IDs as text, and every one of them
    // must finish without failing.
    ASSERT_EQ(UserProcesses::run(2, db->storeUrl(),
                                 {product->productServiceID().toString(), QString::number(firstID),
                                  QString::number(secondID)})
                  .failed,
              0);
    // As another user reads it now.
    auto stored = ZVBRProductService::initWithProductServiceID(product->productServiceID());
    // The second movement started from the level the first left. 10 − 4 − 3 = 3 at the first
    // warehouse and 4 at the second, with two adjustments from the transfer and one from the
    // write-off.
    EXPECT_EQ(stored->stockQuantityAtWarehouseID(firstID), D("3")) << "10, less 4 moved, less 3 written off";
    EXPECT_EQ(stored->stockQuantityAtWarehouseID(secondID), D("4"));
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(stored).size(), 3);
}

// A hamper of a 10 AUD wine and a basket bought in USD, USD then without a rate: the
// Components tab gives no cost, and says why, rather than the wine's cost alone.
TEST_F(ProductEditStockTabsTest, ComponentsThatCannotBeConvertedLeaveNoCost)
{
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    usd->setActive(true);
    // At a rate of 0.5 the basket's 4 USD counts as 8, so the hamper costs 10 + 8 = 18 while the
    // rate exists.
    ASSERT_TRUE(usd->setRate(D("0.5")));
    ASSERT_TRUE(usd->saveChanges());
    auto package = makePackage(QStringLiteral("Hamper"));
    auto wine = makeProduct(QStringLiteral("Wine"));
    wine->setBuyPrice(D("10"));
    auto basket = makeProduct(QStringLiteral("Basket"));
    basket->setCurrencyCode(QStringLiteral("USD"));
    basket->setBuyPrice(D("4"));
    ASSERT_TRUE(save());
    ASSERT_TRUE(package->setBuiltProductData(QVariantList {
        QVariantMap {{"productID", wine->productServiceID()}, {"quantity", qint64(1)}},
        QVariantMap {{"productID", basket->productServiceID()}, {"quantity", qint64(1)}}}));
    ASSERT_TRUE(save());
    ASSERT_EQ(package->buyPrice(), D("18"));
    // Removing the rate after the package was saved leaves the basket with no conversion when the
    // editor opens.
    ASSERT_TRUE(usd->setRate(std::nullopt));
    ASSERT_TRUE(usd->saveChanges());

    auto editor = openEditor(package);
    editor->showTabViewWithIdentifier(QStringLiteral("Components"));
    auto *costs = editor->componentsViewController()->view()->findChild<QLineEdit *>(
        QStringLiteral("componentCostsTextField"));
    ASSERT_TRUE(costs);
    // The field stays empty instead of showing the wine's 10 alone, and its placeholder names the
    // currency that lacks a rate.
    EXPECT_EQ(costs->text().toStdString(), "");
    EXPECT_TRUE(costs->placeholderText().contains("USD has no exchange rate"))
        << costs->placeholderText().toStdString();
}

// Every figure the product editor's tables edit (components, buy and sale breakpoints, reorder
// thresholds) reads what is typed in the user's form and tells what it refuses, in Germany,
// Australia and France.
TEST_F(ProductEditStockTabsTest, FigureCellsOfTheEditorsTablesReadTheUsersForm)
{
    // Keeps the default locale at the start so it can be put back once all three locales have been
    // tried.
    const QLocale before;
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Each locale gets a new part and kit, with breakpoint pricing switched on for both buying
        // and selling, so the tables the loop visits have rows to edit.
        auto part = makeProduct(QStringLiteral("Part"));
        auto package = makePackage(QStringLiteral("Kit"));
        ASSERT_TRUE(package->setBuiltProductData(QVariantList {componentRow(part, "1")}));
        package->setSalePricingData(QVariantList {QVariantMap {
            {QStringLiteral("quantity"), toVariant(D("10"))}, {QStringLiteral("markup"), toVariant(D("20"))}}});
        package->setUseBreakpointSalePricing(true);
        package->setBuyPricingData(QVariantList {QVariantMap {
            {QStringLiteral("quantity"), toVariant(D("5"))}, {QStringLiteral("buyPrice"), toVariant(D("8.5"))}}});
        package->setUseBreakpointBuyPricing(true);
        ASSERT_TRUE(save());
        auto editor = openEditor(package);
        QStringList tried;
        for (const char *tab : {"Components", "Selling", "Buying", "Stock"}) {
            editor->showTabViewWithIdentifier(QString::fromLatin1(tab));
            QWidget *screen = editor->window();
            // Collects the names of the figure columns found on every tab, so the check after the
            // loop covers the whole editor rather than a single tab.
            tried << FigureCells::figureColumns(screen);
            const QStringList problems
                = FigureCells::typingProblems(screen, QStringLiteral("product editor, ") + QLatin1String(tab), *interaction);
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
        // Duplicates are removed first, so a column seen on more than one tab counts once towards
        // the four required.
        tried.removeDuplicates();
        // A kit's buy price is its parts': its Buying tab shows no breakpoint table.
        EXPECT_GE(tried.size(), 4) << tried.join(QLatin1Char('\n')).toStdString();
    }
    QLocale::setDefault(before);
}
