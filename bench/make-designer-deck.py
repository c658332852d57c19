#!/usr/bin/env python3
"""Writes the designer import benchmark deck: a native oil-water deck of NI x NJ x NK cells whose
porosity, three permeabilities, initial pressure and water saturation are given cell by cell
(*ALL), with one injector, one producer and one year.

    bench/make-designer-deck.py OUT [--cells NI NJ NK]   (default 100 100 100)

bench_designer_import builds the same text in memory; this script writes it for runs of the
designer's own tools (for example `/usr/bin/time -v build/bin/designer_writeback OUT written.dat`).
"""
import argparse
import sys


def cell_values(n, base, step, modulus):
    """n cell values cycling through `modulus` steps above `base`, twelve to a line."""
    lines = []
    for start in range(0, n, 12):
        lines.append(" ".join(repr(round(base + step * (k % modulus), 6)) for k in range(start, min(n, start + 12))))
    return "\n  ".join(lines)


def deck(ni, nj, nk):
    n = ni * nj * nk
    parts = [
        "** Designer import benchmark: %d x %d x %d cells, six arrays cell by cell" % (ni, nj, nk),
        "*TITLE1 'designer import benchmark'",
        "*INUNIT *METRIC",
        "*GRID *CART %d %d %d" % (ni, nj, nk),
        "*KDIR *DOWN",
        "*DI *CON 10",
        "*DJ *CON 10",
        "*DK *CON 2",
        "*DEPTH *TOP 1 1 1 1000",
        "*POR *ALL\n  " + cell_values(n, 0.2, 0.001, 97),
        "*PERMI *ALL\n  " + cell_values(n, 100.0, 1.0, 89),
        "*PERMJ *ALL\n  " + cell_values(n, 100.0, 1.0, 83),
        "*PERMK *ALL\n  " + cell_values(n, 10.0, 0.5, 79),
        "*MODEL *OILWATER",
        "*PVT *BG\n  50 0 1.02 0.025 1 0.014\n  300 0 1 0.0045 1 0.024",
        "*DENSITY *OIL 800",
        "*DENSITY *WATER 1000",
        "*REFPW 100\n*BWI 1\n*CW 4.5e-05\n*VWI 0.5\n*CVW 0",
        "*ROCKFLUID\n*RPT 1\n*SWT\n  0.2 0 1 0\n  0.8 0.5 0 0",
        "*INITIAL\n*USER_INPUT",
        "*PRES *ALL\n  " + cell_values(n, 200.0, 0.25, 101),
        "*SW *ALL\n  " + cell_values(n, 0.2, 0.002, 53),
        "*NUMERICAL\n*DTMAX 30",
        "*RUN\n*DATE 2025 1 1",
        "*WELL 'INJ'\n*INJECTOR 'INJ'\n*INCOMP *WATER\n*OPERATE *MAX *STW 100\n*OPERATE *MAX *BHP 300",
        "*GEOMETRY *K 0.1 0.249 1 0\n*PERF *GEO 'INJ'\n  1 1 1 1",
        "*WELL 'PROD'\n*PRODUCER 'PROD'\n*OPERATE *MIN *BHP 50",
        "*GEOMETRY *K 0.1 0.249 1 0\n*PERF *GEO 'PROD'\n  %d %d 1 1" % (ni, nj),
        "*TIME 365\n*STOP",
    ]
    return "\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--cells", nargs=3, type=int, default=[100, 100, 100], metavar=("NI", "NJ", "NK"))
    args = parser.parse_args()
    ni, nj, nk = args.cells
    if min(ni, nj, nk) < 1:
        sys.exit("make-designer-deck: cell counts must be at least 1")
    try:
        with open(args.out, "w", encoding="ascii") as f:
            f.write(deck(ni, nj, nk))
    except OSError as e:
        sys.exit("make-designer-deck: %s" % e)


if __name__ == "__main__":
    main()
