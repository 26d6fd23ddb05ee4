// The program's own failures, which failure_report.hpp maps to a message
// and an exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace stddev {

// A failure of the program itself (the library's are math_lib::error).
// what() is the whole message, without the program's name. note() is the
// whole line reported after it, the program's name in it, that may help
// the user; mostly empty.
class program_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    program_error(const std::string& message, std::string note) : std::runtime_error(message), note_(std::move(note)) {}
    const std::string& note() const noexcept { return note_; }

private:
    std::string note_;
};

// Reading an input, writing an output or a temporary file failed: "read
// error: REASON", "write error: REASON", "cannot open NAME: REASON" and the
// like.
class io_error : public program_error {
public:
    using program_error::program_error;
};

// The command line was not understood. Exit status 2.
class usage_error : public program_error {
public:
    using program_error::program_error;
};

// A library failure reported with a note on the line after its message:
// what() is the library error's own message, unchanged. Exit status 1, as
// the failure's own.
class noted_failure : public program_error {
public:
    using program_error::program_error;
};

// An input's content was refused, "NAME:LINE: WHAT": what --strict refuses
// ("'X' is not a number" and the like), a line of --merge that is not a
// partial result; throw_data_error makes the message. Exit status 1.
class data_error : public program_error {
public:
    using program_error::program_error;
};

// Throws io_error "WHAT: REASON" with the system's text for errno value `err`.
[[noreturn]] void throw_io_error(std::string_view what, int err);

}  // namespace stddev
