#!/usr/bin/env python3
"""Writes a copy of a native deck with keywords added to its *NUMERICAL section, optionally without
its *DTMAX lines (the program's own step control). Used by the bench scripts.

    bench/deck-copy.py SOURCE TARGET [--extra "KEYWORDS"] [--drop-dtmax]
"""
import argparse
import re
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--extra", default="", help="line added after the *NUMERICAL line")
    parser.add_argument("--drop-dtmax", action="store_true")
    args = parser.parse_args()
    out = []
    with open(args.source, errors="replace") as f:
        for line in f:
            if args.drop_dtmax and re.match(r"\*DTMAX\b", line, re.I):
                continue
            out.append(line)
            if args.extra and re.match(r"\*NUMERICAL\b", line, re.I):
                out.append(args.extra + "\n")
    with open(args.target, "w") as f:
        f.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
