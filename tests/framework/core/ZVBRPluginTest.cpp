#include "FrameworkTestPlugin.h"

#include "TestSupport.h"
#include "NSString+ZVKF.h"
#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"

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
