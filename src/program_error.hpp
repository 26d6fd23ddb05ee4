// The program's own failures, which failure_report.hpp maps to a message
// and an exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace stddev {

// A failure of the program itself (the library's are math_lib::error).
// what() is the whole message, without the program's name.
// hint() is a line that may help the user, reported after the message;
// mostly empty.
class program_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    program_error(const std::string& message, std::string hint) : std::runtime_error(message), hint_(std::move(hint)) {}
    const std::string& hint() const noexcept { return hint_; }

private:
    std::string hint_;
};

// Reading an input, writing an output or a temporary file failed: "read
// error: REASON", "write error: REASON", "cannot open NAME: REASON" and the
// like.
class io_error : public program_error {
public:
    using program_error::program_error;
};

// An input's content was refused: a line of --merge that is not a partial
// result, "NAME:LINE: REASON".
class input_error : public program_error {
public:
    using program_error::program_error;
};

// The command line was not understood. Exit status 2.
class usage_error : public program_error {
public:
    using program_error::program_error;
};

// A failure reported with a note on the line after its message: what() is
// the failure's own message (a library error's, unchanged), note() the
// whole line that follows it. Exit status 1, as the failure's own.
class noted_failure : public program_error {
public:
    noted_failure(const std::string& message, std::string note) : program_error(message), note_(std::move(note)) {}
    const std::string& note() const { return note_; }

private:
    std::string note_;
};

// The input holds what --strict refuses: "NAME:LINE: 'X' is not a number"
// and the like. Exit status 1.
class data_error : public program_error {
public:
    using program_error::program_error;
};

// Throws io_error "WHAT: REASON" with the system's text for errno value `err`.
[[noreturn]] void throw_io_error(std::string_view what, int err);

}  // namespace stddev
