/*
 * Tests for the sales pending-stock list and its plain summary form. The fixture makes products,
 * estimates wrapped as documents of a chosen type in warehouse 1, and their line items. Each test
 * then loads the list controller and checks which documents it lists and in what order, the row
 * texts and availability images, Fulfil, the detail pane, rereads after an editor closes, reads
 * replaced while loading, and writes the database refuses. Document and line editors never appear:
 * SetUp swaps their presenters for recorders that keep what was opened and a `closeEditor`
 * callback. Tests call that callback to act as the user closing the editor.
 */
#include "CatalogueScreensFixture.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProject.h"
#include "MCReportLocator.h"
#include "Screenshots.h"
#include "ZVBRBidrellSideBarView.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRInactiveFeatureViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRSalesPendingStockSummaryViewController.h"
#include "ZVBRSalesPendingStockViewController.h"
#include "ZVBRWarehouse.h"
#include "TestDeadline.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "StoredRows.h"
#include "TestSupport.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QLocale>
#include <QPdfView>
#include <QProgressBar>
#include <QPushButton>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTreeView>

namespace {

// Only for the picture, whose result nothing asserts: some pages never darken the part looked
// at, so this is a settle, not a deadline.
constexpr int PictureSettleMs = 5000;


// Fixture for every test below. It starts each test with stock control on the catalogue fixture's
// database and a stocked "Widget" (code W-1, 10 in warehouse 1). It also provides helpers that
// save what they make, so the list under test reads it from the store.
class SalesPendingStockTest : public CatalogueScreensFixture
{
protected:
    void SetUp() override
    {
        CatalogueScreensFixture::SetUp();
        // Zero length, so the tests can read the container's content right after a selection
        // changes without waiting for an animation.
        ZVBRContainerView::setAnimationDuration(0);
        // Records the document instead of showing an editor. The completion is kept in
        // `closeEditor` and is called with 1 only when a test calls `closeEditor()`, which lets a
        // test change data "while the editor is open" before the list reacts to it closing.
        ZVBRDocument::setEditorPresenter([this](const std::shared_ptr<ZVBRDocument> &document,
                                                std::function<void(qint64)> completion) {
            openedDocuments.append(document);
            // Each new editor overwrites the previous callback, so only the most recently opened
            // editor can be closed.
            closeEditor = [completion] { completion(1); };
        });
        ZVBRLineItem::setEditorPresenter([this](const std::shared_ptr<ZVBRLineItem> &line,
                                                std::function<void(qint64)> completion) {
            openedLines.append(line);
            closeEditor = [completion] { completion(1); };
        });
        // Later tests rely on this 10. For example, fulfilling lines of 3 and 2 must leave 5.
        widget = stocked(QStringLiteral("Widget"), QStringLiteral("W-1"), "10");
    }
    void TearDown() override
    {
        // The recorders capture `this`. Resetting them to empty functions keeps a later test from
        // calling into a destroyed fixture.
        ZVBRDocument::setEditorPresenter({});
        ZVBRLineItem::setEditorPresenter({});
        CatalogueScreensFixture::TearDown();
    }

    // Makes an inventoried product with the given code and stock in warehouse 1, then saves it. A
    // failed save is reported but the product is still returned.
    std::shared_ptr<ZVBRProductService> stocked(const QString &name, const QString &code,
                                                const char *stock)
    {
        auto product = makeProduct(name);
        product->setIdCode(code);
        product->setIsInventoried(true);
        product->setStockForWarehouseID(qint64(1), D(stock));
        EXPECT_TRUE(save());
        return product;
    }
    // A document of the type made on that day in the default warehouse.
    std::shared_ptr<ZVBRDocument> document(unsigned type, int day, const QString &name,
                                           bool onJob = false)
    {
        // The create date is the given day of one fixed month at 09:00 UTC, so the `day` argument
        // alone decides the oldest-first order the list shows.
        auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setCreateDate(QDateTime(QDate(2026, 3, day), QTime(9, 0), QTimeZone::utc()));
        estimate->setName(name);
        // Linking to the fixture's opportunity gives the document a job, whose project name the
        // list shows in its third column.
        if (onJob)
            estimate->setOpportunity(db->opportunity);
        EXPECT_TRUE(save());
        // The estimate is saved before it is wrapped, and saved again once the document type and
        // warehouse 1 are set on the wrapper.
        auto wrapper = ZVBRDocument::initWithEstimate(estimate);
        wrapper->setDocumentTypeCode(type);
        wrapper->setWarehouseID(qint64(1));
        EXPECT_TRUE(save());
        return wrapper;
    }
    std::shared_ptr<ZVBRLineItem> line(const std::shared_ptr<ZVBRDocument> &owner,
                                       const std::shared_ptr<ZVBRProductService> &product,
                                       const char *units)
    {
        auto item = ZVBRLineItem::createLineItemForDocument(owner, product);
        EXPECT_TRUE(item);
        // Units are set after creation and saved, so the list's read sees this quantity.
        item->setUnits(D(units));
        EXPECT_TRUE(save());
        return item;
    }
    // A sales-order line of which `invoiced` units are on a fulfilled invoice line.
    std::shared_ptr<ZVBRLineItem> orderLine(const std::shared_ptr<ZVBRDocument> &order,
                                            const char *units, const char *invoiced,
                                            const std::shared_ptr<ZVBRDocument> &invoice)
    {
        auto item = line(order, widget, units);
        auto invoiceLine = line(invoice, widget, invoiced);
        // Marking the invoice line wholly fulfilled keeps the invoice itself off the list, so only
        // the order line's remainder is pending.
        EXPECT_TRUE(invoiceLine->setFulfilledQuantity(invoiceLine->units()));
        // This link to the invoice line is what makes its units count as invoiced for the order
        // line.
        item->addToInvoiceLineItemIDs(invoiceLine->lineItemID());
        EXPECT_TRUE(save());
        return item;
    }

    // The spy is made before `view()`, because building the view starts the read. A spy made
    // afterwards could miss a `loadFinished` that is sent quickly. The progress indicator must be
    // hidden once the load ends.
    std::shared_ptr<ZVBRSalesPendingStockViewController> loaded()
    {
        auto list = std::make_shared<ZVBRSalesPendingStockViewController>();
        QSignalSpy finished(list.get(), &ZVBRSalesPendingStockViewController::loadFinished);
        list->view();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        EXPECT_FALSE(list->isLoading());
        EXPECT_FALSE(list->progressIndicator()->isVisibleTo(list->view())) << "hidden once loaded";
        return list;
    }
    // Same ordering rule as `loaded()`: the spy exists before `start` runs, so a `loadFinished`
    // caused by `start` is always counted.
    static void waitForLoad(ZVBRSalesPendingStockViewController &list,
                            const std::function<void()> &start)
    {
        QSignalSpy finished(&list, &ZVBRSalesPendingStockViewController::loadFinished);
        start();
        EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
    }
    // Names in the order the list holds its documents, so comparisons also check the ordering.
    static QStringList names(const ZVBRSalesPendingStockDocuments &documents)
    {
        QStringList result;
        for (const auto &document : documents)
            result.append(document.name);
        return result;
    }
    // Display text of every column of the row `index` is on, under the same parent, so child rows
    // (lines) can be read as well as top-level ones.
    static QStringList rowTexts(QAbstractItemModel *model, const QModelIndex &index)
    {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts.append(model->index(index.row(), column, index.parent()).data().toString());
        return texts;
    }
    // ClearAndSelect with Rows selects the whole row as the only selection. An invalid index
    // clears the selection, which tests use to check that the pane and the Fulfil button go away.
    static void select(ZVBRSalesPendingStockViewController &list, const QModelIndex &index)
    {
        auto *selection = list.outlineView()->selectionModel();
        if (index.isValid())
            selection->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            selection->clear();
    }
    // QtPdf draws its pages on a thread of its own: the picture waits until one shows (or is
    // taken without it when none shows in time: it is only a picture).
    static void waitForPage(QWidget *view)
    {
        // No PDF view, or one without a document, means there is nothing to wait for, so the
        // picture is taken at once.
        auto *pdfView = view->findChild<QPdfView *>();
        if (!pdfView || !pdfView->document())
            return;
        (void)QTest::qWaitFor(
            [pdfView] {
                // The view's pixels are sampled every third column and row, across the band from
                // 1/8 to 7/8 of the width and from 1/8 to 1/2 of the height. Any pixel darker than
                // mid-grey (qGray < 128) counts as a drawn page. For a 400x800 viewport, x runs
                // 50..349 and y runs 100..399.
                const QImage image = pdfView->viewport()->grab().toImage();
                for (int y = image.height() / 8; y < image.height() / 2; y += 3) {
                    for (int x = image.width() / 8; x < image.width() * 7 / 8; x += 3) {
                        if (qGray(image.pixel(x, y)) < 128)
                            return true;
                    }
                }
                // Nothing dark yet: qWaitFor keeps polling until `PictureSettleMs` runs out, and
                // its result is discarded because the screenshot is taken either way.
                return false;
            },
            PictureSettleMs);
    }
    static QModelIndex documentIndex(ZVBRSalesPendingStockViewController &list,
                                     const ZVBRDocument &document)
    {
        // The outline model finds a document's row by the estimate ID as an integer, so the index
        // is looked up fresh after any reread rather than kept.
        return list.outlineModel()->indexOfDocument(document.estimateID().toLongLong());
    }
    Decimal stock(const std::shared_ptr<ZVBRProductService> &product) const
    {
        // Builds a new product wrapper from the ID rather than asking `product`, then reads
        // warehouse 1's quantity as the store now has it after a fulfil.
        return ZVBRProductService::initWithProductServiceID(product->productServiceID())
            ->stockQuantityAtWarehouseID(qint64(1));
    }

    // The stocked product made in SetUp. A test that reopens the database has to make it again.
    std::shared_ptr<ZVBRProductService> widget;
    // Every document and line the recording presenters were asked to edit, in order.
    QList<std::shared_ptr<ZVBRDocument>> openedDocuments;
    QList<std::shared_ptr<ZVBRLineItem>> openedLines;
    // Completes the last editor opened. It stays empty until a presenter has run.
    std::function<void()> closeEditor;
};

} // namespace

TEST_F(SalesPendingStockTest, ListsInvoicesAndSalesOrdersWithPendingLinesOldestFirst)
{
    // Delivered invoice (day 1) has only lines fulfilled by `orderLine`. Order (day 3) has one
    // line fully invoiced (2 of 2) and one short (2 of 5). Open invoice (day 2) has an undelivered
    // 4.
    auto delivered = document(ZVBRDocument::Invoice, 1, QStringLiteral("Delivered invoice"));
    auto order = document(ZVBRDocument::SalesOrder, 3, QStringLiteral("Order"), true);
    auto done = orderLine(order, "2", "2", delivered);
    auto short3 = orderLine(order, "5", "2", delivered);
    auto invoice = document(ZVBRDocument::Invoice, 2, QStringLiteral("Open invoice"));
    line(invoice, widget, "4");

    // Never listed: a quote and a supplier order with lines not yet delivered, an invoice
    // whose only line takes no part in stock control, and the sample quote.
    line(document(ZVBRDocument::Quote, 1, QStringLiteral("Quote")), widget, "3");
    line(document(ZVBRDocument::SupplierOrder, 1, QStringLiteral("Supplier order")), widget, "3");
    line(document(ZVBRDocument::Invoice, 1, QStringLiteral("Service invoice")), wrap(db->service),
         "3");
    // Its single line is invoiced 1 of 1, so nothing is pending and it is not listed.
    auto fullyOrdered
        = document(ZVBRDocument::SalesOrder, 1, QStringLiteral("Fully invoiced order"));
    orderLine(fullyOrdered, "1", "1", delivered);

    auto list = loaded();
    // Open invoice (day 2) comes before Order (day 3), although the order was made first.
    EXPECT_EQ(names(list->documents()), (QStringList {"Open invoice", "Order"})) << "oldest first";

    auto *model = list->outlineView()->model();
    const QModelIndex orderRow = documentIndex(*list, *order);
    ASSERT_TRUE(orderRow.isValid());
    // Expected date text: the local date of the 09:00 UTC create time, in the locale's short
    // format.
    const QString day
        = QLocale().toString(order->createDate().toLocalTime().date(), QLocale::ShortFormat);
    EXPECT_EQ(
        rowTexts(model, orderRow),
        (QStringList {day, "Order", db->project->valueForKey(QStringLiteral("name")).toString()}))
        << "date, name and the job's primary objective";
    // The fully invoiced line is listed too. Its third column is empty, while the short line's
    // column reads 5 - 2 = 3 pending.
    ASSERT_EQ(model->rowCount(orderRow), 2) << "every line of the order, pending or not";
    EXPECT_EQ(rowTexts(model, model->index(0, 0, orderRow)),
              (QStringList {"W-1", done->name(), ""}));
    EXPECT_EQ(rowTexts(model, model->index(1, 0, orderRow)),
              (QStringList {"W-1", short3->name(), "3 ea pending"}));
    EXPECT_FALSE(model->hasChildren(model->index(1, 0, orderRow))) << "a line opens onto nothing";

    // The plain form of the outline lists the same, read at once, without the lights.
    auto summary = std::make_shared<ZVBRSalesPendingStockSummaryViewController>();
    summary->view();
    EXPECT_EQ(names(summary->documents()), (QStringList {"Open invoice", "Order"}));
    // Row 0 is "Open invoice", and the summary shows no availability image on it.
    const QModelIndex first = summary->outlineView()->model()->index(0, 0);
    EXPECT_FALSE(first.data(Qt::DecorationRole).isValid());
    // Row 1 is "Order". Double-clicking it goes through the recording document presenter.
    summary->outlineView()->selectionModel()->setCurrentIndex(
        summary->outlineView()->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    summary->doubleClick();
    ASSERT_EQ(openedDocuments.size(), 1);
    EXPECT_EQ(openedDocuments.first()->estimateID(), order->estimateID());
    // Raising the short line from 5 to 6 units, with 2 still invoiced, makes 4 pending. That only
    // shows if closing the editor rereads the list.
    short3->setUnits(D("6"));
    ASSERT_TRUE(save());
    closeEditor();
    EXPECT_EQ(summary->documents().at(1).lineItems.at(1).pendingQuantity, D("4"))
        << "read again on closing";
}

TEST_F(SalesPendingStockTest, ALongListShowsItsOldestRowsWhileTheRestIsRead)
{
    // Made newest first, so the order shown is the dates', not the order of making.
    QStringList expected;
    // Thirty invoices, each with 2 undelivered units, made from day 30 down to day 1.
    for (int day = 30; day >= 1; --day)
        line(document(ZVBRDocument::Invoice, day, QStringLiteral("Invoice %1").arg(day)), widget, "2");
    for (int day = 1; day <= 30; ++day)
        expected.append(QStringLiteral("Invoice %1").arg(day));

    QList<qsizetype> batches;
    ZVBRSalesPendingStockDocuments handedOver;
    // The callback receives the first batch and the return value holds whatever was not handed
    // over. With 30 documents, one batch of 25 arrives and 5 are returned, and together they keep
    // the date order.
    const auto rest = ZVBRSalesPendingStockOutlineModel::readDocuments(
        std::nullopt, nullptr, [&](const ZVBRSalesPendingStockDocuments &batch) {
            batches.append(batch.size());
            handedOver += batch;
        });
    EXPECT_EQ(batches, QList<qsizetype>{25}) << "a screenful first";
    EXPECT_EQ(names(handedOver + rest), expected);
    // Without a callback the single call returns all 30 in the same order.
    EXPECT_EQ(names(ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt)), expected)
        << "read whole";

    auto list = loaded();
    // No document appears twice after the list joins the batch and the rest.
    EXPECT_EQ(names(list->documents()), expected) << "the batches together, once";
    // Still 30 and not 60 after a refresh, so a refresh replaces the list rather than adding to
    // it.
    waitForLoad(*list, [&] { list->refreshTableDataInBackground(); });
    EXPECT_EQ(names(list->documents()), expected) << "a new read replaces the list";
}

TEST_F(SalesPendingStockTest, EachRowShowsItsStockAvailability)
{
    // Each case is one line on the same invoice. For example, 2 in stock against 3 ordered is
    // partly available, while 3 against 3 counts as enough.
    const struct
    {
        const char *name;
        const char *stock; // nullptr: a product outside stock control
        const char *units;
        int status;
        const char *description;
    } cases[] = {
        {"none in stock", "0", "3", ZVBRLineItem::NoStock, "No stock available"},
        {"some in stock", "2", "3", ZVBRLineItem::SomeStock, "Partially available"},
        {"enough in stock", "5", "3", ZVBRLineItem::EnoughStock, "Available"},
        {"exactly enough", "3", "3", ZVBRLineItem::EnoughStock, "Available"},
        {"not stock-controlled", nullptr, "3", ZVBRLineItem::AvailabilityNotApplicable, ""},
    };
    auto invoice = document(ZVBRDocument::Invoice, 1, QStringLiteral("Mixed"));
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    for (const auto &c : cases) {
        // Every stocked case gets its own product under the code "P". The not-stock-controlled
        // case uses the fixture's service instead.
        auto product = c.stock ? stocked(QString::fromLatin1(c.name), QStringLiteral("P"), c.stock)
                               : wrap(db->service);
        lines.append(line(invoice, product, c.units));
    }
    auto shortInvoice = document(ZVBRDocument::Invoice, 2, QStringLiteral("All short"));
    // A second invoice whose only line asks 1 of a product with 0 in stock, so every line on it is
    // short.
    line(shortInvoice, stocked(QStringLiteral("Out"), QStringLiteral("O"), "0"), "1");

    auto list = loaded();
    auto *model = list->outlineView()->model();
    const QModelIndex mixed = documentIndex(*list, *invoice);
    // Lines were made in table order, so child row i of "Mixed" is case i.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        const QModelIndex row = model->index(i, 0, mixed);
        EXPECT_EQ(row.data(ZVBRSalesPendingStockOutlineModel::StockAvailabilityStatusRole).toInt(),
                  c.status)
            << c.name;
        // An image is expected exactly when the case's status is nonzero.
        EXPECT_EQ(row.data(Qt::DecorationRole).isValid(), c.status != 0)
            << c.name << ": an image but for status 0";
        EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QString::fromLatin1(c.description))
            << c.name;
    }
    // A document with some short lines among others reports SomeStock, not the worst status of its
    // lines.
    EXPECT_EQ(mixed.data(ZVBRSalesPendingStockOutlineModel::StockAvailabilityStatusRole).toInt(),
              ZVBRLineItem::SomeStock)
        << "some lines short";
    EXPECT_EQ(documentIndex(*list, *shortInvoice)
                  .data(ZVBRSalesPendingStockOutlineModel::StockAvailabilityStatusRole)
                  .toInt(),
              ZVBRLineItem::NoStock)
        << "every line short";
    // A status outside the listed ones gets no description.
    EXPECT_TRUE(ZVBRSalesPendingStockOutlineModel::statusDescription(7).isEmpty())
        << "an unknown status shows no image";
}

TEST_F(SalesPendingStockTest, FulfilDeliversAnInvoiceAndDropsItFromTheList)
{
    auto invoice = document(ZVBRDocument::Invoice, 1, QStringLiteral("Invoice"));
    auto first = line(invoice, widget, "3");
    auto second = line(invoice, widget, "2");
    // A custom line on the same invoice: Fulfil still has to clear the invoice from the list with
    // it present.
    auto custom = ZVBRLineItem::createCustomLineItemForDocument(invoice);
    ASSERT_TRUE(custom);
    // The newer invoice must stay listed with its stock untouched.
    auto other = document(ZVBRDocument::Invoice, 2, QStringLiteral("Other"));
    line(other, widget, "1");

    auto list = loaded();
    ASSERT_EQ(names(list->documents()), (QStringList {"Invoice", "Other"}));
    EXPECT_FALSE(list->fulfillStockButton()->isVisibleTo(list->view()))
        << "hidden until a document is chosen";
    select(*list, documentIndex(*list, *invoice));
    EXPECT_TRUE(list->fulfillStockButton()->isVisibleTo(list->view()));

    // Fulfil leads to a reread, so the test waits for `loadFinished` before checking.
    waitForLoad(*list, [&] { list->fulfillStockButton()->click(); });
    // 10 - 3 - 2 = 5. The 1 unit on "Other" is not taken.
    EXPECT_EQ(stock(widget), D("5")) << "3 + 2 taken from the warehouse";
    for (const auto &item : {first, second}) {
        const auto stored = ZVBRLineItem::initWithLineItemID(item->lineItemID());
        EXPECT_EQ(stored->fulfilledQuantity(), stored->units());
        EXPECT_EQ(stored->pendingQuantity(), D("0"));
    }
    EXPECT_EQ(names(list->documents()), (QStringList {"Other"})) << "nothing left pending";
    // Fulfilling the invoice removed its row, so the selection, the pane and the button all go.
    EXPECT_FALSE(list->selectedDocument());
    EXPECT_FALSE(list->containerView()->contentViewController())
        << "the pane follows the lost selection";
    EXPECT_FALSE(list->fulfillStockButton()->isVisibleTo(list->view()));

    // A second press, or one without a document, changes nothing.
    list->fulfillStockButtonAction();
    // Still 5: nothing is selected, so nothing is taken again.
    EXPECT_EQ(stock(widget), D("5"));
}

TEST_F(SalesPendingStockTest, AFulfilThatCannotMoveStockSaysSo)
{
    // With every warehouse retired, a line on an invoice without one has nowhere to take
    // its stock from.
    for (const auto &warehouse : ZVBRWarehouse::allWarehouses()) {
        warehouse->setActive(false);
        ASSERT_TRUE(warehouse->saveChanges());
    }
    // Made by hand rather than with `document()`, which would give it warehouse 1.
    auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(QStringLiteral("Nowhere"));
    ASSERT_TRUE(save());
    auto invoice = ZVBRDocument::initWithEstimate(estimate);
    invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
    auto stranded = line(invoice, widget, "2");
    ASSERT_FALSE(stranded->warehouseID().isValid());

    auto list = loaded();
    select(*list, documentIndex(*list, *invoice));
    ASSERT_TRUE(list->fulfillStockButton()->isVisibleTo(list->view()));
    // Done before the click, whose refusal the interaction records as one alert.
    interaction->acknowledge();
    waitForLoad(*list, [&] { list->fulfillStockButton()->click(); });
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText,
              QString::fromLatin1(ZVBRSalesPendingStockViewController::FulfilRefusedMessage));
    // Nothing was fulfilled: all 2 units are still pending and the invoice stays listed.
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(stranded->lineItemID())->pendingQuantity(), D("2"));
    EXPECT_EQ(names(list->documents()), (QStringList {"Nowhere"})) << "still waiting";
}

TEST_F(SalesPendingStockTest, FulfilOnASalesOrderMovesNoStockAndLeavesItListed)
{
    // A sales order's pending quantity follows the units of its invoice lines, so fulfilling
    // it here stores its lines' quantities and changes nothing else.
    auto order = document(ZVBRDocument::SalesOrder, 1, QStringLiteral("Order"));
    // 4 units, none invoiced, so all 4 are pending before and after the fulfil.
    auto pending = line(order, widget, "4");

    auto list = loaded();
    select(*list, documentIndex(*list, *order));
    ASSERT_TRUE(list->selectedDocument());
    EXPECT_TRUE(list->fulfillStockButton()->isVisibleTo(list->view())) << "offered for any document";
    waitForLoad(*list, [&] { list->fulfillStockButton()->click(); });
    const auto stored = ZVBRLineItem::initWithLineItemID(pending->lineItemID());
    EXPECT_EQ(stored->pendingQuantity(), D("4"));
    // Stock stays at SetUp's 10, because a sales order moves none.
    EXPECT_EQ(stock(widget), D("10"));
    EXPECT_EQ(names(list->documents()), (QStringList {"Order"}));
}

TEST_F(SalesPendingStockTest, TheDetailPaneFollowsTheSelection)
{
    auto invoice = document(ZVBRDocument::Invoice, 1, QStringLiteral("Invoice"), true);
    auto first = line(invoice, widget, "3");
    // A second line, so the invoice has more than one child row to expand.
    line(invoice, stocked(QStringLiteral("Gadget"), QStringLiteral("G-2"), "1"), "2");

    // A fresh empty folder is set as the user templates folder before the PDF is made.
    QTemporaryDir userTemplates;
    MCReportLocator::sharedReportLocator().setUserTemplatesFolder(userTemplates.path());
    // The invoice has a stored PDF, so the pane opened on it has a PDF document to show.
    ASSERT_TRUE(invoice->createPDFForReportWrapper(nullptr, {}, false));

    auto list = loaded();
    const QModelIndex invoiceRow = documentIndex(*list, *invoice);
    list->outlineView()->expand(invoiceRow);

    select(*list, invoiceRow);
    auto pane = std::dynamic_pointer_cast<ZVBRGenericPDFViewController>(
        list->containerView()->contentViewController());
    ASSERT_TRUE(pane) << "a document shows its PDF pane";
    EXPECT_TRUE(pane->pdfDocument().has_value());
    // Size and show it, so the screenshots have a laid-out window with a drawn page.
    list->view()->resize(1300, 620);
    list->view()->show();
    waitForPage(list->view());
    EXPECT_FALSE(TestSupport::saveScreenshot(list->view(),
                                             QStringLiteral("ZVBRSalesPendingStockViewController"))
                     .isEmpty());
    // Once the PDF is cleared the pane shows the document as it now is.
    pane->clearPDFButtonAction();
    pane = std::dynamic_pointer_cast<ZVBRGenericPDFViewController>(
        list->containerView()->contentViewController());
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->pdfDocument().has_value()) << "rebuilt when the pane asks";
    auto *create = pane->optionalOutlet<QPushButton>(QStringLiteral("createPDFButton"));
    EXPECT_TRUE(create && create->isVisibleTo(pane->view()));

    // Selecting the first child row, which is `first`, swaps the PDF pane for a line editor.
    select(*list, list->outlineModel()->index(0, 0, invoiceRow));
    auto editor = std::dynamic_pointer_cast<ZVBRLineItemEditorViewController>(
        list->containerView()->contentViewController());
    ASSERT_TRUE(editor) << "a line shows its editor";
    EXPECT_EQ(editor->lineItem()->lineItemID(), first->lineItemID());
    // Fulfil is offered only for a selected document, never for a line.
    EXPECT_FALSE(list->fulfillStockButton()->isVisibleTo(list->view()));
    auto *save = editor->optionalOutlet<QPushButton>(QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isVisibleTo(editor->view())) << "no dialog for Save to close in the pane";
    EXPECT_LT(list->view()->minimumSizeHint().width(), 900)
        << "the wide editor scrolls instead of widening the side bar";

    EXPECT_FALSE(TestSupport::saveScreenshot(
                     list->view(), QStringLiteral("ZVBRSalesPendingStockViewController-line"))
                     .isEmpty());

    // An invalid index clears the selection, which empties the pane and hides Fulfil.
    select(*list, QModelIndex());
    EXPECT_FALSE(list->containerView()->contentViewController());
    EXPECT_FALSE(list->fulfillStockButton()->isVisibleTo(list->view()));
}

// The pane's editor writes into the line as the user types; leaving the line, by another row
// or by the list going out of sight, stores it, as closing the editor's dialog does.
TEST_F(SalesPendingStockTest, LeavingALineEditedInThePaneStoresIt)
{
    // The same edit is left two ways, and each pass makes its own invoice and list.
    for (const bool byHiding : {false, true}) {
        SCOPED_TRACE(byHiding ? "list hidden" : "another row chosen");
        auto invoice = document(ZVBRDocument::Invoice, 1, QStringLiteral("Invoice"));
        auto item = line(invoice, widget, "3");
        auto list = loaded();
        list->view()->resize(1300, 620);
        list->view()->show();
        const QModelIndex invoiceRow = documentIndex(*list, *invoice);
        list->outlineView()->expand(invoiceRow);
        select(*list, list->outlineModel()->index(0, 0, invoiceRow));
        auto *units = list->containerView()->findChild<QLineEdit *>(
            QStringLiteral("decimalUnitsTextField"));
        ASSERT_TRUE(units);
        units->setFocus();
        units->selectAll();
        // Replaces the 3 with 5. Return commits the field, so the in-memory line changes at once.
        QTest::keyClicks(units, QStringLiteral("5"));
        QTest::keyClick(units, Qt::Key_Return);
        ASSERT_EQ(list->selectedLineItem()->units(), D("5")) << "typed into the line";

        // Hiding the list, or choosing the invoice's own row, is the only thing that should store
        // the edit.
        if (byHiding)
            list->view()->hide();
        else
            select(*list, documentIndex(*list, *invoice));
        // The main context must hold no unsaved change, which shows the edit was saved rather than
        // left pending.
        EXPECT_FALSE(db->context().hasChanges()) << "nothing left only in memory";
        // A second context reads from the store itself, not the main context's memory.
        auto other = db->openAnotherContext();
        if (!other)
            continue; // a private in-memory store has no second connection
        const auto stored = std::dynamic_pointer_cast<GWLineItem>(other->objectForEntityNamed(
            QStringLiteral("LineItem"), item->lineItem()->primaryKeyValue()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->units(), D("5"));
    }
}

TEST_F(SalesPendingStockTest, AnEditorClosingRereadsTheListedDocumentsOnly)
{
    auto invoice = document(ZVBRDocument::Invoice, 1, QStringLiteral("Invoice"));
    auto item = line(invoice, widget, "3");

    auto list = loaded();
    // Nothing is selected yet, so the double-click must open no editor.
    list->doubleClick();
    EXPECT_TRUE(openedDocuments.isEmpty() && openedLines.isEmpty())
        << "nothing selected, nothing opened";

    const QModelIndex invoiceRow = documentIndex(*list, *invoice);
    list->outlineView()->expand(invoiceRow);
    select(*list, list->outlineModel()->index(0, 0, invoiceRow));
    list->doubleClick();
    ASSERT_EQ(openedLines.size(), 1);
    EXPECT_EQ(openedLines.first()->lineItemID(), item->lineItemID());

    // While the editor is open the line grows and another invoice is made.
    openedLines.first()->setUnits(D("7"));
    ASSERT_TRUE(save());
    line(document(ZVBRDocument::Invoice, 2, QStringLiteral("Newer")), widget, "1");
    // Closing the editor rereads only the documents already listed. "Newer" stays out, yet the
    // line's pending quantity becomes 7, and the selected line and expanded row survive the
    // reread.
    waitForLoad(*list, closeEditor);
    EXPECT_EQ(names(list->documents()), (QStringList {"Invoice"})) << "not looked for again";
    EXPECT_EQ(list->documents().first().lineItems.first().pendingQuantity, D("7"));
    EXPECT_EQ(list->selectedLineItem()->lineItemID(), item->lineItemID())
        << "the selection is kept";
    EXPECT_TRUE(list->outlineView()->isExpanded(documentIndex(*list, *invoice)));

    // Opening the document this time gives a document editor rather than a line editor.
    select(*list, documentIndex(*list, *invoice));
    list->doubleClick();
    ASSERT_EQ(openedDocuments.size(), 1);
    EXPECT_EQ(openedDocuments.first()->estimateID(), invoice->estimateID());

    // An explicit refresh looks for documents again and finds "Newer", day 2, after "Invoice".
    waitForLoad(*list, [&] { list->refreshTableDataInBackground(); });
    EXPECT_EQ(names(list->documents()), (QStringList {"Invoice", "Newer"}))
        << "Refresh looks again";
}

TEST_F(SalesPendingStockTest, TheSideBarShowsTheListWhileStockControlIsOn)
{
    // The side bar picks its content by host class name. With stock control on it shows the list,
    // and with stock control off it shows the inactive-feature view.
    const QString host = QStringLiteral("ZVBRSalesPendingStockSummarySideBarView");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRSalesPendingStockViewController>(
        ZVBRBidrellSideBarView::contentViewControllerForHostClass(host)));
    enableStockControl(false);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRInactiveFeatureViewController>(
        ZVBRBidrellSideBarView::contentViewControllerForHostClass(host)));
}

TEST_F(SalesPendingStockTest, AReadReplacedWhileLoadingNeverReachesTheOutline)
{
    // One pending invoice, which the first read would find.
    line(document(ZVBRDocument::Invoice, 2, QStringLiteral("Open invoice")), widget, "4");

    // The first read (every pending document) is replaced before it is shown by a read of
    // the documents listed so far (none): its documents never reach the outline.
    auto list = std::make_shared<ZVBRSalesPendingStockViewController>();
    QSignalSpy finished(list.get(), &ZVBRSalesPendingStockViewController::loadFinished);
    list->view();
    // `view()` has started the read, and it has not finished when `reloadOutline()` replaces it.
    ASSERT_TRUE(list->isLoading());
    list->reloadOutline();
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    EXPECT_TRUE(list->documents().isEmpty());
    // A new read shows once what the replaced one might still have sent has arrived.
    list->refreshTableDataInBackground();
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    // Two signals in all: one for the replacing read and one for the refresh, and none from the
    // replaced read.
    EXPECT_EQ(finished.count(), 2) << "the replaced read never finished on the screen";
    EXPECT_EQ(names(list->documents()), QStringList {"Open invoice"});

    // A list closed while it reads waits for its worker, which sends nothing to it.
    list->refreshTableDataInBackground();
    list.reset();
    QCoreApplication::processEvents();
}

// The list's writes while the database refuses them (its disk full, or a server that turns
// writes away): Fulfil, and leaving a line edited in the pane (another row chosen, or the list
// hidden). Each is told once with what was not stored, stores nothing and leaves nothing for a
// later save, the list shows what is stored, and once the database takes writes again the same
// action works.
TEST_F(SalesPendingStockTest, WritesTheDatabaseRefusesAreToldOnceAndStoreNothing)
{
    // Outside Postgres the database is reopened in a file. The checks below need
    // `openAnotherContext()` to succeed, which a private in-memory store cannot do. Stock control
    // and the widget are then set up again on the reopened database.
    if (!TestDatabase::usesPostgres()) {
        reopenSampleInAFile(db, *plugin);
        enableStockControl();
        widget = stocked(QStringLiteral("Widget"), QStringLiteral("W-1"), "10");
    }
    enum class Action { Fulfil, LeaveLineForAnotherRow, LeaveLineByHiding };
    const struct
    {
        const char *name;
        Action action;
        const char *told;
    } cases[] = {
        {"Fulfil", Action::Fulfil, "The fulfilled quantities could not be saved."},
        {"a line edited, another row chosen", Action::LeaveLineForAnotherRow,
         "Your changes could not be saved."},
        {"a line edited, the list hidden", Action::LeaveLineByHiding,
         "Your changes could not be saved."},
    };
    // Each case makes its own invoice named after itself. The list may also hold earlier cases'
    // invoices, so the checks look for `name` rather than an exact list.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        auto invoice = document(ZVBRDocument::Invoice, 1, name);
        auto first = line(invoice, widget, "3");
        auto second = line(invoice, widget, "2");
        auto list = loaded();
        list->view()->resize(1300, 620);
        list->view()->show();
        ASSERT_TRUE(names(list->documents()).contains(name));
        const QModelIndex invoiceRow = documentIndex(*list, *invoice);
        QPointer<QLineEdit> units;
        // A failed ASSERT inside this lambda returns from the lambda only, not from the test.
        const auto typeUnits = [&] {
            list->outlineView()->expand(invoiceRow);
            select(*list, list->outlineModel()->index(0, 0, invoiceRow));
            units = list->containerView()->findChild<QLineEdit *>(
                QStringLiteral("decimalUnitsTextField"));
            ASSERT_TRUE(units);
            units->setFocus();
            units->selectAll();
            TestSupport::typeText(units, QStringLiteral("5"));
            QTest::keyClick(units, Qt::Key_Return);
        };
        // Fulfil rereads and is waited for. Choosing another row or hiding the list stores the
        // edit straight away, so those cases are checked as soon as `act()` returns.
        const auto act = [&] {
            switch (c.action) {
            case Action::Fulfil:
                waitForLoad(*list, [&] { list->fulfillStockButton()->click(); });
                break;
            case Action::LeaveLineForAnotherRow:
                select(*list, invoiceRow);
                break;
            case Action::LeaveLineByHiding:
                list->view()->hide();
                break;
            }
        };
        // Fulfil needs the invoice selected, and the other two need a line edited in the pane,
        // before the store starts refusing.
        if (c.action == Action::Fulfil)
            select(*list, invoiceRow);
        else
            typeUnits();
        // The stored rows and the alert count before the action, so "nothing stored" and "told
        // once" compare against them.
        const auto before = storedRows(*db);
        const int alerts = int(interaction->alerts().size());
        interaction->acknowledge();
        {
            // Writes are refused only inside this block. Leaving it ends the refusal, which the
            // second half of the case relies on.
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            act();
        }
        ASSERT_EQ(interaction->alerts().size(), alerts + 1) << "told once";
        const auto &told = interaction->alerts().last().alert;
        // The message may be in either field of the alert, so either one may carry it.
        EXPECT_TRUE(told.messageText == QLatin1String(c.told)
                    || told.informativeText == QLatin1String(c.told))
            << told.messageText.toStdString() << " / " << told.informativeText.toStdString();
        EXPECT_EQ(tablesChanged(before, storedRows(*db)), QStringList()) << "nothing stored";
        EXPECT_FALSE(db->context().hasChanges()) << "nothing left for a later save";
        // Stock is still 10 and the line still reads 3 units with 3 pending.
        EXPECT_EQ(stock(widget), D("10"));
        EXPECT_EQ(ZVBRLineItem::initWithLineItemID(first->lineItemID())->units(), D("3"))
            << "the line reads as stored";
        EXPECT_EQ(ZVBRLineItem::initWithLineItemID(first->lineItemID())->pendingQuantity(), D("3"));
        EXPECT_TRUE(names(list->documents()).contains(name)) << "still pending";
        if (c.action == Action::LeaveLineByHiding) {
            // Deferred deletes run first, so `findChild` finds the pane's new field and not the
            // old one waiting to be deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            units = list->containerView()->findChild<QLineEdit *>(
                QStringLiteral("decimalUnitsTextField"));
            ASSERT_TRUE(units);
            EXPECT_EQ(units->text(), "3") << "the pane shows what is stored";
        }

        // The database takes writes again: the same action works.
        if (c.action == Action::LeaveLineByHiding)
            list->view()->show();
        if (c.action == Action::Fulfil) {
            // The index is looked up again, because the refused fulfil's reread may have moved the
            // row.
            select(*list, documentIndex(*list, *invoice));
        } else {
            typeUnits();
        }
        act();
        // The retry succeeds without another alert.
        EXPECT_EQ(interaction->alerts().size(), alerts + 1) << "nothing more told";
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const auto stored = std::dynamic_pointer_cast<GWLineItem>(other->objectForEntityNamed(
            QStringLiteral("LineItem"), first->lineItem()->primaryKeyValue()));
        ASSERT_TRUE(stored);
        // A working Fulfil takes 3 + 2, leaving 5, and removes the invoice. Stock is then set back
        // to 10, because the next case's checks expect 10.
        if (c.action == Action::Fulfil) {
            EXPECT_EQ(stock(widget), D("5"));
            EXPECT_FALSE(names(list->documents()).contains(name));
            ZVBRProductService::initWithProductServiceID(widget->productServiceID())
                ->setStockForWarehouseID(qint64(1), D("10"));
            ASSERT_TRUE(save());
        } else {
            EXPECT_EQ(stored->units(), D("5"));
        }
        // Every case ends with nothing unsaved in the main context.
        EXPECT_FALSE(db->context().hasChanges());
    }
}
