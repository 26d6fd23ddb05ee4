/*
 * Copies argv unchanged and takes the memory figures from sysconf and the cgroup files.
 */
#include "platform/environment.hpp"

#include "platform/cgroup_memory.hpp"

#include <unistd.h>

namespace stddev::platform {

std::vector<argument> arguments(int argc, const char* const* argv) {
    std::vector<argument> args;
    for (int i = 0; i < argc; ++i) args.push_back({argv[i], {}});
    return args;
}

std::uint64_t physical_memory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure; widening before the product keeps 1048576 pages of 4096 bytes,
    // 2^32, from overflowing a 32-bit long.
    return pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) : 0;
}

std::uint64_t memory_limit_of_group() { return cgroup_memory_limit("/"); }

}  // namespace stddev::platform
