#!/usr/bin/env python3
"""End-to-end tests of the stddev-testdata executable.

The program runs in a fresh temporary working directory; the files it writes
are checked line by line against Python's own float reading and repr (an
independent implementation of shortest round-trip text), then fed to stddev.

    python3 test_stddev_testdata.py --stddev PATH --testdata PATH
                                    [--runner CMD] [--crlf] [--wine-log FILE]
                                    [unittest options and test names]
"""

import argparse
import math
import os
import re
import stat
import subprocess
import sys
import threading

import harness

STDDEV = None    # path of the stddev executable
TESTDATA = None  # path of the stddev-testdata executable

FILES = [
    ("data.txt", 1000),
    ("data1.txt", 10),
    ("data2.txt", 1000000),
]
DATA_DIR = "standard_deviation_data"
RESULT = re.compile(rb"-?\d+\.\d{6}")  # the whole output but its line end


def named(files):
    """What stddev-testdata writes on standard error for `files` written."""
    return b"".join(("./%s/%s: %d values" % (DATA_DIR, name, count)).encode()
                    + BUILD.line_end for name, count in files)


def run(program, cwd, stdin=subprocess.DEVNULL):
    return BUILD.run_batch([program], cwd=cwd, stdin=stdin)


class TestDataCommandTest(harness.InTemporaryDirectory):
    def path(self, name):
        return os.path.join(self.cwd, DATA_DIR, name)

    def generate(self):
        proc = run(TESTDATA, self.cwd)
        self.assertEqual(proc.status, 0, proc.stderr)
        self.assertEqual(proc.stdout, b"")
        self.assertEqual(proc.stderr, named(FILES))
        contents = []
        for name, count in FILES:
            with open(self.path(name), "rb") as f:
                contents.append(f.read())
        return contents

    def test_files_hold_canonical_values_and_feed_stddev(self):
        contents = self.generate()
        self.assertEqual(sorted(os.listdir(os.path.join(self.cwd, DATA_DIR))),
                         sorted(name for name, _ in FILES))
        for (name, count), data in zip(FILES, contents):
            with self.subTest(file=name):
                self.assertTrue(data.endswith(BUILD.line_end))
                lines = data[:-len(BUILD.line_end)].split(BUILD.line_end)
                self.assertEqual(len(lines), count)
                for line in lines:
                    text = line.decode("ascii")
                    value = float(text)
                    if not (repr(value) == text and math.isfinite(value)
                            and -1000.0 <= value <= 1000.0):
                        self.fail("bad line %r" % text)
                with open(self.path(name), "rb") as f:
                    proc = run(STDDEV, self.cwd, stdin=f)
                self.assertEqual(proc.status, 0, proc.stderr)
                self.assertEqual(proc.stderr, b"")
                self.assertTrue(proc.stdout.endswith(BUILD.line_end), proc.stdout)
                self.assertTrue(
                    RESULT.fullmatch(proc.stdout[:-len(BUILD.line_end)]),
                    proc.stdout)

    def test_standard_input_closed(self):
        # stddev-testdata <&-: a file it makes may then be descriptor 0.
        proc = BUILD.run_batch([TESTDATA], cwd=self.cwd, preexec_fn=lambda: os.close(0))
        self.assertEqual(proc.triple(), (0, b"", named(FILES)))
        self.assertEqual(sorted(os.listdir(os.path.join(self.cwd, DATA_DIR))),
                         sorted(name for name, _ in FILES))

    def test_second_run_replaces_every_file(self):
        first = self.generate()
        second = self.generate()
        for (name, _), a, b in zip(FILES, first, second):
            with self.subTest(file=name):
                self.assertNotEqual(a, b)

    def test_files_written_are_named_when_a_later_one_fails(self):
        # A directory in place of data2.txt: no system opens it for writing.
        os.makedirs(self.path("data2.txt"))
        proc = run(TESTDATA, self.cwd)
        self.assertEqual(proc.status, 1)
        self.assertEqual(proc.stdout, b"")
        failure = ("stddev-testdata: cannot open ./%s/data2.txt: " % DATA_DIR).encode()
        self.assertTrue(proc.stderr.startswith(named(FILES[:2]) + failure),
                        proc.stderr)
        self.assertTrue(proc.stderr.endswith(BUILD.line_end), proc.stderr)
        self.assertEqual(proc.stderr.count(b"\n"), 3, proc.stderr)

    def test_directory_that_cannot_be_made(self):
        # A regular file where the directory should be: permissions would
        # not stop a test running as root.
        with open(os.path.join(self.cwd, DATA_DIR), "wb"):
            pass
        proc = run(TESTDATA, self.cwd)
        self.assertEqual(proc.triple(), (1, b"", BUILD.nl(
            "stddev-testdata: cannot create ./%s: Not a directory\n" % DATA_DIR)))
        self.assertEqual(os.listdir(self.cwd), [DATA_DIR])


class LosesNothingTest(harness.InTemporaryDirectory):
    """Each file replaces the earlier one only once it is whole."""

    EARLIER = b"earlier content\n"

    def setUp(self):
        super().setUp()
        self.dir = os.path.join(self.cwd, DATA_DIR)

    def path(self, name):
        return os.path.join(self.dir, name)

    def lines(self, name):
        with open(self.path(name), "rb") as f:
            return f.read().count(b"\n")

    def earlier_files(self):
        for name, _ in FILES:
            with open(self.path(name), "wb") as f:
                f.write(self.EARLIER)

    def test_a_full_file_system_keeps_the_earlier_file(self):
        # 2 MiB: room for data.txt and data1.txt, not for data2.txt (18 MB).
        if not hasattr(os, "geteuid") or os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        os.mkdir(self.dir)
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", self.dir],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if mount.returncode != 0:
            self.skipTest("cannot mount a tmpfs: %s" % mount.stdout.decode(errors="replace").strip())
        try:
            self.earlier_files()
            proc = run(TESTDATA, self.cwd)
            # The reason in the system's words: Windows has its own.
            failure = named(FILES[:2]) + b"stddev-testdata: cannot write ./%s/data2.txt: " % DATA_DIR.encode()
            self.assertEqual((proc.status, proc.stdout), (1, b""))
            self.assertTrue(proc.stderr.startswith(failure), proc.stderr)
            self.assertEqual(proc.stderr.count(b"\n"), 3, proc.stderr)
            if not BUILD.runner:
                self.assertTrue(proc.stderr.endswith(b": No space left on device\n"), proc.stderr)
            self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))
            self.assertEqual((self.lines("data.txt"), self.lines("data1.txt")), (1000, 10))
            with open(self.path("data2.txt"), "rb") as f:
                self.assertEqual(f.read(), self.EARLIER)
        finally:
            subprocess.run(["umount", self.dir], check=True)

    def test_a_fifo_is_written_in_place(self):
        if BUILD.runner or not hasattr(os, "mkfifo"):
            self.skipTest("needs FIFOs the program sees as such")
        os.mkdir(self.dir)
        os.mkfifo(self.path("data1.txt"))
        got = []
        reader = threading.Thread(target=lambda: got.append(open(self.path("data1.txt"), "rb").read()),
                                  daemon=True)
        reader.start()
        proc = run(TESTDATA, self.cwd)
        reader.join(BUILD.timeout)
        self.assertEqual(proc.triple(), (0, b"", named(FILES)))
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("data1.txt")).st_mode))
        self.assertEqual(len(got), 1)
        self.assertEqual(got[0].count(b"\n"), 10)

    def test_links_and_permissions_are_kept(self):
        if BUILD.runner or os.name != "posix":
            self.skipTest("needs POSIX links and permissions")
        os.mkdir(self.dir)
        self.earlier_files()
        os.chmod(self.path("data.txt"), 0o640)
        elsewhere = os.path.join(self.cwd, "elsewhere.txt")
        os.rename(self.path("data1.txt"), elsewhere)
        os.symlink("../elsewhere.txt", self.path("data1.txt"))
        os.remove(self.path("data2.txt"))
        old_mask = os.umask(0o027)
        try:
            proc = run(TESTDATA, self.cwd)
        finally:
            os.umask(old_mask)
        self.assertEqual(proc.triple(), (0, b"", named(FILES)))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("data.txt")).st_mode), 0o640)
        self.assertEqual(os.readlink(self.path("data1.txt")), "../elsewhere.txt")
        with open(elsewhere, "rb") as f:
            self.assertEqual(f.read().count(b"\n"), 10)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("data2.txt")).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))


def main(argv):
    global STDDEV, TESTDATA, BUILD
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--stddev", required=True,
                        help="path of the stddev executable")
    parser.add_argument("--testdata", required=True,
                        help="path of the stddev-testdata executable")
    harness.add_build_options(parser, crlf_help='output and data lines end with "\\r\\n"')
    args, rest = parser.parse_known_args(argv[1:])
    STDDEV = os.path.abspath(args.stddev)
    TESTDATA = os.path.abspath(args.testdata)
    BUILD = harness.Build.from_args(args, timeout=30.0)
    return harness.run_tests(argv[0], rest, (STDDEV, TESTDATA))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
