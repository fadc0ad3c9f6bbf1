#pragma once

// How long a test waits for what it does not drive itself: the web engine, a worker thread, a
// child process, the event loop. These are deadlines a busy machine never reaches, not
// measures of speed: a wait that is met goes on at once, and one that runs out means a hang.
// A test that checks that something does not happen never waits for them: it waits for a later
// event that shows the thing is over.
namespace TestDeadline {

// One awaited event: a page loaded, a script's answer, a worker's result, a window shown.
constexpr int EventMs = 5 * 60 * 1000;
// A child process or a run of the program, which itself waits for several events.
constexpr int ProcessMs = 15 * 60 * 1000;

} // namespace TestDeadline
