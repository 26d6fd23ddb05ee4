#!/usr/bin/env python3
"""Writes tests/data/long_numerals.txt: numeral tokens of every shape, long
enough that the reader streams them rather than holding them, each with the
bits of the double Python's float() gives it (correctly rounded), or "none"
where float() refuses it.

Each line is "BITS PATTERN". PATTERN is the token with "{TEXT*N}" standing for N
copies of TEXT and "\\xNN" for a raw byte; the tests expand it the same way.

    tools/gen_long_numerals.py > tests/data/long_numerals.txt
"""

import math
import re
import struct
import sys
from fractions import Fraction

LONG = 3000  # a run this long makes any token past the readers' limit

ARABIC = "".join(chr(0x660 + d) for d in range(10))
FULLWIDTH = "".join(chr(0xFF10 + d) for d in range(10))


def expand(pattern):
    def repeat(m):
        return m.group(1) * int(m.group(2))
    text = re.sub(r"\{([^*}]*)\*(\d+)\}", repeat, pattern)
    raw = re.sub(r"\\x([0-9a-fA-F]{2})", lambda m: chr(0xDC00 + int(m.group(1), 16)), text)
    return raw.encode("utf-8", "surrogateescape")


def bits_of(token_bytes):
    try:
        text = token_bytes.decode("utf-8")
    except UnicodeDecodeError:
        return "none"
    # float() strips whitespace and knows words; the tokens here are
    # neither, so what it accepts is exactly the grammar's numerals.
    try:
        value = float(text)
    except ValueError:
        return "none"
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def exact_decimal(fraction):
    """The terminating decimal expansion of a fraction whose denominator is
    a power of two."""
    num, den = fraction.numerator, fraction.denominator
    k = den.bit_length() - 1
    assert den == 1 << k
    digits = str(num * 5 ** k)
    if k == 0:
        return digits
    digits = digits.rjust(k + 1, "0")
    return digits[:-k] + "." + digits[-k:]


def halfway(x):
    """The decimal point exactly halfway between x and the next double up."""
    lo = Fraction(x)
    hi = Fraction(math.nextafter(x, math.inf))
    return exact_decimal((lo + hi) / 2)


def patterns():
    n = LONG
    pi = "31415926535897932384626433832795"
    # Long integer parts.
    yield "1{0*%d}" % n
    yield "{9*%d}" % n
    yield "-{%s*100}" % pi
    yield "{%s*9}e-%d" % (pi, 9 * len(pi) - 20)
    yield "1{0*300}e-300"
    yield "{1*%d}e-%d" % (n, n + 300)
    # Long fractions.
    yield "0.{%s*100}" % pi
    yield ".{%s*100}e5" % pi
    yield "+1.{0*%d}1" % n
    yield "123.{%s*50}e-320" % pi
    # Long runs of leading and trailing zeros.
    yield "{0*%d}1.5" % n
    yield "{0*%d}" % n
    yield "-{0*%d}.{0*%d}" % (n, n)
    yield "0.{0*%d}123e%d" % (n, n)
    yield "0.{0*%d}1e%d" % (n, n - 320)
    yield "1.5{0*%d}" % n
    yield "1{0*%d}e-%d" % (n, n)
    yield "{0*%d}.{0*%d}e99999999999999999999" % (n, n)
    # Long exponents.
    yield "1e{0*%d}5" % n
    yield "1e-{0*%d}300" % n
    yield "1.5e+{0*%d}" % n
    yield "1e{9*%d}" % n
    yield "1e-{9*%d}" % n
    yield "-{5*%d}e-{9*200}" % n
    yield ".{0*%d}1e{0*%d}1" % (n, n)
    # Underscores.
    yield "{1_*%d}1" % n
    yield "0.{12_*%d}3e1_0" % n
    yield "1e{1_*%d}1" % (n // 2)
    yield "{1_*%d}" % n           # ends with one: not a number
    yield "{1__*%d}1" % n         # doubled: not a number
    yield "{1*%d}_.5" % n
    yield "{1*%d}._5" % n
    # Digits of other scripts.
    yield "{%s*300}" % ARABIC
    yield "%s.{%s*300}e%s" % (ARABIC[1], ARABIC, ARABIC[3])
    yield "{%s*200}_%s" % (FULLWIDTH, FULLWIDTH[7])
    yield "-{%s*300}e-{%s*3}" % (ARABIC[7], FULLWIDTH[9])
    # Not numbers however they go on.
    yield "{1*%d}x" % n
    yield "x{1*%d}" % n
    yield "{1*%d}.5.5" % n
    yield "{1*%d}e" % n
    yield "{1*%d}e+" % n
    yield "{1*%d}e5e5" % n
    yield "+-{1*%d}" % n
    yield "{1*%d}-" % n
    yield "{1*%d}\\xff1" % n
    yield "{1*%d}\u00b2" % n
    yield "{e*%d}" % n
    # Halfway between two doubles, decided by a digit far out: ties to even
    # with nothing after, away from it with a nonzero digit past the
    # digits kept, and below with a digit less.
    for x in (1.0, 2.0 ** 53, 0.1, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308 / 2,
              123456.789, 3.0e-310):
        h = halfway(x)
        point = "" if "." in h else "."
        yield h
        yield h + point + "{0*%d}1" % n
        yield h + point + "{0*%d}" % n
        yield "-" + h + point + "{0*%d}1" % n
        if point == "":
            yield h[:-1] + str(int(h[-1]) - 1) + "{9*%d}" % n
    # The largest double's halfway to the next power of two: an infinity
    # only when exceeded.
    top = exact_decimal(Fraction(2) ** 1024 - Fraction(2) ** 970)
    yield top
    yield top + ".{0*%d}1" % n
    yield top[:-1] + str(int(top[-1]) - 1) + ".{9*%d}" % n


def main():
    out = sys.stdout
    for pattern in patterns():
        out.write("%s %s\n" % (bits_of(expand(pattern)), pattern))


if __name__ == "__main__":
    main()
