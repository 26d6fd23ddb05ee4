#include "compute/value_store.hpp"

#include "base/program_error.hpp"
#include "compute/stddev.hpp"
#include "compute/value_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace ml = math_lib;

namespace {

std::string temp_dir() { return std::filesystem::temp_directory_path().string(); }

// Appends `values` through spare and commit as the driver does, in pieces
// of changing sizes, each filled only in part.
void append(stddev::value_store& store, const std::vector<double>& values) {
    std::size_t at = 0;
    for (std::size_t turn = 0; at < values.size(); ++turn) {
        const std::size_t want = std::min<std::size_t>(1 + turn * 7919 % 5000, values.size() - at);
        const std::span<double> room = store.spare(want);
        ASSERT_FALSE(room.empty());
        ASSERT_LE(room.size(), want);
        const std::size_t short_by = turn % 3;
        const std::size_t n = room.size() > short_by ? room.size() - short_by : room.size();
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(at), n, room.begin());
        store.commit(n);
        at += n;
    }
}

std::vector<double> read_back(const stddev::value_store& store) {
    std::vector<double> all;
    store.chunks().for_each([&all](stddev::values chunk) { all.insert(all.end(), chunk.begin(), chunk.end()); });
    return all;
}

// The one growth rule of the list: 4096 values at first, then half as much
// again, and never less than the room asked for nor more than the limit.
// Every slot of each room is written, so a room past the block shows under
// the sanitizers.
TEST(ValueList, SpareGrowsByOneRule) {
    struct step {
        std::size_t want, limit, capacity;  // capacity after spare(want, limit)
    };
    // Each room filled whole before the next is asked for.
    const step steps[] = {
        {1, SIZE_MAX, 4096},      {1, SIZE_MAX, 6144},  {1, SIZE_MAX, 9216}, {1, SIZE_MAX, 13824},
        {20000, SIZE_MAX, 33824}, {1, SIZE_MAX, 50736}, {1, 60000, 60000},   {1, 60000, 60000},
    };
    stddev::value_list list;
    std::vector<double> want_values;
    for (const step& s : steps) {
        SCOPED_TRACE(list.size());
        const std::span<double> room = list.spare(s.want, s.limit);
        EXPECT_EQ(list.capacity(), s.capacity);
        ASSERT_EQ(room.size(), list.capacity() - list.size());
        for (double& v : room) {
            v = static_cast<double>(want_values.size());
            want_values.push_back(v);
        }
        list.commit(room.size());
    }
    EXPECT_EQ(list.size(), 60000u);
    EXPECT_TRUE(std::equal(want_values.begin(), want_values.end(), list.values().begin(), list.values().end()));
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
        append(store, values);
        ASSERT_EQ(store.size(), values.size());
        // The first chunk is the list in memory: as much as the budget holds.
        std::size_t first_chunk = SIZE_MAX;
        store.chunks().for_each([&first_chunk](stddev::values chunk) {
            if (first_chunk == SIZE_MAX) first_chunk = chunk.size();
        });
        EXPECT_EQ(first_chunk, std::min<std::uint64_t>(values.size(), budget / sizeof(double)));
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

// The temporary file is made at the first value past the budget, not when
// room is asked for: the budget filled exactly leaves the directory alone.
// A file that cannot be made is named with its directory.
TEST(ValueStore, ATemporaryFileIsMadeAtTheFirstValuePastTheBudget) {
    stddev::value_store store(16, "/nonexistent-dir");
    for (double v : {1.0, 2.0}) {
        store.spare(1)[0] = v;
        store.commit(1);
    }
    ASSERT_FALSE(store.spare(4096).empty());
    store.commit(0);
    EXPECT_EQ(read_back(store), (std::vector<double>{1, 2}));
    try {
        store.spare(1)[0] = 3;
        store.commit(1);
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
        {32 * gib, 0, 8 * gib},        // no group limit
        {32 * gib, 2 * gib, gib / 2},  // the group binds
        {2 * gib, 32 * gib, gib / 2},  // the machine binds
        {0, 2 * gib, gib / 2},         // only the group is known
        {0, 0, gib},                   // nothing is known
        {4 * gib + 3, 0, gib},         // rounded down
        {UINT64_MAX, UINT64_MAX - 1, UINT64_MAX / 4},
        {3, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stddev::default_memory_budget(c.physical, c.group), c.budget)
            << "physical " << c.physical << ", group " << c.group;
}

}  // namespace
