#!/usr/bin/env python3
"""compare_results.py ONE.sres.h5 RANKS.sres.h5: the results file of a run over ranks holds the
datasets of the run of one rank, each of the same shape, its texts equal and its numbers within a
relative 1e-3 of the dataset's largest magnitude; prints the largest difference (read with h5ls and
h5dump of hdf5-tools)."""
import re
import subprocess
import sys

NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|nan|-?inf", re.IGNORECASE)


def datasets(path):
    out = subprocess.run(["h5ls", "-r", path], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        m = re.match(r"(\S+)\s+Dataset\s+\{([^}]*)\}", line)
        if m:
            found[m.group(1)] = m.group(2).strip()
    return found


def values(path, name):
    out = subprocess.run(["h5dump", "-y", "-w", "0", "-d", name, path], check=True, capture_output=True,
                         text=True).stdout
    start = out.find("DATA {")
    body = out[start + 6:out.rfind("}")] if start >= 0 else ""
    # The attributes after the data are not part of it.
    body = body.split("ATTRIBUTE")[0]
    if '"' in body:
        return re.findall(r'"((?:[^"\\]|\\.)*)"', body)
    return [float(v) for v in NUMBER.findall(body)]


def main():
    one, ranks = sys.argv[1], sys.argv[2]
    a, b = datasets(one), datasets(ranks)
    if set(a) != set(b):
        sys.exit(f"datasets only alone: {sorted(set(a) - set(b))[:5]}, only over ranks: {sorted(set(b) - set(a))[:5]}")
    worst, where = 0.0, ""
    for name in sorted(a):
        if a[name] != b[name]:
            sys.exit(f"{name}: shape {a[name]} alone, {b[name]} over ranks")
        va, vb = values(one, name), values(ranks, name)
        if len(va) != len(vb):
            sys.exit(f"{name}: {len(va)} values alone, {len(vb)} over ranks")
        if va and isinstance(va[0], str):
            if va != vb:
                sys.exit(f"{name}: the texts differ")
            continue
        scale = max([abs(x) for x in va if x == x] + [1e-12])
        for i, (x, y) in enumerate(zip(va, vb)):
            if x != x or y != y:
                if (x != x) != (y != y):
                    sys.exit(f"{name}[{i}]: {x} alone, {y} over ranks")
                continue
            d = abs(x - y) / scale
            if d > worst:
                worst, where = d, f"{name}[{i}]: {x} and {y}"
    print(f"results file: {len(a)} datasets, largest relative difference {worst:.2e}" + (f" ({where})" if where else ""))
    if worst > 1e-3:
        sys.exit("the results files differ beyond 1e-3")


main()
