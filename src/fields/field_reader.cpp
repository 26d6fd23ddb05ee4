#include "fields/field_reader.hpp"

#include "numbers/number_grammar.hpp"
#include "numbers/plain_numeral.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "text/strict_errors.hpp"
#include "numbers/token_reader.hpp"
#include "text/utf8.hpp"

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

// The text of a quoted field, `raw` from its first byte to its end: what
// stands between the quotes, a doubled quote as one, then what follows the
// closing quote as it is.
void unquote(std::string_view raw, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < raw.size() && is_blank(raw[i])) ++i;
    ++i;  // the opening quote
    for (; i < raw.size(); ++i) {
        if (raw[i] != '"') {
            out.push_back(raw[i]);
        } else if (i + 1 < raw.size() && raw[i + 1] == '"') {
            out.push_back('"');
            ++i;
        } else {
            out.append(raw.substr(i + 1));
            return;
        }
    }
}

}  // namespace

field_reader::field_reader(std::unique_ptr<tokens::input_window> window, const field_choice& choice, bool strict,
                           std::string input)
    : delimiter_(choice.delimiter),
      decimal_comma_(choice.decimal_comma),
      strict_(strict),
      name_(choice.number == 0 ? choice.name : std::string()),
      input_(std::move(input)),
      target_(choice.number == 0 ? every_field : choice.number - 1),
      window_(std::move(window)),
      lf_of_crlf_(no_offset) {}

bool field_reader::wanted() const { return !name_.empty() || target_ == every_field || field_no_ == target_; }

std::size_t field_reader::next_numbers(std::span<double> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        if (mask_ != 0) {
            n = take_common(out, n);
            if (mask_ != 0 && n < out.size()) {
                const std::size_t i = chunk_ + static_cast<std::size_t>(std::countr_zero(mask_));
                mask_ &= mask_ - 1;
                take(i, out, n);
            }
            continue;
        }
        if (scanned_ < end_) {
            load_chunk();
            continue;
        }
        if (eof_) {
            if (finished_) break;
            finished_ = true;
            if (strict_ && quoting_ == quoting::open) {
                throw_data_error(input_, field_line(), "the quote that opens this field is not closed");
            }
            end_line(end_, out, n);
            break;
        }
        // What there is goes out before a read that may wait long.
        if (n > 0) break;
        refill();
    }
    return n;
}

void field_reader::load_chunk() {
    chunk_ = scanned_;
    const std::size_t left = end_ - chunk_;
    chunk_masks m;
    if (left >= chunk_size) {
        m = structurals(data_ + chunk_, delimiter_);
    } else {
        char tail[chunk_size] = {};
        std::memcpy(tail, data_ + chunk_, left);
        m = structurals(tail, delimiter_);
    }
    const std::uint64_t in_text = left >= chunk_size ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    mask_ = m.all & in_text;
    lf_mask_ = m.lf & in_text;
    rare_mask_ = m.rare & in_text;
    scanned_ = chunk_ + std::min(left, chunk_size);
}

// At the start of a line: when the chunk's next structurals are the
// delimiters before the field wanted and nothing else, past them.
inline void field_reader::skip_to_target(std::uint64_t& mask, std::size_t& field_no, std::size_t& field_begin) const {
    std::uint64_t rest = mask;
    std::size_t k = 0;
    for (; k < target_ && rest != 0; ++k) rest &= rest - 1;
    const std::uint64_t passed = mask & ~rest;
    if (k != target_ || passed == 0 || (passed & (lf_mask_ | rare_mask_)) != 0) return;
    mask = rest;
    field_no = target_;
    field_begin = chunk_ + static_cast<std::size_t>(63 - std::countl_zero(passed)) + 1;
}

// Takes the structurals of the chunk for as long as they are the common
// ones, with no call: a delimiter, an LF or a CRLF within the chunk,
// outside quotes, after a field that is unwanted or a plain numeral that a
// header does not name. Past the field wanted, a line with no quote or CR
// left but that of its CRLF is skipped to its LF. Gives the new count of
// values.
std::size_t field_reader::take_common(std::span<double> out, std::size_t n) {
    if (quoting_ != quoting::none || !name_.empty()) return n;
    const bool plain = !decimal_comma_;
    std::uint64_t mask = mask_;
    std::size_t field_no = field_no_;
    std::size_t field_begin = field_begin_;
    while (mask != 0 && n < out.size()) {
        const std::size_t bit = static_cast<std::size_t>(std::countr_zero(mask));
        const std::size_t i = chunk_ + bit;
        const char c = data_[i];
        if (quoted_ || dropped_) break;
        bool line_end = false, crlf = false;
        if (c != delimiter_) {
            crlf = c == '\r' && bit + 1 < chunk_size && ((lf_mask_ >> (bit + 1)) & 1) != 0;
            if (c != '\n' && !crlf) break;
            line_end = true;
        }
        if (field_no == target_ || target_ == every_field) {
            double v;
            const char* first = data_ + field_begin;
            const char* last = data_ + i;
            if (!plain || end_ - i < tokens::plain_numeral_padding || !tokens::plain_shape(first, last, v)) {
                break;
            }
            out[n++] = v;
            const std::uint64_t later = mask & (mask - 1);
            const std::uint64_t lf = lf_mask_ & later;
            if (!line_end && target_ != every_field && lf != 0) {
                const std::uint64_t lf_bit = lf & (0 - lf);  // the next LF's
                const std::size_t lf_at = chunk_ + static_cast<std::size_t>(std::countr_zero(lf));
                const std::uint64_t rare = rare_mask_ & later & (lf_bit - 1);
                if (rare == 0 || (rare == lf_bit >> 1 && data_[lf_at - 1] == '\r')) {
                    // The rest of the line, to its LF, and the next line's
                    // delimiters before the field wanted.
                    mask = later & ~(lf_bit | (lf_bit - 1));
                    ++line_;
                    field_no = 0;
                    field_begin = lf_at + 1;
                    if (first_line_) first_line_ = false;
                    skip_to_target(mask, field_no, field_begin);
                    continue;
                }
            }
        } else if (line_end && field_no < target_) {
            break;  // a missing field
        }
        mask &= mask - 1;
        if (crlf) mask &= mask - 1;  // its LF
        if (line_end) {
            ++line_;
            field_no = 0;
            if (first_line_) first_line_ = false;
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

// Moves the window on. The field being read stays in it when it is
// wanted and shorter than half the window; of any other, what has left the
// window is told by dropped_ and dropped_text_, and kept in long_field_
// when the field is wanted.
void field_reader::refill() {
    const bool keep_field = wanted() && end_ - field_begin_ < window_->width() / 2;
    if (!keep_field && field_begin_ < end_) {
        dropped_ = true;
        if (!quoted_ && !all_blank(data_ + field_begin_, data_ + end_)) dropped_text_ = true;
        if (wanted()) long_field_.append(data_ + field_begin_, end_ - field_begin_);
        field_begin_ = end_;
    }
    const std::size_t keep = keep_field ? field_begin_ : end_;
    const tokens::window_view view = window_->move_on(keep);
    auto shifted = [keep](std::size_t at) { return at >= keep && at != no_offset ? at - keep : no_offset; };
    field_begin_ -= keep;
    after_quote_ = shifted(after_quote_);
    lf_of_crlf_ = shifted(lf_of_crlf_);
    scanned_ = end_ - keep;
    data_ = view.data;
    end_ = view.size;
    eof_ = view.last;
    if (after_move_) after_move_();
}

// Takes the delimiter, quote or line end at i.
void field_reader::take(std::size_t i, std::span<double> out, std::size_t& n) {
    const char c = data_[i];
    if (quoting_ == quoting::closing) {
        // A quote within quotes that a second one follows stands for one;
        // otherwise it closed them.
        if (c == '"' && i == after_quote_) {
            quoting_ = quoting::open;
            return;
        }
        quoting_ = quoting::none;
    }
    if (quoting_ == quoting::open) {
        if (c == '"') {
            quoting_ = quoting::closing;
            after_quote_ = i + 1;
        } else if (c != delimiter_ && !(c == '\n' && i == lf_of_crlf_)) {
            ++line_;
            if (c == '\r') lf_of_crlf_ = i + 1;
        }
        return;
    }
    if (c == '"') {
        if (!quoted_ && opens_quotes(i)) {
            quoted_ = true;
            quoting_ = quoting::open;
            quote_line_ = line_;
        }
        return;
    }
    if (c == delimiter_) {
        end_field(i, out, n);
        ++field_no_;
        start_field(i + 1);
        return;
    }
    if (c == '\n' && i == lf_of_crlf_) {
        // The LF of a CRLF: the line ended at the CR.
        start_field(i + 1);
        return;
    }
    end_line(i, out, n);
    ++line_;
    if (c == '\r') lf_of_crlf_ = i + 1;
    field_no_ = 0;
    start_field(i + 1);
}

bool field_reader::opens_quotes(std::size_t i) const {
    return !dropped_text_ && all_blank(data_ + field_begin_, data_ + i);
}

void field_reader::start_field(std::size_t i) {
    field_begin_ = i;
    quoted_ = false;
    if (dropped_) long_field_.clear();
    dropped_ = false;
    dropped_text_ = false;
}

// Where the field began: a field with no quotes holds no line end.
std::uint64_t field_reader::field_line() const { return quoted_ ? quote_line_ : line_; }

std::string_view field_reader::field_text(std::size_t i) {
    std::string_view raw(data_ + field_begin_, i - field_begin_);
    if (dropped_ && !long_field_.empty()) raw = long_field_.append(raw);
    if (!quoted_) return raw;
    unquote(raw, unquoted_);
    return unquoted_;
}

// The field that ends at i.
void field_reader::end_field(std::size_t i, std::span<double> out, std::size_t& n) {
    if (!wanted()) return;
    if (!name_.empty()) {
        header_.emplace_back(tokens::strip(field_text(i)));
        return;
    }
    convert(field_text(i), out, n);
}

void field_reader::convert(std::string_view text, std::span<double> out, std::size_t& n) {
    text = tokens::strip(text);
    if (text.empty()) {
        if (strict_) throw_data_error(input_, field_line(), "field " + std::to_string(field_no_ + 1) + " is empty");
        return;
    }
    std::string_view numeral = text;
    if (decimal_comma_) {
        if (text.find('.') != std::string_view::npos) {
            numeral = {};
        } else {
            comma_read_.assign(text);
            std::replace(comma_read_.begin(), comma_read_.end(), ',', '.');
            numeral = comma_read_;
        }
    }
    std::optional<double> v;
    if (!numeral.empty()) v = tokens::parse_number(numeral, scratch_);
    if (v) {
        out[n++] = *v;
    } else if (strict_ && !first_line_) {
        throw_data_error(input_, field_line(), not_a_number_message(text));
    }
}

// The line that ends at i.
void field_reader::end_line(std::size_t i, std::span<double> out, std::size_t& n) {
    if (field_no_ == 0 && i == field_begin_ && !quoted_ && !dropped_) return;  // no byte: no line of fields
    end_field(i, out, n);
    if (!name_.empty()) {
        take_header();
    } else if (target_ != every_field && field_no_ < target_ && strict_) {
        throw_data_error(input_, line_,
                         "no field " + std::to_string(target_ + 1) + ": the line has " + std::to_string(field_no_ + 1) +
                             (field_no_ == 0 ? " field" : " fields"));
    }
    first_line_ = false;
}

// The header has been read: the field that holds the name is wanted.
void field_reader::take_header() {
    std::vector<std::size_t> holding;
    for (std::size_t k = 0; k < header_.size(); ++k) {
        if (header_[k] == name_) holding.push_back(k);
    }
    if (holding.size() == 1) {
        target_ = holding[0];
        name_.clear();
        header_.clear();
        return;
    }
    const std::string where = "the header of " + operand_name(input_);
    if (holding.size() > 1) {
        throw usage_error(where + " names " + quoted_argument(name_) + " in fields " + std::to_string(holding[0] + 1) +
                          " and " + std::to_string(holding[1] + 1) + ": choose one by its number (-f N)");
    }
    std::string names;
    for (std::size_t k = 0; k < header_.size() && k < 10; ++k) names += (k ? ", " : "") + quoted_argument(header_[k]);
    if (header_.size() > 10) names += ", ...";
    throw usage_error(where + " has no field " + quoted_argument(name_) + "; its fields are " + names);
}

}  // namespace stddev::fields
