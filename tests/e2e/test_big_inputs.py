#!/usr/bin/env python3
"""End-to-end tests of big inputs: FILE operands, the memory budget with its
temporary file, and the progress line on a terminal.

    python3 test_big_inputs.py --stddev PATH [--system-stand-in PATH] [--sanitized] [--runner CMD] [--crlf]
                               [unittest options and test names]
"""

import contextlib
import os
import random
import subprocess
import tempfile
import time
import unittest

import harness
from harness import config, fcntl, on_another_system, write_file, write_until_taken  # fcntl None where there is none

IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0


def run(args, stdin=subprocess.DEVNULL, env=None, cwd=None, stderr=subprocess.PIPE, preexec_fn=None):
    full_env = dict(os.environ)
    full_env.update(env or {})
    return subprocess.run(config.build.runner + [config.stddev] + args, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=stderr, env=full_env, cwd=cwd, timeout=config.build.timeout, preexec_fn=preexec_fn)


def finish(proc, what, data=None):
    """Writes `data` to the child's standard input and closes it, and reads
    its output to the end; a child still running the build's timeout later
    is killed and the test fails, naming `what` did not happen."""
    try:
        return proc.communicate(data, timeout=config.build.timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise AssertionError("%s: no exit within %g s" % (what, config.build.timeout)) from None


def line(text):
    return (text.encode() if isinstance(text, str) else text) + config.build.line_end


def random_values(count, seed):
    rng = random.Random(seed)
    return b"".join(b"%r\n" % rng.uniform(-1000, 1000) for _ in range(count))


class Case(harness.InTemporaryDirectory):
    def setUp(self):
        super().setUp()
        self.dir = self.cwd

    def assertFails(self, proc, message):
        """Status 1, nothing on standard output, `message` the one line."""
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (1, b"", line("stddev: " + message)))


class FilesTest(Case):
    def test_files_pool_as_cat_does(self):
        files = {
            "a": b"1 2\n",
            "b": b"3\r\n4 x\n\n",
            "empty": b"",
            "c": b"-7.5e1\n1_000\n",
            "one": b"5\n",
        }
        for name, data in files.items():
            write_file(self.path(name), data)
        for names in (["a", "b"], ["a", "empty", "b", "c"], ["c", "b", "a"], ["one"], ["empty"], ["one", "one"]):
            with self.subTest(files=names):
                paths = [self.path(n) for n in names]
                cat = subprocess.run(["cat"] + paths, stdout=subprocess.PIPE, check=True,
                                     timeout=config.build.timeout).stdout
                with tempfile.TemporaryFile() as pooled:
                    pooled.write(cat)
                    pooled.seek(0)
                    expected = run([], stdin=pooled)
                got = run(paths)
                self.assertEqual((got.returncode, got.stderr), (0, b""))
                self.assertEqual(got.stdout, expected.stdout)

    def test_end_of_a_file_ends_a_number(self):
        # Through cat, "1" and "3" glue into one number 13.
        write_file(self.path("1"), b"1")
        write_file(self.path("3"), b"3")
        self.assertEqual(run([self.path("1"), self.path("3")]).stdout, line("1.414214"))

    def test_dash_is_standard_input_and_double_dash_ends_options(self):
        write_file(self.path("-x"), b"1\n")
        write_file(self.path("two"), b"2\n")
        proc = subprocess.run(config.build.runner + [config.stddev, "--", "-x", "-", "two"], cwd=self.dir,
                              input=b"4 x\n", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=config.build.timeout)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, line("1.527525"), b""))

    def test_inputs_that_cannot_be_read(self):
        good = write_file(self.path("good"), b"1 3\n")
        missing = self.path("missing")
        cases = [
            ([good, missing], "cannot open %s: No such file or directory" % missing),
            ([missing, good], "cannot open %s: No such file or directory" % missing),
            ([good, self.dir], "cannot open %s: Is a directory" % self.dir),
        ]
        if os.path.exists("/proc/self/mem") and not config.build.runner:
            # Opens, but reading at offset 0 fails.
            cases.append(([good, "/proc/self/mem"], "cannot read /proc/self/mem: Input/output error"))
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFails(run(args), message)

    def test_option_errors(self):
        forms = ("SIZE is a number of bytes, or a number and a unit: K, M, G or T (either case, or KiB, MiB, "
                 "GiB, TiB) for powers of 1024, KB, MB, GB or TB for powers of 1000")
        for args, message in [(["--max-memory", "12Q"], "invalid size '12Q'; " + forms),
                              (["--max-memory"], "option '--max-memory' requires an argument")]:
            with self.subTest(args=args):
                proc = run(args)
                self.assertEqual((proc.returncode, proc.stdout), (2, b""))
                self.assertEqual(proc.stderr, line("stddev: " + message)
                                 + line("Try 'stddev --help' for more information."))


class MemoryBudgetTest(Case):
    # Many blocks of the temporary file (32768 values each), so that the
    # file is written to, and read back, with budgets of none, a part and
    # more than all of them.
    COUNT = 700_000

    @classmethod
    def setUpClass(cls):
        cls.data_dir = tempfile.TemporaryDirectory(prefix="stddev_big_data_")
        cls.data = write_file(os.path.join(cls.data_dir.name, "values.txt"), random_values(cls.COUNT, 13))

    @classmethod
    def tearDownClass(cls):
        cls.data_dir.cleanup()

    def test_spilled_runs_print_the_in_memory_result(self):
        expected = run([self.data])
        self.assertEqual(expected.returncode, 0, expected.stderr)
        for budget in ["0", "1K", "2M", "4G"]:
            for how in ("file", "pipe"):
                with self.subTest(budget=budget, input=how):
                    env = {"TMPDIR": self.dir}
                    if how == "file":
                        proc = run(["--max-memory", budget, self.data], env=env)
                    else:
                        with open(self.data, "rb") as f:
                            proc = run(["--max-memory=" + budget], stdin=f, env=env)
                    self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, expected.stdout, b""))
                    self.assertEqual(os.listdir(self.dir), [])

    @contextlib.contextmanager
    def mounted(self, options):
        """A tmpfs with `options` on a fresh directory; skips where none can
        be mounted."""
        mount_point = self.path("fs")
        os.mkdir(mount_point)
        if not IS_ROOT:
            self.skipTest("mounting a tmpfs needs root")
        proc = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", mount_point],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=config.build.timeout)
        if proc.returncode != 0:
            self.skipTest("cannot mount a tmpfs: %s" % proc.stdout.decode(errors="replace").strip())
        try:
            yield mount_point
        finally:
            subprocess.run(["umount", mount_point], check=True, timeout=config.build.timeout)

    def read_only_dir(self):
        """A directory this process cannot write to: a read-only tmpfs for
        root, whom permissions do not stop, else a mode 555 directory."""
        if IS_ROOT:
            return self.mounted("ro,size=64k")
        path = self.path("ro")
        os.mkdir(path, 0o555)
        return contextlib.nullcontext(path)

    def check_write_fault(self, place, reason, budget="0"):
        with place as tmpdir:
            proc = run(["--max-memory", budget, self.data], env={"TMPDIR": tmpdir})
            self.assertFails(proc, "cannot write a temporary file in %s: %s" % (tmpdir, reason))
            self.assertEqual(os.listdir(tmpdir), [])
            # Within the budget the directory is never touched.
            fits = run(["--max-memory", "64M", self.data], env={"TMPDIR": tmpdir})
            self.assertEqual((fits.returncode, fits.stderr), (0, b""))

    def test_default_budget_is_a_quarter_of_the_physical_memory(self):
        # 64 MiB of memory: 16 MiB of values, 2097152, in memory. With no
        # TMPDIR to write to, a run that spills fails.
        missing = self.path("missing")
        env = on_another_system(self, STAND_IN_PHYSICAL_MEMORY=str(64 << 20), TMPDIR=missing)
        for count, spills in [(2_097_152, False), (2_097_153, True)]:
            with self.subTest(count=count):
                values = write_file(self.path("values"), b"1\n" * count)
                proc = run([values], env=env)
                if spills:
                    self.assertFails(proc, "cannot write a temporary file in %s: No such file or directory" % missing)
                else:
                    self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, line("0.000000"), b""))

    def test_temporary_file_with_standard_input_closed(self):
        # stddev --max-memory 8 FILE <&-: FILE is descriptor 0 while it is
        # read. Its last value is the one past the budget of one value, and no
        # line end follows it, so the reader has that value only at the end of
        # the input, once FILE is closed: the temporary file is made then and
        # is descriptor 0, with O_TMPFILE or, where the file system has none,
        # by mkstemp.
        values = write_file(os.path.join(self.data_dir.name, "last-past-the-budget.txt"), b"1\n3")
        expected = run([values])
        for how, env in [("O_TMPFILE", {}), ("mkstemp", on_another_system(self, STAND_IN_NO_O_TMPFILE="1"))]:
            with self.subTest(how=how):
                proc = run(["--max-memory", "8", values], stdin=None, env=dict(env, TMPDIR=self.dir),
                           preexec_fn=lambda: os.close(0))
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, expected.stdout, b""))
                self.assertEqual(os.listdir(self.dir), [])

    def test_temporary_file_in_a_missing_directory(self):
        missing = self.path("missing")
        proc = run(["--max-memory", "0", self.data], env={"TMPDIR": missing})
        self.assertFails(proc, "cannot write a temporary file in %s: No such file or directory" % missing)

    def test_temporary_file_in_a_read_only_directory(self):
        self.check_write_fault(self.read_only_dir(),
                               "Read-only file system" if IS_ROOT else "Permission denied")

    def test_temporary_file_on_a_full_file_system(self):
        # 256 KiB holds a small part of the 5.6 MB of values past the budget.
        self.check_write_fault(self.mounted("size=256k"), "No space left on device", budget="1K")


class CgroupLimitTest(Case):
    """The default budget under a control group's memory limit: a group of
    its own below this process's, 64 MiB for a run of 12 million values
    (96 MB held whole). Only a budget taken from the limit (a quarter of
    it) keeps the run alive; one taken from the machine's memory has the
    kernel kill it."""

    LIMIT = 64 << 20
    COUNT = 12_000_000

    def own_group(self, controller_field):
        with open("/proc/self/cgroup") as f:
            for line in f:
                _, controllers, path = line.rstrip("\n").split(":", 2)
                if controller_field(controllers):
                    return path
        return None

    @contextlib.contextmanager
    def limited_group(self):
        """(the group's cgroup.procs, a description), or a skip."""
        if config.build.runner or not IS_ROOT:
            self.skipTest("making a control group needs root, and the program run directly")
        if config.sanitized:
            self.skipTest("the sanitizers' own memory does not fit the group's limit")
        v1 = self.own_group(lambda c: "memory" in c.split(","))
        if v1 is not None and os.path.isdir("/sys/fs/cgroup/memory"):
            parent, limits = "/sys/fs/cgroup/memory" + v1, ["memory.limit_in_bytes", "memory.memsw.limit_in_bytes"]
        else:
            v2 = self.own_group(lambda c: c == "")
            if v2 is None:
                self.skipTest("no memory control group here")
            parent, limits = "/sys/fs/cgroup" + v2, ["memory.max", "memory.swap.max"]
        group = os.path.join(parent.rstrip("/"), "stddev-test-%d" % os.getpid())
        try:
            os.mkdir(group)
        except OSError as e:
            self.skipTest("cannot make a control group under %s: %s" % (parent, e))
        try:
            if not os.path.exists(os.path.join(group, limits[0])):
                self.skipTest("the memory controller is not enabled for groups under %s" % parent)
            for name in limits:
                if os.path.exists(os.path.join(group, name)):
                    with open(os.path.join(group, name), "w") as f:
                        f.write("%d\n" % self.LIMIT)
            yield os.path.join(group, "cgroup.procs")
        finally:
            for _ in range(100):
                try:
                    os.rmdir(group)
                    break
                except OSError:
                    time.sleep(0.05)  # the killed child still leaving it

    def test_the_default_budget_keeps_within_the_limit(self):
        with self.limited_group() as procs:
            def join_group():
                with open(procs, "w") as f:
                    f.write("%d\n" % os.getpid())

            proc = subprocess.Popen([config.stddev], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, preexec_fn=join_group,
                                    env=dict(os.environ, TMPDIR=self.dir))
            out, err = finish(proc, "stddev in a group of %d MiB" % (self.LIMIT >> 20), b"1 3\n" * (self.COUNT // 2))
        self.assertEqual((proc.returncode, out, err), (0, line("1.000000"), b""))


class ManyValuesTest(Case):
    def test_many_values_through_a_pipe(self):
        """A pipe tells no size, so the list of values grows from empty by
        its own rule, many times over; every value is kept, in order."""
        data = random_values(1_000_000, 17)
        values = [float(token) for token in data.split()]
        proc = config.build.run_batch([config.stddev], data)
        self.assertEqual(proc.triple(), config.build.batch_expectation(values))

    def test_a_pipe_on_standard_input_is_widened_to_1_mib(self):
        """Seen from the writer's end once the program has read from it,
        where the system allows pipes that big."""
        get_size = getattr(fcntl, "F_GETPIPE_SZ", None)
        try:
            with open("/proc/sys/fs/pipe-max-size") as f:
                allowed = int(f.read())
        except OSError:
            allowed = 0
        if config.build.runner or get_size is None or allowed < 1 << 20:
            self.skipTest("needs pipes of 1 MiB")
        proc = subprocess.Popen([config.stddev], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            # A pipe still holding what was written may be from before the
            # program asked.
            write_until_taken(proc.stdin, b"1 3\n", config.build.timeout)
            size = fcntl.fcntl(proc.stdin.fileno(), get_size)
        finally:
            out, err = finish(proc, "stddev on a pipe")
        self.assertEqual(size, 1 << 20)
        self.assertEqual((proc.returncode, out, err), (0, line("1.414214"), b""))


class ProgressTest(Case):
    """Standard error on a pseudo-terminal, standard input a pipe fed over
    more than a second, standard output a pipe."""

    def run_on_terminal(self, args, feed_seconds=1.6):
        return config.build.run_stderr_on_terminal([config.stddev] + args, [b"%d 3\n" % i for i in range(16)],
                                                   feed_seconds, cwd=self.dir)

    def test_progress_line_is_shown_and_erased(self):
        values = b"".join(b"%d 3\n" % i for i in range(16))
        with tempfile.TemporaryFile() as f:
            f.write(values)
            f.seek(0)
            expected = run([], stdin=f).stdout
        # (arguments, status, standard output, what follows the erased line)
        cases = [
            ([], 0, expected, b""),
            (["-"], 0, expected, b""),
        ]
        if os.path.exists("/proc/self/mem") and not config.build.runner:
            # Opens, but reading at offset 0 fails: the failure of a FILE
            # only reached once standard input has been read.
            cases.append((["-", "/proc/self/mem"], 1, b"", b"stddev: cannot read /proc/self/mem: Input/output error\r\n"))
        for args, status, out, after in cases:
            with self.subTest(args=args):
                code, got, terminal = self.run_on_terminal(args)
                self.assertEqual((code, got), (status, out))
                # One line, redrawn in place from its start, then blanked.
                self.assertTrue(terminal.startswith(b"\rstddev: "), terminal)
                self.assertNotIn(b"\n", terminal[:len(terminal) - len(after)])
                body = terminal[:len(terminal) - len(after)]
                self.assertTrue(terminal.endswith(after), terminal)
                last = body.rindex(b"\r", 0, len(body) - 1)
                self.assertRegex(body[:last].split(b"\r")[-1].decode(),
                                 r"\Astddev: \d+ B, \d+ values, [\d.]+ (B|KiB)/s *\Z")
                self.assertEqual(body[last:], b"\r" + b" " * (len(body) - last - 2) + b"\r")

    def test_no_progress_line(self):
        # Turned off, and too short a run.
        for args, seconds in [(["--no-progress"], 1.6), ([], 0.3)]:
            with self.subTest(args=args, seconds=seconds):
                code, out, terminal = self.run_on_terminal(args, seconds)
                self.assertEqual((code, terminal), (0, b""))
                self.assertTrue(out.endswith(config.build.line_end))

    def test_never_on_a_pipe(self):
        proc = subprocess.Popen(config.build.runner + [config.stddev], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        for i in range(12):
            proc.stdin.write(b"%d\n" % i)
            proc.stdin.flush()
            time.sleep(0.12)
        out, err = finish(proc, "stddev after the end of its input")
        self.assertEqual((proc.returncode, out, err), (0, line("3.605551"), b""))


if __name__ == "__main__":
    harness.main(timeout=60.0)
