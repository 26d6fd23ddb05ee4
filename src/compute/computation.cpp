// The computations behind the one interface: the default, every value kept
// for the two passes (and checked against the exact sums unless turned
// off), and --exact, exact sums in one pass.
#include "compute/computation.hpp"

#include "compute/accuracy_check.hpp"
#include "base/run_options.hpp"
#include "compute/exact_moments.hpp"
#include "compute/partial_line.hpp"
#include "compute/partial_merge.hpp"
#include "platform/environment.hpp"
#include "platform/temporary_file.hpp"
#include "compute/stddev.hpp"
#include "text/text_format.hpp"
#include "compute/value_store.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace stddev {

void computation::read(const number_source& next_numbers) {
    std::vector<double> block(4096);
    while (std::size_t n = next_numbers(block)) add(std::span<const double>(block).first(n));
}

bool computation::read_inputs(const std::vector<std::string>&) { return false; }

result_line deviation_computation::result() const {
    if (count() < 2) return {too_few_message, std::nullopt};
    return deviation();
}

namespace {

// The default: every value kept, in memory up to the budget and past it in
// a temporary file, for the two passes of the computation and, where its
// check needs them, the exact sums.
class kept_values final : public deviation_computation {
public:
    kept_values(const run_options& options, std::uint64_t budget, std::string temp_dir,
                std::optional<std::uint64_t> input_bytes)
        : data_(budget, std::move(temp_dir)), digits_(options.digits), checked_(options.accuracy_warning) {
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
// them, and none is kept. With --merge, the sums of the partial lines of
// the inputs instead. `Base` gives the result's rule.
template <class Base>
class exact_summing : public Base {
public:
    explicit exact_summing(bool merge) : merge_(merge) {}
    void add(values block) override { moments_.add(block); }
    bool read_inputs(const std::vector<std::string>& files) override {
        if (merge_) add_partial_lines(files, moments_);
        return merge_;
    }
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

}  // namespace

computation_factory::computation_factory(run_options options) : options_(std::move(options)) {}

std::unique_ptr<computation> computation_factory::make(std::optional<std::uint64_t> input_bytes) {
    if (options_.partial) return std::make_unique<partial_sums>(options_.merge);
    if (options_.exact || options_.merge) return std::make_unique<exact_sums>(options_.merge, options_.digits);
    if (!room_) {
        room_ = value_room{options_.max_memory.value_or(
                               default_memory_budget(platform::physical_memory(), platform::memory_limit_of_group())),
                           platform::temporary_directory()};
    }
    return std::make_unique<kept_values>(options_, room_->budget, room_->temp_dir, input_bytes);
}

}  // namespace stddev
