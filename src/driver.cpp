// The driver: interactive mode at a terminal, batch mode otherwise.
#include "stddev.hpp"

#include "line_editor.hpp"
#include "line_reader.hpp"
#include "mapped_stdin.hpp"
#include "number_grammar.hpp"
#include "platform.hpp"
#include "token_reader.hpp"
#include "value_list.hpp"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stddev {

namespace {

void print_line(platform::stream s, std::string_view text) {
    std::string line;
    line.reserve(text.size() + platform::line_end.size());
    line.append(text).append(platform::line_end);
    platform::write_all(s, line);
}

std::string result_text(values data) {
    if (data.size() < 2) return too_few_message;
    return stddev(data, ml::Number(data.size()));
}

bool is_exit(std::string_view line) { return tokens::equals_ignoring_case(tokens::strip(line), "exit"); }

void run_interactive() {
    // With both streams on the terminal the prompt goes to standard error,
    // so redirected output holds only results; otherwise it goes with them.
    const bool both_terminals = platform::stdout_is_terminal();
    const platform::stream prompt_to = both_terminals ? platform::stream::err : platform::stream::out;
    std::unique_ptr<line_editor> editor;
    if (both_terminals && line_editor::available()) editor = std::make_unique<line_editor>("> ");
    tokens::line_reader lines(platform::read_stdin);
    auto prompt_and_read = [&](std::string& line) {
        if (editor) return editor->next(line);
        platform::write_all(prompt_to, "> ");
        return lines.next(line);
    };
    std::string line, scratch;
    std::vector<double> data;
    for (;;) {
        if (!prompt_and_read(line)) {
            // End of input ends the session like "exit"; the line end keeps
            // the shell's prompt off this one.
            platform::write_all(prompt_to, platform::line_end);
            return;
        }
        if (is_exit(line)) return;
        data.clear();
        bool all_numbers = true;
        tokens::for_each_token(line, [&](std::string_view token) {
            if (!all_numbers) return;
            if (std::optional<double> v = tokens::parse_number(token, scratch)) {
                data.push_back(*v);
            } else {
                all_numbers = false;
            }
        });
        if (!all_numbers) continue;
        std::string text;
        try {
            text = result_text(data);
        } catch (const ml::error& e) {
            platform::write_error_line(std::string("stddev: ") + e.what());
            continue;
        }
        print_line(platform::stream::out, text);
    }
}

void run_batch() {
    value_list data;
    // A regular file of N bytes holds at most N / 2 + 1 numbers. Reserving
    // that much address space commits only the pages the values touch; when
    // the system refuses so much, the list grows as it goes.
    if (std::uint64_t size = platform::stdin_file_size(); size > 0) {
        try {
            data.reserve(static_cast<std::size_t>(size / 2 + 1));
        } catch (const std::bad_alloc&) {
        }
    }
    auto read_into = [&data](tokens::token_reader reader) {
        while (std::size_t n = reader.next_numbers(data.spare(4096))) data.commit(n);
    };
    // A regular file is scanned where it lies, mapped; anything else, or a
    // file the system will not map, in blocks read.
    if (platform::mapped_stdin file; file.mapped()) {
        read_into(tokens::token_reader(file.bytes(), [&file](std::size_t n) { file.release(n); }));
    } else {
        read_into(tokens::token_reader(platform::read_stdin));
    }
    print_line(platform::stream::out, result_text(data.values()));
}

}  // namespace

void main() {
    if (platform::stdin_is_terminal()) {
        run_interactive();
    } else {
        run_batch();
    }
}

}  // namespace stddev
