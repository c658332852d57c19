"""The decks of the peer corpus, one module per kind of deck; importing this package registers them
all (peer_corpus.registry), kind by kind in the order of KINDS and each kind's decks in their
order in its module: the order of `peer-corpus.py list`.

A new deck is one function in the module of its kind, registered by `case`:

    @case("wpimult", "WPIMULT (a producer's productivity index halved)")
    def _():
        d = ow_base("productivity index halved")
        d.add("SCHEDULE", "WPIMULT", " P1 0.5 /\\n/")
        return d

It starts from a base deck (decks/bases.py, or its kind's own base) or from another deck
(`build("name")`), changes one thing and returns the Deck; `case` takes the features it shows and,
where it applies, no_peer= (Flow 2022.10 cannot run it), refused= (the message zansim must refuse
it with), differs= (a documented difference from Flow) or pressure= (the field pressure it must
hold). A new kind is a new module here, named in KINDS.
"""
import importlib

KINDS = ["oil_water", "initialisation", "black_oil", "wells", "segments_vfp", "groups", "grid", "co2_storage",
         "compositional", "eor", "eor_ecl", "restarts", "regions_tables", "switches", "swatinit", "well_limits", "group_rules", "aquifers", "scaling_kr", "rock_compaction", "segment_devices", "diffusion", "crossflow", "udq", "group_limits", "actionx", "given_water_gas"]

for _kind in KINDS:
    importlib.import_module("peer_corpus.decks." + _kind)
