#!/usr/bin/env python3
"""Where the Newton iterations of a case go, in zansim and in OPM Flow at the same step limit.

Runs zansim on a native deck (with --verbose 3, keywords of --extra added to its *NUMERICAL section,
by default Flow's tolerances) and Flow on the matching .DATA deck with the native deck's *DTMAX as its
largest step, then prints Markdown tables: the totals of each program (steps, Newton and linear
iterations, time-step cuts), per measure the iterations it held open, zansim's linear solves by FGMRES
iterations per call (its "linear" lines) beside Flow's linear iterations per Newton iteration, and per
report step the steps, Newton iterations and cuts of both; with --steps every time step.

An iteration "held open" by a measure is one after which the program solved again because that
measure was outside its tolerance. zansim names its measures on each iteration line ("held cnv mb
well"; the CNV of each equation beside it); the iterations of a converged iterate that go on after a
well-control switch or moved group targets are counted as "controls" and "groups". Flow's DBG file
gives the mass balance and CNV of each phase per iteration against its --tolerance-mb and
--tolerance-cnv (relaxed after its strict iterations); an iteration within both is held by Flow's
well equations (or its minimum iteration count) and counted as "wells/other".

    bench/newton-breakdown.py [--zansim build/bin/zansim] [--native examples/spe9/spe9.dat]
        [--peer ../shared/data/decks/spe9/SPE9.DATA] [--threads 1] [--extra "..."] [--steps]
        [--work DIR] [--zansim-log LOG --flow-dir DIR (read earlier runs instead of running)]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FLOW_TOLERANCES = "*CNVTOL 0.01 *MBTOL 1e-6 *LINTOL 0.01 *RELAXCNV *ON"
SHORT = {"WATER": "W", "OIL": "O", "GAS": "G"}

IT_LINE = re.compile(r"^\s+it (\d+) cnv (\S+) mb (\S+) well (\S+)")
REPORT_LINE = re.compile(r"^  t =\s+([0-9.eE+-]+) d\s+steps \d+")
FAIL_LINE = re.compile(r"^\s+t = ([0-9.eE+-]+) d: step failed")
LINEAR_LINE = re.compile(r"^\s+linear (\d+) its res (\S+)( not converged)? \((.+) weights\)")
DIRECT_LINE = re.compile(r"^\s+linear direct solve")
DONE_LINE = re.compile(r"^done: (\d+) steps, (\d+) failures, (\d+) Newton, (\d+) linear its")


def native_dtmax(deck):
    with open(deck, errors="replace") as f:
        for line in f:
            m = re.match(r"\*DTMAX\s+([0-9.eE+-]+)", line, re.I)
            if m:
                return float(m.group(1))
    return 365.0


def native_cnv_tolerance(deck_text):
    m = re.findall(r"\*CNVTOL\s+([0-9.eE+-]+)", deck_text, re.I)
    return float(m[-1]) if m else 0.001


class Attempt:
    """One attempt at a time step: its iterations (k, held measures, CNV by equation), how it ended."""

    def __init__(self):
        self.iterations = []  # (k, set of held names, {equation: cnv})
        self.accepted = False
        self.t = None  # end time (days); zansim's: the end of its report interval
        self.dt = None
        self.newton = 0  # the accepted iteration
        self.failed = False


def parse_zansim(log_path, cnv_tolerance):
    attempts = []
    current = None
    totals = {}
    pending_reason = None
    tagged = False
    closed = 0  # attempts before this index lie in a closed report interval
    solves = []  # FGMRES iterations of each iterative solve (zansim --verbose 3 names them)
    unconverged = 0
    direct = 0
    with open(log_path, errors="replace") as f:
        for line in f:
            m = LINEAR_LINE.match(line)
            if m:
                solves.append(int(m.group(1)))
                unconverged += 1 if m.group(3) else 0
                continue
            if DIRECT_LINE.match(line):
                direct += 1
                continue
            m = IT_LINE.match(line)
            if m:
                k = int(m.group(1))
                if current is None or (k == 0 and current.iterations):
                    current = Attempt()
                    attempts.append(current)
                if pending_reason and current.iterations:
                    current.iterations[-1][1].add(pending_reason)
                pending_reason = None
                held = set()
                by_eq = {}
                if "| held" in line:
                    tagged = True
                    tail = line.split("| held", 1)[1].split()
                    held = {w for w in tail if w != "-"}
                    cnv_part = line.split("| cnv", 1)[1].split("|", 1)[0].split() if "| cnv" in line else []
                    for name, value in zip(cnv_part[0::2], cnv_part[1::2]):
                        by_eq[SHORT.get(name, name)] = float(value)
                current.iterations.append((k, held, by_eq))
                continue
            if "control switch on the converged iterate" in line:
                pending_reason = "controls"
                continue
            if "group targets moved on the converged iterate" in line:
                pending_reason = "groups"
                continue
            if FAIL_LINE.match(line) and current is not None:
                current.failed = True
                current = None
                continue
            m = REPORT_LINE.match(line)
            if m:
                # The report line closes the report interval: every attempt since the last one ends in it.
                day = float(m.group(1))
                for a in attempts[closed:]:
                    a.t = day
                    a.accepted = not a.failed
                    if a.accepted:
                        a.newton = a.iterations[-1][0] if a.iterations else 0
                closed = len(attempts)
                current = None
                continue
            m = DONE_LINE.match(line)
            if m:
                totals = {"steps": int(m.group(1)), "cuts": int(m.group(2)), "newton": int(m.group(3)),
                          "linear": int(m.group(4))}
    if attempts and not tagged:
        sys.exit(f"{log_path}: no 'held' tags on the iteration lines (a zansim older than the breakdown?)")
    held = {}
    for a in attempts:
        # Every iteration but the last of an attempt was followed by another solve.
        for k, names, by_eq in a.iterations[:-1]:
            reasons = set(names)
            if not reasons:
                reasons = {"fallback"}
            for r in reasons:
                if r == "cnv":
                    phases = sorted(p for p, v in by_eq.items() if v >= cnv_tolerance)
                    for p in phases or ["?"]:
                        held[f"CNV({p})"] = held.get(f"CNV({p})", 0) + 1
                    held["CNV any"] = held.get("CNV any", 0) + 1
                else:
                    key = {"mb": "MB any", "well": "wells", "mincyc": "minimum iterations",
                           "heads": "MSW heads"}.get(r, r)
                    held[key] = held.get(key, 0) + 1
            if len(reasons) == 1:
                only = {"mincyc": "minimum iterations"}.get(next(iter(reasons)), next(iter(reasons)))
                held[f"only {only}"] = held.get(f"only {only}", 0) + 1
    steps = [a for a in attempts if a.accepted]
    totals.setdefault("steps", len(steps))
    totals.setdefault("newton", sum(a.newton for a in steps))
    totals.setdefault("cuts", len(attempts) - len(steps))
    totals["iterations in cut attempts"] = sum(len(a.iterations) - 1 for a in attempts if not a.accepted)
    totals["solves"] = {"iterative": solves, "unconverged": unconverged, "direct": direct}
    return attempts, totals, held


def print_linear(z_totals, f_totals):
    """The linear solves of zansim by FGMRES iterations per call, beside Flow's linear per Newton."""
    solves = z_totals.get("solves", {})
    its = sorted(solves.get("iterative", []))
    if not its and not solves.get("direct"):
        return
    print("Linear solves (zansim per call; Flow's linear iterations per Newton iteration beside):")
    print()
    print("| | zansim | Flow |")
    print("|---|---|---|")
    newton_f = f_totals.get("newton") or 0
    per_newton_f = f"{f_totals.get('linear', 0) / newton_f:.2f}" if newton_f else ""
    print(f"| iterative solves | {len(its)} | |")
    print(f"| direct solves | {solves.get('direct', 0)} | |")
    if its:
        print(f"| iterations per solve: mean | {sum(its) / len(its):.2f} | {per_newton_f} |")
        print(f"| median | {its[len(its) // 2]} | |")
        print(f"| 90th percentile | {its[min(len(its) - 1, (9 * len(its)) // 10)]} | |")
        print(f"| largest | {its[-1]} | |")
        print(f"| not converged | {solves.get('unconverged', 0)} | |")
        for lo, hi in ((1, 5), (6, 10), (11, 20), (21, 40), (41, 10**9)):
            n = sum(1 for v in its if lo <= v <= hi)
            label = f"{lo}-{hi}" if hi < 10**9 else f"{lo} and more"
            print(f"| solves of {label} iterations | {n} | |")
    print()


def flow_parameter(dbg_text, name, default):
    m = re.search(rf'^{name}="([^"]*)"', dbg_text, re.M)
    return float(m.group(1)) if m else default


def parse_flow(out_dir, deck_base, stdout_path):
    dbg_path = os.path.join(out_dir, deck_base + ".DBG")
    with open(dbg_path, errors="replace") as f:
        dbg = f.read()
    tol_cnv = flow_parameter(dbg, "ToleranceCnv", 0.01)
    tol_cnv_relaxed = flow_parameter(dbg, "ToleranceCnvRelaxed", 1.0)
    tol_mb = flow_parameter(dbg, "ToleranceMb", 1e-6)
    strict = int(flow_parameter(dbg, "EclNewtonStrictIterations", 8))
    max_strict = int(flow_parameter(dbg, "MaxStrictIter", strict))
    attempts = []
    report_days = []
    end_day = None
    current = None
    columns = []
    for line in dbg.splitlines():
        m = re.match(r"Report step\s+\d+/\d+ at day ([0-9.eE+-]+)/([0-9.eE+-]+)", line)
        if m:
            report_days.append(float(m.group(1)))
            end_day = float(m.group(2))
            continue
        m = re.match(r"Starting time step \d+, stepsize ([0-9.eE+-]+) days, at day ([0-9.eE+-]+)/", line)
        if m:
            current = Attempt()
            current.dt = float(m.group(1))
            current.t = float(m.group(2)) + current.dt
            attempts.append(current)
            continue
        if line.startswith("Iter ") and "CNV(" in line:
            columns = line.split()[1:]
            continue
        m = re.match(r"^\s+(\d+)((\s+[0-9.eE+-]+)+)\s*$", line)
        if m and current is not None and columns:
            values = [float(v) for v in m.group(2).split()]
            k = int(m.group(1))
            held = set()
            cnv_tol = tol_cnv if k < max_strict else tol_cnv_relaxed
            for name, v in zip(columns, values):
                if name.startswith("MB(") and v > tol_mb:
                    held.add(name)
                if name.startswith("CNV(") and v > cnv_tol:
                    held.add(name)
            current.iterations.append((k, held, {}))
            continue
        m = re.match(r"\s*Newton its=\s*(\d+),", line)
        if m and current is not None:
            current.accepted = True
            current.newton = int(m.group(1))
            current = None
    # The last report step has no line of its own: the schedule's end closes it.
    if report_days and end_day is not None and end_day > report_days[-1]:
        report_days.append(end_day)
    totals = {}
    with open(stdout_path, errors="replace") as f:
        text = f.read()
    for key, label in (("newton", "Overall Newton Iterations"), ("linear", "Overall Linear Iterations"),
                       ("linearizations", "Overall Linearizations")):
        m = re.search(rf"{label}:\s+(\d+)", text)
        if m:
            totals[key] = int(m.group(1))
    steps = [a for a in attempts if a.accepted]
    totals["steps"] = len(steps)
    totals["cuts"] = len(attempts) - len(steps)
    totals.setdefault("newton", sum(a.newton for a in steps))
    totals["iterations in cut attempts"] = sum(len(a.iterations) - 1 for a in attempts if not a.accepted)
    held = {}
    for a in attempts:
        for k, names, _ in a.iterations[:-1]:
            if not names:
                names = {"minimum iterations" if k == 0 else "wells/other"}
            for r in names:
                held[r] = held.get(r, 0) + 1
            if any(n.startswith("CNV(") for n in names):
                held["CNV any"] = held.get("CNV any", 0) + 1
            if any(n.startswith("MB(") for n in names):
                held["MB any"] = held.get("MB any", 0) + 1
            if len(names) == 1:
                only = next(iter(names))
                held[f"only {only}"] = held.get(f"only {only}", 0) + 1
    return attempts, totals, held, report_days, {"cnv": tol_cnv, "mb": tol_mb}


def per_report(attempts, report_days):
    """Steps, Newton iterations and cuts per report interval (ending at each report day)."""
    rows = {d: [0, 0, 0] for d in report_days[1:]}
    ends = report_days[1:]

    def interval(t):
        for d in ends:
            if t <= d + 1e-6:
                return d
        return ends[-1] if ends else None

    for a in attempts:
        if a.t is None and not a.accepted:
            continue
        d = interval(a.t if a.t is not None else 0.0)
        if d is None:
            continue
        if a.accepted:
            rows[d][0] += 1
            rows[d][1] += a.newton
        else:
            rows[d][2] += 1
    return rows


def print_tables(z, f, report_days, show_steps, flow_tol, zansim_cnv_tol):
    z_attempts, z_totals, z_held = z
    f_attempts, f_totals, f_held = f
    print("| | zansim | Flow |")
    print("|---|---|---|")
    for key in ("steps", "newton", "linear", "cuts", "iterations in cut attempts"):
        print(f"| {key} | {z_totals.get(key, '')} | {f_totals.get(key, '')} |")
    print()
    print(f"Iterations held open, by measure (zansim CNV per equation at its CNVTOL {zansim_cnv_tol:g};"
          f" Flow at tolerance-cnv {flow_tol['cnv']:g}, tolerance-mb {flow_tol['mb']:g}):")
    print()
    print("| measure | zansim | Flow |")
    print("|---|---|---|")
    names = sorted(set(z_held) | set(f_held), key=lambda n: (n.startswith("only"), n))
    for n in names:
        print(f"| {n} | {z_held.get(n, 0)} | {f_held.get(n, 0)} |")
    print()
    print_linear(z_totals, f_totals)
    zr = per_report(z_attempts, report_days)
    fr = per_report(f_attempts, report_days)
    print("| report day | zansim steps | Newton | cuts | Flow steps | Newton | cuts |")
    print("|---|---|---|---|---|---|---|")
    for d in report_days[1:]:
        a, b = zr.get(d, [0, 0, 0]), fr.get(d, [0, 0, 0])
        print(f"| {d:g} | {a[0]} | {a[1]} | {a[2]} | {b[0]} | {b[1]} | {b[2]} |")
    if not show_steps:
        return
    for label, attempts in (("zansim", z_attempts), ("Flow", f_attempts)):
        print()
        print(f"{label} time steps (held measures of each iteration that was solved again):")
        print()
        print("| end day | dt | Newton | converged | held per iteration |")
        print("|---|---|---|---|---|")
        for a in attempts:
            held = " ; ".join(",".join(sorted(h)) or "-" for _, h, _ in a.iterations[:-1])
            t = f"{a.t:g}" if a.t is not None else ""
            dt = f"{a.dt:g}" if a.dt is not None else ""
            print(f"| {t} | {dt} | {a.newton if a.accepted else len(a.iterations) - 1} | "
                  f"{'yes' if a.accepted else 'cut'} | {held} |")


def run(cmd, log, env=None):
    with open(log, "w") as out:
        rc = subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, env=env).returncode
    if rc != 0:
        sys.exit(f"newton-breakdown: {cmd[0]} failed (exit {rc}); see {log}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zansim", default=os.environ.get("ZANSIM", os.path.join(ROOT, "build/bin/zansim")))
    parser.add_argument("--flow", default="flow")
    parser.add_argument("--native", default=os.path.join(ROOT, "examples/spe9/spe9.dat"))
    parser.add_argument("--peer", default=os.path.join(ROOT, "../shared/data/decks/spe9/SPE9.DATA"))
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--extra", default=FLOW_TOLERANCES,
                        help="keywords added to the native deck's *NUMERICAL section ('' for none)")
    parser.add_argument("--steps", action="store_true", help="also list every time step")
    parser.add_argument("--work", help="folder for the runs (default: a fresh temporary folder, removed)")
    parser.add_argument("--zansim-log", help="read this zansim --verbose 3 log instead of running zansim")
    parser.add_argument("--flow-dir", help="read Flow's files of an earlier run in this folder")
    parser.add_argument("--flow-log", help="Flow's standard output of that run")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="zan_newton_breakdown_")
    os.makedirs(work, exist_ok=True)
    try:
        native = os.path.abspath(args.native)
        dtmax = native_dtmax(native)
        deck_copy = os.path.join(work, "native", os.path.basename(native))
        os.makedirs(os.path.dirname(deck_copy), exist_ok=True)
        for name in os.listdir(os.path.dirname(native)):
            src = os.path.join(os.path.dirname(native), name)
            if os.path.isfile(src):
                shutil.copy(src, os.path.dirname(deck_copy))
        subprocess.run([sys.executable, os.path.join(HERE, "deck-copy.py"), native, deck_copy,
                        "--extra", args.extra], check=True)
        with open(deck_copy, errors="replace") as f:
            cnv_tol = native_cnv_tolerance(f.read())
        env = dict(os.environ, OMP_NUM_THREADS=str(args.threads))
        zlog = args.zansim_log
        if not zlog:
            zlog = os.path.join(work, "zansim.log")
            os.makedirs(os.path.join(work, "zan"), exist_ok=True)
            run([args.zansim, deck_copy, "--out", os.path.join(work, "zan", "case"), "--verbose", "3",
                 "--threads", str(args.threads)], zlog, env)
        peer = os.path.abspath(args.peer)
        base = os.path.splitext(os.path.basename(peer))[0]
        fdir, flog = args.flow_dir, args.flow_log
        if not fdir:
            fdir = os.path.join(work, "flow")
            flog = os.path.join(work, "flow.log")
            os.makedirs(fdir, exist_ok=True)
            run([args.flow, peer, f"--output-dir={fdir}", f"--threads-per-process={args.threads}",
                 f"--solver-max-time-step-in-days={dtmax:g}"], flog, env)
        z = parse_zansim(zlog, cnv_tol)
        f_attempts, f_totals, f_held, report_days, flow_tol = parse_flow(fdir, base, flog or os.devnull)
        print(f"# Newton breakdown: {os.path.basename(native)} (zansim, *NUMERICAL + '{args.extra}') and "
              f"{os.path.basename(peer)} (Flow), largest step {dtmax:g} d, {args.threads} thread(s)")
        print()
        print_tables(z, (f_attempts, f_totals, f_held), report_days, args.steps, flow_tol, cnv_tol)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
