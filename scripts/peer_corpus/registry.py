"""The register of the corpus's decks: each deck's name, features and builder, and how it is judged.

A kind module of peer_corpus/decks registers each of its decks with the `case` decorator;
importing peer_corpus.decks loads every kind, in the order of `peer-corpus.py list`.
"""
import os

# name -> (features, builder).
CASES = {}
# Decks Flow 2022.10 cannot run: zansim runs them alone, and they must run to the end.
NO_PEER = {}
# Decks zansim refuses as it should (a feature not built yet): the run must fail with this message.
REFUSED = {}
# Decks where zansim deliberately reads the deck otherwise than Flow 2022.10 (the reason): they run
# in both and must be outside the limits, as a listed fault must, so that the reason stays true.
DIFFERS = {}
# Decks whose field pressure is compared at every report step from a given day on: (the largest
# difference allowed in the deck's pressure unit, the day). A closed box must hold its pressure; a
# well's reference depth moves it. Before the day, the two programs' start-up steps differ.
PRESSURE_HOLD = {}


def case(name, features, no_peer=None, refused=None, differs=None, pressure=None):
    """Registers the decorated builder (no arguments, returns a Deck) as deck `name`."""
    def register(builder):
        if name in CASES:
            raise ValueError("peer corpus: deck %s is registered twice" % name)
        CASES[name] = (features, builder)
        if no_peer:
            NO_PEER[name] = no_peer
        if refused:
            REFUSED[name] = refused
        if differs:
            DIFFERS[name] = differs
        if pressure is not None:
            PRESSURE_HOLD[name] = pressure
        return builder
    return register


def build(name):
    """A new Deck of the named deck (builders may start from another deck's)."""
    return CASES[name][1]()


def write_deck(name, folder):
    """Writes NAME.DATA into folder; returns its path."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name.upper() + ".DATA")
    with open(path, "w") as f:
        f.write(build(name).text())
    return path
