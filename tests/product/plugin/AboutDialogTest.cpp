/*
 * Tests the about sheet: the version text built from Info values, the labels shown for a bundle
 * made on disk, opening the sheet from the plugins menu, and the Info values of the built bundle
 * when a build folder is configured. The helpers build a temporary bundle whose Resources link to
 * the source tree, find open about sheets among the top-level windows, and flush posted events and
 * deferred deletions before a test ends.
 */
#include "ProductTestSupport.h"

#include "Bundle.h"
#include "Screenshots.h"
#include "ZVBRAboutDialogController.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void runPostedEvents()
{
    // The plain call does not deliver deferred deletions, so a second call asks for them
    // explicitly.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A bundle folder with the given Info values and the source tree's resources.
QString makeBundle(const QTemporaryDir &dir, const QString &version, const QString &commit)
{
    const QString path = dir.filePath(QStringLiteral("Vendamo.daylite-plugin"));
    QDir().mkpath(path);
    // A symbolic link and not a copy, so the bundle sees the resources as they are in the source
    // tree.
    QFile::link(TestSupport::sourcePath(QStringLiteral("resources")), QDir(path).filePath(QStringLiteral("Resources")));
    QFile info(QDir(path).filePath(QStringLiteral("Info.plist")));
    // An empty path tells the caller the Info file could not be written, and the test asserts on
    // that.
    if (!info.open(QIODevice::WriteOnly))
        return {};
    info.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleShortVersionString</key>
	<string>%1</string>
	<key>git-commit</key>
	<string>%2</string>
	<key>NSHumanReadableCopyright</key>
	<string>Copyright © 2026 Zenvika. All rights reserved.</string>
</dict>
</plist>
)")
                   .arg(version, commit)
                   .toUtf8());
    return path;
}

// The about sheets open now.
QList<ZVBRAboutDialogController *> openAboutSheets()
{
    QList<ZVBRAboutDialogController *> sheets;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Counts only windows whose controller is an about controller that is still running, so a
        // closed sheet waiting for deletion is left out.
        if (auto *controller = dynamic_cast<ZVBRAboutDialogController *>(WindowController::controllerForWindow(window));
            controller && controller->isRunning())
            sheets.append(controller);
    }
    return sheets;
}

} // namespace

TEST(ZVBRAboutDialogController, VersionTextShowsTheShortCommit)
{
    const struct
    {
        const char *commit; // nullptr: no Info value
        const char *text;
    } cases[] = {
        {"3f9c2a71d0be4c55a8e2f0d1c9b7a6e5d4c3b2a1", "1.4.2 (3f9c2a7)"},
        {"unknown", "1.4.2 (unknown)"},
        {"abc", "1.4.2 (abc)"},
        {nullptr, "1.4.2"},
    };
    for (const auto &c : cases) {
        QVariantMap info {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4.2")}};
        if (c.commit)
            info.insert(QStringLiteral("git-commit"), QString::fromLatin1(c.commit));
        EXPECT_EQ(ZVBRAboutDialogController::versionText(info), QString::fromLatin1(c.text))
            << (c.commit ? c.commit : "none");
    }
}

TEST(ZVBRAboutDialogController, ShowsTitleVersionAndCopyrightOfTheBundle)
{
    auto plugin = makePlugin();
    QTemporaryDir dir;
    const QString path = makeBundle(dir, QStringLiteral("1.4.2"), QStringLiteral("3f9c2a71d0be4c55a8e2f0d1c9b7a6e5d4c3b2a1"));
    ASSERT_FALSE(path.isEmpty());
    Bundle bundle(path);
    auto about = std::make_shared<ZVBRAboutDialogController>(&bundle);
    // Run with no parent window and an empty completion, it still opens in sheet mode, as the mode
    // check below expects.
    about->runSheetInWindow(nullptr, {});
    EXPECT_EQ(about->titleLabel()->text(), QStringLiteral("About Vendamo"));
    EXPECT_EQ(about->versionLabel()->text(), QStringLiteral("Version 1.4.2 (3f9c2a7)"));
    EXPECT_EQ(about->copyrightLabel()->text(), QStringLiteral("Copyright © 2026 Zenvika. All rights reserved."));
    EXPECT_EQ(about->closeButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(about->mode(), ZVBRDialogController::ModeSheet);
    TestSupport::saveScreenshot(about->window(), QStringLiteral("ZVBRAboutDialogController"));

    // Clicking Close ends the run at once, and runPostedEvents then flushes what is pending before
    // the test returns.
    QTest::mouseClick(about->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(about->isRunning());
    runPostedEvents();
}

TEST(ZVBRAboutDialogController, ThePluginsMenuEntryOpensTheSheet)
{
    auto plugin = makePlugin();
    QMenu host;
    plugin->addSubmenusForPluginsMenu(&host);
    // The plugin adds one top-level entry, and its submenu holds the about action, which is found
    // by its title.
    ASSERT_EQ(host.actions().size(), 1);
    QAction *entry = nullptr;
    for (QAction *action : host.actions().first()->menu()->actions()) {
        if (action->text() == QStringLiteral("About Vendamo..."))
            entry = action;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    ASSERT_TRUE(openAboutSheets().isEmpty());
    entry->trigger();
    const auto sheets = openAboutSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->titleLabel()->text(), QStringLiteral("About Vendamo"));
    sheets.first()->close();
    runPostedEvents();
}

TEST(ZVBRAboutDialogController, TheBuiltBundleCarriesVersionCommitAndCopyright)
{
    const QString build = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    const QString path = QDir(build).filePath(QStringLiteral("bin/PlugIns/Vendamo.daylite-plugin"));
    // Skipped unless the environment names a build folder that holds a configured bundle.
    if (build.isEmpty() || !QFile::exists(QDir(path).filePath(QStringLiteral("Info.plist"))))
        GTEST_SKIP() << "no configured bundle in this build";
    const QVariantMap info = Bundle(path).infoDictionary();
    EXPECT_FALSE(info.value(QStringLiteral("CFBundleShortVersionString")).toString().isEmpty());
    EXPECT_FALSE(info.value(QStringLiteral("NSHumanReadableCopyright")).toString().isEmpty());
    const QString commit = info.value(QStringLiteral("git-commit")).toString();
    static const QRegularExpression hash(QStringLiteral("^[0-9a-f]{40}$"));
    // The commit must be either the literal "unknown" or a full 40-character lowercase hex hash.
    EXPECT_TRUE(commit == QStringLiteral("unknown") || hash.match(commit).hasMatch()) << commit.toStdString();
}
