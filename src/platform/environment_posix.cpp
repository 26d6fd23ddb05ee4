#include "platform/environment.hpp"

#include <algorithm>
#include <fstream>

#include <unistd.h>

namespace stddev::platform {

std::vector<std::string> arguments(int argc, const char* const* argv) { return {argv, argv + argc}; }

std::uint64_t physical_memory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                                      : 0;
}

std::uint64_t memory_limit_of_group() {
    // A cgroup v2 limit binds the process however much the machine has.
    // Its group is the line "0::PATH" of /proc/self/cgroup; memory.max
    // holds "max" when there is no limit, which reads as no number.
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::uint64_t lowest = 0;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) != 0) continue;
        std::ifstream limit("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::uint64_t group = 0;
        if (limit >> group && group > 0) lowest = lowest == 0 ? group : std::min(lowest, group);
    }
    return lowest;
}

}  // namespace stddev::platform
