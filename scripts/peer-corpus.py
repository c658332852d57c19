#!/usr/bin/env python3
"""The peer corpus: small ECLIPSE decks, one per feature of the ECLIPSE road, each run in zansim and
in OPM Flow at equal step limits and compared.

  peer-corpus.py list                          the deck names, one a line
  peer-corpus.py write NAME FOLDER             writes NAME.DATA into FOLDER
  peer-corpus.py run NAME ZANSIM WORK          runs one deck in both programs: its table, exit 0/1/77
  peer-corpus.py table ZANSIM WORK [NAME ...]  the corpus table (Markdown) of the named or all decks
  peer-corpus.py coverage ROOT [ZANIMPORT]     fails when a keyword the translator reports
                                               "translated", or a GRID / EDIT keyword the geology
                                               import applies, has no deck in the corpus, or an
                                               item of one that changes the answer (the ITEMS table
                                               of peer_corpus_keywords.py) has no deck that sets it

Each deck varies one thing from a base deck (oil-water dead oil, three-phase live oil, gas-water
CO2 storage or compositional); its SCHEDULE is a first report step of 0.01 day (the initial state:
Flow writes no summary at time 0) and then report steps of a fixed length, and Flow runs with
--solver-max-time-step-in-days of that length, so that both programs take at most the same steps.
Equal limits are not equal steps: Flow's step controller ramps up through the first report step and
zansim's through its first weeks. Where a front (water under an adverse mobility ratio, coning
water or gas at a producer next to a contact) reaches a producer early, or group producers reach
their BHP limit inside a step, the breakthrough or the switch at 5-day steps lies further from
either program's converged one than the limits, and the two programs'
different steps decide the figures: such decks (fine_steps below) run at 1-day report steps over the
same length, at which both programs are converged to within the limits. A deck goes there only with
the figures at 5, 1 and 0.5-day limits showing both programs converging to one answer; the limits
themselves never change.

Figures per deck, relative to Flow:
  - in place: oil, water and gas in place at 0.01 day (zansim's "initial ... in place" line; Flow's
    FOIP, FWIP, FGIP), and the initial FPR;
  - cumulatives: field and well oil, water and gas production and injection totals, at every report
    step from the one where Flow's total first exceeds 5 % of its final value; a total below 1e-3 of
    the largest final total of its kind (liquid or gas) in both programs is not compared;
  - rates and BHP: field and well rates and well bottom-hole pressures at every report step away
    from breakthrough; a rate is divided by the larger of Flow's rate and 2 % of Flow's largest rate
    of that vector in the run.
"Away from breakthrough": for each producer, the report steps from one before to three after the
first step at which its water cut exceeds 0.02 or its gas-oil ratio exceeds 1.2 times its first
value (in either program) are left out, and so is any step at which its water cut changes by more
than 0.1 or its gas-oil ratio by more than 30 % since the step before (in either program). At such
steps that producer's rates and BHP are not compared, nor the field's production rates.
Limits: in place 0.5 %, cumulatives 2 %, rates and BHP 5 %. A deck outside them, or one that either
program fails to run, fails unless tests/peer/known-faults.txt lists it (with the reason); a listed
deck that is within them fails too, so that the list is kept true. Decks that Flow 2022.10 cannot
run (NO_PEER below) run in zansim only and must run to the end.

Exit codes: 0 within limits (or a listed fault that shows), 1 outside, 2 bad use, 77 when OPM Flow
or opm.io is missing (unless CI is set: then 1, so that CI never skips the corpus).
"""
import math
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from peer_run import run_status  # noqa: E402
from summary_compare import read_zansim, relative  # noqa: E402

SKIP = 77
LIMITS = {"inplace": 0.005, "cum": 0.02, "rate": 0.05}
KNOWN_FAULTS = os.path.join(ROOT, "tests", "peer", "known-faults.txt")
FIRST_STEP = 0.01

# --------------------------------------------------------------------------------------------------
# Decks: a deck is a list of sections, each a list of (keyword, data text) in order.
SECTION_ORDER = ["RUNSPEC", "GRID", "EDIT", "PROPS", "REGIONS", "SOLUTION", "SUMMARY", "SCHEDULE"]


class Deck:
    def __init__(self, title, steps, step):
        self.sections = {s: [] for s in SECTION_ORDER}
        self.title = title
        self.steps, self.step = steps, step  # report steps after the first one, and their length

    def set(self, section, keyword, data=""):
        """Replaces the keyword's data (all its occurrences) or appends it to the section."""
        rows = self.sections[section]
        for n, (k, _) in enumerate(rows):
            if k == keyword:
                rows[n] = (keyword, data)
                self.sections[section] = [r for m, r in enumerate(rows) if m <= n or r[0] != keyword]
                return self
        rows.append((keyword, data))
        return self

    def add(self, section, keyword, data=""):
        self.sections[section].append((keyword, data))
        return self

    def insert_after(self, section, after, keyword, data=""):
        rows = self.sections[section]
        at = max(n for n, (k, _) in enumerate(rows) if k == after)
        rows.insert(at + 1, (keyword, data))
        return self

    def drop(self, section, keyword):
        self.sections[section] = [r for r in self.sections[section] if r[0] != keyword]
        return self

    def get(self, section, keyword):
        for k, d in self.sections[section]:
            if k == keyword:
                return d
        raise KeyError(keyword)

    def schedule_steps(self):
        """The report steps at the end of the schedule: the initial one, then the fixed ones."""
        return "TSTEP\n %g %d*%g /\n" % (FIRST_STEP, self.steps, self.step)

    def text(self):
        out = ["-- Peer corpus deck (scripts/peer-corpus.py): %s\n" % self.title]
        for s in SECTION_ORDER:
            rows = self.sections[s]
            if not rows and s not in ("RUNSPEC", "GRID", "PROPS", "SOLUTION", "SUMMARY", "SCHEDULE"):
                continue
            out.append(s + "\n")
            for k, d in rows:
                out.append(k + "\n" + (d.rstrip("\n") + "\n" if d.strip() else ""))
            if s == "SOLUTION":
                out.append("RPTRST\n 'BASIC=0' /\n")  # no restart files: only the summary is compared
            if s == "SCHEDULE" and not any(k == "TSTEP*" for k, _ in rows):
                out.append(self.schedule_steps())
        out.append("END\n")
        return "".join(out).replace("TSTEP*\n", "")


def fine_steps(d, step=1.0):
    """The deck at report steps of `step` days over the same length (see the module's text: decks
    whose breakthrough is not converged at 5-day steps)."""
    end = d.steps * d.step
    d.steps, d.step = int(round(end / step)), step
    return d


def repeat(n, v):
    return "%d*%g" % (n, v)


def ow_base(title="oil-water dead oil, 10 x 10 x 3"):
    """FIELD oil-water dead oil: a producer on an oil-rate target in one corner, a water injector
    on a rate target in the other, 450 days in 15-day steps."""
    d = Deck(title, 90, 5)
    d.set("RUNSPEC", "TITLE", title)
    d.set("RUNSPEC", "DIMENS", " 10 10 3 /")
    d.set("RUNSPEC", "OIL")
    d.set("RUNSPEC", "WATER")
    d.set("RUNSPEC", "FIELD")
    d.set("RUNSPEC", "TABDIMS", " 1 1 /")
    d.set("RUNSPEC", "WELLDIMS", " 6 20 3 6 /")
    d.set("RUNSPEC", "START", " 1 'JAN' 2020 /")
    d.set("GRID", "DX", " 300*100 /")
    d.set("GRID", "DY", " 300*100 /")
    d.set("GRID", "DZ", " 100*20 100*30 100*25 /")
    d.set("GRID", "TOPS", " 100*8000 /")
    d.set("GRID", "PORO", " 100*0.2 100*0.25 100*0.18 /")
    d.set("GRID", "PERMX", " 100*100 100*200 100*50 /")
    d.set("GRID", "PERMY", " 100*100 100*200 100*50 /")
    d.set("GRID", "PERMZ", " 100*10 100*20 100*5 /")
    d.set("PROPS", "PVDO", " 1000 1.20 1.2\n 3000 1.18 1.3\n 5000 1.16 1.4 /")
    d.set("PROPS", "PVTW", " 4000 1.01 3E-6 0.5 0 /")
    d.set("PROPS", "DENSITY", " 50 63 0.06 /")
    d.set("PROPS", "ROCK", " 4000 4E-6 /")
    d.set("PROPS", "SWOF", SWOF)
    d.set("SOLUTION", "EQUIL", " 8000 4000 9000 0 7000 0 1* 1* 0 /")
    d.set("SUMMARY", "ALL")
    d.add("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n I1 G1 1 1 1* WATER /\n/")
    d.add("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.add("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 2000 4* 1000 /\n/")
    d.add("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2500 1* 6000 /\n/")
    return d


SWOF = """ 0.2 0.0 1.0 0
 0.4 0.1 0.5 0
 0.6 0.3 0.15 0
 0.8 0.6 0.0 0
 1.0 1.0 0.0 0 /"""

SWOF_PC = """ 0.2 0.0 1.0 8
 0.4 0.1 0.5 3
 0.6 0.3 0.15 1
 0.8 0.6 0.0 0.3
 1.0 1.0 0.0 0 /"""

PVTO = """ 0.001 14.7 1.062 1.04 /
 0.0905 264.7 1.15 0.975 /
 0.18 514.7 1.207 0.91 /
 0.371 1014.7 1.295 0.83 /
 0.636 2014.7 1.435 0.695 /
 0.775 2514.7 1.5 0.641 /
 0.93 3014.7 1.565 0.594 /
 1.270 4014.7 1.695 0.51
       9014.7 1.579 0.74 /
 1.618 5014.7 1.827 0.449
       9014.7 1.726 0.605 /
/"""

PVDG = """ 14.7 166.666 0.008
 264.7 12.093 0.0096
 514.7 6.274 0.0112
 1014.7 3.197 0.014
 2014.7 1.614 0.0189
 2514.7 1.294 0.0208
 3014.7 1.080 0.0228
 4014.7 0.811 0.0268
 5014.7 0.649 0.0309
 9014.7 0.386 0.047 /"""

SGOF = """ 0.0 0.0 1.0 0
 0.1 0.02 0.6 0
 0.3 0.15 0.2 0
 0.5 0.4 0.02 0
 0.8 0.8 0.0 0 /"""


def bo_base(title="three-phase live oil, 10 x 10 x 3"):
    """FIELD live oil with solution gas (bubble point near 3200 psia): the producer draws the
    pressure below it, so that free gas forms; a water injector supports it."""
    d = ow_base(title)
    d.insert_after("RUNSPEC", "WATER", "GAS")
    d.insert_after("RUNSPEC", "GAS", "DISGAS")
    d.drop("PROPS", "PVDO")
    d.sections["PROPS"].insert(0, ("PVTO", PVTO))
    d.sections["PROPS"].insert(1, ("PVDG", PVDG))
    d.set("PROPS", "DENSITY", " 53.66 64.49 0.0533 /")
    d.set("PROPS", "SGOF", SGOF)
    d.set("SOLUTION", "EQUIL", " 8000 3600 9000 0 7000 0 1 0 0 /")
    d.set("SOLUTION", "RSVD", " 7000 1.0\n 9000 1.0 /")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 1500 4* 1000 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 800 1* 6000 /\n/")
    return d


def metric(d):
    """The same deck in METRIC units (values converted)."""
    d.set("RUNSPEC", "FIELD", "")
    d.sections["RUNSPEC"] = [("METRIC", "") if k == "FIELD" else (k, v) for k, v in d.sections["RUNSPEC"]]
    d.set("GRID", "DX", " 300*30 /").set("GRID", "DY", " 300*30 /").set("GRID", "DZ", " 100*6 100*9 100*7.5 /")
    d.set("GRID", "TOPS", " 100*2400 /")
    d.set("PROPS", "PVDO", " 70 1.20 1.2\n 200 1.18 1.3\n 350 1.16 1.4 /")
    d.set("PROPS", "PVTW", " 275 1.01 4.4E-5 0.5 0 /")
    d.set("PROPS", "DENSITY", " 800 1010 0.9 /")
    d.set("PROPS", "ROCK", " 275 6E-5 /")
    d.set("SOLUTION", "EQUIL", " 2400 275 2700 0 2100 0 1* 1* 0 /")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 130 4* 70 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 160 1* 400 /\n/")
    return d


def five_spot(d, gas=False):
    """Four producers in the corners (group G1 and G2 in pairs under FIELD), a water injector at
    the centre."""
    d.set("SCHEDULE", "WELSPECS", " P1 G1 1 1 1* OIL /\n P2 G1 10 1 1* OIL /\n P3 G2 1 10 1* OIL /\n"
          " P4 G2 10 10 1* OIL /\n I1 GI 5 5 1* WATER /\n/")
    d.set("SCHEDULE", "COMPDAT", "".join(" %s %s 1 3 OPEN 2* 0.5 /\n" % (w, ij) for w, ij in
                                         [("P1", "1 1"), ("P2", "10 1"), ("P3", "1 10"), ("P4", "10 10"),
                                          ("I1", "5 5")]) + "/")
    d.set("SCHEDULE", "WCONPROD", "".join(" %s OPEN GRUP 2* 1* 1* 1* 1000 /\n" % w for w in ("P1", "P2", "P3", "P4"))
          + "/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN GRUP 3000 1* 6000 /\n/")
    d.insert_after("SCHEDULE", "WELSPECS", "GRUPTREE", " G1 FIELD /\n G2 FIELD /\n GI FIELD /\n/")
    return d


def gas_cap(d, goc, woc, item9, layers="20 30 25"):
    """A gas cap above oil above water: the datum at the gas-oil contact."""
    dz = layers.split()
    d.set("GRID", "DZ", " " + " ".join("100*%s" % z for z in dz) + " /")
    d.set("SOLUTION", "EQUIL", " %g 3800 %g 0 %g 0 1 0 %s /" % (goc, woc, goc, item9))
    d.set("SOLUTION", "RSVD", " 7000 1.1\n 9000 1.1 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 2 2 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 600 4* 1000 /\n/")
    d.drop("SCHEDULE", "WCONINJE")
    return d


def co2_base(title="CO2 storage, brine and CO2, 10 x 10 x 3"):
    d = Deck(title, 20, 15)
    d.set("RUNSPEC", "TITLE", title)
    for k, v in [("DIMENS", " 10 10 3 /"), ("WATER", ""), ("GAS", ""), ("CO2STORE", ""), ("DISGASW", ""),
                 ("METRIC", ""), ("TABDIMS", " 1 1 /"), ("WELLDIMS", " 2 10 2 2 /"), ("START", " 1 'JAN' 2025 /")]:
        d.set("RUNSPEC", k, v)
    for k, v in [("DX", " 300*50 /"), ("DY", " 300*50 /"), ("DZ", " 300*10 /"), ("TOPS", " 100*1000 /"),
                 ("PORO", " 300*0.2 /"), ("PERMX", " 300*200 /"), ("PERMY", " 300*200 /"), ("PERMZ", " 300*20 /")]:
        d.set("GRID", k, v)
    d.set("PROPS", "ROCK", " 100 4.5E-5 /")
    d.set("PROPS", "SWFN", " 0.2 0 0\n 0.6 0.2 0\n 1.0 1 0 /")
    d.set("PROPS", "SGFN", " 0 0 0\n 0.4 0.2 0\n 0.8 1 0 /")
    d.set("PROPS", "SALINITY", " 0.5 /")
    d.set("PROPS", "RTEMP", " 50 /")
    d.set("SOLUTION", "EQUIL", " 1000 100 2000 0 500 0 1 0 0 /")
    d.set("SUMMARY", "ALL")
    d.add("SCHEDULE", "WELSPECS", " I1 G1 1 1 1* GAS /\n P1 G1 10 10 1* WATER /\n/")
    d.add("SCHEDULE", "COMPDAT", " I1 1 1 3 3 OPEN 2* 0.2 /\n P1 10 10 1 3 OPEN 2* 0.2 /\n/")
    d.add("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 20000 1* 200 /\n/")
    d.add("SCHEDULE", "WCONPROD", " P1 OPEN WRAT 1* 100 3* 50 /\n/")
    return d


COMP_PROPS = [
    ("EOS", " PR /"), ("CNAMES", " C1 C3 C6 C10 C15 C20 /"),
    ("TCRIT", " 343.0 665.7 913.4 1111.8 1270.0 1380.0 /"), ("PCRIT", " 667.8 616.3 436.9 304.0 200.0 162.0 /"),
    ("VCRIT", " 1.599 3.211 5.923 10.087 16.696 21.484 /"), ("ACF", " 0.013 0.1524 0.3007 0.4885 0.65 0.85 /"),
    ("MW", " 16.04 44.1 86.18 149.29 206.0 282.0 /"),
    ("BIC", " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0 /"),
    ("PVTW", " 4000 1.0 3e-6 0.7 0 /"), ("DENSITY", " 1* 62.4 1* /"), ("RTEMP", " 160 /"),
    ("STCOND", " 60 14.7 /"), ("SWOF", " 0.2 0 1 0\n 1.0 1 0 0 /"), ("SGOF", " 0 0 1 0\n 0.8 1 0 0 /"),
    ("ROCK", " 4000 4e-6 /")]


def comp_base(title="six-component PR oil, 5 x 5 x 2"):
    d = Deck(title, 10, 10)
    d.set("RUNSPEC", "TITLE", title)
    for k, v in [("DIMENS", " 5 5 2 /"), ("OIL", ""), ("WATER", ""), ("GAS", ""), ("FIELD", ""), ("COMPS", " 6 /"),
                 ("WELLDIMS", " 2 4 1 2 /"), ("START", " 1 'JAN' 2020 /")]:
        d.set("RUNSPEC", k, v)
    for k, v in [("DX", " 50*200 /"), ("DY", " 50*200 /"), ("DZ", " 50*20 /"), ("TOPS", " 25*8400 /"),
                 ("PORO", " 50*0.2 /"), ("PERMX", " 50*100 /"), ("PERMY", " 50*100 /"), ("PERMZ", " 50*10 /")]:
        d.set("GRID", k, v)
    for k, v in COMP_PROPS:
        d.set("PROPS", k, v)
    d.set("SOLUTION", "EQUIL", " 8400 4000 9000 0 7000 0 /")
    d.set("SOLUTION", "ZMFVD", " 1000 0.5 0.03 0.07 0.2 0.15 0.05\n 10000 0.5 0.03 0.07 0.2 0.15 0.05 /")
    d.set("SUMMARY", "ALL")
    d.add("SCHEDULE", "WELSPECS", " P1 G1 5 5 1* OIL /\n/")
    d.add("SCHEDULE", "COMPDAT", " P1 5 5 1 2 OPEN 2* 0.5 /\n/")
    d.add("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 200 4* 1500 /\n/")
    return d


def region_split(n_first, a, b):
    """A region array: the first n_first cells (layer by layer) in a, the rest in b."""
    return " %d*%d %d*%d /" % (n_first, a, 300 - n_first, b)


# --------------------------------------------------------------------------------------------------
# The corpus: name -> (features, builder).
CASES = {}
# Decks Flow 2022.10 cannot run: zansim runs them alone, and they must run to the end.
NO_PEER = {}


# Decks zansim refuses as it should (a feature not built yet): the run must fail with this message.
REFUSED = {}
# Decks where zansim deliberately reads the deck otherwise than Flow 2022.10 (the reason): they run
# in both and must be outside the limits, as a listed fault must, so that the reason stays true.
DIFFERS = {}
# Decks whose field pressure is compared at every report step from a given day on: (the largest
# difference allowed in the deck's pressure unit, the day). A closed box must hold its pressure; a
# well's reference depth moves it. Before the day, the two programs' start-up steps differ.
PRESSURE_HOLD = {}


def case(name, features, no_peer=None, refused=None, differs=None, pressure=None):
    def register(builder):
        CASES[name] = (features, builder)
        if no_peer:
            NO_PEER[name] = no_peer
        if refused:
            REFUSED[name] = refused
        if differs:
            DIFFERS[name] = differs
        if pressure is not None:
            PRESSURE_HOLD[name] = pressure
        return builder
    return register


@case("base_ow", "base: FIELD oil-water, PVDO, PVTW, DENSITY, ROCK, SWOF, EQUIL, ORAT producer, RATE injector")
def _():
    return ow_base()


@case("metric_ow", "METRIC units")
def _():
    return metric(ow_base("oil-water in METRIC units"))


@case("pvcdo_cv0", "PVCDO with viscosibility 0 (constant oil viscosity)")
def _():
    d = ow_base("PVCDO, cv = 0")
    d.set("PROPS", "PVDO", "")
    d.sections["PROPS"] = [("PVCDO", " 14.7 1.0 1E-5 5.0 0 /") if k == "PVDO" else (k, v) for k, v in d.sections["PROPS"]]
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN LRAT 3* 1000 1* 1000 /\n/")
    return d


@case("pvcdo_cv_c", "PVCDO with viscosibility equal to the compressibility")
def _():
    d = pvcdo_deck("PVCDO, cv = c", " 14.7 1.0 1E-5 5.0 1E-5 /")
    return d


def pvcdo_deck(title, record):
    d = ow_base(title)
    d.sections["PROPS"] = [("PVCDO", record) if k == "PVDO" else (k, v) for k, v in d.sections["PROPS"]]
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN LRAT 3* 1000 1* 1000 /\n/")
    # 5 cP oil displaced by 0.5 cP water: FWPT at day 290 is 5048 in Flow at 5-day steps and 3930 at
    # 0.5-day ones (zansim 4770 and 3925).
    return fine_steps(d)


CASES["pvcdo_cv0"] = (CASES["pvcdo_cv0"][0], lambda: pvcdo_deck("PVCDO, cv = 0", " 14.7 1.0 1E-5 5.0 0 /"))


@case("family2_ow", "SWFN and SOF2 (family II oil-water tables)")
def _():
    d = ow_base("family II oil-water")
    d.drop("PROPS", "SWOF")
    d.add("PROPS", "SWFN", " 0.2 0.0 0\n 0.4 0.1 0\n 0.6 0.3 0\n 0.8 0.6 0\n 1.0 1.0 0 /")
    d.add("PROPS", "SOF2", " 0.0 0.0\n 0.2 0.0\n 0.4 0.15\n 0.6 0.5\n 0.8 1.0 /")
    return d


def pvt_two_regions(title, pvtnum):
    d = metric(ow_base(title))
    d.set("RUNSPEC", "TABDIMS", " 1 2 /")
    d.set("PROPS", "PVDO", " 70 1.20 1.2\n 200 1.18 1.3\n 350 1.16 1.4 /\n 70 1.30 0.9\n 200 1.27 1.0\n 350 1.24 1.1 /")
    d.set("PROPS", "PVTW", " 275 1.01 4.4E-5 0.5 0 /\n 275 1.03 4.4E-5 0.45 0 /")
    d.set("PROPS", "DENSITY", " 850 1020 0.9 /\n 800 1030 0.9 /")
    d.set("PROPS", "ROCK", " 275 6E-5 /\n 275 6E-5 /")
    d.set("REGIONS", "PVTNUM", pvtnum)
    return d


@case("pvt_regions_density", "two PVT regions with their own DENSITY, every cell in PVTNUM 2")
def _():
    return pvt_two_regions("two PVT regions, all cells in region 2", " 300*2 /")


@case("pvt_regions_crossing", "two PVT regions with their own DENSITY, fluid crossing from one into the other")
def _():
    # Columns i = 1..5 in region 1 (the injector's side), i = 6..10 in region 2 (the producer's).
    row = " ".join(["5*1 5*2"] * 30)
    return pvt_two_regions("two PVT regions, injector in 1, producer in 2", " " + row + " /")


@case("pvt_regions_equal", "two PVT regions with equal densities and different PVDO / PVTW")
def _():
    d = pvt_two_regions("two PVT regions, equal densities", " " + " ".join(["5*1 5*2"] * 30) + " /")
    d.set("PROPS", "DENSITY", " 850 1020 0.9 /\n 850 1020 0.9 /")
    return d


@case("satnum_regions", "two SATNUM regions with different SWOF tables")
def _():
    d = ow_base("two saturation regions")
    d.set("RUNSPEC", "TABDIMS", " 2 1 /")
    d.set("PROPS", "SWOF", SWOF + "\n 0.25 0.0 1.0 0\n 0.5 0.2 0.3 0\n 0.75 0.5 0.05 0\n 1.0 1.0 0.0 0 /")
    d.set("REGIONS", "SATNUM", " 100*1 100*2 100*1 /")
    return d


@case("eqlnum_regions", "two EQLNUM regions with different contacts and pressures (EQLDIMS)")
def _():
    d = ow_base("two equilibration regions")
    d.insert_after("RUNSPEC", "TABDIMS", "EQLDIMS", " 2 /")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8055 0 7000 0 1* 1* 0 /\n 8000 4050 8040 0 7000 0 1* 1* 0 /")
    d.set("REGIONS", "EQLNUM", " " + " ".join(["5*1 5*2"] * 30) + " /")
    return d


@case("pc_ow", "SWOF with capillary pressure, water-oil contact inside the grid")
def _():
    d = ow_base("oil-water with capillary pressure")
    d.set("PROPS", "SWOF", SWOF_PC)
    d.set("SOLUTION", "EQUIL", " 8000 4000 8060 0 7000 0 1* 1* 0 /")
    return d


@case("endscale_sw", "ENDSCALE with SWL, SWCR, SWU, SOWCR arrays (two-point scaling, SCALECRS NO)")
def _():
    d = ow_base("end-point scaling of saturations")
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.add("PROPS", "SCALECRS", " NO /")
    d.add("PROPS", "SWL", " 100*0.2 100*0.25 100*0.22 /")
    d.add("PROPS", "SWCR", " 100*0.25 100*0.3 100*0.25 /")
    d.add("PROPS", "SWU", " 300*1.0 /")
    d.add("PROPS", "SOWCR", " 100*0.2 100*0.25 100*0.2 /")
    return d


@case("endscale_kr", "ENDSCALE with KRW, KRO and PCW arrays")
def _():
    d = ow_base("end-point scaling of kr and Pc")
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SWOF", SWOF_PC)
    d.add("PROPS", "KRW", " 100*0.8 100*1.0 100*0.7 /")
    d.add("PROPS", "KRO", " 100*0.9 100*1.0 100*0.8 /")
    d.add("PROPS", "PCW", " 100*6 100*8 100*10 /")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8060 0 7000 0 1* 1* 0 /")
    return d


@case("endscale_gas", "ENDSCALE with SGL, SGCR, SGU, SOGCR, KRG and PCG arrays (three phases)")
def _():
    d = gas_cap(bo_base("end-point scaling of the gas tables"), 8020, 9000, 0)
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SGOF", " 0.0 0.0 1.0 0\n 0.1 0.02 0.6 0.5\n 0.3 0.15 0.2 1\n 0.5 0.4 0.02 1.5\n 0.8 0.8 0.0 2 /")
    for k, v in [("SGL", 0.0), ("SGCR", 0.05), ("SGU", 0.8), ("SOGCR", 0.1), ("KRG", 0.7), ("PCG", 1.5)]:
        d.add("PROPS", k, " 300*%g /" % v)
    return d


@case("jfunc", "JFUNC Leverett J-function scaling of the water-oil Pc")
def _():
    d = ow_base("J-function scaling")
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SWOF", " 0.2 0.0 1.0 1.2\n 0.4 0.1 0.5 0.5\n 0.6 0.3 0.15 0.2\n 0.8 0.6 0.0 0.05\n 1.0 1.0 0.0 0 /")
    d.add("GRID", "JFUNC", " WATER 22.0 /")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8060 0 7000 0 1* 1* 0 /")
    return d


@case("hysteresis", "SATOPTS HYSTER, EHYSTR, IMBNUM with imbibition tables and end-point arrays "
      "(ISWL ISWCR ISWU ISOWCR IKRW IKRO IPCW ISGL ISGCR ISGU ISOGCR IKRG IPCG)")
def _():
    d = bo_base("hysteresis with imbibition end points")
    d.set("RUNSPEC", "TABDIMS", " 2 1 /")
    d.insert_after("RUNSPEC", "TABDIMS", "SATOPTS", " HYSTER /")
    d.insert_after("RUNSPEC", "SATOPTS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SWOF", SWOF + "\n 0.2 0.0 1.0 0\n 0.4 0.05 0.4 0\n 0.6 0.2 0.1 0\n 0.8 0.5 0.0 0\n 1.0 1.0 0.0 0 /")
    d.set("PROPS", "SGOF", SGOF + "\n 0.0 0.0 1.0 0\n 0.1 0.0 0.6 0\n 0.3 0.08 0.2 0\n 0.5 0.3 0.02 0\n 0.8 0.8 0.0 0 /")
    d.add("PROPS", "EHYSTR", " 0.1 2 1* 1* KR /")
    for k, v in [("ISWL", 0.2), ("ISWCR", 0.2), ("ISWU", 1.0), ("ISOWCR", 0.2), ("IKRW", 1.0), ("IKRO", 1.0),
                 ("IPCW", 0.0), ("ISGL", 0.0), ("ISGCR", 0.0), ("ISGU", 0.8), ("ISOGCR", 0.0), ("IKRG", 0.8),
                 ("IPCG", 0.0)]:
        d.add("PROPS", k, " 300*%g /" % v)
    d.set("REGIONS", "SATNUM", " 300*1 /")
    d.set("REGIONS", "IMBNUM", " 300*2 /")
    return d


@case("hysteresis_off", "SATOPTS HYSTER with NOHYKR and NOHYPC (hysteresis switched off)",
      no_peer="Flow 2022.10 does not know NOHYKR / NOHYPC")
def _():
    d = bo_base("hysteresis switched off")
    d.set("RUNSPEC", "TABDIMS", " 2 1 /")
    d.insert_after("RUNSPEC", "TABDIMS", "SATOPTS", " HYSTER /")
    d.set("PROPS", "SWOF", SWOF + "\n" + SWOF)
    d.set("PROPS", "SGOF", SGOF + "\n" + SGOF)
    d.add("PROPS", "EHYSTR", " 0.1 2 1* 1* KR /")
    d.add("PROPS", "NOHYKR")
    d.add("PROPS", "NOHYPC")
    d.set("REGIONS", "IMBNUM", " 300*2 /")
    return d


# -- initialisation -----------------------------------------------------------------------------
# Layers 8000-8020, 8020-8050, 8050-8075 ft: centres 8010, 8035, 8062.5.
@case("equil_item9_default", "EQUIL item 9 defaulted (-5): gas cap, contacts inside layers")
def _():
    d = gas_cap(bo_base("EQUIL item 9 defaulted"), 8005, 8058, "1*")
    return d


@case("equil_item9_zero", "EQUIL item 9 = 0 (block-centred): gas cap, contacts inside layers")
def _():
    return gas_cap(bo_base("EQUIL item 9 = 0"), 8005, 8058, 0)


@case("equil_item9_n10", "EQUIL item 9 = -10 (twenty slices per cell)")
def _():
    return gas_cap(bo_base("EQUIL item 9 = -10"), 8005, 8058, -10)


@case("equil_woc_on_centre", "EQUIL item 9 = 0, the water-oil contact on a cell centre")
def _():
    return gas_cap(bo_base("WOC on a centre"), 8005, 8062.5, 0)


@case("equil_woc_on_centre_ow", "EQUIL item 9 = 0, oil-water: the water-oil contact on a cell centre")
def _():
    d = ow_base("oil-water, WOC on a centre")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8035 0 7000 0 1* 1* 0 /")
    return d


@case("equil_woc_above_centre", "EQUIL item 9 = 0, the water-oil contact just above a cell centre")
def _():
    return gas_cap(bo_base("WOC above a centre"), 8005, 8062.0, 0)


@case("equil_woc_below_centre", "EQUIL item 9 = 0, the water-oil contact just below a cell centre")
def _():
    return gas_cap(bo_base("WOC below a centre"), 8005, 8063.0, 0)


@case("equil_goc_on_centre", "EQUIL item 9 = 0, the gas-oil contact on a cell centre")
def _():
    # P1 in layer 2 between the gas cap and the water: both cone into it in the first month
    # (FWPT at day 30: 3620 in Flow at 5-day steps and 3473 at 0.5-day ones; zansim 3533 and 3480).
    return fine_steps(gas_cap(bo_base("GOC on a centre"), 8010, 8058, 0))


@case("rs_pbvd", "PBVD bubble point versus depth (EQUIL item 7)")
def _():
    d = bo_base("PBVD")
    d.drop("SOLUTION", "RSVD")
    d.add("SOLUTION", "PBVD", " 7000 3000\n 9000 3300 /")
    return d


@case("rs_rsvd_depth", "RSVD varying with depth")
def _():
    d = bo_base("RSVD")
    d.set("SOLUTION", "RSVD", " 8000 0.9\n 8075 1.05 /")
    return d


# -- three-phase tables and models ------------------------------------------------------------------
@case("base_bo", "base: three-phase live oil, DISGAS, PVTO, PVDG, SGOF, RSVD")
def _():
    return bo_base()


@case("slgof", "SLGOF gas-oil table against liquid saturation")
def _():
    d = bo_base("SLGOF")
    d.drop("PROPS", "SGOF")
    d.add("PROPS", "SLGOF", " 0.2 0.8 0.0 0\n 0.5 0.4 0.02 0\n 0.7 0.15 0.2 0\n 0.9 0.02 0.6 0\n 1.0 0.0 1.0 0 /")
    return d


@case("family2_3p", "SWFN, SGFN and SOF3 (family II three-phase tables)")
def _():
    d = bo_base("family II three-phase")
    d.drop("PROPS", "SWOF").drop("PROPS", "SGOF")
    d.add("PROPS", "SWFN", " 0.2 0.0 0\n 0.4 0.1 0\n 0.6 0.3 0\n 0.8 0.6 0\n 1.0 1.0 0 /")
    d.add("PROPS", "SGFN", " 0.0 0.0 0\n 0.1 0.02 0\n 0.3 0.15 0\n 0.5 0.4 0\n 0.8 0.8 0 /")
    d.add("PROPS", "SOF3", " 0.0 0.0 0.0\n 0.2 0.0 0.02\n 0.4 0.15 0.2\n 0.6 0.5 0.6\n 0.8 1.0 1.0 /")
    return d


@case("stone1", "STONE1 three-phase oil relative permeability")
def _():
    return bo_base("Stone I").add("PROPS", "STONE1")


@case("stone2", "STONE2 three-phase oil relative permeability")
def _():
    return bo_base("Stone II").add("PROPS", "STONE2")


@case("stone", "STONE (Stone II) three-phase oil relative permeability")
def _():
    return bo_base("STONE").add("PROPS", "STONE")


@case("condensate", "VAPOIL with PVTG and RVVD (wet gas), DISGAS with PVTO, DRVDT")
def _():
    d = gas_cap(bo_base("gas cap with vaporised oil"), 8040, 8070, 0)
    d.insert_after("RUNSPEC", "DISGAS", "VAPOIL")
    d.sections["SCHEDULE"].insert(0, ("DRVDT", " 0 /"))
    d.drop("PROPS", "PVDG")
    d.insert_after("PROPS", "PVTO", "PVTG", """ 1014.7 0.004 3.197 0.014
               0.0   3.190 0.0138 /
 2014.7 0.007 1.614 0.0189
               0.0   1.610 0.0185 /
 3014.7 0.011 1.080 0.0228
               0.0   1.076 0.0224 /
 4014.7 0.015 0.811 0.0268
               0.0   0.808 0.0264 /
 5014.7 0.020 0.649 0.0309
               0.0   0.646 0.0305 /
/""")
    d.add("SOLUTION", "RVVD", " 7000 0.012\n 9000 0.012 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n G1 G1 1 1 1* GAS /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 3 3 OPEN 2* 0.5 /\n G1 1 1 1 1 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 500 4* 1000 /\n G1 OPEN GRAT 2* 3000 2* 1000 /\n/")
    # Gas coning into P1 below the cap in the first weeks: WGPT:P1 at day 25 is 455717 Mscf in Flow
    # at 5-day steps and 433669 at 0.5-day ones (zansim 444181 and 433989).
    return fine_steps(d)


@case("drsdt", "DRSDT 0 (no re-dissolution of free gas)")
def _():
    d = bo_base("DRSDT and DRVDT")
    d.sections["SCHEDULE"].insert(0, ("DRSDT", " 0 /"))
    return d


# -- wells ------------------------------------------------------------------------------------------
def prod_mode(title, record):
    d = ow_base(title)
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN %s /\n/" % record)
    return d


@case("prod_lrat", "WCONPROD LRAT")
def _():
    return prod_mode("producer on liquid rate", "LRAT 3* 1200 1* 1000")


@case("prod_resv", "WCONPROD RESV")
def _():
    return prod_mode("producer on reservoir voidage", "RESV 4* 1200 1000")


@case("prod_bhp", "WCONPROD BHP")
def _():
    return prod_mode("producer on BHP", "BHP 5* 3500")


@case("prod_wrat", "WCONPROD WRAT (a water producer in the aquifer)")
def _():
    d = ow_base("water producer")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8020 0 7000 0 1* 1* 0 /")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 3 3 OPEN 2* 0.5 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN WRAT 1* 600 3* 1000 /\n/")
    return d


@case("prod_grat", "WCONPROD GRAT (three phases)")
def _():
    d = bo_base("producer on gas rate")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN GRAT 2* 1500 2* 1000 /\n/")
    return d


@case("inj_resv", "WCONINJE RESV")
def _():
    d = ow_base("injector on reservoir voidage")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RESV 1* 1000 6000 /\n/")
    return d


@case("inj_bhp", "WCONINJE BHP")
def _():
    d = ow_base("injector on BHP")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN BHP 2* 4500 /\n/")
    return d


@case("inj_gas", "WCONINJE GAS RATE (three phases)")
def _():
    d = bo_base("gas injector")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n I1 G1 1 1 1* GAS /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 2000 1* 6000 /\n/")
    return d


@case("compdat_x", "COMPDAT direction X (a horizontal producer along I)")
def _():
    d = ow_base("horizontal producer along X")
    d.set("SCHEDULE", "COMPDAT", "".join(" P1 %d 10 2 2 OPEN 2* 0.5 3* X /\n" % i for i in range(5, 11)) +
          " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    return d


@case("compdat_y", "COMPDAT direction Y (a horizontal producer along J)")
def _():
    d = ow_base("horizontal producer along Y")
    d.set("SCHEDULE", "COMPDAT", "".join(" P1 10 %d 2 2 OPEN 2* 0.5 3* Y /\n" % j for j in range(5, 11)) +
          " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    return d


@case("compdat_skin", "COMPDAT skin factor")
def _():
    d = ow_base("connections with skin")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 1* 5.0 /\n I1 1 1 1 3 OPEN 2* 0.5 1* -1.0 /\n/")
    return d


@case("compdat_cf", "COMPDAT connection factors given (item 8) and Kh given (item 10)")
def _():
    d = ow_base("connection factors given")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 1 OPEN 1* 5.0 0.5 /\n P1 10 10 2 3 OPEN 1* 1* 0.5 6000 /\n"
          " I1 1 1 1 3 OPEN 1* 20.0 0.5 /\n/")
    return d


@case("welopen", "WELOPEN shut and open again, WELTARG rate change")
def _():
    d = ow_base("shut-in and target change")
    d.steps = 0
    d.add("SCHEDULE", "TSTEP", " %g 30*5 /" % FIRST_STEP)
    d.add("SCHEDULE", "WELOPEN", " P1 SHUT /\n/")
    d.add("SCHEDULE", "TSTEP", " 15*5 /")
    d.add("SCHEDULE", "WELOPEN", " P1 OPEN /\n/")
    d.add("SCHEDULE", "WELTARG", " P1 ORAT 500 /\n/")
    d.add("SCHEDULE", "TSTEP", " 45*5 /")
    d.add("SCHEDULE", "TSTEP*")
    return d


@case("dates", "DATES report times mixed with TSTEP")
def _():
    d = ow_base("DATES")
    d.add("SCHEDULE", "TSTEP", " %g 4.99 5 5 /" % FIRST_STEP)
    d.add("SCHEDULE", "DATES", " 20 'JAN' 2020 /\n 25 'JAN' 2020 /\n 31 'JAN' 2020 /\n 5 'FEB' 2020 /\n/")
    d.add("SCHEDULE", "TSTEP", " 60*5 /")
    d.add("SCHEDULE", "TSTEP*")
    return d


@case("history", "WCONHIST and WCONINJH (history-matching controls)")
def _():
    d = ow_base("history wells")
    d.set("SCHEDULE", "WCONPROD", "")
    d.sections["SCHEDULE"] = [(k, v) for k, v in d.sections["SCHEDULE"] if k not in ("WCONPROD", "WCONINJE")]
    d.add("SCHEDULE", "WCONHIST", " P1 OPEN ORAT 700 5 /\n/")
    d.add("SCHEDULE", "WCONINJH", " I1 WATER OPEN 900 /\n/")
    return d


@case("tuning", "TUNING (first, largest and smallest step; convergence targets; Newton iterations)")
def _():
    # Flow 2022.10 runs without --enable-tuning and so ignores TUNING: the tuned run must still give
    # the converged answer.
    d = ow_base("TUNING")
    d.sections["SCHEDULE"].insert(0, ("TUNING", " 0.005 15 0.001 /\n 1* 0.005 1E-6 1E-4 /\n 20 1 /"))
    return d


VFP = """ 1 7990.0 'LIQ' 'WCT' 'GOR' 'THP' '' 'FIELD' 'BHP' /
 100 500 1000 2000 4000 /
 200 500 1000 /
 0.0 0.5 1.0 /
 0.0 /
 0.0 /
 1 1 1 1 3300 3310 3330 3370 3450 /
 1 2 1 1 3520 3530 3550 3590 3670 /
 1 3 1 1 3740 3750 3770 3810 3890 /
 2 1 1 1 3600 3610 3630 3670 3750 /
 2 2 1 1 3820 3830 3850 3890 3970 /
 2 3 1 1 4040 4050 4070 4110 4190 /
 3 1 1 1 4100 4110 4130 4170 4250 /
 3 2 1 1 4320 4330 4350 4390 4470 /
 3 3 1 1 4540 4550 4570 4610 4690 /"""

VFPI = """ 2 7990.0 'WAT' 'THP' 'FIELD' 'BHP' /
 100 500 1000 2000 4000 /
 500 1500 3000 /
 1 4000 3990 3970 3930 3850 /
 2 5000 4990 4970 4930 4850 /
 3 6500 6490 6470 6430 6350 /"""


@case("vfp_thp", "VFPPROD and VFPINJ tables with THP limits (WCONPROD / WCONINJE items THP, VFP)")
def _():
    d = bo_base("THP-limited wells")  # three phases: Flow 2022.10 asserts on an injector THP limit with two
    d.insert_after("RUNSPEC", "WELLDIMS", "VFPPDIMS", " 5 3 3 1 1 1 /")
    d.insert_after("RUNSPEC", "VFPPDIMS", "VFPIDIMS", " 5 3 1 /")
    d.sections["SCHEDULE"].insert(0, ("VFPPROD", VFP))
    d.sections["SCHEDULE"].insert(1, ("VFPINJ", VFPI))
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 1500 4* 1000 300 1 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2000 1* 6000 1400 2 /\n/")
    return d


@case("msw", "WELSEGS and COMPSEGS (a multi-segment horizontal producer)")
def _():
    d = ow_base("multi-segment producer")
    d.insert_after("RUNSPEC", "WELLDIMS", "WSEGDIMS", " 1 12 1 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 4 10 8035 OIL /\n I1 G1 1 1 1* WATER /\n/")
    d.set("SCHEDULE", "COMPDAT", "".join(" P1 %d 10 2 2 OPEN 2* 0.5 3* X /\n" % i for i in range(4, 11)) +
          " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.insert_after("SCHEDULE", "COMPDAT", "WELSEGS",
                   " P1 8035 0.0 1* INC HFA HO /\n 2 8 1 1 100 0.0 0.4 1E-4 /\n/")
    d.insert_after("SCHEDULE", "WELSEGS", "COMPSEGS",
                   " P1 /\n" + "".join(" %d 10 2 1 %d %d /\n" % (i, 50 + 100 * (i - 4), 150 + 100 * (i - 4))
                                        for i in range(4, 11)) + "/")
    return d


@case("trajectory", "WELTRAJ and COMPTRAJ (connections from a well path)",
      no_peer="WELTRAJ / COMPTRAJ are newer OPM keywords than Flow 2022.10")
def _():
    d = ow_base("connections from a trajectory")
    d.set("SCHEDULE", "COMPDAT", " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.insert_after("SCHEDULE", "COMPDAT", "WELTRAJ", " P1 1 950 950 7900 7900 /\n P1 1 950 950 8100 8100 /\n/")
    d.insert_after("SCHEDULE", "WELTRAJ", "COMPTRAJ", " P1 1 8000 8075 2* OPEN 2* 0.5 /\n/")
    return d


# -- groups -----------------------------------------------------------------------------------------
def group_deck(title, gconprod, gconinje=None, extra=None):
    d = five_spot(ow_base(title))
    d.insert_after("SCHEDULE", "WCONINJE", "GCONPROD", gconprod)
    if gconinje:
        d.insert_after("SCHEDULE", "GCONPROD", "GCONINJE", gconinje)
    else:
        d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2500 1* 6000 /\n/")
    if extra:
        extra(d)
    return d


@case("group_orat", "GRUPTREE, GCONPROD ORAT over four GRUP producers")
def _():
    return fine_steps(group_deck("group oil target", " FIELD ORAT 2000 3* NONE /\n/"))


@case("group_lrat", "GCONPROD LRAT")
def _():
    return group_deck("group liquid target", " FIELD LRAT 3* 2400 NONE /\n/")


@case("group_resv", "GCONPROD RESV")
def _():
    return group_deck("group voidage target", " FIELD RESV 4* NONE 6* 2500 /\n/")


@case("group_inj_rate", "GCONINJE WATER RATE")
def _():
    return group_deck("group injection rate", " FIELD ORAT 2000 3* NONE /\n/", " FIELD WATER RATE 2476 /\n/")


@case("group_inj_resv", "GCONINJE WATER RESV")
def _():
    return group_deck("group injection voidage", " FIELD ORAT 2000 3* NONE /\n/", " FIELD WATER RESV 1* 2500 /\n/")


@case("group_inj_rein", "GCONINJE WATER REIN (reinjection of the produced water)")
def _():
    d = group_deck("group reinjection", " FIELD ORAT 2000 3* NONE /\n/", " FIELD WATER REIN 2* 1.0 /\n/")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8045 0 7000 0 1* 1* 0 /")
    return d


@case("group_inj_vrep", "GCONINJE WATER VREP (voidage replacement)")
def _():
    return fine_steps(group_deck("group voidage replacement", " FIELD ORAT 2000 3* NONE /\n/", " FIELD WATER VREP 3* 1.0 /\n/"))


@case("group_inj_vrep_sub", "GCONINJE VREP on a subgroup with its own voidage group")
def _():
    return group_deck("subgroup voidage replacement", " G1 ORAT 1000 3* NONE /\n G2 ORAT 1000 3* NONE /\n/",
                      " GI WATER VREP 3* 1.0 4* G1 /\n/")


@case("group_guide", "WGRUPCON guide rates under GCONPROD ORAT")
def _():
    def guide(d):
        d.insert_after("SCHEDULE", "WCONINJE", "WGRUPCON", " P1 YES 2.0 OIL /\n P2 YES 1.0 OIL /\n"
                       " P3 YES 1.0 OIL /\n P4 YES 1.0 OIL /\n/")
    return fine_steps(group_deck("guide rates", " FIELD ORAT 2000 3* NONE 1* 1* OIL /\n/", None, guide))


# -- grid and edits ---------------------------------------------------------------------------------
def edited(title, keyword, data, section="GRID"):
    d = ow_base(title)
    d.add(section, keyword, data)
    return d


@case("edit_equals", "EQUALS on a box")
def _():
    return fine_steps(edited("EQUALS", "EQUALS", " PERMX 500 1 5 1 5 1 1 /\n PERMY 500 1 5 1 5 1 1 /\n/"))


@case("edit_multiply", "MULTIPLY on a box")
def _():
    return edited("MULTIPLY", "MULTIPLY", " PORO 1.2 1 10 1 10 2 2 /\n PERMX 0.5 6 10 1 10 1 3 /\n/")


@case("edit_add", "ADD on a box")
def _():
    return edited("ADD", "ADD", " PORO 0.03 1 10 1 10 3 3 /\n/")


@case("edit_copy", "COPY of one array into another")
def _():
    d = ow_base("COPY")
    d.set("GRID", "PERMY", " 300*1 /")
    d.add("GRID", "COPY", " PERMX PERMY /\n PERMX PERMZ 1 10 1 10 3 3 /\n/")
    return d


@case("edit_minmax", "MINVALUE and MAXVALUE")
def _():
    d = edited("MINVALUE / MAXVALUE", "MINVALUE", " PERMX 80 /\n PERMZ 8 1 10 1 10 3 3 /\n/")
    d.add("GRID", "MAXVALUE", " PORO 0.22 /\n PERMX 150 1 10 1 10 2 2 /\n/")
    return d


@case("edit_operate", "OPERATE")
def _():
    return edited("OPERATE", "OPERATE", " PERMZ 1 10 1 10 1 3 MULTX PERMX 0.2 /\n/")


@case("edit_box", "BOX / ENDBOX around an array")
def _():
    d = ow_base("BOX")
    d.add("GRID", "BOX", " 1 5 1 5 2 2 /")
    d.add("GRID", "PORO", " 25*0.3 /")
    d.add("GRID", "ENDBOX")
    return d


def region_edit(title, keyword, data):
    d = ow_base(title)
    d.add("GRID", "MULTNUM", " " + " ".join(["5*1 5*2"] * 30) + " /")
    d.add("GRID", keyword, data)
    return d


@case("edit_equalreg", "EQUALREG (quoted array name, MULTNUM region)")
def _():
    return region_edit("EQUALREG", "EQUALREG", " 'PERMX' 400 2 'M' /\n 'PORO' 0.28 2 'M' /\n/")


@case("edit_multireg", "MULTIREG (quoted array name, MULTNUM region)")
def _():
    # The tripled permeability of the eastern half takes the water to P1 early: FWPT at day 340 is
    # 14317 in Flow at 5-day steps and 11064 at 0.5-day ones (zansim 13901 and 11066).
    return fine_steps(region_edit("MULTIREG", "MULTIREG", " 'PERMX' 3.0 2 'M' /\n 'PORO' 1.2 2 'M' /\n/"))


@case("edit_addreg", "ADDREG (quoted array name, MULTNUM region)")
def _():
    return region_edit("ADDREG", "ADDREG", " 'PORO' 0.05 2 'M' /\n/")


@case("edit_copyreg", "COPYREG (quoted array names, MULTNUM region)")
def _():
    d = region_edit("COPYREG", "COPYREG", " 'PERMX' 'PERMY' 2 'M' /\n/")
    d.set("GRID", "PERMY", " 300*10 /")
    return d


@case("edit_equalreg_unquoted", "EQUALREG and MULTIREG with unquoted array names")
def _():
    d = region_edit("EQUALREG unquoted", "EQUALREG", " PERMX 400 2 M /\n/")
    d.add("GRID", "MULTIREG", " PORO 1.2 2 M /\n/")
    return d


@case("grid_ntg_actnum", "NTG and ACTNUM holes")
def _():
    d = ow_base("NTG and inactive cells")
    d.add("GRID", "NTG", " 100*0.8 100*1.0 100*0.6 /")
    d.add("GRID", "ACTNUM", " 44*1 2*0 8*1 2*0 244*1 /")
    return d


@case("grid_mult", "MULTX, MULTY, MULTZ transmissibility multipliers")
def _():
    d = ow_base("transmissibility multipliers")
    d.add("GRID", "MULTX", " 300*0.5 /")
    d.add("GRID", "MULTZ", " 100*0.1 200*1 /")
    return d


@case("grid_faults", "FAULTS with MULTFLT")
def _():
    d = ow_base("a sealing fault")
    d.add("GRID", "FAULTS", " F1 5 5 1 8 1 3 X /\n/")
    d.add("GRID", "MULTFLT", " F1 0.01 /\n/")
    return d


@case("grid_multregt", "MULTREGT between MULTNUM regions")
def _():
    d = ow_base("MULTREGT")
    d.add("GRID", "MULTNUM", " " + " ".join(["5*1 5*2"] * 30) + " /")
    d.add("GRID", "MULTREGT", " 1 2 0.05 XYZ 'ALL' M /\n/")
    return d


@case("grid_minpv_pinch", "MINPV and PINCH (a thin middle layer removed)")
def _():
    d = ow_base("MINPV and PINCH")
    d.set("GRID", "DZ", " 100*20 50*0.01 50*30 100*25 /")
    d.add("GRID", "MINPV", " 5 /")
    d.add("GRID", "PINCH", " 0.5 /")
    return d


@case("grid_cornerpoint", "COORD and ZCORN (corner-point grid, tilted)")
def _():
    d = ow_base("corner-point grid")
    for k in ("DX", "DY", "DZ", "TOPS"):
        d.drop("GRID", k)
    d.sections["GRID"].insert(0, ("SPECGRID", " 10 10 3 1 F /"))
    coord = []
    for j in range(11):
        for i in range(11):
            z0 = 7950.0 + 5.0 * i
            coord.append("%g %g %g %g %g %g" % (100 * i, 100 * j, z0, 100 * i, 100 * j, z0 + 200))
    d.sections["GRID"].insert(1, ("COORD", " " + "\n ".join(coord) + " /"))
    zc = []
    thick = [20, 30, 25]
    for k in range(3):
        top = 8000.0 + sum(thick[:k])
        for surface in (top, top + thick[k]):
            for j in range(20):
                row = []
                for i in range(20):
                    x = (i + 1) // 2  # the pillar of this corner
                    row.append("%g" % (surface + 5.0 * x - 25.0))
                zc.append(" ".join(row))
    d.sections["GRID"].insert(2, ("ZCORN", " " + "\n ".join(zc) + " /"))
    return d


# -- CO2 storage and compositional (zansim only where Flow 2022.10 has no such model) ---------------
@case("co2store", "CO2STORE with DISGASW, SALINITY, RTEMP, SWFN / SGFN (CO2 into brine)",
      no_peer="Flow 2022.10 does not know DISGASW")
def _():
    return co2_base()


@case("co2store_vapwat", "CO2STORE with VAPWAT and ACTCO2S", no_peer="VAPWAT with CO2STORE is newer than Flow 2022.10")
def _():
    d = co2_base("CO2 storage with water vapour")
    d.insert_after("RUNSPEC", "DISGASW", "VAPWAT")
    d.add("PROPS", "ACTCO2S", " 3 /")
    return d


@case("comp_zmfvd", "COMPS, EOS PR, CNAMES, TCRIT, PCRIT, VCRIT, ACF, MW, BIC, STCOND, RTEMP, ZMFVD",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    return comp_base()


@case("comp_options", "EOS SRK with SSHIFT, ZCRIT, OMEGAA, OMEGAB, LBCCOEF and TEMPVD",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    d = comp_base("six-component SRK oil with volume shifts")
    d.set("PROPS", "EOS", " SRK /")
    for k, v in [("SSHIFT", " 0 0 0 0 0 0 /"), ("ZCRIT", " 0.29 0.28 0.26 0.25 0.24 0.23 /"),
                 ("OMEGAA", " 6*0.42748 /"), ("OMEGAB", " 6*0.08664 /"),
                 ("LBCCOEF", " 0.1023 0.023364 0.058533 -0.040758 0.0093324 /")]:
        d.add("PROPS", k, v)
    d.add("SOLUTION", "TEMPVD", " 8000 160\n 9000 170 /")
    return d


@case("comp_arrays", "compositional initial state given by PRESSURE, SWAT, ZMF and TEMPI arrays, RTEMPVD",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    d = comp_base("explicit initial arrays")
    d.drop("SOLUTION", "EQUIL").drop("SOLUTION", "ZMFVD")
    d.add("SOLUTION", "PRESSURE", " 50*4000 /")
    d.add("SOLUTION", "SWAT", " 50*0.2 /")
    d.add("SOLUTION", "ZMF", " 50*0.5 50*0.03 50*0.07 50*0.2 50*0.15 50*0.05 /")
    d.add("SOLUTION", "TEMPI", " 50*160 /")
    d.add("SOLUTION", "RTEMPVD", " 8000 160\n 9000 160 /")
    return d


@case("comp_injection", "WELLSTRE and WINJGAS (injected gas composition)",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    d = comp_base("gas injection of a given stream")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 5 5 1* OIL /\n I1 G1 1 1 1* GAS /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 5 5 1 2 OPEN 2* 0.5 /\n I1 1 1 1 2 OPEN 2* 0.5 /\n/")
    d.add("SCHEDULE", "WELLSTRE", " LEAN 0.9 0.1 0 0 0 0 /\n/")
    d.add("SCHEDULE", "WINJGAS", " I1 STREAM LEAN /\n/")
    d.add("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 500 1* 6000 /\n/")
    return d


@case("polymer", "WPOLYMER (polymer injection)", refused="the RUNSPEC option POLYMER is not supported yet")
def _():
    d = ow_base("polymer flood")
    d.insert_after("RUNSPEC", "WATER", "POLYMER")
    d.add("SCHEDULE", "WPOLYMER", " I1 1.0 0 /\n/")
    return d


@case("surfactant", "WSURFACT (surfactant injection)", refused="the RUNSPEC option SURFACT is not supported yet")
def _():
    d = ow_base("surfactant flood")
    d.insert_after("RUNSPEC", "WATER", "SURFACT")
    d.add("SCHEDULE", "WSURFACT", " I1 1.0 /\n/")
    return d


# -- faults found with new decks: each deck is the failing input --------------------------------------
def field_over_subgroup(title, levels):
    """Two GRUP producers under a sub-group on an oil target, under a tighter FIELD liquid target
    (with three levels a looser liquid target between them); a water injector at 2600 stb/d."""
    d = ow_base(title)
    sub = "PLAT" if levels == 2 else "SUB"
    d.set("SCHEDULE", "WELSPECS", " P1 %s 10 10 1* OIL /\n P2 %s 10 1 1* OIL /\n I1 INJ 1 1 1* WATER /\n/"
          % (sub, sub))
    tree = " PLAT FIELD /\n INJ FIELD /\n" + (" SUB PLAT /\n" if levels == 3 else "")
    d.insert_after("SCHEDULE", "WELSPECS", "GRUPTREE", tree + "/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n P2 10 1 1 3 OPEN 2* 0.5 /\n"
          " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN GRUP 2* 1* 1* 1* 1000 /\n P2 OPEN GRUP 2* 1* 1* 1* 1000 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2600 1* 6000 /\n/")
    middle = " PLAT LRAT 3* 3000 /\n" if levels == 3 else ""
    d.insert_after("SCHEDULE", "WCONINJE", "GCONPROD", " FIELD LRAT 3* 2400 /\n" + middle +
                   " %s ORAT 2000 /\n/" % sub)
    return d


@case("group_field_over_sub", "GCONPROD: a sub-group's ORAT target under a tighter FIELD LRAT target")
def _():
    return field_over_subgroup("FIELD LRAT over PLAT ORAT", 2)


@case("group_field_over_sub3", "GCONPROD at three levels: FIELD LRAT over PLAT LRAT over SUB ORAT")
def _():
    return field_over_subgroup("FIELD LRAT over PLAT LRAT over SUB ORAT", 3)


def injection_history(title, second):
    """A history producer and a history injector on its observed rate for 150 days, then the
    injector's record `second` for 150 days."""
    d = ow_base(title)
    d.sections["SCHEDULE"] = [(k, v) for k, v in d.sections["SCHEDULE"] if k not in ("WCONPROD", "WCONINJE")]
    d.steps = 0
    d.add("SCHEDULE", "WCONHIST", " P1 OPEN ORAT 1500 0 /\n/")
    d.add("SCHEDULE", "WCONINJH", " I1 WATER OPEN 1400 /\n/")
    d.add("SCHEDULE", "TSTEP", " %g 30*5 /" % FIRST_STEP)
    d.add("SCHEDULE", "WCONINJH", " I1 WATER OPEN %s /\n/" % second)
    d.add("SCHEDULE", "TSTEP", " 30*5 /")
    d.add("SCHEDULE", "TSTEP*")
    d.step = 5
    return d


@case("hist_inj_bhp_rate", "WCONINJH RATE, then BHP control with the observed rate given")
def _():
    return injection_history("WCONINJH BHP with its rate", "1400 4300 6* BHP")


@case("hist_inj_bhp_default", "WCONINJH RATE, then BHP control with the observed rate defaulted")
def _():
    return injection_history("WCONINJH BHP without a rate", "1* 4300 6* BHP")


def minpv_first_connection(title, refdepth):
    """P1's first connection (10, 10, 1) has a pore volume below MINPV; P1 on a BHP a little below
    the reservoir's, so that its reference depth moves its rates and the field pressure."""
    d = ow_base(title)
    d.set("GRID", "PORO", " 99*0.2 0.0001 100*0.25 100*0.18 /")
    d.add("GRID", "MINPV", " 5 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 %s OIL /\n I1 G1 1 1 1* WATER /\n/" % refdepth)
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN BHP 5* 3950 /\n/")
    return d


# The field pressure compared from day 50 (after the start-up steps, where the two differ by up to
# 10 psi with the reference depth given): with item 5 given both agree to 0.3 psi.
PRESSURE_PSI = (2.0, 50.0)


@case("minpv_first_connection", "MINPV makes the first COMPDAT connection's cell inactive, WELSPECS item 5 "
      "defaulted", pressure=PRESSURE_PSI)
def _():
    return minpv_first_connection("MINPV-inactive first connection", "1*")


@case("minpv_first_connection_depth", "MINPV makes the first COMPDAT connection's cell inactive, WELSPECS "
      "item 5 given (the first cell's centre)", pressure=PRESSURE_PSI)
def _():
    return minpv_first_connection("MINPV-inactive first connection, reference depth given", "8010")


def shale_sheet(title, pinch):
    """Layer 2 inactive (ACTNUM 0, 30 ft thick) except the two columns i = 1, 2 by the injector,
    which injects into layer 3 alone; P1 produces from layer 1 alone."""
    d = ow_base(title)
    d.add("GRID", "ACTNUM", " 100*1 " + " ".join(["2*1 8*0"] * 10) + " 100*1 /")
    d.add("GRID", "PINCH", pinch)
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 1 OPEN 2* 0.5 /\n I1 1 1 3 3 OPEN 2* 0.5 /\n/")
    return d


@case("pinch_gap_actnum", "PINCH defaulted (GAP) over ACTNUM 0 cells of normal thickness",
      differs="PINCH with item 2 defaulted (GAP) connects layers 1 and 3 across the 30 ft ACTNUM 0 cells, "
      "as ECLIPSE's GAP reads; OPM Flow 2022.10 does not (PINCH item 2 NOGAP gives its reading: deck "
      "pinch_nogap_actnum)")
def _():
    return shale_sheet("PINCH GAP across inactive cells", " /")


@case("pinch_nogap_actnum", "PINCH NOGAP over ACTNUM 0 cells of normal thickness")
def _():
    return shale_sheet("PINCH NOGAP across inactive cells", " 0.001 NOGAP /")


@case("closed_box", "no wells: a closed box of oil with a little free gas from a non-equilibrium start "
      "(two EQLNUM regions 150 psi apart, a gas cap in one) must hold its pressure", pressure=(5.0, 0.0))
def _():
    # Explicit initial arrays (PRESSURE, SGAS, RS) are not translated for black oil: two equilibration
    # regions side by side at different pressures give the start out of equilibrium.
    d = bo_base("closed box, no wells")
    d.insert_after("RUNSPEC", "TABDIMS", "EQLDIMS", " 2 /")
    d.set("PROPS", "ROCK", " 4000 1E-7 /")  # nearly incompressible rock
    d.set("SOLUTION", "EQUIL", " 8000 3600 9000 0 8008 0 1 0 0 /\n 8000 3750 9000 0 7000 0 1 0 0 /")
    d.set("SOLUTION", "RSVD", " 7000 1.1\n 9000 1.1 /\n 7000 1.1\n 9000 1.1 /")
    d.set("REGIONS", "EQLNUM", " " + " ".join(["5*1 5*2"] * 30) + " /")
    d.sections["SCHEDULE"] = []
    d.steps, d.step = 36, 30
    return d


# -- control modes of each well and group keyword, each with a second limit at another level ----------
@case("prod_thp", "WCONPROD THP (VFPPROD) with its ORAT limit binding first")
def _():
    d = vfp_deck("producer on THP")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN THP 1500 4* 1000 200 1 /\n/")
    return d


@case("inj_thp", "WCONINJE THP (VFPINJ) with its RATE limit binding first")
def _():
    d = vfp_deck("injector on THP")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN THP 2000 1* 6000 1400 2 /\n/")
    return d


def history_mode(d, record):
    d.sections["SCHEDULE"] = [(k, v) for k, v in d.sections["SCHEDULE"] if k != "WCONPROD"]
    d.insert_after("SCHEDULE", "COMPDAT", "WCONHIST", " P1 OPEN %s /\n/" % record)
    return d


@case("hist_wrat", "WCONHIST WRAT (a water producer in the aquifer)")
def _():
    d = ow_base("history water producer")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8020 0 7000 0 1* 1* 0 /")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 3 3 OPEN 2* 0.5 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    return history_mode(d, "WRAT 200 600")


@case("hist_lrat", "WCONHIST LRAT with the injector's BHP limit binding")
def _():
    d = history_mode(ow_base("history producer on liquid rate"), "LRAT 1500 300")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2500 1* 4300 /\n/")
    return d


@case("hist_grat", "WCONHIST GRAT (three phases)")
def _():
    return history_mode(bo_base("history producer on gas rate"), "GRAT 1200 0 1500")


@case("hist_bhp", "WCONHIST BHP (the observed BHP, item 10)")
def _():
    return history_mode(ow_base("history producer on BHP"), "BHP 1500 0 0 3* 3700")


def vfp_deck(title):
    d = bo_base(title)
    d.insert_after("RUNSPEC", "WELLDIMS", "VFPPDIMS", " 5 3 3 1 1 1 /")
    d.insert_after("RUNSPEC", "VFPPDIMS", "VFPIDIMS", " 5 3 1 /")
    d.sections["SCHEDULE"].insert(0, ("VFPPROD", VFP))
    d.sections["SCHEDULE"].insert(1, ("VFPINJ", VFPI))
    return d


@case("group_wrat", "GCONPROD WRAT over GRUP producers with their own ORAT limits (both bind)")
def _():
    d = group_deck("group water target", " FIELD WRAT 1* 800 2* NONE /\n/")
    d.set("SCHEDULE", "WCONPROD", "".join(" %s OPEN GRUP 500 3* 1* 1000 /\n" % w for w in ("P1", "P2", "P3", "P4"))
          + "/")
    return fine_steps(d)


@case("group_grat", "GCONPROD GRAT (three phases) over GRUP producers with their own LRAT limits")
def _():
    d = five_spot(bo_base("group gas target"))
    d.set("SCHEDULE", "WCONPROD", "".join(" %s OPEN GRUP 3* 500 1* 1000 /\n" % w for w in ("P1", "P2", "P3", "P4"))
          + "/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 1500 1* 6000 /\n/")
    d.insert_after("SCHEDULE", "WCONINJE", "GCONPROD", " FIELD GRAT 2* 1800 1* NONE /\n/")
    return d


@case("group_inj_gas", "GCONINJE GAS RATE over two GRUP gas injectors, one held by its own rate limit")
def _():
    d = bo_base("group gas injection")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n I1 GI 1 1 1* GAS /\n I2 GI 1 10 1* GAS /\n/")
    d.insert_after("SCHEDULE", "WELSPECS", "GRUPTREE", " G1 FIELD /\n GI FIELD /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n I1 1 1 1 1 OPEN 2* 0.5 /\n"
          " I2 1 10 1 1 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 GAS OPEN GRUP 1* 1* 6000 /\n I2 GAS OPEN GRUP 600 1* 6000 /\n/")
    d.insert_after("SCHEDULE", "WCONINJE", "GCONINJE", " GI GAS RATE 2000 /\n/")
    return d


# -- items that change the answer (peer.keyword_coverage): decks that set them ----------------------
@case("compdat_r0", "COMPDAT pressure-equivalent radius (item 14)")
def _():
    d = ow_base("connections with a given pressure-equivalent radius")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 4* 15 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    return d


@case("condensate_rvvd", "EQUIL item 8 = 1: the vaporised oil of the gas from RVVD")
def _():
    d = build("condensate")
    d.title = "gas cap with vaporised oil from RVVD"
    d.set("SOLUTION", "EQUIL", " 8040 3800 8070 0 8040 0 1 1 0 /")
    return d


def two_groups_of_two(title, gconprod, wgrupcon=None):
    """The five-spot's producers in G1 (P1, P2) and G2 (P3, P4) under a FIELD oil target."""
    d = group_deck(title, gconprod)
    if wgrupcon:
        d.insert_after("SCHEDULE", "WCONINJE", "WGRUPCON", wgrupcon)
    return d


@case("group_guide_groups", "GCONPROD guide rates of sub-groups (items 9 and 10) under a FIELD ORAT target")
def _():
    return fine_steps(two_groups_of_two("sub-group guide rates", " FIELD ORAT 2000 3* NONE /\n"
                                        " G1 FLD 4* 1* YES 2.0 OIL /\n G2 FLD 4* 1* YES 1.0 OIL /\n/"))


@case("group_not_available", "GCONPROD item 8 NO: a sub-group on its own ORAT target outside FIELD's")
def _():
    return fine_steps(two_groups_of_two("a sub-group not available for the FIELD target",
                                        " FIELD ORAT 2000 3* NONE /\n G2 ORAT 700 3* NONE NO /\n/"))


@case("group_well_not_available", "WGRUPCON item 2 NO: a producer on its own ORAT target outside FIELD's")
def _():
    d = two_groups_of_two("a producer not available for group control", " FIELD ORAT 2000 3* NONE /\n/",
                          " P4 NO /\n/")
    d.set("SCHEDULE", "WCONPROD", "".join(" %s OPEN GRUP 2* 1* 1* 1* 1000 /\n" % w for w in ("P1", "P2", "P3"))
          + " P4 OPEN ORAT 300 4* 1000 /\n/")
    return fine_steps(d)


def two_injection_groups(title, gconinje):
    """The five-spot's producers under FIELD ORAT 2000; two water injectors, each in its own group
    (GA: I1 at the centre, GB: I2 in a middle edge cell), both GRUP."""
    d = group_deck(title, " FIELD ORAT 2000 3* NONE /\n/", gconinje)
    d.set("RUNSPEC", "WELLDIMS", " 6 20 6 6 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 1 1 1* OIL /\n P2 G1 10 1 1* OIL /\n P3 G2 1 10 1* OIL /\n"
          " P4 G2 10 10 1* OIL /\n I1 GA 5 5 1* WATER /\n I2 GB 5 10 1* WATER /\n/")
    d.set("SCHEDULE", "GRUPTREE", " G1 FIELD /\n G2 FIELD /\n GA FIELD /\n GB FIELD /\n/")
    d.set("SCHEDULE", "COMPDAT", d.get("SCHEDULE", "COMPDAT")[:-1] + " I2 5 10 1 3 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN GRUP 1* 1* 6000 /\n I2 WATER OPEN GRUP 1* 1* 6000 /\n/")
    return d


@case("group_inj_guide", "GCONINJE guide rates of injection groups (item 9) under a FIELD WATER RATE target")
def _():
    return two_injection_groups("injection group guide rates", " FIELD WATER RATE 2400 /\n"
                                " GA WATER NONE 5* 2.0 RATE /\n GB WATER NONE 5* 1.0 RATE /\n/")


@case("group_inj_not_available", "GCONINJE item 8 NO: an injection group on its own rate outside FIELD's")
def _():
    return two_injection_groups("an injection group not available for the FIELD target",
                                " FIELD WATER RATE 2400 /\n GB WATER RATE 800 3* NO /\n/")


@case("group_inj_rein_group", "GCONINJE REIN of another group's water (item 11)")
def _():
    d = group_deck("reinjection of the water of G2", " FIELD ORAT 2000 3* NONE /\n/",
                   " GI WATER REIN 2* 1.5 4* G2 /\n/")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8045 0 7000 0 1* 1* 0 /")
    return d


def shut_and_reopen(title, controls, shut, reopen):
    """A deck whose controls shut the wells by their status items for 75 days and open them again."""
    d = ow_base(title)
    d.sections["SCHEDULE"] = [(k, v) for k, v in d.sections["SCHEDULE"] if k not in ("WCONPROD", "WCONINJE")]
    for k, v in controls:
        d.add("SCHEDULE", k, v)
    d.add("SCHEDULE", "TSTEP", " %g 30*5 /" % FIRST_STEP)
    for k, v in shut:
        d.add("SCHEDULE", k, v)
    d.add("SCHEDULE", "TSTEP", " 15*5 /")
    for k, v in reopen:
        d.add("SCHEDULE", k, v)
    d.add("SCHEDULE", "TSTEP", " 45*5 /")
    d.add("SCHEDULE", "TSTEP*")
    d.steps = 0
    return d


@case("status_shut", "WCONPROD item 2 and WCONINJE item 3 SHUT, then OPEN")
def _():
    prod, inj = "P1 %s ORAT 2000 4* 1000 /\n/", "I1 WATER %s RATE 2500 1* 6000 /\n/"
    return shut_and_reopen("wells shut by their controls",
                           [("WCONPROD", prod % "OPEN"), ("WCONINJE", inj % "OPEN")],
                           [("WCONPROD", prod % "SHUT"), ("WCONINJE", inj % "SHUT")],
                           [("WCONPROD", prod % "OPEN"), ("WCONINJE", inj % "OPEN")])


@case("hist_status_shut", "WCONHIST item 2 STOP and WCONINJH item 3 SHUT, then OPEN")
def _():
    prod, inj = "P1 %s ORAT 1500 0 /\n/", "I1 WATER %s 1400 /\n/"
    return shut_and_reopen("history wells shut by their controls",
                           [("WCONHIST", prod % "OPEN"), ("WCONINJH", inj % "OPEN")],
                           [("WCONHIST", prod % "STOP"), ("WCONINJH", inj % "SHUT")],
                           [("WCONHIST", prod % "OPEN"), ("WCONINJH", inj % "OPEN")])


@case("welopen_connection", "WELOPEN of one connection (items 3 to 5): P1's bottom connection shut, then "
      "opened as COMPDAT shuts its top one (item 6)")
def _():
    return shut_and_reopen("a connection shut by WELOPEN",
                           [("WCONPROD", "P1 OPEN ORAT 2000 4* 1000 /\n/"),
                            ("WCONINJE", "I1 WATER OPEN RATE 2500 1* 6000 /\n/")],
                           [("WELOPEN", " P1 SHUT 10 10 3 /\n/")],
                           [("WELOPEN", " P1 OPEN 10 10 3 /\n/"), ("COMPDAT", " P1 10 10 1 1 SHUT 2* 0.5 /\n/")])


@case("wpimult", "WPIMULT of a BHP producer: all its connections halved, then its bottom one halved again "
      "(cumulative), then COMPDAT of its top one drops that one's multiplier")
def _():
    d = ow_base("connection factors multiplied by WPIMULT")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN BHP 5* 3000 /\n/")
    d.add("SCHEDULE", "TSTEP", " %g 30*5 /" % FIRST_STEP)
    d.add("SCHEDULE", "WPIMULT", " P1 0.5 /\n/")
    d.add("SCHEDULE", "TSTEP", " 15*5 /")
    d.add("SCHEDULE", "WPIMULT", " P1 0.5 10 10 3 /\n/")
    d.add("SCHEDULE", "TSTEP", " 15*5 /")
    d.add("SCHEDULE", "COMPDAT", " P1 10 10 1 1 OPEN 2* 0.5 /\n/")
    d.add("SCHEDULE", "TSTEP", " 30*5 /")
    d.add("SCHEDULE", "TSTEP*")
    d.steps = 0
    return d


@case("welspecs_no_crossflow", "WELSPECS item 10 NO (no crossflow): a producer across layers of different "
      "pressure, shut by WELOPEN for 75 days")
def _():
    d = shut_and_reopen("a producer without crossflow",
                        [("WCONPROD", "P1 OPEN ORAT 2000 4* 1000 /\n/"),
                         ("WCONINJE", "I1 WATER OPEN RATE 2500 1* 6000 /\n/")],
                        [("WELOPEN", " P1 SHUT /\n/")], [("WELOPEN", " P1 OPEN /\n/")])
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL 3* NO /\n I1 G1 1 1 1* WATER /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n I1 1 1 3 3 OPEN 2* 0.5 /\n/")
    return d


@case("pvtw_viscosibility", "PVTW viscosibility (item 5): the water viscosity falls with pressure")
def _():
    d = ow_base("water viscosibility")
    d.set("PROPS", "PVTW", " 4000 1.01 3E-6 0.5 1E-4 /")
    return d


@case("drsdt_free", "DRSDT 0 FREE (item 2): no re-dissolution into cells with free gas")
def _():
    d = bo_base("DRSDT FREE")
    d.sections["SCHEDULE"].insert(0, ("DRSDT", " 0 FREE /"))
    return d


@case("jfunc_items", "JFUNC exponents (items 4 and 5) and permeability direction Z (item 6)")
def _():
    d = build("jfunc")
    d.title = "J-function with its exponents and direction"
    d.set("GRID", "JFUNC", " WATER 22.0 1* 0.6 0.4 Z /")
    return d


@case("vfp_wor_glr", "VFPPROD with WOR and GLR fraction types (header items 4 and 5)")
def _():
    d = build("vfp_thp")
    d.title = "THP-limited wells, WOR and GLR table"
    d.set("SCHEDULE", "VFPPROD", VFP.replace("'WCT' 'GOR'", "'WOR' 'GLR'"))
    return d


@case("msw_abs", "WELSEGS ABS lengths, HF- pressure drop and a flow area; COMPSEGS with depths and "
      "segment numbers")
def _():
    d = build("msw")
    d.title = "multi-segment producer, absolute lengths"
    # One record a segment: Flow 2022.10 asserts on a range of segments with ABS lengths.
    d.set("SCHEDULE", "WELSEGS", " P1 8035 0.0 1* ABS HF- HO /\n" + "".join(
        " %d %d 1 %d %d 8035 0.4 1E-4 0.2 /\n" % (n, n, n - 1, 100 * (n - 1)) for n in range(2, 9)) + "/")
    d.set("SCHEDULE", "COMPSEGS", " P1 /\n" + "".join(" %d 10 2 1 %d %d 2* 8035 1* %d /\n" % (
        i, 50 + 100 * (i - 4), 150 + 100 * (i - 4), i - 2) for i in range(4, 11)) + "/")
    return d


# -- GRID and EDIT keywords of the geology import, and their items ----------------------------------
HALVES = " " + " ".join(["5*1 5*2"] * 30) + " /"


@case("grid_nnc", "NNC (a given connection across the grid) and MULTREGT on non-neighbour connections only "
      "(item 5 NNC)")
def _():
    d = ow_base("NNC with MULTREGT NNC")
    d.add("GRID", "MULTNUM", HALVES)
    d.add("GRID", "FIPNUM", HALVES)
    d.add("GRID", "NNC", " 3 3 3 8 8 1 20 /\n/")
    d.add("GRID", "MULTREGT", " 1 2 0.5 XYZ NNC M /\n/")
    return d


def multregt_sets(title, record):
    d = ow_base(title)
    d.add("GRID", "FLUXNUM", HALVES)
    d.add("GRID", "OPERNUM", " 100*1 200*2 /")
    d.add("GRID", "MULTREGT", record)
    return d


@case("grid_multregt_flux", "MULTREGT in X only on FLUXNUM regions without NNCs (items 4 to 6)")
def _():
    return multregt_sets("MULTREGT X NONNC on FLUXNUM", " 1 2 0.05 X NONNC F /\n/")


@case("grid_multregt_oper", "MULTREGT in Z only on OPERNUM regions")
def _():
    return multregt_sets("MULTREGT Z on OPERNUM", " 1 2 0.2 Z 1* O /\n/")


@case("grid_multregt_two_sets", "MULTREGT records for one region pair on two region sets (FLUXNUM in X, "
      "OPERNUM in Z)",
      differs="the two records name regions 1 and 2 of different arrays (FLUXNUM, OPERNUM) and different "
      "faces, and zansim applies both; OPM Flow 2022.10 keys a record on the two region numbers alone, so "
      "the later record replaces the earlier whatever its region set and directions (its INIT TRANX "
      "across I=5/6 stays unscaled and only TRANZ gets 0.2; with the records swapped only TRANX gets 0.05)")
def _():
    return multregt_sets("MULTREGT on FLUXNUM and OPERNUM", " 1 2 0.05 X NONNC F /\n 1 2 0.2 Z 1* O /\n/")


@case("grid_multregt_repeat", "MULTREGT: a later record for the same region pair of one set replaces the "
      "earlier one in every direction")
def _():
    d = ow_base("MULTREGT X then Z for one pair")
    d.add("GRID", "MULTNUM", " " + " ".join(["5*1 5*2"] * 10) + " 200*2 /")
    d.add("GRID", "MULTREGT", " 1 2 0.05 X ALL M /\n 1 2 0.2 Z ALL M /\n/")
    return d


@case("edit_region_sets", "EQUALREG, MULTIREG, ADDREG and COPYREG on FLUXNUM and OPERNUM regions (item 4)")
def _():
    d = ow_base("region edits on FLUXNUM and OPERNUM")
    d.add("GRID", "FLUXNUM", HALVES)
    d.add("GRID", "OPERNUM", " 100*1 200*2 /")
    d.add("GRID", "EQUALREG", " PERMX 300 2 F /\n/")
    d.add("GRID", "MULTIREG", " PERMZ 0.5 2 O /\n/")
    d.add("GRID", "ADDREG", " PORO 0.02 2 F /\n/")
    d.add("GRID", "COPYREG", " PERMX PERMY 2 F /\n/")
    return d


@case("grid_mult_minus", "MULTY and the minus-face multipliers MULTX-, MULTY-, MULTZ-")
def _():
    d = ow_base("minus-face transmissibility multipliers")
    d.add("GRID", "MULTY", " 300*0.5 /")
    d.add("GRID", "MULTX-", " 300*0.7 /")
    d.add("GRID", "MULTY-", " 150*0.6 150*1 /")
    d.add("GRID", "MULTZ-", " 100*1 100*0.2 100*1 /")
    return d


@case("grid_dxv", "DXV, DYV, DZV cell sizes, MAPAXES, GRIDUNIT and NEWTRAN")
def _():
    d = ow_base("DXV / DYV / DZV")
    for k in ("DX", "DY", "DZ"):
        d.drop("GRID", k)
    d.sections["GRID"].insert(0, ("MAPAXES", " 0 1000 0 0 1000 0 /"))
    d.sections["GRID"].insert(1, ("GRIDUNIT", " FEET /"))
    d.sections["GRID"].insert(2, ("NEWTRAN", ""))
    d.sections["GRID"].insert(3, ("DXV", " 5*80 5*120 /"))
    d.sections["GRID"].insert(4, ("DYV", " 10*100 /"))
    d.sections["GRID"].insert(5, ("DZV", " 20 30 25 /"))
    return d


def cornerpoint_tran(title, keyword):
    d = build("grid_cornerpoint")
    d.title = title
    d.sections["GRID"].insert(0, (keyword, ""))
    return d


@case("grid_oldtran", "OLDTRAN on a tilted corner-point grid")
def _():
    return cornerpoint_tran("corner-point grid, OLDTRAN", "OLDTRAN")


@case("grid_oldtranr", "OLDTRANR on a tilted corner-point grid")
def _():
    return cornerpoint_tran("corner-point grid, OLDTRANR", "OLDTRANR")


@case("edit_porv", "PORV on a box in the EDIT section")
def _():
    d = ow_base("pore volumes given on a box")
    d.add("EDIT", "BOX", " 1 5 1 5 1 1 /")
    d.add("EDIT", "PORV", " 25*9000 /")
    d.add("EDIT", "ENDBOX")
    return d


@case("edit_multpv", "MULTPV in the EDIT section")
def _():
    d = ow_base("pore volumes multiplied")
    d.add("EDIT", "MULTPV", " 100*1.2 200*1 /")
    return d


def porv_box(d):
    d.add("EDIT", "BOX", " 1 5 1 5 1 1 /")
    d.add("EDIT", "PORV", " 25*9000 /")
    d.add("EDIT", "ENDBOX")


@case("edit_porv_multpv", "PORV on a box, then MULTPV over the top layer (EDIT edits in order)",
      differs="EDIT edits act in order on the pore volume as it stands, so MULTPV 1.2 after PORV 9000 gives "
      "10800 rb in the box (as MULTIPLY PORV after EQUALS PORV gives in both programs: deck "
      "edit_porv_multiply); OPM Flow 2022.10 drops a MULTPV that follows PORV in every cell: its INIT "
      "PORV is 9000 in the box and the unscaled 7124.3 rb outside it, where MULTPV alone gives 8549.2")
def _():
    d = ow_base("PORV, then MULTPV")
    porv_box(d)
    d.add("EDIT", "MULTPV", " 100*1.2 200*1 /")
    return d


@case("edit_multpv_porv", "MULTPV over the top layer, then PORV on a box: the given pore volumes replace")
def _():
    d = ow_base("MULTPV, then PORV")
    d.add("EDIT", "MULTPV", " 100*1.2 200*1 /")
    porv_box(d)
    return d


@case("edit_porv_multiply", "EQUALS PORV on a box, then MULTIPLY PORV over the top layer")
def _():
    d = ow_base("EQUALS PORV, then MULTIPLY PORV")
    d.add("EDIT", "EQUALS", " PORV 9000 1 5 1 5 1 1 /\n/")
    d.add("EDIT", "MULTIPLY", " PORV 1.2 1 10 1 10 1 1 /\n/")
    return d


@case("grid_pinch_items", "MINPORV and PINCH with a largest gap, ALL pinch-outs and ALL MULTZ (items 3 to 5)")
def _():
    d = ow_base("PINCH items 3 to 5")
    d.set("GRID", "DZ", " 100*20 50*0.01 50*30 100*25 /")
    d.add("GRID", "MULTZ", " 100*0.5 100*0.2 100*1 /")
    d.add("GRID", "MINPORV", " 5 /")
    d.add("GRID", "PINCH", " 0.5 GAP 5 ALL ALL /")
    return d


@case("grid_minpvv", "MINPVV (a minimum pore volume per cell) with PINCH")
def _():
    d = ow_base("MINPVV")
    d.set("GRID", "DZ", " 100*20 50*0.01 50*30 100*25 /")
    d.add("GRID", "MINPVV", " 300*5 /")
    d.add("GRID", "PINCH", " 0.5 /")
    return d


@case("grid_depth", "DEPTH (cell centre depths given)")
def _():
    d = ow_base("cell depths given")
    d.add("GRID", "DEPTH", " 100*8015 100*8040 100*8067.5 /")
    return d


@case("hysteresis_pc", "EHYSTR curvature (item 1) with capillary-pressure hysteresis (item 5 BOTH)",
      no_peer="Flow 2022.10 stops on this deck: its step falls below --solver-min-time-step")
def _():
    d = build("hysteresis")
    d.title = "capillary-pressure hysteresis"
    d.set("PROPS", "SWOF", SWOF_PC + "\n 0.2 0.0 1.0 4\n 0.4 0.05 0.4 1.5\n 0.6 0.2 0.1 0.5\n 0.8 0.5 0.0 0.1\n"
          " 1.0 1.0 0.0 0 /")
    d.set("PROPS", "EHYSTR", " 0.4 2 1* 1* BOTH /")
    d.set("SOLUTION", "EQUIL", " 8000 3600 8060 0 7000 0 1 0 0 /")
    return d


@case("jfunc_gas", "JFUNC GAS with the gas-oil surface tension (item 3)")
def _():
    d = gas_cap(bo_base("J-function of the gas-oil Pc"), 8020, 9000, 0)
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SGOF", " 0.0 0.0 1.0 0\n 0.1 0.02 0.6 0.05\n 0.3 0.15 0.2 0.1\n 0.5 0.4 0.02 0.2\n"
          " 0.8 0.8 0.0 0.4 /")
    d.add("GRID", "JFUNC", " GAS 1* 15.0 /")
    return d


def vfp_metric_table():
    """VFP's table in METRIC units (header item 8), for a FIELD deck."""
    rows = VFP.splitlines()
    out = [" 1 %.3f 'LIQ' 'WCT' 'GOR' 'THP' '' 'METRIC' 'BHP' /" % (7990.0 * 0.3048),
           " " + " ".join("%.4f" % (float(v) * 0.158987) for v in rows[1].split()[:-1]) + " /",
           " " + " ".join("%.4f" % (float(v) * 0.0689476) for v in rows[2].split()[:-1]) + " /"]
    out += rows[3:6]
    for r in rows[6:]:
        w = r.split()
        out.append(" " + " ".join(w[:4]) + " " + " ".join("%.4f" % (float(v) * 0.0689476) for v in w[4:-1]) + " /")
    return "\n".join(out)


@case("vfp_metric", "VFPPROD table in METRIC units in a FIELD deck (header item 8)",
      no_peer="Flow 2022.10 refuses it: \"Deck units are not equal VFPPROD table units\"")
def _():
    d = build("vfp_thp")
    d.title = "THP-limited wells, METRIC production table"
    d.set("SCHEDULE", "VFPPROD", vfp_metric_table())
    return d


VFPI_GAS = """ 3 7990.0 'GAS' 'THP' 'FIELD' 'BHP' /
 500 1000 2000 4000 8000 /
 500 1500 3000 /
 1 3900 3920 3960 4050 4250 /
 2 4400 4420 4460 4550 4750 /
 3 5200 5220 5260 5350 5550 /"""


@case("vfp_gas_inj", "VFPINJ table of a gas injector (header item 3 GAS) with its THP limit binding")
def _():
    d = build("inj_gas")
    d.title = "gas injector on THP"
    d.insert_after("RUNSPEC", "WELLDIMS", "VFPIDIMS", " 5 3 1 /")
    d.sections["SCHEDULE"].insert(0, ("VFPINJ", VFPI_GAS))
    d.set("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 4000 1* 6000 1000 3 /\n/")
    return d


@case("msw_branch", "WELSEGS and COMPSEGS with a second branch (row items 3 and 4)")
def _():
    d = build("msw")
    d.title = "multi-segment producer with a lateral"
    d.set("RUNSPEC", "WSEGDIMS", " 1 12 2 /")
    d.set("SCHEDULE", "COMPDAT", "".join(" P1 %d 10 2 2 OPEN 2* 0.5 3* X /\n" % i for i in range(4, 11)) +
          "".join(" P1 7 %d 2 2 OPEN 2* 0.5 3* Y /\n" % j for j in range(6, 10)) + " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WELSEGS", " P1 8035 0.0 1* INC HFA HO /\n 2 8 1 1 100 0.0 0.4 1E-4 /\n"
          " 9 12 2 5 100 0.0 0.4 1E-4 /\n/")
    d.set("SCHEDULE", "COMPSEGS", " P1 /\n" + "".join(" %d 10 2 1 %d %d /\n" % (i, 50 + 100 * (i - 4), 150 + 100 * (i - 4))
                                                      for i in range(4, 11)) +
          "".join(" 7 %d 2 2 %d %d /\n" % (j, 450 + 100 * (9 - j), 550 + 100 * (9 - j)) for j in range(9, 5, -1)) + "/")
    return d


@case("trajectory_items", "COMPTRAJ with connection factor, Kh and skin (items 9 to 12) and a shut interval",
      no_peer="WELTRAJ / COMPTRAJ are newer OPM keywords than Flow 2022.10")
def _():
    d = build("trajectory")
    d.title = "connections from a trajectory, items given"
    d.set("SCHEDULE", "COMPTRAJ", " P1 1 8000 8050 2* OPEN 1* 20 0.5 4000 2.0 /\n"
          " P1 1 8050 8075 2* SHUT 2* 0.5 /\n/")
    return d


def build(name):
    return CASES[name][1]()


def write_deck(name, folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name.upper() + ".DATA")
    with open(path, "w") as f:
        f.write(build(name).text())
    return path


# --------------------------------------------------------------------------------------------------
# Runs and figures.
PHASES = [("O", "oil"), ("W", "water"), ("G", "gas")]


def zansim_series(zansim, deck, work):
    prefix = os.path.join(work, "zan", "case")
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    log = os.path.join(work, "zansim.log")
    rc = run_status([zansim, deck, "--out", prefix], log)
    text = open(log, errors="replace").read()
    if rc != 0:
        return None, "zansim failed (exit %d): %s" % (rc, last_error(text))
    rows = read_zansim(prefix + "_summary.csv")
    inplace = {}
    m = re.search(r"initial oil in place ([-0-9.eE+]+)[^,\n]*(?:, water ([-0-9.eE+]+))?(?:, gas ([-0-9.eE+]+))?", text)
    if m:
        for key, value in zip(("FOIP", "FWIP", "FGIP"), m.groups()):
            if value is not None:
                inplace[key] = float(value)
    for key, word in (("FWIP", "water"), ("FGIP", "gas")):
        if key not in inplace:
            g = re.search(r"initial %s in place ([-0-9.eE+]+)" % word, text)
            if g:
                inplace[key] = float(g.group(1))
    series = {"TIME": [r["TIME_DAYS"] for r in rows]}
    # zansim writes FIELD gas volumes in scf, Flow in Mscf.
    gas = 1e-3 if re.search(r"^FIELD\s*$", open(deck).read(), re.M) else 1.0
    if "FGIP" in inplace:
        inplace["FGIP"] *= gas
    for key in rows[0]:
        if key == "TIME_DAYS":
            continue
        name = key
        if ":" in key:  # zansim's well vectors: WOR (rate of oil), WOT (total); signs by producer / injector
            kind, well = key.split(":", 1)
            name = {"WOR": "WOPR", "WWR": "WWPR", "WGR": "WGPR", "WOT": "WOPT", "WWT": "WWPT",
                    "WGT": "WGPT"}.get(kind, kind) + ":" + well
        factor = gas if name.split(":")[0] in ("FGPR", "FGIR", "FGPT", "FGIT", "FGIP", "WGPR", "WGPT") else 1.0
        series[name] = [r[key] * factor for r in rows]
    return {"series": series, "inplace": inplace, "log": text}, None


def last_error(text):
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    for l in lines:
        if "ERROR" in l or "error:" in l:
            return l[:200]
    return lines[-1][:200] if lines else "(no output)"


def flow_series(deck, work, step):
    folder = os.path.join(work, "flow")
    os.makedirs(folder, exist_ok=True)
    log = os.path.join(work, "flow.log")
    rc = run_status(["flow", deck, "--output-dir=" + folder, "--threads-per-process=1",
                     "--solver-max-time-step-in-days=%g" % step, "--tolerance-cnv-relaxed=0.01"], log)
    base = os.path.join(folder, os.path.splitext(os.path.basename(deck))[0])
    if rc != 0 or not os.path.exists(base + ".SMSPEC"):
        text = open(log, errors="replace").read()
        return None, "Flow failed (exit %d): %s" % (rc, last_error(text))
    import opm.io.ecl as ecl
    try:
        smry = ecl.ESmry(base + ".SMSPEC")
        series = {k: [float(v) for v in smry[k, True]] for k in smry.keys()}
    except (RuntimeError, ValueError) as e:
        return None, "Flow's summary cannot be read: %s" % e
    return {"series": series}, None


def compare(zan, peer, deck_name):
    """The figures of one deck: a dict of name -> (relative difference, where) and the worst of
    each kind."""
    zs, ps = zan["series"], peer["series"]
    zt, pt = zs["TIME"], ps["TIME"]
    # Report times: Flow's report steps; zansim's rows at the same times.
    index = []
    for n, t in enumerate(pt):
        best = min(range(len(zt)), key=lambda m: abs(zt[m] - t))
        if abs(zt[best] - t) <= 2e-3 * max(1.0, t) or abs(zt[best] - t) < 0.01:
            index.append((n, best))
    figures = {"inplace": {}, "cum": {}, "rate": {}, "pressure": {}}
    notes = []
    if len(index) < len(pt) or abs(zt[-1] - pt[-1]) > 1e-2:
        notes.append("report times differ: zansim ends at %g, Flow at %g (%d of %d matched)" %
                     (zt[-1], pt[-1], len(index), len(pt)))
    first_p, first_z = index[0] if index else (0, 0)
    # In place at the first report step (0.01 day) and the initial FPR.
    # Every phase the deck has whose in-place quantity Flow reports is compared: a quantity that
    # zansim's log does not give fails the deck.
    phases = deck_phases(build(deck_name))
    for key, phase in (("FOIP", "OIL"), ("FWIP", "WATER"), ("FGIP", "GAS")):
        if key not in ps or phase not in phases:
            continue
        b = ps[key][first_p]
        if key not in zan["inplace"]:
            if b != 0.0:
                figures["inplace"][key] = None
                notes.append("in place %s: Flow gives %.6g, zansim's log gives no %s in place" %
                             (key, b, phase.lower()))
            continue
        a = zan["inplace"][key]
        if max(abs(a), abs(b)) > 0:
            figures["inplace"][key] = (relative(a, b), 0.0, a, b)
    if deck_name in PRESSURE_HOLD and "FPR" in zs and "FPR" in ps:
        worst = (0.0, 0.0, 0.0, 0.0)
        for n, m in index:
            a, b = zs["FPR"][m], ps["FPR"][n]
            if pt[n] < PRESSURE_HOLD[deck_name][1]:
                continue
            if a < 0.0:
                notes.append("FPR below zero at day %g: %.6g" % (pt[n], a))
            if abs(a - b) > abs(worst[0]):
                worst = (a - b, pt[n], a, b)
        figures["pressure"]["FPR"] = worst
    if "FPR" in zs and "FPR" in ps:
        a, b = zs["FPR"][first_z], ps["FPR"][first_p]
        figures["inplace"]["FPR"] = (relative(a, b), 0.0, a, b)

    wells = sorted({k.split(":", 1)[1] for k in ps if k.startswith("WBHP:")})
    producers = [w for w in wells if max(ps.get("WOPT:" + w, [0])[-1], ps.get("WWPT:" + w, [0])[-1],
                                         ps.get("WGPT:" + w, [0])[-1]) > 0]

    def zval(key, m, w=None):
        """zansim's value of a Flow vector: injection totals and rates are zansim's well vectors with
        the injector's sign."""
        if ":" not in key:
            return zs[key][m] if key in zs else None
        if ":" in key:
            kind, well = key.split(":", 1)
            phase = kind[1]
            if kind in ("W%sIR" % phase, "W%sIT" % phase):
                src = "W%sP%s:%s" % (phase, kind[3], well)
                if src in zs:
                    return max(zs[src][m], 0.0) if well not in producers else 0.0
            if kind in ("W%sPR" % phase, "W%sPT" % phase):
                src = "W%sP%s:%s" % (phase, kind[3], well)
                if src in zs:
                    return zs[src][m] if well in producers else 0.0
            if key in zs:
                return zs[key][m]
        return None

    # Steps near breakthrough, per producer.
    near = {w: set() for w in producers}
    for w in producers:
        for series_of in (lambda k, n, m: ps[k][n] if k in ps else None, lambda k, n, m: zval(k, m)):
            wct, gor = [], []
            for n, m in index:
                o = series_of("WOPR:" + w, n, m) or 0.0
                wa = series_of("WWPR:" + w, n, m) or 0.0
                g = series_of("WGPR:" + w, n, m) or 0.0
                wct.append(wa / (o + wa) if o + wa > 1e-9 else 0.0)
                gor.append(g / o if o > 1e-9 else 0.0)
            trickle = first = None
            g0 = next((g for g in gor if g > 0), 0.0)
            for s in range(len(index)):
                if trickle is None and (wct[s] > 0.001 or (g0 > 0 and gor[s] > 1.02 * g0)):
                    trickle = s
                if first is None and (wct[s] > 0.05 or (g0 > 0 and gor[s] > 1.2 * g0)):
                    first = s
                if s > 0 and (abs(wct[s] - wct[s - 1]) > 0.1 or
                              (gor[s - 1] > 0 and abs(gor[s] - gor[s - 1]) > 0.3 * gor[s - 1])):
                    near[w].add(s)
            if trickle is not None:
                last = first if first is not None else trickle
                near[w].update(range(max(0, trickle - 1), min(len(index), last + 4)))
    # Control switches: a step at which one of a well's rates changes by more than 15 % of the larger
    # of its value before and 2 % of the well's largest rate of its kind (either program).
    for w in wells:
        near.setdefault(w, set())
        for kind in ("WOPR", "WWPR", "WGPR", "WWIR", "WGIR"):
            key = kind + ":" + w
            if key not in ps:
                continue
            peak = max(abs(v) for v in ps[key])
            for s in range(1, len(index)):
                (n0, m0), (n1, m1) = index[s - 1], index[s]
                for a0, a1 in ((ps[key][n0], ps[key][n1]), (zval(key, m0) or 0.0, zval(key, m1) or 0.0)):
                    if abs(a1 - a0) > 0.15 * max(abs(a0), 0.02 * peak, 1e-9):
                        near[w].add(s)
    near_any = set().union(*near.values()) if near else set()

    # Cumulatives.
    totals = [k for k in ps if (k.startswith("F") or k.startswith("W")) and k.split(":")[0][-2:] in ("PT", "IT")
              and k.split(":")[0][1] in "OWG" and len(k.split(":")[0]) == 4]
    largest = {}
    for k in totals:
        kind = "gas" if k[1] == "G" else "liquid"
        largest[kind] = max(largest.get(kind, 0.0), abs(ps[k][-1]))
    for k in totals:
        final = ps[k][-1]
        z_final = zval(k, index[-1][1]) if index else None
        if z_final is None:
            continue
        kind = "gas" if k[1] == "G" else "liquid"
        if max(abs(final), abs(z_final)) < 1e-2 * largest.get(kind, 0.0) or max(abs(final), abs(z_final)) == 0:
            continue
        worst = (0.0, 0.0, 0.0, 0.0)
        for n, m in index:
            b = ps[k][n]
            if abs(b) < 0.1 * abs(final) or abs(b) < 1e-2 * largest.get(kind, 0.0):
                continue
            a = zval(k, m)
            r = relative(a, b, 1e-3 * largest.get(kind, 0.0))
            if abs(r) > abs(worst[0]):
                worst = (r, pt[n], a, b)
        figures["cum"][k] = worst

    # Rates and BHP.
    rates = [k for k in ps if (k.split(":")[0] in ("FOPR", "FWPR", "FGPR", "FWIR", "FGIR") or
                               (k.startswith("W") and k.split(":")[0] in
                                ("WOPR", "WWPR", "WGPR", "WWIR", "WGIR", "WBHP")))]
    def peak_of(k):
        """The largest rate of the same kind (liquid or gas) of the same well or the field in the run."""
        kind, _, owner = k.partition(":")
        gas = kind[1] == "G"
        same = [x for x in rates if x.partition(":")[2] == owner and not x.startswith("WBHP")
                and (x.partition(":")[0][1] == "G") == gas]
        return max(abs(v) for x in same for v in ps[x])

    for k in rates:
        well = k.split(":", 1)[1] if ":" in k else None
        if well is not None and well not in wells:
            continue
        peak = peak_of(k) if ps[k] and not k.startswith("WBHP") else 0.0
        worst = (0.0, 0.0, 0.0, 0.0)
        for s, (n, m) in enumerate(index):
            if well in near and s in near[well]:
                continue
            if well is None and s in near_any:
                continue
            a, b = zval(k, m), ps[k][n]
            if a is None:
                break
            if k.startswith("WBHP"):
                if b == 0.0 and a == 0.0:
                    continue  # a shut well
                if b == 0.0 or a == 0.0:
                    # Flow writes 0 for a well it has stopped: no BHP to compare when neither
                    # program moves fluid through it any more.
                    flowing = [x for x in rates if x.endswith(":" + well) and not x.startswith("WBHP")]
                    if all(abs(ps[x][n]) <= 0.02 * peak_of(x) and abs(zval(x, m) or 0.0) <= 0.02 * peak_of(x)
                           for x in flowing):
                        continue
                    r = 1.0
                else:
                    r = relative(a, b)
            else:
                if peak == 0.0 and abs(a) < 1e-9:
                    continue
                r = relative(a, b, 0.02 * peak)
            if abs(r) > abs(worst[0]):
                worst = (r, pt[n], a, b)
        figures["rate"][k] = worst
    return figures, notes


def deck_phases(d):
    """The phases of a deck: OIL, WATER and GAS as its RUNSPEC names them (live oil gives gas)."""
    words = {k for k, _ in d.sections["RUNSPEC"]}
    out = {p for p in ("OIL", "WATER", "GAS") if p in words}
    if "DISGAS" in words or "VAPOIL" in words:
        out.add("GAS")
    return out


def worst_of(figures, kind):
    items = {k: v for k, v in figures[kind].items() if v is not None}
    if not items:
        return None, (0.0, 0.0, 0.0, 0.0)
    k = max(items, key=lambda x: abs(items[x][0]))
    return k, items[k]


def known_faults():
    faults = {}
    if os.path.exists(KNOWN_FAULTS):
        with open(KNOWN_FAULTS) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    name, _, reason = line.partition(":")
                    faults[name.strip()] = reason.strip()
    return faults


def need_peer():
    """Returns when flow and opm.io are here; otherwise exits 77, or 1 when CI is set (CI must run
    the corpus)."""
    ci = os.environ.get("CI", "").lower() in ("1", "true", "yes")
    if shutil.which("flow") is None:
        print("peer-corpus: OPM Flow ('flow') is not installed; %s" % ("failed (CI must run the corpus)"
                                                                       if ci else "skipped"))
        sys.exit(1 if ci else SKIP)
    from opm_python import need_opm_io
    try:
        need_opm_io("peer-corpus")  # re-runs this script under a python3 that has opm.io when need be
    except SystemExit as e:
        sys.exit(1 if ci and e.code == SKIP else e.code)


def run_case(name, zansim, work, quiet=False):
    """Runs one deck; returns (row dict)."""
    features = CASES[name][0]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    deck_obj = build(name)
    deck = write_deck(name, work)
    row = {"name": name, "features": features, "error": None, "figures": None, "notes": []}
    zan, err = zansim_series(os.path.abspath(zansim), deck, work)
    if name in REFUSED:
        log = open(os.path.join(work, "zansim.log"), errors="replace").read()
        row["no_peer"] = "refused as it should be: %s" % REFUSED[name]
        if not err or REFUSED[name] not in log:
            row["error"] = "expected zansim to refuse the deck with \"%s\"; it %s" % (
                REFUSED[name], "ran" if not err else "failed otherwise: " + err)
        return row
    if err:
        row["error"] = err
    if name in NO_PEER:
        row["no_peer"] = NO_PEER[name]
        return row
    peer, perr = flow_series(deck, work, deck_obj.step)
    if perr:
        row["error"] = ((row["error"] + "; ") if row["error"] else "") + perr
    if row["error"]:
        return row
    row["figures"], row["notes"] = compare(zan, peer, name)
    return row


def verdict(row):
    """(within limits, the reasons when not)."""
    if row["error"]:
        return False, [row["error"]]
    if row.get("no_peer"):
        return True, []
    f = row["figures"]
    out = []
    for kind in ("inplace", "cum", "rate"):
        for k, v in sorted(f[kind].items()):
            if v is None:
                continue  # missing: among the notes
            r, t, a, b = v
            if abs(r) > LIMITS[kind]:
                out.append("%s %s %+.2f %% (day %g: zansim %.6g, Flow %.6g)" % (kind, k, 100 * r, t, a, b))
    for k, (d, t, a, b) in sorted(f["pressure"].items()):
        limit, since = PRESSURE_HOLD[row["name"]]
        if abs(d) > limit:
            out.append("pressure %s %+.3g (day %g: zansim %.6g, Flow %.6g; at most %g apart from day %g)" %
                       (k, d, t, a, b, limit, since))
    out += row["notes"]
    return not out, out


def row_text(row):
    if row.get("no_peer"):
        status = "ran (zansim only: %s)" % row["no_peer"] if not row["error"] else row["error"]
        return "| %s | %s | - | - | - | - | - | - | - | %s |" % (row["name"], row["features"], status)
    if row["error"]:
        return "| %s | %s | - | - | - | - | - | - | - | %s |" % (row["name"], row["features"], row["error"])
    f = row["figures"]
    fpr = f["inplace"].get("FPR")
    ck, c = worst_of(f, "cum")
    rk, r = worst_of(f, "rate")
    ok, _ = verdict(row)

    def in_place(key):
        if key not in f["inplace"]:
            return "-"
        v = f["inplace"][key]
        return "missing" if v is None else "%+.3f %%" % (100 * v[0])
    held = f["pressure"].get("FPR")
    return "| %s | %s | %.1f / %.1f%s | %s | %s | %s | %s | %s | %s |" % (
        row["name"], row["features"], fpr[2] if fpr else float("nan"), fpr[3] if fpr else float("nan"),
        " (FPR at most %+.3g apart, day %g)" % (held[0], held[1]) if held else "",
        in_place("FOIP"), in_place("FWIP"), in_place("FGIP"),
        "%s %+.2f %% (day %g)" % (ck, 100 * c[0], c[1]) if ck else "-",
        "%s %+.2f %% (day %g)" % (rk, 100 * r[0], r[1]) if rk else "-",
        "within" if ok else "outside")


HEADER = ("| deck | feature | FPR0 zansim / Flow | FOIP | FWIP | FGIP | worst cumulative | worst rate / BHP | "
          "limits |\n|---|---|---|---|---|---|---|---|---|")


def listed(name):
    """The reason a deck is expected outside its limits: a known fault or a documented difference."""
    if name in DIFFERS:
        return "documented difference: " + DIFFERS[name]
    known = known_faults()
    return "known fault: " + known[name] if name in known else None


def cmd_run(name, zansim, work):
    if name not in CASES:
        print("peer-corpus: no deck named %s" % name)
        return 2
    if name not in NO_PEER and name not in REFUSED:
        need_peer()
    row = run_case(name, zansim, work)
    print(HEADER)
    print(row_text(row))
    ok, reasons = verdict(row)
    for r in reasons:
        print("  " + r)
    reason = listed(name)
    if not os.environ.get("ZAN_PEER_KEEP"):
        shutil.rmtree(work, ignore_errors=True)
    if ok and reason:
        print("%s is listed (%s) but is within the limits: remove it from %s" %
              (name, reason, "DIFFERS in scripts/peer-corpus.py" if name in DIFFERS
               else os.path.relpath(KNOWN_FAULTS, ROOT)))
        return 1
    if not ok and reason:
        print(reason)
        return 0
    if not ok:
        print("%s: outside the limits (in place %.1f %%, cumulatives %.0f %%, rates and BHP %.0f %%)" %
              (name, 100 * LIMITS["inplace"], 100 * LIMITS["cum"], 100 * LIMITS["rate"]))
        return 1
    return 0


def cmd_table(zansim, work, names):
    need_peer()
    import concurrent.futures
    names = names or list(CASES)
    jobs = int(os.environ.get("ZAN_JOBS", "4"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        rows = list(pool.map(lambda n: run_case(n, zansim, os.path.join(work, n)), names))
    print(HEADER)
    bad = 0
    for row in rows:
        ok, reasons = verdict(row)
        line = row_text(row)
        reason = listed(row["name"])
        if not ok and reason:
            line = line[:-len("outside |")] + reason.split(":")[0] + " |" if line.endswith("outside |") else line
        print(line)
        if ok == bool(reason):
            bad += 1
    print()
    for row in rows:
        ok, reasons = verdict(row)
        reason = listed(row["name"])
        if reasons or reason:
            print("%s:%s" % (row["name"], " (%s)" % reason if reason else ""))
            for r in reasons:
                print("  " + r)
    if not os.environ.get("ZAN_PEER_KEEP"):
        shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


def deck_keywords(text):
    words = set()
    for line in text.splitlines():
        m = re.match(r"^([A-Z][A-Z0-9_+-]{0,7})\s*$", line)
        if m:
            words.add(m.group(1))
    return words


def cmd_coverage(root, zanimport=None):
    from peer_corpus_keywords import (ITEMS, ITEMS_NOT_COMPARED, KEYWORDS_NOT_COMPARED, applied_grid_keywords,
                                      item_name, items_set, translated_keywords)
    universe = translated_keywords(root)
    grid = {k: v for k, v in applied_grid_keywords(root).items() if k not in universe}
    covered = {}
    for name in CASES:
        for k in deck_keywords(build(name).text()):
            covered.setdefault(k, name)
    print("peer-corpus coverage: %d keywords the translator reports translated, %d more GRID / EDIT keywords "
          "the geology import applies, %d decks" % (len(universe), len(grid), len(CASES)))
    bad = 0
    for k in sorted(k for k in universe if k not in covered):
        print("no deck in the corpus uses %s (translated at %s)" % (k, universe[k]))
        bad += 1
    for k in sorted(grid):
        if k in KEYWORDS_NOT_COMPARED:
            if k in covered:
                print("%s is in KEYWORDS_NOT_COMPARED but deck %s uses it" % (k, covered[k]))
                bad += 1
        elif k not in covered:
            print("no deck in the corpus uses %s (applied by the geology import: %s)" % (k, grid[k]))
            bad += 1
    for k in sorted(KEYWORDS_NOT_COMPARED):
        if k not in grid:
            print("%s is in KEYWORDS_NOT_COMPARED but the geology import does not apply it" % k)
            bad += 1
        else:
            print("%s not compared: %s" % (k, KEYWORDS_NOT_COMPARED[k]))
    # Every item that changes the answer is set (to a value other than its default) by some deck.
    set_by = {}
    for name in CASES:
        for rows in build(name).sections.values():
            for k, data in rows:
                for n in items_set(k, data):
                    set_by.setdefault((k, n), name)
    for k in sorted(ITEMS):
        if k not in universe and k not in grid:
            print("%s has an item table but the translator does not report it translated nor the geology "
                  "import apply it" % k)
            bad += 1
        for n in sorted(ITEMS[k]):
            if (k, n) in ITEMS_NOT_COMPARED:
                print("%s %s is in both ITEMS and ITEMS_NOT_COMPARED" % (k, item_name(n)))
                bad += 1
            elif (k, n) not in set_by:
                print("no deck in the corpus sets %s %s (to other than its default)" % (k, item_name(n)))
                bad += 1
    for (k, n), reason in sorted(ITEMS_NOT_COMPARED.items(), key=lambda e: (e[0][0], str(e[0][1]))):
        print("%s %s not compared: %s" % (k, item_name(n), reason))
    print("peer-corpus coverage: %d items of %d keywords, %d set by a deck" %
          (sum(len(v) for v in ITEMS.values()), len(ITEMS), len(set_by)))
    if zanimport:
        # The decks that use a keyword must also reach its translation: the report of some deck
        # calls it translated.
        import tempfile
        reported = set()
        with tempfile.TemporaryDirectory() as work:
            for name in CASES:
                deck = write_deck(name, os.path.join(work, name))
                report = os.path.join(work, name, "report.md")
                run_status([zanimport, deck, "-o", os.path.join(work, name, "case.dat"), "--report", report,
                            "--no-zanl"], os.path.join(work, name, "zanimport.log"))
                if os.path.exists(report):
                    for line in open(report):
                        cells = [c.strip() for c in line.split("|")]
                        if len(cells) > 4 and cells[3] == "translated":
                            reported.add(cells[2].split()[0] if cells[2] else "")
        imported = set(translated_keywords(root, imported_only=True))
        for k in sorted(universe):
            # Schedule keywords go to the native schedule import whole and have no line of their own.
            if k in covered and k not in reported and k not in imported:
                print("%s is in deck %s but no deck's translation report calls it translated" % (k, covered[k]))
                bad += 1
    print("peer-corpus coverage: %s" % ("every translated keyword and tabled item has a deck" if not bad
                                       else "%d missing" % bad))
    return 1 if bad else 0


def main(argv):
    if not argv:
        print(__doc__)
        return 2
    cmd = argv[0]
    if cmd == "list" and len(argv) == 1:
        print("\n".join(CASES))
        return 0
    if cmd == "write" and len(argv) == 3:
        print(write_deck(argv[1], argv[2]))
        return 0
    if cmd == "run" and len(argv) == 4:
        return cmd_run(argv[1], argv[2], argv[3])
    if cmd == "table" and len(argv) >= 3:
        return cmd_table(argv[1], argv[2], argv[3:])
    if cmd == "coverage" and len(argv) in (2, 3):
        return cmd_coverage(argv[1], argv[2] if len(argv) == 3 else None)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
