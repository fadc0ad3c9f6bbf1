#include "Journey.h"

#include "DLLoginController.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLSidebarRegistry.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWOpportunity.h"
#include "HostApplication.h"
#include "LayoutCheck.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace Journey;

namespace {

// The program's windows are judged on a laptop's screen (the journeys' offscreen screen).
constexpr QSize LaptopScreen(1366, 768);

// Faults found and not mended yet, each by the text of its problem: the screens named here
// still need their layouts reworked. Anything else the check finds fails the journey, so a
// new screen (or a change) cannot bring a fault in unnoticed. Keep this list shrinking.
const char *const KnownFaults[] = {
    // The finance tab's table pane is wider than the splitter gives it.
    "ZVBRPaymentSummaryViewController/splitView/rightView and leftView overlap",
    "ZVBRPaymentSummaryViewController/splitView/rightView: lies partly outside",
    // The details panes take less room than their forms need.
    "ZVBRObjectiveDetailsGeneralDetailsViewController/groupBox/",
    "ZVBRObjectiveDetailsContactDetailsViewController/groupBox/",
    "ZVBRObjectiveDetailsProjectDetailsViewController/groupBox/",
    "ZVBRObjectiveDetailsOpportunityDetailsViewController/groupBox/",
    // At the main window's minimum size these lists run under their buttons.
    "(its minimum): ZVBRObjectiveActivitiesViewController/tableView",
    "(its minimum): ZVBRContactObjectiveListViewController/tableView",
    "(its minimum): ZVBRObjectiveDocumentsViewController/splitter/containerView",
    "(its minimum): ZVBRGeneralPreference/splitter/detailsView/ZVBRTimedActivityRatesPreferencePanel",
    "(its minimum): ZVBRPaymentSummaryViewController/",
    // The product list's figures (sale price, markup) are formatted by the list's own rework.
    "ZVBRPagedProductListViewController/tableView, column \"Markup %\"",
    "ZVBRPagedProductListViewController/tableView, column \"Sale Price\"",
};

QStringList withoutKnownFaults(const QStringList &problems)
{
    QStringList left;
    for (const QString &problem : problems) {
        bool known = false;
        for (const char *fault : KnownFaults)
            known = known || problem.contains(QString::fromUtf8(fault));
        if (!known)
            left << problem;
    }
    return left;
}

void expectWhole(QWidget *window, const QString &what)
{
    ASSERT_TRUE(window) << what.toStdString();
    // Lists fill in the background: judged once they show their rows.
    waitUntil([&] {
        for (QWidget *busy : window->findChildren<QWidget *>(QStringLiteral("progressIndicator")))
            if (busy->isVisible())
                return false;
        return true;
    }, 3000);
    const QStringList problems
        = withoutKnownFaults(TestSupport::layoutProblemsAtOpeningAndMinimumSize(window));
    EXPECT_TRUE(problems.isEmpty()) << what.toStdString() << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
    const QStringList figures = withoutKnownFaults(TestSupport::figureProblemsBelow(window));
    EXPECT_TRUE(figures.isEmpty()) << what.toStdString() << ":\n  "
                                   << figures.join(QStringLiteral("\n  ")).toStdString();
}

// The main window as the program opens it (the journeys' own start makes it larger).
void openMainWindowAsTheProgramDoes(QWidget *window)
{
    window->resize(1200, 760);
    window->move(window->screen()->availableGeometry().topLeft());
    processEvents();
}

// The segments a plug-in tab offers, by the titles of its visible tab bars.
QStringList segmentTitles(QWidget *tab)
{
    QStringList titles;
    for (QTabBar *bar : tab->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && bar->isTabEnabled(i))
                titles << bar->tabText(i);
    }
    return titles;
}

class LayoutJourney : public JourneyTest
{
protected:
    LayoutJourney()
        : JourneyTest(QStringLiteral("layout"), QStringLiteral("Alex Morgan"))
    { }
    void SetUp() override
    {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(program.mainWindow()->screen()->size(), LaptopScreen);
        openMainWindowAsTheProgramDoes(program.mainWindow());
    }
};

TEST_F(LayoutJourney, EverySideBarItemIsWholeOnALaptopScreen)
{
    QWidget *window = program.mainWindow();
    expectWhole(window, QStringLiteral("the main window"));
    for (const DLSidebarRegistry::Entry &entry : DLSidebarRegistry::sharedRegistry().entries()) {
        const QString title = entry.definition.title;
        SCOPED_TRACE(title.toStdString());
        if (!program.showSidebarItem(title))
            continue;
        processEvents();
        expectWhole(window, QStringLiteral("side-bar item \"%1\"").arg(title));
        program.screenshot(QStringLiteral("sidebar-") + entry.definition.identifier);
    }
}

TEST_F(LayoutJourney, EveryPluginTabSegmentIsWholeOnALaptopScreen)
{
    const struct
    {
        const char *entity;
        const char *name;
    } records[] = {
        {"Opportunity", "Studio shelving"},
        {"Contact", "Bluegum Architects"},
        {"Organization", "Bluegum Architects"},
        {"Project", nullptr},
    };
    for (const auto &r : records) {
        std::shared_ptr<DLPObject> record;
        if (r.name)
            record = program.recordNamed(QString::fromLatin1(r.entity), QString::fromLatin1(r.name));
        if (!record) {
            const auto all = program.context().objectsForEntityNamed(QString::fromLatin1(r.entity));
            if (!all.isEmpty())
                record = all.first();
        }
        if (!record)
            continue;
        SCOPED_TRACE(r.entity);
        QWidget *tab = program.showPluginTab(program.openRecord(record));
        if (!tab)
            continue;
        const QStringList segments = segmentTitles(tab);
        for (const QString &segment : segments) {
            SCOPED_TRACE(segment.toStdString());
            if (!chooseSegment(tab, segment))
                continue;
            processEvents();
            expectWhole(program.mainWindow(),
                        QStringLiteral("%1 tab segment \"%2\"").arg(QLatin1String(r.entity), segment));
            program.screenshot(QStringLiteral("tab-%1-%2").arg(QLatin1String(r.entity), segment));
        }
    }
}

TEST_F(LayoutJourney, EveryPreferencePaneIsWholeOnALaptopScreen)
{
    QAction *settings = pluginMenuEntry(program, QStringLiteral("General settings..."));
    ASSERT_TRUE(settings && settings->isEnabled());
    settings->trigger();
    QPointer<QWidget> preferences = waitForWindowHolding(QStringLiteral("ZVBRGeneralPreference"));
    ASSERT_TRUE(preferences) << "no Preferences window";
    QWidget *window = preferences->window();
    expectWhole(window, QStringLiteral("the Preferences window"));
    auto *outline = find<QTreeWidget>(window, QStringLiteral("outlineView"));
    ASSERT_TRUE(outline);
    QStringList rows;
    for (QTreeWidgetItemIterator it(outline); *it; ++it)
        rows << (*it)->text(0);
    for (const QString &row : rows) {
        SCOPED_TRACE(row.toStdString());
        if (!chooseSegment(window, row))
            continue;
        processEvents();
        expectWhole(window, QStringLiteral("preference pane \"%1\"").arg(row));
        program.screenshot(QStringLiteral("preferences-") + row, window);
    }
    window->close();
}

// The windows a document opens: its create-PDF dialog (Escape cancels it, making no PDF)
// and, for a line, the document editor.
TEST_F(LayoutJourney, DocumentDialogsAreWholeOnALaptopScreenAndEscapeCancelsThem)
{
    const auto opportunity
        = program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving"));
    ASSERT_TRUE(opportunity);
    QWidget *documents = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                                   QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    auto *add = find<QToolButton>(documents, QStringLiteral("addButton"));
    ASSERT_TRUE(list && add);
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New quote...")));
    QPointer<QWidget> editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor) << "no document editor";
    expectWhole(editor, QStringLiteral("the document editor"));
    program.screenshot(QStringLiteral("document-editor"), editor);
    editor->close();
    ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));

    ASSERT_GT(list->model()->rowCount(), 0);
    ASSERT_TRUE(clickRow(list, list->model()->index(0, 0).data().toString(), 0));
    ASSERT_TRUE(clickButton(documents, QStringLiteral("Create PDF")));
    QPointer<QWidget> dialog = waitForWidget(QStringLiteral("ZVBRDocumentEditPreviewViewController"));
    ASSERT_TRUE(dialog) << "no create-PDF dialog";
    expectWhole(dialog->window(), QStringLiteral("the create-PDF dialog"));
    program.screenshot(QStringLiteral("create-pdf"), dialog);
    QWidget *focus = dialog->window()->focusWidget();
    QTest::keyClick(focus ? focus : dialog->window(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }))
        << "Escape does not cancel the create-PDF dialog";
    const auto estimates = std::dynamic_pointer_cast<GWOpportunity>(opportunity)->estimates();
    ASSERT_EQ(estimates.size(), 1);
    EXPECT_FALSE(estimates.first()->estimatePDF()) << "a cancelled create-PDF dialog made a PDF";
}

} // namespace

// The sign-in window, before anyone signs in: whole on a laptop screen, and Return signs in.
TEST(LayoutJourneySignIn, SignInWindowIsWholeAndReturnSignsIn)
{
    if (JourneyProgram::builtPluginsFolder().isEmpty())
        GTEST_SKIP() << "no built bundle";
    JourneyProgram program(QStringLiteral("layout-sign-in"));
    ASSERT_TRUE(program.start()) << program.error().toStdString();
    QWidget *window = program.host().loginController()->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    expectWhole(window, QStringLiteral("the sign-in window"));
    EXPECT_EQ(TestSupport::tabOrderProblems(window), QStringList()) << "the sign-in window's Tab order";

    auto *users = find<QComboBox>(window, QStringLiteral("userField"));
    ASSERT_TRUE(users);
    ASSERT_TRUE(chooseItem(users, QStringLiteral("Sam Taylor")));
    users->setFocus();
    QTest::keyClick(users, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return program.mainWindow() && program.mainWindow()->isVisible(); }))
        << "Return in the sign-in window does not sign in";
}
