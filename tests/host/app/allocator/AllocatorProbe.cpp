// Started by MemoryAllocatorTest: starts itself again as the program does, then tells what it
// runs with, one "key=value" a line.
#include "MemoryAllocator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The flags of the mapping that holds `address`, from /proc/self/smaps.
std::string flagsOfMappingHolding(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool holds = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2 && line.find(':') > line.find(' '))
            holds = at >= from && at < to;
        else if (holds && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    const char *started = std::getenv("ALLOCATOR_PROBE_STARTS");
    setenv("ALLOCATOR_PROBE_STARTS", std::to_string((started ? std::atoi(started) : 0) + 1).c_str(), 1);
    MemoryAllocator::startWithSettings(argv);

    std::printf("starts=%s\n", std::getenv("ALLOCATOR_PROBE_STARTS"));
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables ? tunables : "");
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += (i > 1 ? " " : "") + std::string(argv[i]);
    std::printf("arguments=%s\n", arguments.c_str());
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    std::printf("name=%s\n", name.c_str());

    // Under AddressSanitizer malloc is the sanitizer's own, which the C library's settings
    // do not reach.
#if defined(__SANITIZE_ADDRESS__)
    std::printf("allocator=sanitizer\n");
#else
    std::printf("allocator=c-library\n");
#endif

    // Small records read on a worker thread, as a report's merge reads them.
    std::vector<void *> blocks;
    std::thread worker([&] {
        for (int i = 0; i < 100000; ++i)
            blocks.push_back(std::malloc(64));
    });
    worker.join();
    std::printf("worker-flags=%s\n", flagsOfMappingHolding(blocks.back()).c_str());
    for (void *block : blocks)
        std::free(block);
    return 0;
}
