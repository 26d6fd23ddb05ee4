/*
 * Keeps a growing sequence of doubles in a memory list until the budget is used up, then sends the
 * rest through a one-block tail buffer to a temporary file. Once the file exists the list takes no
 * more values, so list, file and tail, read in that order, give the values in the order they were
 * added.
 */
#include "value_store.hpp"

#include "program_error.hpp"
#include "quoting.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace stddev {

value_store::value_store(std::uint64_t budget, std::string temp_dir)
    : memory_values_(static_cast<std::size_t>(std::min<std::uint64_t>(budget / sizeof(double), SIZE_MAX / 4))),
      temp_dir_(std::move(temp_dir)) {}

void value_store::reserve(std::uint64_t n) {
    // Only a hint: if the allocation fails, the list still grows step by step later.
    try {
        list_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, memory_values_)));
    } catch (const std::bad_alloc&) {
    }
}

bool value_store::grow_list() {
    if (file_ == nullptr) {
        if (list_.size() < memory_values_) {
            // Grows as value_list does by itself, but never past the budget.
            std::size_t cap = list_.capacity();
            // With room for 10000 values, the requests are 4096, 6144, 9216, then 10000.
            list_.reserve(std::min(memory_values_, cap < 4096 ? 4096 : cap + cap / 2));
            return true;
        }
        file_ = std::make_unique<platform::temporary_file>(temp_dir_);
        tail_.resize(block_values);
    }
    return false;
}

void value_store::flush_tail() {
    file_->write(tail_.data(), tail_used_ * sizeof(double));
    spilled_ += tail_used_;
    tail_used_ = 0;
}

void value_store::push_back_slow(double v) {
    if (grow_list()) {
        list_.push_back(v);
        return;
    }
    // A full tail is written only when another value needs room, so the last block can stay in
    // memory.
    if (tail_used_ == block_values) flush_tail();
    tail_[tail_used_++] = v;
}

std::span<double> value_store::spare(std::size_t n) {
    // Testing the file first keeps later values out of any capacity left in the list, which would
    // break their order.
    if (file_ == nullptr && (list_.size() < list_.capacity() || grow_list())) {
        return list_.spare(0).first(std::min(n, list_.capacity() - list_.size()));
    }
    if (tail_used_ == block_values) flush_tail();
    return std::span<double>(tail_).subspan(tail_used_, std::min(n, block_values - tail_used_));
}

value_chunks value_store::chunks() const {
    return value_chunks([this](const value_chunks::visitor& each) {
        each(list_.values());
        if (file_ == nullptr) return;
        // Allocated anew on each visit, and empty when nothing has been spilled.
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
        // The tail holds the newest values, so it comes last.
        each(values(tail_.data(), tail_used_));
    });
}

}  // namespace stddev
