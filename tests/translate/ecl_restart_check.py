#!/usr/bin/env python3
"""An ECLIPSE deck restarted from its own base run: zansim runs the base deck, `zanview convert`
writes its results as ECLIPSE files (EGRID, INIT, UNRST), and zansim runs the same deck with RESTART
(report 6 of the base) and SKIPREST. The restarted summary must start at the restart time and agree
with the base run's rows after it, cumulatives too: the well and field totals of the restart step
(XWEL, XGRP) carry on, and so do the capillary pressure a SWATINIT variant scaled (PPCW) and
the saturation history of a kr-hysteresis variant (SOMAX, SGMAX). A restart file whose XWEL does not match its INTEHEAD count is refused at the RESTART line; one
without well and group totals restarts them at 0 with a warning.

The grid has an inactive cell, so that the restart arrays (active cells only) must be mapped.
Usage: ecl_restart_check.py ZANSIM ZANVIEW WORKDIR
"""
import csv
import math
import os
import shutil
import struct
import subprocess
import sys

DECK = """RUNSPEC
TITLE
 restart of a small black-oil deck
DIMENS
 5 5 3 /
OIL
WATER
GAS
DISGAS
FIELD
TABDIMS
/
WELLDIMS
 2 3 1 2 /
START
 1 'JAN' 2020 /
UNIFIN
UNIFOUT
GRID
DX
 75*500 /
DY
 75*500 /
DZ
 25*20 25*30 25*50 /
TOPS
 25*8325 /
ACTNUM
 37*1 0 37*1 /
PORO
 75*0.3 /
PERMX
 25*500 25*50 25*200 /
PERMY
 25*500 25*50 25*200 /
PERMZ
 25*50 25*5 25*20 /
PROPS
SWOF
 0.12 0    1    0
 0.2  0.01 0.8  0
 0.5  0.2  0.3  0
 0.8  0.5  0.02 0
 1.0  1.0  0    0 /
SGOF
 0    0    1    0
 0.05 0.01 0.8  0
 0.3  0.2  0.2  0
 0.6  0.6  0.01 0
 0.88 1.0  0    0 /
PVTW
 4000 1.03 3e-6 0.3 0 /
ROCK
 4000 4e-6 /
DENSITY
 53 64 0.06 /
PVDG
 14.7 166.7 0.008
 1000 1.0   0.014
 2000 0.5   0.018
 4000 0.26  0.024
 6000 0.19  0.029 /
PVTO
 0.001 14.7 1.06 1.04 /
 0.25  1000 1.15 0.9 /
 0.5   2000 1.25 0.75 /
 0.9   4000 1.4  0.55
       6000 1.38 0.6 /
 1.2   5500 1.5  0.45
       7000 1.48 0.5 /
/
SOLUTION
EQUIL
 8400 4800 8500 0 8200 0 1 0 0 /
RSVD
 8200 0.9
 8600 0.9 /
%(restart)s
SUMMARY
FOPR
SCHEDULE
%(skiprest)s
RPTRST
 'BASIC=2' /
TUNING
 10 10 /
 /
 /
WELSPECS
 'INJ'  'G1' 1 1 8335 'GAS' /
 'PROD' 'G1' 5 5 8400 'OIL' /
/
COMPDAT
 'INJ'  1 1 1 1 'OPEN' 1* 1* 0.5 /
 'PROD' 5 5 3 3 'OPEN' 1* 1* 0.5 /
/
WCONPROD
 'PROD' 'OPEN' 'ORAT' 1500 4* 1000 /
/
WCONINJE
 'INJ' 'GAS' 'OPEN' 'RATE' 3000 1* 9000 /
/
TSTEP
 6*10 /
WCONPROD
 'PROD' 'OPEN' 'ORAT' 1000 4* 1000 /
/
TSTEP
 6*10 /
END
"""

RESTART_STEP = 6
RESTART_DAY = 60.0
FIELD_TOTALS = ("FOPT", "FWPT", "FGPT", "FWIT", "FGIT")
TOLERANCE = 1e-4  # relative, of each value against the base run's


def run(args, log):
    with open(log, "w") as out:
        rc = subprocess.run(args, stdout=out, stderr=subprocess.STDOUT).returncode
    if rc != 0:
        sys.exit("%s failed (exit %d); see %s:\n%s" % (args[0], rc, log, open(log).read()[-2000:]))


def summary(path):
    with open(path) as f:
        rows = list(csv.DictReader(f))
    return [{k: (float(v) if v not in ("", None) else math.nan) for k, v in r.items()} for r in rows]


# Restart decks zansim must refuse, each with (what changes in the restarted deck, a text of its
# message): the message is located at the RESTART line or names the keyword.
REFUSALS = [
    ("a report step the file lacks", {"restart": "RESTART\n 'BASE' 13 /"}, "BASE.UNRST: no report step 13"),
    ("a step at another time than the deck's", {"tstep": " 5*10 20 /"},
     "report step 6 is at day 60 in"),
    ("another grid", {"dimens": " 5 5 4 /"}, "has a grid of 5 x 5 x 3 cells, this deck's DIMENS 5 x 5 x 4"),
    ("no restart file of that root", {"restart": "RESTART\n 'NONE' 6 /"}, "no restart file"),
    ("no SKIPREST (the converted files hold no IWEL)", {"skiprest": ""},
     "RESTART: wells of a restart file without IWEL (zanview convert writes only their totals)"),
    ("a SAVE file", {"restart": "RESTART\n 'BASE' 6 'SAVE' /"}, "RESTART item 3 (SAVE file flag) 'SAVE'"),
    ("the last report step", {"restart": "RESTART\n 'BASE' 12 /"}, "is the end of this deck's schedule"),
    ("an active cell the file lacks", {"actnum": " 75*1 /"}, "*PRES of active block 38 is not above zero"),
]


def ecl_keywords(data):
    """(name, offset of its first data byte, item count) of each keyword of an unformatted file."""
    out, at = [], 0
    while at + 24 <= len(data):
        name = data[at + 4:at + 12].decode().strip()
        count = struct.unpack(">i", data[at + 12:at + 16])[0]
        kind = data[at + 16:at + 20].decode()
        at += 24
        out.append((name, at + 4, count, at - 20))  # the name starts 20 bytes before the data record
        size = {"INTE": 4, "REAL": 4, "LOGI": 4, "DOUB": 8, "CHAR": 8, "MESS": 0}[kind]
        block = 105 if kind == "CHAR" else 1000
        left = count
        while left > 0:
            n = min(block, left)
            at += 8 + n * size
            left -= n
    return out


def altered_restart(work, root, change):
    """A copy ROOT.UNRST / ROOT.EGRID of BASE's in work, with change(data, keywords of step 6) applied."""
    data = bytearray(open(os.path.join(work, "BASE.UNRST"), "rb").read())
    keywords, in_step = [], False
    for name, offset, count, header in ecl_keywords(bytes(data)):
        if name == "SEQNUM":
            in_step = struct.unpack(">i", data[offset:offset + 4])[0] == RESTART_STEP
        elif in_step:
            keywords.append((name, offset, count, header))
    change(data, keywords)
    open(os.path.join(work, root + ".UNRST"), "wb").write(bytes(data))
    shutil.copy(os.path.join(work, "BASE.EGRID"), os.path.join(work, root + ".EGRID"))


def wrong_size_xwel(data, keywords):
    """INTEHEAD item 27 (entries per well in XWEL) one more than the file's."""
    offset = next(o for n, o, c, h in keywords if n == "INTEHEAD") + 26 * 4
    data[offset:offset + 4] = struct.pack(">i", struct.unpack(">i", data[offset:offset + 4])[0] + 1)


def no_totals(data, keywords):
    """ZWEL, XWEL, ZGRP and XGRP renamed, as a file that holds no totals."""
    for name, offset, count, header in keywords:
        if name in ("ZWEL", "XWEL", "ZGRP", "XGRP"):
            data[header:header + 8] = (name[:3] + "Q").ljust(8).encode()


def total_files(zansim, work):
    """A restart file whose XWEL is of another size than INTEHEAD says is refused at the RESTART line;
    one without totals restarts the cumulatives at 0 with a warning."""
    failures = []
    altered_restart(work, "BADSIZE", wrong_size_xwel)
    path = os.path.join(work, "BADSIZE.DATA")
    with open(path, "w") as f:
        f.write(DECK % {"restart": "RESTART\n 'BADSIZE' %d /" % RESTART_STEP, "skiprest": "SKIPREST"})
    out = subprocess.run([zansim, path, "--out", os.path.join(work, "zan", "badsize")], capture_output=True, text=True)
    want = "BADSIZE.DATA:%d: RESTART: " % (DECK.split("%(restart)s")[0].count("\n") + 1)
    want_size = "BADSIZE.UNRST: report step 6: XWEL has 50 values, not 2 records of 26"
    log = out.stdout + out.stderr
    if out.returncode != 2 or want not in log or want_size not in log:
        failures.append("wrong-size XWEL: expected exit 2 with \"%s...%s\", got exit %d: %s" %
                        (want, want_size, out.returncode, log.strip()[-300:]))
    altered_restart(work, "NOTOTALS", no_totals)
    path = os.path.join(work, "NOTOTALS.DATA")
    with open(path, "w") as f:
        f.write(DECK % {"restart": "RESTART\n 'NOTOTALS' %d /" % RESTART_STEP, "skiprest": "SKIPREST"})
    out = subprocess.run([zansim, path, "--out", os.path.join(work, "zan", "nototals")], capture_output=True, text=True)
    log = out.stdout + out.stderr
    if out.returncode != 0 or "holds no well or group totals (XWEL, XGRP): the cumulatives start at 0" not in log:
        failures.append("a file without totals: expected a run with a warning, got exit %d: %s" %
                        (out.returncode, log.strip()[-300:]))
    elif summary(os.path.join(work, "zan", "nototals_summary.csv"))[0]["FOPT"] != 0.0:
        failures.append("a file without totals: FOPT does not start at 0")
    return failures


def refusals(zansim, work):
    """Each refused deck: exit code 2 and its message."""
    failures = []
    for what, change, message in REFUSALS:
        values = {"restart": "RESTART\n 'BASE' %d /" % RESTART_STEP, "skiprest": "SKIPREST"}
        values.update(change)
        text = DECK % {"restart": values["restart"], "skiprest": values["skiprest"]}
        if "tstep" in change:
            text = text.replace("TSTEP\n 6*10 /", "TSTEP\n" + change["tstep"], 1)
        if "actnum" in change:
            text = text.replace(" 37*1 0 37*1 /", change["actnum"], 1)
        if "dimens" in change:
            text = text.replace(" 5 5 3 /", change["dimens"], 1)
        path = os.path.join(work, "REFUSED.DATA")
        with open(path, "w") as f:
            f.write(text)
        out = subprocess.run([zansim, path, "--out", os.path.join(work, "zan", "refused")], capture_output=True,
                             text=True)
        log = out.stdout + out.stderr
        if out.returncode != 2 or message not in log:
            failures.append("%s: expected exit 2 with \"%s\", got exit %d: %s" %
                            (what, message, out.returncode, log.strip()[-300:]))
    return failures


def continuation_failures(base, restarted):
    """Where the restarted summary leaves the base run's rows after the restart; (failures, values
    compared)."""
    failures = []
    if abs(restarted[0]["TIME_DAYS"] - RESTART_DAY) > 1e-9:
        failures.append("the restarted summary starts at day %g, not at the restart day %g" %
                        (restarted[0]["TIME_DAYS"], RESTART_DAY))
    by_time = {round(r["TIME_DAYS"], 6): r for r in base}
    start = by_time.get(round(RESTART_DAY, 6))
    if start is None:
        sys.exit("the base run has no row at day %g" % RESTART_DAY)
    compared = 0
    for row in restarted:
        ref = by_time.get(round(row["TIME_DAYS"], 6))
        if ref is None:
            failures.append("the base run has no row at day %g" % row["TIME_DAYS"])
            continue
        for name, value in row.items():
            if name == "TIME_DAYS" or name not in ref or math.isnan(ref[name]):
                continue
            # The restart row holds no wells yet: its field totals are the base run's.
            if row is restarted[0] and name not in FIELD_TOTALS:
                continue
            want = ref[name]
            scale = max(abs(want), abs(ref[name]) * 1e-3, 1e-6)
            compared += 1
            if not abs(value - want) <= TOLERANCE * scale:
                failures.append("day %g %s: restarted %.9g, base run %.9g" % (row["TIME_DAYS"], name, value, want))
    if len(restarted) != 1 + sum(1 for r in base if r["TIME_DAYS"] > RESTART_DAY + 1e-6):
        failures.append("the restarted run has %d rows after the restart, the base run %d" %
                        (len(restarted) - 1, sum(1 for r in base if r["TIME_DAYS"] > RESTART_DAY + 1e-6)))
    return failures, compared


def step_keywords(path):
    """The keyword names of each report step of a unified restart file, by SEQNUM."""
    data = open(path, "rb").read()
    steps, current = {}, None
    for name, offset, count, header in ecl_keywords(data):
        if name == "SEQNUM":
            current = struct.unpack(">i", data[offset:offset + 4])[0]
            steps[current] = []
        elif current is not None:
            steps[current].append(name)
    return steps


# SWATINIT with a capillary pressure: each cell's PCW is scaled to its initial water, and a restart
# from the converted files must carry that scaling on (PPCW in every report step of the UNRST).
SWATINIT_SWOF = """SWOF
 0.12 0    1    12
 0.2  0.01 0.8  8
 0.5  0.2  0.3  3
 0.8  0.5  0.02 1
 1.0  1.0  0    0 /
SWATINIT
 25*0.2 25*0.25 25*0.3 /"""


def own_restart(zansim, zanview, work, label, deck, arrays):
    """`deck` (the DECK template edited) restarted from zansim's own converted files continues its
    unbroken base run, and every step of the converted UNRST holds `arrays`."""
    work = os.path.join(work, label)
    os.makedirs(os.path.join(work, "zan"))
    with open(os.path.join(work, "BASE.DATA"), "w") as f:
        f.write(deck % {"restart": "", "skiprest": ""})
    with open(os.path.join(work, "RESTARTED.DATA"), "w") as f:
        f.write(deck % {"restart": "RESTART\n 'BASE' %d /" % RESTART_STEP, "skiprest": "SKIPREST"})
    run([zansim, os.path.join(work, "BASE.DATA"), "--out", os.path.join(work, "zan", "base"), "--threads", "1"],
        os.path.join(work, "base.log"))
    run([zanview, "convert", os.path.join(work, "zan", "base.sres.h5"), os.path.join(work, "BASE")],
        os.path.join(work, "convert.log"))
    failures = ["report step %d of the converted UNRST lacks %s" % (step, name)
                for step, names in sorted(step_keywords(os.path.join(work, "BASE.UNRST")).items())
                for name in arrays if name not in names]
    run([zansim, os.path.join(work, "RESTARTED.DATA"), "--out", os.path.join(work, "zan", "restarted"),
         "--threads", "1"], os.path.join(work, "restarted.log"))
    found, compared = continuation_failures(summary(os.path.join(work, "zan", "base_summary.csv")),
                                            summary(os.path.join(work, "zan", "restarted_summary.csv")))
    return ["%s: %s" % (label, f) for f in failures + found + ([] if compared else ["no value compared"])]


def swatinit_restart(zansim, zanview, work):
    """The SWATINIT variant carries its scaled capillary pressure on (PPCW in every step)."""
    old_swof = DECK[DECK.index("SWOF"):DECK.index("SGOF")].rstrip()
    return own_restart(zansim, zanview, work, "swatinit", DECK.replace(old_swof, SWATINIT_SWOF, 1), ["PPCW"])


# kr hysteresis with imbibition curves of their own: the oil the injected water displaces leaves
# each cell's turning points, which a restart from the converted files carries on (SOMAX, SGMAX in
# every UNRST step).
HYSTERESIS_TABLES = """
 0.12 0    1    0
 0.3  0.01 0.6  0
 0.6  0.2  0.15 0
 1.0  1.0  0    0 /"""
HYSTERESIS_GAS = """
 0    0    1    0
 0.1  0    0.6  0
 0.4  0.1  0.1  0
 0.88 0.6  0    0 /"""


def hysteresis_restart(zansim, zanview, work):
    """The kr-hysteresis variant carries each cell's saturation history on (SOMAX, SGMAX in every
    step)."""
    deck = DECK.replace("TABDIMS\n/", "TABDIMS\n 2 /\nSATOPTS\n HYSTER /", 1)
    swof_end = deck.index("/", deck.index("SWOF")) + 1
    deck = deck[:swof_end] + HYSTERESIS_TABLES + deck[swof_end:]
    sgof_end = deck.index("/", deck.index("SGOF")) + 1
    deck = deck[:sgof_end] + HYSTERESIS_GAS + "\nEHYSTR\n 0.1 2 1* 1* KR /" + deck[sgof_end:]
    deck = deck.replace("SOLUTION\n", "REGIONS\nSATNUM\n 75*1 /\nIMBNUM\n 75*2 /\nSOLUTION\n", 1)
    # Water injected: the oil saturation falls from its largest, which a fresh start would put at
    # the restart state instead.
    deck = deck.replace("8335 'GAS'", "8335 'WATER'", 1).replace(
        "'INJ' 'GAS' 'OPEN' 'RATE' 3000", "'INJ' 'WATER' 'OPEN' 'RATE' 2000", 1)
    return own_restart(zansim, zanview, work, "hysteresis", deck, ["SOMAX", "SGMAX"])


def main():
    zansim, zanview, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "zan"))
    with open(os.path.join(work, "BASE.DATA"), "w") as f:
        f.write(DECK % {"restart": "", "skiprest": ""})
    with open(os.path.join(work, "RESTARTED.DATA"), "w") as f:
        f.write(DECK % {"restart": "RESTART\n 'BASE' %d /" % RESTART_STEP, "skiprest": "SKIPREST"})

    run([zansim, os.path.join(work, "BASE.DATA"), "--out", os.path.join(work, "zan", "base"), "--threads", "1"],
        os.path.join(work, "base.log"))
    run([zanview, "convert", os.path.join(work, "zan", "base.sres.h5"), os.path.join(work, "BASE")],
        os.path.join(work, "convert.log"))
    run([zansim, os.path.join(work, "RESTARTED.DATA"), "--out", os.path.join(work, "zan", "restarted"),
         "--threads", "1"], os.path.join(work, "restarted.log"))

    base = summary(os.path.join(work, "zan", "base_summary.csv"))
    restarted = summary(os.path.join(work, "zan", "restarted_summary.csv"))
    failures, compared = continuation_failures(base, restarted)
    failures += refusals(zansim, work)
    failures += total_files(zansim, work)
    failures += swatinit_restart(zansim, zanview, work)
    failures += hysteresis_restart(zansim, zanview, work)
    if failures:
        print("\n".join(failures[:20]))
        sys.exit(1)
    print("restarted runs agree with their base runs: %d values after day %g" % (compared, RESTART_DAY))


if __name__ == "__main__":
    main()
