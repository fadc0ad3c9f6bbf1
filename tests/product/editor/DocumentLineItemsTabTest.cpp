// The line tab as the user sees it: columns, menus, rows and totals, adding, removing and
// dragging lines, currency, the header menu and opening editors.
#include "DocumentLineItemsTabFixture.h"
#include "FigureCells.h"
#include "GWEstimate+ZVBR.h"
#include "GWEstimate.h"
#include "TestSupport.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRObjectContextScope.h"

#include <QPushButton>
#include <QTableWidget>

// Which columns and boxes a document shows, by type, stock control and the cost right.
TEST_F(DocumentLineItemsTabTest, ColumnsFollowTypeStockControlAndCostRight)
{
    // One row of the table below: the document type, whether stock control is on, whether the user
    // may see costs, the column identifiers that must and must not appear, and whether the
    // profitability and totals boxes are shown.
    struct Case
    {
        unsigned type;
        bool stockControl;
        bool canViewCosts;
        QStringList present;
        QStringList absent;
        bool profitabilityShown;
        bool totalsShown;
    };
    // These are the identifiers columnIdentifiers() reports, the key paths the table binds to.
    // Naming them once keeps each case on one line.
    const QString pending = QStringLiteral("pendingQuantity"), reserved = QStringLiteral("reservedQuantity"),
                  worker = QStringLiteral("derivedActivityUser.contact.name"),
                  date = QStringLiteral("derivedActivityDate"), markup = QStringLiteral("markup"),
                  margin = QStringLiteral("effectiveMargin"), price = QStringLiteral("salePriceString"),
                  cost = QStringLiteral("costOfGoodsString"), subtotal = QStringLiteral("subtotalString"),
                  total = QStringLiteral("totalIncludingTaxesString"),
                  costRate = QStringLiteral("cachedCostOfGoodsCurrencyRate");
    // A case checks only the columns it lists, so a column in neither list is left unchecked for
    // that case. For example, a supplier order without the cost right must drop cost, subtotal,
    // total and markup, and hide both boxes.
    const QList<Case> cases{
        {ZVBRDocument::Quote, true, true, {markup, margin, price, cost, subtotal, costRate}, {pending, reserved, worker, date}, true, true},
        {ZVBRDocument::SalesOrder, true, true, {pending, reserved}, {worker, date}, true, true},
        {ZVBRDocument::SalesOrder, false, true, {cost}, {pending, reserved}, true, true},
        {ZVBRDocument::Invoice, true, true, {pending, worker, date}, {reserved}, true, true},
        {ZVBRDocument::Invoice, false, true, {worker, date}, {pending, reserved}, true, true},
        {ZVBRDocument::SupplierOrder, true, true, {pending, cost, subtotal, total}, {reserved, markup, margin, price, costRate}, false, true},
        {ZVBRDocument::SupplierOrder, true, false, {pending}, {cost, subtotal, total, markup}, false, false},
        {ZVBRDocument::Quote, false, false, {price, subtotal, total}, {cost, markup, margin}, false, true},
        {ZVBRDocument::Invoice, true, false, {pending, price, subtotal}, {cost, markup, margin}, false, true},
    };
    // Stock control and the cost right are set again before each openTab, so every tab is built
    // under its own case's settings and not the previous case's.
    for (const Case &c : cases) {
        // Without the trace, a failure inside the loop would not say which of the nine cases
        // broke.
        SCOPED_TRACE(testing::Message() << typeName(c.type) << ", stock control " << c.stockControl
                                        << ", costs " << c.canViewCosts);
        enableStockControl(c.stockControl);
        // restrictCosts takes the opposite of the case's flag: true removes the right to see
        // costs.
        restrictCosts(!c.canViewCosts);
        auto tab = openTab(documentOfType(c.type));
        const QStringList columns = tab->columnIdentifiers();
        for (const QString &column : c.present)
            EXPECT_TRUE(columns.contains(column)) << column.toStdString();
        for (const QString &column : c.absent)
            EXPECT_FALSE(columns.contains(column)) << column.toStdString();
        // isHidden() is used rather than isVisible() because, in Qt, isVisible() is false whenever
        // an ancestor window is not shown, while isHidden() reflects only an explicit hide of the
        // box itself.
        EXPECT_EQ(!tab->profitabilityBox()->isHidden(), c.profitabilityShown);
        EXPECT_EQ(!tab->totalsBox()->isHidden(), c.totalsShown);
        // The autosave name carries the type number, so each document type keeps its own column
        // layout. The layout tests further down read the kept settings under this same key.
        EXPECT_EQ(tab->autosaveName(), QString::fromLatin1(Tab::AutosaveNameFormat).arg(c.type));
    }
}

TEST_F(DocumentLineItemsTabTest, MenusOfferWhatTheTypeAndFeaturesAllow)
{
    struct Case
    {
        unsigned type;
        bool stockControl;
        bool acknowledgements;
        bool rightsUsage;
        // Each case gives the Actions menu titles in menu order, as titlesOf() returns them.
        QStringList actions; // empty: no Actions menu at all
    };
    const QString save = QStringLiteral("Save as line item set...");
    // In the expected lists this entry sits between the type's own actions and the save entry.
    const QString sep = QStringLiteral("-");
    // Each feature adds its own entry: with acknowledgements on, a quote also offers "Acknowledge
    // order...". An invoice with neither stock control nor rights usage offers only the save
    // entry. A supplier order offers only "Receive stock..." and no save entry at all.
    const QList<Case> cases{
        {ZVBRDocument::Quote, false, false, false, {QStringLiteral("Set quote as won..."), sep, save}},
        {ZVBRDocument::Quote, false, true, false,
         {QStringLiteral("Set quote as won..."), QStringLiteral("Acknowledge order..."), sep, save}},
        {ZVBRDocument::SalesOrder, true, true, true,
         {QStringLiteral("Reserve available stock..."), QStringLiteral("Create supplier order..."), sep, save}},
        {ZVBRDocument::Invoice, true, false, false,
         {QStringLiteral("Fulfill all pending stock..."), QStringLiteral("Fulfill all available stock..."), sep, save}},
        {ZVBRDocument::Invoice, false, false, true, {QStringLiteral("Refresh additional usage fees..."), sep, save}},
        {ZVBRDocument::Invoice, false, false, false, {save}},
        {ZVBRDocument::SupplierOrder, true, true, true, {QStringLiteral("Receive stock...")}},
        {ZVBRDocument::Proforma, true, true, true, {save}},
        {ZVBRDocument::PackingSlip, true, true, true, {save}},
        {ZVBRDocument::OrderAcknowledgement, true, true, true, {save}},
    };
    // A connector whose methods do nothing and which reports no usage rate. Only whether a
    // connector is installed matters here: with one, an invoice gains "Refresh additional usage
    // fees...".
    struct NoUsage : ZVBRRightsUsageConnector
    {
        void duplicateUsageLicensesFromEstimate(const std::shared_ptr<GWEstimate> &,
                                                const std::shared_ptr<GWEstimate> &) override
        { }
        std::optional<Decimal> baseUsageRateTotalForEstimate(const std::shared_ptr<GWEstimate> &) override
        {
            return std::nullopt;
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << typeName(c.type) << ", stock control " << c.stockControl
                                        << ", acknowledgements " << c.acknowledgements << ", rights usage "
                                        << c.rightsUsage);
        enableStockControl(c.stockControl);
        useFeature("ZVBR_OrderAcknowledgement", c.acknowledgements);
        // The connector is set in every case, including back to null, so one from an earlier case
        // cannot turn rights usage on for a later one.
        ZVBRDocument::setRightsUsageConnector(c.rightsUsage ? std::make_shared<NoUsage>() : nullptr);
        auto tab = openTab(documentOfType(c.type));
        EXPECT_EQ(titlesOf(tab->actionsMenu()), c.actions);
        const QStringList adding = titlesOf(tab->addMenu());
        // Supplier orders must offer exactly the two product entries. For every other type only
        // the last entry is checked, and it must be the saved-set entry.
        if (c.type == ZVBRDocument::SupplierOrder)
            EXPECT_EQ(adding, (QStringList{QStringLiteral("Add existing product/service..."),
                                           QStringLiteral("Add custom product/service...")}));
        else
            EXPECT_EQ(adding.last(), QStringLiteral("Add line items from saved set..."));
    }
}

TEST_F(DocumentLineItemsTabTest, EmptyDocumentShowsNoRowsAndZeroTotals)
{
    auto document = documentOfType(ZVBRDocument::Quote);
    auto tab = openTab(document);
    // A document with no lines gives the model no rows at all.
    EXPECT_EQ(tab->tableView()->model()->rowCount(), 0);
    // Every money label shows zero formatted in the document's currency, as money() renders it.
    for (const char *label : {"subtotalLabel", "taxesLabel", "totalLabel", "costOfGoodsLabel", "profitLabel"})
        EXPECT_EQ(tab->label(QString::fromLatin1(label))->text(), money(document, "0")) << label;
    EXPECT_EQ(tab->label(QStringLiteral("profitPercentageLabel"))->text(), QString()) << "no margin without sales";
}

TEST_F(DocumentLineItemsTabTest, RowsAndTotalsShowTheDocument)
{
    auto document = documentOfType(ZVBRDocument::Quote);
    // customLine takes cost, price and units. Cable is 2 × 10 = 20 in sales at 2 × 6 = 12 in cost,
    // and Router is 40 at 30, which gives the subtotal of 60 and the cost of goods of 42 checked
    // below.
    customLine(document, "6", "10", "2")->setName(QStringLiteral("Cable"));
    customLine(document, "30", "40", "1")->setName(QStringLiteral("Router"));
    // The lines are stored before the tab opens, so the tab reads them from the store.
    ASSERT_TRUE(save());
    auto tab = openTab(document);

    EXPECT_EQ(rowNames(*tab), (QStringList{QStringLiteral("Cable"), QStringLiteral("Router")}));
    EXPECT_EQ(tab->tableViewDisplayText(QStringLiteral("salePriceString"), 0), document->lineItems().at(0)->salePriceString());
    // Cable's markup is (10 − 6) / 6, which is 66.67 % to two places.
    EXPECT_EQ(tab->tableViewDisplayText(QStringLiteral("markup"), 0), QStringLiteral("66.67 %"));
    // With two lines, row 2 is one past the end, and the table answers with an invalid value
    // rather than failing.
    EXPECT_FALSE(tab->tableViewObjectValue(QStringLiteral("name"), 2).isValid()) << "past the last row";
    EXPECT_EQ(tab->label(QStringLiteral("subtotalLabel"))->text(), money(document, "60"));
    EXPECT_EQ(tab->label(QStringLiteral("costOfGoodsLabel"))->text(), money(document, "42"));
    // The profit is 60 − 42 = 18, and 18 / 60 is the 30 % checked on the next line.
    EXPECT_EQ(tab->label(QStringLiteral("profitLabel"))->text(), money(document, "18"));
    EXPECT_EQ(tab->label(QStringLiteral("profitPercentageLabel"))->text(), QStringLiteral("30 %"));
    // The total includes taxes, so it is compared with the document's own total instead of a
    // literal.
    EXPECT_EQ(tab->label(QStringLiteral("totalLabel"))->text(), money(document, document->total()));
    TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
}

// The lines read as the editor's fields show them: in the document's currency (US dollars
// here), unit prices by the unit-price rounding (four places), amounts by the currency's with
// grouping and sign, units and pending stock with the product's selling unit. A yen has no
// fractions, whatever the unit-price rounding.
TEST_F(DocumentLineItemsTabTest, FiguresShowTheDocumentCurrencyAndRounding)
{
    // With four places for unit prices, 2.34567 is expected to show as 2.3457.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("unitPriceRounding"), 4));
    // The rates are set before the documents are made, so both the dollar and the yen document
    // have a rate to their currency.
    useRate("USD", "0.65");
    useRate("JPY", "95");
    enableStockControl(true);
    // The selling unit "box" is expected after the figure in both the Units and the Pending
    // columns.
    product()->setSellingUnit(QStringLiteral("box"));
    auto document = documentOfType(ZVBRDocument::SalesOrder);
    document->setCurrencyCode(QStringLiteral("USD"));
    // Stock control is on, so on a sales order the whole 1234.5 units are expected to show as
    // pending as well.
    auto bolts = productLine(document, "1234.5");
    bolts->setSalePrice(D("2.34567"));
    // A credit line has a cost of 0 and a price of −12.5. Its single unit gives a total of −12.5,
    // which must keep its sign.
    auto credit = customLine(document, "0", "-12.5");
    ASSERT_TRUE(save());
    // After saving, the line's sales currency follows the document's, so the figures below are in
    // dollars.
    ASSERT_EQ(bolts->salesCurrencyCode(), QStringLiteral("USD"));
    auto tab = openTab(document);
    const QAbstractItemModel *lines = tab->tableView()->model();

    using namespace FigureCells;
    // Each cell names a table, its model, a row and a column title, with the text that cell should
    // show. mismatches() collects a message for every cell that differs.
    const QList<Cell> cells {
        {"lines", lines, 0, "Units", quantityText("1234.5", "box")},
        {"lines", lines, 0, "Pending", quantityText("1234.5", "box")},
        {"lines", lines, 0, "Price", unitPriceText("2.3457", "USD")},
        {"lines", lines, 0, "Total", amountText(bolts->total().toString(), "USD")},
        {"lines", lines, 1, "Price", unitPriceText("-12.5", "USD")},
        {"lines", lines, 1, "Total", amountText("-12.5", "USD")},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // About 1234.5 × 2.3457 is close to 2,896, so the grouped dollar text of the total has a comma
    // after its thousands digit.
    EXPECT_TRUE(amountText(bolts->total().toString(), "USD").contains(QStringLiteral("2,89")))
        << "a large amount is grouped";

    auto inYen = documentOfType(ZVBRDocument::SalesOrder);
    inYen->setCurrencyCode(QStringLiteral("JPY"));
    auto yen = productLine(inYen, "1234.5");
    // The same price as the dollar line. A yen has no fractions, so it is expected to round to 2
    // despite the four-place setting.
    yen->setSalePrice(D("2.34567"));
    ASSERT_TRUE(save());
    auto yenTab = openTab(inYen);
    const QAbstractItemModel *yenLines = yenTab->tableView()->model();
    const QStringList yenProblems = mismatches({
        {"lines", yenLines, 0, "Price", unitPriceText("2", "JPY")},
        {"lines", yenLines, 0, "Total", amountText("2469", "JPY")},
    });
    EXPECT_TRUE(yenProblems.isEmpty()) << yenProblems.join(QLatin1Char('\n')).toStdString();
    // The line's total is worked from the rounded price, 1234.5 × 2 = 2469, not from 2.34567,
    // which would give about 2896.
    EXPECT_EQ(yen->total(), D("2469"));
}

TEST_F(DocumentLineItemsTabTest, LockedDocumentKeepsOnlyActionsAndRatesEnabled)
{
    // The unlocked run shows these controls are on by default, so the locked run's disabled checks
    // cannot pass merely because the controls were always off.
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        auto document = quoteWithLines({QStringLiteral("A")});
        if (locked)
            lock(*document);
        auto tab = openTab(document);
        EXPECT_EQ(tab->segment(Tab::AddSegment)->isEnabled(), !locked);
        EXPECT_EQ(tab->segment(Tab::RemoveSegment)->isEnabled(), !locked);
        EXPECT_EQ(tab->currencyPopUp()->isEnabled(), !locked);
        EXPECT_TRUE(tab->segment(Tab::ActionsSegment)->isEnabled());
        EXPECT_TRUE(tab->segment(Tab::CurrencyRatesSegment)->isEnabled());
        if (locked) {
            select(*tab, {0});
            // The action is called directly, past the disabled segment, so the tab itself must
            // refuse to remove a line of a locked document.
            tab->tableControlAction(Tab::RemoveSegment);
            EXPECT_EQ(document->lineItems().size(), 1) << "a disabled segment removes nothing";
            TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRDocumentEditLineItemsViewController-locked"));
        }
    }
}

TEST_F(DocumentLineItemsTabTest, ProductsFromTheChooserBecomeLines)
{
    auto document = documentOfType(ZVBRDocument::Quote);
    auto tab = openTab(document);
    // The tab acts as the product chooser's handler. It takes several products at once and leaves
    // the chooser open after each choice.
    EXPECT_EQ(tab->zvbrProductServiceSelectionHandlerActionName(), QStringLiteral("Add to line items..."));
    EXPECT_EQ(tab->zvbrProductServiceSelectionHandlerAllowsMultipleSelections(), std::optional<bool>(true));
    EXPECT_FALSE(tab->zvbrProductServiceSelectionHandlerClosesOnSelection());

    // Triggering the menu entry opens the chooser. lastOpenedDialog() gives back the window the
    // tab opened most recently.
    actionTitled(tab->addMenu(), QStringLiteral("Add existing product/service..."))->trigger();
    auto *chooser = dynamic_cast<ZVBRProductServiceSelectionDialogController *>(tab->lastOpenedDialog().get());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->handler(), tab.get());
    // A quote offers only products that are sold. The supplier order further down offers only
    // those that are bought.
    EXPECT_EQ(chooser->predicateString(), QStringLiteral("isSold == YES"));
    chooser->close();

    // Two products chosen at once become two lines, and no editor opens for them.
    tab->zvbrHandleProductSelection({product(), product()});
    EXPECT_EQ(tab->numberOfRowsInTableView(), 2);
    EXPECT_FALSE(contentOf<ZVBRLineItemEditorViewController>(tab->lastOpenedDialog()))
        << "two new lines open no editor";

    // A single product becomes a line that opens at once in the line editor, and that line is the
    // table's last row.
    tab->zvbrHandleProductSelection({product()});
    ASSERT_EQ(tab->numberOfRowsInTableView(), 3);
    auto *editor = contentOf<ZVBRLineItemEditorViewController>(tab->lastOpenedDialog());
    ASSERT_TRUE(editor) << "one new line opens in the editor";
    // The editor holds its own object for the line, so the two are matched by line ID rather than
    // by pointer.
    EXPECT_EQ(editor->lineItem()->lineItemID(), tab->tableData().at(2)->lineItemID());
    tab->lastOpenedDialog()->close();

    auto supplierTab = openTab(documentOfType(ZVBRDocument::SupplierOrder));
    actionTitled(supplierTab->addMenu(), QStringLiteral("Add existing product/service..."))->trigger();
    chooser = dynamic_cast<ZVBRProductServiceSelectionDialogController *>(supplierTab->lastOpenedDialog().get());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->predicateString(), QStringLiteral("isBought == YES"));
    chooser->close();
}

TEST_F(DocumentLineItemsTabTest, CustomLineIsMadeAtOnceAndKeptWhenTheEditorCloses)
{
    auto document = documentOfType(ZVBRDocument::Quote);
    auto tab = openTab(document);
    // The custom line exists as soon as the entry is chosen, while its editor is still open: the
    // table already has the row.
    actionTitled(tab->addMenu(), QStringLiteral("Add custom product/service..."))->trigger();
    ASSERT_EQ(tab->numberOfRowsInTableView(), 1);
    const auto line = tab->tableData().first();
    EXPECT_EQ(line->typeCode(), 2);
    // A custom line carries no product.
    EXPECT_FALSE(line->productService());
    auto dialog = tab->lastOpenedDialog();
    ASSERT_TRUE(contentOf<ZVBRLineItemEditorViewController>(dialog));
    contentOf<ZVBRLineItemEditorViewController>(dialog)->lineItem()->setName(QStringLiteral("Labour"));
    // Result 0 closes the editor without accepting, yet the line is kept and the table shows the
    // name typed into it.
    dialog->closeWithResult(0);
    EXPECT_EQ(rowNames(*tab), QStringList{QStringLiteral("Labour")}) << "closing refreshes and keeps the line";
}

// The line editor writes into the line as the user types; closing it, by Save or by the
// window, must store the line, or the edits go when the program quits.
TEST_F(DocumentLineItemsTabTest, LineEditorStoresTheLineWhenItCloses)
{
    // Both results are tried: 1 as for Save and 0 as for closing the window. Each must store the
    // line.
    for (const qint64 result : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "closed with " << result);
        auto document = documentOfType(ZVBRDocument::Quote);
        auto tab = openTab(document);
        actionTitled(tab->addMenu(), QStringLiteral("Add custom product/service..."))->trigger();
        auto dialog = tab->lastOpenedDialog();
        auto *editor = contentOf<ZVBRLineItemEditorViewController>(dialog);
        ASSERT_TRUE(editor);
        editor->lineItem()->setName(QStringLiteral("Delivery"));
        editor->lineItem()->setUnits(D("4"));
        dialog->closeWithResult(result);
        // After the close, the main context holds no unsaved changes, so the edits have been
        // written.
        EXPECT_FALSE(db->context().hasChanges()) << "the line's edits are only held";
        // A second connection proves that the edits reached the store and were not just kept in
        // memory.
        auto other = db->openAnotherContext();
        if (!other)
            continue; // a private in-memory store has no second connection
        // The stored line is looked up by the primary key of the object that the editor wrapped.
        const auto stored = std::dynamic_pointer_cast<GWLineItem>(other->objectForEntityNamed(
            QStringLiteral("LineItem"), editor->lineItem()->lineItem()->primaryKeyValue()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name(), QStringLiteral("Delivery"));
        EXPECT_EQ(stored->units(), D("4"));
    }
}

TEST_F(DocumentLineItemsTabTest, SavedSetsAreAddedInOrder)
{
    // The set named First holds A and B, and the set named Second holds C.
    auto source = quoteWithLines({QStringLiteral("A"), QStringLiteral("B")});
    auto first = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("First"), source->lineItems());
    auto other = quoteWithLines({QStringLiteral("C")});
    auto second = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Second"), other->lineItems());
    ASSERT_TRUE(first && second);

    auto document = documentOfType(ZVBRDocument::Invoice);
    auto tab = openTab(document);
    actionTitled(tab->addMenu(), QStringLiteral("Add line items from saved set..."))->trigger();
    auto *chooser = dynamic_cast<ZVBRLineItemSetSelectionDialogController *>(tab->lastOpenedDialog().get());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->handler(), tab.get());
    EXPECT_EQ(tab->zvbrLineItemSetSelectionHandlerActionName(), QStringLiteral("Add to line items..."));
    // Unlike the product chooser, the set chooser closes once a set is chosen.
    EXPECT_EQ(tab->zvbrLineItemSetSelectionHandlerClosesOnSelection(), true);
    chooser->close();

    // Sets are added in the order they are handed over, not the order they were made. Second then
    // First gives C, A, B.
    tab->zvbrHandleLineItemSetSelection({second, first});
    EXPECT_EQ(rowNames(*tab), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(DocumentLineItemsTabTest, RemoveDeletesEverySelectedLine)
{
    auto document = quoteWithLines({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto tab = openTab(document);
    // Nothing is selected, so remove deletes nothing and all three lines stay stored.
    tab->tableControlAction(Tab::RemoveSegment);
    EXPECT_EQ(storedNames(*document).size(), 3) << "no selection removes nothing";

    // Rows 0 and 2 are not next to each other. Both go in one action, which leaves B in the store
    // and in the table.
    select(*tab, {0, 2});
    tab->tableControlAction(Tab::RemoveSegment);
    EXPECT_EQ(storedNames(*document), QStringList{QStringLiteral("B")});
    EXPECT_EQ(rowNames(*tab), QStringList{QStringLiteral("B")});
}

TEST_F(DocumentLineItemsTabTest, RemoveKeepsALineThatMovedStock)
{
    enableStockControl(true);
    auto invoice = documentOfType(ZVBRDocument::Invoice);
    // A product held in stock, so that delivering a line of it moves stock.
    auto stocked = stockedProduct(invoice, "10");
    auto delivered = ZVBRLineItem::createLineItemForDocument(invoice, stocked);
    delivered->setUnits(D("2"));
    // Fulfilling both units records that stock left for this line. That is what makes the line
    // refuse to be removed.
    ASSERT_TRUE(delivered->setFulfilledQuantity(D("2")));
    customLine(invoice, "1", "2")->setName(QStringLiteral("Plain"));
    ASSERT_TRUE(save());
    auto tab = openTab(invoice);
    select(*tab, {0, 1});
    // The scripted interaction is told to answer the alert that the refused line raises.
    interaction->acknowledge();
    tab->tableControlAction(Tab::RemoveSegment);
    // Of the two selected lines, the plain one goes and the delivered one stays, with exactly one
    // alert.
    ASSERT_EQ(tab->numberOfRowsInTableView(), 1) << "the delivered line refused and stays";
    EXPECT_EQ(tab->tableData().first()->lineItemID(), delivered->lineItemID());
    EXPECT_EQ(interaction->alerts().size(), 1);
}

// Dragging: the first dragged row moves to the drop row; the order numbers follow the table.
TEST_F(DocumentLineItemsTabTest, DraggingMovesTheFirstDraggedRow)
{
    // One row of the table below: the rows dragged, the row they are dropped on, and the names
    // expected afterwards.
    struct Case
    {
        QList<int> dragged;
        int dropRow;
        QStringList order;
    };
    // The drop row is a slot in the order before the move. Dropping A on row 2 puts it ahead of C,
    // giving B, A, C, D. Row 4 is past the last row, so A goes to the end.
    const QList<Case> cases{
        {{0}, 2, {"B", "A", "C", "D"}},
        {{2}, 0, {"C", "A", "B", "D"}},
        {{0}, 4, {"B", "C", "D", "A"}},
        {{1}, 2, {"A", "B", "C", "D"}}, // onto the row below: unchanged
        {{1}, 1, {"A", "B", "C", "D"}},
        {{2, 0}, 3, {"B", "C", "A", "D"}}, // only the first (lowest) row moves
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.dragged.first() << " to " << c.dropRow);
        auto document = quoteWithLines({"A", "B", "C", "D"});
        auto tab = openTab(document);
        // writeRowsWithIndexes() hands back a new QMimeData that the caller owns, so the
        // unique_ptr frees it.
        std::unique_ptr<QMimeData> data(tab->writeRowsWithIndexes(c.dragged));
        EXPECT_TRUE(tab->validateDrop(data.get(), c.dropRow));
        EXPECT_TRUE(tab->acceptDrop(data.get(), c.dropRow));
        EXPECT_EQ(rowNames(*tab), c.order);
        EXPECT_EQ(storedNames(*document), c.order) << "stored in the new order";
        const auto lines = document->lineItems();
        // The stored order numbers are renumbered from 0 in table order, so none are left over
        // from before the drag.
        for (int index = 0; index < lines.size(); ++index)
            EXPECT_EQ(lines.at(index)->lineItemOrder(), index);
    }
}

// Lines the user has dragged into an order stay in it: every line added later goes below
// them, whichever way it is added, as shown and as stored.
TEST_F(DocumentLineItemsTabTest, LinesAddedAfterADragGoToTheEnd)
{
    // The source of the saved set used by the "a saved set" way.
    auto setSource = quoteWithLines({"S1", "S2"});
    const auto set = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Set"), setSource->lineItems());
    ASSERT_TRUE(set);
    auto made = product();
    made->setName(QStringLiteral("P"));
    ASSERT_TRUE(save());
    const struct
    {
        const char *how;
        std::function<void(Tab &)> add;
        QStringList added;
    } ways[] = {
        {"a product from the chooser",
         [&](Tab &tab) {
             tab.zvbrHandleProductSelection({made});
             tab.lastOpenedDialog()->close();
         },
         {"P"}},
        {"two products from the chooser", [&](Tab &tab) { tab.zvbrHandleProductSelection({made, made}); },
         {"P", "P"}},
        {"a custom line",
         [&](Tab &tab) {
             actionTitled(tab.addMenu(), QStringLiteral("Add custom product/service..."))->trigger();
             auto *editor = contentOf<ZVBRLineItemEditorViewController>(tab.lastOpenedDialog());
             ASSERT_TRUE(editor);
             editor->lineItem()->setName(QStringLiteral("Custom"));
             tab.lastOpenedDialog()->close();
         },
         {"Custom"}},
        {"a saved set", [&](Tab &tab) { tab.zvbrHandleLineItemSetSelection({set}); }, {"S1", "S2"}},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        auto document = quoteWithLines({"A", "B", "C"});
        auto tab = openTab(document);
        // C is dragged to the top first, so the order is C, A, B and no longer the order the lines
        // were made in. Each added line must still come after B.
        std::unique_ptr<QMimeData> data(tab->writeRowsWithIndexes({2}));
        ASSERT_TRUE(tab->acceptDrop(data.get(), 0));
        way.add(*tab);
        const QStringList expected = QStringList{"C", "A", "B"} + way.added;
        EXPECT_EQ(rowNames(*tab), expected);
        // Every way must leave nothing unsaved, or the store check below would read stale lines.
        ASSERT_FALSE(db->context().hasChanges());
        // Reading the document again by its ID checks the stored order and not only what the table
        // shows.
        auto reread = ZVBRDocument::initWithEstimateID(document->estimateID());
        ASSERT_TRUE(reread);
        EXPECT_EQ(storedNames(*reread), expected);
        // And after the lines are read again from the store, by another user.
        if (auto other = db->openAnotherContext()) {
            const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
                other->objectForEntityNamed(QStringLiteral("Estimate"), document->estimateID()));
            ASSERT_TRUE(estimate);
            QStringList names;
            for (const auto &line : zvbrLineItems(*estimate))
                names << line->name();
            EXPECT_EQ(names, expected);
        }
    }
}

// Drops of other tables' rows, garbled payloads and rows out of range are refused, and
// change nothing.
TEST_F(DocumentLineItemsTabTest, DropsThatDoNotNameThisTablesRowsAreRefused)
{
    auto document = quoteWithLines({"A", "B", "C"});
    auto tab = openTab(document);
    // The other table has five rows, so its row 4 exists there but not in this three-row table.
    auto otherTab = openTab(quoteWithLines({"X", "Y", "Z", "W", "V"}));

    struct Case
    {
        const char *what;
        std::function<QMimeData *()> make;
        int dropRow;
    };
    // Each case builds the data of a drop that must be refused, with the row it is dropped on.
    const QList<Case> cases{
        {"another table's rows", [&] { return otherTab->writeRowsWithIndexes({0}); }, 1},
        {"another table's row this one lacks", [&] { return otherTab->writeRowsWithIndexes({4}); }, 0},
        {"no payload", [] { return new QMimeData; }, 1},
        {"not JSON", [] { return payload("\x04\x0b streamtyped"); }, 1},
        {"rows not a list", [&] {
             // Valid JSON, but "rows" is a number and not a list of rows.
             return payload(QByteArrayLiteral("{\"owner\":\"x\",\"rows\":3}"));
         }, 1},
        {"a source past the last row", [&] {
             // This table's own payload holds its rows as a JSON list. Changing [0] to [7] names a
             // source row the table lacks.
             std::unique_ptr<QMimeData> own(tab->writeRowsWithIndexes({0}));
             QByteArray bytes = own->data(QString::fromLatin1(Tab::DragType));
             bytes.replace("[0]", "[7]");
             return payload(bytes);
         }, 1},
        {"a negative source", [&] {
             std::unique_ptr<QMimeData> own(tab->writeRowsWithIndexes({0}));
             QByteArray bytes = own->data(QString::fromLatin1(Tab::DragType));
             bytes.replace("[0]", "[-1]");
             return payload(bytes);
         }, 1},
        {"an empty row list", [&] { return tab->writeRowsWithIndexes({}); }, 1},
        {"a drop row past the end", [&] { return tab->writeRowsWithIndexes({0}); }, 4},
        {"a negative drop row", [&] { return tab->writeRowsWithIndexes({1}); }, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QMimeData> data(c.make());
        // Validation and acceptance must refuse every case alike, and the table must stay A, B, C
        // after each one.
        EXPECT_FALSE(tab->validateDrop(data.get(), c.dropRow));
        EXPECT_FALSE(tab->acceptDrop(data.get(), c.dropRow));
        EXPECT_EQ(rowNames(*tab), (QStringList{"A", "B", "C"}));
    }

    // Through the table's model, as the view drops: refused there too; a drop below the
    // last row (row -1, no parent) moves to the end.
    QAbstractItemModel *model = tab->tableView()->model();
    // At the model level, row 1 with column 0 and no parent is an ordinary drop between rows. Even
    // so, another table's rows are refused there.
    std::unique_ptr<QMimeData> foreign(otherTab->writeRowsWithIndexes({0}));
    EXPECT_FALSE(model->canDropMimeData(foreign.get(), Qt::MoveAction, 1, 0, {}));
    EXPECT_FALSE(model->dropMimeData(foreign.get(), Qt::MoveAction, 1, 0, {}));
    // Two indexes in the same row count as one dragged row, row 0.
    std::unique_ptr<QMimeData> own(model->mimeData({model->index(0, 0), model->index(0, 1)}));
    // Row −1 with no parent is how the view reports a drop below the last row, so A moves to the
    // end: B, C, A.
    EXPECT_TRUE(model->canDropMimeData(own.get(), Qt::MoveAction, -1, -1, {}));
    EXPECT_TRUE(model->dropMimeData(own.get(), Qt::MoveAction, -1, -1, {}));
    EXPECT_EQ(rowNames(*tab), (QStringList{"B", "C", "A"}));
}

TEST_F(DocumentLineItemsTabTest, CurrencyChangeIsAppliedOrRefused)
{
    // Dollars are set at 0.7, so a line of 10 is expected to become 7 after the change.
    useRate("USD", "0.7");
    for (bool allocated : {false, true}) {
        SCOPED_TRACE(allocated ? "payments allocated" : "no payments");
        auto document = documentOfType(ZVBRDocument::Invoice);
        // One unit at a cost of 6 and a price of 10, so the subtotal is 10 in the starting
        // currency.
        customLine(document, "6", "10");
        const QString before = document->currencyCode();
        // The document must start in a currency other than dollars, or the change could not be
        // observed.
        ASSERT_NE(before, QStringLiteral("USD"));
        if (allocated) {
            // A payment allocated to the invoice makes the tab refuse the currency change with one
            // alert, which is answered ahead of time.
            auto payment = ZVBRPayment::createPaymentForContact(std::static_pointer_cast<DLPObject>(db->person), ZVBRPayment::Incoming);
            ASSERT_TRUE(payment);
            ASSERT_TRUE(ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), document));
            interaction->acknowledge();
        }
        auto tab = openTab(document);
        QComboBox *popUp = tab->currencyPopUp();
        EXPECT_EQ(popUp->currentText(), before);
        // choose() picks an entry as the user would, so the tab's handler decides whether the
        // change is applied.
        choose(popUp, QStringLiteral("USD"));
        const QString expected = allocated ? before : QStringLiteral("USD");
        EXPECT_EQ(document->currencyCode(), expected);
        EXPECT_EQ(popUp->currentText(), expected) << "the pop-up shows the document's currency";
        // 10 in the old currency; at 0.7 to the primary currency, 7 in US dollars.
        EXPECT_EQ(tab->label(QStringLiteral("subtotalLabel"))->text(), money(document, allocated ? "10" : "7"));
        EXPECT_EQ(interaction->alerts().size(), allocated ? 1 : 0);
        // A fresh interaction for each pass, so the alert count of the allocated pass is not added
        // to the count of the first pass.
        interaction = std::make_unique<ScriptedInteraction>();
    }
}

TEST_F(DocumentLineItemsTabTest, HeaderMenuTogglesColumnsAndTheLayoutIsKeptPerType)
{
    auto tab = openTab(quoteWithLines({"A"}));
    QMenu *menu = tab->headerMenu();
    ASSERT_TRUE(menu);
    // The menu lists every column the tab has, including the hidden ones, so it can show them
    // again.
    ASSERT_EQ(menu->actions().size(), tab->columnIdentifiers().size()) << "one entry per column";
    QAction *markup = actionTitled(menu, QStringLiteral("Markup"));
    ASSERT_TRUE(markup);
    EXPECT_TRUE(markup->isChecked());
    // Cost Rate is among the quote's columns but is hidden when the tab first opens.
    EXPECT_FALSE(actionTitled(menu, QStringLiteral("Cost Rate"))->isChecked()) << "hidden at first";

    // Each trigger flips both the column and its check mark.
    markup->trigger();
    EXPECT_FALSE(tab->visibleColumnIdentifiers().contains(QStringLiteral("markup")));
    EXPECT_FALSE(markup->isChecked());
    actionTitled(menu, QStringLiteral("Cost Rate"))->trigger();
    EXPECT_TRUE(tab->visibleColumnIdentifiers().contains(QStringLiteral("cachedCostOfGoodsCurrencyRate")));
    // A column shown takes its share of the table: the columns fill it, and none of the figures
    // is cut to make room (the table scrolls sideways instead).
    QTableView *table = tab->tableView();
    QHeaderView *header = table->horizontalHeader();
    // The shown columns together are at least as wide as the viewport, so the table has no empty
    // gap on the right.
    EXPECT_GE(header->length(), table->viewport()->width());
    const int name = tab->columnIdentifiers().indexOf(QStringLiteral("name"));
    for (int column = 0; column < header->count(); ++column) {
        // The name column is left out of the check, and only the other shown columns are held to
        // the width of their content.
        if (column != name && !header->isSectionHidden(column)) {
            // The cast reaches QAbstractItemView's public sizeHintForColumn, which dispatches
            // virtually to the table's own version. QTableView declares its override protected.
            EXPECT_GE(header->sectionSize(column),
                      static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column))
                << tab->columnIdentifiers().value(column).toStdString();
        }
    }

    // Shown again elsewhere (the header directly): the menu catches up as it opens.
    tab->tableView()->horizontalHeader()->setSectionHidden(tab->columnIdentifiers().indexOf(QStringLiteral("markup")), false);
    // menuWillOpen() resets the check marks from the header's current state, which a change made
    // elsewhere does not do.
    tab->menuWillOpen(menu);
    EXPECT_TRUE(markup->isChecked());
    // Markup is hidden again, so the kept quote layout has it hidden for the tabs opened next.
    markup->trigger();

    auto sameType = openTab(quoteWithLines({"B"}));
    // A second quote takes the layout the first left: markup hidden, cost rate shown.
    EXPECT_FALSE(sameType->visibleColumnIdentifiers().contains(QStringLiteral("markup"))) << "kept for quotes";
    EXPECT_TRUE(sameType->visibleColumnIdentifiers().contains(QStringLiteral("cachedCostOfGoodsCurrencyRate")));
    auto otherType = openTab(documentOfType(ZVBRDocument::Invoice));
    // An invoice's layout is kept apart, so markup is still shown there.
    EXPECT_TRUE(otherType->visibleColumnIdentifiers().contains(QStringLiteral("markup"))) << "invoices keep their own";
}

namespace {

// Lets the table's deferred fitting run, as the program's event loop would.
void settle()
{
    // Several passes let events posted by the earlier passes run as well.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The width a column's content needs, read through the base class, whose sizeHintForColumn is
// public.
int wholeWidth(QTableView *table, int column)
{
    return static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column);
}

} // namespace

// A width the user gives a column is the user's: an edit of the lines (which reloads the
// table) or a resize leaves it, and the next opening of a document of the type gives it back;
// only a column of figures that its width would cut is widened, as it is shown again.
TEST_F(DocumentLineItemsTabTest, ColumnWidthsTheUserSetSurviveEditsAndReopening)
{
    auto document = quoteWithLines({QStringLiteral("Hardwood bench"), QStringLiteral("Steel frame")});
    auto tab = openTab(document);
    settle();
    QTableView *table = tab->tableView();
    QHeaderView *header = table->horizontalHeader();
    const int name = tab->columnIdentifiers().indexOf(QStringLiteral("name"));
    const int total = tab->columnIdentifiers().indexOf(QStringLiteral("totalString"));
    const int price = tab->columnIdentifiers().indexOf(QStringLiteral("salePriceString"));
    ASSERT_GE(name, 0);
    // dragColumnWidth() sizes the column as a user's drag on the header would.
    TestSupport::dragColumnWidth(table, name, 333);
    ASSERT_EQ(header->sectionSize(name), 333) << "the drag sized the column";
    // Just above the header's minimum and below what the total column needs, so this width cuts
    // the total column's figures.
    const int narrow = header->minimumSectionSize() + 4;
    ASSERT_LT(narrow, wholeWidth(table, total));
    TestSupport::dragColumnWidth(table, total, narrow);
    ASSERT_EQ(header->sectionSize(total), narrow);
    // The price column is made 30 pixels wider than its figures need, which is a width the fitting
    // would not choose.
    const int priceWidth = wholeWidth(table, price) + 30;
    TestSupport::dragColumnWidth(table, price, priceWidth);

    // Adding a line and refreshing reloads the table, and the resize makes it fit the columns
    // again. Neither may touch the widths the user set.
    customLine(document, "12", "1500")->setName(QStringLiteral("Oak cabinet"));
    ASSERT_TRUE(save());
    tab->refreshViewElements();
    tab->view()->resize(1100, 560);
    settle();
    EXPECT_EQ(header->sectionSize(name), 333) << "an edit keeps the width";
    // A cut column keeps the user's narrow width while it stays shown.
    EXPECT_EQ(header->sectionSize(total), narrow) << "the user's, while the column stays shown";
    EXPECT_EQ(header->sectionSize(price), priceWidth);

    // Both a new, empty quote and the edited quote must get the kept widths back.
    auto reopened = openTab(documentOfType(ZVBRDocument::Quote));
    auto withLines = openTab(document);
    settle();
    for (const auto &again : {reopened, withLines}) {
        QHeaderView *shownHeader = again->tableView()->horizontalHeader();
        EXPECT_EQ(shownHeader->sectionSize(name), 333) << "given back at the next opening";
        EXPECT_EQ(shownHeader->sectionSize(price), priceWidth);
    }
    // At reopening, the total column's saved width would cut its figures, so it is widened to at
    // least the width they need.
    EXPECT_GE(withLines->tableView()->horizontalHeader()->sectionSize(total),
              wholeWidth(withLines->tableView(), total))
        << "figures its saved width would cut are shown whole";
}

// The user moves a column by dragging its title, leftwards or rightwards; the next opening of a
// document of the type gives the columns back in that order, and the other types keep theirs.
TEST_F(DocumentLineItemsTabTest, AColumnTheUserMovesKeepsItsPlaceAtTheNextOpening)
{
    // from and onto are places among the shown columns, not model column numbers.
    const struct
    {
        const char *what;
        int from; // places among the shown columns
        int onto;
    } cases[] = {
        {"the third column dragged onto the first", 2, 0},
        {"the first column dragged onto the third", 0, 2},
    };
    // The invoice order is taken before any quote column is moved, as the baseline the invoices
    // must keep.
    const auto invoiceOrder = openTab(documentOfType(ZVBRDocument::Invoice))->visibleColumnIdentifiers();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The kept layouts are cleared, so each case starts from the default column order.
        clearLayouts();
        auto document = quoteWithLines({QStringLiteral("Hardwood bench"), QStringLiteral("Steel frame")});
        auto tab = openTab(document);
        settle();
        QStringList expected = tab->visibleColumnIdentifiers();
        ASSERT_GT(expected.size(), 2);
        const QStringList identifiers = tab->columnIdentifiers();
        // Shown places are turned into model column numbers, since columnIdentifiers() also lists
        // the hidden columns.
        TestSupport::dragColumnTitle(tab->tableView(), identifiers.indexOf(expected.at(c.from)),
                                     identifiers.indexOf(expected.at(c.onto)));
        // QList::move gives the expected order: the dragged column taken out and put at the place
        // it was dropped on.
        expected.move(c.from, c.onto);
        EXPECT_EQ(tab->visibleColumnIdentifiers(), expected) << "the drag moved the column";
        TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRDocumentEditLineItemsViewController-column-moved"));

        // Both the same quote and a new one must show the moved order.
        for (const auto &again : {openTab(document), openTab(documentOfType(ZVBRDocument::Quote))}) {
            settle();
            EXPECT_EQ(again->visibleColumnIdentifiers(), expected) << "given back at the next opening";
        }
        EXPECT_EQ(openTab(documentOfType(ZVBRDocument::Invoice))->visibleColumnIdentifiers(), invoiceOrder)
            << "invoices keep their own order";
    }
}

// Only the widths the user set are given back. A layout kept while the editor was larger (or
// one an earlier version kept, which holds the fitted width of every column) is shared out
// afresh at the size the table has now: it neither scrolls sideways nor leaves a gap.
TEST_F(DocumentLineItemsTabTest, AWidthNoUserSetIsFittedAnewAtTheNextOpening)
{
    auto document = quoteWithLines({QStringLiteral("Hardwood bench"), QStringLiteral("Steel frame")});
    {
        // The wide tab lives only inside this block. The kept layout below is the one it left at
        // 1800 pixels.
        auto wide = openTab(document);
        wide->view()->resize(1800, 560);
        settle();
    }
    // The same key that the autosave name gives for quotes.
    const QString key = QString::fromLatin1(Tab::AutosaveNameFormat).arg(int(ZVBRDocument::Quote));
    QVariantMap earlier = QSettings().value(key).toMap();
    ASSERT_FALSE(earlier.isEmpty()) << "the layout is kept";
    for (const bool earlierVersion : {false, true}) {
        SCOPED_TRACE(earlierVersion ? "a layout with every column's width" : "the layout kept at 1800 px");
        if (earlierVersion) {
            // On the second pass every kept column entry gets a width of 400, as a layout holding
            // every column's width would.
            for (auto it = earlier.begin(); it != earlier.end(); ++it) {
                QVariantMap entry = it.value().toMap();
                entry.insert(QStringLiteral("width"), 400);
                it.value() = entry;
            }
            QSettings().setValue(key, earlier);
        }
        auto tab = openTab(document);
        tab->view()->resize(1200, 500);
        settle();
        QTableView *table = tab->tableView();
        QHeaderView *header = table->horizontalHeader();
        // The columns fill the viewport exactly: wider would scroll sideways, narrower would leave
        // a gap.
        EXPECT_EQ(header->length(), table->viewport()->width());
        const int name = tab->columnIdentifiers().indexOf(QStringLiteral("name"));
        for (int column = 0; column < header->count(); ++column) {
            if (column != name && !header->isSectionHidden(column)) {
                EXPECT_GE(header->sectionSize(column), wholeWidth(table, column))
                    << tab->columnIdentifiers().value(column).toStdString() << " is not as wide as its figures";
            }
        }
    }
}

// The first opening, with no layout kept yet, gives the lines' names their room: whole, and
// the room the figures leave, also when the lines come after the table was shown.
TEST_F(DocumentLineItemsTabTest, FirstOpeningGivesTheNamesTheRoom)
{
    // Both orders are tried: lines present when the tab opens, and a line added after the table is
    // shown.
    for (const bool linesFirst : {true, false}) {
        SCOPED_TRACE(linesFirst ? "opened on lines" : "lines added after");
        // With no kept layout, this opening counts as the first one.
        clearLayouts();
        auto document = linesFirst ? quoteWithLines({QStringLiteral("Hardwood bench with drawers"),
                                                     QStringLiteral("Steel frame")})
                                   : documentOfType(ZVBRDocument::Quote);
        auto tab = openTab(document);
        settle();
        if (!linesFirst) {
            customLine(document, "6", "10")->setName(QStringLiteral("Hardwood bench with drawers"));
            ASSERT_TRUE(save());
            tab->refreshViewElements();
            settle();
        }
        QTableView *table = tab->tableView();
        QHeaderView *header = table->horizontalHeader();
        const int name = tab->columnIdentifiers().indexOf(QStringLiteral("name"));
        // The longest name must fit whole.
        EXPECT_GE(header->sectionSize(name), wholeWidth(table, name)) << "the names are whole";
        for (int column = 0; column < header->count(); ++column) {
            if (column != name && !header->isSectionHidden(column)) {
                // The names must also be wider than every other shown column.
                EXPECT_GT(header->sectionSize(name), header->sectionSize(column))
                    << tab->columnIdentifiers().value(column).toStdString() << " is wider than the names";
            }
        }
        if (linesFirst)
            TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRDocumentEditLineItemsViewController-FirstOpening"));
    }
}

TEST_F(DocumentLineItemsTabTest, DoubleClickOpensTheLineEditorOrTheBulkEditor)
{
    auto document = quoteWithLines({"A", "B", "C"});
    auto tab = openTab(document);

    // With nothing selected, no editor opens.
    tab->showLineItemEditView();
    EXPECT_FALSE(tab->lastOpenedDialog()) << "no selection opens nothing";

    // A single selected row opens the line editor for that row's line.
    select(*tab, {1});
    tab->showLineItemEditView();
    auto dialog = tab->lastOpenedDialog();
    auto *editor = contentOf<ZVBRLineItemEditorViewController>(dialog);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->lineItem()->name(), QStringLiteral("B"));
    editor->lineItem()->setName(QStringLiteral("B2"));
    // Result 0 still refreshes the table, which then shows the edited name.
    dialog->closeWithResult(0);
    EXPECT_EQ(rowNames(*tab), (QStringList{"A", "B2", "C"})) << "the editor's close refreshes";

    for (qint64 result : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "bulk editor closed with " << result);
        // Rows 2 and 0 are selected in that order, yet the bulk editor gets their lines in row
        // order, A before C.
        select(*tab, {2, 0});
        tab->showLineItemEditView();
        dialog = tab->lastOpenedDialog();
        auto *bulk = contentOf<ZVBRLineItemBulkEditViewController>(dialog);
        ASSERT_TRUE(bulk);
        ASSERT_EQ(bulk->lineItems().size(), 2);
        EXPECT_EQ(bulk->lineItems().at(0)->name(), QStringLiteral("A")) << "in row order";
        EXPECT_EQ(bulk->lineItems().at(1)->name(), QStringLiteral("C"));
        // A refresh replaces the table's line objects, so a different first pointer shows that the
        // table was refreshed.
        const auto before = tab->tableData().first();
        dialog->closeWithResult(result);
        EXPECT_EQ(tab->tableData().first() != before, result != 0) << "only an accepted bulk edit refreshes";
    }
}

TEST_F(DocumentLineItemsTabTest, CurrencyRatesSegmentOpensTheRatesWindow)
{
    auto document = quoteWithLines({"A"});
    auto tab = openTab(document);
    // The segment opens the rates window for this document's lines.
    tab->tableControlAction(Tab::CurrencyRatesSegment);
    auto dialog = tab->lastOpenedDialog();
    auto *rates = contentOf<ZVBRLineItemCurrencyRateViewController>(dialog);
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->document(), document);
    const auto before = tab->tableData().first();
    dialog->closeWithResult(0);
    // Even result 0 refreshes, since the first line object is replaced.
    EXPECT_NE(tab->tableData().first(), before) << "refreshed whatever the result";
}

// A supplier order the user sends "Direct to client" keeps that choice when a product is added
// to it: neither the order nor its new line takes the default warehouse, as read again from
// the store; receiving the line moves no stock.
TEST_F(DocumentLineItemsTabTest, ASupplierOrderSentDirectToTheClientStaysSoWhenALineIsAdded)
{
    enableStockControl(true);
    auto document = ZVBRDocument::createDocumentWithType(ZVBRDocument::SupplierOrder, nullptr, nullptr);
    ASSERT_TRUE(document);
    // A new supplier order starts in the default warehouse, so the pop-up below has something to
    // clear.
    ASSERT_TRUE(document->warehouseID().isValid()) << "a new order is made in the default warehouse";
    // The pane holding the warehouse pop-up is shown, so its pop-up is filled.
    auto pane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
    pane->view()->show();
    QComboBox *warehouses = pane->warehousePopUp();
    const int direct = warehouses->findText(QStringLiteral("Direct to client"));
    ASSERT_GE(direct, 0);
    warehouses->setCurrentIndex(direct);
    // In Qt, setCurrentIndex() does not emit activated(), which reports only a user's choice. The
    // signal is emitted by hand, as the user's pick would.
    emit warehouses->activated(direct);
    EXPECT_FALSE(document->warehouseID().isValid());

    auto tab = openTab(document);
    auto bought = product();
    // The product is kept in stock, so stock would move if the line were given a warehouse.
    bought->setIsInventoried(true);
    ASSERT_TRUE(save());
    const Decimal stockBefore = bought->totalStockQuantity();
    tab->zvbrHandleProductSelection({bought});
    ASSERT_EQ(document->lineItems().size(), 1);
    // A single product opens the line editor. It is closed if it opened, so that the save below
    // stores everything.
    if (auto dialog = tab->lastOpenedDialog())
        dialog->close();
    ASSERT_TRUE(save());

    // Reads the order anew in the context given and checks that neither the order nor its line has
    // a warehouse, down to the line's raw warehouseID field.
    const auto readBack = [](DLPObjectContext &context, const QVariant &estimateID, const char *where) {
        SCOPED_TRACE(where);
        // The scope covers the reads below for the context given.
        ZVBRObjectContextScope scope(&context);
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            context.objectForEntityNamed(QStringLiteral("Estimate"), estimateID));
        ASSERT_TRUE(estimate);
        auto stored = ZVBRDocument::initWithEstimate(estimate);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->isDirectToClient());
        EXPECT_FALSE(stored->warehouseID().isValid());
        const auto lines = stored->lineItems();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_FALSE(lines.first()->warehouseID().isValid()) << "the line follows its order";
        EXPECT_FALSE(lines.first()->objectData().value(QStringLiteral("warehouseID")).isValid());
    };
    // The main context is read first, then a second connection if the store can open one.
    readBack(db->context(), document->nativeEstimate()->primaryKeyValue(), "a new reading here");
    if (auto other = db->openAnotherContext())
        readBack(*other, document->nativeEstimate()->primaryKeyValue(), "another connection");

    // A new pane built from the stored order must show the same choice.
    auto reopened = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
    reopened->view()->show();
    EXPECT_EQ(reopened->warehousePopUp()->currentText(), QStringLiteral("Direct to client"));

    // The goods go to the client: received, they never enter stock.
    auto line = document->lineItems().first();
    // Receiving every unit fulfils the line in full, yet a freshly read product has the same stock
    // as before.
    ASSERT_TRUE(line->setFulfilledQuantity(line->units()));
    EXPECT_EQ(line->fulfilledQuantity(), line->units());
    EXPECT_EQ(ZVBRProductService::initWithProductServiceID(bought->productServiceID())->totalStockQuantity(), stockBefore);
}

// The choosers are windows of their own and the product chooser stays open after each
// addition: the document's PDF can be made meanwhile, and a locked document takes no new line.
TEST_F(DocumentLineItemsTabTest, AChooserLeftOpenWhileThePDFIsMadeAddsNoLine)
{
    auto source = quoteWithLines({QStringLiteral("A")});
    // The saved set holds one line, A, so choosing it would add a line.
    ASSERT_TRUE(ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Kit"), source->lineItems()));
    const struct
    {
        const char *chooser;
        const char *menuItem;
        std::function<void(ZVBRDialogController &)> choose;
    } cases[] = {
        {"products", "Add existing product/service...",
         [](ZVBRDialogController &dialog) {
             // The first product is selected and confirmed, as the user would in the chooser.
             auto &chooser = dynamic_cast<ZVBRProductServiceSelectionDialogController &>(dialog);
             chooser.selectRows({0});
             chooser.selectButton()->click();
         }},
        {"saved sets", "Add line items from saved set...",
         [](ZVBRDialogController &dialog) {
             auto &chooser = dynamic_cast<ZVBRLineItemSetSelectionDialogController &>(dialog);
             chooser.tableView()->selectRow(0);
             chooser.selectButton()->click();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chooser);
        // The old interaction is dropped before the fresh one is made, so each case's alert count
        // starts at zero.
        interaction.reset();
        interaction = std::make_unique<ScriptedInteraction>();
        auto document = quoteWithLines({QStringLiteral("B")});
        auto tab = openTab(document);
        actionTitled(tab->addMenu(), QString::fromLatin1(c.menuItem))->trigger();
        const auto chooser = tab->lastOpenedDialog();
        ASSERT_TRUE(chooser);
        // The document is locked while the chooser is still open, as making the PDF does.
        lock(*document); // Create on the PDF tab, the chooser still open
        // The alert that the refused addition raises is answered ahead of time.
        interaction->acknowledge();
        c.choose(*chooser);
        // The document, read again, still has only its one line, B.
        EXPECT_EQ(ZVBRDocument::initWithEstimate(document->estimate())->lineItems().size(), 1);
        ASSERT_EQ(interaction->alerts().size(), 1);
        EXPECT_EQ(interaction->alerts().first().alert.messageText, "The change was not made.");
        // The product chooser stays open after a choice and the set chooser closes, so the chooser
        // is closed only if it is still running.
        if (chooser->isRunning())
            chooser->close();
    }
}

// The order of a locked document's lines is the order its PDF shows them in: a drag there is
// refused, as the add and remove segments are off.
TEST_F(DocumentLineItemsTabTest, ALockedDocumentsLinesKeepTheirOrder)
{
    auto document = quoteWithLines({"A", "B", "C"});
    lock(*document);
    auto tab = openTab(document);
    // Dragging is switched off in the view of a locked document.
    EXPECT_FALSE(tab->tableView()->dragEnabled());
    // A payload made by hand must still be refused at row 3, the end, and the stored order stays
    // A, B, C.
    std::unique_ptr<QMimeData> data(tab->writeRowsWithIndexes({0}));
    EXPECT_FALSE(tab->validateDrop(data.get(), 3));
    EXPECT_FALSE(tab->acceptDrop(data.get(), 3));
    EXPECT_EQ(storedNames(*document), (QStringList {"A", "B", "C"}));
}
