#include "ClassRegistry.h"
#include "DLObjectTabItemContentView.h"
#include "DLObjectTabView.h"
#include "HostAppTestSupport.h"

#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

class RecordingTabView : public QWidget, public DLObjectTabItemContentView
{
public:
    RecordingTabView() { ++created; }
    void setModel(const std::shared_ptr<DLPObject> &model) override
    {
        ++modelCalls;
        lastModel = model;
    }
    static inline int created = 0;
    int modelCalls = 0;
    std::shared_ptr<DLPObject> lastModel;
};

class ObjectTabViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingTabView::created = 0;
        ClassRegistry::shared().registerClass(QStringLiteral("RecordingTabView"),
                                              []() -> QObject * { return new RecordingTabView(); });
    }
    void TearDown() override
    {
        DLObjectTabView::unregisterAllTabs();
        ClassRegistry::shared().unregisterClass(QStringLiteral("RecordingTabView"));
    }
};

} // namespace

TEST_F(ObjectTabViewTest, RegisteredTabAppearsForItsEntitiesOnly)
{
    for (const char *entity : {"Contact", "Organization", "Opportunity", "Project"})
        DLObjectTabView::registerTabForTabViewIdentifier(QLatin1String(entity), QStringLiteral("RecordingTabView"),
                                                         QStringLiteral("Vendamo"), QStringLiteral("VendamoTabViewIcon"),
                                                         QStringLiteral("RecordingTabView"));
    const struct
    {
        const char *entity;
        bool hasTab;
    } cases[] = {{"Contact", true}, {"Organization", true}, {"Opportunity", true}, {"Project", true},
                 {"Task", false},   {"Timeblock", false},   {"Estimate", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entity);
        DLObjectTabView view{QLatin1String(c.entity)};
        view.addHostTabItem(QStringLiteral("details"), QStringLiteral("Details"), new QLabel());
        const QStringList expected = c.hasTab ? QStringList{QStringLiteral("details"), QStringLiteral("RecordingTabView")}
                                              : QStringList{QStringLiteral("details")};
        EXPECT_EQ(view.tabItemIdentifiers(), expected);
        if (c.hasTab) {
            EXPECT_EQ(view.tabBar()->tabText(1), QStringLiteral("Vendamo"));
        }
    }
    // Registering the same tab again replaces it rather than adding a second.
    DLObjectTabView::registerTabForTabViewIdentifier(QStringLiteral("Contact"), QStringLiteral("RecordingTabView"),
                                                     QStringLiteral("Renamed"), QStringLiteral("RecordingTabView"));
    EXPECT_EQ(DLObjectTabView::registeredTabsForTabViewIdentifier(QStringLiteral("Contact")).size(), 1);
    EXPECT_EQ(DLObjectTabView::registeredTabs().size(), 4);
    EXPECT_EQ(DLObjectTabView::registeredTabs().at(0).title, QStringLiteral("Renamed"));
    EXPECT_EQ(DLObjectTabView::registeredTabs().at(0).tabIdentifer, QStringLiteral("RecordingTabView"));
}

TEST_F(ObjectTabViewTest, TabViewIsMadeWhenChosenAndGetsTheRecord)
{
    DLObjectTabView::registerTabForTabViewIdentifier(QStringLiteral("Project"), QStringLiteral("RecordingTabView"),
                                                     QStringLiteral("Vendamo"), QStringLiteral("RecordingTabView"));
    DLObjectTabView view(QStringLiteral("Project"));
    view.addHostTabItem(QStringLiteral("details"), QStringLiteral("Details"), new QLabel());
    view.setModel(nullptr);
    EXPECT_EQ(RecordingTabView::created, 0) << "no view before its tab is chosen";
    EXPECT_EQ(view.selectedTabIdentifier(), QStringLiteral("details"));

    ASSERT_TRUE(view.selectTabItemWithIdentifier(QStringLiteral("RecordingTabView")));
    auto *tab = dynamic_cast<RecordingTabView *>(view.viewForTabIdentifier(QStringLiteral("RecordingTabView")));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(RecordingTabView::created, 1);
    EXPECT_EQ(tab->modelCalls, 1);

    // The same record again is not handed over twice; the tab keeps its view.
    view.setModel(nullptr);
    EXPECT_EQ(tab->modelCalls, 1);
    view.selectTabItemWithIdentifier(QStringLiteral("details"));
    view.selectTabItemWithIdentifier(QStringLiteral("RecordingTabView"));
    EXPECT_EQ(RecordingTabView::created, 1);
    EXPECT_FALSE(view.selectTabItemWithIdentifier(QStringLiteral("nothing")));
    EXPECT_EQ(view.selectedTabIdentifier(), QStringLiteral("RecordingTabView"));
}

TEST_F(ObjectTabViewTest, UnknownViewClassShowsAPlaceholderAndIsLogged)
{
    DLObjectTabView::registerTabForTabViewIdentifier(QStringLiteral("Contact"), QStringLiteral("Broken"),
                                                     QStringLiteral("Broken"), QStringLiteral("NoSuchTabClass"));
    DLObjectTabView view(QStringLiteral("Contact"));
    LogCapture log;
    ASSERT_TRUE(view.selectTabItemWithIdentifier(QStringLiteral("Broken")));
    EXPECT_NE(qobject_cast<QLabel *>(view.viewForTabIdentifier(QStringLiteral("Broken"))), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("NoSuchTabClass")));
}
