"""The peer corpus (scripts/peer-corpus.py is its command): small ECLIPSE decks, one per feature,
each run in zansim and in OPM Flow at equal step limits and compared.

  deck.py        the Deck being built and written as ECLIPSE text
  registry.py    the register of decks (`case`), build and write_deck
  decks/         the decks, one module per kind (decks/__init__.py: how to add one)
  runners.py     zansim and OPM Flow runs, their summaries read (opm.io for Flow's)
  comparison.py  the comparison rules: step alignment, what is compared, limits, known faults
  coverage.py    the keyword coverage check (peer.keyword_coverage)
  commands.py    the commands list, write, run, table and coverage
"""
