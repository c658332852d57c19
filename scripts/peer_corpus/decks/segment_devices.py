"""Devices on the segments of multi-segment wells: WSEGVALV (sub-critical valves), WSEGSICD
(spiral inflow control devices) and WSEGAICD (autonomous ones) on device segments, one a connection, between the producer's
tubing and its connections.

The valve and spiral ICD decks are in METRIC units: Flow 2022.10 takes a FIELD deck's WSEGVALV
areas (items 4, 8 and 10, ft2) as m2, which makes its valve drop some 116 times too small.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import bo_base
from peer_corpus.decks.oil_water import metric
from peer_corpus.registry import build, case


def device_deck(title):
    """The corpus's multi-segment producer in METRIC units with a device segment (numbers 9 to 15,
    branches 2 to 8, 30 m long) hanging off each tubing segment 2 to 8, and each connection on its
    device segment."""
    d = metric(build("msw"))
    d.title = title
    d.set("RUNSPEC", "TITLE", title)
    d.set("RUNSPEC", "WSEGDIMS", " 1 16 8 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 4 10 2449 OIL /\n I1 G1 1 1 1* WATER /\n/")
    d.set("SCHEDULE", "WELSEGS", " P1 2449 0.0 1* INC HF- HO /\n 2 8 1 1 30 0.0 0.12 3E-5 /\n" + "".join(
        " %d %d %d %d 30 0.0 0.12 3E-5 /\n" % (t + 7, t + 7, t, t) for t in range(2, 9)) + "/")
    d.set("SCHEDULE", "COMPSEGS", " P1 /\n" + "".join(
        " %d 10 2 %d %d %d /\n" % (i, i - 2, 30 * (i - 3), 30 * (i - 3) + 30) for i in range(4, 11)) + "/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 300 4* 70 /\n/")
    return d


@case("msw_valve", "WSEGVALV (sub-critical valves on the device segments: Cv and constriction area, the "
      "valve pipe defaulted to the segment's)")
def _():
    d = device_deck("multi-segment producer with valves")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGVALV", "".join(
        " P1 %d 0.7 %.3E /\n" % (t + 7, 1.4E-5 + 1.9E-6 * t) for t in range(2, 9)) + "/")
    return d


@case("msw_valve_pipe", "WSEGVALV with the valve's own pipe: additional length, diameter, roughness and "
      "flow area (items 5 to 8), status and maximum area (items 9 and 10)")
def _():
    d = device_deck("multi-segment producer with valves and valve pipes")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGVALV", "".join(
        " P1 %d 0.8 %.3E %d 0.015 3E-4 1.8E-4 OPEN 1E-4 /\n" % (t + 7, 1.4E-5 + 1.9E-6 * t, 60 + 30 * t)
        for t in range(2, 9)) + "/")
    return d


@case("msw_sicd", "WSEGSICD (spiral ICDs on the device segments: strength, device length, calibration "
      "density and viscosity; the emulsion items and the scaling by the segment length defaulted)")
def _():
    d = device_deck("multi-segment producer with spiral ICDs")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGSICD", " P1 9 12 0.003 30 1000.25 1.45 /\n"
                   " P1 13 15 0.002 45 1100 1.2 /\n/")
    return d


@case("msw_sicd_emulsion", "WSEGSICD emulsion and scaling items: critical water cut, transition width, "
      "maximum viscosity ratio, scaling method 1 (the device length as the factor), status")
def _():
    d = device_deck("multi-segment producer with spiral ICDs, emulsion items")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGSICD", " P1 9 15 0.003 1.2 1000.25 1.45 0.3 0.1 3 1 1* OPEN /\n/")
    return d



@case("msw_sicd_completed", "WSEGSICD scaling method 2 (item 11: the device length over the completed length "
      "of the segment's connections, here half of each 30 m device segment)")
def _():
    d = device_deck("multi-segment producer with spiral ICDs scaled by the completed length")
    d.set("SCHEDULE", "COMPSEGS", " P1 /\n" + "".join(
        " %d 10 2 %d %d %d /\n" % (i, i - 2, 30 * (i - 3), 30 * (i - 3) + 15) for i in range(4, 11)) + "/")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGSICD", " P1 9 12 0.003 30 1000.25 1.45 3* 2 /\n"
                   " P1 13 15 0.002 45 1100 1.2 3* 2 /\n/")
    # The rate falls off its target after day 60: FOPR at day 80 at 5-, 1- and 0.5-day limits is 177.4,
    # 165.7 and 164.2 in Flow and 167.2, 165.5 and 164.2 in zansim.
    return fine_steps(d)


def device_deck_bo(title):
    """The same device segments on the three-phase live-oil base (FIELD; 100 ft device segments): Flow
    2022.10 shuts a producer with WSEGAICD in an oil-water deck (its inner well iterations fail, at
    strength 0 too), and runs it with a gas phase. 110 days: once free gas makes up most of the
    devices' flow, zansim's step control fails on the strongly gas-choked drop (time step below DTMIN
    after 120 to 170 days at these strengths), while Flow runs on."""
    d = bo_base(title)
    d.steps = 22
    d.insert_after("RUNSPEC", "WELLDIMS", "WSEGDIMS", " 1 16 8 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 4 10 8035 OIL /\n I1 G1 1 1 1* WATER /\n/")
    d.set("SCHEDULE", "COMPDAT", "".join(" P1 %d 10 2 2 OPEN 2* 0.5 3* X /\n" % i for i in range(4, 11)) +
          " I1 1 1 1 3 OPEN 2* 0.5 /\n/")
    d.insert_after("SCHEDULE", "COMPDAT", "WELSEGS", " P1 8035 0.0 1* INC HF- HO /\n 2 8 1 1 100 0.0 0.4 1E-4 /\n" +
                   "".join(" %d %d %d %d 100 0.0 0.4 1E-4 /\n" % (t + 7, t + 7, t, t) for t in range(2, 9)) + "/")
    d.insert_after("SCHEDULE", "WELSEGS", "COMPSEGS", " P1 /\n" + "".join(
        " %d 10 2 %d %d %d /\n" % (i, i - 2, 100 * (i - 3), 100 * (i - 3) + 100) for i in range(4, 11)) + "/")
    return d


@case("msw_aicd", "WSEGAICD (autonomous ICDs: strength, device length, calibration density and viscosity, "
      "flow rate and viscosity exponents)")
def _():
    d = device_deck_bo("multi-segment producer with autonomous ICDs")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGAICD", " P1 9 15 2E-7 100 62.4 1.45 5* 2.0 1.0 /\n/")
    return d


@case("msw_aicd_fractions", "WSEGAICD oil and water flow-fraction exponents of the mixture density and "
      "viscosity (items 16, 17, 19, 20), scaling method 1 and status")
def _():
    d = device_deck_bo("multi-segment producer with autonomous ICDs, fraction exponents")
    d.insert_after("SCHEDULE", "COMPSEGS", "WSEGAICD",
                   " P1 9 15 4E-9 1.1 62.4 1.45 3* 1 1* 2.5 0.7 OPEN 1.1 0.9 1.0 1.2 0.8 1.0 /\n/")
    return d
