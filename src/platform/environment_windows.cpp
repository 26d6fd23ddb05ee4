#include "platform/environment.hpp"

#include "platform/windows_text.hpp"

#include <cwchar>

#include <shellapi.h>

namespace stddev::platform {

// argv holds the names in the ANSI code page, which loses what it cannot
// spell; the wide command line has them all.
std::vector<std::string> arguments(int argc, const char* const* argv) {
    int n = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> args;
    try {
        for (int i = 0; i < n; ++i) args.push_back(windows::utf8_of(wide[i], std::wcslen(wide[i])));
    } catch (...) {
        ::LocalFree(wide);
        throw;
    }
    ::LocalFree(wide);
    return args;
}

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::uint64_t memory_limit_of_group() { return 0; }

}  // namespace stddev::platform
