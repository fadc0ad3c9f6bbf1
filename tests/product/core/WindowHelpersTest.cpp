/*
 * Checks the helpers that show a record in the host main window and select the plug-in's tab, over
 * the parties fixture's sample database. openMainWindow registers the host classes and opens a
 * document and main window over the fixture's context without owning it. TearDown closes and
 * deletes any such document and runs deferred deletions before the fixture's own teardown.
 * selectedTab gives the identifier of the active tab view's selected tab, or an empty string when
 * there is none.
 */
#include "PartiesFixture.h"

#include "DLDocument.h"
#include "DLHostClassRegistration.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVDayliteBidrell.h"

#include <QCoreApplication>
#include <QTabWidget>

namespace {

const QString PluginTab = QString::fromLatin1(ZVDayliteBidrell::ObjectTabViewClass);

// The sample database open in a host main window.
class WindowHelpersTest : public PartiesFixture
{
protected:
    void openMainWindow()
    {
        dlRegisterHostClasses(); // the record lists of the main window
        // No-op deleter: the fixture keeps ownership of the context, and the document must be gone
        // before PartiesFixture::TearDown.
        auto shared = std::shared_ptr<DLPObjectContext>(&context(), [](DLPObjectContext *) {});
        document = new DLDocument(shared, QStringLiteral("test"));
        mainWindow = new DLMainWindowController(document);
        document->addWindowController(mainWindow);
    }
    void TearDown() override
    {
        // Null when the test never opened a window.
        if (document) {
            document->close();
            delete document;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PartiesFixture::TearDown();
    }
    static QString selectedTab()
    {
        // With no active object tab view the result is an empty string, so comparisons still work.
        DLObjectTabView *tabs = ZVBRLocalHelper::activeObjectTabView();
        return tabs ? tabs->selectedTabIdentifier() : QString();
    }

    DLDocument *document = nullptr;
    DLMainWindowController *mainWindow = nullptr;
};

TEST_F(WindowHelpersTest, ShowingARecordOpensItOnThePluginsTab)
{
    // No main window: nothing to show it in, and nothing breaks.
    ZVBRLocalHelper::showObject(db->opportunity, false);
    // Both calls return quietly with no main window.
    ZVBRLocalHelper::selectTabItem();

    openMainWindow();
    // With false the record replaces what the single main view shows; with true below it gets a
    // second view, which becomes current at index 1.
    ZVBRLocalHelper::showObject(db->opportunity, false);
    EXPECT_EQ(mainWindow->mainViews().size(), 1);
    EXPECT_EQ(selectedTab(), PluginTab);
    EXPECT_EQ(ZVBRLocalHelper::activeObjectTabView()->model(), db->opportunity);

    ZVBRLocalHelper::showObject(db->project, true);
    ASSERT_EQ(mainWindow->mainViews().size(), 2) << "in a new tab";
    EXPECT_EQ(mainWindow->tabView()->currentIndex(), 1);
    EXPECT_EQ(selectedTab(), PluginTab);
    EXPECT_EQ(ZVBRLocalHelper::activeObjectTabView()->model(), db->project);

    // A null record opens no view.
    ZVBRLocalHelper::showObject(nullptr, false);
    EXPECT_EQ(mainWindow->mainViews().size(), 2);
}

TEST_F(WindowHelpersTest, ARecordWithoutThePluginsTabKeepsTheTabItShows)
{
    // With the plug-in's tab gone for opportunities, showing one lands on some other tab, and
    // selectTabItem leaves that tab selected.
    DLObjectTabView::unregisterTab(QStringLiteral("Opportunity"), PluginTab);
    openMainWindow();
    ZVBRLocalHelper::showObject(db->opportunity, false);
    const QString shown = selectedTab();
    EXPECT_NE(shown, PluginTab);
    ZVBRLocalHelper::selectTabItem();
    EXPECT_EQ(selectedTab(), shown);
}

TEST_F(WindowHelpersTest, AnInvoiceMadeForAnOpportunityShowsItsProjectInANewTab)
{
    openMainWindow();
    // Making an invoice from the opportunity opens its project in a second view, on the plug-in's
    // tab.
    const auto invoice
        = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, db->opportunity, nullptr);
    ASSERT_TRUE(invoice);
    ASSERT_EQ(mainWindow->mainViews().size(), 2);
    EXPECT_EQ(ZVBRLocalHelper::activeObjectTabView()->model(), db->project);
    EXPECT_EQ(selectedTab(), PluginTab);
}

} // namespace
