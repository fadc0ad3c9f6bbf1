/*
 * Tests the plug-in self-updater end to end: parsing of update and upgrade JSON, alert and
 * reminder texts, version comparison, download, unpacking and whole-bundle replacement, failure
 * messages, and the rule that only one offer is open at a time. The fixture points XDG_DATA_HOME
 * at a temporary folder and writes a running bundle there. A local HTTP server answers the update
 * JSON, the archive and the upgrade JSON. ScriptedInteraction answers alerts by button index, and
 * FakeCommandRunner records commands, passing tar through while the restart is only recorded. Each
 * fixture test routes the server first, scripts the answers, then runs checkForUpdates and
 * inspects the files, the progress dialog and the recorded commands.
 */
#include "FrameworkTestPlugin.h"
#include "LocalHttpServer.h"
#include "UikitTestSupport.h"

#include "Bundle.h"
#include "CommandRunner.h"
#include "FakeCommandRunner.h"
#include "FileSizeLimit.h"
#include "RefusingAddress.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRUpgradeReminderDialogController.h"
#include "ZVKFPluginUpdater.h"
#include "ZVKFUpdateProgressDialogController.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The same folder name is used for the running bundle, the installed copy and the folder inside
// each archive, and leftovers() removes exactly this name from its listing.
const char *const BundleName = "Vendamo.daylite-plugin";

// The default identifier matches the running plug-in's, so an archive built with any other
// identifier is a different plug-in even when its folder name is right.
QByteArray infoPlist(const QString &version,
                     const QString &identifier = QStringLiteral("com.zenvika.vendamo"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict>"
                          "<key>CFBundleIdentifier</key><string>%1</string>"
                          "<key>CFBundleName</key><string>Vendamo</string>"
                          "<key>CFBundleShortVersionString</key><string>%2</string>"
                          "</dict></plist>\n")
        .arg(identifier, version)
        .toUtf8();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Makes the parent folders first, so callers can write deep paths into a fresh temporary
    // folder; the result is true only when the file opened and every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file and an empty file both read as an empty array, so a content comparison
    // against a missing file fails rather than throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A .tar.gz holding a bundle folder of that name with an Info.plist and a library stand-in.
QByteArray bundleArchive(const QString &version,
                         const QString &folderName = QString::fromLatin1(BundleName),
                         const QString &identifier = QStringLiteral("com.zenvika.vendamo"))
{
    // The work folder is deleted when it leaves scope, which is safe because readFile has already
    // copied the archive into memory.
    QTemporaryDir work;
    const QString bundle = QDir(work.path()).filePath(folderName);
    writeFile(QDir(bundle).filePath(QStringLiteral("Info.plist")), infoPlist(version, identifier));
    writeFile(QDir(bundle).filePath(QStringLiteral("Vendamo.so")), "library " + version.toUtf8());
    const QString archive = QDir(work.path()).filePath(QStringLiteral("out.tar.gz"));
    // Every test calls this before it creates its FakeCommandRunner.
    const CommandRunner::Result made = CommandRunner::system().run(
        QStringLiteral("tar"),
        {QStringLiteral("-czf"), archive, QStringLiteral("-C"), work.path(), folderName});
    // EXPECT rather than ASSERT because the helper returns a value; on failure tar's error output
    // is printed and whatever was read, possibly empty, is returned.
    EXPECT_TRUE(made.ok()) << made.standardError.toStdString();
    return readFile(archive);
}

// Carries a default change log and one for the locale xx_YY, so the locale choice in the alert
// text can be checked against both.
QByteArray updateJSON(const QString &version, const QUrl &download)
{
    return QStringLiteral(
               "{\"latest-version\": \"%1\", \"download-url\": \"%2\", "
               "\"changelogs\": {\"default\": [\"Faster totals\", \"Stock by location\"], "
               "\"xx_YY\": [\"Only for xx\"]}}")
        .arg(version, download.toString())
        .toUtf8();
}

// Points the plug-in's upgrade check at whatever URL a test sets; it stays an empty URL unless
// set.
class TestPlugin : public FrameworkTestPlugin
{
public:
    QUrl urlForUpgradeInformation() const override { return upgradeURL; }
    QUrl upgradeURL;
};

// A plug-in bundle of a given version over the source resources, a private data folder (the
// per-user plug-ins folder lives there) and settings folder, and a local web server.
class PluginUpdater : public ::testing::Test
{
protected:
    // The order matters: the data folder must be redirected before setInstalledVersion creates the
    // plug-in, whose installation path lies under that folder.
    void SetUp() override
    {
        // Kept so TearDown can put back the caller's value once the test is over.
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        // Clears settings so anything stored by an earlier test does not carry over into this one.
        QSettings().clear();
        setInstalledVersion(QStringLiteral("1.9"));
        // Counts termination requests instead of quitting the test process; tests check the count
        // after a restart is scheduled or declined.
        ZVBRPlugin::setTerminateHandler([this] { ++terminated; });
        // The plug-in's own upgrade check after an update check goes through it too.
        ZVBRPlugin::setUpdater(updater);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the handlers are cleared before the plug-in goes, and posted
        // events run while the fixture still exists.
        ZVBRPlugin::setTerminateHandler({});
        ZVBRPlugin::setUpdater(nullptr);
        plugin.reset();
        UikitTest::runPostedEvents();
        // Restores the saved value, then resets resources for the tests that use no fixture.
        qputenv("XDG_DATA_HOME", m_previousDataHome);
        FrameworkTestPlugin::useSourceResources();
    }

    // The running plug-in's bundle says it is this version.
    void setInstalledVersion(const QString &version)
    {
        // Each version gets its own folder, running-<version>/ plus the bundle name, so switching
        // versions in a loop never overwrites an earlier bundle; a repeated version finds its
        // Resources link already in place.
        const QString bundle = m_home.filePath(QStringLiteral("running-") + version
                                               + QLatin1String("/") + BundleName);
        writeFile(QDir(bundle).filePath(QStringLiteral("Info.plist")), infoPlist(version));
        QFile::link(TestSupport::sourcePath(QStringLiteral("resources")),
                    QDir(bundle).filePath(QStringLiteral("Resources")));
        zvbrSetPluginBundlePath(bundle);
        // The old plug-in is destroyed before the new one is made, so two never exist at once.
        plugin.reset();
        plugin = std::make_unique<TestPlugin>();
    }

    // The installed copy in the per-user plug-ins folder, as the host reads it.
    QString installInstalledBundle()
    {
        // Writes a 1.9 bundle with an extra file, only-in-1.9; its absence after an update proves
        // the folder was replaced whole rather than merged, and its presence after a failure
        // proves nothing was touched.
        const QString target = ZVKFPluginUpdater::installationPath(*plugin);
        writeFile(QDir(target).filePath(QStringLiteral("Info.plist")),
                  infoPlist(QStringLiteral("1.9")));
        writeFile(QDir(target).filePath(QStringLiteral("Vendamo.so")), "library 1.9");
        writeFile(QDir(target).filePath(QStringLiteral("only-in-1.9")), "old");
        return target;
    }

    QUrl address(const char *path) const
    {
        // Resolving an absolute path against the server's base replaces the whole path, so
        // "/update.json" lands at the server root.
        return server.baseUrl().resolved(QUrl(QString::fromLatin1(path)));
    }

    // A length announced for the archive (none: its own) and not met makes a download cut
    // short.
    void serveUpdate(const QString &version, const QByteArray &archive, int archiveStatus = 200,
                     qsizetype announcedLength = -1)
    {
        // The download address always ends in the same path whatever version is served;
        // serveUpdate("2.1", ...) still puts the 2.1 archive at /dl/Vendamo-2.0.tar.gz.
        server.route("/update.json",
                     CannedResponse::text(updateJSON(version, address("/dl/Vendamo-2.0.tar.gz")),
                                          "application/json"));
        CannedResponse download = CannedResponse::text(archive, "application/gzip", archiveStatus);
        // With the default of -1 the response keeps its own length; the cut-short case announces
        // whole.size() + 1000, so the body ends 1000 bytes early.
        if (announcedLength >= 0)
            download.headers.append({QByteArray("Content-Length"), QByteArray::number(announcedLength)});
        server.route("/dl/Vendamo-2.0.tar.gz", download);
    }

    // Runs the update check against the local server until every request has been answered.
    void checkForUpdates()
    {
        // Waits until the update JSON, any download and the upgrade check that follows have all
        // been answered; because this helper returns void, a failed ASSERT leaves only the helper,
        // and the test continues.
        updater->checkForUpdates(*plugin, address("/update.json"));
        ASSERT_TRUE(waitUntil([&] { return updater->runningRequestCount() == 0; }));
        UikitTest::runPostedEvents();
    }

    // What is left in the plug-ins folder besides the bundle (half-done installs).
    QStringList leftovers() const
    {
        // Hidden entries are listed too, so dot-named folders left by a half-done install still
        // count as leftovers.
        QDir folder(QFileInfo(ZVKFPluginUpdater::installationPath(*plugin)).absolutePath());
        QStringList names
            = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QString::fromLatin1(BundleName));
        return names;
    }

    // Declared first, so it is destroyed last, after the server and the plug-in have released
    // their files.
    QTemporaryDir m_home;
    QByteArray m_previousDataHome;
    std::unique_ptr<TestPlugin> plugin;
    LocalHttpServer server;
    // Shared because SetUp hands the same updater to ZVBRPlugin::setUpdater; TearDown takes it
    // back.
    std::shared_ptr<ZVKFPluginUpdater> updater = std::make_shared<ZVKFPluginUpdater>();
    int terminated = 0;
};

} // namespace

TEST(PluginUpdaterInformation, MalformedFilesAreRefused)
{
    // Each bad input is paired with a fragment that the returned reason must contain.
    const struct
    {
        const char *json;
        const char *why;
    } bad[] = {
        {"", "not JSON"},
        {"{\"latest-version\": \"2.0\",", "not JSON"},
        {"[\"2.0\"]", "not a JSON object"},
        {"{\"download-url\": \"https://x.example/v.tar.gz\"}", "\"latest-version\" is missing"},
        {"{\"latest-version\": 2, \"download-url\": \"https://x.example/v.tar.gz\"}",
         "\"latest-version\" is missing"},
        {"{\"latest-version\": \"2.0\"}", "\"download-url\" is missing"},
        {"{\"latest-version\": \"2.0\", \"download-url\": \"file:///etc/passwd\"}",
         "not an https address"},
        {"{\"latest-version\": \"2.0\", \"download-url\": \"http://x.example/v.tar.gz\"}",
         "not an https address"},
        {"{\"latest-version\": \"2.0\", \"download-url\": \"https://x.example/v.tar.gz\", "
         "\"changelogs\": [\"a\"]}",
         "\"changelogs\""},
        {"{\"latest-version\": \"2.0\", \"download-url\": \"https://x.example/v.tar.gz\", "
         "\"changelogs\": {\"default\": \"one line\"}}",
         "\"changelogs\""},
    };
    // A number in place of the version string is reported as missing, the same as an absent key;
    // file and plain http schemes are both refused.
    for (const auto &c : bad) {
        QString why;
        EXPECT_FALSE(ZVKFPluginUpdater::updateInformationFromJSON(c.json, &why).has_value())
            << c.json;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.why)))
            << c.json << " gave " << why.toStdString();
    }

    // A null reason pointer is accepted on success, and a file without "changelogs" still parses.
    const auto good = ZVKFPluginUpdater::updateInformationFromJSON(
        "{\"latest-version\": \"2.0\", \"download-url\": \"https://x.example/v.tar.gz\"}", nullptr);
    ASSERT_TRUE(good.has_value()) << "the change log may be left out";
    EXPECT_EQ(good->latestVersion, QStringLiteral("2.0"));
    EXPECT_EQ(good->downloadURL, QUrl(QStringLiteral("https://x.example/v.tar.gz")));

    QString why;
    // The upgrade parser has its own keys: "changes" under "localized" must be a list, and
    // "min-version-osx" given as a number is refused; the second case checks only that parsing
    // fails.
    EXPECT_FALSE(ZVKFPluginUpdater::upgradeInformationFromJSON(
                     "{\"latest-version\": \"2.0\", \"download-url\": \"https://x.example/\", "
                     "\"localized\": "
                     "{\"default\": {\"changes\": \"not a list\"}}}",
                     &why)
                     .has_value());
    EXPECT_TRUE(why.contains(QStringLiteral("localized")));
    EXPECT_FALSE(ZVKFPluginUpdater::upgradeInformationFromJSON(
                     "{\"latest-version\": \"2.0\", \"download-url\": \"https://x.example/\", "
                     "\"min-version-osx\": 12}",
                     &why)
                     .has_value());
}

TEST(PluginUpdaterInformation, TheChangeLogOfTheLocaleElseTheDefault)
{
    // Loads the source resources, so the alert texts are the shipped ones.
    FrameworkTestPlugin::useSourceResources();
    const auto information = ZVKFPluginUpdater::updateInformationFromJSON(
        updateJSON(QStringLiteral("2.0"), QUrl(QStringLiteral("https://x.example/v.tar.gz"))),
        nullptr);
    ASSERT_TRUE(information.has_value());
    const QString availability
        = QStringLiteral("A new version of Vendamo is ready to install. Would you like to "
                         "install it now?");
    // de_DE has no entry of its own, so the default list is used; xx_YY matches exactly and gets
    // only its own line. Each item is written as a bullet line ending in a newline.
    EXPECT_EQ(ZVKFPluginUpdater::updateAlertText(*information, QStringLiteral("de_DE")),
              availability
                  + QStringLiteral("\n\nWhat's new:\n\n• Faster totals\n• Stock by location\n"))
        << "a change log with only a default is shown for every locale";
    EXPECT_EQ(ZVKFPluginUpdater::updateAlertText(*information, QStringLiteral("xx_YY")),
              availability + QStringLiteral("\n\nWhat's new:\n\n• Only for xx\n"));
    ZVKFPluginUpdater::UpdateInformation bare = *information;
    bare.changelogs.clear();
    // With no change logs at all, the "What's new" section disappears rather than appearing empty.
    EXPECT_EQ(ZVKFPluginUpdater::updateAlertText(bare, QStringLiteral("de_DE")), availability);
}

TEST_F(PluginUpdater, ANewerVersionIsOfferedAndAnEqualOrOlderOneIsNot)
{
    // "1.10" against "1.9" is offered, so the comparison is not plain text order; "1.2b4" is not
    // offered over an installed "1.2".
    const struct
    {
        const char *installed;
        const char *latest;
        bool offered;
    } cases[] = {
        {"1.9", "1.10", true}, {"1.9", "2.0", true},    {"2.0", "2.0", false},
        {"2.1", "2.0", false}, {"1.2", "1.2b4", false},
    };
    for (const auto &c : cases) {
        // A new plug-in object per case, so upgradeURL has to be set again after it.
        setInstalledVersion(QString::fromLatin1(c.installed));
        plugin->upgradeURL = address("/upgrade.json");
        // Cleared per case, so the expected count of two requests covers this case alone.
        server.requests.clear();
        // The archive is empty because no case here downloads it: the offer is declined or never
        // made.
        serveUpdate(QString::fromLatin1(c.latest), QByteArray());
        ScriptedInteraction script;
        // Button 1 is the second button; only offered cases script an answer.
        if (c.offered)
            script.pressButton(1); // "Not Now"
        checkForUpdates();
        ASSERT_EQ(script.questions().size(), c.offered ? 1 : 0)
            << c.installed << " -> " << c.latest;
        if (c.offered) {
            const Interaction::Alert alert = script.questions().at(0).alert;
            EXPECT_EQ(alert.messageText,
                      QStringLiteral("Vendamo %1 is available").arg(QString::fromLatin1(c.latest)));
            EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("• Faster totals\n")));
            EXPECT_EQ(alert.buttons,
                      QStringList({QStringLiteral("Install Update"), QStringLiteral("Not Now")}));
        }
        // The update JSON first, then the upgrade JSON, whether an offer was made, declined or not
        // made.
        EXPECT_EQ(server.requests.size(), 2)
            << "the upgrade check runs after the update check, whatever came of it";
        EXPECT_EQ(server.requests.last().path(), QByteArray("/upgrade.json"));
        EXPECT_EQ(updater->progressDialog(), nullptr)
            << "declined or not offered: nothing is downloaded";
    }
}

TEST_F(PluginUpdater, MalformedOrMissingInformationOffersNothing)
{
    const struct
    {
        int status;
        const char *body;
        const char *logged;
    } cases[] = {
        {200, "<html>Not here</html>", "not JSON"},
        {200, "{\"latest-version\": \"9.0\"}", "\"download-url\" is missing"},
        {404, "{\"latest-version\": \"9.0\", \"download-url\": \"https://x.example/v.tar.gz\"}",
         "answered 404"},
        {500, "", "answered 500"},
    };
    for (const auto &c : cases) {
        // The route is replaced on each pass, so every case runs against the same fixture and
        // plug-in.
        server.route("/update.json", CannedResponse::text(c.body, "application/json", c.status));
        ScriptedInteraction script; // any alert fails the test
        TestSupport::CapturedLog log;
        checkForUpdates();
        EXPECT_TRUE(script.questions().isEmpty()) << c.body;
        // A non-200 status is logged as "answered <status>" even when the body would parse, as in
        // the 404 case.
        EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(QString::fromLatin1(c.logged)))
            << c.body << ": " << log.lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PluginUpdater, AnAcceptedUpdateReplacesTheInstalledBundleAndOffersARestart)
{
    const QString target = installInstalledBundle();
    serveUpdate(QStringLiteral("2.0"), bundleArchive(QStringLiteral("2.0")));
    FakeCommandRunner commands;
    // The fake runs tar for real, so the archive is truly unpacked, but only records the restart,
    // so the test process keeps running.
    commands.setPassThrough(true); // tar really runs; the restart never does
    ScriptedInteraction script;
    // The first answer installs; the second, given to the "is installed" question, asks for an
    // immediate restart.
    script.pressButton(0).pressButton(0); // install, then restart now
    checkForUpdates();

    ASSERT_EQ(script.questions().size(), 2);
    EXPECT_EQ(script.questions().at(1).alert.messageText,
              QStringLiteral("Vendamo 2.0 is installed"));
    EXPECT_EQ(readFile(QDir(target).filePath(QStringLiteral("Vendamo.so"))),
              QByteArray("library 2.0"));
    EXPECT_TRUE(readFile(QDir(target).filePath(QStringLiteral("Info.plist")))
                    .contains("<string>2.0</string>"));
    EXPECT_FALSE(QFile::exists(QDir(target).filePath(QStringLiteral("only-in-1.9"))))
        << "the new bundle replaces the old one whole";
    // An empty listing means no temporary unpacking or backup folder was left beside the bundle.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    ASSERT_NE(updater->progressDialog(), nullptr);
    EXPECT_EQ(updater->progressDialog()->message(), QStringLiteral("Restarting Daylite.."));
    EXPECT_EQ(updater->progressDialog()->progressIndicator()->value(), 100);
    ASSERT_FALSE(commands.commands().isEmpty());
    const FakeCommandRunner::Command restart = commands.commands().last();
    EXPECT_TRUE(restart.detached);
    EXPECT_EQ(restart.program, QStringLiteral("/bin/sh"));
    // The shell waits two seconds and then execs the host; the argument after the script becomes
    // $0 and any further ones $@, so the host starts again with its own path and arguments once
    // the old process has quit.
    EXPECT_EQ(restart.arguments.mid(0, 2),
              QStringList({QStringLiteral("-c"), QStringLiteral("sleep 2; exec \"$0\" \"$@\"")}));
    EXPECT_EQ(restart.arguments.value(2), QCoreApplication::applicationFilePath());
    // Counts exactly one termination request: the restart is scheduled detached and then the host
    // is asked to quit.
    EXPECT_EQ(terminated, 1) << "the host is asked to quit once the restart is scheduled";
    EXPECT_FALSE(updater->isInstalling());
}

TEST_F(PluginUpdater, AnUpdateWithoutAnEarlierCopyIsInstalledAndALaterRestartIsTheUsers)
{
    serveUpdate(QStringLiteral("2.0"), bundleArchive(QStringLiteral("2.0")));
    FakeCommandRunner commands;
    commands.setPassThrough(true);
    ScriptedInteraction script;
    script.pressButton(0).pressButton(1); // install, restart later
    checkForUpdates();

    // No copy was installed beforehand, so the installation path is read only now, after the
    // update has created it.
    const QString target = ZVKFPluginUpdater::installationPath(*plugin);
    EXPECT_EQ(readFile(QDir(target).filePath(QStringLiteral("Vendamo.so"))),
              QByteArray("library 2.0"));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(terminated, 0);
    // Only tar runs, which is not detached; a detached command would be the restart.
    for (const auto &command : commands.commands())
        EXPECT_FALSE(command.detached) << "nothing restarts";
    EXPECT_FALSE(updater->progressDialog()->isRunning()) << "the progress window closes";
}

TEST_F(PluginUpdater, AFailedDownloadOrABadArchiveLeavesTheInstalledBundleAlone)
{
    // Built before the cases, as both the cut-short body and the reference for its announced
    // length.
    const QByteArray whole = bundleArchive(QStringLiteral("2.0"));
    const struct
    {
        const char *name;
        int status;
        QByteArray archive;
        // Download failures record no command; the identifier case records one more than the
        // wrong-folder case before it is refused.
        int toolRuns; // tar runs before the failure
        const char *message;
        qsizetype announcedLength = -1;
    } cases[] = {
        {"not found", 404, "gone", 0, "The update could not be downloaded."},
        {"server error", 500, QByteArray(), 0, "The update could not be downloaded."},
        // The server said there was more than came: what came is not the update, however
        // whole it may look.
        {"cut short", 200, whole, 0, "The update could not be downloaded.", whole.size() + 1000},
        {"not an archive", 200, "this is no gzip", 1, "The downloaded update is damaged"},
        {"another bundle", 200,
         bundleArchive(QStringLiteral("2.0"), QStringLiteral("Other.daylite-plugin")), 1,
         "The downloaded update is damaged"},
        {"another plug-in under our name", 200,
         bundleArchive(QStringLiteral("2.0"), QString::fromLatin1(BundleName),
                       QStringLiteral("com.example.other")),
         2, "The downloaded update is damaged"},
    };
    for (const auto &c : cases) {
        // Rewrites the 1.9 copy on each pass, including only-in-1.9, so every case starts from the
        // same installed bundle.
        const QString target = installInstalledBundle();
        serveUpdate(QStringLiteral("2.0"), c.archive, c.status, c.announcedLength);
        FakeCommandRunner commands;
        commands.setPassThrough(true);
        ScriptedInteraction script;
        // Only one answer is scripted because a failed install never asks about a restart.
        script.pressButton(0); // install; no restart is offered
        checkForUpdates();

        EXPECT_EQ(readFile(QDir(target).filePath(QStringLiteral("Vendamo.so"))),
                  QByteArray("library 1.9"))
            << c.name;
        EXPECT_TRUE(QFile::exists(QDir(target).filePath(QStringLiteral("only-in-1.9")))) << c.name;
        EXPECT_TRUE(leftovers().isEmpty())
            << c.name << ": " << leftovers().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(commands.commands().size(), c.toolRuns) << c.name;
        EXPECT_EQ(terminated, 0);
        // After a failure the window stays open in a failed state: the close button is shown, the
        // progress bar is hidden and no install is running.
        ASSERT_NE(updater->progressDialog(), nullptr);
        EXPECT_TRUE(updater->progressDialog()->hasFailed()) << c.name;
        EXPECT_TRUE(updater->progressDialog()->message().startsWith(QString::fromLatin1(c.message)))
            << c.name << ": " << updater->progressDialog()->message().toStdString();
        EXPECT_TRUE(updater->progressDialog()->closeButton()->isVisible())
            << "the window can be closed";
        EXPECT_TRUE(updater->progressDialog()->progressIndicator()->isHidden());
        EXPECT_FALSE(updater->isInstalling());
        // Only the 404 case saves a screenshot, so the image is written once.
        if (c.status == 404)
            TestSupport::saveScreenshot(
                updater->progressDialog()->window(),
                QStringLiteral("ZVKFUpdateProgressDialogController-failed"));
        // Closing the window here leaves the next case with a progress dialog that is not running.
        updater->progressDialog()->closeButton()->click();
        EXPECT_FALSE(updater->progressDialog()->isRunning());
    }
}

TEST_F(PluginUpdater, TheUpgradeReminderHonoursTheSkipListAndTheMinimumVersions)
{
    // A minimum equal to the running system's version counts as met, so the first offer is shown.
    const QString osVersion = plugin->currentOSXVersion();
    auto serveUpgrade = [&](const QString &latest, const QString &minOS) {
        // The JSON is left without its closing brace so min-version-osx can be appended; the brace
        // is added when the route is set.
        QString json = QStringLiteral(
            "{\"latest-version\": \"%1\", \"download-url\": \"https://example.com/vendamo\", "
            "\"localized\": {\"default\": {\"info\": \"Big release.\", "
            "\"changes\": [\"Stocktakes\"], \"confirmationString\": \"I have a backup\"}}");
        json = json.arg(latest);
        if (!minOS.isEmpty())
            json += QStringLiteral(", \"min-version-osx\": \"%1\"").arg(minOS);
        server.route("/upgrade.json",
                     CannedResponse::text((json + QLatin1Char('}')).toUtf8(), "application/json"));
    };
    // Returns a reminder only while it is running, so a dialog left over from an earlier check and
    // already closed reads as none.
    auto check = [&] {
        updater->checkForUpgrades(*plugin, address("/upgrade.json"));
        EXPECT_TRUE(waitUntil([&] { return updater->runningRequestCount() == 0; }));
        UikitTest::runPostedEvents();
        auto reminder = updater->reminderDialog();
        return reminder && reminder->isRunning() ? reminder : nullptr;
    };

    serveUpgrade(QStringLiteral("2.0"), osVersion);
    auto reminder = check();
    ASSERT_NE(reminder, nullptr) << "a newer version for this system is shown";
    EXPECT_EQ(reminder->titleLabel()->text(), QStringLiteral("Vendamo 2.0 is available"));
    // Skipping puts 2.0 on the plug-in's skip list, and the next check with the same JSON shows
    // nothing.
    reminder->skipUpgradeButton()->click();
    UikitTest::runPostedEvents();
    EXPECT_TRUE(plugin->isVersionOnUpgradeSkipList(QStringLiteral("2.0")));
    EXPECT_EQ(check(), nullptr) << "a skipped version is not shown again";

    // A minimum of 999 is above the running system's version, so 2.1 is withheld here even though
    // it is newer than the skipped 2.0.
    serveUpgrade(QStringLiteral("2.1"), QStringLiteral("999"));
    EXPECT_EQ(check(), nullptr) << "a system below the minimum gets no reminder";

    serveUpgrade(QStringLiteral("2.1"), QString());
    reminder = check();
    ASSERT_NE(reminder, nullptr) << "a higher version than the skipped one is shown";
    ScriptedInteraction script;
    // Download stays disabled until the confirmation box is ticked, so it is ticked before the
    // click.
    reminder->confirmationCheckbox()->setChecked(true);
    reminder->downloadUpgradeButton()->click();
    UikitTest::runPostedEvents();
    // The download address is opened through the interaction, which records it instead of
    // launching a browser; downloading does not add 2.1 to the skip list.
    EXPECT_EQ(script.openedUrls(),
              QList<QUrl> {QUrl(QStringLiteral("https://example.com/vendamo"))});
    EXPECT_FALSE(plugin->isVersionOnUpgradeSkipList(QStringLiteral("2.1")));
}

TEST(UpgradeReminderDialog, TextsAndTheConfirmation)
{
    FrameworkTestPlugin::useSourceResources();
    const QVariantMap data {
        {QStringLiteral("latest-version"), QStringLiteral("3.0")},
        {QStringLiteral("download-url"), QStringLiteral("https://example.com/vendamo")},
        {QStringLiteral("localized"),
         QVariantMap {
             {QStringLiteral("default"),
              QVariantMap {
                  {QStringLiteral("info"), QStringLiteral("Version 3 needs a new licence.")},
                  {QStringLiteral("changes"),
                   QVariantList {QStringLiteral("Stocktakes by location"),
                                 QStringLiteral("Faster document lists")}},
                  {QStringLiteral("confirmationString"),
                   QStringLiteral("I have read the upgrade notes and made a backup")}}},
             {QStringLiteral("de"),
              QVariantMap {{QStringLiteral("confirmationString"), QStringLiteral("Gelesen")}}}}},
    };
    // The "de" entry holds only a confirmation string, and that string wins; "fr" has no entry, so
    // "info" comes from the default.
    EXPECT_EQ(ZVBRUpgradeReminderDialogController::textsForLanguage(data, QStringLiteral("de"))
                  .value(QStringLiteral("confirmationString")),
              QStringLiteral("Gelesen"));
    EXPECT_EQ(ZVBRUpgradeReminderDialogController::textsForLanguage(data, QStringLiteral("fr"))
                  .value(QStringLiteral("info")),
              QStringLiteral("Version 3 needs a new licence."));

    auto dialog = std::make_shared<ZVBRUpgradeReminderDialogController>(data);
    const QVariantMap english
        = ZVBRUpgradeReminderDialogController::textsForLanguage(data, QStringLiteral("en"));
    // The message is the fixed sentence, then the localized info, then the change list headed with
    // the latest version, one bullet line per change.
    EXPECT_EQ(
        ZVBRUpgradeReminderDialogController::messageText(data, english),
        QStringLiteral(
            "A new version of Vendamo is available.\n\nVersion 3 needs a new licence.\n\n"
            "What's new in version 3.0:\n\n• Stocktakes by location\n• Faster document lists\n"));
    EXPECT_EQ(dialog->checkboxTitleLabel()->text(),
              QStringLiteral("I have read the upgrade notes and made a backup"));
    EXPECT_EQ(dialog->skipUpgradeButton()->text(), QStringLiteral("Skip This Version"));
    EXPECT_EQ(dialog->notNowButton()->text(), QStringLiteral("Not Now"));
    EXPECT_EQ(dialog->downloadUpgradeButton()->text(), QStringLiteral("Download"));
    EXPECT_FALSE(dialog->downloadUpgradeButton()->isEnabled()) << "not before the confirmation";
    dialog->window()->show();
    // The window is shown first so the mouse click reaches the label; clicking the label ticks the
    // box and enables Download.
    QTest::mouseClick(dialog->checkboxTitleLabel(), Qt::LeftButton);
    EXPECT_TRUE(dialog->confirmationCheckbox()->isChecked()) << "the title ticks the box";
    EXPECT_TRUE(dialog->downloadUpgradeButton()->isEnabled());
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRUpgradeReminderDialogController"));
    // Unticking disables Download again, so the button tracks the box both ways.
    dialog->confirmationCheckbox()->setChecked(false);
    EXPECT_FALSE(dialog->downloadUpgradeButton()->isEnabled());

    qint64 result = -1;
    // With a null parent window, "Not Now" finishes the sheet with a result of 0.
    dialog->runSheetInWindow(nullptr, [&](qint64 r) { result = r; });
    dialog->notNowButton()->click();
    UikitTest::runPostedEvents();
    EXPECT_EQ(result, 0);
}

TEST(UpdateProgressDialog, BusyUntilAPercentage)
{
    FrameworkTestPlugin::useSourceResources();
    auto dialog = std::make_shared<ZVKFUpdateProgressDialogController>();
    // A maximum of 0 gives QProgressBar its busy display; the close button stays hidden until a
    // failure.
    EXPECT_EQ(dialog->progressIndicator()->maximum(), 0) << "busy";
    EXPECT_TRUE(dialog->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog->closeButton()->isHidden());
    dialog->setMessage(QString::fromLatin1(ZVKFPluginUpdater::UnpackingMessage));
    // Setting a percentage switches the bar to a 0..100 range, so 40 shows as 40 of 100.
    dialog->setProgressPercentage(40);
    EXPECT_EQ(dialog->progressIndicator()->maximum(), 100);
    EXPECT_EQ(dialog->progressIndicator()->value(), 40);
    EXPECT_EQ(dialog->messageTextField()->text(), QStringLiteral("Unpacking update..."));
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVKFUpdateProgressDialogController"));
    // Values above 100 are clamped: 250 shows as 100.
    dialog->setProgressPercentage(250);
    EXPECT_EQ(dialog->progressIndicator()->value(), 100);
}

// A self-update that fails tells the user why, from the real answer of a local server or the
// real write: the network's reason, the status that came instead of the update, or the disk.
TEST_F(PluginUpdater, AFailedSelfUpdateTellsWhy)
{
    // Each case's message starts with one of these two sentences: download failures start with the
    // first, unpack failures with the second.
    const QString downloadFailed = QStringLiteral("The update could not be downloaded.");
    const QString installFailed = QStringLiteral("The update could not be installed.");
    // An archive that is small to download and large to unpack: a megabyte of zeros.
    QByteArray roomy;
    {
        QTemporaryDir work;
        const QString bundle = QDir(work.path()).filePath(QString::fromLatin1(BundleName));
        writeFile(QDir(bundle).filePath(QStringLiteral("Info.plist")),
                  infoPlist(QStringLiteral("2.0")));
        // A megabyte of zeros compresses to well under 64 KiB, so the download fits the 128 KiB
        // limit below while writing the unpacked library exceeds it.
        writeFile(QDir(bundle).filePath(QStringLiteral("Vendamo.so")), QByteArray(1 << 20, '\0'));
        const QString archive = QDir(work.path()).filePath(QStringLiteral("out.tar.gz"));
        ASSERT_TRUE(CommandRunner::system()
                        .run(QStringLiteral("tar"),
                             {QStringLiteral("-czf"), archive, QStringLiteral("-C"), work.path(),
                              QString::fromLatin1(BundleName)})
                        .ok());
        roomy = readFile(archive);
        ASSERT_LT(roomy.size(), 64 * 1024);
    }
    const QByteArray whole = bundleArchive(QStringLiteral("2.0"));
    // The download path redirects to itself, so the client follows the same redirect until it
    // gives up.
    CannedResponse loop = CannedResponse::text("", "text/plain", 302);
    loop.headers.append({QByteArray("Location"), QByteArray("/dl/Vendamo-2.0.tar.gz")});
    CannedResponse brokenOff = CannedResponse::text(whole, "application/gzip");
    // Only ten bytes of the body are sent; the rest is held until resetHeld drops the connection.
    brokenOff.partialBytes = 10;
    const struct
    {
        const char *name;
        bool refused;
        CannedResponse answer;
        // A byte count held by FileSizeLimit for the duration of the block; "no room for the
        // download" serves about 20000 bytes more than whole against a limit of 10000, so writing
        // the download fails.
        rlim_t fileSizeLimit; // 0: none
        QString failure;
        const char *reason;
    } cases[] = {
        {"refused", true, CannedResponse::text(whole), 0, downloadFailed, "Connection refused"},
        {"204", false, CannedResponse::text("", "text/plain", 204), 0, downloadFailed,
         "The server answered with status 204 instead of the update."},
        {"404", false, CannedResponse::text("gone", "text/plain", 404), 0, downloadFailed,
         "The server answered with status 404 instead of the update."},
        {"redirect loop", false, loop, 0, downloadFailed, "Too many HTTP redirects"},
        {"reset midway", false, brokenOff, 0, downloadFailed, "Connection closed"},
        {"no room for the download", false, CannedResponse::text(whole + QByteArray(20000, 'x')),
         10000, downloadFailed, "File too large"},
        // The archive came whole; only unpacking it found no room. It is not damaged.
        {"no room to unpack", false, CannedResponse::text(roomy, "application/gzip"), 128 * 1024,
         installFailed, "Vendamo.so"},
    };
    for (const auto &c : cases) {
        const QString target = installInstalledBundle();
        // The refused case downloads from an address that refuses connections, so the request
        // fails before the server sees it.
        const QUrl download
            = c.refused ? TestSupport::refusingURL() : address("/dl/Vendamo-2.0.tar.gz");
        server.route(
            "/update.json",
            CannedResponse::text(updateJSON(QStringLiteral("2.0"), download), "application/json"));
        server.route("/dl/Vendamo-2.0.tar.gz", c.answer);
        // Cleared so that two requests in the wait below means this case's update JSON followed by
        // its download.
        server.requests.clear();
        FakeCommandRunner commands;
        commands.setPassThrough(true);
        ScriptedInteraction script;
        script.pressButton(0); // install
        {
            // The limit lives only inside this block, so it is lifted before the checks read files
            // and before the next case.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit = std::make_unique<FileSizeLimit>(c.fileSizeLimit);
            updater->checkForUpdates(*plugin, address("/update.json"));
            // Only brokenOff sets partialBytes; for it the test waits until the download has
            // started before cutting the connection.
            if (c.answer.partialBytes >= 0) {
                ASSERT_TRUE(waitUntil([&] {
                    return server.requests.size() == 2
                        && server.requests.last().path() == QByteArray("/dl/Vendamo-2.0.tar.gz");
                })) << c.name;
                // The headers and a few bytes have gone out; the rest never comes.
                server.resetHeld();
            }
            ASSERT_TRUE(waitUntil([&] { return updater->runningRequestCount() == 0; })) << c.name;
            UikitTest::runPostedEvents();
        }

        EXPECT_EQ(readFile(QDir(target).filePath(QStringLiteral("Vendamo.so"))),
                  QByteArray("library 1.9"))
            << c.name;
        // No case, whether it fails while downloading or while unpacking, may leave files beside
        // the bundle.
        EXPECT_TRUE(leftovers().isEmpty())
            << c.name << ": " << leftovers().join(QLatin1Char(' ')).toStdString();
        ASSERT_NE(updater->progressDialog(), nullptr) << c.name;
        const QString message = updater->progressDialog()->message();
        EXPECT_TRUE(updater->progressDialog()->hasFailed()) << c.name;
        EXPECT_TRUE(message.startsWith(c.failure)) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason)))
            << c.name << ": " << message.toStdString();
        // The screenshot is saved only for the redirect case, so it is written once.
        if (QLatin1String(c.name) == QLatin1String("redirect loop"))
            TestSupport::saveScreenshot(
                updater->progressDialog()->window(),
                QStringLiteral("ZVKFUpdateProgressDialogController-failed-why"));
        // Closes the failed window so the next case starts without a running dialog.
        updater->progressDialog()->closeButton()->click();
    }
}

namespace {
// Answers as scripted; while one alert (the first unless told) is open, something else
// happens (as a timer firing in the alert's own event loop).
class InteractionWithAWait : public ScriptedInteraction
{
public:
    // Runs once, on the alert whose index equals alertIndex, before that alert is answered, as a
    // timer firing inside the alert's own event loop would.
    std::function<void()> whileAnAlertIsOpen;
    qsizetype alertIndex = 0;
    AlertAnswer runAlert(const Alert &alert) override
    {
        // questions() has not yet recorded the current alert, so its size equals the current
        // alert's index; std::exchange empties the callback before calling it, so an alert raised
        // from inside the callback cannot run it again.
        if (whileAnAlertIsOpen && questions().size() == alertIndex)
            std::exchange(whileAnAlertIsOpen, {})();
        return ScriptedInteraction::runAlert(alert);
    }
};
} // namespace

// The 12-hour check may come round while the offer of the last one is still open: the user
// gets one offer, never a second one on top that could start a second self-update.
TEST_F(PluginUpdater, ACheckWhileAnOfferIsOpenOffersNothingMore)
{
    installInstalledBundle();
    serveUpdate(QStringLiteral("2.0"), bundleArchive(QStringLiteral("2.0")));
    InteractionWithAWait script;
    // The second check runs and finishes while the first offer is still open; it must raise no
    // alert of its own.
    script.whileAnAlertIsOpen = [&] {
        updater->checkForUpdates(*plugin, address("/update.json"));
        ASSERT_TRUE(waitUntil([&] { return updater->runningRequestCount() == 0; }));
    };
    script.pressButton(1); // "Not Now"
    checkForUpdates();

    ASSERT_EQ(script.questions().size(), 1) << "one offer";
    EXPECT_EQ(script.questions().at(0).alert.messageText, QStringLiteral("Vendamo 2.0 is available"));
    // The offer was declined with "Not Now", so no progress dialog was ever made.
    EXPECT_EQ(updater->progressDialog(), nullptr) << "nothing is downloaded";

    // Once it is answered, the next check offers again.
    ScriptedInteraction next;
    // Once the first offer is answered, a new check offers again; one answer is scripted for it.
    next.pressButton(1);
    checkForUpdates();
    EXPECT_EQ(next.questions().size(), 1);
}

// An update installed and waiting for the restart is not offered again, neither by a check
// that comes round while the restart is being asked nor by one after "Later"; a newer one is.
TEST_F(PluginUpdater, AnUpdateWaitingForTheRestartIsNotOfferedAgain)
{
    installInstalledBundle();
    serveUpdate(QStringLiteral("2.0"), bundleArchive(QStringLiteral("2.0")));
    FakeCommandRunner commands;
    commands.setPassThrough(true);
    {
        InteractionWithAWait script;
        script.pressButton(0); // install
        script.pressButton(1); // restart later
        // The callback runs while the restart question, the second alert, is open.
        script.alertIndex = 1; // the restart question
        script.whileAnAlertIsOpen = [&] {
            updater->checkForUpdates(*plugin, address("/update.json"));
            ASSERT_TRUE(waitUntil([&] { return updater->runningRequestCount() == 0; }));
        };
        checkForUpdates();
        ASSERT_EQ(script.questions().size(), 2);
        EXPECT_EQ(script.questions().at(1).alert.messageText,
                  QStringLiteral("Vendamo 2.0 is installed"));
    }
    {
        // With no answers scripted, the check after "Later" must raise no alert for the 2.0
        // already installed.
        ScriptedInteraction afterLater; // any alert fails the test
        checkForUpdates();
        EXPECT_TRUE(afterLater.questions().isEmpty()) << "2.0 is installed already";

        // Nor does the upgrade reminder send the user to download it.
        server.route("/upgrade.json",
                     CannedResponse::text("{\"latest-version\": \"2.0\", "
                                          "\"download-url\": \"https://example.com/vendamo\"}",
                                          "application/json"));
        // The upgrade JSON names the same 2.0, and no reminder may send the user to download it.
        updater->checkForUpgrades(*plugin, address("/upgrade.json"));
        ASSERT_TRUE(waitUntil([&] { return updater->runningRequestCount() == 0; }));
        UikitTest::runPostedEvents();
        EXPECT_FALSE(updater->reminderDialog() && updater->reminderDialog()->isRunning())
            << "2.0 is installed already";
    }
    {
        // Replaces both routes with a 2.1 archive; a version newer than the installed, waiting one
        // is offered again.
        serveUpdate(QStringLiteral("2.1"), bundleArchive(QStringLiteral("2.1")));
        ScriptedInteraction newer;
        newer.pressButton(1); // "Not Now"
        checkForUpdates();
        ASSERT_EQ(newer.questions().size(), 1);
        EXPECT_EQ(newer.questions().at(0).alert.messageText,
                  QStringLiteral("Vendamo 2.1 is available"));
    }
}
