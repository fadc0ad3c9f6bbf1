/*
 * Tests the documents tab of a job built from the sample opportunity. It covers the new-document
 * menu under settings and features; making documents from nothing, from the selected document or
 * from job statistics; the split into supplier orders; deletion after confirmation; row texts,
 * roles and tooltips; and how refreshing, sending to accounting and the PDF pane affect the list.
 * SetUp replaces the document editor with a presenter that records each document and completes at
 * once, so creating a document never blocks and the test can see what was opened. Each
 * controller() call builds a new tab with its view loaded, so settings changed before that call
 * take effect in it. Menu entries are matched by exact text.
 */
#include "PartiesFixture.h"

#include "GWCategory.h"
#include "DLPObjectContext.h"
#include "GWFileStorage.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "WindowController.h"
#include "ZVBRContainerView.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDocumentsModel.h"
#include "ZVBRObjectiveDocumentsViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"
#include "ZVDayliteBidrell.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <set>

namespace {

class ObjectiveDocumentsTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The fake editor records the document and calls its completion synchronously with 1, so
        // work that waits for the editor finishes inside the same trigger() call.
        ZVBRDocument::setEditorPresenter([this](const std::shared_ptr<ZVBRDocument> &document,
                                                std::function<void(qint64)> completion) {
            opened.append(document);
            completion(1);
        });
    }
    void TearDown() override
    {
        // Cleared before the fixture's own tear-down, so no later test uses a presenter that
        // captures this object.
        ZVBRDocument::setEditorPresenter({});
        PartiesFixture::TearDown();
    }
    std::shared_ptr<ZVBRObjectiveDocumentsViewController> controller()
    {
        // Wraps the sample opportunity in an objective and builds the tab from it, loading its
        // view at once so the menu, table and buttons exist.
        auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
        auto tab = ZVBRObjectiveDocumentsViewController::initWithBridgingObject(objective);
        tab->loadViewIfNeeded();
        return tab;
    }
    // Returns the first action whose text matches exactly, or null when none does.
    static QAction *entry(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }
    static QStringList titles(QMenu *menu)
    {
        QStringList result;
        for (QAction *action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

    // Documents handed to the fake editor, in the order they were opened.
    QList<std::shared_ptr<ZVBRDocument>> opened;
};

TEST_F(ObjectiveDocumentsTest, MenuFollowsTheSettings)
{
    // With supplier orders and stock control off, only quotes, proforma invoices and invoices are
    // offered, each also in a "from selected" form after a separator.
    const QStringList alwaysThere{"New quote...", "New proforma invoice...", "New invoice...", "-",
                                  "New quote from selected...", "New proforma invoice from selected...",
                                  "New invoice from selected..."};
    EXPECT_EQ(titles(controller()->newDocumentMenu()), alwaysThere);

    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    // A new tab is built after both settings are turned on. The sales order, supplier order and
    // packing slip entries then take fixed places in both halves.
    EXPECT_EQ(titles(controller()->newDocumentMenu()),
              QStringList({"New quote...", "New sales order...", "New proforma invoice...", "New invoice...",
                           "New supplier order...", "New packing slip...", "-", "New quote from selected...",
                           "New sales order from selected...", "New proforma invoice from selected...",
                           "New invoice from selected...", "New supplier order from selected...",
                           "New packing slip from selected..."}));
}

TEST_F(ObjectiveDocumentsTest, SupplierOrdersFromTheSelectedDocumentAreMadePerSupplier)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    // The supplier category is stored by primary key here. The product's supplier is the sample
    // organization, saved through the connector map before the tab reads anything.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"),
                                                    db->supplierCategory->primaryKeyValue()));
    auto product = ZVBRProductService::initWithProductService(db->product);
    product->setSupplierOrg(db->organization);
    ASSERT_TRUE(product->saveToConnectorMap());
    save();
    // Finds a running split dialog by asking the window controller of each top-level window; it
    // returns null when none runs.
    const auto runningSplitDialog = []() -> ZVBRSalesOrderLineItemsToSupplierOrdersDialog * {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *dialog = dynamic_cast<ZVBRSalesOrderLineItemsToSupplierOrdersDialog *>(
                WindowController::controllerForWindow(window));
            if (dialog && dialog->isRunning())
                return dialog;
        }
        return nullptr;
    };

    auto tab = controller();
    const auto before = tab->tableData().size();
    QAction *action = entry(tab->newDocumentMenu(), QStringLiteral("New supplier order from selected..."));
    ASSERT_TRUE(action);
    action->trigger();
    // With nothing selected, the action opens no dialog.
    EXPECT_FALSE(runningSplitDialog()) << "nothing is offered without a selection";

    // The sample quote: the dialog takes any type of document.
    for (const auto &document : tab->tableData()) {
        if (document->estimate() == db->estimate)
            tab->selectDocument(document);
    }
    ASSERT_TRUE(tab->selectedDocument());
    action->trigger();
    auto *dialog = runningSplitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->salesOrder()->estimate(), db->estimate);
    // The dialog lists two rows for the sample quote.
    EXPECT_EQ(dialog->numberOfRowsInTableView(), 2);
    dialog->createButton()->click();
    QCoreApplication::processEvents();

    // Closing the dialog reads the list again, so exactly one new document appears.
    ASSERT_EQ(tab->tableData().size(), before + 1) << "the list is read again when the dialog closes";
    std::shared_ptr<ZVBRDocument> made;
    for (const auto &document : tab->tableData()) {
        if (document->isSupplierOrder())
            made = document;
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(made->primaryContact(), db->organization);
    // Only the product line becomes a supplier-order line; the service line has no supplier.
    ASSERT_EQ(made->lineItems().size(), 1) << "the service has no supplier";
    EXPECT_EQ(made->lineItems().first()->name(), "Widget");
}

TEST_F(ObjectiveDocumentsTest, NewDocumentsAreListedSelectedAndOpened)
{
    auto tab = controller();
    const auto before = tab->tableData().size(); // the sample job's own documents
    ASSERT_FALSE(tab->selectedDocument());
    // With no selection, "from selected" makes nothing.
    entry(tab->newDocumentMenu(), QStringLiteral("New quote from selected..."))->trigger();
    EXPECT_EQ(tab->tableData().size(), before) << "nothing is made from no selection";

    entry(tab->newDocumentMenu(), QStringLiteral("New quote..."))->trigger();
    ASSERT_EQ(tab->tableData().size(), before + 1);
    // Creating the quote adds one row, opens it once in the fake editor and selects it. The check
    // compares estimates, since the list wraps documents in new objects.
    ASSERT_EQ(opened.size(), 1);
    const auto quote = tab->selectedDocument();
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->documentTypeCode(), unsigned(ZVBRDocument::Quote));
    EXPECT_EQ(quote->estimate(), opened.first()->estimate());
    // When the editor completes, the list is read again and the preview pane is emptied. Emitting
    // a click on the current row fills it again.
    EXPECT_FALSE(tab->containerView()->contentViewController())
        << "the editor closed and the list was read again: the preview is emptied";
    emit tab->tableView()->clicked(tab->tableView()->currentIndex());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRGenericPDFViewController>(
        tab->containerView()->contentViewController()))
        << "selecting the row again shows its PDF pane beside the list";

    // The new invoice is made from the selected quote and then becomes the selection. The view's
    // row count matches the data.
    entry(tab->newDocumentMenu(), QStringLiteral("New invoice from selected..."))->trigger();
    ASSERT_EQ(tab->tableData().size(), before + 2);
    EXPECT_EQ(tab->selectedDocument()->documentTypeCode(), unsigned(ZVBRDocument::Invoice));
    EXPECT_EQ(tab->tableView()->model()->rowCount(), before + 2);

    tab->view()->resize(900, 420);
    tab->view()->show();
    QCoreApplication::processEvents();
    // The screenshot's result is not checked here.
    TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRObjectiveDocumentsViewController"));
}

// Showing the tab reads every document of the job, its lines and their figures, and the
// preview's PDF of each row clicked: reading writes nothing, so no later save stores a copy
// read here over what another user changed meanwhile.
TEST_F(ObjectiveDocumentsTest, ShowingTheTabWritesNothing)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    // Every kind of document on the job, each with a line of the sample product, as stored.
    for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
        auto document = ZVBRDocument::createDocumentWithType(type, db->opportunity, nullptr);
        ASSERT_TRUE(document) << type;
        ASSERT_TRUE(ZVBRLineItem::createLineItemForDocument(document, ZVBRProductService::initWithProductService(db->product)));
    }
    save();
    // The context must be clean before the tab is shown, so any change found later comes from
    // showing or reading.
    ASSERT_FALSE(db->context().hasChanges());

    auto tab = controller();
    tab->view()->resize(900, 420);
    tab->view()->show();
    QCoreApplication::processEvents();
    ASSERT_GE(tab->tableData().size(), 7);
    // Clicks every row in turn, so each document's preview is built.
    for (int row = 0; row < tab->tableView()->model()->rowCount(); ++row) {
        const QModelIndex index = tab->tableView()->model()->index(row, 0);
        tab->tableView()->setCurrentIndex(index);
        emit tab->tableView()->clicked(index);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(db->context().hasChanges()) << "showing the tab and its previews";

    for (const auto &document : tab->tableData()) {
        SCOPED_TRACE(document->documentTypeCode());
        // Reads computed values of each document and line through valueForKey. The results are
        // ignored; the test only checks that reading leaves the context without changes.
        for (const char *key : {"total", "taxTotal", "subtotal", "profitTotal", "costOfGoodsTotal",
                                "totalString", "currencyCode", "name", "displayName", "appliedTaxes",
                                "lineItemsByProductGrouping", "effectiveMargin"})
            document->valueForKey(QString::fromLatin1(key));
        for (const auto &line : document->lineItems()) {
            for (const char *key : {"costOfGoods", "salePrice", "subtotal", "total", "taxTotal", "profit",
                                    "totalIncludingTaxes", "costOfGoodsTotalInPrimaryCurrency",
                                    "freightInSalesCurrency", "cachedCostOfGoodsCurrencyRate",
                                    "cachedSalesCurrencyRate", "cachedFreightCurrencyRate",
                                    "costOfGoodsCurrencyCode", "salesCurrencyCode", "freightCurrencyCode",
                                    "effectiveMargin", "zvbrMarkup"})
                line->valueForKey(QString::fromLatin1(key));
        }
        EXPECT_FALSE(db->context().hasChanges()) << "reading its figures";
    }
}

TEST_F(ObjectiveDocumentsTest, DeleteAsksFirstAndKeepsTheSelectionByIdentity)
{
    auto tab = controller();
    const auto before = tab->tableData().size();
    entry(tab->newDocumentMenu(), QStringLiteral("New quote..."))->trigger();
    entry(tab->newDocumentMenu(), QStringLiteral("New invoice..."))->trigger();
    ASSERT_EQ(tab->tableData().size(), before + 2);
    // The invoice, made last, is the selected document.
    const auto invoice = tab->selectedDocument();
    ASSERT_EQ(invoice->documentTypeCode(), unsigned(ZVBRDocument::Invoice));

    {
        // Asked first: a deletion cannot be undone, and a slip of the button would lose the data.
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Cancel"));
        tab->removeButton()->click();
        ASSERT_EQ(script.alerts().size(), 1);
    }
    ASSERT_EQ(tab->tableData().size(), before + 2) << "cancelled: nothing deleted";
    // Cancelling keeps the selection; it is compared by estimate because rows are rebuilt.
    EXPECT_EQ(tab->selectedDocument()->estimate(), invoice->estimate());

    {
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Delete"));
        tab->removeButton()->click();
    }
    ASSERT_EQ(tab->tableData().size(), before + 1);
    for (const auto &document : tab->tableData())
        EXPECT_NE(document->estimate(), invoice->estimate()) << "the invoice is gone";
    // After the deletion nothing is selected and the remove button is disabled.
    EXPECT_FALSE(tab->selectedDocument());
    EXPECT_FALSE(tab->removeButton()->isEnabled());
}

TEST_F(ObjectiveDocumentsTest, AQuoteFromJobStatisticsIsOfferedWithTheWindowModuleAndGetsTheJobsLines)
{
    const QString title = QStringLiteral("New quote from job statistics...");
    // Without the feature, the job-statistics entry is absent.
    EXPECT_FALSE(entry(controller()->newDocumentMenu(), title)) << "not without the feature";

    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Lumafen"))->setActive(true, db->user));
    // A new tab is built after turning the feature on. Its menu ends with a separator and the
    // job-statistics entry.
    auto tab = controller();
    const QStringList menu = titles(tab->newDocumentMenu());
    EXPECT_EQ(menu.mid(menu.size() - 2), QStringList({"-", title})) << "the last two entries";

    auto job = ZVBRLumafenObjectiveStatistics::initForModel(db->opportunity);
    ASSERT_TRUE(job);
    job->setAluminiumCostValue(dec("1000"));
    job->setGlassSupplyCostValue(dec("400"));
    job->setHardwareCostValue(dec("150"));
    job->setMarginPercentage(dec("20"));
    job->setDiscountPercentage(dec("10"));
    ASSERT_TRUE(job->saveChanges());

    const auto before = tab->tableData().size();
    {
        ScriptedInteraction script;
        // Pop-up index 2 is chosen in the single alert that asks for the scope of supply.
        script.choosePopUp(2); // supply and install
        entry(tab->newDocumentMenu(), title)->trigger();
        ASSERT_EQ(script.alerts().size(), 1) << "the scope of supply is asked for";
    }
    ASSERT_EQ(tab->tableData().size(), before + 1);
    ASSERT_EQ(opened.size(), 1) << "the quote opens in the editor";
    const auto quote = tab->selectedDocument();
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->estimate(), opened.first()->estimate());
    EXPECT_EQ(quote->documentTypeCode(), unsigned(ZVBRDocument::Quote));

    QStringList names;
    for (const auto &line : quote->lineItems())
        names << line->name();
    // The quote gets these eleven lines in this order.
    EXPECT_EQ(names, QStringList({"Aluminium", "Glass Supply", "Hardware / Components", "Factory Labour",
                                  "Site Glazing - Single Glazed", "Site Glazing - Double Glazed",
                                  "Commissioning", "Delivery", "Glass Delivery", "Site Measure",
                                  "Frame Installation"}));
    const auto aluminium = quote->lineItems().first();
    EXPECT_EQ(aluminium->costOfGoods(), dec("1000"));
    // The job's margin of 20 percent becomes a markup of 0.2 on the entered aluminium cost of
    // 1000. The job's 10 percent discount is set on every line.
    EXPECT_EQ(aluminium->markup(), dec("0.2")) << "the job's margin on the entered cost";
    for (const auto &line : quote->lineItems())
        EXPECT_EQ(line->discount(), dec("10")) << line->name().toStdString();
}

// The accounting system of the rows test: it holds the estimates it was told about.
class HoldingConnector : public ZVBRAccountingConnector
{
public:
    // Reports a document as sent only when the very estimate object it is given is in held,
    // compared by address, not by identity of the record.
    bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &estimate) override
    {
        return held.count(estimate.get()) > 0;
    }
    // Does not send documents, and both send methods do nothing, so the test controls the sent
    // status alone.
    bool respondsToSendDocument() const override { return false; }
    void sendDocument(const std::shared_ptr<ZVBRDocument> &) override { }
    void sendEstimate(const std::shared_ptr<GWEstimate> &) override { }
    std::set<const GWEstimate *> held;
};

TEST_F(ObjectiveDocumentsTest, RowsShowStatusForPeopleCostsOnlyWithTheRightAndWhatAccountingHolds)
{
    auto tab = controller();
    entry(tab->newDocumentMenu(), QStringLiteral("New invoice..."))->trigger();
    const auto invoice = tab->selectedDocument();
    ASSERT_TRUE(invoice);
    auto supplierOrder
        = ZVBRDocument::createDocumentWithType(ZVBRDocument::SupplierOrder, db->opportunity, nullptr);
    ASSERT_TRUE(supplierOrder);
    auto connector = std::make_shared<HoldingConnector>();
    connector->held.insert(invoice->estimate().get());
    ZVBRDocument::setAccountingConnector(connector);

    // Each call refreshes the table first, so changes to documents, rights or the connector show
    // up. It then finds the row by estimate; a row that is not found fails the check and leaves
    // row at -1, giving an invalid index.
    auto cell = [&](const std::shared_ptr<ZVBRDocument> &document, int column,
                    int role = Qt::DisplayRole) {
        tab->refreshTableData();
        int row = -1; // the list wraps the documents anew at each refresh
        for (int i = 0; i < tab->tableData().size(); ++i) {
            if (tab->tableData().at(i)->estimate() == document->estimate())
                row = i;
        }
        EXPECT_GE(row, 0);
        return tab->tableView()->model()->index(row, column).data(role);
    };
    using Model = ZVBRObjectiveDocumentsModel;
    // The stored lower-case status is shown capitalised.
    EXPECT_EQ(cell(invoice, Model::StatusColumn).toString(), QStringLiteral("Draft"))
        << "not the stored \"draft\"";
    // The held invoice carries the accounting mark; the supplier order, which the connector does
    // not hold, does not.
    EXPECT_TRUE(cell(invoice, Model::DocumentColumn, Model::AccountingStatusRole).toBool());
    EXPECT_FALSE(cell(supplierOrder, Model::DocumentColumn, Model::AccountingStatusRole).toBool());
    EXPECT_FALSE(cell(supplierOrder, Model::AmountColumn).toString().isEmpty());
    // Every cell of a row tells the document's full name.
    for (int column = 0; column < Model::ColumnCount; ++column) {
        EXPECT_EQ(cell(invoice, column, Qt::ToolTipRole).toString(), invoice->displayName()) << column;
        EXPECT_EQ(cell(supplierOrder, column, Qt::ToolTipRole).toString(), supplierOrder->displayName())
            << column;
    }
    EXPECT_FALSE(invoice->displayName().isEmpty());

    // A mark set by hand is not what the connector holds: no icon for it.
    auto quote
        = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
    ASSERT_TRUE(quote);
    // A manual accounting override gives neither the accounting role nor a decoration icon.
    quote->setAccountingStatusOverride(true);
    EXPECT_FALSE(cell(quote, Model::DocumentColumn, Model::AccountingStatusRole).toBool());
    EXPECT_FALSE(cell(quote, Model::DocumentColumn, Qt::DecorationRole).isValid());

    const auto costs = ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"));
    ASSERT_TRUE(costs->setActive(true, db->user));
    plugin->updateUserRights();
    // With costs restricted, a supplier order's amount is blanked, while an invoice's amount still
    // shows.
    EXPECT_TRUE(cell(supplierOrder, Model::AmountColumn).toString().isEmpty())
        << "a supplier order's amount is a cost";
    EXPECT_FALSE(cell(invoice, Model::AmountColumn).toString().isEmpty());

    // Without a connector no document is marked, not even the held invoice.
    ZVBRDocument::setAccountingConnector(nullptr);
    EXPECT_FALSE(cell(invoice, Model::DocumentColumn, Model::AccountingStatusRole).toBool())
        << "no connector, no mark";
}

TEST_F(ObjectiveDocumentsTest, ARowIsTitledByTypeAndNumberOrByTypeAlone)
{
    auto tab = controller();
    entry(tab->newDocumentMenu(), QStringLiteral("New invoice..."))->trigger();
    const auto invoice = tab->selectedDocument();
    ASSERT_TRUE(invoice);
    const struct
    {
        const char *number;
        const char *title;
    } cases[] = {{"1001", "Invoice - 1001"}, {"", "Invoice"}, {nullptr, "Invoice"}};
    for (const auto &c : cases) {
        invoice->setEstimateNumber(c.number ? QString::fromLatin1(c.number) : QString());
        tab->refreshTableData();
        int row = -1;
        for (int i = 0; i < tab->tableData().size(); ++i) {
            if (tab->tableData().at(i)->estimate() == invoice->estimate())
                row = i;
        }
        ASSERT_GE(row, 0);
        const QModelIndex index
            = tab->tableView()->model()->index(row, ZVBRObjectiveDocumentsModel::DocumentColumn);
        EXPECT_EQ(index.data().toString(), QString::fromLatin1(c.title))
            << (c.number ? c.number : "no number");
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), tab->tableData().at(row)->displayName());
    }
}

TEST_F(ObjectiveDocumentsTest, ARefreshEmptiesThePreviewAndKeepsTheSelection)
{
    auto tab = controller();
    entry(tab->newDocumentMenu(), QStringLiteral("New quote..."))->trigger();
    const auto quote = tab->selectedDocument();
    ASSERT_TRUE(quote);
    // Selecting the quote fills the preview. A refresh then empties the preview but restores the
    // selection by estimate.
    tab->selectDocument(quote);
    ASSERT_TRUE(tab->containerView()->contentViewController());
    tab->refreshTableData();
    EXPECT_FALSE(tab->containerView()->contentViewController());
    ASSERT_TRUE(tab->selectedDocument());
    EXPECT_EQ(tab->selectedDocument()->estimate(), quote->estimate());
}

TEST_F(ObjectiveDocumentsTest, SendingToAccountingLeavesTheListAsItIs)
{
    auto tab = controller();
    entry(tab->newDocumentMenu(), QStringLiteral("New invoice..."))->trigger();
    const auto invoice = tab->selectedDocument();
    ASSERT_TRUE(invoice);
    // The create-PDF dialog, as modal as the program's: its Create works while it is up.
    QPointer<QDialog> dialog;
    // The preview presenter shows a modal dialog that stays open and deletes itself on close. The
    // QPointer becomes null once the dialog is gone.
    ZVBRDocument::setPreviewPresenter([&](const std::shared_ptr<ZVBRDocument> &) {
        dialog = new QDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        dialog->show();
    });
    tab->sendToAccountingButtonAction();
    ZVBRDocument::setPreviewPresenter({});
    ASSERT_TRUE(dialog) << "no PDF: the dialog comes first";
    auto status = [&] {
        const int column = ZVBRObjectiveDocumentsModel::StatusColumn;
        return tab->tableView()->model()->index(0, column).data().toString();
    };
    // Sending has only opened the dialog, so the first row still reads "Draft".
    EXPECT_EQ(status(), QStringLiteral("Draft"));

    // While the dialog is up, the invoice gets a PDF and the stored status "sent", and the change
    // is saved.
    invoice->setEstimatePDF(db->context().create<GWFileStorage>(QStringLiteral("FileStorage")));
    invoice->setStatusString(QStringLiteral("sent"));
    ASSERT_TRUE(db->context().saveChanges());
    dialog->accept();
    QCoreApplication::processEvents();
    // Accepting the dialog does not re-read the list, so the first row still shows the old status,
    // and the selection is kept.
    EXPECT_EQ(status(), QStringLiteral("Draft")) << "the list is not read again after sending";
    ASSERT_TRUE(tab->selectedDocument());
    EXPECT_EQ(tab->selectedDocument()->estimate(), invoice->estimate());
    tab->refreshTableData();
    // A refresh shows the stored "sent" as "Active".
    EXPECT_EQ(status(), QStringLiteral("Active")) << "the next reading of the list shows it";
}

// Making or clearing the PDF in the pane beside the list numbers the document or sends it back
// to draft: its row says so at once, while the user still looks at it.
TEST_F(ObjectiveDocumentsTest, ThePDFPaneUpdatesItsDocumentsRowWhenItMakesOrClearsThePDF)
{
    auto tab = controller();
    entry(tab->newDocumentMenu(), QStringLiteral("New quote..."))->trigger();
    const auto quote = tab->selectedDocument();
    ASSERT_TRUE(quote);
    // The quote is numbered, given a PDF and marked "sent", then reread, so its row starts as
    // "Active" and the pane shows its PDF.
    quote->setEstimateNumber(QStringLiteral("Q-7"));
    quote->setEstimatePDF(db->context().create<GWFileStorage>(QStringLiteral("FileStorage")));
    quote->setStatusString(QStringLiteral("sent"));
    ASSERT_TRUE(db->context().saveChanges());
    tab->refreshTableData();
    tab->selectDocument(quote);
    const int row = tab->tableView()->currentIndex().row();
    ASSERT_GE(row, 0);
    auto cell = [&](int column) { return tab->tableView()->model()->index(row, column).data().toString(); };
    ASSERT_EQ(cell(ZVBRObjectiveDocumentsModel::StatusColumn), QStringLiteral("Active"));
    auto pane = std::dynamic_pointer_cast<ZVBRGenericPDFViewController>(tab->containerView()->contentViewController());
    ASSERT_TRUE(pane);

    // Clearing the PDF in the pane sets the row to "Draft" without a refresh. The pane is shown
    // again and the selection stays on the same estimate.
    pane->clearPDFButtonAction();
    EXPECT_EQ(cell(ZVBRObjectiveDocumentsModel::StatusColumn), QStringLiteral("Draft"));
    EXPECT_TRUE(tab->containerView()->contentViewController()) << "the pane shows again";
    ASSERT_TRUE(tab->selectedDocument());
    EXPECT_EQ(tab->selectedDocument()->estimate(), quote->estimate());
}

} // namespace
