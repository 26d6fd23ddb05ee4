// Line editing at the terminal: arrow keys, Ctrl-A/E, in-session history
// and Ctrl-R search, through libedit where the build has it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace stddev {

// Reads lines from the terminal with editing and a history kept only for
// this session: nothing is read from or written to files.
class line_editor {
public:
    // Whether this build has line editing and standard error, where the
    // prompt and the echo go, is a terminal.
    static bool available();

    // Prompts and echoes on standard error. Precondition: available().
    explicit line_editor(std::string prompt);
    ~line_editor();
    line_editor(const line_editor&) = delete;
    line_editor& operator=(const line_editor&) = delete;

    // Shows the prompt and reads one line, without its line end, into
    // `line`; false at the end of input.
    bool next(std::string& line);

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

}  // namespace stddev
