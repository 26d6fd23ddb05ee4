// One way of computing the result from the values read, whichever the
// options choose: batch mode feeds one computation every number of its
// input, interactive mode a fresh one for each line, and both print what
// result() gives.
#pragma once

#include "base/run_options.hpp"
#include "compute/result_line.hpp"
#include "compute/value_chunks.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace stddev {

// The too-few message, printed when a list has fewer than two values.
inline constexpr const char* too_few_message = "At least 2 numbers are required to calculate the standard deviation.";

class computation {
public:
    virtual ~computation() = default;

    // Adds a block of values, the next ones in input order.
    virtual void add(values block) = 0;

    // What read() takes the values from: a reader's next_numbers, which
    // fills `out` and gives how many, 0 only at the end.
    using number_source = std::function<std::size_t(std::span<double> out)>;

    // Reads every number `next_numbers` gives, a block at a time, and adds
    // them. A computation whose input is not numbers reads it its own way.
    virtual void read(const number_source& next_numbers);

    // A computation whose input is not numbers at all (--merge's partial
    // lines) reads a batch run's inputs itself: the FILE operands in order,
    // or standard input when there are none, to the end; and gives true.
    // The others give false, and are given numbers by add() and read().
    virtual bool read_inputs(const std::vector<std::string>& files);

    // How many values were added so far.
    virtual std::uint64_t count() const = 0;

    // The line printed for the values added. Throws the library's errors
    // (ml::overflow for a squared deviation beyond the doubles) and
    // io_error when kept values cannot be read back.
    virtual result_line result() const = 0;
};

// A computation whose result is a standard deviation: for fewer than two
// values it is too_few_message, and deviation() is asked only for more.
class deviation_computation : public computation {
public:
    result_line result() const final;

protected:
    // The result for the values added, at least two of them.
    virtual result_line deviation() const = 0;
};

// Makes the computations `options` choose, each with no values yet: one
// for a batch run, one for each line of a session. The default keeps its
// values within a memory budget (--max-memory, or default_memory_budget of
// the system's memory) and past it in a temporary file; the budget and the
// file's directory are asked of the system for the first computation made
// and serve every later one, so that a session asks once, not at each line.
class computation_factory {
public:
    explicit computation_factory(run_options options);

    // A new computation: with the size in bytes of a batch run's input,
    // where known, so that room for its values is made up front; with none
    // for a line of a session.
    std::unique_ptr<computation> make(std::optional<std::uint64_t> input_bytes = std::nullopt);

private:
    // What the default computation takes from the system.
    struct value_room {
        std::uint64_t budget;
        std::string temp_dir;
    };

    run_options options_;
    std::optional<value_room> room_;  // found when the first default is made
};

}  // namespace stddev
