"""Decks that continue a base run from its ECLIPSE-format restart file (RESTART in SOLUTION, and
SKIPREST in SCHEDULE or a SCHEDULE that holds only what comes after the restart, the wells then from
the restart file). The base deck runs first in the restart deck's folder: Flow writes its own
restart file there, zansim its results through `zanview convert` (peer_corpus/restart_runs.py runs
the pair and compares the restarted runs from the restart time on, cumulatives from day 0).
"""
import copy

from peer_corpus.decks.bases import bo_base, ow_base
from peer_corpus.registry import build, case

ROOT = "BASE"


def restart_pair(base, title, step, first=1):
    """The restart deck of `base` at report step `step` (base gets unified restart output), its first
    report step `first` long."""
    base.set("RUNSPEC", "UNIFIN")
    base.set("RUNSPEC", "UNIFOUT")
    base.add("SCHEDULE", "RPTRST", " 'BASIC=2' /")
    # Report times of whole days: a restart file's date holds no fraction of a day for Flow.
    base.add("SCHEDULE", "TSTEP*", "TSTEP\n %g %d*%g /" % (first, base.steps, base.step))
    d = copy.deepcopy(base)
    d.title = title
    d.set("SOLUTION", "RESTART", " '%s' %d /" % (ROOT, step))
    d.sections["SCHEDULE"].insert(0, ("SKIPREST", ""))
    d.restart_base = (ROOT, base)
    return d


@case("restart_bo", "RESTART and SKIPREST: live oil continued from report step 11 of its base run")
def _():
    base = bo_base("live oil, the base run of a restart")
    base.set("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 3000 1* 6000 /\n/")
    return restart_pair(base, "live oil restarted at report step 11", 11)


@case("restart_ow", "RESTART and SKIPREST: oil-water continued from report step 6 of its base run")
def _():
    return restart_pair(ow_base("oil-water, the base run of a restart"), "oil-water restarted at report step 6", 6)


@case("restart_save", "RESTART from a SAVE file (item 3 SAVE, item 4 UNFORMATTED)",
      refused="RESTART item 3 (SAVE file flag) 'SAVE' (a restart from a SAVE file) is not supported yet")
def _():
    d = restart_pair(ow_base("oil-water, the base run of a restart"), "restart from a SAVE file", 6)
    d.set("SOLUTION", "RESTART", " '%s' 6 'SAVE' 'UNFORMATTED' /" % ROOT)
    return d


# The base run's SWATINIT scaled each cell's water-oil capillary pressure; Flow's restart file holds
# the scaled values (PPCW): zansim restarts from Flow's files and is compared with Flow's unbroken
# base run. Flow 2022.10's own restart runs with the table's capillary pressure (FWPR -4.9 % against
# its base run at day 296, as zansim's restart with *PCW 8 gives within 0.03 %), while zansim's
# restart with PPCW continues the base run.
def swatinit_pair(title):
    base = build("swatinit_ow")
    base.set("RUNSPEC", "TITLE", "SWATINIT, the base run of a restart")
    return restart_pair(base, title, 6)


@case("restart_swatinit", "RESTART of a SWATINIT deck: the scaled capillary pressure (PPCW) carried on")
def _():
    d = swatinit_pair("SWATINIT deck restarted at report step 6")
    d.restart_files = "flow"
    return d


# The same pair restarted from zansim's own files (zanview convert writes its PCW as PPCW): it must
# continue zansim's unbroken base run, and is compared with Flow's unbroken base run as above.
@case("restart_swatinit_own", "RESTART of a SWATINIT deck from zansim's converted files (PPCW of its PCW)")
def _():
    d = swatinit_pair("SWATINIT deck restarted from zansim's files at report step 6")
    d.against_base = True
    return d


@case("restart_lab", "RESTART and SKIPREST in LAB units: the state in kPa, the restart time in minutes",
      differs="OPM Flow 2022.10's LAB well rates contradict its own in-place volumes (as in lab_oil_water): "
      "its restarted producer reports 123.5 scc of oil by hour 26 while zansim's 1.63; the restart state "
      "agrees (FPR 140.0 atm in both, FOIP -0.081 %, FWIP +0.023 % at the first report), and zansim's "
      "restart continues its own unbroken base run")
def _():
    base = build("lab_oil_water")
    base.set("RUNSPEC", "TITLE", "LAB core flood, the base run of a restart")
    # Flow restarts at whole days only: report steps of 2 hours from the start, the restart at 24 hours.
    return restart_pair(base, "LAB core flood restarted at report step 12 (24 hours)", 12, first=2)


# The kr scanning curves go on from each cell's largest oil and gas saturation (SOMAX, SGMAX), which
# Flow's restart file holds: zansim restarts from Flow's files and is compared with Flow's unbroken
# base run.
@case("restart_hysteresis", "RESTART of a deck with kr hysteresis (SATOPTS HYSTER, EHYSTR): SOMAX and SGMAX")
def _():
    base = build("hysteresis")
    d = restart_pair(base, "hysteresis restarted at report step 6", 6)
    d.restart_files = "flow"
    return d


# The same deck restarted from zansim's own converted files (SOMAX and SGMAX from its turning
# points) at a later step, where more of the grid has a history: it must continue zansim's unbroken
# base run, and is compared with Flow's unbroken base run.
@case("restart_hysteresis_own", "RESTART of a kr-hysteresis deck from zansim's converted files (SOMAX, SGMAX)")
def _():
    base = build("hysteresis")
    d = restart_pair(base, "hysteresis restarted from zansim's files at report step 30", 30)
    d.against_base = True
    return d



# Without SKIPREST the SCHEDULE holds only what comes after the restart: both programs take the wells,
# their connections and controls from Flow's restart file (IWEL, SWEL, ICON, SCON, IGRP), and zansim's
# run is compared with Flow's unbroken base run after the restart.
@case("restart_wells", "RESTART without SKIPREST: the wells, connections and controls from the restart file")
def _():
    base = bo_base("live oil, the base run of a restart without SKIPREST")
    base.set("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 3000 1* 6000 /\n/")
    d = restart_pair(base, "live oil restarted at report step 11 from the restart file's wells", 11)
    # Report step 11 is day 51 (a first step of 1 day, then 5-day steps): the 80 steps after it.
    d.sections["SCHEDULE"] = [("RPTRST", " 'BASIC=2' /"),
                              ("TSTEP*", "TSTEP\n %d*%g /" % (base.steps - 10, base.step))]
    d.restart_files = "flow"
    return d


# The same without SKIPREST, with what the restart file must carry besides open wells on a rate: a
# shut connection (P1's top layer), a producer shut at the restart on a liquid rate (P2, in a second
# group), a water injector on a rate, and the deck's first keyword after the restart opening P2.
@case("restart_wells_shut", "RESTART without SKIPREST: shut wells and connections, liquid-rate and "
      "injection controls from the restart file, a well opened after the restart")
def _():
    base = bo_base("live oil with a shut producer, the base run of a restart without SKIPREST")
    base.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n P2 G2 6 4 1* OIL /\n I1 G1 1 1 1* WATER /\n/")
    base.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n P1 10 10 1 1 SHUT 2* 0.5 /\n"
             " P2 6 4 2 3 OPEN 2* 0.5 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    base.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 1200 4* 1000 /\n P2 SHUT LRAT 3* 600 1* 1500 /\n/")
    base.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 800 1* 5000 /\n/")
    d = restart_pair(base, "live oil restarted at report step 11: shut wells and connections", 11)
    # Report step 11 is day 51; P2 opens there.
    opened = "WELOPEN\n P2 OPEN /\n/\n"
    tail = "TSTEP\n %d*%g /" % (base.steps - 10, base.step)
    base.set("SCHEDULE", "TSTEP*", "TSTEP\n 1 10*%g /\n%s%s" % (base.step, opened, tail))
    d.restart_base = (ROOT, base)
    d.sections["SCHEDULE"] = [("RPTRST", " 'BASIC=2' /"), ("TSTEP*", opened + tail)]
    d.restart_files = "flow"
    return d
