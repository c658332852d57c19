"""User-quantity decks (UDQ) on the group five-spot: one deck per family of the expression language
(arithmetic over well vectors, aggregations, sorting, assignments and update switches), each with its
quantities written as summary vectors (FU*, WU*, GU*) beside Flow's.
"""
from peer_corpus.deck import FIRST_STEP, fine_steps
from peer_corpus.decks.groups import group_deck
from peer_corpus.registry import build, case


def udq_deck(title, records, field=(), wells=(), groups=()):
    """The group oil-target five-spot with the UDQ records at the start of the schedule and their
    quantities in the summary."""
    d = group_deck(title, " FIELD ORAT 2000 3* NONE /\n/")
    d.insert_after("SCHEDULE", "GCONPROD", "UDQ", records + "/")
    for name in field:
        d.add("SUMMARY", name)
    for name in wells:
        d.add("SUMMARY", name, " /")
    for name in groups:
        d.add("SUMMARY", name, " /")
    return fine_steps(d)


@case("udq_arithmetic", "UDQ DEFINE: arithmetic on well and field vectors (one well's rate standing for all)")
def _():
    return udq_deck("user quantities: arithmetic",
                    " DEFINE WUCAP (WOPR P1 - 100) * 0.9 /\n DEFINE WUWCT2 WWCT 'P*' * 2 + 1 /\n"
                    " DEFINE FUVRR FWIR / (FOPR + FWPR) /\n",
                    field=("FUVRR",), wells=("WUCAP", "WUWCT2"))


@case("udq_aggregate", "UDQ DEFINE: SUM, AVEA, MAX, MIN, NORM1 and NORM2 over the producers")
def _():
    return udq_deck("user quantities: aggregations",
                    " DEFINE FUSUM SUM(WOPR 'P*') /\n DEFINE FUAVE AVEA(WOPR 'P*') /\n"
                    " DEFINE FUMAX MAX(WWCT 'P*') /\n DEFINE FUMIN MIN(WOPR 'P*') /\n"
                    " DEFINE FUN1 NORM1(WOPR 'P*' - 500) /\n DEFINE FUN2 NORM2(WOPR 'P*') /\n",
                    field=("FUSUM", "FUAVE", "FUMAX", "FUMIN", "FUN1", "FUN2"))


@case("udq_sort", "UDQ DEFINE: SORTA and SORTD ranks of the producers by their water cut and oil rate")
def _():
    d = udq_deck("user quantities: sorting",
                 " DEFINE WUINV 1/(WWCT 'P*' + 0.01) /\n DEFINE WURANKA SORTA(WUINV) /\n"
                 " DEFINE WURANKD SORTD(WOPR 'P*') /\n",
                 wells=("WUINV", "WURANKA", "WURANKD"))
    # Four different oil targets, so that no two producers tie in either ranking.
    d.set("SCHEDULE", "WCONPROD", "".join(" P%d OPEN ORAT %d 4* 1000 /\n" % (i, 200 + 150 * i)
                                          for i in range(1, 5)) + "/")
    d.drop("SCHEDULE", "GCONPROD")
    return d


@case("udq_assign", "UDQ ASSIGN (every well, then well P1) and UPDATE NEXT (a total frozen at its "
                    "first value), a group quantity")
def _():
    d = udq_deck("user quantities: assignments",
                 " DEFINE FUFIRST FOPT /\n UPDATE FUFIRST NEXT /\n DEFINE GUOPR GOPR * 2 /\n",
                 field=("FUFIRST",), wells=("WUA",), groups=("GUOPR",))
    # Flow 2022.10 assigns to a well only once it has been through a report step, and only to a
    # name written without quotes.
    d.add("SCHEDULE", "TSTEP", " %g /" % FIRST_STEP)
    d.add("SCHEDULE", "UDQ", " ASSIGN WUA 1 /\n ASSIGN WUA P1 5 /\n/")
    d.add("SCHEDULE", "TSTEP", " %d*%g /" % (d.steps, d.step))
    d.add("SCHEDULE", "TSTEP*")
    return d


@case("udq_param", "UDQPARAM: the value written for an undefined element (-5) and a comparison tolerance of 2 %")
def _():
    d = udq_deck("user quantities: parameters",
                 " DEFINE WUINV 1/(WWCT 'P*') /\n DEFINE WUNEAR WOPR 'P*' == 355 /\n",
                 wells=("WUINV", "WUNEAR"))
    d.set("RUNSPEC", "UDQPARAM", " 1* 1* -5 0.02 /")
    # P1 produces 350: equal to 355 within 2 %; P2 to P4 (500 to 800) are not.
    d.set("SCHEDULE", "WCONPROD", "".join(" P%d OPEN ORAT %d 4* 1000 /\n" % (i, 200 + 150 * i)
                                          for i in range(1, 5)) + "/")
    d.drop("SCHEDULE", "GCONPROD")
    return d


@case("udq_group_field", "UDQ DEFINE over the whole group tree (FIELD, a platform PLAT over G1 and G2, GI): "
                         "FIELD and PLAT are groups of GOPR's set (SUM, group quantities of FIELD and PLAT, "
                         "GOPR 'FIELD', GOPR 'PLAT')")
def _():
    d = udq_deck("user quantities over the group tree",
                 " DEFINE GUOPR2 GOPR * 2 /\n DEFINE FUSUMG SUM(GOPR) /\n DEFINE FUFLD GOPR 'FIELD' /\n"
                 " DEFINE FUNG SUM(GOPR * 0 + 1) /\n DEFINE FUPLAT GOPR 'PLAT' /\n",
                 field=("FUSUMG", "FUFLD", "FUNG", "FUPLAT"))
    d.set("RUNSPEC", "WELLDIMS", " 10 10 5 10 /")
    d.set("SCHEDULE", "GRUPTREE", " PLAT FIELD /\n G1 PLAT /\n G2 PLAT /\n GI FIELD /\n/")
    d.add("SUMMARY", "GUOPR2", " 'FIELD' 'PLAT' 'G1' 'G2' /")
    return d


@case("udq_action_wells", "ACTIONX over a well quantity (WUWCT2, twice the water cut): the producers that "
                     "matched shut by '?', up to three runs 20 days apart")
def _():
    d = udq_deck("user quantities in an action", " DEFINE WUWCT2 2 * WWCT 'P*' /\n", wells=("WUWCT2",))
    d.insert_after("SCHEDULE", "UDQ", "ACTIONX",
                   " A_UDQ 3 20 /\n WUWCT2 'P*' > 0.6 /\n/\nWELOPEN\n '?' SHUT /\n/\nENDACTIO")
    return d


# Flow 2022.10 stops on any connection or segment vector in a user quantity ("Keyword category
# 'Connection' (e.g., summary keyword COPR) is not supported"; a single element does not parse):
# zansim runs these alone. tests/sim/udq_connection_check.py holds them to the wells' own rates,
# and the quantities of single connections and segments were checked by hand against Flow's COPR,
# CWIR, SOFR and SPR summary vectors of the same decks without the user quantities.
CONNECTION_UDQ = (
    " DEFINE FUCOPR SUM(COPR 'P1') /\n DEFINE FUC1 COPR 'P1' 1 1 1 /\n DEFINE FUC2 COPR 'P1' 1 1 2 /\n"
    " DEFINE FUC3 COPR 'P1' 1 1 3 /\n DEFINE FUCWIR SUM(CWIR 'I1') /\n DEFINE FUI3 CWIR 'I1' 5 5 3 /\n"
    " DEFINE CUOPR2 COPR * 2 /\n DEFINE FUCU SUM(CUOPR2 'P1') / 2 /\n DEFINE FUMAXC MAX(COPR 'P*') /\n"
    " ASSIGN CUA 1 /\n ASSIGN CUA 'P1' 1 1 2 7 /\n DEFINE FUCA SUM(CUA 'P1') /\n DEFINE FUCPR CPR 'P1' 1 1 3 /\n")


@case("udq_connection", "UDQ DEFINE and ASSIGN over connections: SUM, MAX and single connections of COPR, "
                        "CWIR and CPR, a connection quantity (CU*) read by a field quantity",
      no_peer="Flow 2022.10 stops on a connection vector in a user quantity")
def _():
    return udq_deck("user quantities over connections", CONNECTION_UDQ,
                    field=("FUCOPR", "FUC1", "FUC2", "FUC3", "FUCWIR", "FUI3", "FUCU", "FUMAXC", "FUCA", "FUCPR"))


SEGMENT_UDQ = (
    " DEFINE FUS1 SOFR 'P1' 1 /\n DEFINE FUS5 SOFR 'P1' 5 /\n DEFINE FUS8 SOFR 'P1' 8 /\n"
    " DEFINE FUSW1 SWFR 'P1' 1 /\n DEFINE FUSP3 SPR 'P1' 3 /\n DEFINE SUOFR SOFR /\n"
    " DEFINE FUSMAX MAX(SUOFR 'P1') /\n ASSIGN SUB 'P1' 2 4 /\n DEFINE FUSB SUM(SUB 'P1') /\n")


@case("udq_segment", "UDQ DEFINE and ASSIGN over the segments of a multi-segment producer: SOFR, SWFR "
                     "and SPR of single segments, a segment quantity (SU*) and its MAX",
      no_peer="Flow 2022.10 stops on a segment vector in a user quantity")
def _():
    d = build("msw")
    d.title = "user quantities over segments"
    d.insert_after("SCHEDULE", "COMPSEGS", "UDQ", SEGMENT_UDQ + "/")
    for name in ("FUS1", "FUS5", "FUS8", "FUSW1", "FUSP3", "FUSMAX", "FUSB"):
        d.add("SUMMARY", name)
    return fine_steps(d)


# The restarted runs read no user quantities from the base run's restart file: the assignment is
# made again from the skipped schedule (WUA:P1 5 in both programs) and the group quantity is evaluated
# afresh (GUOPR:G1 1800 in both), but the total frozen after its first evaluation has no value in
# zansim's restart (FUFIRST undefined, with a warning naming it), while Flow 2022.10's evaluates it at
# every step after its restart (20400 at day 12, both base runs 1700). A run resumed from zansim's own
# restart file keeps it (tests/sim/udq_restart_check.py).
@case("udq_restart", "RESTART and SKIPREST of a deck with user quantities: an assignment of the base run "
                    "made again, a group quantity evaluated afresh, a total frozen before the restart "
                    "(UPDATE NEXT) named undefined")
def _():
    import copy
    from peer_corpus.decks.restarts import ROOT
    base = udq_deck("user quantities, the base run of a restart",
                    " DEFINE FUFIRST FOPT /\n UPDATE FUFIRST NEXT /\n DEFINE GUOPR GOPR * 2 /\n",
                    field=("FUFIRST",), wells=("WUA",), groups=("GUOPR",))
    # The producers on their own targets: Flow 2022.10's restart drops the group's oil target.
    base.set("SCHEDULE", "WCONPROD", "".join(" P%d OPEN ORAT %d 4* 1000 /\n" % (i, q)
                                             for i, q in ((1, 500), (2, 400), (3, 400), (4, 400))) + "/")
    base.drop("SCHEDULE", "GCONPROD")
    base.set("RUNSPEC", "UNIFIN")
    base.set("RUNSPEC", "UNIFOUT")
    base.add("SCHEDULE", "RPTRST", " 'BASIC=2' /")
    # Flow 2022.10 assigns to a well once it has been through a report step (as in udq_assign).
    base.add("SCHEDULE", "TSTEP", " 1 /")
    base.add("SCHEDULE", "UDQ", " ASSIGN WUA P1 5 /\n/")
    base.add("SCHEDULE", "TSTEP*", "TSTEP\n %d*%g /" % (base.steps, base.step))
    d = copy.deepcopy(base)
    d.title = "user quantities restarted at report step 11"
    d.set("SOLUTION", "RESTART", " '%s' 11 /" % ROOT)
    d.sections["SCHEDULE"].insert(0, ("SKIPREST", ""))
    d.restart_base = (ROOT, base)
    return d


def uda_deck(title, records, controls, field=(), wells=(), groups=(), extra=None):
    """A user-quantity deck whose `controls` (keyword, data) name its quantities in place of numbers
    (UDA) from the end of the first report step, when both programs have evaluated them once."""
    d = udq_deck(title, records, field, wells, groups)
    if extra:
        extra(d)
    d.add("SCHEDULE", "TSTEP", " %g /" % FIRST_STEP)
    for keyword, data in controls:
        d.add("SCHEDULE", keyword, data)
    d.add("SCHEDULE", "TSTEP", " %d*%g /" % (d.steps, d.step))
    d.add("SCHEDULE", "TSTEP*")
    return d


def own_rates(d):
    """The producers on oil targets of their own, without the group target."""
    d.set("SCHEDULE", "WCONPROD", "".join(" P%d OPEN ORAT %d 4* 1000 /\n" % (i, q)
                                          for i, q in ((1, 500), (2, 400), (3, 400), (4, 400))) + "/")
    d.drop("SCHEDULE", "GCONPROD")


@case("uda_wconprod", "UDA in WCONPROD: an oil and a liquid target from another well's rate, a BHP limit "
                      "below the field pressure")
def _():
    return uda_deck("user quantities in production controls",
                    " DEFINE WUCAP (WOPR P1 - 100) * 0.9 /\n DEFINE FUBHP FPR - 60 /\n",
                    [("WCONPROD", " P2 OPEN ORAT WUCAP 4* 1000 /\n P3 OPEN LRAT 3* WUCAP 1* 1000 /\n"
                                  " P4 OPEN ORAT 600 4* FUBHP /\n/")],
                    field=("FUBHP",), wells=("WUCAP",), extra=own_rates)


@case("uda_wconinje", "UDA in WCONINJE: the injector's rate from the field's oil and water rates, its BHP "
                      "limit rising with time")
def _():
    return uda_deck("user quantities in injection controls",
                    " DEFINE FUINJ 1.3 * FOPR + FWPR /\n DEFINE FUIBHP 4250 + 2 * TIME /\n",
                    [("WCONINJE", " I1 WATER OPEN RATE FUINJ 1* FUIBHP /\n/")],
                    field=("FUINJ", "FUIBHP"))


@case("uda_weltarg", "UDA in WELTARG: an oil target from the injection rate, a BHP limit rising with "
                     "time and an injection rate from the water produced")
def _():
    return uda_deck("user quantities in WELTARG",
                    " DEFINE FUQ 0.25 * FWIR /\n DEFINE FUBHP 3900 + TIME /\n DEFINE FUINJ 2400 - 0.5 * FWPR /\n",
                    [("WELTARG", " P1 ORAT FUQ /\n P2 BHP FUBHP /\n I1 WRAT FUINJ /\n/")],
                    field=("FUQ", "FUBHP", "FUINJ"), extra=own_rates)


@case("uda_gconprod", "UDA in GCONPROD: a group's oil target from a group quantity, the other group's "
                      "liquid target from the injection rate")
def _():
    return uda_deck("user quantities in group production targets",
                    " DEFINE GUOIL 900 + 0 * GOPR /\n DEFINE FULIQ 0.45 * FWIR /\n",
                    [("GCONPROD", " FIELD NONE /\n G1 ORAT GUOIL 3* NONE /\n G2 LRAT 3* FULIQ NONE /\n/")],
                    field=("FULIQ",), groups=("GUOIL",))


@case("uda_gconprod_field", "UDA in GCONPROD for FIELD: the field's oil target from a group quantity of "
                            "FIELD")
def _():
    return uda_deck("a group quantity in the field production target",
                    " DEFINE GUOIL 1500 + 0 * GOPR /\n",
                    [("GCONPROD", " FIELD ORAT GUOIL 3* NONE /\n/")])


@case("uda_gconinje", "UDA in GCONINJE: the field's water injection rate from its oil and water production")
def _():
    def grup(d):
        d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN GRUP 5000 1* 6000 /\n/")
        d.insert_after("SCHEDULE", "GCONPROD", "GCONINJE", " FIELD WATER RATE 2000 /\n/")
    return uda_deck("user quantities in group injection targets",
                    " DEFINE FUINJ 1.3 * FOPR + FWPR /\n",
                    [("GCONINJE", " FIELD WATER RATE FUINJ /\n/")], field=("FUINJ",), extra=grup)


@case("udq_segment_injector", "UDQ DEFINE over the segments of a multi-segment water injector: SWFR of "
                              "the top segment and of one inside, negative as the flow runs away from the head",
      no_peer="Flow 2022.10 stops on a segment vector in a user quantity")
def _():
    d = build("msw")
    d.title = "user quantities over an injector's segments"
    d.set("SCHEDULE", "WELSPECS", " P1 G1 4 10 8035 WATER /\n I1 G1 1 1 1* OIL /\n/")
    d.set("SCHEDULE", "WCONPROD", " I1 OPEN ORAT 1000 4* 1000 /\n/")
    d.set("SCHEDULE", "WCONINJE", " P1 WATER OPEN RATE 1000 1* 6000 /\n/")
    d.insert_after("SCHEDULE", "COMPSEGS", "UDQ", " DEFINE FUSW1 SWFR 'P1' 1 /\n DEFINE FUSW5 SWFR 'P1' 5 /\n/")
    for name in ("FUSW1", "FUSW5"):
        d.add("SUMMARY", name)
    return d


@case("nextstep", "NEXTSTEP: the first time step of one report step (item 2 NO), then of every report "
                  "step after (YES)")
def _():
    d = group_deck("first time steps from NEXTSTEP", " FIELD ORAT 2000 3* NONE /\n/")
    d.add("SCHEDULE", "TSTEP", " %g /" % FIRST_STEP)
    d.add("SCHEDULE", "TSTEP", " 10*1 /")
    d.add("SCHEDULE", "NEXTSTEP", " 0.05 NO /")
    d.add("SCHEDULE", "TSTEP", " 10*1 /")
    d.add("SCHEDULE", "NEXTSTEP", " 0.2 YES /")
    d.add("SCHEDULE", "TSTEP", " 20*1 /")
    d.add("SCHEDULE", "TSTEP*")
    return d
