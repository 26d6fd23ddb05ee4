// The numerals of the number grammar (number_grammar.hpp), recognised one
// character at a time: the one place that says where a digit, an
// underscore, the point, the exponent's e and its sign may stand. The
// rewriting of a held token (parse_number), the streaming of a long one
// (long_numeral), the out-of-range test of the conversion and the plain
// converter of any ASCII numeral (plain_numeral.cpp) all read numerals
// through it; the converters of the common shapes only take a narrower
// shape and decline the rest.
//
// The grammar is a table of states: each character, by its kind, moves
// the scanner from one state to the next, and the state it enters says
// the character's role. Besides checking the grammar it follows the
// numeral's scale: the value is 0.D times ten to the power of scale() +
// exponent(), D the digits from the first nonzero one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace stddev::tokens {

// What a character is to the numeral.
enum class numeral_role : std::uint8_t {
    leading_zero,       // a zero before the first nonzero digit
    significant_digit,  // a digit of the mantissa from the first nonzero one
    exponent_digit,
    underscore,
    point,
    exponent_mark,  // the e or E
    exponent_sign,
    invalid,  // the text is no numeral, whatever follows
};

namespace numeral_grammar {

// What a character can be to the grammar.
enum class kind : std::uint8_t { zero, nonzero, underscore, point, exponent_mark, exponent_sign, other };

// Where the scanner stands: after which characters, and so what may
// follow. "_underscore": just after one, where only a digit may come.
enum class state : std::uint8_t {
    start,
    // The mantissa. "zeros": its digits so far are all zeros; "digits":
    // a nonzero one came.
    integer_zeros,
    integer_zeros_underscore,
    integer_digits,
    integer_digits_underscore,
    point_first,  // a point before any digit
    point_after_zeros,
    point_after_digits,
    fraction_zeros,
    fraction_zeros_underscore,
    fraction_digits,
    fraction_digits_underscore,
    // The exponent.
    exponent_mark,
    exponent_sign,
    exponent_digits,
    exponent_digits_underscore,
    invalid,
    count
};

// The grammar: the state that a character of kind `k` leads to from
// state `s`.
constexpr state next(state s, kind k) {
    using enum state;
    const bool digit = k == kind::zero || k == kind::nonzero;
    switch (s) {
    case start:
        if (k == kind::point) return point_first;
        [[fallthrough]];
    case integer_zeros_underscore:
        if (digit) return k == kind::zero ? integer_zeros : integer_digits;
        return invalid;
    case integer_digits_underscore: return digit ? integer_digits : invalid;
    case integer_zeros:
    case integer_digits: {
        const bool zeros = s == integer_zeros;
        if (digit) return zeros && k == kind::zero ? integer_zeros : integer_digits;
        if (k == kind::underscore) return zeros ? integer_zeros_underscore : integer_digits_underscore;
        if (k == kind::point) return zeros ? point_after_zeros : point_after_digits;
        return k == kind::exponent_mark ? exponent_mark : invalid;
    }
    case point_after_zeros:
    case point_after_digits:
        if (digit) return s == point_after_zeros && k == kind::zero ? fraction_zeros : fraction_digits;
        return k == kind::exponent_mark ? exponent_mark : invalid;
    case point_first:
    case fraction_zeros_underscore:
        if (digit) return k == kind::zero ? fraction_zeros : fraction_digits;
        return invalid;
    case fraction_digits_underscore: return digit ? fraction_digits : invalid;
    case fraction_zeros:
    case fraction_digits: {
        const bool zeros = s == fraction_zeros;
        if (digit) return zeros && k == kind::zero ? fraction_zeros : fraction_digits;
        if (k == kind::underscore) return zeros ? fraction_zeros_underscore : fraction_digits_underscore;
        return k == kind::exponent_mark ? exponent_mark : invalid;
    }
    case exponent_mark:
        if (k == kind::exponent_sign) return exponent_sign;
        [[fallthrough]];
    case exponent_sign:
    case exponent_digits_underscore: return digit ? exponent_digits : invalid;
    case exponent_digits:
        if (digit) return exponent_digits;
        return k == kind::underscore ? exponent_digits_underscore : invalid;
    case invalid:
    case count: break;
    }
    return invalid;
}

// The role of the character that enters state `s`.
constexpr numeral_role role_of(state s) {
    using enum state;
    switch (s) {
    case integer_zeros:
    case fraction_zeros: return numeral_role::leading_zero;
    case integer_digits:
    case fraction_digits: return numeral_role::significant_digit;
    case exponent_digits: return numeral_role::exponent_digit;
    case integer_zeros_underscore:
    case integer_digits_underscore:
    case fraction_zeros_underscore:
    case fraction_digits_underscore:
    case exponent_digits_underscore: return numeral_role::underscore;
    case point_first:
    case point_after_zeros:
    case point_after_digits: return numeral_role::point;
    case exponent_mark: return numeral_role::exponent_mark;
    case exponent_sign: return numeral_role::exponent_sign;
    case start:
    case invalid:
    case count: break;
    }
    return numeral_role::invalid;
}

// A set of states, one bit each.
using state_set = std::uint32_t;
static_assert(static_cast<unsigned>(state::count) <= 32);

constexpr state_set set_of(std::initializer_list<state> members) {
    state_set set = 0;
    for (const state s : members) set |= state_set{1} << static_cast<unsigned>(s);
    return set;
}

constexpr bool among(state s, state_set set) { return (set >> static_cast<unsigned>(s) & 1) != 0; }

// The kind of a byte, as an ASCII character: those >= 0x80 are other.
constexpr kind kind_of_byte(std::size_t c) {
    if (c == '0') return kind::zero;
    if (c >= '1' && c <= '9') return kind::nonzero;
    if (c == '_') return kind::underscore;
    if (c == '.') return kind::point;
    if (c == 'e' || c == 'E') return kind::exponent_mark;
    if (c == '+' || c == '-') return kind::exponent_sign;
    return kind::other;
}

inline constexpr std::size_t states = static_cast<std::size_t>(state::count);

// The states in which the characters taken make a whole numeral: a digit
// of the mantissa came, and nothing waits for what must follow.
inline constexpr std::array<bool, states> complete_states = [] {
    std::array<bool, states> t{};
    for (const state s :
         {state::integer_zeros, state::integer_digits, state::point_after_zeros, state::point_after_digits,
          state::fraction_zeros, state::fraction_digits, state::exponent_digits})
        t[static_cast<std::size_t>(s)] = true;
    return t;
}();

inline constexpr std::size_t transition_count = states * 256;

// next() as a table of the state after each byte, so that a character
// costs one look-up: the row of state s holds bytes 256 s to 256 s + 255.
inline constexpr std::array<state, transition_count> transitions = [] {
    std::array<state, transition_count> t{};
    for (std::size_t s = 0; s < states; ++s)
        for (std::size_t c = 0; c < 256; ++c) t[s * 256 + c] = next(static_cast<state>(s), kind_of_byte(c));
    return t;
}();

// The state after byte `c` in state `s`.
constexpr state after(state s, unsigned char c) { return transitions[static_cast<std::size_t>(s) * 256 + c]; }

// A byte of the same kind as a character `c` of any script, `digit` its
// digit value or -1: a digit beyond ASCII as '0' or '1', any other
// character beyond it as a byte >= 0x80.
constexpr unsigned char byte_for(char32_t c, int digit) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    if (digit < 0) return 0x80;
    return digit == 0 ? '0' : '1';
}

}  // namespace numeral_grammar

class numeral_scanner {
public:
    using role = numeral_role;

    // The next character `c`, with no sign before the first (that is the
    // caller's), `digit` its decimal digit value or -1 when it is none.
    role take(char32_t c, int digit) {
        return enter(numeral_grammar::after(state_, numeral_grammar::byte_for(c, digit)), c, digit);
    }

    // A run of `count` (at least one) ASCII digits of the mantissa after
    // its first nonzero digit, taken at once: as many significant_digit
    // characters. Only where take would take a digit as one.
    void take_significant_digits(std::int64_t count) {
        state_ = numeral_grammar::after(state_, '1');
        if (state_ == state::integer_digits) scale_ = std::min(scale_ + count, scale_limit);
    }

    // The ASCII text [p, last) as take would take it a character at a time,
    // in a tighter loop, when it holds no underscore: the first digit of
    // each run of significant digits is handed to `significant_run`, which
    // takes the run and gives where it ends, and the scanner takes the run
    // at once. False at the first character that is no part of such a
    // numeral (an underscore among them), with the rest left untaken;
    // complete() then says whether the text was a whole numeral.
    template <class SignificantRun>
    [[gnu::always_inline]] bool take_plain_ascii(const char* p, const char* const last,
                                                 SignificantRun&& significant_run) {
        using enum numeral_grammar::state;
        state s = state_;
        std::int64_t scale = scale_, exponent = exponent_;
        bool exponent_negative = exponent_negative_;
        bool whole = true;
        while (p < last) {
            const auto c = static_cast<unsigned char>(*p);
            s = numeral_grammar::after(s, c);
            if (numeral_grammar::among(s, significant_digit_states)) {
                // A digit after a significant one leaves the state as it is.
                const char* const end = significant_run(p);
                if (s == integer_digits) scale = std::min(scale + (end - p), scale_limit);
                p = end;
                continue;
            }
            if (numeral_grammar::among(s, quiet_states)) {
                ++p;
                continue;
            }
            if (s == exponent_digits) {
                // So does a digit after an exponent digit.
                do {
                    if (exponent < scale_limit) exponent = exponent * 10 + (*p - '0');
                    ++p;
                } while (p < last && *p >= '0' && *p <= '9');
                continue;
            }
            if (s == fraction_zeros) {
                scale = std::max(scale - 1, -scale_limit);
            } else if (s == exponent_sign) {
                exponent_negative = c == '-';
            } else {
                whole = false;  // an underscore, or no numeral
                break;
            }
            ++p;
        }
        state_ = s;
        scale_ = scale;
        exponent_ = exponent;
        exponent_negative_ = exponent_negative;
        return whole;
    }

    // Whether the characters so far end in the mantissa, before any e.
    bool in_mantissa() const { return state_ < state::exponent_mark; }

    // Whether the characters taken make a whole numeral.
    bool complete() const { return numeral_grammar::complete_states[static_cast<std::size_t>(state_)]; }

    // The count of integer digits from the first significant one, or minus
    // the zeros of the fraction before it; saturating far beyond any
    // exponent that matters.
    std::int64_t scale() const { return scale_; }

    // The exponent part's value, signed; saturating as the scale does.
    std::int64_t exponent() const { return exponent_negative_ ? -exponent_ : exponent_; }

private:
    using state = numeral_grammar::state;

    // The states that a character of a plain numeral enters with nothing to
    // follow but the state: no digit that counts, no exponent's sign.
    static constexpr numeral_grammar::state_set quiet_states =
        numeral_grammar::set_of({state::integer_zeros, state::point_first, state::point_after_zeros,
                                 state::point_after_digits, state::exponent_mark});
    static constexpr numeral_grammar::state_set significant_digit_states =
        numeral_grammar::set_of({state::integer_digits, state::fraction_digits});

    // Where the scale and the exponent stop growing: far beyond any
    // exponent that matters, and far from overflowing when added.
    static constexpr std::int64_t scale_limit = 1'000'000'000'000'000;

    // Enters state `s` on the character `c`, of digit value `digit`: the
    // scale and the exponent follow it.
    role enter(state s, char32_t c, int digit) {
        state_ = s;
        const role r = numeral_grammar::role_of(s);
        if (r == role::significant_digit) {
            if (s == state::integer_digits) scale_ = std::min(scale_ + 1, scale_limit);
        } else if (r == role::leading_zero) {
            if (s == state::fraction_zeros) scale_ = std::max(scale_ - 1, -scale_limit);
        } else if (r == role::exponent_digit) {
            if (exponent_ < scale_limit) exponent_ = exponent_ * 10 + digit;
        } else if (r == role::exponent_sign) {
            exponent_negative_ = c == U'-';
        }
        return r;
    }

    state state_ = state::start;
    bool exponent_negative_ = false;
    std::int64_t exponent_ = 0;
    std::int64_t scale_ = 0;
};

}  // namespace stddev::tokens
