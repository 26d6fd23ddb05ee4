#!/usr/bin/env python3
"""End-to-end tests of the stddev executable.

The program runs as a child process with standard input on a pipe, on a
regular file or on a pseudo-terminal; its standard output, standard error and
exit status are compared byte for byte with what an independent model of the
computation (plain Python doubles, "%.6f") predicts.

    python3 test_stddev.py --stddev PATH [--runner CMD] [--crlf] [--wine-log FILE]
                           [--no-pty]
                           [--console] [unittest options and test names]
"""

import errno
import math
import os
import random
import re
import signal
import subprocess
import sys
import unittest

import harness
from harness import PROMPT, config, nl
from harness import termios  # None where there are no pseudo-terminals

TOO_FEW = harness.TOO_FEW
OUT_OF_RANGE = harness.OUT_OF_RANGE + "\n"
# The accuracy note that follows the overflow of 1e200 0.
OVERFLOW_NOTE = harness.accuracy_note([1e200, 0.0]) + "\n"
WRITE_ERROR = b"stddev: write error: "

Overflow = harness.Overflow
to_float = harness.to_float
result_text = harness.result_text


def line_of(values):
    return result_text(values) + "\n"


class ProgramTest(unittest.TestCase):
    maxDiff = None

    def batch(self, data, **kwargs):
        return config.build.run_batch([config.stddev], data, **kwargs)

    def terminal(self, data, **kwargs):
        # Under Wine a console session can still lose its input at start-up
        # (a fault of the emulator, seen on first runs of a new prefix): a
        # console run that times out gets one more try. Everything else
        # must pass the first time.
        tries = 2 if config.console else 1
        for attempt in range(1, tries + 1):
            try:
                return config.build.run_terminal([config.stddev], data, console=config.console, **kwargs)
            except harness.TimedOut as e:
                if attempt == tries:
                    raise
                print("%s: console session timed out, one more try: %s"
                      % (self.id(), e), file=sys.stderr)


# ---------------------------------------------------------------------------
# Batch mode.

BOTH = ("pipe", "file")


class BatchTest(ProgramTest):

    def check_values(self, data, values, vias=BOTH):
        expected = config.build.batch_expectation(values)
        for via in vias:
            with self.subTest(input=data, via=via):
                self.assertEqual(self.batch(data, via=via).triple(), expected)

    def test_known_results(self):
        # Fixed texts, so that the oracle itself is pinned down as well.
        cases = [
            ("1 3", "1.414214"),
            ("1 2", "0.707107"),
            ("1000000004 1000000007 1000000013 1000000016", "5.477226"),
            ("5 5", "0.000000"),
            # Just below a midpoint between two doubles: rounds down.
            ("0 8075780279211969085e2", "571043899880337309696.000000"),
            ("1 inf", "nan"),
            ("1e999 1", "nan"),
            ("", TOO_FEW),
            ("exit", TOO_FEW),
        ]
        for data, text in cases:
            values = [to_float(t) for t in data.split() if t != "exit"]
            self.assertEqual(result_text(values), text)
            for via in BOTH:
                with self.subTest(input=data, via=via):
                    self.assertEqual(self.batch(data, via=via).triple(),
                                     (0, nl(text + "\n"), config.build.note_lines(values)))

    def test_results(self):
        cases = [
            ("7", [7.0]),
            ("1 x 2", [1.0, 2.0]),
            ("exit 1 3 exit", [1.0, 3.0]),
            ("0.1 0.2 0.3 0.4", [0.1, 0.2, 0.3, 0.4]),
            ("-5 -5", [-5.0, -5.0]),
            ("nan 1", [math.nan, 1.0]),
            # A NaN with its sign bit set still prints without a sign.
            ("-nan 1", [-math.nan, 1.0]),
            ("1 -inf", [1.0, -math.inf]),
            ("-inf -inf", [-math.inf, -math.inf]),
            ("inf inf", [math.inf, math.inf]),
            # Each square fits, their sum does not.
            ("1.3e154 -1.3e154", [1.3e154, -1.3e154]),
            # Total overflows to an infinite mean, every deviation is -inf.
            ("1e308 1e308", [1e308, 1e308]),
            # Large results print every integer digit.
            ("0 1e20", [0.0, 1e20]),
            ("-1e150 1e150", [-1e150, 1e150]),
            # Exact halves of the sixth decimal round to even: 1/128, 3/128.
            ("-0.0078125 0 0.0078125", [-0.0078125, 0.0, 0.0078125]),
            ("-0.0234375 0 0.0234375", [-0.0234375, 0.0, 0.0234375]),
            # Decimal-looking halves are not halves in binary.
            ("-0.0000005 0 0.0000005", [-5e-7, 0.0, 5e-7]),
            ("-1.0000005 0 1.0000005", [-1.0000005, 0.0, 1.0000005]),
            ("-2.5e-6 0 2.5e-6", [-2.5e-6, 0.0, 2.5e-6]),
            ("1e-300 2e-300", [1e-300, 2e-300]),
        ]
        for data, values in cases:
            self.check_values(data, values)

    def test_overflow_of_a_square(self):
        cases = [
            ("1e200 0", [1e200, 0.0]),
            ("0 -1e200", [0.0, -1e200]),
            ("1 2 3 1e300", [1.0, 2.0, 3.0, 1e300]),
        ]
        for data, values in cases:
            self.assertRaises(Overflow, result_text, values)
            self.check_values(data, values)
        # The same magnitudes without a large deviation are fine.
        self.check_values("1e200 1e200", [1e200, 1e200])

    def test_lines_are_pooled(self):
        cases = [
            ("1\n3\n", [1, 3]),
            ("1\n3", [1, 3]),
            ("\n\n1\n\n\n3\n\n", [1, 3]),
            ("1\r\n3\r\n", [1, 3]),
            ("1\r3\r", [1, 3]),
            ("1\r\n\r\n2\r\r3\n\n4\r\n", [1, 2, 3, 4]),
            ("  1  \n\t3\t\n", [1, 3]),
            ("1 a\nb 3\nexit\n", [1, 3]),
            ("1 2\n3 4\n5 6\n", [1, 2, 3, 4, 5, 6]),
        ]
        for data, values in cases:
            self.check_values(data, [float(v) for v in values])

    def test_unicode_whitespace_separates(self):
        separators = [
            "\t", "\v", "\f", "\x1c", "\x1d", "\x1e", "\x1f",
            "\u0085", "\u00a0", "\u1680", "\u2000", "\u2007", "\u200a",
            "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
        ]
        for sep in separators:
            self.check_values("1" + sep + "3", [1.0, 3.0], vias=("pipe",))
        # Format characters are not whitespace: one token, not a number.
        for joiner in ["\u200b", "\u2060", "\ufeff"]:
            self.check_values("1" + joiner + "3", [], vias=("pipe",))
            self.check_values("1 5" + joiner + " 3", [1.0, 3.0],
                              vias=("pipe",))

    def test_byte_order_mark(self):
        cases = [
            ("\ufeff1 3", [1.0, 3.0]),
            ("\ufeff\n1\n3\n", [1.0, 3.0]),
            # Only the very first one is a byte order mark.
            ("\ufeff\ufeff1 3 5", [3.0, 5.0]),
            ("1 \ufeff3 5", [1.0, 5.0]),
            ("1 3\ufeff 5", [1.0, 5.0]),
            (" \ufeff1 3 5", [3.0, 5.0]),
        ]
        for data, values in cases:
            self.check_values(data, values)

    def test_invalid_utf8_spoils_only_its_token(self):
        cases = [
            (b"1 \xe2\x80 2 3", [1.0, 2.0, 3.0]),
            (b"1\xff 2 3", [2.0, 3.0]),
            (b"1 \xff2 3", [1.0, 3.0]),
            (b"1 \xe2\x80\n2 3", [1.0, 2.0, 3.0]),
            (b"1 \xe2\x802 3 5", [1.0, 3.0, 5.0]),
            (b"1 \xc0\xaf 2 3", [1.0, 2.0, 3.0]),      # overlong "/"
            (b"1 \xed\xa0\x80 2 3", [1.0, 2.0, 3.0]),  # surrogate
            (b"1 \xf0\x9f 2 3", [1.0, 2.0, 3.0]),      # truncated 4-byte
            (b"\x80 1 3", [1.0, 3.0]),
            (b"1 3 \xe2", [1.0, 3.0]),
        ]
        for data, values in cases:
            self.check_values(data, values)

    def test_digits_of_other_scripts(self):
        cases = [
            ("\u0661 \u0663", [1.0, 3.0]),          # Arabic-Indic
            ("\uff11 \uff13", [1.0, 3.0]),          # fullwidth
            ("\u0967\u0966 \u0968\u0966", [10.0, 20.0]),  # Devanagari
            ("\uff11\uff10\uff10 1", [100.0, 1.0]),
        ]
        for data, values in cases:
            self.check_values(data, values)

    def test_grammar(self):
        # Each token sits between 0 and 10: the result tells whether it was
        # read as a number, and if so, as which one.
        numbers = [
            "1_000", ".5", "5.", "+7", "-7", "2E3", "2e+3", "2e-3", "2E03",
            "INF", "inf", "-Infinity", "+infinity", "iNfInItY", "NaN", "nan",
            "-nan", "+NAN", "0", "-0", "007", "00.0500", "+.5", "-5.",
            "5.e1", ".5e1", "1_0.2_5e1_0", "1_2_3", "9_9.9_9",
            "1e999", "-1e999", "1e-999",
            # The smallest subnormal and the largest decimal that reads as
            # zero; six decimals cannot tell them apart, so this only checks
            # that both are numbers.
            "2.4703282292062328e-324", "2.4703282292062327e-324",
            "1.7976931348623157e308", "1.7976931348623159e308",
            "\u0661\u0660", "1\u0660", "\u0661.\u0665", "\uff15e\uff11",
            "\u0661_\u0660",
        ]
        not_numbers = [
            "0x10", "0X1p3", "0b101", "1,5", "1,000", "1d", "1f", "5%",
            "$5", "1/2", "nan(1)", "nan()", "nan1", "+-1", "-+1", "--1",
            "++1", "e5", "E5", "1e", "1e+", "1e-", "1E+-1", ".", "+", "-",
            "+.", ".e1", "_1", "1_", "1__0", "1_.5", "1._5", "1_e5",
            "1e_5", "1e5_", "_", "1.5.2", "1..5", "1e5.5", "1e5e5",
            "in", "infinit", "infinityy", "infs", "nana", "i_nf", "-inf_",
            "\uff0b1", "\u0661\u066b\u0665", "\u2212" + "1", "1\u00b2",
            "\u00bd", "\u2460", "one", "exit",
        ]
        for token in numbers:
            self.check_values("0 " + token + " 10",
                              [0.0, to_float(token), 10.0], vias=("pipe",))
        for token in not_numbers:
            self.check_values("0 " + token + " 10", [0.0, 10.0],
                              vias=("pipe",))

    def test_long_input(self):
        rng = random.Random(20240611)
        values = [rng.uniform(-1000.0, 1000.0) for _ in range(200000)]
        data = "\n".join(repr(v) for v in values) + "\n"
        self.check_values(data, values)
        # The same values six to a line, blank-separated.
        rows = [" ".join(repr(v) for v in values[i:i + 6])
                for i in range(0, len(values), 6)]
        self.check_values("\r\n".join(rows), values, vias=("pipe",))

    def test_long_tokens(self):
        cases = [
            ("1" * 1000000 + " 1 2", [math.inf, 1.0, 2.0]),
            ("0" * 1000000 + "3 1", [3.0, 1.0]),
            ("1." + "0" * 1000000 + " 3", [1.0, 3.0]),
            ("0." + "0" * 1000000 + "1 1 2", [0.0, 1.0, 2.0]),
            ("1" + "x" * 1000000 + " 1 3", [1.0, 3.0]),
        ]
        for data, values in cases:
            with self.subTest(token_start=data[:8]):
                self.check_values(data, values, vias=("pipe",))

    def test_locale_changes_nothing(self):
        env = dict(os.environ, LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8",
                   LC_NUMERIC="de_DE.UTF-8")
        cases = [
            ("1.5 2.5", [1.5, 2.5]),
            ("1,5 2,5 3", [3.0]),
            ("0 10000000", [0.0, 1e7]),
        ]
        for data, values in cases:
            with self.subTest(input=data):
                self.assertEqual(self.batch(data, env=env).triple(),
                                 config.build.batch_expectation(values))


class WriteErrorTest(ProgramTest):

    def check_write_error(self, run, reason):
        self.assertEqual(run.status, 1, run.stderr)
        self.assertTrue(run.stderr.startswith(WRITE_ERROR), run.stderr)
        self.assertTrue(run.stderr.endswith(nl(b"\n")), run.stderr)
        self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)
        if reason is not None and not config.build.runner:
            self.assertEqual(run.stderr,
                             nl(WRITE_ERROR + reason.encode() + b"\n"))

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_full_device(self):
        for data in ["1 3", ""]:
            with self.subTest(input=data):
                with open("/dev/full", "wb") as full:
                    run = self.batch(data, stdout=full)
                self.check_write_error(run, os.strerror(errno.ENOSPC))

    @unittest.skipIf(os.name != "posix", "needs fork/exec")
    def test_closed_output(self):
        for data in ["1 3", ""]:
            with self.subTest(input=data):
                run = self.batch(data, stdout=None,
                                 preexec_fn=lambda: os.close(1))
                self.check_write_error(run, None)

    def test_closed_pipe(self):
        # Nothing is written before the end of input, so the reading end is
        # closed by the time the program writes. POSIX may end it by SIGPIPE
        # instead; Windows has no such signal.
        for data in ["1 3", ""]:
            with self.subTest(input=data):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    run = self.batch(data, stdout=write_end)
                finally:
                    os.close(write_end)
                if os.name != "posix" or run.status != -signal.SIGPIPE:
                    self.check_write_error(run, os.strerror(errno.EPIPE))


# ---------------------------------------------------------------------------
# Interactive mode.


@unittest.skipIf(termios is None, "no pseudo-terminals on this host")
class InteractiveTest(ProgramTest):

    def setUp(self):
        if config.no_pty:
            self.skipTest("--no-pty")

    def test_prompts_on_standard_output(self):
        r13 = line_of([1.0, 3.0])
        few = TOO_FEW + "\n"
        cases = [
            ("1 3\n1 x 2\nexit\n", "> 1.414214\n> > ", ""),
            ("\n5\n   \nexit\n", PROMPT + few + PROMPT + few + PROMPT + few
             + PROMPT, ""),
            # Lines are not pooled.
            ("1\n3\nexit\n", PROMPT + few + PROMPT + few + PROMPT, ""),
            # Anything after "exit" is never read.
            ("exit\n1 3\n", PROMPT, ""),
            ("  EXIT \n1 3\n", PROMPT, ""),
            ("\tExit\n1 3\n", PROMPT, ""),
            ("\u3000eXiT\u00a0\n1 3\n", PROMPT, ""),
            ("exit now\n1 2\nexit\n",
             PROMPT + PROMPT + line_of([1.0, 2.0]) + PROMPT, ""),
            ("1 2 x\n1 x\nexit\n", PROMPT * 3, ""),
            ("1_000 .5 +7 2E3\nINF 1\n\u0661 \u0663\nexit\n",
             PROMPT + line_of([1000.0, 0.5, 7.0, 2000.0])
             + PROMPT + "nan\n" + PROMPT + r13 + PROMPT, ""),
            ("1\u30003\r\nexit\r\n", PROMPT + r13 + PROMPT, ""),
            (b"1 \xe2\x80\n1 3\nexit\n", PROMPT + PROMPT + r13 + PROMPT, ""),
            # An overflow is reported and the session goes on.
            ("1e200 0\n1 3\nexit\n", PROMPT + PROMPT + r13 + PROMPT,
             OUT_OF_RANGE + OVERFLOW_NOTE),
            # End of input at the prompt ends the session too.
            ("\x04", PROMPT + "\n", ""),
            ("1 3\n\x04", PROMPT + r13 + PROMPT + "\n", ""),
        ]
        for data, stdout, stderr in cases:
            with self.subTest(input=data):
                run = self.terminal(data)
                self.assertEqual(run.triple(), (0, nl(stdout), nl(stderr)))

    def test_prompts_on_standard_error_when_output_is_the_terminal(self):
        r13 = line_of([1.0, 3.0])
        few = TOO_FEW + "\n"
        cases = [
            ("1 3\n1 x 2\nexit\n", r13, PROMPT * 3),
            ("\n5\nexit\n", few + few, PROMPT * 3),
            ("exit\n1 3\n", "", PROMPT),
            ("1e200 0\n1 3\nexit\n", r13,
             PROMPT + OUT_OF_RANGE + OVERFLOW_NOTE + PROMPT + PROMPT),
            ("\x04", "", PROMPT + "\n"),
            ("1 2\n\x04", line_of([1.0, 2.0]), PROMPT + PROMPT + "\n"),
        ]
        for data, terminal, stderr in cases:
            with self.subTest(input=data):
                run = self.terminal(data, stdout_on_terminal=True)
                self.assertEqual(
                    (run.status, run.terminal, run.stderr),
                    (0, nl(terminal), nl(stderr)))


# The same session at a Windows console, as Wine gives one when standard input
# is a pseudo-terminal. Its line editor ends a line at CR (Enter) and keeps
# Ctrl-Z for itself, so end of input cannot be typed there: every session
# ends with "exit". What goes to the terminal carries the console's own echo
# and escape sequences, so only its lines of text are compared.

@unittest.skipIf(termios is None, "no pseudo-terminals on this host")
class ConsoleTest(ProgramTest):

    def setUp(self):
        if not config.console:
            self.skipTest("needs --console")

    def test_session(self):
        r13 = line_of([1.0, 3.0])
        few = TOO_FEW + "\n"
        cases = [
            ("1 3\r1 x 2\rexit\r", PROMPT + r13 + PROMPT * 2, ""),
            ("\r5\rexit\r", (PROMPT + few) * 2 + PROMPT, ""),
            ("  EXIT \r1 3\r", PROMPT, ""),
            ("1e200 0\r1 3\rexit\r", PROMPT * 2 + r13 + PROMPT,
             OUT_OF_RANGE + OVERFLOW_NOTE),
            # Typed as UTF-16 and handed on as UTF-8: digits of other
            # scripts, Unicode blanks, digits beyond U+FFFF (surrogate
            # pairs), and such a pair split between two reads of the
            # console, which the program asks 4096 units at a time. (The
            # leading two-byte digit keeps the pair's UTF-8 off a 4096-byte
            # boundary of the terminal: Wine's console garbles a character
            # split there, whatever the program.)
            ("\u0661 \u0663\rexit\r", PROMPT + r13 + PROMPT, ""),
            ("1\u30003\rexit\r", PROMPT + r13 + PROMPT, ""),
            ("\U0001D7D9 \U0001D7DB\rexit\r", PROMPT + r13 + PROMPT, ""),
            ("\u0660" + "0" * 4094 + "\U0001D7D9 3\rexit\r",
             PROMPT + r13 + PROMPT, ""),
            ("1 \U0001D7D9x\r1 3\rexit\r", PROMPT * 2 + r13 + PROMPT, ""),
        ]
        for data, stdout, stderr in cases:
            with self.subTest(input=data[:40]):
                run = self.terminal(data)
                self.assertEqual(run.triple(), (0, nl(stdout), nl(stderr)))

    def test_nul_device_is_not_a_console(self):
        # _isatty is true for NUL: only the console API tells them apart.
        # Wine's Z: drive is the Unix root.
        path = "Z:" + config.stddev.replace("/", "\\")
        run = config.build.run_batch(["cmd", "/c", path + " < NUL"],
                                     stdin=subprocess.DEVNULL)
        self.assertEqual(run.triple(), (0, nl(TOO_FEW + "\n"), b""))

    def test_output_on_the_console(self):
        run = self.terminal("1 3\r\u0661 2\rexit\r", stdout_on_terminal=True)
        self.assertEqual((run.status, run.stderr), (0, nl(PROMPT * 3)))
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", run.terminal)
        lines = [l for l in text.replace(b"\r", b"").split(b"\n") if l]
        self.assertEqual(lines, [b"1 3", b"1.414214", "\u0661 2".encode(),
                                 b"0.707107", b"exit"])


# ---------------------------------------------------------------------------


if __name__ == "__main__":
    harness.main()
