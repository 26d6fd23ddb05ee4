#!/usr/bin/env python3
"""End-to-end tests of the command line of stddev and stddev-testdata.

stddev-testdata takes only -h, --help and --version; stddev takes options and
FILE operands too (tests/e2e/test_big_inputs.py, test_conventions.py). An
argument a program does not take must be refused with status 2, in the
words of GNU's getopt_long, before a byte of input is read or a file is
written.

    python3 test_command_line.py --stddev PATH --testdata PATH
                                 [--runner CMD] [--crlf] [--wine-log FILE]
                                 [--expect-version X.Y.Z] [--system-stand-in LIB]
                                 [unittest options and test names]
"""

import os
import re
import shlex
import subprocess
import tempfile
import unittest

import harness
from harness import config, on_another_system, quoted


# Input that stddev would answer with a line, so any reading shows.
INPUT = b"1 3\n"


def run(name, args, cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        env=None):
    return config.build.run_batch([config.programs[name]] + args, cwd=cwd, stdin=stdin,
                                  stdout=stdout, env=env)


class CommandLineTest(harness.InTemporaryDirectory):
    def lines(self, out):
        """The lines of `out`, each checked to end with the build's line end."""
        self.assertTrue(out.endswith(config.build.line_end), out)
        lines = out[:-len(config.build.line_end)].split(config.build.line_end)
        for line in lines:
            self.assertNotIn(b"\n", line)
            self.assertNotIn(b"\r", line)
        return [line.decode("ascii") for line in lines]

    def help_lines(self, name, option="--help"):
        proc = run(name, [option], self.cwd)
        self.assertEqual(proc.status, 0, proc.stderr)
        self.assertEqual(proc.stderr, b"")
        self.assertEqual(os.listdir(self.cwd), [])
        return self.lines(proc.stdout)

    def test_help(self):
        for name in config.programs:
            with self.subTest(program=name):
                lines = self.help_lines(name)
                usage = {"stddev": "[OPTION]... [FILE]...",
                         "stddev-testdata": "[OPTION]..."}[name]
                self.assertEqual(lines[0], "Usage: %s %s" % (name, usage))
                text = "\n".join(lines)
                for word in ("-h, --help", "--version", "Example"):
                    self.assertIn(word, text)
                if name == "stddev":
                    self.assertRegex(text, r"(?m)^  --  +end the options")
                status = text[text.index("Exit status:"):]
                for code in ("0", "1", "2"):
                    self.assertRegex(status, r"\b%s\b" % code)
                self.assertTrue(all(len(line) <= 79 for line in lines), text)

    def test_help_as_checked_in(self):
        # Every byte of both helps, so that no word changes unseen: after a
        # deliberate change, write the new text to tests/data/help/.
        here = os.path.dirname(os.path.abspath(__file__))
        for name in config.programs:
            with self.subTest(program=name):
                golden = os.path.join(here, "..", "data", "help",
                                      name + (".windows" if config.windows else "") + ".txt")
                with open(golden, encoding="ascii") as f:
                    self.assertEqual(self.help_lines(name), f.read().splitlines())

    def test_other_names_of_help(self):
        # The forms of Windows: test_conventions.py.
        for name in config.programs:
            with self.subTest(program=name):
                self.assertEqual(self.help_lines(name, "-h"), self.help_lines(name))

    def test_help_example_holds(self):
        # The example the help shows is run as it stands, with the program
        # under test in place of its name. Windows' is cmd's:
        # test_conventions.py.
        if config.windows:
            self.skipTest("the example is typed into cmd")
        lines = self.help_lines("stddev")
        self.assertIn("batch mode", "\n".join(lines))
        self.assertIn("interactive mode", "\n".join(lines))
        at = lines.index("Example:")
        command, expected = lines[at + 1], lines[at + 2]
        self.assertTrue(command.startswith("  $ "), command)
        program = shlex.join(config.build.runner + [config.stddev])
        shell = re.sub(r"\bstddev\b", lambda _: program, command[4:])
        proc = config.build.run_batch(["/bin/sh", "-c", shell], cwd=self.cwd,
                                      stdin=subprocess.DEVNULL, behind_runner=False)
        self.assertEqual(proc.status, 0, proc.stderr)
        self.assertEqual(proc.stdout, expected.strip().encode() + config.build.line_end)

    def test_version(self):
        for name in config.programs:
            with self.subTest(program=name):
                proc = run(name, ["--version"], self.cwd)
                self.assertEqual(proc.status, 0, proc.stderr)
                self.assertEqual(proc.stderr, b"")
                lines = self.lines(proc.stdout)
                self.assertEqual(len(lines), 2, lines)
                if config.expect_version is None:
                    self.assertRegex(lines[0], r"\A%s \d+\.\d+\.\d+\Z"
                                     % re.escape(name))
                else:
                    self.assertEqual(lines[0], "%s %s" % (name, config.expect_version))
                self.assertEqual(lines[1], "License: MIT")

    def test_only_known_options_act_first_one_wins(self):
        for name in config.programs:
            with self.subTest(program=name):
                version = run(name, ["--version"], self.cwd).stdout
                both = run(name, ["--version", "--help"], self.cwd)
                self.assertEqual(both.status, 0, both.stderr)
                self.assertEqual(both.stdout, version)
                help_once = run(name, ["--help"], self.cwd).stdout
                twice = run(name, ["--help", "--help"], self.cwd)
                self.assertEqual(twice.triple(), (0, help_once, b""))

    def test_refusals(self):
        # (arguments, what stddev-testdata says, what stddev says or None
        # where it reads FILE operands)
        extra = "extra operand %s"
        cases = [
            (["data.txt"], extra % quoted("data.txt"), None),
            (["-"], extra % quoted("-"), None),
            ([""], extra % quoted(""), None),
            (["1 3"], extra % quoted("1 3"), None),
            (["--help", "x"], extra % quoted("x"), None),
            (["x", "--version"], extra % quoted("x"), None),
            (["--", "--help"], extra % quoted("--help"), None),
            (["-H"], "invalid option -- %s" % quoted("H"), "invalid option -- %s" % quoted("H")),
            (["--Help"], "unrecognized option %s" % quoted("--Help"), "unrecognized option %s" % quoted("--Help")),
            (["--help=all"], "option %s doesn't allow an argument" % quoted("--help"),
             "option %s doesn't allow an argument" % quoted("--help")),
            # The first fault of getopt_long comes before any operand.
            (["x", "--help", "-H"], "invalid option -- %s" % quoted("H"), "invalid option -- %s" % quoted("H")),
            # The options of a run are not stddev-testdata's.
            (["--exact"], "unrecognized option %s" % quoted("--exact"), None),
            (["--max-memory", "1K"], "unrecognized option %s" % quoted("--max-memory"), None),
            (["/?"], None if config.windows else extra % quoted("/?"), None),
        ]
        help_option = "/?" if config.windows else "--help"
        for name in config.programs:
            for args, by_testdata, by_stddev in cases:
                reported = by_stddev if name == "stddev" else by_testdata
                if reported is None:
                    continue
                with self.subTest(program=name, args=args):
                    with tempfile.TemporaryFile() as data:
                        data.write(INPUT)
                        data.seek(0)
                        proc = run(name, args, self.cwd, stdin=data)
                        # The child shares the file offset: it read nothing.
                        self.assertEqual(os.lseek(data.fileno(), 0,
                                                  os.SEEK_CUR), 0)
                    self.assertEqual(proc.status, 2)
                    self.assertEqual(proc.stdout, b"")
                    self.assertEqual(
                        proc.stderr,
                        ("%s: %s" % (name, reported)).encode() + config.build.line_end
                        + ("Try %s for more information." % quoted(name + " " + help_option))
                        .encode() + config.build.line_end)
                    self.assertEqual(os.listdir(self.cwd), [])

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_write_failure(self):
        for name in config.programs:
            for option in ("--help", "--version"):
                with self.subTest(program=name, option=option):
                    with open("/dev/full", "wb") as full:
                        proc = run(name, [option], self.cwd, stdout=full)
                    self.assertEqual(proc.status, 1)
                    prefix = ("%s: write error: " % name).encode()
                    self.assertTrue(proc.stderr.startswith(prefix),
                                    proc.stderr)
                    self.assertEqual(len(self.lines(proc.stderr)), 1,
                                     proc.stderr)
                    if not config.build.runner:
                        self.assertEqual(
                            proc.stderr,
                            prefix + b"No space left on device" + config.build.line_end)

    def test_standard_output_that_fails_without_an_error_to_write(self):
        # A write that takes no byte is no success to try again for ever;
        # nor is a close that fails (a delayed write error) a success.
        env = on_another_system(self)
        with open(os.path.join(self.cwd, "input"), "wb") as f:
            f.write(INPUT)
        runs = [(name, [option]) for name in config.programs
                for option in ("--help", "--version")]
        runs.append(("stddev", ["input"]))
        for change, error in (("STAND_IN_STDOUT_TAKES_NOTHING", b"No space left on device"),
                              ("STAND_IN_STDOUT_CLOSE_FAILS", b"Input/output error")):
            for name, args in runs:
                with self.subTest(change=change, program=name, args=args):
                    proc = run(name, args, self.cwd, env=dict(env, **{change: "1"}))
                    self.assertEqual(
                        (proc.status, proc.stderr),
                        (1, b"%s: write error: %s" % (name.encode(), error) + config.build.line_end))


if __name__ == "__main__":
    harness.main(timeout=30.0, needs=("testdata",))
