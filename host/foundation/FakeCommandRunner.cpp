/*
 * Records each run or detached start as a Command, then answers a run from the handler, else from
 * the system runner under pass-through, else with a plain success, in that order. Detached starts
 * consult only the handler and never reach the system. succeeded and failed build ready-made
 * results for handlers to return.
 */
#include "FakeCommandRunner.h"

FakeCommandRunner::FakeCommandRunner(bool install)
    : m_installed(install)
{
    if (install)
        m_previous = CommandRunner::setCurrent(this);
}

FakeCommandRunner::~FakeCommandRunner()
{
    // Puts back whatever was current at construction, even if another runner was installed since
    // then.
    if (m_installed)
        CommandRunner::setCurrent(m_previous);
}

CommandRunner::Result FakeCommandRunner::run(const QString &program, const QStringList &arguments,
                                             const QString &workingDirectory)
{
    const Command command {program, arguments, workingDirectory, false};
    m_commands.append(command);
    if (m_handler)
        return m_handler(command);
    if (m_passThrough)
        return CommandRunner::system().run(program, arguments, workingDirectory);
    return succeeded();
}

bool FakeCommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    const Command command {program, arguments, QString(), true};
    m_commands.append(command);
    // Without a handler a detached start reports success without running anything; with one, only
    // the answer's started flag counts.
    return m_handler ? m_handler(command).started : true;
}

QStringList FakeCommandRunner::programs() const
{
    QStringList list;
    for (const Command &command : m_commands)
        list.append(command.program);
    return list;
}

CommandRunner::Result FakeCommandRunner::succeeded(const QByteArray &output)
{
    Result result;
    result.started = true;
    result.exitCode = 0;
    result.standardOutput = output;
    return result;
}

CommandRunner::Result FakeCommandRunner::failed(int exitCode, const QByteArray &error)
{
    Result result;
    result.started = true;
    result.exitCode = exitCode;
    result.standardError = error;
    return result;
}
