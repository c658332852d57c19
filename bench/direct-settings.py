#!/usr/bin/env python3
"""Runs a case (default SPE1) with settings of the direct solver (build/bin/bench_direct_run) and
checks each run against the run with the plain setting "colamd:1:0:0" (the library's COLAMD with
partial pivoting, no refinement: the reference the rule below was set against) by the rule for a new
baseline:

  * every field rate and cumulative (FOPR FWPR FGPR FOPT FWPT FGPT FWIR FGIR FWIT FGIT) at every
    report time within --tol (1e-4) relative of the plain run's (both zero counts as equal);
  * the comparison with OPM Flow (the relative differences of FOPR, FWPR, FGPR and FGOR at the
    report times after day 365 that scripts/compare-opm.sh prints, rate floor 1) changed by at most
    --opm-tol (1e-4, 0.01 percentage points) at every report time.

It prints, per setting, the steps, Newton iterations and direct solves, the linear solve's time per
call (the run profile: refill, factorisation and solve), the run's CPU time, the largest relative
move of each vector with its day, the largest change of the comparison with Flow and the verdict.

  bench/direct-settings.py [--runner build/bin/bench_direct_run] [--deck examples/spe1/spe1.dat]
                           [--peer ../shared/data/decks/spe1/SPE1CASE1.DATA] [--flow-dir DIR]
                           [--cores 0,1,2] [--repeats 1] [--keep DIR] [--grid] [--program PATH]
                           [SETTING...]

A SETTING is ORDERING[:PIVOT[:ROWS[:REFINE]]], e.g. "cells:0.1:1:0" (ORDERING: colamd amd cells
cells-colamd cells-natural; ROWS 1 = cell row pivoting; REFINE = steps of iterative refinement);
--grid adds every ordering x pivot (1 0.5 0.1 0.01 0.001) x rows (0 1) x refine (0 1). The plain
setting "colamd:1:0:0" always runs first. Flow's output is made once in --flow-dir (with `flow`, at
the deck's *DTMAX) unless it is already there; without flow the comparison is left out. Runs go to
the listed cores (taskset), one per core at a time: on a shared machine the times are indicative,
the CPU time of the fastest of --repeats runs is shown. --program PATH adds the runs of a zansim
program with its own settings (e.g. a build whose default changed), checked the same way.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
import summary_compare  # noqa: E402

FIELD = ["FOPR", "FWPR", "FGPR", "FOPT", "FWPT", "FGPT", "FWIR", "FGIR", "FWIT", "FGIT"]
ORDERINGS = ["colamd", "amd", "cells", "cells-colamd", "cells-natural"]
PIVOTS = ["1", "0.5", "0.1", "0.01", "0.001"]
DEFAULT = "colamd:1:0:0"


def parse_setting(text):
    parts = text.split(":")
    if parts[0] not in ORDERINGS or len(parts) > 4:
        raise ValueError(f"bad setting '{text}'")
    parts += ["1", "0", "0"][len(parts) - 1:]
    float(parts[1])
    if parts[2] not in ("0", "1") or not parts[3].isdigit():
        raise ValueError(f"bad setting '{text}'")
    return ":".join(parts)


def runner_args(setting):
    ordering, pivot, rows, refine = setting.split(":")
    args = ["--ordering", ordering, "--pivot", pivot, "--refine", refine]
    return args + (["--cell-rows"] if rows == "1" else [])


def max_step_days(deck):
    m = re.search(r"^\*DTMAX\s+([0-9.eE+-]+)", Path(deck).read_text(errors="replace"), re.M | re.I)
    return m.group(1) if m else "365"


def flow_output(peer, deck, folder):
    """The formatted summary pair of Flow's run of the peer deck, made once in folder."""
    stem = Path(peer).stem
    spec, smry = folder / f"{stem}.FSMSPEC", folder / f"{stem}.FUNSMRY"
    if spec.exists() and smry.exists():
        return spec, smry
    if subprocess.run(["which", "flow"], capture_output=True).returncode != 0:
        return None
    folder.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, OMP_NUM_THREADS="1")
    with open(folder / "flow.log", "w") as log:
        subprocess.run(["flow", str(Path(peer).resolve()), f"--output-dir={folder}", "--threads-per-process=1",
                        f"--solver-max-time-step-in-days={max_step_days(deck)}", "--tolerance-cnv-relaxed=0.01"],
                       stdout=log, stderr=subprocess.STDOUT, env=env, check=True)
    if shutil.which("convertECL"):
        for name in (f"{stem}.SMSPEC", f"{stem}.UNSMRY"):
            subprocess.run(["convertECL", name], cwd=folder, capture_output=True, check=True)
    return (spec, smry) if spec.exists() and smry.exists() else (folder / f"{stem}.SMSPEC", None)


def read_flow(pair):
    """Flow's summary as summary_compare.read_peer gives it (one row per report step), from the formatted
    pair or, without convertECL, from the binary SMSPEC with OPM's opm.io."""
    spec, smry = pair
    if smry is not None:
        return summary_compare.read_peer(spec, smry)
    from opm.io.ecl import ESmry
    data = ESmry(str(spec))
    keys = list(data.keys())
    columns = {k: list(data[k, True]) for k in keys}
    return [{k: float(columns[k][i]) for k in keys} for i in range(len(columns["TIME"]))]


def start(runner, deck, setting, out, core):
    program = setting[len("program:"):] if setting.startswith("program:") else None
    cmd = ["taskset", "-c", str(core)] + ([program] if program else [str(runner)] + runner_args(setting)) + [
        str(deck), "--out", str(out), "--threads", "1", "--profile"]
    log = open(f"{out}.log", "w")
    env = dict(os.environ, OMP_NUM_THREADS="1")
    return subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, env=env, cwd=ROOT), log


def run_all(runner, deck, jobs, cores):
    """Runs (setting, out) jobs, one per core at a time; returns {out: cpu seconds or None}."""
    pending, running, cpu = list(jobs), {}, {}
    free = list(cores)
    while pending or running:
        while pending and free:
            setting, out = pending.pop(0)
            core = free.pop(0)
            proc, log = start(runner, deck, setting, out, core)
            running[proc.pid] = (proc, log, out, core)
        pid, status, usage = os.wait4(-1, 0)
        if pid not in running:
            continue
        proc, log, out, core = running.pop(pid)
        log.close()
        free.append(core)
        cpu[out] = usage.ru_utime + usage.ru_stime if os.waitstatus_to_exitcode(status) == 0 else None
    return cpu


def read_log(path):
    text = Path(path).read_text(errors="replace")
    info = {}
    m = re.search(r"done: (\d+) steps, (\d+) failures, (\d+) Newton, \d+ linear its, (\d+) direct solves", text)
    if m:
        info.update(steps=int(m[1]), failures=int(m[2]), newton=int(m[3]), direct=int(m[4]))
    m = re.search(r"linear_solve\s+[0-9.]+ s\s+\d+ calls\s+([0-9.]+) ms/call", text)
    if m:
        info["solve_ms"] = float(m[1])
    return info


def moves(base, other, names):
    """{name: (largest relative move, day)} of other against base at the common report times."""
    by_time = {round(r["TIME_DAYS"], 6): r for r in other}
    worst = {n: (0.0, 0.0) for n in names}
    for row in base:
        match = by_time.get(round(row["TIME_DAYS"], 6))
        if match is None:
            return None
        for n in names:
            a, b = match.get(n, 0.0), row.get(n, 0.0)
            r = 0.0 if a == b else abs(a - b) / abs(b) if b != 0.0 else float("inf")
            if r > worst[n][0]:
                worst[n] = (r, row["TIME_DAYS"])
    return worst if len(other) == len(base) else None


def opm_differences(zan, peer, after_days=365.0, floor=1.0):
    """{(day, vector): relative difference from the peer} as scripts/summary_compare.py prints them."""
    peer_by_time = {round(r["TIME"], 3): r for r in peer}
    out = {}
    for row in zan:
        t = row["TIME_DAYS"]
        match = peer_by_time.get(round(t, 3))
        if t <= after_days or match is None:
            continue
        oil, water, gas = row["FOPR"], row["FWPR"], row["FGPR"]
        z = [oil, water, gas, gas / oil if oil > 0 else 0.0]
        poil = match["FOPR"]
        pwater = summary_compare.field_value(match, "FWPR", "WWPR") or 0.0
        pgas = summary_compare.field_value(match, "FGPR", "WGPR") * 1000.0
        pgor = match["FGOR"] * 1000.0 if "FGOR" in match else (pgas / poil if poil > 0 else 0.0)
        for i, (name, a, b) in enumerate(zip(["FOPR", "FWPR", "FGPR", "FGOR"], z, [poil, pwater, pgas, pgor])):
            out[(t, name)] = summary_compare.relative(a, b, floor if i < 3 else 0.0)
    return out


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("settings", nargs="*")
    p.add_argument("--runner", default=str(ROOT / "build/bin/bench_direct_run"))
    p.add_argument("--deck", default=str(ROOT / "examples/spe1/spe1.dat"))
    p.add_argument("--peer", default=str(ROOT / "../shared/data/decks/spe1/SPE1CASE1.DATA"))
    p.add_argument("--flow-dir", default="")
    p.add_argument("--cores", default="0")
    p.add_argument("--repeats", type=int, default=1)
    p.add_argument("--keep", default="", help="folder for the runs' outputs (default: a temporary one)")
    p.add_argument("--grid", action="store_true")
    p.add_argument("--program", default="", help="a zansim program run with its own settings as well")
    p.add_argument("--tol", type=float, default=1e-4)
    p.add_argument("--opm-tol", type=float, default=1e-4)
    a = p.parse_args(argv)

    try:
        settings = [DEFAULT] + [parse_setting(s) for s in a.settings]
    except ValueError as e:
        print(f"direct-settings: {e}", file=sys.stderr)
        return 2
    if a.grid:
        settings += [f"{o}:{pv}:{r}:{k}" for o in ORDERINGS for pv in PIVOTS for r in "01" for k in "01"]
    if a.program:
        settings.append("program:" + str(Path(a.program).resolve()))
    settings = list(dict.fromkeys(settings))
    cores = [int(c) for c in a.cores.split(",") if c != ""]
    if not Path(a.runner).is_file() or not cores:
        print(f"direct-settings: no runner at {a.runner} (build it: ZAN_BENCH=1 bash scripts/build.sh --target bench_direct_run) or no cores", file=sys.stderr)
        return 2
    work = Path(a.keep) if a.keep else Path(tempfile.mkdtemp(prefix="zan_direct_settings_"))
    work.mkdir(parents=True, exist_ok=True)
    deck = Path(a.deck).resolve()

    peer = None
    if Path(a.peer).is_file():
        pair = flow_output(a.peer, deck, Path(a.flow_dir) if a.flow_dir else work / "opm")
        if pair:
            peer = read_flow(pair)

    def name(s, rep):
        label = "program" if s.startswith("program:") else s.replace(":", "_")
        return work / f"{label}_r{rep}"

    jobs = [(s, name(s, rep)) for rep in range(a.repeats) for s in settings]
    started = time.time()
    cpu = run_all(Path(a.runner).resolve(), deck, jobs, cores)
    print(f"{len(jobs)} runs of {deck.name} on cores {a.cores} in {time.time() - started:.0f} s "
          f"(load {os.getloadavg()[0]:.1f})" + (f"; outputs in {work}" if a.keep else ""))
    try:
        return report(a, settings, work, peer, name, cpu)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


def report(a, settings, work, peer, name, cpu):

    base = summary_compare.read_zansim(f"{name(DEFAULT, 0)}_summary.csv")
    names = [n for n in FIELD if n in base[0]]
    base_opm = opm_differences(base, peer) if peer else {}
    print(f"{'setting':<24} {'steps':>5} {'newton':>6} {'direct':>6} {'ms/solve':>8} {'cpu s':>6} "
          f"{'largest move (vector day)':>30} {'FGPR move':>9} {'opm change':>10}  rule")
    failed = False
    for s in settings:
        times = [cpu.get(name(s, rep)) for rep in range(a.repeats)]
        if any(t is None for t in times):
            print(f"{s:<24} run failed (log {name(s, 0)}.log)")
            failed = True
            continue
        info = read_log(f"{name(s, 0)}.log")
        solve_ms = min(read_log(f"{name(s, rep)}.log").get("solve_ms", 0.0) for rep in range(a.repeats))
        zan = summary_compare.read_zansim(f"{name(s, 0)}_summary.csv")
        worst = moves(base, zan, names)
        if worst is None:
            print(f"{s:<24} other report times than the plain run's")
            continue
        top = max(names, key=lambda n: worst[n][0])
        change = 0.0
        if peer:
            diffs = opm_differences(zan, peer)
            change = max((abs(diffs.get(k, float("inf")) - v) for k, v in base_opm.items()), default=0.0)
        ok = all(worst[n][0] <= a.tol for n in names) and change <= a.opm_tol
        label = "program" if s.startswith("program:") else s
        print(f"{label:<24} {info.get('steps', 0):>5} {info.get('newton', 0):>6} {info.get('direct', 0):>6} "
              f"{solve_ms:>8.3f} {min(times):>6.2f} {f'{worst[top][0]:.2e} ({top} {worst[top][1]:g})':>30} "
              f"{worst['FGPR'][0] if 'FGPR' in worst else 0.0:>9.2e} "
              f"{(f'{change * 100:.4f}pp' if peer else 'n/a'):>10}  {'meets' if ok else 'fails'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
