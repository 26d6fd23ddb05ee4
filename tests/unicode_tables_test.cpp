/*
 * Checks the character classification in two ways: a short table of hand-picked characters, then
 * every code point against classes computed here from the Unicode data file. The second check
 * fills two arrays indexed by code point while it reads the file, and compares them with is_space
 * and digit_value only once the file has been read whole. A last test looks for the library's
 * version string in the read-me beside the data file. The tests that need installed files are
 * skipped where those cannot be opened, so the hand-picked table is the only check that runs
 * everywhere.
 */
#include "text/unicode_tables.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef UNICODE_DATA_FILE
// Must be a string literal or convert to std::string; the version test also takes the directory of
// its read-me from this path.
#define UNICODE_DATA_FILE "/usr/share/unicode/UnicodeData.txt"
#endif

namespace {

using stddev::unicode::digit_value;
using stddev::unicode::is_space;

constexpr char32_t max_code_point = 0x10FFFF;

// Pads to four hex digits and lets longer values grow: 0x9 gives U+0009, 0x10FFFF gives U+10FFFF.
// The longest result, U+FFFFFFFF, takes 11 bytes with its terminator, so the buffer holds any
// char32_t.
std::string u_plus(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04lX", static_cast<unsigned long>(c));
    return buf;
}

struct named_case {
    char32_t c;
    bool space;
    // The decimal value 0 to 9, or -1 for a character that is no decimal digit.
    int digit;
    const char* name;
};

// Boundaries of the ASCII shortcut and of the table runs, characters whose
// names suggest a class they do not have, and values outside the code space.
constexpr named_case named_cases[] = {
    {0x0000, false, -1, "NULL"},
    {0x0008, false, -1, "BACKSPACE"},
    {0x0009, true, -1, "CHARACTER TABULATION"},
    {0x000D, true, -1, "CARRIAGE RETURN"},
    {0x000E, false, -1, "SHIFT OUT"},
    {0x001B, false, -1, "ESCAPE"},
    {0x001C, true, -1, "INFORMATION SEPARATOR FOUR"},
    {0x001F, true, -1, "INFORMATION SEPARATOR ONE"},
    {0x0020, true, -1, "SPACE"},
    {0x0021, false, -1, "EXCLAMATION MARK"},
    {0x002F, false, -1, "SOLIDUS"},
    {0x0030, false, 0, "DIGIT ZERO"},
    {0x0039, false, 9, "DIGIT NINE"},
    {0x003A, false, -1, "COLON"},
    {0x007F, false, -1, "DELETE"},
    {0x0080, false, -1, "first C1 control"},
    {0x0085, true, -1, "NEXT LINE"},
    {0x00A0, true, -1, "NO-BREAK SPACE"},
    {0x00B2, false, -1, "SUPERSCRIPT TWO (No)"},
    {0x065F, false, -1, "ARABIC WAVY HAMZA BELOW"},
    {0x0660, false, 0, "ARABIC-INDIC DIGIT ZERO"},
    {0x0669, false, 9, "ARABIC-INDIC DIGIT NINE"},
    {0x066A, false, -1, "ARABIC PERCENT SIGN"},
    {0x0966, false, 0, "DEVANAGARI DIGIT ZERO"},
    {0x1680, true, -1, "OGHAM SPACE MARK"},
    {0x180E, false, -1, "MONGOLIAN VOWEL SEPARATOR (Cf since Unicode 6.3)"},
    {0x2000, true, -1, "EN QUAD"},
    {0x200A, true, -1, "HAIR SPACE"},
    {0x200B, false, -1, "ZERO WIDTH SPACE (Cf)"},
    {0x2028, true, -1, "LINE SEPARATOR"},
    {0x2029, true, -1, "PARAGRAPH SEPARATOR"},
    {0x202F, true, -1, "NARROW NO-BREAK SPACE"},
    {0x2460, false, -1, "CIRCLED DIGIT ONE (No)"},
    {0x3000, true, -1, "IDEOGRAPHIC SPACE"},
    {0xD800, false, -1, "first surrogate"},
    {0xFEFF, false, -1, "ZERO WIDTH NO-BREAK SPACE (Cf)"},
    {0xFF19, false, 9, "FULLWIDTH DIGIT NINE"},
    {0x1D7CE, false, 0, "MATHEMATICAL BOLD DIGIT ZERO"},
    {0x1D7FF, false, 9, "MATHEMATICAL MONOSPACE DIGIT NINE"},
    {0x1FBF9, false, 9, "SEGMENTED DIGIT NINE (the last Nd)"},
    {0x1FBFA, false, -1, "unassigned, after the last digit run"},
    {0x10FFFF, false, -1, "last code point"},
    {0x110000, false, -1, "first value above the code space"},
    {0xFFFFFFFF, false, -1, "largest char32_t"},
};

// Values above the code space are tried only here, since the exhaustive test stops at
// max_code_point.
TEST(UnicodeTables, NamedCharacters) {
    for (const auto& k : named_cases) {
        EXPECT_EQ(is_space(k.c), k.space) << u_plus(k.c) << " " << k.name;
        EXPECT_EQ(digit_value(k.c), k.digit) << u_plus(k.c) << " " << k.name;
    }
}

// An oracle built straight from UnicodeData.txt, without the generator's
// tables: the class of every code point by its General_Category and decimal
// digit value field.
struct ucd_classes {
    // One element more than max_code_point, so that the last code point is a valid index. Code
    // points the file does not list keep these defaults: no space, no digit.
    std::vector<bool> space = std::vector<bool>(max_code_point + 1, false);
    std::vector<int> digit = std::vector<int>(max_code_point + 1, -1);
};

// Empty fields in the middle are kept, so positions stay true, but an empty last one is dropped:
// "a;;b;" gives "a", "" and "b".
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';')) {
        fields.push_back(field);
    }
    return fields;
}

bool ends_with(const std::string& s, std::string_view suffix) {
    // The size is compared first because the subtraction would wrap for a string shorter than the
    // suffix.
    return s.size() >= suffix.size() && std::string_view(s).substr(s.size() - suffix.size()) == suffix;
}

TEST(UnicodeTables, EveryCodePointAgreesWithUnicodeData) {
    std::ifstream in(UNICODE_DATA_FILE);
    if (!in) {
        GTEST_SKIP() << UNICODE_DATA_FILE << " is not installed";
    }

    ucd_classes ucd;
    std::string line;
    unsigned long range_first = 0;
    bool in_range = false;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (line.empty()) {
            continue;
        }
        const auto f = split_fields(line);
        // Field 6, the digit value, is the highest one read below.
        ASSERT_GE(f.size(), 7u) << "line " << lineno << ": " << line;
        const unsigned long cp = std::stoul(f[0], nullptr, 16);
        // Keeps the indexing of both arrays within bounds.
        ASSERT_LE(cp, max_code_point) << "line " << lineno;
        // Only the start is remembered here. For Hangul syllables the First line gives AC00 and
        // the Last line D7A3, and the loop below then fills AC00 to D7A3 in one go.
        if (ends_with(f[1], ", First>")) {
            range_first = cp;
            in_range = true;
            continue;
        }
        // A "<..., Last>" line closes the range that its First line opened; every
        // code point in between shares the Last line's properties.
        const unsigned long first = ends_with(f[1], ", Last>") ? range_first : cp;
        // Fails both for a Last without a First and for a First followed by anything but its Last;
        // in_range may be cleared only after this comparison.
        ASSERT_EQ(in_range, ends_with(f[1], ", Last>")) << "line " << lineno;
        in_range = false;

        const std::string& gc = f[2];
        for (unsigned long c = first; c <= cp; ++c) {
            if (gc == "Zs" || gc == "Zl" || gc == "Zp") {
                ucd.space[c] = true;
            }
            if (gc == "Nd") {
                // A single character is required because the next line converts just one, as in
                // '7' - '0' = 7.
                ASSERT_EQ(f[6].size(), 1u) << "line " << lineno;
                ucd.digit[c] = f[6][0] - '0';
            }
        }
    }
    // The file must not end between a First line and its Last.
    ASSERT_FALSE(in_range);
    ASSERT_GT(lineno, 0);
    // The controls that separate lines and fields count as whitespace too.
    for (char32_t c : {U'\x09', U'\x0A', U'\x0B', U'\x0C', U'\x0D', U'\x1C', U'\x1D', U'\x1E', U'\x1F', U'\x85'}) {
        // Their category in the file is Cc, so the loop above left them false.
        ucd.space[c] = true;
    }

    // Report a few disagreements in full, then only their number.
    int mismatches = 0;
    for (char32_t c = 0; c <= max_code_point; ++c) {
        const bool space_ok = is_space(c) == ucd.space[c];
        const bool digit_ok = digit_value(c) == ucd.digit[c];
        if (space_ok && digit_ok) {
            continue;
        }
        if (++mismatches <= 10) {
            ADD_FAILURE() << u_plus(c) << ": is_space " << is_space(c) << " (data " << ucd.space[c] << "), digit_value "
                          << digit_value(c) << " (data " << ucd.digit[c] << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Stale tables after an upgrade of the system's data show up here by name,
// not only as a list of differing code points.
TEST(UnicodeTables, VersionMatchesDataFile) {
    std::string readme = UNICODE_DATA_FILE;
    // Keeps everything through the last slash. Without a slash, npos + 1 wraps to 0, the directory
    // is empty and the read-me is sought in the working directory.
    readme = readme.substr(0, readme.find_last_of('/') + 1) + "ReadMe.txt";
    std::ifstream in(readme);
    if (!in) {
        GTEST_SKIP() << readme << " is not installed";
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The words on both sides make the version match whole: 5.0.0 is not found inside "Version
    // 15.0.0 of".
    const std::string expected = std::string("Version ") + stddev::unicode::version + " of the Unicode Standard";
    EXPECT_NE(text.str().find(expected), std::string::npos) << readme << " does not say \"" << expected << "\"";
}

}  // namespace
