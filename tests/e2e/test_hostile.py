#!/usr/bin/env python3
"""Hostile input and I/O faults, end to end.

stddev must give the right single line and status 0 on any input, with
peak memory bounded by the longest token plus the values held, and must
report every failed write with a message and a non-zero status. The same
for stddev-testdata's files.

    python3 test_hostile.py --stddev PATH --testdata PATH [--sanitized]
                            [--runner CMD] [unittest options]
"""

import math
import os
import re
import shutil
import signal
import tempfile
import time
import unittest

import harness
from harness import config, nl

MB = harness.MB
RESULT_LINE = re.compile(rb"\A(?:-?\d+\.\d{6}|nan|inf|At least 2 numbers are required to calculate the "
                         rb"standard deviation\.)\n\Z")


def sd_text(values):
    return config.build.result_line(values)


def stddev(feed, measure=True, **kw):
    """stddev with `feed` (bytes, or a function writing to the pipe) on
    standard input; the run has the child's peak memory."""
    return config.build.run_batch([config.stddev], feed, peak_memory=measure, **kw)


class HostileInput(unittest.TestCase):
    def check(self, r, expected):
        self.assertEqual(r.triple(), (0, expected, b""))

    def assert_peak_below(self, r, mib):
        # A sanitizer's shadow memory and quarantine say nothing of the program's.
        if not config.sanitized:
            self.assertLess(r.peak_mib, mib)

    def test_a_hundred_megabyte_token(self):
        # Followed as it streams by, never held: the memory of a short input.
        # All digits: an infinity, so the list gives "nan".
        r = stddev(b"7" * (100 * MB) + b" 1 2")
        self.check(r, b"nan\n")
        self.assert_peak_below(r, 32)
        # A point early: a number near 1.5.
        r = stddev(b"1." + b"5" * (100 * MB) + b" 3")
        self.check(r, sd_text([float("1." + "5" * 30), 3.0]))
        self.assert_peak_below(r, 32)
        # No number at all.
        r = stddev(b"a" * (100 * MB) + b" 1 3")
        self.check(r, sd_text([1.0, 3.0]))
        self.assert_peak_below(r, 32)

    def test_fifty_megabytes_without_a_line_end(self):
        n = 50 * MB // 4
        r = stddev(b"1 3 " * (n // 2))
        # Every sum is exact: mean 2, each square 1.
        self.check(r, b"%.6f\n" % math.sqrt(n / (n - 1)))
        self.assert_peak_below(r, n * 8 / MB + 32)

    def test_nul_bytes(self):
        self.check(stddev(b"1\x002 3 4"), sd_text([3, 4]))
        self.check(stddev(b"\x00" * MB + b" 1 3 \x00"), sd_text([1, 3]))
        self.check(stddev(b"\x00"), nl(harness.TOO_FEW + "\n"))

    def test_a_hundred_megabytes_of_random_bytes(self):
        data = os.urandom(100 * MB)
        r = stddev(data)
        self.assertEqual(r.status, 0, r.stderr)
        # Random numbers of every size may lose the default digits: then
        # the warning gives the exact ones.
        self.assertRegex(r.stderr, rb"^(stddev: warning: the computation lost digits on these values; "
                         rb"their exact deviation is [0-9]+\.[0-9]{6} \(--exact prints it\)\r?\n)?$")
        self.assertRegex(r.stdout, RESULT_LINE)
        self.assert_peak_below(r, 200)

    def test_every_invalid_utf8_form(self):
        forms = [b"\xc0\xaf", b"\xe0\x80\xaf", b"\xf0\x80\x80\xaf",  # overlong
                 b"\xed\xa0\x80", b"\xed\xbf\xbf",                     # surrogates
                 b"\xf4\x90\x80\x80", b"\xf7\xbf\xbf\xbf",             # above U+10FFFF
                 b"\xf5", b"\xf8\x88\x80\x80\x80", b"\xfe", b"\xff",   # bytes F5..FF
                 b"\x80", b"\xbf\xbf",                                 # lone continuations
                 b"\xe2\x80", b"\xf0\x9f\x98"]                         # truncated
        for form in forms:
            with self.subTest(form=form):
                # Before whitespace, glued to a number, and at the very end.
                self.check(stddev(b"1 " + form + b" 3"), sd_text([1, 3]))
                self.check(stddev(b"1 3" + form + b" 5"), sd_text([1, 5]))
                self.check(stddev(b"1 3 " + form), sd_text([1, 3]))
                self.check(stddev(b"1 3" + form), nl(harness.TOO_FEW + "\n"))

    def test_one_byte_at_a_time(self):
        text = b"1 3\n2.5e0\r\n\xd9\xa4 \xe3\x80\x80 1_0\n"

        def slowly(p):
            for b in text:
                p.stdin.write(bytes([b]))
                p.stdin.flush()
                time.sleep(0.002)

        self.check(stddev(slowly), sd_text([1, 3, 2.5, 4, 10]))

    def test_a_hundred_million_values_stay_under_a_gibibyte(self):
        # From a pipe, so nothing is known of the size in advance.
        def many(p):
            chunk = b"1\n3\n" * (MB // 4)  # 2 bytes a value
            for _ in range(100_000_000 * 2 // len(chunk)):
                p.stdin.write(chunk)

        r = stddev(many)
        self.assertEqual(r.status, 0, r.stderr)
        self.assertRegex(r.stdout, RESULT_LINE)
        self.assert_peak_below(r, 1024)


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


class OutputFaults(unittest.TestCase):
    def test_pipe_closed_early(self):
        big = b"1 3\n" * (4 * MB)
        for ignored in (False, True):
            with self.subTest(sigpipe_ignored=ignored):
                read_end, write_end = os.pipe()
                os.close(read_end)  # the reader is gone before the result is written
                try:
                    r = stddev(big, stdout=write_end, preexec_fn=ignore_sigpipe if ignored else None, measure=False)
                finally:
                    os.close(write_end)
                self.assertNotEqual(r.status, 0)
                if ignored:
                    self.assertEqual(r.status, 1)
                    self.assertEqual(r.stderr, b"stddev: write error: Broken pipe\n")
                else:
                    self.assertEqual(r.status, -signal.SIGPIPE)


class TestDataFaults(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_testdata(self, **kw):
        return config.build.run_batch([config.testdata], cwd=self.dir, **kw)

    def assert_failed(self, r, *parts, named=()):
        """Status 1; on standard error the files written before, as
        (name, count), then one line of failure."""
        self.assertEqual(r.status, 1, r.stderr)
        account = b"".join(b"./standard_deviation_data/%s: %d values\n" % f for f in named)
        self.assertTrue(r.stderr.startswith(account + b"stddev-testdata: "), r.stderr)
        self.assertEqual(r.stderr.count(b"\n"), len(named) + 1, r.stderr)
        for part in parts:
            self.assertIn(part, r.stderr)

    @unittest.skipUnless(shutil.which("setpriv") and os.geteuid() == 0, "needs root and setpriv to drop rights")
    def test_read_only_directory(self):
        os.chmod(self.dir, 0o555)

        def as_nobody():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)

        r = self.run_testdata(preexec_fn=as_nobody)
        self.assert_failed(r, b"standard_deviation_data", b"Permission denied")

    def test_read_only_data_directory(self):
        os.mkdir(os.path.join(self.dir, "standard_deviation_data"), 0o555)
        if os.geteuid() == 0:
            self.skipTest("root writes into read-only directories")
        self.assert_failed(self.run_testdata(), b"data.txt", b"Permission denied")

    def test_a_file_in_place_of_the_directory(self):
        with open(os.path.join(self.dir, "standard_deviation_data"), "w") as f:
            f.write("not a directory\n")
        self.assert_failed(self.run_testdata(), b"standard_deviation_data")

    def test_a_data_file_linked_to_a_full_device(self):
        data = os.path.join(self.dir, "standard_deviation_data")
        os.mkdir(data)
        os.symlink("/dev/full", os.path.join(data, "data1.txt"))
        r = self.run_testdata()
        self.assert_failed(r, b"data1.txt", b"No space left on device", named=[(b"data.txt", 1000)])
        # The file written before it is complete.
        with open(os.path.join(data, "data.txt"), "rb") as f:
            self.assertEqual(f.read().count(b"\n"), 1000)


if __name__ == "__main__":
    harness.main(timeout=60.0, needs=("testdata",))
