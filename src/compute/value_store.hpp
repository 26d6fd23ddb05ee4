// The values of a batch run in bounded memory.
#pragma once

#include "platform/temporary_file.hpp"
#include "compute/value_chunks.hpp"
#include "compute/value_list.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace stddev {

// The budget for the values when none is given: a quarter of the memory
// the process may use, the physical memory or the limit of its group,
// whichever is smaller (0 stands for unknown), so that the machine stays
// usable while a big input is read; 1 GiB when neither is known.
std::uint64_t default_memory_budget(std::uint64_t physical_memory, std::uint64_t group_limit);

// Holds values in input order: the first ones in memory, up to `budget`
// bytes of them, the rest in a temporary file under `temp_dir`, made at
// the first value past the budget and written a block at a time.
class value_store {
public:
    value_store(std::uint64_t budget, std::string temp_dir);

    // Makes room for `n` values up front, within the budget; a refusal of
    // the system is ignored, the list then grows as it goes.
    void reserve(std::uint64_t n);

    // Room at the end for up to `n` more values (at least one when `n` is
    // not 0): fill a part of it, then commit() how many. Both throw
    // std::bad_alloc when memory runs out within the budget, io_error
    // "cannot write a temporary file in DIR: REASON" past it. Room past the
    // budget makes no file until a value is committed there, so an input
    // that fills the budget exactly never touches DIR.
    std::span<double> spare(std::size_t n);
    void commit(std::size_t n) {
        if (tail_.empty()) {
            list_.commit(n);
        } else {
            commit_past_budget(n);
        }
    }

    std::uint64_t size() const { return list_.size() + spilled_ + tail_used_; }

    // The values in order for the computation: those in memory, then those
    // read back from the file a block at a time. Throws io_error "cannot
    // read a temporary file in DIR: REASON".
    value_chunks chunks() const;

private:
    void commit_past_budget(std::size_t n);
    void flush_tail();

    // Values a block of the file holds: 256 KiB, small enough to stay in
    // the processor's cache between filling it and writing it. Writes of
    // 2 MiB and more into an ext4 file's page cache were measured several
    // times slower than writes of up to 1 MiB (about 3 ms a MiB against
    // 0.4), on fresh memory of a virtual machine; bench/results/large.md.
    static constexpr std::size_t block_values = (std::size_t{256} << 10) / sizeof(double);

    std::size_t memory_values_;  // at most this many in list_
    std::string temp_dir_;
    value_list list_;
    std::unique_ptr<platform::temporary_file> file_;
    std::uint64_t spilled_ = 0;  // values in file_
    std::vector<double> tail_;   // a block: values after those in file_, not yet written
    std::size_t tail_used_ = 0;  // of tail_
};

}  // namespace stddev
