#!/usr/bin/env python3
"""End-to-end tests of stddev --exact --partial and --merge.

The partial line of an input is compared byte for byte with a model made
here (the doubles in rational arithmetic, scaled to integers, the check by
zlib's CRC-32); random inputs are split at random line ends, each part's
line made by its own process and the lines merged in random trees, and the
last merge is compared with one `stddev --exact` of the whole; every kind
of bad partial line is refused with the file and line; GNU parallel's
--pipepart runs the line the documentation shows.

    python3 test_partial.py --stddev PATH [--runner CMD] [--crlf] [--wine-log FILE]
                            [--parallel PATH | --no-parallel] [unittest options and test names]
"""

import fractions
import math
import random
import shlex
import subprocess
import zlib

import harness
from harness import config, nl, quoted


def units(x, scale):
    """The finite double x times 2^scale, an integer."""
    u = fractions.Fraction(x) * 2 ** scale
    assert u.denominator == 1
    return u.numerator


def hex_text(n):
    return "-%x" % -n if n < 0 else "%x" % n


def partial_model(values):
    """The partial line of `values` (no line end)."""
    finite = [x for x in values if math.isfinite(x)]
    fields = "stddev-partial 1 %d %s %s %s" % (
        len(values),
        hex_text(sum(units(x, 1074) for x in finite)),
        hex_text(sum(units(x, 1074) ** 2 for x in finite)),
        "finite" if len(finite) == len(values) else "nonfinite")
    return "%s %08x" % (fields, zlib.crc32(fields.encode()))


def random_value(r):
    kind = r.randrange(10)
    if kind == 0:
        return r.choice([5e-324, -5e-324, 2.2250738585072014e-308, 1e-310])
    if kind == 1:
        return r.choice([1.7976931348623157e308, -1.7976931348623157e308, 1e300, 8.98846567431158e307])
    if kind == 2:
        return 1734700000 + r.random()
    return r.uniform(-1000, 1000)


def random_text(r):
    """Lines of numbers, now and then a word, a blank line, a CR LF; in
    one place at most an infinity or a NaN."""
    lines = []
    for _ in range(r.randrange(0, 60)):
        tokens = [repr(random_value(r)) for _ in range(r.randrange(0, 4))]
        if r.random() < 0.1:
            tokens.insert(r.randrange(len(tokens) + 1), "x")
        lines.append(" ".join(tokens) + ("\r\n" if r.random() < 0.2 else "\n"))
    if lines and r.random() < 0.3:
        at = r.randrange(len(lines))
        lines[at] = r.choice(["nan ", "-inf ", "1e999 "]) + lines[at]
    return "".join(lines)


def split_at_line_ends(r, text):
    """`text` cut into parts at random line feeds; empty parts too."""
    ends = [i + 1 for i, c in enumerate(text) if c == "\n"]
    cuts = sorted(r.sample(ends, min(len(ends), r.randrange(0, 8))))
    cuts += [cuts[-1]] * r.randrange(2) if cuts else []  # an empty part
    bounds = [0] + cuts + [len(text)]
    return [text[a:b] for a, b in zip(bounds, bounds[1:])]


class PartialTest(harness.InTemporaryDirectory):

    def write(self, name, data):
        return harness.write_file(self.path(name), data)

    def run_ok(self, args, data=b"", via="pipe"):
        run = config.build.run_batch([config.stddev] + args, data, via=via)
        self.assertEqual((run.status, run.stderr), (0, b""), args)
        return run.stdout

    def test_partial_line(self):
        cases = [
            ("none", ""),
            ("one", "5\n"),
            ("1 and 3", "1 3\n"),
            ("negative sum", "-1 -3 0.5\n"),
            ("subnormals", "5e-324 -1e-323 1e-310\n"),
            ("extremes", "1.7976931348623157e308 -1.7976931348623157e308 1.7976931348623157e308\n"),
            ("a NaN", "1 nan 2\n"),
            ("only an infinity", "-inf\n"),
            ("words only", "x y\n"),
        ]
        for what, text in cases:
            expected = nl(partial_model(harness.python_values(text)) + "\n")
            for via in ("pipe", "file"):
                with self.subTest(what, via=via):
                    self.assertEqual(self.run_ok(["--exact", "--partial"], text, via), expected)

    def test_merges_of_random_splits_equal_the_whole(self):
        r = random.Random(30)
        for round_ in range(25):
            text = random_text(r)
            if r.random() < 0.2:
                text = "\ufeff" + text  # a byte order mark at the start of the file only
            whole = self.run_ok(["--exact", self.write("whole", text)])
            lines = []
            for i, part in enumerate(split_at_line_ends(r, text)):
                lines.append(self.run_ok(["--exact", "--partial", self.write("part%d" % i, part)]))
            # Merged a few lines a file, a few files a merge, in random
            # order, until one line is left.
            while len(lines) > 1:
                r.shuffle(lines)
                k = min(len(lines), r.randrange(2, 5))
                names = []
                for i in range(0, k, 2):
                    names.append(self.write("merge%d" % i, b"".join(lines[i:min(i + 2, k)])))
                merged = self.run_ok(["--merge", "--partial"] + names)
                lines = lines[k:] + [merged]
            with self.subTest(round_, text=text[:200]):
                self.assertEqual(self.run_ok(["--merge"], lines[0]), whole)
                self.assertEqual(self.run_ok(["--merge", "--partial"], lines[0]), lines[0])

    def test_merge_reads_partial_lines_as_text(self):
        # Partial lines saved with a byte order mark, or as UTF-16 (as
        # Windows PowerShell 5 redirects output), merge as they do plain.
        line = self.run_ok(["--exact", "--partial"], "1 3\n").decode()
        expected = self.run_ok(["--merge"], line)
        for encoding in ("utf-8-sig", "utf-16", "utf-16-be"):
            data = line.encode(encoding)
            if encoding == "utf-16-be":
                data = b"\xfe\xff" + data
            for via in ("pipe", "file", "operand"):
                with self.subTest(encoding, via=via):
                    if via == "operand":
                        out = self.run_ok(["--merge", self.write("p.txt", data)])
                    else:
                        out = self.run_ok(["--merge"], data, via)
                    self.assertEqual(out, expected)

    def test_merge_of_nothing_and_of_too_few(self):
        # No partial line at all, and lines of one value between them.
        self.assertEqual(self.run_ok(["--merge"], ""), nl(harness.TOO_FEW + "\n"))
        self.assertEqual(self.run_ok(["--merge", "--partial"], ""), nl(partial_model([]) + "\n"))
        one = self.run_ok(["--exact", "--partial"], "7\n")
        self.assertEqual(self.run_ok(["--merge"], one), nl(harness.TOO_FEW + "\n"))
        self.assertEqual(self.run_ok(["--merge"], one + one), nl("0.000000\n"))

    def test_bad_input(self):
        good = partial_model([1.0, 3.0])
        fields = good[:good.rindex(" ")]

        def checked(f):
            return "%s %08x" % (f, zlib.crc32(f.encode()))

        flipped = good.replace(" 1000", " 1001", 1)
        cases = [
            ("numbers", "1 3\n", "not a partial result"),
            ("a blank line", good + "\n\n", "not a partial result", 2),
            ("version 2", good.replace(" 1 ", " 2 ", 1) + "\n", "unknown version %s of a partial result" % quoted("2")),
            ("truncated", good[:500], "damaged or truncated partial result"),
            ("a digit changed", flipped + "\n", "damaged or truncated partial result"),
            ("a field wrong", checked(fields.replace("finite", "FINITE")) + "\n", "malformed partial result"),
            ("sums no values have", checked("stddev-partial 1 2 3 4 finite") + "\n",
             "partial result out of bounds"),
            ("a count of none with sums", checked("stddev-partial 1 0 1 1 finite") + "\n",
             "partial result out of bounds"),
            ("a long line", "7" * 10_000_000 + "\n", "line too long for a partial result"),
            # 2^64 - 3 values, then 2 and 2 more; after the 2 of the file
            # before, the second line is one too many.
            ("counts past 2^64", checked("stddev-partial 1 18446744073709551613 0 0 finite") + "\n"
             + (good + "\n") * 2, "count of values beyond 2^64 - 1", 3, 2),
        ]
        ok = self.write("ok", good + "\n")
        # (what, text, reason[, the line read alone[, the line after `ok`]])
        for what, text, reason, *at in cases:
            alone = at[0] if at else 1
            after_ok = at[-1] if at else 1
            bad = self.write("bad", text)
            for args in (["--merge"], ["--merge", "--partial"]):
                with self.subTest(what, args=args):
                    run = config.build.run_batch([config.stddev] + args + [ok, bad])
                    self.assertEqual(run.triple(), (1, b"", nl("stddev: %s:%d: %s\n" % (bad, after_ok, reason))))
                    run = config.build.run_batch([config.stddev] + args, text)
                    self.assertEqual(run.triple(), (1, b"", nl("stddev: standard input:%d: %s\n" % (alone, reason))))
        # A missing input is refused before any is read (the reason is the
        # system's text).
        run = config.build.run_batch([config.stddev, "--merge", self.write("bad", "1\n"), self.path("missing")])
        self.assertEqual((run.status, run.stdout), (1, b""))
        self.assertTrue(run.stderr.startswith(b"stddev: cannot open %s: " % self.path("missing").encode()),
                        run.stderr)

    def test_whole_input_at_a_terminal(self):
        if config.no_pty:
            self.skipTest("--no-pty")
        if config.windows:
            # Wine's console keeps Ctrl-Z for its line editor: the end of
            # input that these runs wait for cannot be typed there.
            self.skipTest("no end of input can be typed at Wine's console")
        # A partial line and a merge are of a whole input: at a terminal
        # too, every line typed to the end, one line out, no prompt.
        line = partial_model([1.0, 3.0, 5.0])
        for args, typed, expected in ((["--exact", "--partial"], "1 3\n5\n", line),
                                      (["--merge"], line + "\n", "2.000000"),
                                      (["--merge", "--partial"], line + "\n", line)):
            with self.subTest(args=args):
                run = config.build.run_terminal([config.stddev] + args, typed + "\x04")
                self.assertEqual(run.triple(), (0, nl(expected + "\n"), b""))

    def test_partial_needs_exact_or_merge(self):
        run = config.build.run_batch([config.stddev, "--partial"], "1 3\n")
        message = "stddev: option %s needs %s or %s\nTry %s for more information.\n" % (
            quoted("--partial"), quoted("--exact"), quoted("--merge"),
            quoted("stddev /?" if config.windows else "stddev --help"))
        self.assertEqual(run.triple(), (2, b"", nl(message)))

    def test_gnu_parallel(self):
        if config.parallel is None:
            self.skipTest("--no-parallel")
        # The line of the documentation, on one machine: blocks of the file
        # to several processes at once, their lines merged.
        r = random.Random(31)
        text = "".join("%r\n" % random_value(r) for _ in range(200_000))
        values = self.write("values", text)
        whole = self.run_ok(["--exact", values])
        self.assertEqual(whole, nl(harness.exact_result_text(harness.python_values(text)) + "\n"))
        stddev = shlex.join(config.build.runner + [config.stddev])
        for block in ("64k", "301k", "1M", "100M"):
            with self.subTest(block=block):
                line = ("set -o pipefail; %s --pipepart -a %s --block %s -j 4 %s --exact --partial | %s --merge"
                        % (shlex.quote(config.parallel), shlex.quote(values), block, stddev, stddev))
                run = subprocess.run(["bash", "-c", line], capture_output=True, timeout=60)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, whole, b""))


if __name__ == "__main__":
    harness.main(needs=("parallel",))
