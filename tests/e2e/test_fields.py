#!/usr/bin/env python3
"""End-to-end tests of delimited fields (-d, -f N or NAME, --decimal-comma)
and of --strict.

Each case's input goes to the program on a pipe, on a regular file and as
a FILE operand; its output is compared byte for byte with an independent
model: the fields as Python's csv module reads them, each stripped and
read by float(), and the default computation's or --exact's line of
harness. --strict's refusals and the usage errors are compared with the
messages they must give.

    python3 test_fields.py --stddev PATH [--runner CMD] [--crlf] [--wine-log FILE]
                           [--no-pty] [unittest options and test names]
"""

import csv
import io
import os
import random
import subprocess
import unittest

import harness
from harness import config, nl

TRY_HELP = "Try 'stddev --help' for more information.\n"


def number(field, decimal_comma=False):
    """The value of one field's text as Python reads it, or None."""
    text = field.strip()
    if decimal_comma:
        if "." in text:
            return None
        text = text.replace(",", ".")
    try:
        return harness.to_float(text)
    except ValueError:
        return None


def field_values(text, delimiter=",", field=None, decimal_comma=False):
    """The model: the values of `field` (a number from 1, a header NAME, or
    None for every field) of `text`, one input, as Python's csv module
    splits it, a leading space before a quote skipped."""
    text = text.removeprefix("\ufeff")
    rows = [row for row in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter,
                                      skipinitialspace=True) if row]
    if isinstance(field, str):
        if not rows:
            return []
        index = [f.strip() for f in rows[0]].index(field)
        rows = rows[1:]
    elif field is not None:
        index = field - 1
    values = []
    for row in rows:
        fields = row if field is None else row[index:index + 1]
        values += [v for v in (number(f, decimal_comma) for f in fields) if v is not None]
    return values


def options(delimiter=",", field=None, decimal_comma=False):
    args = ["-d", delimiter]
    if field is not None:
        args += ["-f", str(field)]
    if decimal_comma:
        args.append("--decimal-comma")
    return args


# (what, text, model keywords). Quoted fields, line ends, headers, ragged
# rows and empty fields, each where it decides the value.
CASES = [
    ("a header NAME, five columns", "a,b,c,d,e\n1,2,3,4,5\n6,7,8,9,10\n2,4,8,16,33\n",
     dict(field="c")),
    ("a field by number", "a,b,c\n1,2,3\n6,7,8\n", dict(field=3)),
    ("every field, spaces after the delimiters", "1, 2, 3\n4, 5, 6\n", dict()),
    ("quoted fields with the delimiter", 'x,"1,5",2\ny,"3",4\nz," 7 ",5\n', dict(field=2)),
    ("doubled quotes", '"a""b",1\n"""",2\n"x"",3",9\n', dict(field=2)),
    ("a quoted line end", '"line\none",1\n"two\r\nlines",2\n"x\ry",5\n', dict(field=2)),
    ("CRLF and a lone CR", "a;b\r\n1;2\r\n3;4\r5;7\r\n", dict(delimiter=";", field="b")),
    ("a byte order mark before the header", "\ufeffvalue,w\n1,2\n3,4\n", dict(field="value")),
    ("ragged rows", "1,2,3\n4\n5,6\n7,8,9,10\n,11\n", dict(field=2)),
    ("empty fields", "1,,3\n,,\n4,5,\n,6,\n", dict(field=2)),
    ("blank lines between", "h\n\n1\n\r\n2\n\n\n3\n", dict(field=1)),
    ("a decimal comma", "Messwert\r\n1,5\r\n2\r\n3\r\n4,25\r\n",
     dict(delimiter=";", field=1, decimal_comma=True)),
    ("a decimal comma, several columns", "a;b\n1,5;2\n\"2,5\";3\n3,25;1.000,5\n",
     dict(delimiter=";", decimal_comma=True)),
    ("a tab delimiter", "1\t2\n3\t4\n5\t9\n", dict(delimiter="\t", field=2)),
    ("words and numbers of the grammar", "x,1_000\ny,.5\nz,-inf\nw,1e999\nv,2E3\n", dict(field=2)),
    ("too few", "a,b\n1,2\n", dict(field="b")),
]


def random_csv(r):
    """A random text of fields from a pool that holds each kind of field."""
    pool = ["1", "-2.5", "3e2", "0.1", "17", '"4"', ' "5" ', '"6"x', '"7,5"', '"a""b"', '""', "",
            "  8  ", '"9\n"', '"1\r\n0"', "x", "nan", "-inf", '"1""2"', "1_2"]
    lines = []
    for _ in range(r.randrange(1, 40)):
        fields = [r.choice(pool) + (repr(r.uniform(-1e3, 1e3)) if r.random() < 0.3 else "")
                  for _ in range(r.randrange(0, 6))]
        lines.append(",".join(fields) + r.choice(["\n", "\r\n", "\r"]))
    return "".join(lines)


class FieldsTest(harness.InTemporaryDirectory):

    def runs(self, args, data):
        """The runs of `args` with `data` on a pipe, on a file and as a FILE
        operand: (how, Run)."""
        for via in harness.VIAS:
            yield via, config.build.run_via([config.stddev] + args, data, via, self.cwd, "in.csv")

    def check(self, what, text, model, extra=(), data=None, exact=False):
        values = field_values(text, **model)
        line = harness.exact_result_text(values) if exact else harness.result_text(values)
        expected = (0, nl(line + "\n"), b"")
        for how, run in self.runs(options(**model) + list(extra), text if data is None else data):
            with self.subTest(what, via=how):
                self.assertEqual(run.triple(), expected)

    def test_cases(self):
        for what, text, model in CASES:
            self.check(what, text, model)

    def test_random_files(self):
        r = random.Random(28)
        for k in range(60):
            text = random_csv(r)
            self.check("random file %d" % k, text, dict(field=r.randrange(1, 4)))
            self.check("random file %d, every field" % k, text, dict())

    def test_with_exact_the_budget_and_utf16(self):
        what, text, model = CASES[0]
        self.check(what, text, model, extra=["--exact"], exact=True)
        self.check(what + ", past a budget of none", text, model, extra=["--max-memory", "0"])
        for codec in ("utf-16", "utf-16-be"):
            data = "\ufeff".encode(codec) + text.encode(codec) if codec == "utf-16-be" else text.encode(codec)
            self.check(what + " in " + codec, text, model, data=data)

    def test_issue_rows(self):
        # The rows of the table that --strict and the fields answer.
        rows = [
            (["-d", ","], "1, 2, 3\n4, 5, 6\n", "1.870829"),
            (["-d", ";", "-f", "Messwert", "--decimal-comma"], "Messwert\r\n1,5\r\n2\r\n3\r\n4,25\r\n", "1.214067"),
            (["--decimal-comma"], "Messwert\r\n1,5\r\n2\r\n3\r\n4,25\r\n", "1.214067"),
        ]
        for args, text, line in rows:
            with self.subTest(args):
                run = config.build.run_batch([config.stddev] + args, text)
                self.assertEqual(run.triple(), (0, nl(line + "\n"), b""))

    def test_many_files_each_with_its_header(self):
        names = []
        for k, text in enumerate(["a,b\n1,2\n", "b,a\n3,4\n", "\n", "a,b\n5,9\n"]):
            names.append(os.path.join(self.cwd, "%d.csv" % k))
            with open(names[-1], "w") as f:
                f.write(text)
        run = config.build.run_batch([config.stddev, "-f", "b"] + names, stdin=subprocess.DEVNULL)
        self.assertEqual(run.triple(), (0, config.build.result_line([2, 3, 9]), b""))

    def test_strict(self):
        # (input, options, message for standard input: NAME is replaced
        # for a FILE operand).
        cases = [
            ("1\n2\n1,150.93\n", [], "NAME:3: '1,150.93' is not a number"),
            ("1 2\r\n3\r4 x5\n", [], "NAME:3: 'x5' is not a number"),
            ("1 2\n" + "9" * 100 + "x\n", [], "NAME:2: '" + "9" * 40 + "'... is not a number"),
            ("price\n1\n\"1,150.93\"\n", ["-f", "1"], "NAME:3: '1,150.93' is not a number"),
            ("a,b\n1,2\n3\n", ["-f", "b"], "NAME:3: no field 2: the line has 1 field"),
            ("a,b\n1,\n", ["-f", "2"], "NAME:2: field 2 is empty"),
            ("a,b\n1,\"2\n", ["-f", "2"], "NAME:2: the quote that opens this field is not closed"),
            ("1 2 3\n", [], None),
            ("a;b\n1;2,5\n", ["-d", ";", "-f", "b", "--decimal-comma"], None),
        ]
        for text, args, message in cases:
            for exact in ([], ["--exact"]):
                for how, run in self.runs(["--strict"] + exact + args, text):
                    with self.subTest(text, args=args + exact, via=how):
                        if message is None:
                            self.assertEqual((run.status, run.stderr), (0, b""))
                            continue
                        name = self.path("in.csv") if how == "operand" else "standard input"
                        self.assertEqual(run.triple(), (1, b"", nl(
                            "stddev: " + message.replace("NAME", name) + "\n")))

    def test_usage_errors(self):
        cases = [
            (["-f", "0"], "invalid field '0': a number from 1, or the NAME a header line gives the field"),
            (["--field="], "invalid field '': a number from 1, or the NAME a header line gives the field"),
            (["-d", ",,"], "invalid delimiter ',,': one ASCII character such as ',' ';' or a tab, "
                           "not '\"' or a line end"),
            (["-d", '"'], "invalid delimiter '\"': one ASCII character such as ',' ';' or a tab, "
                          "not '\"' or a line end"),
            (["-f", "1", "--field", "2"], "option '--field' may be given once"),
            (["-d", ",", "-d;"], "option '--delimiter' may be given once"),
            (["-f"], "option requires an argument -- 'f'"),
            (["--field"], "option '--field' requires an argument"),
            (["--merge", "-d;"], "option '--merge' reads partial lines, not fields: it takes no -d, -f or "
                                 "--decimal-comma"),
            (["--decimal-comma", "-d", ","], "option '--decimal-comma' needs a delimiter other than ',', "
                                             "such as -d ';'"),
            (["-f", "price"], "the header of standard input has no field 'price'; its fields are 'a', 'b'"),
            (["-f", "a", "-d", ";"], "the header of standard input has no field 'a'; its fields are 'a,b'"),
        ]
        for args, message in cases:
            with self.subTest(args):
                run = config.build.run_batch([config.stddev] + args, "a,b\n1,2\n")
                self.assertEqual(run.triple(), (2, b"", nl("stddev: " + message + "\n" + TRY_HELP)))

    def test_readme_examples(self):
        # The README's section on CSV, run as it is written: each "$ "
        # line in a shell that finds this stddev, its output the lines
        # under it.
        if config.build.runner:
            self.skipTest("the examples run the program itself")
        readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
        with open(readme, encoding="utf-8") as f:
            section = f.read().split("## Columns of CSV\n")[1].split("\n## ")[0]
        examples = []
        for line in section.splitlines():
            if line.startswith("    $ "):
                examples.append((line[6:], []))
            elif line.startswith("    ") and examples:
                examples[-1][1].append(line[4:])
        self.assertGreater(len(examples), 5)
        env = dict(os.environ, PATH=os.path.dirname(config.stddev) + os.pathsep + os.environ["PATH"])
        for command, output in examples:
            with self.subTest(command):
                run = subprocess.run(command, shell=True, cwd=self.cwd, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, timeout=10)
                self.assertEqual(run.stdout, nl("".join(l + "\n" for l in output)))

    def test_interactive(self):
        if config.no_pty:
            self.skipTest("--no-pty")
        # --strict: the line is dropped, and said so.
        run = config.build.run_terminal([config.stddev, "--strict"], "1 3\n1 x 2\n4 6\nexit\n")
        self.assertEqual(run.triple(), (0, nl("> 1.414214\n> > 1.414214\n> "),
                                        nl("stddev: 'x' is not a number\n")))
        # Fields: rows read to the end of input, one line, no prompt.
        run = config.build.run_terminal([config.stddev, "-f", "2"], "a,b\n1,2\n3,4\n\x04")
        self.assertEqual(run.triple(), (0, config.build.result_line([2, 4]), b""))


if __name__ == "__main__":
    harness.main()
