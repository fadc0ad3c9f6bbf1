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
    // The program's own file, not /proc/self/exe: the process takes the name of what it runs,
    // and a process named "exe" is not found by its name.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        execv(path, argv);
    }
    // Not started again (no /proc): run on as it is, and so do the programs it starts.
    if (before)
        setenv("GLIBC_TUNABLES", before->c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

} // namespace MemoryAllocator
