// Which field of each line is read: the one of a number, every field, or
// the one whose header holds a name; and which line is the first, where a
// header may stand.
#pragma once

#include "base/run_options.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stddev::fields {

// A target that is every field of a line.
inline constexpr std::size_t every_field = SIZE_MAX;

// The lines of one input as a field_choice reads them. With a name, the
// first line of fields is the header, and a header that holds the name
// never or twice is a usage_error; with a number or none, the first line
// may be a header of words.
class chosen_field {
public:
    explicit chosen_field(const field_choice& choice);

    // Whether field k of its line (from 0) is read: for its value, or,
    // while the header is read, for its name.
    bool wanted(std::size_t k) const { return phase_ == phase::header || target_ == every_field || k == target_; }

    // The field read of every line after the header (from 0), or
    // every_field.
    std::size_t target() const { return target_; }

    bool in_header() const { return phase_ == phase::header; }
    bool in_first_line() const { return phase_ == phase::first_line; }

    // A field of the header, spaces and quotes off.
    void add_name(std::string_view name) { header_.emplace_back(name); }

    // The line of fields has ended. After the header, the field that holds
    // the name is read; `input` names the input in the usage_error.
    void end_line(const std::string& input) {
        if (phase_ == phase::header) {
            take_header(input);
        } else {
            phase_ = phase::later;
        }
    }

private:
    void take_header(const std::string& input);

    enum class phase : unsigned char {
        header,      // the header's names are read
        first_line,  // no header to read: this line's words are no values, and no error
        later,       // past the first line of fields
    };

    std::string name_;
    std::size_t target_;
    phase phase_;
    std::vector<std::string> header_;
};

}  // namespace stddev::fields
