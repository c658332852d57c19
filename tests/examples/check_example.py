#!/usr/bin/env python3
"""Runs one deck of examples/ through zansim and checks what its opening comment says it shows.

usage: check_example.py ZANSIM SOURCE_DIR OUT_DIR NAME

Every run must end normally, balance every component (and the energy) to 1e-6 as the run reports
it, and fail at most a tenth of its steps. Most examples are also run once more with the feature
taken out of the deck (the variant), and the feature's effect is checked against that run.
"""

import csv
import math
import os
import re
import subprocess
import sys

BALANCE_TOLERANCE = 1e-6
FAILED_STEP_SHARE = 0.1


class CheckFailed(Exception):
    pass


def expect(condition, text):
    if not condition:
        raise CheckFailed(text)


def read_table(path):
    with open(path, newline="") as f:
        rows = [line for line in f if not line.startswith("#")]
    return [{k: float(v) if v not in ("", None) else 0.0 for k, v in row.items()} for row in csv.DictReader(rows)]


def last(rows, column):
    return rows[-1][column]


def at_day(rows, column, day):
    for row in rows:
        if abs(row["TIME_DAYS"] - day) < 1e-6:
            return row[column]
    raise CheckFailed(f"no report at {day} d")


class Run:
    """One zansim run: its output, balance entries, step counts and tables."""

    def __init__(self, zansim, deck, prefix, cells):
        args = [zansim, deck, "--out", prefix, "--threads", "1"]
        if cells:
            args += ["--cells", "csv"]
        env = dict(os.environ, OMP_NUM_THREADS="1")
        p = subprocess.run(args, capture_output=True, text=True, env=env)
        self.prefix = prefix
        self.out = p.stdout
        expect(p.returncode == 0, f"{deck}: exit code {p.returncode}\n{p.stdout[-3000:]}\n{p.stderr}")
        expect("ERROR" not in p.stdout + p.stderr, f"{deck}: an error message\n{p.stderr}")
        line = re.search(r"^mass balance \(end - start - net inflow\) / scale:(.*)$", p.stdout, re.M)
        expect(line is not None, f"{deck}: no mass balance line\n{p.stdout[-3000:]}")
        words = line.group(1).split()
        self.balance = {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}
        expect(len(self.balance) >= 2, f"{deck}: balance line {line.group(0)}")
        done = re.search(r"^done: (\d+) steps, (\d+) failures", p.stdout, re.M)
        expect(done is not None, f"{deck}: no done line")
        self.steps, self.failures = int(done.group(1)), int(done.group(2))
        self.summary = read_table(prefix + "_summary.csv")

    def table(self, suffix):
        return read_table(self.prefix + suffix)

    def cells(self, report):
        return read_table(f"{self.prefix}_cells_{report:04d}.csv")

    def check_balance(self, what):
        for name, error in self.balance.items():
            expect(abs(error) < BALANCE_TOLERANCE, f"{what}: {name} balance {error:.2e}")
        expect(self.failures <= FAILED_STEP_SHARE * self.steps,
               f"{what}: {self.failures} failed of {self.steps} steps")


def saturation_temperature(p_kpa):
    """IAPWS-IF97 region 4 saturation temperature (C) at pressure p (kPa)."""
    n = [1167.0521452767, -724213.16703206, -17.073846940092, 12020.82470247, -3232555.0322333,
         14.91510861353, -4823.2657361591, 405113.40542057, -0.23855557567849, 650.17534844798]
    beta = (p_kpa / 1000.0) ** 0.25
    e = beta * beta + n[2] * beta + n[5]
    f = n[0] * beta * beta + n[3] * beta + n[6]
    g = n[1] * beta * beta + n[4] * beta + n[7]
    d = 2.0 * g / (-f - math.sqrt(f * f - 4.0 * e * g))
    t = (n[9] + d - math.sqrt((n[9] + d) ** 2 - 4.0 * (n[8] + n[9] * d))) / 2.0
    return t - 273.15


# ---- the effect of each example ------------------------------------------------------------------

def aquifer(run, without):
    # The influx holds the pressure up and keeps the producer at its rate.
    expect(last(run.summary, "FPR") > last(without.summary, "FPR") + 5000.0,
           f"FPR {last(run.summary, 'FPR')} kPa with the aquifer, {last(without.summary, 'FPR')} without")
    expect(last(run.summary, "FOPT") > 5.0 * last(without.summary, "FOPT"), "FOPT not raised by the aquifer")
    expect(last(run.summary, "FWPT") > 0.0, "no aquifer water reaches the producer")


def hot_water(run, without):
    expect(last(run.summary, "FHLT") > 0.0, "no heat lost")
    expect(last(without.summary, "FOPT") > last(run.summary, "FOPT"),
           f"FOPT {last(run.summary, 'FOPT')} with heat loss, {last(without.summary, 'FOPT')} without")
    hot = [c["temperature"] for c in run.cells(6)]
    warmer = [c["temperature"] for c in without.cells(6)]
    expect(all(a <= b + 1e-6 for a, b in zip(hot, warmer)), "a cell warmer with heat loss")
    expect(max(hot) <= 150.0 + 1e-6 and min(hot) >= 50.0 - 1e-6, f"temperatures {min(hot)}..{max(hot)} C")


def steam(run, _):
    cells = run.cells(4)
    steam_cells = [c for c in cells if c["sg"] > 0.05]
    expect(len(steam_cells) >= 1, "no steam zone after 60 days")
    for c in steam_cells:
        ts = saturation_temperature(c["pressure"])
        expect(abs(c["temperature"] - ts) < 1.0,
               f"steam cell {int(c['cell'])} at {c['temperature']} C, saturation {ts} C")
    expect(max(c["temperature"] for c in cells) < 250.0 + 1e-6, "a cell hotter than the injected steam")
    expect(last(run.summary, "FOPT") > 100.0, "no oil produced")


def co2_storage(run, _):
    masses = run.table("_masses.csv")
    # Surface density of CO2 (kg/m3) as the run's fluid line states it.
    surface = float(re.search(r"CO2 ([0-9.]+) kg/m3", run.out).group(1))
    injected = last(run.summary, "FGIT") * surface
    produced = last(run.summary, "FGPT") * surface
    expect(abs(last(masses, "M_CO2") - (injected - produced)) < 1e-3 * injected,
           f"CO2 in place {last(masses, 'M_CO2')} kg, injected less produced {injected - produced} kg")
    cells = run.cells(5)
    expect(any(c["sg"] > 0.05 and c["k"] == 1 for c in cells), "no CO2 under the top")
    expect(any(c["x_co2_aq"] > 0.0 for c in cells), "no CO2 dissolved")


def polymer(run, without):
    expect(last(run.summary, "FOPT") > 1.1 * last(without.summary, "FOPT"),
           f"FOPT {last(run.summary, 'FOPT')} with polymer, {last(without.summary, 'FOPT')} without")
    expect(last(run.summary, "FWPT") < last(without.summary, "FWPT"), "polymer does not cut the water")


def surfactant_alkaline(run, without):
    before = at_day(run.summary, "FOPT", 100.0)
    expect(abs(before - at_day(without.summary, "FOPT", 100.0)) < 1e-6 * before, "waterfloods differ")
    gain = last(run.summary, "FOPT") - last(without.summary, "FOPT")
    expect(gain > 50.0, f"the slug adds {gain} m3 of oil")


def meor(run, without):
    gain = last(run.summary, "FOPT") - last(without.summary, "FOPT")
    expect(gain > 50.0, f"the microbes add {gain} m3 of oil")
    masses = run.table("_masses.csv")
    expect(max(row["M_MEOR_P"] for row in masses) > 0.0, "no product made")


def kvalue_thermal(run, cold):
    expect(last(run.summary, "FOPT") > 1.3 * last(cold.summary, "FOPT"),
           f"FOPT {last(run.summary, 'FOPT')} hot, {last(cold.summary, 'FOPT')} cold")
    cells = run.cells(5)
    expect(all(c["sg"] == 0.0 for c in cells), "gas formed below the boiling point")
    expect(cells[0]["temperature"] > 179.0 and cells[-1]["temperature"] < 179.0, "temperature profile")


def stars_type(run, _):
    comp = run.table("_wellcomp.csv")
    injected = at_day(comp, "T:INJ", 300.0)
    # The water arrives first, the retarded tracer long after it.
    expect(at_day(run.summary, "FWPR", 100.0) > 0.8 * 20.0, "no water breakthrough by 100 d")
    expect(-at_day(comp, "T:PROD", 100.0) < 0.05 * injected, "tracer early")
    expect(-at_day(comp, "T:PROD", 300.0) > 0.8 * injected, "tracer not through by 300 d")


def geomechanics(run, _):
    s = [row["GMSUBS"] for row in run.summary]
    expect(all(b > a for a, b in zip(s[1:], s[2:])), f"settlement not growing: {s}")
    # Uniaxial compaction of the 20 m reservoir: dh = h dp (1 + nu)(1 - 2 nu) / ((1 - nu) E).
    drop = run.summary[0]["FPR"] - last(run.summary, "FPR")
    estimate = 20.0 * drop * (1.25 * 0.5) / (0.75 * 1.0e6)
    expect(abs(s[-1] - estimate) < 0.1 * estimate, f"settlement {s[-1]} m, uniaxial estimate {estimate} m")


# name: (check, cell files wanted, variant as (line pattern, replacement) pairs or None)
EXAMPLES = {
    "aquifer": (aquifer, False, [(r"^\*AQ.*$", "")]),
    "hot_water": (hot_water, True, [(r"^\*HLOSSPROP.*$", "")]),
    "steam": (steam, True, None),
    "co2_storage": (co2_storage, True, None),
    "polymer": (polymer, False, [(r"^\*WPOLYMER.*$", "")]),
    "surfactant_alkaline": (surfactant_alkaline, False, [(r"^\*(WSURFACT|WALKALIN).*$", "")]),
    "meor": (meor, False, [(r"^\*WMEOR 'INJ' 0\.5 10\.0", "*WMEOR 'INJ' 0.0 0.0")]),
    "kvalue_thermal": (kvalue_thermal, True, [(r"^\*TINJW 180$", "*TINJW 50")]),
    "stars_type": (stars_type, False, None),
    "geomechanics": (geomechanics, False, None),
}


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in EXAMPLES:
        print(__doc__, file=sys.stderr)
        return 1
    zansim, source, out, name = sys.argv[1:]
    check, cells, variant = EXAMPLES[name]
    os.makedirs(out, exist_ok=True)
    deck = os.path.join(source, "examples", name, name + ".dat")
    try:
        with open(deck) as f:
            text = f.read()
        expect(text.startswith("** ") and f"build/bin/zansim examples/{name}/{name}.dat" in text,
               "the deck does not open with a comment giving its run command")
        run = Run(zansim, deck, os.path.join(out, name), cells)
        run.check_balance(name)
        other = None
        if variant:
            changed = text
            for pattern, replacement in variant:
                changed, count = re.subn(pattern, replacement, changed, flags=re.M)
                expect(count > 0, f"variant pattern {pattern} matches nothing")
            path = os.path.join(out, name + "_variant.dat")
            with open(path, "w") as f:
                f.write(changed)
            other = Run(zansim, path, os.path.join(out, name + "_variant"), cells)
            other.check_balance(name + " variant")
        check(run, other)
    except CheckFailed as e:
        print(f"FAIL {name}: {e}")
        return 1
    print(f"PASS {name}: " + " ".join(f"{k} {v:.2e}" for k, v in run.balance.items()) +
          f"; {run.steps} steps, {run.failures} failures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
