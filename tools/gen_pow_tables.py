#!/usr/bin/env python3
"""Generate src/math_lib/correct_pow_tables.hpp, the tables of the fast path
of math_lib's correctly rounded power (src/math_lib/correct_pow.cpp).

Usage (from the repository root):

    python3 tools/gen_pow_tables.py [-o OUTPUT]

Three tables come out, each value a pair of doubles (hi, lo) with hi the
double nearest to the value (or to a stated grid) and lo the double nearest
to value - hi:
  * logarithm, for the precise pass: for i = 362 .. 724, r_i, the number
    512 / i rounded to 26 significant bits (r_512 = 1), and -log(r_i);
  * logarithm, for the quick pass: for the 256 intervals of m in
    [c0, 2 c0), c0 = 0x1.6ap-1, that the top 8 fraction bits of x's bits
    less those of c0 number (width 2^-9 below 1, 2^-8 above), r of 9 bits
    near 1 / centre (1 on the three intervals within 2^-8 of 1), a = centre
    * r - 1 (exact), and -log(r) with hi on the grid of 2^-43;
  * exponential: for j = 0 .. 255, 2^(j / 256), its hi part of 26 bits;
and the constants the steps need: log(2) in two parts, the first of 42
bits; log(2) / 256 in three, the first two of 34 bits, and the rest after
the first as one double; 256 / log(2); 1/3 in two parts.
The script checks what the quick pass takes for granted of its table
(see correct_pow.cpp) and fails if any of it does not hold.
The values come from Python's decimal module at 60 digits, far more than the
106 bits a pair holds, so the output is the same on every machine.

Python 3 standard library only.
"""

import argparse
import decimal
import os
from decimal import Decimal
from fractions import Fraction

decimal.getcontext().prec = 60

LOG_FIRST, LOG_LAST = 362, 724


def nearest_double(q):
    """The double nearest to the rational or Decimal q, ties to even."""
    return float(Fraction(q))  # Fraction -> float rounds correctly


def pair(value):
    """(hi, lo) for a Decimal value."""
    hi = nearest_double(value)
    lo = nearest_double(Fraction(value) - Fraction(hi))
    return hi, lo


def round_bits(q, bits):
    """q > 0 rounded to nearest with `bits` significant bits, as a Fraction."""
    q = Fraction(q)
    e = 0
    while q >= 2:
        q /= 2
        e += 1
    while q < 1:
        q *= 2
        e -= 1
    scaled = q * (1 << (bits - 1))
    n = round(scaled)  # Python rounds half to even
    return Fraction(n, 1 << (bits - 1)) * Fraction(2) ** e


def constants():
    ln2 = Fraction(Decimal(2).ln())
    ln2_hi = round_bits(ln2, 42)
    c = ln2 / 256
    c1 = round_bits(c, 34)
    c2 = round_bits(c - c1, 34)
    c3 = nearest_double(c - c1 - c2)
    values = [
        ("ln2_hi", float(ln2_hi), "log(2), 42 bits: e * ln2_hi is exact for |e| < 2^11"),
        ("ln2_lo", nearest_double(ln2 - ln2_hi), ""),
        ("step_1", float(c1), "log(2) / 256, 34 bits: k * step_1 is exact for |k| < 2^19"),
        ("step_2", float(c2), "the next 34 bits"),
        ("step_3", c3, "the rest"),
        ("step_lo", nearest_double(c - c1), "log(2) / 256 - step_1"),
        ("steps_per_unit", nearest_double(256 / ln2), "256 / log(2)"),
        ("third_hi", nearest_double(Fraction(1, 3)), "1/3"),
        ("third_lo", nearest_double(Fraction(1, 3) - Fraction(nearest_double(Fraction(1, 3)))), ""),
    ]
    out = []
    for name, v, note in values:
        out.append("inline constexpr double %s = %s;%s" % (name, hexd(v), "  // " + note if note else ""))
    out.append("")
    return out


QUICK_BITS = 8  # intervals: 2^QUICK_BITS
QUICK_OFFSET = 0x3FE6A00000000000  # the bits of c0 = 0x1.6ap-1
QUICK_R_BITS = 9
QUICK_ONE = (148, 149, 150)  # the intervals within 2^-8 of 1: r = 1


def quick_intervals():
    """(low, high, centre) of m for each interval of the quick pass."""
    out = []
    f0 = (QUICK_OFFSET & ((1 << 52) - 1)) >> (52 - QUICK_BITS)
    for i in range(1 << QUICK_BITS):
        f = f0 + i  # the interval's top fraction bits, past 2^QUICK_BITS in the binade above
        if f < (1 << QUICK_BITS):
            low = Fraction(1, 2) * (1 + Fraction(f, 1 << QUICK_BITS))
            width = Fraction(1, 1 << (QUICK_BITS + 1))
        else:
            low = 1 + Fraction(f - (1 << QUICK_BITS), 1 << QUICK_BITS)
            width = Fraction(1, 1 << QUICK_BITS)
        out.append((low, low + width, low + width / 2))
    return out


def quick_r(low, high, centre):
    """The number of QUICK_R_BITS significant bits next to 1 / centre that
    keeps |m r - 1| smallest over [low, high]."""
    best = None
    ideal = 1 / centre
    e = 0 if ideal >= 1 else -1  # ideal in [2^e, 2^(e+1))
    unit = Fraction(2) ** (e - QUICK_R_BITS + 1)
    n = int(ideal / unit)
    for k in (n - 1, n, n + 1, n + 2):
        r = k * unit
        worst = max(abs(low * r - 1), abs(high * r - 1))
        if best is None or worst < best[1]:
            best = (r, worst)
    return best[0]


def quick_log_table():
    lines = []
    g43 = Fraction(1, 1 << 43)
    for i, (low, high, centre) in enumerate(quick_intervals()):
        r = Fraction(1) if i in QUICK_ONE else quick_r(low, high, centre)
        assert nearest_double(r) == r and (r.denominator & (r.denominator - 1)) == 0
        a = centre * r - 1
        assert nearest_double(a) == a
        # z = m r - 1 over the interval: below 2^-8, so that it is a double
        # (a multiple of 2^-61); and the high part of -log r at least as
        # large as |z| (for e = 0 the first term of a fast two-sum).
        zmax = max(abs(low * r - 1), abs(high * r - 1))
        assert zmax <= Fraction(1, 256)
        logr = Fraction(-Decimal(r.numerator).ln() + Decimal(r.denominator).ln())
        hi = round(logr / g43) * g43
        assert nearest_double(hi) == hi and abs(hi) < Fraction(1, 2)
        assert hi == 0 or abs(hi) >= zmax + Fraction(1, 1 << 16), i
        lo = nearest_double(logr - hi)
        lines.append("    {%s, %s, %s, %s},  // %d" % (hexd(float(r)), hexd(float(a)), hexd(float(hi)), hexd(lo), i))
    return lines


def hexd(x):
    return float.hex(x)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("-o", default=os.path.join(here, "..", "src", "math_lib", "correct_pow_tables.hpp"))
    out_path = parser.parse_args().o

    lines = [
        "// Generated by tools/gen_pow_tables.py; do not edit.",
        "// The tables of the fast path of correct_pow.cpp: see that script.",
        "#pragma once",
        "",
        "namespace math_lib::detail::pow_tables {",
        "",
        "struct log_entry {",
        "    double r;       // 512 / i to 26 bits: m * r is exact in two parts",
        "    double hi, lo;  // -log(r)",
        "};",
        "struct quick_log_entry {",
        "    double r;       // 9 bits: (m - centre) * r and centre * r are exact",
        "    double a;       // centre * r - 1",
        "    double hi, lo;  // -log(r), hi a multiple of 2^-43",
        "};",
        "struct exp_entry {",
        "    double hi, lo;  // 2^(j / 256): hi of 26 bits, so that hi * x is exact in two parts",
        "};",
        "",
        "inline constexpr int log_first = %d;" % LOG_FIRST,
        "inline constexpr unsigned long long quick_offset = 0x%016Xull;  // the bits of 0x1.6ap-1" % QUICK_OFFSET,
    ] + constants() + [
        "inline constexpr log_entry log_table[] = {",
    ]
    for i in range(LOG_FIRST, LOG_LAST + 1):
        r = round_bits(Fraction(512, i), 26)
        assert nearest_double(r) == r
        hi, lo = pair(-Decimal(r.numerator).ln() + Decimal(r.denominator).ln())
        lines.append("    {%s, %s, %s},  // %d" % (hexd(float(r)), hexd(hi), hexd(lo), i))
    lines.append("};")
    lines.append("")
    lines.append("inline constexpr quick_log_entry quick_log_table[] = {")
    lines += quick_log_table()
    lines.append("};")
    lines.append("")
    lines.append("inline constexpr exp_entry exp_table[] = {")
    for j in range(256):
        value = Fraction(Decimal(2) ** (Decimal(j) / Decimal(256)))
        hi = float(round_bits(value, 26))
        lo = nearest_double(value - Fraction(hi))
        lines.append("    {%s, %s},  // %d" % (hexd(hi), hexd(lo), j))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace math_lib::detail::pow_tables")
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
