"""Schedule-action decks (ACTIONX) on the group five-spot: a field condition, a group condition and a
condition over the producers that shuts the wells it matched ('?'), several times with a minimum wait,
each against Flow at the same days of firing.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.groups import group_deck
from peer_corpus.registry import case


def action_deck(title, action, gconprod=" FIELD ORAT 2000 3* NONE /\n/"):
    """The group oil-target five-spot at 1-day report steps (a firing lands on a step end that both
    programs take) with the ACTIONX block after the group controls."""
    d = group_deck(title, gconprod)
    d.insert_after("SCHEDULE", "GCONPROD", "ACTIONX", action.rstrip("\n"))
    return fine_steps(d)


@case("actionx_field", "ACTIONX on a field condition (FWCT): a producer shut and the field target cut, once")
def _():
    return action_deck("action on the field water cut",
                       " A_FIELD 1 /\n FWCT > 0.25 /\n/\nWELOPEN\n P4 SHUT /\n/\n"
                       "GCONPROD\n FIELD ORAT 1500 3* NONE /\n/\nENDACTIO")


@case("actionx_group", "ACTIONX on a group condition (GWCT 'G1') AND a date (MONTH >= FEB), the group's "
                       "producers on new limits")
def _():
    return action_deck("action on a group water cut",
                       " A_GROUP 1 /\n GWCT 'G1' > 0.2 AND /\n MONTH >= FEB /\n/\n"
                       "WCONPROD\n P1 OPEN GRUP 300 3* 1* 1000 /\n P2 OPEN GRUP 300 3* 1* 1000 /\n/\nENDACTIO")


@case("actionx_wells", "ACTIONX over the producers (WWCT 'P*'): the wells that matched shut by '?', up to "
                       "three runs 20 days apart")
def _():
    return action_deck("action on the water cuts of the producers",
                       " A_WELLS 3 20 /\n WWCT 'P*' > 0.3 /\n/\nWELOPEN\n '?' SHUT /\n/\nENDACTIO")


@case("actionx_wlist", "WLIST (NEW, ADD) and ACTIONX over a well list ('*OP'): the listed producers "
                       "that matched shut by '?', two runs 10 days apart")
def _():
    d = action_deck("action on a well list",
                    " A_LIST 2 10 /\n WWCT '*OP' > 0.3 /\n/\nWELOPEN\n '?' SHUT /\n/\nENDACTIO")
    d.insert_after("SCHEDULE", "GCONPROD", "WLIST", " '*OP' NEW P1 P3 /\n '*OP' ADD P4 /\n/")
    return d


@case("actionx_infill", "ACTIONX with WELSPECS, COMPDAT and WCONPROD: a shut infill producer's connections "
                        "opened and the well put on production when the field oil rate falls below its target")
def _():
    d = action_deck("action opening an infill well",
                    " A_INFILL 1 /\n FOPR < 1990 /\n/\nWELSPECS\n P5 G1 3 8 1* OIL /\n/\n"
                    "COMPDAT\n P5 3 8 1 3 OPEN 2* 0.5 /\n/\nWCONPROD\n P5 OPEN ORAT 400 4* 1000 /\n/\nENDACTIO")
    # Flow 2022.10 stops on a well that only an action defines: P5 is known, shut, from the start,
    # its connections shut (Flow 2022.10 also stops when an action adds connections to a well).
    d.insert_after("SCHEDULE", "WCONINJE", "WELSPECS", " P5 G1 3 8 1* OIL /\n/")
    d.insert_after("SCHEDULE", "WELSPECS", "COMPDAT", " P5 3 8 1 3 SHUT 2* 0.5 /\n/")
    d.insert_after("SCHEDULE", "COMPDAT", "WCONPROD", " P5 SHUT ORAT 400 4* 1000 /\n/")
    return d
