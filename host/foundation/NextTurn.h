#pragma once

#include <functional>

// Runs `work` on the next turn of the event loop, after the event being handled has returned:
// for work that lets go of the last reference to a window. It runs at the latest while the
// application's event loop ends (with the deferred deletions sent then), so never after the
// application is gone: a posted call still waiting then would be destroyed with the
// application, and what it held, widgets included, would go after the widgets' world.
// Work still waiting when an application goes without ending its loop is kept, never run.
// Without an application the work runs at once. Main thread only.
void performOnNextTurn(std::function<void()> work);
