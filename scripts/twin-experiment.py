#!/usr/bin/env python3
"""Twin experiment of zanmatch on the SPE1 example.

The history ends at 540 days, before gas reaches the producer: the breakthrough makes the
responses jump, and the objective then has many narrow valleys that no local method can cross.

zansim runs a template of examples/spe1/spe1.dat at chosen permeability and porosity multipliers;
its WBHP:PROD and WGR:PROD become the observed history. zanmatch then starts from base values away
from the truth, runs a Latin hypercube and Levenberg-Marquardt, and must recover both multipliers
within 2 %. Prints the recovered values with their linearised standard deviations.

With --queue slurm the members run as jobs of the Slurm cluster that SLURM_CONF names
(*QUEUE SLURM with *POLL from --poll); --method esmda runs an ES-MDA ensemble instead of the
Latin hypercube and Levenberg-Marquardt, and checks the posterior mean (within 5 %).

Exit 0 when both are recovered, 1 when not, 2 when a program fails or a file cannot be read.
"""

import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

TRUTH = {"kmult": 1.3, "pmult": 0.85}
END_DAYS = 540


def fail(message):
    print(f"twin-experiment: {message}", file=sys.stderr)
    sys.exit(2)


def template(source):
    try:
        with open(source, encoding="utf-8") as f:
            deck = f.read()
    except OSError as e:
        fail(f"{source}: {e.strerror}")
    swaps = [
        ("*POR *CON 0.3", "*POR *CON <<0.3*pmult|%.6f>>"),
        ("*PERMI *KVAR 500 50 200", "*PERMI *KVAR <<500*kmult|%.6f>> <<50*kmult|%.6f>> <<200*kmult|%.6f>>"),
        ("*PERMK *KVAR 500 50 200", "*PERMK *KVAR <<500*kmult|%.6f>> <<50*kmult|%.6f>> <<200*kmult|%.6f>>"),
    ]
    for old, new in swaps:
        if old not in deck:
            fail(f"{source}: '{old}' not found")
        deck = deck.replace(old, new, 1)
    return deck


def run(args, cwd):
    result = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zansim", required=True)
    parser.add_argument("--zanmatch", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", "examples", "spe1", "spe1.dat"))
    parser.add_argument("--workdir", help="folder for the experiment (default: a new temporary folder)")
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--queue", choices=("local", "slurm"), default="local",
                        help="where the members run (slurm: the cluster of SLURM_CONF)")
    parser.add_argument("--poll", type=float, default=1.0, help="seconds between squeue calls with --queue slurm")
    parser.add_argument("--method", choices=("lm", "esmda"), default="lm")
    parser.add_argument("--ensemble", type=int, default=8, help="members of the ES-MDA ensemble")
    args = parser.parse_args()
    work = os.path.abspath(args.workdir) if args.workdir else tempfile.mkdtemp(prefix="zan_twin_")
    os.makedirs(work, exist_ok=True)
    # A fresh start: the run cache of an earlier experiment would answer every run.
    for old in ("truth", "hm"):
        shutil.rmtree(os.path.join(work, old), ignore_errors=True)
    deck = template(args.source)
    with open(os.path.join(work, "spe1_template.dat"), "w", encoding="utf-8") as f:
        f.write(deck)

    # The truth: the template rendered by hand at the true multipliers.
    truth_dir = os.path.join(work, "truth")
    os.makedirs(truth_dir, exist_ok=True)
    rendered = deck
    for expression, value in [
        ("<<0.3*pmult|%.6f>>", 0.3 * TRUTH["pmult"]),
        ("<<500*kmult|%.6f>>", 500 * TRUTH["kmult"]),
        ("<<50*kmult|%.6f>>", 50 * TRUTH["kmult"]),
        ("<<200*kmult|%.6f>>", 200 * TRUTH["kmult"]),
    ]:
        rendered = rendered.replace(expression, f"{value:.6f}")
    with open(os.path.join(truth_dir, "case.dat"), "w", encoding="utf-8") as f:
        f.write(rendered)
    code, out = run([args.zansim, "case.dat", "--out", "case", "--tend", str(END_DAYS)], truth_dir)
    if code != 0:
        fail(f"zansim failed on the truth case (exit {code}):\n{out}")
    try:
        with open(os.path.join(truth_dir, "case_summary.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
    except OSError as e:
        fail(f"truth summary: {e.strerror}")
    time_name = next(iter(rows[0].keys()))
    with open(os.path.join(work, "observed.csv"), "w", encoding="utf-8") as f:
        f.write("TIME_DAYS,WBHP:PROD,WGR:PROD\n")
        for row in rows:
            if float(row[time_name]) > 0:
                f.write(f"{row[time_name]},{row['WBHP:PROD']},{row['WGR:PROD']}\n")

    if args.method == "lm":
        stages = "*STAGE *LHS *RUNS 8\n*STAGE *LM *ITER 12 *STEP 0.005 *TOLF 1e-6\n"
    else:
        stages = f"*SEED 7\n*STAGE *ESMDA *ENSEMBLE {args.ensemble} *ALPHA 2\n"
    queue = f"*QUEUE SLURM *POLL {args.poll:g}\n" if args.queue == "slurm" else ""
    with open(os.path.join(work, "twin.hmc"), "w", encoding="utf-8") as f:
        f.write(
            "*TITLE 'SPE1 twin experiment'\n"
            f"*SIMULATOR '{os.path.abspath(args.zansim)}'\n"
            "*TEMPLATE spe1_template.dat\n"
            f"*SIMARGS --tend {END_DAYS}\n"
            f"*PARALLEL {args.parallel}\n"
            "*PARAM kmult *RANGE 0.5 2.0 *INIT 0.8\n"
            "*PARAM pmult *RANGE 0.6 1.2 *INIT 1.05\n"
            "*MATCH WBHP:PROD *SIGMA 5\n"
            "*MATCH WGR:PROD *RELATIVE 0.02 *FLOOR 1\n"
            "*OBSERVED observed.csv\n" + queue + stages
        )
    code, out = run([args.zanmatch, "twin.hmc", "--workdir", "hm"], work)
    print(out[-3000:])
    if code != 0:
        fail(f"zanmatch failed (exit {code})")
    try:
        with open(os.path.join(work, "hm", "parameters.csv"), newline="", encoding="utf-8") as f:
            table = {row["PARAMETER"]: row for row in csv.DictReader(f)}
    except (OSError, KeyError) as e:
        fail(f"parameters.csv: {e}")
    ok = True
    column, spread, bound = ("LM_VALUE", "LM_SD", 0.02) if args.method == "lm" else ("POST_MEAN", "POST_SD", 0.05)
    for name, truth in TRUTH.items():
        row = table.get(name, {})
        try:
            value = float(row.get(column, "nan"))
        except ValueError:
            value = float("nan")
        error = abs(value - truth) / truth
        print(f"{name}: truth {truth:g}, base {row.get('BASE')}, recovered {value:.5g} +- {row.get(spread)}"
              f" (error {100 * error:.3f} %)")
        ok = ok and error <= bound
    print("twin experiment: " + (f"both multipliers recovered within {100 * bound:g} %" if ok else "NOT recovered"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
