#include "ClassRegistry.h"
#include "DLPlugin.h"
#include "DLPluginsMenu.h"
#include "HostAppTestSupport.h"
#include "PluginLoader.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariantMap info(const char *principal, const char *executable = "Plugin.so")
{
    QVariantMap map{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.test")}};
    if (principal)
        map.insert(QStringLiteral("NSPrincipalClass"), QLatin1String(principal));
    if (executable)
        map.insert(QStringLiteral("CFBundleExecutable"), QLatin1String(executable));
    return map;
}

DLPlugin *loadGoodPlugin(PluginLoader &loader, const QString &folder)
{
    const QString path = writeBundle(folder, QStringLiteral("Good"), info("HostAppTestPlugin"),
                                     QStringLiteral(HOSTAPP_TEST_PLUGIN));
    QString error;
    EXPECT_TRUE(loader.loadBundle(path, &error)) << error.toStdString();
    return loader.pluginWithClassName(QStringLiteral("HostAppTestPlugin"));
}

} // namespace

TEST(PluginLoaderTest, BrokenBundlesAreLoggedAndSkipped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A library file that is no library at all.
    const QString garbage = folder.filePath(QStringLiteral("garbage.so"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not an ELF file");
    }
    struct Case
    {
        const char *name;
        QVariantMap info;
        QString library;
        const char *logged;
    };
    const Case cases[] = {
        {"NoInfo", QVariantMap(), QString(), "no readable Info.plist"},
        {"NoPrincipal", info(nullptr), QStringLiteral(HOSTAPP_TEST_PLUGIN), "names no NSPrincipalClass"},
        {"NoLibrary", info("HostAppTestPlugin"), QString(), "not found"},
        {"NotALibrary", info("HostAppTestPlugin"), garbage, "skipping plug-in"},
        {"NoEntryPoint", info("HostAppTestPlugin"), QStringLiteral(HOSTAPP_NOSYMBOL_LIBRARY), "DLPluginRegisterClasses"},
        {"UnknownPrincipal", info("NoSuchPrincipal"), QStringLiteral(HOSTAPP_TEST_PLUGIN), "NoSuchPrincipal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBundle(folder.path(), QLatin1String(c.name), c.info, c.library);
        PluginLoader loader;
        LogCapture log;
        QString error;
        EXPECT_FALSE(loader.loadBundle(path, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.logged))) << error.toStdString();
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(loader.plugins().empty());
    }
}

TEST(PluginLoaderTest, FolderLoadSkipsBrokenBundlesAndKeepsTheGoodOnes)
{
    QTemporaryDir folder;
    writeBundle(folder.path(), QStringLiteral("A-Broken"), info("NoSuchPrincipal"), QStringLiteral(HOSTAPP_TEST_PLUGIN));
    writeBundle(folder.path(), QStringLiteral("B-Good"), info("HostAppTestPlugin"), QStringLiteral(HOSTAPP_TEST_PLUGIN));
    writeBundle(folder.path(), QStringLiteral("C-Empty"), QVariantMap());

    PluginLoader loader;
    LogCapture log;
    EXPECT_EQ(loader.loadPluginsFromFolders({folder.filePath(QStringLiteral("missing-folder")), folder.path()}), 1);
    ASSERT_EQ(loader.plugins().size(), 1u);
    EXPECT_TRUE(loader.plugins().front().bundlePath.endsWith(QLatin1String("B-Good.daylite-plugin")));
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();

    auto *plugin = qobject_cast<DLPlugin *>(loader.pluginWithClassName(QStringLiteral("HostAppTestPlugin")));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->property("didLoadCalls").toInt(), 1);
    EXPECT_EQ(plugin->displayName(), QStringLiteral("Test Plug-in"));
}

TEST(PluginLoaderTest, SiblingPluginsAreFoundByClassName)
{
    QTemporaryDir folder;
    PluginLoader loader;
    DLPlugin *loaded = loadGoodPlugin(loader, folder.path());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PluginLoader::sharedPluginInstance(QStringLiteral("HostAppTestPlugin")), loaded);

    // A sibling that is not a loaded bundle: a stand-in registered by name, made once.
    int made = 0;
    ClassRegistry::shared().registerClass(QStringLiteral("ZVXeroConnector"), [&made]() -> QObject * {
        ++made;
        return new QObject();
    });
    QObject *first = PluginLoader::sharedPluginInstance(QStringLiteral("ZVXeroConnector"));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(PluginLoader::sharedPluginInstance(QStringLiteral("ZVXeroConnector")), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(PluginLoader::sharedPluginInstance(QStringLiteral("ZVSaasuConnector")), nullptr);
    ClassRegistry::shared().unregisterClass(QStringLiteral("ZVXeroConnector"));
    delete first;
}

TEST(PluginsMenuTest, PluginAddsItsSubmenuAndValidatesItsItems)
{
    QTemporaryDir folder;
    PluginLoader loader;
    DLPlugin *plugin = loadGoodPlugin(loader, folder.path());
    ASSERT_NE(plugin, nullptr);

    QMenu menu;
    DLPluginsMenu::fill(&menu, {plugin});
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu *submenu = menu.actions().constFirst()->menu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(menu.actions().constFirst()->text(), QStringLiteral("Test Plug-in"));

    DLPluginsMenu::validate(submenu);
    const QList<QAction *> items = submenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items.at(0)->isEnabled());
    EXPECT_FALSE(items.at(2)->isEnabled());
    // Opening the submenu asks again.
    const int before = plugin->property("validations").toInt();
    items.at(2)->setEnabled(true);
    emit submenu->aboutToShow();
    EXPECT_FALSE(items.at(2)->isEnabled());
    EXPECT_EQ(plugin->property("validations").toInt(), before + 2);

    QMenu empty;
    DLPluginsMenu::fill(&empty, {});
    ASSERT_EQ(empty.actions().size(), 1);
    EXPECT_FALSE(empty.actions().constFirst()->isEnabled());
}
