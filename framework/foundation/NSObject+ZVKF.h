#pragma once

#include <memory>

// One extra strong reference held for an object while something outside C++ ownership
// (a report script's proxy) still refers to it. Each retain needs one release; releasing
// an object that holds no extra reference does nothing. Main thread.
void zvbrRetain(const std::shared_ptr<const void> &object);
void zvbrRelease(const void *object);
// Extra references held for the object (for tests and diagnostics).
int zvbrRetainCount(const void *object);
