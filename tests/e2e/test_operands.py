#!/usr/bin/env python3
"""End-to-end tests of FILE operands as they fail: each checked before any
is read, a FIFO left unopened until its turn, a file that shrinks while it
is read, and the names in the messages, quoted as GNU cat quotes them (on
Windows as cmd quotes them).

    python3 test_operands.py --stddev PATH [--runner CMD] [--crlf] [--wine-log FILE]
                             [unittest options and test names]
"""

import os
import signal
import socket
import subprocess
import threading
import time
import unittest

import harness
from harness import config, nl, write_file, write_until_taken

SHRANK = b"file shrank while it was read"
def cat_quoted(name):
    """`name` as GNU cat shows it in its message for a missing file, in a
    UTF-8 locale; None when there is no such cat here."""
    try:
        proc = subprocess.run(["cat", "--", name], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
    except OSError:
        return None
    prefix, suffix = b"cat: ", b": No such file or directory\n"
    if not (proc.stderr.startswith(prefix) and proc.stderr.endswith(suffix)):
        return None
    return proc.stderr[len(prefix):-len(suffix)]


class Case(harness.InTemporaryDirectory):
    def run_stddev(self, args, **kw):
        kw.setdefault("stdin", subprocess.DEVNULL)
        return config.build.run_batch([config.stddev] + args, cwd=self.cwd, **kw)

    def assertFails(self, run, message):
        """Status 1, nothing on standard output, `message` the one line."""
        self.assertEqual(run.triple(), (1, b"", nl(b"stddev: " + harness.enc(message) + b"\n")))

    def fifo(self, name="fifo"):
        if not hasattr(os, "mkfifo") or config.build.runner:
            self.skipTest("needs FIFOs the program sees as such")
        path = self.path(name)
        os.mkfifo(path)
        return path


class CheckedBeforeReadingTest(Case):
    def test_every_operand_is_checked_before_any_is_read(self):
        # A FIFO with no writer first: reading it would wait for ever, so
        # only a check made before reading ends these runs.
        fifo = self.fifo()
        missing = self.path("missing")
        sock = socket.socket(socket.AF_UNIX)
        self.addCleanup(sock.close)
        sock.bind(self.path("socket"))
        cases = [
            ([fifo, missing], "cannot open %s: No such file or directory" % missing),
            ([fifo, self.cwd], "cannot open %s: Is a directory" % self.cwd),
            ([fifo, self.path("socket")], "cannot open %s: No such device or address" % self.path("socket")),
            ([fifo, self.path("missing/x")], "cannot open %s: No such file or directory" % self.path("missing/x")),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFails(self.run_stddev(args), message)
        # Standard input that is a directory, among the FILEs or alone.
        directory = os.open(self.cwd, os.O_RDONLY)
        self.addCleanup(os.close, directory)
        for args in ([fifo, "-"], []):
            with self.subTest(args=args):
                self.assertFails(self.run_stddev(args, stdin=directory),
                                 "cannot read standard input: Is a directory")

    def test_unreadable_operand(self):
        # Examined, but refused when opened. Root reads whatever the
        # permissions say, so runs as nobody.
        fifo = self.fifo()
        locked = write_file(self.path("locked"), b"1 3\n")
        os.chmod(locked, 0)
        os.chmod(self.cwd, 0o755)
        as_nobody = None
        if os.geteuid() == 0:
            def as_nobody():
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
        try:
            run = self.run_stddev([fifo, locked], preexec_fn=as_nobody)
        except PermissionError:
            self.skipTest("nobody may not run the program under test")
        self.assertFails(run, "cannot open %s: Permission denied" % locked)

    def test_a_fifo_is_opened_when_its_turn_comes(self):
        # The FIFO after standard input: until standard input ends, its
        # writer must still wait to be let in. An early check that opened
        # it would let the writer through, and break its pipe on closing.
        fifo = self.fifo()
        opened = threading.Event()
        failure = []

        def writer():
            try:
                with open(fifo, "wb") as f:
                    opened.set()
                    f.write(b"5 6\n")
            except OSError as e:
                failure.append(e)

        thread = threading.Thread(target=writer, daemon=True)
        thread.start()
        proc = subprocess.Popen([config.stddev, "-", fifo], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            # Once the program has taken that in, its checks are behind it.
            write_until_taken(proc.stdin, b"1 3\n", config.build.timeout)
            self.assertFalse(opened.is_set(), "the FIFO was opened before its turn")
            out, err = proc.communicate(timeout=config.build.timeout)  # ends standard input
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        thread.join(config.build.timeout)
        self.assertEqual(failure, [])
        self.assertEqual((proc.returncode, out, err), (0, config.build.result_line([1, 3, 5, 6]), b""))


class ShrinkingFileTest(Case):
    """A file truncated while the program reads it: stopped part way
    through, the file cut, and the program let go on."""

    SIZE = 64 << 20

    def setUp(self):
        super().setUp()
        if config.build.runner or not os.path.isdir("/proc/self/fdinfo"):
            self.skipTest("needs /proc to stop the program part way through a file")
        self.name = self.path("the data")

    def position(self, pid):
        """The program's offset in the file, when it has the file open and
        not mapped."""
        fds = "/proc/%d/fd" % pid
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)) == self.name:
                    with open("/proc/%d/fdinfo/%s" % (pid, fd)) as info:
                        return int(info.readline().split()[1])
            except OSError:
                pass
        return None

    def mapped(self, pid):
        with open("/proc/%d/maps" % pid) as maps:
            return any(line.rstrip("\n").endswith(" " + self.name) for line in maps)

    def change_while_read(self, args, stdin, ready, change):
        """Runs the program, stops it once ready(pid) gives a value,
        change(that value) then, and lets it go on."""
        proc = subprocess.Popen([config.stddev] + args, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + config.build.timeout
            while True:
                if proc.poll() is not None:
                    self.fail("the program ended before it could be stopped: %r" % (proc.communicate(),))
                if time.monotonic() > deadline:
                    self.fail("the program never reached the file")
                at = ready(proc.pid)
                if at is not None:
                    os.kill(proc.pid, signal.SIGSTOP)
                    at = ready(proc.pid)
                    break
                time.sleep(0.001)
            change(at)
            os.kill(proc.pid, signal.SIGCONT)
            out, err = proc.communicate(timeout=config.build.timeout)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return harness.Run(proc.returncode, out, err)

    def read_part_way(self, pid):
        at = self.position(pid)
        return at if at is not None and 0 < at < self.SIZE // 2 else None

    def fresh_file(self):
        write_file(self.name, b"1 3\n" * (self.SIZE // 4))

    def test_a_file_operand(self):
        # Cut behind the offset reached, and ahead of it; FILE or "-".
        behind = lambda at: os.truncate(self.name, at // 2)
        ahead = lambda at: os.truncate(self.name, at + (self.SIZE - at) // 2)
        for operand, cut in [("FILE", behind), ("FILE", ahead), ("-", behind)]:
            with self.subTest(operand=operand, cut="behind" if cut is behind else "ahead"):
                self.fresh_file()
                with open(self.name, "rb") as f:
                    if operand == "FILE":
                        run = self.change_while_read([self.name], subprocess.DEVNULL, self.read_part_way, cut)
                    else:
                        run = self.change_while_read(["-"], f, self.read_part_way, cut)
                shown = b"standard input" if operand == "-" else b"'%s'" % self.name.encode()
                self.assertEqual(run.triple(), (1, b"", b"stddev: cannot read %s: %s\n" % (shown, SHRANK)))

    def test_mapped_standard_input(self):
        # Cut to half, or by a few bytes, which leaves the last page mapped
        # and reading as zeros; the values kept or summed exactly.
        for size, args in [(self.SIZE // 2, []), (self.SIZE - 3, []), (self.SIZE - 3, ["--exact"])]:
            with self.subTest(size=size, args=args):
                self.fresh_file()
                with open(self.name, "rb") as f:
                    run = self.change_while_read(args, f, lambda pid: True if self.mapped(pid) else None,
                                                 lambda _: os.truncate(self.name, size))
                self.assertEqual(run.triple(), (1, b"", b"stddev: cannot read standard input: %s\n" % SHRANK))

    def test_a_file_that_grows_is_read_to_its_end(self):
        def append(_):
            with open(self.name, "ab") as f:
                f.write(b"x\n")

        self.fresh_file()
        run = self.change_while_read([self.name], subprocess.DEVNULL, self.read_part_way, append)
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assertEqual(run.stdout, b"1.000000\n")

    def test_a_size_that_promises_more(self):
        # Files of /sys give a size of a page and hold less: no shrinking.
        name = "/sys/kernel/mm/transparent_hugepage/khugepaged/pages_to_scan"
        if not os.path.exists(name) or os.stat(name).st_size <= len(open(name, "rb").read()):
            self.skipTest("needs a file of /sys whose size is larger than its content")
        run = self.run_stddev([name, name])
        self.assertEqual((run.status, run.stdout, run.stderr), (0, b"0.000000\n", b""))


class NamesInMessagesTest(Case):
    NAMES = [
        "", "a b", "it's", "it's $x", "a:b", "#a", "a#b", "\x1b[31mred", "a\nb", "tab\there", "\x7f",
        "\u00e9t\u00e9", "dollar$", "a\\b", "\u0085", "'\n", "~",
    ]

    # Each of NAMES as cmd quotes it, on Windows.
    BY_CMD = [
        '""', '"a b"', '"it\'s"', '"it\'s $x"', '"a:b"', "#a", "a#b", '"\\x1B[31mred"', '"a\\x0Ab"',
        '"tab\\x09here"', '"\\x7F"', "\u00e9t\u00e9", "dollar$", "a\\b", '"\\xC2\\x85"', '"\'\\x0A"', '"~"',
    ]

    def test_missing_files_named_as_cat_names_them(self):
        for name, by_cmd in zip(self.NAMES, self.BY_CMD, strict=True):
            with self.subTest(name=name):
                expected = by_cmd.encode() if config.windows else cat_quoted(name)
                if expected is None:
                    self.skipTest("needs GNU cat")
                run = self.run_stddev([name])
                self.assertEqual((run.status, run.stdout), (1, b""))
                # The reason is the system's own, under Wine too.
                prefix = b"stddev: cannot open " + expected + b": "
                self.assertTrue(run.stderr.startswith(prefix), (prefix, run.stderr))
                self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)

    def test_bytes_that_are_no_utf8(self):
        if config.build.runner or os.name != "posix":
            self.skipTest("names are bytes only on POSIX systems")
        for name in (b"\xff", b"a\xe2\x82b", b"\xc0\x80"):
            with self.subTest(name=name):
                expected = cat_quoted(name)
                if expected is None:
                    self.skipTest("needs GNU cat")
                self.assertFails(self.run_stddev([name]),
                                 b"cannot open " + expected + b": No such file or directory")

    def test_temporary_directory_named(self):
        if config.build.runner:
            self.skipTest("the runner may not pass TMPDIR on as the temporary directory")
        tmpdir = self.path("no such dir")
        data = write_file(self.path("data"), b"1 3\n")
        run = self.run_stddev(["--max-memory", "0", data], env=dict(os.environ, TMPDIR=tmpdir))
        self.assertEqual((run.status, run.stdout), (1, b""))
        self.assertTrue(run.stderr.startswith(b"stddev: cannot write a temporary file in '%s': " % tmpdir.encode()),
                        run.stderr)


if __name__ == "__main__":
    harness.main(timeout=30.0)
