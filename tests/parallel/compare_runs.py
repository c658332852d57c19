#!/usr/bin/env python3
"""compare_runs.py ONE_RANK_PREFIX RANKS_PREFIX REPEAT_PREFIX: the run on several ranks reports at the
same times after the same number of steps as the run of one rank (PREFIX.log), and every column of
its summary (PREFIX_summary.csv) lies within 1e-4 of the column's largest magnitude from the one-rank
run's; the repeat at the same rank count writes the same summary, byte for byte."""
import csv
import re
import sys

PROGRESS = re.compile(r"\s+t =\s+([\d.]+) d\s+steps (\d+)\s")
TOLERANCE = 1e-4


def reports(prefix):
    with open(prefix + ".log", encoding="utf-8") as f:
        return [(m.group(1), m.group(2)) for m in map(PROGRESS.match, f) if m]


def summary(prefix):
    with open(prefix + "_summary.csv", encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def main():
    one, ranks, repeat = sys.argv[1:4]
    a, b = reports(one), reports(ranks)
    if not a or a != b:
        sys.exit(f"report times and steps differ: {len(a)} reports on one rank, {len(b)} on several"
                 + "".join(f"\n  {x} / {y}" for x, y in zip(a, b) if x != y)[:400])
    header, rows = summary(one)
    header2, rows2 = summary(ranks)
    if header != header2 or len(rows) != len(rows2):
        sys.exit("the summaries have different columns or rows")
    worst = (0.0, "")
    for j, name in enumerate(header):
        pairs = [(r[j], s[j]) for r, s in zip(rows, rows2)]
        if any((x == "") != (y == "") for x, y in pairs):
            sys.exit(f"{name}: a value on one side only")
        values = [(float(x), float(y)) for x, y in pairs if x != ""]
        scale = max([abs(x) for x, _ in values] + [1e-300])
        for x, y in values:
            d = abs(x - y) / scale
            if d > worst[0]:
                worst = (d, f"{name}: {x} and {y}")
    print(f"{len(a)} reports after the same steps; largest summary difference {worst[0]:.2e} {worst[1]}")
    if worst[0] > TOLERANCE:
        sys.exit(f"the summaries differ beyond {TOLERANCE}")
    with open(ranks + "_summary.csv", "rb") as f, open(repeat + "_summary.csv", "rb") as g:
        if f.read() != g.read():
            sys.exit("two runs at the same rank count wrote different summaries")


main()
