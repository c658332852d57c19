#!/usr/bin/env python3
"""Runs one case under mpirun at 1 to 4 ranks and checks every run against the one-rank run.

    mpi_run_check.py run ZANSIM CASE WORKDIR [--ranks 1,2,3,4] [--rtol 5e-3] [--ptol 5e-4]
                                             [--mpirun SCRIPT]
    mpi_run_check.py compare EXPECTED.csv ACTUAL.csv [--rtol 5e-3] [--ptol 5e-4]

CASE is spe1 (examples/spe1), spe9 (examples/spe9), msw (tests/cases/wells/msw_thp: a multi-segment
producer, a producer on a THP limit through VFPPROD and an injector, an ECLIPSE deck) or box (the
1e5-cell box of bench/make-box.py, 31 days: one water injector and four producers); aquifer
(examples/aquifer, a Carter-Tracy aquifer below the whole grid: its connections lie on every rank);
groups (the peer corpus deck group_guide_groups, written into WORKDIR: a FIELD oil target shared by the
guide rates of two sub-groups whose producers lie on different ranks); or udq_action (the peer corpus's udq_action_wells deck, an ECLIPSE deck: an ACTIONX over a user
quantity of the producers shuts those that matched, here twice at most and on a BHP limit instead of
the field's oil target, with a user quantity assigned to every well in the summary).
Each rank count R runs `mpirun -np R zansim DECK --threads 1 --out WORKDIR/CASE/rR/CASE` (through
tests/parallel/mpirun.sh: --oversubscribe, --allow-run-as-root as root, a failure when mpirun is
missing). The checks:

- the run at one rank under mpirun writes the summary of a run started without mpirun, byte for byte;
- every run ends with exit code 0 and its "done:" line; a run on R > 1 ranks prints the partition line
  once, "partition: R ranks; cells per rank ...", whose cells add up to the banner's active cells (a
  run that ran the whole case once per rank prints none);
- each R takes the one-rank run's step count and its summary has the same header, report times and
  empty cells, with every number within the tolerance of the one-rank run's;
- a second run at 2 ranks writes a summary byte for byte the same as the first;
- the 4-rank run writes restart files (--write-restart N --keep-restarts, N the middle report); a run
  resumed from report N's file at --resume-ranks ranks (2 by default) says where it resumed and ends with the 4-rank run's summary
  within the tolerance.

The tolerance is that of the Newton iteration: zansim stops iterating when every cell's residual is
below 1e-3 of its pore volume per step (CNV), the field's mass error per step below 1e-7 of its mass
(MB) and the linear residual reduced by 1e-4. Runs on several ranks solve the same equations with
another preconditioner (block Jacobi across ranks), so their Newton iterates stop at other points
inside these bounds, as a run at tighter tolerances does. How far apart such runs end, measured on the
one-rank runs (default tolerances against CNV 1e-6, MB 1e-10, linear 1e-8; `compare` prints these
figures; relative to the column's largest magnitude, as scripts/compare-case.py scales):

    case   rates, totals, in place            pressures (FPR, WBHP, WTHP, SPR ...)
    spe1   2.2e-5 (FWPR)                      1.3e-5 (WBHP:PROD)
    spe9   2.3e-3 (WOR:PRODU4; field 2.9e-4)  8.6e-5 (WBHP:PRODU17; FPR 2.0e-6)
    msw    1.3e-3 (FWPT)                      1.6e-4 (WBHP:INJ; FPR 5.0e-5; 52 steps, not 51)
    box    2.0e-5 (WGR:P3)                    2.9e-7 (FPR)

A run on R ranks at the default tolerances may lie as far from the fully converged answer as the
one-rank run, on the other side: the tolerances are twice the largest of these, 5e-3 on rates, totals
and volumes in place and 5e-4 on pressures (2 psi at 4000 psi). Tighter ones (the 1e-4 and 1e-6 a
single Newton update suggests) would fail a sound run on SPE9's well rates. For comparison, OPM Flow
2022.10 on SPE9 (5-day steps, its tolerances CNV 1e-2, MB 1e-6, linear 1e-2) at 3 ranks against 1, the
same 182 steps: well rates 2.7e-2 (WOPR:PRODU22), field rates 1.5e-3 (FWPR), pressures 1.4e-3 (WBHP).
The step counts must be the same, and runs at the same rank count the same byte for byte.

Exit 0 when every check passes, 1 naming each failed check, 2 on bad arguments or unreadable tables.
"""
import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MPIRUN = os.path.join(HERE, "mpirun.sh")

# Summary vectors held to the pressure tolerance (the part of a column's name before ':').
PRESSURES = {"FPR", "RPR", "BPR", "GPR", "WBHP", "WTHP", "SPR", "WBP", "WBP4", "WBP5", "WBP9"}

BOX_CELLS = "1e5"
BOX_DAYS = 31
GROUPS_DECK = "GROUP_GUIDE_GROUPS"


def load_compare_case():
    """scripts/compare-case.py: its table reader and column scales serve here too."""
    spec = importlib.util.spec_from_file_location("compare_case", os.path.join(ROOT, "scripts", "compare-case.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


compare_case = load_compare_case()


def udq_action_deck(folder):
    """Writes the udq_action case's deck into folder: the peer corpus's udq_action_wells with its
    producers on their BHP limit (group targets do not run on ranks yet) and WUA assigned to every
    well (the assignment takes every rank's wells)."""
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    import peer_corpus.decks  # noqa: F401  (registers the decks)
    from peer_corpus import registry
    d = registry.build("udq_action_wells")
    d.drop("SCHEDULE", "GCONPROD")
    d.set("SCHEDULE", "WCONPROD", "".join(f" {w} OPEN BHP 5* 1000 /\n" for w in ("P1", "P2", "P3", "P4")) + "/")
    d.set("SCHEDULE", "UDQ", " ASSIGN WUA 3 /\n DEFINE WUWCT2 2 * WWCT 'P*' /\n/")
    d.add("SUMMARY", "WUA", " /")
    # Two runs of the action: P4 stays open, so the injector keeps a rate (with every producer shut
    # its rate dies away to a stop whose report hangs on the last digits).
    d.set("SCHEDULE", "ACTIONX", " A_UDQ 2 20 /\n WUWCT2 'P*' > 0.6 /\n/\nWELOPEN\n '?' SHUT /\n/\nENDACTIO")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "UDQ_ACTION.DATA")
    with open(path, "w") as f:
        f.write(d.text())
    return path


def case_deck(name, work):
    """The deck of case NAME (the box is written into WORK first)."""
    if name == "spe1":
        return os.path.join(ROOT, "examples", "spe1", "spe1.dat")
    if name == "spe9":
        return os.path.join(ROOT, "examples", "spe9", "spe9.dat")
    if name == "msw":
        return os.path.join(ROOT, "tests", "cases", "wells", "msw_thp", "MSW_THP.DATA")
    if name == "aquifer":
        return os.path.join(ROOT, "examples", "aquifer", "aquifer.dat")
    if name == "groups":
        folder = os.path.join(work, "deck")
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "peer-corpus.py"), "write", GROUPS_DECK.lower(),
                        folder], check=True, stdout=subprocess.DEVNULL)
        return os.path.join(folder, GROUPS_DECK + ".DATA")
    if name == "udq_action":
        return udq_action_deck(os.path.join(work, "deck"))
    if name == "box":
        folder = os.path.join(work, "deck")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make-box.py"), folder, "--cells", BOX_CELLS,
                        "--days", str(BOX_DAYS)], check=True, stdout=subprocess.DEVNULL)
        return os.path.join(folder, "box.dat")
    raise ValueError(name)


CASES = ("spe1", "spe9", "msw", "box", "aquifer", "groups", "udq_action")


def is_pressure(column):
    return column.split(":", 1)[0] in PRESSURES


def differences(expected_path, actual_path, rtol, ptol):
    """(faults, largest) of two summaries: the cells outside their tolerance (at most 10 listed) and
    the largest relative difference of the rates and totals and of the pressures, with their place."""
    header, expected = compare_case.read_table(expected_path)
    actual_header, actual = compare_case.read_table(actual_path)
    faults = []
    largest = {"rates": (0.0, ""), "pressures": (0.0, "")}
    if actual_header != header:
        return [f"{actual_path}:1: the header differs from {expected_path}:1"], largest
    if len(actual) != len(expected):
        faults.append(f"{actual_path}: {len(actual)} report rows, {expected_path} has {len(expected)}")
    floors = compare_case.column_floors(expected, len(header))
    for i, (want, got) in enumerate(zip(expected, actual)):
        line = i + 2
        if len(got) != len(want):
            faults.append(f"{actual_path}:{line}: {len(got)} cells, expected {len(want)}")
            continue
        for j, (w, g) in enumerate(zip(want, got)):
            wv, gv = compare_case.number(w), compare_case.number(g)
            if wv is None or gv is None or j == 0:
                # Empty cells and the report times must be the same text.
                if w != g:
                    faults.append(f"{actual_path}:{line}: {header[j]} is '{g}', expected '{w}'")
                continue
            scale = max(abs(wv), abs(gv), floors[j])
            relative = abs(gv - wv) / scale if scale > 0.0 else 0.0
            kind, tol = ("pressures", ptol) if is_pressure(header[j]) else ("rates", rtol)
            if relative > largest[kind][0]:
                largest[kind] = (relative, f"{header[j]} at {want[0]} d")
            if relative > tol:
                faults.append(f"{actual_path}:{line}: {header[j]} is {g}, expected {w} "
                              f"(relative difference {relative:.3g} > {tol:g})")
    if len(faults) > 10:
        faults = faults[:10] + [f"... and {len(faults) - 10} more"]
    return faults, largest


def describe(largest):
    return ", ".join(f"{kind} {value:.3g}" + (f" ({where})" if where else "")
                     for kind, (value, where) in largest.items())


class Run:
    """One zansim run under mpirun: its exit code and its printed lines."""

    def __init__(self, launcher, zansim, ranks, deck, prefix, extra=()):
        """launcher None starts zansim without mpirun."""
        os.makedirs(os.path.dirname(prefix), exist_ok=True)
        self.ranks, self.prefix = ranks, prefix
        self.command = [zansim, deck, "--threads", "1", "--out", prefix, *extra]
        if launcher:
            self.command = ["bash", launcher, str(ranks)] + self.command
        with open(prefix + ".log", "w") as log:
            self.status = subprocess.run(self.command, stdout=log, stderr=subprocess.STDOUT,
                                         env=dict(os.environ, OMP_NUM_THREADS="1")).returncode
        with open(prefix + ".log", errors="replace") as log:
            self.text = log.read()
        self.summary = prefix + "_summary.csv"

    def failure(self):
        """Why the run failed, or None."""
        where = f"at {self.ranks} rank{'s' if self.ranks > 1 else ''}"
        if self.command[0] != "bash":
            where = "without mpirun"
        if self.status != 0:
            errors = [line for line in self.text.splitlines() if "ERROR" in line]
            tail = errors[:3] or self.text.splitlines()[-5:]
            return (f"zansim {where} exited with {self.status} ({' '.join(self.command)}):\n    " +
                    "\n    ".join(tail))
        if not re.search(r"^done: \d+ steps", self.text, re.M):
            return f"zansim {where} printed no 'done:' line ({self.prefix}.log)"
        if not os.path.isfile(self.summary):
            return f"zansim {where} wrote no {self.summary}"
        return None

    def steps(self):
        m = re.search(r"^done: (\d+) steps, \d+ failures, (\d+) Newton, (\d+) linear its", self.text, re.M)
        return tuple(int(v) for v in m.groups()) if m else None

    def partition_fault(self):
        """What is wrong with the partition line of a run on several ranks, or None."""
        lines = re.findall(r"^partition: .*$", self.text, re.M)
        if len(lines) != 1:
            return (f"{len(lines)} partition lines at {self.ranks} ranks, expected one "
                    f"'partition: {self.ranks} ranks; cells per rank ...' ({self.prefix}.log)")
        m = re.match(r"partition: (\d+) ranks?; cells per rank ([\d ]+); cut connections (\d+); wells per rank",
                     lines[0])
        banner = re.search(r"(\d+) active cells", self.text)
        if not m or int(m[1]) != self.ranks or len(m[2].split()) != self.ranks:
            return f"the partition line at {self.ranks} ranks reads '{lines[0]}'"
        if banner and sum(int(v) for v in m[2].split()) != int(banner[1]):
            return f"the partition's cells ({lines[0]}) do not add up to the banner's {banner[1]} active cells"
        return None


def run_case(args):
    work = os.path.join(os.path.abspath(args.workdir), args.case)
    shutil.rmtree(work, ignore_errors=True)  # no output of an earlier run stands in for a failed one
    os.makedirs(work)
    deck = case_deck(args.case, work)
    zansim = os.path.abspath(args.zansim)
    faults = []

    def prefix(folder):
        return os.path.join(work, folder, args.case)

    one = Run(args.mpirun, zansim, 1, deck, prefix("r1"))
    if one.failure():
        print(f"FAIL {args.case}: {one.failure()}")
        return 1
    alone = Run(None, zansim, 1, deck, prefix("alone"))
    if alone.failure():
        faults.append(alone.failure())
    elif open(alone.summary, "rb").read() != open(one.summary, "rb").read():
        faults.append(f"the run at one rank under mpirun wrote another summary than the run without mpirun: "
                      f"{one.summary} and {alone.summary}")
    else:
        print(f"{args.case}: 1 rank under mpirun and without it wrote the same summary, byte for byte")
    _, rows = compare_case.read_table(one.summary)
    reports = len(rows) - 1  # the first row is the start
    restart_report = max(1, reports // 2)
    base = one.steps()
    print(f"{args.case}: 1 rank: {base[0]} steps, {base[1]} Newton, {base[2]} linear its; "
          f"{reports} reports")

    runs = {}
    for ranks in args.ranks:
        if ranks == 1:
            continue
        extra = ("--write-restart", str(restart_report), "--keep-restarts") if ranks == 4 else ()
        run = Run(args.mpirun, zansim, ranks, deck, prefix(f"r{ranks}"), extra)
        why = run.failure() or run.partition_fault()
        if why:
            faults.append(why)
            continue
        runs[ranks] = run
        counts = run.steps()
        found, largest = differences(one.summary, run.summary, args.rtol, args.ptol)
        print(f"{args.case}: {ranks} ranks: {counts[0]} steps, {counts[1]} Newton, {counts[2]} linear its; "
              f"largest difference from 1 rank: {describe(largest)}")
        if counts[0] != base[0]:
            faults.append(f"{ranks} ranks took {counts[0]} steps, 1 rank {base[0]}")
        faults += found

    if 2 in runs:
        again = Run(args.mpirun, zansim, 2, deck, prefix("r2-again"))
        why = again.failure()
        if why:
            faults.append("second run: " + why)
        elif open(again.summary, "rb").read() != open(runs[2].summary, "rb").read():
            faults.append(f"two runs at 2 ranks wrote different summaries: {runs[2].summary} and {again.summary}")
        else:
            print(f"{args.case}: two runs at 2 ranks wrote the same summary, byte for byte")

    if 4 in runs:
        restart_file = f"{runs[4].prefix}_{restart_report:04d}.rst"
        if not os.path.isfile(restart_file):
            faults.append(f"the 4-rank run wrote no restart file {restart_file}")
        else:
            resumed = Run(args.mpirun, zansim, args.resume_ranks, deck, prefix(f"resumed-r{args.resume_ranks}"),
                          ("--verbose", "1", "--restart", restart_file))
            why = resumed.failure()
            if why:
                faults.append("resumed run: " + why)
            elif not re.search(r"restart: resumed from .*_%04d[.]rst at t = \S+ d [(]report %d;"
                               % (restart_report, restart_report), resumed.text):
                faults.append(f"the run resumed at {args.resume_ranks} ranks does not say it resumed from report {restart_report} "
                              f"({resumed.prefix}.log)")
            else:
                found, largest = differences(runs[4].summary, resumed.summary, args.rtol, args.ptol)
                print(f"{args.case}: resumed at {args.resume_ranks} ranks from the 4-rank restart of report {restart_report}: "
                      f"largest difference from the 4-rank run: {describe(largest)}")
                faults += found

    for fault in faults:
        print(f"FAIL {args.case}: {fault}")
    if not faults:
        print(f"{args.case}: every check passed (rtol {args.rtol:g}, pressures {args.ptol:g})")
    return 1 if faults else 0


def compare_tables(args):
    found, largest = differences(args.expected, args.actual, args.rtol, args.ptol)
    print(f"largest relative differences: {describe(largest)}")
    for fault in found:
        print(fault)
    return 1 if found else 0


def rank_list(text):
    try:
        values = [int(v) for v in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a list of rank counts: '{text}'")
    if not values or any(v < 1 or v > 64 for v in values) or values[0] != 1:
        raise argparse.ArgumentTypeError("rank counts from 1 to 64, starting with 1")
    return values


def tolerance(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: '{text}'")
    if not 0.0 <= value < 1.0:
        raise argparse.ArgumentTypeError("a tolerance from 0 to 1")
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run", help="run a case at each rank count and check it")
    run.add_argument("zansim")
    run.add_argument("case", choices=CASES)
    run.add_argument("workdir")
    run.add_argument("--ranks", type=rank_list, default=[1, 2, 3, 4], help="rank counts (default 1,2,3,4)")
    run.add_argument("--resume-ranks", type=int, default=2, help="ranks of the run resumed from the 4-rank restart")
    run.add_argument("--mpirun", default=MPIRUN,
                     help="the launcher, called as 'bash SCRIPT RANKS PROGRAM ARGS...' "
                          "(default tests/parallel/mpirun.sh)")
    compare = commands.add_parser("compare", help="the largest differences of two summaries")
    compare.add_argument("expected")
    compare.add_argument("actual")
    for sub in (run, compare):
        sub.add_argument("--rtol", type=tolerance, default=5e-3, help="rates, totals, in place (default 5e-3)")
        sub.add_argument("--ptol", type=tolerance, default=5e-4, help="pressures (default 5e-4)")
    args = parser.parse_args()
    return run_case(args) if args.command == "run" else compare_tables(args)


if __name__ == "__main__":
    sys.exit(main())
