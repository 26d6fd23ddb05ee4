#include "platform/environment.hpp"

#include "platform/windows_api.hpp"
#include "platform/windows_arguments.hpp"

namespace stddev::platform {

// argv holds the names in the ANSI code page, which loses what it cannot
// spell; the wide command line has them all, and tells which arguments
// were quoted, which wildcard expansion needs.
std::vector<std::string> arguments(int, const char* const*) { return windows::expanded_arguments(::GetCommandLineW()); }

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::uint64_t memory_limit_of_group() { return 0; }

}  // namespace stddev::platform
