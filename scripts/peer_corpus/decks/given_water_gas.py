"""Decks of given water beside gas: SWATINIT leaving no room for oil in a gas cap, whose cells start
at the gas column's pressure with their water-oil Pc scaled to the gas-water difference (OPM Flow
2022.10's initial state; zansim kept the oil column's pressure there before, FPR0 3804.2 against
3804.8 psia on this deck).
"""
from peer_corpus.decks.bases import SWOF_PC, bo_base, gas_cap
from peer_corpus.registry import case

# Layers 8000-8020, 8020-8050, 8050-8075 ft; the gas-oil contact at 8020 ft: layer 1 is the gas cap.
# SWL 0.2 and SGU 0.8: SWATINIT 0.3 in layer 1 leaves no oil there; 0.35 in layers 2 and 3 is scaled.
SWATINIT_GAS_CAP = " 100*0.3 200*0.35 /"


@case("swatinit_gas_cap", "SWATINIT in a gas cap above 1 - SGU: no oil beside the gas, the gas column's pressure")
def _():
    d = gas_cap(bo_base("SWATINIT in a gas cap"), 8020, 9000, 0)
    d.set("PROPS", "SWOF", SWOF_PC)
    d.add("PROPS", "SWATINIT", SWATINIT_GAS_CAP)
    return d

