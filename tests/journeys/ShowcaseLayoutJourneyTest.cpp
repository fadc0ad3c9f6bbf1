// The layout journeys on the program's own showcase database: the screens that only its
// sample work opens (window quoting, stock, payments), each whole and worked by keyboard.
#include "LayoutJourney.h"

namespace {

// Fixture for every test below. The constructor hands the base a label and the Showcase purpose,
// and `program` comes from the base. `openDocument` is the one helper added here, and the payment
// and supplier-order tests share it.
class ShowcaseLayoutJourney : public LayoutJourney
{
protected:
    ShowcaseLayoutJourney()
        : LayoutJourney(QStringLiteral("layout-showcase"), DemoData::Purpose::Showcase)
    { }

    // The editor of a document of the record, opened from its Documents segment by a
    // double-click on the document's row.
    QWidget *openDocument(const char *entity, const char *record, const char *document)
    {
        // EXPECT rather than ASSERT is used in this helper because gtest's ASSERT macros return
        // void and cannot compile in a function that returns a pointer. Each failure therefore
        // records itself and returns nullptr, and the calling test asserts on that result.
        const auto found = program.recordNamed(QString::fromLatin1(entity), QString::fromLatin1(record));
        EXPECT_TRUE(found) << record;
        if (!found)
            return nullptr;
        // The segment is asked for by its title together with the class name of the view it should
        // hold. The result may be null, so the table lookup below is guarded.
        QWidget *documents = program.showPluginSegment(found, QStringLiteral("Documents"),
                                                       QStringLiteral("ZVBRObjectiveDocumentsViewController"));
        auto *list = documents ? find<QTableView>(documents, QStringLiteral("tableView")) : nullptr;
        EXPECT_TRUE(list);
        if (!list)
            return nullptr;
        // The list shows a document by its type and number; its full name is the row's tool tip.
        const QStringList titles = columnTexts(list, QStringLiteral("Document"));
        // The Type column lets a document be named by its kind, for example "Sales Order", as well
        // as by its own name.
        const QStringList types = columnTexts(list, QStringLiteral("Type"));
        // The column index is needed only to read the Document cell's tool tip, which
        // `columnTexts` does not give.
        const int titleColumn = columnNamed(list, QStringLiteral("Document"));
        const auto nameAt = [&](int row) {
            return list->model()->index(row, titleColumn).data(Qt::ToolTipRole).toString();
        };
        // The scan stops at the first row whose tool tip contains the wanted text, or whose Type
        // equals it exactly. "Fit-out: first stage" matches by name, and "Sales Order" by type. If
        // the types list is shorter, `types.value(row)` yields an empty string rather than reading
        // past its end.
        int row = 0;
        while (row < titles.size() && !nameAt(row).contains(QLatin1String(document))
               && types.value(row) != QLatin1String(document))
            ++row;
        // Reaching `titles.size()` means no row matched. The failure lists every title so the
        // missing document can be seen.
        EXPECT_LT(row, titles.size()) << document << " not among " << titles.join(QStringLiteral(", ")).toStdString();
        // The `||` short-circuits, so no double-click is sent when nothing matched.
        if (row == titles.size() || !doubleClickRowAt(list, row))
            return nullptr;
        // The editor is found by the window that holds its class. Null means none appeared, and
        // the caller then fails.
        QWidget *editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
        EXPECT_TRUE(editor) << "no editor for " << document;
        return editor;
    }
};

// The showcase's months of work fill every list: each side-bar item, each report and each
// segment of the tabs of a job with its project, a customer, a supplier and a person, whole
// on a laptop's screen with no figure, button or text cut while room is left beside it.
TEST_F(ShowcaseLayoutJourney, EverySideBarItemAndReportIsWholeWithTheShowcasesWork)
{
    // The second argument is a name prefix, of the same form as the names passed to
    // `program.screenshot` elsewhere in this file.
    expectEverySideBarItemWhole(program, QStringLiteral("showcase-sidebar-"));
    expectEveryReportWhole(program, QStringLiteral("showcase-report-"));
}

TEST_F(ShowcaseLayoutJourney, EveryTabSegmentIsWholeWithTheShowcasesWork)
{
    // Each entry gives a record's entity and name, and the segments that must be among those the
    // record shows. Other segments may be shown too, and all of them are still judged.
    const struct
    {
        const char *entity, *name;
        QStringList segments; // among those shown
    } records[] = {
        {"Opportunity",
         "Bakery shop fit-out",
         {QStringLiteral("Documents"), QStringLiteral("Finance")}},
        {"Project",
         "Bakery shop fit-out",
         {QStringLiteral("Activities"), QStringLiteral("Retainers")}},
        {"Organization",
         "Harbour Street Bakery",
         {QStringLiteral("Objectives"), QStringLiteral("Retainers")}},
        {"Organization", "Northwind Timber Supplies", {QStringLiteral("Supplier Finance")}},
        {"Contact", "Mia Chen", {QStringLiteral("Finance")}},
    };
    for (const auto &r : records) {
        // The same checks run once per record, so the trace labels each failure with the record it
        // came from.
        SCOPED_TRACE(r.name);
        const auto record = program.recordNamed(QLatin1String(r.entity), QLatin1String(r.name));
        // ASSERT inside the loop ends the whole test at the first missing record; later records
        // are not tried.
        ASSERT_TRUE(record) << r.entity << " " << r.name;
        // Returns the titles of the segments shown. The third argument makes a per-record prefix,
        // for example "showcase-tab-Organization-Harbour Street Bakery-".
        const QStringList shown = expectEverySegmentWhole(
            program, record,
            QStringLiteral("%1 \"%2\"").arg(QLatin1String(r.entity), QLatin1String(r.name)),
            QStringLiteral("showcase-tab-%1-%2-")
                .arg(QLatin1String(r.entity), QLatin1String(r.name)));
        // Only membership is checked, so the order of the segments and any extra segments do not
        // matter.
        for (const QString &segment : r.segments)
            EXPECT_TRUE(shown.contains(segment)) << segment.toStdString() << " not among "
                                                 << shown.join(QStringLiteral(", ")).toStdString();
    }

    // A retainer chosen shows its summary beside the list, with the report viewer's buttons.
    const auto bakery = program.recordNamed(QStringLiteral("Organization"),
                                            QStringLiteral("Harbour Street Bakery"));
    // The loop above has already asserted that this bakery record exists. The Retainers segment is
    // expected to hold the payment summary view.
    QWidget *retainers = program.showPluginSegment(
        bakery, QStringLiteral("Retainers"), QStringLiteral("ZVBRPaymentSummaryViewController"));
    ASSERT_TRUE(retainers);
    auto *list = find<QTableView>(retainers, QStringLiteral("tableView"));
    // The `&&` keeps `model()` from being called when no table was found.
    ASSERT_TRUE(list && list->model()->rowCount() > 0) << "the bakery lists no retainer";
    // The first row is chosen by the text of its first cell, in column 0.
    ASSERT_TRUE(clickRow(list, list->model()->index(0, 0).data().toString(), 0));
    // The browser button stands as the sign that the summary has appeared beside the list.
    ASSERT_TRUE(waitForWidget(QStringLiteral("openInBrowserButton")))
        << "a chosen retainer shows no summary";
    expectWhole(program.mainWindow(),
                QStringLiteral("the bakery's Retainers with a retainer's summary"));
    program.screenshot(QStringLiteral("showcase-tab-retainer-summary"));
}

// The window-quoting job's Job Statistics and Budget segments, with the product chooser the
// Budget's item tables open (Escape cancels it, adding nothing).
TEST_F(ShowcaseLayoutJourney, WindowQuotingScreensAreWholeAndEscapeCancelsTheBudgetChooser)
{
    // A different job from the one used in the segment test; only this one has the window-quoting
    // segments.
    const auto job = program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Window frame repairs"));
    ASSERT_TRUE(job);
    QWidget *tab = program.showPluginTab(program.openRecord(job));
    ASSERT_TRUE(tab);
    // The titles are read once, and each wanted segment must be among them before it is chosen.
    const QStringList segments = segmentTitles(tab);
    for (const char *segment : {"Job Statistics", "Budget"}) {
        SCOPED_TRACE(segment);
        ASSERT_TRUE(segments.contains(QLatin1String(segment))) << segments.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(chooseSegment(tab, QLatin1String(segment)));
        // Pending events run before the layout is judged, so the newly chosen segment has been
        // laid out.
        processEvents();
        expectWhole(program.mainWindow(), QStringLiteral("the window job's segment \"%1\"").arg(QLatin1String(segment)));
        // Gives names such as "window-job-Budget".
        program.screenshot(QStringLiteral("window-job-") + QLatin1String(segment));
    }
    // This comes after the loop, when Budget was the last segment chosen. An empty list means the
    // Tab order has no problems.
    EXPECT_EQ(TestSupport::tabOrderProblems(findWidget(tab, QStringLiteral("ZVBRLumafenObjectiveBudgetViewController"))),
              QStringList())
        << "the Budget's Tab order";

    // The same view is looked up again, this time asserted, because the item table and its add
    // button live inside it.
    QWidget *budget = findWidget(tab, QStringLiteral("ZVBRLumafenObjectiveBudgetViewController"));
    ASSERT_TRUE(budget);
    auto *items = find<QTableView>(budget, QStringLiteral("additionalItemsTableView"));
    ASSERT_TRUE(items);
    // The row count before any add is the baseline for both the cancelled and the confirmed add
    // below.
    const int rows = items->model()->rowCount();
    ASSERT_TRUE(click(find<QToolButton>(budget, QStringLiteral("additionalItemsTableControlAdd"))));
    // A QPointer turns null if the chooser is deleted when it closes. The later `closes` check and
    // reuse therefore never touch a freed widget.
    QPointer<QWidget> chooser
        = waitForWindowHolding(QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(chooser) << "adding an item opens no product chooser";
    expectWhole(chooser, QStringLiteral("the Budget's product chooser"));
    program.screenshot(QStringLiteral("window-job-budget-chooser"), chooser);
    auto *products = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(products);
    // A product is selected when one exists, so Escape is shown to cancel even with a choice made.
    // Without that selection the check would pass trivially.
    if (products->model()->rowCount() > 0) {
        ASSERT_TRUE(clickRow(products, products->model()->index(0, 0).data().toString(), 0));
    }
    pressEscape(chooser);
    EXPECT_TRUE(closes(chooser)) << "Escape does not close the Budget's product chooser";
    EXPECT_EQ(items->model()->rowCount(), rows) << "a cancelled chooser added an item";

    // An item chosen joins the table, and the Budget is judged with its row.
    ASSERT_TRUE(click(find<QToolButton>(budget, QStringLiteral("additionalItemsTableControlAdd"))));
    // The same QPointer is pointed at the second chooser; the first one is closed by now.
    chooser = waitForWindowHolding(QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(chooser);
    products = find<QTableView>(chooser, QStringLiteral("tableView"));
    // Unlike the cancel case, this path needs at least one product, or nothing could be added.
    ASSERT_TRUE(products && products->model()->rowCount() > 0) << "the chooser offers no item";
    ASSERT_TRUE(clickRow(products, products->model()->index(0, 0).data().toString(), 0));
    // Select confirms the chosen row, and the table must then hold exactly one row more than the
    // baseline.
    ASSERT_TRUE(click(find<QPushButton>(chooser, QStringLiteral("selectButton"))));
    EXPECT_TRUE(closes(chooser)) << "choosing an item leaves the chooser open";
    EXPECT_EQ(items->model()->rowCount(), rows + 1) << "the chosen item is not listed";
    expectWhole(program.mainWindow(), QStringLiteral("the window job's Budget with an item"));
    program.screenshot(QStringLiteral("window-job-Budget-with-an-item"));
}

// With the window-quoting module on, every preference pane (its group's four panels among
// them) and the installation system editor, which Escape closes without storing its fields.
TEST_F(ShowcaseLayoutJourney, WindowQuotingSettingsAreWholeAndEscapeCancelsTheSystemEditor)
{
    // The helper judges every pane and returns the preferences window. That window stays open here
    // so its panels can be worked, and it is closed at the end of the test.
    QWidget *window = expectEveryPreferencePaneWhole(program, QStringLiteral("showcase-preferences-"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(chooseSegment(window, QStringLiteral("Systems & Ratings")));
    // The panel is found by its view class inside the whole window, after its segment is chosen.
    QWidget *panel = findWidget(window, QStringLiteral("ZVBRLumafenInstallationSystemSummaryViewController"));
    ASSERT_TRUE(panel);
    auto *systems = find<QTableView>(panel, QStringLiteral("tableView"));
    ASSERT_TRUE(systems);
    // Each add opens a fresh editor. The same button is used again below for the Return case.
    ASSERT_TRUE(click(find<QToolButton>(panel, QStringLiteral("tableControlAdd"))));
    QPointer<QWidget> editor
        = waitForWindowHolding(QStringLiteral("ZVBRLumafenInstallationSystemEditViewController"));
    ASSERT_TRUE(editor) << "adding a system opens no editor";
    expectWhole(editor, QStringLiteral("the installation system editor"));
    program.screenshot(QStringLiteral("installation-system-editor"), editor);
    EXPECT_EQ(TestSupport::tabOrderProblems(editor), QStringList()) << "the system editor's Tab order";
    QWidget *name = findWidget(editor, QStringLiteral("nameTextField"));
    ASSERT_TRUE(name);
    // A distinctive name is typed so that its absence from the table after Escape proves nothing
    // was stored.
    ASSERT_TRUE(enterText(name, QStringLiteral("Escaped system")));
    pressEscape(editor);
    EXPECT_TRUE(closes(editor)) << "Escape does not close the installation system editor";
    // Lets the table refresh after the editor closes, before its column is read.
    processEvents();
    // Only column 0 is searched here. The Return case below searches every column, so the stored
    // check does not depend on which column shows the name.
    EXPECT_FALSE(columnTexts(systems, 0).contains(QStringLiteral("Escaped system")))
        << "Escape stored the editor's fields";

    // Return presses Done, which stores them.
    ASSERT_TRUE(click(find<QToolButton>(panel, QStringLiteral("tableControlAdd"))));
    editor = waitForWindowHolding(QStringLiteral("ZVBRLumafenInstallationSystemEditViewController"));
    ASSERT_TRUE(editor);
    name = findWidget(editor, QStringLiteral("nameTextField"));
    ASSERT_TRUE(enterText(name, QStringLiteral("Thermal break frame")));
    // Focus goes to the name field so the Return key is delivered where a dialog's default button
    // would act on it.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(closes(editor)) << "Return does not press Done in the installation system editor";
    processEvents();
    bool stored = false;
    // Every column is searched, since which one shows the name is not assumed. The `||` stops
    // reading columns once a match is found.
    for (int column = 0; column < systems->model()->columnCount(); ++column)
        stored = stored || columnTexts(systems, column).contains(QStringLiteral("Thermal break frame"));
    EXPECT_TRUE(stored) << "Return did not store the system";

    // The default additional items add from the product chooser, which Escape cancels.
    ASSERT_TRUE(chooseSegment(window, QStringLiteral("Default Additional Items")));
    // The same kind of product chooser as the Budget's opens here, from the preferences instead of
    // a job.
    QWidget *defaults = findWidget(window, QStringLiteral("ZVBRLumafenDefaultAdditionalItemsViewController"));
    ASSERT_TRUE(defaults);
    auto *items = find<QTableView>(defaults, QStringLiteral("tableView"));
    ASSERT_TRUE(items);
    const int rows = items->model()->rowCount();
    ASSERT_TRUE(click(find<QToolButton>(defaults, QStringLiteral("tableControlAdd"))));
    QPointer<QWidget> chooser = waitForWindowHolding(QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(chooser) << "adding a default item opens no product chooser";
    expectWhole(chooser, QStringLiteral("the default additional items' product chooser"));
    program.screenshot(QStringLiteral("default-additional-items-chooser"), chooser);
    pressEscape(chooser);
    EXPECT_TRUE(closes(chooser)) << "Escape does not cancel the default additional items' chooser";
    EXPECT_EQ(items->model()->rowCount(), rows) << "a cancelled chooser added a default item";
    // The preferences window was left open by `expectEveryPreferencePaneWhole` and is closed here.
    window->close();
}

// What the product editor's tabs open inside themselves: the quantity breakpoints of buying
// and selling (each with a row), the supplier's part of Buying, and for a package its
// components with the product chooser they add from (Escape cancels it, adding nothing).
TEST_F(ShowcaseLayoutJourney, ProductEditorSubViewsAndTheirChooserAreWhole)
{
    // The product list opened from the menu is itself a
    // `ZVBRProductServiceSelectionDialogController`. That matters for finding the components'
    // chooser later.
    QPointer<QWidget> list = openFromPluginMenu(program, QStringLiteral("Edit products..."),
                                                QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(list);
    auto *products = find<QTableView>(list, QStringLiteral("tableView"));
    ASSERT_TRUE(products);
    ASSERT_TRUE(doubleClickRow(products, QStringLiteral("Hardwood benchtop"), -1));
    QPointer<QWidget> editor = waitForWindowHolding(QStringLiteral("ZVBRProductEditDialogController"));
    ASSERT_TRUE(editor) << "no product editor";
    // Tabs and sub-views are looked up in the editor's top-level window, since that is where they
    // are chosen and found.
    QWidget *window = editor->window();

    // The two tabs name their breakpoint check boxes differently, so each entry carries its own
    // tab title, page class, check-box name and breakpoint sub-view class.
    const struct
    {
        const char *tab, *page, *checkBox, *breakpoints;
    } pricings[] = {
        {"Buying", "ZVBRProductEditBuyingViewController", "breakpointCheckBox",
         "ZVBRProductEditBuyingBreakpointSubViewController"},
        {"Selling", "ZVBRProductEditSellingViewController", "breakpointPricingCheckBox",
         "ZVBRProductEditSellingBreakpointSubViewController"},
    };
    for (const auto &p : pricings) {
        SCOPED_TRACE(p.tab);
        ASSERT_TRUE(chooseSegment(window, QLatin1String(p.tab)));
        QWidget *page = findWidget(window, QLatin1String(p.page));
        ASSERT_TRUE(page);
        auto *box = find<QCheckBox>(page, QLatin1String(p.checkBox));
        ASSERT_TRUE(box);
        // The box is clicked only when unchecked. Clicking a checked box would turn breakpoint
        // pricing off again.
        if (!box->isChecked()) {
            ASSERT_TRUE(click(box));
        }
        QWidget *breakpoints = findWidget(page, QLatin1String(p.breakpoints));
        ASSERT_TRUE(breakpoints) << "breakpoint pricing shows no breakpoints";
        // One breakpoint row is added so the tab is judged with a row in its table.
        ASSERT_TRUE(click(find<QToolButton>(breakpoints, QStringLiteral("tableControlAdd"))));
        // Only Buying has a supplier part, so the check is limited to that pass of the loop.
        if (QLatin1String(p.tab) == QLatin1String("Buying")) {
            EXPECT_TRUE(findWidget(page, QStringLiteral("ZVBRProductEditBuyingSupplierSubViewController")))
                << "a bought product's Buying tab shows no supplier";
        }
        expectWhole(window, QStringLiteral("the product editor's %1 tab with breakpoints").arg(QLatin1String(p.tab)));
        program.screenshot(QStringLiteral("product-editor-breakpoints-") + QLatin1String(p.tab), window);
    }

    // A package lists its components instead of buying.
    ASSERT_TRUE(chooseSegment(window, QStringLiteral("General")));
    // Switching the type to Package is what makes a Components tab available to choose.
    ASSERT_TRUE(chooseItem(find<QComboBox>(window, QStringLiteral("typePopUp")), QStringLiteral("Package")));
    ASSERT_TRUE(chooseSegment(window, QStringLiteral("Components")));
    QWidget *components = findWidget(window, QStringLiteral("ZVBRProductEditComponentsViewController"));
    ASSERT_TRUE(components);
    expectWhole(window, QStringLiteral("the product editor's Components tab"));
    auto *parts = find<QTableView>(components, QStringLiteral("tableView"));
    ASSERT_TRUE(parts);
    const int rows = parts->model()->rowCount();
    ASSERT_TRUE(click(find<QToolButton>(components, QStringLiteral("tableControlAdd"))));
    // A predicate is used instead of `waitForWindowHolding`. The product list still open from the
    // start holds the same class, and could otherwise be returned as the chooser.
    QPointer<QWidget> chooser = waitForWindow([&](QWidget *w) {
        return w != list->window() && findWidget(w, QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    });
    ASSERT_TRUE(chooser) << "adding a component opens no product chooser";
    expectWhole(chooser, QStringLiteral("the components' product chooser"));
    program.screenshot(QStringLiteral("product-editor-components-chooser"), chooser);
    auto *offered = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(offered);
    // A product is selected before Escape, so the cancel is tested with a choice made.
    ASSERT_TRUE(clickRow(offered, QStringLiteral("Soft-close hinge"), -1));
    pressEscape(chooser);
    EXPECT_TRUE(closes(chooser)) << "Escape does not close the components' product chooser";
    EXPECT_EQ(parts->model()->rowCount(), rows) << "a cancelled chooser added a component";

    // The hinges become a component, and the tab is judged with its row.
    ASSERT_TRUE(click(find<QToolButton>(components, QStringLiteral("tableControlAdd"))));
    chooser = waitForWindow([&](QWidget *w) {
        return w != list->window() && findWidget(w, QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    });
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(clickRow(find<QTableView>(chooser, QStringLiteral("tableView")), QStringLiteral("Soft-close hinge"), -1));
    ASSERT_TRUE(click(find<QPushButton>(chooser, QStringLiteral("selectButton"))));
    // If Select left the chooser open, Escape closes it, so the `closes` check that follows holds
    // either way. The QPointer is tested first in case the chooser was already deleted.
    if (chooser && chooser->isVisible())
        pressEscape(chooser);
    EXPECT_TRUE(closes(chooser));
    EXPECT_EQ(parts->model()->rowCount(), rows + 1) << "choosing a product added no component";
    expectWhole(window, QStringLiteral("the product editor's Components tab with a component"));
    program.screenshot(QStringLiteral("product-editor-components"), window);
    // Escape goes to the editor's window; `closes` then checks through the editor's QPointer.
    pressEscape(window);
    EXPECT_TRUE(closes(editor)) << "Escape does not close the product editor";
    // The product list is closed only if it still exists.
    if (list)
        list->window()->close();
}

// The windows a draft invoice's lines open: the serial numbers popover of a line (Escape
// closes it and leaves the line editor open), the editor of several lines at once, the
// saved line item sets and the currency rates.
TEST_F(ShowcaseLayoutJourney, LineItemDialogsAreWholeAndEscapeClosesThem)
{
    // The helper fills this struct with the new invoice's editor, its open product chooser, the
    // lines page, the lines table and the add-line button.
    NewDocumentLines invoice;
    ASSERT_TRUE(program.openNewDocumentLines(
        program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")),
        QStringLiteral("New invoice..."), &invoice));
    QPointer<QWidget> editor = invoice.editor;
    QPointer<QWidget> chooser = invoice.chooser;
    QWidget *linesPage = invoice.linesPage;
    QTableView *lines = invoice.lines;
    QToolButton *addLine = invoice.addLine;
    // The chooser is already open when the helper returns, so products are picked straight away.
    auto *products = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(clickRow(products, QStringLiteral("Oak shelf unit"), -1));
    // Control adds the bracket to the selection, so one Select adds two lines. The assertion below
    // depends on that count.
    ASSERT_TRUE(clickRow(products, QStringLiteral("Steel wall bracket"), -1, Qt::ControlModifier));
    ASSERT_TRUE(click(find<QPushButton>(chooser, QStringLiteral("selectButton"))));
    // Escape follows Select so the chooser is closed before the lines are counted.
    pressEscape(chooser);
    ASSERT_TRUE(closes(chooser));
    ASSERT_EQ(lines->model()->rowCount(), 2);

    // The serial numbers of the shelf unit's line.
    ASSERT_TRUE(doubleClickRow(lines, QStringLiteral("Oak shelf unit"), 0));
    QPointer<QWidget> lineEditor = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor);
    ASSERT_TRUE(click(find<QPushButton>(lineEditor, QStringLiteral("serialNumbersButton"))));
    // The popover is a window of its own, though a child of the line editor's.
    QWidget *serialNumbers = waitForWidget(QStringLiteral("ZVBRLineItemSerialNumbersEditViewController"));
    ASSERT_TRUE(serialNumbers) << "no serial numbers popover";
    QPointer<QWidget> serials = serialNumbers->window();
    ASSERT_NE(serials, lineEditor->window());
    // A serial number row is added so the popover is judged with content.
    ASSERT_TRUE(click(find<QToolButton>(serials, QStringLiteral("addButton"))));
    expectWhole(serials, QStringLiteral("the serial numbers popover"));
    program.screenshot(QStringLiteral("serial-numbers"), serials);
    pressEscape(serials);
    EXPECT_TRUE(closes(serials)) << "Escape does not close the serial numbers popover";
    // Both conditions are needed. The QPointer is null if the line editor was deleted, and it must
    // also still be shown.
    EXPECT_TRUE(lineEditor && lineEditor->isVisible()) << "Escape on the popover closed the line editor too";
    if (lineEditor) {
        pressEscape(lineEditor);
        EXPECT_TRUE(closes(lineEditor));
    }

    // Both lines at once: the second taken into the selection, then double-clicked.
    ASSERT_TRUE(clickRow(lines, QStringLiteral("Oak shelf unit"), 0));
    // Shift extends the selection from the first row to the second, covering both lines.
    ASSERT_TRUE(clickRow(lines, QStringLiteral("Steel wall bracket"), 0, Qt::ShiftModifier));
    {
        // The double-click also carries Shift. This keeps the two-row selection the clicks made,
        // and it is sent to the viewport at the row's centre because item views take mouse events
        // there.
        const QModelIndex second = lines->model()->index(1, 0);
        QTest::mouseDClick(lines->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                           lines->visualRect(second).center());
        processEvents();
    }
    QPointer<QWidget> bulk = waitForWindowHolding(QStringLiteral("ZVBRLineItemBulkEditViewController"));
    ASSERT_TRUE(bulk) << "double-clicking two lines opens no editor of both";
    expectWhole(bulk, QStringLiteral("the editor of several lines"));
    program.screenshot(QStringLiteral("line-bulk-editor"), bulk);
    EXPECT_EQ(TestSupport::tabOrderProblems(bulk), QStringList()) << "the editor of several lines' Tab order";
    // Escape forgets a name typed for both lines; Return applies it.
    const QStringList names = columnTexts(lines, QStringLiteral("Name"));
    // The name field counts only when its check box is ticked, so the box is ticked first if
    // needed. The click's result is not checked; only the text entry's result is returned.
    const auto typeName = [&](QWidget *editor) {
        auto *box = find<QCheckBox>(editor, QStringLiteral("nameCheckBox"));
        if (box && !box->isChecked())
            click(box);
        return enterText(findWidget(editor, QStringLiteral("nameTextField")), QStringLiteral("Shelving kit"));
    };
    ASSERT_TRUE(typeName(bulk));
    pressEscape(bulk);
    EXPECT_TRUE(closes(bulk)) << "Escape does not cancel the editor of several lines";
    EXPECT_EQ(columnTexts(lines, QStringLiteral("Name")), names) << "Escape applied the bulk edit";
    // Rows are reselected by their names, which Escape left unchanged, to open the bulk editor a
    // second time.
    ASSERT_TRUE(clickRow(lines, names.value(0), 0));
    ASSERT_TRUE(clickRow(lines, names.value(1), 0, Qt::ShiftModifier));
    QTest::mouseDClick(lines->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                       lines->visualRect(lines->model()->index(1, 0)).center());
    bulk = waitForWindowHolding(QStringLiteral("ZVBRLineItemBulkEditViewController"));
    ASSERT_TRUE(bulk);
    ASSERT_TRUE(typeName(bulk));
    pressReturn(bulk);
    EXPECT_TRUE(closes(bulk)) << "Return does not press the bulk edit button";
    // Return applied the typed name to both selected lines.
    EXPECT_EQ(columnTexts(lines, QStringLiteral("Name")),
              QStringList({QStringLiteral("Shelving kit"), QStringLiteral("Shelving kit")}));

    // Saved sets are reached through the add-line button's menu, not through the product chooser.
    ASSERT_TRUE(chooseMenuEntry(addLine, QStringLiteral("Add line items from saved set...")));
    QPointer<QWidget> sets = waitForWindowHolding(QStringLiteral("ZVBRLineItemSetSelectionDialogController"));
    ASSERT_TRUE(sets) << "no line item set chooser";
    expectWhole(sets, QStringLiteral("the line item set chooser"));
    program.screenshot(QStringLiteral("line-item-sets"), sets);
    pressEscape(sets);
    EXPECT_TRUE(closes(sets)) << "Escape does not cancel the line item set chooser";
    // The cancelled set chooser leaves the invoice with its two lines.
    EXPECT_EQ(lines->model()->rowCount(), 2);

    // The rates window is checked only when the button exists and is enabled. Otherwise this part
    // is skipped without a failure.
    if (auto *rates = find<QToolButton>(linesPage, QStringLiteral("currencyRatesSegment")); rates && rates->isEnabled()) {
        ASSERT_TRUE(click(rates));
        QPointer<QWidget> rateView = waitForWindowHolding(QStringLiteral("ZVBRLineItemCurrencyRateViewController"));
        ASSERT_TRUE(rateView) << "no currency rates window";
        expectWhole(rateView, QStringLiteral("the currency rates window"));
        program.screenshot(QStringLiteral("line-currency-rates"), rateView);
        pressEscape(rateView);
        EXPECT_TRUE(closes(rateView)) << "Escape does not close the currency rates window";
    }
    // The invoice editor is closed only if it still exists.
    if (editor)
        editor->close();
}

// The payment editor opened on a payment of a part-paid invoice, and the retainer editor on
// the fit-out's deposit: both write through as the user works, so Escape closes them (a
// payment's check runs as it goes), and Return presses Close.
TEST_F(ShowcaseLayoutJourney, PaymentAndRetainerEditorsAreWholeAndTheKeyboardClosesThem)
{
    // Matches the document by the name in its row's tool tip.
    QPointer<QWidget> editor = openDocument("Opportunity", "Bakery shop fit-out", "Fit-out: first stage");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Payments")));
    expectWhole(editor, QStringLiteral("the Payments segment of a part-paid invoice"));
    QWidget *allocations = findWidget(editor, QStringLiteral("ZVBRDocumentPaymentAllocationsSubViewController"));
    ASSERT_TRUE(allocations);
    auto *payments = findWidget(allocations, QStringLiteral("tableView"));
    // `findWidget` returns a plain widget. The cast yields null when it is not an item view, which
    // the assertion then catches.
    auto *table = qobject_cast<QAbstractItemView *>(payments);
    ASSERT_TRUE(table && table->model()->rowCount() > 0) << "the invoice lists no payment";
    // The last listed payment is opened. The same row is reopened below for the Return case.
    ASSERT_TRUE(doubleClickRowAt(table, table->model()->rowCount() - 1));
    QPointer<QWidget> paymentEditor = waitForWindowHolding(QStringLiteral("ZVBRPaymentEditViewController"));
    ASSERT_TRUE(paymentEditor) << "double-clicking a payment opens no editor";
    expectWhole(paymentEditor, QStringLiteral("the payment editor"));
    program.screenshot(QStringLiteral("payment-editor"), paymentEditor);
    EXPECT_EQ(TestSupport::tabOrderProblems(paymentEditor), QStringList()) << "the payment editor's Tab order";
    pressEscape(paymentEditor);
    EXPECT_TRUE(closes(paymentEditor)) << "Escape does not close the payment editor";
    ASSERT_TRUE(doubleClickRowAt(table, table->model()->rowCount() - 1));
    paymentEditor = waitForWindowHolding(QStringLiteral("ZVBRPaymentEditViewController"));
    ASSERT_TRUE(paymentEditor);
    pressReturn(paymentEditor);
    EXPECT_TRUE(closes(paymentEditor)) << "Return does not press the payment editor's Close";

    // A new payment on the paid invoice has nothing to take: closed with Escape, it is not kept.
    const int paymentRows = table->model()->rowCount();
    // New payments are made from the add button's menu.
    ASSERT_TRUE(chooseMenuEntry(find<QToolButton>(allocations, QStringLiteral("addButton")),
                                QStringLiteral("New payment")));
    paymentEditor = waitForWindowHolding(QStringLiteral("ZVBRPaymentEditViewController"));
    ASSERT_TRUE(paymentEditor) << "a new payment opens no editor";
    expectWhole(paymentEditor, QStringLiteral("the payment editor of a new payment"));
    program.screenshot(QStringLiteral("payment-editor-new"), paymentEditor);
    pressEscape(paymentEditor);
    EXPECT_TRUE(closes(paymentEditor)) << "Escape does not close the new payment's editor";
    // Events run so the table reflects whether the empty payment was kept, before its rows are
    // counted.
    processEvents();
    EXPECT_EQ(table->model()->rowCount(), paymentRows) << "a payment of nothing was kept";
    // The invoice editor is closed before the retainers are opened from the bakery's record.
    if (editor)
        editor->close();
    processEvents();

    const auto bakery = program.recordNamed(QStringLiteral("Organization"), QStringLiteral("Harbour Street Bakery"));
    ASSERT_TRUE(bakery);
    // The retainers' page is the payment summary's form.
    QWidget *retainers = program.showPluginSegment(bakery, QStringLiteral("Retainers"),
                                                   QStringLiteral("ZVBRPaymentSummaryViewController"));
    ASSERT_TRUE(retainers);
    auto *list = find<QTableView>(retainers, QStringLiteral("tableView"));
    ASSERT_TRUE(list && list->model()->rowCount() > 0) << "the bakery lists no retainer";
    // The row is selected directly rather than clicked, because only the selection matters to the
    // edit button.
    list->selectRow(0);
    ASSERT_TRUE(click(find<QToolButton>(retainers, QStringLiteral("editButton"))));
    QPointer<QWidget> retainerEditor = waitForWindowHolding(QStringLiteral("ZVBRRetainerPaymentEditViewController"));
    ASSERT_TRUE(retainerEditor) << "no retainer editor";
    expectWhole(retainerEditor, QStringLiteral("the retainer editor"));
    program.screenshot(QStringLiteral("retainer-editor"), retainerEditor);
    EXPECT_EQ(TestSupport::tabOrderProblems(retainerEditor), QStringList()) << "the retainer editor's Tab order";
    pressEscape(retainerEditor);
    EXPECT_TRUE(closes(retainerEditor)) << "Escape does not close the retainer editor";
    // The row is selected again before the second edit, in case closing the editor cleared the
    // selection.
    list->selectRow(0);
    ASSERT_TRUE(click(find<QToolButton>(retainers, QStringLiteral("editButton"))));
    retainerEditor = waitForWindowHolding(QStringLiteral("ZVBRRetainerPaymentEditViewController"));
    ASSERT_TRUE(retainerEditor);
    pressReturn(retainerEditor);
    EXPECT_TRUE(closes(retainerEditor)) << "Return does not press the retainer editor's Close";
    // Closing with Return must leave the list with a retainer in it.
    EXPECT_GT(list->model()->rowCount(), 0) << "closing the editor lost the retainer";
}

// The sales order's dialog that makes supplier orders of its lines: whole, in reading order,
// and Escape cancels it without making a supplier order.
TEST_F(ShowcaseLayoutJourney, SupplierOrderDialogOfASalesOrderIsWholeAndEscapeCancelsIt)
{
    const auto job = program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Bakery shop fit-out"));
    ASSERT_TRUE(job);
    // Each call shows the job's Documents segment again, reads its table afresh, and counts the
    // Type cells that equal "Supplier Order".
    const auto supplierOrders = [&] {
        return columnTexts(find<QTableView>(program.showPluginSegment(job, QStringLiteral("Documents"),
                                                                      QStringLiteral("ZVBRObjectiveDocumentsViewController")),
                                            QStringLiteral("tableView")),
                           QStringLiteral("Type"))
            .count(QStringLiteral("Supplier Order"));
    };
    // Counted before the sales order is opened, as the baseline for the check at the end.
    const qsizetype before = supplierOrders();
    QPointer<QWidget> editor = openDocument("Opportunity", "Bakery shop fit-out", "Sales Order");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    QWidget *linesPage = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    ASSERT_TRUE(linesPage);
    auto *actions = find<QToolButton>(linesPage, QStringLiteral("actionsSegment"));
    ASSERT_TRUE(actions);
    // This overload takes an action that opens the menu; here that action is a click on the
    // actions button.
    ASSERT_TRUE(chooseMenuEntry([&] { click(actions); }, QStringLiteral("Create supplier order...")));
    QPointer<QWidget> dialog = waitForWindowHolding(QStringLiteral("ZVBRSalesOrderLineItemsToSupplierOrdersDialog"));
    ASSERT_TRUE(dialog) << "no supplier order dialog";
    expectWhole(dialog, QStringLiteral("the sales order's supplier order dialog"));
    program.screenshot(QStringLiteral("sales-order-to-supplier-orders"), dialog);
    EXPECT_EQ(TestSupport::tabOrderProblems(dialog), QStringList()) << "the supplier order dialog's Tab order";
    pressEscape(dialog);
    EXPECT_TRUE(closes(dialog)) << "Escape does not cancel the supplier order dialog";
    // The sales order editor is closed and events are run before the documents are counted again.
    if (editor)
        editor->close();
    processEvents();
    EXPECT_EQ(supplierOrders(), before) << "a cancelled dialog made a supplier order";
}

// The stocktake under way: its count sheet whole, Escape cancels a count without saving it,
// Return presses Save and Close, and Finalise Stocktake finalises at once and closes it.
TEST_F(ShowcaseLayoutJourney, StocktakeSheetCancelsOnEscapeAndFinalisesAtOnce)
{
    // The stocktakes window is expected to open with one stocktake still under way.
    QPointer<QWidget> selection = openFromPluginMenu(program, QStringLiteral("Stocktakes..."),
                                                     QStringLiteral("ZVBRStocktakeSelectionViewController"));
    ASSERT_TRUE(selection);
    auto *list = find<QTableView>(selection, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    expectWhole(selection, QStringLiteral("the stocktakes window with a stocktake under way"));

    // The list marks finalised stocktakes with a padlock; the one under way has none.
    const auto activeRow = [&]() {
        // Returns the first row whose column-0 cell has no decoration, or -1 if every row has one.
        // For rows padlock, padlock, none, the result is 2.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (!list->model()->index(row, 0).data(Qt::DecorationRole).isValid())
                return row;
        }
        return -1;
    };
    const auto openSheet = [&]() -> QWidget * {
        const int row = activeRow();
        // Null when no stocktake is under way or the double-click fails, and the callers assert on
        // that.
        if (row < 0 || !doubleClickRowAt(list, row))
            return nullptr;
        return waitForWindowHolding(QStringLiteral("ZVBRStocktakeEditViewController"));
    };
    // The cell of the product's count on the sheet (invalid when the sheet has no such row).
    const auto countCell = [](QTableView *sheet, const QString &product) {
        const int name = columnNamed(sheet, QStringLiteral("Name"));
        // A missing product gives `indexOf` -1, and `index(-1, …)` is the invalid index the caller
        // checks for.
        const int row = columnTexts(sheet, name).indexOf(product);
        return sheet->model()->index(row, columnNamed(sheet, QStringLiteral("Counted")));
    };

    QPointer<QWidget> sheet = openSheet();
    ASSERT_TRUE(sheet) << "the stocktake under way opens no count sheet";
    expectWhole(sheet, QStringLiteral("the count sheet of a stocktake under way"));
    program.screenshot(QStringLiteral("stocktake-sheet-under-way"), sheet);
    EXPECT_EQ(TestSupport::tabOrderProblems(sheet), QStringList()) << "the count sheet's Tab order";
    auto *counts = find<QTableView>(sheet, QStringLiteral("tableView"));
    ASSERT_TRUE(counts);
    const QModelIndex shelves = countCell(counts, QStringLiteral("Oak shelf unit"));
    ASSERT_TRUE(shelves.isValid()) << "the sheet has no row for the shelf units";
    const QString before = shelves.data().toString();
    // The count is set through the model directly, without typing into a cell editor.
    ASSERT_TRUE(counts->model()->setData(shelves, QStringLiteral("99")));
    // The change must be visible before Escape, or the cancel check after reopening would prove
    // nothing.
    ASSERT_NE(shelves.data().toString(), before);
    pressEscape(sheet);
    EXPECT_TRUE(closes(sheet)) << "Escape does not cancel the count sheet";

    sheet = openSheet();
    ASSERT_TRUE(sheet);
    counts = find<QTableView>(sheet, QStringLiteral("tableView"));
    // The reopened sheet must show the count from before the edit.
    EXPECT_EQ(countCell(counts, QStringLiteral("Oak shelf unit")).data().toString(), before)
        << "Escape saved the count";
    // Nothing was changed on this sheet, so Return closes it without altering the count.
    pressReturn(sheet);
    EXPECT_TRUE(closes(sheet)) << "Return does not press Save and Close";

    sheet = openSheet();
    ASSERT_TRUE(sheet);
    // Finalising needs no further confirmation; the sheet is expected to close at once.
    ASSERT_TRUE(click(find<QPushButton>(sheet, QStringLiteral("finishStocktakeButton"))));
    EXPECT_TRUE(closes(sheet)) << "a finalised stocktake's sheet stays open";
    processEvents();
    // -1 means every row now carries the padlock decoration, so none is under way.
    EXPECT_EQ(activeRow(), -1) << "the stocktake is still under way";
    // The stocktakes window is closed only if it still exists.
    if (selection)
        selection->window()->close();
}

} // namespace
