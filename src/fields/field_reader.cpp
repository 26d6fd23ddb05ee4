/*
 * Drives the scan of one input and hands out its numbers. Each round works off the current chunk,
 * by the fast path first and then one structural at a time, loads the next chunk when that is
 * empty, and moves the window on only when the view is used up. What the slow path ends goes to
 * end_field() or end_line(), which ask the chosen field whether it is wanted and the field value
 * for its number, and throw the strict errors.
 */
#include "fields/field_reader.hpp"

#include "text/strict_errors.hpp"

#include <string_view>
#include <utility>

namespace stddev::fields {

// The order of the members counts: scanner_ is built from chosen_.target(), so chosen_ must be
// declared before it. With a name, that target is every_field until the header has been read.
field_reader::field_reader(std::unique_ptr<tokens::input_window> window, const field_choice& choice, bool strict,
                           std::string input)
    : strict_(strict),
      input_(std::move(input)),
      chosen_(choice),
      scanner_(std::move(window), choice.delimiter, !choice.decimal_comma, chosen_.target()),
      value_(choice.decimal_comma) {}

std::size_t field_reader::next_numbers(std::span<double> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        if (scanner_.in_chunk()) {
            if (scanner_.in_plain_field() && !chosen_.in_header()) {
                // The fast path; a line it passed ended the first line of
                // fields, if that had not ended yet.
                const std::uint64_t line = scanner_.line();
                n += scanner_.take_common(out.subspan(n));
                if (chosen_.in_first_line() && scanner_.line() != line) chosen_.end_line(input_);
            }
            // The fast path may have emptied the chunk or filled the output; with no room left, a
            // value ended here would have no place.
            if (scanner_.in_chunk() && n < out.size()) {
                const std::size_t i = scanner_.next_in_chunk();
                const scan_event ended = scanner_.take(i);
                if (ended == scan_event::nothing) continue;
                if (const std::optional<double> v = end(ended, i)) out[n++] = *v;
            }
            continue;
        }
        if (scanner_.in_view()) {
            scanner_.load_chunk();
            continue;
        }
        if (scanner_.last_view()) {
            if (scanner_.ended()) break;
            if (strict_ && scanner_.in_quotes()) {
                throw_data_error(input_, scanner_.field_line(), "the quote that opens this field is not closed");
            }
            if (const std::optional<double> v = end_line(scanner_.view_end())) out[n++] = *v;
            scanner_.end();
            break;
        }
        // What there is goes out before a read that may wait long.
        if (n > 0) break;
        scanner_.move_on(chosen_.wanted(scanner_.field_no()));
        if (after_move_) after_move_();
    }
    return n;
}

// The field or line that the delimiter or line end at i ended.
std::optional<double> field_reader::end(scan_event ended, std::size_t i) {
    if (ended == scan_event::field) {
        const std::optional<double> v = end_field(i);
        // Comes after end_field(), because it drops the bytes that call reads.
        scanner_.next_field(i);
        return v;
    }
    const std::optional<double> v = end_line(i);
    scanner_.next_line(i);
    return v;
}

// The field that ends at i.
std::optional<double> field_reader::end_field(std::size_t i) {
    if (!chosen_.wanted(scanner_.field_no())) return std::nullopt;
    const std::string_view text = value_.text(scanner_.field_bytes(i), scanner_.quoted());
    // Every field is wanted in the header, and an empty name is added too, so an index into the
    // names is the field's number.
    if (chosen_.in_header()) {
        chosen_.add_name(text);
        return std::nullopt;
    }
    if (text.empty()) {
        if (strict_) {
            throw_data_error(input_, scanner_.field_line(),
                             "field " + std::to_string(scanner_.field_no() + 1) + " is empty");
        }
        return std::nullopt;
    }
    const std::optional<double> v = value_.number(text);
    if (!v && strict_ && !chosen_.in_first_line()) {
        throw_data_error(input_, scanner_.field_line(), not_a_number_message(text));
    }
    return v;
}

// The line that ends at i.
std::optional<double> field_reader::end_line(std::size_t i) {
    if (scanner_.empty_line(i)) return std::nullopt;  // no line of fields
    const std::optional<double> v = end_field(i);
    const std::size_t fields = scanner_.field_no() + 1;
    // Target 4 is the fifth field: a line of 4 fields fails, as 4 <= 4, and one of 5 passes.
    if (strict_ && !chosen_.in_header() && chosen_.target() != every_field && fields <= chosen_.target()) {
        throw_data_error(input_, scanner_.line(),
                         "no field " + std::to_string(chosen_.target() + 1) + ": the line has " +
                             std::to_string(fields) + (fields == 1 ? " field" : " fields"));
    }
    // Must come before aim_at(): for a name, this call is what sets the target.
    chosen_.end_line(input_);
    scanner_.aim_at(chosen_.target());  // the header's choice, once read
    return v;
}

}  // namespace stddev::fields
