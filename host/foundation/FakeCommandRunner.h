#pragma once

#include "CommandRunner.h"

#include <QList>
#include <functional>

// A command runner for tests: records every command, answers from a handler (exit code 0
// when none is set, or the system's answer with passThrough), and never starts a detached
// program. Installs itself while it lives when made with `install`.
class FakeCommandRunner : public CommandRunner
{
public:
    struct Command
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
        bool detached = false;
    };
    using Handler = std::function<Result(const Command &command)>;

    explicit FakeCommandRunner(bool install = true);
    ~FakeCommandRunner() override;
    FakeCommandRunner(const FakeCommandRunner &) = delete;
    FakeCommandRunner &operator=(const FakeCommandRunner &) = delete;

    Result run(const QString &program, const QStringList &arguments,
               const QString &workingDirectory = QString()) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Commands without a handler's answer really run (detached ones never do).
    void setPassThrough(bool passThrough) { m_passThrough = passThrough; }
    const QList<Command> &commands() const { return m_commands; }
    // The programs run, in order (for short assertions).
    QStringList programs() const;

    static Result succeeded(const QByteArray &output = QByteArray());
    static Result failed(int exitCode = 1, const QByteArray &error = QByteArray());

private:
    Handler m_handler;
    bool m_passThrough = false;
    QList<Command> m_commands;
    bool m_installed = false;
    CommandRunner *m_previous = nullptr;
};
