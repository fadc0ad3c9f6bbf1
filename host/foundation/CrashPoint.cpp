/*
 * Kills the process outright at the point a test names.
 */
#include "CrashPoint.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace CrashPoint {

void reached(const char *name)
{
    // Read once per process, so later changes to the environment are not seen.
    static const QByteArray wanted = qgetenv("VENDAMO_CRASH_AT");
    if (wanted.isEmpty() || wanted != name)
        return;
    ::kill(::getpid(), SIGKILL);
    std::abort(); // not reached
}

} // namespace CrashPoint
