"""Equation-of-state compositional decks on the six-component base. Flow 2022.10 has no such model:
zansim runs them alone.
"""
from peer_corpus.deck import Deck
from peer_corpus.registry import case


COMP_PROPS = [
    ("EOS", " PR /"), ("CNAMES", " C1 C3 C6 C10 C15 C20 /"),
    ("TCRIT", " 343.0 665.7 913.4 1111.8 1270.0 1380.0 /"), ("PCRIT", " 667.8 616.3 436.9 304.0 200.0 162.0 /"),
    ("VCRIT", " 1.599 3.211 5.923 10.087 16.696 21.484 /"), ("ACF", " 0.013 0.1524 0.3007 0.4885 0.65 0.85 /"),
    ("MW", " 16.04 44.1 86.18 149.29 206.0 282.0 /"),
    ("BIC", " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0 /"),
    ("PVTW", " 4000 1.0 3e-6 0.7 0 /"), ("DENSITY", " 1* 62.4 1* /"), ("RTEMP", " 160 /"),
    ("STCOND", " 60 14.7 /"), ("SWOF", " 0.2 0 1 0\n 1.0 1 0 0 /"), ("SGOF", " 0 0 1 0\n 0.8 1 0 0 /"),
    ("ROCK", " 4000 4e-6 /")]


def comp_base(title="six-component PR oil, 5 x 5 x 2"):
    """FIELD six-component Peng-Robinson oil (COMP_PROPS) at 160 F, one producer on an oil-rate
    target, 100 days in 10-day steps."""
    d = Deck(title, 10, 10)
    d.set("RUNSPEC", "TITLE", title)
    for k, v in [("DIMENS", " 5 5 2 /"), ("OIL", ""), ("WATER", ""), ("GAS", ""), ("FIELD", ""), ("COMPS", " 6 /"),
                 ("WELLDIMS", " 2 4 1 2 /"), ("START", " 1 'JAN' 2020 /")]:
        d.set("RUNSPEC", k, v)
    for k, v in [("DX", " 50*200 /"), ("DY", " 50*200 /"), ("DZ", " 50*20 /"), ("TOPS", " 25*8400 /"),
                 ("PORO", " 50*0.2 /"), ("PERMX", " 50*100 /"), ("PERMY", " 50*100 /"), ("PERMZ", " 50*10 /")]:
        d.set("GRID", k, v)
    for k, v in COMP_PROPS:
        d.set("PROPS", k, v)
    d.set("SOLUTION", "EQUIL", " 8400 4000 9000 0 7000 0 /")
    d.set("SOLUTION", "ZMFVD", " 1000 0.5 0.03 0.07 0.2 0.15 0.05\n 10000 0.5 0.03 0.07 0.2 0.15 0.05 /")
    d.set("SUMMARY", "ALL")
    d.add("SCHEDULE", "WELSPECS", " P1 G1 5 5 1* OIL /\n/")
    d.add("SCHEDULE", "COMPDAT", " P1 5 5 1 2 OPEN 2* 0.5 /\n/")
    d.add("SCHEDULE", "WCONPROD", " P1 OPEN ORAT 200 4* 1500 /\n/")
    return d


@case("comp_zmfvd", "COMPS, EOS PR, CNAMES, TCRIT, PCRIT, VCRIT, ACF, MW, BIC, STCOND, RTEMP, ZMFVD",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    return comp_base()


@case("comp_options", "EOS SRK with SSHIFT, ZCRIT, OMEGAA, OMEGAB, LBCCOEF and TEMPVD",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    d = comp_base("six-component SRK oil with volume shifts")
    d.set("PROPS", "EOS", " SRK /")
    for k, v in [("SSHIFT", " 0 0 0 0 0 0 /"), ("ZCRIT", " 0.29 0.28 0.26 0.25 0.24 0.23 /"),
                 ("OMEGAA", " 6*0.42748 /"), ("OMEGAB", " 6*0.08664 /"),
                 ("LBCCOEF", " 0.1023 0.023364 0.058533 -0.040758 0.0093324 /")]:
        d.add("PROPS", k, v)
    d.add("SOLUTION", "TEMPVD", " 8000 160\n 9000 170 /")
    return d


@case("comp_arrays", "compositional initial state given by PRESSURE, SWAT, ZMF and TEMPI arrays, RTEMPVD",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    d = comp_base("explicit initial arrays")
    d.drop("SOLUTION", "EQUIL").drop("SOLUTION", "ZMFVD")
    d.add("SOLUTION", "PRESSURE", " 50*4000 /")
    d.add("SOLUTION", "SWAT", " 50*0.2 /")
    d.add("SOLUTION", "ZMF", " 50*0.5 50*0.03 50*0.07 50*0.2 50*0.15 50*0.05 /")
    d.add("SOLUTION", "TEMPI", " 50*160 /")
    d.add("SOLUTION", "RTEMPVD", " 8000 160\n 9000 160 /")
    return d


@case("comp_injection", "WELLSTRE and WINJGAS (injected gas composition)",
      no_peer="Flow 2022.10 has no equation-of-state compositional model")
def _():
    d = comp_base("gas injection of a given stream")
    d.set("SCHEDULE", "WELSPECS", " P1 G1 5 5 1* OIL /\n I1 G1 1 1 1* GAS /\n/")
    d.set("SCHEDULE", "COMPDAT", " P1 5 5 1 2 OPEN 2* 0.5 /\n I1 1 1 1 2 OPEN 2* 0.5 /\n/")
    d.add("SCHEDULE", "WELLSTRE", " LEAN 0.9 0.1 0 0 0 0 /\n/")
    d.add("SCHEDULE", "WINJGAS", " I1 STREAM LEAN /\n/")
    d.add("SCHEDULE", "WCONINJE", " I1 GAS OPEN RATE 500 1* 6000 /\n/")
    return d
