/*
 * Runs argument lists through the command line parser and checks either the run_options that come
 * back or the exact text of the exception thrown. Accepted lists go through one helper that puts
 * the program name in front, while refused ones are kept in tables of arguments and expected
 * message. Expected messages are built with the library's own quoting function, so the same rows
 * hold on systems that quote differently. The tests share only the constant program description,
 * so their order doesn't matter. The last test parses nothing: it fills a run_options by hand and
 * checks the hint derived from it.
 */
#include "app/command_line.hpp"

#include "app/byte_size.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The final true gives the program the options of a run; with false, as in the test of
// stddev-testdata, -d and -f are refused as invalid.
const stddev::program_info program{"stddev", "", "", true};

// Takes the arguments as a user would type them; the program name goes in front because the parser
// expects it as the first element. Only for lists that should lead to a run: an empty result is
// recorded as a failure here, and a refusal leaves as an exception.
stddev::run_options read(std::vector<std::string> args) {
    args.insert(args.begin(), "stddev");
    std::optional<stddev::run_options> options = stddev::read_command_line(program, args);
    EXPECT_TRUE(options.has_value());
    // EXPECT_TRUE doesn't stop the function, so an empty result is replaced by default options
    // rather than dereferenced.
    return options.value_or(stddev::run_options{});
}

TEST(CommandLine, OptionsAndFiles) {
    stddev::run_options none = read({});
    EXPECT_TRUE(none.files.empty());
    // No limit given is distinct from a limit of 0, which is a value of its own further down.
    EXPECT_FALSE(none.max_memory.has_value());
    EXPECT_TRUE(none.progress);
    EXPECT_FALSE(none.exact);
    EXPECT_EQ(none.digits, 6u);
    EXPECT_TRUE(none.accuracy_warning);

    stddev::run_options all = read({"a", "--max-memory", "2K", "-", "--no-progress", "--exact", "b"});
    // Operands may stand between options and keep their order, and a lone "-" is an operand, not
    // an option. The "2K" after --max-memory is used up as its value and gives 2 * 1024 = 2048.
    EXPECT_EQ(all.files, (std::vector<std::string>{"a", "-", "b"}));
    EXPECT_EQ(all.max_memory, 2048u);
    EXPECT_FALSE(all.progress);
    EXPECT_TRUE(all.exact);

    // Unique prefixes; the last --max-memory counts; "--" makes the rest
    // files, options too.
    stddev::run_options ended =
        read({"--ex", "--no-p", "--max-memory=1M", "--max", "0", "--", "-x", "--help", "-h", "--"});
    // "--ex" fits --exact alone, "--no-p" leaves out --no-accuracy-warning, and "--max" leaves out
    // --merge. A new long option that shares one of these beginnings would make it ambiguous.
    EXPECT_TRUE(ended.exact);
    EXPECT_FALSE(ended.progress);
    EXPECT_EQ(ended.max_memory, 0u);
    // Only the first "--" ends the options and is dropped; the second is kept as a file name.
    EXPECT_EQ(ended.files, (std::vector<std::string>{"-x", "--help", "-h", "--"}));

    // The digits are checked against --exact wherever it stands.
    EXPECT_EQ(read({"--digits", "0"}).digits, 0u);
    EXPECT_EQ(read({"--digits=17", "--no-accuracy-warning"}).digits, 17u);
    EXPECT_FALSE(read({"--no-accuracy-warning"}).accuracy_warning);
    // 100000 is beyond the 17 allowed by default and --exact comes after it, so the limit can't be
    // applied until all arguments have been read.
    EXPECT_EQ(read({"--digits", "100000", "--exact"}).digits, 100000u);
    // Leading zeros don't make the number octal or invalid, and the later 7 replaces the 5.
    EXPECT_EQ(read({"--digits=5", "--dig", "007"}).digits, 7u);
}

// Messages are quoted as this system quotes; these are the same in both
// quotings but for the quote marks.
std::string q(const std::string& text) { return stddev::quoted_argument(text); }

TEST(CommandLine, FieldOptions) {
    struct {
        std::vector<std::string> args;
        char delimiter;
        // Stays 0 when the field is chosen by name or not at all. A value made only of digits is a
        // number, so "12" gives 12, while "1x" becomes a name and leaves this at 0.
        std::size_t number;
        const char* name;
        bool decimal_comma;
    } cases[] = {
        {{"-d", ";"}, ';', 0, "", false},
        {{"-d;", "-f3"}, ';', 3, "", false},
        {{"--delimiter=\t", "--field=price"}, '\t', 0, "price", false},
        {{"--delimiter", " ", "--field", "12"}, ' ', 12, "", false},
        {{"-f", "2"}, ',', 2, "", false},
        {{"-f", "1x"}, ',', 0, "1x", false},
        {{"--decimal-comma"}, ';', 0, "", true},
        {{"--decimal-comma", "-d", "\t", "-f", "Messwert"}, '\t', 0, "Messwert", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        stddev::run_options options = read(c.args);
        // Any one of -d, -f and --decimal-comma is enough to set fields. The check must be fatal,
        // since the lines below dereference it.
        ASSERT_TRUE(options.fields.has_value());
        // Without -d the delimiter is a comma, or a semicolon once --decimal-comma gives the comma
        // to the numbers.
        EXPECT_EQ(options.fields->delimiter, c.delimiter);
        EXPECT_EQ(options.fields->number, c.number);
        EXPECT_EQ(options.fields->name, c.name);
        EXPECT_EQ(options.fields->decimal_comma, c.decimal_comma);
    }
    EXPECT_FALSE(read({"--strict"}).fields.has_value());
    EXPECT_TRUE(read({"--strict"}).strict);
    EXPECT_FALSE(read({}).strict);
}

TEST(CommandLine, Refusals) {
    struct {
        std::vector<std::string> args;
        // Compared as a whole. The row "--=1" has an empty name, which is a prefix of every long
        // option, so its message lists them all in alphabetical order and changes whenever one is
        // added.
        std::string message;
    } cases[] = {
        {{"-x"}, "invalid option -- " + q("x")},
        {{"-hx"}, "invalid option -- " + q("x")},
        {{"a", "--no-progres=1"}, "option " + q("--no-progress") + " doesn't allow an argument"},
        {{"--exact=1"}, "option " + q("--exact") + " doesn't allow an argument"},
        {{"--max-memory"}, "option " + q("--max-memory") + " requires an argument"},
        {{"--ma"}, "option " + q("--max-memory") + " requires an argument"},
        {{"--m"}, "option " + q("--m") + " is ambiguous; possibilities: " + q("--max-memory") + " " + q("--merge")},
        {{"--nope"}, "unrecognized option " + q("--nope")},
        {{"--max-memoryX"}, "unrecognized option " + q("--max-memoryX")},
        {{"--=1"},
         "option " + q("--=1") + " is ambiguous; possibilities: " + q("--decimal-comma") + " " + q("--delimiter") +
             " " + q("--digits") + " " + q("--exact") + " " + q("--field") + " " + q("--help") + " " +
             q("--max-memory") + " " + q("--merge") + " " + q("--no-accuracy-warning") + " " + q("--no-progress") +
             " " + q("--partial") + " " + q("--strict") + " " + q("--version")},
        {{"-f"}, "option requires an argument -- " + q("f")},
        {{"--merge", "-f", "2"},
         "option " + q("--merge") + " reads partial lines, not fields: it takes no -d, -f or --decimal-comma"},
        {{"-f", "1", "--field", "2"}, "option " + q("--field") + " may be given once"},
        {{"-d", ",,"},
         "invalid delimiter " + q(",,") + ": one ASCII character such as " + q(",") + " " + q(";") + " or a tab, not " +
             q("\"") + " or a line end"},
        // The advice as the user's shell takes it: -d ';' or -d ";".
        {{"--decimal-comma", "-d,"},
         "option " + q("--decimal-comma") + " needs a delimiter other than " + q(",") + ", such as -d " + q(";")},
        {{"--max-memory", "12Q"}, "invalid size " + q("12Q") + "; SIZE is " + std::string(stddev::size_forms)},
        {{"--max-memory="}, "invalid size " + q("") + "; SIZE is " + std::string(stddev::size_forms)},
        // Checked before --help answers.
        {{"--help", "--max-memory", "x"}, "invalid size " + q("x") + "; SIZE is " + std::string(stddev::size_forms)},
        {{"--digits"}, "option " + q("--digits") + " requires an argument"},
        {{"--digits", "18"},
         "invalid number of digits " + q("18") + ": 0 to 17, or up to 100000 with --exact or --merge"},
        {{"--exact", "--digits=100001"},
         "invalid number of digits " + q("100001") + ": 0 to 17, or up to 100000 with --exact or --merge"},
        {{"--digits=6K", "--exact"},
         "invalid number of digits " + q("6K") + ": 0 to 17, or up to 100000 with --exact or --merge"},
        {{"--digits", "-1"},
         "invalid number of digits " + q("-1") + ": 0 to 17, or up to 100000 with --exact or --merge"},
        {{"--digits="}, "invalid number of digits " + q("") + ": 0 to 17, or up to 100000 with --exact or --merge"},
        {{"--help", "--digits", "99"},
         "invalid number of digits " + q("99") + ": 0 to 17, or up to 100000 with --exact or --merge"},
        {{"--no"},
         "option " + q("--no") + " is ambiguous; possibilities: " + q("--no-accuracy-warning") + " " +
             q("--no-progress")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "stddev");
        try {
            stddev::read_command_line(program, args);
            // Reached only if the parser returns, so a list accepted by mistake fails instead of
            // passing silently.
            ADD_FAILURE() << "accepted";
        } catch (const stddev::usage_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// A program of --help and --version alone (stddev-testdata) has no -d or -f.
TEST(CommandLine, InfoProgramRefusesTheShortOptionsOfARun) {
    const stddev::program_info info{"stddev-testdata", "", "", false};
    // In "-hf3" the h is valid but doesn't end the parsing: the letters after it are still
    // checked, and f is refused.
    for (const auto& [arg, message] : {std::pair<std::string, std::string>{"-d;", "invalid option -- " + q("d")},
                                       {"-f", "invalid option -- " + q("f")},
                                       {"-hf3", "invalid option -- " + q("f")}}) {
        SCOPED_TRACE(arg);
        try {
            stddev::read_command_line(info, std::vector<std::string>{"stddev-testdata", arg});
            ADD_FAILURE() << "accepted";
        } catch (const stddev::usage_error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// A pattern (a Windows argument with a wildcard outside quotes) stands for
// its matches as an operand, and for itself as an option's value; what it
// gives is an operand, whatever it looks like.
TEST(CommandLine, PatternsAreExpandedAsOperandsOnly) {
    using stddev::platform::argument;
    int asked = 0;
    // The returned function is called after this lambda has ended, so it holds its own copy of the
    // names; the counter is held by reference and must outlive the arguments.
    auto pattern = [&asked](const char* text, std::vector<std::string> names) {
        return argument{text, [&asked, names] {
                            ++asked;
                            return names;
                        }};
    };
    const std::vector<argument> args = {
        {"stddev", {}},
        {"a", {}},
        pattern("*.txt", {"-x.txt", "--exact.txt", "b.txt"}),
        {"-d", {}},
        pattern("*", {"data.star"}),
        pattern("--field=?", {"--field=2"}),
        {"--", {}},
        pattern("c*", {"c1", "c2"}),
    };
    const std::optional<stddev::run_options> options = stddev::read_command_line(program, args);
    ASSERT_TRUE(options.has_value());
    // "-x.txt" and "--exact.txt" come from a pattern ahead of "--", yet they are files and leave
    // exact unset. "c*" is expanded even after "--".
    EXPECT_EQ(options->files, (std::vector<std::string>{"a", "-x.txt", "--exact.txt", "b.txt", "c1", "c2"}));
    EXPECT_FALSE(options->exact);
    ASSERT_TRUE(options->fields.has_value());
    EXPECT_EQ(options->fields->delimiter, '*');
    EXPECT_EQ(options->fields->name, "?");
    // Four patterns, two expansions: "*.txt" and "c*". The values of -d and --field are taken as
    // written, and their functions are never called.
    EXPECT_EQ(asked, 2);

    // Matching nothing is a failure of its own, named so.
    const std::vector<argument> none = {{"stddev", {}}, {"a", {}}, pattern("n*.txt", {})};
    try {
        stddev::read_command_line(program, none);
        ADD_FAILURE() << "accepted";
    } catch (const stddev::io_error& e) {
        // An io_error, where a malformed command line gives a usage_error.
        EXPECT_EQ(e.what(), "no file matches " + stddev::quoted_name("n*.txt"));
    }
}

TEST(CommandLine, NumbersAsOperandsHint) {
    stddev::run_options options;
    EXPECT_EQ(stddev::numbers_as_operands_hint(options), "");
    options.files = {"1", "-2.5e3", "1_000", "inf"};
    // Every operand must read as a number, with exponents, digit separators and inf included; the
    // hint repeats them as typed and in order.
    EXPECT_EQ(stddev::numbers_as_operands_hint(options),
              "numbers go on standard input, as in: echo 1 -2.5e3 1_000 inf | stddev");
    options.merge = true;
    EXPECT_EQ(stddev::numbers_as_operands_hint(options), "");
    // Merging is switched off again so that "data.txt" alone accounts for the empty hint below.
    options.merge = false;
    options.files = {"1", "data.txt"};
    EXPECT_EQ(stddev::numbers_as_operands_hint(options), "");
}

}  // namespace
