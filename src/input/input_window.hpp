// The windows the readers scan an input through: a view of its bytes that
// moves on, read in blocks into a buffer or shown where the input lies in
// memory (a mapped file).
#pragma once

#include "input/block_source.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace stddev::tokens {

// The bytes a reader scans: a view of the input that moves on.
struct window_view {
    const char* data = nullptr;
    std::size_t size = 0;
    bool last = false;  // the view reaches the end of the input
};

// Where a reader's views come from. A window is at least min_window bytes
// wide, so that the bytes it keeps (fewer than half its width: a longer
// token or field is streamed) always leave room for more.
class input_window {
public:
    static constexpr std::size_t min_window = 128;

    virtual ~input_window() = default;

    // The next view: the bytes of the current one from `keep` on (an
    // offset into it; none before the first view) at its start, more input
    // after them unless the input has ended, and then `last`. The bytes
    // before `keep` are not read again.
    virtual window_view move_on(std::size_t keep) = 0;

    // The most bytes a view holds.
    virtual std::size_t width() const = 0;
};

// Blocks read from a source into a buffer of its own.
class block_window final : public input_window {
public:
    explicit block_window(block_source source, std::size_t block_size = std::size_t{1} << 20);
    window_view move_on(std::size_t keep) override;
    std::size_t width() const override { return capacity_; }

private:
    block_source source_;
    std::unique_ptr<char[]> buf_;
    std::size_t capacity_;  // of buf_
    std::size_t size_ = 0;  // bytes held in buf_
    bool ended_ = false;    // the source has given its last byte
};

// An input held whole in memory (a mapped file), seen `width` bytes at a
// time with no copy; a UTF-8 byte order mark at its very start is skipped.
// Each move on tells `release` how many of its first bytes will not be read
// again, so that their memory may go.
class mapped_window final : public input_window {
public:
    using release_fn = std::function<void(std::size_t n)>;
    // `input` must outlive the window.
    explicit mapped_window(std::string_view input, release_fn release = {}, std::size_t width = std::size_t{4} << 20);
    window_view move_on(std::size_t keep) override;
    std::size_t width() const override { return width_; }

private:
    std::string_view input_;
    release_fn release_;
    std::size_t width_;
    std::size_t start_;  // of the current view in input_
};

}  // namespace stddev::tokens
