#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The files are committed; run this again only to change the seeds:
    python3 fuzz/gen_corpus.py
It clears the seeds it owns (names starting with "seed-" or "fxx-") and
keeps every other file, such as reproducers of findings ("crash-*",
"regress-*").
"""

import hashlib
import random
import struct
import zlib
from fractions import Fraction
from pathlib import Path

ROOT = Path(__file__).resolve().parent
FXX = ROOT.parent / "tests" / "data" / "parse-number-fxx"
CORPUS = ROOT / "corpus"


def write(target, prefix, data):
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    name = f"{prefix}-{hashlib.sha1(data).hexdigest()[:16]}"
    (d / name).write_bytes(data)


def clear(target):
    d = CORPUS / target
    if d.exists():
        for f in d.iterdir():
            if f.name.startswith(("seed-", "fxx-")):
                f.unlink()


# ---- exact decimals of doubles ---------------------------------------------

def bits_to_fraction(bits):
    sign = -1 if bits >> 63 else 1
    e = (bits >> 52) & 0x7FF
    m = bits & ((1 << 52) - 1)
    if e == 0:
        v = Fraction(m, 1 << 1074)
    else:
        v = Fraction(m | (1 << 52)) * Fraction(2) ** (e - 1075)
    return sign * v


def scientific(v, digits=None):
    """The exact decimal of a positive finite-decimal Fraction, as d.ddd...eN;
    with `digits`, cut (not rounded) to that many significant digits."""
    assert v > 0
    k = 0
    while Fraction(10) ** (k + 1) <= v:
        k += 1
    while Fraction(10) ** k > v:
        k -= 1
    s = v / Fraction(10) ** k  # in [1, 10)
    out = []
    while s != 0 and (digits is None or len(out) < digits):
        d = int(s)
        out.append(str(d))
        s = (s - d) * 10
        if digits is None and len(out) > 2000:
            raise ValueError("not a finite decimal")
    text = out[0] + ("." + "".join(out[1:]) if len(out) > 1 else "")
    return f"{text}e{k}", k


def long_variants(lo_bits, hi_bits):
    """The exact midpoint of two adjacent doubles, and 800-digit numerals
    just above and just below it."""
    lo = bits_to_fraction(lo_bits)
    hi = bits_to_fraction(hi_bits) if hi_bits is not None else Fraction(2) ** 1024
    mid = (lo + hi) / 2
    exact, k = scientific(mid)
    step = Fraction(10) ** (k - 799)  # one unit in the 800th significant digit
    above, _ = scientific(mid + step)
    below, _ = scientific(mid - step)
    return [exact, above, below]


# ---- parse_number ------------------------------------------------------------

def fxx_seeds():
    rows = []
    for f in sorted(FXX.glob("*.txt")):
        for line in f.read_text().splitlines():
            parts = line.split(" ", 4)
            rows.append((int(parts[2], 16), parts[4]))
    rng = random.Random(5)

    def pick(pred, n):
        chosen = [r for r in rows if pred(*r)]
        rng.shuffle(chosen)
        return chosen[:n]

    def sig_digits(s):
        m = s.split("e")[0].split("E")[0].replace(".", "").lstrip("+-").lstrip("0")
        return len(m)

    def exponent(s):
        for sep in "eE":
            if sep in s:
                try:
                    return int(s.split(sep)[1])
                except ValueError:
                    return 0
        return 0

    picked = []
    picked += pick(lambda b, s: 0 < (b & 0x7FFFFFFFFFFFFFFF) < 0x0010000000000000, 50)   # subnormal results
    picked += pick(lambda b, s: (b >> 52) & 0x7FF == 1, 20)                              # just above DBL_MIN
    picked += pick(lambda b, s: (b & 0x7FFFFFFFFFFFFFFF) == 0 and any(c in "123456789" for c in s.split("e")[0].split("E")[0]), 30)  # underflow to zero
    picked += pick(lambda b, s: (b >> 52) & 0x7FF >= 0x7FE, 30)                          # near and past DBL_MAX
    picked += pick(lambda b, s: 17 <= sig_digits(s) <= 24, 60)                           # midpoint territory
    picked += pick(lambda b, s: sig_digits(s) > 24, 60)                                  # long significands
    picked += pick(lambda b, s: abs(exponent(s)) >= 1000, 20)                            # extreme exponents
    picked += pick(lambda b, s: True, 60)                                                # anything
    seen = set()
    for _, s in picked:
        if s not in seen:
            seen.add(s)
            write("fuzz_parse_number", "fxx", s.encode())
    return seen


GRAMMAR = [
    # numbers
    "0", "-0", "+0", "5", "5.", ".5", "+7", "-7.25", "2E3", "2e-3", "2e+3", "007", "0.000", "1e999", "-1e999",
    "1e-400", "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "1.7976931348623157e308",
    "1.7976931348623158e308", "1.7976931348623159e308", "0e999999999999999999999", "1e-99999999999999999999",
    "1_000", "1_2_3.4_5e1_0", "12_34.56_78E-9_9", ".5_5", "5_5.", "0_0_0", "1e0_1",
    "inf", "INF", "Inf", "iNf", "infinity", "INFINITY", "-Infinity", "+inf", "nan", "NaN", "NAN", "-nan", "+NaN",
    # not numbers
    "", "+", "-", ".", "+.", "-.", "e", "e5", ".e5", "1e", "1e+", "1e-", "1E+-5", "+-1", "-+1", "--1", "++1",
    "_1", "1_", "1__0", "1_.5", "1._5", "._5", "1_e5", "1e_5", "1e5_", "1.5_", "_", "__", "1.2.3", "1e5e5", "1e5.5",
    "0x10", "0X1p3", "0b101", "1,5", "1,000", "1d", "1f", "5kg", "nan(1)", "nan()", "nanq", "infinit", "infinityy",
    "in", "-inf_", "inf1", "1inf", "i nf", "ınf", "\u2212" + "1", "\uFF0B1", "1\uFF0E5", "1\uFF455",
    "exit", "EXIT", "1 2", " 1", "1 ", "\t1\n", "1\u30002", "1\u00A02", "1\u20282", "1\u20292", "1\u00852",
    "1\u180E2", "1\u200B2", "1\uFEFF2", "\uFEFF1", "1\x1c2", "1\x1f2", "1\x0b2\x0c3\r4",
    # digits of other scripts
    "\u0661\u0660", "-\u0663.\u0661\u0664", "\u0967\u0968\u0969", "\uFF11\uFF12e\uFF13", "\U0001D7CF\U0001D7CE",
    "\U0001E951_\U0001E950", "1\u0660_\u06F0", "\u0661e-\u0662", "\u0e51\u0e52.\u0e53", "\u00B2", "\u2460",
    "\u2167", "\u0661\u066B\u0665",
]

INVALID_UTF8 = [
    b"\x80", b"\xBF", b"\x80\x80", b"\xC0\x80", b"\xC1\xBF", b"\xE0\x80\x80", b"\xE0\x9F\xBF", b"\xF0\x80\x80\x80",
    b"\xF0\x8F\xBF\xBF", b"\xED\xA0\x80", b"\xED\xBF\xBF", b"\xED\xA0\x80\xED\xB0\x80", b"\xC2", b"\xE2\x80",
    b"\xF0\x9F\x98", b"\xF4\x90\x80\x80", b"\xF7\xBF\xBF\xBF", b"\xF8\x88\x80\x80\x80", b"\xFC\x84\x80\x80\x80\x80",
    b"\xF5", b"\xFE", b"\xFF", b"\xFF\xFE", b"\xC0", b"\xE0\xA0", b"\xF4\x8F\xBF", b"\xF1\x80\x80",
]


def gen_parse_number():
    clear("fuzz_parse_number")
    fxx_seeds()
    for s in GRAMMAR:
        write("fuzz_parse_number", "seed", s.encode())
    for b in INVALID_UTF8:
        for form in (b, b"1" + b, b + b"1", b"1" + b + b"2", b"1 " + b + b" 2", b"1 " + b, b + b" 1",
                     b"\xd9\xa1" + b, b"1e" + b + b"5", b"-" + b):
            write("fuzz_parse_number", "seed", form)
    # Midpoints of adjacent doubles, exact and 800 digits above and below.
    pairs = [
        (0, 1), (1, 2), (0x000FFFFFFFFFFFFF, 0x0010000000000000), (0x0010000000000000, 0x0010000000000001),
        (0x3FF0000000000000, 0x3FF0000000000001), (0x3FEFFFFFFFFFFFFF, 0x3FF0000000000000),
        (0x4340000000000000, 0x4340000000000001), (0x3FB9999999999999, 0x3FB999999999999A),
        (0x7FEFFFFFFFFFFFFE, 0x7FEFFFFFFFFFFFFF), (0x7FEFFFFFFFFFFFFF, None),
    ]
    for lo, hi in pairs:
        for s in long_variants(lo, hi):
            write("fuzz_parse_number", "seed", s.encode())
            write("fuzz_parse_number", "seed", ("-" + s).encode())
    # An 800-digit significand with underscores and other scripts' digits.
    digits = "".join(str((i * 7) % 10) for i in range(800))
    write("fuzz_parse_number", "seed", ("0." + digits).encode())
    write("fuzz_parse_number", "seed", ("0." + "_".join(digits)).encode())
    write("fuzz_parse_number", "seed", (digits + "e-1100").encode())
    write("fuzz_parse_number", "seed", "".join(chr(0x0660 + int(c)) for c in digits[:400]).encode() + b"e-100")
    write("fuzz_parse_number", "seed", ("0." + "0" * 400 + "1" + "e400").encode())
    write("fuzz_parse_number", "seed", ("1" + "0" * 400 + "e-400").encode())
    # Long runs of zeros and exponent digits, longer than the fuzzer's inputs.
    for s in ["0." + "0" * 5000 + "1e5001", "1" + "0" * 5000 + "e-5000", "1e-99999999999999999999999",
              "0.0e99999999999999999999", "1" + "0" * 400 + "e-99999999999999999999",
              "0." + "0" * 400 + "1e99999999999999999999", "1e+0000000000000000000000000000001",
              "1e-0000000000000000000000000000324", "9" * 800 + "e-1100", "1" + "0" * 308 + ".5",
              "17976931348623158" + "0" * 292, "17976931348623157" + "0" * 292 + "." + "9" * 50,
              "0." + "0" * 323 + "247032822920623272088", "1e" + "0" * 5000 + "5", "1e-" + "0" * 5000 + "5",
              "1_0" * 2000, "." + "0" * 10000 + "1e10001", "-0e-99999999999999999999"]:
        write("fuzz_parse_number", "seed", s.encode())


# ---- batch -----------------------------------------------------------------------

HEADERS = [bytes([0, 0, 0, 0, 0]), bytes([2, 1, 2, 3, 4]), bytes([63, 255, 255, 255, 255]), bytes([7, 0, 255, 2, 100])]

BATCH_INPUTS = [
    b"", b"1", b"1 3", b"1 x 2", b"exit", b"1\n2\n3\n4\n", b"1\r\n2\r3\n\n\n4", b"\n\n5\n\n\n6\n", b"\r", b"\r\r\n\n",
    b"\xEF\xBB\xBF1 3", b"\xEF\xBB\xBF", b"\xEF\xBB", b"\xEF\xBB\xBF\xEF\xBB\xBF1 2", b" \xEF\xBB\xBF1 2",
    b"1e200 0", b"1e154 -1e154", b"1e999 1", b"-1e999 1e999", b"nan 1", b"inf inf", b"1e308 1e308 1e308",
    b"1.7976931348623157e308 -1.7976931348623157e308", b"4.9e-324 0", b"0 0 0", b"-0 0",
    b"123456789012345678901234567890.5 1", b"1_000 2_000", b"\xd9\xa1 \xd9\xa3", b"1\xe3\x80\x802\xe2\x80\xa83",
    b"1\xc2\x852\xc2\xa03", b"1 \xE2\x80 2", b"1 2 \xE2\x80", b"1 2 \xF0\x9F\x98", b"1\xC0\x80 2 3", b"\xFF 1 \xFE 2",
    b"1\x002", b"\x00\x00 1 2", b"1\t2\x0b3\x0c4\x1c5\x1f6", b"0." + b"1" * 300 + b" 2",
    b"1" * 400 + b" 1", b"1 " * 100, b"-" * 10 + b" 1 2",
]


def gen_batch():
    clear("fuzz_batch")
    for i, data in enumerate(BATCH_INPUTS):
        for h in HEADERS if i % 3 == 0 else HEADERS[i % 4: i % 4 + 1] + HEADERS[:1]:
            write("fuzz_batch", "seed", h + data)


# ---- math_lib ------------------------------------------------------------------

SPECIAL = [
    0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, -0.5, 3.0, -3.0, 1.5, -2.5, 10.0, 400.0, -400.0,
    "denorm_min", "-denorm_min", "max_sub", "-max_sub", "min", "-min", "max", "-max", "inf", "-inf",
    "nan", "-nan", "snan",
]
OPS = {"sum": 0, "sub": 1, "mul": 2, "div": 3, "abs_v": 4, "power": 5, "root": 6, "factorial": 7}


def num_i64(v):
    return bytes([0]) + struct.pack("<q", v)


def num_i8(v):
    return bytes([1]) + struct.pack("<b", v)


def num_big(v):
    neg = v < 0
    m = -v if neg else v
    raw = m.to_bytes(max(1, (m.bit_length() + 7) // 8), "big")
    return bytes([2, 1 if neg else 0]) + struct.pack("<H", len(raw) - 1) + raw


def num_pow2(k, d=0, neg=False):
    return bytes([3, 1 if neg else 0]) + struct.pack("<H", k) + struct.pack("<b", d)


def num_limit(at_max, offset, d=0, neg=False):
    """+-(2^k + d) with k = max_integer_bits - 3 + offset (at_max) or
    max_integer_bits / 2 - 1 + offset."""
    return bytes([3, (1 if neg else 0) | 2 | (4 if at_max else 0)]) + struct.pack("<H", offset) + struct.pack("<b", d)


def num_real(x):
    return bytes([4]) + struct.pack("<d", x)


def num_special(name):
    # By repr, so that 0.0 and -0.0 stay apart.
    return bytes([5, [repr(x) for x in SPECIAL].index(repr(name))])


def gen_math_lib():
    clear("fuzz_math_lib")
    cases = [
        ("div", num_i8(4), num_i8(2)), ("div", num_i8(1), num_i8(0)), ("div", num_i8(1), num_special(0.0)),
        ("div", num_i8(1), num_special(-0.0)), ("div", num_i8(1), num_i8(3)), ("div", num_i8(-1), num_i8(3)),
        ("div", num_i8(0), num_i8(-3)), ("div", num_special("nan"), num_special(0.0)),
        ("div", num_pow2(60, 1), num_i8(3)), ("div", num_pow2(1090), num_i8(3)), ("div", num_pow2(1024), num_i8(2)),
        ("div", num_big(2**1024 - 2**970), num_i8(1)), ("div", num_big(2**1024 - 2**970 - 1), num_i8(1)),
        ("div", num_i8(1), num_pow2(1075)), ("div", num_i8(3), num_pow2(1076)), ("div", num_i8(1), num_pow2(1074, 1)),
        ("div", num_big(3**500), num_big(7**300)), ("div", num_real(1.0), num_pow2(1050)),
        ("power", num_i8(0), num_i8(-1)), ("power", num_i8(0), num_i8(0)), ("power", num_special(0.0), num_i8(0)),
        ("power", num_i8(2), num_i8(-1)), ("power", num_i8(-2), num_i8(3)), ("power", num_i8(-2), num_special(2.0)),
        ("power", num_i8(-8), num_special(0.5)), ("power", num_i8(-2), num_special("inf")),
        ("power", num_special(10.0), num_i64(400)), ("power", num_special(-2.0), num_special("nan")),
        ("power", num_special("nan"), num_i8(0)), ("power", num_special(1.0), num_special("nan")),
        ("power", num_i8(3), num_i8(-100)), ("power", num_i8(3), num_i64(-700)), ("power", num_i8(-1), num_pow2(1000, 1)),
        ("power", num_i8(2), num_pow2(22)), ("power", num_i8(3), num_pow2(23)), ("power", num_big(10**30), num_i8(50)),
        ("power", num_special("-denorm_min"), num_special(2.0)), ("power", num_special("max"), num_special(2.0)),
        ("power", num_special(-0.0), num_special(0.5)), ("power", num_special("-inf"), num_special(0.5)),
        ("root", num_i8(0), num_i8(5)), ("root", num_i8(2), num_i8(-4)), ("root", num_i8(-2), num_i8(0)),
        ("root", num_i8(3), num_i8(-8)), ("root", num_i8(-2), num_i8(4)), ("root", num_i8(2), num_i8(0)),
        ("root", num_i8(2), num_special("nan")), ("root", num_special(-2.5), num_i8(-8)),
        ("root", num_special(0.5), num_special("max")), ("root", num_special("denorm_min"), num_special(2.0)),
        ("root", num_pow2(2000), num_i8(7)), ("root", num_i8(2), num_pow2(1100)), ("root", num_special(2.0), num_special(-0.0)),
        ("root", num_special("inf"), num_special("nan")), ("root", num_special("nan"), num_special(1.0)),
        ("factorial", num_i8(0), b""), ("factorial", num_i8(5), b""), ("factorial", num_special(-0.0), b""),
        ("factorial", num_real(5.0), b""), ("factorial", num_i8(-1), b""), ("factorial", num_special(-2.5), b""),
        ("factorial", num_i64(20), b""), ("factorial", num_i64(21), b""), ("factorial", num_i64(1000), b""),
        ("factorial", num_i64(300000), b""), ("factorial", num_pow2(22, 1), b""), ("factorial", num_special("nan"), b""),
        ("factorial", num_special("-inf"), b""),
        ("abs_v", num_i8(-3), b""), ("abs_v", num_special(-2.5), b""), ("abs_v", num_special(-0.0), b""),
        ("abs_v", num_special("-nan"), b""), ("abs_v", num_big(-(3**2000)), b""),
        ("sum", num_big(2**1024 - 2**970), num_special(0.0)), ("sum", num_big(2**1024 - 2**970 - 1), num_special(0.0)),
        ("sum", num_pow2(53, 1), num_special(0.0)), ("sum", num_pow2(54, 3), num_special(-0.0)),
        ("sum", num_i64(2**63 - 1), num_i64(1)), ("sub", num_i64(-2**63), num_i64(1)), ("sum", num_special(-0.0), num_special(-0.0)),
        ("sub", num_special("inf"), num_special("inf")), ("sum", num_big(3**2000), num_big(-(3**2000))),
        ("sum", num_special("nan"), num_pow2(1100)), ("mul", num_special(10.0), num_big(10**300)),
        ("mul", num_i64(-(2**62)), num_i64(2**62)), ("mul", num_big(7**1000), num_big(-(11**900))), ("mul", num_i8(0), num_big(5**900)),
        ("mul", num_special(0.0), num_special("inf")), ("mul", num_special(-0.0), num_i8(5)),
        # At the bound of integer results, max_integer_bits.
        ("sum", num_limit(True, 2), num_limit(True, 2)), ("sum", num_limit(True, 2), num_limit(True, 1)),
        ("sub", num_limit(True, 4), num_limit(True, 4)), ("sub", num_limit(True, 3), num_i8(1)),
        ("sum", num_limit(True, 3, -1), num_i8(1)), ("sub", num_limit(True, 2, 0, True), num_limit(True, 2)),
        ("mul", num_limit(False, 1), num_limit(False, 1)), ("mul", num_limit(True, 1), num_i8(3)),
        ("mul", num_limit(True, 1), num_i8(4)), ("mul", num_limit(True, 2), num_i8(-1)),
        ("div", num_limit(True, 2), num_i8(3)), ("div", num_limit(True, 2), num_limit(True, 2, 1)),
        ("div", num_i8(1), num_limit(True, 4)), ("power", num_limit(False, 1), num_i8(2)),
        ("power", num_limit(True, 0), num_i8(-1)), ("factorial", num_limit(True, 4), b""),
        ("root", num_i8(2), num_limit(True, 2)), ("root", num_limit(True, 2), num_i8(2)),
        ("abs_v", num_limit(True, 4, 0, True), b""), ("sum", num_limit(True, 1), num_special(0.0)),
    ]
    for op, a, b in cases:
        write("fuzz_math_lib", "seed", bytes([OPS[op]]) + a + b)
    # Every operation on a spread of kinds.
    rng = random.Random(5)
    kinds = [num_i64(rng.randrange(-2**63, 2**63)) for _ in range(3)] + [num_i8(rng.randrange(-128, 128)) for _ in range(3)]
    kinds += [num_big(rng.randrange(-2**3000, 2**3000)) for _ in range(3)] + [num_pow2(rng.randrange(1100), rng.randrange(-128, 128)) for _ in range(3)]
    kinds += [num_real(x) for x in (1e-310, -7.5e-320, 3.14, -1e308, 2.0**53, 2.0**-1022)] + [num_special(s) for s in ("nan", "-inf", "max_sub")]
    for op in OPS.values():
        for _ in range(12):
            write("fuzz_math_lib", "seed", bytes([op]) + rng.choice(kinds) + rng.choice(kinds))


# ---- fast path -------------------------------------------------------------------

def gen_fast_path():
    """A header byte (final, room, the byte after a token), then text: the
    common numerals, tokens across the 16- and 32-byte windows, runs of
    whitespace longer than a window, bytes >= 0x80 next to numerals."""
    clear("fuzz_fast_path")
    rng = random.Random(22)
    texts = [s.encode() for s in GRAMMAR if len(s.encode()) < 80]
    texts += [b"9007199254740993", b"1e23", b"18014398509481986", b"1.7976931348623157e308",
              b"2.2250738585072014e-308", b"2.2250738585072011e-308", b"1234567.8901234567", b"12345678.5",
              b"0.1234567890123456789", b"12345678901234567890", b"-0.0012345678901234"]
    for _ in range(40):
        values = []
        for _ in range(rng.randrange(1, 12)):
            v = repr(rng.uniform(-1000, 1000))
            values.append(v[:rng.randrange(1, len(v) + 1)])
        sep = rng.choice([" ", "\n", "\r\n", "\t", " " * 40, "\n" * 33])
        texts.append(sep.join(values).encode() + rng.choice([b"", b"\n", b" x", b"\xc2\xa0", b"\xff"]))
    for n in (15, 16, 17, 31, 32, 33, 39, 40, 41, 63, 64, 65):
        texts.append(b" " * (n % 7) + b"1" * n + b" 2")
        texts.append(b"-" + b"9" * (n // 2) + b"." + b"9" * (n - n // 2) + b"\n" * (n % 5))
    texts += [b"7\xc2\x85" + b"8", b"1 \xe3\x80\x80 2", b"1\xd9\xa1 2", b"\x01 1", b"1 2 3 4 5 6 7 8 9 10 11"]
    for i, t in enumerate(texts):
        write("fuzz_fast_path", "seed", bytes([(i * 37) & 0xFF]) + t)
        if i % 5 == 0:
            write("fuzz_fast_path", "seed", bytes([0xFF]) + t)


# ---- partial lines -------------------------------------------------------------

def partial_line(values):
    """The partial line of `values` (doubles), as stddev --exact --partial
    prints it, without its line end."""
    finite = [x for x in values if x == x and abs(x) != float("inf")]
    units = [int(Fraction(x) * 2 ** 1074) for x in finite]
    s = sum(units)
    fields = "stddev-partial 1 %d %s %x %s" % (len(values), "-%x" % -s if s < 0 else "%x" % s,
                                               sum(u * u for u in units),
                                               "finite" if len(finite) == len(values) else "nonfinite")
    return "%s %08x" % (fields, zlib.crc32(fields.encode()))


def gen_partial_line():
    """A header byte (piece size, whether to make each check right), then
    partial lines: of real values, merged several a file, with CR LF, cut,
    changed, and fields just past their bounds (made right by the header)."""
    clear("fuzz_partial_line")
    lines = [partial_line(v) for v in ([], [5.0], [1.0, 3.0], [-1.0, -3.0, 0.5], [5e-324, -1e-310],
                                        [1.7976931348623157e308] * 3, [1.0, float("nan")], [float("-inf")])]
    inputs = [l + "\n" for l in lines]
    inputs += ["".join(l + "\n" for l in lines), "\r\n".join(lines), lines[2][:40], lines[2] + " ",
               lines[3].replace("finite", "FINITE"), "1 3\n", "\n", ""]
    big = 1 << 2098
    for fields in ("stddev-partial 1 2 3 4 finite", "stddev-partial 1 0 1 1 finite",
                   "stddev-partial 1 0 0 0 nonfinite", "stddev-partial 1 1 %x %x finite" % (big, big * big),
                   "stddev-partial 1 1 %x %x finite" % (big + 1, big * big), "stddev-partial 1 02 0 0 finite",
                   "stddev-partial 1 18446744073709551615 0 0 finite", "stddev-partial 2 2 0 0 finite"):
        inputs.append(fields + " 00000000\n")
    for i, text in enumerate(inputs):
        for header in (0x7F, 0x80 | (i * 13 % 128)):
            write("fuzz_partial_line", "seed", bytes([header]) + text.encode())


if __name__ == "__main__":
    gen_parse_number()
    gen_batch()
    gen_math_lib()
    gen_fast_path()
    gen_partial_line()
    for t in ("fuzz_parse_number", "fuzz_batch", "fuzz_math_lib", "fuzz_fast_path", "fuzz_partial_line"):
        print(t, sum(1 for _ in (CORPUS / t).iterdir()), "files")
