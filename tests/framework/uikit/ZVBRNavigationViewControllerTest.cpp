#include "ZVBRNavigationViewController.h"
#include "Screenshots.h"
#include "UikitTestSupport.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRPluginBundle.h"
#include "ZVKFNavigationItemViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using Item = ZVBRNavigationViewController::Item;

// A screen with a title, optionally an icon and children.
class Page : public ViewController, public ZVKFNavigationItemViewController
{
public:
    explicit Page(const QString &title, QList<Item> children = {})
        : m_children(std::move(children))
    {
        setTitle(title);
    }
    QList<Item> children() const override { return m_children; }

protected:
    void loadView() override { setView(new QLabel(QStringLiteral("Contents of %1").arg(title()))); }

private:
    QList<Item> m_children;
};

Item page(const char *title, QList<Item> children = {})
{
    return std::make_shared<Page>(QString::fromLatin1(title), std::move(children));
}

// Not a view controller: shown in lists, never as content.
Item marker(const char *title)
{
    auto object = std::make_shared<QObject>();
    object->setProperty("title", QString::fromLatin1(title));
    return object;
}

class NavigationViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zvbrSetPluginBundle(
            std::shared_ptr<const Bundle>(UikitTest::productBundle(), [](const Bundle *) {}));
    }
    void TearDown() override { zvbrSetPluginBundle(nullptr); }

    static QString shownTitle(const ZVBRNavigationViewController &navigation)
    {
        const auto shown = navigation.shownViewController();
        return shown ? shown->title() : QStringLiteral("(empty)");
    }
};

TEST_F(NavigationViewControllerTest, OnlyTheFourStylesMakeAController)
{
    for (int style : {0, 5, -1})
        EXPECT_EQ(ZVBRNavigationViewController::initWithItems({page("A")}, style), nullptr)
            << style;
    for (int style = 1; style <= 4; ++style) {
        auto navigation = ZVBRNavigationViewController::initWithItems({page("A")}, style);
        ASSERT_NE(navigation, nullptr) << style;
        navigation->view();
        EXPECT_TRUE(navigation->loadError().isEmpty())
            << style << qPrintable(navigation->loadError());
        EXPECT_EQ(shownTitle(*navigation), QStringLiteral("A"))
            << "the first item shows at once, style " << style;
    }
}

TEST_F(NavigationViewControllerTest, ChildrenFollowTheirParentAndOnlyControllersGetTabsOrSegments)
{
    const QList<Item> items
        = {page("Sales", {page("Quotes"), marker("Note")}), marker("Heading"), page("Stock")};
    for (int style : {ZVBRNavigationViewController::TabStyle,
                      ZVBRNavigationViewController::SegmentedControlStyle}) {
        auto navigation = ZVBRNavigationViewController::initWithItems(items, style);
        navigation->view();
        QStringList labels;
        if (style == ZVBRNavigationViewController::TabStyle) {
            for (int i = 0; i < navigation->tabView()->count(); ++i)
                labels << navigation->tabView()->tabText(i);
        } else {
            for (int i = 0; i < navigation->segmentedControl()->count(); ++i)
                labels << navigation->segmentedControl()->tabText(i);
        }
        EXPECT_EQ(labels, QStringList({"Sales", "Quotes", "Stock"})) << "style " << style;
        if (style == ZVBRNavigationViewController::SegmentedControlStyle) {
            EXPECT_EQ(navigation->navigationItems().size(), 3) << "non-controllers are dropped";
            navigation->segmentedControl()->setCurrentIndex(2);
            EXPECT_EQ(shownTitle(*navigation), QStringLiteral("Stock"));
        } else {
            EXPECT_EQ(navigation->navigationItems().size(), 5)
                << "the tab style keeps the flat list";
        }
    }
}

TEST_F(NavigationViewControllerTest, TabStyleWithOneItemShowsNoStripAndNoFrame)
{
    auto single = ZVBRNavigationViewController::initWithItems(
        {page("Only")}, ZVBRNavigationViewController::TabStyle);
    single->view()->resize(400, 300);
    single->view()->show();
    EXPECT_FALSE(single->tabView()->tabBar()->isVisible());
    EXPECT_TRUE(single->tabView()->documentMode());
    auto two = ZVBRNavigationViewController::initWithItems({page("General"), page("Stock")},
                                                           ZVBRNavigationViewController::TabStyle);
    two->view()->resize(480, 300);
    two->view()->show();
    EXPECT_TRUE(two->tabView()->tabBar()->isVisible());
    two->tabView()->setCurrentIndex(1);
    EXPECT_EQ(shownTitle(*two), QStringLiteral("Stock"));
    EXPECT_FALSE(TestSupport::saveScreenshot(two->view(),
                                             QStringLiteral("ZVBRNavigationViewController-tabs"))
                     .isEmpty());
}

TEST_F(NavigationViewControllerTest, SegmentedStyleWithoutItemsLeavesControlAndContentEmpty)
{
    auto navigation = ZVBRNavigationViewController::initWithItems(
        {marker("Nothing to show")}, ZVBRNavigationViewController::SegmentedControlStyle);
    navigation->view();
    EXPECT_EQ(navigation->segmentedControl()->count(), 0);
    EXPECT_EQ(navigation->containerView()->contentView(), nullptr);
    navigation->segmentedControlAction();
    EXPECT_EQ(navigation->containerView()->contentView(), nullptr);
}

TEST_F(NavigationViewControllerTest, PopUpAndSourceListEmptyTheContentForAnItemThatIsNoController)
{
    const QList<Item> items
        = {page("Products", {page("Services")}), marker("Separator"), page("Stock")};

    auto popUp = ZVBRNavigationViewController::initWithItems(
        items, ZVBRNavigationViewController::PopUpStyle);
    popUp->view()->resize(520, 320);
    QComboBox *combo = popUp->viewSelectionPopUp();
    ASSERT_NE(combo, nullptr);
    QStringList titles;
    for (int i = 0; i < combo->count(); ++i)
        titles << combo->itemText(i);
    EXPECT_EQ(titles, QStringList({"Products", "Services", "Separator", "Stock"}));
    EXPECT_EQ(shownTitle(*popUp), QStringLiteral("Products"));
    combo->setCurrentIndex(1);
    EXPECT_EQ(shownTitle(*popUp), QStringLiteral("Services"));
    combo->setCurrentIndex(2);
    EXPECT_EQ(popUp->containerView()->contentView(), nullptr) << "the marker empties the content";
    combo->setCurrentIndex(3);
    EXPECT_EQ(shownTitle(*popUp), QStringLiteral("Stock"));
    EXPECT_FALSE(TestSupport::saveScreenshot(popUp->view(),
                                             QStringLiteral("ZVBRNavigationViewController-popup"))
                     .isEmpty());

    auto list = ZVBRNavigationViewController::initWithItems(
        items, ZVBRNavigationViewController::TableStyle);
    list->view()->resize(640, 360);
    QTreeWidget *outline = list->outlineView();
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->topLevelItemCount(), 3);
    EXPECT_TRUE(outline->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(outline->topLevelItem(0)->font(0).bold()) << "a parent is a heading";
    EXPECT_EQ(outline->topLevelItem(0)->child(0)->text(0), QStringLiteral("Services"));
    EXPECT_EQ(shownTitle(*list), QStringLiteral("Products"));
    outline->setCurrentItem(outline->topLevelItem(0)->child(0));
    EXPECT_EQ(shownTitle(*list), QStringLiteral("Services"));
    outline->setCurrentItem(outline->topLevelItem(1));
    EXPECT_EQ(list->containerView()->contentView(), nullptr);
    outline->setCurrentItem(outline->topLevelItem(2));
    EXPECT_EQ(shownTitle(*list), QStringLiteral("Stock"));
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     list->view(), QStringLiteral("ZVBRNavigationViewController-sourcelist"))
                     .isEmpty());

    auto segmented = ZVBRNavigationViewController::initWithItems(
        items, ZVBRNavigationViewController::SegmentedControlStyle);
    segmented->view()->resize(520, 320);
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     segmented->view(), QStringLiteral("ZVBRNavigationViewController-segmented"))
                     .isEmpty());
}

TEST_F(NavigationViewControllerTest, AViewOfAnUnknownClassSaysItCouldNotBeOpenedUnderItsTitle)
{
    auto unavailable = zvbrViewControllerNamed(QStringLiteral("NoSuchViewController"),
                                               QStringLiteral("Finance"));
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->title(), QStringLiteral("Finance"));
    QStringList texts;
    for (QLabel *label : unavailable->view()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Finance"))) << qPrintable(texts.join('|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("This view could not be opened.")))
        << qPrintable(texts.join('|'));
}

} // namespace
