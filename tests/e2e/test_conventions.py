#!/usr/bin/env python3
"""End-to-end tests of the conventions of each system: on Windows
wildcards the program expands, the help for cmd and PowerShell, names
quoted as cmd quotes them, the temporary directory of TMP and TEMP and a
final Ctrl-Z as the end mark of an input; elsewhere none of that, the
shell's quoting and TMPDIR. And on both, the command line as GNU's
getopt_long reads it: unique prefixes, its wordings, the forms of a size,
and a hint when the operands are numbers.

Under Wine the commands a user types into cmd run from a batch file
through Wine's cmd, which leaves quotes and wildcards to the program as
Windows' does.

    python3 test_conventions.py --stddev PATH --testdata PATH
                                [--runner CMD] [--crlf] [--wine-log FILE]
                                [unittest options and test names]
"""

import functools
import os
import shlex
import subprocess
import unittest

import harness
from harness import config, nl, quoted, write_file


def windows_only(test):
    """A test of what only Windows does, skipped elsewhere."""
    @functools.wraps(test)
    def on_windows(self):
        if not config.windows:
            self.skipTest("Windows only")
        return test(self)
    return on_windows


def windows_path(path):
    """The path Wine gives a host path: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


class Case(harness.InTemporaryDirectory):
    def run_program(self, args, data=b"", program="stddev", via="pipe"):
        return config.build.run_batch([config.programs[program]] + args, data=data, via=via, cwd=self.cwd)

    def run_in_cmd(self, lines):
        """`lines` typed into cmd in the test's directory, the programs by
        their names; standard input is empty."""
        text = "@echo off\r\n"
        for line in lines:
            for name, path in config.programs.items():
                line = line.replace("%s.exe" % name, '"%s"' % windows_path(path))
            text += line + "\r\n"
        write_file(self.path("typed.bat"), text.encode())
        return config.build.run_batch(["cmd", "/c", "typed.bat"], stdin=subprocess.DEVNULL, cwd=self.cwd)

    def assertResult(self, run, values):
        self.assertEqual(run.triple(), (0, config.build.result_line(values), b""))

    def assertFails(self, run, status, *lines):
        self.assertEqual(run.triple(), (status, b"", nl("".join(line + "\n" for line in lines))))

    def assertUsageError(self, run, message, program="stddev"):
        help_option = "/?" if config.windows else "--help"
        self.assertFails(run, 2, "%s: %s" % (program, message),
                         "Try %s for more information." % quoted(program + " " + help_option))


class WildcardTest(Case):
    def setUp(self):
        super().setUp()
        write_file(self.path("a.txt"), b"1\n")
        write_file(self.path("b c.txt"), b"3\n")
        write_file(self.path("d.TXT"), b"8\n")
        write_file(self.path("e.csv"), b"1000\n")
        os.mkdir(self.path("folder.txt"))  # never a match: it is no file

    def test_unquoted_pattern(self):
        run = self.run_program(["*.txt"])
        if config.windows:
            self.assertResult(run, [1, 3, 8])
        else:
            # The shell expands; the program takes the name as it is.
            self.assertFails(run, 1, "stddev: cannot open '*.txt': No such file or directory")
        if config.windows:
            self.assertResult(self.run_program([self.path("?.txt"), "-"], data=b"5"), [1, 8, 5])

    @windows_only
    def test_hidden_files_are_not_matched(self):
        run = self.run_in_cmd(["attrib +h a.txt", "stddev.exe *.txt"])
        self.assertResult(run, [3, 8])

    def test_pattern_matching_nothing(self):
        if not config.windows:
            self.assertFails(self.run_program(["nothing*.txt"]), 1,
                             "stddev: cannot open 'nothing*.txt': No such file or directory")
            return
        # Nothing read, whatever else the line names; a folder that is not
        # there matches nothing either.
        for typed, shown in (("nothing*.txt", '"nothing*.txt"'), ("a.txt nothing*.txt", '"nothing*.txt"'),
                             ("none\\?.txt", '"none\\?.txt"'), ('"?"*.txt', '"?*.txt"')):
            with self.subTest(typed=typed):
                self.assertFails(self.run_in_cmd(["stddev.exe %s" % typed]), 1, "stddev: no file matches " + shown)

    @windows_only
    def test_quoted_pattern_is_a_name(self):
        for typed in ('"*.txt"', '"*".txt'):
            with self.subTest(typed=typed):
                run = self.run_in_cmd(["stddev.exe %s" % typed])
                self.assertEqual((run.status, run.stdout), (1, b""))
                self.assertTrue(run.stderr.startswith(b'stddev: cannot open "*.txt": '), run.stderr)
        # Unquoted in cmd, and a quoted name beside it.
        self.assertResult(self.run_in_cmd(['stddev.exe *.csv "b c.txt"']), [1000, 3])

    @windows_only
    def test_wildcard_outside_quotes_expands_the_quoted_rest(self):
        os.mkdir(self.path("My Data"))
        write_file(os.path.join(self.path("My Data"), "x.txt"), b"2\n")
        write_file(os.path.join(self.path("My Data"), "y.txt"), b"4\n")
        for typed, values in (('"My Data"\\*.txt', [2, 4]), ('*".txt"', [1, 3, 8]), ('"My Data\\x".*', [2])):
            with self.subTest(typed=typed):
                self.assertResult(self.run_in_cmd(["stddev.exe %s" % typed]), values)

    @windows_only
    def test_expanded_names_are_never_options(self):
        # Each of these names would be an option, or take the next as its
        # value, were it typed.
        for name, value in (("-d.txt", b"5\n"), ("--exact.txt", b"7\n"), ("--.txt", b"9\n")):
            write_file(self.path(name), value)
        with self.subTest(typed="*.txt"):
            self.assertResult(self.run_in_cmd(["stddev.exe *.txt"]), [9, 7, 5, 1, 3, 8])
        # Nor is an option's value ever a pattern: -d takes the * itself.
        write_file(self.path("data.star"), b"a*1\nb*3\n")
        for typed in ("-d * -f 2 data.star", "-d* --field=2 data.star", "--delimiter=* -f 2 *.star"):
            with self.subTest(typed=typed):
                self.assertResult(self.run_in_cmd(["stddev.exe " + typed]), [1, 3])


class HelpTest(Case):
    FORMS = ["/?", "-?", "/h", "/help", "/HELP", "/H"]

    def help_text(self, program):
        run = self.run_program(["--help"], program=program)
        self.assertEqual((run.status, run.stderr), (0, b""))
        return run.stdout

    def test_windows_forms(self):
        for program in config.programs:
            text = self.help_text(program)
            for form in self.FORMS:
                with self.subTest(program=program, form=form):
                    run = self.run_program([form], program=program)
                    if config.windows:
                        self.assertEqual(run.triple(), (0, text, b""))
                    elif form == "-?":
                        self.assertUsageError(run, "invalid option -- '?'", program)
                    elif program == "stddev":
                        self.assertFails(run, 1, "stddev: cannot open %s: No such file or directory"
                                         % ("'/?'" if form == "/?" else form))
                    else:
                        self.assertUsageError(run, "extra operand '%s'" % form, program)

    def test_text_for_the_system(self):
        words = {  # program -> (words of the Windows help, of the others)
            "stddev": (["C:\\> ", "PS C:\\> ", "/?, -h, --help", "Get-Content", "type ", "< data\\",
                        "data\\*.txt", "%TEMP%", "Ctrl-Z then Enter"], ["$ ", "TMPDIR", "Ctrl-D"]),
            "stddev-testdata": (["C:\\> ", "PS C:\\> ", "/?, -h, --help", "standard_deviation_data\\data2.txt"],
                                ["$ ", "./standard_deviation_data/"]),
        }
        for program, (on_windows, elsewhere) in words.items():
            text = self.help_text(program).decode()
            for word in on_windows + elsewhere:
                with self.subTest(program=program, word=word):
                    self.assertEqual(word in text, config.windows == (word in on_windows))

    @windows_only
    def test_cmd_example_holds(self):
        lines = self.help_text("stddev").decode().split("\r\n")
        at = lines.index("Examples in cmd:")
        command, expected = lines[at + 1], lines[at + 2]
        self.assertTrue(command.startswith("  C:\\> "), command)
        run = self.run_in_cmd([command[len("  C:\\> "):].replace("stddev", "stddev.exe")])
        self.assertEqual(run.triple(), (0, expected.strip().encode() + b"\r\n", b""))


class NamesTest(Case):
    def test_names_as_the_shell_quotes_them(self):
        cases = [
            ("C:\\nope\\x.txt", '"C:\\nope\\x.txt"', "'C:\\nope\\x.txt'"),
            ("My Data\\x.txt", '"My Data\\x.txt"', "'My Data\\x.txt'"),
            ("dir\\x.txt", "dir\\x.txt", "'dir\\x.txt'"),
            ('say "x".txt', '"say ""x"".txt"', "'say \"x\".txt'"),
            ("it's", '"it\'s"', '"it\'s"'),
            ("\x1b[2Jx", '"\\x1B[2Jx"', "''$'\\033''[2Jx'"),
            ("a\tb", '"a\\x09b"', "'a'$'\\t''b'"),
        ]
        for name, by_cmd, by_shell in cases:
            with self.subTest(name=name):
                run = self.run_program([name])
                self.assertEqual((run.status, run.stdout), (1, b""))
                prefix = ("stddev: cannot open %s: " % (by_cmd if config.windows else by_shell)).encode()
                self.assertTrue(run.stderr.startswith(prefix), (prefix, run.stderr))
                self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)


class MessageQuotingTest(Case):
    def test_advice_runs_as_shown(self):
        advice = "-d " + quoted(";")
        self.assertUsageError(self.run_program(["--decimal-comma", "-d", ","]),
                              "option %s needs a delimiter other than %s, such as %s"
                              % (quoted("--decimal-comma"), quoted(","), advice))
        write_file(self.path("data.csv"), b"1,5;x\n3,5;y\n")
        typed = "--decimal-comma %s -f 1 data.csv" % advice
        if config.windows:
            run = self.run_in_cmd(["stddev.exe " + typed])
        else:
            program = " ".join(shlex.quote(word) for word in config.build.runner + [config.stddev])
            run = config.build.run_batch(["sh", "-c", program + " " + typed], cwd=self.cwd, behind_runner=False)
        self.assertResult(run, [1.5, 3.5])

    @windows_only
    def test_one_quoting_on_windows(self):
        # Every quote a double one, as cmd's; help included.
        for args in (["-d", ",,"], ["-d", '"'], ["-f", "1", "-f", "2"], ["--merge", "-f", "2"], ["--partial"],
                     ["--exactly"], ["-x"], ["--digits=x"], ["-d"], ["--decimal-comma", "-d", ","]):
            with self.subTest(args=args):
                run = self.run_program(args)
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertNotIn(b"'", run.stderr)
                self.assertIn(b'"', run.stderr)
        text = self.run_program(["/?"]).stdout
        self.assertIn(b'(",", ";", a tab...)', text)
        self.assertIn(b'-d then defaults to ";" and may not be ","', text)


class TemporaryDirectoryTest(Case):
    # --max-memory 0 spills every value.
    def test_from_tmp_and_temp_on_windows_tmpdir_elsewhere(self):
        data = write_file(self.path("data.txt"), b"1 3\n")
        missing = self.path("missing")
        if not config.windows:
            env = dict(os.environ, TMPDIR=missing, TMP=self.cwd, TEMP=self.cwd)
            run = config.build.run_batch([config.stddev, "--max-memory", "0", data], env=env, cwd=self.cwd)
            self.assertFails(run, 1, "stddev: cannot write a temporary file in %s: No such file or directory"
                             % missing)
            return
        # Wine takes TMP and TEMP from its registry, so cmd sets them.
        missing = windows_path(missing)
        run = self.run_in_cmd(["set TMPDIR=%s" % missing, "set TMP=%s" % windows_path(self.cwd),
                               "stddev.exe --max-memory 0 data.txt"])
        self.assertResult(run, [1, 3])
        run = self.run_in_cmd(["set TMP=", "set TEMP=%s" % missing, "stddev.exe --max-memory 0 data.txt"])
        self.assertFails(run, 1, 'stddev: cannot write a temporary file in "%s": Path not found' % missing)


class CtrlZTest(Case):
    CASES = [
        # (input, values on Windows, values elsewhere)
        (b"1 2\r\n8\x1a", [1, 2, 8], [1, 2]),
        (b"1 2 8\r\n\x1a", [1, 2, 8], [1, 2, 8]),
        (b"1 2 8\x1a\x1a", [1, 2], [1, 2]),  # the last one only
        (b"1\x1a 2 8", [2, 8], [2, 8]),      # in the middle it stays
        (b"1 2 8\x1a ", [1, 2], [1, 2]),     # and before a blank too
    ]

    def test_final_ctrl_z(self):
        for data, on_windows, elsewhere in self.CASES:
            values = on_windows if config.windows else elsewhere
            for via in ("pipe", "file"):
                with self.subTest(data=data, via=via):
                    self.assertResult(self.run_program([], data=data, via=via), values)
            with self.subTest(data=data, via="FILE operands"):
                write_file(self.path("z.txt"), data)
                # One FILE's end mark does not reach into the next.
                self.assertResult(self.run_program(["z.txt", "z.txt"]), values + values)


class GetoptTest(Case):
    def test_unique_prefixes(self):
        write_file(self.path("data.txt"), b"1000000000000000 1000000000000001 1000000000000002\n")
        for args in (["--ex", "data.txt"], ["data.txt", "--exa"], ["--no-p", "--e", "--max=1K", "data.txt"]):
            with self.subTest(args=args):
                self.assertEqual(self.run_program(args).triple(), (0, nl("1.000000\n"), b""))

    def test_wordings(self):
        # "--=" is a prefix of every option, "--m" of two.
        cases = [
            ("stddev", ["--exact=1"], "option %s doesn't allow an argument" % quoted("--exact")),
            ("stddev", ["--max-memory"], "option %s requires an argument" % quoted("--max-memory")),
            ("stddev", ["x", "--max"], "option %s requires an argument" % quoted("--max-memory")),
            ("stddev", ["--=1"], "option %s is ambiguous; possibilities: %s" % (
                quoted("--=1"), " ".join(quoted("--" + o) for o in
                                         ("decimal-comma", "delimiter", "digits", "exact", "field", "help",
                                          "max-memory", "merge", "no-accuracy-warning", "no-progress", "partial",
                                          "strict", "version")))),
            ("stddev", ["--m"], "option %s is ambiguous; possibilities: %s %s" % (
                quoted("--m"), quoted("--max-memory"), quoted("--merge"))),
            ("stddev", ["--exactly"], "unrecognized option %s" % quoted("--exactly")),
            ("stddev", ["-x"], "invalid option -- %s" % quoted("x")),
            ("stddev-testdata", ["--v=1"], "option %s doesn't allow an argument" % quoted("--version")),
            ("stddev-testdata", ["--=1"], "option %s is ambiguous; possibilities: %s %s" % (
                quoted("--=1"), quoted("--help"), quoted("--version"))),
            ("stddev-testdata", ["x"], "extra operand %s" % quoted("x")),
        ]
        for program, args, message in cases:
            with self.subTest(program=program, args=args):
                self.assertUsageError(self.run_program(args, data=b"1 3\n", program=program), message, program)

    def test_sizes(self):
        write_file(self.path("data.txt"), b"1 3\n")
        for size in ("64m", "64MB", "1.5G", "8k", "0.5KiB", "100B", "0"):
            with self.subTest(size=size):
                self.assertResult(self.run_program(["--max-memory", size, "data.txt"]), [1, 3])
        for size in ("64x", "1.5", "1Kb", "-1"):
            with self.subTest(size=size):
                self.assertUsageError(self.run_program(["--max-memory=" + size]), (
                    "invalid size %s; SIZE is a number of bytes, or a number and a unit: K, M, G or T "
                    "(either case, or KiB, MiB, GiB, TiB) for powers of 1024, KB, MB, GB or TB for "
                    "powers of 1000") % quoted(size))

    def test_numbers_as_operands(self):
        run = self.run_program(["1", "2.5", "3"])
        self.assertEqual((run.status, run.stdout), (1, b""))
        lines = run.stderr.split(config.build.line_end)
        self.assertEqual(len(lines), 3, run.stderr)
        self.assertTrue(lines[0].startswith(b"stddev: cannot open 1: "), run.stderr)
        self.assertEqual(lines[1], b"stddev: numbers go on standard input, as in: echo 1 2.5 3 | stddev")
        # Not when a name is among them.
        write_file(self.path("data.txt"), b"1 3\n")
        run = self.run_program(["data.txt", "2"])
        self.assertEqual(run.stderr.count(config.build.line_end), 1, run.stderr)
        # Nor for a failure past the opening: files named 1 and 2 opened,
        # the result not written.
        if not config.windows and os.path.exists("/dev/full"):
            write_file(self.path("1"), b"1\n")
            write_file(self.path("2"), b"3\n")
            with open("/dev/full", "wb") as full:
                run = config.build.run_batch([config.stddev, "1", "2"], stdout=full, cwd=self.cwd)
            self.assertEqual((run.status, run.stderr),
                             (1, b"stddev: write error: No space left on device\n"))


if __name__ == "__main__":
    harness.main(timeout=30.0, needs=("testdata",))
