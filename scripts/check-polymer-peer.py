#!/usr/bin/python3
"""A one-dimensional oil-water polymer flood in zansim and in OPM Flow.

  check-polymer-peer.py [--zansim PATH] [--flow PATH] [--work DIR]

One line of 50 cells filled with oil at connate water, flooded with water that carries 1 kg/m3 of
polymer (Todd-Longstaff mixing 0.7, Langmuir-like adsorption, residual resistance 1.5, no
inaccessible pore volume, no shear and no salt: where the two models are the same), written as a
zansim deck (*POLYMER, *PLYVISC, *PLYADS, *PLYROCK, *PLYMAX, *PLMIXPAR, *WPOLYMER) and as an ECLIPSE
deck (POLYMER, PLYVISC, PLYADS, PLYROCK, PLYMAX, PLMIXPAR, WPOLYMER). Both run with the same
largest time step. Compared: the cumulative oil at every report time (3 %, relative to Flow's) and
the polymer breakthrough time, when the produced water first carries 10 % of the injected
concentration (5 %).

Prints one table row per report time and the breakthrough times; exit 0 when all agree, 1 on a
miss, 77 when Flow or opm.io (python3-opm-common, built for /usr/bin/python3) is not installed, 2
when a run fails. The script is never run by the tests.
"""

import argparse
import os
import shutil
import sys
import tempfile

SKIP = 77

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opm_python import need_opm_io  # noqa: E402

need_opm_io("check-polymer-peer")
from opm.io.ecl import ESmry  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "scripts"))
from summary_compare import read_zansim  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_run import run_logged  # noqa: E402
CELLS = 50
RATE = 40.0  # injected water, surface m3/d (5000 m3 of pores: 125 days per pore volume)
CONCENTRATION = 1.0  # injected polymer, kg/m3
DTMAX = 1.0  # days
TIMES = [5.0 * k for k in range(1, 51)]  # report days
COMPARED = [25.0 * k for k in range(1, 11)]  # days of the cumulative-oil comparison
OIL_TOLERANCE = 0.03
BREAKTHROUGH_TOLERANCE = 0.05
BREAKTHROUGH_FRACTION = 0.1

# Water-oil curves (Sw, krw, krow), shared by both decks.
SWOF = [(0.2, 0.0, 1.0), (0.3, 0.01, 0.64), (0.4, 0.04, 0.36), (0.5, 0.09, 0.16), (0.6, 0.16, 0.04),
        (0.7, 0.25, 0.0), (1.0, 0.64, 0.0)]
PLYVISC = [(0.0, 1.0), (0.5, 4.0), (1.0, 10.0), (2.0, 30.0)]  # kg/m3 -> water viscosity multiplier
PLYADS = [(0.0, 0.0), (0.5, 4e-5), (1.0, 6e-5), (2.0, 7e-5)]  # kg/m3 -> kg per kg of rock
PLYROCK = (0.0, 1.5, 2650.0, 1, 7e-5)  # inaccessible pore volume, RRF, rock density, index, max
PLYMAX = 2.0
MIXING = 0.7


def rows(table, fmt="%g"):
    return "".join("    " + " ".join(fmt % v for v in row) + "\n" for row in table)


def zansim_deck():
    # The concentration is written with a decimal point: a whole number after the well name would
    # name a well by its number.
    schedule = "".join("*TIME %g\n" % t for t in TIMES)
    swt = rows([(s, krw, krow, 0.0) for s, krw, krow in SWOF])
    return f"""*TITLE1 '1-D oil-water polymer flood'
*INUNIT *SI
*GRID *CART {CELLS} 1 1
*KDIR *DOWN
*DI *CON 4
*DJ *CON 10
*DK *CON 10
*DTOP {CELLS}*2000
*POR *CON 0.25
*PERMI *CON 500
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-8
*PRPOR 20000
*MODEL *OILWATER
*PVT
    10000   0    1.0001   80     5.0    0.015
    20000   0    1.0000   160    5.0    0.018
    40000   0    0.9998   300    5.0    0.025
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.0
*CW 1.0E-8
*VWI 0.5
*CVW 0.0
*POLYMER
*PLYVISC
{rows(PLYVISC)}*PLYADS
{rows(PLYADS)}*PLYROCK {' '.join('%g' % v for v in PLYROCK)}
*PLYMAX {PLYMAX:g}
*PLMIXPAR {MIXING:g}
*ROCKFLUID
*RPT 1
*SWT
{swt}*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 20000
*REFDEPTH 2005
*DWOC 2100
*NUMERICAL
*DTMAX {DTMAX:g}
*RUN
*DATE 2024 1 1
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER
*OPERATE *MAX *STW {RATE:g}
*OPERATE *MAX *BHP 80000
*PERF *WI 'INJ'
  1 1 1 100.0
*WPOLYMER 'INJ' {CONCENTRATION:.6f}
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 19000
*PERF *WI 'PROD'
  {CELLS} 1 1 100.0
{schedule}*STOP
"""


def flow_deck():
    steps = []
    last = 0.0
    for t in TIMES:
        steps.append("%g" % (t - last))
        last = t
    swof = rows([(s, krw, krow, 0.0) for s, krw, krow in SWOF])
    # Well index: zansim's *PERF *WI is in m3 per (day kPa) per cP; Flow's COMPDAT factor is in
    # cP m3 / (day bar).
    wi = 100.0 * 100.0
    return f"""RUNSPEC
DIMENS
{CELLS} 1 1 /
OIL
WATER
POLYMER
METRIC
START
1 'JAN' 2024 /
TABDIMS
/
EQLDIMS
/
WELLDIMS
2 1 1 2 /
UNIFOUT
GRID
DX
{CELLS}*4 /
DY
{CELLS}*10 /
DZ
{CELLS}*10 /
TOPS
{CELLS}*2000 /
PORO
{CELLS}*0.25 /
PERMX
{CELLS}*500 /
PERMY
{CELLS}*500 /
PERMZ
{CELLS}*500 /
PROPS
PVTW
200 1.0 1.0E-5 0.5 0 /
PVDO
100 1.0001 5.0
200 1.0000 5.0
400 0.9998 5.0 /
DENSITY
850 1000 1 /
ROCK
200 1.0E-5 /
SWOF
{swof}/
PLYVISC
{rows(PLYVISC)}/
PLYADS
{rows(PLYADS)}/
PLYROCK
{' '.join('%g' % v for v in PLYROCK)} /
PLYMAX
{PLYMAX:g} 0 /
PLMIXPAR
{MIXING:g} /
SOLUTION
EQUIL
2005 200 2100 0 1000 0 /
SUMMARY
FOPT
WOPT
/
WWPR
/
WCPR
/
WCPT
/
SCHEDULE
WELSPECS
INJ G 1 1 2005 WATER /
PROD G {CELLS} 1 2005 OIL /
/
COMPDAT
INJ 1 1 1 1 OPEN 1* {wi:g} /
PROD {CELLS} 1 1 1 OPEN 1* {wi:g} /
/
WCONINJE
INJ WATER OPEN RATE {RATE:g} 1* 800 /
/
WCONPROD
PROD OPEN BHP 5* 190 /
/
WPOLYMER
INJ {CONCENTRATION:g} 0 /
/
TUNING
1 {DTMAX:g} /
/
/
TSTEP
{' '.join(steps)} /
END
"""


def run(args, log):
    run_logged(args, log, "check-polymer-peer")


def breakthrough(times, concentration):
    """First time the produced concentration reaches the fraction of the injected one (linear)."""
    previous_t, previous_c = 0.0, 0.0
    for t, c in zip(times, concentration):
        if c >= BREAKTHROUGH_FRACTION * CONCENTRATION:
            w = (BREAKTHROUGH_FRACTION * CONCENTRATION - previous_c) / (c - previous_c)
            return previous_t + w * (t - previous_t)
        previous_t, previous_c = t, c
    return float("nan")


def zansim_results(zansim, work):
    prefix = os.path.join(work, "polymer")
    with open(prefix + ".dat", "w") as f:
        f.write(zansim_deck())
    run([zansim, prefix + ".dat", "--out", prefix], prefix + ".log")
    rows = read_zansim(prefix + "_summary.csv")
    times = [r["TIME_DAYS"] for r in rows]
    concentration = [r["WCR:PROD"] / r["WWR:PROD"] if r["WWR:PROD"] > 0.0 else 0.0 for r in rows]
    return times, [r["WOT:PROD"] for r in rows], concentration


def flow_results(flow, work):
    folder = os.path.join(work, "flow")
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "POLYMER.DATA")
    with open(deck, "w") as f:
        f.write(flow_deck())
    run([flow, deck, "--output-dir=" + folder], os.path.join(folder, "flow.log"))
    smry = ESmry(os.path.join(folder, "POLYMER.SMSPEC"))
    times = list(smry["TIME"])
    water = list(smry["WWPR:PROD"])
    concentration = [cp / w if w > 0.0 else 0.0 for cp, w in zip(smry["WCPR:PROD"], water)]
    return times, list(smry["FOPT"]), concentration


def value_at(times, values, t):
    for i, ti in enumerate(times):
        if abs(ti - t) < 1e-6:
            return values[i]
    return float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zansim", default=os.path.join(REPO, "build", "bin", "zansim"))
    parser.add_argument("--flow", default=shutil.which("flow") or "flow")
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    if not shutil.which(args.flow) and not os.path.exists(args.flow):
        print("check-polymer-peer: OPM Flow is not installed; skipped")
        return SKIP
    work = args.work or tempfile.mkdtemp(prefix="zan_polymer_peer_")
    os.makedirs(work, exist_ok=True)

    zt, zoil, zc = zansim_results(args.zansim, work)
    ft, foil, fc = flow_results(args.flow, work)
    ok = True
    print("%8s %14s %14s %8s" % ("day", "zansim FOPT", "Flow FOPT", "rel"))
    for t in COMPARED:
        a = value_at(zt, zoil, t)
        b = value_at(ft, foil, t)
        rel = abs(a - b) / abs(b) if b else float("inf")
        miss = not rel <= OIL_TOLERANCE
        ok = ok and not miss
        print("%8g %14.6g %14.6g %8.4f%s" % (t, a, b, rel, "  MISS" if miss else ""))
    zb = breakthrough(zt, zc)
    fb = breakthrough(ft, fc)
    rel = abs(zb - fb) / fb if fb == fb and fb else float("inf")
    miss = not rel <= BREAKTHROUGH_TOLERANCE
    ok = ok and not miss
    print("polymer breakthrough (%.0f %% of injected): zansim %.4g d, Flow %.4g d, rel %.4f%s"
          % (100 * BREAKTHROUGH_FRACTION, zb, fb, rel, "  MISS" if miss else ""))
    print("work folder: " + work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
