"""Decks of the well bore: VFPPROD / VFPINJ tables with THP controls and limits, and multi-segment
wells (WELSEGS, COMPSEGS).
"""
from peer_corpus.decks.bases import bo_base, ow_base
from peer_corpus.registry import build, case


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


def vfp_deck(title):
    """Three-phase live oil with VFPPROD table 1 and VFPINJ table 2 (three phases: Flow 2022.10
    asserts on an injector THP limit with two)."""
    d = bo_base(title)
    d.insert_after("RUNSPEC", "WELLDIMS", "VFPPDIMS", " 5 3 3 1 1 1 /")
    d.insert_after("RUNSPEC", "VFPPDIMS", "VFPIDIMS", " 5 3 1 /")
    d.sections["SCHEDULE"].insert(0, ("VFPPROD", VFP))
    d.sections["SCHEDULE"].insert(1, ("VFPINJ", VFPI))
    return d


@case("vfp_thp", "VFPPROD and VFPINJ tables with THP limits (WCONPROD / WCONINJE items THP, VFP)")
def _():
    d = vfp_deck("THP-limited wells")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 1500 4* 1000 300 1 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2000 1* 6000 1400 2 /\n/")
    return d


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


@case("vfp_wor_glr", "VFPPROD with WOR and GLR fraction types (header items 4 and 5)")
def _():
    d = build("vfp_thp")
    d.title = "THP-limited wells, WOR and GLR table"
    d.set("SCHEDULE", "VFPPROD", VFP.replace("'WCT' 'GOR'", "'WOR' 'GLR'"))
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
