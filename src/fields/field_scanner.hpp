// The scan of delimited text: where each field and each line ends, found
// among the delimiters, quotes and line ends of 64 bytes at a time, through
// a window that moves on; the lines counted as they go, line ends within
// quotes too. What a field holds is field_value.hpp's; which field is
// wanted, chosen_field.hpp's; field_reader.hpp ties them.
#pragma once

#include "fields/chosen_field.hpp"
#include "input/input_window.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace stddev::fields {

// Where the scan is, one state for all: in which kind of field, or past
// the last line. A line's first field starts in `field`; each delimiter or
// line end outside quotes starts the next there.
enum class scan_state : unsigned char {
    // In a field with no quote, all of it in the window: the fast path's.
    field,
    // In one that began before the window, only spaces or tabs of it gone:
    // a quote may still open it.
    cut_field,
    // In one whose bytes gone from the window hold text: a quote is a byte
    // of it.
    cut_text,
    // Within the quotes of a field.
    quoted,
    // Just past a quote within them: a second quote straight after stands
    // for one; anything else closed them.
    quote_in_quotes,
    // Past the closing quote: what follows, to the delimiter, is the field's.
    after_quotes,
    // The last line has been taken.
    ended,
};

// What the byte taken ended.
enum class scan_event : unsigned char { nothing, field, line };

class field_scanner {
public:
    // Through `window`; `plain` when a plain numeral is a value as it is
    // (no decimal comma); the fast path takes `target` (a field's number
    // from 0, or every_field: chosen_field.hpp's target).
    field_scanner(std::unique_ptr<tokens::input_window> window, char delimiter, bool plain, std::size_t target);

    // The chunk's delimiters, quotes and line ends not yet taken: whether
    // there is one, and the next one (taken off the chunk) for take().
    bool in_chunk() const { return mask_ != 0; }
    std::size_t next_in_chunk() {
        const std::size_t i = chunk_ + static_cast<std::size_t>(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        return i;
    }

    // Whether the view holds bytes past the chunks scanned; the next chunk of
    // 64 bytes (or the view's last, fewer).
    bool in_view() const { return scanned_ < view_.size; }
    void load_chunk();

    // Whether the view is the input's last, and where it ends.
    bool last_view() const { return view_.last; }
    std::size_t view_end() const { return view_.size; }

    // Moves the window on past the view. The field being read stays in it
    // when `wanted` and shorter than half the window; of any other, what
    // leaves the window is told by the state, and kept (field_bytes) when
    // it is wanted.
    void move_on(bool wanted);

    // The fast path: takes the structurals of the chunk for as long as they
    // are the common ones, with no call: a delimiter, an LF or a CRLF within
    // the chunk, outside quotes, after a field that is not the target or
    // that is a plain numeral, whose value goes to `out` (none with `plain`
    // false). Past the field wanted, a line with no quote or CR left but that
    // of its CRLF is skipped to its LF. Gives how many values it put in
    // `out`.
    std::size_t take_common(std::span<double> out);
    // Whether take_common() may take any: in scan_state::field.
    bool in_plain_field() const { return state_ == scan_state::field; }

    // The field of every line that the fast path takes from now on.
    void aim_at(std::size_t target) { target_ = target; }

    // Takes the delimiter, quote or line end at i, from next_in_chunk():
    // what it ended. The field or line that ended is still at hand, until
    // next_field() or next_line().
    scan_event take(std::size_t i);
    void next_field(std::size_t i) {
        ++field_no_;
        start_field(i + 1);
    }
    void next_line(std::size_t i) {
        ++line_;
        if (view_.data[i] == '\r') lf_of_crlf_ = i + 1;
        field_no_ = 0;
        start_field(i + 1);
    }

    // At the end of the input: whether a quote left open, and then past
    // the last line.
    bool in_quotes() const { return state_ == scan_state::quoted; }
    bool ended() const { return state_ == scan_state::ended; }
    void end() { state_ = scan_state::ended; }

    // The field at hand: its number in its line (from 0), the line it
    // begins on, whether quoted, and its bytes up to i (all of them if it
    // is wanted: held in the window or kept, quotes and all).
    std::size_t field_no() const { return field_no_; }
    std::uint64_t field_line() const { return quoted() ? quote_line_ : line_; }
    bool quoted() const {
        return state_ == scan_state::quoted || state_ == scan_state::quote_in_quotes ||
               state_ == scan_state::after_quotes;
    }
    std::string_view field_bytes(std::size_t i) {
        std::string_view raw(view_.data + field_begin_, i - field_begin_);
        if (!long_field_.empty()) raw = long_field_.append(raw);
        return raw;
    }

    // The line at the scan, from 1; whether the line ending at i holds no
    // byte at all (no line of fields).
    std::uint64_t line() const { return line_; }
    bool empty_line(std::size_t i) const { return field_no_ == 0 && i == field_begin_ && state_ == scan_state::field; }

private:
    void start_field(std::size_t i) {
        field_begin_ = i;
        state_ = scan_state::field;
        long_field_.clear();
    }
    void skip_to_target(std::uint64_t& mask, std::size_t& field_no, std::size_t& field_begin) const;

    const char delimiter_;
    const bool plain_;
    std::size_t target_;  // the fast path's

    // The text at hand: the window's view.
    std::unique_ptr<tokens::input_window> window_;
    tokens::window_view view_{"", 0, false};

    // The delimiters, quotes and line ends of one chunk, a bit each.
    std::size_t chunk_ = 0;        // where the chunk of mask_ starts
    std::uint64_t mask_ = 0;       // of them, not yet taken
    std::uint64_t lf_mask_ = 0;    // of the LFs among them
    std::uint64_t rare_mask_ = 0;  // of the quotes and CRs
    std::size_t scanned_ = 0;      // where the next chunk starts

    // The field at hand.
    scan_state state_ = scan_state::field;
    std::size_t field_no_ = 0;      // from 0 in its line
    std::size_t field_begin_ = 0;   // its first byte in the view
    std::size_t after_quote_ = 0;   // past the last quote seen within quotes
    std::size_t lf_of_crlf_;        // past the last CR: an LF there ends no line
    std::uint64_t line_ = 1;        // the line at the scan
    std::uint64_t quote_line_ = 1;  // the line a quoted field began on
    std::string long_field_;        // the bytes of a wanted field that have left the window
};

}  // namespace stddev::fields
