/*
 * Drives the document editor through its widgets: the multi-page dialog that hosts edit pages, the
 * editor's tabs, the Details tab's header fields and comment, the three recipient panes, and the
 * free windows the Line Items tab opens. Each test builds documents from the fixture's sample
 * data, creates a controller and shows its view so visibility and enablement are real. It then
 * works controls by clicks or typed keys and reads the document, or a second database connection,
 * back. FakeUsageRightsSibling stands in for the rights-usage plug-in through the class registry,
 * and its static flags are shared by every instance the registry makes, so TearDown unregisters it
 * and rediscovers siblings. Storing tests pair RefusingStore, which makes the database turn a save
 * away inside its scope, with a scripted interaction that collects the alerts the user is shown.
 */
#include "LineItemEditorFixture.h"

#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "DateTyping.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "PdfText.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "LayoutCheck.h"
#include "Screenshots.h"
#include "WindowController.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRContainerView.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditDetailsViewController.h"
#include "ZVBRDocumentEditLineItemsViewController.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRDocumentEditPDFViewController.h"
#include "ZVBRDocumentEditRecipientSubViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemBulkEditViewController.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLineItemSetSelectionDialogController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberingManager.h"
#include "ZVBRPopover.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRRightsUsagePluginBridge.h"
#include "ZVBRWarehouse.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <optional>

// The rights-usage sibling as the editor sees it: a summary page for every estimate, or
// nothing at all.
class FakeUsageRightsSibling : public QObject
{
    Q_OBJECT
public:
    // Static because the registry's factory makes a fresh instance on each discovery;
    // installUsageRightsSibling sets it before registering, so every instance sees the same
    // answer.
    static inline bool givesSummary = true;
    // Counts calls across all instances; the tab test resets it to zero before opening each editor
    // and expects exactly one call whenever a sibling is installed.
    static inline int asked = 0;

    // Q_INVOKABLE makes it callable by name through Qt's meta-object system. It returns an empty
    // QVariant when summaries are switched off or the object does not unwrap to a GWEstimate, and
    // a wrapped page otherwise.
    Q_INVOKABLE QVariant rightsUsageSummaryViewControllerForEstimate(KeyValueCodingPtr estimate)
    {
        // Counted before any check, so a sibling that gives nothing still shows as asked.
        ++asked;
        if (!givesSummary || !KVC::unwrap<GWEstimate>(QVariant::fromValue(estimate)))
            return {};
        // A bare ViewController is enough: the tab test only checks that a "Usage Rights" tab
        // appears for it.
        auto page = std::make_shared<ViewController>();
        return QVariant::fromValue(ViewControllerPtr(page));
    }
};

namespace {

// A page that keeps its edits until the dialog asks for them.
class SavingPage : public ViewController, public ZVBRBidrellDialogPage
{
public:
    // Counts every call and reports success unless refused is set. The dialog is expected to stay
    // on the page when this returns false, and to move on or finish when it returns true.
    bool saveChanges() override
    {
        ++saves;
        return !refused;
    }
    // Number of saveChanges calls so far; tests compare it before and after button clicks to tell
    // saving moves from non-saving ones.
    int saves = 0;
    // Set by a test to make the next saveChanges calls fail; cleared again to let the page go
    // through.
    bool refused = false;
};

// The multi-page dialog the edit presenter is running.
std::shared_ptr<ZVBRBidrellDialogController> runningEditDialog()
{
    // Walks the top-level widgets and returns the first whose window controller is a running
    // ZVBRBidrellDialogController, or nullptr if none is running. If two are running, which one
    // comes first depends on Qt's top-level order.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // The dynamic_cast skips windows with no controller or with another kind of controller;
        // isRunning skips dialogs already finished but not yet destroyed.
        if (auto *controller = dynamic_cast<ZVBRBidrellDialogController *>(
                WindowController::controllerForWindow(window));
            controller && controller->isRunning())
            return std::static_pointer_cast<ZVBRBidrellDialogController>(
                controller->shared_from_this());
    }
    return nullptr;
}

// Collects every item title in order, empty ones included, so tests can compare whole lists or
// slices such as mid(2).
QStringList titlesOf(const QComboBox *popUp)
{
    QStringList titles;
    for (int i = 0; i < popUp->count(); ++i)
        titles << popUp->itemText(i);
    return titles;
}

// Tab labels in display order, for comparing against the expected tab list of each document type.
QStringList tabLabels(const QTabWidget *tabs)
{
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    return labels;
}

// Extends the line-item fixture with helpers that open each editor part at a fixed size and keep
// the dialogs alive for the whole test.
class DocumentEditorTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it creates db and plugin, which the supplier setup
        // below uses.
        LineItemEditorFixture::SetUp();
        // Supplier orders offer the organisations of the supplier category.
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"),
                                                        db->supplierCategory->primaryKeyValue()));
        // Putting the sample organisation into the supplier category makes it the one
        // supplier-order panes offer.
        db->organization->setCategory(db->supplierCategory);
        // Saved so that panes reading suppliers, and second connections, see the category.
        ASSERT_TRUE(save());
    }
    void TearDown() override
    {
        // Unregistered even when a test never installed the sibling; rediscovering then drops the
        // sibling from the plug-in so the next test starts without it.
        ClassRegistry::shared().unregisterClass(
            QString::fromLatin1(ZVDayliteBidrell::RightsUsageClassName));
        plugin->discoverSiblingPlugins();
        // Base teardown last, after the plug-in no longer refers to the fake sibling.
        LineItemEditorFixture::TearDown();
    }

    void installUsageRightsSibling(bool givesSummary)
    {
        // Set before registering, since discovery may create an instance and ask it right away.
        FakeUsageRightsSibling::givesSummary = givesSummary;
        ClassRegistry::shared().registerClass(
            QString::fromLatin1(ZVDayliteBidrell::RightsUsageClassName),
            []() -> QObject * { return new FakeUsageRightsSibling; });
        // Rediscovery picks up the newly registered class; the assertion stops the test early if
        // the plug-in did not find it.
        plugin->discoverSiblingPlugins();
        ASSERT_TRUE(plugin->rightsUsagePlugin());
    }

    // The editor on the document, shown as the dialog's only page.
    std::shared_ptr<ZVBRDocumentEditViewController>
    openEditor(const std::shared_ptr<ZVBRDocument> &document)
    {
        // A dialog that is never run; the editor is built against it as it would be inside an edit
        // dialog.
        auto dialog = std::make_shared<ZVBRBidrellDialogController>();
        auto editor = std::make_shared<ZVBRDocumentEditViewController>(document, dialog);
        // A fixed size keeps layouts and screenshots the same between runs.
        editor->view()->resize(960, 640);
        editor->view()->show();
        // Lets show and layout events settle before tests read visibility or labels.
        QApplication::processEvents();
        // Kept in the fixture so the dialog outlives this call and stays alive for the rest of the
        // test.
        dialogs << dialog;
        return editor;
    }

    std::shared_ptr<ZVBRDocumentEditDetailsViewController>
    openDetails(const std::shared_ptr<ZVBRDocument> &document)
    {
        // The Details tab alone, without the editor or dialog around it.
        auto details = std::make_shared<ZVBRDocumentEditDetailsViewController>(document);
        details->view()->resize(940, 560);
        details->view()->show();
        QApplication::processEvents();
        return details;
    }

    std::shared_ptr<ZVBRDocumentEditRecipientSubViewController>
    openPane(const std::shared_ptr<ZVBRDocument> &document, const char *role)
    {
        // role is one of "primary", "billing" or "shipping" as the tests pass it; it picks which
        // party of the document the pane edits.
        auto pane = std::make_shared<ZVBRDocumentEditRecipientSubViewController>(
            document, QString::fromLatin1(role));
        pane->view()->resize(320, 360);
        pane->view()->show();
        QApplication::processEvents();
        return pane;
    }

    std::shared_ptr<ZVBRDocument> quoteOnOpportunity()
    {
        // A fresh estimate from the fixture, wrapped in a document and set to the Quote type; each
        // call makes a new one, so tests do not share edits.
        auto document
            = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Kitchen quote")));
        document->setDocumentTypeCode(ZVBRDocument::Quote);
        return document;
    }

    std::shared_ptr<GWContact> newPerson(const QString &first, const QString &last)
    {
        // Created in the fixture's context but not saved; callers save when a pane or another
        // connection must see the person.
        auto person = db->context().create<GWContact>(QStringLiteral("Contact"));
        person->setFirstName(first);
        person->setLastName(last);
        return person;
    }

    // Every dialog openEditor made, held until the fixture is destroyed.
    QList<std::shared_ptr<ZVBRBidrellDialogController>> dialogs;
};

// ---- The multi-page dialog

TEST_F(DocumentEditorTest, MultiPageDialogMovesForwardSavingAndBackWithout)
{
    // Two counting pages, so each button can be checked for whether it saved the page it left.
    auto first = std::make_shared<SavingPage>();
    auto second = std::make_shared<SavingPage>();
    auto dialog = std::make_shared<ZVBRBidrellDialogController>(
        ZVBRBidrellDialogController::Pages {first, second});
    // -1 means the dialog has not finished; runWindow's callback overwrites it with the result
    // code.
    qint64 result = -1;
    dialog->runWindow([&result](qint64 r) { result = r; });

    // On the first of several pages the left button reads Close and the right one Continue.
    EXPECT_EQ(dialog->currentViewIndex(), 0);
    EXPECT_EQ(dialog->mainView()->contentViewController(), first);
    EXPECT_TRUE(dialog->backButton()->isVisible());
    EXPECT_EQ(dialog->backButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(dialog->successButton()->text(), QStringLiteral("Continue"));

    // Continue saves the page being left, then shows the next one.
    dialog->successButton()->click();
    EXPECT_EQ(first->saves, 1) << "moving on saves the page left";
    EXPECT_EQ(dialog->currentViewIndex(), 1);
    EXPECT_EQ(dialog->mainView()->contentViewController(), second);
    // On the last page the left button turns into Back and the right one into Done.
    EXPECT_EQ(dialog->backButton()->text(), QStringLiteral("Back"));
    EXPECT_EQ(dialog->successButton()->text(), QStringLiteral("Done"));

    // Back moves without saving, so the save count stays at the single save from Continue.
    dialog->backButton()->click();
    EXPECT_EQ(dialog->currentViewIndex(), 0);
    EXPECT_EQ(first->saves + second->saves, 1) << "going back saves nothing";
    EXPECT_EQ(result, -1) << "still open";

    // Back on the first page is Close: the dialog finishes with result 0 and saves nothing more.
    dialog->backButton()->click();
    EXPECT_EQ(result, 0) << "Close on the first page";
    EXPECT_EQ(first->saves + second->saves, 1);
    EXPECT_FALSE(dialog->isRunning());
}

TEST_F(DocumentEditorTest, MultiPageDialogFinishesWithOneOnTheLastPage)
{
    // One page that saves and one plain page, so Done is checked both with and without a save to
    // make.
    const struct
    {
        const char *name;
        bool saving;
    } cases[] = {{"a page that saves", true}, {"a page without saving", false}};
    for (const auto &c : cases) {
        // A plain ViewController is not a ZVBRBidrellDialogPage, so the dialog has nothing to save
        // for it.
        std::shared_ptr<ViewController> page
            = c.saving ? std::make_shared<SavingPage>() : std::make_shared<ViewController>();
        // The single-page constructor; with one page the first page is also the last.
        auto dialog = std::make_shared<ZVBRBidrellDialogController>(page);
        qint64 result = -1;
        dialog->runWindow([&result](qint64 r) { result = r; });
        // A single page has no left button at all, only Done on the right.
        EXPECT_FALSE(dialog->backButton()->isVisible())
            << c.name << ": one page has no left button";
        EXPECT_EQ(dialog->successButton()->text(), QStringLiteral("Done")) << c.name;
        dialog->successButton()->click();
        // Done finishes the dialog with result 1 in both cases.
        EXPECT_EQ(result, 1) << c.name;
        if (c.saving) {
            // Only in the saving case was the page made as a SavingPage, so only then is the cast
            // and the save count checked.
            EXPECT_EQ(static_cast<SavingPage *>(page.get())->saves, 1) << c.name;
        }
    }

    // The window's own close control cancels.
    auto dialog = std::make_shared<ZVBRBidrellDialogController>(std::make_shared<SavingPage>());
    qint64 result = -1;
    dialog->runWindow([&result](qint64 r) { result = r; });
    // Closing the window itself ends the dialog like Close, with result 0.
    dialog->window()->close();
    EXPECT_EQ(result, 0);
}

// A page whose save the database refuses (it tells the user itself) keeps the dialog on it,
// whether Continue or Done was pressed; once its save goes through the dialog moves on.
TEST_F(DocumentEditorTest, APageWhoseSaveIsRefusedKeepsTheDialogOnIt)
{
    // Both pages start accepting; the loop refuses each one once in turn.
    auto first = std::make_shared<SavingPage>();
    auto second = std::make_shared<SavingPage>();
    auto dialog = std::make_shared<ZVBRBidrellDialogController>(
        ZVBRBidrellDialogController::Pages {first, second});
    qint64 result = -1;
    dialog->runWindow([&result](qint64 r) { result = r; });
    // First page: a refused Continue stays, an accepted one moves to the second page. Second page:
    // a refused Done stays, an accepted one finishes with 1.
    for (const auto &page : {first, second}) {
        page->refused = true;
        // The index before the click, so staying put can be checked on either page.
        const int index = dialog->currentViewIndex();
        dialog->successButton()->click();
        EXPECT_EQ(page->saves, 1);
        EXPECT_EQ(dialog->currentViewIndex(), index) << "stays on the page";
        EXPECT_EQ(result, -1) << "still open";
        // Cleared before the second click, so that save succeeds and the dialog moves on.
        page->refused = false;
        dialog->successButton()->click();
        EXPECT_EQ(page->saves, 2);
    }
    // Only the accepted Done on the last page finishes the dialog.
    EXPECT_EQ(result, 1);
}

TEST_F(DocumentEditorTest, ReplacingThePageLeavesAOnePageDialog)
{
    // Two plain pages, then Continue, so the dialog sits on the second page when its content is
    // replaced.
    auto dialog = std::make_shared<ZVBRBidrellDialogController>(ZVBRBidrellDialogController::Pages {
        std::make_shared<ViewController>(), std::make_shared<ViewController>()});
    qint64 result = -1;
    dialog->runWindow([&result](qint64 r) { result = r; });
    dialog->successButton()->click();
    ASSERT_EQ(dialog->currentViewIndex(), 1);

    auto replacement = std::make_shared<SavingPage>();
    // Through the base class, as an editor page holding the dialog does.
    std::static_pointer_cast<ZVBRDialogController>(dialog)->setContentViewController(replacement);
    // Setting one content controller through the base class drops the page list to that one page.
    EXPECT_EQ(dialog->contentViewControllers().size(), 1);
    // The index goes back to 0, because the old index 1 no longer points at a page.
    EXPECT_EQ(dialog->currentViewIndex(), 0);
    EXPECT_EQ(dialog->mainView()->contentViewController(), replacement);
    // The buttons switch to the single-page form: no left button and Done on the right.
    EXPECT_FALSE(dialog->backButton()->isVisible());
    EXPECT_EQ(dialog->successButton()->text(), QStringLiteral("Done"));
    // Done saves the new page and finishes with 1.
    dialog->successButton()->click();
    EXPECT_EQ(replacement->saves, 1);
    EXPECT_EQ(result, 1);
}

// ---- The editor

TEST_F(DocumentEditorTest, TabsFollowTypeSiblingAndCostRight)
{
    // Whether the rights-usage sibling is absent, present with a summary page, or present but
    // returning nothing.
    enum Usage { NoSibling, SiblingGivesSummary, SiblingGivesNothing };
    const struct
    {
        const char *name;
        // A document type code; the last case uses a code outside the named types to reach the
        // "Unknown" header.
        unsigned type;
        // When true, the cost right is withheld; for a supplier order this removes the PDF tab.
        bool costsRestricted;
        Usage usage;
        // Expected tabs in order. For example, an invoice with a summary-giving sibling expects
        // Details, Usage Rights, Line Items, Payments and PDF.
        QStringList tabs;
        const char *header;
    } cases[] = {
        {"quote", ZVBRDocument::Quote, false, NoSibling, {"Details", "Line Items", "PDF"}, "Quote"},
        {"quote with usage rights",
         ZVBRDocument::Quote,
         false,
         SiblingGivesSummary,
         {"Details", "Usage Rights", "Line Items", "PDF"},
         "Quote"},
        {"quote, sibling has nothing",
         ZVBRDocument::Quote,
         false,
         SiblingGivesNothing,
         {"Details", "Line Items", "PDF"},
         "Quote"},
        {"invoice",
         ZVBRDocument::Invoice,
         false,
         NoSibling,
         {"Details", "Line Items", "Payments", "PDF"},
         "Invoice"},
        {"invoice with usage rights",
         ZVBRDocument::Invoice,
         false,
         SiblingGivesSummary,
         {"Details", "Usage Rights", "Line Items", "Payments", "PDF"},
         "Invoice"},
        {"supplier order with the cost right",
         ZVBRDocument::SupplierOrder,
         false,
         NoSibling,
         {"Details", "Line Items", "PDF"},
         "Supplier Order"},
        {"supplier order without the cost right",
         ZVBRDocument::SupplierOrder,
         true,
         NoSibling,
         {"Details", "Line Items"},
         "Supplier Order"},
        {"packing slip",
         ZVBRDocument::PackingSlip,
         false,
         NoSibling,
         {"Details", "Line Items", "PDF"},
         "Packing Slip"},
        {"unknown type", 9, false, NoSibling, {"Details", "Line Items", "PDF"}, "Unknown"},
    };
    // Each case sets up the sibling and the cost right afresh, because the previous case may have
    // left a sibling installed or costs restricted.
    for (const auto &c : cases) {
        // No sibling: unregister and rediscover so the plug-in forgets any sibling an earlier case
        // installed.
        if (c.usage == NoSibling) {
            ClassRegistry::shared().unregisterClass(
                QString::fromLatin1(ZVDayliteBidrell::RightsUsageClassName));
            plugin->discoverSiblingPlugins();
        } else {
            installUsageRightsSibling(c.usage == SiblingGivesSummary);
        }
        restrictCosts(c.costsRestricted);
        // Reset so the count below covers only this editor.
        FakeUsageRightsSibling::asked = 0;
        auto editor = openEditor(documentOfType(c.type));
        EXPECT_EQ(editor->headerLabel()->text(), QString::fromLatin1(c.header)) << c.name;
        EXPECT_EQ(tabLabels(editor->tabView()), c.tabs) << c.name;
        // The editor holds exactly one controller per tab, so no page exists without a visible
        // tab.
        EXPECT_EQ(editor->tabViewControllers().size(), c.tabs.size())
            << c.name << ": no entry without a tab";
        // The editor asks the sibling once whenever one is installed, even when it then gives no
        // page and no tab appears.
        EXPECT_EQ(FakeUsageRightsSibling::asked, c.usage == NoSibling ? 0 : 1) << c.name;
        // Screenshots only for the plain quote and invoice editors.
        if (c.type == ZVBRDocument::Quote && c.usage == NoSibling)
            TestSupport::saveScreenshot(editor->view(),
                                        QStringLiteral("ZVBRDocumentEditViewController-Quote"));
        if (c.type == ZVBRDocument::Invoice && c.usage == NoSibling)
            TestSupport::saveScreenshot(editor->view(),
                                        QStringLiteral("ZVBRDocumentEditViewController-Invoice"));
    }
}

TEST_F(DocumentEditorTest, EditDialogShowsTheEditorAsItsOnlyPage)
{
    // showEditDialog builds and runs the dialog itself; runningEditDialog finds it among the open
    // windows.
    auto document = quoteOnOpportunity();
    qint64 result = -1;
    document->showEditDialog([&result](qint64 r) { result = r; });
    const auto dialog = runningEditDialog();
    ASSERT_TRUE(dialog);
    // The edit presenter shows the editor as the dialog's only page.
    ASSERT_EQ(dialog->contentViewControllers().size(), 1);
    auto editor = std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(
        dialog->contentViewControllers().first());
    ASSERT_TRUE(editor);
    // The editor works on the same document object and holds the running dialog.
    EXPECT_EQ(editor->document(), document);
    EXPECT_EQ(editor->dialogController(), dialog);
    // With a single page there is no left button.
    EXPECT_FALSE(dialog->backButton()->isVisible());
    // Tab goes down the Details tab as it reads: the header, the three parties, the comment.
    EXPECT_EQ(TestSupport::tabOrderProblems(dialog->window()).join(u'\n').toStdString(), "");
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRBidrellDialogController-Quote"));
    // Done on the only page finishes the dialog with 1.
    dialog->successButton()->click();
    EXPECT_EQ(result, 1);
}

TEST_F(DocumentEditorTest, ClosingTheDialogKeepsWhatWasTyped)
{
    // The same edits are checked under both ways of leaving the editor.
    for (const char *button : {"Done", "Close"}) {
        auto document = quoteOnOpportunity();
        auto dialog = std::make_shared<ZVBRBidrellDialogController>();
        auto editor = std::make_shared<ZVBRDocumentEditViewController>(document, dialog);
        // The wizard's order: some page first, the editor last.
        dialog->setContentViewControllers({std::make_shared<ViewController>(), editor});
        qint64 result = -1;
        dialog->runWindow([&result](qint64 r) { result = r; });
        // Continue leaves the first page, so the editor is now the shown page.
        dialog->successButton()->click();
        ASSERT_EQ(dialog->mainView()->contentViewController(), editor);
        auto details = std::dynamic_pointer_cast<ZVBRDocumentEditDetailsViewController>(
            editor->tabViewControllers().first());
        ASSERT_TRUE(details);
        // Text is set directly, without keystrokes, so the editor must read the fields as the
        // dialog closes rather than rely on typing events.
        details->commentsTextField()->setPlainText(QStringLiteral("Typed before closing"));
        details->genericSubViewController()->documentNameTextField()->setText(QStringLiteral("Typed name"));
        // Done finishes with 1; closing the window finishes with 0.
        if (QLatin1String(button) == QLatin1String("Done")) {
            dialog->successButton()->click();
            EXPECT_EQ(result, 1);
        } else {
            dialog->window()->close();
            EXPECT_EQ(result, 0);
        }
        // Both ways keep the typing in the document.
        EXPECT_EQ(document->comment(), QStringLiteral("Typed before closing")) << button;
        EXPECT_EQ(document->name(), QStringLiteral("Typed name")) << button;
    }
}

// The editor writes through into the held records: closing it must store them, by Done
// or by closing the window, or the edits go when the program quits.
TEST_F(DocumentEditorTest, ClosingTheEditDialogStoresWhatWasTyped)
{
    // true runs Done, false closes the window; both must store.
    for (const bool done : {true, false}) {
        SCOPED_TRACE(done ? "Done" : "window closed");
        auto document = quoteOnOpportunity();
        qint64 result = -1;
        // The editor is reached through the running dialog, as a user opens it.
        document->showEditDialog([&result](qint64 r) { result = r; });
        const auto dialog = runningEditDialog();
        ASSERT_TRUE(dialog);
        auto editor = std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(
            dialog->contentViewControllers().first());
        ASSERT_TRUE(editor);
        auto details = std::dynamic_pointer_cast<ZVBRDocumentEditDetailsViewController>(
            editor->tabViewControllers().first());
        ASSERT_TRUE(details);
        details->commentsTextField()->setPlainText(QStringLiteral("Stored on closing"));
        if (done)
            dialog->successButton()->click();
        else
            dialog->window()->close();
        EXPECT_EQ(result, done ? 1 : 0);
        // No changes are pending in the main context after closing, so whatever was written has
        // been stored.
        EXPECT_FALSE(db->context().hasChanges()) << "the edits are still only held";
        auto other = db->openAnotherContext();
        // Without a second connection the stored value cannot be read back, so the rest of this
        // round is skipped.
        if (!other)
            continue; // a private in-memory store has no second connection
        // Read by primary key through the other context, so the comment must have reached the
        // database and not only the held object.
        const auto stored = std::dynamic_pointer_cast<GWEstimate>(other->objectForEntityNamed(
            QStringLiteral("Estimate"), document->nativeEstimate()->primaryKeyValue()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->comment(), QStringLiteral("Stored on closing"));
    }
}

// The document window's own fields are stored as it closes. Closed while the database refuses
// writes (its disk full, or a server that turns writes away): told once, nothing stored or left
// to go with a later save, the document reads as stored; typed again and closed once there is
// room, it is stored.
// Done in the document's window while the database refuses the save: told once, nothing
// stored, and the window stays open with what was typed; with room again, Done stores it.
// Closed (not Done) on a refusal, the typing waits in the document: opened again, it shows it.
TEST_F(DocumentEditorTest, ClosingTheEditDialogTheDatabaseRefusesIsToldOnceAndStoresNothing)
{
    // A file-based sample is reopened so a second connection exists; Postgres already allows one.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    auto document = quoteOnOpportunity();
    // Saved first so the estimate has a stored row and a baseline to compare against.
    ASSERT_TRUE(save());
    // Returns the stored "name|comment" seen from a second connection, or a marker when there is
    // no connection or no row.
    const auto storedElsewhere = [&] {
        auto other = db->openAnotherContext();
        if (!other)
            return QStringLiteral("(no second connection)");
        const auto stored = std::dynamic_pointer_cast<GWEstimate>(other->objectForEntityNamed(
            QStringLiteral("Estimate"), document->nativeEstimate()->primaryKeyValue()));
        return stored ? stored->name() + QLatin1Char('|') + stored->comment() : QStringLiteral("(gone)");
    };
    const QString before = storedElsewhere();
    // Mixes accented, ampersand and CJK characters, so the stored text is compared with non-ASCII
    // content.
    const QString typed = QStringLiteral("Küche & Bad 厨房");
    // Returns the Details tab of the dialog's editor, or nullptr when the first page is not the
    // editor.
    const auto details = [](const std::shared_ptr<ZVBRBidrellDialogController> &dialog) {
        auto editor = std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(
            dialog->contentViewControllers().first());
        return editor ? std::dynamic_pointer_cast<ZVBRDocumentEditDetailsViewController>(
                            editor->tabViewControllers().first())
                      : nullptr;
    };
    // Opens the edit dialog with no result callback and returns the running dialog, or nullptr.
    const auto open = [&] {
        document->showEditDialog({});
        return runningEditDialog();
    };
    // Selects the whole name field and types over it, then Tab moves focus off it before the
    // comment is typed, as a user would.
    const auto type = [&](const std::shared_ptr<ZVBRBidrellDialogController> &dialog) {
        auto shown = details(dialog);
        ASSERT_TRUE(shown);
        QLineEdit *name = shown->genericSubViewController()->documentNameTextField();
        name->setFocus();
        name->selectAll();
        TestSupport::typeText(name, typed);
        QTest::keyClick(name, Qt::Key_Tab);
        shown->commentsTextField()->setFocus();
        TestSupport::typeText(shown->commentsTextField(), QStringLiteral("Fliesen bis zur Decke"));
    };

    auto dialog = open();
    ASSERT_TRUE(dialog);
    type(dialog);
    // The scripted interaction answers the next alert, so the refusal message does not block the
    // test.
    interaction->acknowledge();
    {
        // The store refuses only inside this scope; leaving it lets the next Done go through.
        RefusingStore refused(db->context());
        ASSERT_TRUE(refused.isActive()) << refused.reason().toStdString();
        dialog->successButton()->click(); // Done
    }
    // Exactly one alert for the refused save.
    ASSERT_EQ(interaction->alerts().size(), 1) << "told once";
    EXPECT_EQ(interaction->alerts().first().alert.messageText, "Your changes could not be saved.");
    // The refused save leaves the stored row as it was before the dialog opened.
    EXPECT_EQ(storedElsewhere(), before) << "nothing stored";
    // The dialog stays open and keeps the typed name in its field.
    ASSERT_TRUE(dialog->isRunning()) << "the window stays open with what was typed";
    EXPECT_EQ(details(dialog)->genericSubViewController()->documentNameTextField()->text(), typed);

    // Without the refusal the same Done stores both fields and closes the dialog; no further alert
    // is shown.
    dialog->successButton()->click(); // Done, with room again
    EXPECT_EQ(interaction->alerts().size(), 1) << "nothing more to tell";
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(storedElsewhere(), typed + QStringLiteral("|Fliesen bis zur Decke"));
    // Nothing is left pending that a later save could still write.
    EXPECT_FALSE(db->context().hasChanges());

    // Closed with the window's Close while the database refuses: the typing is kept.
    dialog = open();
    ASSERT_TRUE(dialog);
    // Second round: the window's Close, not Done, while the store refuses.
    auto shown = details(dialog);
    ASSERT_TRUE(shown);
    QLineEdit *name = shown->genericSubViewController()->documentNameTextField();
    name->setFocus();
    name->selectAll();
    TestSupport::typeText(name, QStringLiteral("Bad oben"));
    QTest::keyClick(name, Qt::Key_Tab);
    interaction->acknowledge();
    {
        RefusingStore refused(db->context());
        ASSERT_TRUE(refused.isActive()) << refused.reason().toStdString();
        // The backButton reads Close here because the editor is the only page.
        dialog->backButton()->click(); // Close
    }
    // The second refusal raises the second alert in all, once for this close.
    ASSERT_EQ(interaction->alerts().size(), 2) << "told once";
    // Nothing new reached the store; it still holds the first round's values.
    EXPECT_EQ(storedElsewhere(), typed + QStringLiteral("|Fliesen bis zur Decke"));
    // The document object still holds the typed name, so the next save can store it.
    EXPECT_EQ(document->name(), QStringLiteral("Bad oben")) << "the typing waits for the next save";
    dialog = open();
    ASSERT_TRUE(dialog);
    // Reopening the editor shows the name waiting in the document.
    EXPECT_EQ(details(dialog)->genericSubViewController()->documentNameTextField()->text(),
              QStringLiteral("Bad oben"));
    // Done with the store accepting now writes the waiting name alongside the earlier comment.
    dialog->successButton()->click();
    EXPECT_EQ(storedElsewhere(), QStringLiteral("Bad oben|Fliesen bis zur Decke"));
}

TEST_F(DocumentEditorTest, PDFTabIsRebuiltFromTheStoredPDF)
{
    auto document = quoteOnOpportunity();
    // The PDF tab of a quote that has no PDF yet, so its pane starts empty.
    auto tab = std::make_shared<ZVBRDocumentEditPDFViewController>(document);
    tab->view()->show();
    auto pane = std::dynamic_pointer_cast<ZVBRGenericPDFViewController>(
        tab->containerView()->contentViewController());
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->pdfDocument()) << "no PDF yet";

    // lock is the fixture's helper; the assertions below expect a stored PDF once it has run.
    lock(*document);
    // The refresh replaces the content pane rather than updating it, so the new pane shows the
    // stored PDF.
    tab->refreshGenericPDFView();
    auto rebuilt = std::dynamic_pointer_cast<ZVBRGenericPDFViewController>(
        tab->containerView()->contentViewController());
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, pane);
    EXPECT_TRUE(rebuilt->pdfDocument()) << "the stored PDF";
}

// ---- Details tab and header fields

TEST_F(DocumentEditorTest, HeaderLabelsAndReferenceFollowTheType)
{
    // The ID and due-date labels per type, and whether the recipient reference field shows.
    const struct
    {
        unsigned type;
        const char *id, *due;
        bool reference;
    } cases[] = {
        {ZVBRDocument::Quote, "Quote ID:", "Valid to date:", false},
        {ZVBRDocument::Invoice, "Invoice ID:", "Payment due date:", true},
        {ZVBRDocument::SalesOrder, "Sales Order ID:", "Expected delivery date:", false},
        {ZVBRDocument::PackingSlip, "Packing Slip ID:", "Packed date:", false},
    };
    for (const auto &c : cases) {
        auto document = documentOfType(c.type);
        auto pane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
        pane->view()->show();
        EXPECT_EQ(pane->documentIDLabel()->text(), QString::fromLatin1(c.id));
        // Name and date labels are built from the type's display string, e.g. an invoice's name
        // label would be its display string followed by " Name:".
        EXPECT_EQ(pane->documentNameLabel()->text(),
                  document->documentTypeDisplayString() + QStringLiteral(" Name:"));
        EXPECT_EQ(pane->createDateLabel()->text(),
                  document->documentTypeDisplayString() + QStringLiteral(" Date:"));
        EXPECT_EQ(pane->dueDateLabel()->text(), QString::fromLatin1(c.due));
        // Only the invoice shows a recipient reference field among these four types.
        EXPECT_EQ(pane->recipientReferenceTextField()->isVisible(), c.reference) << c.id;
        EXPECT_EQ(pane->recipientReferenceLabel()->isVisible(), c.reference) << c.id;
    }
}

TEST_F(DocumentEditorTest, EmptyNumberShowsTheNextNumberWithoutTakingIt)
{
    auto document = documentOfType(ZVBRDocument::Invoice);
    // The next number is peeked twice with fresh managers, before and after the pane, so a number
    // taken in between would show as a change.
    const QString next = ZVBRNumberingManager().nextNumberForTypeString(QStringLiteral("2"));
    ASSERT_FALSE(next.isEmpty());
    auto pane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
    pane->view()->show();
    // An empty number stays empty: the next number only fills the placeholder.
    EXPECT_TRUE(pane->documentIDTextField()->text().isEmpty());
    EXPECT_EQ(pane->documentIDTextField()->placeholderText(), next);
    // Hiding the pane is when it would write its fields back.
    pane->view()->hide();
    EXPECT_EQ(ZVBRNumberingManager().nextNumberForTypeString(QStringLiteral("2")), next)
        << "nothing used up";
}

TEST_F(DocumentEditorTest, HeaderDatesStoreTheDateTyped)
{
    // Converts a stored UTC time to the local calendar day, or nullopt when the document holds no
    // valid time.
    auto dayOf = [](const QDateTime &stored) -> std::optional<QDate> {
        return stored.isValid() ? std::optional<QDate>(stored.toLocalTime().date()) : std::nullopt;
    };
    // Noon local time, turned to UTC, keeps the same calendar day under any offset within twelve
    // hours, so the day read back does not shift.
    const QDateTime start = QDateTime(DateTyping::startDate(), QTime(12, 0)).toUTC();
    for (const bool due : {false, true}) {
        std::shared_ptr<ZVBRDocumentEditGenericSubViewController> pane;
        // A document without a due date shows the one its date gives: the field never shows none.
        DateTyping::expectTypedDatesStored(due ? "due date" : "date", false, [&](bool) {
            if (pane)
                pane->view()->hide();
            auto document = documentOfType(ZVBRDocument::Invoice);
            // Each round sets only the date under test, so the due-date round starts with a due
            // date already held.
            if (due)
                document->setDueDate(start);
            else
                document->setCreateDate(start);
            // The empty change callback gives the pane an owner to notify.
            pane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document, [] {});
            pane->view()->show();
            ZVBRDatePicker *picker = due ? pane->dueDatePicker() : pane->createDatePicker();
            // Pairs the picker to type into with a reader that returns the day the document now
            // stores for that field.
            return DateTyping::OpenField {picker, [document, due, dayOf] {
                                              return dayOf(due ? document->dueDate() : document->createDate());
                                          }};
        });
        if (pane)
            pane->view()->hide();
    }
}

TEST_F(DocumentEditorTest, HeaderFieldsWriteIntoTheDocument)
{
    auto document = documentOfType(ZVBRDocument::Invoice);
    // Counts every change notice the pane sends to its owner.
    int changes = 0;
    auto pane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(
        document, [&changes] { ++changes; });
    pane->view()->show();

    // Each field writes into the document as it is typed, before the pane is hidden.
    type(pane->documentNameTextField(), QStringLiteral("Bathroom tiles"));
    EXPECT_EQ(document->name(), QStringLiteral("Bathroom tiles"));
    type(pane->documentIDTextField(), QStringLiteral("INV-0042"));
    EXPECT_EQ(document->estimateNumber(), QStringLiteral("INV-0042"));
    type(pane->recipientReferenceTextField(), QStringLiteral("PO 77"));
    EXPECT_EQ(document->recipientReferenceNumber(), QStringLiteral("PO 77"));

    // setDateValue alone does not commit; emitting action stands in for the user confirming the
    // picker.
    pane->createDatePicker()->setDateValue(QDate(2026, 4, 1));
    emit pane->createDatePicker()->action(pane->createDatePicker());
    EXPECT_EQ(document->createDate().toLocalTime().date(), QDate(2026, 4, 1));
    pane->dueDatePicker()->setDateValue(QDate(2026, 5, 1));
    emit pane->dueDatePicker()->action(pane->dueDatePicker());
    EXPECT_EQ(document->dueDate().toLocalTime().date(), QDate(2026, 5, 1));
    // At least one notice for each of the five edits above: name, number, reference and the two
    // dates.
    EXPECT_GE(changes, 5) << "the owner hears of every change";

    // A blank number is no number, so that making the PDF still numbers the document.
    for (const char *blank : {"", "   "}) {
        type(pane->documentIDTextField(), QString::fromLatin1(blank));
        // Checked on the raw stored value, where "no number" is an invalid QVariant rather than an
        // empty string.
        EXPECT_FALSE(document->estimate()->storedValue(QStringLiteral("estimateNumber")).isValid())
            << "typed '" << blank << "'";
    }
    type(pane->documentIDTextField(), QStringLiteral("INV-0043"));
    // setText bypasses typing; hiding the pane must still store no number for the cleared field.
    pane->documentIDTextField()->setText(QString());
    pane->view()->hide();
    EXPECT_FALSE(document->estimate()->storedValue(QStringLiteral("estimateNumber")).isValid())
        << "nor when the pane closes over a cleared field";
}

TEST_F(DocumentEditorTest, DetailsTabWritesTheCommentAndShowsTheParties)
{
    auto document = quoteOnOpportunity();
    auto details = openDetails(document);
    ASSERT_TRUE(details->genericSubViewController());
    // Each container view holds the controller of its part: the header pane and one recipient pane
    // per role.
    EXPECT_EQ(details->genericSubView()->contentViewController(),
              details->genericSubViewController());
    EXPECT_EQ(details->primaryRecipientView()->contentViewController(),
              details->recipientPane("primary"));
    EXPECT_EQ(details->billingRecipientView()->contentViewController(),
              details->recipientPane("billing"));
    EXPECT_EQ(details->shippingRecipientView()->contentViewController(),
              details->recipientPane("shipping"));
    // The comment is editable on an unlocked document.
    EXPECT_TRUE(details->commentsTextField()->isEnabled());
    TestSupport::saveScreenshot(details->view(),
                                QStringLiteral("ZVBRDocumentEditDetailsViewController"));

    details->commentsTextField()->setFocus();
    // Typed keystrokes into the plain-text field; Return inserts a line break there rather than
    // ending editing.
    QTest::keyClicks(details->commentsTextField(), QStringLiteral("Deliver before noon"));
    QTest::keyClick(details->commentsTextField(), Qt::Key_Return);
    QTest::keyClicks(details->commentsTextField(), QStringLiteral("Gate code 1234"));
    // The comment is read after the view hides, when the tab has written it into the document.
    details->view()->hide();
    EXPECT_EQ(document->comment(), QStringLiteral("Deliver before noon\nGate code 1234"))
        << "Return starts a new line";
}

TEST_F(DocumentEditorTest, LockedDocumentKeepsItsHeader)
{
    // Header values are set before locking, so the lock applies to a document with content.
    auto document = documentOfType(ZVBRDocument::Invoice);
    document->setName(QStringLiteral("Sent invoice"));
    document->setEstimateNumber(QStringLiteral("INV-9"));
    document->setComment(QStringLiteral("As agreed"));
    lock(*document);
    auto details = openDetails(document);
    auto pane = details->genericSubViewController();
    // Every header control and the comment are disabled on a locked document.
    for (QWidget *control : std::initializer_list<QWidget *> {
             pane->documentIDTextField(), pane->documentNameTextField(), pane->createDatePicker(),
             pane->dueDatePicker(), details->commentsTextField()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // The recipient reference stays editable even when the document is locked.
    EXPECT_TRUE(pane->recipientReferenceTextField()->isEnabled());

    // Setting text directly reaches disabled fields; the document must still keep its locked
    // values when the view hides.
    pane->documentNameTextField()->setText(QStringLiteral("Changed"));
    pane->documentIDTextField()->setText(QString());
    details->commentsTextField()->setPlainText(QStringLiteral("Changed"));
    details->view()->hide();
    EXPECT_EQ(document->name(), QStringLiteral("Sent invoice"));
    EXPECT_EQ(document->estimateNumber(), QStringLiteral("INV-9"));
    EXPECT_EQ(document->comment(), QStringLiteral("As agreed"));
}

TEST_F(DocumentEditorTest, SupplierOrderWarehouseFollowsStockControl)
{
    // With stock control off, a supplier order has no warehouse choice.
    enableStockControl(false);
    auto off = std::make_shared<ZVBRDocumentEditGenericSubViewController>(
        documentOfType(ZVBRDocument::SupplierOrder));
    off->view()->show();
    ASSERT_TRUE(off->isSupplierOrderLayout());
    EXPECT_FALSE(off->warehousePopUp()->isVisible());
    EXPECT_FALSE(off->warehouseLabel()->isVisible());

    enableStockControl(true);
    // A second warehouse, saved so the pop-up offers it next to any existing ones.
    auto second = std::make_shared<ZVBRWarehouse>();
    second->setName(QStringLiteral("Annex"));
    ASSERT_TRUE(second->saveChanges());
    auto document = documentOfType(ZVBRDocument::SupplierOrder);
    auto pane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
    pane->view()->show();
    ASSERT_TRUE(pane->warehousePopUp()->isVisible());
    // The first entry means no warehouse: goods go straight to the client.
    EXPECT_EQ(pane->warehousePopUp()->itemText(0), QStringLiteral("Direct to client"));
    // A supplier order shows the reference field for the supplier's own reference.
    EXPECT_TRUE(pane->recipientReferenceTextField()->isVisible()) << "the supplier's reference";

    choose(pane->warehousePopUp(), QStringLiteral("Annex"));
    // Picking a warehouse stores its ID in the document.
    EXPECT_EQ(document->warehouseID().toLongLong(), *second->warehouseID());
    choose(pane->warehousePopUp(), QStringLiteral("Direct to client"));
    // Picking the first entry removes the warehouseID value entirely rather than storing a zero or
    // empty ID.
    EXPECT_FALSE(document->objectData().value(QStringLiteral("warehouseID")).isValid());
    auto reopened = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
    reopened->view()->show();
    // A new pane over the same document shows the no-warehouse entry.
    EXPECT_EQ(reopened->warehousePopUp()->currentText(), QStringLiteral("Direct to client"));
    // Opening and showing the pane must not write a warehouse into a document that has none.
    EXPECT_FALSE(document->objectData().value(QStringLiteral("warehouseID")).isValid())
        << "showing it stores none";
    TestSupport::saveScreenshot(pane->view(),
                                QStringLiteral("ZVBRDocumentEditSupplierOrderSubViewController"));
}

// ---- Recipient panes

TEST_F(DocumentEditorTest, PartyWithoutContactOffersNoRecipientFirst)
{
    auto document = quoteOnOpportunity();
    // The sample opportunity leaves the billing party empty, so the pane opens with nothing
    // chosen.
    ASSERT_FALSE(document->billingContact()) << "the sample job has no billing party";
    auto pane = openPane(document, "billing");
    EXPECT_EQ(pane->headerLabel()->text(), QStringLiteral("Billing Contact Details"));
    const QStringList offered = titlesOf(pane->recipientPopUp());
    // At least the placeholder, the item after it, and the two linked contacts.
    ASSERT_GE(offered.size(), 4);
    EXPECT_EQ(offered.at(0), QStringLiteral("No recipient selected..."));
    // From the third item on, the contacts linked to the opportunity.
    EXPECT_EQ(offered.mid(2), QStringList({"Grace Hopper", "Hopper Widgets Ltd"}));
    EXPECT_EQ(pane->recipientPopUp()->currentIndex(), 0);
    // The name label and search button are the supplier-order form and stay hidden here.
    EXPECT_FALSE(pane->recipientNameLabel()->isVisible());
    EXPECT_FALSE(pane->recipientSelectionButton()->isVisible());

    // Choosing the organisation stores it as billing contact and takes its default address.
    choose(pane->recipientPopUp(), QStringLiteral("Hopper Widgets Ltd"));
    EXPECT_EQ(document->billingContact(), db->organization);
    EXPECT_EQ(document->billingAddress(), db->organization->defaultGeoAddress())
        << "its default address";
    EXPECT_EQ(pane->streetTextField()->toPlainText(), QStringLiteral("1 Harbour Road"));
    // A contact's own address is shown read-only; only custom lines can be typed.
    EXPECT_TRUE(pane->streetTextField()->isReadOnly());

    // A pane rebuilt over a document with a billing contact no longer offers the placeholder or
    // the item after it.
    auto rebuilt = openPane(document, "billing");
    EXPECT_EQ(titlesOf(rebuilt->recipientPopUp()),
              QStringList({"Grace Hopper", "Hopper Widgets Ltd"}));
    EXPECT_EQ(rebuilt->recipientPopUp()->currentText(), QStringLiteral("Hopper Widgets Ltd"));
}

TEST_F(DocumentEditorTest, ChoosingNoRecipientClearsContactAddressAndAttention)
{
    // The billing party starts fully set: contact, address and attention-to person.
    auto document = quoteOnOpportunity();
    document->setBillingContact(db->organization);
    document->setBillingAddress(db->organization->defaultGeoAddress());
    document->setBillingAttentionToPerson(db->person);
    // The pane offers "No recipient selected..." only while there is none; rebuild it empty.
    auto pane = openPane(document, "billing");
    // Switching to another contact clears the attention-to person picked for the old one.
    choose(pane->recipientPopUp(), QStringLiteral("Grace Hopper"));
    EXPECT_FALSE(document->billingAttentionToPerson()) << "a new contact clears the attention-to";

    // Cleared in the document so the rebuilt pane offers the placeholder again.
    document->setBillingContact(nullptr);
    pane = openPane(document, "billing");
    // Choosing the placeholder clears contact, address and attention-to together.
    choose(pane->recipientPopUp(), QStringLiteral("No recipient selected..."));
    EXPECT_FALSE(document->billingContact());
    EXPECT_FALSE(document->billingAddress());
    EXPECT_FALSE(document->billingAttentionToPerson());
    // With no contact the address pop-up has only its blank entry and "Custom...".
    EXPECT_EQ(titlesOf(pane->addressLabelPopUp()), QStringList({"", "Custom..."}));
}

TEST_F(DocumentEditorTest, ContactWithoutAddressesTakesTypedLinesAsTheyAreTyped)
{
    // A person with no address, linked to the opportunity and saved so the pane offers them.
    auto newcomer = newPerson(QStringLiteral("Ada"), QStringLiteral("Lovelace"));
    db->context().linkObject(db->opportunity, newcomer);
    ASSERT_TRUE(save());
    auto document = quoteOnOpportunity();
    auto pane = openPane(document, "shipping");
    choose(pane->recipientPopUp(), QStringLiteral("Ada Lovelace"));
    // No addresses to offer: only the blank entry and "Custom...", with "Custom..." chosen and the
    // fields editable.
    EXPECT_EQ(titlesOf(pane->addressLabelPopUp()), QStringList({"", "Custom..."}));
    EXPECT_EQ(pane->addressLabelPopUp()->currentText(), QStringLiteral("Custom..."));
    EXPECT_FALSE(pane->cityTextField()->isReadOnly());
    EXPECT_FALSE(pane->streetTextField()->isReadOnly());

    using Role = ZVBRDocument::AddressRole;
    using Field = ZVBRDocument::AddressField;
    // Each keystroke is written at once: after two letters the document holds those two letters.
    QTest::keyClicks(pane->cityTextField(), QStringLiteral("Ho"));
    EXPECT_EQ(document->customAddress(Role::Shipping, Field::City), QStringLiteral("Ho"))
        << "stored per keystroke";
    QTest::keyClicks(pane->cityTextField(), QStringLiteral("bart"));
    QTest::keyClicks(pane->postcodeTextField(), QStringLiteral("7000"));
    // The street field is multi-line; Return separates the two typed lines in what is stored.
    pane->streetTextField()->setFocus();
    QTest::keyClicks(pane->streetTextField(), QStringLiteral("Unit 4"));
    QTest::keyClick(pane->streetTextField(), Qt::Key_Return);
    QTest::keyClicks(pane->streetTextField(), QStringLiteral("9 Quay St"));
    EXPECT_EQ(document->customAddress(Role::Shipping, Field::City), QStringLiteral("Hobart"));
    EXPECT_EQ(document->customAddress(Role::Shipping, Field::Postcode), QStringLiteral("7000"));
    EXPECT_EQ(document->customAddress(Role::Shipping, Field::Street),
              QStringLiteral("Unit 4\n9 Quay St"));
    // Custom lines are kept per role; the recipient role's city stays empty after shipping lines
    // are typed.
    EXPECT_TRUE(document->customAddress(Role::Recipient, Field::City).isEmpty())
        << "only this role's lines";

    // The delivery reference shows on the shipping pane and is stored as typed.
    QTest::keyClicks(pane->deliveryReferenceTextField(), QStringLiteral("Dock 2"));
    EXPECT_EQ(document->deliveryReference(), QStringLiteral("Dock 2"));
    TestSupport::saveScreenshot(
        pane->view(), QStringLiteral("ZVBRDocumentEditRecipientSubViewController-Custom"));
}

TEST_F(DocumentEditorTest, AttentionToAndDeliveryReferenceDependOnContactAndRole)
{
    // A second person in the organisation, linked and saved, so the attention-to list has two
    // names to order.
    auto zed = newPerson(QStringLiteral("Zed"), QStringLiteral("Adams"));
    zed->setOrganization(db->organization);
    db->context().linkObject(zed, db->organization);
    ASSERT_TRUE(save());
    const struct
    {
        const char *role;
        bool organization;
        // Attention-to shows only for an organisation; the delivery reference shows only on the
        // shipping pane.
        bool deliveryReference;
    } cases[] = {
        {"primary", false, false}, {"primary", true, false}, {"billing", true, false},
        {"shipping", false, true}, {"shipping", true, true},
    };
    for (const auto &c : cases) {
        auto document = quoteOnOpportunity();
        auto pane = openPane(document, c.role);
        choose(pane->recipientPopUp(),
               c.organization ? QStringLiteral("Hopper Widgets Ltd")
                              : QStringLiteral("Grace Hopper"));
        const std::string name
            = std::string(c.role) + (c.organization ? " organisation" : " person");
        EXPECT_EQ(pane->attentionToPopUp()->isVisible(), c.organization) << name;
        EXPECT_EQ(pane->attentionToLabel()->isVisible(), c.organization) << name;
        EXPECT_EQ(pane->deliveryReferenceTextField()->isVisible(), c.deliveryReference) << name;
        // A person has no attention-to list, so the rest applies only to organisations.
        if (!c.organization)
            continue;
        // From the third item on, the organisation's people sorted by name.
        EXPECT_EQ(titlesOf(pane->attentionToPopUp()).mid(2),
                  QStringList({"Grace Hopper", "Zed Adams"}))
            << name << ": by name";
        choose(pane->attentionToPopUp(), QStringLiteral("Zed Adams"));
        // Reads back the attention-to person of the role under test.
        const auto chosen = QString::fromLatin1(c.role) == QLatin1String("primary")
            ? document->primaryAttentionToPerson()
            : QString::fromLatin1(c.role) == QLatin1String("billing")
            ? document->billingAttentionToPerson()
            : document->shippingAttentionToPerson();
        EXPECT_EQ(chosen, zed) << name;
    }
}

TEST_F(DocumentEditorTest, SupplierOrderPartiesComeFromSuppliersAndSearch)
{
    // A supplier order's primary pane offers only contacts in the supplier category.
    auto document = documentOfType(ZVBRDocument::SupplierOrder);
    auto primary = openPane(document, "primary");
    EXPECT_TRUE(primary->recipientPopUp()->isVisible());
    EXPECT_TRUE(titlesOf(primary->recipientPopUp()).contains(QStringLiteral("Hopper Widgets Ltd")));
    EXPECT_FALSE(titlesOf(primary->recipientPopUp()).contains(QStringLiteral("Grace Hopper")))
        << "suppliers only";

    document->setBillingContact(db->organization);
    auto billing = openPane(document, "billing");
    // The supplier order's billing pane uses a name label and a search button instead of a pop-up.
    EXPECT_FALSE(billing->recipientPopUp()->isVisible());
    EXPECT_TRUE(billing->recipientSelectionButton()->isVisible());
    EXPECT_EQ(billing->recipientNameLabel()->text(), QStringLiteral("Hopper Widgets Ltd"));

    // The first opening of the popover is closed without a pick; the contact must stay.
    billing->recipientSelectionButton()->click();
    ASSERT_TRUE(billing->popover());
    billing->popover()->closePopover();
    QApplication::processEvents();
    EXPECT_EQ(document->billingContact(), db->organization) << "closed without a pick";
    EXPECT_EQ(billing->recipientNameLabel()->text(), QStringLiteral("Hopper Widgets Ltd"));

    billing->recipientSelectionButton()->click();
    ASSERT_TRUE(billing->popover());
    auto search = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
        billing->popover()->contentViewController());
    ASSERT_TRUE(search);
    // Stands in for the user picking the sample person in the search popover.
    search->quickSearchFieldControllerDidSelectObject(search->quickSearchFieldController(),
                                                      db->person);
    // The selection may already have closed the popover; it is closed here only if still shown.
    if (billing->popover() && billing->popover()->isShown())
        billing->popover()->closePopover();
    QApplication::processEvents();
    EXPECT_EQ(document->billingContact(), db->person);
    EXPECT_EQ(billing->recipientNameLabel()->text(), QStringLiteral("Grace Hopper"));
    // A person as billing contact has no attention-to list.
    EXPECT_FALSE(billing->attentionToPopUp()->isVisible());
    TestSupport::saveScreenshot(billing->view(), QStringLiteral("ZVBRDocumentEditRecipientSubViewController-SupplierOrderBilling"));
}

TEST_F(DocumentEditorTest, LockedDocumentDisablesEveryPartyControl)
{
    auto document = quoteOnOpportunity();
    lock(*document);
    // Every party control of every role is disabled on a locked document.
    for (const char *role : {"primary", "billing", "shipping"}) {
        auto pane = openPane(document, role);
        for (QWidget *control : std::initializer_list<QWidget *> {
                 pane->recipientPopUp(), pane->recipientSelectionButton(),
                 pane->addressLabelPopUp(), pane->attentionToPopUp(), pane->streetTextField(),
                 pane->cityTextField(), pane->stateTextField(), pane->postcodeTextField(),
                 pane->countryTextField(), pane->deliveryReferenceTextField()})
            EXPECT_FALSE(control->isEnabled())
                << role << " " << control->objectName().toStdString();
    }
}

// When the document holds an address the pane cannot offer, the pane shows "Custom..." with the
// lines the document prints; what the user types there is what is stored and printed.
TEST_F(DocumentEditorTest, TypedLinesReplaceAnAddressThePaneCannotOffer)
{
    using Role = ZVBRDocument::AddressRole;
    using Field = ZVBRDocument::AddressField;
    // The three ways a held address is one the pane cannot offer: the contact's only address has
    // no lines; it had lines when chosen and was emptied before the pane opened; or the document
    // holds another party's address.
    enum class Held { OnlyAddressBlank, EmptiedLater, NotTheContacts };
    const struct
    {
        const char *role;
        Role addressRole;
        Held held;
        const char *name;
    } cases[] = {
        {"billing", Role::Billing, Held::OnlyAddressBlank, "billing, only address blank"},
        {"shipping", Role::Shipping, Held::OnlyAddressBlank, "shipping, only address blank"},
        {"billing", Role::Billing, Held::EmptiedLater, "billing, address emptied later"},
        {"shipping", Role::Shipping, Held::EmptiedLater, "shipping, address emptied later"},
        {"billing", Role::Billing, Held::NotTheContacts, "billing, another party's address"},
        {"shipping", Role::Shipping, Held::NotTheContacts, "shipping, another party's address"},
    };
    // Gives each case a distinct surname, so every new person has its own pop-up title.
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto person = newPerson(QStringLiteral("Ada"), QStringLiteral("Lovelace%1").arg(++made));
        db->context().linkObject(db->opportunity, person);
        auto home = db->context().create<GWGeoAddress>(QStringLiteral("GeoAddress"));
        // Made the contact's default, so setting the contact picks it up as the document's
        // address.
        home->setIsDefault(true);
        home->setContact(person);
        // Only the first kind starts blank; the others get lines to show or to lose later.
        if (c.held != Held::OnlyAddressBlank) {
            home->setStreet(QStringLiteral("5 Elm Street"));
            home->setCity(QStringLiteral("Perth"));
        }
        ASSERT_TRUE(save());
        auto document = quoteOnOpportunity();
        if (c.addressRole == Role::Billing)
            document->setBillingContact(person);
        else
            document->setShippingContact(person);
        // Confirms the contact setter took the default address before the case changes it.
        ASSERT_EQ(document->address(c.addressRole), home);
        // Empty for the two blank-address kinds; the other party's street otherwise.
        QString shown; // what the pane shows before anything is typed
        if (c.held == Held::EmptiedLater) {
            // The lines are emptied and saved after the document took the address, so the pane
            // opens over an address that is now blank.
            home->setStreet(QString());
            home->setCity(QString());
            ASSERT_TRUE(save());
        } else if (c.held == Held::NotTheContacts) {
            // The document's address is the organisation's, not one of this contact's.
            document->setAddress(c.addressRole, db->organization->defaultGeoAddress());
            shown = QStringLiteral("1 Harbour Road");
        }

        auto pane = openPane(document, c.role);
        // Each kind opens with "Custom..." chosen and the held address's lines in the editable
        // fields.
        ASSERT_EQ(pane->addressLabelPopUp()->currentText(), QStringLiteral("Custom..."));
        EXPECT_EQ(pane->streetTextField()->toPlainText(), shown) << "the lines it prints";
        ASSERT_FALSE(pane->cityTextField()->isReadOnly());
        // Select all, then type, so the typed line replaces what was shown.
        pane->cityTextField()->setFocus();
        pane->cityTextField()->selectAll();
        QTest::keyClicks(pane->cityTextField(), QStringLiteral("Hobart"));
        pane->streetTextField()->setFocus();
        pane->streetTextField()->selectAll();
        QTest::keyClicks(pane->streetTextField(), QStringLiteral("9 Quay St"));
        // The typed lines are what the document now reports for this role, not the held address's
        // lines.
        EXPECT_EQ(document->addressLine(c.addressRole, Field::City), QStringLiteral("Hobart"));
        EXPECT_EQ(document->addressLine(c.addressRole, Field::Street), QStringLiteral("9 Quay St"));

        // The PDF is made straight away and its text is extracted, so the typed lines must be what
        // gets printed.
        ASSERT_TRUE(document->createPDFForReportWrapper(nullptr, {}, false));
        const auto pdf = document->pdfDocument();
        ASSERT_TRUE(pdf);
        QString error;
        const QString text = TestSupport::pdftotextOf(pdf->data, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("9 Quay St"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Hobart"))) << text.toStdString();

        // Read back as a new editor reads it: the typed lines, shown and printed.
        auto reopened = openPane(ZVBRDocument::initWithEstimate(document->estimate()), c.role);
        EXPECT_EQ(reopened->addressLabelPopUp()->currentText(), QStringLiteral("Custom..."));
        EXPECT_EQ(reopened->cityTextField()->text(), QStringLiteral("Hobart"));
    }
}

// A pop-up shows the document's own contact (and attention-to person) even when it is not
// among those on offer, never the first one offered in its place.
TEST_F(DocumentEditorTest, PopUpsShowTheDocumentsOwnPartyWhenItIsNotOnOffer)
{
    // The first person is not linked to the opportunity, the second not linked to the
    // organisation, so neither is on offer; both are saved below.
    auto stranger = newPerson(QStringLiteral("Ada"), QStringLiteral("Lovelace"));
    auto leaver = newPerson(QStringLiteral("Zed"), QStringLiteral("Adams"));
    ASSERT_TRUE(save());
    // Sets the contact of the given role by its name.
    const auto setContact = [](ZVBRDocument &document, const QString &role,
                               const std::shared_ptr<DLPObject> &contact) {
        if (role == QLatin1String("primary"))
            document.setPrimaryContact(contact);
        else if (role == QLatin1String("billing"))
            document.setBillingContact(contact);
        else
            document.setShippingContact(contact);
    };
    // Sets the attention-to person of the given role by its name.
    const auto setAttention = [](ZVBRDocument &document, const QString &role,
                                 const std::shared_ptr<GWContact> &person) {
        if (role == QLatin1String("primary"))
            document.setPrimaryAttentionToPerson(person);
        else if (role == QLatin1String("billing"))
            document.setBillingAttentionToPerson(person);
        else
            document.setShippingAttentionToPerson(person);
    };
    for (const char *role : {"primary", "billing", "shipping"}) {
        SCOPED_TRACE(role);
        auto document = quoteOnOpportunity();
        const QString kind = QString::fromLatin1(role);
        setContact(*document, kind, stranger);
        auto pane = openPane(document, role);
        // The document's own contact is shown even though it is not offered, not the first entry
        // in its place.
        EXPECT_EQ(pane->recipientPopUp()->currentText(), QStringLiteral("Ada Lovelace"));
        EXPECT_TRUE(titlesOf(pane->recipientPopUp()).contains(QStringLiteral("Grace Hopper")))
            << "the linked contacts still offered";
        // With a contact held, the placeholder is not offered.
        EXPECT_FALSE(titlesOf(pane->recipientPopUp())
                         .contains(QStringLiteral("No recipient selected...")));

        setContact(*document, kind, db->organization);
        // An attention-to person outside the organisation is still what the pop-up shows.
        setAttention(*document, kind, leaver);
        pane = openPane(document, role);
        EXPECT_EQ(pane->recipientPopUp()->currentText(), QStringLiteral("Hopper Widgets Ltd"));
        EXPECT_EQ(pane->attentionToPopUp()->currentText(), QStringLiteral("Zed Adams"));
    }
}


// Windows the Line Items tab opens are free windows: the user may close the document's window
// (Done) and go on in them. Each either stores its edits by itself or closes with the tab; none
// hands its work to a tab that is gone. Every way the tab opens a window is walked. A save the
// database refuses there (its disk full, or a server that turns writes away) is told once and keeps
// the window open with what was typed, nothing stored and nothing pending.
TEST_F(DocumentEditorTest, WindowsOpenedFromTheLineTabStoreByThemselvesOrCloseWithIt)
{
    using Tab = ZVBRDocumentEditLineItemsViewController;
    // A second connection is needed to read what each window stores.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    auto document = quoteOnOpportunity();
    // Two saved lines, so there are rows for the single and the two-line double click.
    for (const char *name : {"A", "B"})
        customLine(document, "6", "10")->setName(QString::fromLatin1(name));
    ASSERT_TRUE(save());
    document->showEditDialog({});
    auto dialog = runningEditDialog();
    ASSERT_TRUE(dialog);
    auto editor = std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(
        dialog->contentViewControllers().first());
    ASSERT_TRUE(editor);
    // The Line Items tab is found among the editor's pages by type.
    std::shared_ptr<Tab> tab;
    for (const auto &page : editor->tabViewControllers())
        if (auto lines = std::dynamic_pointer_cast<Tab>(page))
            tab = lines;
    ASSERT_TRUE(tab);
    auto *tabs = editor->view()->findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);
    // Switching to the tab shows its view, so the table has a model and its menus and segments are
    // live.
    tabs->setCurrentWidget(tab->view());
    QApplication::processEvents();
    QTableView *table = tab->tableView();
    // Selects whole rows, then calls the tab's opener directly.
    auto doubleClickRows = [&](std::initializer_list<int> rows) {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tab->showLineItemEditView();
    };
    // Triggers every action in the add menu whose text matches the title.
    auto menuItem = [&](const char *title) {
        for (QAction *action : tab->addMenu()->actions())
            if (action->text() == QLatin1String(title))
                action->trigger();
    };

    // Every opener of the tab: its menus, its segments and the table's double click.
    struct Opened
    {
        const char *how;
        // True unless the window is one of the two choosers, which the test expects to close when
        // the tab goes.
        bool storesItself;
        std::shared_ptr<ZVBRDialogController> window;
    };
    QList<Opened> opened;
    const std::pair<const char *, std::function<void()>> openers[] = {
        {"double click on one line", [&] { doubleClickRows({0}); }},
        {"double click on two lines", [&] { doubleClickRows({0, 1}); }},
        {"Add existing product/service...", [&] { menuItem("Add existing product/service..."); }},
        {"Add custom product/service...", [&] { menuItem("Add custom product/service..."); }},
        {"Add line items from saved set...", [&] { menuItem("Add line items from saved set..."); }},
        {"currency rates", [&] { tab->segment(Tab::CurrencyRatesSegment)->click(); }},
    };
    // Each opener must produce a new, running dialog; lastOpenedDialog is compared before and
    // after to tell them apart.
    for (const auto &[how, open] : openers) {
        const auto before = tab->lastOpenedDialog();
        open();
        const auto window = tab->lastOpenedDialog();
        ASSERT_TRUE(window && window != before && window->isRunning()) << how;
        // Product/service and saved-set choosers hand their picks to the tab, so they count as not
        // storing by themselves.
        const bool chooser = dynamic_cast<ZVBRProductServiceSelectionDialogController *>(window.get())
                             || dynamic_cast<ZVBRLineItemSetSelectionDialogController *>(window.get());
        opened.append({how, !chooser, window});
    }

    // A weak pointer shows whether the tab is destroyed once every strong reference is dropped.
    std::weak_ptr<Tab> tabGone = tab;
    // The test's own references are dropped first, so only the dialog could keep the tab and
    // editor alive.
    tab.reset();
    editor.reset();
    dialog->successButton()->click(); // Done
    dialog.reset();
    QApplication::processEvents();
    // Flushes deferred deletes, so widgets scheduled for deleteLater are gone before the expiry
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(tabGone.expired()) << "the document's window took its tab with it";

    // Each window that stores by itself is still running; each chooser has closed with the tab.
    for (const Opened &window : opened)
        EXPECT_EQ(window.window->isRunning(), window.storesItself) << window.how;

    // What is done in them now is stored, as read from the store.
    auto storedElsewhere = [&](const std::shared_ptr<ZVBRLineItem> &line) -> QString {
        auto other = db->openAnotherContext();
        if (!other)
            return QStringLiteral("(no second connection)");
        const auto stored = std::dynamic_pointer_cast<GWLineItem>(
            other->objectForEntityNamed(QStringLiteral("LineItem"), line->lineItem()->primaryKeyValue()));
        return stored ? stored->name() : QStringLiteral("(gone)");
    };
    // Also checks that nothing is pending in the main context, so the name read back is all that
    // was stored.
    auto storedName = [&](const std::shared_ptr<ZVBRLineItem> &line) {
        EXPECT_FALSE(db->context().hasChanges()) << "the edits are only held";
        return storedElsewhere(line);
    };
    // Runs the save with its own script acknowledging one alert and the store refusing, then
    // expects exactly one alert.
    auto refusedOnce = [&](const std::function<void()> &save) {
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            save();
        }
        EXPECT_EQ(script.alerts().size(), 1) << "told once";
    };
    for (const Opened &window : opened) {
        SCOPED_TRACE(window.how);
        // The single-line editor: its title field is found by object name inside the details part.
        if (auto *lineEditor = dynamic_cast<ZVBRLineItemEditorViewController *>(
                window.window->contentViewController().get())) {
            QLineEdit *title = lineEditor->detailsSubViewController()->view()->findChild<QLineEdit *>(
                QStringLiteral("titleTextField"));
            ASSERT_TRUE(title);
            // The stored name before typing, to show the refused save changed nothing.
            const QString before = storedName(lineEditor->lineItem());
            title->setFocus();
            title->selectAll();
            TestSupport::typeText(title, QStringLiteral("Oak bench"));
            refusedOnce([&] { lineEditor->saveButton()->click(); });
            // A refused save keeps the window open, with the typed title still in the field.
            EXPECT_TRUE(window.window->isRunning()) << "what was typed is not lost";
            EXPECT_EQ(title->text(), QStringLiteral("Oak bench"));
            // The edited line holds the typed name in memory even though the store refused it.
            EXPECT_EQ(lineEditor->lineItem()->name(), QStringLiteral("Oak bench"))
                << "the editor shows what its line holds";
            EXPECT_EQ(storedElsewhere(lineEditor->lineItem()), before);
            // The second save goes through, closes the window and stores the title.
            lineEditor->saveButton()->click();
            EXPECT_FALSE(window.window->isRunning());
            EXPECT_EQ(storedName(lineEditor->lineItem()), QStringLiteral("Oak bench"));
        } else if (auto *bulk = dynamic_cast<ZVBRLineItemBulkEditViewController *>(
                       window.window->contentViewController().get())) {
            // Stored names per line before editing, compared by index after the refused edit.
            QStringList before;
            for (const auto &line : bulk->lineItems())
                before << storedName(line);
            // The check box turns on the name change, so the typed name applies to every selected
            // line.
            bulk->nameCheckBox()->click();
            bulk->nameTextField()->setFocus();
            TestSupport::typeText(bulk->nameTextField(), QStringLiteral("Pine bench"));
            refusedOnce([&] { bulk->editButton()->click(); });
            EXPECT_TRUE(window.window->isRunning()) << "what was typed is not lost";
            EXPECT_EQ(bulk->nameTextField()->text(), QStringLiteral("Pine bench"));
            for (const auto &line : bulk->lineItems())
                EXPECT_EQ(storedName(line), before.value(int(bulk->lineItems().indexOf(line))));
            // The second edit stores the new name on every line.
            bulk->editButton()->click();
            for (const auto &line : bulk->lineItems())
                EXPECT_EQ(storedName(line), QStringLiteral("Pine bench"));
        } else if (window.window->isRunning()) {
            window.window->close();
        }
    }
}

} // namespace

#include "DocumentEditorTest.moc"
