/*
 * Checks what constructing the ZVDayliteBidrell plug-in leaves in the host's shared registries
 * (sidebar items, object tabs, preference groups and panes, detail-edit configurations, registered
 * defaults, features) and how it finds sibling plug-ins by class name. Most tests get a plug-in
 * from makePlugin(). The others reset the host registries, run zvbrRegisterClasses on the bundle
 * and then construct the plug-in themselves, so the registries hold only what that construction
 * added. The tests compare positions and counts, so registering an item twice or in another order
 * makes them fail.
 */
#include "ProductTestSupport.h"

#include "ClassRegistry.h"
#include "OrderedVariantMap.h"
#include "ZVBRFeature.h"

#include <gtest/gtest.h>

// The first entry is the root, with an empty parent. Every other entry is parented to the first
// entry's identifier. Each entry's view class must already be in the ClassRegistry, or the sidebar
// could not build its view.
TEST(ZVDayliteBidrell, RegistersTheNineSidebarItemsUnderTheFirst)
{
    auto plugin = makePlugin();
    const auto &entries = DLSidebarRegistry::sharedRegistry().entries();
    const QStringList expected{
        QStringLiteral("com.zenvika.vendamo.sidebaritem"),     QStringLiteral("com.zenvika.vendamo.documents"),
        QStringLiteral("com.zenvika.vendamo.stock.documents"), QStringLiteral("com.zenvika.vendamo.products"),
        QStringLiteral("com.zenvika.vendamo.stock.valuation"), QStringLiteral("com.zenvika.vendamo.stock.quantity"),
        QStringLiteral("com.zenvika.vendamo.stock.reorder"),   QStringLiteral("com.zenvika.vendamo.activities.summary"),
        QStringLiteral("com.zenvika.vendamo.activities.unbilled"),
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].definition.identifier, expected[i]) << "position " << i;
        // For i == 0 the expected parent is an empty QString rather than expected[0], so the root
        // must not be parented to itself.
        EXPECT_EQ(entries[i].parentItemIdentifier, i == 0 ? QString() : expected[0]) << expected[i].toStdString();
        EXPECT_TRUE(ClassRegistry::shared().hasClass(entries[i].definition.viewClassName))
            << entries[i].definition.viewClassName.toStdString();
    }
    EXPECT_EQ(entries[0].definition.title, QStringLiteral("Vendamo"));
    EXPECT_EQ(entries[2].definition.title, QStringLiteral("Sales Pending Stock"));
    EXPECT_EQ(entries[2].definition.viewClassName, QStringLiteral("ZVBRSalesPendingStockSummarySideBarView"));
    EXPECT_EQ(entries[8].definition.iconName, QStringLiteral("activities_icon"));
    EXPECT_FALSE(entries[0].definition.icon.isNull()) << "icons come from the bundle";
}

// All four tabs share one identifier, view class, title and image. Only tabViewIdentifier differs,
// and comparing the lists checks both the set of entities and their order.
TEST(ZVDayliteBidrell, RegistersTheObjectTabForTheFourEntitiesOnly)
{
    auto plugin = makePlugin();
    const auto tabs = DLObjectTabView::registeredTabs();
    QStringList entities;
    for (const auto &tab : tabs) {
        entities << tab.tabViewIdentifier;
        EXPECT_EQ(tab.tabIdentifer, QStringLiteral("ZVBRBidrellStackView"));
        EXPECT_EQ(tab.viewClassName, QStringLiteral("ZVBRBidrellStackView"));
        EXPECT_EQ(tab.title, QStringLiteral("Vendamo"));
        EXPECT_EQ(tab.imageName, QStringLiteral("VendamoTabViewIcon"));
    }
    EXPECT_EQ(entities, (QStringList{QStringLiteral("Contact"), QStringLiteral("Organization"),
                                     QStringLiteral("Opportunity"), QStringLiteral("Project")}));
}

TEST(ZVDayliteBidrell, RegistersTheMakersGroupOnlyOnceAndThePaneAlways)
{
    // The second pass first registers a group with the same GroupName but another GroupIdent. The
    // plug-in must see it by name and not add its own group, while it still registers its pane in
    // both passes.
    for (bool groupAlreadyThere : {false, true}) {
        // Resetting at the top of each pass keeps the first pass's group and pane from being
        // counted in the second.
        resetHostRegistries();
        MCPreferencePaneRegistry &panes = MCPreferencePaneRegistry::sharedRegistry();
        if (groupAlreadyThere) {
            panes.registerGroup({{QStringLiteral("GroupName"), QStringLiteral("Zenvika")},
                                 {QStringLiteral("GroupIdent"), QStringLiteral("other-plugin")},
                                 {QStringLiteral("LocalizedGroupName"), QStringLiteral("Zenvika")}});
        }
        zvbrRegisterClasses(TestSupport::pluginBundlePath());
        ZVDayliteBidrell plugin;
        int groups = 0;
        // Groups are counted by GroupName only. A second group under the same name but another
        // GroupIdent would count 2 and fail the test.
        for (const QVariant &group : panes.groupNames()) {
            if (group.toMap().value(QStringLiteral("GroupName")) == QStringLiteral("Zenvika"))
                ++groups;
        }
        EXPECT_EQ(groups, 1) << "group already registered: " << groupAlreadyThere;
        EXPECT_TRUE(panes.paneClassNames().contains(QStringLiteral("ZVBRGeneralPreference")));
    }
}

TEST(ZVDayliteBidrell, MergesDetailEditConfigurationsByIdentifier)
{
    resetHostRegistries();
    OrderedVariantMap &configuration = MCDetailEditView::detailEditConfiguration();
    // The seeded entry uses the plug-in's own identifier, so the size check sees an overwrite by
    // key. Seeding one entry and ending with before + 1 means the ProductService entry replaced
    // "old" and the estimate entry was added.
    configuration.insert(QStringLiteral("ZVBRProductServiceDetailEdit"), QVariantMap{{"Title", "old"}});
    const int before = configuration.size();
    zvbrRegisterClasses(TestSupport::pluginBundlePath());
    ZVDayliteBidrell plugin;
    EXPECT_EQ(configuration.size(), before + 1) << "one entry replaced, one added";
    EXPECT_EQ(configuration.value(QStringLiteral("ZVBRProductServiceDetailEdit")).toMap().value("Entity"),
              QStringLiteral("ProductService"));
    EXPECT_TRUE(configuration.contains(QStringLiteral("ZVBREstimateDetailEdit")));
}

TEST(ZVDayliteBidrell, FixedAnswersAndHostDefaults)
{
    auto plugin = makePlugin();
    EXPECT_EQ(ZVDayliteBidrell::instance(), plugin.get());
    EXPECT_EQ(plugin->connectorMapForeignAppName(), QStringLiteral("ZVBR"));
    const auto folders = plugin->reportSearchFolderURLs();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders[0].toLocalFile().endsWith(QStringLiteral("Resources/Reports")));
    EXPECT_TRUE(folders[1].toLocalFile().endsWith(QStringLiteral("/Vendamo")));
    EXPECT_TRUE(plugin->builtInReportsSharedResourcesURL().toLocalFile().endsWith(QStringLiteral("Reports/shared")));
    // The default is registered, not stored, so it is read through registeredDefaultForKey.
    EXPECT_EQ(MCUserDefaults::registeredDefaultForKey(QStringLiteral("ZVBRTimedActivityRoundingMinutes")).toLongLong(), 1);
    EXPECT_TRUE(ZVBRFeature::existsFeatureWithID(QStringLiteral("ZVBR_StockControl")));
    EXPECT_TRUE(ZVBRFeature::existsFeatureWithID(QStringLiteral("Zenvika_developers")));
}

TEST(ZVDayliteBidrell, FindsSiblingPluginsByClassName)
{
    auto plugin = makePlugin();
    // Discovery with nothing installed is the baseline: no accounting connector, and activities
    // stay enabled.
    plugin->discoverSiblingPlugins();
    EXPECT_TRUE(plugin->accountingPluginName().isEmpty());
    EXPECT_TRUE(plugin->activitiesEnabled());

    ClassRegistry &registry = ClassRegistry::shared();
    // The rows register classes in an order that differs from the expected winner, so the chosen
    // connector follows a fixed priority (Xero, then MoneyWorks, then Saasu), not the registration
    // order.
    const struct
    {
        const char *name;
        QStringList installed;
        QString accountingSystem; // the connector's own name, not its class
    } cases[] = {
        {"none", {}, QString()},
        {"Xero alone", {"ZVXeroConnector"}, "Xero"},
        {"MoneyWorks alone", {"ZVMoneyWorksConnector"}, "MoneyWorks"},
        {"Saasu alone", {"ZVSaasuConnector"}, "Saasu"},
        {"MoneyWorks before Saasu", {"ZVSaasuConnector", "ZVMoneyWorksConnector"}, "MoneyWorks"},
        {"Xero before the others", {"ZVSaasuConnector", "ZVMoneyWorksConnector", "ZVXeroConnector"}, "Xero"},
    };
    for (const auto &c : cases) {
        for (const QString &className : c.installed)
            registry.registerClass(className, [] { return new QObject(); });
        plugin->discoverSiblingPlugins();
        EXPECT_EQ(plugin->accountingPluginName(), c.accountingSystem) << c.name;
        // Each row's classes are unregistered before the next row, so an earlier row's connector
        // cannot decide a later one.
        for (const QString &className : c.installed)
            registry.unregisterClass(className);
    }

    // The Time & Budget class answers one shared object that its callers never delete.
    registry.registerClass(QStringLiteral("ZAVadiZerAdoduv"), [] {
        static QObject *const sibling = new QObject();
        return sibling;
    });
    // Only the class's presence in the registry matters here. Its presence turns off activities.
    plugin->discoverSiblingPlugins();
    EXPECT_TRUE(plugin->timeAndBudgetPluginPresent());
    EXPECT_FALSE(plugin->activitiesEnabled()) << "the Time & Budget plug-in takes over billing";
    // Unregistering keeps later tests in the same process from finding the sibling.
    registry.unregisterClass(QStringLiteral("ZAVadiZerAdoduv"));
}
