#pragma once

#include <QString>
#include <initializer_list>

// Runs the running test again in a child process, for what must not crash: a crash (or a
// failed expectation) in the child fails the test instead of ending the whole test program.
// The test's body asks isChild() to know which side it is on, and childCase() which of its
// cases the child plays:
//
//     TEST(Viewer, ClosingWhileAPageArrivesIsSafe) {
//         if (ChildProcess::isChild()) { ...the case named childCase()...; return; }
//         ChildProcess::runEachCase({"stop", "close"});
//     }
//
// What the child prints goes to the test's output.
namespace ChildProcess {

bool isChild();
// The case the child was started for ("" in the test itself).
QString childCase();

struct Outcome
{
    bool crashed = false; // ended by a signal
    int exitCode = 0;
    bool passed() const { return !crashed && exitCode == 0; }
};
// Runs the running test in a child process for `caseName` and waits for it (until
// TestDeadline::ProcessMs: one still going then is killed and counts as crashed).
Outcome run(const QString &caseName);
// Runs the running test once per case, each in a child process of its own; a case whose child
// crashed or failed fails the test, named.
void runEachCase(std::initializer_list<const char *> caseNames);

} // namespace ChildProcess
