#pragma once

#include <optional>
#include <string>

// The C library's allocator as the program and its benchmarks run on it. A report over years
// of documents reads hundreds of thousands of small records on a worker thread; by default that
// thread gets a heap of its own, which grows a page at a time, each page a system call and a
// fault of its own: about a fifth of the report's time. One heap for every thread, given huge
// pages where the kernel offers them (Debian's "madvise"), faults in one 2 MB page where it
// faulted in five hundred small ones.
//
// The C library reads these settings only from the environment when a program starts, so the
// program starts itself again with them, once, before it does anything else.
namespace MemoryAllocator {

// The settings added to GLIBC_TUNABLES.
extern const char *const Settings;

// GLIBC_TUNABLES as the program should run with it, given the value it started with (null when
// unset); none where it runs so already, where the user chose huge pages themselves, or where
// the C library ignores the environment (a program running with raised rights).
std::optional<std::string> tunablesToStartWith(const char *current, bool secure);

// Starts this program again, with the same arguments, with the settings above; returns only
// where that is not needed or not possible, and the program then runs on as it is.
void startWithSettings(char **argv);

} // namespace MemoryAllocator
