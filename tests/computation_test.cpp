#include "computation.hpp"

#include "command_line.hpp"
#include "stddev.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using blocks = std::vector<std::vector<double>>;

struct outcome {
    const char* line;  // nullptr: ml::overflow
};

// The computation `options` make, given `input` block by block.
std::unique_ptr<stddev::computation> fed(const stddev::run_options& options, const blocks& input) {
    std::unique_ptr<stddev::computation> c = stddev::make_computation(options);
    for (const std::vector<double>& block : input) c->add(block);
    return c;
}

void expect(const stddev::computation& c, outcome want) {
    if (want.line == nullptr) {
        EXPECT_THROW(c.result(), stddev::ml::overflow);
    } else {
        const stddev::result_line got = c.result();
        EXPECT_EQ(got.line, want.line);
        EXPECT_FALSE(got.note);
    }
}

// Both computations through the one interface: fewer than two values in
// all give the too-few message whatever the blocks, values spread over
// blocks count as one list, and the options choose the computation (the
// rows where the default and the exact sums differ).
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
    for (const auto& c : cases) {
        std::uint64_t n = 0;
        for (const std::vector<double>& block : c.input) n += block.size();
        SCOPED_TRACE(n);
        for (const stddev::run_options* options : {&kept, &spilled, &exact}) {
            SCOPED_TRACE(options == &exact ? "exact" : options == &spilled ? "spilled" : "kept");
            const std::unique_ptr<stddev::computation> computation = fed(*options, c.input);
            EXPECT_EQ(computation->count(), n);
            expect(*computation, options == &exact ? c.exact_result : c.default_result);
        }
    }
}

}  // namespace
