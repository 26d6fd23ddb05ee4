// The program's own failures and the one place that maps every failure to a
// message and an exit status.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stddev {

// A failure of the program itself (the library's are math_lib::error).
// what() is the whole message, without the program's name.
class program_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading standard input or writing an output failed: "write error: REASON".
class io_error : public program_error {
public:
    using program_error::program_error;
};

// The command line was not understood. Exit status 2.
class usage_error : public program_error {
public:
    using program_error::program_error;
};

// Throws io_error "WHAT: REASON" with the system's text for errno value `err`.
[[noreturn]] void throw_io_error(const char* what, int err);

// Writes "PROGRAM: MESSAGE" and a line end on standard error, best effort:
// the one form of every failure report.
void report_failure(std::string_view program, std::string_view message) noexcept;

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Runs `body` and gives its exit status: exit_ok when it returns; otherwise
// writes "PROGRAM: MESSAGE" on standard error and gives exit_usage for a
// usage_error, followed there by the line "Try 'PROGRAM --help' for more
// information.", exit_failure for anything else.
int run_guarded(const char* program, const std::function<void()>& body) noexcept;

}  // namespace stddev
