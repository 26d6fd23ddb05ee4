/*
 * Turns a field choice into the index of the field to read: at once for a number, or at the end of
 * the header line for a name, by comparing the names gathered from that line with the one asked
 * for.
 */
#include "fields/chosen_field.hpp"

#include "base/program_error.hpp"
#include "text/quoting.hpp"

namespace stddev::fields {

// A number counts from 1 and the target from 0, so 3 gives target 2; with a number other than 0
// the name is dropped.
chosen_field::chosen_field(const field_choice& choice)
    : name_(choice.number == 0 ? choice.name : std::string()),
      target_(choice.number == 0 ? every_field : choice.number - 1),
      phase_(name_.empty() ? phase::first_line : phase::header) {}

void chosen_field::take_header(const std::string& input) {
    std::vector<std::size_t> holding;
    for (std::size_t k = 0; k < header_.size(); ++k) {
        if (header_[k] == name_) holding.push_back(k);
    }
    if (holding.size() == 1) {
        target_ = holding[0];
        header_.clear();
        phase_ = phase::later;
        return;
    }
    const std::string where = "the header of " + operand_name(input);
    if (holding.size() > 1) {
        throw usage_error(where + " names " + quoted_argument(name_) + " in fields " + std::to_string(holding[0] + 1) +
                          " and " + std::to_string(holding[1] + 1) + ": choose one by its number (-f N)");
    }
    std::string names;
    // At most ten names are listed, so a wide header keeps the message short.
    for (std::size_t k = 0; k < header_.size() && k < 10; ++k) names += (k ? ", " : "") + quoted_argument(header_[k]);
    if (header_.size() > 10) names += ", ...";
    throw usage_error(where + " has no field " + quoted_argument(name_) + "; its fields are " + names);
}

}  // namespace stddev::fields
