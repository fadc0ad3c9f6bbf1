#pragma once

// Named points inside steps that write several records, where a test can have the process
// die at once (SIGKILL, no clean-up) to check that a killed process leaves all of a user
// action or none of it. The point is taken when the environment variable
// VENDAMO_CRASH_AT names it; otherwise it costs one look at a cached flag.
namespace CrashPoint {

void reached(const char *name);

} // namespace CrashPoint
