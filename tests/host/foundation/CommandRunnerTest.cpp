#include "CommandRunner.h"
#include "FakeCommandRunner.h"

#include <gtest/gtest.h>

TEST(CommandRunner, RunsAToolToItsEndAndTellsHowItEnded)
{
    CommandRunner &runner = CommandRunner::system();
    const CommandRunner::Result echoed
        = runner.run(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")});
    EXPECT_TRUE(echoed.started);
    EXPECT_EQ(echoed.exitCode, 3);
    EXPECT_FALSE(echoed.ok());
    EXPECT_EQ(echoed.standardOutput, QByteArray("out\n"));
    EXPECT_EQ(echoed.standardError, QByteArray("err\n"));

    const CommandRunner::Result missing = runner.run(QStringLiteral("/nonexistent/tool"), {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());

    // Arguments reach the tool as they are, without a shell reading them.
    const CommandRunner::Result quoted
        = runner.run(QStringLiteral("/bin/echo"), {QStringLiteral("a \"b\" $HOME;")});
    EXPECT_EQ(quoted.standardOutput, QByteArray("a \"b\" $HOME;\n"));
}

TEST(CommandRunner, TheFakeRecordsAndAnswersWhileInstalled)
{
    EXPECT_EQ(&CommandRunner::current(), &CommandRunner::system());
    {
        FakeCommandRunner fake;
        EXPECT_EQ(&CommandRunner::current(), &fake);
        EXPECT_TRUE(CommandRunner::current()
                        .run(QStringLiteral("tar"), {QStringLiteral("-tzf"), QStringLiteral("x")})
                        .ok());
        fake.setHandler([](const FakeCommandRunner::Command &command) {
            return command.program == QLatin1String("tar") ? FakeCommandRunner::failed(2, "broken")
                                                           : FakeCommandRunner::succeeded("fine");
        });
        EXPECT_EQ(CommandRunner::current().run(QStringLiteral("tar"), {}).exitCode, 2);
        EXPECT_EQ(CommandRunner::current().run(QStringLiteral("ls"), {}).standardOutput,
                  QByteArray("fine"));
        EXPECT_TRUE(CommandRunner::current().startDetached(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("true")}));
        EXPECT_EQ(fake.programs(), QStringList({"tar", "tar", "ls", "/bin/sh"}));
        EXPECT_TRUE(fake.commands().last().detached);

        fake.setHandler({});
        fake.setPassThrough(true);
        EXPECT_EQ(
            CommandRunner::current()
                .run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 4")})
                .exitCode,
            4);
    }
    EXPECT_EQ(&CommandRunner::current(), &CommandRunner::system())
        << "the fake puts the system's back";
}
