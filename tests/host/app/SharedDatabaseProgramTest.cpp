#include "DLDocument.h"
#include "DLMWMainView.h"
#include "DLLoginController.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "DLSidebarRegistry.h"
#include "HostAppTestSupport.h"
#include "HostApplication.h"
#include "MCDetailEditView.h"
#include "MCPreferencePaneRegistry.h"
#include "TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The program with its plug-in on a database named by URL, as `vendamo --database URL`
// opens it: the tests' PostgreSQL database when there is one (a shared database, not the
// demo file), else an SQLite file. A user is made for the empty database, a second person
// adds themselves and signs in, every side-bar item is shown, and another user of the
// database sees what the program stored.
TEST(SharedDatabaseProgram, SignsInToADatabaseGivenByUrl)
{
    const QString buildDir = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    const QString plugins = QDir(buildDir).filePath(QStringLiteral("bin/PlugIns"));
    if (buildDir.isEmpty() || !QDir(plugins).exists(QStringLiteral("Vendamo.daylite-plugin")))
        GTEST_SKIP() << "no built bundle";

    QTemporaryDir folder;
    const QString url = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, folder.path());
    HostApplication::Options options;
    options.pluginFolders = {plugins};
    options.databaseLocation = url;
    options.defaultDatabasePath = folder.filePath(QStringLiteral("unused.sqlite"));
    {
        HostApplication host(options);
        host.start();
        processEvents();
        ASSERT_EQ(host.plugins().size(), 1u);
        // A second person adds themselves (once: the same name again is refused) and signs in.
        DLLoginController *login = host.loginController();
        ASSERT_EQ(login->users().size(), 1) << login->errorText().toStdString();
        ASSERT_TRUE(login->addUser(QStringLiteral("Sam Taylor"))) << login->errorText().toStdString();
        EXPECT_FALSE(login->addUser(QStringLiteral("sam taylor")));
        EXPECT_TRUE(login->errorText().contains(QStringLiteral("already"))) << login->errorText().toStdString();
        ASSERT_EQ(login->users().size(), 2);
        EXPECT_EQ(login->users().at(1).name, QStringLiteral("Sam Taylor"));
        ASSERT_TRUE(host.loginController()->signIn()) << host.loginController()->errorText().toStdString();
        processEvents();
        DLMainWindowController *main = host.mainWindowController();
        ASSERT_NE(main, nullptr);
        DLMWMainView *view = main->selectedMainView();
        for (const QString &identifier : view->sidebarItemIdentifiers()) {
            SCOPED_TRACE(identifier.toStdString());
            EXPECT_TRUE(view->selectSidebarItemWithIdentifier(identifier));
            processEvents();
        }
        host.closeDocument();
        processEvents();
    }
    processEvents();
    DLSidebarRegistry::sharedRegistry().removeAllItems();
    DLObjectTabView::unregisterAllTabs();
    MCDetailEditView::resetDetailEditConfiguration();
    MCPreferencePaneRegistry::sharedRegistry().removeAll();

    EXPECT_FALSE(QFile::exists(options.defaultDatabasePath)) << "no demo database is made for a given one";
    QString error;
    auto other = DLPObjectContext::open(url, &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("User")), 2);
}

// Records are saved as they are edited, with no Save step of the database's own: an edit
// written into a record and not yet saved (a window's last one) is stored when the database
// closes, by quitting or by Close Database, so the next program reads it.
TEST(SharedDatabaseProgram, ClosingTheDatabaseStoresEditsNotYetSaved)
{
    for (const bool quitting : {true, false}) {
        SCOPED_TRACE(quitting ? "quit" : "Close Database");
        QTemporaryDir folder;
        const QString url = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, folder.path());
        HostApplication::Options options;
        options.loadPlugins = false;
        options.databaseLocation = url;
        options.defaultDatabasePath = folder.filePath(QStringLiteral("unused.sqlite"));
        const QString name = quitting ? QStringLiteral("Kestrel Joinery") : QStringLiteral("Harbour Glass");
        {
            HostApplication host(options);
            host.start();
            processEvents();
            ASSERT_TRUE(host.loginController()->signIn()) << host.loginController()->errorText().toStdString();
            processEvents();
            DLMainWindowController *main = host.mainWindowController();
            ASSERT_NE(main, nullptr);
            DLPObjectContext *context = main->objectContext();
            ASSERT_NE(context, nullptr);
            auto client = context->createObjectForEntityNamed(QStringLiteral("Organization"), true, true);
            client->setValueForKey(name, QStringLiteral("name"));
            ASSERT_TRUE(context->hasChanges());
            if (quitting)
                host.closeDocument(); // what the program does as it quits
            else
                main->document()->close();
            processEvents();
            EXPECT_EQ(host.mainWindowController(), nullptr);
        }
        processEvents();
        QString error;
        auto next = DLPObjectContext::open(url, &error);
        ASSERT_TRUE(next) << error.toStdString();
        QStringList names;
        for (const auto &organization : next->objectsForEntityNamed(QStringLiteral("Organization")))
            names << organization->valueForKey(QStringLiteral("name")).toString();
        EXPECT_TRUE(names.contains(name)) << names.join(QStringLiteral(", ")).toStdString();
    }
}
