#!/usr/bin/env python3
"""End-to-end tests of the stddev-testdata executable.

The program runs in a fresh temporary working directory; the files it writes
are checked line by line against Python's own float reading and repr (an
independent implementation of shortest round-trip text), then fed to stddev.

    python3 test_stddev_testdata.py --stddev PATH --testdata PATH
                                    [--system-stand-in PATH]
                                    [--runner CMD] [--crlf] [--wine-log FILE]
                                    [unittest options and test names]

The program killed while it writes data2.txt (KilledWhileWritingTest) is
caught there by the system stand-in on Linux, which stops it; under Wine
the test stops it when it sees the file's hidden name grow.
"""

import math
import os
import re
import signal
import stat
import subprocess
import threading
import time

import harness
from harness import config, nl, on_another_system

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
                    + config.build.line_end for name, count in files)


def run(program, cwd, stdin=subprocess.DEVNULL):
    return config.build.run_batch([program], cwd=cwd, stdin=stdin)


class TestDataCommandTest(harness.InTemporaryDirectory):
    def path(self, name):
        return os.path.join(self.cwd, DATA_DIR, name)

    def generate(self):
        proc = run(config.testdata, self.cwd)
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
                self.assertTrue(data.endswith(config.build.line_end))
                lines = data[:-len(config.build.line_end)].split(config.build.line_end)
                self.assertEqual(len(lines), count)
                for line in lines:
                    text = line.decode("ascii")
                    value = float(text)
                    if not (repr(value) == text and math.isfinite(value)
                            and -1000.0 <= value <= 1000.0):
                        self.fail("bad line %r" % text)
                with open(self.path(name), "rb") as f:
                    proc = run(config.stddev, self.cwd, stdin=f)
                self.assertEqual(proc.status, 0, proc.stderr)
                self.assertEqual(proc.stderr, b"")
                self.assertTrue(proc.stdout.endswith(config.build.line_end), proc.stdout)
                self.assertTrue(
                    RESULT.fullmatch(proc.stdout[:-len(config.build.line_end)]),
                    proc.stdout)

    def test_standard_input_closed(self):
        # stddev-testdata <&-: a file it makes may then be descriptor 0.
        proc = config.build.run_batch([config.testdata], cwd=self.cwd, preexec_fn=lambda: os.close(0))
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
        proc = run(config.testdata, self.cwd)
        self.assertEqual(proc.status, 1)
        self.assertEqual(proc.stdout, b"")
        failure = ("stddev-testdata: cannot open ./%s/data2.txt: " % DATA_DIR).encode()
        self.assertTrue(proc.stderr.startswith(named(FILES[:2]) + failure),
                        proc.stderr)
        self.assertTrue(proc.stderr.endswith(config.build.line_end), proc.stderr)
        self.assertEqual(proc.stderr.count(b"\n"), 3, proc.stderr)

    def test_directory_that_cannot_be_made(self):
        # A regular file where the directory should be: permissions would
        # not stop a test running as root.
        with open(os.path.join(self.cwd, DATA_DIR), "wb"):
            pass
        proc = run(config.testdata, self.cwd)
        self.assertEqual(proc.triple(), (1, b"", nl(
            "stddev-testdata: cannot create ./%s: Not a directory\n" % DATA_DIR)))
        self.assertEqual(os.listdir(self.cwd), [DATA_DIR])

    def test_a_link_to_nothing_is_no_directory(self):
        # Making the directory fails, the name being taken, and what takes
        # it cannot be examined: that is no directory found.
        os.symlink("nowhere", os.path.join(self.cwd, DATA_DIR))
        proc = run(config.testdata, self.cwd)
        self.assertEqual(proc.triple(), (1, b"", nl(
            "stddev-testdata: cannot create ./%s: File exists\n" % DATA_DIR)))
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
            proc = run(config.testdata, self.cwd)
            # The reason in the system's words: Windows has its own.
            failure = named(FILES[:2]) + b"stddev-testdata: cannot write ./%s/data2.txt: " % DATA_DIR.encode()
            self.assertEqual((proc.status, proc.stdout), (1, b""))
            self.assertTrue(proc.stderr.startswith(failure), proc.stderr)
            self.assertEqual(proc.stderr.count(b"\n"), 3, proc.stderr)
            if not config.build.runner:
                self.assertTrue(proc.stderr.endswith(b": No space left on device\n"), proc.stderr)
            self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))
            self.assertEqual((self.lines("data.txt"), self.lines("data1.txt")), (1000, 10))
            with open(self.path("data2.txt"), "rb") as f:
                self.assertEqual(f.read(), self.EARLIER)
        finally:
            subprocess.run(["umount", self.dir], check=True)

    def test_a_fifo_is_written_in_place(self):
        if config.build.runner or not hasattr(os, "mkfifo"):
            self.skipTest("needs FIFOs the program sees as such")
        os.mkdir(self.dir)
        os.mkfifo(self.path("data1.txt"))
        got = []
        reader = threading.Thread(target=lambda: got.append(open(self.path("data1.txt"), "rb").read()),
                                  daemon=True)
        reader.start()
        proc = run(config.testdata, self.cwd)
        reader.join(config.build.timeout)
        self.assertEqual(proc.triple(), (0, b"", named(FILES)))
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("data1.txt")).st_mode))
        self.assertEqual(len(got), 1)
        self.assertEqual(got[0].count(b"\n"), 10)

    def test_links_and_permissions_are_kept(self):
        if config.build.runner or os.name != "posix":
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
            proc = run(config.testdata, self.cwd)
        finally:
            os.umask(old_mask)
        self.assertEqual(proc.triple(), (0, b"", named(FILES)))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("data.txt")).st_mode), 0o640)
        self.assertEqual(os.readlink(self.path("data1.txt")), "../elsewhere.txt")
        with open(elsewhere, "rb") as f:
            self.assertEqual(f.read().count(b"\n"), 10)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("data2.txt")).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))


def process_state(pid):
    """The state letter of process `pid` in /proc ("T" when stopped), or
    None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


class KilledWhileWritingTest(harness.InTemporaryDirectory):
    """Killed while it writes data2.txt, stddev-testdata leaves data.txt and
    data1.txt complete, data2.txt as it was and nothing else: no hidden
    file. The kill lands while the program is stopped part way through
    data2.txt (a run that could not be stopped there is not judged), so it
    lands there every time."""

    EARLIER = b"earlier content\n"
    STOP_PAST = 3 << 20  # bytes of a file: only data2.txt (18 MB) gets there

    def fresh_run(self):
        """A working directory of its own for the next run (self.run_cwd),
        its data files of earlier content in self.dir."""
        self.runs = getattr(self, "runs", 0) + 1
        self.run_cwd = os.path.join(self.cwd, str(self.runs))
        self.dir = os.path.join(self.run_cwd, DATA_DIR)
        os.makedirs(self.dir)
        for name, _ in FILES:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(self.EARLIER)

    def lines(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read().count(b"\n")

    def wait_until(self, condition, what, proc):
        """Waits until condition() holds, at most the build's timeout."""
        deadline = time.monotonic() + config.build.timeout
        while not condition():
            if time.monotonic() > deadline:
                proc.kill()
                proc.wait()
                self.fail("%s did not happen within %g s" % (what, config.build.timeout))
            time.sleep(0.002)

    def assert_left_as_before(self, proc, status):
        """The run ended with `status`, data.txt and data1.txt written and
        named, data2.txt as it was, and nothing else in the directory."""
        out, err = proc.communicate(timeout=config.build.timeout)
        err = config.build.strip_wine_output(err)
        self.assertEqual((proc.returncode if status is not None else None, out, err),
                         (status, b"", named(FILES[:2])))
        if config.build.runner:
            # Wine removes a dead process's files once its server has seen the end.
            self.wait_until(lambda: len(os.listdir(self.dir)) == len(FILES),
                            "the hidden file's removal (%s)" % os.listdir(self.dir), proc)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))
        self.assertEqual((self.lines("data.txt"), self.lines("data1.txt")), (1000, 10))
        with open(os.path.join(self.dir, "data2.txt"), "rb") as f:
            self.assertEqual(f.read(), self.EARLIER)

    def test_each_ending_signal_leaves_the_earlier_file_alone(self):
        if config.system_stand_in is None or config.build.runner:
            self.skipTest("needs the system stand-in preloaded into the program itself")
        # (signal, whether the file system has O_TMPFILE): without it the
        # file has a name from the start, which only a handler can remove,
        # so SIGKILL leaves it.
        cases = [(signal.SIGKILL, True), (signal.SIGTERM, True), (signal.SIGINT, True), (signal.SIGHUP, True),
                 (signal.SIGTERM, False), (signal.SIGINT, False), (signal.SIGHUP, False)]
        for sig, o_tmpfile in cases:
            with self.subTest(signal=sig.name, o_tmpfile=o_tmpfile):
                proc = self.start_stopped(o_tmpfile)
                # Caught part way: no name but the earlier files' (or, without
                # O_TMPFILE, the one hidden name), data2.txt as it was.
                hidden = [n for n in os.listdir(self.dir) if n not in dict(FILES)]
                self.assertEqual([n[:len(".data2.txt.")] for n in hidden], [] if o_tmpfile else [".data2.txt."])
                with open(os.path.join(self.dir, "data2.txt"), "rb") as f:
                    self.assertEqual(f.read(), self.EARLIER)
                os.kill(proc.pid, sig)
                os.kill(proc.pid, signal.SIGCONT)
                self.assert_left_as_before(proc, -sig)

    def test_an_ignored_hangup_stays_ignored(self):
        # As nohup leaves it: the handler that removes the name is not put
        # in its place, and the run goes on to the end.
        if config.system_stand_in is None or config.build.runner:
            self.skipTest("needs the system stand-in preloaded into the program itself")
        proc = self.start_stopped(False, ignored=(signal.SIGHUP,))
        os.kill(proc.pid, signal.SIGHUP)
        os.kill(proc.pid, signal.SIGCONT)
        out, err = proc.communicate(timeout=config.build.timeout)
        self.assertEqual((proc.returncode, out, err), (0, b"", named(FILES)))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))
        self.assertEqual(self.lines("data2.txt"), 1000000)

    def test_a_signal_between_link_and_rename_waits_for_the_rename(self):
        # data.txt has its hidden name and is about to be renamed: SIGTERM
        # then ends the program only once the name is the target's.
        if config.system_stand_in is None or config.build.runner:
            self.skipTest("needs the system stand-in preloaded into the program itself")
        proc = self.start_stopped(True, STAND_IN_STOP_BEFORE_RENAME="1")
        self.assertEqual([n[:len(".data.txt.")] for n in os.listdir(self.dir) if n not in dict(FILES)],
                         [".data.txt."])
        os.kill(proc.pid, signal.SIGTERM)
        os.kill(proc.pid, signal.SIGCONT)
        self.assertEqual(proc.communicate(timeout=config.build.timeout) + (proc.returncode,),
                         (b"", b"", -signal.SIGTERM))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _ in FILES))
        self.assertEqual([self.lines(name) for name, _ in FILES], [1000, 1, 1])

    def start_stopped(self, o_tmpfile, ignored=(), **stop):
        """stddev-testdata, stopped by the system stand-in with data2.txt
        part written, or as `stop` (STAND_IN_... variables) says; the
        signals it may get as a shell gives them, the `ignored` ones
        ignored."""
        self.fresh_run()
        env = on_another_system(self, **(stop or {"STAND_IN_STOP_PAST_BYTES": str(self.STOP_PAST)}))
        if not o_tmpfile:
            env["STAND_IN_NO_O_TMPFILE"] = "1"

        def dispositions():
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                signal.signal(sig, signal.SIG_IGN if sig in ignored else signal.SIG_DFL)

        proc = subprocess.Popen([config.testdata], cwd=self.run_cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, preexec_fn=dispositions)
        self.wait_until(lambda: process_state(proc.pid) == "T" or proc.poll() is not None,
                        "the stand-in's stop", proc)
        if proc.poll() is not None:
            self.fail("ended before it was stopped: %r" % (proc.communicate(),))
        return proc

    def test_killed_under_wine_leaves_the_earlier_file_alone(self):
        if not config.build.wine_log:
            self.skipTest("for the Windows build under Wine")
        # The Windows process killed by Wine's taskkill, and the process
        # that runs it killed by each signal; it is stopped as soon as the
        # hidden name of data2.txt has grown, and run again in the rare case
        # that it had already finished by then.
        # The status: that of the signal, where Wine passes it on; taskkill's
        # and Ctrl+C's (SIGINT) are Wine's choice, 0 in Wine 8. SIGHUP is
        # not among them: Wine 8 lets the run go on to its end at times
        # (seen once in CI), which tells nothing of the program; the
        # Linux build's tests have it.
        for how, status in [("taskkill", None), (signal.SIGKILL, -signal.SIGKILL), (signal.SIGTERM, -signal.SIGTERM),
                            (signal.SIGINT, None)]:
            with self.subTest(how=str(how)):
                for _ in range(5):
                    if self.killed_under_wine(how, status):
                        break
                else:
                    self.fail("never stopped part way through data2.txt in 5 runs")

    def killed_under_wine(self, how, status):
        """One run under Wine killed part way through data2.txt by `how`,
        its exit status `status`; False when it could not be stopped there."""
        self.fresh_run()
        env = dict(os.environ, WINEDEBUG=harness.WINE_DEBUG)
        proc = subprocess.Popen(config.build.runner + [config.testdata], cwd=self.run_cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

        def hidden():
            return [n for n in os.listdir(self.dir) if n.startswith(".data2.txt.")]

        def growing():
            try:
                return any(os.path.getsize(os.path.join(self.dir, n)) > 0 for n in hidden())
            except FileNotFoundError:  # renamed between the listing and its size
                return False

        self.wait_until(lambda: growing() or proc.poll() is not None, "data2.txt's hidden name", proc)
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGSTOP)
            self.wait_until(lambda: process_state(proc.pid) in ("T", "Z", None), "the stop", proc)
        with open(os.path.join(self.dir, "data2.txt"), "rb") as f:
            caught = proc.poll() is None and len(hidden()) == 1 and f.read() == self.EARLIER
        if not caught:
            if proc.poll() is None:
                os.kill(proc.pid, signal.SIGCONT)
            proc.communicate(timeout=config.build.timeout)
            return False
        if how == "taskkill":
            subprocess.run(config.build.runner + ["taskkill", "/F", "/IM", os.path.basename(config.testdata)],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=config.build.timeout)
        else:
            os.kill(proc.pid, how)
        os.kill(proc.pid, signal.SIGCONT)
        self.assert_left_as_before(proc, status)
        return True


if __name__ == "__main__":
    harness.main(timeout=30.0, needs=("testdata",))
