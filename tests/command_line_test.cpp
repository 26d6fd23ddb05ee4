#include "command_line.hpp"

#include "program_error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const stddev::program_info program{"stddev", "", "", true};

stddev::run_options read(std::vector<std::string> args) {
    args.insert(args.begin(), "stddev");
    std::optional<stddev::run_options> options = stddev::read_command_line(program, args);
    EXPECT_TRUE(options.has_value());
    return options.value_or(stddev::run_options{});
}

TEST(CommandLine, OptionsAndFiles) {
    stddev::run_options none = read({});
    EXPECT_TRUE(none.files.empty());
    EXPECT_FALSE(none.max_memory.has_value());
    EXPECT_TRUE(none.progress);
    EXPECT_FALSE(none.exact);

    stddev::run_options all = read({"a", "--max-memory", "2K", "-", "--no-progress", "--exact", "b"});
    EXPECT_EQ(all.files, (std::vector<std::string>{"a", "-", "b"}));
    EXPECT_EQ(all.max_memory, 2048u);
    EXPECT_FALSE(all.progress);
    EXPECT_TRUE(all.exact);

    // The last --max-memory counts; "--" makes the rest files, options too.
    stddev::run_options ended = read({"--max-memory=1M", "--max-memory", "0", "--", "-x", "--help", "-h", "--"});
    EXPECT_EQ(ended.max_memory, 0u);
    EXPECT_EQ(ended.files, (std::vector<std::string>{"-x", "--help", "-h", "--"}));
}

TEST(CommandLine, Refusals) {
    struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-x"}, "unexpected argument '-x'"},
        {{"a", "--no-progres"}, "unexpected argument '--no-progres'"},
        {{"--max-memory"}, "option '--max-memory' needs a SIZE"},
        {{"--max-memory", "12Q"}, "invalid size '12Q'"},
        {{"--max-memory", "\x1B[2J"}, "invalid size ''$'\\033''[2J'"},
        {{"-\n"}, "unexpected argument '-'$'\\n'"},
        {{"--max-memory="}, "invalid size ''"},
        {{"--max-memoryX"}, "unexpected argument '--max-memoryX'"},
        // Checked before --help answers.
        {{"--help", "--max-memory", "x"}, "invalid size 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "stddev");
        try {
            stddev::read_command_line(program, args);
            ADD_FAILURE() << "accepted";
        } catch (const stddev::usage_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
