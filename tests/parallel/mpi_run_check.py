#!/usr/bin/env python3
"""Runs one case under mpirun at 1 to 4 ranks and checks every run against the one-rank run.

    mpi_run_check.py run ZANSIM CASE WORKDIR [--ranks 1,2,3,4] [--rtol 5e-3] [--ptol 5e-4]
                                             [--mpirun SCRIPT] [--zanview ZANVIEW]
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
below 1e-6 in either (a cell at its bubble point takes either state within the Newton tolerance), and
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
water cut of 0.3: wells on every rank shut and say so, two of them at one step on different ranks,
listed against the partition's order); thermal (SPE1
with an energy equation, heat lost to the cap and base rock and hot gas injected, 400 days: the heat
totals of every rank's own cells); meor (examples/meor, microbial recovery: the reaction totals and
the microbial velocities of the ghosts); hot_water (examples/hot_water, an oil-water flood with an
energy equation and heat loss); endpoints (SPE1 with end points, *SWINIT and *EQLTYPE per block, each
varying along another axis, and a threshold pressure between the two regions); user_input (SPE1 started from its cells' given *PRES, *SW, *SO and *RS);
bubble_point (SPE1 equilibrated with a bubble point per block, *PB along I, in place of its Rs table:
each cell's Rs from its own block's value, the oil column's from the mean over every block).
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
  "  warning: ...", and the actions' "action NAME fired at day ..."), each once, whichever rank holds
  the well, in the one-rank run's order and between the same report lines;
- each R writes the files of the one-rank run: its other tables (masses, well completions) and the
  cell tables of every report (--cells csv; not for the box) within the tolerances below; its results
  file with the same datasets and attributes (every name, type and shape), the same texts, the grid,
  static arrays, well paths and times the same exactly and every other number within the tolerances
  of its column's largest magnitude (read with h5dump); and the ECLIPSE files `zanview convert` makes
  of it (EGRID, INIT, SMSPEC, UNSMRY, UNRST) with the same records (keyword, type, count) in the same
  order, the same texts and integers, the grid and initial files the same exactly and every other
  number within the tolerances;
- a second run at 2 ranks (with --profile) writes a summary byte for byte the same as the first, and
  says that the ranks but 0 hold no whole-grid array of the case once they have their parts (ACTNUM
  and DK for the aquifers and *PB included), nor after the set-up;
- the 4-rank run writes restart files (--write-restart N --keep-restarts, N the middle report), and so
  does the run without mpirun: each of the 4-rank files holds the one-rank file's records in the same
  order, of the same types and lengths, the texts, integers and bytes the same (but the output prefix
  and the iteration counts; a cell's phase state where its gas saturation is below 1e-6 in either),
  every double within the rate tolerance of its record's largest magnitude (of its place in an element
  of a record of fixed-size elements); a run resumed from report N's file at --resume-ranks ranks (2 by
  default) says where it resumed and ends with the 4-rank run's summary within the tolerance (the
  heat-loss cases thermal and hot_water, whose restart files are refused on ranks, write none).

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
import struct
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
    # The wells listed against the partition's order (P1's corner on rank 0), so that the lines of
    # wells shut at one step on different ranks come in the list's order only when rank 0 sorts them.
    order = ("P3", "P2", "P4", "P1", "I1")
    rows = {line.split()[0]: line for line in d.get("SCHEDULE", "WELSPECS").splitlines() if line.split()[:1] != ["/"]
            and line.strip()}
    d.set("SCHEDULE", "WELSPECS", "".join(rows[w] + "\n" for w in order) + "/")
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


def bubble_point_deck(folder):
    """SPE1 equilibrated with a bubble point per block (*PB along I, 3000 to 4000 psia) in place of its
    Rs table: undersaturated oil of another Rs in every column."""
    return spe1_variant(folder, "bubble_point", (
        ("*RSVD\n  8300 1270\n  8450 1270\n",
         "=*PB *IVAR 3000 3100 3200 3300 3400 3600 3700 3800 3900 4000\n"),))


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
    if name == "bubble_point":
        return bubble_point_deck(os.path.join(work, "deck"))
    if name in ("meor", "hot_water"):
        return os.path.join(ROOT, "examples", name, name + ".dat")
    if name == "box":
        folder = os.path.join(work, "deck")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make-box.py"), folder, "--cells", BOX_CELLS,
                        "--days", str(BOX_DAYS)], check=True, stdout=subprocess.DEVNULL)
        return os.path.join(folder, "box.dat")
    raise ValueError(name)


HEAT_LOSS_CASES = ("thermal", "hot_water")
CASES = ("spe1", "spe9", "msw", "box", "aquifer", "groups", "udq_action", "wecon", "thermal", "meor", "hot_water",
         "endpoints", "user_input", "bubble_point")

# The --profile line of a run on ranks: the bytes of whole-grid arrays of the case the ranks but 0 hold.
WHOLE_GRID_HELD = re.compile(r"^whole-grid arrays on the ranks but 0 after the set-up: (\d+) bytes at most$", re.M)
# The same once the ranks have their parts, before their set-up.
WHOLE_GRID_PARTED = re.compile(r"^whole-grid arrays on the ranks but 0 after the partition: (\d+) bytes at most$",
                               re.M)

# The run's closing mass balance: every quantity's error relative to its scale.
MASS_BALANCE = re.compile(r"^mass balance \(end - start - net inflow\) / scale:(.*)$", re.M)
BALANCE_TOLERANCE = 1e-4

# The lines about the wells' events: every one a run on ranks prints once, in the one-rank run's order.
WELL_EVENT = re.compile(r"^(  (monitor|retest|warning): |action \S+ fired at day ).*$")


def event_lines(text):
    """The well event lines of a run's log in their order, each with the number of report lines
    before it (the report it falls in)."""
    found, reports = [], 0
    for line in text.splitlines():
        if PROGRESS.match(line):
            reports += 1
        elif WELL_EVENT.match(line):
            found.append((reports, line))
    return found


def event_fault(expected, actual, ranks):
    """What differs between the event lines of the one-rank run and of a run at `ranks` ranks, or None."""
    if actual == expected:
        return None
    if sorted(actual) == sorted(expected):
        at = next(i for i, (a, b) in enumerate(zip(actual, expected)) if a != b)
        return (f"{ranks} ranks printed the well event lines of 1 rank in another order: line {at + 1} is "
                f"'{actual[at][1].strip()}', 1 rank's '{expected[at][1].strip()}'")
    missing = [f"{x[1].strip()} (after report {x[0]})" for x in expected if x not in actual]
    extra = [f"(extra) {x[1].strip()} (after report {x[0]})" for x in actual if x not in expected]
    return (f"{ranks} ranks printed {len(actual)} well event lines, 1 rank {len(expected)}: "
            + "; ".join((missing + extra)[:4]))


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

    # The cell tables of every report (but of the box's 1e5 cells) beside the other files.
    cells = () if args.case == "box" else ("--cells", "csv")
    one = Run(args.mpirun, zansim, 1, deck, prefix("r1"), cells)
    if one.failure():
        print(f"FAIL {args.case}: {one.failure()}")
        return 1
    _, rows = compare_case.read_table(one.summary)
    reports = len(rows) - 1  # the first row is the start
    restart_report = max(1, reports // 2)
    # Restart files of a case with heat loss are refused on ranks: those run at 4 ranks without them.
    restarts = () if args.case in HEAT_LOSS_CASES else ("--write-restart", str(restart_report), "--keep-restarts")
    # The run without mpirun writes the restart files the 4-rank run writes, for comparison.
    alone = Run(None, zansim, 1, deck, prefix("alone"), restarts if 4 in args.ranks else ())
    if not restarts:
        print(f"{args.case}: restart files of a case with heat loss are refused on ranks: none written")
    if alone.failure():
        faults.append(alone.failure())
    elif open(alone.summary, "rb").read() != open(one.summary, "rb").read():
        faults.append(f"the run at one rank under mpirun wrote another summary than the run without mpirun: "
                      f"{one.summary} and {alone.summary}")
    else:
        print(f"{args.case}: 1 rank under mpirun and without it wrote the same summary, byte for byte")
    base = one.steps()
    print(f"{args.case}: 1 rank: {base[0]} steps, {base[1]} Newton, {base[2]} linear its; "
          f"{reports} reports")

    runs = {}
    for ranks in args.ranks:
        if ranks == 1:
            continue
        extra = cells + (restarts if ranks == 4 else ())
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
        expected_events = event_lines(one.text)
        why = event_fault(expected_events, event_lines(run.text), ranks)
        if why:
            faults.append(why)
        elif expected_events:
            print(f"{args.case}: {ranks} ranks: the {len(expected_events)} well event lines of 1 rank, each once, "
                  f"in its order and reports")
        faults += found
        faults += output_differences(one, run, args)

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
        parted = WHOLE_GRID_PARTED.search(again.text) if not why else None
        for found, when in ((parted, "after the partition"), (held, "after the set-up")):
            if why:
                break
            if not found or found.group(1) != "0":
                faults.append("the second 2-rank run (--profile) says "
                              + (f"rank 1 holds {found.group(1)} bytes of whole-grid arrays {when}" if found
                                 else f"nothing of the whole-grid arrays of rank 1 {when} ({again.prefix}.log)"))
            else:
                print(f"{args.case}: rank 1 holds no whole-grid array of the case {when}")

    if 4 in runs and restarts:
        restart_file = f"{runs[4].prefix}_{restart_report:04d}.rst"
        if not os.path.isfile(restart_file):
            faults.append(f"the 4-rank run wrote no restart file {restart_file}")
        else:
            for n in range(restart_report, reports + 1, restart_report):
                own = f"{alone.prefix}_{n:04d}.rst"
                if not os.path.isfile(own):
                    faults.append(f"the run without mpirun wrote no restart file {own}")
                    continue
                found, largest = restart_differences(own, f"{runs[4].prefix}_{n:04d}.rst", args.rtol)
                print(f"{args.case}: the 4-rank restart file of report {n} beside 1 rank's: largest difference "
                      f"{largest[0]:.2g}" + (f" ({largest[1]})" if largest[1] else ""))
                faults += found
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


# The results file's parts written from the whole grid's input, and its times: the same at any rank
# count, exactly.
EXACT_RESULTS = ("/grid/", "/static/", "/wells/", "/steps/time", "/summary/time", "@time", "@end")
RESULT_PRESSURES = {"PRESSURE", "PCOW", "PCOG", "PBUB", "PDEW", "PSAT"}
VALUE_FLOOR = 1e-6


def results_items(path):
    """{name: (type, shape, values)} of every dataset and attribute (name@attribute) of an HDF5 file,
    read from one `h5dump -w 0`: texts as strings, numbers as floats."""
    out = subprocess.run(["h5dump", "-w", "0", path], capture_output=True, text=True, errors="replace")
    if out.returncode != 0:
        raise RuntimeError(f"h5dump {path}: {out.stderr.strip()[:200]}")
    lines = out.stdout.splitlines()
    items, stack, current, k = {}, [], None, 1
    while k < len(lines):
        line = lines[k]
        text = line.strip()
        k += 1
        m = re.match(r'^(GROUP|DATASET|ATTRIBUTE) "(.*)" \{$', text)
        if m:
            parent = stack[-1] if stack else ""
            name = (parent + "@" + m[2]) if m[1] == "ATTRIBUTE" else (parent.rstrip("/") + "/" + m[2]) if m[2] != "/" else ""
            stack.append(name)
            current = [None, "", []] if m[1] != "GROUP" else None
            if current is not None:
                items[name] = current
            continue
        if text == "}":
            if stack:
                stack.pop()
            continue
        if current is None:
            continue
        if text.startswith("DATATYPE"):
            current[0] = text.split()[1]
            if text.endswith("{"):  # a string type's description, to its closing brace
                while k < len(lines) and lines[k].strip() != "}":
                    k += 1
                k += 1
        elif text.startswith("DATASPACE"):
            current[1] = text.split(None, 1)[1]
        elif text == "DATA {":
            indent = line[:len(line) - len(line.lstrip())]
            body = []
            while k < len(lines) and lines[k] != indent + "}":
                body.append(lines[k])
                k += 1
            k += 1
            raw = "\n".join(body)
            if current[0] == "H5T_STRING":
                current[2] = re.findall(r'"((?:[^"\\]|\\.)*)"', raw, re.S)
            else:
                raw = re.sub(r"\(\d+(?:,\d+)*\):", "", raw)
                current[2] = [float(v) for v in raw.replace("\n", " ").split(",") if v.strip()]
    return {name: tuple(item) for name, item in items.items()}


def columns_of(shape):
    """The length of a two-dimensional dataset's rows, 1 for any other."""
    m = re.match(r"SIMPLE \{ \( (\d+), (\d+) \)", shape)
    return int(m[2]) if m else 1


def largest_magnitude(arrays):
    """The largest finite magnitude over the arrays, at least VALUE_FLOOR."""
    return max([VALUE_FLOOR] + [abs(v) for values in arrays for v in values if v == v])


def value_faults(name, want, got, width, tol_of, exact, where, scale=None):
    """The values of one array outside their tolerance, and its largest relative difference: each
    measured against `scale`, or else the largest magnitude of its column (of `width` columns), and
    VALUE_FLOOR, with tol_of(column) (0 when `exact`)."""
    scales = [VALUE_FLOOR] * width
    for i, v in enumerate(want):
        if v == v:
            scales[i % width] = max(scales[i % width], abs(v))
    if scale is not None:
        scales = [max(scale, VALUE_FLOOR)] * width
    faults, largest = [], (0.0, "")
    for i, (x, y) in enumerate(zip(want, got)):
        if x != x or y != y:
            if (x != x) != (y != y):
                faults.append(f"{where}: {name}[{i}] is {y}, expected {x}")
            continue
        if exact:
            if x != y:
                faults.append(f"{where}: {name}[{i}] is {y!r}, expected {x!r} (written from the input: the same)")
            continue
        d = abs(x - y) / scales[i % width]
        if d > largest[0]:
            largest = (d, f"{name}[{i}]: {x:g} and {y:g}")
        if d > tol_of(i % width):
            faults.append(f"{where}: {name}[{i}] is {y:g}, expected {x:g} (relative difference {d:.3g})")
    return faults, largest


def results_differences(one_path, ranks_path, rtol, ptol):
    """(faults, largest) of two results files: the same datasets and attributes, each of the same type
    and shape, the same texts, the grid, static arrays, wells and times the same exactly, every other
    number within rtol (ptol for pressures; a summary column by its name) of its column's largest
    magnitude."""
    a, b = results_items(one_path), results_items(ranks_path)
    if set(a) != set(b):
        return [f"{ranks_path}: items only at 1 rank: {sorted(set(a) - set(b))[:5]}, only here: "
                f"{sorted(set(b) - set(a))[:5]}"], (0.0, "")
    names = a.get("/summary@names", (None, "", [""]))[2]
    summary_columns = names[0].split("\n") if names else []
    faults, largest = [], (0.0, "")
    # A cell array of the steps is measured against its largest magnitude over every step, as a
    # summary column is over the run.
    step_scales = {}
    for name, (kind, _, values) in a.items():
        m = re.match(r"^/steps/\d+/([^/@]+)$", name)
        if m and kind != "H5T_STRING":
            step_scales[m[1]] = max(step_scales.get(m[1], VALUE_FLOOR), largest_magnitude([values]))
    for name in sorted(a):
        (ta, sa, va), (tb, sb, vb) = a[name], b[name]
        if (ta, sa) != (tb, sb) or len(va) != len(vb):
            faults.append(f"{ranks_path}: {name} is {tb} {sb} ({len(vb)} values), expected {ta} {sa} ({len(va)})")
            continue
        if ta == "H5T_STRING":
            if va != vb:
                faults.append(f"{ranks_path}: {name} reads {str(vb)[:80]}, expected {str(va)[:80]}")
            continue
        exact = any(part in name for part in EXACT_RESULTS)
        width = columns_of(sa)
        leaf = name.rsplit("/", 1)[-1]
        if name == "/summary/data" and len(summary_columns) == width:
            def tol_of(j):
                return ptol if is_pressure(summary_columns[j].strip()) else rtol
        else:
            def tol_of(j, pressure=leaf in RESULT_PRESSURES):
                return ptol if pressure else rtol
        step = re.match(r"^/steps/\d+/([^/@]+)$", name)
        found, worst = value_faults(name, va, vb, width, tol_of, exact, ranks_path,
                                    step_scales.get(step[1]) if step else None)
        faults += found
        largest = max(largest, worst)
    if len(faults) > 10:
        faults = faults[:10] + [f"... and {len(faults) - 10} more"]
    return faults, largest


ECL_SIZES = {"INTE": 4, "REAL": 4, "DOUB": 8, "LOGI": 4, "CHAR": 8, "MESS": 0}
ECL_FORMATS = {"INTE": "i", "REAL": "f", "DOUB": "d", "LOGI": "i"}


def ecl_records(path):
    """The (keyword, type, values) records of a binary ECLIPSE file (big-endian Fortran records)."""
    with open(path, "rb") as f:
        data = f.read()
    records, at = [], 0
    while at < len(data):
        if at + 24 > len(data):
            raise ValueError(f"{path}: a record header cut at byte {at}")
        keyword, count, kind = struct.unpack(">8si4s", data[at + 4:at + 20])
        keyword, kind = keyword.decode("ascii", "replace").strip(), kind.decode("ascii", "replace")
        at += 24
        size = int(kind[1:]) if kind.startswith("C0") else ECL_SIZES.get(kind)
        if size is None or count < 0:
            raise ValueError(f"{path}: record {keyword} of type '{kind}' and count {count}")
        body = bytearray()
        while len(body) < count * size:
            (length,) = struct.unpack(">i", data[at:at + 4])
            if length <= 0 or at + 8 + length > len(data):
                raise ValueError(f"{path}: record {keyword} cut at byte {at}")
            body += data[at + 4:at + 4 + length]
            at += 8 + length
        if kind in ECL_FORMATS:
            values = list(struct.unpack(f">{count}{ECL_FORMATS[kind]}", bytes(body)))
        elif size:
            values = [bytes(body[i:i + size]).decode("ascii", "replace").strip() for i in range(0, len(body), size)]
        else:
            values = []
        records.append((keyword, kind, values))
    return records


# Arrays of several quantities side by side: each position measured against its own largest magnitude
# over the run (the summary vectors, the wells' and groups' values, the time header).
ECL_BY_POSITION = {"PARAMS", "XWEL", "XGRP", "DOUBHEAD"}
ECL_PRESSURES = {"PRESSURE"}


def ecl_differences(one_base, ranks_base, rtol, ptol):
    """(faults, largest) of the ECLIPSE files two runs' results files convert to: every file with the
    same records (keyword, type, count) in the same order, the texts and integers the same, the grid
    and initial files the same exactly, every other number within rtol (ptol for pressures) of its
    keyword's largest magnitude (at each position of the arrays of ECL_BY_POSITION)."""
    faults, largest = [], (0.0, "")
    keywords = []
    for ext in ("EGRID", "INIT", "SMSPEC", "UNSMRY", "UNRST"):
        one, ranks = ecl_records(f"{one_base}.{ext}"), ecl_records(f"{ranks_base}.{ext}")
        where = f"{ranks_base}.{ext}"
        heads = [(k, t, len(v)) for k, t, v in one]
        if heads != [(k, t, len(v)) for k, t, v in ranks]:
            got = [(k, t, len(v)) for k, t, v in ranks]
            at = next((i for i, (x, y) in enumerate(zip(heads, got)) if x != y), min(len(heads), len(got)))
            faults.append(f"{where}: {len(got)} records, 1 rank's {len(heads)}; record {at + 1} is "
                          f"{got[at] if at < len(got) else 'missing'}, expected {heads[at] if at < len(heads) else 'none'}")
            continue
        if ext == "SMSPEC":
            keywords = next((v for k, _, v in one if k == "KEYWORDS"), [])
        # Numbers by keyword: a keyword's records together, for the scale of each position.
        by_keyword = {}
        for (k, t, va), (_, _, vb) in zip(one, ranks):
            if t not in ("REAL", "DOUB"):
                if va != vb:
                    i = next(i for i, (x, y) in enumerate(zip(va, vb)) if x != y)
                    faults.append(f"{where}: {k}[{i}] is {vb[i]!r}, expected {va[i]!r}")
                continue
            want, got = by_keyword.setdefault(k, ([], [], len(va)))[:2]
            want.append(va)
            got.append(vb)
        for k, (want, got, width) in by_keyword.items():
            exact = ext in ("EGRID", "INIT")
            if k == "PARAMS" and len(keywords) == width:
                def tol_of(j):
                    return ptol if is_pressure(keywords[j]) else rtol
            else:
                def tol_of(j, pressure=k in ECL_PRESSURES):
                    return ptol if pressure else rtol
            span = width
            flat_want = [x for v in want for x in v]
            flat_got = [x for v in got for x in v]
            if k not in ECL_BY_POSITION:
                # Each record (report) on the keyword's largest magnitude over the run, as the results
                # file's steps are.
                scale = largest_magnitude(want)
                for r, (va, vb) in enumerate(zip(want, got)):
                    found, worst = value_faults(f"{k}#{r + 1}", va, vb, 1, tol_of, exact, where, scale)
                    faults += found
                    largest = max(largest, worst)
                continue
            found, worst = value_faults(k, flat_want, flat_got, max(span, 1), tol_of, exact, where)
            faults += found
            largest = max(largest, worst)
    if len(faults) > 10:
        faults = faults[:10] + [f"... and {len(faults) - 10} more"]
    return faults, largest


# Restart records that differ between rank counts by design: the output prefix and the run's Newton
# and linear iteration counts; and the one-process linear solver's state and kept set-up ("lin."),
# which a run over ranks, on the ranks' own solver, writes without a set-up.
RESTART_OWN = {"sim.out", "sim.counters"}
RESTART_OWN_PREFIX = "lin."
RESTART_TEXT = 4
RESTART_ELEMENTS = 5


def restart_records(path):
    """{name: (type, payload)} of a restart file ("ZANRST", version, records of a name, a type code and
    a payload, "END!")."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:6] != b"ZANRST":
        raise ValueError(f"{path}: not a restart file")
    records, at = {}, 12
    while data[at:at + 4] != b"END!":
        if at + 4 > len(data):
            raise ValueError(f"{path}: no END! trailer")
        (length,) = struct.unpack("<I", data[at:at + 4])
        name = data[at + 4:at + 4 + length].decode("utf-8", "replace")
        at += 4 + length
        kind = data[at]
        (size,) = struct.unpack("<Q", data[at + 1:at + 9])
        records[name] = (kind, data[at + 9:at + 9 + size])
        at += 9 + size
    return records


def restart_differences(one_path, ranks_path, rtol):
    """(faults, largest) of the restart files written at one report by 1 rank and by several: the same
    records of the same types and lengths, the texts, integers and bytes the same (but RESTART_OWN),
    the doubles within rtol of each record's largest magnitude."""
    a, b = ({k: v for k, v in restart_records(p).items() if not k.startswith(RESTART_OWN_PREFIX)}
            for p in (one_path, ranks_path))
    if list(a) != list(b):
        return [f"{ranks_path}: records only at 1 rank: {sorted(set(a) - set(b))[:5]}, only here: "
                f"{sorted(set(b) - set(a))[:5]}"], (0.0, "")
    faults, largest = [], (0.0, "")
    for name, (kind, payload) in a.items():
        other_kind, other = b[name]
        if name in RESTART_OWN:
            continue
        if kind != other_kind or len(payload) != len(other):
            faults.append(f"{ranks_path}: record {name} of type {other_kind} and {len(other)} bytes, expected "
                          f"{kind} and {len(payload)}")
        elif name == "model.state" and payload != other:
            # A cell at its bubble point takes either phase state within the Newton tolerance: its
            # last primary variable is then the gas saturation, below APPEARING_GAS, in one of them.
            width = struct.unpack("<q", a["model.N"][1])[0] if "model.N" in a else 0
            xa, xb = (struct.unpack(f"<{len(r['model.x'][1]) // 8}d", r["model.x"][1]) for r in (a, b))
            for c, (u, v) in enumerate(zip(payload, other)):
                last = width * c + width - 1
                if u != v and not (width > 0 and last < len(xa) and min(abs(xa[last]), abs(xb[last])) <= APPEARING_GAS):
                    faults.append(f"{ranks_path}: record model.state: cell {c} is in state {v}, expected {u}")
        elif kind == RESTART_ELEMENTS and payload != other and len(payload) >= 8 and payload[:8] == other[:8]:
            # Records of fixed-size elements: their 8-byte words side by side, a word that reads as a
            # double of normal exponent within rtol of its place's largest magnitude, any other the same.
            size = struct.unpack("<Q", payload[:8])[0]
            count = (len(payload) - 8) // 8
            if size % 8 or size == 0:
                faults.append(f"{ranks_path}: record {name} differs")
                continue
            wa, wb = (struct.unpack(f"<{count}d", p[8:8 + 8 * count]) for p in (payload, other))
            ia, ib = (struct.unpack(f"<{count}Q", p[8:8 + 8 * count]) for p in (payload, other))
            normal = [all(0 < (w >> 52) & 0x7FF < 0x7FF for w in (x, y)) for x, y in zip(ia, ib)]
            width = size // 8
            for i, (x, y) in enumerate(zip(ia, ib)):
                if x != y and not normal[i]:
                    faults.append(f"{ranks_path}: record {name} word {i} is {y:#x}, expected {x:#x}")
            found, worst = value_faults(name, [v if n else 0.0 for v, n in zip(wa, normal)],
                                        [v if n else 0.0 for v, n in zip(wb, normal)], width, lambda j: rtol,
                                        False, ranks_path)
            faults += found
            largest = max(largest, worst)
        elif kind == 1:
            count = len(payload) // 8
            found, worst = value_faults(name, struct.unpack(f"<{count}d", payload),
                                        struct.unpack(f"<{count}d", other), 1, lambda j: rtol, False, ranks_path)
            faults += found
            largest = max(largest, worst)
        elif payload != other:
            faults.append(f"{ranks_path}: record {name} differs" + (
                f": '{other.decode('utf-8', 'replace')[:60]}', expected '{payload.decode('utf-8', 'replace')[:60]}'"
                if kind == RESTART_TEXT else ""))
    if len(faults) > 10:
        faults = faults[:10] + [f"... and {len(faults) - 10} more"]
    return faults, largest


# The masses table's components are measured against at least this part of the largest mass in it:
# a trace far below the others is noise of the linear solves (examples/meor's biofilm, which nothing
# attaches, reaches 1e-8 kg at one rank beside 1e4 kg of salt and stays 0 on ranks).
MASS_FLOOR = 1e-6


def output_differences(one, run, args):
    """The faults of a run on ranks' output files beside the one-rank run's (the summary apart): the
    same files, every other table within the tolerances, the results file's datasets and attributes
    and the ECLIPSE files zanview converts it to."""
    faults = []
    folder_one, folder_run = os.path.dirname(one.prefix), os.path.dirname(run.prefix)
    names = sorted(n for n in os.listdir(folder_one) if not n.endswith(".log"))
    got = sorted(n for n in os.listdir(folder_run) if not n.endswith(".log") and not n.endswith(".rst"))
    if names != got:
        return [f"{folder_run} holds {' '.join(got)}, 1 rank's folder {' '.join(names)}"]
    report, cell_tables, cells_worst = [], 0, (0.0, "")
    for name in names:
        if name.endswith(".csv") and not name.endswith("_summary.csv"):
            floor = VALUE_FLOOR
            if name.endswith("_masses.csv"):
                floor = max(floor, MASS_FLOOR * largest_magnitude(
                    [[abs(compare_case.number(v) or 0.0) for v in row[1:]] for row in read_table(os.path.join(folder_one, name))[2]]))
            found, largest = differences(os.path.join(folder_one, name), os.path.join(folder_run, name),
                                         args.rtol, args.ptol, floor=floor, exempt=appearing_gas_state)
            faults += found
            worst = max(largest.values())
            if "_cells_" in name:
                cell_tables += 1
                cells_worst = max(cells_worst, (worst[0], f"{name}: {worst[1]}"))
            else:
                report.append(f"{name} {worst[0]:.2g}")
    if cell_tables:
        report.append(f"{cell_tables} cell tables {cells_worst[0]:.2g} ({cells_worst[1]})")
    results = one.prefix + ".sres.h5"
    if os.path.isfile(results):
        found, largest = results_differences(results, run.prefix + ".sres.h5", args.rtol, args.ptol)
        faults += found
        report.append(f"results file {largest[0]:.2g}" + (f" ({largest[1]})" if largest[1] else ""))
        bases = []
        for r in (one, run):
            base = os.path.join(os.path.dirname(r.prefix) + "_ecl", os.path.basename(r.prefix).upper())
            if not os.path.isdir(os.path.dirname(base)):
                os.makedirs(os.path.dirname(base))
                status = subprocess.run([args.zanview, "convert", r.prefix + ".sres.h5", base],
                                        capture_output=True, text=True)
                if status.returncode != 0:
                    return faults + [f"zanview convert {r.prefix}.sres.h5 failed: {status.stderr.strip()[:200]}"]
            bases.append(base)
        found, largest = ecl_differences(bases[0], bases[1], args.rtol, args.ptol)
        faults += found
        report.append(f"ECLIPSE files {largest[0]:.2g}" + (f" ({largest[1]})" if largest[1] else ""))
    print(f"{args.case}: {run.ranks} ranks: output files beside 1 rank's, largest differences: " + ", ".join(report))
    return faults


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


# A cell at the bubble point: its gas saturation below this in either run, where the phase state may
# take either code within the Newton tolerance (the gas saturations themselves are compared apart).
APPEARING_GAS = 1e-6


def appearing_gas_state(header, want, got, j):
    """Whether column j is a cell table's phase state, at a cell whose gas saturation is below
    APPEARING_GAS in either run."""
    if header[j] != "state" or "sg" not in header:
        return False
    k = header.index("sg")
    values = [compare_case.number(row[k]) for row in (want, got)]
    return any(v is not None and abs(v) <= APPEARING_GAS for v in values)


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
    run.add_argument("--zanview", help="the zanview that converts the results files (default: beside zansim)")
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
    if args.command == "run" and not args.zanview:
        args.zanview = os.path.join(os.path.dirname(os.path.abspath(args.zansim)), "zanview")
    command = {"run": run_case, "compare": compare_tables, "summaries": compare_summaries, "files": compare_files}
    return command[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
