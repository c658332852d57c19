"""Decks of the initial state: EQUIL contacts and its item 9 (slices per cell), equilibration
regions, dissolved gas and vaporised oil versus depth, and a closed box out of equilibrium.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import HALVES, bo_base, gas_cap, ow_base
from peer_corpus.registry import build, case


@case("eqlnum_regions", "two EQLNUM regions with different contacts and pressures (EQLDIMS)")
def _():
    d = ow_base("two equilibration regions")
    d.insert_after("RUNSPEC", "TABDIMS", "EQLDIMS", " 2 /")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8055 0 7000 0 1* 1* 0 /\n 8000 4050 8040 0 7000 0 1* 1* 0 /")
    d.set("REGIONS", "EQLNUM", HALVES)
    return d


# Layers 8000-8020, 8020-8050, 8050-8075 ft: centres 8010, 8035, 8062.5.
@case("equil_item9_default", "EQUIL item 9 defaulted (-5): gas cap, contacts inside layers")
def _():
    d = gas_cap(bo_base("EQUIL item 9 defaulted"), 8005, 8058, "1*")
    return d


@case("equil_item9_zero", "EQUIL item 9 = 0 (block-centred): gas cap, contacts inside layers")
def _():
    return gas_cap(bo_base("EQUIL item 9 = 0"), 8005, 8058, 0)


@case("equil_item9_n10", "EQUIL item 9 = -10 (twenty slices per cell)")
def _():
    return gas_cap(bo_base("EQUIL item 9 = -10"), 8005, 8058, -10)


@case("equil_woc_on_centre", "EQUIL item 9 = 0, the water-oil contact on a cell centre")
def _():
    return gas_cap(bo_base("WOC on a centre"), 8005, 8062.5, 0)


@case("equil_woc_on_centre_ow", "EQUIL item 9 = 0, oil-water: the water-oil contact on a cell centre")
def _():
    d = ow_base("oil-water, WOC on a centre")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8035 0 7000 0 1* 1* 0 /")
    return d


@case("equil_woc_above_centre", "EQUIL item 9 = 0, the water-oil contact just above a cell centre")
def _():
    return gas_cap(bo_base("WOC above a centre"), 8005, 8062.0, 0)


@case("equil_woc_below_centre", "EQUIL item 9 = 0, the water-oil contact just below a cell centre")
def _():
    return gas_cap(bo_base("WOC below a centre"), 8005, 8063.0, 0)


@case("equil_goc_on_centre", "EQUIL item 9 = 0, the gas-oil contact on a cell centre")
def _():
    # P1 in layer 2 between the gas cap and the water: both cone into it in the first month
    # (FWPT at day 30: 3620 in Flow at 5-day steps and 3473 at 0.5-day ones; zansim 3533 and 3480).
    return fine_steps(gas_cap(bo_base("GOC on a centre"), 8010, 8058, 0))


@case("rs_pbvd", "PBVD bubble point versus depth (EQUIL item 7)")
def _():
    d = bo_base("PBVD")
    d.drop("SOLUTION", "RSVD")
    d.add("SOLUTION", "PBVD", " 7000 3000\n 9000 3300 /")
    return d


@case("rs_rsvd_depth", "RSVD varying with depth")
def _():
    d = bo_base("RSVD")
    d.set("SOLUTION", "RSVD", " 8000 0.9\n 8075 1.05 /")
    return d


@case("condensate_rvvd", "EQUIL item 8 = 1: the vaporised oil of the gas from RVVD")
def _():
    d = build("condensate")
    d.title = "gas cap with vaporised oil from RVVD"
    d.set("SOLUTION", "EQUIL", " 8040 3800 8070 0 8040 0 1 1 0 /")
    return d


@case("closed_box", "no wells: a closed box of oil with a little free gas from a non-equilibrium start "
      "(two EQLNUM regions 150 psi apart, a gas cap in one) must hold its pressure", pressure=(5.0, 0.0))
def _():
    # Explicit initial arrays (PRESSURE, SGAS, RS) are not translated for black oil: two equilibration
    # regions side by side at different pressures give the start out of equilibrium.
    d = bo_base("closed box, no wells")
    d.insert_after("RUNSPEC", "TABDIMS", "EQLDIMS", " 2 /")
    d.set("PROPS", "ROCK", " 4000 1E-7 /")  # nearly incompressible rock
    d.set("SOLUTION", "EQUIL", " 8000 3600 9000 0 8008 0 1 0 0 /\n 8000 3750 9000 0 7000 0 1 0 0 /")
    d.set("SOLUTION", "RSVD", " 7000 1.1\n 9000 1.1 /\n 7000 1.1\n 9000 1.1 /")
    d.set("REGIONS", "EQLNUM", HALVES)
    d.sections["SCHEDULE"] = []
    d.steps, d.step = 36, 30
    return d
