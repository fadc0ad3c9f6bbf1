/*
 * Decides whether the web engine's page sandbox must be switched off and, if so, sets the engine's
 * disabling variable. currentCircumstances gathers the facts, reasonToTurnOff turns them into a
 * reason, and turnOffWhereItCannotRun combines both; it must run before the engine reads its
 * environment.
 */
#include "WebEngineSandbox.h"

#include "Logging.h"

#include <QByteArray>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace WebEngineSandbox {

namespace {

const char *const DisableVariable = "QTWEBENGINE_DISABLE_SANDBOX";

// The namespaces the engine's sandbox makes for a page process, tried in a child so that
// this process stays as it is.
bool canMakeUserNamespaces()
{
    const pid_t child = fork();
    if (child < 0)
        return true; // unknown: leave the decision to the engine
    // The child exits 0 only if unshare succeeds, so this process's own namespaces stay untouched.
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

QString reasonToTurnOff(const Circumstances &circumstances)
{
    // An earlier choice wins: running as root with the variable already set gives an empty reason.
    if (circumstances.userChoseAlready)
        return {};
    if (circumstances.root)
        return QStringLiteral("the program runs as root");
    if (!circumstances.userNamespaces)
        return QStringLiteral("the system does not let this account make user namespaces");
    return {};
}

Circumstances currentCircumstances()
{
    Circumstances circumstances;
    circumstances.userChoseAlready = qEnvironmentVariableIsSet(DisableVariable)
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
    circumstances.root = geteuid() == 0;
    // The fork is skipped when its answer cannot matter; userNamespaces then keeps its default
    // true.
    if (!circumstances.userChoseAlready && !circumstances.root)
        circumstances.userNamespaces = canMakeUserNamespaces();
    return circumstances;
}

QString turnOffWhereItCannotRun()
{
    const QString reason = reasonToTurnOff(currentCircumstances());
    if (reason.isEmpty())
        return reason;
    // Once this is set, a later call sees userChoseAlready and returns empty.
    qputenv(DisableVariable, "1");
    HLOG(QStringLiteral("report pages run without the web engine's sandbox: %1").arg(reason));
    return reason;
}

} // namespace WebEngineSandbox
