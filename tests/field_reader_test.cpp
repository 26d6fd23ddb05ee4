/*
 * Reads short CSV texts with known answers and checks the values or the message that field_reader
 * gives, however the input is cut up. The tables of values go through read_every_way, which
 * repeats each reading over many sizes of block, step, window and room, demands that all agree,
 * and hands back the first for one comparison with the expected values. Tests of errors call drain
 * directly and catch the exception that ends the reading. A reader goes through its input once, so
 * each reading builds a new window and a new reader.
 */
#include "fields/field_reader.hpp"

#include "input/decoding_source.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "input/input_window.hpp"
#include "trickle_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using stddev::fields::field_choice;
using stddev::fields::field_reader;
using stddev::tokens::block_window;
using stddev::tokens::mapped_window;

namespace {

// A name or token as the messages quote it on this platform.
std::string q(const std::string& text) { return stddev::quoted_argument(text); }

// Compared in this form, a NaN equals a NaN of the same bits, and -0 differs from 0.
std::vector<std::uint64_t> bits(const std::vector<double>& values) {
    std::vector<std::uint64_t> out;
    for (double v : values) out.push_back(std::bit_cast<std::uint64_t>(v));
    return out;
}

// `block` is filled anew by each call, so its first n values are copied out before the next one. A
// return of 0 ends the loop.
std::vector<double> drain(field_reader& reader, std::size_t room) {
    std::vector<double> values, block(room);
    while (std::size_t n = reader.next_numbers(block))
        values.insert(values.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    return values;
}

// The values of `text` read every way the reader is fed: blocks as small as
// one byte and reads that bring a few bytes each, so that every field, quote
// and line end falls across an edge; a held text through windows of every
// size; and room for one value or many.
std::vector<double> read_every_way(const std::string& text, const field_choice& choice, bool strict = false) {
    std::vector<double> first;
    // A flag of its own, because a first reading with no values is a valid result that later
    // readings must match too.
    bool have_first = false;
    auto agree = [&](const std::vector<double>& values, const std::string& how) {
        if (!have_first) {
            first = values;
            have_first = true;
        } else {
            EXPECT_EQ(bits(values), bits(first)) << how;
        }
    };
    // 32 readings in all: for each of two rooms, four blocks by three steps, then four windows on
    // a held text.
    for (std::size_t room : {std::size_t{1}, std::size_t{4096}}) {
        for (std::size_t block : {1u, 129u, 200u, 1u << 16}) {
            for (std::size_t step : {1u, 3u, 1u << 20}) {
                // Only these readings pass through decoding_source. The held text below is handed
                // over as it is, and must give the same values even when it starts with a byte
                // order mark.
                field_reader reader(
                    std::make_unique<block_window>(stddev::tokens::decoding_source(trickle(text, step)), block), choice,
                    strict, "t.csv");
                agree(drain(reader, room), "block " + std::to_string(block) + ", step " + std::to_string(step) +
                                               ", room " + std::to_string(room));
            }
        }
        for (std::size_t window : {1u, 129u, 200u, 1u << 20}) {
            // What is released is not read again: it reads as quotes.
            std::string held = text;
            // n counts from the start of the text, not from the last release. A quote is written
            // because reading it again would open or close a field and so change the values. Each
            // window size needs a fresh copy, as the last one is spoiled.
            auto poison = [&held](std::size_t n) { std::fill_n(held.begin(), n, '"'); };
            field_reader reader(std::make_unique<mapped_window>(held, poison, window), choice, strict, "t.csv");
            agree(drain(reader, room), "held, window " + std::to_string(window) + ", room " + std::to_string(room));
        }
    }
    return first;
}

// Numbers count from 1. A number of 0 leaves the choice to the name, and with an empty name it
// means every field, which is what every() relies on.
field_choice number(std::size_t n, char delimiter = ',') { return {delimiter, n, "", false}; }
field_choice named(const char* name, char delimiter = ',') { return {delimiter, 0, name, false}; }
field_choice every(char delimiter = ',') { return {delimiter, 0, "", false}; }

// The comparison is by bits, so the reader has to produce this very NaN.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(FieldReader, ReadsTheFieldsAsRfc4180Says) {
    // A long line of plain numerals, so that the fast path meets the edges
    // of every chunk of 64 bytes.
    std::string many, many_crlf;
    std::vector<double> many_all, many_2, many_3;
    // The lines run from 0.25,-0,1e0 to 39.25,-39,1e3. Ten lines of 12 bytes and thirty of 14 make
    // 540 bytes with LF, more than the windows of 129 and 200, so edges fall within the text.
    for (int k = 0; k < 40; ++k) {
        const std::string line = std::to_string(k) + ".25,-" + std::to_string(k) + ",1e" + std::to_string(k % 9);
        many += line + "\n";
        many_crlf += line + "\r\n";
        many_all.insert(many_all.end(), {k + 0.25, -double(k), std::stod("1e" + std::to_string(k % 9))});
        // The negation is done on a double, so that k = 0 gives -0.0 as the text "-0" does.
        // Negating the integer would give +0 and fail the comparison of bits.
        many_2.push_back(-double(k));
        many_3.push_back(std::stod("1e" + std::to_string(k % 9)));
    }
    // Rows are read without --strict, so whatever is not a number just vanishes. In 1,2,"x LF
    // 5,6," LF 7,8 the quoted field swallows the second line, and field 2 gives only 2 and 8. A 1
    // with 300 zeros after it must come out as exactly 1e300, though it is longer than the smaller
    // windows.
    struct {
        const char* what;
        std::string text;
        field_choice choice;
        std::vector<double> values;
    } cases[] = {
        {"the field of each line", "1,2,3\n4,5,6\n", number(2), {2, 5}},
        {"every field", "1, 2, 3\n4, 5, 6\n", every(), {1, 2, 3, 4, 5, 6}},
        {"the last field, no line end at the end", "1,2,3\n4,5,6", number(3), {3, 6}},
        {"the first field", "1,2\n3,4\n", number(1), {1, 3}},
        {"a lone CR after the field", "1,2,3\r4,5,6\n", number(2), {2, 5}},
        {"a quoted line end after the field", "1,2,\"x\n5,6,\"\n7,8\n", number(2), {2, 8}},
        {"a short line after a skipped one", "1,2,3,4\n5,6\n7,8,9\n", number(3), {3, 9}},
        {"a quoted delimiter before the field", "1,2,3,4\n\"5,x\",6,7\n", number(3), {3, 7}},
        {"five columns", "1,2,3,4,5\n6,7,8,9,10\n11,12,13,14,15\n", number(3), {3, 8, 13}},
        {"a quote opening just before the line end", "1,2,\"\n3,4,\"\n5,6\n", number(2), {2, 6}},
        {"CRLF, LF and a lone CR each end a line", "1,2\r\n3,4\r5,6\n7,8\r\n", number(2), {2, 4, 6, 8}},
        {"a quoted field with the delimiter", "1,\"2,5\",3\n", number(3), {3}},
        {"quotes taken off", "\"1\",\"2\"\n", number(2), {2}},
        {"spaces around, in and out of quotes", "  1 , \" 2 \" ,3\n", every(), {1, 2, 3}},
        {"a doubled quote is one", "\"1\"\",2\",3\n", number(2), {3}},
        {"a quoted line end is in the field", "\"a\nb\",1\n\"x\r\ny\",2\n", number(2), {1, 2}},
        {"a quote inside a field is a byte of it", "1\"2,3\n", every(), {3}},
        {"also past a block's edge", "ab\"c,2\nd,3\n", number(2), {2, 3}},
        {"after the closing quote, the rest is the field's", "\"1\"5,2\n", every(), {15, 2}},
        {"empty fields and short lines are missing", "1,,3\n,\n4\n,7\n", number(2), {7}},
        {"blank lines are no lines", "\n\n1,2\n\r\n\r\n3,4\n\n", number(2), {2, 4}},
        {"a header of words is skipped", "x,y\n1,2\n", number(2), {2}},
        {"a header NAME", "a,b,c\n1,2,3\n4,5,6\n", named("b"), {2, 5}},
        {"a quoted header NAME with spaces", " \"a\" , \"b c\" \n1,2\n", named("b c"), {2}},
        {"a NAME on CRLF lines", "a;b\r\n1;2\r\n", named("b", ';'), {2}},
        {"a tab delimiter", "1\t2\n3\t4\n", number(2, '\t'), {2, 4}},
        {"the grammar's forms", "1_000,.5,+7,-inf,NaN,1e999\n", every(), {1000, 0.5, 7, -inf, nan, inf}},
        {"what the grammar refuses", "0x10,1d,1 2,e5\n", every(), {}},
        {"an unclosed quote runs to the end", "1,\"2\n3", every(), {1}},
        {"a byte order mark before the header",
         "\xEF\xBB\xBF"
         "a,b\n1,2\n",
         named("a"),
         {1}},
        {"long lines across chunks", many, every(), many_all},
        {"long lines, one field", many, number(3), many_3},
        {"fields longer than half the window",
         "1,1" + std::string(300, '0') + ",2\n3,2" + std::string(299, '0') + "\n",
         number(2),
         {1e300, 2e299}},
        {"a long quoted field", "x,\" " + std::string(300, '1') + "7\"\"\",3\n4,5\n", number(2), {5}},
        {"a long quoted field with the number", "x,\"3" + std::string(300, '0') + " \",3\n", number(2), {3e300}},
        {"a long field before",
         "\"" + std::string(300, 'a') + "\",4\n" + std::string(300, 'b') + "\"c,5\n",
         number(2),
         {4, 5}},
        {"long CRLF lines, the last field", many_crlf, number(3), many_3},
        {"long CRLF lines, a field before the last", many_crlf, number(2), many_2},
        {"long CRLF lines, every field", many_crlf, every(), many_all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bits(read_every_way(c.text, c.choice)), bits(c.values));
    }
}

TEST(FieldReader, ReadsADecimalComma) {
    // The delimiter is a semicolon, so that an unquoted comma stays within its field. The heading
    // Messwert is skipped as a word, and -1,5e3 shows that an exponent may follow: it is -1500.
    field_choice choice{';', 0, "", true};
    EXPECT_EQ(bits(read_every_way("Messwert\r\n1,5\r\n2\r\n\"4,25\"\r\n", choice)), bits({1.5, 2, 4.25}));
    // A point makes no number: it may be a separator of thousands.
    EXPECT_EQ(bits(read_every_way("1.500;1,5;1.000,5;-1,5e3\n", choice)), bits({1.5, -1500}));
}

TEST(FieldReader, StrictRefusesWhatItWouldSkip) {
    struct {
        std::string text;
        field_choice choice;
        std::string message;
    } cases[] = {
        {"1;2\n3;1,150.93\n", number(2, ';'), "t.csv:2: " + q("1,150.93") + " is not a number"},
        {"1,2\n3,\"1,150.93\"\n", number(2), "t.csv:2: " + q("1,150.93") + " is not a number"},
        {"1,2\n3,x\n", every(), "t.csv:2: " + q("x") + " is not a number"},
        {"1,2\n3,\n", number(2), "t.csv:2: field 2 is empty"},
        {"1,2\n3,\" \"\n", number(2), "t.csv:2: field 2 is empty"},
        {"1,2\r\n\r\n3\r\n", number(2), "t.csv:3: no field 2: the line has 1 field"},
        {"1,2,3\n4,5\n", number(3), "t.csv:2: no field 3: the line has 2 fields"},
        {"1,\"a\nb\"\n2,\"x\ny\"\n", number(2), "t.csv:3: " + q("x\ny") + " is not a number"},
        {"1,\"a,b\r\nc\"\n2,x\n", number(2), "t.csv:3: " + q("x") + " is not a number"},  // one line in quotes
        {"1,\"2\n\n3", number(2), "t.csv:1: the quote that opens this field is not closed"},
        {"a\rb\r\nc\n", number(1), "t.csv:2: " + q("b") + " is not a number"},
        {"a,b\n1,2\n", named("b"), ""},
        {"a,b\nx,2\n", named("a"), "t.csv:2: " + q("x") + " is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (std::size_t block : {1u, 1u << 16}) {
            // Built outside the try, so a data_error is expected from reading and not from the
            // constructor.
            field_reader reader(std::make_unique<block_window>(trickle(c.text, 1 << 20), block), c.choice, true,
                                "t.csv");
            try {
                drain(reader, 4096);
                // Reached when nothing was thrown, which is right only for a row with an empty
                // message.
                EXPECT_EQ("", c.message);
            } catch (const stddev::data_error& e) {
                EXPECT_EQ(e.what(), c.message);
            }
        }
    }
}

TEST(FieldReader, AHeaderMustNameTheFieldOnce) {
    // The last row has eleven names: ten are listed and "..." stands for the rest. A missing or
    // doubled name is expected as a usage_error, even without --strict.
    struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"a,b\n1,2\n", "the header of t.csv has no field " + q("c") + "; its fields are " + q("a") + ", " + q("b")},
        {"a,c,c\n1,2,3\n",
         "the header of t.csv names " + q("c") + " in fields 2 and 3: choose one by its number (-f N)"},
        {"1,2,3,4,5,6,7,8,9,10,11\n", "the header of t.csv has no field " + q("c") + "; its fields are " + q("1") +
                                          ", " + q("2") + ", " + q("3") + ", " + q("4") + ", " + q("5") + ", " +
                                          q("6") + ", " + q("7") + ", " + q("8") + ", " + q("9") + ", " + q("10") +
                                          ", ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // As above, the reader is made outside the try, so the header has to be judged at the
        // first call of next_numbers.
        field_reader reader(std::make_unique<mapped_window>(c.text), named("c"), false, "t.csv");
        try {
            drain(reader, 4096);
            ADD_FAILURE() << "accepted";
        } catch (const stddev::usage_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // No line at all: no header, and no value.
    field_reader empty(std::make_unique<mapped_window>("\n\n"), named("c"), false, "t.csv");
    // Blank lines do not count as a header, so the name is not reported as missing.
    EXPECT_TRUE(drain(empty, 4096).empty());
}

TEST(FieldReader, ReleasesAHeldTextAsItGoes) {
    std::string text;
    for (int k = 0; k < 10000; ++k) text += "1,2\n";
    // Each call replaces the count instead of adding to it, since n is already the total from the
    // start of the text.
    std::size_t released = 0;
    field_reader reader(std::make_unique<mapped_window>(
                            text, [&](std::size_t n) { released = n; }, 4096),
                        number(2), false, "t.csv");
    EXPECT_EQ(drain(reader, 4096).size(), 10000u);
    // The text is 10000 lines of 4 bytes, 40000 in all, so more than 31808 must have been
    // released: at the end no more than two windows of 4096 may still be held.
    EXPECT_GT(released, text.size() - 8192);
}

}  // namespace
