"""Oil-water decks on the dead-oil base: oil and water PVT (PVDO, PVCDO, PVTW), PVT and saturation
regions, two-phase saturation tables, capillary pressure, end-point and J-function scaling.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import HALVES, SWOF, SWOF_PC, ow_base
from peer_corpus.registry import build, case


def metric(d):
    """The same deck in METRIC units (values converted)."""
    d.set("RUNSPEC", "FIELD", "")
    d.sections["RUNSPEC"] = [("METRIC", "") if k == "FIELD" else (k, v) for k, v in d.sections["RUNSPEC"]]
    d.set("GRID", "DX", " 300*30 /").set("GRID", "DY", " 300*30 /").set("GRID", "DZ", " 100*6 100*9 100*7.5 /")
    d.set("GRID", "TOPS", " 100*2400 /")
    d.set("PROPS", "PVDO", " 70 1.20 1.2\n 200 1.18 1.3\n 350 1.16 1.4 /")
    d.set("PROPS", "PVTW", " 275 1.01 4.4E-5 0.5 0 /")
    d.set("PROPS", "DENSITY", " 800 1010 0.9 /")
    d.set("PROPS", "ROCK", " 275 6E-5 /")
    d.set("SOLUTION", "EQUIL", " 2400 275 2700 0 2100 0 1* 1* 0 /")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 130 4* 70 /\n/")
    d.set("SCHEDULE", "WCONINJE", " I1 WATER OPEN RATE 160 1* 400 /\n/")
    return d


@case("base_ow", "base: FIELD oil-water, PVDO, PVTW, DENSITY, ROCK, SWOF, EQUIL, ORAT producer, RATE injector")
def _():
    return ow_base()


@case("metric_ow", "METRIC units")
def _():
    return metric(ow_base("oil-water in METRIC units"))


def pvcdo_deck(title, record):
    d = ow_base(title)
    d.sections["PROPS"] = [("PVCDO", record) if k == "PVDO" else (k, v) for k, v in d.sections["PROPS"]]
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN LRAT 3* 1000 1* 1000 /\n/")
    # 5 cP oil displaced by 0.5 cP water: FWPT at day 290 is 5048 in Flow at 5-day steps and 3930 at
    # 0.5-day ones (zansim 4770 and 3925).
    return fine_steps(d)


@case("pvcdo_cv0", "PVCDO with viscosibility 0 (constant oil viscosity)")
def _():
    return pvcdo_deck("PVCDO, cv = 0", " 14.7 1.0 1E-5 5.0 0 /")


@case("pvcdo_cv_c", "PVCDO with viscosibility equal to the compressibility")
def _():
    return pvcdo_deck("PVCDO, cv = c", " 14.7 1.0 1E-5 5.0 1E-5 /")


@case("family2_ow", "SWFN and SOF2 (family II oil-water tables)")
def _():
    d = ow_base("family II oil-water")
    d.drop("PROPS", "SWOF")
    d.add("PROPS", "SWFN", " 0.2 0.0 0\n 0.4 0.1 0\n 0.6 0.3 0\n 0.8 0.6 0\n 1.0 1.0 0 /")
    d.add("PROPS", "SOF2", " 0.0 0.0\n 0.2 0.0\n 0.4 0.15\n 0.6 0.5\n 0.8 1.0 /")
    return d


def pvt_two_regions(title, pvtnum):
    d = metric(ow_base(title))
    d.set("RUNSPEC", "TABDIMS", " 1 2 /")
    d.set("PROPS", "PVDO", " 70 1.20 1.2\n 200 1.18 1.3\n 350 1.16 1.4 /\n 70 1.30 0.9\n 200 1.27 1.0\n 350 1.24 1.1 /")
    d.set("PROPS", "PVTW", " 275 1.01 4.4E-5 0.5 0 /\n 275 1.03 4.4E-5 0.45 0 /")
    d.set("PROPS", "DENSITY", " 850 1020 0.9 /\n 800 1030 0.9 /")
    d.set("PROPS", "ROCK", " 275 6E-5 /\n 275 6E-5 /")
    d.set("REGIONS", "PVTNUM", pvtnum)
    return d


@case("pvt_regions_density", "two PVT regions with their own DENSITY, every cell in PVTNUM 2")
def _():
    return pvt_two_regions("two PVT regions, all cells in region 2", " 300*2 /")


@case("pvt_regions_crossing", "two PVT regions with their own DENSITY, fluid crossing from one into the other")
def _():
    # Columns i = 1..5 in region 1 (the injector's side), i = 6..10 in region 2 (the producer's).
    return pvt_two_regions("two PVT regions, injector in 1, producer in 2", HALVES)


@case("pvt_regions_equal", "two PVT regions with equal densities and different PVDO / PVTW")
def _():
    d = pvt_two_regions("two PVT regions, equal densities", HALVES)
    d.set("PROPS", "DENSITY", " 850 1020 0.9 /\n 850 1020 0.9 /")
    return d


@case("pvtw_viscosibility", "PVTW viscosibility (item 5): the water viscosity falls with pressure")
def _():
    d = ow_base("water viscosibility")
    d.set("PROPS", "PVTW", " 4000 1.01 3E-6 0.5 1E-4 /")
    return d


@case("satnum_regions", "two SATNUM regions with different SWOF tables")
def _():
    d = ow_base("two saturation regions")
    d.set("RUNSPEC", "TABDIMS", " 2 1 /")
    d.set("PROPS", "SWOF", SWOF + "\n 0.25 0.0 1.0 0\n 0.5 0.2 0.3 0\n 0.75 0.5 0.05 0\n 1.0 1.0 0.0 0 /")
    d.set("REGIONS", "SATNUM", " 100*1 100*2 100*1 /")
    return d


@case("pc_ow", "SWOF with capillary pressure, water-oil contact inside the grid")
def _():
    d = ow_base("oil-water with capillary pressure")
    d.set("PROPS", "SWOF", SWOF_PC)
    d.set("SOLUTION", "EQUIL", " 8000 4000 8060 0 7000 0 1* 1* 0 /")
    return d


@case("endscale_sw", "ENDSCALE with SWL, SWCR, SWU, SOWCR arrays (two-point scaling, SCALECRS NO)")
def _():
    d = ow_base("end-point scaling of saturations")
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.add("PROPS", "SCALECRS", " NO /")
    d.add("PROPS", "SWL", " 100*0.2 100*0.25 100*0.22 /")
    d.add("PROPS", "SWCR", " 100*0.25 100*0.3 100*0.25 /")
    d.add("PROPS", "SWU", " 300*1.0 /")
    d.add("PROPS", "SOWCR", " 100*0.2 100*0.25 100*0.2 /")
    return d


@case("endscale_kr", "ENDSCALE with KRW, KRO and PCW arrays")
def _():
    d = ow_base("end-point scaling of kr and Pc")
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SWOF", SWOF_PC)
    d.add("PROPS", "KRW", " 100*0.8 100*1.0 100*0.7 /")
    d.add("PROPS", "KRO", " 100*0.9 100*1.0 100*0.8 /")
    d.add("PROPS", "PCW", " 100*6 100*8 100*10 /")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8060 0 7000 0 1* 1* 0 /")
    return d


@case("jfunc", "JFUNC Leverett J-function scaling of the water-oil Pc")
def _():
    d = ow_base("J-function scaling")
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SWOF", " 0.2 0.0 1.0 1.2\n 0.4 0.1 0.5 0.5\n 0.6 0.3 0.15 0.2\n 0.8 0.6 0.0 0.05\n 1.0 1.0 0.0 0 /")
    d.add("GRID", "JFUNC", " WATER 22.0 /")
    d.set("SOLUTION", "EQUIL", " 8000 4000 8060 0 7000 0 1* 1* 0 /")
    return d


@case("jfunc_items", "JFUNC exponents (items 4 and 5) and permeability direction Z (item 6)")
def _():
    d = build("jfunc")
    d.title = "J-function with its exponents and direction"
    d.set("GRID", "JFUNC", " WATER 22.0 1* 0.6 0.4 Z /")
    return d
