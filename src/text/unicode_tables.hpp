// Character classes that the number-token reader needs from the Unicode
// Character Database: the whitespace that separates tokens and the decimal
// digits of every script.
//
// The tables behind these functions live in unicode_tables.cpp, which
// tools/gen_unicode_tables.py generates from UnicodeData.txt; `version` names
// the Unicode version they were taken from.
//
// Every function is total over char32_t: a value that is not a Unicode scalar
// value (a surrogate, or anything above U+10FFFF) simply has no class. They
// are pure, allocate nothing and are safe from any thread.
#pragma once

namespace stddev::unicode {

// True for the whitespace that separates number tokens: every character of
// General_Category Zs (space separator), Zl (line separator) or Zp (paragraph
// separator), plus the controls U+0009..U+000D (tab, line feed, vertical tab,
// form feed, carriage return), U+001C..U+001F (information separators) and
// U+0085 (next line). Format characters such as U+200B ZERO WIDTH SPACE and
// U+FEFF are not whitespace.
bool is_space(char32_t c) noexcept;

// The decimal value 0..9 of a character of General_Category Nd (a decimal
// digit of any script, e.g. U+0660 ARABIC-INDIC DIGIT ZERO gives 0), or -1 for
// every other value. Other numeric characters (superscripts, circled digits,
// Roman numerals) are not decimal digits and give -1.
int digit_value(char32_t c) noexcept;

// The Unicode version the tables were generated from, e.g. "15.0.0".
extern const char* const version;

}  // namespace stddev::unicode
