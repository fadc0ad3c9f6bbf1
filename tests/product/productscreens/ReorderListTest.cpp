/*
 * Tests the reorder list. It covers the arithmetic of ZVBRReorderRow, the background loads of
 * ZVBRProductReorderingViewController with its warehouse and supplier pop-ups, and batched reads
 * of large catalogues kept in catalogue name order. It also covers supplier orders made from
 * selected rows, including while the database refuses writes. The fixture's helpers save stocked
 * products and open a list whose document presenter records each created document instead of
 * showing it. They also choose a pop-up entry and wait for the reload that choice starts.
 */
#include "CatalogueScreensFixture.h"
#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "RefusingStore.h"
#include "Screenshots.h"
#include "ZVBRDocument.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductListLoader.h"
#include "ZVBRProductReorderingViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRReorderRow.h"
#include "ZVBRWarehouse.h"
#include "TestDeadline.h"
#include "SampleInAFile.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

class ReorderListTest : public CatalogueScreensFixture
{
protected:

    // The product is saved at once. A failed save is recorded, but the product is still returned.
    // The warehouse defaults to ID 1.
    std::shared_ptr<ZVBRProductService> stocked(const QString &name, const char *stock, const char *threshold,
                                                qint64 warehouse = 1)
    {
        auto product = makeProduct(name);
        product->setIsInventoried(true);
        product->setStockForWarehouseID(warehouse, D(stock));
        product->setThresholdQuantity(D(threshold), warehouse);
        EXPECT_TRUE(save());
        return product;
    }

    std::shared_ptr<ZVBRProductReorderingViewController> loaded()
    {
        auto list = std::make_shared<ZVBRProductReorderingViewController>();
        // The presenter stores the document and calls done immediately, so no document window
        // opens and the list carries on.
        list->setDocumentPresenter([this](const std::shared_ptr<ZVBRDocument> &document, std::function<void()> done) {
            documents.append(document);
            done();
        });
        // Waits up to the event deadline for the first load. A timeout is recorded, but the list
        // is still returned.
        QSignalSpy finished(list.get(), &ZVBRProductReorderingViewController::loadFinished);
        list->view();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        return list;
    }

    void choose(ZVBRProductReorderingViewController &list, const char *popUpName, const QString &title)
    {
        auto *popUp = list.view()->findChild<QComboBox *>(QString::fromLatin1(popUpName));
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        QSignalSpy finished(&list, &ZVBRProductReorderingViewController::loadFinished);
        emit popUp->activated(index);
        // Choosing a filter empties the table synchronously, before the new rows arrive.
        EXPECT_TRUE(list.tableData().isEmpty()) << "emptied at once";
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
    }

    // Every document handed to the presenter, in the order the documents were made.
    QList<std::shared_ptr<ZVBRDocument>> documents;
};

} // namespace

TEST_F(ReorderListTest, ThresholdAboveNetStockGivesTheBuyingUnitsToOrder)
{
    // The cases bear out these rules. Net is onHand + onOrder − pending, and required is threshold
    // − net. requiredBuying is required ÷ conversion, rounded up, and suggested is the larger of
    // requiredBuying and reorder. In the first case net is 4 + 2 − 3 = 3 and required is 10 − 3 =
    // 7. Then 7 ÷ 6 rounds up to 2, and reorder 5 beats 2.
    const struct
    {
        const char *onHand, *onOrder, *pending, *threshold, *conversion, *reorder;
        const char *required, *requiredBuying, *suggested; // nullptr: not listed
    } cases[] = {
        {"4", "2", "3", "10", "6", "5", "7", "2", "5"},
        {"4", "2", "3", "10", "6", "1", "7", "2", "2"},
        {"4", "2", "3", "3", "1", "1", nullptr, nullptr, nullptr}, // threshold equal to net
        {"0", "0", "5", "2", "1", "1", "7", "7", "7"},             // net below zero
        {"1", "0", "0", "2.5", "1", "1", "1.5", "2", "2"},
    };
    for (const auto &c : cases) {
        const auto row = ZVBRReorderRow::make(D(c.onHand), D(c.onOrder), D(c.pending), D(c.threshold),
                                              D(c.conversion), D(c.reorder));
        // A row exists only when the threshold exceeds net. The threshold identifies the failing
        // case.
        ASSERT_EQ(row.has_value(), c.required != nullptr) << c.threshold;
        if (!row)
            continue;
        EXPECT_EQ(row->requiredQuantity, D(c.required)) << c.threshold;
        EXPECT_EQ(row->requiredBuyingUnits, D(c.requiredBuying)) << c.threshold;
        EXPECT_EQ(row->suggestedBuyingUnits, D(c.suggested)) << c.threshold;
    }
}

TEST_F(ReorderListTest, ListsProductsBelowThresholdPerWarehouseAndOrdersTheChosenRows)
{
    // Low and Supplied are short in warehouse 1 and Fine is not. Elsewhere is short only in the
    // second warehouse.
    auto low = stocked(QStringLiteral("Low"), "1", "5");
    auto fine = stocked(QStringLiteral("Fine"), "9", "5");
    auto elsewhere = stocked(QStringLiteral("Elsewhere"), "0", "3", second->warehouseID().value());
    auto supplied = stocked(QStringLiteral("Supplied"), "0", "2");
    supplied->setSupplierOrg(db->organization);
    // Supplied needs 2 units at a conversion of 4, which is one buying unit. Its order line is
    // expected to carry 4 units.
    supplied->setUnitConversionValue(D("4"));
    ASSERT_TRUE(save());

    auto list = loaded();
    QStringList names;
    for (const auto &row : list->tableData())
        names.append(row.name);
    // The first load covers all warehouses, in name order, and leaves Fine out.
    EXPECT_EQ(names, (QStringList {"Elsewhere", "Low", "Supplied"}));
    list->view()->resize(900, 360);
    EXPECT_FALSE(TestSupport::saveScreenshot(list->view(), QStringLiteral("ZVBRProductReorderingViewController")).isEmpty());

    // With no row selected, the action creates no document.
    list->tableView()->clearSelection();
    list->createSupplierOrderAction();
    EXPECT_TRUE(documents.isEmpty()) << "nothing selected, nothing made";

    choose(*list, "warehousePopUp", QStringLiteral("Second"));
    ASSERT_EQ(list->tableData().size(), 1);
    EXPECT_EQ(list->tableData().at(0).name, "Elsewhere");
    EXPECT_EQ(list->tableData().at(0).thresholdQuantity, D("3"));
    // The filter goes back to the default warehouse before the supplier is chosen, leaving only
    // Supplied.
    choose(*list, "warehousePopUp", ZVBRWarehouse::defaultWarehouse()->name());
    choose(*list, "supplierPopUp", db->organization->name());
    ASSERT_EQ(list->tableData().size(), 1);
    list->tableView()->selectRow(0);
    list->createSupplierOrderAction();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.at(0)->primaryContact(), db->organization);
    // The order takes the ID of the warehouse chosen in the filter, which is 1.
    EXPECT_EQ(documents.at(0)->warehouseID().toLongLong(), 1);
    EXPECT_EQ(documents.at(0)->lineItems().value(0)->units(), D("4")) << "never below the unit conversion value";

    // The rows of every supplier onto one order, with no supplier as none is chosen; once
    // ordered, the products are no longer short.
    choose(*list, "supplierPopUp", QStringLiteral("All suppliers"));
    choose(*list, "warehousePopUp", QStringLiteral("All warehouses"));
    ASSERT_EQ(list->tableData().size(), 2);
    list->tableView()->selectAll();
    // The spy is made before the action because the test expects making the order to start a
    // reload.
    QSignalSpy refreshed(list.get(), &ZVBRProductReorderingViewController::loadFinished);
    list->createSupplierOrderAction();
    ASSERT_EQ(documents.size(), 2);
    EXPECT_TRUE(documents.at(1)->isSupplierOrder());
    // Three short products, less Supplied now on order, leave Low and Elsewhere. Both go onto the
    // same order.
    EXPECT_EQ(documents.at(1)->lineItems().size(), 2);
    ASSERT_TRUE(refreshed.wait(TestDeadline::EventMs));
    EXPECT_TRUE(list->tableData().isEmpty());
}

TEST_F(ReorderListTest, AFilterChosenWhileLoadingReplacesTheLoadAndAClosedListGetsNothing)
{
    stocked(QStringLiteral("Low"), "1", "5");
    stocked(QStringLiteral("Elsewhere"), "0", "3", second->warehouseID().value());

    // The first load (all warehouses) is still on its way when a warehouse is chosen: only
    // the second load's rows ever reach the table, and the list finishes loading once.
    auto list = std::make_shared<ZVBRProductReorderingViewController>();
    QSignalSpy finished(list.get(), &ZVBRProductReorderingViewController::loadFinished);
    list->view();
    // view() starts the load in the background. isLoading shows it has not finished yet.
    ASSERT_TRUE(list->isLoading());
    auto *popUp = list->view()->findChild<QComboBox *>(QStringLiteral("warehousePopUp"));
    const int index = popUp->findText(QStringLiteral("Second"));
    ASSERT_GE(index, 0);
    popUp->setCurrentIndex(index);
    // Choosing while the first load runs replaces that load, so the wait below sees the second
    // load's finish.
    emit popUp->activated(index);
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    QStringList names;
    for (const auto &row : list->tableData())
        names.append(row.name);
    EXPECT_EQ(names, QStringList {"Elsewhere"}) << "the rows of the chosen warehouse alone";
    // Another load of the same filter: what the replaced one might still send has arrived by
    // the time this one is shown, and changed nothing.
    list->refreshTableDataInBackground();
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    EXPECT_EQ(finished.count(), 2) << "the replaced load never finished on the screen";
    ASSERT_EQ(list->tableData().size(), 1);
    EXPECT_EQ(list->tableData().at(0).name, "Elsewhere");

    // A list closed while it loads waits for its worker, which sends nothing to it.
    auto closing = std::make_shared<ZVBRProductReorderingViewController>();
    closing->view();
    ASSERT_TRUE(closing->isLoading());
    // Dropping the last owner mid-load. processEvents then delivers anything still queued, which
    // must not reach the destroyed list.
    closing.reset();
    QCoreApplication::processEvents();
}

TEST_F(ReorderListTest, ALongListArrivesInBatchesAndARefreshReplacesItWhole)
{
    // Thirty short products named Low 00 to Low 29, zero-padded so their name order is their
    // creation order.
    for (int i = 0; i < 30; ++i) {
        auto product = makeProduct(QStringLiteral("Low %1").arg(i, 2, 10, QLatin1Char('0')));
        product->setIsInventoried(true);
        product->setStockForWarehouseID(1, D("1"));
        product->setThresholdQuantity(D("5"), 1);
    }
    ASSERT_TRUE(save());

    const std::atomic<bool> cancelled {false};
    QList<qsizetype> batches;
    // Early batches reach the callback and the call returns what is left. For 30 rows that means
    // one batch of 25 and a remainder of 5.
    const auto rest = ZVBRReorderRow::rowsForProducts(db->context(), cancelled, std::nullopt, std::nullopt,
                                                      [&](const ZVBRReorderRows &batch) { batches.append(batch.size()); });
    EXPECT_EQ(batches, QList<qsizetype> {25}) << "the first rows as soon as they are found";
    EXPECT_EQ(rest.size(), 5);
    // With no callback, all 30 rows come back as the result.
    EXPECT_EQ(ZVBRReorderRow::rowsForProducts(db->context(), cancelled, std::nullopt, std::nullopt).size(), 30);

    // The table shows each row once, and again once after a refresh: a later batch adds to
    // its own read's rows, a new read's first batch replaces them.
    auto list = loaded();
    EXPECT_EQ(list->tableData().size(), 30);
    EXPECT_EQ(list->tableView()->model()->rowCount(), 30);
    // The refresh must replace the 30 rows rather than add another 30.
    QSignalSpy refreshed(list.get(), &ZVBRProductReorderingViewController::loadFinished);
    list->refreshTableDataInBackground();
    ASSERT_TRUE(refreshed.wait(TestDeadline::EventMs));
    EXPECT_EQ(list->tableData().size(), 30);
    EXPECT_EQ(list->tableView()->model()->rowCount(), 30);
}

TEST_F(ReorderListTest, ACatalogueReadInStepsKeepsNameOrderAndEveryFigure)
{
    // More products than one step of the walk, made in the reverse of their name order, so
    // that the rows of later steps and their lines are read apart from the first ones.
    QStringList low;
    std::shared_ptr<ZVBRProductService> sold;
    // Creates 1200 products from Item 1199 down to Item 0. Every i divisible by 3 has stock 1
    // under a threshold of 5 and is expected in the list.
    for (int i = 1199; i >= 0; --i) {
        const QString name = QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0'));
        auto product = makeProduct(name);
        product->setIsInventoried(true);
        product->setStockForWarehouseID(1, D(i % 3 == 0 ? "1" : "10"));
        product->setThresholdQuantity(D("5"), 1);
        if (i % 3 == 0)
            low.append(name);
        // 1100 is not a multiple of 3, so this product has stock 10 and becomes short only through
        // the invoice.
        if (i == 1100)
            sold = product;
    }
    ASSERT_TRUE(save());
    // Sold beyond its stock on an invoice not yet delivered: listed for its pending sale only.
    auto invoice = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, nullptr, nullptr);
    ASSERT_TRUE(invoice);
    auto line = ZVBRLineItem::createLineItemForDocument(invoice, sold);
    ASSERT_TRUE(line);
    // 8 units sold against a stock of 10 leave a net of 2, below the threshold of 5.
    line->setUnits(D("8"));
    ASSERT_TRUE(save());
    // The sold product is added to the expected names and the list is re-sorted, so it must appear
    // in name order too.
    low.append(sold->name());
    low.sort();

    const std::atomic<bool> cancelled {false};
    ZVBRReorderRows rows;
    // The right side is evaluated first, so the batches are added before the returned remainder.
    // The comparison therefore also checks order across steps.
    rows += ZVBRReorderRow::rowsForProducts(db->context(), cancelled, std::nullopt, std::nullopt,
                                            [&](const ZVBRReorderRows &batch) { rows += batch; });
    QStringList names;
    for (const auto &row : std::as_const(rows)) {
        names.append(row.name);
        if (row.name == sold->name()) {
            EXPECT_EQ(row.pendingSalesQuantity, D("8"));
            EXPECT_EQ(row.netQuantity, D("2"));
        }
    }
    EXPECT_EQ(names, low);
}

TEST_F(ReorderListTest, ListsReadInStepsKeepTheCatalogueOrderOfNamesThatCaseAndAccentsSetApart)
{
    // A locale's order, not the bytes' ("apple" before "Banana" before "éclair"), over more
    // products than one step of either walk, made out of their name order.
    const QStringList stems{QStringLiteral("zèbre"), QStringLiteral("Apple"), QStringLiteral("éclair"),
                            QStringLiteral("banana"), QStringLiteral("Eclair"), QStringLiteral("apple"),
                            QStringLiteral("Zebra"), QStringLiteral("Äpfel"), QStringLiteral("Banana")};
    // Because 7 and 1100 share no factor, i × 7 mod 1100 visits every n from 0 to 1099 once, out
    // of order. The nine stems with suffixes 0–12 give 117 distinct names, so many products share
    // a name. Even n are short.
    constexpr int Count = 1100;
    for (int i = 0; i < Count; ++i) {
        const int n = (i * 7) % Count;
        auto product = makeProduct(stems.at(n % stems.size()) + QStringLiteral(" %1").arg(n % 13));
        product->setIsInventoried(true);
        product->setStockForWarehouseID(1, D(n % 2 == 0 ? "1" : "10"));
        product->setThresholdQuantity(D("5"), 1);
    }
    ASSERT_TRUE(save());

    QList<qint64> catalogue, low;
    // The expected orders come from productRecordsByName. The summary expects every product, and
    // the reorder list expects the inventoried ones whose threshold exceeds total stock.
    for (const auto &record : ZVBRProductService::productRecordsByName(db->context())) {
        catalogue.append(record->primaryKey());
        auto product = ZVBRProductService::initWithProductService(record);
        if (product && product->isInventoried() && product->thresholdQuantity() > product->totalStockQuantity())
            low.append(record->primaryKey());
    }
    // About half of the 1100 products are short, which is enough for the reads to span several
    // steps.
    ASSERT_GT(low.size(), 500);

    const std::atomic<bool> cancelled {false};
    ZVBRReorderRows rows;
    rows += ZVBRReorderRow::rowsForProducts(db->context(), cancelled, std::nullopt, std::nullopt,
                                            [&](const ZVBRReorderRows &batch) { rows += batch; });
    QList<qint64> reordered;
    for (const auto &row : std::as_const(rows))
        reordered.append(row.productServiceID);
    EXPECT_EQ(reordered, low) << "reorder list";

    ZVBRProductListRows listed;
    // The callback gathers every payload that holds product list rows. The bool argument is
    // ignored.
    ZVBRListWorker::Run run {db->context(), cancelled, [&listed](const QVariant &payload, bool) {
                                 if (payload.canConvert<ZVBRProductListRows>())
                                     listed += payload.value<ZVBRProductListRows>();
                             }};
    ZVBRProductListLoader::read(run, {ZVBRProductListLoader::Kind::ProductSummary, {}, {}});
    QList<qint64> summary;
    for (const auto &row : std::as_const(listed))
        summary.append(row.productServiceID);
    EXPECT_EQ(summary, catalogue) << "product summary";

    // A product renamed here and not saved yet is ordered by its new name, as a fetch sees it.
    auto renamed = db->context().objects<GWProductService>(QStringLiteral("ProductService")).first();
    renamed->setName(QStringLiteral("aaa first"));
    const ZVBRProductService::RecordsByName byName(db->context());
    ASSERT_GT(byName.size(), 0);
    EXPECT_EQ(byName.records(0, 1).first(), renamed);
    db->context().revertChanges();
}

// The order is made while the database refuses every write (its disk full): the user is told,
// no editor opens on an order that is not stored, and nothing of it is stored later by another
// save. Once there is room, the same rows make their order.
TEST_F(ReorderListTest, AnOrderTheDatabaseRefusesIsToldAndNotShown)
{
    // When the database is not Postgres the sample is reopened as a file, and stock control is
    // turned on again afterwards.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    enableStockControl();
    stocked(QStringLiteral("Low"), "1", "5");
    stocked(QStringLiteral("Short"), "0", "2");
    // Counts stored Estimate records through a separate context, so only what was really written
    // is seen. It returns -1 if no context opens.
    auto storedOrders = [this] {
        auto reader = db->openAnotherContext();
        EXPECT_TRUE(reader);
        return reader ? reader->objectsForEntityNamed(QStringLiteral("Estimate")).size() : -1;
    };
    const auto ordersBefore = storedOrders();

    auto list = loaded();
    ASSERT_EQ(list->tableData().size(), 2);
    list->tableView()->selectAll();
    interaction->acknowledge();
    {
        // Writes are refused only inside this block. An inactive store fails the test with its
        // reason.
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        list->createSupplierOrderAction();
    }
    EXPECT_EQ(interaction->alerts().size(), 1) << "told";
    if (!interaction->alerts().isEmpty()) {
        EXPECT_EQ(interaction->alerts().first().alert.informativeText,
                  QStringLiteral("The supplier order could not be saved."));
    }
    EXPECT_TRUE(documents.isEmpty()) << "no editor on an order that is not stored";
    // The rows stay listed, because nothing was ordered.
    EXPECT_EQ(list->tableData().size(), 2);
    EXPECT_EQ(storedOrders(), ordersBefore);
    // A later save of the main context must not carry any part of the refused order.
    ASSERT_TRUE(save());
    EXPECT_EQ(storedOrders(), ordersBefore) << "nothing of it left for a later save";

    list->tableView()->selectAll();
    // Outside the refusing block, the same selection makes and stores one order of two lines.
    list->createSupplierOrderAction();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.first()->lineItems().size(), 2);
    EXPECT_EQ(storedOrders(), ordersBefore + 1);
}

// A supplier order made from the list while the disk is full and a product editor holds a
// typed name: the order is told and stores nothing, and the editor's product still holds the
// name, which closing the editor stores.
TEST_F(ReorderListTest, ARefusedOrderKeepsWhatAProductEditorHoldsTyped)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    enableStockControl();
    auto low = stocked(QStringLiteral("Oak board"), "1", "5");
    auto list = loaded();
    ASSERT_EQ(list->tableData().size(), 1);

    // The editor is opened through the product's own path, not openEditor, so its window is found
    // among the running editors.
    low->showEditDialogWithTabViewIdentifier(QString(), {});
    QWidget *window = nullptr;
    for (ZVBRProductEditDialogController *editor : ProductScreensFixture::openEditors()) {
        if (editor->product() == low)
            window = editor->window();
    }
    ASSERT_TRUE(window);
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("nameTextField"));
    ASSERT_TRUE(name);
    name->setFocus();
    name->selectAll();
    // With the old text selected, typing replaces the whole name.
    QTest::keyClicks(name, QStringLiteral("Oak board, oiled"));

    list->tableView()->selectAll();
    interaction->acknowledge();
    {
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        list->createSupplierOrderAction();
    }
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText,
              QStringLiteral("The supplier order could not be saved."));
    EXPECT_TRUE(documents.isEmpty());
    EXPECT_EQ(name->text(), "Oak board, oiled");
    EXPECT_EQ(low->name(), "Oak board, oiled") << "the editor shows what its product holds";

    // Closing the editor stores the typed name. The posted events carry out the close, and no new
    // alert may appear.
    window->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(interaction->alerts().size(), 1);
    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    const auto stored = reader->objectForEntityNamed(QStringLiteral("ProductService"), low->productServiceID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->valueForKey(QStringLiteral("name")).toString(), "Oak board, oiled");
    // No LineItem for the product shows that the refused order left nothing behind, even after the
    // editor's save.
    EXPECT_TRUE(reader->objectsForEntityNamed(QStringLiteral("LineItem"), QStringLiteral("productServiceID == $id"),
                                              {{QStringLiteral("id"), low->productServiceID()}})
                    .isEmpty())
        << "no line of the refused order";
}

// The reorder list's filter pop-ups keep their place at its smallest size, as in the other lists.
TEST_F(ReorderListTest, FilterPopUpsKeepTheirPlaceAtTheSmallestSize)
{
    // A long supplier name, so the supplier pop-up must hold wide content at the smallest size.
    db->organization->setName(QStringLiteral("Northwind Timber & Hardware Supplies Ltd"));
    ASSERT_TRUE(save());
    auto list = loaded();
    EXPECT_EQ(problemsOnceThePopUpsAreFilledAtTheSmallestSize(list->view()), QStringList());
}
