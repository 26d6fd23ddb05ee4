/*
 * Chains the inputs through read(), each with a fresh decoder over read_current(), which counts
 * the raw bytes before they are decoded.
 */
#include "input/pooled_input.hpp"

#include <functional>
#include <utility>

namespace stddev {

pooled_input::pooled_input(std::vector<std::string> names) : names_(std::move(names)) {}

std::size_t pooled_input::read(char* buf, std::size_t cap) {
    if (cap == 0) return 0;
    for (;;) {
        if (current_ == nullptr) {
            if (next_ == names_.size()) return 0;
            current_ = std::make_unique<platform::input_file>(names_[next_++]);
            // The decoder's source holds this object's address, so a pooled_input must stay where
            // it is once reading has begun.
            current_text_.emplace(std::bind_front(&pooled_input::read_current, this));
        }
        if (std::size_t n = current_text_->read(buf, cap); n > 0) return n;
        current_text_.reset();
        current_.reset();
        // An empty input still gets its line end; the last input gets none, and the loop then
        // returns 0.
        if (next_ < names_.size()) {
            buf[0] = '\n';
            return 1;
        }
    }
}

std::size_t pooled_input::read_current(char* buf, std::size_t cap) {
    const std::size_t n = current_->read(buf, cap);
    bytes_read_ += n;
    return n;
}

std::optional<std::uint64_t> pooled_input::total_bytes() const {
    std::uint64_t total = 0;
    for (const std::string& name : names_) {
        std::optional<std::uint64_t> size = platform::regular_file_size(name);
        if (!size) return std::nullopt;
        total += *size;
    }
    return total;
}

}  // namespace stddev
