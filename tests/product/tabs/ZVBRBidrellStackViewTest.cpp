/*
 * Tests the record tab that stacks screens behind a segmented control. It covers which segments
 * appear for people, companies, opportunities and projects under settings, features and rights,
 * how registered screen factories receive the tab's bridging object, and what the tab shows for
 * unsaved, unrelated or absent records. The fixture creates the tab through the class registry,
 * wakes it from its nib and hands it a record; segment titles are read from the tab bar of the
 * tab's navigation controller. Each case changes preferences, features and rights before its tab
 * is created, and the costs restriction is reset when the people-and-companies test ends.
 */
#include "PartiesFixture.h"

#include "ClassRegistry.h"
#include "DLDocument.h"
#include "DLMultiColumnListDetailView.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWUser.h"
#include "Screenshots.h"
#include "ViewController.h"
#include "ZVBRBidrellStackView.h"
#include "ZVBRContact.h"
#include "ZVBRContainerView.h"
#include "ZVBRFeature.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRMessageViewController.h"
#include "ZVBRNavigationViewController.h"
#include "ZVBRObjective.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QTabBar>
#include <QTest>

namespace {

class BidrellStackViewTest : public PartiesFixture
{
protected:
    // The tab is woken before it receives the record, and ownership passes to the caller.
    std::unique_ptr<ZVBRBidrellStackView> tabFor(const std::shared_ptr<DLPObject> &record)
    {
        auto *created = ClassRegistry::shared().create<ZVBRBidrellStackView>(
            QStringLiteral("ZVBRBidrellStackView"));
        std::unique_ptr<ZVBRBidrellStackView> tab(created);
        tab->awakeFromNibIfNeeded();
        tab->setModel(record);
        return tab;
    }
    // Yields an empty list when the tab has no navigation controller, the controller has no tab
    // bar, or the bar has no tabs.
    static QStringList segments(const ZVBRBidrellStackView &tab)
    {
        QStringList titles;
        if (auto navigation = tab.navigationViewController()) {
            QTabBar *bar = navigation->segmentedControl();
            for (int i = 0; bar && i < bar->count(); ++i)
                titles << bar->tabText(i);
        }
        return titles;
    }
    // Refreshes the plug-in's user rights after changing the feature, so the next tab built sees
    // the restriction.
    void restrictCosts(bool restricted)
    {
        ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))
                        ->setActive(restricted, db->user));
        plugin->updateUserRights();
    }
};

TEST_F(BidrellStackViewTest, PeopleAndCompaniesGetTheirTabsByRightAndSupplierCategory)
{
    const struct
    {
        const char *name;
        bool organization;
        bool supplierSetting;
        bool costsRestricted;
        // "Supplier Finance" appears only for a company when the supplier category preference is
        // set and costs are not restricted. A person lacks it even with the preference set.
        QStringList expected;
    } cases[] = {
        {"supplier company, may view costs",
         true,
         true,
         false,
         {"Objectives", "Finance", "Supplier Finance", "Retainers"}},
        {"supplier company, costs restricted",
         true,
         true,
         true,
         {"Objectives", "Finance", "Retainers"}},
        {"company, no supplier setting",
         true,
         false,
         false,
         {"Objectives", "Finance", "Retainers"}},
        {"person without a category", false, true, false, {"Objectives", "Finance", "Retainers"}},
    };
    for (const auto &c : cases) {
        // The preference holds the supplier category's ID as a string, or is cleared with an
        // invalid QVariant when the case has no supplier setting.
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(
            QStringLiteral("supplierCategoryID"),
            c.supplierSetting ? QVariant(db->supplierCategory->categoryID().toString())
                              : QVariant()));
        restrictCosts(c.costsRestricted);
        // Both branches are cast to the common base type so the conditional has a single result
        // type.
        const std::shared_ptr<DLPObject> record = c.organization
            ? std::static_pointer_cast<DLPObject>(db->organization)
            : std::static_pointer_cast<DLPObject>(db->person);
        auto tab = tabFor(record);
        // People and companies alike are bridged as a contact.
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRContact>(tab->bridgingObject())) << c.name;
        EXPECT_EQ(segments(*tab), c.expected) << c.name;
        // Only the first case, a supplier company that may view costs, is captured as a
        // screenshot.
        if (c.organization && !c.costsRestricted && c.supplierSetting) {
            tab->resize(760, 420);
            EXPECT_FALSE(TestSupport::saveScreenshot(
                             tab.get(), QStringLiteral("ZVBRBidrellStackView-organization"))
                             .isEmpty());
        }
    }
    restrictCosts(false);
}

TEST_F(BidrellStackViewTest, OpportunitiesAndProjectsGetTheirTabsByFeature)
{
    // Saved before the cases run, so this opportunity without a project is not treated as unsaved.
    auto lone = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    lone->setName(QStringLiteral("Garden shed"));
    save();
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> record;
        bool lumafen;
        bool timeAndBudget;
        bool supplierOrders;
        // Turning supplier orders off drops "Supplier Finance". An opportunity without a project
        // has no finance segments. The feature flag and Time & Budget together replace
        // "Activities" and the finance segments with "Job Statistics" and "Budget".
        QStringList expected;
    } cases[] = {
        {"opportunity with a project",
         db->opportunity,
         false,
         false,
         true,
         {"Details", "Activities", "Documents", "Finance", "Supplier Finance", "Retainers"}},
        {"project, supplier orders off",
         db->project,
         false,
         false,
         false,
         {"Details", "Activities", "Documents", "Finance", "Retainers"}},
        {"opportunity without a project",
         lone,
         false,
         false,
         true,
         {"Details", "Activities", "Documents"}},
        {"window module on, Time & Budget present",
         lone,
         true,
         true,
         true,
         {"Details", "Job Statistics", "Budget", "Documents"}},
    };
    for (const auto &c : cases) {
        // All three switches are set on every pass, so no case inherits the state of the one
        // before it.
        ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Lumafen"))
                        ->setActive(c.lumafen, db->user));
        setTimeAndBudgetPresent(c.timeAndBudget);
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(c.supplierOrders));
        auto tab = tabFor(c.record);
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRObjective>(tab->bridgingObject())) << c.name;
        EXPECT_EQ(segments(*tab), c.expected) << c.name;
        // Each segment shows its screen: a placeholder under its title until the screen is built.
        auto navigation = tab->navigationViewController();
        ASSERT_NE(navigation, nullptr) << c.name;
        // At start the tab shows the first segment's screen.
        EXPECT_EQ(navigation->shownViewController()->title(), c.expected.first()) << c.name;
        if (QString::fromLatin1(c.name) == QLatin1String("opportunity with a project")) {
            // Index 2 is "Documents" in this case's list. Selecting it shows a controller whose
            // identifier is the documents controller's class name.
            navigation->segmentedControl()->setCurrentIndex(2);
            EXPECT_EQ(navigation->shownViewController()->identifier(),
                      QStringLiteral("ZVBRObjectiveDocumentsViewController"));
            tab->resize(760, 420);
            EXPECT_FALSE(TestSupport::saveScreenshot(
                             tab.get(), QStringLiteral("ZVBRBidrellStackView-opportunity"))
                             .isEmpty());
        }
    }
}

TEST_F(BidrellStackViewTest, RegisteredScreensAreMadeFromTheBridgingObject)
{
    std::shared_ptr<ZVBRDayliteBridgingObject> given;
    // The factory records the bridging object it is called with, which lets the test compare it
    // with the tab's own object afterwards.
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRObjectiveDocumentsViewController"),
        [&given](const std::shared_ptr<ZVBRDayliteBridgingObject> &bridging)
            -> std::shared_ptr<ViewController> {
            given = bridging;
            auto screen = std::make_shared<ViewController>();
            screen->setTitle(QStringLiteral("Documents"));
            return screen;
        });
    auto tab = tabFor(db->opportunity);
    // Unregistered as soon as the tab is built, so later tests get the usual documents screen.
    ZVBRBidrellStackView::unregisterNavigationItemClass(
        QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_NE(given, nullptr);
    // The factory is called with the same bridging object pointer that the tab exposes.
    EXPECT_EQ(given, tab->bridgingObject());
    EXPECT_TRUE(segments(*tab).contains(QStringLiteral("Documents")));
}

TEST_F(BidrellStackViewTest, UnsavedAndOtherRecordsShowNoScreens)
{
    auto fresh = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    fresh->setName(QStringLiteral("Not saved yet"));
    // The record has not been saved yet, so the tab shows a message instead of a navigation
    // controller.
    auto tab = tabFor(fresh);
    EXPECT_EQ(tab->navigationViewController(), nullptr);
    auto message = std::dynamic_pointer_cast<ZVBRMessageViewController>(
        tab->mainView()->contentViewController());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->subject(), QStringLiteral("Cannot extend unsaved object!"));
    EXPECT_EQ(message->message(), QStringLiteral("Please save this object before proceeding."));
    tab->resize(760, 300);
    EXPECT_FALSE(
        TestSupport::saveScreenshot(tab.get(), QStringLiteral("ZVBRBidrellStackView-unsaved"))
            .isEmpty());

    // Once saved, the next record handed in gets the screens; nothing of the message stays.
    save();
    // The same object is handed in again after saving; the tab now builds its screens.
    tab->setModel(fresh);
    EXPECT_NE(tab->navigationViewController(), nullptr);

    // A user record gets no bridging object and no item class names. A navigation controller still
    // exists, but it has no segments and no content view.
    auto other = tabFor(db->user);
    EXPECT_EQ(other->bridgingObject(), nullptr);
    EXPECT_TRUE(other->navItemClassNames().isEmpty());
    EXPECT_TRUE(segments(*other).isEmpty());
    EXPECT_EQ(other->navigationViewController()->containerView()->contentView(), nullptr);

    // The secondary title starts as a single space and returns whatever was last set.
    EXPECT_EQ(tab->tabSecondaryTitle(), QStringLiteral(" "));
    tab->setTabSecondaryTitle(QStringLiteral("3 documents"));
    EXPECT_EQ(tab->tabSecondaryTitle(), QStringLiteral("3 documents"));
    EXPECT_EQ(ZVBRBidrellStackView::tabTitle(), QStringLiteral("Vendamo"));
}

TEST_F(BidrellStackViewTest, TheHostShowsTheTabOnTheRecordsDetailArea)
{
    // The tab view is made for the "Organization" entity and must offer this tab by its
    // identifier.
    DLObjectTabView tabs(QStringLiteral("Organization"));
    tabs.setModel(db->organization);
    ASSERT_TRUE(tabs.selectTabItemWithIdentifier(QStringLiteral("ZVBRBidrellStackView")));
    auto *tab = qobject_cast<ZVBRBidrellStackView *>(
        tabs.viewForTabIdentifier(QStringLiteral("ZVBRBidrellStackView")));
    ASSERT_NE(tab, nullptr) << "the registered class is the tab host, no placeholder";
    EXPECT_EQ(tab->model(), db->organization);
    EXPECT_NE(tab->navigationViewController(), nullptr);
}

// A click on the empty space of the Opportunities list leaves nothing selected: the tab has no
// record to show, and says nothing about one.
TEST_F(BidrellStackViewTest, AClickOnEmptySpaceInTheListShowsNoMessage)
{
    // The fixture's context is wrapped with a deleter that does nothing, so the document never
    // deletes a context it does not own.
    DLDocument document(std::shared_ptr<DLPObjectContext>(&context(), [](DLPObjectContext *) {}),
                        QStringLiteral("test"));
    DLMultiColumnListDetailView list;
    list.resize(900, 500);
    list.setupWithDocument(&document, QStringLiteral("Opportunity"));
    list.show();
    // The window must be exposed before simulated clicks can reach the list's viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(
        list.tabView()->selectTabItemWithIdentifier(QStringLiteral("ZVBRBidrellStackView")));
    auto *tab = qobject_cast<ZVBRBidrellStackView *>(
        list.tabView()->viewForTabIdentifier(QStringLiteral("ZVBRBidrellStackView")));
    ASSERT_NE(tab, nullptr);
    // Searches every label under the list that is visible within it for the unsaved-object text.
    const auto saidUnsaved = [&list] {
        for (const QLabel *label : list.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&list)
                && label->text().contains(QStringLiteral("Cannot extend unsaved object!")))
                return true;
        }
        return false;
    };

    // Runs once with a row selected before the click and once with the selection already cleared.
    for (const bool selectedFirst : {true, false}) {
        SCOPED_TRACE(selectedFirst ? "a row selected" : "nothing selected");
        if (selectedFirst) {
            // The first row must be the sample opportunity, and selecting it hands that record to
            // the tab.
            list.listView()->setCurrentIndex(list.listView()->model()->index(0, 0));
            ASSERT_EQ(list.selectedObjects().size(), 1);
            EXPECT_EQ(tab->model(), db->opportunity);
        } else {
            list.listView()->clearSelection();
        }
        QWidget *viewport = list.listView()->viewport();
        // Clicks 20 pixels in from the left and 10 above the viewport's bottom, a point meant to
        // hit no row. The selection must empty, and the tab must get a null model and show no
        // message.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 10));
        EXPECT_TRUE(list.selectedObjects().isEmpty());
        EXPECT_EQ(tab->model(), nullptr);
        EXPECT_FALSE(saidUnsaved());
        EXPECT_EQ(std::dynamic_pointer_cast<ZVBRMessageViewController>(
                      tab->mainView()->contentViewController()),
                  nullptr);
    }
}

} // namespace

