/*
 * Turns whatever a body of code throws into lines on standard error and an exit status.
 * run_guarded calls the body and picks a handler by the exception's type; the handlers hand their
 * text to the report_failure overloads, which write it through platform::write_error_line.
 */
#include "app/failure_report.hpp"

#include "platform/standard_streams.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <new>
#include <string>

namespace stddev {

namespace {

// How the help is asked for in the line after a usage error.
#ifdef _WIN32
constexpr const char* help_option = " /?";
#else
constexpr const char* help_option = " --help";
#endif

}  // namespace

void report_failure(std::string_view program, std::string_view message) noexcept {
    try {
        std::string line;
        // The 2 is for ": ", so the appends need no further allocation: "stddev" with "out of
        // memory" reserves 6 + 2 + 13 = 21.
        line.reserve(program.size() + 2 + message.size());
        line.append(program).append(": ").append(message);
        platform::write_error_line(line);
    } catch (...) {
        // Out of memory for the line: the message alone, best effort too.
        platform::write_error_line(message);
    }
}

void report_failure(std::string_view program, const program_error& failure) noexcept {
    report_failure(program, failure.what());
    if (!failure.note().empty()) platform::write_error_line(failure.note());
}

int run_guarded(const char* program, const std::function<void()>& body) noexcept {
    auto report = [program](const char* message) { report_failure(program, message); };
    try {
        body();
        return exit_ok;
    } catch (const usage_error& e) {
        report(e.what());
        platform::write_error_line(std::string("Try ") + quoted_argument(std::string(program) + help_option) +
                                   " for more information.");
        return exit_usage;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must stand before that one
        // for this text to be used.
        report("out of memory");
    } catch (const program_error& e) {
        report_failure(program, e);
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("unknown failure");
    }
    // Reached from every handler except usage_error's, which returns its own status.
    return exit_failure;
}

}  // namespace stddev
