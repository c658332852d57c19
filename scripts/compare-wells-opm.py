#!/usr/bin/env python3
"""Runs one ECLIPSE deck in OPM Flow and in zansim with the same largest time step and compares the
wells side by side at every report time: oil rates and bottom-hole pressures of the producers, the
tubing-head pressure of wells on a VFP table, the injectors' bottom-hole pressure, and the segment
pressures of segmented wells (SPR in the deck's SUMMARY) with the drop from the first to the last.

  compare-wells-opm.py [DECK.DATA] [--zansim PATH] [--max-step DAYS] [--tol FRACTION]
                       [--after-days DAYS] [--keep DIR]

The default deck is tests/cases/wells/msw_thp/MSW_THP.DATA (a segmented producer, a producer on a
THP target through a VFPPROD table and a water injector); the default zansim is build/bin/zansim.
Both programs run on one thread. Exit 0 when every compared value agrees within --tol (default
0.05) at every report time after --after-days, 1 when one does not, 2 when a run fails or flow is
missing, 77 when no python3 has opm.io (python3-opm-common).
"""

import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opm_python import need_opm_io  # noqa: E402

need_opm_io("compare-wells-opm")
from opm.io.ecl import ESmry  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DECK = os.path.join(TOP, "tests", "cases", "wells", "msw_thp", "MSW_THP.DATA")
# Rates below this (deck units per day) count as this when dividing, so that a well that barely
# flows does not blow up the relative difference.
RATE_FLOOR = 1.0
# Likewise for the pressure drop along a segmented well (deck pressure units).
DROP_FLOOR = 0.01


def run(args, log_path, env=None):
    with open(log_path, "w") as log:
        return subprocess.run(args, stdout=log, stderr=subprocess.STDOUT, env=env).returncode


def tail(path, lines=20):
    with open(path, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def read_zansim(path):
    with open(path, newline="") as f:
        return [{k: float(v) if v else 0.0 for k, v in row.items()} for row in csv.DictReader(f)]


def shut(row, well):
    """Whether zansim's summary row shows no flow for the well."""
    return all(row.get(f"{code}:{well}", 0.0) == 0.0 for code in ("WOR", "WWR", "WGR"))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("deck", nargs="?", default=DECK)
    parser.add_argument("--zansim", default=os.environ.get("ZANSIM", os.path.join(TOP, "build", "bin", "zansim")))
    parser.add_argument("--max-step", type=float, default=10.0, help="largest time step of both runs (days)")
    parser.add_argument("--tol", type=float, default=0.05)
    parser.add_argument("--after-days", type=float, default=0.0)
    parser.add_argument("--keep", default="", help="a folder that keeps both runs' outputs")
    args = parser.parse_args(argv)

    deck = os.path.abspath(args.deck)
    for program in (args.zansim,):
        if not os.access(program, os.X_OK):
            print(f"compare-wells-opm: {program} is not an executable (build the suite first)", file=sys.stderr)
            return 2
    flow = shutil.which("flow")
    if flow is None:
        print("compare-wells-opm: OPM Flow (flow) is not installed", file=sys.stderr)
        return 2
    if not os.path.isfile(deck):
        print(f"compare-wells-opm: no deck at {deck}", file=sys.stderr)
        return 2

    work = args.keep or tempfile.mkdtemp(prefix="zan_wells_opm_")
    os.makedirs(os.path.join(work, "opm"), exist_ok=True)
    os.makedirs(os.path.join(work, "zan"), exist_ok=True)
    try:
        return compare(args, deck, flow, work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def compare(args, deck, flow, work):
    env = dict(os.environ, OMP_NUM_THREADS="1")
    zan_log, opm_log = os.path.join(work, "zan.log"), os.path.join(work, "opm.log")
    zan_prefix = os.path.join(work, "zan", "case")
    # The report steps of the deck are at most --max-step long, so that zansim's own step limit is
    # the same as the one given to flow.
    if run([args.zansim, deck, "--out", zan_prefix, "--threads", "1", "--verbose", "1"], zan_log, env) != 0:
        print("compare-wells-opm: zansim failed; the end of its output:\n" + tail(zan_log), file=sys.stderr)
        return 2
    opm_dir = os.path.join(work, "opm")
    if run([flow, deck, f"--output-dir={opm_dir}", "--threads-per-process=1",
            f"--solver-max-time-step-in-days={args.max_step:g}"], opm_log, env) != 0:
        print("compare-wells-opm: flow failed; the end of its output:\n" + tail(opm_log), file=sys.stderr)
        return 2

    stem = os.path.splitext(os.path.basename(deck))[0]
    peer = ESmry(os.path.join(opm_dir, stem + ".SMSPEC"))
    peer_keys = set(peer.keys())
    peer_time = [float(t) for t in peer["TIME"]]
    zan = read_zansim(zan_prefix + "_summary.csv")
    if not zan:
        print("compare-wells-opm: zansim wrote an empty summary", file=sys.stderr)
        return 2

    # zansim's well columns and the peer's vectors of the same quantity; injectors have no oil rate.
    peer_name = {"WOR": "WOPR", "WBHP": "WBHP", "WTHP": "WTHP", "SPR": "SPR"}
    columns = []
    for name in zan[0]:
        code, _, rest = name.partition(":")
        if code not in peer_name or not rest:
            continue
        peer_key = peer_name[code] + ":" + rest
        if peer_key not in peer_keys:
            continue
        if code == "WOR" and max(abs(r[name]) for r in zan) == 0.0:
            continue
        columns.append((name, peer_key))
    if not columns:
        print("compare-wells-opm: no well vector in both summaries", file=sys.stderr)
        return 2
    peer_values = {key: [float(v) for v in peer[key]] for _, key in columns}
    # The pressure difference from the top segment to the last compared one of a segmented well: the
    # friction and hydrostatic drops along its tubing, which the segment pressures alone hide.
    segments = {}
    for z, c in columns:
        if c.startswith("SPR:"):
            segments.setdefault(c.split(":")[1], []).append((z, c))
    for well, spr in segments.items():
        if len(spr) < 2:
            continue
        (z0, c0), (z1, c1) = spr[0], spr[-1]
        name = f"DSPR:{well}"
        for row in zan:
            row[name] = row[z1] - row[z0]
        peer_values[name] = [b - a for a, b in zip(peer_values[c0], peer_values[c1])]
        columns.append((name, name))

    print(f"{os.path.basename(deck)}: zansim and flow, steps of at most {args.max_step:g} days, one thread")
    print(f"{'day':>6} " + " ".join(f"| {c:>14} {'zan':>8} {'flow':>8} {'rel':>7}" for _, c in columns))
    worst = {c: (0.0, 0.0) for _, c in columns}
    ok, compared = True, 0
    for row in zan:
        t = row["TIME_DAYS"]
        if t <= args.after_days:
            continue
        match = [i for i, pt in enumerate(peer_time) if abs(pt - t) < 1e-6]
        if not match:
            print(f"{t:6.1f} | flow has no value at this time")
            ok = False
            continue
        i = match[-1]
        compared += 1
        line, flagged = f"{t:6.1f} ", False
        for z, c in columns:
            a, b = row[z], peer_values[c][i]
            well = c.split(":")[1]
            if c.startswith(("WBHP", "WTHP")) and b == 0.0 and shut(row, well):
                # flow writes 0 for the pressures of a shut well; zansim writes the shut-in pressure.
                line += f"| {'':>14} {a:8.2f} {'shut':>8} {'':>7}"
                continue
            floor = RATE_FLOOR if c.startswith("WOPR") else DROP_FLOOR if c.startswith("DSPR") else 0.0
            scale = max(abs(b), floor)
            rel = (a - b) / scale if scale > 0 else (0.0 if a == 0.0 else float("inf"))
            if abs(rel) > worst[c][0]:
                worst[c] = (abs(rel), t)
            flagged = flagged or abs(rel) > args.tol
            digits = 4 if c.startswith("DSPR") else 2
            line += f"| {'':>14} {a:8.{digits}f} {b:8.{digits}f} {rel:+7.2%}"
        print(line + ("  <-- off" if flagged else ""))
        ok = ok and not flagged
    if compared == 0:
        print(f"no report time after day {args.after_days:g} to compare")
        ok = False
    if abs(zan[-1]["TIME_DAYS"] - peer_time[-1]) > 1e-6:
        print(f"the runs end at different times: zansim day {zan[-1]['TIME_DAYS']:g}, flow day {peer_time[-1]:g}")
        ok = False
    print("largest relative differences: " + ", ".join(f"{c} {w:.2%} (day {t:g})" for c, (w, t) in worst.items()))
    print(f"wells within {args.tol:.0%} at every report time after day {args.after_days:g}: {'yes' if ok else 'no'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
