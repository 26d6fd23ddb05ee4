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

import random
import subprocess
import unittest

import harness
from harness import PROMPT, config, lines, nl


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
    return config.build.batch_expectation(values, digits, warning="--no-accuracy-warning" not in args)


class AccuracyTest(harness.InTemporaryDirectory):

    def run_each_way(self, args, text):
        """Yields (how, run) for `args` on `text` fed every way."""
        for via in harness.VIAS:
            yield via, config.build.run_via([config.stddev] + args, text, via, self.cwd, "values.txt")
        path = self.path("values.txt")
        yield "spilled", config.build.run_batch([config.stddev, "--max-memory", "0"] + args + [path],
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
                    run = config.build.run_batch([config.stddev] + args, text)
                    self.assertEqual(run.triple(), expectation(values, args))
            for d in ["0", "40", "300"]:
                with self.subTest(what, exact_digits=d):
                    run = config.build.run_batch([config.stddev, "--exact", "--digits=" + d], text)
                    expected = harness.exact_result_text(values, int(d))
                    self.assertEqual(run.triple(), (0, nl(expected + "\n"), b""))

    def test_interactive(self):
        if config.no_pty:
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
            stderr += config.build.note_lines(values)
        stdout += PROMPT
        typed = "".join(line + "\n" for line in session) + "exit\n"
        for args, notes in (([], stderr), (["--no-accuracy-warning"], None)):
            with self.subTest(args=args):
                run = config.build.run_terminal([config.stddev] + args, typed)
                if notes is None:
                    notes = nl(harness.OUT_OF_RANGE + "\n")
                self.assertEqual(run.triple(), (0, nl(stdout), notes))


if __name__ == "__main__":
    harness.main()
