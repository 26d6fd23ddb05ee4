// The list of values as the computation reads it.
#pragma once

#include <concepts>
#include <functional>
#include <span>
#include <utility>

namespace stddev {

// The list of values: reals, held as doubles so a value costs 8 bytes.
using values = std::span<const double>;

// A list of values in order, handed out as consecutive chunks. A list held
// whole is one chunk; one too big for memory is read back piece by piece.
// Each for_each goes over the whole list again, so both passes of the
// computation can run over it.
class value_chunks {
public:
    using visitor = std::function<void(values chunk)>;
    // Calls its argument with every chunk of the list, in order.
    using source = std::function<void(const visitor&)>;

    value_chunks() = default;
    // A list held whole; it must outlive this object.
    template <class List>
    requires std::convertible_to<const List&, values> value_chunks(const List& data) : whole_(data) {}
    explicit value_chunks(source chunks) : chunks_(std::move(chunks)) {}

    void for_each(const visitor& each) const {
        if (chunks_) {
            chunks_(each);
        } else {
            each(whole_);
        }
    }

private:
    values whole_;
    source chunks_;
};

}  // namespace stddev
