/*
 * Finds the ends of fields and lines by turning 64 bytes at a time into bit masks and walking the
 * set bits from the lowest up. load_chunk() fills the masks, take_common() uses up the plain cases
 * in bulk, and take() runs the state machine on one structural that the fast path left. Both paths
 * share the mask, the field number, the field's start and the line count, so either can go on
 * where the other stopped. move_on() is for when the chunk and the view are used up, and rebases
 * the offsets that are kept into the view.
 */
#include "fields/field_scanner.hpp"

#include "numbers/plain_numeral.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stddev::fields {

namespace {

constexpr std::size_t chunk_size = 64;
constexpr std::size_t no_offset = SIZE_MAX;

// The bytes of a chunk of 64 that the scan looks at, a bit each, the first
// byte in the lowest bit.
struct chunk_masks {
    std::uint64_t all;   // the delimiter, a quote, LF or CR
    std::uint64_t lf;    // LF
    std::uint64_t rare;  // a quote or CR
};

inline chunk_masks structurals(const char* p, char delimiter) {
    chunk_masks m{0, 0, 0};
#if defined(__SSE2__)
    const __m128i d = _mm_set1_epi8(delimiter);
    const __m128i q = _mm_set1_epi8('"');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i is_lf = _mm_cmpeq_epi8(b, lf);
        const __m128i rare = _mm_or_si128(_mm_cmpeq_epi8(b, q), _mm_cmpeq_epi8(b, cr));
        const __m128i all = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, d), is_lf), rare);
        // Each 16-byte load gives 16 bits, shifted to its quarter of the mask: byte 5 of load 2 is
        // bit 37.
        auto bits = [k](__m128i v) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v))} << (16 * k);
        };
        m.all |= bits(all);
        m.lf |= bits(is_lf);
        m.rare |= bits(rare);
    }
#else
    for (std::size_t k = 0; k < chunk_size; ++k) {
        const char c = p[k];
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') m.all |= bit;
        if (c == '\n') m.lf |= bit;
        if (c == '"' || c == '\r') m.rare |= bit;
    }
#endif
    return m;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool all_blank(const char* first, const char* last) { return std::all_of(first, last, is_blank); }

}  // namespace

field_scanner::field_scanner(std::unique_ptr<tokens::input_window> window, char delimiter, bool plain,
                             std::size_t target)
    : delimiter_(delimiter), plain_(plain), target_(target), window_(std::move(window)), lf_of_crlf_(no_offset) {}

void field_scanner::load_chunk() {
    chunk_ = scanned_;
    const std::size_t left = view_.size - chunk_;
    chunk_masks m;
    if (left >= chunk_size) {
        m = structurals(view_.data + chunk_, delimiter_);
    } else {
        // A short rest is copied into a full chunk, since structurals() reads 64 bytes whatever is
        // left.
        char tail[chunk_size] = {};
        std::memcpy(tail, view_.data + chunk_, left);
        m = structurals(tail, delimiter_);
    }
    // With 5 bytes left this is 31, the lowest five bits, so the padding never counts as text,
    // even if the delimiter were a zero byte. A full chunk has its own case because a shift by 64
    // is undefined.
    const std::uint64_t in_text = left >= chunk_size ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    mask_ = m.all & in_text;
    lf_mask_ = m.lf & in_text;
    rare_mask_ = m.rare & in_text;
    scanned_ = chunk_ + std::min(left, chunk_size);
}

void field_scanner::move_on(bool wanted) {
    const std::size_t end = view_.size;
    // A field of half the window or more is not held, so that the window has room to read on; its
    // bytes go to long_field_ instead.
    const bool keep_field = wanted && end - field_begin_ < window_->width() / 2;
    if (!keep_field && field_begin_ < end) {
        if (state_ == scan_state::field || state_ == scan_state::cut_field) {
            // Looked at before the bytes go, because afterwards only the state can tell whether a
            // quote may still open the field. Once it is cut_text it stays so until the next field
            // starts.
            state_ =
                all_blank(view_.data + field_begin_, view_.data + end) ? scan_state::cut_field : scan_state::cut_text;
        }
        if (wanted) long_field_.append(view_.data + field_begin_, end - field_begin_);
        field_begin_ = end;
    }
    const std::size_t keep = keep_field ? field_begin_ : end;
    // An offset before the kept bytes can no longer be met and becomes no_offset. One just past
    // the view, as after a CR that was its last byte, becomes the first new byte when nothing is
    // kept.
    auto shifted = [keep](std::size_t at) { return at >= keep && at != no_offset ? at - keep : no_offset; };
    field_begin_ -= keep;
    after_quote_ = shifted(after_quote_);
    lf_of_crlf_ = shifted(lf_of_crlf_);
    // The kept bytes were scanned already; starting at 0 would take their structurals twice.
    scanned_ = end - keep;
    view_ = window_->move_on(keep);
}

// At the start of a line: when the chunk's next structurals are the
// delimiters before the field wanted and nothing else, past them.
inline void field_scanner::skip_to_target(std::uint64_t& mask, std::size_t& field_no, std::size_t& field_begin) const {
    std::uint64_t rest = mask;
    std::size_t k = 0;
    // Each step clears the lowest bit. With target 2 and delimiters at bits 3, 7 and 12, the first
    // two are passed, 12 is left, and the field begins at bit 8. Too few bits, or a line end or
    // quote among those passed, leaves everything as it was.
    for (; k < target_ && rest != 0; ++k) rest &= rest - 1;
    const std::uint64_t passed = mask & ~rest;
    if (k != target_ || passed == 0 || (passed & (lf_mask_ | rare_mask_)) != 0) return;
    mask = rest;
    field_no = target_;
    field_begin = chunk_ + static_cast<std::size_t>(63 - std::countl_zero(passed)) + 1;
}

std::size_t field_scanner::take_common(std::span<double> out) {
    // A quote or a cut field needs the state machine, and this loop never changes the state.
    if (state_ != scan_state::field) return 0;
    std::size_t n = 0;
    // Worked on as locals and written back after the loop. Each break comes before the current
    // structural is cleared, so the slow path finds it still in the mask with its field intact.
    std::uint64_t mask = mask_;
    std::size_t field_no = field_no_;
    std::size_t field_begin = field_begin_;
    while (mask != 0 && n < out.size()) {
        const std::size_t bit = static_cast<std::size_t>(std::countr_zero(mask));
        const std::size_t i = chunk_ + bit;
        const char c = view_.data[i];
        bool line_end = false, crlf = false;
        if (c != delimiter_) {
            // A CR in the last bit of the chunk cannot show whether an LF follows, so it is left
            // to take() and next_line(), which remember the place.
            crlf = c == '\r' && bit + 1 < chunk_size && ((lf_mask_ >> (bit + 1)) & 1) != 0;
            if (c != '\n' && !crlf) break;
            line_end = true;
        }
        if (field_no == target_ || target_ == every_field) {
            double v;
            const char* first = view_.data + field_begin;
            const char* last = view_.data + i;
            if (!plain_ || view_.size - i < tokens::plain_numeral_padding || !tokens::plain_shape(first, last, v)) {
                break;
            }
            out[n++] = v;
            const std::uint64_t later = mask & (mask - 1);
            const std::uint64_t lf = lf_mask_ & later;
            if (!line_end && target_ != every_field && lf != 0) {
                const std::uint64_t lf_bit = lf & (0 - lf);  // the next LF's
                const std::size_t lf_at = chunk_ + static_cast<std::size_t>(std::countr_zero(lf));
                // The quotes and CRs between this delimiter and the next LF. The jump is allowed
                // with none, or with a single one right before the LF that is a CR; a quote there
                // could open a field that holds the LF.
                const std::uint64_t rare = rare_mask_ & later & (lf_bit - 1);
                if (rare == 0 || (rare == lf_bit >> 1 && view_.data[lf_at - 1] == '\r')) {
                    // The rest of the line, to its LF, and the next line's
                    // delimiters before the field wanted.
                    mask = later & ~(lf_bit | (lf_bit - 1));
                    ++line_;
                    field_no = 0;
                    field_begin = lf_at + 1;
                    skip_to_target(mask, field_no, field_begin);
                    continue;
                }
            }
        } else if (line_end && field_no < target_) {
            // An LF whose CR ended the chunk before stops here too, as it stands at field 0;
            // take() then sees that it ends no line.
            break;  // a missing field
        }
        mask &= mask - 1;
        if (crlf) mask &= mask - 1;  // its LF
        if (line_end) {
            ++line_;
            field_no = 0;
        } else {
            ++field_no;
        }
        field_begin = i + 1 + (crlf ? 1 : 0);
    }
    mask_ = mask;
    field_no_ = field_no;
    field_begin_ = field_begin;
    return n;
}

scan_event field_scanner::take(std::size_t i) {
    const char c = view_.data[i];
    switch (state_) {
    case scan_state::quote_in_quotes:
        // A quote straight after stands for one; anything else closed them.
        if (c == '"' && i == after_quote_) {
            state_ = scan_state::quoted;
            return scan_event::nothing;
        }
        state_ = scan_state::after_quotes;
        break;
    case scan_state::quoted:
        if (c == '"') {
            state_ = scan_state::quote_in_quotes;
            // In "a""b" the quote at offset 2 sets this to 3, and the quote at 3 meets it, so the
            // field goes on; the one at 5 has no quote at 6 and closes it.
            after_quote_ = i + 1;
        } else if (c != delimiter_ && !(c == '\n' && i == lf_of_crlf_)) {
            ++line_;
            if (c == '\r') lf_of_crlf_ = i + 1;
        }
        return scan_event::nothing;
    case scan_state::field:
    case scan_state::cut_field:
        // Only blanks may stand before an opening quote. In cut_field the blanks that left the
        // window were checked by move_on(), so the bytes in view are enough.
        if (c == '"' && all_blank(view_.data + field_begin_, view_.data + i)) {
            state_ = scan_state::quoted;
            quote_line_ = line_;
            return scan_event::nothing;
        }
        break;
    default: break;
    }
    if (c == '"') return scan_event::nothing;  // a byte of the field
    if (c == delimiter_) return scan_event::field;
    if (c == '\n' && i == lf_of_crlf_) {
        // The LF of a CRLF: the line ended at the CR.
        start_field(i + 1);
        return scan_event::nothing;
    }
    return scan_event::line;
}

}  // namespace stddev::fields
