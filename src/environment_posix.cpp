/*
 * Each answer comes from a fresh system query or the arguments passed in; nothing is cached
 * between calls.
 */
#include "environment.hpp"

#include "memory_budget.hpp"

#include <unistd.h>

namespace stddev::platform {

std::vector<std::string> arguments(int argc, const char* const* argv) { return {argv, argv + argc}; }

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

std::uint64_t physical_memory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell, which unsigned would turn into a huge size.
    return pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                                      : 0;
}

std::optional<std::uint64_t> memory_limit() { return cgroup_memory_limit("/"); }

}  // namespace stddev::platform
