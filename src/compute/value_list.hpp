// The growing list of values that batch mode holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <span>

namespace stddev {

// A list of doubles that grows by realloc. Large blocks are whole pages
// that the system can move without copying (mremap on Linux), so growing
// never holds the old and the new list at once: peak memory stays close to
// 8 bytes a value, where a doubling std::vector needs up to 24 at a growth.
class value_list {
public:
    value_list() = default;
    value_list(const value_list&) = delete;
    value_list& operator=(const value_list&) = delete;
    ~value_list() { std::free(data_); }

    // Makes room for `n` values in all. Throws std::bad_alloc.
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        if (n > max_size) throw std::bad_alloc();
        void* p = std::realloc(data_, n * sizeof(double));
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<double*>(p);
        capacity_ = n;
    }

    // Room at the end for at least `n` more values, or for as many as keep
    // the list within `limit` values in all: fill some of it, then
    // commit() how many. Grows by the one rule of grown_capacity. Throws
    // std::bad_alloc.
    std::span<double> spare(std::size_t n, std::size_t limit = max_size) {
        if (capacity_ - size_ < n) reserve(std::min(limit, grown_capacity(capacity_, size_, n)));
        return {data_ + size_, capacity_ - size_};
    }
    void commit(std::size_t n) { size_ += n; }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::span<const double> values() const { return {data_, size_}; }

    // The capacity a list of `size` values in `capacity` grows to for `n`
    // more: 4096 values at first, then half as much again each time, and
    // always room for the `n`.
    static constexpr std::size_t grown_capacity(std::size_t capacity, std::size_t size, std::size_t n) {
        const std::size_t step = capacity < 4096 ? 4096 : capacity + capacity / 2;
        return n > max_size - size ? max_size + 1 : std::max(step, size + n);
    }

private:
    static constexpr std::size_t max_size = static_cast<std::size_t>(-1) / sizeof(double) / 2;
    double* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace stddev
