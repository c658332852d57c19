#!/usr/bin/env python3
"""compare_runs.py ONE_RANK_LOG RANKS_LOG [REPEAT_LOG]: the run on several ranks reports at the same
times after the same number of steps as the run of one rank, with every well's bottom-hole pressure
and rates within a relative 1e-3 (an absolute 1 of the printed unit below it); a repeat at the same
rank count prints the same lines (the run time of the "done:" line aside)."""
import re
import sys

PROGRESS = re.compile(r"\s+t =\s+([\d.]+) d\s+steps (\d+)\s+newton (\d+)\s+fail (\d+) \|(.*)")


def progress(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = PROGRESS.match(line)
            if not m:
                continue
            wells = {}
            for part in m.group(5).split("|"):
                words = part.split()
                if len(words) == 9:
                    wells[words[0]] = [float(words[i]) for i in (2, 4, 6, 8)]
            rows.append((m.group(1), int(m.group(2)), wells))
    return rows


def lines(path):
    with open(path, encoding="utf-8") as f:
        return [line for line in f if not line.startswith("done:")]


def main():
    one, ranks = progress(sys.argv[1]), progress(sys.argv[2])
    if not one or len(one) != len(ranks):
        sys.exit(f"report lines: {len(one)} on one rank, {len(ranks)} on several")
    worst = (0.0, None)
    for a, b in zip(one, ranks):
        if a[0] != b[0] or a[1] != b[1]:
            sys.exit(f"t = {a[0]} d after {a[1]} steps on one rank, t = {b[0]} d after {b[1]} on several")
        if set(a[2]) != set(b[2]):
            sys.exit(f"t = {a[0]} d: wells {sorted(a[2])} on one rank, {sorted(b[2])} on several")
        for name, values in a[2].items():
            for x, y in zip(values, b[2][name]):
                d = abs(x - y) / max(abs(x), abs(y), 1000.0)
                if d > worst[0]:
                    worst = (d, f"t = {a[0]} d well {name}: {x} and {y}")
    print(f"{len(one)} reports, the same steps; largest relative well difference {worst[0]:.2e}"
          + (f" ({worst[1]})" if worst[1] else ""))
    if worst[0] > 1e-3:
        sys.exit("the wells differ beyond 1e-3")
    if len(sys.argv) > 3 and lines(sys.argv[2]) != lines(sys.argv[3]):
        sys.exit("two runs at the same rank count printed different lines")


main()
