/*
 * Drives the dialog that turns a sales order's product lines into supplier orders. It checks which
 * lines become rows, which supplier each row proposes, how quantities are shown, typed and read in
 * each locale, and what Create, Cancel and a refusing database leave in the store. SetUp stores
 * the fixture's supplier category as the supplierCategoryID preference and makes two supplier
 * organisations. The helpers build products, a sales order and its lines, saving after each step
 * so that the dialog reads stored records. Each test opens the dialog with initWithSalesOrder,
 * runs it with runWindow, acts on the table or the buttons, then reads the result back from the
 * database through storedSupplierOrders.
 */
#include "LineItemEditorFixture.h"

#include "NumberFields.h"
#include "RefusingStore.h"
#include "TestSupport.h"

#include "DLPObjectContext.h"
#include "SampleInAFile.h"
#include "TestDatabase.h"
#include "FigureCells.h"
#include "GWCategory.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "Screenshots.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTableWidget>

using Dialog = ZVBRSalesOrderLineItemsToSupplierOrdersDialog;

namespace {

// Every helper saves after creating, so each record is in the database before a dialog is made on
// it. timber and tools are the two suppliers that any test can use.
class SupplierOrdersDialogTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        // An organisation outside this category is not proposed as a supplier. Without the
        // preference the dialog raises an alert when it is made, which
        // WithoutASupplierCategoryNothingCanBeOrdered relies on.
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"),
                                                        db->supplierCategory->primaryKeyValue()));
        timber = organisation(QStringLiteral("Acme Timber"), true);
        tools = organisation(QStringLiteral("Beacon Tools"), true);
    }

    // Passing supplier as false leaves the organisation without a category, so it can stand for a
    // customer. The helpers use EXPECT rather than ASSERT because gtest's ASSERT macros only work
    // in functions that return void.
    std::shared_ptr<GWOrganization> organisation(const QString &name, bool supplier)
    {
        auto org = db->context().create<GWOrganization>(QStringLiteral("Organization"));
        org->setName(name);
        if (supplier)
            org->setCategory(db->supplierCategory);
        EXPECT_TRUE(save());
        return org;
    }
    // Wraps a newly saved host product with the given supplier (null allowed) and buy price, which
    // defaults to 10. The host is saved before initWithProductService. saveToConnectorMap is
    // followed by a save so that the supplier and price reach the database.
    std::shared_ptr<ZVBRProductService> productOf(const QString &name,
                                                  const std::shared_ptr<GWOrganization> &supplier,
                                                  const char *buyPrice = "10")
    {
        auto host = db->context().create<GWProductService>(QStringLiteral("ProductService"));
        host->setName(name);
        host->setTypeCode(2);
        EXPECT_TRUE(save());
        auto product = ZVBRProductService::initWithProductService(host);
        product->setSupplierOrg(supplier);
        product->setBuyPrice(D(buyPrice));
        EXPECT_TRUE(product->saveToConnectorMap());
        EXPECT_TRUE(save());
        return product;
    }
    // The document type is set after initWithEstimate and then saved, so that lookups by document
    // type see the order as a sales order.
    std::shared_ptr<ZVBRDocument> salesOrder()
    {
        auto order = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Fit-out")));
        order->setDocumentTypeCode(ZVBRDocument::SalesOrder);
        EXPECT_TRUE(save());
        return order;
    }
    // units is a decimal string, so a test can use fractional quantities such as 1.5 as well as
    // zero.
    std::shared_ptr<ZVBRLineItem> lineOf(const std::shared_ptr<ZVBRDocument> &order,
                                         const std::shared_ptr<ZVBRProductService> &product,
                                         const char *units)
    {
        auto line = ZVBRLineItem::createLineItemForDocument(order, product);
        EXPECT_TRUE(line);
        line->setUnits(D(units));
        EXPECT_TRUE(save());
        return line;
    }
    // The supplier orders in the database: "supplier: line x units, ..." each, by supplier.
    QStringList storedSupplierOrders() const
    {
        QStringList orders;
        // Reads through documentsForDocumentType and not through the dialog, so the text reflects
        // what the database holds.
        for (const auto &order : ZVBRDocument::documentsForDocumentType(ZVBRDocument::SupplierOrder)) {
            // A missing or non-organisation contact prints as ?, so a supplier order placed with
            // the wrong kind of contact still shows up in a failure.
            auto contact = std::dynamic_pointer_cast<GWOrganization>(order->primaryContact());
            QStringList lines;
            for (const auto &line : order->lineItems())
                lines << QStringLiteral("%1 x %2").arg(line->name(), line->units().toString());
            orders << QStringLiteral("%1: %2").arg(contact ? contact->name() : QStringLiteral("?"),
                                                   lines.join(QStringLiteral(", ")));
        }
        // Sorting makes the comparison independent of the order in which the supplier orders come
        // back, for example the timber order before the tools order.
        orders.sort();
        return orders;
    }
    // Gives the index the model holds in the supplier column: 0 is the do-not-order item, 1 the
    // empty separator, and 2 onward the listed suppliers, in the order supplierItemTitles gives
    // them.
    static int supplierShown(Dialog &dialog, int row)
    {
        return dialog.tableViewObjectValue(Dialog::SupplierColumn, row).toInt();
    }
    // The pop-up is the widget in column 2 of the table. Tests compare its currentIndex with the
    // model value to check that the two agree.
    static QComboBox *supplierPopUp(Dialog &dialog, int row)
    {
        return qobject_cast<QComboBox *>(dialog.tableView()->cellWidget(row, 2));
    }

    std::shared_ptr<GWOrganization> timber;
    std::shared_ptr<GWOrganization> tools;
};

} // namespace

// Five lines make three rows, because the custom line has no product and the saw has 0 units.
// Create then groups the three rows by supplier, so the two timber rows go into one order.
TEST_F(SupplierOrdersDialogTest, ThreeRowsForTwoSuppliersMakeTwoOrdersOfTheirOwnLines)
{
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");
    ZVBRLineItem::createCustomLineItemForDocument(order)->setUnits(D("3")); // no product: no row
    lineOf(order, productOf(QStringLiteral("Hammer"), tools), "2");
    lineOf(order, productOf(QStringLiteral("Oak board"), timber), "1.5");
    lineOf(order, productOf(QStringLiteral("Saw"), tools), "0"); // nothing to order: no row
    ASSERT_TRUE(save());

    auto dialog = Dialog::initWithSalesOrder(order);
    // -1 means the completion handler has not run yet; Create reports 0.
    qint64 result = -1;
    dialog->runWindow([&](qint64 r) { result = r; });
    ASSERT_EQ(dialog->numberOfRowsInTableView(), 3);
    // The first two items are do-not-order and the separator, so the timber rows show index 2 and
    // the tools row index 3. The last title is a supplier from the sample data.
    EXPECT_EQ(dialog->supplierItemTitles(),
              (QStringList {"Do not order", "", "Acme Timber", "Beacon Tools", "Hopper Widgets Ltd"}));
    const struct
    {
        const char *name;
        const char *quantity;
        int supplier;
    } rows[] = {{"Pine board", "4", 2}, {"Hammer", "2", 3}, {"Oak board", "1.5", 2}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(dialog->tableViewObjectValue(Dialog::NameColumn, row).toString(), rows[row].name);
        EXPECT_EQ(dialog->orderQuantity(row), D(rows[row].quantity)) << rows[row].name;
        EXPECT_EQ(supplierShown(*dialog, row), rows[row].supplier) << rows[row].name;
        EXPECT_EQ(supplierPopUp(*dialog, row)->currentIndex(), rows[row].supplier) << rows[row].name;
    }
    // The quantity cell shows the number followed by the line's unit, so 1.5 units sold each reads
    // "1.5 ea".
    EXPECT_EQ(dialog->tableView()->item(2, 1)->text(), "1.5 ea");
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRSalesOrderLineItemsToSupplierOrdersDialog"));

    dialog->createButton()->click();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(storedSupplierOrders(), (QStringList {"Acme Timber: Pine board x 4, Oak board x 1.5",
                                                    "Beacon Tools: Hammer x 2"}));
    // Each new supplier order keeps the sales order's opportunity.
    for (const auto &made : ZVBRDocument::documentsForDocumentType(ZVBRDocument::SupplierOrder))
        EXPECT_EQ(made->opportunity(), db->opportunity);
    // Five counts the custom line and the zero-unit line as well: making supplier orders adds no
    // lines to the sales order and removes none.
    EXPECT_EQ(order->lineItems().size(), 5) << "the sales order is left as it was";
}

TEST_F(SupplierOrdersDialogTest, RowsNotToBeOrderedMakeNothing)
{
    // Each case changes row 0 in a fresh dialog, so no choice carries over from one case to the
    // next. Choosing the separator shows as 0, the same as do-not-order. A quantity of 0 or less
    // keeps the proposed supplier (2) but still orders nothing.
    const struct
    {
        const char *what;
        QString column;
        QVariant value;
        int supplierShown;
    } cases[] = {
        {"Do not order chosen", Dialog::SupplierColumn, 0, 0},
        {"the separator chosen", Dialog::SupplierColumn, 1, 0},
        {"quantity 0", Dialog::QuantityColumn, QStringLiteral("0"), 2},
        {"a negative quantity", Dialog::QuantityColumn, QStringLiteral("-2"), 2},
    };
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");
    for (const auto &c : cases) {
        auto dialog = Dialog::initWithSalesOrder(order);
        dialog->runWindow({});
        dialog->tableViewSetObjectValue(c.value, c.column, 0);
        EXPECT_EQ(supplierShown(*dialog, 0), c.supplierShown) << c.what;
        EXPECT_EQ(supplierPopUp(*dialog, 0)->currentIndex(), c.supplierShown) << c.what;
        // Even with nothing to order, the action closes the dialog and stores no supplier order.
        dialog->createSupplierOrdersAction();
        EXPECT_FALSE(dialog->isRunning()) << c.what;
        EXPECT_TRUE(storedSupplierOrders().isEmpty()) << c.what;
    }

    // Cancelling makes nothing either, whatever was chosen.
    auto dialog = Dialog::initWithSalesOrder(order);
    dialog->runWindow({});
    // The cancel case needs one line only, since cancelling stores nothing whatever the rows say.
    dialog->cancelAction();
    EXPECT_TRUE(storedSupplierOrders().isEmpty());
}

// With breakpoint pricing the buy price is 8 from a quantity of 10 upward and the plain 10 below
// it. The sales line has 4 units, which would cost 10 each. Editing the quantity to 12 crosses the
// breakpoint, so the stored cost of goods of 8 shows the price is looked up for the ordered
// quantity.
TEST_F(SupplierOrdersDialogTest, TheEditedQuantityIsOrderedAtItsBuyingPrice)
{
    auto product = productOf(QStringLiteral("Pine board"), timber, "10");
    product->setUseBreakpointBuyPricing(true);
    product->setBuyPricingData(QVariantList {QVariantMap {{QStringLiteral("quantity"), toVariant(D("10"))},
                                                          {QStringLiteral("buyPrice"), toVariant(D("8"))}}});
    ASSERT_TRUE(product->saveToConnectorMap());
    ASSERT_TRUE(save());
    auto order = salesOrder();
    lineOf(order, product, "4");

    auto dialog = Dialog::initWithSalesOrder(order);
    dialog->runWindow({});
    // Typed into the quantity cell as a user would; text that is no number changes nothing.
    dialog->tableView()->item(0, 1)->setText(QStringLiteral("lots"));
    EXPECT_EQ(dialog->orderQuantity(0), D("4"));
    // The refused text is replaced by the unchanged quantity with its unit.
    EXPECT_EQ(dialog->tableView()->item(0, 1)->text(), "4 ea");
    dialog->tableView()->item(0, 1)->setText(QStringLiteral("12"));
    EXPECT_EQ(dialog->orderQuantity(0), D("12"));
    dialog->createButton()->click();

    EXPECT_EQ(storedSupplierOrders(), QStringList {"Acme Timber: Pine board x 12"});
    const auto orders = ZVBRDocument::documentsForDocumentType(ZVBRDocument::SupplierOrder);
    ASSERT_EQ(orders.size(), 1);
    const auto line = orders.first()->lineItems().value(0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->costOfGoods(), D("8")) << "the price for twelve, not for four";
    // The supplier order line links back to the sales order line it came from through that line's
    // lineItemID.
    EXPECT_EQ(line->parentSalesOrderLineItemID(), order->lineItems().first()->lineItemID());
}

// A quantity still being typed when Create is clicked is the quantity ordered.
TEST_F(SupplierOrdersDialogTest, AQuantityBeingTypedIsOrderedWhenCreateIsClicked)
{
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");
    auto dialog = Dialog::initWithSalesOrder(order);
    dialog->runWindow({});
    // The editor is still open with 12 in it, so an order of 12 shows that clicking Create commits
    // the edit before the rows are read.
    ASSERT_TRUE(TestSupport::typeIntoCell(dialog->tableView(), 0, 1, QStringLiteral("12")));
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(storedSupplierOrders(), QStringList {"Acme Timber: Pine board x 12"});
}

// The quantity to order reads with the line's unit, as the sales order shows it, and its
// editor starts from the bare number; a number typed keeps the unit beside it.
TEST_F(SupplierOrdersDialogTest, QuantitiesShowTheirUnitAndEditAsNumbers)
{
    // Giving the product a selling unit of m replaces the default ea in the quantity text.
    auto boards = productOf(QStringLiteral("Pine board"), timber);
    boards->setSellingUnit(QStringLiteral("m"));
    ASSERT_TRUE(boards->saveToConnectorMap());
    ASSERT_TRUE(save());
    auto order = salesOrder();
    lineOf(order, boards, "12.5");
    lineOf(order, productOf(QStringLiteral("Hammer"), tools), "2"); // sold each

    auto dialog = Dialog::initWithSalesOrder(order);
    dialog->runWindow({});
    const QAbstractItemModel *rows = dialog->tableView()->model();
    using FigureCells::quantityText;
    // Each cell pairs the row's display text, built by quantityText with the unit, with the bare
    // number the editor should start from.
    QList<FigureCells::Cell> cells {
        {"supplier orders", rows, 0, "Quantity", quantityText("12.5", "m"), "12.5"},
        {"supplier orders", rows, 1, "Quantity", quantityText("2", "ea"), "2"},
    };
    QStringList problems = FigureCells::mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // Writing through the model with EditRole sets the number alone, as a committed editor would;
    // the unit m stays in the displayed text.
    dialog->tableView()->model()->setData(rows->index(0, 1), QStringLiteral("20"), Qt::EditRole);
    EXPECT_EQ(dialog->orderQuantity(0), D("20"));
    cells = {{"supplier orders", rows, 0, "Quantity", quantityText("20", "m"), "20"}};
    problems = FigureCells::mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    dialog->cancelAction();
}

// A quantity typed into the cell's editor reads as every number field reads, in the user's
// locale: "1.500" in Germany is fifteen hundred, and a form the locale does not write is no
// quantity at all.
TEST_F(SupplierOrdersDialogTest, ATypedQuantityReadsTheLocalesForm)
{
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");
    // The locale is set before the dialog is made, so the table and its editor read numbers in
    // that locale.
    for (const NumberForm &form : numberForms()) {
        QLocale::setDefault(form.locale);
        auto dialog = Dialog::initWithSalesOrder(order);
        dialog->runWindow({});
        QTableWidget *table = dialog->tableView();
        // Opens the cell's editor, replaces its whole text and commits it with Return. settle runs
        // before the quantity is read.
        const auto typeIntoCell = [table](const QString &text) {
            const QModelIndex cell = table->model()->index(0, 1);
            table->setCurrentIndex(cell);
            table->edit(cell);
            auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
            ASSERT_TRUE(editor) << "the quantity cell opens no editor";
            editor->selectAll();
            TestSupport::typeText(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            FigureCells::settle();
        };
        // A plain 7 reads the same in every locale, which gives a known quantity to fall back to.
        typeIntoCell(QStringLiteral("7"));
        ASSERT_EQ(dialog->orderQuantity(0), D("7")) << form.name("quantity");
        // What is no number is told, and the quantity stays.
        const bool refused = !form.valueFor(NumberUnit::None).has_value();
        // A form with no value for this locale is refused. Its one alert is acknowledged before
        // typing, and the quantity stays 7.
        if (refused)
            interaction->acknowledge();
        const qsizetype alerts = interaction->alerts().size();
        typeIntoCell(QString::fromUtf8(form.typed));
        EXPECT_EQ(interaction->alerts().size(), alerts + (refused ? 1 : 0)) << form.name("quantity");
        // A readable form replaces the quantity with its value; a refused one leaves the 7, which
        // value_or supplies.
        EXPECT_EQ(dialog->orderQuantity(0), form.valueFor(NumberUnit::None).value_or(D("7")))
            << form.name("quantity");
        dialog->cancelAction();
    }
}

// Only a product's supplier that is among the listed suppliers is proposed. The customer is
// outside the supplier category and the loose part has no supplier, so both of those rows show 0
// and have no supplierOrg.
TEST_F(SupplierOrdersDialogTest, TheRowShowsTheSupplierItWillBeOrderedFrom)
{
    const auto customer = organisation(QStringLiteral("Customer Pty Ltd"), false);
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");
    lineOf(order, productOf(QStringLiteral("Oddment"), customer), "1"); // supplier outside the category
    lineOf(order, productOf(QStringLiteral("Loose part"), nullptr), "1");

    auto dialog = Dialog::initWithSalesOrder(order);
    dialog->runWindow({});
    // Found by the product's supplier ID among the listed suppliers.
    EXPECT_EQ(supplierShown(*dialog, 0), 2);
    EXPECT_EQ(dialog->supplierOrg(0), timber);
    for (int row : {1, 2}) {
        EXPECT_EQ(supplierShown(*dialog, row), 0) << row;
        EXPECT_EQ(dialog->supplierOrg(row), nullptr) << row;
    }
    // Not proposed means not ordered; picking a listed supplier orders from it.
    QComboBox *popUp = supplierPopUp(*dialog, 2);
    ASSERT_TRUE(popUp);
    // The choice goes through the pop-up and not the model, which checks that the pop-up writes
    // back to the row's supplier.
    choose(popUp, QStringLiteral("Beacon Tools"));
    EXPECT_EQ(dialog->supplierOrg(2), tools);
    // The row that had no supplier proposed is now ordered from the supplier the user picked.
    dialog->createSupplierOrdersAction();
    EXPECT_EQ(storedSupplierOrders(),
              (QStringList {"Acme Timber: Pine board x 4", "Beacon Tools: Loose part x 1"}));
}

TEST_F(SupplierOrdersDialogTest, WithoutASupplierCategoryNothingCanBeOrdered)
{
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"), QVariant()));
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");

    // acknowledge is called before initWithSalesOrder because the alert comes from making the
    // dialog; the count is already 1 straight afterwards.
    interaction->acknowledge();
    auto dialog = Dialog::initWithSalesOrder(order);
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_TRUE(interaction->alerts().first().alert.informativeText.startsWith("No supplier category can be found."));
    dialog->runWindow({});
    EXPECT_TRUE(dialog->suppliers().isEmpty());
    EXPECT_EQ(dialog->supplierItemTitles(), (QStringList {"Do not order", ""}));
    EXPECT_EQ(supplierPopUp(*dialog, 0)->count(), 2);
    EXPECT_EQ(supplierShown(*dialog, 0), 0);
    // With an empty supplier list, index 2 names nothing, and supplierOrg gives null rather than
    // any organisation.
    dialog->tableViewSetObjectValue(2, Dialog::SupplierColumn, 0); // no such supplier
    EXPECT_EQ(dialog->supplierOrg(0), nullptr);
    dialog->createSupplierOrdersAction();
    EXPECT_TRUE(storedSupplierOrders().isEmpty());
    // The count stays at 1 through creating, so the missing category is not reported again for
    // each row.
    EXPECT_EQ(interaction->alerts().size(), 1) << "said once, not once per row";
}

// The orders are made while the database refuses every write (its disk full): the user is told,
// nothing of them is stored, now or by a later save, and the dialog stays with its rows. Once
// there is room, the same click makes them.
TEST_F(SupplierOrdersDialogTest, OrdersTheDatabaseRefusesAreToldAndNothingOfThemIsStored)
{
    // After the reopen, the preference and both suppliers are made again so that they exist in the
    // database now in use.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"),
                                                    db->supplierCategory->primaryKeyValue()));
    timber = organisation(QStringLiteral("Acme Timber"), true);
    tools = organisation(QStringLiteral("Beacon Tools"), true);
    auto order = salesOrder();
    lineOf(order, productOf(QStringLiteral("Pine board"), timber), "4");
    lineOf(order, productOf(QStringLiteral("Hammer"), tools), "2");
    // Counts stored estimates through a second context, so records pending only in the test's own
    // context are not counted. It gives -1 if no reader opens.
    const auto storedDocuments = [this] {
        auto reader = db->openAnotherContext();
        EXPECT_TRUE(reader);
        return reader ? reader->objectsForEntityNamed(QStringLiteral("Estimate")).size() : -1;
    };
    const auto before = storedDocuments();

    auto dialog = Dialog::initWithSalesOrder(order);
    qint64 result = -1;
    dialog->runWindow([&](qint64 r) { result = r; });
    ASSERT_EQ(dialog->numberOfRowsInTableView(), 2);
    interaction->acknowledge();
    {
        // The store refuses writes only while this object is in scope. The click inside the scope
        // must fail, and leaving the scope lets later writes through.
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        dialog->createButton()->click();
    }
    ASSERT_EQ(interaction->alerts().size(), 1) << "told";
    EXPECT_EQ(interaction->alerts().first().alert.informativeText, "The supplier orders could not be saved.");
    EXPECT_EQ(result, -1) << "the dialog stays open with its rows";
    EXPECT_EQ(storedDocuments(), before);
    // Saving the test's context after the refusal checks that nothing from the refused click was
    // left pending to be written later.
    ASSERT_TRUE(save());
    EXPECT_EQ(storedDocuments(), before) << "nothing of them left for a later save";

    // The same dialog, clicked again once writes succeed, makes both orders, which is 2 more
    // estimates than before.
    dialog->createButton()->click();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(storedSupplierOrders(), (QStringList {"Acme Timber: Pine board x 4", "Beacon Tools: Hammer x 2"}));
    EXPECT_EQ(storedDocuments(), before + 2);
}

// A quantity to order typed into its cell reads the user's form and tells what it refuses, in
// Germany, Australia and France.
TEST_F(SupplierOrdersDialogTest, QuantityCellsReadTheUsersFormAndTellWhatTheyRefuse)
{
    // The default locale is kept here and restored at the end, so later tests do not inherit the
    // last locale tried.
    const QLocale before;
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Each locale gets its own sales order and dialog, so nothing typed under one locale is
        // read under the next.
        auto order = salesOrder();
        lineOf(order, productOf(QStringLiteral("Pine board"), timber), "12");
        auto dialog = Dialog::initWithSalesOrder(order);
        dialog->runWindow({});
        QWidget *window = dialog->tableView()->window();
        // Only the quantity column counts as a figure column, so it is the only one the typing
        // checks cover.
        EXPECT_EQ(FigureCells::figureColumns(window), QStringList({QStringLiteral("tableView: Quantity")}));
        // Types into the window's figure cells under this locale and answers the alerts through
        // interaction. Any mismatch comes back as a line of text.
        const QStringList problems = FigureCells::typingProblems(window, QStringLiteral("supplier orders"), *interaction);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        dialog->cancelAction();
    }
    QLocale::setDefault(before);
}
