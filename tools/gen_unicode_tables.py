#!/usr/bin/env python3
"""Generate src/text/unicode_tables.cpp from the Unicode Character Database.

Usage (from the repository root):

    python3 tools/gen_unicode_tables.py [UnicodeData.txt] [--readme ReadMe.txt]
                                        [--unicode-version X.Y.Z] [-o OUTPUT]

UnicodeData.txt defaults to /usr/share/unicode/UnicodeData.txt (Debian's
unicode-data package). The Unicode version is read from the ReadMe.txt that
sits beside it unless --unicode-version gives it. OUTPUT defaults to
src/text/unicode_tables.cpp next to this script's directory. The output depends
only on the input, so regenerating from the same data gives the same bytes.

Two tables come out:
  * whitespace: sorted, disjoint, non-adjacent code point ranges [first, last]
    of General_Category Zs, Zl and Zp plus the separator controls below;
  * decimal digits: the sorted code points of the digit zero of each run of
    ten consecutive Nd characters whose values are 0..9 in order.

The run format relies on a property of the data rather than a promise of the
standard, so it is checked: every Nd character must lie in such a run with
value cp - first. If a future version breaks that, the script stops with an
error instead of writing a table that would give wrong values; the digit
table then needs a (first, last, value_of_first) format.

Python 3 standard library only.
"""

import argparse
import os
import re
import sys

DEFAULT_DATA = "/usr/share/unicode/UnicodeData.txt"
MAX_CP = 0x10FFFF

SPACE_CATEGORIES = ("Zs", "Zl", "Zp")
# Controls that end lines or separate fields in text, so they separate tokens
# too, even though their General_Category is Cc.
SPACE_CONTROLS = (
    list(range(0x09, 0x0E))  # tab, line feed, vertical tab, form feed, CR
    + list(range(0x1C, 0x20))  # file, group, record and unit separators
    + [0x85]  # next line
)

# What the generated lookups answer for ASCII without searching a table;
# checked against the data below so the shortcut can never disagree with it.
ASCII_SPACES = set(range(0x09, 0x0E)) | set(range(0x1C, 0x21))
ASCII_DIGIT_ZERO = 0x30


class DataError(Exception):
    pass


def parse_unicode_data(path):
    """Map every assigned code point to (category, decimal value or None, name).

    "<..., First>" / "<..., Last>" line pairs stand for every code point
    between them, all with the properties of the First line.
    """
    chars = {}
    previous = -1
    pending_first = None  # (cp, fields, range name) of an open range
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split(";")
            where = f"{path}:{lineno}"
            if len(fields) != 15:
                raise DataError(f"{where}: expected 15 fields, got {len(fields)}")
            try:
                cp = int(fields[0], 16)
            except ValueError:
                raise DataError(f"{where}: bad code point {fields[0]!r}") from None
            if cp > MAX_CP or cp <= previous:
                raise DataError(f"{where}: code point {cp:04X} out of order or range")
            previous = cp
            name, category, decimal = fields[1], fields[2], fields[6]

            if decimal:
                if not re.fullmatch(r"[0-9]", decimal):
                    raise DataError(f"{where}: decimal digit value {decimal!r}")
                if fields[7] != decimal or fields[8] != decimal:
                    raise DataError(f"{where}: digit/numeric fields disagree with decimal")
            # Numeric_Type=Decimal is exactly General_Category Nd; if that
            # ever stops holding, which set the reader wants needs rethinking.
            if (category == "Nd") != bool(decimal):
                raise DataError(f"{where}: category {category} with decimal {decimal!r}")
            value = int(decimal) if decimal else None

            m = re.fullmatch(r"<(.+), (First|Last)>", name)
            if m and m.group(2) == "First":
                if pending_first is not None:
                    raise DataError(f"{where}: range opened inside another range")
                pending_first = (cp, fields, m.group(1))
                continue
            if m:  # Last
                if pending_first is None or pending_first[2] != m.group(1):
                    raise DataError(f"{where}: range end without its start")
                first, first_fields, range_name = pending_first
                if first_fields[2:] != fields[2:]:
                    raise DataError(f"{where}: range ends disagree on properties")
                pending_first = None
                for c in range(first, cp + 1):
                    chars[c] = (category, value, f"{range_name} {c:04X}")
                continue
            if pending_first is not None:
                raise DataError(f"{where}: range start not followed by its end")
            if name.startswith("<") and fields[10]:
                name = fields[10]  # controls: the Unicode 1.0 name is the useful one
            chars[cp] = (category, value, name)
    if pending_first is not None:
        raise DataError(f"{path}: file ends inside a range")
    if not chars:
        raise DataError(f"{path}: no characters")
    return chars


def to_ranges(code_points):
    ranges = []
    for cp in sorted(code_points):
        if ranges and ranges[-1][1] + 1 == cp:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    return [tuple(r) for r in ranges]


def space_ranges(chars):
    spaces = {cp for cp, (cat, _, _) in chars.items() if cat in SPACE_CATEGORIES}
    for cp in SPACE_CONTROLS:
        if cp not in chars or chars[cp][0] != "Cc":
            raise DataError(f"U+{cp:04X} is expected to be a control (Cc)")
        spaces.add(cp)
    if {cp for cp in spaces if cp < 0x80} != ASCII_SPACES:
        raise DataError("ASCII whitespace differs from the shortcut in the lookup code")
    return to_ranges(spaces)


def digit_zeros(chars):
    digits = {cp: v for cp, (cat, v, _) in chars.items() if cat == "Nd"}
    witness = {}  # digit zero of a run -> a digit that implies the run
    for cp, v in sorted(digits.items()):
        witness.setdefault(cp - v, cp)
    zeros = sorted(witness)
    for zero in zeros:
        for i in range(10):
            cp = zero + i
            if digits.get(cp) != i:
                got = "is not Nd" if cp not in digits else f"has value {digits[cp]}"
                w = witness[zero]
                raise DataError(
                    f"U+{w:04X} (value {digits[w]}) implies a run of ten digits from "
                    f"U+{zero:04X}, but U+{cp:04X} {got}; the digit table needs "
                    "(first, last, value_of_first) entries")
    # Runs are disjoint because every digit belongs to exactly the run of its
    # own value, and together they hold every Nd character.
    assert len(zeros) * 10 == len(digits)
    ascii_zeros = [z for z in zeros if z < 0x80]
    if ascii_zeros != [ASCII_DIGIT_ZERO]:
        raise DataError("ASCII digits differ from the shortcut in the lookup code")
    return zeros


def read_version(readme):
    try:
        with open(readme, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise DataError(f"cannot read the Unicode version: {e}; "
                        "give it with --unicode-version") from None
    m = re.search(r"Version (\d+\.\d+\.\d+) of the Unicode Standard", text)
    if not m:
        raise DataError(f"{readme}: no Unicode version found; give it with --unicode-version")
    return m.group(1)


def hex_cp(cp):
    return f"0x{cp:04X}"


def render(data_path, version, spaces, zeros, chars):
    def name(cp):
        return chars[cp][2]

    space_lines = []
    for first, last in spaces:
        label = name(first) if first == last else f"{name(first)} .. {name(last)}"
        space_lines.append(f"    {{{hex_cp(first)}, {hex_cp(last)}}},  // {label}")
    zero_lines = [f"    {hex_cp(z)},  // {name(z)}" for z in zeros]

    return f"""\
// Generated by tools/gen_unicode_tables.py from {data_path}
// (Unicode {version}). Do not edit: change the script and regenerate with
//   python3 tools/gen_unicode_tables.py {data_path}
#include "text/unicode_tables.hpp"

#include <algorithm>
#include <iterator>

namespace stddev::unicode {{
namespace {{

struct cp_range {{
  char32_t first;
  char32_t last;
}};

// Whitespace: {len(spaces)} sorted, disjoint, non-adjacent ranges.
constexpr cp_range space_ranges[] = {{
{chr(10).join(space_lines)}
}};

// Decimal digits: {len(zeros)} sorted entries, each the digit zero of a run of
// ten code points whose values are 0..9 in code point order.
constexpr char32_t digit_zeros[] = {{
{chr(10).join(zero_lines)}
}};

}}  // namespace

const char* const version = "{version}";

bool is_space(char32_t c) noexcept {{
  // Nearly all input is ASCII; answer it without a search.
  if (c < 0x80) {{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  }}
  const auto* const after = std::upper_bound(
      std::begin(space_ranges), std::end(space_ranges), c,
      [](char32_t v, const cp_range& r) {{ return v < r.first; }});
  return after != std::begin(space_ranges) && c <= std::prev(after)->last;
}}

int digit_value(char32_t c) noexcept {{
  if (c < 0x80) {{
    return c >= U'0' && c <= U'9' ? static_cast<int>(c - U'0') : -1;
  }}
  const auto* const after =
      std::upper_bound(std::begin(digit_zeros), std::end(digit_zeros), c);
  if (after == std::begin(digit_zeros)) {{
    return -1;
  }}
  const char32_t offset = c - *std::prev(after);
  return offset < 10 ? static_cast<int>(offset) : -1;
}}

}}  // namespace stddev::unicode
"""


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description="Generate the whitespace and decimal digit tables.")
    parser.add_argument("data", nargs="?", default=DEFAULT_DATA,
                        help=f"path of UnicodeData.txt (default {DEFAULT_DATA})")
    parser.add_argument("--readme",
                        help="ReadMe.txt to take the version from "
                             "(default: beside UnicodeData.txt)")
    parser.add_argument("--unicode-version",
                        help="Unicode version of the data, e.g. 15.0.0 "
                             "(default: read from ReadMe.txt)")
    parser.add_argument("-o", "--output",
                        default=os.path.join(here, "..", "src", "unicode_tables.cpp"),
                        help="file to write (default src/text/unicode_tables.cpp)")
    args = parser.parse_args(argv)

    try:
        version = args.unicode_version
        if version is None:
            readme = args.readme or os.path.join(os.path.dirname(args.data), "ReadMe.txt")
            version = read_version(readme)
        elif not re.fullmatch(r"\d+\.\d+\.\d+", version):
            raise DataError(f"--unicode-version {version!r} is not X.Y.Z")
        chars = parse_unicode_data(args.data)
        spaces = space_ranges(chars)
        zeros = digit_zeros(chars)
    except (OSError, DataError) as e:
        print(f"gen_unicode_tables: error: {e}", file=sys.stderr)
        return 1

    text = render(args.data, version, spaces, zeros, chars)
    # Built in full before opening, so a failure never leaves half a file.
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print(f"wrote {os.path.normpath(args.output)}: Unicode {version}, "
          f"{len(spaces)} whitespace ranges, {len(zeros)} digit runs "
          f"({len(zeros) * 10} digits)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
