"""GRID and EDIT decks: array edits (EQUALS ... OPERATE, the region edits, BOX), pore-volume edits,
transmissibility multipliers, faults, MULTREGT and NNC, MINPV and PINCH, corner-point and DXV
geometry.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import HALVES, ow_base
from peer_corpus.registry import build, case


def edited(title, keyword, data, section="GRID"):
    d = ow_base(title)
    d.add(section, keyword, data)
    return d


@case("edit_equals", "EQUALS on a box")
def _():
    return fine_steps(edited("EQUALS", "EQUALS", " PERMX 500 1 5 1 5 1 1 /\n PERMY 500 1 5 1 5 1 1 /\n/"))


@case("edit_multiply", "MULTIPLY on a box")
def _():
    return edited("MULTIPLY", "MULTIPLY", " PORO 1.2 1 10 1 10 2 2 /\n PERMX 0.5 6 10 1 10 1 3 /\n/")


@case("edit_add", "ADD on a box")
def _():
    return edited("ADD", "ADD", " PORO 0.03 1 10 1 10 3 3 /\n/")


@case("edit_copy", "COPY of one array into another")
def _():
    d = ow_base("COPY")
    d.set("GRID", "PERMY", " 300*1 /")
    d.add("GRID", "COPY", " PERMX PERMY /\n PERMX PERMZ 1 10 1 10 3 3 /\n/")
    return d


@case("edit_minmax", "MINVALUE and MAXVALUE")
def _():
    d = edited("MINVALUE / MAXVALUE", "MINVALUE", " PERMX 80 /\n PERMZ 8 1 10 1 10 3 3 /\n/")
    d.add("GRID", "MAXVALUE", " PORO 0.22 /\n PERMX 150 1 10 1 10 2 2 /\n/")
    return d


@case("edit_operate", "OPERATE")
def _():
    return edited("OPERATE", "OPERATE", " PERMZ 1 10 1 10 1 3 MULTX PERMX 0.2 /\n/")


@case("edit_box", "BOX / ENDBOX around an array")
def _():
    d = ow_base("BOX")
    d.add("GRID", "BOX", " 1 5 1 5 2 2 /")
    d.add("GRID", "PORO", " 25*0.3 /")
    d.add("GRID", "ENDBOX")
    return d


def region_edit(title, keyword, data):
    d = ow_base(title)
    d.add("GRID", "MULTNUM", HALVES)
    d.add("GRID", keyword, data)
    return d


@case("edit_equalreg", "EQUALREG (quoted array name, MULTNUM region)")
def _():
    return region_edit("EQUALREG", "EQUALREG", " 'PERMX' 400 2 'M' /\n 'PORO' 0.28 2 'M' /\n/")


@case("edit_multireg", "MULTIREG (quoted array name, MULTNUM region)")
def _():
    # The tripled permeability of the eastern half takes the water to P1 early: FWPT at day 340 is
    # 14317 in Flow at 5-day steps and 11064 at 0.5-day ones (zansim 13901 and 11066).
    return fine_steps(region_edit("MULTIREG", "MULTIREG", " 'PERMX' 3.0 2 'M' /\n 'PORO' 1.2 2 'M' /\n/"))


@case("edit_addreg", "ADDREG (quoted array name, MULTNUM region)")
def _():
    return region_edit("ADDREG", "ADDREG", " 'PORO' 0.05 2 'M' /\n/")


@case("edit_copyreg", "COPYREG (quoted array names, MULTNUM region)")
def _():
    d = region_edit("COPYREG", "COPYREG", " 'PERMX' 'PERMY' 2 'M' /\n/")
    d.set("GRID", "PERMY", " 300*10 /")
    return d


@case("edit_equalreg_unquoted", "EQUALREG and MULTIREG with unquoted array names")
def _():
    d = region_edit("EQUALREG unquoted", "EQUALREG", " PERMX 400 2 M /\n/")
    d.add("GRID", "MULTIREG", " PORO 1.2 2 M /\n/")
    return d


@case("edit_region_sets", "EQUALREG, MULTIREG, ADDREG and COPYREG on FLUXNUM and OPERNUM regions (item 4)")
def _():
    d = ow_base("region edits on FLUXNUM and OPERNUM")
    d.add("GRID", "FLUXNUM", HALVES)
    d.add("GRID", "OPERNUM", " 100*1 200*2 /")
    d.add("GRID", "EQUALREG", " PERMX 300 2 F /\n/")
    d.add("GRID", "MULTIREG", " PERMZ 0.5 2 O /\n/")
    d.add("GRID", "ADDREG", " PORO 0.02 2 F /\n/")
    d.add("GRID", "COPYREG", " PERMX PERMY 2 F /\n/")
    return d


@case("edit_porv", "PORV on a box in the EDIT section")
def _():
    d = ow_base("pore volumes given on a box")
    d.add("EDIT", "BOX", " 1 5 1 5 1 1 /")
    d.add("EDIT", "PORV", " 25*9000 /")
    d.add("EDIT", "ENDBOX")
    return d


@case("edit_multpv", "MULTPV in the EDIT section")
def _():
    d = ow_base("pore volumes multiplied")
    d.add("EDIT", "MULTPV", " 100*1.2 200*1 /")
    return d


def porv_box(d):
    d.add("EDIT", "BOX", " 1 5 1 5 1 1 /")
    d.add("EDIT", "PORV", " 25*9000 /")
    d.add("EDIT", "ENDBOX")


@case("edit_porv_multpv", "PORV on a box, then MULTPV over the top layer (EDIT edits in order)",
      differs="EDIT edits act in order on the pore volume as it stands, so MULTPV 1.2 after PORV 9000 gives "
      "10800 rb in the box (as MULTIPLY PORV after EQUALS PORV gives in both programs: deck "
      "edit_porv_multiply); OPM Flow 2022.10 drops a MULTPV that follows PORV in every cell: its INIT "
      "PORV is 9000 in the box and the unscaled 7124.3 rb outside it, where MULTPV alone gives 8549.2")
def _():
    d = ow_base("PORV, then MULTPV")
    porv_box(d)
    d.add("EDIT", "MULTPV", " 100*1.2 200*1 /")
    return d


# The water reaches P1 near day 300, where 5-day steps are far from either program's converged answer:
# FWPT at day 325 is 17546 in Flow and 17176 in zansim at 5-day steps, 14206 and 14212 at 1-day and
# 13784 and 13785 at 0.5-day ones.
@case("edit_multpv_porv", "MULTPV over the top layer, then PORV on a box: the given pore volumes replace")
def _():
    d = ow_base("MULTPV, then PORV")
    d.add("EDIT", "MULTPV", " 100*1.2 200*1 /")
    porv_box(d)
    return fine_steps(d)


@case("edit_porv_multiply", "EQUALS PORV on a box, then MULTIPLY PORV over the top layer")
def _():
    d = ow_base("EQUALS PORV, then MULTIPLY PORV")
    d.add("EDIT", "EQUALS", " PORV 9000 1 5 1 5 1 1 /\n/")
    d.add("EDIT", "MULTIPLY", " PORV 1.2 1 10 1 10 1 1 /\n/")
    return d


@case("grid_ntg_actnum", "NTG and ACTNUM holes")
def _():
    d = ow_base("NTG and inactive cells")
    d.add("GRID", "NTG", " 100*0.8 100*1.0 100*0.6 /")
    d.add("GRID", "ACTNUM", " 44*1 2*0 8*1 2*0 244*1 /")
    return d


@case("grid_mult", "MULTX, MULTY, MULTZ transmissibility multipliers")
def _():
    d = ow_base("transmissibility multipliers")
    d.add("GRID", "MULTX", " 300*0.5 /")
    d.add("GRID", "MULTZ", " 100*0.1 200*1 /")
    return d


@case("grid_mult_minus", "MULTY and the minus-face multipliers MULTX-, MULTY-, MULTZ-")
def _():
    d = ow_base("minus-face transmissibility multipliers")
    d.add("GRID", "MULTY", " 300*0.5 /")
    d.add("GRID", "MULTX-", " 300*0.7 /")
    d.add("GRID", "MULTY-", " 150*0.6 150*1 /")
    d.add("GRID", "MULTZ-", " 100*1 100*0.2 100*1 /")
    return d


@case("grid_faults", "FAULTS with MULTFLT")
def _():
    d = ow_base("a sealing fault")
    d.add("GRID", "FAULTS", " F1 5 5 1 8 1 3 X /\n/")
    d.add("GRID", "MULTFLT", " F1 0.01 /\n/")
    return d


@case("grid_multregt", "MULTREGT between MULTNUM regions")
def _():
    d = ow_base("MULTREGT")
    d.add("GRID", "MULTNUM", HALVES)
    d.add("GRID", "MULTREGT", " 1 2 0.05 XYZ 'ALL' M /\n/")
    return d


@case("grid_nnc", "NNC (a given connection across the grid) and MULTREGT on non-neighbour connections only "
      "(item 5 NNC)")
def _():
    d = ow_base("NNC with MULTREGT NNC")
    d.add("GRID", "MULTNUM", HALVES)
    d.add("GRID", "FIPNUM", HALVES)
    d.add("GRID", "NNC", " 3 3 3 8 8 1 20 /\n/")
    d.add("GRID", "MULTREGT", " 1 2 0.5 XYZ NNC M /\n/")
    return d


def multregt_sets(title, record):
    d = ow_base(title)
    d.add("GRID", "FLUXNUM", HALVES)
    d.add("GRID", "OPERNUM", " 100*1 200*2 /")
    d.add("GRID", "MULTREGT", record)
    return d


@case("grid_multregt_flux", "MULTREGT in X only on FLUXNUM regions without NNCs (items 4 to 6)")
def _():
    return multregt_sets("MULTREGT X NONNC on FLUXNUM", " 1 2 0.05 X NONNC F /\n/")


@case("grid_multregt_oper", "MULTREGT in Z only on OPERNUM regions")
def _():
    return multregt_sets("MULTREGT Z on OPERNUM", " 1 2 0.2 Z 1* O /\n/")


@case("grid_multregt_two_sets", "MULTREGT records for one region pair on two region sets (FLUXNUM in X, "
      "OPERNUM in Z)",
      differs="the two records name regions 1 and 2 of different arrays (FLUXNUM, OPERNUM) and different "
      "faces, and zansim applies both; OPM Flow 2022.10 keys a record on the two region numbers alone, so "
      "the later record replaces the earlier whatever its region set and directions (its INIT TRANX "
      "across I=5/6 stays unscaled and only TRANZ gets 0.2; with the records swapped only TRANX gets 0.05)")
def _():
    return multregt_sets("MULTREGT on FLUXNUM and OPERNUM", " 1 2 0.05 X NONNC F /\n 1 2 0.2 Z 1* O /\n/")


@case("grid_multregt_repeat", "MULTREGT: a later record for the same region pair of one set replaces the "
      "earlier one in every direction")
def _():
    d = ow_base("MULTREGT X then Z for one pair")
    d.add("GRID", "MULTNUM", " " + " ".join(["5*1 5*2"] * 10) + " 200*2 /")
    d.add("GRID", "MULTREGT", " 1 2 0.05 X ALL M /\n 1 2 0.2 Z ALL M /\n/")
    return d


@case("grid_minpv_pinch", "MINPV and PINCH (a thin middle layer removed)")
def _():
    d = ow_base("MINPV and PINCH")
    d.set("GRID", "DZ", " 100*20 50*0.01 50*30 100*25 /")
    d.add("GRID", "MINPV", " 5 /")
    d.add("GRID", "PINCH", " 0.5 /")
    return d


@case("grid_pinch_items", "MINPORV and PINCH with a largest gap, ALL pinch-outs and ALL MULTZ (items 3 to 5)")
def _():
    d = ow_base("PINCH items 3 to 5")
    d.set("GRID", "DZ", " 100*20 50*0.01 50*30 100*25 /")
    d.add("GRID", "MULTZ", " 100*0.5 100*0.2 100*1 /")
    d.add("GRID", "MINPORV", " 5 /")
    d.add("GRID", "PINCH", " 0.5 GAP 5 ALL ALL /")
    return d


@case("grid_minpvv", "MINPVV (a minimum pore volume per cell) with PINCH")
def _():
    d = ow_base("MINPVV")
    d.set("GRID", "DZ", " 100*20 50*0.01 50*30 100*25 /")
    d.add("GRID", "MINPVV", " 300*5 /")
    d.add("GRID", "PINCH", " 0.5 /")
    return d


def shale_sheet(title, pinch):
    """Layer 2 inactive (ACTNUM 0, 30 ft thick) except the two columns i = 1, 2 by the injector,
    which injects into layer 3 alone; P1 produces from layer 1 alone."""
    d = ow_base(title)
    d.add("GRID", "ACTNUM", " 100*1 " + " ".join(["2*1 8*0"] * 10) + " 100*1 /")
    d.add("GRID", "PINCH", pinch)
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 1 1 OPEN 2* 0.5 /\n I1 1 1 3 3 OPEN 2* 0.5 /\n/")
    return d


@case("pinch_gap_actnum", "PINCH defaulted (GAP) over ACTNUM 0 cells of normal thickness",
      differs="PINCH with item 2 defaulted (GAP) connects layers 1 and 3 across the 30 ft ACTNUM 0 cells, "
      "as ECLIPSE's GAP reads; OPM Flow 2022.10 does not (PINCH item 2 NOGAP gives its reading: deck "
      "pinch_nogap_actnum)")
def _():
    return shale_sheet("PINCH GAP across inactive cells", " /")


@case("pinch_nogap_actnum", "PINCH NOGAP over ACTNUM 0 cells of normal thickness")
def _():
    return shale_sheet("PINCH NOGAP across inactive cells", " 0.001 NOGAP /")


@case("grid_cornerpoint", "COORD and ZCORN (corner-point grid, tilted)")
def _():
    d = ow_base("corner-point grid")
    for k in ("DX", "DY", "DZ", "TOPS"):
        d.drop("GRID", k)
    d.sections["GRID"].insert(0, ("SPECGRID", " 10 10 3 1 F /"))
    coord = []
    for j in range(11):
        for i in range(11):
            z0 = 7950.0 + 5.0 * i
            coord.append("%g %g %g %g %g %g" % (100 * i, 100 * j, z0, 100 * i, 100 * j, z0 + 200))
    d.sections["GRID"].insert(1, ("COORD", " " + "\n ".join(coord) + " /"))
    zc = []
    thick = [20, 30, 25]
    for k in range(3):
        top = 8000.0 + sum(thick[:k])
        for surface in (top, top + thick[k]):
            for j in range(20):
                row = []
                for i in range(20):
                    x = (i + 1) // 2  # the pillar of this corner
                    row.append("%g" % (surface + 5.0 * x - 25.0))
                zc.append(" ".join(row))
    d.sections["GRID"].insert(2, ("ZCORN", " " + "\n ".join(zc) + " /"))
    return d


def cornerpoint_tran(title, keyword):
    d = build("grid_cornerpoint")
    d.title = title
    d.sections["GRID"].insert(0, (keyword, ""))
    return d


@case("grid_oldtran", "OLDTRAN on a tilted corner-point grid")
def _():
    return cornerpoint_tran("corner-point grid, OLDTRAN", "OLDTRAN")


@case("grid_oldtranr", "OLDTRANR on a tilted corner-point grid")
def _():
    return cornerpoint_tran("corner-point grid, OLDTRANR", "OLDTRANR")


@case("grid_dxv", "DXV, DYV, DZV cell sizes, MAPAXES, GRIDUNIT and NEWTRAN")
def _():
    d = ow_base("DXV / DYV / DZV")
    for k in ("DX", "DY", "DZ"):
        d.drop("GRID", k)
    d.sections["GRID"].insert(0, ("MAPAXES", " 0 1000 0 0 1000 0 /"))
    d.sections["GRID"].insert(1, ("GRIDUNIT", " FEET /"))
    d.sections["GRID"].insert(2, ("NEWTRAN", ""))
    d.sections["GRID"].insert(3, ("DXV", " 5*80 5*120 /"))
    d.sections["GRID"].insert(4, ("DYV", " 10*100 /"))
    d.sections["GRID"].insert(5, ("DZV", " 20 30 25 /"))
    return d


@case("grid_depth", "DEPTH (cell centre depths given)")
def _():
    d = ow_base("cell depths given")
    d.add("GRID", "DEPTH", " 100*8015 100*8040 100*8067.5 /")
    return d
