#!/usr/bin/env python3
"""The tables of bench/mpi-timing.sh and bench/mpi-weak.sh from their results files.

    bench/mpi-table.py timing RESULTS
    bench/mpi-table.py weak RESULTS [--unknowns 3] [--bandwidth-gbps 10] [--latency-us 50]
                                    [--amg-values 8] [--amg-messages 20] [--neighbours 2]
                                    [--up-to 64]

Each results line is "program ranks threads repeat wall_s log [load]": LOG is the run's merged output,
LOG.time.N the /usr/bin/time -v report of rank N and LOAD the one-minute load average when the run
started. Medians over the repeats (the load's too); counts from the last run.

From zansim's output: "done: S steps, F failures, N Newton, L linear its, D direct solves, X s", the
line "nonlinear: M Newton iterations including failed steps", the partition line (cut connections)
and, when zansim prints it, "ranks: exchange X s, reductions Y s" (the time in ghost exchange and in
reductions) with ", exchanged B bytes per rank and Newton iteration". From Flow's: "Overall Newton
Iterations" (less the failed ones), "Overall Linear Iterations" and "Total time (seconds)".

The weak-scaling estimate (without zansim's exchanged volume, from the partition line): each cut
connection gives each of its two cells a ghost on the other side, so a rank holds G = 2 C / R ghost
cells on average, C the cut connections. A Newton iteration exchanges the G cells' U unknowns once
after the update, and per linear iteration once more for the matrix-vector product and A pressure
values per ghost for the V-cycle of the pressure stage (smoothing, residual and transfer on the finest
level, about as much again on the coarser ones); the block ILU(0) stage is local. Bytes received (and
as many sent) per rank and Newton iteration, L linear iterations per Newton:

    V = 8 G (U + L (U + A))

On a network of B bytes per second and a latency of a, with k neighbouring ranks, one message to
each per exchange and M per V-cycle (about 5 per level over 4 levels), and 3 reductions per linear
iteration (the two Gram-Schmidt passes and the norm of flexible GMRES) and 5 per Newton
iteration (CNV, mass balance, wells, step), each a tree of 2 log2(R) latencies:

    t_comm(R) = V / B + k (1 + L (1 + M)) a + (3 L + 5) 2 log2(R) a
    t(R)      = t_compute + t_comm(R)

t_compute is the measured time per Newton iteration of the largest run (its exchanges go through
the shared memory of one machine and count as computation), and L beyond the largest run grows by
the measured growth per doubling of R between the last two runs. The efficiency is t_compute / t(R).
The box's partition cuts it into slabs (two neighbours each); a 3-D partition of a
field has up to six (--neighbours).
"""
import argparse
import math
import re
import statistics
import sys


def read_results(path):
    runs = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("\t")
            if len(fields) not in (6, 7):
                sys.exit(f"mpi-table: {path}:{number}: expected 6 or 7 fields, found {len(fields)}")
            program, ranks, threads, _, wall, log = fields[:6]
            load = float(fields[6]) if len(fields) == 7 else None
            runs.setdefault((program, int(ranks), int(threads)), []).append((float(wall), log, load))
    return runs


def peak_memory_kb(log, ranks):
    """The peak resident memory of each rank (kB), None where the report is missing."""
    peaks = []
    for rank in range(ranks):
        try:
            text = open(f"{log}.time.{rank}", errors="replace").read()
        except OSError:
            peaks.append(None)
            continue
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
        peaks.append(int(m[1]) if m else None)
    return peaks


def counts(program, log):
    """Newton iterations (accepted steps), linear iterations, all Newton iterations, solve seconds,
    exchange s, reductions s, exchanged bytes, cut connections: None where not printed."""
    text = open(log, errors="replace").read()
    out = dict.fromkeys(("newton", "linear", "all_newton", "solve_s", "exchange_s", "reduction_s", "bytes",
                         "cut"))
    if program == "zansim":
        m = re.search(r"^done: \d+ steps, \d+ failures, (\d+) Newton, (\d+) linear its, \d+ direct solves, "
                      r"([\d.]+) s", text, re.M)
        if m:
            out.update(newton=int(m[1]), linear=int(m[2]), all_newton=int(m[1]), solve_s=float(m[3]))
        m = re.search(r"^nonlinear: (\d+) Newton iterations including failed steps", text, re.M)
        if m:
            out["all_newton"] = int(m[1])
        m = re.search(r"^ranks: exchange ([\d.]+) s, reductions ([\d.]+) s", text, re.M)
        if m:
            out.update(exchange_s=float(m[1]), reduction_s=float(m[2]))
        m = re.search(r"exchanged ([\d.eE+]+) bytes per rank and Newton iteration", text)
        if m:
            out["bytes"] = float(m[1])
        m = re.search(r"^partition: .*; cut connections (\d+);", text, re.M)
        if m:
            out["cut"] = int(m[1])
    else:
        newton = re.search(r"Overall Newton Iterations:\s+(\d+)\s+\(Failed:\s+(\d+)", text)
        linear = re.search(r"Overall Linear Iterations:\s+(\d+)", text)
        total = re.search(r"Total time \(seconds\):\s+([\d.]+)", text)
        if newton:
            out.update(newton=int(newton[1]) - int(newton[2]), all_newton=int(newton[1]))
        if linear:
            out["linear"] = int(linear[1])
        if total:
            out["solve_s"] = float(total[1])
    return out


def summary(runs, key):
    """Median wall, median peak per rank and in all (MB), counts of the last run; None if no run."""
    if key not in runs:
        return None
    program, ranks, _ = key
    done = [(wall, log) for wall, log, _ in runs[key] if wall >= 0.0]
    loads = [load for _, _, load in runs[key] if load is not None]
    load = statistics.median(loads) if loads else None
    if not done:
        return {"failed": True, "load": load}
    peaks = [peak_memory_kb(log, ranks) for _, log in done]
    whole = [p for p in peaks if None not in p]
    return {"failed": False, "wall": statistics.median(w for w, _ in done),
            "rank_mb": statistics.median(max(p) for p in whole) / 1024 if whole else None,
            "all_mb": statistics.median(sum(p) for p in whole) / 1024 if whole else None,
            "runs": len(done), "load": load, **counts(program, done[-1][1])}


def text(value, form="{:.2f}"):
    return "-" if value is None else form.format(value)


def timing_table(runs):
    layouts = sorted({(r, t) for _, r, t in runs}, key=lambda rt: (rt[0], -rt[1]))
    base = {p: summary(runs, (p, *layouts[0])) for p in ("zansim", "flow")} if layouts else {}
    print(f"Wall seconds: median of the repeats; speed-up over {layouts[0][0]}x{layouts[0][1]} (R x T); "
          "memory: peak resident set of the largest rank and of all ranks; newton: of the accepted steps "
          "(all, failed steps included, in brackets); linear: of every solve; linear per newton: linear over "
          "all Newton iterations; "
          "exchange / reductions: zansim's own timers ('-' where it prints none); load: the one-minute load "
          "average at the start of the runs (median)")
    print()
    print("| R x T | zansim s | Flow s | zansim / Flow | zansim speed-up | Flow speed-up | zansim MB per rank "
          "| zansim MB all | Flow MB per rank | Flow MB all | zansim newton (all) / linear | Flow newton (all) / linear "
          "| linear per newton zansim / Flow | exchange s | reductions s | load zansim / Flow |")
    print("|---|" + "---:|" * 15)
    walls = {}
    for ranks, threads in layouts:
        z, f = summary(runs, ("zansim", ranks, threads)), summary(runs, ("flow", ranks, threads))

        def wall(s):
            return None if not s or s["failed"] else s["wall"]

        def speedup(s, b):
            return None if wall(s) is None or wall(b) is None else wall(b) / wall(s)

        def field(s, name, form="{:.0f}"):
            return "failed" if s and s["failed"] else text(s.get(name) if s else None, form)

        def iterations(s):
            if s and s["failed"]:
                return "failed"
            return (f"{text(s and s['newton'], '{}')} ({text(s and s['all_newton'], '{}')}) "
                    f"/ {text(s and s['linear'], '{}')}")

        def per_newton(s):
            if not s or s["failed"] or not s["all_newton"] or s["linear"] is None:
                return None
            return s["linear"] / s["all_newton"]

        ratio = None if wall(z) is None or wall(f) is None else wall(z) / wall(f)
        walls[(ranks, threads)] = (wall(z), ratio)
        print(f"| {ranks}x{threads} | {field(z, 'wall', '{:.2f}')} | {field(f, 'wall', '{:.2f}')} "
              f"| {text(ratio, '{:.2f}x')} | {text(speedup(z, base.get('zansim')), '{:.2f}x')} "
              f"| {text(speedup(f, base.get('flow')), '{:.2f}x')} | {field(z, 'rank_mb')} | {field(z, 'all_mb')} "
              f"| {field(f, 'rank_mb')} | {field(f, 'all_mb')} | {iterations(z)} | {iterations(f)} "
              f"| {text(per_newton(z), '{:.1f}')} / {text(per_newton(f), '{:.1f}')} "
              f"| {field(z, 'exchange_s')} | {field(z, 'reduction_s')} "
              f"| {text(z and z['load'], '{:.1f}')} / {text(f and f['load'], '{:.1f}')} |")
    ratios = [r for _, r in walls.values()]
    print()
    if ratios and None not in ratios:
        print(f"goal zansim at most 0.5x Flow at every layout: {'met' if max(ratios) <= 0.5 else 'not met'} "
              f"(largest {max(ratios):.2f}x)")
    else:
        print("goal zansim at most 0.5x Flow at every layout: not measured (a run failed or is missing)")
    if walls.get((4, 2), (None,))[0] is not None and walls.get((1, 8), (None,))[0] is not None:
        four, one = walls[(4, 2)][0], walls[(1, 8)][0]
        print(f"goal 4x2 no slower than 1x8: {'met' if four <= one else 'not met'} ({four:.2f} s against {one:.2f} s)")


def weak_table(runs, args):
    rows = []
    print("zansim, one thread per rank; time per Newton iteration: the run's solve time ('done:' line) over "
          "all its Newton iterations (failed steps included); load: the one-minute load average at the start "
          "of the runs (median)")
    print()
    print("| ranks | cells | wall s | solve s | newton (all) | s per newton | linear per newton | growth "
          "| MB per rank | cut connections | ghosts per rank | bytes per rank and newton | source | load |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|")
    first = None
    for (program, ranks, threads) in sorted(runs, key=lambda k: k[1]):
        if program != "zansim":
            continue
        s = summary(runs, (program, ranks, threads))
        if s["failed"] or s["solve_s"] is None or not s["all_newton"]:
            print(f"| {ranks} | - | failed | | | | | | | | | | | {text(s['load'], '{:.1f}')} |")
            continue
        per_newton = s["solve_s"] / s["all_newton"]
        linear = s["linear"] / s["all_newton"]
        first = first or linear
        ghosts = 2.0 * s["cut"] / ranks if s["cut"] is not None and ranks > 1 else (0.0 if ranks == 1 else None)
        if ranks == 1:
            volume, source = 0.0, "one rank"
        elif s["bytes"] is not None:
            volume, source = s["bytes"], "zansim"
        elif ghosts is not None:
            volume, source = 8.0 * ghosts * (args.unknowns + linear * (args.unknowns + args.amg_values)), "estimate"
        else:
            volume, source = None, "-"
        cells = re.search(r"(\d+) active cells", open(runs[(program, ranks, threads)][-1][1], errors="replace").read())
        rows.append((ranks, per_newton, linear, volume))
        print(f"| {ranks} | {cells[1] if cells else '-'} | {s['wall']:.2f} | {s['solve_s']:.2f} | {s['all_newton']} "
              f"| {per_newton:.3f} | {linear:.2f} | {100.0 * (linear / first - 1.0):+.0f} % "
              f"| {text(s['rank_mb'], '{:.0f}')} "
              f"| {text(s['cut'], '{}')} | {text(ghosts, '{:.0f}')} | {text(volume, '{:.3g}')} | {source} "
              f"| {text(s['load'], '{:.1f}')} |")
    if not rows:
        return
    ranks, per_newton, linear, volume = rows[-1]
    if rows[0][0] == 1 and ranks > 1:
        growth_percent = 100.0 * (linear / rows[0][2] - 1.0)
        print()
        print(f"goal linear iterations per Newton grow at most 30 % from 1 to {ranks} ranks: "
              f"{'met' if growth_percent <= 30.0 else 'not met'} ({growth_percent:+.0f} %)")
        # One rank runs the one-process solver (its own AMG), more ranks the ranks' CPR over hypre: the
        # growth of the ranks' solver itself is measured from the smallest run on several ranks.
        several = [row for row in rows if row[0] > 1]
        if len(several) >= 2:
            print(f"  (one rank solves with the one-process CPR, several ranks with the ranks' CPR: from "
                  f"{several[0][0]} to {ranks} ranks {100.0 * (linear / several[0][2] - 1.0):+.0f} %)")
    growth = 0.0
    if len(rows) >= 2 and rows[-2][0] < ranks:
        growth = (linear - rows[-2][2]) / math.log2(ranks / rows[-2][0])
    if volume is None or ranks == 1:
        print()
        print("(no exchange volume: the estimate to more ranks needs a run on several ranks)")
        return
    bandwidth = args.bandwidth_gbps * 1e9 / 8.0
    latency = args.latency_us * 1e-6

    def per_ghost(row):
        """Bytes per ghost cell and Newton iteration over the unknowns' count of a run's volume."""
        return row[3] / (args.unknowns + row[2] * (args.unknowns + args.amg_values))

    def comm(r, lin, bytes_per_ghost):
        v = bytes_per_ghost * (args.unknowns + lin * (args.unknowns + args.amg_values))
        return v, (v / bandwidth + args.neighbours * (1 + lin * (1 + args.amg_messages)) * latency +
                   (3 * lin + 5) * 2 * math.log2(r) * latency)

    compute = per_newton
    print()
    print(f"On paper: {args.bandwidth_gbps:g} Gb/s, latency {args.latency_us:g} us, {args.neighbours} neighbours, "
          f"t_compute {compute:.3f} s per Newton iteration (the {ranks}-rank run); the measured rank counts "
          f"with their own volumes and linear iterations, more ranks with the {ranks}-rank run's ghosts per rank "
          f"and {linear:.2f} linear iterations per Newton growing by {growth:.2f} per doubling")
    print()
    print("| ranks | linear per newton | bytes per rank and newton | t_comm s | s per newton | efficiency |")
    print("|---:|---:|---:|---:|---:|---:|")
    measured = {row[0]: row for row in rows if row[3] is not None}
    r = 1
    while r <= args.up_to:
        if r == 1:
            lin, v, t = measured.get(1, (1, 0.0, linear, 0.0))[2], 0.0, 0.0
        elif r in measured:
            lin = measured[r][2]
            v, t = comm(r, lin, per_ghost(measured[r]))
        else:
            lin = linear + growth * max(0.0, math.log2(r / ranks))
            v, t = comm(r, lin, per_ghost(rows[-1]))
        print(f"| {r} | {lin:.2f} | {v:.3g} | {t:.4f} | {compute + t:.3f} | {100.0 * compute / (compute + t):.0f} % |")
        r *= 2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("timing").add_argument("results")
    weak = commands.add_parser("weak")
    weak.add_argument("results")
    weak.add_argument("--unknowns", type=int, default=3, help="unknowns per cell (3: black-oil with gas)")
    weak.add_argument("--bandwidth-gbps", type=float, default=10.0)
    weak.add_argument("--latency-us", type=float, default=50.0, help="one message (TCP over Ethernet)")
    weak.add_argument("--amg-values", type=float, default=8.0, help="pressure values per ghost and V-cycle")
    weak.add_argument("--amg-messages", type=float, default=20.0, help="messages per neighbour and V-cycle")
    weak.add_argument("--neighbours", type=int, default=2)
    weak.add_argument("--up-to", type=int, default=64)
    args = parser.parse_args()
    runs = read_results(args.results)
    if args.command == "timing":
        timing_table(runs)
    else:
        weak_table(runs, args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
