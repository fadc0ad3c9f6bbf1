/*
 * Tests the submenu the plugin adds to a host Plugins menu. It checks that there is one entry
 * under the plugin's name, its items and separators in order, and that each item's enabled state
 * matches validateMenuItem. It also checks the alerts shown when an item's check refuses the user.
 * Before each test the fixture binds a fresh plugin to the test database. submenu() fills the host
 * menu and returns the single entry's submenu, and item() finds an action by title.
 * ScriptedInteraction records the alerts that each triggered item raises.
 */
#include "ProductTestSupport.h"

#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class PluginsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = makePlugin();
        plugin->setObjectContext(&db.context());
    }
    // Returns null unless exactly one top-level action was added, so a missing or extra entry
    // fails the caller's ASSERT. Each call adds to the same host menu again.
    QMenu *submenu()
    {
        plugin->addSubmenusForPluginsMenu(&host);
        if (host.actions().size() != 1)
            return nullptr;
        return host.actions().first()->menu();
    }
    QAction *item(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    TestDatabase db;
    std::unique_ptr<ZVDayliteBidrell> plugin;
    QMenu host;
};

} // namespace

// Supplier orders and stock control are switched on so that every check in front of an item lets
// the user through.
TEST_F(PluginsMenuTest, SubmenuEntriesInOrderEnabledWhenTheyAct)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    ASSERT_TRUE(plugin->stockControlEnabled());
    QMenu *menu = submenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(host.actions().first()->text(), QStringLiteral("Vendamo"));
    QStringList entries;
    // The about sheet, the import and the stocktakes screens are not there yet: their entries
    // stay disabled while the checks in front of them let the user through.
    const QStringList pending{"About Vendamo...", "Import products from CSV...", "Stocktakes..."};
    for (QAction *action : menu->actions()) {
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator()) {
            // validateMenuItem and the action's enabled state must agree, and both are false only
            // for the pending entries.
            EXPECT_EQ(plugin->validateMenuItem(action), !pending.contains(action->text())) << action->text().toStdString();
            EXPECT_EQ(action->isEnabled(), !pending.contains(action->text())) << action->text().toStdString();
        }
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    QStringList expected{"About Vendamo..."};
    // The "User Guide..." entry is expected only when the plugin has a guide URL.
    if (!plugin->urlForUserGuide().isEmpty())
        expected.append(QStringLiteral("User Guide..."));
    expected << "-" << "General settings..." << "-" << "Edit products..." << "Import products from CSV..."
             << "Stocktakes...";
    EXPECT_EQ(entries, expected);
}

TEST_F(PluginsMenuTest, StocktakesNeedStockControlAndProductsTheEditRight)
{
    // Supplier orders are switched off and the Costs restriction is made active for the test user.
    // updateUserRights re-reads the rights before the menu is built.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(false));
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))->setActive(true, db.user));
    plugin->updateUserRights();
    QMenu *menu = submenu();
    ASSERT_NE(menu, nullptr);

    ScriptedInteraction script;
    script.acknowledge();
    item(menu, QStringLiteral("Stocktakes..."))->trigger();
    // Stocktakes refuses with exactly one alert, whose title is the plugin's name and whose text
    // is the stock-control message.
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Vendamo"));
    EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("Stock control feature is not enabled."));

    for (const char *title : {"Edit products...", "Import products from CSV..."}) {
        SCOPED_TRACE(title);
        const auto before = script.alerts().size();
        script.acknowledge();
        item(menu, QString::fromLatin1(title))->trigger();
        // Editing and importing products each raise one more alert, so the test compares the alert
        // count before and after each trigger.
        EXPECT_EQ(script.alerts().size(), before + 1);
    }
}
