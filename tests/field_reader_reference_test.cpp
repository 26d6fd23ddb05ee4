// field_reader against a reference reader: the same reading done a
// character at a time, plainly and slowly, on random files read through
// blocks and windows of random sizes. Both the values and --strict's first
// message must agree.
#include "fields/field_reader.hpp"

#include "base/program_error.hpp"
#include "input/input_window.hpp"
#include "numbers/number_grammar.hpp"
#include "text/quoting.hpp"
#include "text/strict_errors.hpp"
#include "trickle_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using stddev::fields::field_choice;
using stddev::fields::field_reader;

namespace {

// What a reading gives: the values' bits, or the first error's message.
struct outcome {
    // Kept as bits so that == finds a NaN equal to itself and tells -0 from 0, which comparing
    // doubles would not.
    std::vector<std::uint64_t> values;
    std::string error;
    bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& o, std::ostream* os) {
    *os << o.values.size() << " values";
    for (std::uint64_t v : o.values) *os << ' ' << std::bit_cast<double>(v);
    *os << ", error \"" << o.error << '"';
}

// ---- The reference ----------------------------------------------------------

struct slow_field {
    std::string text;    // unquoted, a doubled quote as one, the rest as it is
    std::uint64_t line;  // where it begins
    bool quoted;
};
struct slow_line {
    std::vector<slow_field> fields;
    std::uint64_t end_line = 0;  // the line its end is on
    bool unclosed = false;       // its last field's quote is never closed
};

// True for an empty string too, so a quote that is the very first byte of a field opens it just as
// one after spaces does.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Line ends are stripped too, since a quoted field can hold them. A text of nothing but white
// space gives "", which read_slowly takes as an empty field.
std::string strip(const std::string& s) {
    const char* space = " \t\n\r\v\f";
    const std::size_t first = s.find_first_not_of(space);
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(space) - first + 1);
}

// One pass with three pieces of state: `field` grows by bytes, `line` gathers finished fields, and
// `at` counts lines from 1, those that end inside quotes included. Blank lines are left out of the
// result but still counted.
std::vector<slow_line> split_slowly(const std::string& text, char delimiter) {
    std::vector<slow_line> lines;
    slow_line line;
    std::uint64_t at = 1;
    slow_field field{"", at, false};
    bool in_quotes = false;
    auto end_line = [&] {
        line.fields.push_back(field);
        line.end_line = at;
        // A lone unquoted empty field is a blank line, or the nothing after a last line end, and
        // is dropped. A line of just "" in quotes is kept, as `quoted` is set.
        if (line.fields.size() > 1 || !field.text.empty() || field.quoted) lines.push_back(line);  // a byte at least
        line = {};
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // Must be tested before the closing quote below, or the first of two quotes would close
        // the field. The bytes "1"",2" give the one field 1",2.
        if (in_quotes && c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
            field.text += '"';
            ++k;
        } else if (in_quotes && c == '"') {
            // `quoted` stays true after the close, so what follows is appended and a later quote
            // is a plain byte: "1"5 reads as 15.
            in_quotes = false;
        } else if (in_quotes) {
            field.text += c;
            // A CR LF within quotes counts once, at its CR. Looking back is in range because the
            // opening quote lies before k.
            if (c == '\r' || (c == '\n' && text[k - 1] != '\r')) ++at;
        } else if (c == '"' && !field.quoted && blank(field.text)) {
            // The blanks before the quote are thrown away. After any other byte the quote falls
            // through to the last branch and is kept, as in 1"2.
            field = {"", at, true};
            in_quotes = true;
        } else if (c == delimiter) {
            line.fields.push_back(std::exchange(field, {"", at, false}));
        } else if (c == '\n' || c == '\r') {
            // The line is closed before `at` goes up, so that end_line holds the number of the
            // line just ended. The LF of a CR LF is then stepped over, or it would end a second
            // line.
            end_line();
            field = {"", ++at, false};
            if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
        } else {
            field.text += c;
        }
    }
    // Set before end_line(), which copies `line` into the result. An unclosed field is `quoted`,
    // so its line is never dropped as blank.
    line.unclosed = in_quotes;
    end_line();
    return lines;
}

// Fields count from 0 here and from 1 in choice.number, where 0 means a choice by name or, with no
// name, every field. A failure returns no values, only the message of the first fault in reading
// order.
outcome read_slowly(const std::string& text, const field_choice& choice, bool strict) {
    constexpr std::size_t every = SIZE_MAX;
    outcome out;
    std::size_t target = choice.number == 0 ? every : choice.number - 1;
    bool header = choice.number == 0 && !choice.name.empty(), first = true;
    auto fail = [](std::uint64_t line, const std::string& what) {
        return outcome{{}, "t.csv:" + std::to_string(line) + ": " + what};
    };
    for (const slow_line& line : split_slowly(text, choice.delimiter)) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < line.fields.size(); ++k) {
            const slow_field& f = line.fields[k];
            // Tested before fields that were not chosen are passed over, so an unclosed quote is
            // reported wherever it is. Faults in earlier fields of the same line still come first.
            if (strict && line.unclosed && k + 1 == line.fields.size()) {
                return fail(f.line, "the quote that opens this field is not closed");
            }
            if (!header && target != every && k != target) continue;
            const std::string t = strip(f.text);
            if (header) {
                names.push_back(t);
                continue;
            }
            // --strict refuses an empty field on the first line too: `first` spares only text that
            // is not a number.
            if (t.empty()) {
                if (strict) return fail(f.line, "field " + std::to_string(k + 1) + " is empty");
                continue;
            }
            // With a decimal comma, 1,5 becomes 1.5, while 1.000,5 holds a point and is emptied.
            // The test for an empty numeral below then refuses it, whatever parse_number makes of
            // an empty text.
            std::string numeral = t;
            if (choice.decimal_comma && t.find('.') != std::string::npos) numeral.clear();
            if (choice.decimal_comma) std::replace(numeral.begin(), numeral.end(), ',', '.');
            const std::optional<double> v = stddev::tokens::parse_number(numeral);
            if (v && !numeral.empty()) {
                out.values.push_back(std::bit_cast<std::uint64_t>(*v));
            } else if (strict && !first) {
                // The message quotes the field as it was written, not the numeral with its commas
                // changed.
                return fail(f.line, stddev::not_a_number_message(t));
            }
        }
        if (header) {
            std::vector<std::size_t> holding;
            // Names are compared after stripping, quoted or not. Two matches are refused before
            // none is, and a single one becomes the target for the lines that follow.
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (names[k] == choice.name) holding.push_back(k);
            }
            const std::string q = stddev::quoted_argument(choice.name);
            if (holding.size() > 1) {
                return outcome{{},
                               "the header of t.csv names " + q + " in fields " + std::to_string(holding[0] + 1) +
                                   " and " + std::to_string(holding[1] + 1) + ": choose one by its number (-f N)"};
            }
            if (holding.empty()) {
                // Every name is listed without a limit. That agrees with the reader because a
                // generated header has at most eight fields, and the reader's message shows ten
                // names before it breaks off with "...".
                std::string all;
                for (std::size_t k = 0; k < names.size(); ++k) {
                    all += (k ? ", " : "") + stddev::quoted_argument(names[k]);
                }
                return outcome{{}, "the header of t.csv has no field " + q + "; its fields are " + all};
            }
            target = holding[0];
            // As the other branch of the header test, this does not apply to the header line
            // itself. With no field to point at, the message gives the line on which the short
            // line ends.
            header = false;
        } else if (strict && target != every && line.fields.size() <= target) {
            const std::size_t n = line.fields.size();
            return fail(line.end_line, "no field " + std::to_string(target + 1) + ": the line has " +
                                           std::to_string(n) + (n == 1 ? " field" : " fields"));
        }
        // Blank lines never reach this loop, so the first line is the first one with something on
        // it.
        first = false;
    }
    return out;
}

// ---- The reader under test --------------------------------------------------

outcome read_fast(std::unique_ptr<stddev::tokens::input_window> window, const field_choice& choice, bool strict,
                  std::size_t room) {
    outcome out;
    field_reader reader(std::move(window), choice, strict, "t.csv");
    std::vector<double> block(room);
    try {
        // A return of 0 is the end of the input; anything less than `room` is not.
        while (std::size_t n = reader.next_numbers(block)) {
            for (std::size_t k = 0; k < n; ++k) out.values.push_back(std::bit_cast<std::uint64_t>(block[k]));
        }
    } catch (const stddev::data_error& e) {
        // Values already read are dropped, as `fail` drops them: how many came out before the
        // exception may depend on the size of the block.
        out = {{}, e.what()};
    } catch (const stddev::usage_error& e) {
        out = {{}, e.what()};
    }
    return out;
}

// ---- Random files -----------------------------------------------------------

class random_csv {
public:
    explicit random_csv(std::uint64_t seed) : rng_(seed) {}

    // n must be at least 1, since 0 - 1 would wrap to the largest size_t.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    // The result refers into `from`. Callers that pass a temporary vector must copy the element
    // within the same expression, as they all do here.
    template <class T>
    const T& pick(const std::vector<T>& from) {
        return from[below(from.size())];
    }

    std::string plain_numeral() {
        return pick(std::vector<std::string>{"0", "7", "-12", "3.25", "-0.5", ".5", "1e3", "2.5E-2", "+4", "5.",
                                             "12345678901234567"});
    }

    std::string numeral() {
        if (one_in(20)) return std::string(60 + below(200), '1') + (one_in(2) ? ".5" : "");  // past half a window
        if (one_in(2)) return plain_numeral();
        // Forms whose reading hangs on the choice: unquoted, 1,5 is two fields when the comma
        // delimits, and the value 1.5 under decimal_comma with another delimiter.
        return pick(
            std::vector<std::string>{"1_000", "1,5", "-2,25", "1.000,5", "nan", "-inf", "0.1000000000000000055511"});
    }

    std::string blanks() { return one_in(3) ? std::string(below(3), one_in(2) ? ' ' : '\t') : ""; }

    std::string line_end() {
        static const std::vector<std::string> ends = {"\n", "\n", "\r\n", "\r\n", "\r"};
        return pick(ends);
    }

    std::string field(char delimiter) {
        // Seven of the twelve draws give a plain field. The lone quote in case 1 opens a field
        // that can swallow the delimiters and lines after it.
        switch (below(12)) {
        case 0: return "";
        case 1: return pick(std::vector<std::string>{"x", "abc", "e5", "1d", "0x10", "\"", "1\"2", "x\"\"y"});
        // A quote after 60 to 259 bytes: after spaces it still opens the field, after x's it is a
        // byte of it, so the start of the field must be remembered that far back.
        case 2: return std::string(60 + below(200), one_in(2) ? ' ' : 'x') + "\"" + numeral() + "\"";
        case 3:
        case 4: {
            // Quoted: doubled quotes, delimiters and line ends within, text after.
            std::string s = blanks() + "\"" + blanks();
            for (std::size_t k = below(3); k-- > 0;) {
                s += pick(std::vector<std::string>{"\"\"", std::string(1, delimiter), "\n", "\r\n", "\r", "x"});
            }
            s += (one_in(3) ? "" : numeral()) + blanks() + "\"";
            if (one_in(4)) s += pick(std::vector<std::string>{"5", " ", "x", "\"", "\"\""});
            return s + blanks();
        }
        default: return blanks() + numeral() + blanks();
        }
    }

    std::string header(const std::string& name) {
        std::vector<std::string> names = {"a", "b", "c", " x y ", "1"};
        std::shuffle(names.begin(), names.end(), rng_);
        names.resize(1 + below(names.size()));
        // The name is left out one time in eight and added again at the end one time in eight, so
        // that headers without it and headers with it twice both occur.
        if (!one_in(8)) names.insert(names.begin() + static_cast<std::ptrdiff_t>(below(names.size() + 1)), name);
        if (one_in(8)) names.push_back(name);
        std::string s;
        for (std::size_t k = 0; k < names.size(); ++k) {
            s += (k ? "," : "") + (one_in(3) ? " \"" + names[k] + "\" " : names[k]);
        }
        return s;
    }

    // A text and a way to read it.
    struct file {
        std::string text;
        field_choice choice;
        bool strict;
    };

    file next() {
        file f;
        const char delimiter = pick(std::vector<char>{',', ';', '\t'});
        f.choice = {delimiter, 0, "", one_in(4)};
        // A quarter of the files are read by name, half by a number from 1 to 4 and a quarter in
        // every field. Lines often have fewer fields than the number asks for.
        if (one_in(4)) {
            f.choice.name = "n";
        } else if (!one_in(3)) {
            f.choice.number = 1 + below(4);
        }
        f.strict = one_in(2);
        std::string& s = f.text;
        if (one_in(5)) s += line_end();
        if (!f.choice.name.empty()) {
            std::string h = header(f.choice.name);
            // The names hold no commas, so only separators change.
            std::replace(h.begin(), h.end(), ',', delimiter);
            s += h + line_end();
        }
        // Lines of plain numerals now and then, so that --strict reads far.
        const bool clean = one_in(3);
        const std::size_t width = 1 + below(5);
        for (std::size_t lines = below(40); lines-- > 0;) {
            // A clean file has the same number of fields on each line, so --strict does not stop
            // at a short one. In the others one line in ten is blank.
            const std::size_t fields = clean ? width : one_in(10) ? 0 : 1 + below(6);
            for (std::size_t k = 0; k < fields; ++k) {
                s += (k ? std::string(1, delimiter) : "") + (clean && !one_in(50) ? plain_numeral() : field(delimiter));
            }
            s += line_end();
        }
        if (one_in(3) && !s.empty()) s.pop_back();                     // no line end at the end, or half of one
        if (one_in(10)) s += "1" + std::string(1, delimiter) + "\"2";  // an unclosed quote
        return f;
    }

    std::mt19937_64 rng_;
};

TEST(FieldReaderReference, RandomFilesReadAsTheReferenceReadsThem) {
    // The seed is fixed, so a round that fails comes back when the same build is run again.
    random_csv random(20240611);
    for (int round = 0; round < 10000; ++round) {
        const random_csv::file f = random.next();
        for (bool strict : {f.strict, !f.strict}) {
            const outcome expected = read_slowly(f.text, f.choice, strict);
            const std::size_t room = random.pick(std::vector<std::size_t>{1, 2, 7, 4096});
            // Blocks of 128 to 427 bytes are smaller than many of the files, so edges fall inside
            // fields; 65536 is there for reading with few edges or none.
            const std::size_t block = random.one_in(4) ? 1 << 16 : 128 + random.below(300);
            const std::size_t step = random.one_in(2) ? 1 << 20 : 1 + random.below(block);
            std::unique_ptr<stddev::tokens::input_window> window;
            if (random.one_in(3)) {
                window = std::make_unique<stddev::tokens::mapped_window>(f.text, nullptr, block);
            } else {
                window = std::make_unique<stddev::tokens::block_window>(trickle(f.text, step), block);
            }
            const outcome got = read_fast(std::move(window), f.choice, strict, room);
            // ASSERT rather than EXPECT, so the test stops at the first difference and prints the
            // one file and the sizes that show it.
            ASSERT_EQ(got, expected) << "round " << round << ", strict " << strict << ", block " << block << ", step "
                                     << step << ", room " << room << ", text:\n"
                                     << f.text;
        }
    }
}

}  // namespace
