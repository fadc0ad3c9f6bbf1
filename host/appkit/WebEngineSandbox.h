#pragma once

#include <QString>

// The web engine isolates its page processes in a sandbox that needs either an ordinary
// account or user namespaces from the kernel. Where it cannot run (the program started as
// root, in a container without user namespaces) the engine would end the whole program
// at its start; there it runs without the sandbox, as the engine's own switch allows.
namespace WebEngineSandbox {

struct Circumstances
{
    bool root = false; // the process runs as the superuser
    bool userNamespaces = true; // the kernel lets this account make user namespaces
    bool userChoseAlready = false; // QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox given
};

// Why the sandbox must be off; empty when it can run or the user decided already.
QString reasonToTurnOff(const Circumstances &circumstances);

// The circumstances of this process (makes a short-lived child to try the namespaces).
Circumstances currentCircumstances();

// Turns the sandbox off for this process where it cannot run (before the QApplication,
// so that the engine reads it) and says so once in the log; returns the reason, empty
// when the sandbox stays as it is.
QString turnOffWhereItCannotRun();

} // namespace WebEngineSandbox
