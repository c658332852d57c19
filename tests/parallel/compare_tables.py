#!/usr/bin/env python3
"""compare_tables.py ONE_DIR RANKS_DIR: every *.csv table of the run of one rank and of the run over
ranks has the same header and times, and every value within a relative 1e-3 (of the column's largest
magnitude, at least 1e-6 absolute); prints the largest difference of each table."""
import csv
import pathlib
import sys


def rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def main():
    one, ranks = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    tables = sorted(p.name for p in one.glob("*.csv"))
    if not tables:
        sys.exit(f"no tables in {one}")
    failed = False
    for name in tables:
        a, b = rows(one / name), rows(ranks / name)
        if not b or a[0] != b[0]:
            sys.exit(f"{name}: the headers differ")
        if len(a) != len(b):
            sys.exit(f"{name}: {len(a) - 1} rows alone, {len(b) - 1} over ranks")
        columns = len(a[0])
        scale = [1e-6] * columns
        for row in a[1:]:
            for j, v in enumerate(row[:columns]):
                if v:
                    scale[j] = max(scale[j], abs(float(v)))
        worst, where = 0.0, ""
        for i, (ra, rb) in enumerate(zip(a[1:], b[1:]), start=1):
            if ra[0] != rb[0]:
                sys.exit(f"{name} row {i}: time {ra[0]} alone, {rb[0]} over ranks")
            for j in range(1, columns):
                if (ra[j] == "") != (rb[j] == ""):
                    sys.exit(f"{name} row {i} {a[0][j]}: '{ra[j]}' alone, '{rb[j]}' over ranks")
                if ra[j] == "":
                    continue
                d = abs(float(ra[j]) - float(rb[j])) / scale[j]
                if d > worst:
                    worst, where = d, f"day {ra[0]} {a[0][j]}: {ra[j]} and {rb[j]}"
        print(f"{name}: {len(a) - 1} rows, largest relative difference {worst:.2e}" + (f" ({where})" if where else ""))
        failed = failed or worst > 1e-3
    if failed:
        sys.exit("the tables differ beyond 1e-3")


main()
