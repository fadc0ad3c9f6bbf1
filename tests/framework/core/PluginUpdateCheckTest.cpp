/*
 * Tests of the plug-in's version comparison, its update schedule and its upgrade skip list. SetUp
 * installs a recording updater as the ZVBRPlugin updater and TearDown removes it, so each check a
 * plug-in runs shows up as an address appended to the recorder's lists. A plug-in subclass returns
 * whatever update and upgrade addresses the test assigns, which lets one test drive the
 * no-address, update-address and upgrade-only branches in turn. The skip-list test reads its
 * result back through QSettings, which SetUp points at a temporary folder and empties before every
 * test.
 */
#include "FrameworkTestPlugin.h"

#include "Bundle.h"
#include "SettingsFile.h"
#include "ZVBRPluginUpdater.h"
#include "ZVBRTimer.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records what the plug-in asks of its updater.
class RecordingUpdater : public ZVBRPluginUpdater
{
public:
    // Only the address is recorded and the plug-in argument is ignored, so tests tell calls apart
    // by count and order alone.
    void checkForUpdates(ZVBRPlugin &, const QUrl &url) override { updateURLs.append(url); }
    void checkForUpgrades(ZVBRPlugin &, const QUrl &url) override { upgradeURLs.append(url); }
    QList<QUrl> updateURLs;
    QList<QUrl> upgradeURLs;
};

class AddressedPlugin : public FrameworkTestPlugin
{
public:
    // Both addresses start as default, empty QUrls, which is the no-address case the first fixture
    // test relies on.
    QUrl urlForUpdateInformation() const override { return updateURL; }
    QUrl urlForUpgradeInformation() const override { return upgradeURL; }
    QUrl updateURL;
    QUrl upgradeURL;
};

class PluginUpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkTestPlugin::useSourceResources();
        // The skip list lives in the program's per-user settings: a folder of the run.
        static QTemporaryDir settingsFolder;
        // This must come before the clear below, so that clearing empties the temporary store and
        // not the real per-user settings.
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, settingsFolder.path());
        // The static folder is shared by every test in the run, so a skip list left by an earlier
        // test has to be removed here.
        QSettings().clear();
        updater = std::make_shared<RecordingUpdater>();
        // Installed for each test; a plug-in built afterwards hands its checks to this recorder.
        ZVBRPlugin::setUpdater(updater);
    }
    // Clears the global updater so that no later test reports to the recorder of a finished test.
    void TearDown() override { ZVBRPlugin::setUpdater(nullptr); }

    std::shared_ptr<RecordingUpdater> updater;
};

} // namespace

TEST(ZVBRPluginVersions, CompareByTheVersionRule)
{
    // Each row gives the expected result of both comparisons of version against other. A pair that
    // is not higher but is higher-or-equal is one the rule counts as equal, for example 1.1000
    // against 2, 1.2a1 against 1.2b1, and the empty string against 0.
    const struct
    {
        const char *version;
        const char *other;
        bool higher;
        bool higherOrEqual;
    } cases[] = {
        {"1.10", "1.9", true, true}, // components are numbers, not text
        {"2.10", "2.9", true, true},
        {"1.9", "1.10", false, false},
        {"1.2", "1.2", false, true},
        {"1.2.0", "1.2", false, true}, // a trailing zero adds nothing
        {"1.2b4", "1.2", false, false}, // a pre-release is below its release
        {"1.2", "1.2b4", true, true},
        {"1.2b3", "1.1", true, true},
        {"1.2b3", "1.2b2", true, true},
        {"1.2a1", "1.2b1", false, true}, // the letter itself does not count
        {"1.1000", "2", false, true}, // a component of 1000 carries over
        {"2", "1.999", true, true},
        {"x.1", "0.1", false, true}, // a component that is no number counts as 0
        {"", "0", false, true},
        {"0.0.1", "", true, true},
    };
    for (const auto &c : cases) {
        const QString version = QString::fromLatin1(c.version);
        const QString other = QString::fromLatin1(c.other);
        EXPECT_EQ(ZVBRPlugin::versionStringIsHigherThan(version, other), c.higher)
            << c.version << " > " << c.other;
        EXPECT_EQ(ZVBRPlugin::versionStringIsHigherThanOrEqualTo(version, other), c.higherOrEqual)
            << c.version << " >= " << c.other;
    }
}

TEST_F(PluginUpdateCheck, WithoutAnAddressNothingIsFetchedAndTheNextCheckIsIn12Hours)
{
    AddressedPlugin plugin;
    plugin.checkForUpdates();
    EXPECT_TRUE(updater->updateURLs.isEmpty());
    EXPECT_TRUE(updater->upgradeURLs.isEmpty()) << "no upgrade address either";
    ASSERT_NE(plugin.updateTimer(), nullptr);
    EXPECT_TRUE(plugin.updateTimer()->isValid());
    EXPECT_FALSE(plugin.updateTimer()->repeats());
    // 43200 seconds is 12 hours, and the interval is compared in milliseconds. Because the timer
    // does not repeat, each check must schedule the next one.
    EXPECT_EQ(plugin.updateTimer()->interval(), 43200 * 1000);
}

TEST_F(PluginUpdateCheck, TheUpdaterGetsTheAddressesAndTheTimerChecksAgain)
{
    AddressedPlugin plugin;
    plugin.updateURL = QUrl(QStringLiteral("https://updates.example.com/vendamo/update.json"));
    plugin.checkForUpdates();
    // Exactly one fetch is expected: the update address is set, so the updater gets it and the
    // upgrade address is not used yet.
    ASSERT_EQ(updater->updateURLs.size(), 1);
    EXPECT_EQ(updater->updateURLs.at(0), plugin.updateURL);
    EXPECT_TRUE(updater->upgradeURLs.isEmpty())
        << "the updater runs the upgrade check when it is done";

    // Held here: the check it fires replaces it, and the plugin lets go of it.
    const std::shared_ptr<ZVBRTimer> first = plugin.updateTimer()->shared_from_this();
    first->fire();
    // Firing the timer runs a new check, which fetches the same address a second time.
    EXPECT_EQ(updater->updateURLs.size(), 2) << "12 hours later the file is fetched again";
    EXPECT_FALSE(first->isValid());
    ASSERT_NE(plugin.updateTimer(), nullptr);
    EXPECT_TRUE(plugin.updateTimer()->isValid()) << "every check schedules the next";

    // Clearing the update address while setting an upgrade address sends the next check straight
    // to the upgrade branch.
    plugin.updateURL = QUrl();
    plugin.upgradeURL = QUrl(QStringLiteral("https://updates.example.com/vendamo/upgrade.json"));
    plugin.checkForUpdates();
    // The count stays at two, because a check without an update address adds nothing to the update
    // list.
    EXPECT_EQ(updater->updateURLs.size(), 2);
    EXPECT_EQ(updater->upgradeURLs, QList<QUrl> {plugin.upgradeURL})
        << "no update address: the upgrade check at once";
}

TEST_F(PluginUpdateCheck, TheLaunchStepStartsTheCheck)
{
    AddressedPlugin plugin;
    plugin.updateURL = QUrl(QStringLiteral("https://updates.example.com/vendamo/update.json"));
    // The launch hook alone, with no direct checkForUpdates call, must fetch once and leave a
    // timer pending.
    plugin.dayliteHasFinishedLaunching();
    EXPECT_EQ(updater->updateURLs.size(), 1);
    EXPECT_NE(plugin.updateTimer(), nullptr);
}

TEST_F(PluginUpdateCheck, TheSkipListKeepsVersionsUnderTheBundlesKey)
{
    AddressedPlugin plugin;
    EXPECT_EQ(plugin.upgradeSkipListUserDefaultsKey(),
              QStringLiteral("ZVKFPluginVersionSkipList.%@") + plugin.bundle()->bundleIdentifier());
    // The settings are empty after SetUp, so nothing is skipped before the first add.
    EXPECT_FALSE(plugin.isVersionOnUpgradeSkipList(QStringLiteral("2.0")));
    plugin.addVersionToUpgradeSkipList(QStringLiteral("2.0"));
    plugin.addVersionToUpgradeSkipList(QStringLiteral("2.1b1"));
    EXPECT_TRUE(plugin.isVersionOnUpgradeSkipList(QStringLiteral("2.0")));
    EXPECT_TRUE(plugin.isVersionOnUpgradeSkipList(QStringLiteral("2.1b1")));
    // Matching is by exact string: 2.1 is not covered by 2.1b1.
    EXPECT_FALSE(plugin.isVersionOnUpgradeSkipList(QStringLiteral("2.1")));
    // The versions are stored as a string list under that key, in the order they were added.
    EXPECT_EQ(QSettings().value(plugin.upgradeSkipListUserDefaultsKey()).toStringList(),
              QStringList({QStringLiteral("2.0"), QStringLiteral("2.1b1")}));
}
