#pragma once

#include <QtGlobal>

// How many alerts this process has shown: every Interaction implementation notes each alert it
// runs, so that what tells refused writes knows whether an action has told one already.
namespace AlertsShown {
quint64 count();
void note();
} // namespace AlertsShown
