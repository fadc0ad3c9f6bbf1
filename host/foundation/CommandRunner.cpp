/*
 * Picks the process-wide command runner (an installed one, or else a static SystemCommandRunner)
 * and runs programs through QProcess, either blocking until they end or detaching them.
 */
#include "CommandRunner.h"

#include <QProcess>

namespace {
// A function-local static, so the slot exists before any caller reaches it; nullptr means no
// runner is installed.
CommandRunner *&installedRunner()
{
    static CommandRunner *runner = nullptr;
    return runner;
}
} // namespace

CommandRunner &CommandRunner::system()
{
    static SystemCommandRunner runner;
    return runner;
}

CommandRunner &CommandRunner::current()
{
    CommandRunner *runner = installedRunner();
    return runner ? *runner : system();
}

CommandRunner *CommandRunner::setCurrent(CommandRunner *runner)
{
    CommandRunner *previous = installedRunner();
    installedRunner() = runner;
    // Returns nullptr when none was installed; passing that back restores the system runner.
    return previous;
}

CommandRunner::Result SystemCommandRunner::run(const QString &program, const QStringList &arguments,
                                               const QString &workingDirectory)
{
    Result result;
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return result;
    result.started = true;
    // The tools run here are short; no time limit, as a half-run tool is worse than a wait.
    process.waitForFinished(-1);
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    // A crashed program reports -1, so ok() is false even when Qt's exit code reads 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool SystemCommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
