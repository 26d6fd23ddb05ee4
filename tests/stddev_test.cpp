#include "compute/stddev.hpp"

#include "numbers/number_grammar.hpp"
#include "platform/standard_streams.hpp"
#include "base/program_error.hpp"
#include "app/test_data.hpp"
#include "text/text_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ml = math_lib;

namespace {

std::string sd(const std::vector<double>& v) { return stddev::stddev(v, ml::Number(v.size())); }

TEST(Stddev, KnownResults) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        std::vector<double> values;
        const char* text;
    } cases[] = {
        {{1, 3}, "1.414214"},
        {{1, 2}, "0.707107"},
        {{5, 5}, "0.000000"},
        {{-5, -5, -5}, "0.000000"},
        {{2, 4, 4, 4, 5, 5, 7, 9}, "2.138090"},
        // The two-pass method keeps these exact; sum and sum of squares in
        // one pass would cancel to 0.
        {{1000000004, 1000000007, 1000000013, 1000000016}, "5.477226"},
        // Infinities and NaN make the mean non-finite, the deviations NaN.
        {{1, inf}, "nan"},
        {{-inf, 1}, "nan"},
        {{inf, -inf}, "nan"},
        {{1, nan}, "nan"},
        // Each square is a double, their sum is not.
        {{1.2e154, -1.2e154}, "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sd(c.values), c.text);
    }
}

// The expected text holds only for the specified order of separately
// rounded steps. Summing in reverse, exactly (fsum), with a fused
// multiply-add for the squares, or in one pass all give
// "51991467468309.820312" (worked out with exact rational arithmetic).
TEST(Stddev, EveryStepIsOneRoundedOperationInOrder) {
    std::vector<double> v = {26873233264915.285, 102814508929937.86, 34989780716290.855,
                             -31650479482725.57, 74875138732100.42,  101928516747580.72};
    EXPECT_EQ(sd(v), "51991467468309.812500");
}

TEST(Stddev, StepsGiveRealsOfTheRightValue) {
    std::vector<double> v = {1, 3};
    ml::Number total = stddev::add(v);
    EXPECT_EQ(total, ml::Number(4.0));
    EXPECT_EQ(stddev::add({}), ml::Number(0.0));
    ml::Number mean = stddev::avg(total, 2);
    EXPECT_EQ(mean, ml::Number(2.0));
    EXPECT_EQ(stddev::sum_sq_diff(v, mean), ml::Number(2.0));
    // -0.0 + 0.0 is +0.0: the sums start at +0.0, so an empty list gives +0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(stddev::add({}).real()), 0u);
}

TEST(Stddev, FailuresPassThrough) {
    std::vector<double> one = {1};
    try {
        stddev::stddev(one, 1);
        FAIL() << "no error";
    } catch (const ml::division_by_zero& e) {
        EXPECT_STREQ(e.what(), "Division by zero.");
    }
    try {
        stddev::stddev({}, 0);
        FAIL() << "no error";
    } catch (const ml::division_by_zero& e) {
        EXPECT_STREQ(e.what(), "Division by zero.");
    }
    std::vector<double> big = {1e200, 0};
    try {
        sd(big);
        FAIL() << "no error";
    } catch (const ml::overflow& e) {
        EXPECT_STREQ(e.what(), "Numerical result out of range");
    }
}

// ---- Test data ----------------------------------------------------------------

namespace fs = std::filesystem;

const char* const data_dir = "./standard_deviation_data";
struct expected_file {
    const char* path;
    std::size_t count;
};
const expected_file expected_files[] = {
    {"./standard_deviation_data/data.txt", 1000},
    {"./standard_deviation_data/data1.txt", 10},
    {"./standard_deviation_data/data2.txt", 1000000},
};

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return std::move(text).str();
}

// The lines of `text`; each must end with the platform's line end, the
// last one included.
std::vector<std::string_view> lines_of(std::string_view text) {
    const std::string_view line_end = stddev::platform::line_end;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(line_end);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "last line without a line end: " << text;
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + line_end.size());
    }
    return lines;
}

// Each test runs in a fresh, empty working directory of its own.
class TestData : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        std::random_device entropy;
        dir_ =
            fs::temp_directory_path() / ("stddev_test_" + std::to_string(entropy()) + "_" + std::to_string(entropy()));
        ASSERT_TRUE(fs::create_directory(dir_));
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    fs::path home_, dir_;
};

TEST_F(TestData, WritesCanonicalValuesInRange) {
    fs::create_directory(data_dir);
    stddev::generate_test_data();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data_dir)) ++files;
    EXPECT_EQ(files, 3u);
    for (const expected_file& f : expected_files) {
        SCOPED_TRACE(f.path);
        const std::string text = read_file(f.path);
        const std::vector<std::string_view> lines = lines_of(text);
        ASSERT_EQ(lines.size(), f.count);
        double lo = 1000, hi = -1000;
        std::size_t bins[10] = {};
        for (std::string_view line : lines) {
            const std::optional<double> v = stddev::tokens::parse_number(line);
            ASSERT_TRUE(v.has_value()) << line;
            ASSERT_TRUE(*v >= -1000.0 && *v <= 1000.0) << line;
            ASSERT_EQ(stddev::text::shortest(*v), line);
            lo = std::min(lo, *v);
            hi = std::max(hi, *v);
            ++bins[std::min(static_cast<std::size_t>((*v + 1000.0) / 200.0), std::size_t{9})];
        }
        if (f.count == 1000000) {
            // Uniform over the whole range: 100000 a bin, 300 the standard
            // deviation of each count; 2000 is far beyond chance.
            EXPECT_LT(lo, -999.0);
            EXPECT_GT(hi, 999.0);
            for (std::size_t n : bins) EXPECT_NEAR(static_cast<double>(n), 100000.0, 2000.0);
        }
    }
}

TEST_F(TestData, SecondCallReplacesEveryFile) {
    fs::create_directory(data_dir);
    stddev::generate_test_data();
    std::vector<std::string> first;
    for (const expected_file& f : expected_files) first.push_back(read_file(f.path));
    stddev::generate_test_data();
    for (std::size_t i = 0; i < std::size(expected_files); ++i) {
        SCOPED_TRACE(expected_files[i].path);
        const std::string again = read_file(expected_files[i].path);
        EXPECT_NE(again, first[i]);
        EXPECT_EQ(lines_of(again).size(), expected_files[i].count);
    }
}

TEST_F(TestData, MissingDirectoryCreatesNothing) {
    try {
        stddev::generate_test_data();
        FAIL() << "no error";
    } catch (const stddev::io_error& e) {
#ifdef _WIN32
        const std::string reason = "Path not found";  // the system's text for ERROR_PATH_NOT_FOUND
#else
        const std::string reason = std::strerror(ENOENT);
#endif
        EXPECT_EQ(std::string(e.what()), "cannot open ./standard_deviation_data/data.txt: " + reason);
    }
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

// Each file is reported once it is complete and before the next is opened,
// so when data2.txt cannot be opened the reports name exactly the others.
TEST_F(TestData, ReportsEachFileOnceComplete) {
    fs::create_directory(data_dir);
    fs::create_directory(expected_files[2].path);
    std::vector<std::string> reported;
    auto on_written = [&](const stddev::test_data_file& file) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(lines_of(read_file(file.path)).size(), file.count);
        EXPECT_EQ(fs::exists(expected_files[1].path), reported.size() >= 1);
        reported.push_back(file.path);
    };
    EXPECT_THROW(stddev::generate_test_data(on_written), stddev::io_error);
    EXPECT_EQ(reported, (std::vector<std::string>{expected_files[0].path, expected_files[1].path}));
}

// data1.txt fits in the write buffer, so only the final flush can fail;
// data2.txt fails on the way. Files before keep their content.
TEST_F(TestData, FailedWriteIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (std::size_t full : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(expected_files[full].path);
        fs::remove_all(data_dir);
        fs::create_directory(data_dir);
        fs::create_symlink("/dev/full", expected_files[full].path);
        try {
            stddev::generate_test_data();
            FAIL() << "no error";
        } catch (const stddev::io_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("cannot write ") + expected_files[full].path + ": " + std::strerror(ENOSPC));
        }
        for (std::size_t i = 0; i < full; ++i) {
            EXPECT_EQ(lines_of(read_file(expected_files[i].path)).size(), expected_files[i].count);
        }
        for (std::size_t i = full + 1; i < std::size(expected_files); ++i) {
            EXPECT_FALSE(fs::exists(expected_files[i].path));
        }
    }
}

}  // namespace
