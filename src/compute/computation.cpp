// The computations behind the one interface, and the table of ways the
// factory makes them from: the default, every value kept for the two
// passes (and checked against the exact sums unless turned off); --exact,
// exact sums in one pass; --partial, the same sums printed as their partial
// line; --merge, either of the last two fed partial lines.
#include "compute/computation.hpp"

#include "base/run_options.hpp"
#include "compute/accuracy_check.hpp"
#include "compute/exact_moments.hpp"
#include "compute/partial_line.hpp"
#include "compute/stddev.hpp"
#include "compute/value_store.hpp"
#include "text/text_format.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace stddev {

void computation::read(const number_source& next_numbers) {
    std::vector<double> block(4096);
    while (std::size_t n = next_numbers(block)) add(std::span<const double>(block).first(n));
}

void computation::add_state(const exact_state&) {
    throw std::logic_error("a computation of numbers was given a partial line");
}

namespace {

// The rule of a computation whose result is a standard deviation: for fewer
// than two values it is too_few_message, and deviation() is asked only for
// more.
class deviation_computation : public computation {
public:
    result_line result() const final {
        if (count() < 2) return {too_few_message, std::nullopt};
        return deviation();
    }

protected:
    // The result for the values added, at least two of them.
    virtual result_line deviation() const = 0;
};

// The default: every value kept, in memory up to the budget and past it in
// a temporary file, for the two passes of the computation and, where its
// check needs them, the exact sums.
class kept_values final : public deviation_computation {
public:
    kept_values(const run_options& options, const value_room& room, std::optional<std::uint64_t> input_bytes)
        : data_(room.budget, room.temp_dir), digits_(options.digits), checked_(options.accuracy_warning) {
        // A regular file of N bytes holds at most N / 2 + 1 numbers.
        // Reserving that much address space commits only the pages the
        // values touch; without a size, room for one to begin with. (One
        // call with value_or, no test of *input_bytes: GCC may test the
        // value of an empty optional before has_value, which valgrind
        // reports.)
        data_.reserve(input_bytes.value_or(0) / 2 + 1);
    }

    void add(values block) override {
        while (!block.empty()) {
            const std::span<double> room = data_.spare(block.size());
            const std::size_t n = std::min(room.size(), block.size());
            std::copy_n(block.begin(), n, room.begin());
            data_.commit(n);
            block = block.subspan(n);
        }
    }
    // Straight into the kept list: a copy through a block would add about
    // 5 % to the instructions a value.
    void read(const number_source& next_numbers) override {
        while (std::size_t n = next_numbers(data_.spare(4096))) data_.commit(n);
    }
    std::uint64_t count() const override { return data_.size(); }

protected:
    result_line deviation() const override {
        if (checked_) return checked_stddev(data_.chunks(), data_.size(), digits_);
        return {text::fixed(stddev_real(data_.chunks(), ml::Number(data_.size())), digits_), std::nullopt};
    }

private:
    value_store data_;
    unsigned digits_;
    bool checked_;
};

// The exact sums of --exact and --partial: each block of values goes into
// them, and none is kept; with --merge, the states of partial lines
// instead. `Base` gives the result's rule.
template <class Base>
class exact_summing : public Base {
public:
    explicit exact_summing(bool merge) : merge_(merge) {}
    input_kind takes() const override { return merge_ ? input_kind::partial_lines : input_kind::numbers; }
    void add(values block) override { moments_.add(block); }
    void add_state(const exact_state& state) override { moments_.add(state); }
    std::uint64_t count() const override { return moments_.count(); }

protected:
    exact_moments moments_;

private:
    bool merge_;
};

// With --exact: the deviation of the sums, correctly rounded.
class exact_sums final : public exact_summing<deviation_computation> {
public:
    exact_sums(bool merge, unsigned digits) : exact_summing(merge), digits_(digits) {}

protected:
    result_line deviation() const override { return {exact_stddev(moments_, digits_), std::nullopt}; }

private:
    unsigned digits_;
};

// With --partial: the same sums, printed as their partial line whatever
// their count.
class partial_sums final : public exact_summing<computation> {
public:
    using exact_summing::exact_summing;
    result_line result() const override { return {partial_line(moments_.state()), std::nullopt}; }
};

// What a way of computing is made from.
struct making {
    const run_options& options;
    std::optional<std::uint64_t> input_bytes;
    std::function<const value_room&()> room;  // asked only by those that keep values
};

// A way of computing: whether the options choose it, whether a session
// may give it one line at a time, and how it is made.
struct way {
    bool (*chosen)(const run_options& options);
    bool (*by_line)(const run_options& options);
    std::unique_ptr<computation> (*make)(const making& m);
};

// The ways, the first one chosen made: a new way is a class above and a
// row here, before the default.
constexpr way ways[] = {
    {[](const run_options& o) { return o.partial; }, [](const run_options&) { return false; },
     [](const making& m) -> std::unique_ptr<computation> { return std::make_unique<partial_sums>(m.options.merge); }},
    {[](const run_options& o) { return o.exact || o.merge; }, [](const run_options& o) { return !o.merge; },
     [](const making& m) -> std::unique_ptr<computation> {
         return std::make_unique<exact_sums>(m.options.merge, m.options.digits);
     }},
    {[](const run_options&) { return true; }, [](const run_options&) { return true; },
     [](const making& m) -> std::unique_ptr<computation> {
         return std::make_unique<kept_values>(m.options, m.room(), m.input_bytes);
     }},
};

}  // namespace

computation_factory::computation_factory(run_options options, room_finder find_room)
    : options_(std::move(options)), find_room_(std::move(find_room)) {}

const value_room& computation_factory::room() {
    if (!room_) room_ = find_room_();
    return *room_;
}

namespace {

const way& chosen_way(const run_options& options) {
    for (const way& w : ways) {
        if (w.chosen(options)) return w;
    }
    throw std::logic_error("no way of computing chosen");
}

}  // namespace

std::unique_ptr<computation> computation_factory::make(std::optional<std::uint64_t> input_bytes) {
    const making m{options_, input_bytes, [this]() -> const value_room& { return room(); }};
    return chosen_way(options_).make(m);
}

bool computation_factory::by_line() const { return chosen_way(options_).by_line(options_); }

}  // namespace stddev
