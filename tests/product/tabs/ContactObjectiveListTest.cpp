/*
 * Tests a contact's objectives tab: which objectives it lists and how, what it opens on
 * double-click or edit, and what the quote and invoice wizards keep or remove when they are
 * finished, cancelled or disposed. The fixture swaps the tab's object opener for a lambda that
 * records each opened record in `opened`, so opening is checked without new windows. Each test
 * builds a client, makes a shown tab for it, drives buttons or actions, then counts Estimate,
 * Opportunity and Project records in the context against counts taken before. Deferred deletions
 * are flushed before counts are compared and before teardown.
 */
#include "PartiesFixture.h"
#include "SampleInAFile.h"

#include "DLPObjectContext.h"
#include "LayoutCheck.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ScriptedInteraction.h"
#include "Screenshots.h"
#include "ZVBRContact.h"
#include "ZVBRContactObjectiveListViewController.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditDetailsViewController.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjectiveDetailsGlobalViewController.h"
#include "ZVBRProductService.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class ContactObjectiveListTest : public PartiesFixture
{
protected:
    // Installs the recording opener after the base setup so every tab made in a test reports what
    // it opens into `opened`.
    void SetUp() override
    {
        PartiesFixture::SetUp();
        ZVBRContactObjectiveListViewController::setObjectOpener(
            [this](const std::shared_ptr<DLPObject> &record) { opened << record; });
    }
    void TearDown() override
    {
        // Flushes pending deletions first, while the opener and the context are still in place for
        // any view or dialog being released.
        processEvents();
        // Clears the opener so no later tab calls a lambda that captured this finished test.
        ZVBRContactObjectiveListViewController::setObjectOpener({});
        PartiesFixture::TearDown();
    }
    // Lets closed dialogs and released views go, as the program's event loop would.
    static void processEvents()
    {
        // Repeated so that events or deletions posted while handling one round also run in the
        // next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Shows the tab at a fixed size so layout and label widths are real when tests check wrapping
    // or take screenshots.
    std::shared_ptr<ZVBRContactObjectiveListViewController> tabFor(const std::shared_ptr<DLPObject> &client)
    {
        auto tab = ZVBRContactObjectiveListViewController::initWithBridgingObject(ZVBRContact::initForModel(client));
        // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
        // that returns a value; a null tab then fails at its first use.
        EXPECT_TRUE(tab);
        tab->view()->resize(720, 440);
        tab->view()->show();
        return tab;
    }
    std::shared_ptr<ZVBRBidrellDialogController> wizardOf(const ZVBRContactObjectiveListViewController &tab)
    {
        auto dialog = tab.wizardDialog();
        EXPECT_TRUE(dialog);
        return dialog;
    }
    int count(const char *entity)
    {
        // Counts every object of the entity in the test context, with an empty qualifier; tests
        // compare it before and after an action.
        return int(context().objects<DLPObject>(QString::fromLatin1(entity), QString()).size());
    }
    std::shared_ptr<GWOrganization> newClient()
    {
        auto client = context().create<GWOrganization>(QStringLiteral("Organization"));
        client->setName(QStringLiteral("Kestrel Joinery"));
        // Saved so the client is stored before any tab queries its objectives.
        save();
        return client;
    }

    // Records passed to the opener, in the order they were opened.
    QList<std::shared_ptr<DLPObject>> opened;
};

// The same on a store a second context can read, as the next run of the program does.
class ContactObjectiveListStoreTest : public ContactObjectiveListTest
{
protected:
    void SetUp() override
    {
        ContactObjectiveListTest::SetUp();
        // Runs after the base setup, so the opener is installed before the sample is reopened as a
        // file another context can read.
        reopenSampleInAFile(db, *plugin);
    }
};

// Sets up an open opportunity, a lost one and a project. The lost one is named "A…" so it would
// sort first if listed; its absence shows it is filtered out, and the others come out in name
// order.
TEST_F(ContactObjectiveListTest, ListsOpenObjectivesWithStatusDocumentsAndDetails)
{
    const auto client = newClient();
    auto open = ZVBRLocalHelper::createOpportunityForClient(client, nullptr);
    open->setName(QStringLiteral("B shopfront"));
    open->setDetails(QStringLiteral("Two windows facing the street"));
    auto lost = ZVBRLocalHelper::createOpportunityForClient(client, nullptr);
    lost->setName(QStringLiteral("A lost bid"));
    lost->setOpportunityStateType(GWOpportunity::Lost);
    auto project = ZVBRLocalHelper::createProjectForClient(client, nullptr);
    project->setName(QStringLiteral("C workshop"));
    save();
    // Added after the save and only to the open opportunity, so its row reads "1 document" and the
    // project's row "0 documents".
    ASSERT_TRUE(ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, open, nullptr));

    auto tab = tabFor(client);
    EXPECT_EQ(tab->title(), QStringLiteral("Objectives"));
    QStringList names;
    for (const auto &record : tab->tableData())
        names << record->valueForKey(QStringLiteral("name")).toString();
    EXPECT_EQ(names, QStringList({"B shopfront", "C workshop"})) << "the lost one is left out; by name";
    QStandardItemModel *model = tab->tableModel();
    EXPECT_EQ(model->item(0, ZVBRContactObjectiveListViewController::StatusColumn)->text(), QStringLiteral("Open"));
    EXPECT_EQ(model->item(0, ZVBRContactObjectiveListViewController::DocumentsColumn)->text(), QStringLiteral("1 document"));
    EXPECT_EQ(model->item(1, ZVBRContactObjectiveListViewController::DocumentsColumn)->text(), QStringLiteral("0 documents"));
    EXPECT_EQ(ZVBRContactObjectiveListViewController::documentCountTitle(2), QStringLiteral("2 documents"));

    EXPECT_TRUE(tab->descriptionTextField()->text().isEmpty());
    // With no row selected, double-click must not call the opener.
    tab->doubleClick();
    EXPECT_TRUE(opened.isEmpty()) << "nothing selected, nothing opened";
    tab->selectRow(0);
    EXPECT_EQ(tab->descriptionTextField()->text(), QStringLiteral("Two windows facing the street"));
    tab->doubleClick();
    // Row 0 by double-click and row 1 by edit action, so `opened` holds exactly the opportunity
    // then the project.
    tab->editExistingObjectiveAction(1);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0), open);
    EXPECT_EQ(opened.at(1), project);
    TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRContactObjectiveListViewController"));

    // A null bridging object yields no tab.
    EXPECT_FALSE(ZVBRContactObjectiveListViewController::initWithBridgingObject(nullptr));
}

// Details are shown as the user wrote them: markup as its characters, the line break kept, and
// a long word wrapped within the field, the whole text in its tool tip.
TEST_F(ContactObjectiveListTest, DetailsAreShownAsWritten)
{
    const auto client = newClient();
    auto open = ZVBRLocalHelper::createOpportunityForClient(client, nullptr);
    open->setName(QStringLiteral("Deposit job"));
    // 300 characters with no break point, wider than the 600-pixel view, so it can only fit if the
    // label breaks it.
    const QString longWord(300, QLatin1Char('w'));
    const QString details = QStringLiteral("<b>Deposit</b> <i>before</i> work starts\nSecond line ")
        + longWord;
    open->setDetails(details);
    save();
    auto tab = tabFor(client);
    tab->view()->resize(600, 400);
    tab->selectRow(0);
    QLabel *label = tab->descriptionTextField();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QString shown = label->text();
    // Zero-width spaces let the long word wrap; with them removed, the text matches what was
    // written, markup and line break included.
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, details);
    EXPECT_LE(label->sizeHint().width(), label->width()) << "the long word wraps within the field";
    // The tool tip escapes the markup, so the tags show as characters there too.
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("&lt;b&gt;Deposit&lt;/b&gt;")))
        << label->toolTip().toStdString();
}

TEST_F(ContactObjectiveListTest, WizardsKeepWhatIsFinishedAndRemoveWhatIsCancelled)
{
    const auto client = newClient();
    // Quote or invoice, each finished or cancelled; the client is shared, so finished objectives
    // add up across cases.
    const struct
    {
        const char *name;
        bool invoice;
        bool finish;
    } cases[] = {
        {"quote cancelled", false, false},
        {"quote finished", false, true},
        {"invoice cancelled", true, false},
        {"invoice finished", true, true},
    };
    for (const auto &c : cases) {
        auto tab = tabFor(client);
        const int opportunities = count("Opportunity");
        const int projects = count("Project");
        const int estimates = count("Estimate");
        c.invoice ? tab->invoiceButton()->click() : tab->quoteButton()->click();
        auto wizard = wizardOf(*tab);
        ASSERT_TRUE(wizard) << c.name;
        ASSERT_EQ(wizard->contentViewControllers().size(), 2) << c.name;
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRObjectiveDetailsGlobalViewController>(
            wizard->contentViewControllers().first()));
        EXPECT_EQ(wizard->currentViewIndex(), 0);
        // The estimate already exists while the wizard is on its first page, before any choice is
        // made.
        EXPECT_EQ(count("Estimate"), estimates + 1) << c.name << ": made before the dialog shows";
        if (c.name == std::string("invoice cancelled"))
            TestSupport::saveScreenshot(wizard->window(), QStringLiteral("ZVBRBidrellDialogController-NewInvoice"));
        // Finishing takes two clicks: Continue moves to the second page, where the button reads
        // Done and only then closes the wizard.
        if (c.finish) {
            EXPECT_EQ(wizard->successButton()->text(), QStringLiteral("Continue")) << c.name;
            EXPECT_EQ(TestSupport::tabOrderProblems(wizard->window()).join(u'\n').toStdString(), "") << c.name << ": page 1";
            wizard->successButton()->click();
            EXPECT_TRUE(tab->wizardDialog()) << c.name << ": finished only on the last page";
            EXPECT_EQ(wizard->currentViewIndex(), 1) << c.name;
            EXPECT_EQ(wizard->successButton()->text(), QStringLiteral("Done")) << c.name;
            EXPECT_EQ(TestSupport::tabOrderProblems(wizard->window()).join(u'\n').toStdString(), "") << c.name << ": page 2";
            if (c.name == std::string("quote finished"))
                TestSupport::saveScreenshot(wizard->window(), QStringLiteral("ZVBRBidrellDialogController-NewQuote-page2"));
            wizard->successButton()->click();
        } else {
            // Cancelling uses the back button, labelled Close on the first page.
            EXPECT_EQ(wizard->backButton()->text(), QStringLiteral("Close")) << c.name;
            wizard->backButton()->click();
        }
        EXPECT_FALSE(tab->wizardDialog()) << c.name;
        // Flushed before counting so records removed by the closed wizard are gone.
        processEvents();
        // For example, an invoice finished adds one estimate, one opportunity and one project; any
        // cancelled case leaves all three counts as they were.
        const int added = c.finish ? 1 : 0;
        EXPECT_EQ(count("Estimate"), estimates + added) << c.name;
        EXPECT_EQ(count("Opportunity"), opportunities + added) << c.name;
        EXPECT_EQ(count("Project"), projects + (c.invoice ? added : 0)) << c.name;
        if (c.finish) {
            // Rows accumulate: after "quote finished" there is one, and after "invoice finished"
            // two, since the cancelled cases add none.
            EXPECT_EQ(tab->tableData().size(), c.invoice ? 2 : 1) << c.name << ": listed at once";
        }
    }
}

TEST_F(ContactObjectiveListTest, CancelledInvoiceThatMovedStockKeepsItsProjectAndSaysSo)
{
    // Both settings are enabled so that fulfilling a line moves stock, which later stops the
    // invoice from being deleted.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const auto client = newClient();
    auto tab = tabFor(client);
    const int projects = count("Project");
    tab->invoiceButton()->click();
    auto wizard = wizardOf(*tab);
    ASSERT_TRUE(wizard);
    // The user delivers stock from the new invoice before cancelling.
    auto invoice = ZVBRDocument::initWithEstimate(
        std::dynamic_pointer_cast<GWEstimate>(context().objects<GWEstimate>(QStringLiteral("Estimate"), QString()).last()));
    ASSERT_TRUE(invoice);
    auto line = ZVBRLineItem::createLineItemForDocument(invoice, ZVBRProductService::initWithProductService(db->product));
    ASSERT_TRUE(line);
    // Five units with three fulfilled, so part of the line has already left stock.
    line->setUnits(dec("5"));
    ASSERT_TRUE(line->setFulfilledQuantity(dec("3")));
    save();

    ScriptedInteraction script;
    // Answers the next two alerts in order; the cancel shows both.
    script.acknowledge().acknowledge();
    wizard->backButtonAction();
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts().at(0).alert.informativeText, QStringLiteral("Unable to delete document with fulfilled stock."));
    EXPECT_TRUE(script.alerts().at(1).alert.informativeText.startsWith(QStringLiteral("The new document could not be deleted")));
    // The cancel fails as a whole: the project, the estimate and its opportunity all stay.
    EXPECT_EQ(count("Project"), projects + 1) << "the invoice keeps its project";
    EXPECT_FALSE(invoice->estimate()->isDeleted());
    EXPECT_TRUE(invoice->estimate()->opportunity()) << "and its opportunity";
}

// A name typed in the wizard's document editor and finished with Done is what the next
// program (another context on the store) reads: nothing is left for the quit to drop.
TEST_F(ContactObjectiveListStoreTest, WizardsStoreWhatWasTypedWhenDone)
{
    const auto client = newClient();
    // Quote first, then invoice, each with its own tab and wizard.
    for (const bool invoice : {false, true}) {
        SCOPED_TRACE(invoice ? "new invoice" : "new quote");
        auto tab = tabFor(client);
        invoice ? tab->invoiceButton()->click() : tab->quoteButton()->click();
        auto wizard = wizardOf(*tab);
        ASSERT_TRUE(wizard);
        // Continue moves to the second page, whose controller is the document editor.
        wizard->successButton()->click();
        auto editor = std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(wizard->currentViewController());
        ASSERT_TRUE(editor);
        auto details = std::dynamic_pointer_cast<ZVBRDocumentEditDetailsViewController>(
            editor->tabViewControllers().first());
        ASSERT_TRUE(details);
        const QString name = invoice ? QStringLiteral("Workshop fit-out") : QStringLiteral("Hardwood benches");
        details->genericSubViewController()->documentNameTextField()->setText(name);
        wizard->successButton()->click();
        processEvents();
        // After Done the context has no unsaved changes, so the typed name has already been saved.
        EXPECT_FALSE(context().hasChanges()) << "Done left the typed name only held";

        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        // Read through a separate context by primary key, so only what reached the store is seen.
        const auto stored = std::dynamic_pointer_cast<GWEstimate>(other->objectForEntityNamed(
            QStringLiteral("Estimate"), editor->doc()->nativeEstimate()->primaryKeyValue()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name(), name);
    }
}

// Signing off (or quitting) closes an open wizard as Close does: its new records go, though
// the signed-in context is cleared before the dialogs close.
TEST_F(ContactObjectiveListTest, WizardStillOpenAtSignOffIsUndone)
{
    const auto client = newClient();
    for (const bool invoice : {false, true}) {
        SCOPED_TRACE(invoice ? "new invoice" : "new quote");
        auto tab = tabFor(client);
        const int opportunities = count("Opportunity");
        const int projects = count("Project");
        const int estimates = count("Estimate");
        invoice ? tab->invoiceButton()->click() : tab->quoteButton()->click();
        auto wizard = wizardOf(*tab);
        ASSERT_TRUE(wizard);
        // The context is cleared before the dispose, as sign-off does, so the wizard must undo its
        // records without it.
        plugin->setObjectContext(nullptr);
        wizard->dispose();
        // Restored only so the counts below can be read.
        plugin->setObjectContext(&context());
        processEvents();
        EXPECT_EQ(count("Estimate"), estimates);
        EXPECT_EQ(count("Opportunity"), opportunities);
        EXPECT_EQ(count("Project"), projects);
        // Counts unchanged and no changes pending: the disposed wizard removed what it made, as
        // Close does.
        EXPECT_FALSE(context().hasChanges());
    }
}

} // namespace
