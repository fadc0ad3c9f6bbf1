/*
 * Exercises the paged product lists (stock quantities, stock valuation and product summary)
 * against a test catalogue. The tests cover fifty-row paging; the supplier, grouping, search and
 * warehouse filters; CSV export and how its failures are reported; the status line during a load;
 * cancelling and restarting loads; reloading after catalogue changes; and the layout of columns
 * and filter pop-ups. makeStockedProducts creates and saves plain records, then wraps them to set
 * inventory and stock. loadedList opens a list and waits for its first load. Save panels and
 * alerts are answered through the fixture's interaction object, which also records them for the
 * checks.
 */
#include "CatalogueScreensFixture.h"

#include "DLPObjectContext.h"
#include "FileSizeLimit.h"
#include "GWCategory.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "PopUpButton+ZVBR.h"
#include "Screenshots.h"
#include "ZVBRCurrency.h"
#include "LayoutCheck.h"
#include "NSArray+CHCSVAdditions.h"
#include "ZVBRCSVParser.h"
#include "ZVBRListWorker.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductImporter.h"
#include "ZVBRProductService.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
#include "ZVBRWarehouse.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <functional>

namespace {

class ProductListsTest : public CatalogueScreensFixture
{
protected:

    // `count` stocked products "Item 001"… with 1 in stock at the first warehouse.
    QList<std::shared_ptr<ZVBRProductService>> makeStockedProducts(int count, const QString &prefix = QStringLiteral("Item"))
    {
        QList<std::shared_ptr<GWProductService>> records;
        for (int i = 1; i <= count; ++i) {
            auto record = db->context().create<GWProductService>(QStringLiteral("ProductService"));
            record->setName(QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')));
            record->setTypeCode(2);
            records.append(record);
        }
        // The first save stores the new records before they are wrapped; the stock set through the
        // wrappers below needs the second save.
        EXPECT_TRUE(save());
        QList<std::shared_ptr<ZVBRProductService>> products;
        for (const auto &record : records) {
            auto product = wrap(record);
            product->setIsInventoried(true);
            product->setStockForWarehouseID(qint64(1), D("1"));
            products.append(product);
        }
        EXPECT_TRUE(save());
        return products;
    }

    // The spy is made before view(), which starts the first load, so its loadFinished cannot be
    // missed; a timeout fails the test, but the list is still returned.
    template<class T>
    std::shared_ptr<T> loadedList()
    {
        auto list = std::make_shared<T>();
        QSignalSpy finished(list.get(), &ZVBRPagedProductListViewController::loadFinished);
        list->view();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        return list;
    }

    // setCurrentIndex does not emit activated, so the helper emits it as a user's pick would. An
    // ASSERT inside a void helper returns only from the helper, so a missing title skips the
    // selection but does not stop the calling test.
    static void choose(QComboBox *popUp, const QString &title)
    {
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0) << qPrintable(title);
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }

    // Reads each row's name through the list's own cellValue, so the names match what the list
    // computes for that row.
    static QStringList namesOf(const ZVBRProductListRows &rows, const ZVBRPagedProductListViewController &list)
    {
        QStringList names;
        for (const auto &row : rows)
            names.append(list.cellValue(row, QStringLiteral("name")).toString());
        return names;
    }
};

} // namespace

TEST_F(ProductListsTest, PagesHoldFiftyRowsAndStepsStayWithinThePages)
{
    // The cases are cumulative: 0, then 50, 51 and 120 products in all, with only the difference
    // made before each load. 51 rows need a second page holding one row, and 120 rows give pages
    // of 50, 50 and 20. With no products there is still one, empty, page.
    const struct
    {
        int products;
        int pages;
        int lastPageRows;
    } cases[] = {{0, 1, 0}, {50, 1, 50}, {51, 2, 1}, {120, 3, 20}};
    int made = 0;
    for (const auto &c : cases) {
        // A prefix per case keeps each batch's names distinct from the earlier ones.
        makeStockedProducts(c.products - made, QStringLiteral("P%1").arg(c.products));
        made = c.products;
        auto list = loadedList<ZVBRStockQuantityViewController>();
        auto *back = list->view()->findChild<QToolButton *>(QStringLiteral("pageBackButton"));
        auto *forward = list->view()->findChild<QToolButton *>(QStringLiteral("pageForwardButton"));
        EXPECT_EQ(list->pageCount(), c.pages) << c.products;
        // The first page holds at most 50 rows.
        EXPECT_EQ(list->tableData().size(), std::min(c.products, 50)) << c.products;
        // On page 1 the back button is always disabled, and forward is enabled only when there is
        // a further page.
        EXPECT_FALSE(back->isEnabled()) << c.products;
        EXPECT_EQ(forward->isEnabled(), c.pages > 1) << c.products;
        for (int step = 1; step < c.pages + 2; ++step) // one click past the end does nothing
            list->pageControlAction(1);
        // Pages count from 1, so after the surplus clicks the list sits on its last page, numbered
        // c.pages.
        EXPECT_EQ(list->pageIndex(), c.pages) << c.products;
        EXPECT_EQ(list->tableData().size(), c.lastPageRows) << c.products;
        EXPECT_EQ(list->statusText(), QStringLiteral("Showing page %1 of %1").arg(c.pages)) << c.products;
        EXPECT_FALSE(forward->isEnabled()) << c.products;
        EXPECT_EQ(back->isEnabled(), c.pages > 1) << c.products;
        // With 120 products, page 3 starts at the 101st filtered product (index 100), and one step
        // back shows page 2 starting at index 50.
        if (c.products == 120) {
            const auto all = list->filteredProducts();
            EXPECT_EQ(list->tableData().first().productServiceID, all.at(100).productServiceID);
            list->pageControlAction(0);
            EXPECT_EQ(list->tableData().first().productServiceID, all.at(50).productServiceID);
            list->view()->resize(820, 520);
            EXPECT_FALSE(TestSupport::saveScreenshot(list->view(), QStringLiteral("ZVBRStockQuantityViewController")).isEmpty());
        }
        // c.pages + 2 steps back, more than needed, check that paging backwards also stops at page
        // 1.
        for (int step = 0; step < c.pages + 2; ++step)
            list->pageControlAction(0);
        EXPECT_EQ(list->pageIndex(), 1) << c.products;
    }
}

TEST_F(ProductListsTest, FiltersSearchAndWarehouseNarrowTheListAndReturnToPageOne)
{
    auto products = makeStockedProducts(60);
    auto tools = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Tools"), true);
    auto spares = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Spares"), true);
    // products[3] has this supplier and Tools as its grouping. products[4] has the supplier, but
    // its grouping is Spares, with Tools only added to it. products[5] has Tools but not the
    // supplier.
    products[3]->setName(QStringLiteral("Crème Brûlée Torch"));
    products[3]->setSupplierOrgID(db->organization->primaryKey());
    products[3]->setProductGrouping(tools);
    products[4]->setSupplierOrgID(db->organization->primaryKey());
    products[4]->setProductGrouping(spares);
    products[4]->addToProductGroupings(tools); // second grouping: not a match
    products[5]->setProductGrouping(tools);
    products[6]->setIdCode(QStringLiteral("xabcx"));
    // products[3] ends with 1 + 7 = 8 in stock and thresholds of 2 + 5 = 7 across the two
    // warehouses.
    products[3]->setStockForWarehouseID(second->warehouseID().value(), D("7"));
    products[3]->setThresholdQuantity(D("2"), qint64(1));
    products[3]->setThresholdQuantity(D("5"), second->warehouseID().value());
    ASSERT_TRUE(save());

    auto list = loadedList<ZVBRStockQuantityViewController>();
    auto *view = list->view();
    // Moving to page 2 first shows that a filter change goes back to page 1.
    list->pageControlAction(1);
    EXPECT_EQ(list->pageIndex(), 2);
    choose(view->findChild<QComboBox *>(QStringLiteral("supplierPopUp")), db->organization->name());
    EXPECT_EQ(list->pageIndex(), 1);
    // Only products[3] and products[4] have this supplier.
    EXPECT_EQ(list->filteredProducts().size(), 2);
    choose(view->findChild<QComboBox *>(QStringLiteral("groupingPopUp")), QStringLiteral("Tools"));
    // The grouping filter is combined with the supplier filter and matches the primary grouping
    // only, which leaves products[3].
    EXPECT_EQ(namesOf(list->filteredProducts(), *list), QStringList {QStringLiteral("Crème Brûlée Torch")});
    choose(view->findChild<QComboBox *>(QStringLiteral("supplierPopUp")), QStringLiteral("All suppliers"));
    choose(view->findChild<QComboBox *>(QStringLiteral("groupingPopUp")), QStringLiteral("All groupings"));
    // Resetting both pop-ups to their All entries brings every product back.
    EXPECT_EQ(list->filteredProducts().size(), 60);

    auto *search = view->findChild<QLineEdit *>(QStringLiteral("searchField"));
    const struct
    {
        const char *text;
        int matches;
    } searches[] = {{"creme brulee", 1}, {"TORCH", 1}, {"ABC", 1}, {"item 05", 10}, {"", 60}};
    for (const auto &s : searches) {
        search->setText(QString::fromUtf8(s.text));
        // Filtering runs when editing finishes, not on each keystroke, so the signal is emitted
        // after setting the text.
        emit search->editingFinished();
        EXPECT_EQ(list->filteredProducts().size(), s.matches) << s.text;
    }

    // The row is taken from products(), the full loaded set rather than the shown page, so it is
    // found whatever page or filter is current.
    const auto row = [&] {
        for (const auto &r : list->products())
            if (r.productServiceID == products[3]->productServiceID().toLongLong())
                return r;
        return ZVBRProductListRow();
    }();
    const auto text = [&](const char *identifier) {
        return ZVBRProductListTableModel::textOf(list->cellValue(row, QString::fromLatin1(identifier)));
    };
    // With no warehouse chosen, stock and threshold are summed over both warehouses.
    EXPECT_EQ(text("stockQuantity"), "8");
    EXPECT_EQ(text("thresholdQuantity"), "7");
    // cellValue follows the chosen warehouse, so the same row now gives only the second
    // warehouse's stock and threshold.
    choose(view->findChild<QComboBox *>(QStringLiteral("warehousePopUp")), QStringLiteral("Second"));
    EXPECT_EQ(text("stockQuantity"), "7");
    EXPECT_EQ(text("thresholdQuantity"), "5");
    // The export carries the total threshold.
    EXPECT_EQ(ZVBRProductListTableModel::textOf(list->exportValue(row, QStringLiteral("thresholdQuantity"))), "7");
}

TEST_F(ProductListsTest, ExportWritesEveryFilteredRowQuotedAndReportsAFileItCannotWrite)
{
    auto products = makeStockedProducts(55);
    // A name with a comma, a name already wrapped in quotes, and a name with a lone inch mark
    // cover each quoting case.
    products[0]->setName(QStringLiteral("Bolt, hex"));
    products[1]->setName(QStringLiteral("\"Quoted, already\""));
    products[2]->setName(QStringLiteral("12\" ruler"));
    ASSERT_TRUE(save());
    auto list = loadedList<ZVBRStockQuantityViewController>();
    // Toggling the unit column off keeps it out of the export header checked below.
    list->toggleColumn(list->tableModel()->columnWithIdentifier(QStringLiteral("sellingUnit")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.csv"));
    // The save panel's answer is set before the export runs; the panel's question is recorded,
    // which is how its suggested name is checked.
    interaction->saveAs(path);
    list->exportToCSVAction();
    ASSERT_EQ(interaction->questions().size(), 1);
    EXPECT_EQ(interaction->questions().at(0).savePanel.suggestedName, "export.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Splitting on line feeds leaves an empty last element, hence the extra 1. The 55 rows span
    // two pages of 50, so the export is not limited to the page shown.
    ASSERT_EQ(lines.size(), 1 + 55 + 1); // header, every page, the final line feed
    // Every line ends with a comma before its line feed.
    EXPECT_EQ(lines.at(0), "Product Code,Name,In Stock,Reorder Threshold,");
    // Product codes are empty, so each line starts with a comma; each product has 1 in stock and a
    // threshold of 0.
    EXPECT_TRUE(lines.contains(",\"Bolt, hex\",1,0,")) << qPrintable(lines.join('|'));
    // Inner quotes are doubled, so a reader gets the name back as it was.
    EXPECT_TRUE(lines.contains(",\"\"\"Quoted, already\"\"\",1,0,"));
    EXPECT_TRUE(lines.contains(",\"12\"\" ruler\",1,0,"));

    // A folder where the file should be: reported, and the old file is not touched.
    interaction->saveAs(dir.path());
    interaction->acknowledge();
    list->exportToCSVAction();
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().at(0).alert.messageText, "The export could not be written.");
}

// An export whose last write failed (a full disk, a file-size limit) used to report success
// and leave its first 4 KiB, 253 rows, in place of the file that was there.
TEST_F(ProductListsTest, AnExportThatCannotBeWrittenWholeIsReportedAndLeavesTheOldFile)
{
    // A small, valid export placed at the path first, so the test can see it is still there byte
    // for byte after the failed write.
    const QByteArray old("Product Code,Name,In Stock,Reorder Threshold,\n,Old,1,0,\n");
    int made = 0;
    // 300 and then 600 products give exports past the 4096-byte limit; the second round adds 300
    // to those already made.
    for (const int products : {300, 600}) {
        SCOPED_TRACE(products);
        makeStockedProducts(products - made, QStringLiteral("Item%1").arg(products));
        made = products;
        auto list = loadedList<ZVBRStockQuantityViewController>();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stock.csv"));
        ASSERT_TRUE(TestSupport::placeFile(path, old));
        interaction->saveAs(path);
        interaction->acknowledge();
        // The alert count is taken before the export because alerts accumulate across the two
        // rounds.
        const auto alerts = interaction->alerts().size();
        {
            // The limit object lives only in this block, so the file reads after it run once it
            // has been destroyed.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            list->exportToCSVAction();
        }
        ASSERT_EQ(interaction->alerts().size(), alerts + 1);
        EXPECT_EQ(interaction->alerts().last().alert.messageText, "The export could not be written.");
        EXPECT_EQ(TestSupport::fileBytes(path), old);
    }
}

// Loads started while one runs (currency changes) never mix: only the newest one's rows end
// up in the list, once each; the status says the old one is being stopped.
TEST_F(ProductListsTest, ALoadStartedDuringALoadReplacesItWithoutMixingRows)
{
    makeStockedProducts(300);
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    usd->setActive(true);
    // USD with a rate gives the currency pop-up a second entry, asserted below to differ from the
    // primary currency.
    ASSERT_TRUE(usd->setRate(D("0.5")));
    ASSERT_TRUE(usd->saveChanges());
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    ASSERT_NE(primary, "USD");
    auto list = std::make_shared<ZVBRProductSummaryViewController>();
    QSignalSpy finished(list.get(), &ZVBRPagedProductListViewController::loadFinished);
    QSignalSpy statuses(list.get(), &ZVBRPagedProductListViewController::statusChanged);
    // view() starts the first load, and both choices follow before it ends. Each choice starts a
    // new load and cancels the running one, so two Cancelling statuses and a single loadFinished
    // are expected.
    list->view();
    auto *currency = list->view()->findChild<QComboBox *>(QStringLiteral("currencyPopUp"));
    choose(currency, QStringLiteral("USD"));
    choose(currency, primary);
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(list->products().size(), 302); // the sample product and service too
    // 302 rows at 50 per page make six full pages and a seventh holding two.
    EXPECT_EQ(list->pageCount(), 7);
    // Counting distinct IDs catches rows delivered twice or left behind by a cancelled load.
    QSet<qint64> ids;
    for (const auto &row : list->products())
        ids.insert(row.productServiceID);
    EXPECT_EQ(ids.size(), 302);
    QStringList seen;
    for (const auto &arguments : statuses)
        seen.append(arguments.at(0).toString());
    EXPECT_EQ(seen.count(QStringLiteral("Cancelling...")), 2) << qPrintable(seen.join('|'));
    EXPECT_EQ(seen.last(), "Showing page 1 of 7");
}

// Each step of a load shows in the status line, in order, ending on the page shown.
TEST_F(ProductListsTest, TheStatusLineFollowsEachStepOfALoad)
{
    makeStockedProducts(3);
    const QStringList start = {"Refreshing data...", "Obtaining settings...", "Obtaining products..."};
    const QStringList end = {"Filtering products...", "Loading table data...", "Showing page 1 of 1"};
    // Attaching both spies before view() catches the first status of the load.
    const auto statusesOf = [&](auto list) {
        QSignalSpy finished(list.get(), &ZVBRPagedProductListViewController::loadFinished);
        QSignalSpy statuses(list.get(), &ZVBRPagedProductListViewController::statusChanged);
        list->view();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        QStringList seen;
        for (const auto &arguments : statuses)
            seen.append(arguments.at(0).toString());
        // Repeats of the page-building steps while batches arrive are not counted.
        seen.removeDuplicates();
        return seen;
    };
    const QStringList quantitySteps {"Obtaining product data...", "Determining stocked products...",
                                     "Obtaining stock quantities..."};
    EXPECT_EQ(statusesOf(std::make_shared<ZVBRStockQuantityViewController>()), start + quantitySteps + end);
    const QStringList valuationSteps {"Obtaining product data...", "Determining stocked products...",
                                      "Calculating buy prices in native currency...", "Obtaining stock quantities..."};
    EXPECT_EQ(statusesOf(std::make_shared<ZVBRStockValuationViewController>()), start + valuationSteps + end);
    auto summary = std::make_shared<ZVBRProductSummaryViewController>();
    // This spy is made outside statusesOf and keeps the repeats that statusesOf removes. Its
    // fourth status, index 3, is Obtaining products... said again right after the first three.
    QSignalSpy all(summary.get(), &ZVBRPagedProductListViewController::statusChanged);
    const QStringList summarySteps {"Calculating sale prices..."};
    EXPECT_EQ(statusesOf(summary), start + summarySteps + end);
    EXPECT_EQ(all.at(3).at(0).toString(), "Obtaining products...") << "said a second time on the first load";

    // Filtering, paging and a warehouse change show their own steps.
    auto list = loadedList<ZVBRStockQuantityViewController>();
    QSignalSpy statuses(list.get(), &ZVBRPagedProductListViewController::statusChanged);
    choose(list->view()->findChild<QComboBox *>(QStringLiteral("groupingPopUp")), QStringLiteral("All groupings"));
    choose(list->view()->findChild<QComboBox *>(QStringLiteral("warehousePopUp")), QStringLiteral("Second"));
    QStringList seen;
    for (const auto &arguments : statuses)
        seen.append(arguments.at(0).toString());
    EXPECT_EQ(seen, (QStringList {"Filtering products...", "Loading table data...", "Showing page 1 of 1",
                                  "Obtaining stock quantities...", "Loading table data...", "Showing page 1 of 1"}));
}

// The catalogue is read in steps; each step announces its stages as it reaches them, so the
// status line says what is being read now, and a step's rows follow its own announcements.
TEST_F(ProductListsTest, EachStepsStatusIsPostedAsThatStepRuns)
{
    makeStockedProducts(200); // more than the first, small step of the reading
    // Never set, so the reading runs to its end.
    const std::atomic<bool> cancelled {false};
    QStringList events;
    // The callback gets either a status text or a payload of rows. Strings are kept as they are,
    // and anything else is written as (rows). Immediate repeats are dropped, so a step's several
    // row payloads count once.
    ZVBRListWorker::Run run {db->context(), cancelled, [&events](const QVariant &payload, bool) {
                                 const QString event
                                     = payload.metaType() == QMetaType::fromType<QString>()
                                     ? payload.toString()
                                     : QStringLiteral("(rows)");
                                 if (events.isEmpty() || events.last() != event)
                                     events.append(event);
                             }};
    // read runs within this call, so the events are complete once it returns.
    ZVBRProductListLoader::read(run, {ZVBRProductListLoader::Kind::StockQuantity, {}, {}});
    const QStringList step {"Obtaining product data...", "Determining stocked products...",
                            "Obtaining stock quantities...", "(rows)"};
    // 200 products take two reading steps, each announcing its three stages before its rows.
    EXPECT_EQ(events, QStringList({"Obtaining settings...", "Obtaining products..."}) + step + step)
        << qPrintable(events.join('|'));
}

// A supplier, grouping or search chosen while the catalogue is still being read stops that
// reading and starts it again once it has ended, the status saying "Cancelling..." meanwhile;
// what the stopped one still sends never shows.
TEST_F(ProductListsTest, AFilterChosenDuringALoadSaysCancellingUntilItStopsThenRestartsIt)
{
    auto products = makeStockedProducts(300);
    auto tools = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Tools"), true);
    // products[10] is Item 011 and products[20] is Item 021, so each filter case has exactly one
    // match.
    products[10]->setSupplierOrgID(db->organization->primaryKey());
    products[20]->setProductGrouping(tools);
    ASSERT_TRUE(save());
    const struct
    {
        const char *name;
        std::function<void(QWidget *)> change;
        QStringList matches;
    } cases[] = {
        {"supplier",
         [this](QWidget *view) {
             choose(view->findChild<QComboBox *>(QStringLiteral("supplierPopUp")),
                    db->organization->name());
         },
         {"Item 011"}},
        {"grouping",
         [](QWidget *view) {
             choose(view->findChild<QComboBox *>(QStringLiteral("groupingPopUp")),
                    QStringLiteral("Tools"));
         },
         {"Item 021"}},
        {"search",
         [](QWidget *view) {
             auto *search = view->findChild<QLineEdit *>(QStringLiteral("searchField"));
             search->setText(QStringLiteral("item 031"));
             emit search->editingFinished();
         },
         {"Item 031"}},
    };
    for (const auto &c : cases) {
        auto list = std::make_shared<ZVBRStockQuantityViewController>();
        QSignalSpy finished(list.get(), &ZVBRPagedProductListViewController::loadFinished);
        QSignalSpy statuses(list.get(), &ZVBRPagedProductListViewController::statusChanged);
        QWidget *view = list->view();
        // The load started by view() is still running, so the change below arrives during it.
        ASSERT_TRUE(list->isLoading()) << c.name;
        c.change(view);
        // The status changes at once, before the old load has stopped.
        EXPECT_EQ(list->statusText(), "Cancelling...") << c.name << ": shown while the old load stops";
        ASSERT_TRUE(finished.wait(TestDeadline::EventMs)) << c.name;
        // Events still queued from the stopped load are delivered here, so anything they would add
        // to the list shows in the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.size(), 1) << c.name;
        QStringList seen;
        for (const auto &arguments : statuses)
            seen.append(arguments.at(0).toString());
        EXPECT_EQ(seen.count(QStringLiteral("Cancelling...")), 1)
            << c.name << ": " << qPrintable(seen.join('|'));
        EXPECT_EQ(seen.last(), "Showing page 1 of 1") << c.name;
        EXPECT_EQ(namesOf(list->filteredProducts(), *list), c.matches) << c.name;
        QSet<qint64> ids;
        for (const auto &row : list->products())
            ids.insert(row.productServiceID);
        EXPECT_EQ(ids.size(), list->products().size()) << c.name << ": every product once";
        // All 300 stocked products must be present, each counted once by its ID.
        EXPECT_GE(ids.size(), 300) << c.name;
    }
}

// Ending the search filters again and goes back to page 1, also with the text unchanged.
TEST_F(ProductListsTest, EndingASearchFiltersAgainAndShowsPageOneEvenWithTheSameText)
{
    makeStockedProducts(120);
    auto list = loadedList<ZVBRStockQuantityViewController>();
    auto *search = list->view()->findChild<QLineEdit *>(QStringLiteral("searchField"));
    // The same text twice: the second editingFinished leaves the text unchanged, yet it must still
    // filter and return to page 1.
    for (const char *text : {"item", "item"}) {
        SCOPED_TRACE(text);
        list->pageControlAction(1);
        ASSERT_EQ(list->pageIndex(), 2);
        QSignalSpy statuses(list.get(), &ZVBRPagedProductListViewController::statusChanged);
        search->setText(QString::fromLatin1(text));
        emit search->editingFinished();
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(statuses.first().at(0).toString(), "Filtering products...");
        EXPECT_EQ(list->pageIndex(), 1);
        // 120 matching products give three pages.
        EXPECT_EQ(list->statusText(), "Showing page 1 of 3");
    }
}

// The export of a list still loading writes every product the filters keep, not only those
// read so far.
TEST_F(ProductListsTest, AnExportWhileTheListLoadsWritesEveryRow)
{
    makeStockedProducts(600);
    auto list = std::make_shared<ZVBRStockQuantityViewController>();
    QSignalSpy finished(list.get(), &ZVBRPagedProductListViewController::loadFinished);
    list->view();
    // Right after view(), the load of 600 products is still running when the export starts.
    ASSERT_TRUE(list->isLoading());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.csv"));
    interaction->saveAs(path);
    list->exportToCSVAction();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + 600 + 1); // header, every product, the final line feed
    // Item 600 is the last name made, so finding it once shows the export covered the whole
    // catalogue rather than the rows loaded so far.
    EXPECT_EQ(lines.filter(QStringLiteral(",Item 600,")).size(), 1) << "the last product read";
    EXPECT_TRUE(interaction->alerts().isEmpty());
    // The list's own load goes on to its end.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(list->products().size(), 600);
}

// Products imported, made or removed elsewhere show in (or leave) a list already loaded: it
// reads the catalogue again.
TEST_F(ProductListsTest, AListReadsTheCatalogueAgainAfterAnImportOrAChangeElsewhere)
{
    makeStockedProducts(3);
    auto list = loadedList<ZVBRProductSummaryViewController>();
    const int before = list->products().size();
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        std::function<void()> change;
        int difference;
    } cases[] = {
        {"import",
         [&] {
             const QString path = dir.filePath(QStringLiteral("products.csv"));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // A header line and three names; the first line becomes the record keys.
             file.write("Name\nImported one\nImported two\nImported three\n");
             file.close();
             const auto read = zvbrReadContentsOfDelimitedURL(
                 QUrl::fromLocalFile(path), ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields, u',');
             ZVBRProductImporter importer;
             importer.setSourceKeys({QStringLiteral("Name")});
             // Source column 0, the Name key, is mapped to the product's name attribute.
             ASSERT_TRUE(importer.setMappingValue(0, QStringLiteral("attributeIndex"),
                                                  ZVBRProductImporter::indexOfAttributeKey(QStringLiteral("name"))));
             importer.setCreatesNewProducts(true);
             const auto result = importer.importAll(read.records);
             ASSERT_EQ(result.created, 3);
         },
         3},
        {"new product", [] { ASSERT_TRUE(ZVBRProductService::newProductService()); }, 1},
        {"removed product",
         [&] {
             auto product = ZVBRProductService::initWithProductServiceID(list->products().first().productServiceID);
             ASSERT_TRUE(product);
             ASSERT_TRUE(product->deleteProductService());
         },
         -1},
    };
    // Counts accumulate, so each case's difference is added on top of the previous cases.
    int expected = before;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The spy is attached before the change, so the reload the change triggers is caught.
        QSignalSpy finished(list.get(), &ZVBRPagedProductListViewController::loadFinished);
        c.change();
        expected += c.difference;
        ASSERT_TRUE(finished.wait(120000));
        EXPECT_EQ(list->products().size(), expected);
        EXPECT_EQ(list->statusText(), "Showing page 1 of 1");
    }
    list->view()->resize(820, 520);
    EXPECT_FALSE(TestSupport::saveScreenshot(list->view(), QStringLiteral("ZVBRProductSummaryViewController-after-import")).isEmpty());
}

// The rows are read once; Refresh and the closing of a product's editor show the current
// page as it is stored now, without leaving the page.
TEST_F(ProductListsTest, RefreshAndAClosingEditorShowThePageAsStored)
{
    auto products = makeStockedProducts(60);
    auto list = loadedList<ZVBRProductSummaryViewController>();
    // The editor and Refresh checks below both start from page 2.
    list->pageControlAction(1);
    ASSERT_EQ(list->pageIndex(), 2);
    const int nameColumn = list->tableModel()->columnWithIdentifier(QStringLiteral("name"));
    const auto shownNames = [&] {
        QStringList names;
        for (int row = 0; row < list->tableModel()->rowCount(); ++row)
            names.append(list->tableModel()->index(row, nameColumn).data().toString());
        return names;
    };
    const auto rowOf = [&](const std::shared_ptr<ZVBRProductService> &product) {
        for (int row = 0; row < list->tableData().size(); ++row)
            if (list->tableData().at(row).productServiceID == product->productServiceID().toLongLong())
                return row;
        return -1;
    };

    // The editor (here a stand-in) renames the product and closes.
    ZVBRProductService::setEditorPresenter([this](const std::shared_ptr<ZVBRProductService> &product, const QString &,
                                                  const std::function<void(qint64)> &completion) {
        product->setName(QStringLiteral("Renamed in the editor"));
        ASSERT_TRUE(save());
        completion(1);
    });
    // The ASSERT below stops the test if products[55] is not on the page shown.
    const int row = rowOf(products[55]);
    ASSERT_GE(row, 0);
    list->tableView()->selectionModel()->setCurrentIndex(list->tableModel()->index(row, nameColumn),
                                                         QItemSelectionModel::ClearAndSelect);
    list->doubleClick();
    // An empty function clears the presenter set above.
    ZVBRProductService::setEditorPresenter({});
    EXPECT_EQ(shownNames().value(row), "Renamed in the editor") << qPrintable(shownNames().join('|'));
    EXPECT_EQ(list->pageIndex(), 2);

    // Changed elsewhere: Refresh shows it, on the same page.
    products[56]->setName(QStringLiteral("Renamed elsewhere"));
    // A buy price of 10 with a 50 % markup makes the refreshed row's converted sale price 10 × 1.5
    // = 15.
    products[56]->setSalesMarkupPercentage(D("50"));
    products[56]->setBuyPrice(D("10"));
    ASSERT_TRUE(save());
    list->refreshButtonAction();
    EXPECT_EQ(list->pageIndex(), 2);
    EXPECT_EQ(shownNames().value(rowOf(products[56])), "Renamed elsewhere");
    EXPECT_EQ(list->statusText(), "Showing page 2 of 2");
    EXPECT_EQ(*list->tableData().at(rowOf(products[56])).convertedSalePrice, D("15"));
}

TEST_F(ProductListsTest, ValuationListsStockedProductsWithStockAtRoundedValue)
{
    auto products = makeStockedProducts(3);
    // Stock of 1.5 at 0.99 is worth 1.485, shown as 1.49. products[1] has no stock anywhere, and
    // products[2] has 2 only at the second warehouse.
    products[0]->setStockForWarehouseID(qint64(1), D("1.5"));
    products[0]->setBuyPrice(D("0.99"));
    products[1]->setStockForWarehouseID(qint64(1), D("0"));
    products[2]->setStockForWarehouseID(second->warehouseID().value(), D("2"));
    products[2]->setStockForWarehouseID(qint64(1), D("0"));
    products[2]->setBuyPrice(D("3"));
    ASSERT_TRUE(save());
    auto list = loadedList<ZVBRStockValuationViewController>();
    ASSERT_EQ(list->products().size(), 2); // the product without stock is left out
    const auto &first = list->products().at(0);
    EXPECT_EQ(ZVBRProductListTableModel::textOf(list->cellValue(first, QStringLiteral("stockValue"))), "1.49");
    // With the default warehouse chosen, products[2] stays listed, but its quantity and value
    // there are both 0.
    choose(list->view()->findChild<QComboBox *>(QStringLiteral("warehousePopUp")),
           ZVBRWarehouse::defaultWarehouse()->name());
    const auto &other = list->products().at(1);
    EXPECT_EQ(ZVBRProductListTableModel::textOf(list->cellValue(other, QStringLiteral("stockQuantity"))), "0");
    EXPECT_EQ(ZVBRProductListTableModel::textOf(list->cellValue(other, QStringLiteral("stockValue"))), "0");
    list->view()->resize(820, 400);
    EXPECT_FALSE(TestSupport::saveScreenshot(list->view(), QStringLiteral("ZVBRStockValuationViewController")).isEmpty());
}

TEST_F(ProductListsTest, SummaryListsTheWholeCatalogueWithSalePrices)
{
    auto products = makeStockedProducts(2);
    products[0]->setBuyPrice(D("10"));
    // A 50 % markup on a buy price of 10 gives the sale price of 15 checked below.
    products[0]->setSalesMarkupPercentage(D("50"));
    ASSERT_TRUE(save());
    auto list = loadedList<ZVBRProductSummaryViewController>();
    EXPECT_EQ(list->products().size(), 4); // the sample product and service too
    EXPECT_GE(list->tableModel()->columnWithIdentifier(QStringLiteral("buyPriceString")), 0);
    bool found = false;
    for (const auto &row : list->products()) {
        if (row.productServiceID == products[0]->productServiceID().toLongLong()) {
            found = true;
            EXPECT_EQ(ZVBRProductListTableModel::textOf(list->cellValue(row, QStringLiteral("convertedSalePrice"))), "15");
        }
    }
    EXPECT_TRUE(found);
    list->view()->resize(900, 400);
    EXPECT_FALSE(TestSupport::saveScreenshot(list->view(), QStringLiteral("ZVBRProductSummaryViewController")).isEmpty());
}

// Sale prices show in the list's currency at the unit-price places, the markup as the editors
// show a percentage (at most two decimals).
TEST_F(ProductListsTest, SummaryFiguresAreFormattedAsTheEditorsShowThem)
{
    auto products = makeStockedProducts(3);
    products[0]->setBuyPrice(D("9"));
    products[0]->setSalePrice(D("17"));
    products[1]->setBuyPrice(D("10"));
    products[1]->setSalesMarkupPercentage(D("25"));
    products[2]->setSalePrice(D("60"));
    ASSERT_TRUE(save());
    auto list = loadedList<ZVBRProductSummaryViewController>();
    const QString code = list->currencyCode();
    const auto price = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(code);
    const int markupColumn = list->tableModel()->columnWithIdentifier(QStringLiteral("salesMarkupPercentage"));
    const int priceColumn = list->tableModel()->columnWithIdentifier(QStringLiteral("convertedSalePrice"));
    const auto shown = [&](const std::shared_ptr<ZVBRProductService> &product, int column) {
        for (int row = 0; row < list->tableData().size(); ++row)
            if (list->tableData().at(row).productServiceID == product->productServiceID().toLongLong())
                return list->tableModel()->index(row, column).data().toString();
        return QStringLiteral("(not listed)");
    };
    const struct
    {
        int product;
        const char *markup;
        const char *salePrice;
    } cases[] = {{0, "88.89 %", "17"}, {1, "25 %", "12.5"}, {2, "", "60"}};
    for (const auto &c : cases) {
        const QString salePrice = shown(products[c.product], priceColumn);
        EXPECT_EQ(shown(products[c.product], markupColumn), QString::fromLatin1(c.markup)) << c.product;
        // The expected price comes from the unit-price formatter for the list's currency, the one
        // the editors use.
        EXPECT_EQ(salePrice, price.stringFromNumber(D(c.salePrice))) << c.product;
        // Either decimal separator is accepted, so the check holds in any locale; it shows the
        // price keeps at least two decimal places.
        EXPECT_TRUE(salePrice.contains(QStringLiteral(".50")) || salePrice.contains(QStringLiteral(",50"))
                    || salePrice.contains(QStringLiteral(".00")) || salePrice.contains(QStringLiteral(",00")))
            << qPrintable(salePrice);
        EXPECT_NE(salePrice, QString::fromLatin1(c.salePrice)) << "with the currency";
    }
}

// The column menu keeps the columns within the list's width: hiding one lets the last column
// take up the room, showing one shares the width out among the visible columns.
TEST_F(ProductListsTest, HidingAndShowingColumnsKeepsThemWithinTheWidth)
{
    makeStockedProducts(3);
    auto list = loadedList<ZVBRStockValuationViewController>();
    // The view is shown so the header and viewport have real widths.
    list->view()->resize(560, 400);
    list->view()->show();
    QTableView *table = list->view()->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_NE(table, nullptr);
    QHeaderView *header = table->horizontalHeader();
    const auto visibleCount = [&] { return header->count() - header->hiddenSectionCount(); };
    const int name = list->tableModel()->columnWithIdentifier(QStringLiteral("name"));
    ASSERT_GE(name, 0);
    // Narrow sections of 60 pixels each leave spare room, which the last visible column must take
    // once a column is hidden.
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, 60);
    list->toggleColumn(name);
    EXPECT_TRUE(header->isSectionHidden(name));
    EXPECT_EQ(header->length(), table->viewport()->width()) << "the last column fills the width";

    // Wide columns, as after the user dragged them.
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, 200);
    // Sections of 200 pixels overflow the 560-pixel view, which showing the column again must
    // undo.
    ASSERT_GT(header->length(), table->viewport()->width());
    list->toggleColumn(name);
    EXPECT_FALSE(header->isSectionHidden(name));
    EXPECT_EQ(header->length(), table->viewport()->width()) << "every column fits";
    for (int column = 0; column < header->count(); ++column)
        EXPECT_GE(header->sectionSize(column), header->minimumSectionSize()) << column;
    EXPECT_EQ(visibleCount(), header->count());
}

// The filter pop-ups take the width their items need where there is room, and keep their
// place in the filter bar at the list's smallest size, whenever their items are filled.
TEST_F(ProductListsTest, FilterPopUpsKeepTheirPlaceAtTheSmallestSize)
{
    makeStockedProducts(3);
    // A long supplier name gives the supplier pop-up a wide size hint.
    db->organization->setName(QStringLiteral("Northwind Timber & Hardware Supplies Ltd"));
    ASSERT_TRUE(save());
    const std::function<std::shared_ptr<ZVBRPagedProductListViewController>()> lists[] = {
        [this] { return loadedList<ZVBRStockQuantityViewController>(); },
        [this] { return loadedList<ZVBRStockValuationViewController>(); },
        [this] { return loadedList<ZVBRProductSummaryViewController>(); },
    };
    for (const auto &make : lists) {
        auto list = make();
        const QString name = QString::fromLatin1(list->metaObject()->className());
        EXPECT_EQ(problemsOnceThePopUpsAreFilledAtTheSmallestSize(list->view()), QStringList()) << qPrintable(name);
        // At 1100 pixels there is room for that hint, so the pop-up must not be narrower than it.
        list->view()->resize(1100, 500);
        QCoreApplication::processEvents();
        auto *suppliers = list->view()->findChild<QComboBox *>(QStringLiteral("supplierPopUp"));
        EXPECT_GE(suppliers->width(), suppliers->sizeHint().width())
            << qPrintable(name) << ": the supplier's name is cut where there is room for it";
        EXPECT_EQ(TestSupport::tabOrderProblems(list->view()), QStringList()) << qPrintable(name);
    }
}
