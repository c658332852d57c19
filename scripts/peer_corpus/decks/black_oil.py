"""Three-phase black-oil decks on the live-oil base: gas-oil and three-phase saturation tables,
Stone's models, gas end-point scaling, hysteresis, wet gas (VAPOIL) and DRSDT.
"""
from peer_corpus.deck import fine_steps
from peer_corpus.decks.bases import SGOF, SWOF, SWOF_PC, bo_base, gas_cap
from peer_corpus.registry import build, case


@case("base_bo", "base: three-phase live oil, DISGAS, PVTO, PVDG, SGOF, RSVD")
def _():
    return bo_base()


@case("slgof", "SLGOF gas-oil table against liquid saturation")
def _():
    d = bo_base("SLGOF")
    d.drop("PROPS", "SGOF")
    d.add("PROPS", "SLGOF", " 0.2 0.8 0.0 0\n 0.5 0.4 0.02 0\n 0.7 0.15 0.2 0\n 0.9 0.02 0.6 0\n 1.0 0.0 1.0 0 /")
    return d


@case("family2_3p", "SWFN, SGFN and SOF3 (family II three-phase tables)")
def _():
    d = bo_base("family II three-phase")
    d.drop("PROPS", "SWOF").drop("PROPS", "SGOF")
    d.add("PROPS", "SWFN", " 0.2 0.0 0\n 0.4 0.1 0\n 0.6 0.3 0\n 0.8 0.6 0\n 1.0 1.0 0 /")
    d.add("PROPS", "SGFN", " 0.0 0.0 0\n 0.1 0.02 0\n 0.3 0.15 0\n 0.5 0.4 0\n 0.8 0.8 0 /")
    d.add("PROPS", "SOF3", " 0.0 0.0 0.0\n 0.2 0.0 0.02\n 0.4 0.15 0.2\n 0.6 0.5 0.6\n 0.8 1.0 1.0 /")
    return d


@case("stone1", "STONE1 three-phase oil relative permeability")
def _():
    return bo_base("Stone I").add("PROPS", "STONE1")


@case("stone2", "STONE2 three-phase oil relative permeability")
def _():
    return bo_base("Stone II").add("PROPS", "STONE2")


@case("stone", "STONE (Stone II) three-phase oil relative permeability")
def _():
    return bo_base("STONE").add("PROPS", "STONE")


@case("endscale_gas", "ENDSCALE with SGL, SGCR, SGU, SOGCR, KRG and PCG arrays (three phases)")
def _():
    d = gas_cap(bo_base("end-point scaling of the gas tables"), 8020, 9000, 0)
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SGOF", " 0.0 0.0 1.0 0\n 0.1 0.02 0.6 0.5\n 0.3 0.15 0.2 1\n 0.5 0.4 0.02 1.5\n 0.8 0.8 0.0 2 /")
    for k, v in [("SGL", 0.0), ("SGCR", 0.05), ("SGU", 0.8), ("SOGCR", 0.1), ("KRG", 0.7), ("PCG", 1.5)]:
        d.add("PROPS", k, " 300*%g /" % v)
    return d


@case("jfunc_gas", "JFUNC GAS with the gas-oil surface tension (item 3)")
def _():
    d = gas_cap(bo_base("J-function of the gas-oil Pc"), 8020, 9000, 0)
    d.insert_after("RUNSPEC", "TABDIMS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SGOF", " 0.0 0.0 1.0 0\n 0.1 0.02 0.6 0.05\n 0.3 0.15 0.2 0.1\n 0.5 0.4 0.02 0.2\n"
          " 0.8 0.8 0.0 0.4 /")
    d.add("GRID", "JFUNC", " GAS 1* 15.0 /")
    return d


@case("hysteresis", "SATOPTS HYSTER, EHYSTR, IMBNUM with imbibition tables and end-point arrays "
      "(ISWL ISWCR ISWU ISOWCR IKRW IKRO IPCW ISGL ISGCR ISGU ISOGCR IKRG IPCG)")
def _():
    d = bo_base("hysteresis with imbibition end points")
    d.set("RUNSPEC", "TABDIMS", " 2 1 /")
    d.insert_after("RUNSPEC", "TABDIMS", "SATOPTS", " HYSTER /")
    d.insert_after("RUNSPEC", "SATOPTS", "ENDSCALE", " NODIR REVERS /")
    d.set("PROPS", "SWOF", SWOF + "\n 0.2 0.0 1.0 0\n 0.4 0.05 0.4 0\n 0.6 0.2 0.1 0\n 0.8 0.5 0.0 0\n 1.0 1.0 0.0 0 /")
    d.set("PROPS", "SGOF", SGOF + "\n 0.0 0.0 1.0 0\n 0.1 0.0 0.6 0\n 0.3 0.08 0.2 0\n 0.5 0.3 0.02 0\n 0.8 0.8 0.0 0 /")
    d.add("PROPS", "EHYSTR", " 0.1 2 1* 1* KR /")
    for k, v in [("ISWL", 0.2), ("ISWCR", 0.2), ("ISWU", 1.0), ("ISOWCR", 0.2), ("IKRW", 1.0), ("IKRO", 1.0),
                 ("IPCW", 0.0), ("ISGL", 0.0), ("ISGCR", 0.0), ("ISGU", 0.8), ("ISOGCR", 0.0), ("IKRG", 0.8),
                 ("IPCG", 0.0)]:
        d.add("PROPS", k, " 300*%g /" % v)
    d.set("REGIONS", "SATNUM", " 300*1 /")
    d.set("REGIONS", "IMBNUM", " 300*2 /")
    return d


@case("hysteresis_off", "SATOPTS HYSTER with NOHYKR and NOHYPC (hysteresis switched off)",
      no_peer="Flow 2022.10 does not know NOHYKR / NOHYPC")
def _():
    d = bo_base("hysteresis switched off")
    d.set("RUNSPEC", "TABDIMS", " 2 1 /")
    d.insert_after("RUNSPEC", "TABDIMS", "SATOPTS", " HYSTER /")
    d.set("PROPS", "SWOF", SWOF + "\n" + SWOF)
    d.set("PROPS", "SGOF", SGOF + "\n" + SGOF)
    d.add("PROPS", "EHYSTR", " 0.1 2 1* 1* KR /")
    d.add("PROPS", "NOHYKR")
    d.add("PROPS", "NOHYPC")
    d.set("REGIONS", "IMBNUM", " 300*2 /")
    return d


@case("hysteresis_pc", "EHYSTR curvature (item 1) with capillary-pressure hysteresis (item 5 BOTH)",
      no_peer="Flow 2022.10 stops on this deck: its step falls below --solver-min-time-step")
def _():
    d = build("hysteresis")
    d.title = "capillary-pressure hysteresis"
    d.set("PROPS", "SWOF", SWOF_PC + "\n 0.2 0.0 1.0 4\n 0.4 0.05 0.4 1.5\n 0.6 0.2 0.1 0.5\n 0.8 0.5 0.0 0.1\n"
          " 1.0 1.0 0.0 0 /")
    d.set("PROPS", "EHYSTR", " 0.4 2 1* 1* BOTH /")
    d.set("SOLUTION", "EQUIL", " 8000 3600 8060 0 7000 0 1 0 0 /")
    return d


@case("condensate", "VAPOIL with PVTG and RVVD (wet gas), DISGAS with PVTO, DRVDT")
def _():
    d = gas_cap(bo_base("gas cap with vaporised oil"), 8040, 8070, 0)
    d.insert_after("RUNSPEC", "DISGAS", "VAPOIL")
    d.sections["SCHEDULE"].insert(0, ("DRVDT", " 0 /"))
    d.drop("PROPS", "PVDG")
    d.insert_after("PROPS", "PVTO", "PVTG", """ 1014.7 0.004 3.197 0.014
               0.0   3.190 0.0138 /
 2014.7 0.007 1.614 0.0189
               0.0   1.610 0.0185 /
 3014.7 0.011 1.080 0.0228
               0.0   1.076 0.0224 /
 4014.7 0.015 0.811 0.0268
               0.0   0.808 0.0264 /
 5014.7 0.020 0.649 0.0309
               0.0   0.646 0.0305 /
/""")
    d.add("SOLUTION", "RVVD", " 7000 0.012\n 9000 0.012 /")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 10 10 1* OIL /\n G1 G1 1 1 1* GAS /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 10 10 3 3 OPEN 2* 0.5 /\n G1 1 1 1 1 OPEN 2* 0.5 /\n/")
    d.set("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 500 4* 1000 /\n G1 OPEN GRAT 2* 3000 2* 1000 /\n/")
    # Gas coning into P1 below the cap in the first weeks: WGPT:P1 at day 25 is 455717 Mscf in Flow
    # at 5-day steps and 433669 at 0.5-day ones (zansim 444181 and 433989).
    return fine_steps(d)


@case("drsdt", "DRSDT 0 (no re-dissolution of free gas)")
def _():
    d = bo_base("DRSDT and DRVDT")
    d.sections["SCHEDULE"].insert(0, ("DRSDT", " 0 /"))
    return d


@case("drsdt_free", "DRSDT 0 FREE (item 2): no re-dissolution into cells with free gas")
def _():
    d = bo_base("DRSDT FREE")
    d.sections["SCHEDULE"].insert(0, ("DRSDT", " 0 FREE /"))
    return d
