#include "stddev.hpp"

#include "platform.hpp"
#include "text_format.hpp"
#include "token_reader.hpp"
#include "value_list.hpp"

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace stddev {

// ---- The computation ----------------------------------------------------------

ml::Number add(values data) {
    ml::Number total = 0.0;
    for (double v : data) total = ml::sum(total, v);
    return total;
}

ml::Number avg(const ml::Number& total, const ml::Number& n) { return ml::div(total, n); }

ml::Number sum_sq_diff(values data, const ml::Number& avg) {
    const ml::Number two = 2;
    ml::Number sum = 0.0;
    for (double v : data) sum = ml::sum(sum, ml::power(ml::sub(v, avg), two));
    return sum;
}

std::string stddev(values data, const ml::Number& n) {
    const ml::Number total = add(data);
    const ml::Number mean = avg(total, n);
    const ml::Number squares = sum_sq_diff(data, mean);
    const ml::Number divisor = ml::sub(n, 1);
    const ml::Number variance = ml::div(squares, divisor);
    // A variance is never negative, so root gives a number here.
    const ml::root_result deviation = ml::root(2, variance);
    return text::fixed6(std::get<ml::Number>(deviation).real());
}

// ---- The driver -------------------------------------------------------------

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

bool is_exit(std::string_view line) {
    std::string_view word = tokens::strip(line);
    if (word.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "exit"[i]) return false;
    }
    return true;
}

void run_interactive() {
    // With both streams on the terminal the prompt goes to standard error,
    // so redirected output holds only results; otherwise it goes with them.
    const platform::stream prompt_to = platform::stdout_is_terminal() ? platform::stream::err : platform::stream::out;
    tokens::line_reader lines(platform::read_stdin);
    std::string line, scratch;
    std::vector<double> data;
    for (;;) {
        platform::write_all(prompt_to, "> ");
        if (!lines.next(line)) {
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
    tokens::token_reader reader(platform::read_stdin);
    double v;
    while (reader.next_number(v)) data.push_back(v);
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
