#!/usr/bin/env python3
"""End-to-end tests of interactive mode at a terminal, through both of its
readers, driven by keystrokes as a person types:

- the plain reader: standard input a pseudo-terminal in its default
  (canonical) mode, standard output and error pipes;
- line editing: standard input, output and error all on one pseudo-terminal
  that is the program's controlling terminal, as a shell starts it.

Every line typed must mean the same on both: one table of cases runs
through each.

When libedit cannot be used, the plain reader serves the terminal instead:
shown with stand-ins of the library found first on the library path (one
without libedit's functions, one with them but a symbol no library defines).

    python3 test_line_editing.py --stddev PATH
        [--libedit-soname NAME --libedit-stand-in LIBRARY
         --libedit-unresolved-stand-in LIBRARY] [unittest options]
"""

import os
import re
import shutil
import tempfile
import unittest

import harness
from harness import config

UP = b"\x1b[A"
LEFT = b"\x1b[D"
TOO_FEW = harness.TOO_FEW
END = "the session ends"
RESULT_LINE = re.compile(rb"-?\d+\.\d{6}|-?nan|" + re.escape(TOO_FEW.encode()))


class Session:
    """The program at a fresh pseudo-terminal with the system's settings, as
    a person's terminal has them. With `editing`, all three streams are on
    the terminal, its controlling terminal; otherwise only standard input
    is, and output and error are pipes. `editor`: whether libedit is to
    take the terminal (with `editing`, unless it cannot be used)."""

    def __init__(self, test, editing, env=None, editor=None, typed_ahead=b""):
        self.test = test
        self.editing = editing
        self.editor = editing if editor is None else editor
        self.out = "terminal" if editing else "stdout"
        self.term = harness.Terminal(config.build, [config.stddev], stdout_on_terminal=editing,
                                     stderr_on_terminal=editing,
                                     controlling=editing, as_is=True, env=env,
                                     typed_ahead=typed_ahead)

    def read_until(self, needle):
        return self.term.read_until(needle, self.out)

    def enter(self, line):
        """Types `line` and Enter; gives the result lines printed for it,
        or END when the session ends instead of prompting again."""
        if self.editor:
            # A person types once the prompt is shown: the editor has the
            # terminal out of canonical mode by then, or a Ctrl-D typed at
            # once would wait there as an end of input that raw mode loses.
            # (Keys typed earlier are a case of their own: test_typed_ahead.)
            self.test.assertFalse(self.term.canonical(), "the prompt came before raw mode")
        self.term.type(line + b"\r")
        # Line editing redraws the prompt while editing; the next one comes
        # after the line end of the entered line.
        chunk = self.term.read_until(b"\n> " if self.editing else b"> ", self.out,
                                     or_end=True)
        lines = [ln for ln in re.split(rb"\r?\n|\r", chunk.removesuffix(b"> ")) if ln]
        if not self.editing:
            # Standard output holds only prompts and results.
            self.test.assertTrue(all(RESULT_LINE.fullmatch(ln) for ln in lines), chunk)
        results = [ln.decode() for ln in lines if RESULT_LINE.fullmatch(ln)]
        if chunk.endswith(b"> "):
            return results
        return results + [END] if results else END

    def finish(self):
        """Waits for the program to end; gives its status and standard error
        (the screen with line editing)."""
        run = self.term.finish()
        return run.status, run.terminal if self.editing else run.stderr


# Each case is one session: the lines typed, each with the result lines it
# must print, or END where the session must end. A session that is still
# going after its last line is ended with "exit".
CASES = {
    "ordinary session": [
        (b"1 3", ["1.414214"]),
        (b"5", [TOO_FEW]),
        (b"", [TOO_FEW]),
        (b" \t ", [TOO_FEW]),
        (b"1 x 2", []),
        (b"2 4 4 4 5 5 7 9", ["2.138090"]),
        ("\u0661 \u0663".encode(), ["1.414214"]),  # Arabic-Indic 1 and 3
        (b"1e999 1", ["nan"]),
    ],
    # Bytes that are not UTF-8, and characters that are neither whitespace
    # nor digits, make their token not a number: the line is dropped.
    "invalid byte inside a number": [(b"1\xff2 5", [])],
    "Latin-1 byte": [(b"1 \xe9 2", [])],
    "sequence cut short": [(b"1 \xe2\x80 2", [])],
    "letters beyond ASCII": [("1 \u00e9 2".encode(), []), ("1 \u00e4 3".encode(), [])],
    "C1 control": [("1 \u0088 3".encode(), [])],
    "control characters": [(b"1\x07 3", []), (b"1 \x182 5", [])],  # Ctrl-G, Ctrl-X
    # Whitespace of every kind separates.
    "next line": [("1\u00853".encode(), ["1.414214"])],
    "information separators": [(b"1\x1d3", ["1.414214"]), (b"1\x1e3", ["1.414214"]),
                               (b"1\x1f3", ["1.414214"])],
    "Unicode spaces": [("1\u00a03".encode(), ["1.414214"]), ("1\u20283".encode(), ["1.414214"]),
                       ("1\u30003".encode(), ["1.414214"])],
    # A byte order mark is skipped at the very start of input only.
    "byte order mark first": [(b"\xef\xbb\xbf1 3", ["1.414214"]), (b"\xef\xbb\xbf1 3", [])],
    "byte order mark later": [(b"1 3", ["1.414214"]), (b"\xef\xbb\xbf1 3", [])],
    "exit": [(b"exit", END)],
    "EXIT with blanks": [(b"  EXIT ", END)],
    "Exit with other whitespace": [("\u0085Exit\t\x1f".encode(), END)],
    "exit with an invalid byte": [(b"e\xffxit", []), (b"1 3", ["1.414214"])],
    "exit and a word": [(b"exit now", []), (b"1 3", ["1.414214"])],
    "end of input": [(b"1 3", ["1.414214"]), (b"\x04", END)],
}


@unittest.skipIf(harness.termios is None, "no pseudo-terminals on this host")
class InteractiveTest(unittest.TestCase):
    def run_case(self, editing, steps):
        s = Session(self, editing)
        try:
            self.assertIsNotNone(s.read_until(b"> "), "no first prompt")
            for typed, expected in steps:
                self.assertEqual(s.enter(typed), expected, typed)
            if steps[-1][1] != END:
                self.assertEqual(s.enter(b"exit"), END)
        finally:
            status, rest = s.finish()
        self.assertEqual(status, 0, rest)
        if not editing:
            self.assertEqual(rest, b"")

    def test_plain_reader(self):
        for name, steps in CASES.items():
            with self.subTest(name):
                self.run_case(False, steps)

    def test_line_editing(self):
        for name, steps in CASES.items():
            with self.subTest(name):
                self.run_case(True, steps)


@unittest.skipIf(harness.termios is None, "no pseudo-terminals on this host")
class EditingKeysTest(unittest.TestCase):
    def test_typed_recalled_and_edited_lines(self):
        s = Session(self, editing=True)
        s.read_until(b"> ")
        self.assertEqual(s.enter(b"1 3"), ["1.414214"])
        # Up arrow recalls "1 3"; Enter runs it again.
        self.assertEqual(s.enter(UP), ["1.414214"])
        # Recall, move left past the 3, insert a 2: "1 23" -> 1 and 23.
        self.assertEqual(s.enter(UP + LEFT + b"2"), ["15.556349"])
        # Ctrl-A to the start, Ctrl-E to the end, Ctrl-B back over " x" and
        # Ctrl-K to kill it: "1 3".
        self.assertEqual(s.enter(b"3\x01" + b"1 \x05 x\x02\x02\x0b"), ["1.414214"])
        self.assertEqual(s.enter(b"\x04"), END)  # Ctrl-D at an empty line
        status, rest = s.finish()
        self.assertEqual(status, 0, rest)


    # Keys typed before the program reads them wait in the terminal's
    # canonical mode, where Ctrl-D at the start of a line is the end of
    # input: it must end the session there too, after the lines before it,
    # and the editing keys among them still edit.
    TYPED_AHEAD = [
        (b"\x04", []),
        (b"1 3\r\x04", ["1.414214"]),
        (b"1 3\r" + UP + b"\r\x04\r", ["1.414214", "1.414214"]),
    ]

    def test_typed_ahead(self):
        for typed, results in self.TYPED_AHEAD:
            with self.subTest(typed):
                s = Session(self, editing=True, typed_ahead=typed)
                status, screen = s.finish()
                self.assertEqual(status, 0, screen)
                shown = [ln.decode() for ln in re.split(rb"\r?\n|\r", screen)
                         if RESULT_LINE.fullmatch(ln)]
                self.assertEqual(shown, results, screen)

    # The control keys the editor hands to libedit as its commands, one
    # line each in one session (the history builds up as it goes). A key
    # left out of the editor's table would become U+FFFD and drop its line.
    KEYS = [
        (b"1 3", ["1.414214"]),
        (b"\x10", ["1.414214"]),                         # Ctrl-P: the line before
        (b"2 4 4 4 5 5 7 9", ["2.138090"]),
        (b"\x10\x10\x0e", ["2.138090"]),                 # Ctrl-P twice, Ctrl-N: the next
        (b"1 34\x7f", ["1.414214"]),                     # Delete: the character before
        (b"1 34\x08", ["1.414214"]),                     # Ctrl-H: the same
        (b"1 3x\x02\x04", ["1.414214"]),                 # Ctrl-B, Ctrl-D: the character under
        (b"13\x01\x06 ", ["1.414214"]),                  # Ctrl-A, Ctrl-F: one forward
        (b"1 43\x14", ["23.334524"]),                    # Ctrl-T: "1 34"
        (b"9 9\x151 3", ["1.414214"]),                   # Ctrl-U: kill the line
        (b"1\x16\x093", ["1.414214"]),                   # Ctrl-V: the Tab as typed
        (b"1 3 99\x17", ["1.414214"]),                   # Ctrl-W: kill the word before
        (b"1 3\x01\x0b\x19", ["1.414214"]),              # Ctrl-A, Ctrl-K, Ctrl-Y: yank it back
    ]

    # What the history keeps: a line entered twice in a row once, an empty
    # line not at all, and each line without its line end.
    HISTORY = [
        (b"1 3", ["1.414214"]),
        (b"1 2", ["0.707107"]),
        (b"1 2", ["0.707107"]),
        (UP + UP, ["1.414214"]),                         # past "1 2" once
        (b"", [TOO_FEW]),
        (UP, ["1.414214"]),                              # not the empty line
    ]

    def run_session(self, steps):
        s = Session(self, editing=True)
        s.read_until(b"> ")
        for typed, expected in steps:
            self.assertEqual(s.enter(typed), expected, typed)
        self.assertEqual(s.enter(b"exit"), END)
        status, rest = s.finish()
        self.assertEqual(status, 0, rest)

    def test_every_editing_key(self):
        self.run_session(self.KEYS)

    def test_history(self):
        self.run_session(self.HISTORY)


@unittest.skipIf(harness.termios is None, "no pseudo-terminals on this host")
class LibeditUnusableTest(unittest.TestCase):
    """Found first on the library path under libedit's soname: a file that
    is no library, or a library without libedit's functions. The session
    at the terminal goes on through the plain reader."""

    def test_plain_reader_takes_over(self):
        if not (config.libedit_soname and config.libedit_stand_in and config.libedit_unresolved_stand_in):
            self.skipTest("no --libedit-soname and both --libedit-*stand-in")
        for name, stand_in in (("not a library", None),
                               ("no libedit functions", config.libedit_stand_in),
                               ("a symbol unresolved", config.libedit_unresolved_stand_in)):
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, config.libedit_soname)
                if stand_in:
                    shutil.copyfile(stand_in, path)
                else:
                    open(path, "wb").close()
                s = Session(self, editing=True, env=dict(os.environ, LD_LIBRARY_PATH=folder),
                            editor=False)
                s.read_until(b"> ")
                self.assertEqual(s.enter(b"1\x1e3"), ["1.414214"])
                self.assertEqual(s.enter(b"exit"), END)
                status, screen = s.finish()
                self.assertEqual(status, 0, screen)
                # The terminal's own echo in canonical mode, where line
                # editing would show the separator as a space.
                self.assertIn(b"1^^3\r\n", screen)


if __name__ == "__main__":
    harness.main()
