#include "FrameworkTestPlugin.h"

#include "Bundle.h"
#include "NSString+ZVKF.h"
#include "QtInteraction.h"
#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "ZVBRFeature.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(ZVBRPlugin, MajorVersionAndOsVersionPatterns)
{
    const struct
    {
        const char *text;
        qint64 major;
    } majors[] = {{"6.2.1", 6}, {"10", 10}, {"", 0}, {"beta", 0}, {" 7 .1", 7}};
    for (const auto &c : majors)
        EXPECT_EQ(ZVBRPlugin::majorVersionFromShortVersionString(QString::fromLatin1(c.text)), c.major) << c.text;

    const struct
    {
        const char *text;
        const char *version;
    } systems[] = {
        {"Version 10.15.7 (Build 19H2)", "10.15.7"},
        {"6.1.0-18-amd64", "6.1.0"},
        {"VERSION=\"22.04.3 LTS (Jammy Jellyfish)\"", "22.04.3"},
        {"VERSION_ID=\"12\"", ""},
        {"release 5.10", "5.10"},
    };
    for (const auto &c : systems)
        EXPECT_EQ(ZVBRPlugin::dottedVersionInString(QString::fromLatin1(c.text)).toStdString(), c.version) << c.text;
    EXPECT_FALSE(ZVBRPlugin::getCurrentOSXVersion().isEmpty()) << "a Linux machine has a dotted kernel release";
}

TEST(ZVBRPlugin, VersionNumbersCompareByTheVersionRule)
{
    EXPECT_TRUE(zvbrVersionNumberIsGreaterThan(QStringLiteral("2.10"), QStringLiteral("2.9")));
    EXPECT_TRUE(zvbrVersionNumberIsGreaterThan(QStringLiteral("1.2"), QStringLiteral("1.2b3")));
    EXPECT_TRUE(zvbrVersionNumberIsGreaterThan(QStringLiteral("1.2b3"), QStringLiteral("1.1")));
    EXPECT_DOUBLE_EQ(zvbrVersionNumberFloat(QStringLiteral("1.2a1")), zvbrVersionNumberFloat(QStringLiteral("1.2b1")));
    EXPECT_DOUBLE_EQ(zvbrVersionNumberFloat(QStringLiteral("1.1000")), zvbrVersionNumberFloat(QStringLiteral("2")));
    EXPECT_DOUBLE_EQ(zvbrVersionNumberFloat(QString()), 0);
}

TEST(ZVBRPlugin, SharedPluginAndFixedAnswers)
{
    FrameworkTestPlugin::useSourceResources();
    {
        FrameworkTestPlugin plugin;
        EXPECT_EQ(ZVBRPlugin::sharedPlugin(), &plugin);
        EXPECT_EQ(plugin.displayName(), QStringLiteral("Vendamo"));
        EXPECT_TRUE(plugin.reportSearchFolderURLs().isEmpty()) << "the base has no report folders";
        EXPECT_FALSE(plugin.languageCode().isEmpty());
        EXPECT_EQ(plugin.localizeString(QStringLiteral("No such key")), QStringLiteral("No such key"));
        EXPECT_EQ(plugin.localizeString(QStringLiteral("Quit Daylite")), QStringLiteral("Quit Vendamo"));
        EXPECT_TRUE(ZVBRFeature::existsFeatureWithID(QStringLiteral("Zenvika_developers")))
            << "the framework feature file is registered at start-up";
    }
    EXPECT_EQ(ZVBRPlugin::sharedPlugin(), nullptr);
}

TEST(ZVBRPlugin, ErrorHandlersLogOnceAndShowAnAlertTitledWithTheProduct)
{
    FrameworkTestPlugin::useSourceResources();
    FrameworkTestPlugin plugin;
    ScriptedInteraction script;
    TestSupport::CapturedLog log;

    EXPECT_FALSE(plugin.checkError(std::nullopt));
    EXPECT_TRUE(script.questions().isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());

    script.acknowledge().acknowledge().acknowledge().acknowledge();
    plugin.handleException(QStringLiteral("X"), QStringLiteral("Y"));
    plugin.handleError(QStringLiteral("The disk is full."));
    EXPECT_TRUE(plugin.checkError(QStringLiteral("Second failure")));
    plugin.reportErrorWithLocalizableMessage(QStringLiteral("Quit Daylite"));

    const auto alerts = script.alerts();
    ASSERT_EQ(alerts.size(), 4);
    for (const auto &q : alerts) {
        EXPECT_EQ(q.alert.messageText, QStringLiteral("Vendamo"));
        EXPECT_EQ(q.alert.buttons, QStringList{QStringLiteral("OK")});
    }
    EXPECT_EQ(alerts[0].alert.informativeText, QStringLiteral("X\n\nY"));
    EXPECT_EQ(alerts[1].alert.informativeText, QStringLiteral("The disk is full."));
    EXPECT_EQ(alerts[3].alert.informativeText, QStringLiteral("Quit Vendamo")) << "the message key is localised";

    ASSERT_EQ(log.lines.size(), 4);
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("<Vendamo ZVBRPlugin.cpp:(")));
    EXPECT_TRUE(log.lines[0].endsWith(QStringLiteral("> Unhandled exception: X: Y")));
    EXPECT_TRUE(log.lines[1].endsWith(QStringLiteral("> Unhandled error: The disk is full.")));
    EXPECT_TRUE(log.lines[3].endsWith(QStringLiteral("> Error: Quit Vendamo")));
}

TEST(ZVBRPlugin, StandardExceptionsAreHandledLikeNamedOnes)
{
    FrameworkTestPlugin::useSourceResources();
    FrameworkTestPlugin plugin;
    ScriptedInteraction script;
    TestSupport::CapturedLog log;
    script.acknowledge();
    plugin.handleException(std::runtime_error("boom"));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(script.alerts().first().alert.informativeText.endsWith(QStringLiteral("boom")));
}

TEST(ZVBRPlugin, DebugPasswordPromptLoopsUntilTheExactPassword)
{
    FrameworkTestPlugin::useSourceResources();
    TestDatabase db(TestDatabase::Contents::UserOnly);
    FrameworkTestPlugin plugin(&db.context());
    ScriptedInteraction script;
    ZVBRFeature *developers = ZVBRFeature::featureForID(QStringLiteral("Zenvika_developers"));
    ASSERT_NE(developers, nullptr);

    script.enterText(QStringLiteral("wrong")).enterText(QStringLiteral("vernabluxom ")).enterText(QStringLiteral("vernabluxom"));
    plugin.showPasswordAlert();
    ASSERT_EQ(script.alerts().size(), 3) << "a wrong password (or a trailing blank) re-opens the prompt";
    const auto first = script.alerts().first().alert;
    EXPECT_EQ(first.accessory.kind, Interaction::AccessoryKind::SecureTextField);
    EXPECT_EQ(first.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Quit Vendamo")}));
    EXPECT_TRUE(first.informativeText.contains(QStringLiteral("allowed.\nOtherwise")));
    EXPECT_TRUE(developers->isActiveForUser(db.user));
    EXPECT_FALSE(developers->isActiveForUser(nullptr)) << "activated for the signed-in user only";
}

TEST(ZVBRPlugin, QuittingFromThePasswordPromptTerminatesWithoutActivating)
{
    FrameworkTestPlugin::useSourceResources();
    TestDatabase db(TestDatabase::Contents::UserOnly);
    FrameworkTestPlugin plugin(&db.context());
    ScriptedInteraction script;
    int terminated = 0;
    ZVBRPlugin::setTerminateHandler([&] { ++terminated; });
    script.enterText(QStringLiteral("vernabluxom"), 1);
    plugin.showPasswordAlert();
    ZVBRPlugin::setTerminateHandler({});
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(ZVBRFeature::featureForID(QStringLiteral("Zenvika_developers"))->isActiveForUser(db.user));
}

// The prompt as the program shows it: Escape and the window's close button ask again, as a
// wrong password does; the program goes on, and the right password then lets the user in.
TEST(ZVBRPlugin, EscapeOrClosingThePasswordPromptAsksAgainAndQuitsNothing)
{
    FrameworkTestPlugin::useSourceResources();
    TestDatabase db(TestDatabase::Contents::UserOnly);
    FrameworkTestPlugin plugin(&db.context());
    // The real prompt, not the test program's scripted answers.
    QtInteraction program;
    Interaction *scripted = Interaction::setCurrent(&program);
    int terminated = 0;
    ZVBRPlugin::setTerminateHandler([&] { ++terminated; });
    // What the user does in each prompt shown, in turn.
    const std::function<void(QWidget *prompt)> steps[] = {
        [](QWidget *prompt) { QTest::keyClick(prompt, Qt::Key_Escape); },
        [](QWidget *prompt) { prompt->close(); },
        [](QWidget *prompt) {
            auto *field = prompt->findChild<QLineEdit *>();
            ASSERT_TRUE(field);
            QTest::keyClicks(field, QStringLiteral("vernabluxom"));
            for (auto *button : prompt->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("OK"))
                    button->click();
        },
    };
    int shown = 0;
    QPointer<QWidget> last;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *prompt = QApplication::activeModalWidget();
        if (!prompt || prompt == last || !prompt->isVisible())
            return;
        last = prompt;
        // More prompts than steps (a fault) get the password too, so that the test ends.
        steps[std::min(shown, int(std::size(steps)) - 1)](prompt);
        ++shown;
    });
    driver.start(10);
    plugin.showPasswordAlert();
    driver.stop();
    Interaction::setCurrent(scripted);
    ZVBRPlugin::setTerminateHandler({});
    EXPECT_EQ(terminated, 0) << "neither Escape nor the close button quits";
    EXPECT_EQ(shown, 3) << "asked again after each";
    EXPECT_TRUE(ZVBRFeature::featureForID(QStringLiteral("Zenvika_developers"))->isActiveForUser(db.user));
}

// The per-user folders are made, with the folders above them, where the user's data and cache
// folders are; one that cannot be made is logged and told.
TEST(ZVBRPlugin, PerUserFoldersAreMadeOrTheFailureIsTold)
{
    FrameworkTestPlugin::useSourceResources();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    {
        FrameworkTestPlugin plugin;
        const QString host = ZVBRPlugin::dayliteBundleIdentifier();
        // The plug-in's caches are named after its bundle, by its identifier when it has one.
        QString identifier = plugin.bundle()->bundleIdentifier();
        if (identifier.isEmpty())
            identifier = plugin.displayName();
        const struct
        {
            QString made;
            QString expected;
        } folders[] = {
            {ZVBRPlugin::pathToApplicationSupportDirectoryWithSubpath(QStringLiteral("a/b")),
             home.filePath(QStringLiteral("data/%1/a/b").arg(host))},
            {ZVBRPlugin::pathToApplicationSupportDirectoryWithSubpath(),
             home.filePath(QStringLiteral("data/%1").arg(host))},
            {ZVBRPlugin::pathToPluginsDirectoryWithSubpath(QStringLiteral("x")),
             home.filePath(QStringLiteral("data/%1/Plugins/x").arg(host))},
            {ZVBRPlugin::pathToCachesDirectoryWithSubpath(QStringLiteral("c")),
             home.filePath(QStringLiteral("cache/%1/c").arg(host))},
            {plugin.pathToPluginCachesDirectoryWithSubpath(QStringLiteral("d")),
             home.filePath(QStringLiteral("cache/%1/%2/d").arg(host, identifier))},
            {plugin.pathToPluginCachesDirectoryWithSubpath(),
             home.filePath(QStringLiteral("cache/%1/%2").arg(host, identifier))},
        };
        for (const auto &folder : folders) {
            EXPECT_EQ(QDir::cleanPath(folder.made), QDir::cleanPath(folder.expected));
            EXPECT_TRUE(QFileInfo(folder.made).isDir()) << folder.made.toStdString();
        }

        // A file stands where the folder would go.
        QFile blocker(home.filePath(QStringLiteral("data/%1/Plugins/blocked").arg(host)));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScriptedInteraction script;
        script.pressButton(0);
        TestSupport::CapturedLog log;
        const QString blocked
            = ZVBRPlugin::pathToPluginsDirectoryWithSubpath(QStringLiteral("blocked/inner"));
        EXPECT_FALSE(QFileInfo(blocked).isDir());
        ASSERT_EQ(script.questions().size(), 1) << "the user is told";
        EXPECT_EQ(script.questions().at(0).alert.title, QStringLiteral("Vendamo"));
        EXPECT_TRUE(
            script.questions().at(0).alert.messageText.contains(QStringLiteral("blocked/inner")))
            << script.questions().at(0).alert.messageText.toStdString();
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.at(0).startsWith(QStringLiteral("<Vendamo ZVBRPlugin.cpp:(")))
            << log.lines.at(0).toStdString();
    }
    qputenv("XDG_DATA_HOME", previousData);
    qputenv("XDG_CACHE_HOME", previousCache);
}
