#!/usr/bin/env python3
"""Writes the SPE1 native deck with its porosity given as N numbers, for the deck reader's memory.

    bench/make-number-deck.py OUT.dat --numbers 1e7 [--one-line] [--grid]

The *POR array of examples/spe1/spe1.dat becomes *POR *ALL with N numbers (0.1000 ... 0.2999), one
per line or all on one line. Without --grid the grid keeps its 300 blocks, so the reader refuses the
surplus numbers with their line; with --grid the grid has N blocks (N a multiple of 30) and the
deck is complete (10 x N/50 x 5 blocks: N a multiple of 50).
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--numbers", default="1e6")
    parser.add_argument("--one-line", action="store_true")
    parser.add_argument("--grid", action="store_true")
    args = parser.parse_args()
    n = int(float(args.numbers))
    with open(os.path.join(HERE, "..", "examples", "spe1", "spe1.dat")) as f:
        deck = f.read()
    if args.grid:
        if n % 50 != 0:
            sys.exit("--grid needs a multiple of 50 numbers")
        ni, nj = 10, n // 50
        edits = [("*GRID *CART 10 10 3", "*GRID *CART %d %d 5" % (ni, nj)),
                 ("*DTOP 100*8325", "*DTOP %d*8325" % (ni * nj)),
                 ("*DK *KVAR 20 30 50", "*DK *KVAR 20 30 50 10 10"),
                 ("*PERMI *KVAR 500 50 200", "*PERMI *KVAR 500 50 200 200 200"),
                 ("*PERMK *KVAR 500 50 200", "*PERMK *KVAR 500 50 200 200 200")]
        for old, new in edits:
            if old not in deck:
                sys.exit("spe1.dat no longer holds " + old)
            deck = deck.replace(old, new)
    before, after = deck.split("*POR *CON 0.3\n", 1)
    separator = " " if args.one_line else "\n"
    with open(args.out, "w") as out:
        out.write(before)
        out.write("*POR *ALL\n")
        chunk = []
        for i in range(n):
            chunk.append("%.4f" % (0.1 + (i % 2000) / 10000.0))
            if len(chunk) == 100000:
                out.write(separator.join(chunk) + separator)
                chunk = []
        if chunk:
            out.write(separator.join(chunk))
        out.write("\n")
        out.write(after)


if __name__ == "__main__":
    main()
