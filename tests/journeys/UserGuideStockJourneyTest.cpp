// The user guide's sections on products and stock, stocktakes, reports, preferences and a
// shared database, followed step by step in the program on its own demo database, as a new
// user reads them.
#include "LayoutJourney.h"

#include "DLDocument.h"
#include "DLMWMainView.h"
#include "TestDatabase.h"
#include "WebView.h"

#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

// The entry of a menu of the main window's menu bar, by the texts a user reads.
QAction *menuBarEntry(QWidget *mainWindow, const QString &menu, const QString &entry)
{
    auto *window = qobject_cast<QMainWindow *>(mainWindow);
    if (!window)
        return nullptr;
    for (QAction *top : window->menuBar()->actions()) {
        if (!top->menu() || plainText(top->text()) != plainText(menu))
            continue;
        for (QAction *action : top->menu()->actions()) {
            if (!action->isSeparator() && plainText(action->text()) == plainText(entry))
                return action;
        }
    }
    return nullptr;
}

// The texts of a table's column headers.
QStringList headers(QAbstractItemView *view)
{
    QStringList titles;
    auto *table = qobject_cast<QTableView *>(view);
    QAbstractItemModel *model = view ? view->model() : nullptr;
    for (int column = 0; model && column < model->columnCount(); ++column) {
        if (!table || !table->isColumnHidden(column))
            titles << model->headerData(column, Qt::Horizontal).toString();
    }
    return titles;
}

// The text in a column of the row that reads `rowText` in any column; empty when none.
QString cellText(QAbstractItemView *view, const QString &rowText, const QString &column)
{
    for (int c = 0; view && c < view->model()->columnCount(); ++c) {
        const int row = int(columnTexts(view, c).indexOf(rowText));
        if (row >= 0)
            return columnTexts(view, column).value(row);
    }
    return QString();
}

// Types into the cell of a list as into a sheet's: a double-click on the cell of the row that
// reads `rowText`, the text, Return.
void typeIntoCell(QTableView *view, const QString &rowText, const QString &column,
                  const QString &text)
{
    QModelIndex cell;
    for (int c = 0; view && !cell.isValid() && c < view->model()->columnCount(); ++c) {
        const int row = int(columnTexts(view, c).indexOf(rowText));
        if (row >= 0)
            cell = view->model()->index(row, columnNamed(view, column));
    }
    ASSERT_TRUE(cell.isValid()) << "no cell " << column.toStdString() << " of "
                                << rowText.toStdString();
    view->scrollTo(cell);
    const QPoint middle = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    processEvents();
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(field) << "the cell " << column.toStdString() << " of " << rowText.toStdString()
                       << " cannot be typed into";
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    processEvents();
}

// The titles of a tab widget's visible tabs under the window.
QStringList tabTitles(QWidget *window)
{
    QStringList titles;
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                titles << plainText(tabs->tabText(i));
    }
    return titles;
}

// Waits until a list that loads in the background has finished.
bool loaded(QWidget *list)
{
    return waitUntil(
        [&] {
            for (QWidget *busy : list->findChildren<QWidget *>(QStringLiteral("progressIndicator")))
                if (busy->isVisible())
                    return false;
            return true;
        });
}

class UserGuideStockJourney : public JourneyTest
{
protected:
    UserGuideStockJourney()
        : JourneyTest(QStringLiteral("guide-stock"), QStringLiteral("Alex Morgan"),
                      DemoData::Purpose::Showcase)
    { }

    // Vendamo ▸ Products, then a double-click on the product: its editor's window.
    QWidget *openProductFromTheList(const QString &name)
    {
        QWidget *products = program.showSidebarItem(QStringLiteral("Products"));
        EXPECT_TRUE(products);
        if (!products)
            return nullptr;
        auto *list = find<QTableView>(products, QStringLiteral("tableView"));
        EXPECT_TRUE(list && loaded(products));
        if (!list || !doubleClickRow(list, name, -1))
            return nullptr;
        QWidget *editor = waitForWindowHolding(QStringLiteral("ZVBRProductEditDialogController"));
        EXPECT_TRUE(editor) << "a double-click on " << name.toStdString()
                            << " opens no product editor";
        return editor ? editor->window() : nullptr;
    }

    // File ▸ Close Database: the sign-in window comes back.
    bool closeDatabase()
    {
        QAction *close = menuBarEntry(program.mainWindow(), QStringLiteral("File"),
                                      QStringLiteral("Close Database"));
        if (!close || !close->isEnabled()) {
            ADD_FAILURE() << "no File ▸ Close Database";
            return false;
        }
        close->trigger();
        QWidget *login = program.host().loginController()->window();
        if (!waitUntil([&] { return login->isVisible() && !program.mainWindow(); })) {
            ADD_FAILURE() << "Close Database does not bring the sign-in window back";
            return false;
        }
        return true;
    }

    // File ▸ Close Database, then the sign-in window as the user.
    bool signInAgainAs(const QString &user)
    {
        if (!closeDatabase())
            return false;
        const bool signedIn = program.signIn(user);
        EXPECT_TRUE(signedIn) << program.error().toStdString();
        return signedIn;
    }

    // Reorder Quantities with the supplier chosen at its top: the brackets, which run low, are
    // selected and ordered; the order's recipient is `recipient` (none when empty).
    void orderTheBracketsFrom(const QString &supplierChoice, const QString &recipient)
    {
        QWidget *view = program.showSidebarItem(QStringLiteral("Reorder Quantities"));
        ASSERT_TRUE(view && loaded(view));
        auto *list = find<QTableView>(view, QStringLiteral("tableView"));
        ASSERT_TRUE(list);
        ASSERT_EQ(columnTexts(list, QStringLiteral("Name")),
                  QStringList({QStringLiteral("Steel wall bracket")}));
        EXPECT_EQ(cellText(list, QStringLiteral("Steel wall bracket"), QStringLiteral("Supplier")),
                  QStringLiteral("Northwind Timber Supplies"));
        ASSERT_TRUE(
            chooseItem(find<QComboBox>(view, QStringLiteral("supplierPopUp")), supplierChoice));
        ASSERT_TRUE(waitUntil([&] { return loaded(view) && list->model()->rowCount() == 1; }));
        program.screenshot(QStringLiteral("6-reorder-quantities"));
        ASSERT_TRUE(clickRow(list, QStringLiteral("Steel wall bracket")));
        ASSERT_TRUE(clickButton(view, QStringLiteral("Create Supplier Order...")));
        QPointer<QWidget> editor
            = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
        ASSERT_TRUE(editor) << "no supplier order opens";
        auto *recipientPopUp = find<QComboBox>(editor, QStringLiteral("recipientPopUp"));
        ASSERT_TRUE(recipientPopUp) << "the supplier order shows no recipient";
        EXPECT_EQ(recipientPopUp->currentText(),
                  recipient.isEmpty() ? QStringLiteral("No recipient selected...") : recipient);
        ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
        auto *lines = find<QTableView>(
            findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController")),
            QStringLiteral("tableView"));
        ASSERT_TRUE(lines);
        EXPECT_EQ(columnTexts(lines, QStringLiteral("Name")),
                  QStringList({QStringLiteral("Steel wall bracket")}));
        program.screenshot(QStringLiteral("6-reorder-supplier-order"), editor);
        ASSERT_TRUE(click(findWidget(editor, QStringLiteral("successButton"))));
        EXPECT_TRUE(closes(editor));
        // On order now, the brackets no longer need ordering.
        EXPECT_TRUE(waitUntil([&] {
            return loaded(view) && columnTexts(list, QStringLiteral("Name")).isEmpty();
        })) << columnTexts(list, QStringLiteral("On Order")).join(u',').toStdString();
    }
};

// 6. "Vendamo ▸ Products in the side bar lists your catalogue; double-click a product to edit it."
// Its tabs: general, buying, selling, stock and availability, extra fields and accounting.
TEST_F(UserGuideStockJourney, ProductsListsTheCatalogueAndADoubleClickEditsAProduct)
{
    QWidget *products = program.showSidebarItem(QStringLiteral("Products"));
    ASSERT_TRUE(products);
    QTreeWidgetItem *item
        = program.mainWindowController()->selectedMainView()->sidebar()->currentItem();
    ASSERT_TRUE(item && item->parent());
    EXPECT_EQ(item->parent()->text(0), QStringLiteral("Vendamo"))
        << "Products is not under Vendamo in the side bar";
    auto *list = find<QTableView>(products, QStringLiteral("tableView"));
    ASSERT_TRUE(list && loaded(products));
    for (const char *name :
         {"Oak shelf unit", "Steel wall bracket", "Hardwood benchtop", "Soft-close hinge"})
        EXPECT_TRUE(columnTexts(list, QStringLiteral("Name")).contains(QLatin1String(name)))
            << name << " not among "
            << columnTexts(list, QStringLiteral("Name")).join(u',').toStdString() << " (columns "
            << headers(list).join(u',').toStdString() << ")";
    program.screenshot(QStringLiteral("6-products"));

    QPointer<QWidget> editor = openProductFromTheList(QStringLiteral("Hardwood benchtop"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(
        tabTitles(editor),
        QStringList({QStringLiteral("General"), QStringLiteral("Buying"), QStringLiteral("Selling"),
                     QStringLiteral("Stock"), QStringLiteral("Availability"),
                     QStringLiteral("Extra fields"), QStringLiteral("Accounting")}));
    // Buying holds the supplier, the cost and the price breaks; selling the markup and sale price.
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Buying")));
    EXPECT_TRUE(
        findWidget(editor, QStringLiteral("ZVBRProductEditBuyingSupplierSubViewController")));
    EXPECT_TRUE(findWidget(editor, QStringLiteral("buyPriceTextField")));
    EXPECT_TRUE(findWidget(editor, QStringLiteral("breakpointCheckBox")));
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Selling")));
    EXPECT_TRUE(findWidget(editor, QStringLiteral("markupTextField")));
    EXPECT_TRUE(findWidget(editor, QStringLiteral("salePriceTextField")));
    program.screenshot(QStringLiteral("6-product-selling"), editor);
    // A package lists its components in place of buying.
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("General")));
    ASSERT_TRUE(chooseItem(find<QComboBox>(editor, QStringLiteral("typePopUp")),
                           QStringLiteral("Package")));
    EXPECT_TRUE(tabTitles(editor).contains(QStringLiteral("Components")));
    EXPECT_FALSE(tabTitles(editor).contains(QStringLiteral("Buying")));
    editor->close();
}

// 6. "With stock control on (the check box on the Warehouses panel of the preferences)":
// the demo business has it on, on that panel.
TEST_F(UserGuideStockJourney, StockControlIsTheWarehousesPanelsCheckBox)
{
    QPointer<QWidget> preferences = openGeneralSettings(program);
    ASSERT_TRUE(preferences);
    QWidget *window = preferences->window();
    ASSERT_TRUE(chooseSegment(window, QStringLiteral("Warehouses")));
    auto *box = qobject_cast<QCheckBox *>(
        findButton(window, QStringLiteral("Enable stock control for all users")));
    ASSERT_TRUE(box) << "no stock control check box on the Warehouses panel";
    EXPECT_TRUE(box->isChecked());
    program.screenshot(QStringLiteral("6-warehouses-panel"), window);
    window->close();
}

// 6. "On the product's Stock tab you see its stock at each warehouse and set there the shelf
// location and the threshold below which it should be reordered; you move stock between
// warehouses, and the stock activity lists what changed it. Its Availability tab shows, for the
// warehouse you choose, what is on hand, reserved by sales orders, pending on sales, available
// and on open sales."
TEST_F(UserGuideStockJourney, TheStockTabMovesStockAndTheAvailabilityTabShowsAWarehouse)
{
    const QString workshop = QStringLiteral("Salamanca workshop");
    const QString store = QStringLiteral("Launceston store");
    QPointer<QWidget> editor = openProductFromTheList(QStringLiteral("Glass shelf 6 mm"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Stock")));
    auto *warehouses = find<QTableView>(editor, QStringLiteral("warehouseTableView"));
    ASSERT_TRUE(warehouses);
    EXPECT_EQ(headers(warehouses),
              QStringList({QStringLiteral("Warehouse"), QStringLiteral("On hand"),
                           QStringLiteral("Location"), QStringLiteral("Reorder threshold")}));
    EXPECT_EQ(cellText(warehouses, workshop, QStringLiteral("On hand")), QStringLiteral("24 ea"));
    EXPECT_EQ(cellText(warehouses, store, QStringLiteral("On hand")), QStringLiteral("10 ea"));

    // The shelf and the threshold are typed into the store's row, as into a cell of a sheet.
    typeIntoCell(warehouses, store, QStringLiteral("Location"), QStringLiteral("Shelf 9"));
    typeIntoCell(warehouses, store, QStringLiteral("Reorder threshold"), QStringLiteral("7"));
    EXPECT_EQ(cellText(warehouses, store, QStringLiteral("Location")), QStringLiteral("Shelf 9"));
    EXPECT_EQ(cellText(warehouses, store, QStringLiteral("Reorder threshold")),
              QStringLiteral("7 ea"));

    // Four shelves move from the workshop to the store.
    ASSERT_TRUE(
        enterText(findWidget(editor, QStringLiteral("transferQtyTextField")), QStringLiteral("4")));
    ASSERT_TRUE(
        chooseItem(find<QComboBox>(editor, QStringLiteral("fromWarehousePopUp")), workshop));
    ASSERT_TRUE(chooseItem(find<QComboBox>(editor, QStringLiteral("toWarehousePopUp")), store));
    ASSERT_TRUE(clickButton(editor, QStringLiteral("Move Stock")));
    EXPECT_EQ(cellText(warehouses, workshop, QStringLiteral("On hand")), QStringLiteral("20 ea"));
    EXPECT_EQ(cellText(warehouses, store, QStringLiteral("On hand")), QStringLiteral("14 ea"));
    // The activity lists the move once the tab is shown again.
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("General")));
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Stock")));
    auto *activity = find<QTableView>(editor, QStringLiteral("stockActivityTableView"));
    ASSERT_TRUE(activity);
    const QString reason = QStringLiteral("Transfer from %1 to %2").arg(workshop, store);
    EXPECT_EQ(columnTexts(activity, QStringLiteral("Reference")).count(reason), 2)
        << columnTexts(activity, QStringLiteral("Reference")).join(u',').toStdString();
    program.screenshot(QStringLiteral("6-product-stock"), editor);

    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Availability")));
    QWidget *availability
        = findWidget(editor, QStringLiteral("ZVBRProductEditStockAvailabilityViewController"));
    ASSERT_TRUE(availability);
    QStringList labels;
    for (QLabel *label : availability->findChildren<QLabel *>())
        labels << plainText(label->text()).remove(QLatin1Char(':'));
    for (const char *shown :
         {"Warehouse", "On hand", "Reserved", "Pending sales", "Available", "Open sales"})
        EXPECT_TRUE(labels.contains(QLatin1String(shown)))
            << shown << " not among " << labels.join(u',').toStdString();
    ASSERT_TRUE(
        chooseItem(find<QComboBox>(availability, QStringLiteral("warehouseFilterPopUp")), store));
    EXPECT_EQ(find<QLineEdit>(availability, QStringLiteral("stockOnHandTextField"))->text(),
              QStringLiteral("14 ea"));
    program.screenshot(QStringLiteral("6-product-availability"), editor);
    editor->close();
}

// 6. "Stock Quantities and Stock Valuation show the stock and its value per warehouse."
TEST_F(UserGuideStockJourney, StockQuantitiesAndValuationShowAWarehousesStock)
{
    const struct
    {
        const char *item, *column, *value;
    } lists[] = {
        {"Stock Quantities", "In Stock", "6"},
        {"Stock Valuation", "Stock Value", "$1,080.00"},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.item);
        QWidget *view = program.showSidebarItem(QLatin1String(l.item));
        ASSERT_TRUE(view && loaded(view));
        auto *list = find<QTableView>(view, QStringLiteral("tableView"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(chooseItem(find<QComboBox>(view, QStringLiteral("warehousePopUp")),
                               QStringLiteral("Launceston store")));
        ASSERT_TRUE(loaded(view));
        EXPECT_EQ(cellText(list, QStringLiteral("Oak shelf unit"), QLatin1String(l.column)),
                  QLatin1String(l.value))
            << headers(list).join(u',').toStdString();
        program.screenshot(QStringLiteral("6-")
                           + QString::fromLatin1(l.item).toLower().replace(u' ', u'-'));
    }
}

// 6. "Reorder Quantities lists the products below their threshold, with their supplier. Choose
// the supplier at its top, select what to order from it and press Create Supplier Order...: one
// supplier order to that supplier opens with them. (With All suppliers chosen, the order is made
// with no supplier.)" The brackets ordered, each choice of supplier in a demo of its own.
TEST_F(UserGuideStockJourney, ReorderQuantitiesOrdersWhatRunsLowFromTheChosenSupplier)
{
    const QString supplier = QStringLiteral("Northwind Timber Supplies");
    orderTheBracketsFrom(supplier, supplier);
}

TEST_F(UserGuideStockJourney, ReorderQuantitiesForAllSuppliersOrdersFromNoSupplier)
{
    orderTheBracketsFrom(QStringLiteral("All suppliers"), QString());
}

// 6. "Sales Pending Stock lists the invoices and sales orders still waiting for stock; Fulfil
// Stock delivers an invoice's stock-controlled lines in full."
TEST_F(UserGuideStockJourney, SalesPendingStockFulfilsAnInvoice)
{
    QWidget *view = program.showSidebarItem(QStringLiteral("Sales Pending Stock"));
    ASSERT_TRUE(view && loaded(view));
    auto *outline = find<QTreeView>(view, QStringLiteral("outlineView"));
    ASSERT_TRUE(outline);
    const QStringList names = columnTexts(outline, QStringLiteral("Name"));
    EXPECT_TRUE(names.contains(QStringLiteral("Sales Order for Bakery shop fit-out")))
        << names.join(u',').toStdString();
    ASSERT_TRUE(names.contains(QStringLiteral("Shelf brackets"))) << names.join(u',').toStdString();
    ASSERT_TRUE(clickRow(outline, QStringLiteral("Shelf brackets")));
    program.screenshot(QStringLiteral("6-sales-pending-stock"));
    ASSERT_TRUE(clickButton(view, QStringLiteral("Fulfil Stock")));
    EXPECT_TRUE(waitUntil([&] {
        return loaded(view)
            && !columnTexts(outline, QStringLiteral("Name"))
                    .contains(QStringLiteral("Shelf brackets"));
    })) << "the delivered invoice is still waiting";
}

// 6. "Plugins ▸ Vendamo ▸ Import products from CSV... brings in a price list from a spreadsheet."
TEST_F(UserGuideStockJourney, ImportProductsFromCsvBringsInAPriceList)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("prices.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "Item,Code,Price\nWalnut shelf unit,SH-WAL-90,420\nBrass wall bracket,BR-BRS-01,22\n");
    }
    QPointer<QWidget> window
        = openFromPluginMenu(program, QStringLiteral("Import products from CSV..."),
                             QStringLiteral("ZVBRProductImportViewController"));
    ASSERT_TRUE(window);
    // With no file chosen there is nothing to import: Import, the default button, is off, so
    // Return in the path field does nothing.
    auto *pathField = find<QLineEdit>(window, QStringLiteral("filepathTextField"));
    auto *importButton = find<QPushButton>(window, QStringLiteral("importButton"));
    ASSERT_TRUE(pathField && importButton);
    EXPECT_FALSE(importButton->isEnabled());
    {
        ScriptedInteraction script;
        pathField->setFocus();
        QTest::keyClick(pathField, Qt::Key_Return);
        processEvents();
        EXPECT_TRUE(script.alerts().isEmpty()) << script.alerts().first().describe().toStdString();
        EXPECT_TRUE(window && window->isVisible()) << "the import window closed";
    }
    ASSERT_TRUE(window);
    program.screenshot(QStringLiteral("6-import-products-no-file"), window);
    {
        ScriptedInteraction script;
        script.chooseFiles({path});
        ASSERT_TRUE(clickButton(window, QStringLiteral("Choose...")));
    }
    EXPECT_TRUE(importButton->isEnabled()) << "a file with records can be imported";
    auto *mapping = find<QTableView>(window, QStringLiteral("tableView"));
    ASSERT_TRUE(mapping);
    ASSERT_EQ(
        columnTexts(mapping, QStringLiteral("Column in file")),
        QStringList({QStringLiteral("Item"), QStringLiteral("Code"), QStringLiteral("Price")}));
    const int importAs = columnNamed(mapping, QStringLiteral("Import as"));
    const char *attributes[] = {"Name", "Product Code", "Sale Price"};
    for (int row = 0; row < 3; ++row) {
        auto *popUp = qobject_cast<QComboBox *>(
            mapping->indexWidget(mapping->model()->index(row, importAs)));
        ASSERT_TRUE(popUp) << "no pop-up to map column " << row;
        ASSERT_TRUE(chooseItem(popUp, QLatin1String(attributes[row])));
    }
    program.screenshot(QStringLiteral("6-import-products"), window);
    {
        ScriptedInteraction script;
        script.acknowledge();
        ASSERT_TRUE(clickButton(window, QStringLiteral("Import")));
        EXPECT_TRUE(waitUntil([&] { return script.pendingAnswers() == 0; }))
            << "the import does not finish";
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().first().describe().contains(QStringLiteral("2 created")))
            << script.alerts().first().describe().toStdString();
        EXPECT_EQ(script.alerts().first().alert.style, Interaction::AlertStyle::Informational)
            << "a finished import is no warning";
    }
    EXPECT_TRUE(closes(window)) << "the import window stays open";

    QWidget *products = program.showSidebarItem(QStringLiteral("Products"));
    ASSERT_TRUE(products);
    ASSERT_TRUE(clickButton(products, QStringLiteral("Refresh")));
    auto *list = find<QTableView>(products, QStringLiteral("tableView"));
    ASSERT_TRUE(loaded(products));
    EXPECT_TRUE(
        columnTexts(list, QStringLiteral("Name")).contains(QStringLiteral("Walnut shelf unit")))
        << columnTexts(list, QStringLiteral("Name")).join(u',').toStdString();
}

// 7. "Plugins ▸ Vendamo ▸ Stocktakes... lists the stocktakes. Start a new one for a warehouse: it
// notes what the program thinks is on each shelf. Walk the shelves and enter what you counted;
// you can close the window and come back to it. When the count is complete, finalise it: each
// difference between count and record becomes a stock adjustment, and the stock figures are
// corrected."
TEST_F(UserGuideStockJourney, AStocktakeCountedAndFinalisedCorrectsTheStock)
{
    const QString workshop = QStringLiteral("Salamanca workshop");
    QPointer<QWidget> selection
        = openFromPluginMenu(program, QStringLiteral("Stocktakes..."),
                             QStringLiteral("ZVBRStocktakeSelectionViewController"));
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->window()->windowTitle(), QStringLiteral("Stocktakes"));
    auto *list = find<QTableView>(selection, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    EXPECT_EQ(columnTexts(list, QStringLiteral("Warehouse")),
              QStringList({QStringLiteral("Launceston store")}))
        << "the demo's stocktake under way";

    // A new one for the workshop, the warehouse chosen from the question's pop-up.
    {
        ScriptedInteraction script;
        script.choosePopUp(0);
        ASSERT_TRUE(click(find<QAbstractButton>(selection, QStringLiteral("addButton"))));
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.messageText,
                  QStringLiteral("Please select a warehouse..."));
    }
    QPointer<QWidget> sheet
        = waitForWindowHolding(QStringLiteral("ZVBRStocktakeEditViewController"));
    ASSERT_TRUE(sheet) << "no count sheet for the new stocktake";
    auto *counts = find<QTableView>(sheet, QStringLiteral("tableView"));
    ASSERT_TRUE(counts);
    // It noted the hinges the workshop holds (its opening stock and a delivery received), and
    // the 110 counted are typed in.
    EXPECT_EQ(cellText(counts, QStringLiteral("Soft-close hinge"), QStringLiteral("Snapshot")),
              QStringLiteral("112 ea"))
        << headers(counts).join(u',').toStdString();
    typeIntoCell(counts, QStringLiteral("Soft-close hinge"), QStringLiteral("Counted"),
                 QStringLiteral("110"));
    EXPECT_EQ(cellText(counts, QStringLiteral("Soft-close hinge"), QStringLiteral("Variance")),
              QStringLiteral("-2 ea"));
    program.screenshot(QStringLiteral("7-count-sheet"), sheet);
    ASSERT_TRUE(clickButton(sheet, QStringLiteral("Save and Close")));
    ASSERT_TRUE(closes(sheet));

    // Back to it later: the count is kept; a count typed and then cancelled is not.
    ASSERT_TRUE(waitUntil(
        [&] { return columnTexts(list, QStringLiteral("Warehouse")).contains(workshop); }));
    const auto reopen = [&] {
        ASSERT_TRUE(doubleClickRow(list, workshop, columnNamed(list, QStringLiteral("Warehouse"))));
        sheet = waitForWindowHolding(QStringLiteral("ZVBRStocktakeEditViewController"));
        ASSERT_TRUE(sheet);
        counts = find<QTableView>(sheet, QStringLiteral("tableView"));
        ASSERT_TRUE(counts);
        EXPECT_EQ(cellText(counts, QStringLiteral("Soft-close hinge"), QStringLiteral("Counted")),
                  QStringLiteral("110 ea"));
    };
    reopen();
    typeIntoCell(counts, QStringLiteral("Soft-close hinge"), QStringLiteral("Counted"),
                 QStringLiteral("50"));
    ASSERT_TRUE(clickButton(sheet, QStringLiteral("Cancel")));
    ASSERT_TRUE(closes(sheet));
    reopen();
    ASSERT_TRUE(clickButton(sheet, QStringLiteral("Finalise Stocktake")));
    EXPECT_TRUE(closes(sheet));
    program.screenshot(QStringLiteral("7-stocktakes"), selection);
    selection->window()->close();

    // The workshop's record now says 110 hinges, and a stocktake adjustment says why.
    QPointer<QWidget> editor = openProductFromTheList(QStringLiteral("Soft-close hinge"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Stock")));
    auto *warehouses = find<QTableView>(editor, QStringLiteral("warehouseTableView"));
    EXPECT_EQ(cellText(warehouses, workshop, QStringLiteral("On hand")), QStringLiteral("110 ea"));
    auto *activity = find<QTableView>(editor, QStringLiteral("stockActivityTableView"));
    EXPECT_TRUE(
        columnTexts(activity, QStringLiteral("Reference")).contains(QStringLiteral("Stocktake")))
        << columnTexts(activity, QStringLiteral("Reference")).join(u',').toStdString();
    editor->close();
}

// 8. "Choose Vendamo in the side bar. Pick a report at the top ... A report that covers a period
// opens on the last 14 days; its Time frame chooses another (a day, week, month, quarter or year,
// or Free for dates of your own), with arrows to step back and forward and Today to come back to
// the period that holds today. The program remembers the time frame you chose for each report.
// Print… prints the report, and Open in Browser shows it in your web browser."
TEST_F(UserGuideStockJourney, ReportsOpenOnTheLastTwoWeeksAndRememberEachTimeFrame)
{
    QWidget *reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    auto *popUp = find<QComboBox>(reports, QStringLiteral("reportPopupButton"));
    ASSERT_TRUE(popUp);
    QStringList offered;
    for (int i = 0; i < popUp->count(); ++i)
        offered << popUp->itemText(i);
    for (const char *report : {"Sales Summary", "Aged Debtors", "Aged Creditors", "Project Status",
                               "Supplier Order Lines Due", "Won Quote Lines"})
        EXPECT_TRUE(offered.contains(QLatin1String(report))) << report;

    ASSERT_TRUE(chooseItem(popUp, QStringLiteral("Sales Summary")));
    auto *modes = find<QComboBox>(reports, QStringLiteral("timeframeModePopup"));
    ASSERT_TRUE(modes) << "Sales Summary shows no time frame";
    EXPECT_EQ(modes->currentText(), QStringLiteral("Free"));
    auto *start = find<QDateEdit>(reports, QStringLiteral("startDatePicker"));
    auto *end = find<QDateEdit>(reports, QStringLiteral("endDatePicker"));
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->date().daysTo(end->date()), 14)
        << start->text().toStdString() << " - " << end->text().toStdString();
    EXPECT_EQ(end->date(), QDate::currentDate());
    QStringList modeTitles;
    for (int i = 0; i < modes->count(); ++i)
        modeTitles << modes->itemText(i);
    for (const char *mode : {"Day", "Week", "Month", "Quarter", "Year", "Free"})
        EXPECT_TRUE(modeTitles.contains(QLatin1String(mode)))
            << mode << " not among " << modeTitles.join(u',').toStdString();

    ASSERT_TRUE(chooseItem(modes, QStringLiteral("Month")));
    QLabel *period = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (period = find<QLabel>(reports, QStringLiteral("timeframeLabel"))); }));
    ASSERT_TRUE(click(findWidget(reports, QStringLiteral("timeframeStepperToday"))));
    const QString thisMonth = period->text();
    ASSERT_TRUE(click(findWidget(reports, QStringLiteral("timeframeStepperBack"))));
    EXPECT_NE(period->text(), thisMonth);
    ASSERT_TRUE(click(findWidget(reports, QStringLiteral("timeframeStepperForward"))));
    EXPECT_EQ(period->text(), thisMonth);
    program.screenshot(QStringLiteral("8-sales-summary-month"));

    // Another report keeps its own time frame; Sales Summary comes back on its month.
    ASSERT_TRUE(chooseItem(popUp, QStringLiteral("Won Quote Lines")));
    modes = find<QComboBox>(reports, QStringLiteral("timeframeModePopup"));
    ASSERT_TRUE(modes);
    EXPECT_NE(modes->currentText(), QStringLiteral("Month"));
    ASSERT_TRUE(chooseItem(popUp, QStringLiteral("Sales Summary")));
    modes = find<QComboBox>(reports, QStringLiteral("timeframeModePopup"));
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->currentText(), QStringLiteral("Month"));
    // And still after signing out and in again.
    ASSERT_TRUE(signInAgainAs(QStringLiteral("Alex Morgan")));
    reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    popUp = find<QComboBox>(reports, QStringLiteral("reportPopupButton"));
    ASSERT_TRUE(popUp && chooseItem(popUp, QStringLiteral("Sales Summary")));
    modes = find<QComboBox>(reports, QStringLiteral("timeframeModePopup"));
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->currentText(), QStringLiteral("Month"));

    // Print… opens the print dialog; Open in Browser hands the page to the web browser.
    QString printDialog;
    // The dialog runs its own loop until it closes: it is cancelled from inside it.
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            printDialog = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    closer.start();
    ASSERT_TRUE(clickButton(reports, QStringLiteral("Print…")));
    closer.stop();
    EXPECT_EQ(printDialog, QStringLiteral("QPrintDialog"));
    ScriptedInteraction script;
    ASSERT_TRUE(clickButton(reports, QStringLiteral("Open in Browser")));
    EXPECT_TRUE(waitUntil([&] { return !script.openedUrls().isEmpty(); }))
        << "nothing opened in the browser";
}

// 9. "Edit ▸ Preferences…, then the Vendamo pane (also Plugins ▸ Vendamo ▸ General settings...).
// ... The list on the left holds the panels", in the groups and with the names the guide's table
// gives.
TEST_F(UserGuideStockJourney, PreferencesHoldTheGuidesPanels)
{
    QAction *preferences = menuBarEntry(program.mainWindow(), QStringLiteral("Edit"),
                                        QStringLiteral("Preferences…"));
    ASSERT_TRUE(preferences && preferences->isEnabled()) << "no Edit ▸ Preferences…";
    preferences->trigger();
    QPointer<QWidget> window = waitForWindow(
        [](QWidget *w) { return w->objectName() == QLatin1String("DLPreferencesWindow"); });
    ASSERT_TRUE(window) << "Edit ▸ Preferences… opens no Preferences window";
    ASSERT_TRUE(chooseSegment(window, QStringLiteral("Vendamo"))) << "no Vendamo pane";
    QWidget *pane = waitForWidget(QStringLiteral("ZVBRGeneralPreference"));
    ASSERT_TRUE(pane) << "the Vendamo pane shows no panels";
    auto *outline = find<QTreeWidget>(pane, QStringLiteral("outlineView"));
    ASSERT_TRUE(outline);
    QMap<QString, QStringList> groups;
    for (int g = 0; g < outline->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = outline->topLevelItem(g);
        for (int p = 0; p < group->childCount(); ++p)
            groups[group->text(0)] << group->child(p)->text(0);
    }
    const QStringList general
        = {QStringLiteral("Document Settings"), QStringLiteral("Document Numbering"),
           QStringLiteral("Currencies"),        QStringLiteral("Tax Rates"),
           QStringLiteral("Bank Accounts"),     QStringLiteral("Terms and Conditions"),
           QStringLiteral("Payment Methods"),   QStringLiteral("Warehouses"),
           QStringLiteral("Locations"),         QStringLiteral("Suppliers"),
           QStringLiteral("Product Groupings"), QStringLiteral("Line Item Groupings"),
           QStringLiteral("User Restrictions"), QStringLiteral("Sales Approval")};
    for (const QString &panel : general)
        EXPECT_TRUE(groups.value(QStringLiteral("General Settings")).contains(panel))
            << panel.toStdString() << " not among "
            << groups.value(QStringLiteral("General Settings")).join(u',').toStdString();
    EXPECT_EQ(groups.value(QStringLiteral("Timed Activity Settings")),
              QStringList({QStringLiteral("Activity Settings"), QStringLiteral("Category Settings"),
                           QStringLiteral("User Rates")}));
    EXPECT_EQ(groups.value(QStringLiteral("Lumafen Settings")),
              QStringList({QStringLiteral("Job Settings"), QStringLiteral("Systems & Ratings"),
                           QStringLiteral("Contract Exclusions"),
                           QStringLiteral("Default Additional Items")}));
    program.screenshot(QStringLiteral("9-preferences"), window);
    window->close();
    ASSERT_TRUE(closes(window));

    // "The settings belong to the database, so everyone who works in it shares them": quotes
    // made valid for 30 days by one user are so for the next who signs in.
    QPointer<QWidget> settings = openGeneralSettings(program);
    ASSERT_TRUE(settings) << "Plugins ▸ Vendamo ▸ General settings... opens no Vendamo pane";
    ASSERT_TRUE(enterText(findWidget(settings, QStringLiteral("quoteDaysTextField")),
                          QStringLiteral("30")));
    settings->window()->close();
    ASSERT_TRUE(closes(settings));
    ASSERT_TRUE(signInAgainAs(QStringLiteral("Sam Taylor")));
    settings = openGeneralSettings(program);
    ASSERT_TRUE(settings);
    EXPECT_EQ(find<QLineEdit>(settings, QStringLiteral("quoteDaysTextField"))->text(),
              QStringLiteral("30"));
    settings->window()->close();
}

// An empty database of its own on the tests' PostgreSQL server, as whoever looks after the
// server makes one for the team; dropped again when the test ends.
class EmptyServerDatabase
{
public:
    explicit EmptyServerDatabase(const QString &suffix)
    {
        QUrl url(TestDatabase::postgresUrl());
        m_name = url.path().mid(1) + QLatin1Char('_') + suffix;
        run({QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name),
             QStringLiteral("CREATE DATABASE \"%1\"").arg(m_name)});
        url.setPath(QLatin1Char('/') + m_name);
        m_url = url.toString();
    }
    ~EmptyServerDatabase()
    {
        run({QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name)});
    }
    QString url() const { return m_url; }

    // The number of users the program made in it; -1 while it has no users' table.
    int userCount() const
    {
        const QString connection = QStringLiteral("guide-team-") + m_name;
        int count = -1;
        {
            QSqlDatabase db = TestDatabase::openPostgres(m_url, connection);
            QSqlQuery query(db);
            if (db.isOpen() && query.exec(QStringLiteral("SELECT count(*) FROM \"User\""))
                && query.next())
                count = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(connection);
        return count;
    }

private:
    void run(const QStringList &statements)
    {
        const QString connection = QStringLiteral("guide-team-admin");
        {
            QSqlDatabase db = TestDatabase::openPostgres(TestDatabase::postgresUrl(), connection);
            ASSERT_TRUE(db.isOpen());
            QSqlQuery query(db);
            for (const QString &statement : statements)
                EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QString m_name;
    QString m_url;
};

// 10. "In the sign-in window, type its address into Database ... The program sets the database up
// the first time it opens it and makes you its first user ... Each person types the same address
// and, the first time, presses New User…" File ▸ Close Database brings the sign-in window back.
TEST_F(UserGuideStockJourney, ATeamDatabaseAddressTypedIntoTheSignInWindowIsSetUpAndSignedInTo)
{
    if (!TestDatabase::usesPostgres())
        GTEST_SKIP() << "a shared database is a PostgreSQL one";
    EmptyServerDatabase team(QStringLiteral("team"));
    ASSERT_EQ(team.userCount(), -1) << "the team's database is not empty";

    QWidget *login = program.host().loginController()->window();
    const auto typeAddress = [&] {
        auto *database = find<QComboBox>(login, QStringLiteral("databaseField"));
        ASSERT_TRUE(database && database->lineEdit());
        ASSERT_TRUE(enterText(database->lineEdit(), team.url()));
    };
    ASSERT_TRUE(closeDatabase());
    typeAddress();
    auto *users = find<QComboBox>(login, QStringLiteral("userField"));
    ASSERT_TRUE(users);
    ASSERT_EQ(users->count(), 1)
        << find<QLabel>(login, QStringLiteral("errorLabel"))->text().toStdString();
    const QString me = users->currentText();
    EXPECT_EQ(team.userCount(), 1);
    program.screenshot(QStringLiteral("10-sign-in-team-database"), login);
    ASSERT_TRUE(click(find<QPushButton>(login, QStringLiteral("signInButton"))));
    ASSERT_TRUE(waitUntil([&] {
        return program.mainWindow() && program.mainWindow()->isVisible();
    })) << find<QLabel>(login, QStringLiteral("errorLabel"))->text().toStdString();
    // The bar at the window's foot names the database and who signed in.
    QStringList status;
    for (QLabel *label : program.mainWindow()->findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(QLatin1String("Database:")))
            status << label->text();
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status.first().contains(QUrl(team.url()).path().mid(1)))
        << status.first().toStdString();
    EXPECT_TRUE(status.first().contains(QStringLiteral("Signed in as ") + me))
        << status.first().toStdString();
    EXPECT_TRUE(program.showSidebarItem(QStringLiteral("Products")));
    program.screenshot(QStringLiteral("10-team-database"));

    // The next person types the same address, adds themselves with New User… and signs in
    // under their own name.
    ASSERT_TRUE(closeDatabase());
    typeAddress();
    EXPECT_EQ(users->count(), 1);
    EXPECT_EQ(team.userCount(), 1);
    {
        ScriptedInteraction script;
        script.enterText(QStringLiteral("Robin Hale"));
        ASSERT_TRUE(click(find<QPushButton>(login, QStringLiteral("newUserButton"))));
    }
    ASSERT_EQ(users->count(), 2) << find<QLabel>(login, QStringLiteral("errorLabel"))->text().toStdString();
    EXPECT_EQ(users->currentText(), QStringLiteral("Robin Hale"));
    EXPECT_EQ(team.userCount(), 2);
    program.screenshot(QStringLiteral("10-new-user"), login);
    ASSERT_TRUE(click(find<QPushButton>(login, QStringLiteral("signInButton"))));
    ASSERT_TRUE(waitUntil([&] { return program.mainWindow() && program.mainWindow()->isVisible(); }));
    bool signedInAsRobin = false;
    for (QLabel *label : program.mainWindow()->findChildren<QLabel *>())
        signedInAsRobin |= label->isVisible() && label->text().contains(QStringLiteral("Signed in as Robin Hale"));
    EXPECT_TRUE(signedInAsRobin);
}

// 10. "To start the program on a shared database directly, give its address when starting:
// vendamo --database ..., or set the environment variable VENDAMO_DATABASE": the program started
// either way opens that database at once and sets it up.
TEST(UserGuideTeamDatabase, TheProgramOpensTheDatabaseGivenWhenStarting)
{
    if (!TestDatabase::usesPostgres())
        GTEST_SKIP() << "a shared database is a PostgreSQL one";
    const QString program
        = QDir(qEnvironmentVariable("VENDAMO_BUILD_DIR")).filePath(QStringLiteral("bin/vendamo"));
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the program is not built";
    const struct
    {
        const char *how;
        bool byOption;
    } cases[] = {{"--database", true}, {"VENDAMO_DATABASE", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        EmptyServerDatabase team(QString::fromLatin1(c.how).remove(u'-').toLower());
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("VENDAMO_DATABASE"));
        QStringList arguments;
        if (c.byOption)
            arguments << QStringLiteral("--database") << team.url();
        else
            environment.insert(QStringLiteral("VENDAMO_DATABASE"), team.url());
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(program, arguments);
        ASSERT_TRUE(run.waitForStarted(TestDeadline::EventMs)) << run.errorString().toStdString();
        // The sign-in window offers the database at once, which sets it up and adds its first user.
        const bool setUp = waitUntil([&] { return team.userCount() == 1; });
        run.kill();
        run.waitForFinished(TestDeadline::EventMs);
        EXPECT_TRUE(setUp) << run.readAllStandardError().toStdString();
    }
}

} // namespace
