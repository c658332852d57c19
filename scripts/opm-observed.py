#!/usr/bin/env python3
"""Writes summary vectors of an OPM Flow / ECLIPSE run as an observed-data CSV in zansim's units
(FIELD decks: gas rates in scf/d, not Mscf/d): header "TIME_DAYS,<vectors>", one row per report step.
A field vector the run did not write (flow leaves out FGPR on SPE1) is the sum of its well vectors.

    python3 scripts/opm-observed.py CASE.SMSPEC out.csv FOPR FGPR WBHP:PROD
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opm_python import need_opm_io  # noqa: E402

need_opm_io("opm-observed")
from opm.io.ecl import ESmry  # noqa: E402

# Gas vectors: Mscf in a FIELD ECLIPSE summary, scf in zansim's.
THOUSANDS = ("GPR", "GPT", "GIR", "GIT")


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    smry = ESmry(sys.argv[1])
    vectors = sys.argv[3:]
    days = smry["TIME"]
    columns = []
    for v in vectors:
        parts = [v] if v in smry else list(smry.keys("W" + v[1:] + ":*")) if v.startswith("F") else []
        if not parts:
            print(f"opm-observed: {sys.argv[1]} has no vector {v}", file=sys.stderr)
            return 2
        total = [0.0] * len(days)
        for p in parts:
            factor = 1000.0 if p.split(":")[0][1:] in THOUSANDS else 1.0
            total = [a + factor * b for a, b in zip(total, smry[p])]
        columns.append(total)
    with open(sys.argv[2], "w") as out:
        out.write(",".join(["TIME_DAYS"] + vectors) + "\n")
        for i, t in enumerate(days):
            out.write(",".join(["%.10g" % t] + ["%.10g" % c[i] for c in columns]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
