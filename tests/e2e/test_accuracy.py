#!/usr/bin/env python3
"""End-to-end tests of the default's accuracy warning and of --digits.

Each case's input goes to the program on a pipe, on a regular file, as a
FILE operand and with every value past the memory budget, and line by line
at a pseudo-terminal; its output is compared byte for byte with the
harness's two independent models: the default's two passes in Python
doubles (harness.result_text) and the exact deviation in rational
arithmetic (harness.exact_result_text). The warning is expected exactly
where the two differ.

    python3 test_accuracy.py --stddev PATH [--runner CMD] [--crlf] [--wine-log FILE]
                             [--no-pty]
                             [unittest options and test names]
"""

import argparse
import os
import random
import subprocess
import sys
import unittest

import harness

STDDEV = None   # path of the executable under test
BUILD = None    # the harness.Build it runs in
NO_PTY = False  # skip the pseudo-terminal session

PROMPT = "> "


def nl(data):
    return BUILD.nl(data)


def lines(values):
    return "".join(repr(x) + "\n" for x in values)


def uniform(n, offset, half_width, seed):
    r = random.Random(seed)
    return [offset + r.uniform(-half_width, half_width) for _ in range(n)]


def offset_integers():
    r = random.Random(6)
    return [1e15 + r.randint(0, 10) for _ in range(1000)]


# (what, values, whether the default loses digits on them). The first five
# the default gets wrong (the copies at 10^5 values rather than 10^7); the
# rest it gets right, to the exact tie.
CASES = [
    ("1000 integers 1e15 + [0, 10]", offset_integers(), True),
    ("copies of 1734700000.123456", [1734700000.123456] * 100_000, True),
    ("sum of squares beyond the doubles", [1.7e308, 1.7e308], True),
    ("a square beyond the doubles", [1e200, 0.0], True),
    ("a result with more digits than a double", [1e154, -1e154, 1e154, -1e154], True),
    ("1 3", [1.0, 3.0], False),
    ("uniform in [-1000, 1000]", uniform(20_000, 0, 1000, 1), False),
    ("uniform in 1e9 +- 1", uniform(20_000, 1e9, 1, 2), False),
    ("a tie, 1/128", [-0.0078125, 0.0, 0.0078125], False),
    ("an infinity", [1.0, float("inf")], False),
    ("too few", [5.0], False),
]


def expectation(values, args):
    """(status, stdout, stderr) of the default with `args` on `values`."""
    digits = 6
    if "--digits" in args:
        digits = int(args[args.index("--digits") + 1])
    note = b"" if "--no-accuracy-warning" in args else BUILD.note_lines(values, digits)
    try:
        return (0, nl(harness.result_text(values, digits) + "\n"), note)
    except harness.Overflow:
        return (1, b"", nl(harness.OUT_OF_RANGE + "\n") + note)


class AccuracyTest(harness.InTemporaryDirectory):

    def run_each_way(self, args, text):
        """Yields (how, run) for `args` on `text` fed every way."""
        for via in ("pipe", "file"):
            yield via, BUILD.run_batch([STDDEV] + args, text, via=via)
        path = os.path.join(self.cwd, "values.txt")
        with open(path, "w") as f:
            f.write(text)
        yield "operand", BUILD.run_batch([STDDEV] + args + [path], stdin=subprocess.DEVNULL)
        yield "spilled", BUILD.run_batch([STDDEV, "--max-memory", "0"] + args + [path],
                                         stdin=subprocess.DEVNULL)

    def test_the_warning_where_digits_are_lost(self):
        for what, values, lost in CASES:
            self.assertEqual(harness.accuracy_note(values) is not None, lost, what)
            for args in ([], ["--no-accuracy-warning"]):
                for how, run in self.run_each_way(args, lines(values)):
                    with self.subTest(what, args=args, via=how):
                        self.assertEqual(run.triple(), expectation(values, args))

    def test_digits(self):
        cases = [
            ("1 3", [1.0, 3.0], ["0", "1", "17"]),
            ("1000 integers 1e15 + [0, 10]", offset_integers(), ["0", "2", "17"]),
            # Seventeen decimals of a deviation near 1 are more than a double
            # holds: the warning gives them.
            ("uniform in [-1, 1]", uniform(1000, 0, 1, 3), ["17"]),
            ("a square beyond the doubles", [1e200, 0.0], ["3"]),
        ]
        for what, values, digits in cases:
            text = lines(values)
            for d in digits:
                args = ["--digits", d]
                with self.subTest(what, digits=d):
                    run = BUILD.run_batch([STDDEV] + args, text)
                    self.assertEqual(run.triple(), expectation(values, args))
            for d in ["0", "40", "300"]:
                with self.subTest(what, exact_digits=d):
                    run = BUILD.run_batch([STDDEV, "--exact", "--digits=" + d], text)
                    expected = harness.exact_result_text(values, int(d))
                    self.assertEqual(run.triple(), (0, nl(expected + "\n"), b""))

    def test_interactive(self):
        if NO_PTY:
            self.skipTest("--no-pty")
        session = [
            "1e15 1000000000000001 1000000000000003 1000000000000010",
            "1 3",
            "1.7e308 1.7e308",
            "1e200 0",
            "-0.0078125 0 0.0078125",
        ]
        stdout, stderr = "", b""
        for line in session:
            values = [float(t) for t in line.split()]
            stdout += PROMPT
            try:
                stdout += harness.result_text(values) + "\n"
            except harness.Overflow:
                stderr += nl(harness.OUT_OF_RANGE + "\n")
            stderr += BUILD.note_lines(values)
        stdout += PROMPT
        typed = "".join(line + "\n" for line in session) + "exit\n"
        for args, notes in (([], stderr), (["--no-accuracy-warning"], None)):
            with self.subTest(args=args):
                run = BUILD.run_terminal([STDDEV] + args, typed)
                if notes is None:
                    notes = nl(harness.OUT_OF_RANGE + "\n")
                self.assertEqual(run.triple(), (0, nl(stdout), notes))


def main(argv):
    global STDDEV, NO_PTY, BUILD
    parser = argparse.ArgumentParser(add_help=False)
    harness.add_stddev_options(parser)
    args, rest = parser.parse_known_args(argv[1:])
    STDDEV = os.path.abspath(args.stddev)
    BUILD = harness.Build.from_args(args)
    NO_PTY = args.no_pty
    return harness.run_tests(argv[0], rest, (STDDEV,))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
