#include "ProductTestSupport.h"

#include "ClassRegistry.h"
#include "DLImageLibrary.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPreferenceItem.h"

#include <QDir>
#include <QObject>
#include <gtest/gtest.h>

namespace {

class PreferenceTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = makePlugin();
        plugin->setObjectContext(&db.context());
    }
    void TearDown() override
    {
        for (const char *name : {ZVDayliteBidrell::TimeAndBudgetClassName, ZVDayliteBidrell::RightsUsageClassName})
            ClassRegistry::shared().unregisterClass(QString::fromLatin1(name));
    }
    void setSiblings(bool timeAndBudget, bool rightsUsage)
    {
        const QList<std::pair<const char *, bool>> siblings = {{ZVDayliteBidrell::TimeAndBudgetClassName, timeAndBudget},
                                                               {ZVDayliteBidrell::RightsUsageClassName, rightsUsage}};
        for (const auto &[name, present] : siblings) {
            if (present)
                // One shared object per class, as the siblings' classes answer (never deleted by
                // their callers); it lives as long as the process.
                ClassRegistry::shared().registerClass(QString::fromLatin1(name), []() -> QObject * {
                    static QObject *const sibling = new QObject();
                    return sibling;
                });
            else
                ClassRegistry::shared().unregisterClass(QString::fromLatin1(name));
        }
        plugin->discoverSiblingPlugins();
    }
    static QStringList identifiers(const QList<ZVBRPreferenceItemPtr> &items)
    {
        QStringList list;
        for (const auto &item : items)
            list.append(item->identifier());
        return list;
    }
    static QStringList titles(const QList<ZVBRPreferenceItemPtr> &items)
    {
        QStringList list;
        for (const auto &item : items)
            list.append(item->title());
        return list;
    }

    TestDatabase db;
    std::unique_ptr<ZVDayliteBidrell> plugin;
};

} // namespace

TEST_F(PreferenceTreeTest, GroupsFollowTheUserTheFeatureAndTheSiblings)
{
    const struct
    {
        const char *name;
        bool admin, lumafen, timeAndBudget, rightsUsage;
        QStringList groups;
        int generalPanels;
    } cases[] = {
        {"plain user", false, false, false, false, {"ZVBR_GeneralGroup", "ZVBR_TimedActivityGroup"}, 12},
        {"administrator", true, false, false, false, {"ZVBR_GeneralGroup", "ZVBR_TimedActivityGroup"}, 14},
        {"window quoting", false, true, false, false,
         {"ZVBR_GeneralGroup", "ZVBR_LumafenGroup", "ZVBR_TimedActivityGroup"}, 12},
        {"time and budget", false, false, true, false, {"ZVBR_GeneralGroup", "ZVBR_TimeAndBudgetGroup"}, 12},
        {"everything", true, true, true, true,
         {"ZVBR_GeneralGroup", "ZVBR_LumafenGroup", "ZVBR_TimeAndBudgetGroup", "ZVBR_RightsUsageGroup"}, 14},
        {"rights usage", false, false, false, true,
         {"ZVBR_GeneralGroup", "ZVBR_TimedActivityGroup", "ZVBR_RightsUsageGroup"}, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.user->setIsAdmin(c.admin);
        db.user->setIsSuperUser(false);
        ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Lumafen"))->setActive(c.lumafen, db.user));
        setSiblings(c.timeAndBudget, c.rightsUsage);

        const auto items = ZVBRLocalHelper::preferenceItems();
        EXPECT_EQ(identifiers(items), c.groups);
        ASSERT_FALSE(items.isEmpty());
        const auto general = items.first()->childItems();
        ASSERT_EQ(general.size(), c.generalPanels);
        EXPECT_EQ(general.at(11)->title(), QStringLiteral("Payment Methods"));
        for (const auto &item : items) {
            EXPECT_TRUE(item->isGroup());
            EXPECT_FALSE(item->isHidden());
            EXPECT_FALSE(item->childItems().isEmpty()) << item->identifier().toStdString();
        }
    }
}

TEST_F(PreferenceTreeTest, PanelsCarryTheirClassTitleAndIdentifier)
{
    db.user->setIsSuperUser(true);
    setSiblings(false, true);
    const auto items = ZVBRLocalHelper::preferenceItems();
    const auto general = items.first();
    EXPECT_EQ(general->title(), QStringLiteral("General Settings"));
    EXPECT_EQ(titles(general->childItems()),
              (QStringList{"Document Settings", "Document Numbering", "Currencies", "Tax Rates", "Bank Accounts",
                           "Terms and Conditions", "Locations", "Suppliers", "Warehouses", "Product Groupings",
                           "Line Item Groupings", "Payment Methods", "User Restrictions", "Sales Approval"}));
    const auto first = general->childItems().first();
    EXPECT_EQ(first->viewControllerClassName(), QStringLiteral("ZVBRDocumentSettingsPreferenceViewController"));
    EXPECT_EQ(first->identifier(), first->viewControllerClassName());

    const auto timed = items.at(1);
    EXPECT_EQ(timed->title(), QStringLiteral("Timed Activity Settings"));
    EXPECT_EQ(titles(timed->childItems()), (QStringList{"Activity Settings", "Category Settings", "User Rates"}));
    const auto rights = items.last();
    EXPECT_EQ(rights->title(), QStringLiteral("Rights Usage Integration Settings"));
    EXPECT_EQ(titles(rights->childItems()), QStringList{"BUR Applicable Product Groupings"});

    // A new list at every call.
    EXPECT_NE(ZVBRLocalHelper::preferenceItems().first().get(), general.get());
}

TEST_F(PreferenceTreeTest, GeneralPanelsShowTheirIconsFromTheBundle)
{
    const QString resources = QDir(TestSupport::pluginBundlePath()).filePath(QStringLiteral("Resources"));
    DLImageLibrary::addSearchFolder(resources);
    const auto items = ZVBRLocalHelper::preferenceItems();
    DLImageLibrary::removeSearchFolder(resources);
    for (const auto &panel : items.first()->childItems())
        EXPECT_FALSE(panel->image().isNull()) << panel->title().toStdString();
    EXPECT_TRUE(items.first()->image().isNull()) << "a heading has no icon";
    for (const auto &panel : items.at(1)->childItems())
        EXPECT_TRUE(panel->image().isNull()) << panel->title().toStdString() << " has none of its own";
}

TEST_F(PreferenceTreeTest, SchemaRepairRunsOncePerDatabaseAndKeepsOtherSettings)
{
    MCUserDefaults *defaults = ZVBRLocalHelper::mcUserDefaults();
    ASSERT_NE(defaults, nullptr);
    const QString key = QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey);
    EXPECT_TRUE(defaults->setDictionary({}, key));
    ZVBRLocalHelper::repairSchemaLinkingCheck();
    EXPECT_EQ(defaults->dictionaryForKey(key), (QVariantMap{{QStringLiteral("repairSchemaLinking"), true}}));

    EXPECT_TRUE(defaults->setDictionary({{QStringLiteral("unitPriceRounding"), 3}}, key));
    ZVBRLocalHelper::repairSchemaLinkingCheck();
    const QVariantMap data = defaults->dictionaryForKey(key);
    EXPECT_EQ(data.value(QStringLiteral("unitPriceRounding")).toInt(), 3);
    EXPECT_TRUE(data.value(QStringLiteral("repairSchemaLinking")).toBool());
}
