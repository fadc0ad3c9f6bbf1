#include "ChildProcess.h"
#include "TestDeadline.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

const char *const CaseVariable = "VENDAMO_TEST_CHILD_CASE";

} // namespace

namespace ChildProcess {

bool isChild()
{
    return !qEnvironmentVariableIsEmpty(CaseVariable);
}

QString childCase()
{
    return qEnvironmentVariable(CaseVariable);
}

Outcome run(const QString &caseName)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter
        = QStringLiteral("--gtest_filter=%1.%2")
              .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CaseVariable), caseName);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    Outcome outcome;
    if (!child.waitForStarted(TestDeadline::EventMs)) {
        ADD_FAILURE() << "the child process did not start: " << child.errorString().toStdString();
        outcome.exitCode = -1;
        return outcome;
    }
    if (!child.waitForFinished(TestDeadline::ProcessMs)) {
        child.kill();
        child.waitForFinished(TestDeadline::EventMs);
    }
    outcome.crashed = child.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = outcome.crashed ? -1 : child.exitCode();
    return outcome;
}

void runEachCase(std::initializer_list<const char *> caseNames)
{
    for (const char *name : caseNames) {
        const Outcome outcome = run(QString::fromUtf8(name));
        EXPECT_FALSE(outcome.crashed) << name;
        EXPECT_EQ(outcome.exitCode, 0) << name;
    }
}

} // namespace ChildProcess
