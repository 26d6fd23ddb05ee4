"""What the end-to-end test scripts share: the options that point them at a
build; the runs of a program behind a runner (a command prefix such as wine
or valgrind), in batch on a pipe, a file or a FILE operand and in a session
on a pseudo-terminal; independent models of the standard deviation, the
default computation's and --exact's, and of the lines around it; and the
way the scripts report.

A script ends with

    if __name__ == "__main__":
        harness.main()

main() parses the options of every script (--stddev, --testdata, the
build's, ...; see _parser), fills in `config` and runs the script's tests
with the rest of the command line (unittest's options and test names). The
tests read the build from `config`: config.stddev, config.build (the Build
that runs the programs and knows the line end of their output), and so on.
emulator.py makes a Build of add_build_options alone (Build.from_args)."""

import argparse
import fractions
import math
import os
import re
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import unittest

try:
    import fcntl
    import termios
except ImportError:  # not a POSIX host: only batch runs work
    fcntl = termios = None

MB = 1 << 20


def add_build_options(parser, crlf_help='output lines end with "\\r\\n"'):
    """--runner, --crlf and --wine-log."""
    parser.add_argument("--runner", default="", help='command prefix, e.g. "wine"')
    parser.add_argument("--crlf", action="store_true", help=crlf_help)
    parser.add_argument("--wine-log", default=None, metavar="FILE",
                        help="the runner is Wine: keep its error channel in "
                        "FILE and retry a program Wine failed to start")


class Config:
    """What the command line says of the build under test, for the tests of
    a script: main() fills it in before any test runs."""

    def __init__(self):
        self.build = None           # the Build the programs run in
        self.stddev = None          # absolute path of the stddev executable
        self.testdata = None        # of stddev-testdata (--testdata), or None
        self.windows = False        # the programs are Windows executables (.exe)
        self.no_pty = False         # skip what needs a pseudo-terminal
        self.console = False        # the runner makes a pseudo-terminal on
                                    # standard input a Windows console (Wine does)
        self.sanitized = False      # built with sanitizers: memory figures mean nothing
        self.system_stand_in = None  # the library preloaded to show a program another system
        self.expect_version = None  # the version --version must print, or None for any X.Y.Z
        self.parallel = None        # GNU parallel; None: its test is skipped
        self.libedit_soname = None  # the soname stddev loads libedit by
        self.libedit_stand_in = None  # a shared library without libedit's functions
        self.libedit_unresolved_stand_in = None  # one with them and a symbol no library defines

    @property
    def programs(self):
        """{name: path} of the programs given: stddev, and stddev-testdata
        with --testdata."""
        programs = {"stddev": self.stddev}
        if self.testdata is not None:
            programs["stddev-testdata"] = self.testdata
        return programs


config = Config()


def _parser():
    """The options of every script; a script ignores those it has no test
    for."""
    parser = argparse.ArgumentParser(add_help=False, allow_abbrev=False)
    parser.add_argument("--stddev", required=True, help="path of the stddev executable")
    parser.add_argument("--testdata", help="path of the stddev-testdata executable")
    add_build_options(parser, crlf_help='output lines (and stddev-testdata\'s data lines) end with "\\r\\n"')
    parser.add_argument("--no-pty", action="store_true", help="skip the pseudo-terminal tests")
    parser.add_argument("--console", action="store_true",
                        help="run the console tests: the runner turns a "
                        "pseudo-terminal into a Windows console")
    parser.add_argument("--sanitized", action="store_true",
                        help="the build has sanitizers: no memory bound")
    parser.add_argument("--system-stand-in",
                        help="the library preloaded to show the programs another system")
    parser.add_argument("--expect-version", default=None, help="the version --version must print")
    parser.add_argument("--parallel", help="path of GNU parallel (default: the one on PATH)")
    parser.add_argument("--no-parallel", action="store_true",
                        help="skip the test of GNU parallel (a program behind Wine)")
    parser.add_argument("--libedit-soname", help="the soname the program loads libedit by")
    parser.add_argument("--libedit-stand-in", help="a shared library without libedit's functions")
    parser.add_argument("--libedit-unresolved-stand-in",
                        help="a shared library with libedit's functions and a symbol no library defines")
    return parser


def main(timeout=10.0, needs=()):
    """The entry point of a script: fills in `config` from the command line,
    each run of a program bounded by `timeout` seconds, and runs the tests
    of the script (__main__) with the rest of it, unittest's options and
    test names. `needs` names what the script runs beside stddev:
    "testdata" (--testdata is required), "parallel" (GNU parallel, unless
    --no-parallel). Exits with 0 when all passed, 1 on a failure, 2 when an
    executable is missing."""
    args, rest = _parser().parse_known_args(sys.argv[1:])
    if "testdata" in needs and args.testdata is None:
        _parser().error("the following arguments are required: --testdata")
    absolute = lambda path: path and os.path.abspath(path)
    config.build = Build.from_args(args, timeout=timeout)
    config.stddev = absolute(args.stddev)
    config.testdata = absolute(args.testdata)
    config.windows = config.stddev.endswith(".exe")
    config.no_pty = args.no_pty
    config.console = args.console
    config.sanitized = args.sanitized
    config.system_stand_in = absolute(args.system_stand_in)
    config.expect_version = args.expect_version
    if "parallel" in needs and not args.no_parallel:
        config.parallel = args.parallel or shutil.which("parallel") or "parallel"
    config.libedit_soname = args.libedit_soname
    config.libedit_stand_in = absolute(args.libedit_stand_in)
    config.libedit_unresolved_stand_in = absolute(args.libedit_unresolved_stand_in)
    for path in list(config.programs.values()) + [config.parallel]:
        if path is not None and not os.path.exists(path):
            print("no such executable: %s" % path, file=sys.stderr)
            sys.exit(2)
    program = unittest.main(argv=sys.argv[:1] + rest, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


class InTemporaryDirectory(unittest.TestCase):
    """A test case with a fresh directory of its own, self.cwd, removed
    after each test."""
    maxDiff = None

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="stddev_e2e_")
        self.cwd = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        """The path of `name` in the test's directory."""
        return os.path.join(self.cwd, name)


def write_file(path, data):
    """Writes `data` (bytes, or text in UTF-8) to a fresh file `path`;
    gives `path`."""
    with open(path, "wb") as f:
        f.write(enc(data))
    return path


def on_another_system(test, reason="no system stand-in for this build", **changes):
    """The environment that preloads the system stand-in into the program
    with `changes` (STAND_IN_... variables); skips `test`, saying `reason`,
    where there is none or the program runs behind a runner."""
    if config.system_stand_in is None or config.build.runner or config.windows:
        test.skipTest(reason)
    # A sanitized program accepts a library loaded before its runtime.
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return dict(os.environ, LD_PRELOAD=config.system_stand_in, ASAN_OPTIONS=asan, **changes)


def write_until_taken(pipe, data, timeout):
    """Writes `data` to `pipe` and waits, up to `timeout` seconds, until
    its reader has taken all that the pipe holds."""
    pipe.write(data)
    pipe.flush()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        unread = struct.unpack("i", fcntl.ioctl(pipe.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]
        if unread == 0:
            return
        time.sleep(0.001)


def enc(data):
    return data.encode("utf-8") if isinstance(data, str) else data


def nl(data):
    """Expected output bytes in the line-end convention of the build."""
    return config.build.nl(data)


def lines(values):
    """An input of `values`, one a line, as repr writes them."""
    return "".join(repr(x) + "\n" for x in values)


def quoted(text):
    """A plain `text` from the command line as this system's messages
    quote it."""
    return '"%s"' % text if config.windows else "'%s'" % text


# ---------------------------------------------------------------------------
# The model: the two-pass sample standard deviation in plain Python doubles,
# one IEEE double operation per step, in input order, printed with "%.6f".

TOO_FEW = "At least 2 numbers are required to calculate the standard deviation."
OUT_OF_RANGE = "stddev: Numerical result out of range"
PROMPT = "> "  # interactive mode's


class Overflow(Exception):
    """A finite deviation whose square is beyond the range of doubles."""


def python_values(text):
    """The tokens of `text` that Python reads as floats, in order: the
    numbers of a text that holds no token the two grammars tell apart."""
    values = []
    for token in text.split():
        try:
            values.append(float(token))
        except ValueError:
            pass
    return values


def to_float(token):
    """Value of a token already known to be a number: digits of any script
    mapped to ASCII, digit-group underscores removed."""
    ascii_text = "".join(
        str(unicodedata.decimal(c)) if unicodedata.category(c) == "Nd" else c
        for c in token)
    return float(ascii_text.replace("_", ""))


def result_text(values, digits=6):
    """The line the program prints for one list of values (no line end),
    with `digits` decimals. Raises Overflow where the program reports one."""
    n = len(values)
    if n < 2:
        return TOO_FEW
    total = 0.0
    for x in values:
        total = total + x
    mean = total / n
    ss = 0.0
    for x in values:
        d = x - mean
        sq = d * d
        if math.isinf(sq) and math.isfinite(d):
            raise Overflow()
        ss = ss + sq
    r = math.sqrt(ss / (n - 1))
    return "nan" if math.isnan(r) else "%.*f" % (digits, r)


def exact_result_text(values, digits=6):
    """The line of --exact for one list of values (no line end): the sample
    standard deviation of the doubles in rational arithmetic, two passes,
    its root rounded once to `digits` decimals, an exact tie to the even
    digit."""
    n = len(values)
    if n < 2:
        return TOO_FEW
    if not all(math.isfinite(x) for x in values):
        return "nan"
    xs = [fractions.Fraction(x) for x in values]
    mean = sum(xs) / n
    return root_text(sum((x - mean) ** 2 for x in xs) / (n - 1), digits)


def root_text(square, digits=6):
    """The square root of the Fraction `square` rounded once to `digits`
    decimals, an exact tie to the even digit."""
    # The root in units of the last digit: r <= root < r + 1, then to the
    # nearer end.
    units = square * 10 ** (2 * digits)
    r = math.isqrt(units.numerator // units.denominator)
    middle = fractions.Fraction(2 * r + 1, 2) ** 2
    if units > middle or (units == middle and r % 2 == 1):
        r += 1
    if digits == 0:
        return "%d" % r
    whole, part = divmod(r, 10 ** digits)
    return "%d.%0*d" % (whole, digits, part)


def accuracy_note(values, digits=6):
    """The warning the default adds on standard error after its line (or
    after its overflow failure) when that line is not the exact deviation
    correctly rounded; None when it is."""
    exact = exact_result_text(values, digits)
    try:
        if result_text(values, digits) == exact:
            return None
    except Overflow:
        pass
    return ("stddev: warning: the computation lost digits on these values; "
            "their exact deviation is %s (--exact prints it)" % exact)


# ---------------------------------------------------------------------------
# Runs.

# The ways Build.run_via feeds an input.
VIAS = ("pipe", "file", "operand")


class Run:
    def __init__(self, status, stdout, stderr, terminal=b"", peak_mib=None):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.terminal = terminal  # what the program wrote to its pty
        self.peak_mib = peak_mib  # the child's peak memory, when measured

    def triple(self):
        return (self.status, self.stdout, self.stderr)


class TimedOut(AssertionError):
    pass


def _run_batch_once(argv, data, stdin, stdout, env, cwd, preexec_fn, timeout,
                    peak_memory):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        if peak_memory:
            argv = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv
        proc = subprocess.Popen(
            argv, stdin=stdin,
            stdout=out if stdout is subprocess.PIPE else stdout, stderr=err,
            env=env, cwd=cwd, preexec_fn=preexec_fn)
        writer = None
        if data is not None:
            writer = threading.Thread(target=_feed, args=(proc, data),
                                      daemon=True)
            writer.start()
        try:
            status = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            err.seek(0)
            raise TimedOut("%s: no exit within %g s (stderr %r)"
                           % (shlex.join(argv), timeout,
                              err.read()[-500:])) from None
        finally:
            if writer is not None:
                writer.join(timeout)
        out.seek(0)
        err.seek(0)
        peak_mib = int(peak.read().split()[-1]) / 1024 if peak_memory else None
        return Run(status, out.read(), err.read(), peak_mib=peak_mib)


def _feed(proc, data):
    try:
        if callable(data):
            data(proc)
        else:
            data = enc(data)
            for i in range(0, len(data), MB):
                proc.stdin.write(data[i:i + MB])
    except BrokenPipeError:
        pass
    finally:
        try:
            proc.stdin.close()
        except BrokenPipeError:
            pass


def take_terminal():
    """In the child: a session of its own with the terminal on standard
    input as its controlling terminal, as a shell gives a program."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Terminal:
    """A program of `build`, behind its runner, with standard input on a
    fresh pseudo-terminal, standard output and standard error on it too or
    on pipes. Each wait of the session ends with what it waits for, or
    fails once nothing has happened for the build's timeout, or `timeout`,
    seconds: no byte from the program, no key taken by it, no stream
    closed, and the program (its runner) has neither run nor waited for a
    processor or a disk (see stalled). A slow program, on a busy machine, is
    not a failure; one that has stopped is, and the failure names what did
    not come. By default the
    terminal is canonical, without echo and without translation of line
    ends, so that bytes pass unchanged both ways; with `as_is` it keeps the
    system's settings, as a person's terminal has them. With `controlling`
    it is the program's controlling terminal. `typed_ahead`, keys that end
    with a line end or a Ctrl-D, is typed before the program starts, so that
    the terminal holds it, taken in as its canonical mode takes keys, when
    the program first reads. What the program writes to the
    terminal is read from the master side as "terminal"."""

    def __init__(self, build, args, stdout_on_terminal=False,
                 stderr_on_terminal=False, controlling=False, as_is=False,
                 env=None, timeout=None, typed_ahead=b""):
        self.master, slave = os.openpty()
        try:
            if not as_is:
                attrs = termios.tcgetattr(slave)
                attrs[0] &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR)
                attrs[1] &= ~termios.ONLCR
                attrs[3] &= ~(termios.ECHO | termios.ECHONL)
                attrs[3] |= termios.ICANON
                termios.tcsetattr(slave, termios.TCSANOW, attrs)
            os.write(self.master, enc(typed_ahead))
            # The terminal takes the keys in on its own time; the program
            # starts once a line (or an end of input) of them can be read.
            if typed_ahead:
                select.select([slave], [], [], timeout or build.timeout)
            self.proc = subprocess.Popen(
                build.runner + list(args), stdin=slave,
                stdout=slave if stdout_on_terminal else subprocess.PIPE,
                stderr=slave if stderr_on_terminal else subprocess.PIPE,
                env=env, close_fds=True,
                preexec_fn=take_terminal if controlling else None,
                start_new_session=not controlling)
        except BaseException:
            os.close(self.master)
            raise
        finally:
            os.close(slave)
        self.streams = {self.master: "terminal"}
        for name, pipe in (("stdout", self.proc.stdout),
                           ("stderr", self.proc.stderr)):
            if pipe is not None:
                self.streams[pipe.fileno()] = name
        self.open = list(self.streams)
        self.got = {"stdout": b"", "stderr": b"", "terminal": b""}
        self.taken = dict.fromkeys(self.got, 0)
        self.timeout = timeout or build.timeout
        self.happened()

    def canonical(self):
        """Whether the terminal is in canonical mode (not raw) now."""
        return bool(termios.tcgetattr(self.master)[3] & termios.ICANON)

    def happened(self):
        """Something happened: the bound of the wait starts again."""
        self.deadline = time.monotonic() + self.timeout
        self.cpu = self.program_state()[1]

    def program_state(self):
        """(whether the program waits for a processor or a disk, the
        processor time it has used in clock ticks) from /proc, or (False,
        None) where there is none to read."""
        try:
            with open("/proc/%d/stat" % self.proc.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            return False, None
        # The fields after the name: state, ..., utime (12th), stime (13th).
        return fields[0] in ("R", "D"), int(fields[11]) + int(fields[12])

    def stalled(self):
        """Whether nothing has happened for the timeout. A program that has
        run meanwhile, or waits for a processor or a disk as a busy machine
        makes it wait, is slow, not stopped: the bound starts again."""
        if time.monotonic() < self.deadline:
            return False
        waiting, cpu = self.program_state()
        if waiting or cpu != self.cpu:
            self.happened()
            return False
        return True

    def pump(self, done=lambda: False, quiet=None, awaited="the end of every stream"):
        """Reads until done() holds or every stream is closed, or with
        `quiet` once nothing has come for that many seconds. Fails, naming
        what was `awaited`, once nothing has happened for the timeout."""
        while self.open and not done():
            if self.stalled():
                raise TimedOut("%s did not come: nothing happened for %g s (got %r)"
                               % (awaited, self.timeout, self.got))
            ready, _, _ = select.select(self.open, [], [], quiet or 0.1)
            if not ready and quiet:
                return
            if ready:
                self.happened()
            for fd in ready:
                try:
                    piece = os.read(fd, 65536)
                except OSError:
                    # The master gives EIO once every descriptor of the
                    # slave side is closed.
                    if fd != self.master:
                        raise
                    piece = b""
                if piece:
                    self.got[self.streams[fd]] += piece
                else:
                    self.open.remove(fd)

    def read_until(self, needle, stream="terminal", or_end=False):
        """What came on `stream` after the last call, up to and including
        `needle`; the rest stays for the next call. When the stream ends
        before `needle`: with `or_end` all that came, else a failure."""
        needle = enc(needle)
        start = self.taken[stream]
        self.pump(lambda: needle in self.got[stream][start:],
                  awaited="%r on %s" % (needle, stream))
        if needle not in self.got[stream][start:]:
            if or_end:
                self.taken[stream] = len(self.got[stream])
                return self.got[stream][start:]
            raise AssertionError("%s closed before %r; got %r"
                                 % (stream, needle, self.got[stream][start:]))
        cut = self.got[stream].index(needle, start) + len(needle)
        self.taken[stream] = cut
        return self.got[stream][start:cut]

    def type(self, keys):
        """Writes `keys` to the terminal; a program that leaves them unread
        for the timeout is a failure, not a wait."""
        keys = enc(keys)
        os.set_blocking(self.master, False)
        try:
            while keys:
                if self.stalled():
                    raise TimedOut("%d bytes not taken by the terminal: nothing happened for %g s (got %r)"
                                   % (len(keys), self.timeout, self.got))
                if not select.select([], [self.master], [], 0.1)[1]:
                    continue
                try:
                    keys = keys[os.write(self.master, keys):]
                    self.happened()
                except BlockingIOError:  # the room went before the write
                    pass
        finally:
            os.set_blocking(self.master, True)

    def finish(self, linger=None):
        """Reads to the end and waits for the program; gives its Run. With
        `linger`, the end is the program's exit and then that many quiet
        seconds, for helpers that keep the streams open after it."""
        try:
            if linger:
                self.pump(lambda: self.proc.poll() is not None,
                          awaited="the program's exit")
                self.pump(quiet=linger)
            else:
                self.pump()
            while True:
                try:
                    status = self.proc.wait(timeout=0.1)
                    break
                except subprocess.TimeoutExpired:
                    if self.stalled():
                        raise TimedOut("no exit after the streams closed: nothing happened for %g s (got %r)"
                                       % (self.timeout, self.got)) from None
        finally:
            self.close()
        return Run(status, self.got["stdout"], self.got["stderr"],
                   self.got["terminal"])

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdout, self.proc.stderr):
            if pipe is not None:
                pipe.close()
        if self.master is not None:
            os.close(self.master)
            self.master = None


# ---------------------------------------------------------------------------
# Wine. Under load it sometimes fails to start a process at all (its error
# channel then says, for instance, "failed to map the shared user data");
# the program's status then means nothing. With --wine-log each run has
# Wine's error channel and its module loads on, moves those lines from the
# program's standard error to the log, and is tried again, a few times and
# saying so, only when the program was never loaded or Wine reports such a
# failure. A program's own result is never retried.

WINE_DEBUG = "-all,err+all,+loaddll"
WINE_TRIES = 3
# Wine's own lines: "PID:CLASS:CHANNEL:..." and the loader's "wine: ...".
# A line cut at the end of what came so far counts as one too.
_WINE_LINE = re.compile(
    rb"(?:[0-9a-f]{4,8}:(?:err|fixme|warn|trace):|(?m:^)wine: )[^\n]*(?:\n|\Z)")
# A program of the build (not one of Wine's builtin ones) was loaded.
_PROGRAM_LOADED = re.compile(rb':loaddll:[^\n]*Loaded L"[^"\n]*\.exe" at [0-9A-Fa-f]+: native')
_START_FAILURES = [b"failed to map the shared user data"]


def wine_start_failure(wine_lines):
    """Why Wine failed to start the program, from its lines of one run, or
    None when it started."""
    for text in _START_FAILURES:
        if text in wine_lines:
            return text.decode()
    if not _PROGRAM_LOADED.search(wine_lines):
        return "the program was never loaded"
    return None


# ---------------------------------------------------------------------------
# A build: how its programs are run and what their output looks like.

class Build:
    """The programs of one build as the scripts run them: behind `runner`
    (a command prefix such as ["wine"] or a valgrind command), with output
    lines ending in `line_end`, each run bounded by `timeout` seconds (a
    hang must fail, never block). With `wine_log` the runner is Wine: its
    error channel goes to that file and its start-up failures are retried
    (see below)."""

    def __init__(self, runner=(), crlf=False, wine_log=None, timeout=10.0):
        self.runner = list(runner)
        self.line_end = b"\r\n" if crlf else b"\n"
        self.wine_log = wine_log
        self.timeout = timeout

    @classmethod
    def from_args(cls, args, timeout=10.0):
        """The Build of the options of add_build_options."""
        return cls(shlex.split(args.runner), args.crlf, args.wine_log, timeout)

    def nl(self, data):
        """Expected output bytes in the line-end convention of the build."""
        return enc(data).replace(b"\n", self.line_end)

    def result_line(self, values):
        """The program's output for one list of values, with its line end."""
        return self.nl(result_text(values) + "\n")

    def note_lines(self, values, digits=6):
        """What the default writes on standard error after its result for
        these values: the accuracy note and its line end, or nothing."""
        note = accuracy_note(values, digits)
        return self.nl(note + "\n") if note else b""

    def batch_expectation(self, values, digits=6, warning=True):
        """(status, stdout, stderr) of a batch run over these values with
        `digits` decimals; without `warning`, as --no-accuracy-warning
        has it."""
        note = self.note_lines(values, digits) if warning else b""
        try:
            return (0, self.nl(result_text(values, digits) + "\n"), note)
        except Overflow:
            return (1, b"", self.nl(OUT_OF_RANGE + "\n") + note)

    def run_via(self, args, data, via, cwd, name="input.txt"):
        """Runs `args` on `data`: on a pipe or a regular file on standard
        input (`via` "pipe", "file"), or ("operand") written to the file
        `name` of the directory `cwd`, whose path ends the command line,
        standard input empty. The program runs in `cwd`."""
        if via == "operand":
            path = write_file(os.path.join(cwd, name), data)
            return self.run_batch(list(args) + [path], stdin=subprocess.DEVNULL, cwd=cwd)
        return self.run_batch(args, data, via=via, cwd=cwd)

    def run_batch(self, args, data=b"", via="pipe", stdin=None,
                  stdout=subprocess.PIPE, env=None, cwd=None, preexec_fn=None,
                  timeout=None, peak_memory=False, behind_runner=True):
        """Runs `args` (a program and its arguments) behind the runner with
        `data` on standard input, through a pipe or from a regular file
        (`via`). On a pipe, `data` may be a function that writes to the
        child's proc.stdin. A given `stdin` (a file, subprocess.DEVNULL)
        replaces `data`. With `peak_memory`, GNU time measures the child's
        peak memory (its ru_maxrss as seen here could include this
        process's own). Without `behind_runner`, `args` is run as it stands
        (a shell command line that puts the runner where it belongs, say)."""
        timeout = timeout or self.timeout

        def once(env):
            if stdin is not None:
                if hasattr(stdin, "seek"):
                    stdin.seek(0)
                return _run_batch_once(argv, None, stdin, stdout, env, cwd,
                                       preexec_fn, timeout, peak_memory)
            if via == "pipe":
                return _run_batch_once(argv, data, subprocess.PIPE, stdout,
                                       env, cwd, preexec_fn, timeout,
                                       peak_memory)
            if via != "file":
                raise ValueError(via)
            with tempfile.TemporaryFile() as f:
                f.write(enc(data))
                f.seek(0)
                return _run_batch_once(argv, None, f, stdout, env, cwd,
                                       preexec_fn, timeout, peak_memory)
        argv = (self.runner if behind_runner else []) + list(args)
        return self._under_wine(argv, env, once)

    def run_stderr_on_terminal(self, args, chunks, seconds, cwd=None):
        """Runs `args` behind the runner with standard error on a
        pseudo-terminal and `chunks` (bytes) written to standard input one
        by one over `seconds`, standard output on a pipe. Gives (status,
        stdout, what reached the terminal); a child that does not exit, or
        a terminal left open, within the timeout fails the test, saying
        which."""
        master, slave = os.openpty()
        try:
            proc = subprocess.Popen(self.runner + list(args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=slave, cwd=cwd)
        finally:
            os.close(slave)
        terminal = bytearray()

        def drain():
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # EIO once the last writer has gone
                    return
                if not chunk:
                    return
                terminal.extend(chunk)

        reader = threading.Thread(target=drain, daemon=True)
        reader.start()
        try:
            for chunk in chunks:
                proc.stdin.write(chunk)
                proc.stdin.flush()
                time.sleep(seconds / len(chunks))
            out, _ = proc.communicate(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise TimedOut("%s: no exit within %g s after the end of its input"
                           % (shlex.join(args), self.timeout)) from None
        # The master gives EIO once the last copy of the slave is gone.
        reader.join(timeout=self.timeout)
        if reader.is_alive():
            raise TimedOut("the terminal stayed open %g s after %s exited" % (self.timeout, args[0]))
        os.close(master)
        return proc.returncode, out, bytes(terminal)

    def run_terminal(self, args, data, stdout_on_terminal=False,
                     console=False):
        """Runs `args` with standard input on a plain pseudo-terminal (see
        Terminal) and `data` typed there, standard output on it or on a
        pipe, standard error on a pipe.

        `console`: the runner makes the terminal a Windows console (Wine
        does). That console takes the terminal over (raw mode, its own line
        editing) only once the program runs, and loses input typed before:
        the typing waits for the first prompt and for the terminal to leave
        canonical mode. Its helpers outlive the program holding the
        streams, so the run ends with the program's exit."""
        def once(env):
            t = Terminal(self, args, stdout_on_terminal=stdout_on_terminal,
                         env=env)
            try:
                if console:
                    prompt_on = "stderr" if stdout_on_terminal else "stdout"
                    t.pump(lambda: self.strip_wine_output(t.got[prompt_on])
                           and not t.canonical(),
                           awaited="the first prompt, the console raw")
                    # Even then a fresh Wine session sometimes loses keys
                    # typed at once; a moment's pause lets its console
                    # settle.
                    time.sleep(0.3)
                # Canonical mode hands the input over a line at a time, so
                # writing it all up front is the same as typing it.
                t.type(data)
                return t.finish(linger=0.3 if console else None)
            finally:
                t.close()
        return self._under_wine(self.runner + list(args), None, once)

    def strip_wine_output(self, data):
        """`data` without Wine's own lines (as it is, without wine_log)."""
        return _WINE_LINE.sub(b"", data) if self.wine_log else data

    def _under_wine(self, argv, env, once):
        """once(env), the run of `argv`, with Wine's start-up failures told
        apart and retried."""
        if self.wine_log is None:
            return once(env)
        env = dict(env if env is not None else os.environ,
                   WINEDEBUG=WINE_DEBUG)
        for attempt in range(1, WINE_TRIES + 1):
            run = once(env)
            wine_lines = b"".join(_WINE_LINE.findall(run.stderr))
            run.stderr = _WINE_LINE.sub(b"", run.stderr)
            with open(self.wine_log, "ab") as log:
                log.write(b"==== %s (try %d)\n"
                          % (shlex.join(argv).encode(), attempt))
                log.write(wine_lines)
            failure = wine_start_failure(wine_lines)
            if failure is None:
                return run
            print("harness: Wine failed to start %s (%s) on try %d of %d; "
                  "see %s" % (shlex.join(argv)[:120], failure, attempt,
                              WINE_TRIES, self.wine_log), file=sys.stderr)
        raise AssertionError("Wine failed to start %s %d times (%s); see %s"
                             % (shlex.join(argv)[:120], WINE_TRIES, failure,
                                self.wine_log))
