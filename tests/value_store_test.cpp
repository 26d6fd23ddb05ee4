#include "value_store.hpp"

#include "program_error.hpp"
#include "stddev.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ml = math_lib;

namespace {

std::string temp_dir() { return std::filesystem::temp_directory_path().string(); }

std::vector<double> read_back(const stddev::value_store& store) {
    std::vector<double> all;
    store.chunks().for_each([&all](stddev::values chunk) { all.insert(all.end(), chunk.begin(), chunk.end()); });
    return all;
}

// Budgets around the block of the file (256 KiB, 32768 values): none at
// all, a few values, a few blocks, and enough for everything.
TEST(ValueStore, EveryBudgetGivesTheValuesInOrderAndTheSameBits) {
    std::mt19937_64 gen(13);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    std::vector<double> values(1'200'000);
    for (double& v : values) v = dist(gen);
    const ml::Number n(values.size());
    const ml::Number total = stddev::add(values);
    const ml::Number squares = stddev::sum_sq_diff(values, stddev::avg(total, n));

    for (std::uint64_t budget : {0ull, 24ull, 1ull << 20, 100ull << 20}) {
        SCOPED_TRACE(budget);
        stddev::value_store store(budget, temp_dir());
        for (double v : values) store.push_back(v);
        ASSERT_EQ(store.size(), values.size());
        ASSERT_EQ(read_back(store), values);
        // A second pass reads the same again.
        ASSERT_EQ(read_back(store), values);
        const ml::Number t = stddev::add(store.chunks());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(t.real()), std::bit_cast<std::uint64_t>(total.real()));
        const ml::Number s = stddev::sum_sq_diff(store.chunks(), stddev::avg(t, n));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(s.real()), std::bit_cast<std::uint64_t>(squares.real()));
        EXPECT_EQ(stddev::stddev(store.chunks(), n), stddev::stddev(values, n));
    }
}

TEST(ValueStore, ATemporaryFileThatCannotBeMadeIsNamedWithItsDirectory) {
    stddev::value_store store(8, "/nonexistent-dir");
    store.push_back(1);
    try {
        store.push_back(2);
        ADD_FAILURE() << "no error";
    } catch (const stddev::io_error& e) {
#ifdef _WIN32
        const std::string reason = "Path not found";  // the system's text for ERROR_PATH_NOT_FOUND
#else
        const std::string reason = std::strerror(ENOENT);
#endif
        EXPECT_EQ(e.what(), "cannot write a temporary file in /nonexistent-dir: " + reason);
    }
}

// (physical memory, limit of the group, budget); 0 is unknown, or no limit.
TEST(DefaultMemoryBudget, AQuarterOfTheSmallerOfTheMachineAndItsGroup) {
    constexpr std::uint64_t gib = 1ull << 30;
    const struct {
        std::uint64_t physical, group, budget;
    } cases[] = {
        {32 * gib, 0, 8 * gib},                   // no group limit
        {32 * gib, 2 * gib, gib / 2},             // the group binds
        {2 * gib, 32 * gib, gib / 2},             // the machine binds
        {0, 2 * gib, gib / 2},                    // only the group is known
        {0, 0, gib},                              // nothing is known
        {4 * gib + 3, 0, gib},                    // rounded down
        {UINT64_MAX, UINT64_MAX - 1, UINT64_MAX / 4},
        {3, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stddev::default_memory_budget(c.physical, c.group), c.budget)
            << "physical " << c.physical << ", group " << c.group;
}

}  // namespace
