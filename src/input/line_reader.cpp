#include "input/line_reader.hpp"

#include "text/utf8.hpp"

#include <array>
#include <optional>
#include <utility>

namespace stddev::tokens {

line_reader::line_reader(block_source source) : source_(std::move(source)) {}

bool line_reader::next(std::string& line) {
    std::size_t searched = 0;
    for (;;) {
        // Decide on a byte order mark as soon as the input cannot be one,
        // so a short first line at a terminal is not held back.
        if (at_start_) {
            if (std::optional<std::size_t> skip = utf8::byte_order_mark_length(pending_, eof_)) {
                pending_.erase(0, *skip);
                at_start_ = false;
            }
        }
        if (skip_lf_ && !pending_.empty()) {
            if (pending_[0] == '\n') pending_.erase(0, 1);
            skip_lf_ = false;
        }
        if (!at_start_ && !skip_lf_) {
            std::size_t i = pending_.find_first_of("\r\n", searched);
            if (i != std::string::npos) {
                line.assign(pending_, 0, i);
                skip_lf_ = pending_[i] == '\r';
                pending_.erase(0, i + 1);
                return true;
            }
            searched = pending_.size();
            if (eof_) {
                if (pending_.empty()) return false;
                line = std::move(pending_);
                pending_.clear();
                return true;
            }
        }
        if (eof_) {
            // Only a pending CR check is left.
            skip_lf_ = false;
            continue;
        }
        std::array<char, 4096> chunk;
        std::size_t n = source_(chunk.data(), chunk.size());
        if (n == 0) eof_ = true;
        pending_.append(chunk.data(), n);
    }
}

}  // namespace stddev::tokens
