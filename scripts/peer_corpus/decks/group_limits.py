"""Group targets over wells that reach limits of their own or of another group: a sub-group's liquid
target under a FIELD oil target, and group producers and gas injectors with THP limits, whose
potentials (the guide rates) the tubing limits; voidage replacement by water where the group injects
gas too.
"""
from peer_corpus.deck import FIRST_STEP, fine_steps
from peer_corpus.decks.bases import bo_base
from peer_corpus.decks.groups import five_spot, group_deck
from peer_corpus.decks.segments_vfp import VFPI_GAS, vfp_deck
from peer_corpus.registry import build, case


@case("group_sub_lrat", "GCONPROD: a sub-group's LRAT target under a FIELD ORAT target, its wells held by either")
def _():
    return fine_steps(group_deck("sub-group liquid under field oil",
                                 " FIELD ORAT 2000 3* NONE /\n G1 LRAT 3* 900 /\n/"))


@case("group_prod_thp", "GRUP producers with THP limits (VFPPROD) under a FIELD ORAT target: guide rates by "
      "the potentials the THP limit allows")
def _():
    d = five_spot(vfp_deck("group producers with THP limits"))
#P1 and P2 perforated in all three layers, P3 and P4 in the middle one : different productivities.
    d.set("SCHEDULE", "COMPDAT", " P1 1 1 1 3 OPEN 2* 0.5 /\n P2 10 1 1 3 OPEN 2* 0.5 /\n"
          " P3 1 10 2 2 OPEN 2* 0.5 /\n P4 10 10 2 2 OPEN 2* 0.5 /\n I1 5 5 1 3 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", "".join(" %s OPEN GRUP 2* 1* 1* 1* 1000 300 1 /\n" % w
                                          for w in ("P1", "P2", "P3", "P4")) + "/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 2000 1* 6000 /\n/")
    d.insert_after("SCHEDULE", "WCONINJE", "GCONPROD", " FIELD ORAT 2000 3* NONE /\n/")
    return d


@case("group_inj_gas_thp", "GCONINJE GAS RATE over two GRUP gas injectors with THP limits (VFPINJ): shares by "
      "the potentials the THP limit allows",
      differs="I1, the smaller of the two (a tenth to a sixth of the 2000 Mscf/d), follows Flow's rate to within "
      "10 % (day 9 at 1-day steps, the low point of its share) and its total to within 2.9 %; I2 and the "
      "field within 0.7 %. With its potentials at the BHP limit alone, as before, I1's total was 36 % above "
      "Flow's; the rest is not explained yet")
def _():
    d = fine_steps(build("group_inj_gas"))
    d.title = "group gas injectors with THP limits"
    d.insert_after("RUNSPEC", "WELLDIMS", "VFPIDIMS", " 5 3 1 /")
    d.sections["SCHEDULE"].insert(0, ("VFPINJ", VFPI_GAS))
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n I1 1 1 1 1 OPEN 2* 0.5 /\n"
          " I2 1 10 1 2 OPEN 2* 0.5 /\n/")
#The first report step on the injectors' own rates (Flow 2022.10 puts the whole group target on each
#GRUP injector in its first step), GRUP from then on.
    d.set("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 1000 1* 6000 1500 3 /\n I2 GAS OPEN RATE 1000 1* 6000 1500 3 /\n/")
    d.add("SCHEDULE", "TSTEP*", "TSTEP\n %g /" % FIRST_STEP)
    d.add("SCHEDULE", "WCONINJE", " I1 GAS OPEN GRUP 1* 1* 6000 1500 3 /\n I2 GAS OPEN GRUP 1* 1* 6000 1500 3 /\n/")
    d.add("SCHEDULE", "TSTEP*", "TSTEP\n %d*%g /" % (d.steps, d.step))
    return d


@case("group_inj_vrep_gas", "GCONINJE WATER VREP of FIELD's voidage with a gas injector on its own rate in the "
      "same group: the group's gas fills part of the voidage the water replaces")
def _():
    d = bo_base("voidage replacement with gas injected")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n I1 GI 1 1 1* WATER /\n I2 GI 1 10 1* GAS /\n/")
    d.insert_after("SCHEDULE", "WELSPECS", "GRUPTREE", " G1 FIELD /\n GI FIELD /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 3 OPEN 2* 0.5 /\n I1 1 1 3 3 OPEN 2* 0.5 /\n"
          " I2 1 10 1 1 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN GRUP 1* 1* 8000 /\n I2 GAS OPEN RATE 500 1* 8000 /\n/")
    d.insert_after("SCHEDULE", "WCONINJE", "GCONINJE", " GI WATER VREP 3* 1.0 4* FIELD /\n/")
    return d
