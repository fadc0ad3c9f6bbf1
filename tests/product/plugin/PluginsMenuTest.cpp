#include "ProductTestSupport.h"

#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The plug-in with a user-guide address of the test's choosing.
class GuidedPlugin : public ZVDayliteBidrell
{
public:
    explicit GuidedPlugin(const QUrl &guide)
        : m_guide(guide)
    {}
    QUrl urlForUserGuide() const override { return m_guide; }

private:
    QUrl m_guide;
};

class PluginsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { useUserGuide(QUrl()); }
    void TearDown() override
    {
        if (plugin)
            plugin->setObjectContext(nullptr);
    }
    void useUserGuide(const QUrl &guide)
    {
        if (plugin)
            plugin->setObjectContext(nullptr);
        plugin.reset();
        host.clear();
        resetHostRegistries();
        zvbrRegisterClasses(TestSupport::pluginBundlePath());
        plugin = std::make_unique<GuidedPlugin>(guide);
        plugin->setObjectContext(&db.context());
    }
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

TEST_F(PluginsMenuTest, SubmenuEntriesInOrderEnabledWhenTheyAct)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    ASSERT_TRUE(plugin->stockControlEnabled());
    const QUrl guide(QStringLiteral("https://example.com/vendamo/guide"));
    const struct
    {
        const char *name;
        QUrl guide;
        QStringList expected; // "-" for a separator
    } cases[] = {
        {"no user guide: the first separator follows the about entry",
         QUrl(),
         {"About Vendamo...", "-", "General settings...", "-", "Edit products...", "Import products from CSV...",
          "Stocktakes..."}},
        {"with a user guide",
         guide,
         {"About Vendamo...", "User Guide...", "-", "General settings...", "-", "Edit products...",
          "Import products from CSV...", "Stocktakes..."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useUserGuide(c.guide);
        QMenu *menu = submenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(host.actions().first()->text(), QStringLiteral("Vendamo"));
        QStringList entries;
        for (QAction *action : menu->actions()) {
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator()) {
                EXPECT_TRUE(plugin->validateMenuItem(action)) << action->text().toStdString();
                EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
            }
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
        EXPECT_EQ(entries, c.expected);
    }

    useUserGuide(guide);
    QMenu *menu = submenu();
    ASSERT_NE(menu, nullptr);
    ScriptedInteraction script;
    item(menu, QStringLiteral("User Guide..."))->trigger();
    EXPECT_EQ(script.openedUrls(), QList<QUrl>({guide})) << "the guide opens in the browser";

    // Without a browser the user learns where the guide is.
    ScriptedInteraction noBrowser;
    noBrowser.setOpenUrlResult(false);
    noBrowser.acknowledge();
    item(menu, QStringLiteral("User Guide..."))->trigger();
    ASSERT_EQ(noBrowser.questions().size(), 1);
    EXPECT_EQ(noBrowser.questions().constFirst().alert.messageText,
              QStringLiteral("The user guide could not be opened."));
    if (guide.isLocalFile()) {
        EXPECT_TRUE(
            noBrowser.questions().constFirst().alert.informativeText.contains(guide.toLocalFile()));
    }
}

// The plug-in as built: "User Guide..." opens the guide the bundle ships, pictures and all.
TEST_F(PluginsMenuTest, UserGuideOpensTheGuideInTheBuiltBundle)
{
    const QString bundle
        = QDir(qEnvironmentVariable("VENDAMO_BUILD_DIR")).filePath(QStringLiteral("bin/PlugIns/Vendamo.daylite-plugin"));
    ASSERT_TRUE(QFileInfo::exists(bundle)) << "no built bundle at " << bundle.toStdString();
    plugin->setObjectContext(nullptr);
    plugin.reset();
    resetHostRegistries();
    zvbrRegisterClasses(bundle);
    plugin = std::make_unique<ZVDayliteBidrell>();
    plugin->setObjectContext(&db.context());

    const QUrl guide = plugin->urlForUserGuide();
    ASSERT_TRUE(guide.isLocalFile()) << guide.toString().toStdString();
    EXPECT_EQ(QFileInfo(guide.toLocalFile()).canonicalFilePath(),
              QFileInfo(QDir(bundle).filePath(QStringLiteral("Resources/UserGuide/index.html"))).canonicalFilePath());
    QFile page(guide.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << guide.toLocalFile().toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Vendamo User Guide</title>")));
    static const QRegularExpression picture(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    for (auto it = picture.globalMatch(html); it.hasNext(); ++pictures) {
        const QString source = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(guide.toLocalFile()).dir().filePath(source))) << source.toStdString();
    }
    EXPECT_GE(pictures, 4);

    QMenu *menu = submenu();
    ASSERT_NE(menu, nullptr);
    QAction *entry = item(menu, QStringLiteral("User Guide..."));
    ASSERT_NE(entry, nullptr);
    ScriptedInteraction script;
    entry->trigger();
    EXPECT_EQ(script.openedUrls(), QList<QUrl>({guide}));
}

TEST_F(PluginsMenuTest, StocktakesNeedStockControlAndProductsTheEditRight)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(false));
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))->setActive(true, db.user));
    plugin->updateUserRights();
    QMenu *menu = submenu();
    ASSERT_NE(menu, nullptr);

    ScriptedInteraction script;
    script.acknowledge();
    item(menu, QStringLiteral("Stocktakes..."))->trigger();
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Vendamo"));
    EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("Stock control feature is not enabled."));

    for (const char *title : {"Edit products...", "Import products from CSV..."}) {
        SCOPED_TRACE(title);
        const auto before = script.alerts().size();
        script.acknowledge();
        item(menu, QString::fromLatin1(title))->trigger();
        EXPECT_EQ(script.alerts().size(), before + 1);
    }
}
