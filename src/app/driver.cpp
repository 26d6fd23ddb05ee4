// The driver: interactive mode at a terminal, batch mode otherwise or over
// the files named on the command line.
#include "app/driver.hpp"

#include "app/batch_input.hpp"
#include "app/failure_report.hpp"
#include "app/line_editor.hpp"
#include "app/progress.hpp"
#include "base/program_error.hpp"
#include "base/program_name.hpp"
#include "compute/computation.hpp"
#include "compute/exact_moments.hpp"
#include "compute/partial_merge.hpp"
#include "compute/stddev.hpp"
#include "compute/value_store.hpp"
#include "fields/field_reader.hpp"
#include "input/line_reader.hpp"
#include "numbers/number_grammar.hpp"
#include "numbers/token_reader.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"
#include "platform/temporary_file.hpp"
#include "text/strict_errors.hpp"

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

// Prints the result on standard output, and its note, if any, after it on
// standard error.
void print_result(const result_line& result) {
    print_line(platform::stream::out, result.line);
    if (result.note) print_line(platform::stream::err, *result.note);
}

bool is_exit(std::string_view line) { return tokens::equals_ignoring_case(tokens::strip(line), "exit"); }

void run_interactive(const run_options& options, computation_factory& computations) {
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
                if (options.strict) report_failure(program_name, not_a_number_message(token));
            }
        });
        if (!all_numbers) continue;
        result_line result;
        try {
            const std::unique_ptr<computation> line_computation = computations.make();
            line_computation->add(data);
            result = line_computation->result();
        } catch (const ml::error& e) {
            report_failure(program_name, e.what());
            continue;
        } catch (const noted_failure& e) {
            report_failure(program_name, e);
            continue;
        }
        print_result(result);
    }
}

// What a reader gives, as a computation reads it, the progress line kept
// up to date each time its window moves on.
template <class Reader>
void read_all(Reader& reader, batch_input& input, computation& batch, progress& status) {
    reader.after_each_move([&] { status.update(input.bytes_read(), batch.count()); });
    batch.read([&reader](std::span<double> out) { return reader.next_numbers(out); });
}

// Reads every number of `input` into `batch`. Fields, and tokens under
// --strict, are read one input at a time.
void read_numbers(const run_options& options, batch_input& input, computation& batch, progress& status) {
    if (!options.fields && !options.strict) {
        tokens::token_reader reader = input.reader();
        read_all(reader, input, batch, status);
        return;
    }
    input.for_each_input([&](batch_input::one_input& one) {
        if (options.fields) {
            fields::field_reader reader(std::move(one.window), *options.fields, options.strict, one.name);
            read_all(reader, input, batch, status);
        } else {
            tokens::token_reader reader(std::move(one.window));
            reader.refuse_non_numbers(one.name);
            read_all(reader, input, batch, status);
        }
    });
}

// Adds the state of every partial line of `input` to `batch`, one input
// after another, lines counted from 1 in each.
void read_partial_lines(batch_input& input, computation& batch) {
    partial_line_reader lines([&batch](const exact_state& state) { batch.add_state(state); });
    input.for_each_text(
        [&lines](const std::string& name, const tokens::block_source& text) { lines.read(text, name); });
}

// The inputs of a batch run, each checked; when one cannot be opened and
// every FILE looks like a number, the failure notes where numbers go.
batch_input checked_inputs(const run_options& options) {
    try {
        return batch_input(options.files);
    } catch (const io_error& e) {
        const std::string hint = numbers_as_operands_hint(options);
        if (hint.empty()) throw;
        throw io_error(e.what(), std::string(program_name) + ": " + hint);
    }
}

// A batch run: the inputs checked, one computation; what it takes read
// into it: every number, the progress line kept up to date and a mapped
// standard input then checked for shrinking, or every partial line; the
// result printed.
void run_batch(const run_options& options, computation_factory& computations) {
    batch_input input = checked_inputs(options);
    const std::optional<std::uint64_t> total = input.total_bytes();
    const std::unique_ptr<computation> batch = computations.make(total);
    // Declared before the reader, so that an error from reading or from
    // the computation finds the line erased.
    progress status(options.progress && platform::stderr_is_terminal(), total);
    if (batch->takes() == input_kind::partial_lines) {
        read_partial_lines(input, *batch);
    } else {
        read_numbers(options, input, *batch, status);
        input.check_mapped_stdin_not_shrunk();
    }
    const result_line result = batch->result();
    status.erase();
    print_result(result);
}

// What the computations that keep their values are given: the budget
// (--max-memory, or default_memory_budget of the system's memory) and the
// temporary directory.
value_room room_of_system(const run_options& options) {
    return {options.max_memory.value_or(
                default_memory_budget(platform::physical_memory(), platform::memory_limit_of_group())),
            platform::temporary_directory()};
}

}  // namespace

void run(const run_options& options) {
    computation_factory computations(options, [&options] { return room_of_system(options); });
    // Fields are read as rows to the end of input, at a terminal too; so is
    // what a computation that is not by line takes.
    if (options.files.empty() && !options.fields && platform::stdin_is_terminal() && computations.by_line()) {
        run_interactive(options, computations);
    } else {
        run_batch(options, computations);
    }
}

}  // namespace stddev
