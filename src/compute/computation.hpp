// One way of computing the result from what was read, whichever the
// options choose: batch mode feeds one computation its whole input,
// interactive mode a fresh one for each line, and both print what result()
// gives. Each way is a class of computation.cpp and a row of its table of
// ways, which computation_factory reads.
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

namespace stddev {

struct exact_state;

// What a computation takes in: numbers, or the partial lines of earlier
// runs (--merge, partial_merge.hpp), whose exact states it adds.
enum class input_kind { numbers, partial_lines };

class computation {
public:
    virtual ~computation() = default;

    // What its input is: numbers, given by add() and read(), unless it says
    // partial lines, whose states add_state() takes.
    virtual input_kind takes() const { return input_kind::numbers; }

    // Adds a block of values, the next ones in input order.
    virtual void add(values block) = 0;

    // What read() takes the values from: a reader's next_numbers, which
    // fills `out` and gives how many, 0 only at the end.
    using number_source = std::function<std::size_t(std::span<double> out)>;

    // Reads every number `next_numbers` gives, a block at a time, and adds
    // them.
    virtual void read(const number_source& next_numbers);

    // Adds the values whose exact state is `state`, a partial line's. Only
    // for a computation that takes partial lines: the others throw
    // std::logic_error. The reader has checked that the count still fits.
    virtual void add_state(const exact_state& state);

    // How many values were added so far.
    virtual std::uint64_t count() const = 0;

    // The line printed for the values added. Throws the library's errors
    // (ml::overflow for a squared deviation beyond the doubles) and
    // io_error when kept values cannot be read back.
    virtual result_line result() const = 0;
};

// What a computation that keeps its values is given: they are held in
// memory up to the budget, past it in a temporary file in the directory.
struct value_room {
    std::uint64_t budget = 0;  // bytes
    std::string temp_dir;
};

// Makes the computations `options` choose, each with no values yet: one
// for a batch run, one for each line of a session. Nothing here asks the
// system: the room of kept values comes from `find_room`, called when the
// first computation that keeps its values is made and serving every later
// one (a session's lines), and never called when none is (--exact).
class computation_factory {
public:
    using room_finder = std::function<value_room()>;

    computation_factory(run_options options, room_finder find_room);

    // A new computation: with the size in bytes of a batch run's input,
    // where known, so that room for its values is made up front; with none
    // for a line of a session.
    std::unique_ptr<computation> make(std::optional<std::uint64_t> input_bytes = std::nullopt);

    // Whether a session at a terminal may give the computations it makes
    // one line at a time, a fresh one for each line; not those whose input
    // or result is the state of a whole input (--merge, --partial). Makes
    // nothing and asks nothing.
    bool by_line() const;

private:
    const value_room& room();

    run_options options_;
    room_finder find_room_;
    std::optional<value_room> room_;  // found when the first is asked for
};

}  // namespace stddev
