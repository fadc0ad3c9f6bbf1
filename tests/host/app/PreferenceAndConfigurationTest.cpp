#include "ClassRegistry.h"
#include "DLPreferencePane.h"
#include "HostAppTestSupport.h"
#include "MCDetailEditView.h"
#include "MCPreferencePaneRegistry.h"
#include "OrderedVariantMap.h"

#include <gtest/gtest.h>

namespace {

QVariantMap group(const char *name)
{
    return {{QStringLiteral("GroupName"), QLatin1String(name)},
            {QStringLiteral("GroupIdent"), QLatin1String(name)},
            {QStringLiteral("LocalizedGroupName"), QLatin1String(name)}};
}

} // namespace

TEST(OrderedVariantMapTest, KeepsFirstInsertionOrderAndReplacesInPlace)
{
    OrderedVariantMap map;
    map.insert(QStringLiteral("b"), 1);
    map.insert(QStringLiteral("a"), 2);
    map.insert(QStringLiteral("c"), 3);
    map.insert(QStringLiteral("a"), 20);
    EXPECT_EQ(map.keys(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(map.values(), (QVariantList{1, 20, 3}));
    EXPECT_TRUE(map.remove(QStringLiteral("b")));
    EXPECT_FALSE(map.remove(QStringLiteral("b")));
    map.insert(QStringLiteral("b"), 4);
    EXPECT_EQ(map.keys(), (QStringList{"a", "c", "b"}));
    EXPECT_FALSE(map.value(QStringLiteral("missing")).isValid());
    EXPECT_EQ(map.toVariantMap().size(), 3);
}

TEST(DetailEditConfigurationTest, HostEntriesComeFirstAndMergesReplaceByIdentifier)
{
    MCDetailEditView::resetDetailEditConfiguration();
    OrderedVariantMap &configuration = MCDetailEditView::detailEditConfiguration();
    EXPECT_EQ(configuration.keys(), (QStringList{"Contact", "Organization", "Opportunity", "Project"}));
    for (const QString &key : configuration.keys()) {
        SCOPED_TRACE(key.toStdString());
        const QVariantMap entry = configuration.value(key).toMap();
        EXPECT_EQ(entry.value(QStringLiteral("Identifier")).toString(), key);
        EXPECT_FALSE(entry.value(QStringLiteral("Fields")).toList().isEmpty());
    }

    // What a plug-in does with its own list: store each entry under its "Identifier".
    const QVariantList merged{QVariantMap{{"Identifier", "Project"}, {"Title", "Replaced"}},
                              QVariantMap{{"Identifier", "ZVBRLineItem"}, {"Title", "Line item"}}};
    for (const QVariant &entry : merged)
        configuration.insert(entry.toMap().value(QStringLiteral("Identifier")).toString(), entry);
    EXPECT_EQ(configuration.keys(), (QStringList{"Contact", "Organization", "Opportunity", "Project", "ZVBRLineItem"}));
    EXPECT_EQ(configuration.value(QStringLiteral("Project")).toMap().value(QStringLiteral("Title")),
              QStringLiteral("Replaced"));
    MCDetailEditView::resetDetailEditConfiguration();
    EXPECT_EQ(configuration.size(), 4);
}

TEST(PreferencePaneRegistryTest, GroupsAndPanesKeepOrderAndRefuseDuplicates)
{
    auto &registry = MCPreferencePaneRegistry::sharedRegistry();
    const QVariantList before = registry.groupNames();
    const QStringList panesBefore = registry.paneClassNames();
    ClassRegistry::shared().registerClass(QStringLiteral("RegistryTestPane"),
                                          []() -> QObject * { return new DLPreferencePane(); });

    EXPECT_TRUE(registry.registerGroup(group("Zenvika-test")));
    LogCapture log;
    EXPECT_FALSE(registry.registerGroup(group("Zenvika-test")));
    EXPECT_FALSE(registry.registerGroup(QVariantMap{{QStringLiteral("GroupIdent"), QStringLiteral("x")}}));
    EXPECT_EQ(registry.groupNames().size(), before.size() + 1);
    EXPECT_EQ(registry.groupNames().constLast().toMap().value(QStringLiteral("GroupName")),
              QStringLiteral("Zenvika-test"));
    EXPECT_EQ(registry.groupNamed(QStringLiteral("Zenvika-test")).value(QStringLiteral("GroupIdent")),
              QStringLiteral("Zenvika-test"));

    EXPECT_TRUE(registry.registerPaneClassName(QStringLiteral("RegistryTestPane")));
    EXPECT_TRUE(registry.registerPaneClassName(QStringLiteral("RegistryTestPane")));
    EXPECT_FALSE(registry.registerPaneClassName(QStringLiteral("NoSuchPaneClass")));
    EXPECT_EQ(registry.paneClassNames(), panesBefore + QStringList{QStringLiteral("RegistryTestPane")});
    EXPECT_EQ(log.lines().size(), 3) << log.lines().join('\n').toStdString();

    // Back to how it was for the other tests.
    registry.removeAll();
    for (const QVariant &g : before)
        registry.registerGroup(g.toMap());
    for (const QString &pane : panesBefore)
        registry.registerPaneClassName(pane);
    ClassRegistry::shared().unregisterClass(QStringLiteral("RegistryTestPane"));
}
