#!/usr/bin/env python3
"""The table of bench/peer-timing.sh from its results file: one line per case, thread count and
step mode with the medians of the wall times and peak memory, the ratio zansim / Flow, and the
steps, Newton iterations (of the accepted steps) and linear iterations (zansim's direct solves as
"892d") of the last run of each.

    bench/peer-table.py RESULTS [--logs-from OLD=NEW] [--markdown]

--markdown prints the table in Markdown.

Each results line is "case threads mode program wall rss_kb log"; --logs-from rewrites a prefix of
the log paths (logs kept after the run's folder was removed).
"""
import argparse
import re
import statistics


def counts(program, log):
    text = open(log, errors="replace").read()
    if program == "zansim":
        m = re.search(r"done: (\d+) steps, \d+ failures, (\d+) Newton, (\d+) linear its, (\d+) direct", text)
        if not m:
            return (0, 0, "?")
        # Direct solves (small systems) are shown as the count with a "d".
        return (int(m[1]), int(m[2]), m[3] if m[4] == "0" else f"{m[4]}d")
    newton = re.search(r"Overall Newton Iterations:\s+(\d+)\s+\(Failed:\s+(\d+)", text)
    linear = re.search(r"Overall Linear Iterations:\s+(\d+)", text)
    steps = len(re.findall(r"^ Newton its=", text, re.M))
    return (steps, int(newton[1]) - int(newton[2]) if newton else 0, linear[1] if linear else "?")

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("results")
parser.add_argument("--logs-from", default="")
parser.add_argument("--markdown", action="store_true")
args = parser.parse_args()
old, _, new = args.logs_from.partition("=")

rows = {}
for line in open(args.results):
    name, threads, mode, program, wall, rest = line.rstrip("\n").split("\t")
    rss, log = rest.split(" ", 1)
    if old:
        log = log.replace(old, new, 1)
    rows.setdefault((name, threads, mode), {}).setdefault(program, []).append((float(wall), int(rss), log))

runs = max((len(r) for p in rows.values() for r in p.values()), default=0)
print(f"median of {runs} alternating runs; newton: iterations of the accepted steps")
if args.markdown:
    print()
    print("| case | threads | mode | zansim / Flow | zansim s | steps | newton | linear | MB "
          "| Flow s | steps | newton | linear | MB |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
else:
    head = (f"{'case':6} {'thr':>3} {'mode':5} {'ratio':>6} | {'zan s':>7} {'steps':>5} {'newton':>6} "
            f"{'linear':>7} {'MB':>6} | {'flow s':>7} {'steps':>5} {'newton':>6} {'linear':>7} {'MB':>6}")
    print(head)
    print("-" * len(head))
for (name, threads, mode), programs in rows.items():
    cells = []
    for program in ("zansim", "flow"):
        runs = programs.get(program, [])
        if not runs:
            cells.append(None)
            continue
        wall = statistics.median(r[0] for r in runs)
        rss = statistics.median(r[1] for r in runs) / 1024.0
        cells.append((wall, rss, counts(program, runs[-1][2])))
    if None in cells:
        continue
    (zw, zm, zc), (fw, fm, fc) = cells
    if args.markdown:
        print(f"| {name} | {threads} | {mode} | {zw / fw:.2f} | {zw:.2f} | {zc[0]} | {zc[1]} | {zc[2]} | {zm:.0f} "
              f"| {fw:.2f} | {fc[0]} | {fc[1]} | {fc[2]} | {fm:.0f} |")
        continue
    print(f"{name:6} {threads:>3} {mode:5} {zw / fw:6.2f} | {zw:7.2f} {zc[0]:5d} {zc[1]:6d} {zc[2]:>7} {zm:6.0f} | "
          f"{fw:7.2f} {fc[0]:5d} {fc[1]:6d} {fc[2]:>7} {fm:6.0f}")
