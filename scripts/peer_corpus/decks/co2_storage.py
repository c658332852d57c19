"""CO2 storage decks (CO2STORE: brine and CO2 on the gas-water base). Flow 2022.10 runs none of
them: zansim runs them alone.
"""
from peer_corpus.deck import Deck
from peer_corpus.registry import case


def co2_base(title="CO2 storage, brine and CO2, 10 x 10 x 3"):
    """METRIC brine and CO2 at 50 C: a CO2 injector at the bottom of one corner, a brine producer
    in the other, 300 days in 15-day steps."""
    d = Deck(title, 20, 15)
    d.set("RUNSPEC", "TITLE", title)
    for k, v in [("DIMENS", " 10 10 3 /"), ("WATER", ""), ("GAS", ""), ("CO2STORE", ""), ("DISGASW", ""),
                 ("METRIC", ""), ("TABDIMS", " 1 1 /"), ("WELLDIMS", " 2 10 2 2 /"), ("START", " 1 'JAN' 2025 /")]:
        d.set("RUNSPEC", k, v)
    for k, v in [("DX", " 300*50 /"), ("DY", " 300*50 /"), ("DZ", " 300*10 /"), ("TOPS", " 100*1000 /"),
                 ("PORO", " 300*0.2 /"), ("PERMX", " 300*200 /"), ("PERMY", " 300*200 /"), ("PERMZ", " 300*20 /")]:
        d.set("GRID", k, v)
    d.set("PROPS", "ROCK", " 100 4.5E-5 /")
    d.set("PROPS", "SWFN", " 0.2 0 0\n 0.6 0.2 0\n 1.0 1 0 /")
    d.set("PROPS", "SGFN", " 0 0 0\n 0.4 0.2 0\n 0.8 1 0 /")
    d.set("PROPS", "SALINITY", " 0.5 /")
    d.set("PROPS", "RTEMP", " 50 /")
    d.set("SOLUTION", "EQUIL", " 1000 100 2000 0 500 0 1 0 0 /")
    d.set("SUMMARY", "ALL")
    d.add("SCHEDULE", "WELSPECS", " I1 G1 1 1 1* GAS /\n P1 G1 10 10 1* WATER /\n/")
    d.add("SCHEDULE", "COMPDAT", " I1 1 1 3 3 OPEN 2* 0.2 /\n P1 10 10 1 3 OPEN 2* 0.2 /\n/")
    d.add("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 20000 1* 200 /\n/")
    d.add("SCHEDULE", "WCONPROD", " P1 OPEN WRAT 1* 100 3* 50 /\n/")
    return d


@case("co2store", "CO2STORE with DISGASW, SALINITY, RTEMP, SWFN / SGFN (CO2 into brine)",
      no_peer="Flow 2022.10 does not know DISGASW")
def _():
    return co2_base()


@case("co2store_vapwat", "CO2STORE with VAPWAT and ACTCO2S", no_peer="VAPWAT with CO2STORE is newer than Flow 2022.10")
def _():
    d = co2_base("CO2 storage with water vapour")
    d.insert_after("RUNSPEC", "DISGASW", "VAPWAT")
    d.add("PROPS", "ACTCO2S", " 3 /")
    return d
