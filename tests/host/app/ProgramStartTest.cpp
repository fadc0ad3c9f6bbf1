#include "HostAppTestSupport.h"
#include "WebEngineSandbox.h"
#include "TestDeadline.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using WebEngineSandbox::Circumstances;

// The sandbox is turned off only where it cannot run, and never against the user's own choice.
TEST(WebEngineSandbox, TurnedOffOnlyWhereItCannotRun)
{
    const struct
    {
        const char *name;
        Circumstances circumstances;
        bool off;
    } cases[] = {
        {"plain user", {false, true, false}, false},
        {"root", {true, true, false}, true},
        {"root without user namespaces", {true, false, false}, true},
        {"plain user without user namespaces", {false, false, false}, true},
        {"root who turned it off already", {true, true, true}, false},
        {"plain user who turned it off already", {false, false, true}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!WebEngineSandbox::reasonToTurnOff(c.circumstances).isEmpty(), c.off) << c.name;
}

// The built program as `scripts/run` starts it on a fresh machine (as root in a container,
// or as a plain user): a new home, no sandbox setting of the tests' own. A stand-in user,
// installed as a plug-in in the home, signs in and opens the reports; the report page shows
// and the log says once that the sandbox is off where it cannot run (as root), and nothing of
// it where it runs. Run as root, CTest's hostapp.start-as-plain-user runs it again as nobody.
TEST(ProgramStartTest, AFreshHomeSignsInAndShowsAReportPage)
{
    const QString buildDir = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    const QString program = QDir(buildDir).filePath(QStringLiteral("bin/vendamo"));
    if (buildDir.isEmpty() || !QFileInfo::exists(program)
        || !QDir(buildDir).exists(QStringLiteral("bin/PlugIns/Vendamo.daylite-plugin")))
        GTEST_SKIP() << "the program is not built";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString plugins
        = QDir(home.path()).filePath(QStringLiteral(".local/share/vendamo/Plugins"));
    ASSERT_TRUE(QDir().mkpath(plugins));
    writeBundle(plugins, QStringLiteral("StartDriver"),
                {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.startdriver")},
                 {QStringLiteral("NSPrincipalClass"), QStringLiteral("StartDriverPlugin")},
                 {QStringLiteral("CFBundleExecutable"), QStringLiteral("StartDriver.so")}},
                QStringLiteral(HOSTAPP_START_DRIVER));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS", "VENDAMO_DATABASE",
          "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(home.path());
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted(TestDeadline::EventMs)) << run.errorString().toStdString();
    const bool ended = run.waitForFinished(TestDeadline::ProcessMs);
    if (!ended) {
        run.kill();
        run.waitForFinished(TestDeadline::EventMs);
    }
    const QString output = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QString log = QString::fromLocal8Bit(run.readAllStandardError());
    ASSERT_TRUE(ended) << "the program did not end\n" << log.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("report page shown:"))) << output.toStdString();
    // Said once where the sandbox cannot run (always for root), never where it runs.
    // The program ran without the tests' own sandbox setting; weigh this machine as it did.
    const QByteArray testsChoice = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray testsFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool sandboxOff
        = !WebEngineSandbox::reasonToTurnOff(WebEngineSandbox::currentCircumstances()).isEmpty();
    if (!testsChoice.isNull())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", testsChoice);
    if (!testsFlags.isNull())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", testsFlags);
    const int sandboxLines = log.count(QStringLiteral("without the web engine's sandbox"));
    EXPECT_EQ(sandboxLines, sandboxOff ? 1 : 0) << log.toStdString();
}
