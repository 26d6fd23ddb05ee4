"""What the end-to-end test scripts share: the options that point them at
a build and the way they run and report."""

import os
import sys
import unittest


def add_build_options(parser, crlf_help='output lines end with "\\r\\n"'):
    """--runner (a command prefix such as "wine") and --crlf."""
    parser.add_argument("--runner", default="", help='command prefix, e.g. "wine"')
    parser.add_argument("--crlf", action="store_true", help=crlf_help)


def run_tests(argv0, unittest_args, executables):
    """Runs this script's tests once every executable exists; gives the
    exit status: 0 all passed, 1 a failure, 2 a missing executable."""
    for path in executables:
        if not os.path.exists(path):
            print("no such executable: %s" % path, file=sys.stderr)
            return 2
    program = unittest.main(argv=[argv0] + unittest_args, exit=False)
    return 0 if program.result.wasSuccessful() else 1
