#include "compute/computation.hpp"

#include "compute/accuracy_check.hpp"
#include "app/command_line.hpp"
#include "base/program_error.hpp"
#include "compute/stddev.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using blocks = std::vector<std::vector<double>>;

struct outcome {
    const char* line;  // nullptr: ml::overflow
};

// The room of kept values the driver would give: --max-memory, or 1 GiB,
// in the tests' temporary directory.
stddev::computation_factory::room_finder room_of(const stddev::run_options& options) {
    return [&options] {
        return stddev::value_room{options.max_memory.value_or(std::uint64_t{1} << 30), ::testing::TempDir()};
    };
}

// The computation `options` make, given `input` block by block.
std::unique_ptr<stddev::computation> fed(const stddev::run_options& options, const blocks& input) {
    std::unique_ptr<stddev::computation> c = stddev::computation_factory(options, room_of(options)).make();
    for (const std::vector<double>& block : input) c->add(block);
    return c;
}

// `note`: the exact line that the accuracy note gives, or nullptr for none.
void expect(const stddev::computation& c, outcome want, const char* note) {
    if (want.line == nullptr && note == nullptr) {
        EXPECT_THROW(c.result(), stddev::ml::overflow);
    } else if (want.line == nullptr) {
        try {
            c.result();
            ADD_FAILURE() << "no failure";
        } catch (const stddev::noted_failure& e) {
            EXPECT_STREQ(e.what(), "Numerical result out of range");
            EXPECT_EQ(e.note(), stddev::lost_digits_note(note));
        }
    } else {
        const stddev::result_line got = c.result();
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.note, note ? std::optional(stddev::lost_digits_note(note)) : std::nullopt);
    }
}

// Both computations through the one interface: fewer than two values in
// all give the too-few message whatever the blocks, values spread over
// blocks count as one list, and the options choose the computation (the
// rows where the default and the exact sums differ, where the default adds
// the note unless it is turned off).
TEST(Computation, ResultOfTheValuesAddedInBlocks) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        blocks input;
        outcome default_result;
        outcome exact_result;
    } cases[] = {
        {{}, {stddev::too_few_message}, {stddev::too_few_message}},
        {{{}, {}}, {stddev::too_few_message}, {stddev::too_few_message}},
        {{{5}}, {stddev::too_few_message}, {stddev::too_few_message}},
        {{{}, {5}, {}}, {stddev::too_few_message}, {stddev::too_few_message}},
        {{{1, 3}}, {"1.414214"}, {"1.414214"}},
        {{{1}, {}, {3}}, {"1.414214"}, {"1.414214"}},
        {{{2, 4, 4}, {4, 5}, {5, 7, 9}}, {"2.138090"}, {"2.138090"}},
        {{{1}, {inf}}, {"nan"}, {"nan"}},
        // The total overflows; the exact sums do not.
        {{{1.7e308}, {1.7e308}}, {"inf"}, {"0.000000"}},
        // A squared deviation overflows: the error comes from result().
        {{{0}, {1e200}},
         {nullptr},
         {"70710678118654750299892983322643767886257257265722311016678230087316514236319232259289557705617097514176333"
          "067134965200765284061682949034627169973885130160821731015942707504478898804888765034088440841.576257"}},
    };
    stddev::run_options kept;
    stddev::run_options spilled;  // every value in a temporary file
    spilled.max_memory = 0;
    stddev::run_options exact;
    exact.exact = true;
    stddev::run_options unchecked;
    unchecked.accuracy_warning = false;
    for (const auto& c : cases) {
        std::uint64_t n = 0;
        for (const std::vector<double>& block : c.input) n += block.size();
        SCOPED_TRACE(n);
        const bool lost = c.default_result.line == nullptr || std::string(c.default_result.line) != c.exact_result.line;
        for (const stddev::run_options* options : {&kept, &spilled, &exact, &unchecked}) {
            SCOPED_TRACE(options == &exact     ? "exact"
                         : options == &spilled ? "spilled"
                         : options == &kept    ? "kept"
                                               : "unchecked");
            const std::unique_ptr<stddev::computation> computation = fed(*options, c.input);
            EXPECT_EQ(computation->count(), n);
            if (options == &exact) {
                expect(*computation, c.exact_result, nullptr);
            } else {
                const bool noted = lost && options != &unchecked;
                expect(*computation, c.default_result, noted ? c.exact_result.line : nullptr);
            }
        }
    }
}

// The room of kept values is asked for once, by the first computation that
// keeps them, and serves the later ones (a session's lines); the exact sums
// never ask, so --exact never looks for the temporary directory.
TEST(ComputationFactory, AsksForTheRoomOnceAndOnlyForKeptValues) {
    const auto asks = [](const stddev::run_options& options) {
        int asked = 0;
        stddev::computation_factory factory(options, [&asked] {
            ++asked;
            return stddev::value_room{0, ::testing::TempDir()};  // every value in a temporary file
        });
        for (const std::vector<double>& values :
             {std::vector<double>{1, 3}, std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9}}) {
            const std::unique_ptr<stddev::computation> c = factory.make();
            c->add(values);
            (void)c->result();
        }
        return asked;
    };
    stddev::run_options kept, exact, partial, merge;
    exact.exact = true;
    partial.exact = partial.partial = true;
    merge.merge = true;
    EXPECT_EQ(asks(kept), 1);
    for (const stddev::run_options* options : {&exact, &partial, &merge}) EXPECT_EQ(asks(*options), 0);
}

}  // namespace
