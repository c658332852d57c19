"""Well decks: the control modes of WCONPROD, WCONINJE, WCONHIST and WCONINJH, connections
(COMPDAT, WELTRAJ / COMPTRAJ), status changes (WELOPEN, WELTARG, status items), report times and
TUNING.
"""
from peer_corpus.deck import FIRST_STEP
from peer_corpus.decks.bases import bo_base, ow_base
from peer_corpus.registry import build, case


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


@case("compdat_r0", "COMPDAT pressure-equivalent radius (item 14)")
def _():
    d = ow_base("connections with a given pressure-equivalent radius")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 4* 15 /\n I1 1 1 1 3 OPEN 2* 0.5 /\n/")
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


@case("tuning", "TUNING (first, largest and smallest step; convergence targets; Newton iterations)")
def _():
    # Flow 2022.10 runs without --enable-tuning and so ignores TUNING: the tuned run must still give
    # the converged answer.
    d = ow_base("TUNING")
    d.sections["SCHEDULE"].insert(0, ("TUNING", " 0.005 15 0.001 /\n 1* 0.005 1E-6 1E-4 /\n 20 1 /"))
    return d


@case("trajectory", "WELTRAJ and COMPTRAJ (connections from a well path)",
      no_peer="WELTRAJ / COMPTRAJ are newer OPM keywords than Flow 2022.10")
def _():
    d = ow_base("connections from a trajectory")
    d.set("SCHEDULE", "COMPDAT", " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.insert_after("SCHEDULE", "COMPDAT", "WELTRAJ", " P1 1 950 950 7900 7900 /\n P1 1 950 950 8100 8100 /\n/")
    d.insert_after("SCHEDULE", "WELTRAJ", "COMPTRAJ", " P1 1 8000 8075 2* OPEN 2* 0.5 /\n/")
    return d


@case("trajectory_items", "COMPTRAJ with connection factor, Kh and skin (items 9 to 12) and a shut interval",
      no_peer="WELTRAJ / COMPTRAJ are newer OPM keywords than Flow 2022.10")
def _():
    d = build("trajectory")
    d.title = "connections from a trajectory, items given"
    d.set("SCHEDULE", "COMPTRAJ", " P1 1 8000 8050 2* OPEN 1* 20 0.5 4000 2.0 /\n"
          " P1 1 8050 8075 2* SHUT 2* 0.5 /\n/")
    return d
