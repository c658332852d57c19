#!/usr/bin/env python3
"""Runs the SPE1 twin experiment on this machine and through the Slurm cluster of ctest's fixture
(the environment file that ZAN_SLURM_ENV names) and checks that evaluations.csv, parameters.csv and
best.dat are the same bit for bit. Arguments after the options go to scripts/twin-experiment.py.

Exit 0 when they are, 1 when not, 77 (skipped) without a cluster, 1 then under CI=true.
"""

import argparse
import os
import re
import subprocess
import sys
import time


def cluster_environment():
    path = os.environ.get("ZAN_SLURM_ENV")
    env = dict(os.environ)
    if not path or not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("export ") or "=" not in line:
                continue
            name, value = line[len("export "):].split("=", 1)
            if len(value) >= 2 and value[0] == value[-1] == "'":
                value = value[1:-1]
            env[name] = value
    return env if "SLURM_CONF" in env else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workdir", required=True)
    parser.add_argument("twin", nargs=argparse.REMAINDER, help="arguments of twin-experiment.py")
    args = parser.parse_args()
    env = cluster_environment()
    if env is None:
        if os.environ.get("CI") == "true":
            print("no Slurm cluster (ZAN_SLURM_ENV): under CI=true the slurm tests must run", file=sys.stderr)
            return 1
        print("no Slurm cluster here (scripts/slurm-local.sh could not start one): skipped")
        return 77
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "twin-experiment.py")
    twin = [a for a in args.twin if a != "--"]
    results = {}
    for queue in ("local", "slurm"):
        work = os.path.join(os.path.abspath(args.workdir), queue)
        start = time.monotonic()
        done = subprocess.run([sys.executable, script, "--workdir", work, "--queue", queue] + twin, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(f"--- {queue}: exit {done.returncode} after {time.monotonic() - start:.1f} s")
        print(done.stdout[-2000:])
        if done.returncode != 0:
            return 1
        if queue == "slurm" and re.search(r"Slurm: [1-9][0-9]* sbatch", done.stdout) is None:
            print("the study through Slurm submitted no job")
            return 1
        results[queue] = work
    same = True
    for name in ("evaluations.csv", "parameters.csv", "best.dat"):
        texts = []
        for queue in ("local", "slurm"):
            with open(os.path.join(results[queue], "hm", name), "rb") as f:
                texts.append(f.read())
        if not texts[0]:
            print(f"{name}: empty on this machine")
            same = False
        elif texts[0] != texts[1]:
            print(f"{name}: differs between this machine and Slurm")
            same = False
        else:
            print(f"{name}: the same ({len(texts[0])} bytes)")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
