#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where command-line tools are run. Code asks CommandRunner::current(); tests install a
// FakeCommandRunner that records each command and answers for it, so nothing outside the
// test is started.
class CommandRunner
{
public:
    struct Result
    {
        bool started = false; // false when the program could not be started at all
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
        bool ok() const { return started && exitCode == 0; }
    };

    virtual ~CommandRunner() = default;

    // Runs the program with the arguments (no shell in between) and waits for its end.
    virtual Result run(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory = QString())
        = 0;
    // Starts the program and returns at once; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;

    // The process-wide runner: the system's unless one was installed.
    static CommandRunner &current();
    // Installs `runner` (not owned; nullptr goes back to the system's) and returns the one
    // it replaces, so a test can put it back.
    static CommandRunner *setCurrent(CommandRunner *runner);
    static CommandRunner &system();
};

class SystemCommandRunner : public CommandRunner
{
public:
    Result run(const QString &program, const QStringList &arguments,
               const QString &workingDirectory = QString()) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
};
