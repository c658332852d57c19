"""Group decks on a five-spot (or its variants): GRUPTREE, GCONPROD and GCONINJE in every control
mode, guide rates (WGRUPCON, GCONPROD / GCONINJE items), availability for higher-level control,
reinjection and voidage replacement, and targets at two or three levels.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import bo_base, ow_base
from peer_corpus.registry import case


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


@case("group_guide", "WGRUPCON guide rates under GCONPROD ORAT")
def _():
    def guide(d):
        d.insert_after("SCHEDULE", "WCONINJE", "WGRUPCON", " P1 YES 2.0 OIL /\n P2 YES 1.0 OIL /\n"
                       " P3 YES 1.0 OIL /\n P4 YES 1.0 OIL /\n/")
    return fine_steps(group_deck("guide rates", " FIELD ORAT 2000 3* NONE 1* 1* OIL /\n/", None, guide))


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
