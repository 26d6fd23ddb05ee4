// FILE operands as the platform reads them: checked before reading, and a
// file that shrinks while it is read refused at its end.
#include "platform/input_file.hpp"

#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using stddev::platform::check_input;
using stddev::platform::input_file;

namespace {

class InputFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device entropy;
        dir_ = fs::temp_directory_path() / ("stddev-input-" + std::to_string(entropy()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A file of `size` bytes in the test's directory, its name with a
    // space so that messages quote it.
    std::string file_of(std::uintmax_t size) const {
        const fs::path path = dir_ / "the data";
        std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(size), '7');
        return path.string();
    }

    fs::path dir_;
};

// What reading `in` to its end gives: its bytes, or the failure's message.
std::string read_to_end(input_file& in, std::uintmax_t& total) {
    std::vector<char> buf(4096);
    try {
        while (std::size_t n = in.read(buf.data(), buf.size())) total += n;
    } catch (const stddev::io_error& e) {
        return e.what();
    }
    return "";
}

TEST_F(InputFile, ShrinkingWhileReadFails) {
    // Cut behind the offset reached, and ahead of it.
    for (std::uintmax_t cut : {std::uintmax_t{1000}, std::uintmax_t{50000}}) {
        const std::string name = file_of(100000);
        input_file in(name);
        std::vector<char> buf(20000);
        ASSERT_EQ(in.read(buf.data(), buf.size()), buf.size());
        fs::resize_file(name, cut);
        std::uintmax_t total = buf.size();
        EXPECT_EQ(read_to_end(in, total),
                  "cannot read " + stddev::quoted_name(name) + ": file shrank while it was read")
            << cut;
    }
}

// Bytes lost that were never read fail, however few were read; a file cut
// only once all of it was read lost nothing.
TEST_F(InputFile, ShrinkingCountsOnlyWhatWasNotRead) {
    struct {
        std::size_t read_first;  // bytes read before the cut
        std::uintmax_t cut;
        bool fails;
    } cases[] = {{0, 0, true}, {0, 5000, true}, {10000, 0, false}, {10000, 5000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.read_first << " read, cut to " << c.cut);
        const std::string name = file_of(10000);
        input_file in(name);
        std::vector<char> buf(c.read_first + 1);
        std::uintmax_t total = 0;
        while (total < c.read_first) total += in.read(buf.data(), c.read_first - total);
        fs::resize_file(name, c.cut);
        const std::string failure = "cannot read " + stddev::quoted_name(name) + ": file shrank while it was read";
        EXPECT_EQ(read_to_end(in, total), c.fails ? failure : "");
    }
}

TEST_F(InputFile, GrowingOrUnchangedIsReadWhole) {
    const std::string name = file_of(100000);
    {
        input_file in(name);
        std::uintmax_t total = 0;
        EXPECT_EQ(read_to_end(in, total), "");
        EXPECT_EQ(total, 100000u);
    }
    input_file in(name);
    std::vector<char> buf(20000);
    ASSERT_EQ(in.read(buf.data(), buf.size()), buf.size());
    std::ofstream(name, std::ios::binary | std::ios::app) << "123";
    std::uintmax_t total = buf.size();
    EXPECT_EQ(read_to_end(in, total), "");
    EXPECT_EQ(total, 100003u);
}

TEST_F(InputFile, CheckRefusesWhatCannotBeRead) {
    const std::string missing = (dir_ / "no such file").string();
    const std::string directory = dir_.string();
    auto message_of = [](const std::string& name) -> std::string {
        try {
            check_input(name);
        } catch (const stddev::io_error& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message_of(file_of(10)), "");
    EXPECT_EQ(message_of(missing).rfind("cannot open " + stddev::quoted_name(missing) + ": ", 0), 0u)
        << message_of(missing);
    EXPECT_EQ(message_of(directory), "cannot open " + stddev::quoted_name(directory) + ": Is a directory");
}

}  // namespace
