#!/usr/bin/env python3
"""Runs `zanl show STUDY` with its standard output on /dev/full: the deck cannot be written, so zanl
must say so on standard error and exit 1 (it once exited 0). Exit 0 when it does, 1 otherwise."""

import subprocess
import sys


def main():
    zanl, study = sys.argv[1], sys.argv[2]
    with open("/dev/full", "w") as full:
        done = subprocess.run([zanl, "show", study], stdout=full, stderr=subprocess.PIPE, text=True)
    expected = "zanl: cannot write standard output\n"
    if done.returncode != 1 or done.stderr != expected:
        print(f"full_stdout: expected exit 1 and {expected!r}, got {done.returncode} and {done.stderr!r}",
              file=sys.stderr)
        return 1
    print(done.stderr, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
