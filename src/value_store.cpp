#include "value_store.hpp"

#include "program_error.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace stddev {

value_store::value_store(std::uint64_t budget, std::string temp_dir)
    : memory_values_(static_cast<std::size_t>(std::min<std::uint64_t>(budget / sizeof(double), SIZE_MAX / 4))),
      temp_dir_(std::move(temp_dir)) {}

void value_store::reserve(std::uint64_t n) {
    try {
        list_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, memory_values_)));
    } catch (const std::bad_alloc&) {
    }
}

void value_store::push_back_slow(double v) {
    if (file_ == nullptr) {
        if (list_.size() < memory_values_) {
            // Grows as value_list does by itself, but never past the budget.
            std::size_t cap = list_.capacity();
            list_.reserve(std::min(memory_values_, cap < 4096 ? 4096 : cap + cap / 2));
            list_.push_back(v);
            return;
        }
        file_ = std::make_unique<platform::temporary_file>(temp_dir_);
        tail_.reserve(block_values);
    } else {
        // tail_ is full.
        file_->write(tail_.data(), tail_.size() * sizeof(double));
        spilled_ += tail_.size();
        tail_.clear();
    }
    tail_.push_back(v);
}

value_chunks value_store::chunks() const {
    return value_chunks([this](const value_chunks::visitor& each) {
        each(list_.values());
        if (file_ == nullptr) return;
        std::vector<double> block(static_cast<std::size_t>(std::min<std::uint64_t>(spilled_, block_values)));
        for (std::uint64_t at = 0; at < spilled_;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - at, block.size()));
            const std::size_t bytes = n * sizeof(double);
            if (file_->read_at(at * sizeof(double), block.data(), bytes) != bytes) {
                throw io_error("cannot read a temporary file in " + temp_dir_ + ": it ended early");
            }
            each(values(block.data(), n));
            at += n;
        }
        each(tail_);
    });
}

}  // namespace stddev
