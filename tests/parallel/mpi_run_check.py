#!/usr/bin/env python3
"""Runs one case under mpirun at 1 to 4 ranks and checks every run against the one-rank run.

    mpi_run_check.py run ZANSIM CASE WORKDIR [--ranks 1,2,3,4] [--rtol 5e-3] [--ptol 5e-4]
                                             [--mpirun SCRIPT]
    mpi_run_check.py compare EXPECTED.csv ACTUAL.csv [--rtol 5e-3] [--ptol 5e-4]
    mpi_run_check.py summaries ONE_PREFIX RANKS_PREFIX [REPEAT_PREFIX] [--summary-only] [--tol 1e-4]
    mpi_run_check.py files ONE_DIR RANKS_DIR [--tol 1e-3]
    mpi_run_check.py deck CASE FOLDER

`summaries`: the run on several ranks reports at the same times after the same number of steps as the
run of one rank (PREFIX.log; not with --summary-only, for a run resumed from its restart), every
column of its summary (PREFIX_summary.csv) lies within the tolerance of the column's largest
magnitude, and the repeat at the same rank count writes the same summary, byte for byte.
`deck` writes the deck of CASE into FOLDER when it is made (else names the bundled one) and prints
its path. `files`: the two output folders hold the same files; every *.csv table (the cell tables with their
time line) has the same header, times and empty cells, every value within the tolerance of its
column's largest magnitude (at least 1e-6), but a cell's phase state where its gas saturation is
below 1e-6 in both (a cell at its bubble point takes either state within the Newton tolerance), and
every *.vtk file the same words, every number within the tolerance of its section's largest
magnitude. Both print the largest difference they found.

CASE is spe1 (examples/spe1), spe9 (examples/spe9), msw (tests/cases/wells/msw_thp: a multi-segment
producer, a producer on a THP limit through VFPPROD and an injector, an ECLIPSE deck) or box (the
1e5-cell box of bench/make-box.py, 31 days: one water injector and four producers); aquifer
(examples/aquifer, a Carter-Tracy aquifer below the whole grid: its connections lie on every rank);
groups (the peer corpus deck group_guide_groups, written into WORKDIR: a FIELD oil target shared by the
guide rates of two sub-groups whose producers lie on different ranks); or udq_action (the peer corpus's udq_action_wells deck, an ECLIPSE deck: an ACTIONX over a user
quantity of the producers shuts those that matched, here twice at most and on a BHP limit instead of
the field's oil target, with a user quantity assigned to every well in the summary).
wecon (the producers of udq_action_wells on their BHP limits, three of them shut by WECON at a
water cut of 0.3: wells on every rank shut and say so); thermal (SPE1
with an energy equation, heat lost to the cap and base rock and hot gas injected, 400 days: the heat
totals of every rank's own cells); meor (examples/meor, microbial recovery: the reaction totals and
the microbial velocities of the ghosts); hot_water (examples/hot_water, an oil-water flood with an
energy equation and heat loss); endpoints (SPE1 with end points, *SWINIT and *EQLTYPE per block, each
varying along another axis, and a threshold pressure between the two regions); user_input (SPE1 started from its cells' given *PRES, *SW, *SO and *RS).
Each rank count R runs `mpirun -np R zansim DECK --threads 1 --out WORKDIR/CASE/rR/CASE` (through
tests/parallel/mpirun.sh: --oversubscribe, --allow-run-as-root as root, a failure when mpirun is
missing). The checks:

- the run at one rank under mpirun writes the summary of a run started without mpirun, byte for byte;
- every run ends with exit code 0 and its "done:" line, its mass balance closed within 1e-4 of every
  quantity's scale (the heat lost and given, the microbial reactions and the aquifers' inflow counted
  once over the ranks); a run on R > 1 ranks prints the partition line
  once, "partition: R ranks; cells per rank ...", whose cells add up to the banner's active cells (a
  run that ran the whole case once per rank prints none);
- each R takes the one-rank run's step count and its summary has the same header, report times and
  empty cells, with every number within the tolerance of the one-rank run's;
- each R prints the well event lines of the one-rank run ("  monitor: ...", "  retest: ...",
  "  warning: ..."), each once, whichever rank holds the well;
- a second run at 2 ranks (with --profile) writes a summary byte for byte the same as the first, and
  says that the ranks but 0 hold no whole-grid array of the case after the set-up;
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


def producers_on_bhp(dropped):
    """The peer corpus's udq_action_wells without the SCHEDULE keywords `dropped`, its producers P1 to
    P4 on their BHP limit."""
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    import peer_corpus.decks  # noqa: F401  (registers the decks)
    from peer_corpus import registry
    d = registry.build("udq_action_wells")
    for keyword in dropped:
        d.drop("SCHEDULE", keyword)
    d.set("SCHEDULE", "WCONPROD", "".join(f" {w} OPEN BHP 5* 1000 /\n" for w in ("P1", "P2", "P3", "P4")) + "/")
    return d


def write_deck(d, folder, name):
    """Writes deck d as folder/name and returns the path."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(d.text())
    return path


def udq_action_deck(folder):
    """Writes the udq_action case's deck into folder: the peer corpus's udq_action_wells with its
    producers on their BHP limit (group targets do not run on ranks yet) and WUA assigned to every
    well (the assignment takes every rank's wells)."""
    d = producers_on_bhp(("GCONPROD",))
    d.set("SCHEDULE", "UDQ", " ASSIGN WUA 3 /\n DEFINE WUWCT2 2 * WWCT 'P*' /\n/")
    d.add("SUMMARY", "WUA", " /")
    # Two runs of the action: P4 stays open, so the injector keeps a rate (with every producer shut
    # its rate dies away to a stop whose report hangs on the last digits).
    d.set("SCHEDULE", "ACTIONX", " A_UDQ 2 20 /\n WUWCT2 'P*' > 0.6 /\n/\nWELOPEN\n '?' SHUT /\n/\nENDACTIO")
    return write_deck(d, folder, "UDQ_ACTION.DATA")


def wecon_deck(folder):
    """Writes the wecon case's deck into folder: the producers of the peer corpus's udq_action_wells
    on their BHP limit, P1 to P3 shut by WECON once their water cut passes 0.3 (no group target, action
    or user quantity), so that wells on every rank are shut and say so."""
    d = producers_on_bhp(("GCONPROD", "UDQ", "ACTIONX", "WELOPEN", "ENDACTIO"))
    # P4 stays open, so the injector keeps a rate (with every producer shut it would stand at its BHP
    # limit, where the day it is shut hangs on the last digits).
    d.insert_after("SCHEDULE", "WCONPROD", "WECON", "".join(f" {w} 1* 1* 0.3 2* WELL /\n" for w in ("P1", "P2", "P3")) + "/")
    return write_deck(d, folder, "WECON.DATA")


def thermal_deck(folder):
    """Writes the thermal case's deck into folder: SPE1 (examples/spe1) with an energy equation, heat
    lost through the top and bottom faces of every cell (*HLOSSPROP) and the gas injected hot, for
    400 days."""
    with open(os.path.join(ROOT, "examples", "spe1", "spe1.dat")) as f:
        text = f.read()
    for anchor, added in (("*PRPOR 14.7\n", "*THCONR *CON 24\n*HEATCR *CON 35\n"
                                            "*HLOSSPROP *OVERBUR 35 24 *UNDERBUR 35 24\n"),
                          ("*MODEL *BLACKOIL\n", "*THERMAL\n"),
                          ("*REFDEPTH 8400\n", "*TEMPER 180\n"),
                          ("*INCOMP *GAS\n", "*TINJW 300\n")):
        if anchor not in text:
            raise ValueError(f"examples/spe1/spe1.dat has no line {anchor.strip()}")
        text = text.replace(anchor, anchor + added, 1)
    text = text.replace("*ROCKFLUID", "*SPECHEAT\n 0 0.5 1.0 0.25\n 600 0.5 1.0 0.25\n\n*ROCKFLUID", 1)
    text = text[:text.index("*TIME 424")] + "*STOP\n"
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "thermal.dat")
    with open(path, "w") as f:
        f.write(text)
    return path


def spe1_variant(folder, name, edits):
    """Writes SPE1 (examples/spe1) with each (anchor, added) edit placed after its anchor line into
    folder as NAME.dat (an anchor whose added text starts with "=" is replaced by the rest)."""
    with open(os.path.join(ROOT, "examples", "spe1", "spe1.dat")) as f:
        text = f.read()
    for anchor, added in edits:
        if anchor not in text:
            raise ValueError(f"examples/spe1/spe1.dat has no line {anchor.strip()}")
        text = text.replace(anchor, added[1:] if added.startswith("=") else anchor + added, 1)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".dat")
    with open(path, "w") as f:
        f.write(text)
    return path


def endpoints_deck(folder):
    """SPE1 with end points per block (SWCR along I, SGCR along J, KRO along K), the initial water
    saturation per block (SWINIT along I) and two equilibration regions (EQLTYPE along I, 50 psi
    apart) held apart by a threshold pressure."""
    return spe1_variant(folder, "endpoints", (
        ("** ---------------------------------------------------------------------------------------------\n"
         "** Initial state",
         "=*SWCR *IVAR 0.12 0.13 0.14 0.15 0.16 0.17 0.18 0.19 0.2 0.21\n"
         "*SGCR *JVAR 0 0.01 0.02 0.03 0.04 0.05 0.04 0.03 0.02 0.01\n"
         "*KRO *KVAR 1 0.95 0.9\n"
         "** ---------------------------------------------------------------------------------------------\n"
         "** Initial state"),
        ("*DGOC 8300\n*RSVD\n  8300 1270\n  8450 1270\n",
         "*SWINIT *IVAR 0.12 0.14 0.16 0.18 0.2 0.22 0.24 0.26 0.28 0.3\n"
         "*EQLTYPE *IVAR 1 1 1 1 1 1 2 2 2 2\n*THPRES 1 2\n"
         "*EQUILREG 1\n*REFPRES 4800\n*REFDEPTH 8400\n*DWOC 8450\n*DGOC 8300\n*RSVD\n  8300 1270\n  8450 1270\n"
         "*EQUILREG 2\n*REFPRES 4850\n*REFDEPTH 8400\n*DWOC 8450\n*DGOC 8300\n*RSVD\n  8300 1250\n  8450 1250\n")))


def user_input_deck(folder):
    """SPE1 started from its cells' given state (*USER_INPUT): pressure along I, water along J, the
    rest oil of a solution gas-oil ratio along K."""
    return spe1_variant(folder, "user_input", (
        ("*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS\n",
         "=*USER_INPUT\n*PRES *IVAR 4780 4785 4790 4795 4800 4805 4810 4815 4820 4825\n"
         "*SW *JVAR 0.12 0.13 0.14 0.15 0.16 0.17 0.18 0.19 0.2 0.21\n"
         "*SO *JVAR 0.88 0.87 0.86 0.85 0.84 0.83 0.82 0.81 0.8 0.79\n"
         "*RS *KVAR 1270 1250 1230\n"),
        ("*REFPRES 4800\n*REFDEPTH 8400\n*DWOC 8450\n*DGOC 8300\n*RSVD\n  8300 1270\n  8450 1270\n", "=")))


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
    if name == "wecon":
        return wecon_deck(os.path.join(work, "deck"))
    if name == "thermal":
        return thermal_deck(os.path.join(work, "deck"))
    if name == "endpoints":
        return endpoints_deck(os.path.join(work, "deck"))
    if name == "user_input":
        return user_input_deck(os.path.join(work, "deck"))
    if name in ("meor", "hot_water"):
        return os.path.join(ROOT, "examples", name, name + ".dat")
    if name == "box":
        folder = os.path.join(work, "deck")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make-box.py"), folder, "--cells", BOX_CELLS,
                        "--days", str(BOX_DAYS)], check=True, stdout=subprocess.DEVNULL)
        return os.path.join(folder, "box.dat")
    raise ValueError(name)


CASES = ("spe1", "spe9", "msw", "box", "aquifer", "groups", "udq_action", "wecon", "thermal", "meor", "hot_water",
         "endpoints", "user_input")

# The --profile line of a run on ranks: the bytes of whole-grid arrays of the case the ranks but 0 hold.
WHOLE_GRID_HELD = re.compile(r"^whole-grid arrays on the ranks but 0 after the set-up: (\d+) bytes at most$", re.M)

# The run's closing mass balance: every quantity's error relative to its scale.
MASS_BALANCE = re.compile(r"^mass balance \(end - start - net inflow\) / scale:(.*)$", re.M)
BALANCE_TOLERANCE = 1e-4

# The lines about the wells' events: every one a run on ranks prints once, as the one-rank run does.
WELL_EVENT = re.compile(r"^  (monitor|retest|warning): .*$", re.M)


def is_pressure(column):
    return column.split(":", 1)[0] in PRESSURES


def read_table(path):
    """(preamble, header, rows) of a CSV table: the '#' lines before its header (a cell table's time
    line) apart."""
    header, rows = compare_case.read_table(path)
    preamble = []
    while header and header[0].startswith("#") and rows:
        preamble.append(",".join(header))
        header, rows = rows[0], rows[1:]
    return preamble, header, rows


def differences(expected_path, actual_path, rtol, ptol, floor=0.0, exempt=None):
    """(faults, largest) of two tables: the cells outside their tolerance (at most 10 listed) and
    the largest relative difference of the rates and totals and of the pressures, with their place.
    A value is measured against the largest of the two values, its column's largest magnitude in the
    expected table and `floor`; a cell for which exempt(header, want_row, got_row, column) holds is
    not compared."""
    preamble, header, expected = read_table(expected_path)
    actual_preamble, actual_header, actual = read_table(actual_path)
    faults = []
    largest = {"rates": (0.0, ""), "pressures": (0.0, "")}
    if actual_preamble != preamble:
        return [f"{actual_path}:1: '{' '.join(actual_preamble)}', expected '{' '.join(preamble)}'"], largest
    first = len(preamble) + 1
    if actual_header != header:
        return [f"{actual_path}:{first}: the header differs from {expected_path}:{first}"], largest
    if len(actual) != len(expected):
        faults.append(f"{actual_path}: {len(actual)} report rows, {expected_path} has {len(expected)}")
    floors = [max(f, floor) for f in compare_case.column_floors(expected, len(header))]
    for i, (want, got) in enumerate(zip(expected, actual)):
        line = i + first + 1
        if len(got) != len(want):
            faults.append(f"{actual_path}:{line}: {len(got)} cells, expected {len(want)}")
            continue
        for j, (w, g) in enumerate(zip(want, got)):
            if exempt and exempt(header, want, got, j):
                continue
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
                place = f"at {want[0]} d" if header[0] == "TIME_DAYS" else f"{header[0]} {want[0]}"
                largest[kind] = (relative, f"{header[j]} {place}")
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

    def balance_fault(self):
        """Why the run's mass balance (its heat, reaction and aquifer totals among the inflows) does not
        close within BALANCE_TOLERANCE, or None."""
        m = MASS_BALANCE.search(self.text)
        if not m:
            return f"no mass balance line at {self.ranks} ranks ({self.prefix}.log)"
        words = m.group(1).split()
        errors = {name: float(value) for name, value in zip(words[::2], words[1::2])}
        bad = {name: value for name, value in errors.items() if not abs(value) <= BALANCE_TOLERANCE}
        if bad:
            return (f"the mass balance at {self.ranks} ranks does not close within {BALANCE_TOLERANCE:g}: "
                    + " ".join(f"{k} {v:.3g}" for k, v in bad.items()))
        return None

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
        why = run.failure() or run.partition_fault() or run.balance_fault()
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
        lines, expected_lines = (sorted(m.group(0) for m in WELL_EVENT.finditer(r.text)) for r in (run, one))
        if lines != expected_lines:
            missing = [x for x in expected_lines if x not in lines] + [f"(extra) {x}" for x in lines if x not in expected_lines]
            faults.append(f"{ranks} ranks printed {len(lines)} well event lines, 1 rank {len(expected_lines)}: "
                          + "; ".join(missing[:4]))
        elif lines:
            print(f"{args.case}: {ranks} ranks: the {len(lines)} well event lines of 1 rank, each once")
        faults += found

    if 2 in runs:
        again = Run(args.mpirun, zansim, 2, deck, prefix("r2-again"), ("--profile",))
        why = again.failure()
        held = WHOLE_GRID_HELD.search(again.text) if not why else None
        if why:
            faults.append("second run: " + why)
        elif open(again.summary, "rb").read() != open(runs[2].summary, "rb").read():
            faults.append(f"two runs at 2 ranks wrote different summaries: {runs[2].summary} and {again.summary}")
        else:
            print(f"{args.case}: two runs at 2 ranks wrote the same summary, byte for byte")
        if not why and (not held or held.group(1) != "0"):
            faults.append("the second 2-rank run (--profile) says "
                          + (f"rank 1 holds {held.group(1)} bytes of whole-grid arrays after the set-up"
                             if held else f"nothing of the whole-grid arrays of rank 1 ({again.prefix}.log)"))
        elif not why:
            print(f"{args.case}: rank 1 holds no whole-grid array of the case after the set-up")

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


PROGRESS = re.compile(r"\s+t =\s+([\d.]+) d\s+steps (\d+)\s")


def reports(prefix):
    """The (time, steps) of every report line of a run's log."""
    try:
        with open(prefix + ".log", encoding="utf-8", errors="replace") as f:
            return [(m.group(1), m.group(2)) for m in map(PROGRESS.match, f) if m]
    except OSError as e:
        print(f"mpi_run_check: {prefix}.log: {e.strerror}", file=sys.stderr)
        sys.exit(2)


def same_bytes(a, b):
    try:
        with open(a, "rb") as f, open(b, "rb") as g:
            return f.read() == g.read()
    except OSError as e:
        print(f"mpi_run_check: {e.filename}: {e.strerror}", file=sys.stderr)
        sys.exit(2)


def compare_summaries(args):
    faults = []
    if not args.summary_only:
        a, b = reports(args.one), reports(args.ranks)
        if not a or a != b:
            faults.append(f"report times and steps differ: {len(a)} reports on one rank, {len(b)} on several"
                          + "".join(f"\n  {x} / {y}" for x, y in zip(a, b) if x != y)[:400])
    found, largest = differences(args.one + "_summary.csv", args.ranks + "_summary.csv", args.tol, args.tol)
    print(f"summary: largest relative differences: {describe(largest)}")
    faults += found
    if args.repeat and not same_bytes(args.ranks + "_summary.csv", args.repeat + "_summary.csv"):
        faults.append("two runs at the same rank count wrote different summaries")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


NUMBER = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")


def vtk_differences(expected_path, actual_path, tol):
    """(faults, largest, where) of two legacy VTK files: the same words, each number within tol of
    the largest magnitude of its section (the numbers after one word)."""
    def words(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().split()
    want, got = words(expected_path), words(actual_path)
    if len(want) != len(got):
        return [f"{actual_path}: {len(got)} words, {expected_path} has {len(want)}"], 0.0, ""
    faults, largest, where = [], 0.0, ""
    sections, scale, name = [], 0.0, ""
    for w in want:  # the largest magnitude of each section, by position
        if NUMBER.match(w):
            scale = max(scale, abs(float(w)))
        else:
            scale = 0.0
        sections.append(scale)
    for k in range(len(want) - 1, 0, -1):  # a section's largest magnitude to every number of it
        if NUMBER.match(want[k]) and NUMBER.match(want[k - 1]):
            sections[k - 1] = sections[k]
    for k, (w, g) in enumerate(zip(want, got)):
        if not NUMBER.match(w) or not NUMBER.match(g):
            if w != g:
                faults.append(f"{actual_path}: word {k + 1} is '{g}', expected '{w}'")
            elif k > 0 and want[k - 1] == "SCALARS" or w in ("POINTS", "CELLS", "CELL_TYPES"):
                name = w
            continue
        d = abs(float(w) - float(g)) / max(sections[k], 1e-6)
        if d > largest:
            largest, where = d, f"{name}: {w} and {g}"
        if d > tol:
            faults.append(f"{actual_path}: word {k + 1} ({name}) is {g}, expected {w} (relative difference {d:.3g})")
    if len(faults) > 10:
        faults = faults[:10] + [f"... and {len(faults) - 10} more"]
    return faults, largest, where


# A cell at the bubble point: its gas saturation below this in both runs, where the phase state may
# take either code within the Newton tolerance.
APPEARING_GAS = 1e-6


def appearing_gas_state(header, want, got, j):
    """Whether column j is a cell table's phase state, at a cell whose gas saturation is below
    APPEARING_GAS in both runs."""
    if header[j] != "state" or "sg" not in header:
        return False
    k = header.index("sg")
    values = [compare_case.number(row[k]) for row in (want, got)]
    return all(v is not None and abs(v) <= APPEARING_GAS for v in values)


def compare_files(args):
    names = sorted(os.listdir(args.one))
    if names != sorted(os.listdir(args.ranks)):
        print(f"files: {' '.join(names)} alone, {' '.join(sorted(os.listdir(args.ranks)))} over ranks")
        return 1
    tables = [n for n in names if n.endswith(".csv")]
    if not tables:
        print(f"no tables in {args.one}")
        return 1
    faults = []
    for name in names:
        one, ranks = os.path.join(args.one, name), os.path.join(args.ranks, name)
        if name.endswith(".csv"):
            found, largest = differences(one, ranks, args.tol, args.tol, floor=1e-6, exempt=appearing_gas_state)
            worst = max(largest.values())
            rows = len(read_table(one)[2])
            print(f"{name}: {rows} rows, largest relative difference {worst[0]:.2e}"
                  + (f" ({worst[1]})" if worst[1] else ""))
        elif name.endswith(".vtk"):
            found, worst, where = vtk_differences(one, ranks, args.tol)
            print(f"{name}: largest relative difference {worst:.2e}" + (f" ({where})" if where else ""))
        else:
            continue
        faults += found
    for fault in faults:
        print(fault)
    return 1 if faults else 0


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
    summaries = commands.add_parser("summaries", help="a run on ranks against a one-rank run: reports and summary")
    summaries.add_argument("one", help="the one-rank run's output prefix")
    summaries.add_argument("ranks", help="the run on ranks' output prefix")
    summaries.add_argument("repeat", nargs="?", help="a second run at the same rank count")
    summaries.add_argument("--summary-only", action="store_true",
                           help="the summaries alone (a resumed run reports from its restart on)")
    summaries.add_argument("--tol", type=tolerance, default=1e-4, help="every column (default 1e-4)")
    files = commands.add_parser("files", help="the tables and cell files of two output folders")
    files.add_argument("one")
    files.add_argument("ranks")
    files.add_argument("--tol", type=tolerance, default=1e-3, help="every value (default 1e-3)")
    deck = commands.add_parser("deck", help="write a case's deck and print its path")
    deck.add_argument("case", choices=CASES)
    deck.add_argument("folder")
    args = parser.parse_args()
    if args.command == "deck":
        print(case_deck(args.case, os.path.abspath(args.folder)))
        return 0
    command = {"run": run_case, "compare": compare_tables, "summaries": compare_summaries, "files": compare_files}
    return command[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
