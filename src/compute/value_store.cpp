/*
 * Values fill the list up to the budget, then a tail of one block, which goes to the temporary
 * file when it is full and more room is asked for. A non-empty tail_ marks the switch, after which
 * the list takes no more. Reading back keeps the input order: list, file, tail.
 */
#include "compute/value_store.hpp"

#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace stddev {

std::uint64_t default_memory_budget(std::uint64_t physical_memory, std::uint64_t group_limit) {
    std::uint64_t memory = physical_memory;
    // With 16 GiB of physical memory and a group limit of 4 GiB, the budget is 1 GiB.
    if (group_limit > 0 && (memory == 0 || group_limit < memory)) memory = group_limit;
    return memory > 0 ? memory / 4 : std::uint64_t{1} << 30;
}

value_store::value_store(std::uint64_t budget, std::string temp_dir)
    : memory_values_(static_cast<std::size_t>(std::min<std::uint64_t>(budget / sizeof(double), SIZE_MAX / 4))),
      temp_dir_(std::move(temp_dir)) {}

void value_store::reserve(std::uint64_t n) {
    try {
        list_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, memory_values_)));
    } catch (const std::bad_alloc&) {}
}

void value_store::commit_past_budget(std::size_t n) {
    // Made before the count changes, so a throw here leaves size() as it was.
    if (n > 0 && file_ == nullptr) file_ = std::make_unique<platform::temporary_file>(temp_dir_);
    tail_used_ += n;
}

void value_store::flush_tail() {
    // file_ exists by now, since a full tail means commit_past_budget has taken values.
    file_->write(tail_.data(), tail_used_ * sizeof(double));
    spilled_ += tail_used_;
    tail_used_ = 0;
}

std::span<double> value_store::spare(std::size_t n) {
    if (tail_.empty()) {
        if (list_.size() < memory_values_) {
            // The list grows by its own rule, but never past the budget, and
            // only once it is full: a list reserved for the whole input up
            // front keeps that size.
            const std::span<double> room = list_.spare(1, memory_values_);
            return room.first(std::min(n, room.size()));
        }
        tail_.resize(block_values);
    }
    if (tail_used_ == block_values) flush_tail();
    return std::span<double>(tail_).subspan(tail_used_, std::min(n, block_values - tail_used_));
}

value_chunks value_store::chunks() const {
    // The lambda holds this, so the store must outlive the value_chunks and stay where it is.
    return value_chunks([this](const value_chunks::visitor& each) {
        each(list_.values());
        // Without a file no value was ever committed to the tail, so the list was everything.
        if (file_ == nullptr) return;
        std::vector<double> block(static_cast<std::size_t>(std::min<std::uint64_t>(spilled_, block_values)));
        for (std::uint64_t at = 0; at < spilled_;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - at, block.size()));
            const std::size_t bytes = n * sizeof(double);
            if (file_->read_at(at * sizeof(double), block.data(), bytes) != bytes) {
                throw io_error("cannot read a temporary file in " + quoted_name(temp_dir_) + ": it ended early");
            }
            each(values(block.data(), n));
            at += n;
        }
        each(values(tail_.data(), tail_used_));
    });
}

}  // namespace stddev
