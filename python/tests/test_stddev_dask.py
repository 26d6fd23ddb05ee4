#!/usr/bin/env python3
"""Tests of stddev_dask against a real distributed.LocalCluster of several
worker processes: on several block sizes the result is the bytes of one
`stddev --exact` run over the same files.

    python3 test_stddev_dask.py --stddev PATH [unittest options and test names]

The interpreter must have dask and distributed (Debian's python3-dask and
python3-distributed; tools/install-deps installs them).
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from distributed import Client, LocalCluster, get_task_stream  # noqa: E402

import stddev_dask  # noqa: E402

STDDEV = None
WORKERS = 4


def random_lines(r, n):
    values = []
    for _ in range(n):
        kind = r.randrange(20)
        if kind == 0:
            values.append(repr(r.choice([5e-324, -1e-310, 1.7976931348623157e308, -1e300])))
        elif kind == 1:
            values.append("x")  # not a number: skipped
        else:
            values.append(repr(1734700000 + r.random()))
    return "".join(v + ("\r\n" if r.random() < 0.1 else "\n") for v in values)


class ExactStddevTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
        cls.client = Client(cls.cluster)
        cls.tmp = tempfile.TemporaryDirectory(prefix="stddev_dask_")
        r = random.Random(30)
        cls.paths = []
        # A file that starts with a byte order mark, one without a final
        # line end, one empty.
        for i, text in enumerate(["\ufeff" + random_lines(r, 30_000), random_lines(r, 20_000) + "1e-320",
                                  "", random_lines(r, 5)]):
            path = os.path.join(cls.tmp.name, "part-%d.txt" % i)
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            cls.paths.append(path)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.tmp.cleanup()

    def whole(self, paths, *options):
        run = subprocess.run([STDDEV, "--exact", *options] + paths, capture_output=True, check=True)
        return run.stdout.decode().rstrip("\n")

    def test_same_bytes_whatever_the_block_size(self):
        expected = self.whole(self.paths)
        # Blocks of one piece read by read_bytes, then blocks of several
        # pieces written one after the other to one stddev.
        cases = [(4096, None), (10_007, None), (65_536, None), (1 << 20, None), (None, None),
                 (10_007, 4096), (65_536, 4096), ("300 kB", 10_007)]
        for blocksize, piece_size in cases:
            with self.subTest(blocksize=blocksize, piece_size=piece_size), \
                    mock.patch.object(stddev_dask, "PIECE_SIZE", piece_size or stddev_dask.PIECE_SIZE):
                with get_task_stream(self.client) as tasks:
                    got = stddev_dask.exact_stddev(self.paths, blocksize=blocksize, stddev=STDDEV, fan_in=3)
                self.assertEqual(got, expected)
                if blocksize == 4096:
                    # Hundreds of blocks, spread over the workers.
                    self.assertGreater(len({t["worker"] for t in tasks.data}), 1)

    def test_the_merged_partial_line_is_that_of_the_whole(self):
        got = stddev_dask.exact_stddev(self.paths, blocksize=10_007, stddev=STDDEV, partial=True)
        self.assertEqual(got, self.whole(self.paths, "--partial"))

    def test_nan_in_one_block_and_too_few(self):
        with tempfile.NamedTemporaryFile("w", dir=self.tmp.name, suffix=".txt") as f:
            f.write("1\n" * 5000 + "nan\n" + "2\n" * 5000)
            f.flush()
            self.assertEqual(stddev_dask.exact_stddev(f.name, blocksize=1000, stddev=STDDEV), "nan")
        self.assertEqual(stddev_dask.exact_stddev(self.paths[2], stddev=STDDEV),
                         "At least 2 numbers are required to calculate the standard deviation.")

    def test_a_failure_in_a_worker_raises_its_message(self):
        failing = os.path.join(self.tmp.name, "failing")
        with open(failing, "w") as f:
            f.write("#!/bin/sh\ncat >/dev/null\necho 'stddev: write error: No space left on device' >&2\nexit 1\n")
        os.chmod(failing, 0o755)
        with self.assertRaisesRegex(stddev_dask.StddevError, "^stddev: write error: No space left on device$"):
            stddev_dask.exact_stddev(self.paths[0], blocksize=65_536, stddev=failing)


def main(argv):
    global STDDEV
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--stddev", required=True, help="path of the stddev executable")
    args, rest = parser.parse_known_args(argv[1:])
    STDDEV = os.path.abspath(args.stddev)
    program = unittest.main(argv=[argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
