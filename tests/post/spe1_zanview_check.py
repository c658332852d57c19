#!/usr/bin/env python3
"""Runs zansim on the SPE1 example, then checks `zanview info` and `zanview summary` on its results.

Usage: spe1_zanview_check.py ZANSIM ZANVIEW DECK WORKDIR
"""

import csv
import math
import os
import subprocess
import sys


def format_number(x):
    if math.isnan(x):
        return "-"
    if x == 0:
        return "%.5g" % x
    if abs(x) >= 1e6 or abs(x) < 0.001:
        return "%.4e" % x
    return "%.5g" % x


def main():
    zansim, zanview, deck, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    prefix = os.path.join(work, "spe1")
    subprocess.run([zansim, deck, "--out", prefix], check=True, stdout=subprocess.DEVNULL)
    results = prefix + ".sres.h5"
    info = subprocess.run([zanview, "info", results], check=True, capture_output=True, text=True).stdout
    lines = info.splitlines()
    faults = []
    for expected in ("grid      : 10 x 10 x 3 (300 cells, 300 active)",
                     "wells     : INJ(INJECTOR, 1 conn) PROD(PRODUCER, 1 conn)"):
        if expected not in lines:
            faults.append("info lacks the line %r" % expected)
    bounds = [l for l in lines if l.startswith("bounds    :")]
    if not bounds or not bounds[0].endswith("z [-8425, -8325] ft"):
        faults.append("info bounds line is %r" % (bounds[0] if bounds else None))

    out = os.path.join(work, "s.csv")
    done = subprocess.run([zanview, "summary", results, out, "FOPR", "wbhp:*"], check=True, capture_output=True,
                          text=True).stdout
    if not done.startswith("written " + out + " (3 vectors,"):
        faults.append("summary confirmation is %r" % done)
    with open(out, newline="") as f:
        got = list(csv.reader(f))
    if got[0] != ["time_d", "FOPR", "WBHP:PROD", "WBHP:INJ"]:
        faults.append("summary header is %r" % got[0])
    with open(prefix + "_summary.csv", newline="") as f:
        table = list(csv.reader(f))
    head = table[0]
    columns = [head.index(n) for n in ("TIME_DAYS", "FOPR", "WBHP:PROD", "WBHP:INJ")]
    rows = table[1:]
    if len(rows) != len(got) - 1:
        faults.append("summary has %d rows, the table %d" % (len(got) - 1, len(rows)))
    for r, (row, mine) in enumerate(zip(rows, got[1:])):
        want = [format_number(float(row[c]) if row[c].strip() else 0.0) for c in columns]
        if want != mine:
            faults.append("summary row %d is %r, the table gives %r" % (r, mine, want))
            break
    for fault in faults:
        print("spe1_zanview_check: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
