"""The exact sample standard deviation of numbers in text files, on Dask.

The files are read as blocks that end at line feeds; each block goes to
`stddev --exact --partial` in a worker, which prints the exact sums of its
numbers as one partial line; the lines are merged in a tree by
`stddev --merge --partial` and, at the root, `stddev --merge`. The sums are
exact integers, so the result is the same bytes as one `stddev --exact` of
the files, whatever the block size, the number of workers or the order the
blocks are done in.

    from dask.distributed import Client
    import stddev_dask
    client = Client("tcp://scheduler:8786")
    print(stddev_dask.exact_stddev(["data/part-*.txt"], blocksize="64 MiB"))

Only the client needs this package (its functions travel to the workers
by value); every worker needs the `stddev` executable.
"""

import subprocess
import sys

import cloudpickle
import dask
from dask.bytes import read_bytes

__all__ = ["exact_stddev", "StddevError"]

# How many partial lines one merge takes.
FAN_IN = 16


class StddevError(RuntimeError):
    """stddev failed; the message is what it wrote on standard error."""


def _run(stddev, args, data):
    """The output of `stddev ARGS` with `data` on its standard input."""
    # stddev writes one line, and only at the end: the input goes in one
    # write (communicate() would take it in many small ones), then the
    # output is read.
    with subprocess.Popen([stddev] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as proc:
        try:
            proc.stdin.write(data)
            proc.stdin.close()
        except BrokenPipeError:
            pass  # it stopped reading: its status and message tell why
        out = proc.stdout.read()
        err = proc.stderr.read()
        status = proc.wait()
    if status != 0:
        message = err.decode("utf-8", "replace").strip()
        raise StddevError(message or "%s exited with status %d" % (stddev, status))
    return out


def _partial(block, stddev):
    """The partial line of the numbers of one block of text."""
    return _run(stddev, ["--exact", "--partial"], block)


def _merge(lines, stddev, partial):
    """The merged line of partial lines: their partial line, or with
    `partial` false the result line."""
    return _run(stddev, ["--merge", "--partial"] if partial else ["--merge"], b"".join(lines))


def exact_stddev(paths, blocksize="64 MiB", stddev="stddev", fan_in=FAN_IN, partial=False, **storage_options):
    """The line `stddev --exact` prints for the numbers of `paths` (a path,
    a glob or a list of them, read in order as dask.bytes.read_bytes reads
    them), without its line end: the deviation to six decimals, "nan", or
    the too-few message; with `partial`, the merged partial line, as
    `stddev --exact --partial` prints it. Runs on the current Dask scheduler (a
    distributed.Client's, when one is active). `stddev` is the executable
    the workers run: a name looked up on their PATH, or a path.
    `storage_options` go to read_bytes. Raises StddevError when a run of
    stddev fails, with its message."""
    _, blocks = read_bytes(paths, delimiter=b"\n", blocksize=blocksize, sample=False, **storage_options)
    lines = [dask.delayed(_partial)(block, stddev) for file_blocks in blocks for block in file_blocks]
    while len(lines) > fan_in:
        lines = [dask.delayed(_merge)(lines[i:i + fan_in], stddev, True) for i in range(0, len(lines), fan_in)]
    result = dask.delayed(_merge)(lines, stddev, partial).compute()
    return result.decode("utf-8").rstrip("\r\n")


# The workers need not have this package: its functions go to them whole.
cloudpickle.register_pickle_by_value(sys.modules[__name__])
