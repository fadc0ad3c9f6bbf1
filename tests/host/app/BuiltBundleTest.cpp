#include "DLDocument.h"
#include "DLMWDualListContentView.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "DLPreferences.h"
#include "DLSidebarRegistry.h"
#include "HostAppTestSupport.h"
#include "HostApplication.h"
#include "MCDetailEditView.h"
#include "MCPreferencePaneRegistry.h"
#include "TestDeadline.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

QList<QAbstractItemView *> visibleLists(QWidget *view)
{
    QList<QAbstractItemView *> lists;
    for (QAbstractItemView *list : view->findChildren<QAbstractItemView *>()) {
        // A pop-up's own list is no list of the view's.
        if (list->isVisible() && !list->window()->windowFlags().testFlag(Qt::Popup))
            lists << list;
    }
    return lists;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = TestDeadline::EventMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

// The program as `scripts/run` starts it: the plug-in bundle built beside the program is
// loaded, a user signs in to the demo database for the first time, every side-bar item is
// shown once (the plug-in's with the demo's records), and the database closes again. Only runs in a build tree that has the bundle.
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
        main->window()->resize(1280, 800);
        QDir(buildDir).mkpath(QStringLiteral("screenshots"));
        for (const QString &identifier : view->sidebarItemIdentifiers()) {
            SCOPED_TRACE(identifier.toStdString());
            EXPECT_TRUE(view->selectSidebarItemWithIdentifier(identifier));
            EXPECT_NE(view->currentContentView(), nullptr);
            processEvents();
            // The plug-in's items show its own side-bar views, each filled with something to read.
            const DLSidebarRegistry::Entry *entry
                = DLSidebarRegistry::sharedRegistry().entryWithIdentifier(identifier);
            if (entry && view->currentContentView()) {
                EXPECT_EQ(
                    QString::fromLatin1(view->currentContentView()->metaObject()->className()),
                    entry->definition.viewClassName);
                // On the demo's first start each list shows the business's records (lists fill
                // in the background, a report's when the user runs it); a view without a list
                // says something to read.
                if (auto *run = view->currentContentView()->findChild<QPushButton *>(QStringLiteral("runReportButton")))
                    run->click();
                const QList<QAbstractItemView *> lists = visibleLists(view->currentContentView());
                if (!lists.isEmpty()) {
                    EXPECT_TRUE(waitFor([&] {
                        return std::any_of(lists.begin(), lists.end(), [](QAbstractItemView *list) {
                            return list->model() && list->model()->rowCount() > 0;
                        });
                    })) << "a list with rows";
                } else {
                    bool saysSomething = false;
                    for (const QLabel *label : view->currentContentView()->findChildren<QLabel *>())
                        saysSomething = saysSomething || !label->text().isEmpty();
                    EXPECT_TRUE(saysSomething);
                }
                main->window()->grab().save(QDir(buildDir).filePath(
                    QStringLiteral("screenshots/first-start-%1.png").arg(entry->definition.title)));
            }
        }
        // The plug-in's tab on a person: its own view with the person's screens as segments.
        const auto people
            = host.document()->objectContext()->objectsForEntityNamed(QStringLiteral("Contact"));
        ASSERT_FALSE(people.isEmpty());
        ASSERT_TRUE(main->showObject(people.constFirst(), false));
        processEvents();
        DLObjectTabView *tabs = nullptr;
        for (DLObjectTabView *candidate : main->window()->findChildren<DLObjectTabView *>()) {
            if (candidate->isVisible() && candidate->model() == people.constFirst())
                tabs = candidate;
        }
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(tabs->selectTabItemWithIdentifier(QStringLiteral("ZVBRBidrellStackView")));
        QWidget *pluginTab = tabs->viewForTabIdentifier(QStringLiteral("ZVBRBidrellStackView"));
        ASSERT_NE(pluginTab, nullptr);
        EXPECT_STREQ(pluginTab->metaObject()->className(), "ZVBRBidrellStackView");
        QStringList segments;
        for (const QTabBar *bar : pluginTab->findChildren<QTabBar *>()) {
            for (int i = 0; i < bar->count(); ++i)
                segments << bar->tabText(i);
        }
        EXPECT_TRUE(segments.contains(QStringLiteral("Objectives")))
            << segments.join(QLatin1Char(',')).toStdString();
        main->window()->resize(1280, 800);
        processEvents();
        QDir(buildDir).mkpath(QStringLiteral("screenshots"));
        main->window()->grab().save(QDir(buildDir).filePath(
            QStringLiteral("screenshots/ZVBRBidrellStackView-in-host.png")));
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
    MCPreferencePaneRegistry::sharedRegistry().removeAll();
}
