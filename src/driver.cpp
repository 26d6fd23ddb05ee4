// The driver: interactive mode at a terminal, batch mode otherwise or over
// the files named on the command line.
#include "stddev.hpp"

#include "command_line.hpp"
#include "environment.hpp"
#include "line_editor.hpp"
#include "line_reader.hpp"
#include "mapped_stdin.hpp"
#include "memory_budget.hpp"
#include "number_grammar.hpp"
#include "platform.hpp"
#include "program_error.hpp"
#include "pooled_input.hpp"
#include "progress.hpp"
#include "temporary_file.hpp"
#include "token_reader.hpp"
#include "value_store.hpp"

#include <cstdint>
#include <memory>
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

// The line printed for a list of `n` values.
std::string result_text(const value_chunks& data, std::uint64_t n) {
    if (n < 2) return too_few_message;
    return stddev(data, ml::Number(n));
}

bool is_exit(std::string_view line) { return tokens::equals_ignoring_case(tokens::strip(line), "exit"); }

void run_interactive() {
    // With both streams on the terminal the prompt goes to standard error,
    // so redirected output holds only results; otherwise it goes with them.
    const bool both_terminals = platform::stdout_is_terminal();
    const platform::stream prompt_to = both_terminals ? platform::stream::err : platform::stream::out;
    std::unique_ptr<line_editor> editor;
    if (both_terminals) editor = line_editor::start("> ");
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
            text = result_text(data, data.size());
        } catch (const ml::error& e) {
            report_failure(program_name, e.what());
            continue;
        }
        print_line(platform::stream::out, text);
    }
}

void run_batch(const run_options& options) {
    const std::uint64_t budget = options.max_memory
                                     ? *options.max_memory
                                     : default_memory_budget(platform::physical_memory(), platform::memory_limit());
    value_store data(budget, platform::temporary_directory());
    tokens::block_source source = platform::read_stdin;
    std::optional<std::uint64_t> total;
    std::optional<pooled_input> files;
    if (options.files.empty()) {
        if (std::uint64_t size = platform::stdin_file_size(); size > 0) total = size;
    } else {
        files.emplace(options.files);
        total = files->total_bytes();
        source = [&files](char* buf, std::size_t cap) { return files->read(buf, cap); };
    }
    // A regular file of N bytes holds at most N / 2 + 1 numbers. Reserving
    // that much address space commits only the pages the values touch.
    if (total && *total > 0) data.reserve(*total / 2 + 1);
    // Declared before the reader, so that an error from reading or from
    // the computation finds the line erased.
    progress status(options.progress && platform::stderr_is_terminal(), total);
    {
        auto read_into = [&data](tokens::token_reader reader) {
            while (std::size_t n = reader.next_numbers(data.spare(4096))) data.commit(n);
        };
        std::uint64_t bytes = 0;
        // Standard input that is a regular file is scanned where it lies,
        // mapped; anything else, or a file the system will not map, in
        // blocks read.
        std::optional<platform::mapped_stdin> file;
        if (!files) file.emplace();
        if (file && file->mapped()) {
            read_into(tokens::token_reader(file->bytes(), [&](std::size_t n) {
                file->release(n);
                status.update(n, data.size());
            }));
            file->check_not_shrunk();
        } else {
            read_into(tokens::token_reader([&](char* buf, std::size_t cap) {
                const std::size_t n = source(buf, cap);
                bytes += n;
                status.update(bytes, data.size());
                return n;
            }));
        }
    }
    const std::string text = result_text(data.chunks(), data.size());
    status.erase();
    print_line(platform::stream::out, text);
}

}  // namespace

void main() { main(run_options{}); }

void main(const run_options& options) {
    if (options.files.empty() && platform::stdin_is_terminal()) {
        run_interactive();
    } else {
        run_batch(options);
    }
}

}  // namespace stddev
