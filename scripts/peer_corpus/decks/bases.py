"""The base decks every kind of deck varies, and the tables several kinds share.
"""
from peer_corpus.deck import Deck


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


# A region array: columns i = 1..5 in region 1, i = 6..10 in region 2 (10 x 10 x 3 cells).
HALVES = " " + " ".join(["5*1 5*2"] * 30) + " /"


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
