#include "LayoutJourney.h"
#include "TestDeadline.h"

namespace {

TEST_F(LayoutJourney, EverySideBarItemIsWholeOnALaptopScreen)
{
    expectEverySideBarItemWhole(program, QStringLiteral("sidebar-"));
}

TEST_F(LayoutJourney, EveryPluginTabSegmentIsWholeOnALaptopScreen)
{
    const struct
    {
        const char *entity;
        const char *name;
    } records[] = {
        {"Opportunity", "Studio shelving"},
        {"Contact", "Bluegum Architects"},
        {"Organization", "Bluegum Architects"},
        {"Project", nullptr},
    };
    for (const auto &r : records) {
        std::shared_ptr<DLPObject> record;
        if (r.name)
            record = program.recordNamed(QString::fromLatin1(r.entity), QString::fromLatin1(r.name));
        if (!record) {
            const auto all = program.context().objectsForEntityNamed(QString::fromLatin1(r.entity));
            if (!all.isEmpty())
                record = all.first();
        }
        if (!record)
            continue;
        SCOPED_TRACE(r.entity);
        expectEverySegmentWhole(program, record,
                                QStringLiteral("%1 tab").arg(QLatin1String(r.entity)),
                                QStringLiteral("tab-%1-").arg(QLatin1String(r.entity)));
    }
}

TEST_F(LayoutJourney, EveryPreferencePaneIsWholeOnALaptopScreen)
{
    if (QWidget *window = expectEveryPreferencePaneWhole(program, QStringLiteral("preferences-")))
        window->close();
}

// The windows a document opens: its create-PDF dialog (Escape cancels it, making no PDF)
// and, for a line, the document editor.
TEST_F(LayoutJourney, DocumentDialogsAreWholeOnALaptopScreenAndEscapeCancelsThem)
{
    QWidget *documents = nullptr;
    QPointer<QWidget> editor;
    ASSERT_NO_FATAL_FAILURE(openNewQuote(&documents, &editor));
    const auto opportunity
        = program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving"));
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    expectWhole(editor, QStringLiteral("the document editor"));
    program.screenshot(QStringLiteral("document-editor"), editor);
    editor->close();
    ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));

    ASSERT_GT(list->model()->rowCount(), 0);
    ASSERT_TRUE(clickRow(list, list->model()->index(0, 0).data().toString(), 0));
    // The selected document's PDF pane (no PDF yet) beside the list, at the window's size.
    expectWhole(program.mainWindow(), QStringLiteral("the documents list with a document's PDF pane"));
    program.screenshot(QStringLiteral("documents-pdf-pane"));
    ASSERT_TRUE(clickButton(documents, QStringLiteral("Create PDF")));
    QPointer<QWidget> dialog = waitForWidget(QStringLiteral("ZVBRDocumentEditPreviewViewController"));
    ASSERT_TRUE(dialog) << "no create-PDF dialog";
    expectWhole(dialog->window(), QStringLiteral("the create-PDF dialog"));
    program.screenshot(QStringLiteral("create-pdf"), dialog);
    EXPECT_EQ(TestSupport::tabOrderProblems(dialog->window()), QStringList())
        << "the create-PDF dialog's Tab order";
    QWidget *focus = dialog->window()->focusWidget();
    QTest::keyClick(focus ? focus : dialog->window(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }))
        << "Escape does not cancel the create-PDF dialog";
    const auto estimates = std::dynamic_pointer_cast<GWOpportunity>(opportunity)->estimates();
    ASSERT_EQ(estimates.size(), 1);
    EXPECT_FALSE(estimates.first()->estimatePDF()) << "a cancelled create-PDF dialog made a PDF";
}


// The windows a document's lines open: every segment of the document editor, the product
// chooser and the line editor (for a catalogue line and a custom one). The line editor writes
// through as the user types and has no cancel: Escape closes it, keeping what was typed;
// Return presses Save.
TEST_F(LayoutJourney, LineItemScreensAreWholeOnALaptopScreenAndTheKeyboardClosesTheLineEditor)
{
    NewDocumentLines quote;
    ASSERT_TRUE(program.openNewDocumentLines(
        program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")),
        QStringLiteral("New quote..."), &quote));
    QPointer<QWidget> editor = quote.editor;
    QPointer<QWidget> chooser = quote.chooser;
    QTableView *lines = quote.lines;
    QToolButton *addLine = quote.addLine;
    expectWhole(chooser, QStringLiteral("the product chooser"));
    program.screenshot(QStringLiteral("product-chooser"), chooser);
    auto *products = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(products);
    ASSERT_TRUE(clickRow(products, QStringLiteral("Oak shelf unit"), 0));
    ASSERT_TRUE(click(find<QPushButton>(chooser, QStringLiteral("selectButton"))));
    pressEscape(chooser);
    EXPECT_TRUE(closes(chooser)) << "Escape does not close the product chooser";
    ASSERT_EQ(columnTexts(lines, QStringLiteral("Name")), QStringList {QStringLiteral("Oak shelf unit")});

    // Every segment of the editor, now that it has a line to show.
    for (const QString &segment : segmentTitles(editor)) {
        SCOPED_TRACE(segment.toStdString());
        if (!chooseSegment(editor, segment))
            continue;
        expectWhole(editor, QStringLiteral("document editor segment \"%1\"").arg(segment));
        program.screenshot(QStringLiteral("document-editor-") + segment, editor);
    }
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));

    ASSERT_TRUE(doubleClickRow(lines, QStringLiteral("Oak shelf unit"), 0));
    QPointer<QWidget> lineEditor = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor) << "double-clicking a line opens no editor";
    expectWhole(lineEditor, QStringLiteral("the line editor"));
    program.screenshot(QStringLiteral("line-editor"), lineEditor);
    EXPECT_EQ(TestSupport::tabOrderProblems(lineEditor->window()), QStringList())
        << "the line editor's Tab order";
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("decimalUnitsTextField")),
                          QStringLiteral("7")));
    pressEscape(lineEditor);
    EXPECT_TRUE(closes(lineEditor)) << "Escape does not close the line editor";

    // Return presses Save, the editor's default button.
    ASSERT_TRUE(doubleClickRow(lines, QStringLiteral("Oak shelf unit"), 0));
    lineEditor = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor);
    QWidget *units = findWidget(lineEditor, QStringLiteral("decimalUnitsTextField"));
    ASSERT_TRUE(enterText(units, QStringLiteral("3")));
    units->setFocus();
    QTest::keyClick(units, Qt::Key_Return);
    EXPECT_TRUE(closes(lineEditor)) << "Return does not save the line editor";
    EXPECT_EQ(columnTexts(lines, QStringLiteral("Units")), QStringList {QStringLiteral("3 ea")});

    ASSERT_TRUE(chooseMenuEntry(addLine, QStringLiteral("Add custom product/service...")));
    lineEditor = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor) << "no line editor for a custom line";
    expectWhole(lineEditor, QStringLiteral("the line editor of a custom line"));
    program.screenshot(QStringLiteral("line-editor-custom"), lineEditor);
    pressEscape(lineEditor);
    EXPECT_TRUE(closes(lineEditor)) << "Escape does not close the custom line's editor";
    editor->close();
}

// With stock control on: the stock side-bar items, the product editor's every tab (Escape
// closes it) and the stocktake screens.
TEST_F(LayoutJourney, ProductAndStockScreensAreWholeOnALaptopScreen)
{
    ASSERT_NO_FATAL_FAILURE(switchStockControlOn(program));
    QWidget *window = program.mainWindow();
    for (const char *title : {"Stock Valuation", "Stock Quantities", "Reorder Quantities"}) {
        SCOPED_TRACE(title);
        if (!program.showSidebarItem(QString::fromLatin1(title)))
            continue;
        processEvents();
        expectWhole(window, QStringLiteral("side-bar item \"%1\" with stock control on").arg(QLatin1String(title)));
        program.screenshot(QStringLiteral("stock-") + QString::fromLatin1(title), window);
    }

    QPointer<QWidget> chooser = openFromPluginMenu(program, QStringLiteral("Edit products..."),
                                                   QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(chooser);
    auto *products = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(products);
    ASSERT_TRUE(doubleClickRow(products, QStringLiteral("Oak shelf unit"), -1));
    QPointer<QWidget> productEditor = waitForWindowHolding(QStringLiteral("ZVBRProductEditDialogController"));
    ASSERT_TRUE(productEditor) << "no product editor";
    QWidget *editorWindow = productEditor->window();
    EXPECT_EQ(TestSupport::tabOrderProblems(editorWindow), QStringList())
        << "the product editor's Tab order";
    expectEveryTabWhole(program, editorWindow, QStringLiteral("the product editor"),
                        QStringLiteral("product-editor"));
    pressEscape(editorWindow);
    EXPECT_TRUE(closes(productEditor)) << "Escape does not close the product editor";
    if (chooser && chooser->isVisible())
        chooser->window()->close();

    QPointer<QWidget> selection = openFromPluginMenu(program, QStringLiteral("Stocktakes..."),
                                                     QStringLiteral("ZVBRStocktakeSelectionViewController"));
    ASSERT_TRUE(selection);
    expectWhole(selection, QStringLiteral("the stocktakes window"));
    program.screenshot(QStringLiteral("stocktakes"), selection);
    {
        // A new stocktake of the default warehouse opens its count sheet.
        ScriptedInteraction script;
        script.acknowledge();
        ASSERT_TRUE(click(find<QToolButton>(selection, QStringLiteral("addButton"))));
    }
    QPointer<QWidget> sheet = waitForWindowHolding(QStringLiteral("ZVBRStocktakeEditViewController"));
    ASSERT_TRUE(sheet) << "a new stocktake opens no count sheet";
    expectWhole(sheet, QStringLiteral("the stocktake sheet"));
    program.screenshot(QStringLiteral("stocktake-sheet"), sheet);
    sheet->window()->close();
    if (selection)
        selection->window()->close();
}


// Each report of the side bar's report page, with the controls it brings (time frame,
// filters), at the main window's opening and minimum sizes.
TEST_F(LayoutJourney, EveryReportIsWholeOnALaptopScreen)
{
    expectEveryReportWhole(program, QStringLiteral("report-"));
}

// The program's own demo, whose records give the windows opened from inside the editors
// realistic data: the window job priced with the window-quoting module, stock at two
// warehouses with a stocktake under way, invoices paid in part, a retainer drawn on.
} // namespace

// The sign-in window, before anyone signs in: whole on a laptop screen, and Return signs in.
TEST(LayoutJourneySignIn, SignInWindowIsWholeAndReturnSignsIn)
{
    if (JourneyProgram::builtPluginsFolder().isEmpty())
        GTEST_SKIP() << "no built bundle";
    JourneyProgram program(QStringLiteral("layout-sign-in"));
    ASSERT_TRUE(program.start()) << program.error().toStdString();
    QWidget *window = program.host().loginController()->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, TestDeadline::EventMs));
    expectWhole(window, QStringLiteral("the sign-in window"));
    EXPECT_EQ(TestSupport::tabOrderProblems(window), QStringList()) << "the sign-in window's Tab order";

    auto *users = find<QComboBox>(window, QStringLiteral("userField"));
    ASSERT_TRUE(users);
    ASSERT_TRUE(chooseItem(users, QStringLiteral("Sam Taylor")));
    users->setFocus();
    QTest::keyClick(users, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return program.mainWindow() && program.mainWindow()->isVisible(); }))
        << "Return in the sign-in window does not sign in";
}
