#!/usr/bin/python3
"""Analytic aquifers of zansim against OPM Flow.

  check-aquifer-peer.py [--zansim PATH] [--flow PATH] [--work DIR] [--tolerance 0.03]

Two cases, each written as a zansim deck and as an ECLIPSE deck: one water-filled cell produced at
100 reservoir m3/d, fed through its four lateral faces by a Carter-Tracy aquifer (AQUCT with the
default influence table) or by a Fetkovich aquifer (AQUFETP with zansim's Wc and J). Both programs
run with the same largest time step; at every report time the pressure drop from the initial
pressure (FPR) and the cumulative influx (Flow: AAQT:1; zansim: FWPT plus the change of the water in
place, both in surface m3) must agree within the tolerance, relative to Flow's value.

Prints one table row per case and report time; exit 0 when all agree, 1 on a miss, 77 when Flow or
opm.io (python3-opm-common, built for /usr/bin/python3) is not installed, 2 when a run fails.
Debian's python3-opm-common is needed for the summary; the script is never run by the tests.
"""

import argparse
import csv
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_run import run_logged  # noqa: E402

SKIP = 77

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opm_python import need_opm_io  # noqa: E402

need_opm_io("check-aquifer-peer")
from opm.io.ecl import ESmry  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WATER_SURFACE_DENSITY = 1000.0  # kg/m3, both decks
RATE = 100.0  # reservoir m3/d
MILLIDARCY = 9.869233e-16  # m2

# Aquifer properties shared by both decks (SI): thickness, porosity, permeability, radius, R-ratio,
# viscosity and total compressibility.
CASES = [
    {
        "name": "CT",
        "method": "Carter-Tracy",
        "size": 10.0,  # cell side, m
        "h": 10.0,
        "phi": 0.25,
        "k_md": 100.0,
        "r0": 1000.0,
        "ratio": 0,
        "mu": 5e-4,
        "c": 1e-9,
        "dtmax": 2.0,
        "times": [20.0, 30.0, 50.0, 100.0, 200.0],
    },
    {
        "name": "FETKOVICH",
        "method": "Fetkovich",
        "size": 100.0,
        "h": 10.0,
        "phi": 0.25,
        "k_md": 10.0,
        "r0": 20.0,
        "ratio": 5.0,
        "mu": 5e-4,
        "c": 1e-9,
        "dtmax": 0.05,
        "times": [1.0, 2.0, 3.0],
    },
]


def zansim_deck(case):
    method = "*CARTER-TRACY" if case["method"] == "Carter-Tracy" else "*FETKOVITCH"
    schedule = "".join("*TIME %g\n" % t for t in case["times"])
    return f"""*TITLE1 '{case['method']} aquifer, one cell at a constant reservoir rate'
*INUNIT *SI
*GRID *CART 1 1 1
*KDIR *DOWN
*DI *CON {case['size']:g}
*DJ *CON {case['size']:g}
*DK *CON 10
*DTOP 1*2000
*POR *CON 0.25
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 100
*CPOR 5.0E-7
*PRPOR 20000
*AQUIFER *BOUNDARY
*AQMETHOD {method}
*AQPROP {case['h']:g} {case['phi']:g} {case['k_md']:g} {case['r0']:g} 1 {case['ratio']:g}
*AQVISC {case['mu'] * 1000.0:g}
*AQCOMP {case['c'] * 1000.0:g}
*MODEL *OILWATER
*PVT
    10000   0    1.0120   80    2.00   0.015
    20000   0    1.0100  160    2.05   0.018
    30000   0    1.0080  230    2.10   0.021
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.01
*CW 4.5E-7
*VWI 0.5
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0     1.0     0
    0.50  0.09    0.18    0
    1.00  0.60    0.0     0.0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 20000
*REFDEPTH 2005
*DWOC 1000
*NUMERICAL
*DTMAX {case['dtmax']:g}
*RUN
*DATE 2024 1 1
*WELL 'P1'
*PRODUCER 'P1'
*OPERATE *MAX *BHF {RATE:g}
*OPERATE *MIN *BHP 1000
*PERF *WI 'P1'
  1 1 1 50.0
{schedule}*STOP
"""


def fetkovich_constants(case):
    """Initial water volume (m3) and productivity index (m3/(Pa s)) of zansim's Fetkovich aquifer."""
    r = case["ratio"]
    volume = math.pi * (r * r - 1.0) * case["r0"] ** 2 * case["h"] * case["phi"]
    j = 2.0 * math.pi * case["k_md"] * MILLIDARCY * case["h"] / (case["mu"] * (math.log(r) - 0.75))
    return volume, j


def flow_deck(case, p0_bar):
    """The ECLIPSE twin; p0_bar is zansim's initial cell pressure, given to EQUIL and the aquifer."""
    c_bar = case["c"] * 1e5
    if case["method"] == "Carter-Tracy":
        aquifer = (
            "AQUCT\n1 2005 %.10g %g %g %g %g %g 360 1 1 /\n/\n"
            % (p0_bar, case["k_md"], case["phi"], c_bar, case["r0"], case["h"])
        )
    else:
        volume, j = fetkovich_constants(case)
        aquifer = "AQUFETP\n1 2005 %.10g %.10g %g %.10g 1 /\n/\n" % (p0_bar, volume, c_bar, j * 86400.0 * 1e5)
    steps = []
    last = 0.0
    for t in case["times"]:
        steps.append("%g" % (t - last))
        last = t
    size = case["size"]
    return f"""RUNSPEC
DIMENS
1 1 1 /
OIL
WATER
METRIC
START
1 'JAN' 2024 /
TABDIMS
/
EQLDIMS
/
AQUDIMS
1* 1* 1* 1* 1 4 /
WELLDIMS
1 1 1 1 /
UNIFOUT
GRID
DX
1*{size:g} /
DY
1*{size:g} /
DZ
1*10 /
TOPS
1*2000 /
PORO
1*0.25 /
PERMX
1*100 /
PERMY
1*100 /
PERMZ
1*100 /
PROPS
PVTW
200 1.01 4.5E-5 0.5 0 /
PVDO
100 1.012 2.0
200 1.010 2.05
300 1.008 2.1 /
DENSITY
850 1000 1 /
ROCK
200 5.0E-5 /
SWOF
0.2 0 1 0
0.5 0.09 0.18 0
1.0 0.6 0 0 /
SOLUTION
EQUIL
2005 {p0_bar:.10g} 1000 0 1000 0 /
{aquifer}AQUANCON
1 1 1 1 1 1 1 I- /
1 1 1 1 1 1 1 I+ /
1 1 1 1 1 1 1 J- /
1 1 1 1 1 1 1 J+ /
/
SUMMARY
FPR
FWPT
AAQT
1 /
AAQP
1 /
SCHEDULE
WELSPECS
P1 G 1 1 2005 WATER /
/
COMPDAT
P1 1 1 1 1 OPEN 1* 50 /
/
WCONPROD
P1 OPEN RESV 4* {RATE:g} 10 /
/
TSTEP
{' '.join(steps)} /
END
"""


def run(args, log):
    run_logged(args, log, "check-aquifer-peer")


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    return {name: [float(r[i]) if r[i] else 0.0 for r in rows[1:]] for i, name in enumerate(header)}


def zansim_results(zansim, case, work):
    prefix = os.path.join(work, case["name"].lower())
    deck = prefix + ".dat"
    with open(deck, "w") as f:
        f.write(zansim_deck(case))
    run([zansim, deck, "--out", prefix, "--threads", "1"], prefix + ".log")
    summary = read_csv(prefix + "_summary.csv")
    masses = read_csv(prefix + "_masses.csv")
    if summary["TIME_DAYS"] != masses["TIME_DAYS"]:
        print("check-aquifer-peer: zansim's summary and masses rows differ")
        sys.exit(2)
    water0 = masses["M_WATER"][0]
    rows = {}
    columns = zip(summary["TIME_DAYS"], summary["FPR"], summary["FWPT"], masses["M_WATER"])
    for t, p, produced, water in columns:
        rows[t] = (p, produced + (water - water0) / WATER_SURFACE_DENSITY)
    return rows


def flow_results(flow, case, p0_kpa, work):
    folder = os.path.join(work, "flow_" + case["name"].lower())
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, case["name"] + ".DATA")
    with open(deck, "w") as f:
        f.write(flow_deck(case, p0_kpa / 100.0))
    dt = case["dtmax"]
    run(
        [
            flow,
            deck,
            "--output-dir=" + folder,
            "--threads-per-process=1",
            "--solver-max-time-step-in-days=%g" % dt,
            "--initial-time-step-in-days=%g" % min(dt, 1.0),
        ],
        os.path.join(folder, "flow.log"),
    )
    summary = ESmry(os.path.join(folder, case["name"] + ".SMSPEC"))
    for key in ("FPR", "AAQT:1"):
        if key not in summary.keys():
            print("check-aquifer-peer: Flow wrote no %s (it has %s)" % (key, ", ".join(summary.keys())))
            sys.exit(2)
    rows = {}
    for t, p, w in zip(summary["TIME"], summary["FPR"], summary["AAQT:1"]):
        rows[float(t)] = (float(p) * 100.0, float(w))
    return rows


def at(rows, t):
    """The row of report time t (days); Flow stores times as single-precision values."""
    for time, row in rows.items():
        if abs(time - t) <= 1e-4 * max(1.0, t):
            return row
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zansim", default=os.path.join(REPO, "build", "bin", "zansim"))
    parser.add_argument("--flow", default=shutil.which("flow") or "flow")
    parser.add_argument("--work", help="folder for the decks and results (default: a new temporary one)")
    parser.add_argument("--tolerance", type=float, default=0.03)
    args = parser.parse_args()
    if shutil.which(args.flow) is None:
        print("check-aquifer-peer: OPM Flow (flow) is not installed; skipped")
        return SKIP
    if not os.access(args.zansim, os.X_OK):
        print("check-aquifer-peer: no zansim at %s (build first or pass --zansim)" % args.zansim)
        return 2
    work = args.work or tempfile.mkdtemp(prefix="aquifer-peer-")
    os.makedirs(work, exist_ok=True)

    misses = 0
    print("%-10s %7s %11s %11s %7s %11s %11s %7s" %
          ("case", "day", "dp zansim", "dp Flow", "diff", "W zansim", "W Flow", "diff"))
    print("%-10s %7s %11s %11s %7s %11s %11s %7s" % ("", "", "kPa", "kPa", "%", "sm3", "sm3", "%"))
    for case in CASES:
        ours = zansim_results(args.zansim, case, work)
        p0 = ours[0.0][0]
        theirs = flow_results(args.flow, case, p0, work)
        for t in case["times"]:
            mine, peer = at(ours, t), at(theirs, t)
            if mine is None or peer is None:
                print("%-10s %7g  no row in %s" % (case["name"], t, "zansim" if mine is None else "Flow"))
                misses += 1
                continue
            drop, peer_drop = p0 - mine[0], p0 - peer[0]
            dp = (drop - peer_drop) / peer_drop
            dw = (mine[1] - peer[1]) / peer[1]
            miss = not (abs(dp) <= args.tolerance and abs(dw) <= args.tolerance)
            misses += miss
            print("%-10s %7g %11.4f %11.4f %7.2f %11.2f %11.2f %7.2f%s" %
                  (case["name"], t, drop, peer_drop, 100.0 * dp, mine[1], peer[1], 100.0 * dw,
                   "  MISS" if miss else ""))
    print("work folder: " + work)
    if misses:
        print("check-aquifer-peer: %d row(s) beyond %.3g %%" % (misses, 100.0 * args.tolerance))
        return 1
    print("check-aquifer-peer: all rows within %.3g %%" % (100.0 * args.tolerance))
    return 0


if __name__ == "__main__":
    sys.exit(main())
