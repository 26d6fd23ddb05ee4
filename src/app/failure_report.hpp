// The one place that maps every failure to a message and an exit status.
#pragma once

#include <functional>
#include <string_view>

namespace stddev {

class program_error;

// Writes "PROGRAM: MESSAGE" and a line end on standard error, best effort:
// the one form of every failure report.
void report_failure(std::string_view program, std::string_view message) noexcept;

// The same for a program_error: its message, then its note, if any, on the
// line after.
void report_failure(std::string_view program, const program_error& failure) noexcept;

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Runs `body` and gives its exit status: exit_ok when it returns; otherwise
// writes "PROGRAM: MESSAGE" on standard error and gives exit_usage for a
// usage_error, followed there by the line "Try 'PROGRAM --help' for more
// information.", exit_failure for anything else (a program_error followed
// there by its note, if any).
int run_guarded(const char* program, const std::function<void()>& body) noexcept;

}  // namespace stddev
