// A record deleted in the program leaves every list and tab that showed it: the new-invoice
// wizard of a customer's Objectives opens its new project in a new tab, and closing the wizard
// without finishing deletes that project and its opportunity. The tab then shows neither, and
// nothing in it can make a document for the job that is gone.
#include "LayoutJourney.h"

#include "DLListDetailView.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "DLRecordListModel.h"

#include "ScriptedInteraction.h"

#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace {

class DeletedRecordJourney : public JourneyTest
{
protected:
    DeletedRecordJourney()
        : JourneyTest(QStringLiteral("deleted-record"), QStringLiteral("Alex Morgan"),
                      DemoData::Purpose::Showcase)
    { }

    // The visible list of the entity in the main view's current section.
    static DLListDetailView *visibleList(DLMWMainView *view, const QString &entity)
    {
        for (DLListDetailView *list :
             view->currentContentView()->findChildren<DLListDetailView *>()) {
            if (list->isVisible() && list->entityName() == entity)
                return list;
        }
        return nullptr;
    }

    static bool listHolds(DLListDetailView *list, const std::shared_ptr<DLPObject> &record)
    {
        return list->listModel()->rowOfRecord(record) >= 0;
    }
};

TEST_F(DeletedRecordJourney, ClosedNewInvoiceWizardLeavesNoProjectInTheTabItOpened)
{
    const auto bakery = program.recordNamed(QStringLiteral("Organization"),
                                            QStringLiteral("Harbour Street Bakery"));
    ASSERT_TRUE(bakery);
    QWidget *objectives
        = program.showPluginSegment(bakery, QStringLiteral("Objectives"),
                                    QStringLiteral("ZVBRContactObjectiveListViewController"));
    ASSERT_TRUE(objectives);
    DLMainWindowController *windows = program.mainWindowController();
    const qsizetype tabsBefore = windows->mainViews().size();
    const qint64 estimatesBefore
        = program.context().resultCountForEntityNamed(QStringLiteral("Estimate"));

    ASSERT_TRUE(clickButton(objectives, QStringLiteral("New Invoice")));
    // Closed, the wizard's window and its pages are deleted.
    QPointer<QWidget> wizard
        = waitForWindowHolding(QStringLiteral("ZVBRObjectiveDetailsGlobalViewController"));
    ASSERT_TRUE(wizard) << "New Invoice opens no wizard";

    // The new project shows in a tab of its own, in the Projects list, with the plug-in's tab.
    ASSERT_EQ(windows->mainViews().size(), tabsBefore + 1) << "the new project opens no tab";
    DLMWMainView *opened = windows->mainViews().last();
    ASSERT_EQ(opened->selectedSidebarItemIdentifier(),
              DLMWMainView::sectionIdentifierForEntityName(QStringLiteral("Project")));
    DLListDetailView *projects = visibleList(opened, QStringLiteral("Project"));
    ASSERT_TRUE(projects);
    const std::shared_ptr<DLPObject> project = projects->displayedObject();
    ASSERT_TRUE(project) << "the new project is not shown";
    const QString projectName = project->valueForKey(QStringLiteral("name")).toString();
    const QVariant projectKey = project->primaryKeyValue();
    ASSERT_TRUE(listHolds(projects, project));

    ASSERT_TRUE(clickButton(wizard, QStringLiteral("Close")));
    processEvents();
    ASSERT_TRUE(waitUntil([&] { return !wizard || !wizard->isVisible(); }))
        << "the wizard stays open";
    ASSERT_FALSE(program.context().objectForEntityNamed(QStringLiteral("Project"), projectKey))
        << "closing the wizard keeps its project";

    // The tab the wizard opened lists the project no more and shows nothing of it.
    windows->tabView()->setCurrentWidget(opened);
    processEvents();
    EXPECT_FALSE(listHolds(projects, project)) << "the deleted project is still listed";
    EXPECT_FALSE(columnTexts(projects->listView(), 0).contains(projectName))
        << projectName.toStdString();
    EXPECT_FALSE(projects->displayedObject()) << "the deleted project is still shown";
    EXPECT_FALSE(projects->tabView()->model()) << "its tabs still show the deleted project";

    // Its Vendamo tab offers nothing to make for it.
    const int pluginTab = int(
        projects->tabView()->tabItemIdentifiers().indexOf(QStringLiteral("ZVBRBidrellStackView")));
    ASSERT_GE(pluginTab, 0);
    QTabBar *bar = projects->tabView()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(pluginTab).center());
    processEvents();
    QWidget *vendamo
        = projects->tabView()->viewForTabIdentifier(QStringLiteral("ZVBRBidrellStackView"));
    ASSERT_TRUE(vendamo);
    const QStringList segments = segmentTitles(vendamo);
    EXPECT_EQ(segments, QStringList()) << "the Vendamo tab still works on the deleted job";
    program.screenshot(QStringLiteral("after-close"));
    // Were its Documents still there, "New quote..." must make nothing.
    if (segments.contains(QStringLiteral("Documents"))
        && chooseSegment(vendamo, QStringLiteral("Documents"))) {
        QWidget *documents = nullptr;
        waitUntil([&] {
            return (documents
                    = findWidget(vendamo, QStringLiteral("ZVBRObjectiveDocumentsViewController")));
        });
        ASSERT_TRUE(documents);
        // The factory refuses a job that is gone, and says so.
        ScriptedInteraction script;
        script.acknowledge();
        chooseMenuEntry(find<QToolButton>(documents, QStringLiteral("addButton")),
                        QStringLiteral("New quote..."));
        processEvents();
    }

    // Nothing new was stored for the job that is gone, as another connection reads it.
    QString error;
    auto reader = DLPObjectContext::open(program.storeUrl(), &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_FALSE(reader->objectForEntityNamed(QStringLiteral("Project"), projectKey));
    EXPECT_EQ(reader->resultCountForEntityNamed(QStringLiteral("Estimate")), estimatesBefore);
}

} // namespace
