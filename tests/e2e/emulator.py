"""CTest's emulator for a cross build (CMAKE_CROSSCOMPILING_EMULATOR):
runs one program behind the runner, with what it writes passed on and its
exit status as this command's; Wine's start-up failures are retried as the
end-to-end tests retry them (harness.py).

    python3 emulator.py --runner wine --wine-log FILE [--timeout S] PROGRAM [ARG ...]

Status 125 when the program did not end within the time or Wine never
started it."""

import argparse
import subprocess
import sys

import harness


def main(argv):
    parser = argparse.ArgumentParser(description="Runs PROGRAM behind the runner.")
    harness.add_build_options(parser)
    parser.add_argument("--timeout", type=float, default=600.0,
                        help="seconds the program may take (default 600)")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    if not args.program:
        parser.error("no program to run")
    build = harness.Build.from_args(args, timeout=args.timeout)
    try:
        run = build.run_batch(args.program, stdin=subprocess.DEVNULL)
    except AssertionError as e:  # a time-out, or Wine never started it
        print("emulator: %s" % e, file=sys.stderr)
        return 125
    sys.stdout.buffer.write(run.stdout)
    sys.stdout.buffer.flush()
    sys.stderr.buffer.write(run.stderr)
    return run.status if run.status >= 0 else 128 - run.status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
