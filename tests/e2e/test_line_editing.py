#!/usr/bin/env python3
"""End-to-end tests of line editing: stddev with standard input, output and
error all on one pseudo-terminal, driven by keystrokes as a person types.

    python3 test_line_editing.py --stddev PATH [unittest options]
"""

import argparse
import os
import select
import subprocess
import sys
import time
import unittest

try:
    import pty  # noqa: F401  (POSIX only)
    import fcntl
    import termios
except ImportError:
    termios = None

STDDEV = None
TIMEOUT = 10.0
UP = "\x1b[A"
LEFT = "\x1b[D"


def take_terminal():
    """In the child: a session of its own with the terminal as its
    controlling terminal, as a shell gives a program it starts."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Session:
    """The program on a fresh pseudo-terminal, with its screen output."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.proc = subprocess.Popen([STDDEV], stdin=slave, stdout=slave, stderr=slave,
                                     preexec_fn=take_terminal, close_fds=True)
        os.close(slave)
        self.screen = b""

    def read_until(self, needle, timeout=TIMEOUT):
        """Collects output up to and including `needle`; the rest stays for the next call."""
        deadline = time.monotonic() + timeout
        while needle not in self.screen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {needle!r}; screen: {self.screen!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"terminal closed before {needle!r}; screen: {self.screen!r}")
                self.screen += chunk
        cut = self.screen.index(needle) + len(needle)
        found, self.screen = self.screen[:cut], self.screen[cut:]
        return found

    def type(self, keys):
        os.write(self.master, keys.encode("utf-8"))

    def finish(self):
        """Waits for the program to end; gives its status and the rest of its output."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b""
                self.screen += chunk
                if not chunk and self.proc.poll() is not None:
                    break
            elif self.proc.poll() is not None:
                break
            if time.monotonic() > deadline:
                self.proc.kill()
                raise AssertionError(f"program did not end; screen: {self.screen!r}")
        os.close(self.master)
        return self.proc.wait(), self.screen


@unittest.skipIf(termios is None, "no pseudo-terminals on this host")
class LineEditingTest(unittest.TestCase):
    def test_typed_recalled_and_edited_lines(self):
        s = Session()
        s.read_until(b"> ")
        s.type("1 3\r")
        self.assertIn(b"1.414214", s.read_until(b"1.414214"))
        s.read_until(b"> ")
        # Up arrow recalls "1 3"; Enter runs it again.
        s.type(UP + "\r")
        self.assertIn(b"1.414214", s.read_until(b"1.414214"))
        s.read_until(b"> ")
        # Recall, move left past the 3, insert a 2: "1 23" -> 1 and 23.
        s.type(UP + LEFT + "2\r")
        s.read_until(b"15.556349")
        s.read_until(b"> ")
        # Ctrl-A goes to the start: "5 " before "7" gives 5 and 7.
        s.type("7\x01" + "5 \r")
        s.read_until(b"1.414214")
        s.read_until(b"> ")
        # Tab is plain whitespace, not completion.
        s.type("1\t3\r")
        s.read_until(b"1.414214")
        s.read_until(b"> ")
        s.type("\x04")  # Ctrl-D at an empty line ends the session
        status, rest = s.finish()
        self.assertEqual(status, 0, rest)

    def test_exit_and_messages(self):
        s = Session()
        s.read_until(b"> ")
        s.type("5\r")
        s.read_until(b"At least 2 numbers are required to calculate the standard deviation.")
        s.read_until(b"> ")
        s.type("1 x 2\r")
        s.read_until(b"> ")
        s.type("  EXIT \r")
        status, rest = s.finish()
        self.assertEqual(status, 0, rest)
        self.assertNotIn(b"0.707107", rest)


def main():
    global STDDEV
    ap = argparse.ArgumentParser(add_help=False)
    ap.add_argument("--stddev", required=True)
    args, rest = ap.parse_known_args()
    STDDEV = os.path.abspath(args.stddev)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
