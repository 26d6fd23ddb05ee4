// Line editing at the terminal: arrow keys, Ctrl-A/E/K, in-session history
// and Ctrl-R search, through libedit where the build has it and the system
// can load it.
//
// Every character the terminal delivers means to the tokenizer what it
// would mean on the plain reader. The keys that libedit binds to editing
// commands edit: Ctrl-@ A B D E F H J K L M N P R T U V W Y, Esc (arrow
// keys, Alt-letter) and Delete. Of the rest, whitespace (Tab, the
// information separators Ctrl-\ ] ^ _, next line U+0085, every Unicode
// space) is given to libedit as a plain space; a control character that
// edits nothing, a C1 control and each maximal invalid UTF-8 subpart as
// U+FFFD, which like them is neither whitespace nor a digit. A byte order
// mark as the very first character is skipped, as on the plain reader.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace stddev {

// Reads lines from the terminal with editing and a history kept only for
// this session: nothing is read from or written to files.
class line_editor {
public:
    // A line editor that prompts and echoes on standard error, or nothing
    // when this build has no line editing, standard error is not a
    // terminal, libedit cannot be loaded or the editor cannot start: the
    // plain reader serves then.
    static std::unique_ptr<line_editor> start(std::string prompt);

    ~line_editor();
    line_editor(const line_editor&) = delete;
    line_editor& operator=(const line_editor&) = delete;

    // Shows the prompt and reads one line, without its line end, into
    // `line` as UTF-8; false at the end of input. Throws io_error when
    // reading the terminal fails.
    bool next(std::string& line);

private:
    explicit line_editor(std::string prompt);

    struct impl;
    std::unique_ptr<impl> impl_;
};

}  // namespace stddev
