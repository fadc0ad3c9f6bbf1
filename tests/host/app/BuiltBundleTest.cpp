#include "DLDocument.h"
#include "DLMWDualListContentView.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPreferences.h"
#include "DLSidebarRegistry.h"
#include "HostAppTestSupport.h"
#include "HostApplication.h"
#include "MCDetailEditView.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The program as `scripts/run` starts it: the plug-in bundle built beside the program is
// loaded, a user signs in to the demo database, every side-bar item is shown once, and the
// database closes again. Only runs in a build tree that has the bundle.
TEST(BuiltBundleTest, ProgramRunsWithThePluginLoaded)
{
    const QString buildDir = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    const QString plugins = QDir(buildDir).filePath(QStringLiteral("bin/PlugIns"));
    if (buildDir.isEmpty() || !QDir(plugins).exists(QStringLiteral("Vendamo.daylite-plugin")))
        GTEST_SKIP() << "no built bundle";

    QTemporaryDir folder;
    HostApplication::Options options;
    options.pluginFolders = {plugins};
    options.defaultDatabasePath = folder.filePath(QStringLiteral("vendamo.sqlite"));
    {
        HostApplication host(options);
        host.start();
        processEvents();
        ASSERT_EQ(host.plugins().size(), 1u);
        ASSERT_TRUE(host.loginController()->signIn()) << host.loginController()->errorText().toStdString();
        processEvents();
        DLMainWindowController *main = host.mainWindowController();
        ASSERT_NE(main, nullptr);
        DLMWMainView *view = main->selectedMainView();
        for (const QString &identifier : view->sidebarItemIdentifiers()) {
            SCOPED_TRACE(identifier.toStdString());
            EXPECT_TRUE(view->selectSidebarItemWithIdentifier(identifier));
            EXPECT_NE(view->currentContentView(), nullptr);
            processEvents();
        }
        DLPreferences::preferencesForDocument(host.document())->showWindow();
        processEvents();
        main->window()->resize(1280, 800);
        view->selectSidebarItemWithIdentifier(DLMWMainView::sectionIdentifierForEntityName(QStringLiteral("Contact")));
        processEvents();
        main->window()->grab().save(QDir(buildDir).filePath(QStringLiteral("hostapp-main-window-with-plugin.png")));
        host.closeDocument();
        processEvents();
        EXPECT_EQ(host.document(), nullptr);
    }
    processEvents();
    // What the plug-in registered stays with the process; the other tests start clean.
    DLSidebarRegistry::sharedRegistry().removeAllItems();
    DLObjectTabView::unregisterAllTabs();
    MCDetailEditView::resetDetailEditConfiguration();
}
