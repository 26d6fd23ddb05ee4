// The driver: interactive mode at a terminal, batch mode otherwise or over
// the files named on the command line.
#include "driver.hpp"

#include "batch_input.hpp"
#include "exact_moments.hpp"
#include "failure_report.hpp"
#include "line_editor.hpp"
#include "line_reader.hpp"
#include "number_grammar.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"
#include "platform/temporary_file.hpp"
#include "program_name.hpp"
#include "progress.hpp"
#include "stddev.hpp"
#include "token_reader.hpp"
#include "value_store.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// The line --exact prints for the values added to `moments`.
std::string exact_result_text(const exact_moments& moments) {
    if (moments.count() < 2) return too_few_message;
    return exact_stddev(moments);
}

bool is_exit(std::string_view line) { return tokens::equals_ignoring_case(tokens::strip(line), "exit"); }

void run_interactive(const run_options& options) {
    std::optional<exact_moments> exact;
    if (options.exact) exact.emplace();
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
            if (exact) {
                exact->clear();
                exact->add(data);
                text = exact_result_text(*exact);
            } else {
                text = result_text(data, data.size());
            }
        } catch (const ml::error& e) {
            report_failure(program_name, e.what());
            continue;
        }
        print_line(platform::stream::out, text);
    }
}

// What batch mode does with the numbers it reads, one class a mode: built
// before reading (given the input's size, where known), fed by read(),
// asked for the count as it goes and for the line printed at the end.

// The default: every value kept, in memory up to the budget and past it in
// a temporary file, for the two passes of the computation.
class kept_values {
public:
    kept_values(const run_options& options, std::optional<std::uint64_t> total)
        : data_(options.max_memory.value_or(
                    default_memory_budget(platform::physical_memory(), platform::memory_limit_of_group())),
                platform::temporary_directory()) {
        // A regular file of N bytes holds at most N / 2 + 1 numbers.
        // Reserving that much address space commits only the pages the
        // values touch; without a size, room for one to begin with. (One
        // call with value_or, no test of *total: GCC may test the value of
        // an empty optional before has_value, which valgrind reports.)
        data_.reserve(total.value_or(0) / 2 + 1);
    }
    void read(tokens::token_reader& reader) {
        while (std::size_t n = reader.next_numbers(data_.spare(4096))) data_.commit(n);
    }
    std::uint64_t count() const { return data_.size(); }
    std::string result() const { return result_text(data_.chunks(), data_.size()); }

private:
    value_store data_;
};

// With --exact: each block of values goes into exact sums, and none is
// kept.
class exact_sums {
public:
    exact_sums(const run_options&, std::optional<std::uint64_t>) {}
    void read(tokens::token_reader& reader) {
        std::vector<double> block(4096);
        while (std::size_t n = reader.next_numbers(block)) moments_.add(std::span(block).first(n));
    }
    std::uint64_t count() const { return moments_.count(); }
    std::string result() const { return exact_result_text(moments_); }

private:
    exact_moments moments_;
};

// A batch run: the inputs opened, every number read into a Sink with the
// progress line kept up to date, the inputs checked for shrinking, the
// result printed.
template <class Sink>
void run_batch(const run_options& options) {
    batch_input input(options.files);
    const std::optional<std::uint64_t> total = input.total_bytes();
    Sink sink(options, total);
    // Declared before the reader, so that an error from reading or from
    // the computation finds the line erased.
    progress status(options.progress && platform::stderr_is_terminal(), total);
    {
        tokens::token_reader reader = input.reader([&](std::uint64_t bytes) { status.update(bytes, sink.count()); });
        sink.read(reader);
    }
    input.check_not_shrunk();
    const std::string text = sink.result();
    status.erase();
    print_line(platform::stream::out, text);
}

}  // namespace

void main() { main(run_options{}); }

void main(const run_options& options) {
    if (options.files.empty() && platform::stdin_is_terminal()) {
        run_interactive(options);
    } else if (options.exact) {
        run_batch<exact_sums>(options);
    } else {
        run_batch<kept_values>(options);
    }
}

}  // namespace stddev
