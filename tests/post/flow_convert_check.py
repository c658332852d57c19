#!/usr/bin/env python3
"""`zanview convert` of an OPM Flow case keeps every summary vector, block vectors included, or names
the ones it leaves out. A small deck with block vectors (BPR, BOSAT, BWSAT) is run in OPM Flow as a
program; its summary and the converted one are read with opm.io's ESmry and compared vector by
vector. Skipped (exit 77) when Flow or opm.io is missing.

Usage: flow_convert_check.py ZANVIEW WORKDIR
"""

import os
import shutil
import subprocess
import sys

DECK = """RUNSPEC
TITLE
 BLOCK VECTORS
DIMENS
 3 3 2 /
OIL
WATER
METRIC
START
 1 'JAN' 2020 /
WELLDIMS
 2 2 1 2 /
TABDIMS
 1 1 20 20 /
EQLDIMS
 1 /
UNIFOUT
GRID
INIT
DX
 18*100 /
DY
 18*100 /
DZ
 18*10 /
TOPS
 9*2000 /
PORO
 18*0.2 /
PERMX
 18*100 /
PERMY
 18*100 /
PERMZ
 18*10 /
PROPS
SWOF
0.2 0 1 0
0.8 1 0 0 /
PVTW
 200 1.0 4e-5 0.5 0 /
PVDO
 100 1.05 2
 300 1.02 2.2 /
ROCK
 200 4e-5 /
DENSITY
 800 1000 1 /
SOLUTION
EQUIL
 2005 200 2100 0 1000 0 /
SUMMARY
FOPR
FWPR
FWIR
BPR
 1 1 1 /
 3 3 2 /
/
BOSAT
 1 1 1 /
/
BWSAT
 2 2 1 /
/
WBHP
/
SCHEDULE
RPTRST
 'BASIC=2' /
WELSPECS
 'P1' 'G' 3 3 1* 'OIL' /
 'I1' 'G' 1 1 1* 'WATER' /
/
COMPDAT
 'P1' 3 3 1 2 'OPEN' 2* 0.2 /
 'I1' 1 1 1 2 'OPEN' 2* 0.2 /
/
WCONPROD
 'P1' 'OPEN' 'ORAT' 200 4* 50 /
/
WCONINJE
 'I1' 'WATER' 'OPEN' 'RATE' 200 1* 400 /
/
TSTEP
 5*10 /
END
"""


def main():
    zanview, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    flow = shutil.which("flow") or ("/usr/bin/flow" if os.path.exists("/usr/bin/flow") else None)
    try:
        from opm.io.ecl import ESmry
    except ImportError:
        ESmry = None
    if not flow or ESmry is None:
        print("skipped: OPM Flow or opm.io not available")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    deck = os.path.join(work, "BLOCKS.DATA")
    with open(deck, "w") as f:
        f.write(DECK)
    run = subprocess.run([flow, "--output-dir=" + work, deck], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    if run.returncode != 0 or not os.path.exists(os.path.join(work, "BLOCKS.SMSPEC")):
        print(run.stdout[-3000:])
        print("FAULT: OPM Flow did not run the deck")
        return 1
    base = os.path.join(work, "conv", "BLOCKS")
    os.makedirs(os.path.dirname(base))
    conv = subprocess.run([zanview, "convert", os.path.join(work, "BLOCKS.EGRID"), base], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    faults = []
    if conv.returncode != 0:
        faults.append("convert: exit %d, %r" % (conv.returncode, conv.stderr))
    theirs, ours = ESmry(os.path.join(work, "BLOCKS.SMSPEC")), ESmry(base + ".SMSPEC")
    their_keys, our_keys = set(theirs.keys()), set(ours.keys())
    blocks = sorted(k for k in their_keys if k.startswith("B"))
    if len(blocks) != 4:
        faults.append("Flow's summary holds block vectors %r, four expected" % blocks)
    for key in sorted(their_keys):
        if key in ("TIME", "DAY", "MONTH", "YEAR", "YEARS", "TIMESTEP"):
            continue
        if key not in our_keys:
            if key not in conv.stderr:
                faults.append("%s is missing from the converted case and not named as left out" % key)
            continue
        a, b = list(theirs[key]), list(ours[key])
        if len(a) != len(b):
            faults.append("%s: %d values, Flow %d" % (key, len(b), len(a)))
            continue
        worst = max((abs(x - y) / max(abs(x), 1e-6) for x, y in zip(a, b) if abs(x) > 1e-6 or abs(y) > 1e-6),
                    default=0.0)
        if worst > 1e-5:
            faults.append("%s differs from Flow's by %.3g (relative)" % (key, worst))
    for key in blocks:
        if key not in our_keys:
            faults.append("block vector %s was not converted" % key)
    # Converting onto the run's own base name replaced its files (its UNRST lost ICON, IWEL and every
    # other array the writer does not carry): refused before anything is written, the files whole.
    own = os.path.join(work, "BLOCKS")
    files = [own + e for e in (".EGRID", ".INIT", ".UNRST", ".SMSPEC", ".UNSMRY", ".DATA")]
    before = [open(f, "rb").read() for f in files]
    for case in (own + ".EGRID", own + ".DATA", own + ".UNRST"):
        again = subprocess.run([zanview, "convert", case, own], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
        expected = "ERROR: %s.EGRID: is an input of this command (%s); choose another output\n" % (
            own, case if case.endswith(".EGRID") else own + ".EGRID")
        if again.returncode != 2 or again.stderr != expected or again.stdout:
            faults.append("convert %s onto its own base: exit %d, %r" % (case, again.returncode, again.stderr))
    if [open(f, "rb").read() for f in files] != before:
        faults.append("a refused conversion changed the Flow run's files")

    for fault in faults:
        print("FAULT:", fault)
    print("%d block vectors of %d compared; %d faults" % (len(blocks), len(their_keys), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
