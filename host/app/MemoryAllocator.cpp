#include "MemoryAllocator.h"

#include <cstdlib>

#include <sys/auxv.h>
#include <unistd.h>

namespace MemoryAllocator {

const char *const Settings = "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1";

std::optional<std::string> tunablesToStartWith(const char *current, bool secure)
{
    if (secure)
        return std::nullopt;
    const std::string tunables = current ? current : "";
    // A user's own choice of huge pages stands; the one the program set stops it from starting
    // itself again and again.
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos)
        return std::nullopt;
    return tunables.empty() ? std::string(Settings) : tunables + ":" + Settings;
}

void startWithSettings(char **argv)
{
    const char *current = std::getenv("GLIBC_TUNABLES");
    const auto tunables = tunablesToStartWith(current, getauxval(AT_SECURE) != 0);
    if (!tunables || !argv || !argv[0])
        return;
    const std::optional<std::string> before = current ? std::optional<std::string>(current) : std::nullopt;
    if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not started again (no /proc): run on as it is, and so do the programs it starts.
    if (before)
        setenv("GLIBC_TUNABLES", before->c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

} // namespace MemoryAllocator
