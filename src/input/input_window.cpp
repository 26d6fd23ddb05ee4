#include "input/input_window.hpp"

#include "text/utf8.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace stddev::tokens {

block_window::block_window(block_source source, std::size_t block_size)
    : source_(std::move(source)),
      // Left unfilled: a batch run on an empty input touches none of it.
      buf_(std::make_unique_for_overwrite<char[]>(std::max(block_size, min_window))),
      capacity_(std::max(block_size, min_window)) {}

// Moves the kept rest to the front and reads. One read is the common case,
// the rest being a few bytes of a token cut at the block's end: then a
// pipe's writer fills the pipe again while this block is scanned. Reads go
// on while they have brought fewer bytes than the rest, so each byte of a
// long token is rescanned a bounded number of times.
window_view block_window::move_on(std::size_t keep) {
    const std::size_t rest = size_ - keep;
    if (keep != 0) std::memmove(buf_.get(), buf_.get() + keep, rest);
    size_ = rest;
    std::size_t got = 0;
    while (!ended_ && size_ < capacity_) {
        const std::size_t n = source_(buf_.get() + size_, capacity_ - size_);
        if (n == 0) {
            ended_ = true;
            break;
        }
        size_ += n;
        got += n;
        if (got >= rest) break;
    }
    return {buf_.get(), size_, ended_};
}

mapped_window::mapped_window(std::string_view input, release_fn release, std::size_t width)
    : input_(input),
      release_(std::move(release)),
      width_(std::max(width, min_window)),
      start_(*utf8::byte_order_mark_length(input, true)) {}

// Once scanned to its end, the view moves on from the kept rest, and what
// lies behind is released. The first view starts past the byte order mark.
window_view mapped_window::move_on(std::size_t keep) {
    start_ += keep;
    if (keep != 0 && release_) release_(start_);
    const std::size_t size = std::min(width_, input_.size() - start_);
    return {input_.data() + start_, size, start_ + size == input_.size()};
}

}  // namespace stddev::tokens
