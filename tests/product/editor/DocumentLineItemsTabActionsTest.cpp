// The line tab's actions on the document: a quote won, an order acknowledged, stock reserved,
// fulfilled and received, sets saved, supplier orders, and what closes with the tab.
#include "DocumentLineItemsTabFixture.h"

#include "GWEstimate.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "SqlStore.h"
#include "ZVBRWarehouse.h"

#include <QTableWidget>
#include <functional>

// Drives the line tab's Actions and Add menus on real documents and checks both what the table
// shows and what the database holds afterwards. Each test builds documents through the fixture,
// opens a tab with openTab, finds a menu entry by its visible title with actionTitled and triggers
// it. The interaction object has its answers queued beforehand (pressButton, enterText,
// acknowledge) and records every alert, and shown collects what the document asked to present.
// Refusal tests wrap the trigger in a RefusingStore scope, then read the estimate or opportunity
// back through a second context from openAnotherContext, so the checks see stored state and not
// only the objects in memory.
TEST_F(DocumentLineItemsTabTest, QuoteWonMarksTheOpportunityAndShowsItsProject)
{
    auto quote = ZVBRDocument::initWithEstimate(newEstimate(true));
    quote->setDocumentTypeCode(ZVBRDocument::Quote);
    auto tab = openTab(quote);
    actionTitled(tab->actionsMenu(), QStringLiteral("Set quote as won..."))->trigger();
    EXPECT_EQ(quote->statusString(), QStringLiteral("won"));
    EXPECT_EQ(db->opportunity->opportunityStateType(), GWOpportunity::Won);
    // shown is filled by the presenter installed in SetUp: one entry means the won opportunity's
    // project was presented once.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first, std::static_pointer_cast<DLPObject>(db->opportunity->projects().first()));
    // The second member of the pair is the inNewTab flag the presenter received.
    EXPECT_FALSE(shown.first().second) << "in the main window, not a new tab";

    // A quote from documentOfType gets no opportunity, so winning it still changes its status but
    // presents nothing, and shown keeps the one entry from the first quote.
    auto alone = documentOfType(ZVBRDocument::Quote);
    auto aloneTab = openTab(alone);
    actionTitled(aloneTab->actionsMenu(), QStringLiteral("Set quote as won..."))->trigger();
    EXPECT_EQ(alone->statusString(), QStringLiteral("won"));
    EXPECT_EQ(shown.size(), 1) << "no opportunity, no project";
}

// "Set quote as won..." while the database refuses: told once; the quote reads as stored, the
// job is not left Won to go with a later save, and no project is left made for it.
TEST_F(DocumentLineItemsTabTest, AQuoteWonTheDatabaseRefusesLeavesTheJobAsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto quote = ZVBRDocument::initWithEstimate(newEstimate(true));
    quote->setDocumentTypeCode(ZVBRDocument::Quote);
    quote->setStatusString(QStringLiteral("draft"));
    // The draft status is stored before the tab opens, so "the quote reads as stored" has a stored
    // draft to compare with, not just an unsaved value.
    ASSERT_TRUE(db->context().saveChanges());
    // The job's state and its project count are taken before the action, so the checks after the
    // refusal compare with what already existed.
    const auto stateBefore = db->opportunity->opportunityStateType();
    ASSERT_NE(stateBefore, GWOpportunity::Won);
    const qsizetype projectsBefore = db->opportunity->projects().size();
    auto tab = openTab(quote);
    // Alerts raised so far are counted so the check below can ask for exactly one new alert from
    // the refused action.
    const qsizetype before = interaction->alerts().size();
    {
        // The refusal lasts only for this block: its destructor ends it before the checks, so the
        // save further down is not refused.
        RefusingStore refusing(db->context());
        // If the refusal could not be set up, the test stops here with the reason instead of
        // passing while writes still succeed.
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        // Answers in advance the one alert the refused action is expected to raise.
        interaction->acknowledge();
        actionTitled(tab->actionsMenu(), QStringLiteral("Set quote as won..."))->trigger();
        // Posted events run while the store still refuses, so work the action queued is also met
        // by the refusal and its alert is counted below.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(interaction->alerts().size(), before + 1) << "told once";
    EXPECT_TRUE(shown.isEmpty()) << "no project shown";
    EXPECT_EQ(quote->statusString(), QStringLiteral("draft")) << "the quote reads as stored";
    EXPECT_EQ(db->opportunity->opportunityStateType(), stateBefore) << "the job is not left Won";
    EXPECT_EQ(db->opportunity->projects().size(), projectsBefore) << "no project left made";
    // No pending edits remain, so the save below writes only the comment and cannot carry a Won
    // state along with it.
    EXPECT_FALSE(db->context().hasChanges()) << "nothing left to go with a later save";

    // A later save of something else stores no Won.
    quote->setComment(QStringLiteral("Later"));
    // The comment change gives this save something to write, which is what makes the later read a
    // real test of a following save.
    ASSERT_TRUE(db->context().saveChanges());
    // A second context reads from the database rather than from the objects already held by
    // db->context(), so the state checked is the stored one.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto storedJob = std::dynamic_pointer_cast<GWOpportunity>(
        other->objectForEntityNamed(QStringLiteral("Opportunity"), db->opportunity->primaryKeyValue()));
    ASSERT_TRUE(storedJob);
    EXPECT_EQ(storedJob->opportunityStateType(), stateBefore);
}

TEST_F(DocumentLineItemsTabTest, AcknowledgingOrderContinuesTheDialogWithTheAcknowledgement)
{
    useFeature("ZVBR_OrderAcknowledgement", true);
    auto quote = ZVBRDocument::initWithEstimate(newEstimate(true));
    quote->setDocumentTypeCode(ZVBRDocument::Quote);
    customLine(quote, "6", "10")->setName(QStringLiteral("Widget"));
    // The tab gets this dialog so that the acknowledgement editor can be looked for inside it; the
    // editor is expected to reuse the same dialog, not open a new one.
    auto dialog = ZVBRDialogController::create(std::make_shared<ViewController>());
    auto tab = openTab(quote, dialog);
    actionTitled(tab->actionsMenu(), QStringLiteral("Acknowledge order..."))->trigger();
    EXPECT_EQ(quote->statusString(), QStringLiteral("acknowledged"));
    auto *editor = contentOf<ZVBRDocumentEditViewController>(dialog);
    ASSERT_TRUE(editor);
    // The new document is an order acknowledgement made from the quote, which itself only moves to
    // the "acknowledged" status.
    EXPECT_EQ(editor->document()->documentTypeCode(), unsigned(ZVBRDocument::OrderAcknowledgement));
    EXPECT_EQ(editor->dialogController(), dialog);
    // storedNames reads the new document's own lines, so the Widget line was carried across from
    // the quote.
    EXPECT_EQ(storedNames(*editor->document()), QStringList{QStringLiteral("Widget")});
}

TEST_F(DocumentLineItemsTabTest, StockActionsMoveWhatIsAvailable)
{
    enableStockControl(true);
    // Reserve on a sales order: the available stock, up to what is pending.
    auto order = documentOfType(ZVBRDocument::SalesOrder);
    // Three units in stock against a pending line of five: reserving takes the smaller amount, 3.
    auto stocked = stockedProduct(order, "3");
    auto orderLine = productLine(order, "5");
    auto tab = openTab(order);
    actionTitled(tab->actionsMenu(), QStringLiteral("Reserve available stock..."))->trigger();
    EXPECT_EQ(tab->tableData().first()->reservedQuantity(), D("3"));

    // Fulfil available on an invoice made from it: the order's reservation counts.
    auto invoice = documentOfType(ZVBRDocument::Invoice);
    auto invoiceLine = productLine(invoice, "5");
    // Links the invoice line to the order line, so the 3 reserved on the order count as stock the
    // invoice may deliver.
    invoiceLine->setParentSalesOrderLineItemID(orderLine->lineItemID());
    // The link and the reservation are saved before the invoice tab is opened on them.
    ASSERT_TRUE(save());
    auto invoiceTab = openTab(invoice);
    actionTitled(invoiceTab->actionsMenu(), QStringLiteral("Fulfill all available stock..."))->trigger();
    // No free stock is left after the reservation, so the 3 delivered are the order's reserved
    // units.
    EXPECT_EQ(invoiceTab->tableData().first()->fulfilledQuantity(), D("3")) << "0 free + 3 reserved";

    // Fulfil all: every pending unit, whatever the stock.
    actionTitled(invoiceTab->actionsMenu(), QStringLiteral("Fulfill all pending stock..."))->trigger();
    // Fulfilling all pending ignores stock: all 5 units are delivered although only 3 were on
    // hand.
    EXPECT_EQ(invoiceTab->tableData().first()->fulfilledQuantity(), D("5"));
}

TEST_F(DocumentLineItemsTabTest, ReceivingStockAsksOnlyWithoutStockControl)
{
    // One receipt choice: the alert button index pressed and the status expected afterwards.
    struct Case
    {
        int button;
        QString status;
    };
    // Buttons 0, 1 and 2 of the receipt alert give received, part received and draft.
    for (const Case &c : QList<Case>{{0, "received"}, {1, "partReceived"}, {2, "draft"}}) {
        SCOPED_TRACE(c.status.toStdString());
        enableStockControl(false);
        auto order = documentOfType(ZVBRDocument::SupplierOrder);
        order->setStatusString(QStringLiteral("draft"));
        auto tab = openTab(order);
        // The button is queued before the trigger, so it answers the receipt alert the action
        // raises.
        interaction->pressButton(c.button);
        actionTitled(tab->actionsMenu(), QStringLiteral("Receive stock..."))->trigger();
        EXPECT_EQ(order->statusString(), c.status);
        ASSERT_EQ(interaction->alerts().size(), 1);
        EXPECT_EQ(interaction->alerts().first().alert.messageText, QStringLiteral("Order receipt"));
        // A fresh interaction for the next case, so its alert count starts at zero and the check
        // for exactly one alert holds.
        interaction = std::make_unique<ScriptedInteraction>();
    }

    // With stock control on, the action asks nothing: the line of 4 is fully received and the
    // order marked received, even though only 1 unit was in stock.
    enableStockControl(true);
    auto order = documentOfType(ZVBRDocument::SupplierOrder);
    auto stocked = stockedProduct(order, "1");
    productLine(order, "4");
    auto tab = openTab(order);
    actionTitled(tab->actionsMenu(), QStringLiteral("Receive stock..."))->trigger();
    EXPECT_TRUE(interaction->alerts().isEmpty());
    EXPECT_EQ(order->statusString(), QStringLiteral("received"));
    EXPECT_EQ(tab->tableData().first()->fulfilledQuantity(), D("4"));
}

// The tab's stock actions store each line's move at once. Chosen while the database refuses (its
// disk full, or a server that turns writes away), each is told once, by the time control is back
// in the event loop, every line reads as stored, and a supplier order whose stock was not
// received is not shown received either.
TEST_F(DocumentLineItemsTabTest, StockActionsTheDatabaseRefusesAreToldAndShowWhatIsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    enableStockControl(true);
    // Each case names the quantity its action moves, so one check can read fulfilled or reserved
    // as the action requires.
    const auto fulfilled = [](const ZVBRLineItem &line) { return line.fulfilledQuantity(); };
    const auto reserved = [](const ZVBRLineItem &line) { return line.reservedQuantity(); };
    const struct
    {
        const char *action;
        unsigned type;
        std::function<Decimal(const ZVBRLineItem &)> quantity;
    } cases[] = {
        {"Fulfill all pending stock...", ZVBRDocument::Invoice, fulfilled},
        {"Fulfill all available stock...", ZVBRDocument::Invoice, fulfilled},
        {"Reserve available stock...", ZVBRDocument::SalesOrder, reserved},
        {"Receive stock...", ZVBRDocument::SupplierOrder, fulfilled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Each case starts from a new draft document with 3 in stock and a line of 5, so a
        // successful move would leave a non-zero quantity; 0 shows nothing was kept.
        auto document = documentOfType(c.type);
        document->setStatusString(QStringLiteral("draft"));
        stockedProduct(document, "3");
        productLine(document, "5");
        auto tab = openTab(document);
        const qsizetype before = interaction->alerts().size();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            interaction->acknowledge();
            QAction *action = actionTitled(tab->actionsMenu(), QString::fromLatin1(c.action));
            // Without this check a missing or disabled action would trigger nothing and the case
            // would pass without testing the refusal.
            ASSERT_TRUE(action && action->isEnabled());
            action->trigger();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(interaction->alerts().size(), before + 1) << "told once";
        ASSERT_EQ(tab->tableData().size(), 1);
        // The table still has its single line, and the quantity that action moves reads 0, as
        // stored.
        EXPECT_EQ(c.quantity(*tab->tableData().first()), D("0"));
        EXPECT_EQ(document->statusString(), QStringLiteral("draft")) << "the document shows what is stored";
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        // The estimate is reread through another context and wrapped as a document to read the
        // status that was actually stored.
        auto stored = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), document->estimate()->primaryKeyValue())));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->statusString(), QStringLiteral("draft"));
    }
}

TEST_F(DocumentLineItemsTabTest, SaveAsSetTakesTheTypedName)
{
    auto document = quoteWithLines({"A", "B"});
    auto tab = openTab(document);
    const auto before = ZVBRLineItemSet::lineItemSets().size();

    interaction->pressButton(1);
    actionTitled(tab->actionsMenu(), QStringLiteral("Save as line item set..."))->trigger();
    EXPECT_EQ(ZVBRLineItemSet::lineItemSets().size(), before) << "Cancel saves nothing";
    ASSERT_EQ(interaction->alerts().size(), 1);
    const auto asked = interaction->alerts().first().alert;
    EXPECT_EQ(asked.informativeText, QStringLiteral("Please enter a name for this line item set:"));
    EXPECT_EQ(asked.accessory.initialText, QStringLiteral("Untitled Line Item Set"));

    interaction->enterText(QStringLiteral("Starter kit"));
    actionTitled(tab->actionsMenu(), QStringLiteral("Save as line item set..."))->trigger();
    const auto sets = ZVBRLineItemSet::lineItemSets();
    ASSERT_EQ(sets.size(), before + 1);
    EXPECT_EQ(sets.last()->name(), QStringLiteral("Starter kit"));
    EXPECT_EQ(sets.last()->componentData().size(), 2);
}

// The sets of a database are one stored dictionary. A new set the database cannot store (its disk
// full, a server that turns writes away, or the dictionary stored as text it cannot read) is told,
// and the stored sets stay as they were: the unreadable text is kept for repair, not written over.
TEST_F(DocumentLineItemsTabTest, ASetTheDatabaseCannotStoreIsToldAndTheStoredSetsStay)
{
    // All sets of a database are kept under this one user-default key.
    const QString key = QString::fromLatin1(ZVBRLineItemSet::LineItemSetDataKey);
    // Reads the raw stored value straight from the store, so the comparison below is of the stored
    // bytes rather than of parsed sets.
    auto storedText = [this, key] {
        QString error;
        return db->context().store().userDefault(key, &error);
    };
    const struct
    {
        const char *name;
        // The returned holder keeps the refusal alive until it is reset; an empty pointer means
        // the case has nothing to hold.
        std::function<std::shared_ptr<void>(DLPObjectContext &)> refuse; // held while saving
    } cases[] = {
        {"sets stored as unreadable text",
         [key](DLPObjectContext &context) {
             QString error;
             // Writes text in place of the stored sets that cannot be read back as a dictionary;
             // the existing "Kit" set is lost in the stored text this way.
             EXPECT_TRUE(context.store().setUserDefault(
                 key, "<plist><dict><key>0</key><dict><key>name</key><string>Kit", &error))
                 << error.toStdString();
             return std::shared_ptr<void>();
         }},
        {"a store that refuses writes",
         [](DLPObjectContext &context) {
             // Returned as a void pointer so that resetting the holder runs the RefusingStore
             // destructor and ends the refusal.
             auto refusing = std::make_shared<RefusingStore>(context);
             EXPECT_TRUE(refusing->isActive()) << refusing->reason().toStdString();
             return std::static_pointer_cast<void>(refusing);
         }},
    };
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no sets stored.
        EXPECT_TRUE(db->context().userDefaults().removeObjectForKey(key));
        interaction.reset();
        // A new interaction per case, so exactly two alerts are expected: the name prompt and the
        // error.
        interaction = std::make_unique<ScriptedInteraction>();
        // One set is stored before the refusal, so there is stored text that must survive
        // unchanged.
        ASSERT_TRUE(ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Kit"), {}));
        auto tab = openTab(quoteWithLines({QStringLiteral("A"), QStringLiteral("B")}));
        std::shared_ptr<void> refusal = c.refuse(db->context());
        // Taken after the refusal is set up: for the first case this is the unreadable text, which
        // must come back byte for byte.
        const std::optional<QByteArray> before = storedText();

        // The name answers the prompt and the acknowledgement answers the error alert, in that
        // order.
        interaction->enterText(QStringLiteral("Spare")).acknowledge();
        actionTitled(tab->actionsMenu(), QStringLiteral("Save as line item set..."))->trigger();
        // Ends the refusal before the store is read, so storedText is not itself refused.
        refusal.reset();

        ASSERT_EQ(interaction->alerts().size(), 2) << "asked for the name, then told";
        EXPECT_EQ(interaction->alerts().last().alert.messageText,
                  QStringLiteral("The line item set could not be saved."));
        EXPECT_FALSE(interaction->alerts().last().alert.informativeText.isEmpty()) << "with the reason";
        EXPECT_EQ(storedText(), before);
        for (const auto &set : ZVBRLineItemSet::lineItemSets())
            EXPECT_NE(set->name(), QStringLiteral("Spare"));
    }
}

// Adding saved sets is one change of the document: when the database refuses it (its disk full, or
// a server that turns writes away), the user is told and no line of the sets is left in the table
// or waiting for a later save. A delete it refuses is told too, the set still listed.
TEST_F(DocumentLineItemsTabTest, SetsAddedOrDeletedOnAFullDiskAreToldAndChangeNothing)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto source = quoteWithLines({QStringLiteral("A"), QStringLiteral("B")});
    // The source quote's two lines become the only stored set, "Kit".
    ASSERT_TRUE(ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Kit"), source->lineItems()));
    auto document = quoteWithLines({QStringLiteral("C")});
    auto tab = openTab(document);
    actionTitled(tab->addMenu(), QStringLiteral("Add line items from saved set..."))->trigger();
    auto *chooser = dynamic_cast<ZVBRLineItemSetSelectionDialogController *>(tab->lastOpenedDialog().get());
    ASSERT_TRUE(chooser);
    // Row 0 is "Kit", the only set listed.
    chooser->tableView()->selectRow(0);
    interaction->acknowledge();
    {
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        // The selection is applied while the store refuses, so the document change adding the
        // set's lines is refused as one.
        chooser->selectButton()->click();
    }
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.messageText, QStringLiteral("Your changes could not be saved."));
    // The table still shows only the document's own line C; neither A nor B is left in it.
    EXPECT_EQ(rowNames(*tab), QStringList{QStringLiteral("C")});
    EXPECT_FALSE(db->context().hasChanges()) << "nothing left for a later save to store";
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    auto stored = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), document->estimate()->primaryKeyValue()));
    ASSERT_TRUE(stored);
    // The stored estimate still has its one line.
    EXPECT_EQ(stored->lineItems().size(), 1);

    actionTitled(tab->addMenu(), QStringLiteral("Add line items from saved set..."))->trigger();
    chooser = dynamic_cast<ZVBRLineItemSetSelectionDialogController *>(tab->lastOpenedDialog().get());
    ASSERT_TRUE(chooser);
    chooser->tableView()->selectRow(0);
    interaction->acknowledge();
    {
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        // The delete handler is called directly while the store refuses.
        chooser->deleteButtonAction();
    }
    ASSERT_EQ(interaction->alerts().size(), 2);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, QStringLiteral("The line item set could not be deleted."));
    // The set stays listed in the chooser and among the stored sets.
    EXPECT_EQ(chooser->tableView()->rowCount(), 1);
    EXPECT_EQ(ZVBRLineItemSet::lineItemSets().size(), 1);
    // Closed only if still running, as the chooser may already have closed itself.
    if (chooser->isRunning())
        chooser->close();
}

TEST_F(DocumentLineItemsTabTest, SupplierOrdersDialogRunsOnTheSalesOrder)
{
    // The supplier category preference is stored before the action is triggered.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"),
                                                    db->supplierCategory->primaryKeyValue()));
    auto order = documentOfType(ZVBRDocument::SalesOrder);
    auto tab = openTab(order);
    actionTitled(tab->actionsMenu(), QStringLiteral("Create supplier order..."))->trigger();
    auto *dialog = dynamic_cast<ZVBRSalesOrderLineItemsToSupplierOrdersDialog *>(tab->lastOpenedDialog().get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->salesOrder(), order);
    // The dialog is expected to run as a sheet rather than as a separate window.
    EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeSheet);
    dialog->close();
}

// The choosers call back into the tab that opened them: they close with it.
TEST_F(DocumentLineItemsTabTest, ChoosersCloseWithTheTab)
{
    auto document = documentOfType(ZVBRDocument::Quote);
    // Made directly, not through openTab, so the fixture's tabs list holds no reference and the
    // reset below drops the last one.
    auto tab = std::make_shared<Tab>(document, std::weak_ptr<ZVBRDialogController>());
    tab->view()->show();
    actionTitled(tab->addMenu(), QStringLiteral("Add existing product/service..."))->trigger();
    auto products = tab->lastOpenedDialog();
    actionTitled(tab->addMenu(), QStringLiteral("Add line items from saved set..."))->trigger();
    auto sets = tab->lastOpenedDialog();
    // Each menu entry opened its own chooser.
    ASSERT_TRUE(products && sets && products != sets);
    EXPECT_TRUE(products->isRunning());
    EXPECT_TRUE(sets->isRunning());
    tab.reset();
    // Destroying the tab also ends both choosers it opened.
    EXPECT_FALSE(products->isRunning());
    EXPECT_FALSE(sets->isRunning());
}

// Stock below zero has nothing to give: reserving or fulfilling what is available never
// takes back a reservation or a delivery.
TEST_F(DocumentLineItemsTabTest, NegativeStockMovesNothing)
{
    enableStockControl(true);
    auto order = documentOfType(ZVBRDocument::SalesOrder);
    // Stock of -4: there is nothing available, and the existing reservation of 1 must not be
    // lowered to match it.
    stockedProduct(order, "-4");
    auto orderLine = productLine(order, "5");
    EXPECT_TRUE(orderLine->setReservedQuantity(D("1")));
    ASSERT_TRUE(save());
    auto tab = openTab(order);
    actionTitled(tab->actionsMenu(), QStringLiteral("Reserve available stock..."))->trigger();
    EXPECT_EQ(tab->tableData().first()->reservedQuantity(), D("1"));

    auto invoice = documentOfType(ZVBRDocument::Invoice);
    // This invoice line is not linked to any order, so no reservation adds to its available stock,
    // and its 2 already delivered stay.
    auto invoiceLine = productLine(invoice, "5");
    ASSERT_TRUE(invoiceLine->setFulfilledQuantity(D("2")));
    auto invoiceTab = openTab(invoice);
    actionTitled(invoiceTab->actionsMenu(), QStringLiteral("Fulfill all available stock..."))->trigger();
    EXPECT_EQ(invoiceTab->tableData().first()->fulfilledQuantity(), D("2"));
}

// The order's reservation is stock held in the order's warehouse: an invoice line drawing on
// another warehouse has only that warehouse's own stock.
TEST_F(DocumentLineItemsTabTest, AReservationInAnotherWarehouseIsNotDeliveredFromThisOne)
{
    enableStockControl(true);
    const auto first = ZVBRWarehouse::defaultWarehouse();
    // The default warehouse must exist and be stored, since its id is read below.
    ASSERT_TRUE(first && first->warehouseID());
    auto other = std::make_shared<ZVBRWarehouse>();
    other->setName(QStringLiteral("Second"));
    // Saved so the second warehouse has an id to hold stock and be chosen by the order.
    ASSERT_TRUE(other->saveChanges());
    auto invoice = documentOfType(ZVBRDocument::Invoice);
    invoice->setWarehouseID(*first->warehouseID());
    // The product gets 3 units at the invoice's warehouse and 3 more at the second one.
    auto stocked = stockedProduct(invoice, "3");
    stocked->setStockForWarehouseID(*other->warehouseID(), D("3"));
    auto order = documentOfType(ZVBRDocument::SalesOrder);
    order->setWarehouseID(*other->warehouseID());
    auto orderLine = productLine(order, "5");
    // The order reserves 3 units in the second warehouse.
    EXPECT_TRUE(orderLine->setReservedQuantity(D("3")));
    auto invoiceLine = productLine(invoice, "5");
    invoiceLine->setParentSalesOrderLineItemID(orderLine->lineItemID());
    ASSERT_TRUE(save());
    auto invoiceTab = openTab(invoice);
    actionTitled(invoiceTab->actionsMenu(), QStringLiteral("Fulfill all available stock..."))
        ->trigger();
    // Only the invoice warehouse's own 3 units are delivered, not 3 plus the reservation held in
    // the other warehouse.
    EXPECT_EQ(invoiceTab->tableData().first()->fulfilledQuantity(), D("3")) << "the 3 on hand here";
    // All 3 units at the invoice's warehouse are taken, leaving 0 there.
    EXPECT_EQ(ZVBRProductService::initWithProductService(stocked->productService())
                  ->stockQuantityAtWarehouseID(*first->warehouseID()),
              D("0"));
}

// The document's editor may close while a line editor it opened is still open: closing the
// line editor afterwards reaches nothing of the tab.
TEST_F(DocumentLineItemsTabTest, TheTabGoesBeforeTheLineEditorItOpened)
{
    auto tab = openTab(documentOfType(ZVBRDocument::Quote));
    actionTitled(tab->addMenu(), QStringLiteral("Add custom product/service..."))->trigger();
    const std::shared_ptr<ZVBRDialogController> dialog = tab->lastOpenedDialog();
    ASSERT_TRUE(contentOf<ZVBRLineItemEditorViewController>(dialog));

    // QPointer clears itself when the tab is destroyed, so it shows whether anything else kept the
    // tab alive.
    QPointer<Tab> gone(tab.get());
    // Removed from the fixture's list so that the reset below drops the last reference.
    tabs.removeAll(tab);
    tab.reset();
    // Runs pending deferred deletions, so a tab released with deleteLater is actually gone before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull()) << "nothing else holds the tab";

    // Closing the line editor after the tab is gone must not reach the destroyed tab.
    dialog->closeWithResult(1);
    EXPECT_FALSE(dialog->isRunning());
}
