#!/usr/bin/env python3
"""End-to-end tests of stddev --exact.

Each case's input goes to the program on a pipe, on a regular file and as
a FILE operand, and at a pseudo-terminal line by line; its output is
compared byte for byte with an independent model: the doubles read, in
rational arithmetic, rounded once (harness.exact_result_text).

    python3 test_exact.py --stddev PATH [--runner CMD] [--crlf] [--wine-log FILE]
                          [--no-pty] [--sanitized]
                          [unittest options and test names]
"""

import fractions
import math
import random
import unittest

import harness
from harness import PROMPT, config, lines, nl


def offset_integers():
    r = random.Random(6)
    return lines(1e15 + r.randint(0, 10) for _ in range(1000))


def timestamps(n):
    r = random.Random(5)
    return lines(1734700000 + r.random() for _ in range(n))


def ulps_above(x, k):
    values = [x]
    for _ in range(k - 1):
        values.append(math.nextafter(values[-1], math.inf))
    return values


# (what, input). The first five are the rows of the accuracy table in the
# README, the second at 10^5 values rather than 10^7.
CASES = [
    ("1000 integers 1e15 + [0, 10]", offset_integers()),
    ("timestamps with fractions", timestamps(100_000)),
    ("sum of squares beyond the doubles", "1.7e308 1.7e308\n"),
    ("a 155-digit result", "1e154 -1e154 1e154 -1e154\n"),
    ("a square beyond the doubles", "1e155 0\n"),
    ("offset 2^60", lines(2.0 ** 60 + k * 256 for k in range(7))),
    ("one ulp apart at 1e300", lines(ulps_above(1e300, 5))),
    ("tenths on 1e9", lines(1e9 + k / 10 for k in range(10))),
    ("subnormals and huge values",
     "5e-324 -5e-324 2.2250738585072014e-308 1e-310 -0.0 0\n"
     "-1.7976931348623157e308 1.7976931348623157e308 1e-300\n"),
    ("subnormals alone", "5e-324 1e-323 2.5e-323\n"),
    # Deviations exactly halfway between two sixth decimals.
    ("a tie, down to even", "-0.0078125 0 0.0078125\n"),
    ("a tie, up to even", "-0.0234375 0 0.0234375\n"),
    ("a tie with integer digits", "-1048576.0078125 0 1048576.0078125\n"),
    ("n = 2", "1 2\n"),
    ("n = 2, tenths", "0.1 0.3\n"),
    ("many equal values", "0.1\n" * 10_000),
    ("many equal huge values", "1e300 " * 1000 + "\n"),
    ("a NaN", "1 nan 2\n"),
    ("an infinity", "1e999 1\n"),
    ("both infinities", "-inf inf\n"),
    ("too few: none", ""),
    ("too few: one", "5\n"),
    ("too few: one and a NaN skipped word", "x inf y\n"),
    ("tokens skipped, lines pooled", "1 x 3\n\n2 foo\n"),
]


class ExactTest(harness.InTemporaryDirectory):

    def test_batch(self):
        for what, text in CASES:
            expected = (0, nl(harness.exact_result_text(harness.python_values(text))
                              + "\n"), b"")
            for via in harness.VIAS:
                with self.subTest(what, via=via):
                    run = config.build.run_via([config.stddev, "--exact"], text, via, self.cwd, "values.txt")
                    self.assertEqual(run.triple(), expected)

    def test_table(self):
        # The rows of the accuracy table that the README shows, as it
        # shows them.
        texts = dict(CASES)
        rows = [
            ("1000 integers 1e15 + [0, 10]", r"3\.231972"),
            ("sum of squares beyond the doubles", r"0\.000000"),
            ("a 155-digit result", r"[1-9][0-9]{154}\.078705"),
            ("a square beyond the doubles", r"7071067811865475[0-9]{139}\.[0-9]{6}"),
            ("a tie, down to even", r"0\.007812"),
            ("a tie, up to even", r"0\.023438"),
        ]
        for what, line in rows:
            with self.subTest(what):
                run = config.build.run_batch([config.stddev, "--exact"], texts[what])
                self.assertEqual((run.status, run.stderr), (0, b""))
                self.assertRegex(run.stdout.decode(),
                                 "^%s%s$" % (line, config.build.line_end.decode()))

    def test_default_unchanged(self):
        # Without the option the first row keeps the default's digits, and
        # the warning gives the exact ones.
        text = offset_integers()
        run = config.build.run_batch([config.stddev], text)
        self.assertEqual(harness.result_text(harness.python_values(text)), "5.521083")
        self.assertEqual(run.triple(), (0, nl("5.521083\n"), config.build.note_lines(harness.python_values(text))))

    def test_memory_stays_small(self):
        # Past 2^22 values, where the program's sums take a new form; the
        # list of the default would need 32 MiB.
        n = 2 ** 22 + 1000
        run = config.build.run_batch([config.stddev, "--exact"], b"1 3\n" * (n // 2),
                                     peak_memory=True)
        # Mean 2, every squared deviation 1.
        expected = harness.root_text(fractions.Fraction(n, n - 1))
        self.assertEqual(run.triple(), (0, nl(expected + "\n"), b""))
        if not config.sanitized:  # shadow memory is not the program's
            self.assertLess(run.peak_mib, 16)

    def test_interactive(self):
        if config.no_pty:
            self.skipTest("--no-pty")
        session = [
            "1e154 -1e154 1e154 -1e154",
            "-0.0078125 0 0.0078125",
            "1 x 2",      # dropped
            "5",
            "1 nan",
            "",
            "1e155 0",
            "1e15 1e15 1000000000000001",
        ]
        expected = ""
        for line in session:
            expected += PROMPT
            if "x" not in line:
                expected += harness.exact_result_text(harness.python_values(line)) + "\n"
        expected += PROMPT
        run = config.build.run_terminal([config.stddev, "--exact"],
                                        "".join(l + "\n" for l in session) + "exit\n")
        self.assertEqual(run.triple(), (0, nl(expected), b""))


if __name__ == "__main__":
    harness.main()
