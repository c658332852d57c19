#!/usr/bin/env python3
"""Runs zansim on a study and on a native deck and compares their summaries.

Without --rtol the two summary files must be byte-identical; with it every numeric cell must agree
within that relative difference, |a - b| <= rtol * max(|a|, |b|), and other cells must be equal.
Prints the largest relative difference. With --refused TEXT only the study is run: zansim must exit
2 with a standard error that begins with "ERROR: ", the study's path and TEXT. Exit 0 when the
summaries agree (or the study is refused as expected), 1 otherwise.
"""

import argparse
import csv
import os
import subprocess
import sys


def run(zansim, case, prefix):
    for suffix in ("_summary.csv", "_masses.csv", "_wellcomp.csv", ".sres.h5"):
        if os.path.exists(prefix + suffix):
            os.remove(prefix + suffix)
    done = subprocess.run([zansim, case, "--out", prefix, "--threads", "1", "--verbose", "0"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        print(f"study_runs: zansim {case} exited {done.returncode}:\n{done.stdout}", file=sys.stderr)
        sys.exit(1)
    return prefix + "_summary.csv"


def largest_difference(a_rows, b_rows):
    worst, where = 0.0, None
    for n, (ra, rb) in enumerate(zip(a_rows[1:], b_rows[1:]), start=2):
        if len(ra) != len(rb):
            return float("inf"), f"line {n}: {len(ra)} and {len(rb)} cells"
        for column, x, y in zip(a_rows[0], ra, rb):
            if x == y:
                continue
            try:
                fx, fy = float(x), float(y)
            except ValueError:
                return float("inf"), f"line {n}: {column} is '{x}' and '{y}'"
            d = abs(fx - fy) / max(abs(fx), abs(fy))
            if d > worst:
                worst, where = d, f"line {n}: {column} {x} and {y}"
    return worst, where


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zansim", required=True)
    parser.add_argument("--out", required=True, help="folder for the two runs' outputs")
    parser.add_argument("--rtol", type=float)
    parser.add_argument("--refused", help="the message expected after the study's path")
    parser.add_argument("study")
    parser.add_argument("deck", nargs="?")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if args.refused is not None:
        done = subprocess.run([args.zansim, args.study, "--out", os.path.join(args.out, "refused")],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        expected = "ERROR: " + args.study + args.refused
        if done.returncode != 2 or not done.stderr.startswith(expected):
            print(f"study_runs: expected exit 2 and '{expected}', got {done.returncode}:\n{done.stderr}",
                  file=sys.stderr)
            return 1
        print(done.stderr, end="")
        return 0
    a = run(args.zansim, args.study, os.path.join(args.out, "study"))
    b = run(args.zansim, args.deck, os.path.join(args.out, "deck"))
    with open(a, "rb") as fa, open(b, "rb") as fb:
        same = fa.read() == fb.read()
    with open(a, newline="") as fa, open(b, newline="") as fb:
        a_rows, b_rows = list(csv.reader(fa)), list(csv.reader(fb))
    if a_rows[:1] != b_rows[:1] or len(a_rows) != len(b_rows):
        print(f"study_runs: {a} and {b} differ in their columns or rows", file=sys.stderr)
        return 1
    worst, where = largest_difference(a_rows, b_rows)
    print(f"study_runs: largest relative difference {worst:.3g}" + (f" ({where})" if where else ""))
    if args.rtol is None:
        if not same:
            print(f"study_runs: {a} and {b} are not byte-identical", file=sys.stderr)
            return 1
        return 0
    return 0 if worst <= args.rtol else 1


if __name__ == "__main__":
    sys.exit(main())
