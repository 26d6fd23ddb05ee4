#!/usr/bin/env python3
"""End-to-end tests of how batch mode takes the text of its inputs: tokens
of any length in bounded memory and with the value they denote, UTF-16 and
byte order marks on each input, and the progress line's count on a slow
pipe.

    python3 test_input_text.py --stddev PATH [--sanitized] [--runner CMD] [--crlf]
                               [unittest options and test names]
"""

import os
import subprocess
import time
import unittest

import harness
from harness import VIAS, config

MB = harness.MB
# Past half the reader's block of 1 MiB a token is streamed, not held.
LONG = 3 * MB // 2


def peak_kib(pid):
    """The peak resident memory of a running process, from /proc."""
    with open("/proc/%d/status" % pid) as f:
        for row in f:
            if row.startswith("VmHWM:"):
                return int(row.split()[1])
    raise AssertionError("no VmHWM for %d" % pid)


class LongTokenTest(harness.InTemporaryDirectory):
    # Near 2**52, where a double's step is 1: with a first value C a little
    # below, the printed result changes with every step of the token's value.
    C = 4503599627370496 - (1 << 20)

    def shapes(self):
        n = LONG
        arabic = "".join(chr(0x660 + int(d)) for d in "4503599627370497")
        return [
            # Halfway, decided by a digit far out, and ties to even.
            "4503599627370496.5" + "0" * n + "1",
            "4503599627370496.5" + "0" * n,
            "4503599627370497.5" + "0" * n,
            "4503599627370497.4" + "9" * n,
            # A long integer part, brought back by the exponent.
            "4503599627370497" + "0" * n + "e-%d" % n,
            "45035996273704965" + "0" * n + "1e-%d" % (n + 1),
            # Long runs of leading zeros, and a long fraction.
            "0" * n + "4503599627370497.25",
            "0." + "0" * n + "45035996273704975" + "0" * n + "1e%d" % (n + 16),
            "+." + "4503599627370496" * (n // 16) + "e16",
            # A long exponent.
            "4503599627370497e" + "0" * n + "0",
            "45035996273704970000e-" + "0" * n + "4",
            # Underscores and digits of other scripts.
            "4_503_599_627_370_496." + "0_" * (n // 2) + "5" + "_0" * (n // 2) + "_1",
            arabic + "." + "\u0660" * (n // 2) + "\u0661",
        ]

    def test_a_long_numeral_has_the_value_it_denotes(self):
        for token in self.shapes():
            expected = config.build.batch_expectation([float(self.C), harness.to_float(token)])
            data = ("%d %s\n" % (self.C, token)).encode()
            for via in VIAS:
                with self.subTest(token=token[:40], length=len(token), via=via):
                    r = config.build.run_via([config.stddev], data, via, self.cwd)
                    self.assertEqual(r.triple(), expected)

    def test_a_long_token_that_is_no_number_is_skipped(self):
        n = LONG
        for token in ["4503599627370497" + "0" * n + "x", "1" * n + "e", "1_" * n, "+-" + "1" * n,
                      "1" * n + "\u00b2", "1" * n + ".5.5", "\x00" * n]:
            for via in VIAS:
                with self.subTest(token=token[-10:], via=via):
                    r = config.build.run_via([config.stddev], ("1 %s 3\n" % token).encode(), via, self.cwd)
                    self.assertEqual(r.triple(), (0, config.build.result_line([1.0, 3.0]), b""))

    def test_a_long_token_costs_no_memory(self):
        if config.build.runner or config.sanitized:
            self.skipTest("peak memory is measured on the host's own executable, unsanitized")
        token = b"4503599627370496.5" + b"0" * (200 * MB) + b"1"
        # On a pipe, and mapped from a file: a token past the window of the
        # mapping is released behind as it is read.
        for args, via in (([], "pipe"), (["--max-memory", "1M"], "pipe"), ([], "file")):
            with self.subTest(args=args, via=via):
                r = config.build.run_batch([config.stddev] + args, b"%d " % self.C + token, via=via, peak_memory=True)
                self.assertEqual(r.triple(), (0, config.build.result_line([float(self.C), 4503599627370497.0]), b""))
                self.assertLess(r.peak_mib, 16)

    def test_an_endless_token_is_read_on_in_bounded_memory(self):
        # NUL bytes are one token that is no number: read on as cat would.
        if config.build.runner or config.sanitized or not os.path.exists("/dev/zero"):
            self.skipTest("needs /dev/zero and the host's own executable, unsanitized")
        for how in ("operand", "stdin"):
            with self.subTest(how=how), open("/dev/zero", "rb") as zero:
                args = [config.stddev, "/dev/zero"] if how == "operand" else [config.stddev]
                proc = subprocess.Popen(args, stdin=zero if how == "stdin" else subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    time.sleep(1.5)
                    self.assertIsNone(proc.poll(), "it stopped reading")
                    with open("/proc/%d/io" % proc.pid) as f:
                        read = dict(row.split(": ") for row in f.read().splitlines())["rchar"]
                    self.assertGreater(int(read), 64 * MB)
                    self.assertLess(peak_kib(proc.pid), 16 * 1024)
                finally:
                    proc.kill()
                    proc.communicate()


def utf16(text, order):
    """`text` with its mark, in UTF-16 of that byte order; lone surrogates
    written as they stand."""
    return ("\ufeff" + text).encode("utf-16-le" if order == "le" else "utf-16-be", "surrogatepass")


class EncodingTest(harness.InTemporaryDirectory):
    def test_utf16_is_decoded_by_its_mark(self):
        cases = [
            ("1 3\n", [1, 3]),
            ("1 3\r\n2.5e0\r\n", [1, 3, 2.5]),
            # Digits of other scripts, one beyond the BMP; other whitespace.
            ("\u0661\u0662\u3000\U0001D7D1_0\u2028-.5", [12, 30, -0.5]),
            # A lone surrogate is a character that is no digit: it spoils
            # its token alone.
            ("1 3\ud800 5 \udc00 7", [1, 5, 7]),
            ("1 \ud83d3 4", [1, 4]),
            # A mark past the start is a character too.
            ("1 \ufeff2 3", [1, 3]),
        ]
        for text, values in cases:
            for order in ("le", "be"):
                for via in VIAS:
                    with self.subTest(text=text, order=order, via=via):
                        r = config.build.run_via([config.stddev], utf16(text, order), via, self.cwd)
                        self.assertEqual(r.triple(), (0, config.build.result_line(values), b""))

    def test_an_odd_last_byte_spoils_the_last_token(self):
        for order in ("le", "be"):
            for via in VIAS:
                with self.subTest(order=order, via=via):
                    r = config.build.run_via([config.stddev], utf16("1 3 5", order) + b"7", via, self.cwd)
                    self.assertEqual(r.triple(), (0, config.build.result_line([1, 3]), b""))
                    r = config.build.run_via([config.stddev], utf16("1 3 5 ", order) + b"7", via, self.cwd)
                    self.assertEqual(r.triple(), (0, config.build.result_line([1, 3, 5]), b""))

    def test_without_a_mark_utf16_is_not_recognised(self):
        for via in VIAS:
            with self.subTest(via=via):
                r = config.build.run_via([config.stddev], "1 3\n".encode("utf-16-le"), via, self.cwd)
                self.assertEqual(r.triple(), (0, config.build.result_line([]), b""))

    def test_each_file_is_its_own_text(self):
        files = {
            "le.txt": utf16("1 2\r\n", "le"),
            "be.txt": utf16("3\n4", "be"),
            "marked.txt": b"\xef\xbb\xbf5 6\n",
            "plain.txt": b"7\n",
            "twice.txt": b"\xef\xbb\xbf\xef\xbb\xbf8 9\n",  # a second mark is a character
        }
        for name, data in files.items():
            with open(os.path.join(self.cwd, name), "wb") as f:
                f.write(data)
        cases = [
            (["plain.txt", "marked.txt"], [7, 5, 6]),
            (["le.txt", "be.txt", "marked.txt", "plain.txt"], [1, 2, 3, 4, 5, 6, 7]),
            (["marked.txt", "le.txt", "marked.txt"], [5, 6, 1, 2, 5, 6]),
            (["plain.txt", "twice.txt"], [7, 9]),
            (["be.txt", "-"], [3, 4, 1, 3]),
        ]
        for names, values in cases:
            with self.subTest(names=names):
                r = config.build.run_batch([config.stddev] + names, utf16("1 3", "le"), cwd=self.cwd)
                self.assertEqual(r.triple(), (0, config.build.result_line(values), b""))


class SlowPipeProgressTest(harness.InTemporaryDirectory):
    def test_progress_counts_the_values_read(self):
        # Standard error on a pseudo-terminal; a value every quarter second.
        if harness.termios is None or config.build.runner:
            self.skipTest("needs a pseudo-terminal for standard error, and the host's own executable")
        for args in [[], ["--exact"]]:
            with self.subTest(args=args):
                status, out, terminal = config.build.run_stderr_on_terminal([config.stddev] + args,
                                                                            [b"%d\n" % i for i in range(1, 13)], 3.0)
                self.assertEqual((status, out), (0, config.build.result_line(list(range(1, 13)))))
                counts = [int(part.split(b" values")[0].rsplit(b" ", 1)[-1])
                          for part in terminal.split(b"\r") if b" values" in part]
                self.assertTrue(counts, terminal)
                # Shown a second in, refreshed while the values come: by then
                # the line counts what has come, at most one value behind.
                self.assertGreaterEqual(max(counts), 8, terminal)


if __name__ == "__main__":
    harness.main(timeout=60.0)
