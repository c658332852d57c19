#!/usr/bin/env python3
"""Thread-scaling table of the parts of zansim runs, from their --profile logs.

    bench/box-parts.py RUNS.tsv [--markdown]

RUNS.tsv holds one run a line: threads, wall seconds, path of the run's log (zansim --profile).
Per thread count the median over its runs of each part: the wall time, the set-up before the
time loop (wall less the run's own elapsed time: deck reading, grid, initialisation), the assembly
(with the cell evaluation inside it), the linear solve with its multigrid and ILU set-up, its CPR
applications and the Krylov work, the Newton bookkeeping, the schedule entries, the reports, and
the rest of the run that the profile does not name. Each part's speed-up is its one-thread time (else the fewest
threads') over its time.
"""
import argparse
import re
import statistics
import sys

# (label, how the part's seconds come from the profile timers p, the run's elapsed e and wall w)
PARTS = [
    ("wall", lambda p, e, w: w),
    ("set-up before the time loop", lambda p, e, w: w - e),
    ("assembly (all)", lambda p, e, w: p.get("assemble", 0.0)),
    ("  cell evaluation", lambda p, e, w: p.get("evaluate", 0.0)),
    ("linear solve (all)", lambda p, e, w: p.get("linear_solve", 0.0)),
    ("  multigrid set-up", lambda p, e, w: p.get("cpr.amg_setup", 0.0)),
    ("  ILU set-up", lambda p, e, w: p.get("cpr.ilu_setup", 0.0)),
    ("  CPR application", lambda p, e, w: p.get("cpr.apply", 0.0)),
    ("  Krylov operator and orthogonalisation",
     lambda p, e, w: p.get("fgmres.operator", 0.0) + p.get("fgmres.orthogonalise", 0.0)),
    ("  rest of the linear solve", lambda p, e, w: p.get("linear_solve", 0.0) - sum(
        p.get(k, 0.0) for k in ("cpr.amg_setup", "cpr.ilu_setup", "cpr.apply", "fgmres.operator",
                                "fgmres.orthogonalise"))),
    ("Newton bookkeeping", lambda p, e, w: sum(
        p.get(k, 0.0) for k in ("newton.start", "newton.measure", "newton.update"))),
    ("schedule entries", lambda p, e, w: p.get("schedule_entry", 0.0)),
    ("reports (tables, results file)", lambda p, e, w: p.get("report", 0.0)),
    ("rest of the run (its pattern, first results, checks)", lambda p, e, w: e - sum(
        p.get(k, 0.0) for k in ("assemble", "linear_solve", "newton.start", "newton.measure", "newton.update",
                                "schedule_entry", "report"))),
]

PROFILE_LINE = re.compile(r"^\s+(\S+)\s+([0-9.]+) s\s+\d+ calls")
DONE_LINE = re.compile(r"done: (\d+) steps, \d+ failures, (\d+) Newton, (\d+) linear its, .*?([0-9.]+) s$")


def read_log(path):
    """(profile seconds by timer, elapsed seconds, (steps, newton, linear)) of one run's log."""
    profile, elapsed, counts = {}, None, None
    in_profile = False
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("---- profile ----"):
                in_profile = True
                continue
            m = PROFILE_LINE.match(line)
            if in_profile and m:
                profile[m.group(1)] = float(m.group(2))
                continue
            in_profile = False
            m = DONE_LINE.search(line)
            if m:
                counts = m.groups()[:3]
                elapsed = float(m.group(4))
    if elapsed is None:
        raise ValueError(f"{path}: no \"done:\" line (not a finished zansim run)")
    if not profile:
        raise ValueError(f"{path}: no profile (run zansim with --profile)")
    return profile, elapsed, counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs")
    args = parser.parse_args()
    runs = {}
    with open(args.runs) as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 3:
                sys.exit(f"{args.runs}:{number}: expected threads, wall seconds and log path")
            try:
                threads, wall = int(fields[0]), float(fields[1])
                profile, elapsed, counts = read_log(fields[2])
            except ValueError as e:
                sys.exit(f"{args.runs}:{number}: {e}")
            runs.setdefault(threads, []).append((profile, elapsed, wall, counts))
    if not runs:
        sys.exit(f"{args.runs}: no runs")
    counts = sorted(runs)
    medians = {t: [statistics.median(part(p, e, w) for p, e, w, _ in runs[t]) for _, part in PARTS]
               for t in counts}
    base = medians[counts[0]]
    print("| part | " + " | ".join(f"{t} thr s | speed-up" for t in counts) + " |")
    print("|---|" + "---:|---:|" * len(counts))
    for i, (label, _) in enumerate(PARTS):
        cells = []
        for t in counts:
            value = medians[t][i]
            ratio = f"{base[i] / value:.2f}x" if value > 1e-3 and base[i] > 1e-3 else "-"
            cells.append(f"{value:.2f} | {ratio}")
        print(f"| {label} | " + " | ".join(cells) + " |")
    steps = {t: runs[t][-1][3] for t in counts}
    print()
    print("steps / Newton / linear iterations: " +
          "; ".join(f"{t} thr {'/'.join(steps[t]) if steps[t] else '?'}" for t in counts) +
          f" (median of {min(len(r) for r in runs.values())} to {max(len(r) for r in runs.values())} runs)")


if __name__ == "__main__":
    main()
