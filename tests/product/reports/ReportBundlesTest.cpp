/*
 * Checks how the global reporting screen finds report bundles. The fixture points a plug-in
 * subclass at a temporary built-in folder and a custom folder. Tests write bundle directories
 * holding an Info.plist, then call ZVBRGlobalReportingViewController::retrieveReportWrappers and
 * compare the wrappers it returns. SetUp resets the host registries and registers the plug-in
 * classes before it creates the plug-in, gives the plug-in the test database's context and reads
 * user rights. TearDown detaches that context before the plug-in and the database are destroyed.
 * The cases cover ordering across both folders, missing and unlistable folders, a bundle that
 * cannot be opened, where report flags are read, which reports the user may see, the sidebar's
 * screen over the shipped pages, and choosing and remembering a report in the pop-up.
 */
#include "DLPObjectContext.h"
#include "Logging.h"
#include "MCReportWrapper+ZVKF.h"
#include "MCReportWrapper.h"
#include "ProductTestSupport.h"
#include "PropertyList.h"
#include "Screenshots.h"
#include "TestDatabase.h"
#include "ZVBRBidrellSideBarView.h"
#include "ZVBRExtendedReportViewController.h"
#include "ZVBRFeature.h"
#include "ZVBRGlobalReportingViewController.h"
#include "PageQuery.h"
#include "ReportTestSupport.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The plug-in with report folders of the test's choosing.
class FolderPlugin : public ZVDayliteBidrell
{
public:
    // The three overrides return the public fields below. SetUp fills them from the temporary
    // root, and a test may repoint them before it lists reports, as the sidebar test does with the
    // shipped resources.
    QUrl builtInReportsFolderURL() const override { return builtIn; }
    QUrl customReportsFolderURL() const override { return custom; }
    QUrl builtInReportsSharedResourcesURL() const override { return shared; }
    QUrl builtIn;
    QUrl custom;
    QUrl shared;
};

// Puts the flags under the plug-in's flags key (the name zvbrReportFlagsDictionaryName is expected
// to return) in a copy of info, keeping info's other keys. For example,
// flagged({{"isGlobalReport", true}}, {{"DisplayName", "X"}}) gives a map with DisplayName "X" and
// one nested flags map.
QVariantMap flagged(const QVariantMap &flags, QVariantMap info = {})
{
    info.insert(QStringLiteral("ZVDayliteBidrell"), flags);
    return info;
}

} // namespace

class ReportBundles : public ::testing::Test
{
protected:
    // The registries are reset first so classes registered by an earlier test do not carry over.
    // The custom folder is only named here, not created: tests that need it call mkpath
    // themselves, and the missing-folder test relies on it being absent.
    void SetUp() override
    {
        resetHostRegistries();
        zvbrRegisterClasses(TestSupport::pluginBundlePath());
        plugin = std::make_unique<FolderPlugin>();
        db = std::make_unique<TestDatabase>();
        // The rights are read only after the context is set, so they come from this test's
        // database; WhoSeesAReport calls updateUserRights again after it changes a restriction.
        plugin->setObjectContext(&db->context());
        plugin->updateUserRights();
        builtIn = QDir(root.path()).filePath(QStringLiteral("Reports"));
        custom = QDir(root.path()).filePath(QStringLiteral("Custom"));
        QDir().mkpath(builtIn);
        // The shared resources folder lives inside the built-in folder, so its path is what each
        // wrapper's sharedResourcesPath is expected to hold.
        QDir().mkpath(QDir(builtIn).filePath(QStringLiteral("shared")));
        plugin->builtIn = QUrl::fromLocalFile(builtIn);
        plugin->custom = QUrl::fromLocalFile(custom);
        plugin->shared = QUrl::fromLocalFile(QDir(builtIn).filePath(QStringLiteral("shared")));
    }
    void TearDown() override
    {
        // The plug-in holds a pointer to the context that db owns, so the pointer is cleared and
        // the plug-in destroyed before db goes.
        plugin->setObjectContext(nullptr);
        plugin.reset();
        db.reset();
    }

    void bundle(const QString &folder, const QString &name, const QVariantMap &info)
    {
        // Makes folder/name a directory and writes info into it as Info.plist. The ASSERT inside
        // this void helper returns only from the helper, so a failed write does not stop the
        // calling test by itself.
        const QString path = QDir(folder).filePath(name);
        QDir().mkpath(path);
        ASSERT_TRUE(PropertyList::writeFile(info, QDir(path).filePath(QStringLiteral("Info.plist"))));
    }
    static QStringList namesOf(const QList<std::shared_ptr<MCReportWrapper>> &wrappers)
    {
        // Collects display names in the wrappers' list order, so an expected order can be compared
        // as one list.
        QStringList names;
        for (const auto &wrapper : wrappers)
            names << wrapper->displayName();
        return names;
    }

    // Both report folders live under this directory, which is removed with the fixture, so no
    // bundle outlives its test.
    QTemporaryDir root;
    QString builtIn;
    QString custom;
    std::unique_ptr<FolderPlugin> plugin;
    std::unique_ptr<TestDatabase> db;
};

TEST_F(ReportBundles, BothFoldersAreSearchedAndSortedByOrder)
{
    bundle(builtIn, QStringLiteral("b.zvwreport"), {{"DisplayName", "B"}, {"order", 2}});
    bundle(builtIn, QStringLiteral("a.zvwreport"), {{"DisplayName", "A"}, {"order", 1}});
    // A bundle with no order key; the expected result puts it before every ordered bundle.
    bundle(builtIn, QStringLiteral("none.zvwreport"), {{"DisplayName", "No order"}});
    // Only this test and the ones that need a custom bundle create the custom folder.
    QDir().mkpath(custom);
    bundle(custom, QStringLiteral("c.zvwreport"), {{"DisplayName", "C"}, {"order", 1}});
    // The extension is matched exactly; other entries are no reports.
    bundle(custom, QStringLiteral("Upper.ZVWREPORT"), {{"DisplayName", "Upper"}});
    // An empty plain file in the custom folder, which must not appear among the wrappers.
    QFile notes(QDir(custom).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    // A null result means the whole listing failed; here both folders list.
    const auto wrappers = ZVBRGlobalReportingViewController::retrieveReportWrappers();
    ASSERT_TRUE(wrappers);
    // Same order: both stay, the built-in folder's first (a stable sort); no order sorts first.
    EXPECT_EQ(namesOf(*wrappers), (QStringList {"No order", "A", "C", "B"}));
    // Index 2 is C in the expected order, the custom bundle whose order ties with A.
    const auto &c = wrappers->at(2);
    EXPECT_EQ(c->originalPath(), QDir(custom).filePath(QStringLiteral("c.zvwreport")));
    // Even a custom-folder bundle gets its shared resources path pointing at the built-in shared
    // folder.
    const QString sharedPath = QDir(builtIn).filePath(QStringLiteral("shared"));
    EXPECT_EQ(c->infoDictionary().value(QStringLiteral("sharedResourcesPath")).toString(), sharedPath);
    EXPECT_EQ(c->infoDictionary().value(QStringLiteral("sharedResourcesURL")).toString(),
              QUrl::fromLocalFile(sharedPath).toString()) << "without a final /";
    EXPECT_EQ(c->infoDictionary().value(QStringLiteral("order")).toLongLong(), 1) << "the bundle's own keys stay";
}

TEST_F(ReportBundles, MissingFoldersAreSkippedAndUnlistableOnesLogged)
{
    bundle(builtIn, QStringLiteral("a.zvwreport"), {{"DisplayName", "A"}});
    auto wrappers = ZVBRGlobalReportingViewController::retrieveReportWrappers();
    ASSERT_TRUE(wrappers) << "the custom folder does not exist";
    EXPECT_EQ(namesOf(*wrappers), QStringList {"A"});

    // Something that is not a folder stands where the custom folder should be.
    QFile blocker(custom);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList lines;
    // The hook collects each log line written during this one retrieval.
    Logging::setCaptureHook([&lines](const QString &line) { lines << line; });
    wrappers = ZVBRGlobalReportingViewController::retrieveReportWrappers();
    // The hook is cleared right away because its lambda refers to the local lines list; no later
    // log line should reach it.
    Logging::setCaptureHook({});
    ASSERT_TRUE(wrappers);
    EXPECT_EQ(namesOf(*wrappers), QStringList {"A"});
    ASSERT_EQ(lines.size(), 1);
    // Only the prefix naming the reporting controller's source file is checked, not the wording of
    // the message.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("<Vendamo ZVBRGlobalReportingViewController.cpp:(")))
        << lines.first().toStdString();
}

TEST_F(ReportBundles, ABundleThatCannotBeOpenedGivesNoListAtAll)
{
    bundle(builtIn, QStringLiteral("a.zvwreport"), {{"DisplayName", "A"}});
    QDir().mkpath(custom);
    // An empty file with the bundle extension: the folder lists, but this entry cannot be opened
    // as a bundle.
    QFile plain(QDir(custom).filePath(QStringLiteral("broken.zvwreport")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QStringList lines;
    Logging::setCaptureHook([&lines](const QString &line) { lines << line; });
    // Unlike a folder that cannot be listed, one bad bundle makes retrieval return null, with
    // exactly one log line.
    EXPECT_FALSE(ZVBRGlobalReportingViewController::retrieveReportWrappers());
    Logging::setCaptureHook({});
    EXPECT_EQ(lines.size(), 1);

    // The screen says so rather than showing an empty page.
    ZVBRGlobalReportingViewController screen;
    // The view is given a size so the saved screenshot has a definite layout.
    screen.view()->resize(720, 360);
    EXPECT_FALSE(screen.reportViewController());
    ASSERT_TRUE(screen.messageLabel());
    EXPECT_EQ(screen.messageLabel()->text(), QString::fromLatin1(ZVBRGlobalReportingViewController::NoReportsMessage));
    EXPECT_FALSE(screen.messageLabel()->isHidden());
    TestSupport::saveScreenshot(screen.view(), QStringLiteral("ZVBRGlobalReportingViewController-unreadable"));
}

TEST_F(ReportBundles, FlagsAreReadUnderThePrincipalClassOnly)
{
    // Flags given at the top level of Info.plist, outside the flags dictionary; every check on top
    // below expects them ignored.
    bundle(builtIn, QStringLiteral("top.zvwreport"),
           {{"isGlobalReport", true}, {"usesTimeFrame", true}, {"requiresFeature", "ZVBR_StockControl"}});
    bundle(builtIn, QStringLiteral("flags.zvwreport"),
           flagged({{"isGlobalReport", true},
                    {"usesTimeFrame", true},
                    {"needsTimeFrame", true},
                    {"usesFilterList", true},
                    {"filterListEntityNames", QStringList {"Opportunity", "Project"}},
                    {"requiresFeature", "ZVBR_StockControl"}},
                   {{"DisplayName", "Flags"},
                    {"ZVLocalizedDisplayName", QVariantMap {{QLocale().uiLanguages().value(0), "Localised"}}}}));
    const auto wrappers = ZVBRGlobalReportingViewController::retrieveReportWrappers();
    ASSERT_TRUE(wrappers);
    ASSERT_EQ(wrappers->size(), 2);
    // Neither bundle has an order, and the test expects flags first; the ASSERT on its display
    // name guards that before any flag check depends on it.
    const MCReportWrapper &flags = *wrappers->at(0);
    const MCReportWrapper &top = *wrappers->at(1);
    ASSERT_EQ(flags.displayName(), QStringLiteral("Flags"));

    EXPECT_EQ(zvbrReportFlagsDictionaryName(), QStringLiteral("ZVDayliteBidrell"));
    EXPECT_TRUE(zvbrIsGlobalReport(flags));
    EXPECT_TRUE(zvbrUsesTimeframe(flags));
    EXPECT_TRUE(zvbrNeedsTimeframe(flags));
    EXPECT_TRUE(zvbrUsesFilterList(flags));
    EXPECT_EQ(zvbrFilterListEntityNames(flags), (QStringList {"Opportunity", "Project"}));
    EXPECT_EQ(zvbrRequiredFeatureID(flags), QStringLiteral("ZVBR_StockControl"));
    EXPECT_EQ(zvbrLocalizedDisplayName(flags), QStringLiteral("Localised"));

    // Every flag reads as false or empty for top, although its Info.plist sets the same keys at
    // the top level.
    EXPECT_FALSE(zvbrIsGlobalReport(top));
    EXPECT_FALSE(zvbrUsesTimeframe(top));
    EXPECT_FALSE(zvbrNeedsTimeframe(top));
    EXPECT_FALSE(zvbrUsesFilterList(top));
    EXPECT_TRUE(zvbrFilterListEntityNames(top).isEmpty());
    EXPECT_TRUE(zvbrRequiredFeatureID(top).isEmpty());
    // With no display name or localized table, the name falls back to the bundle folder's name
    // without its extension: "top.zvwreport" gives "top".
    EXPECT_EQ(zvbrLocalizedDisplayName(top), QStringLiteral("top"));
}

TEST_F(ReportBundles, WhoSeesAReport)
{
    // No required feature: this report stays visible while features change, until the reports
    // restriction is turned on.
    bundle(builtIn, QStringLiteral("1.zvwreport"), flagged({}, {{"DisplayName", "free"}, {"order", 1}}));
    bundle(builtIn, QStringLiteral("2.zvwreport"),
           flagged({{"requiresFeature", "ZVBR_StockControl"}}, {{"DisplayName", "stock"}, {"order", 2}}));
    bundle(builtIn, QStringLiteral("3.zvwreport"),
           flagged({{"requiresFeature", "No.Such.Feature"}}, {{"DisplayName", "unknown"}, {"order", 3}}));
    const auto wrappers = ZVBRGlobalReportingViewController::retrieveReportWrappers();
    ASSERT_TRUE(wrappers);
    ASSERT_EQ(wrappers->size(), 3);
    // Evaluated again on each call, so it reflects the feature states set just before.
    auto active = [&wrappers] {
        QStringList names;
        for (const auto &wrapper : *wrappers) {
            if (zvbrIsActiveForCurrentUser(*wrapper))
                names << wrapper->displayName();
        }
        return names;
    };
    ZVBRFeature *stock = ZVBRFeature::featureForID(QStringLiteral("ZVBR_StockControl"));
    ASSERT_TRUE(stock);
    // With stock control off only the free report is active; turning it back on adds "stock",
    // while the unknown feature still hides "unknown".
    ASSERT_TRUE(stock->setActive(false, db->user));
    EXPECT_EQ(active(), QStringList {"free"}) << "an inactive feature, an unknown one";
    ASSERT_TRUE(stock->setActive(true, db->user));
    EXPECT_EQ(active(), (QStringList {"free", "stock"}));

    // Without the right to view reports nothing is active, whatever the features.
    ZVBRFeature *restriction = ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Reports"));
    ASSERT_TRUE(restriction);
    ASSERT_TRUE(restriction->setActive(true, db->user));
    // Rights are read again after the restriction is turned on; the check below expects even the
    // free report to be hidden.
    plugin->updateUserRights();
    EXPECT_TRUE(active().isEmpty());
}

TEST_F(ReportBundles, TheSideBarShowsTheGlobalReportsOfTheBuiltInPages)
{
    // The shipped pages.
    plugin->builtIn = QUrl::fromLocalFile(TestSupport::sourcePath(QStringLiteral("resources/Reports")));
    plugin->shared = QUrl::fromLocalFile(TestSupport::sourcePath(QStringLiteral("resources/Reports/shared")));
    // The reporting sidebar item's content is looked up by its host class name and must be the
    // global reporting screen.
    const auto controller = ZVBRBidrellSideBarView::contentViewControllerForHostClass(
        QStringLiteral("ZVBRReportingSideBarView"));
    auto screen = std::dynamic_pointer_cast<ZVBRGlobalReportingViewController>(controller);
    ASSERT_TRUE(screen) << "the reporting item shows the reports screen";
    screen->view()->resize(960, 640);
    ASSERT_TRUE(screen->reportViewController());
    EXPECT_TRUE(screen->messageLabel()->isHidden());
    const auto viewer = screen->reportViewController();
    // The viewer is set up to load the Global identifier and to use show-object mode 2.
    EXPECT_EQ(viewer->autoLoadIdentifier(), QStringLiteral("Global"));
    EXPECT_EQ(viewer->showObjectMode(), 2);
    const auto wrappers = viewer->reportWrappers();
    EXPECT_EQ(namesOf(wrappers), (QStringList {"Aged Debtors", "Aged Creditors", "Sales Summary", "Project Status",
                                               "Won Quote Lines", "Supplier Order Lines Due", "Retainer Payment"}));
    // The pop-up filter decides which wrappers the pop-up lists; every shipped page is a wrapper,
    // but only six pass it.
    ASSERT_TRUE(viewer->reportPopupFilter());
    QStringList listed;
    for (const auto &wrapper : wrappers) {
        if (viewer->reportPopupFilter()(wrapper))
            listed << wrapper->displayName();
    }
    EXPECT_EQ(listed.size(), 6) << "the retainer page belongs to retainers, not to the global list";
    EXPECT_FALSE(listed.contains(QStringLiteral("Retainer Payment")));
    TestSupport::saveScreenshot(screen->view(), QStringLiteral("ZVBRGlobalReportingViewController"));
}

TEST_F(ReportBundles, EveryReportShowsItsOwnPageWhateverItsFolderIsCalled)
{
    // Folder names in other scripts, with spaces and signs, and one name in both folders (a
    // built-in page copied to the custom folder to be changed there).
    const struct
    {
        // Points at the fixture's builtIn or custom path, so one table can place bundles in either
        // folder.
        const QString *folder;
        QString name;
        QString title;
    } reports[] = {
        {&builtIn, QStringLiteral("売上"), QStringLiteral("Japanese sales")},
        {&builtIn, QStringLiteral("在庫"), QStringLiteral("Japanese stock")},
        {&builtIn, QStringLiteral("Πωλήσεις"), QStringLiteral("Greek sales")},
        {&builtIn, QStringLiteral("المبيعات"), QStringLiteral("Arabic sales")},
        {&builtIn, QStringLiteral("Stock (EU)"), QStringLiteral("Stock in round brackets")},
        {&builtIn, QStringLiteral("Stock [EU]"), QStringLiteral("Stock in square brackets")},
        {&builtIn, QStringLiteral("Sales by customer, product and region over the last twelve months of trade"),
         QStringLiteral("A long name")},
        {&builtIn, QStringLiteral("Sales"), QStringLiteral("Built-in sales")},
        {&custom, QStringLiteral("Sales"), QStringLiteral("Own sales")},
    };
    // Nine reports, two of which share the folder name "Sales".
    const int count = int(std::size(reports));
    for (int i = 0; i < count; ++i) {
        // Each page's title is merged from the report's display name, so document.title shows
        // which report loaded. Order i keeps the pop-up in table order, and the custom "Sales"
        // gets the last order.
        ReportTest::writeReportBundle(
            *reports[i].folder, reports[i].name,
            flagged({{"isGlobalReport", true}}, {{"DisplayName", reports[i].title}, {"order", i}}),
            {{QStringLiteral("index.html"),
              QStringLiteral("<html><head><title>{{reportWrapper.displayName}}</title></head><body></body></html>")}});
    }

    auto screen = std::make_unique<ZVBRGlobalReportingViewController>();
    screen->view()->resize(960, 640);
    // The view is shown so key clicks reach the pop-up.
    screen->view()->show();
    const auto viewer = screen->reportViewController();
    ASSERT_TRUE(viewer);
    QComboBox *popUp = viewer->reportPopupButton();
    ASSERT_TRUE(popUp);
    // Both "Sales" bundles are listed, one per folder.
    ASSERT_EQ(popUp->count(), count);
    auto shownTitle = [&viewer] {
        return TestSupport::askPage(*viewer->webView(), QStringLiteral("document.title")).toString();
    };
    // With no stored choice yet, the first report, order 0, loads when the screen opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading() && shownTitle() == reports[0].title; },
                                TestDeadline::EventMs));

    // Chosen from the pop-up with the arrow keys, as a user does.
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(reports[i].title.toStdString());
        {
            // Moves the pop-up next to the target without emitting signals, so only the key press
            // picks the report. For i 0 it starts at 1 and presses Up; otherwise it starts at i -
            // 1 and presses Down, for example index 2 then Down for report 3.
            const QSignalBlocker quiet(popUp);
            popUp->setCurrentIndex(i == 0 ? 1 : i - 1);
        }
        // Created after the silent move, so only the load started by the key press counts.
        QSignalSpy loaded(viewer.get(), &ZVBRReportViewController::pageLoaded);
        QTest::keyClick(popUp, i == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(popUp->currentIndex(), i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && !viewer->isLoading(); },
                                    TestDeadline::EventMs));
        ASSERT_TRUE(viewer->currentReportWrapper());
        EXPECT_EQ(viewer->currentReportWrapper()->displayName(), reports[i].title);
        EXPECT_EQ(shownTitle(), reports[i].title);
        EXPECT_EQ(popUp->currentIndex(), i) << "the pop-up names the report shown";
    }

    // The choice is remembered: the screen opened again shows the last report chosen.
    screen.reset();
    screen = std::make_unique<ZVBRGlobalReportingViewController>();
    screen->view()->resize(960, 640);
    ASSERT_TRUE(screen->reportViewController());
    ASSERT_TRUE(screen->reportViewController()->currentReportWrapper());
    EXPECT_EQ(screen->reportViewController()->currentReportWrapper()->displayName(), reports[count - 1].title);
}
