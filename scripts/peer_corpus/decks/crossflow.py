"""Decks of well crossflow (WELSPECS item 10): an injector across two layers of different pressure
that do not communicate in the reservoir, so that the high-pressure layer flows through the
wellbore into the low-pressure one.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import ow_base
from peer_corpus.registry import case

# Layer 1 in equilibration region 1 at 4600 psia, layers 2 and 3 in region 2 at 3400 psia; no
# vertical flow between the layers, so only the wells join them.
LAYER_REGIONS = " 100*1 200*2 /"


def two_pressure_layers(title, item10):
    """I1 injects 300 stb/d across all three layers; P1 produces from layers 2 and 3 only."""
    d = ow_base(title)
    d.insert_after("RUNSPEC", "TABDIMS", "EQLDIMS", " 2 /")
    d.set("GRID", "PERMZ", " 300*0 /")
    d.set("SOLUTION", "EQUIL", " 8000 4600 9000 0 7000 0 1* 1* 0 /\n 8000 3400 9000 0 7000 0 1* 1* 0 /")
    d.set("REGIONS", "EQLNUM", LAYER_REGIONS)
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n I1 G1 1 1 1* WATER 3* %s /\n/" % item10)
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 2 3 OPEN 2* 0.5 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 800 4* 1000 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 300 1* 6000 /\n/")
    return d


# P1 reaches its BHP limit near day 130, inside a step: at 5-day limits the switch decides FOPR there
# (zansim -6.1 % from Flow), so both decks run at 1-day report steps.
@case("injector_crossflow", "WELSPECS item 10 defaulted (crossflow allowed): an injector across layers "
      "of 4600 and 3400 psia carries the high layer's fluid into the low one")
def _():
    return fine_steps(two_pressure_layers("an injector with crossflow", "1*"))


@case("injector_no_crossflow", "WELSPECS item 10 NO: the same injector without crossflow")
def _():
    return fine_steps(two_pressure_layers("an injector without crossflow", "NO"))


def segmented_injector(d):
    """I1 as a vertical multi-segment well: a top segment at 8000 ft and one segment at each
    connection's centre (8010, 8035 and 8062.5 ft)."""
    d.insert_after("RUNSPEC", "WELLDIMS", "WSEGDIMS", " 1 6 1 /")
    d.set("SCHEDULE", "WELSPECS", d.get("SCHEDULE", "WELSPECS").replace(" I1 G1 1 1 1*", " I1 G1 1 1 8000"))
    d.insert_after("SCHEDULE", "COMPDAT", "WELSEGS",
                   " I1 8000 0.0 1* INC HFA HO /\n 2 2 1 1 10 10 0.3 1E-4 /\n 3 3 1 2 25 25 0.3 1E-4 /\n"
                   " 4 4 1 3 27.5 27.5 0.3 1E-4 /\n/")
    d.insert_after("SCHEDULE", "WELSEGS", "COMPSEGS", " I1 /\n 1 1 1 1 0 20 /\n 1 1 2 1 20 50 /\n 1 1 3 1 50 75 /\n/")
    connections = "".join(" I1 1 1 %d /\n" % k for k in (1, 2, 3)) + "/"
    for vector in ("CWIR", "CWPR", "COPR"):
        d.add("SUMMARY", vector, connections)
    return d


# At 1-day steps like the standard decks (P1's switch to its BHP limit). Flow writes an injector's
# produced phases as negative injection rates (CWIR) and no oil rates, so the connection vectors
# show the direction of the top connection's flow only.
@case("msw_injector_crossflow", "WELSPECS item 10 defaulted on a multi-segment injector (WELSEGS, COMPSEGS): "
      "the high layer's fluid flows into its segment, mixes with the water and enters the low layers")
def _():
    return fine_steps(segmented_injector(two_pressure_layers("a multi-segment injector with crossflow", "1*")))


@case("msw_injector_crossflow_up", "WELSPECS item 10 defaulted on a multi-segment injector at 50 stb/d whose "
      "high-pressure layer lies below: its fluid rises through the segments into the upper layers")
def _():
    d = segmented_injector(two_pressure_layers("a multi-segment injector fed from below", "1*"))
    d.set("REGIONS", "EQLNUM", " 200*2 100*1 /")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 50 1* 6000 /\n/")
    return fine_steps(d)
