#include "stddev.hpp"

#include "line_editor.hpp"
#include "platform.hpp"
#include "program_error.hpp"
#include "text_format.hpp"
#include "token_reader.hpp"
#include "value_list.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace stddev {

// ---- The computation ----------------------------------------------------------

// The running sums are reals by the library's kind rules (a real plus a
// real is a real), so they are kept as doubles between the calls: a Number
// carried round the loop would pass through memory at every step.
ml::Number add(values data) {
    double total = 0.0;
    for (double v : data) total = ml::sum(total, v).real();
    return total;
}

ml::Number avg(const ml::Number& total, const ml::Number& n) { return ml::div(total, n); }

ml::Number sum_sq_diff(values data, const ml::Number& avg) {
    const ml::Number two = 2;
    double sum = 0.0;
    for (double v : data) sum = ml::sum(sum, ml::power(ml::sub(v, avg), two)).real();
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

// ---- Test data --------------------------------------------------------------

namespace {

// One engine for the whole run, seeded from system entropy the first time
// test data is drawn and never again, so each call continues the sequence.
std::mt19937_64& random_engine() {
    static std::mt19937_64 engine = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy(),
                           entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

// The top 53 bits of one draw times 2^-53: exact, and never 1.0, which
// std::generate_canonical can give after rounding.
double uniform_01(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) * 0x1p-53; }

// A data file open for writing. Lines gather in a large buffer of our own,
// so the system sees a few large writes; stdio's buffering is off so that
// every failure surfaces in a call that is checked here. The destructor
// closes the file on the failure path; close() is the checked way.
class data_file {
public:
    explicit data_file(const char* path) : path_(path), buf_(std::size_t{1} << 20) {
        errno = 0;
        file_ = std::fopen(path, "wb");
        if (file_ == nullptr) fail("cannot open ");
        (void)std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    data_file(const data_file&) = delete;
    data_file& operator=(const data_file&) = delete;
    ~data_file() {
        if (file_ != nullptr) (void)std::fclose(file_);
    }

    // Appends the text of `v` and a line end.
    void put(double v) {
        if (buf_.size() - used_ < text::shortest_max + platform::line_end.size()) drain();
        char* p = text::shortest(buf_.data() + used_, v);
        p = std::copy(platform::line_end.begin(), platform::line_end.end(), p);
        used_ = static_cast<std::size_t>(p - buf_.data());
    }

    // Writes what is left and closes the file; a full disk often shows
    // only here.
    void close() {
        drain();
        std::FILE* f = std::exchange(file_, nullptr);
        errno = 0;
        if (std::fflush(f) != 0) {
            const int err = errno;
            (void)std::fclose(f);
            errno = err;
            fail("cannot write ");
        }
        errno = 0;
        if (std::fclose(f) != 0) fail("cannot write ");
    }

private:
    void drain() {
        errno = 0;
        if (std::fwrite(buf_.data(), 1, used_, file_) != used_) fail("cannot write ");
        used_ = 0;
    }

    [[noreturn]] void fail(const char* what) const {
        // A stream may fail without saying why; EIO is the generic reason.
        const int err = errno != 0 ? errno : EIO;
        throw_io_error((what + path_).c_str(), err);
    }

    std::string path_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::FILE* file_ = nullptr;
};

void write_data_file(const test_data_file& file) {
    constexpr double a = -1000.0;
    constexpr double b = 1000.0;
    std::mt19937_64& engine = random_engine();
    data_file out(file.path);
    for (std::size_t i = 0; i < file.count; ++i) {
        const double u = uniform_01(engine);
        // Two statements, two roundings: no fused multiply-add.
        const double scaled = (b - a) * u;
        const double value = a + scaled;
        out.put(value);
    }
    out.close();
}

}  // namespace

void generate_test_data() {
    for (const test_data_file& file : test_data_files) write_data_file(file);
}

}  // namespace stddev
