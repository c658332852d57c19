#!/usr/bin/env python3
"""Checks an SPE1 run against the stored reference run and against OPM Flow by the rule a faster
linear solver must meet on SPE1 (its summary may move by round-off, not more):

  * every column of the summary, at every report time, within --tol (1e-4) of that column's largest
    absolute value in the reference run (a column that is zero throughout must stay zero; an empty
    cell must stay empty);
  * the run's relative differences from Flow (FOPR, FWPR, FGPR and FGOR at the report times after
    day 365, rate floor 1, as bench/direct-settings.py and scripts/compare-opm.sh compute them)
    within --opm-tol (0.05) percentage points of the reference run's at every report time.

It prints the largest move of every column (relative to the column's largest value, with its day),
the largest change of the difference from Flow and the verdict. Exit 0 when the rule is met, 1 when
it is not, 2 on bad input or a failed run.

  bench/spe1-rule.py [--summary RUN_summary.csv | --zansim PROGRAM] [--reference CSV]
                     [--deck examples/spe1/spe1.dat] [--peer ../shared/data/decks/spe1/SPE1CASE1.DATA]
                     [--flow-dir DIR] [--tol 1e-4] [--opm-tol 0.05]
  bench/spe1-rule.py --write-reference PROGRAM     (runs PROGRAM on the deck into --reference)

Flow's output is made once in --flow-dir (default: a temporary folder) with `flow`; without flow or
the peer deck the check fails unless --no-flow is given. Flow's summary is read with convertECL or,
without it, with OPM's opm.io (the script then runs under a python3 that has it).
"""
import argparse
import importlib.util
import math
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
import summary_compare  # noqa: E402
from opm_python import need_opm_io  # noqa: E402


def load_direct_settings():
    spec = importlib.util.spec_from_file_location("direct_settings", ROOT / "bench" / "direct-settings.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_table(path):
    """(header, rows of cells) of a zansim summary table."""
    import csv
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if not rows or rows[0][:1] != ["TIME_DAYS"]:
        raise ValueError(f"{path}:1: not a zansim summary table (no TIME_DAYS column first)")
    for k, row in enumerate(rows[1:], start=2):
        if len(row) != len(rows[0]):
            raise ValueError(f"{path}:{k}: {len(row)} cells, the header has {len(rows[0])}")
    return rows[0], rows[1:]


def number(text, where):
    if text == "":
        return None
    try:
        value = float(text)
    except ValueError:
        raise ValueError(f"{where}: '{text}' is not a number")
    if not math.isfinite(value):
        raise ValueError(f"{where}: '{text}' is not finite")
    return value


def column_moves(ref_path, run_path):
    """{column: (largest |run - ref| / largest |ref|, day)} and the list of mismatches that fail the
    rule whatever the tolerance (other columns, other report times, a cell empty in one table)."""
    ref_head, ref_rows = read_table(ref_path)
    run_head, run_rows = read_table(run_path)
    faults = []
    if ref_head != run_head:
        faults.append("the columns differ from the reference's")
        return {}, faults
    if len(ref_rows) != len(run_rows):
        faults.append(f"{len(run_rows)} report rows, the reference has {len(ref_rows)}")
        return {}, faults
    moves = {}
    for c, name in enumerate(ref_head):
        ref = [number(r[c], f"{ref_path}:{k + 2}") for k, r in enumerate(ref_rows)]
        run = [number(r[c], f"{run_path}:{k + 2}") for k, r in enumerate(run_rows)]
        peak = max((abs(v) for v in ref if v is not None), default=0.0)
        worst, day = 0.0, 0.0
        for k, (a, b) in enumerate(zip(run, ref)):
            if (a is None) != (b is None):
                faults.append(f"{name} at row {k + 2}: empty in one table only")
                continue
            if a is None or a == b:
                continue
            move = abs(a - b) / peak if peak > 0.0 else math.inf
            if move > worst:
                worst, day = move, float(ref_rows[k][0])
        moves[name] = (worst, day)
    return moves, faults


def run_zansim(program, deck, prefix):
    """Runs a zansim program on the deck on one thread; returns the summary path."""
    log = Path(f"{prefix}.log")
    with open(log, "w") as out:
        rc = subprocess.run([str(program), str(deck), "--out", str(prefix), "--threads", "1"], stdout=out,
                            stderr=subprocess.STDOUT, env=dict(os.environ, OMP_NUM_THREADS="1")).returncode
    if rc != 0:
        raise RuntimeError(f"{program} failed on {deck} (exit {rc}, log {log})")
    return Path(f"{prefix}_summary.csv")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--summary", default="", help="the run's summary table (RUN_summary.csv)")
    p.add_argument("--zansim", default="", help="a zansim program to run on the deck instead")
    p.add_argument("--reference", default=str(ROOT / "bench" / "reference" / "spe1_summary.csv"))
    p.add_argument("--write-reference", default="", metavar="PROGRAM")
    p.add_argument("--deck", default=str(ROOT / "examples" / "spe1" / "spe1.dat"))
    p.add_argument("--peer", default=str(ROOT / ".." / "shared" / "data" / "decks" / "spe1" / "SPE1CASE1.DATA"))
    p.add_argument("--flow-dir", default="")
    p.add_argument("--no-flow", action="store_true", help="check the summary only")
    p.add_argument("--tol", type=float, default=1e-4)
    p.add_argument("--opm-tol", type=float, default=0.05, help="percentage points")
    a = p.parse_args(argv)

    if not a.no_flow and not a.write_reference and not shutil.which("convertECL"):
        need_opm_io("spe1-rule")  # Flow's binary summary is read with opm.io
    work = Path(tempfile.mkdtemp(prefix="zan_spe1_rule_"))
    try:
        if a.write_reference:
            made = run_zansim(Path(a.write_reference).resolve(), Path(a.deck).resolve(), work / "reference")
            Path(a.reference).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(made, a.reference)
            print(f"spe1-rule: reference written to {a.reference}")
            return 0
        if bool(a.summary) == bool(a.zansim):
            print("spe1-rule: give either --summary or --zansim", file=sys.stderr)
            return 2
        summary = Path(a.summary) if a.summary else run_zansim(Path(a.zansim).resolve(), Path(a.deck).resolve(),
                                                               work / "run")
        return check(a, summary, work)
    except (OSError, ValueError, RuntimeError, subprocess.CalledProcessError) as e:
        print(f"spe1-rule: {e}", file=sys.stderr)
        return 2
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(a, summary, work):
    moves, faults = column_moves(a.reference, summary)
    ok = not faults
    for fault in faults:
        print(f"spe1-rule: {fault}")
    if moves:
        print(f"{'column':<12} {'largest move / column peak':>26} {'day':>8}")
        for name, (move, day) in moves.items():
            if name == "TIME_DAYS":
                continue
            flag = "" if move <= a.tol else "  exceeds"
            print(f"{name:<12} {move:>26.3e} {day:>8g}{flag}")
        worst = max(((m, n) for n, (m, _) in moves.items()), default=(0.0, ""))
        ok = ok and worst[0] <= a.tol
        print(f"largest column move: {worst[0]:.3e} ({worst[1]}), allowed {a.tol:g}")

    if a.no_flow:
        print("difference from Flow: not checked (--no-flow)")
    else:
        if not Path(a.peer).is_file():
            print(f"spe1-rule: no peer deck {a.peer} (give --no-flow to check the summary only)", file=sys.stderr)
            return 2
        ds = load_direct_settings()
        pair = ds.flow_output(a.peer, Path(a.deck).resolve(), Path(a.flow_dir) if a.flow_dir else work / "opm")
        if not pair:
            print("spe1-rule: flow is not installed (give --no-flow to check the summary only)", file=sys.stderr)
            return 2
        peer = ds.read_flow(pair)
        base = ds.opm_differences(summary_compare.read_zansim(a.reference), peer)
        mine = ds.opm_differences(summary_compare.read_zansim(str(summary)), peer)
        if not base or set(base) != set(mine):
            print("spe1-rule: the run and the reference compare with Flow at other report times")
            ok = False
        else:
            change, where = max((abs(mine[k] - v) * 100.0, k) for k, v in base.items())
            largest = max(abs(v) for v in base.values()) * 100.0
            print(f"difference from Flow: reference's largest {largest:.3f} %, largest change "
                  f"{change:.4f} pp ({where[1]} day {where[0]:g}), allowed {a.opm_tol:g} pp")
            ok = ok and change <= a.opm_tol
    print(f"SPE1 rule: {'met' if ok else 'NOT met'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
