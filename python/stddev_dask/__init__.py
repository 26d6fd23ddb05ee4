"""The exact sample standard deviation of numbers in text files, on Dask.

The files are read as blocks that end at line feeds; each block is written
to `stddev --exact --partial` in a worker as it is read, piece by piece,
and stddev prints the exact sums of its numbers as one partial line; the
lines are merged in a tree by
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

import functools
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import cloudpickle
import dask
from dask.bytes import read_bytes
from dask.utils import parse_bytes

__all__ = ["exact_stddev", "StddevError"]

# How many partial lines one merge takes.
FAN_IN = 16

# read_bytes cuts the files at line feeds into pieces of at most this size,
# and a block is a run of consecutive pieces of one file. The block's task
# writes its pieces to stddev one after the other while a thread reads the
# next: the reading overlaps stddev's work, and no block is ever held in
# memory whole.
PIECE_SIZE = 4 << 20


class StddevError(RuntimeError):
    """stddev failed; the message is what it wrote on standard error."""


def _run(stddev, args, chunks):
    """The output of `stddev ARGS` with the byte strings of the iterable
    `chunks` on its standard input, one after the other."""
    # stddev writes one line, and only at the end: all the input goes in,
    # then the output is read.
    with subprocess.Popen([stddev] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as proc:
        try:
            for chunk in chunks:
                proc.stdin.write(chunk)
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


def _read_ahead(reads):
    """What the calls `reads` return, in order; each call after the first
    is made in a thread while the one before's result is handled."""
    if not reads:
        return
    with ThreadPoolExecutor(1) as thread:
        following = thread.submit(reads[0])
        for read in reads[1:]:
            piece = following.result()
            following = thread.submit(read)
            yield piece
        yield following.result()


def _partial(reads, stddev):
    """The partial line of the numbers of one block, whose pieces the calls
    `reads` return in order."""
    return _run(stddev, ["--exact", "--partial"], _read_ahead(reads))


def _merge(lines, stddev, partial):
    """The merged line of partial lines: their partial line, or with
    `partial` false the result line."""
    return _run(stddev, ["--merge", "--partial"] if partial else ["--merge"], lines)


def _blocks(paths, blocksize, storage_options):
    """The blocks of about `blocksize` bytes of the files (one a file for
    None), each a list of calls that read its pieces."""
    if blocksize is None:
        piece_size, per_block = None, 1
    else:
        blocksize = parse_bytes(blocksize)
        piece_size = min(blocksize, PIECE_SIZE)
        per_block = round(blocksize / piece_size)
    _, files = read_bytes(paths, delimiter=b"\n", blocksize=piece_size, sample=False, **storage_options)
    blocks = []
    for pieces in files:
        # A piece is read by its own task's graph, run in the block's task
        # on the spot rather than by the scheduler beforehand.
        reads = [functools.partial(piece.compute, scheduler="sync") for piece in pieces]
        count = min(len(reads), max(1, round(len(reads) / per_block)))
        blocks += [reads[len(reads) * i // count:len(reads) * (i + 1) // count] for i in range(count)]
    return blocks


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
    lines = [dask.delayed(_partial)(block, stddev) for block in _blocks(paths, blocksize, storage_options)]
    while len(lines) > fan_in:
        lines = [dask.delayed(_merge)(lines[i:i + fan_in], stddev, True) for i in range(0, len(lines), fan_in)]
    result = dask.delayed(_merge)(lines, stddev, partial).compute()
    return result.decode("utf-8").rstrip("\r\n")


# The workers need not have this package: its functions go to them whole.
cloudpickle.register_pickle_by_value(sys.modules[__name__])
