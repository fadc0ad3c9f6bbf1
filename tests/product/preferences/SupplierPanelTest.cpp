/*
 * These tests drive the Suppliers preference panel against the dictionary stored under
 * ZVBRPreferenceData. Each test sets whether supplier orders are enabled and seeds that
 * dictionary. It then opens a fresh panel through panel(), works its checkbox or category pop-up,
 * and reads the dictionary back through stored(). SetUp adds an active organisation category
 * "Wholesalers" and stores defaultQuoteValidToDays = 30, so the tests can confirm that the panel's
 * writes leave keys it does not own untouched. The tests show that hiding the view and
 * savePreferences write the chosen category. The last test checks that the preference tree builds
 * each panel from its class name.
 */
#include "PartiesFixture.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "MCUserDefaults.h"
#include "ZVBRAbstractPreferencePanel.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRSupplierPreferencePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>

namespace {

// The panel shares this dictionary with unrelated settings such as quote days and price rounding.
const QString PreferenceKey = QStringLiteral("ZVBRPreferenceData");

class SupplierPanelTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        wholesale = context().create<GWCategory>(QStringLiteral("Category"));
        wholesale->setName(QStringLiteral("Wholesalers"));
        // Only organisation categories are offered in the pop-up; one test checks that Billable
        // work is left out.
        wholesale->setForOrganization(true);
        wholesale->setActive(true);
        // Saved before any panel is built, so the pop-up can list it.
        save();
        // Seeds a key the panel does not own. The tests then check it survives the panel's writes.
        EXPECT_TRUE(defaults().setDictionary({{"defaultQuoteValidToDays", qint64(30)}}, PreferenceKey));
    }

    std::unique_ptr<ZVBRSupplierPreferencePanel> panel()
    {
        auto made = std::make_unique<ZVBRSupplierPreferencePanel>();
        made->view()->resize(460, 160);
        // Showing the view is required: Qt reports a child widget as visible only while its window
        // is shown, and the tests check the pop-up's and label's visibility.
        made->view()->show();
        return made;
    }

    static void choose(ZVBRSupplierPreferencePanel &shown, const QString &title)
    {
        // findText gives -1 when the title is absent. A failed ASSERT here ends only this helper,
        // not the calling test.
        const int index = shown.orgCategoryPopUp()->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        shown.orgCategoryPopUp()->setCurrentIndex(index);
    }

    QVariantMap stored() const { return defaults().dictionaryForKey(PreferenceKey); }

    std::shared_ptr<GWCategory> wholesale;
};

} // namespace

TEST_F(SupplierPanelTest, TickingTurnsSupplierOrdersOnAndShowsTheStoredCategory)
{
    // Supplier orders start disabled, so the box starts unticked and the pop-up and its label
    // start hidden.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(false));
    EXPECT_TRUE(defaults().setDictionary(
        {{"defaultQuoteValidToDays", qint64(30)}, {"supplierCategoryID", wholesale->categoryID()}},
        PreferenceKey));
    auto shown = panel();
    EXPECT_FALSE(shown->enabledCheckbox()->isChecked());
    EXPECT_FALSE(shown->orgCategoryPopUp()->isVisible());
    EXPECT_FALSE(shown->orgCategoryLabel()->isVisible());
    const QStringList titles = [&] {
        QStringList list;
        for (int i = 0; i < shown->orgCategoryPopUp()->count(); ++i)
            list << shown->orgCategoryPopUp()->itemText(i);
        return list;
    }();
    // The none entry comes first. Supplier must be listed beside the category from SetUp, and
    // Billable work must not be.
    EXPECT_EQ(titles.first(), "No category defined...");
    EXPECT_TRUE(titles.contains("Wholesalers"));
    EXPECT_TRUE(titles.contains("Supplier"));
    EXPECT_FALSE(titles.contains("Billable work")) << "only organisation categories";

    // Ticking turns supplier orders on and shows the pop-up preselected on the stored category.
    shown->enabledCheckbox()->click();
    EXPECT_TRUE(ZVBRLocalHelper::supplierOrdersEnabled());
    EXPECT_TRUE(shown->orgCategoryPopUp()->isVisible());
    EXPECT_EQ(shown->orgCategoryPopUp()->currentText(), "Wholesalers");
    TestSupport::saveScreenshot(shown->view(), QStringLiteral("ZVBRSupplierPreferencePanel"));

    shown->enabledCheckbox()->click();
    EXPECT_FALSE(ZVBRLocalHelper::supplierOrdersEnabled());
    EXPECT_FALSE(shown->orgCategoryPopUp()->isVisible());
    // The none entry is chosen while the box is unticked. The check below shows that the stored ID
    // is unchanged.
    choose(*shown, "No category defined...");
    shown->view()->hide();
    EXPECT_EQ(stored().value("supplierCategoryID"), wholesale->categoryID())
        << "unticked: nothing is written, the category stays";
}

TEST_F(SupplierPanelTest, LeavingThePanelStoresTheCategoryAndKeepsOtherSettings)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    auto shown = panel();
    // Index 0 is the none entry, because SetUp's dictionary holds no supplierCategoryID.
    EXPECT_EQ(shown->orgCategoryPopUp()->currentIndex(), 0);
    choose(*shown, "Wholesalers");
    // Hiding stores the chosen category, and the quote days entry stays at 30.
    shown->view()->hide();
    EXPECT_EQ(stored().value("supplierCategoryID"), wholesale->categoryID());
    EXPECT_EQ(stored().value("defaultQuoteValidToDays"), 30);

    shown->view()->show();
    choose(*shown, "No category defined...");
    // Saving with the none entry removes the key rather than writing an empty value.
    shown->savePreferences();
    EXPECT_FALSE(stored().contains("supplierCategoryID"));
    EXPECT_EQ(stored().value("defaultQuoteValidToDays"), 30);

    // The script is created before the call so it catches the alert. With no category stored,
    // supplierOrgs fails and raises exactly one alert, which acknowledge answers.
    ScriptedInteraction script;
    script.acknowledge();
    EXPECT_FALSE(ZVBRLocalHelper::supplierOrgs());
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.messageText, "Error");
    EXPECT_EQ(script.alerts().first().alert.informativeText,
              "No supplier category can be found.\nPlease ensure that a supplier category is "
              "selected in the plugin preferences.");
}

TEST_F(SupplierPanelTest, AMissingCategoryShowsNoneAndSavingRemovesIt)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    // The test expects this ID to match no category, so the pop-up falls back to the none entry.
    EXPECT_TRUE(defaults().setDictionary({{"supplierCategoryID", qint64(987654)}, {"unitPriceRounding", 3}},
                             PreferenceKey));
    auto shown = panel();
    EXPECT_EQ(shown->orgCategoryPopUp()->currentIndex(), 0);
    // Hiding with the none entry shown drops the stale ID but keeps unitPriceRounding.
    shown->view()->hide();
    EXPECT_FALSE(stored().contains("supplierCategoryID"));
    EXPECT_EQ(stored().value("unitPriceRounding"), 3);
}

// A stored category no longer active is not offered: the pop-up shows "No category defined...",
// and leaving the panel keeps the category; only a choice of the user's replaces it.
TEST_F(SupplierPanelTest, AnInactiveCategoryIsKeptUntilTheUserChoosesAnother)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    auto retired = context().create<GWCategory>(QStringLiteral("Category"));
    retired->setName(QStringLiteral("Former suppliers"));
    retired->setForOrganization(true);
    retired->setActive(false);
    save();
    // Each case reseeds the dictionary with the retired category's ID, so the cases do not depend
    // on one another.
    const struct
    {
        const char *what;
        const char *choice; // nullptr: none
        QVariant expected;
    } cases[] = {
        {"left without a choice", nullptr, retired->categoryID()},
        {"another category chosen", "Wholesalers", wholesale->categoryID()},
        {"no category chosen", "No category defined...", QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(defaults().setDictionary({{"supplierCategoryID", retired->categoryID()}, {"unitPriceRounding", 3}},
                                 PreferenceKey));
        auto shown = panel();
        EXPECT_EQ(shown->orgCategoryPopUp()->currentIndex(), 0);
        EXPECT_EQ(shown->orgCategoryPopUp()->findText("Former suppliers"), -1) << "not offered";
        if (c.choice) {
            QComboBox *popUp = shown->orgCategoryPopUp();
            const int index = popUp->findText(QString::fromLatin1(c.choice));
            ASSERT_GE(index, 0);
            popUp->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, since Qt emits that signal only on a user's
            // choice. It is emitted here by hand to act as one.
            emit popUp->activated(index);
        }
        shown->view()->hide();
        // An invalid QVariant is expected when the key is absent, because QVariantMap::value
        // returns one for a missing key.
        EXPECT_EQ(stored().value("supplierCategoryID"), c.expected);
        EXPECT_EQ(stored().value("unitPriceRounding"), 3);
    }
}

// The preference tree built at sign-in makes these panels by class name: each is
// registered, loads its form and takes the title of its item.
// Two organisation categories of one name: the panel shows the stored one, and choosing it
// again keeps it.
TEST_F(SupplierPanelTest, TheCategoryShownIsTheStoredOneAmongCategoriesOfOneName)
{
    // The twin has the same title but a different ID, so the test checks currentData rather than
    // the text.
    auto twin = context().create<GWCategory>(QStringLiteral("Category"));
    twin->setName(QStringLiteral("Wholesalers"));
    twin->setForOrganization(true);
    twin->setActive(true);
    save();
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    // Both categories are tried, so a panel that simply picks the first entry with a matching
    // title fails for one of them.
    for (const auto &own : {wholesale, twin}) {
        EXPECT_TRUE(defaults().setDictionary({{"supplierCategoryID", own->categoryID()}}, PreferenceKey));
        auto shown = panel();
        const auto category = shown->orgCategoryPopUp()->currentData().value<std::shared_ptr<GWCategory>>();
        ASSERT_TRUE(category);
        EXPECT_EQ(category->categoryID(), own->categoryID());
        // Choosing the current entry again and saving must keep this category's ID, not the ID of
        // its namesake.
        emit shown->orgCategoryPopUp()->activated(shown->orgCategoryPopUp()->currentIndex());
        shown->savePreferences();
        EXPECT_EQ(stored().value("supplierCategoryID"), own->categoryID());
        shown->view()->hide();
    }
}

TEST_F(SupplierPanelTest, PanelsAreMadeByClassNameWithTheirFormAndTitle)
{
    // The two-level tree is flattened by identifier. For duplicate identifiers QHash::insert keeps
    // the last one.
    QHash<QString, ZVBRPreferenceItemPtr> tree;
    for (const auto &group : ZVBRLocalHelper::preferenceItems()) {
        for (const auto &item : group->childItems())
            tree.insert(item->identifier(), item);
    }
    const struct
    {
        const char *className;
        const char *title;
    } panels[] = {
        {"ZVBRLocationsPreferencePanel", "Locations"},
        {"ZVBRSupplierPreferencePanel", "Suppliers"},
        {"ZVBRWarehousePreferenceViewController", "Warehouses"},
        {"ZVBRTimedActivitySettingsPreferencePanel", "Activity Settings"},
        {"ZVBRTimedActivityCategoriesPreferencePanel", "Category Settings"},
        {"ZVBRTimedActivityRatesPreferencePanel", "User Rates"},
    };
    for (const auto &panel : panels) {
        const auto item = tree.value(QString::fromLatin1(panel.className));
        ASSERT_TRUE(item) << panel.className;
        const auto made = item->createViewController();
        ASSERT_TRUE(std::dynamic_pointer_cast<ZVBRAbstractPreferencePanel>(made))
            << panel.className;
        // Calling view() loads the form, so loadError is meaningful only after it.
        made->view();
        EXPECT_TRUE(made->loadError().isEmpty()) << panel.className;
        EXPECT_EQ(made->title(), panel.title) << panel.className;
        // Each panel's identifier must equal the class name it was made from.
        EXPECT_EQ(made->identifier(), panel.className);
    }
}
