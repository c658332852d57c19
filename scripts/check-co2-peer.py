#!/usr/bin/python3
"""CO2 injection into a brine section: zansim against OPM Flow.

  check-co2-peer.py [--zansim PATH] [--flow PATH] [--work DIR] [--tolerance 0.05]

One case written twice: as a zansim deck (*MODEL *CO2STORE) and as its ECLIPSE CO2STORE version
(brine as the oil phase, CO2 as gas with DISGAS, SALINITY and RTEMP). A vertical section of 30 x 15
cells (600 m x 60 m from 1000 m), brine of 0.5 mol/kg NaCl at 50 degC and 10 MPa at the top, CO2
injected at 20000 sm3/d into the lowest layer at one end for a year, brine produced at the top of the
other end at 10 MPa. At every report time the free CO2 (Flow: FGIPG; zansim: sum of Sg rho_g over the
pore volumes), the dissolved CO2 (Flow: FGIPL; zansim: sum of Sw rho_w X) and the injector BHP must
agree within the tolerance, relative to Flow's value; the CO2 amounts are compared in surface m3.
Both runs hold the time step to 10 days (Flow through TUNING, honoured with --enable-tuning=true).
zansim also runs the ECLIPSE version itself (translated on reading), and that run must agree with
Flow in the same way.

Prints one table row per report time; exit 0 when all agree, 1 on a miss, 77 when Flow or opm.io
(python3-opm-common, built for /usr/bin/python3) is not installed, 2 when a run fails. The tests
never run it.
"""

import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opm_python import need_opm_io  # noqa: E402

need_opm_io("check-co2-peer")
from opm.io.ecl import ESmry  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NI, NK = 30, 15
DX, DY, DZ = 20.0, 100.0, 4.0
TOP = 1000.0
PORO = 0.2
CPOR_PER_KPA = 4.5e-7
PREF_KPA = 10000.0
CO2_SURFACE_DENSITY = 1.868433  # kg/m3, the fluid line of zansim
TIMES = [30.0, 90.0, 180.0, 270.0, 365.0]

# Brine relative permeability against Sw, CO2 against Sg (both decks).
KRW = [(0.2, 0.0), (0.4, 0.05), (0.6, 0.2), (0.8, 0.5), (1.0, 1.0)]
KRG = [(0.0, 0.0), (0.2, 0.05), (0.4, 0.2), (0.6, 0.5), (0.8, 1.0)]


def zansim_deck():
    # The third column (oil) is unused by CO2 storage; the reader wants it positive in the first row.
    swt = "\n".join(f"{s} {k} {1 if i == 0 else 0} 0" for i, (s, k) in enumerate(KRW))
    sgt = "\n".join(f"{s} {k} {1 if i == 0 else 0} 0" for i, (s, k) in enumerate(KRG))
    times = " ".join(f"*TIME {t:g}" for t in TIMES)
    return f"""*TITLE1 'CO2 injection into a brine section'
*INUNIT *SI
*GRID *CART {NI} 1 {NK}
*KDIR *DOWN
*DI *CON {DX}
*DJ *CON {DY}
*DK *CON {DZ}
*DTOP {NI}*{TOP}
*POR *CON {PORO}
*PERMI *CON 200
*PERMJ *EQUALSI
*PERMK *CON 50
*CPOR {CPOR_PER_KPA}
*PRPOR {PREF_KPA}
*MODEL *CO2STORE
*SALINITY 0.5
*ROCKFLUID
*SWT
{swt}
*SGT
{sgt}
*INITIAL
*REFPRES {PREF_KPA}
*REFDEPTH {TOP}
*TEMPER 50
*NUMERICAL
*DTMAX 10
*MBTOL 1e-8
*CNVTOL 1e-5
*RUN
*DATE 2025 1 1
*GEOMETRY *K 0.1 0.249 1.0 0.0
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *GAS
*OPERATE *MAX *STG 20000
*OPERATE *MAX *BHP 25000
*PERF *GEO 'INJ'
  1 1 {NK} 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 10000
*PERF *GEO 'PROD'
  {NI} 1 1 1.0
{times}
*STOP
"""


def flow_deck():
    n = NI * NK
    # Brine is the oil phase: its relative permeability against Sg is krw at Sw = 1 - Sg.
    krw = dict(KRW)
    rows = []
    for sg, krg in KRG:
        rows.append(f"{sg} {krg} {krw.get(round(1.0 - sg, 6), 0.0)} 0")
    sgof = "\n".join(rows)
    steps = " ".join(f"{b - a:g}" for a, b in zip([0.0] + TIMES[:-1], TIMES))
    return f"""RUNSPEC
TITLE
CO2 injection into a brine section
DIMENS
{NI} 1 {NK} /
OIL
GAS
DISGAS
CO2STORE
METRIC
TABDIMS
1 1 20 20 /
WELLDIMS
2 {NK} 2 2 /
START
1 'JAN' 2025 /
UNIFOUT
GRID
DX
{n}*{DX} /
DY
{n}*{DY} /
DZ
{n}*{DZ} /
TOPS
{NI}*{TOP} /
PORO
{n}*{PORO} /
PERMX
{n}*200 /
PERMY
{n}*200 /
PERMZ
{n}*50 /
PROPS
ROCK
{PREF_KPA / 100.0} {CPOR_PER_KPA * 100.0} /
SGOF
{sgof}
/
SALINITY
0.5 /
RTEMP
50 /
SOLUTION
EQUIL
{TOP} {PREF_KPA / 100.0} 2000 0 500 0 1 0 0 /
RSVD
500 0.0
2000 0.0 /
SUMMARY
FGIPG
FGIPL
FGIT
WBHP
'INJ' /
SCHEDULE
TUNING
1 10 /
/
/
WELSPECS
'INJ' 'G' 1 1 1* 'GAS' /
'PROD' 'G' {NI} 1 1* 'OIL' /
/
COMPDAT
'INJ' 1 1 {NK} {NK} 'OPEN' 1* 1* 0.2 /
'PROD' {NI} 1 1 1 'OPEN' 1* 1* 0.2 /
/
WCONINJE
'INJ' 'GAS' 'OPEN' 'RATE' 20000 1* 250 /
/
WCONPROD
'PROD' 'OPEN' 'BHP' 5* 100 /
/
TSTEP
{steps} /
END
"""


def zansim_co2(cells_path, kpa_per_unit):
    """Free and dissolved CO2 (surface m3) of a zansim cell file (pressures in the deck's unit)."""
    with open(cells_path, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    free = dissolved = 0.0
    for row in csv.DictReader(lines):
        p = float(row["pressure"]) * kpa_per_unit
        pv = DX * DY * DZ * PORO * (1.0 + CPOR_PER_KPA * (p - PREF_KPA))
        free += pv * float(row["sg"]) * float(row["rho_g"])
        dissolved += pv * float(row["sw"]) * float(row["rho_w"]) * float(row["x_co2_aq"])
    return free / CO2_SURFACE_DENSITY, dissolved / CO2_SURFACE_DENSITY


def zansim_bhp(summary_path, kpa_per_unit):
    """Injector BHP in bar by report time."""
    with open(summary_path, newline="") as f:
        return {
            float(r["TIME_DAYS"]): float(r["WBHP:INJ"]) * kpa_per_unit / 100.0
            for r in csv.DictReader(f)
            if r["WBHP:INJ"]
        }


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        print(done.stdout)
        print(f"check-co2-peer: {args[0]} failed with exit code {done.returncode}")
        sys.exit(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zansim", default=os.path.join(REPO, "build", "bin", "zansim"))
    parser.add_argument("--flow", default=shutil.which("flow") or "")
    parser.add_argument("--work", default="")
    parser.add_argument("--tolerance", type=float, default=0.05)
    a = parser.parse_args()
    if not a.flow or not os.path.exists(a.flow):
        print("check-co2-peer: OPM Flow is not installed; skipped")
        return SKIP
    work = a.work or tempfile.mkdtemp(prefix="zan_co2_peer_")
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "SECTION.DATA"), "w") as f:
        f.write(flow_deck())
    with open(os.path.join(work, "section.dat"), "w") as f:
        f.write(zansim_deck())
    # Flow ignores TUNING unless asked to honour it; without it its steps grow to about 37 days
    # where zansim keeps its 10-day limit, and the larger steps' numerical dispersion dissolves 2-3 %
    # more CO2 (with equal steps the two agree within 0.1 %).
    run([a.flow, "SECTION.DATA", f"--output-dir={work}", "--enable-tuning=true"], work)
    run([a.zansim, "section.dat", "--out", os.path.join(work, "zan"), "--cells", "csv"], work)
    run([a.zansim, "SECTION.DATA", "--out", os.path.join(work, "zanecl"), "--cells", "csv"], work)

    smry = ESmry(os.path.join(work, "SECTION.SMSPEC"))
    days = list(smry["TIME"])
    worst = 0.0
    # The native deck is in SI units (kPa), the translated one in METRIC (bar).
    for prefix, label, kpa in (("zan", "native deck", 1.0), ("zanecl", "translated ECLIPSE deck", 100.0)):
        bhp = zansim_bhp(os.path.join(work, f"{prefix}_summary.csv"), kpa)
        print(f"zansim, {label}:")
        print(f"{'days':>6} {'free Flow':>12} {'free zan':>12} {'diss Flow':>12} {'diss zan':>12} {'BHP Flow':>9} {'BHP zan':>9}")
        for k, t in enumerate(TIMES, start=1):
            i = min(range(len(days)), key=lambda j: abs(days[j] - t))
            free_f, diss_f, bhp_f = smry["FGIPG"][i], smry["FGIPL"][i], smry["WBHP:INJ"][i]
            free_z, diss_z = zansim_co2(os.path.join(work, f"{prefix}_cells_{k:04d}.csv"), kpa)
            bhp_z = bhp.get(t, float("nan"))
            for flow_value, zan_value in ((free_f, free_z), (diss_f, diss_z), (bhp_f, bhp_z)):
                worst = max(worst, abs(zan_value - flow_value) / abs(flow_value))
            print(f"{t:6g} {free_f:12.6g} {free_z:12.6g} {diss_f:12.6g} {diss_z:12.6g} {bhp_f:9.4f} {bhp_z:9.4f}")
    print(f"largest relative difference {worst:.4f} (tolerance {a.tolerance})")
    return 0 if worst <= a.tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
