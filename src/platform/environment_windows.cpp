#include "platform/environment.hpp"

#include "platform/windows_api.hpp"
#include "platform/windows_arguments.hpp"
#include "platform/windows_text.hpp"

namespace stddev::platform {

// argv holds the names in the ANSI code page, which loses what it cannot
// spell; the wide command line has them all, and tells which wildcards
// were quoted. The program's name is never a pattern.
std::vector<argument> arguments(int, const char* const*) {
    std::vector<argument> args;
    for (windows::command_line_argument& arg : windows::split_command_line(::GetCommandLineW())) {
        argument a{windows::utf8_of(arg.text.data(), arg.text.size()), {}};
        if (arg.pattern && !args.empty())
            a.matches = [pattern = std::move(arg)] { return windows::pattern_matches(pattern); };
        args.push_back(std::move(a));
    }
    return args;
}

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::uint64_t memory_limit_of_group() { return 0; }

}  // namespace stddev::platform
