"""User quantities over connections and segments take each element's own rates from the run: the
peer decks udq_connection (a producer through three layers of permeability 100, 200 and 50 mD, an
injector through the same three) and udq_segment (a multi-segment producer), run by zansim. At every
report after the first:

  - the connections of P1 add up to its oil rate (SUM(COPR 'P1'), and a connection quantity CU* of
    twice COPR halved), those of I1 to its injection rate;
  - before layer 2 waters out, each connection's share follows its layer's permeability (layer 2
    more than twice layer 1, layer 1 more than layer 3): a quantity one connection off reads
    another layer;
  - MAX over every producer's connections is at least P1's layer 2 (close to it before the water
    arrives: the producers' rates are near one another), an assignment to one connection (7 over
    1 elsewhere) sums to 9, and the pressure beside the deepest connection is above the BHP;
  - the top segment carries the well's oil and water rates, the flow falls from the heel to the toe,
    the segment pressure of a quantity is the summary's SPR of that segment, the MAX of a segment
    quantity is the top segment's and an assignment to one segment sums to its value;
  - an injector's segments (udq_segment_injector) flow away from the head: SWFR of its top segment is
    minus its injection rate, as OPM Flow writes it.

  udq_connection_check.py ZANSIM WORK
"""
import csv
import os
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def summary_of(zansim, name, work):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "peer-corpus.py"), "write", name, folder],
                   check=True, capture_output=True)
    deck = os.path.join(folder, name.upper() + ".DATA")
    out = os.path.join(folder, "run")
    r = subprocess.run([zansim, deck, "--out", out], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s: zansim failed (exit %d): %s" % (name, r.returncode, (r.stdout + r.stderr)[-600:]))
    with open(out + "_summary.csv") as f:
        rows = [{k: float(v) for k, v in row.items() if v != ""} for row in csv.DictReader(f)]
    return rows[1:]  # the initial state evaluates no quantity


def near(a, b, rel=1e-6):
    return abs(a - b) <= rel * max(abs(a), abs(b), 1e-9)


def main():
    zansim, work = sys.argv[1], sys.argv[2]
    failures = []

    def check(ok, label, row):
        if not ok and len(failures) < 20:
            failures.append("day %g: %s" % (row["TIME_DAYS"], label))

    rows = summary_of(zansim, "udq_connection", work)
    for r in rows:
        check(near(r["FUCOPR"], r["WOR:P1"]), "SUM(COPR 'P1') %g, WOPR:P1 %g" % (r["FUCOPR"], r["WOR:P1"]), r)
        check(near(r["FUC1"] + r["FUC2"] + r["FUC3"], r["WOR:P1"]), "the three connections of P1", r)
        check(near(r["FUCU"], r["FUCOPR"]), "the connection quantity CUOPR2 halved", r)
        check(near(r["FUCWIR"], r["WWR:I1"]), "SUM(CWIR 'I1') %g, WWIR:I1 %g" % (r["FUCWIR"], r["WWR:I1"]), r)
        if r["TIME_DAYS"] < 100:  # before layer 2 waters out
            check(r["FUC2"] > 2.0 * r["FUC1"] and r["FUC1"] > r["FUC3"] > 0.0,
              "layer order of P1's connections: %g %g %g" % (r["FUC1"], r["FUC2"], r["FUC3"]), r)
        check(0.0 < r["FUI3"] < r["FUCWIR"] / 3.0, "I1's connection in layer 3 takes less than a third", r)
        check(r["FUMAXC"] >= r["FUC2"] * (1 - 1e-9), "MAX(COPR 'P*') %g below P1's layer 2" % r["FUMAXC"], r)
        if r["TIME_DAYS"] < 30:  # before the water arrives, P1's layer 2 leads every producer
            check(near(r["FUMAXC"], r["FUC2"], 0.05), "MAX(COPR 'P*') %g, P1's layer 2" % r["FUMAXC"], r)
        check(r["FUCA"] == 9.0, "the assignment to one connection sums to %g" % r["FUCA"], r)
        check(r["FUCPR"] > r["WBHP:P1"], "CPR of the deepest connection above the BHP", r)
    print("udq_connection: %d rows checked" % len(rows))

    rows = summary_of(zansim, "udq_segment", work)
    for r in rows:
        check(near(r["FUS1"], r["WOR:P1"]), "SOFR of the top segment %g, WOPR:P1 %g" % (r["FUS1"], r["WOR:P1"]), r)
        check(near(r["FUSW1"], r["WWR:P1"], 1e-5) or r["WWR:P1"] < 1e-6, "SWFR of the top segment", r)
        check(r["FUS1"] > r["FUS5"] > r["FUS8"] > 0.0, "flow falls from heel to toe: %g %g %g"
              % (r["FUS1"], r["FUS5"], r["FUS8"]), r)
        check(near(r["FUSP3"], r["SPR:P1:3"]), "SPR 'P1' 3 %g, SPR:P1:3 %g" % (r["FUSP3"], r["SPR:P1:3"]), r)
        check(near(r["FUSMAX"], r["FUS1"]), "MAX of the segment quantity", r)
        check(r["FUSB"] == 4.0, "the assignment to one segment sums to %g" % r["FUSB"], r)
    print("udq_segment: %d rows checked" % len(rows))

    rows = summary_of(zansim, "udq_segment_injector", work)
    for r in rows:
        check(near(r["FUSW1"], -r["WWR:P1"]), "SWFR of an injector's top segment %g, WWIR %g"
              % (r["FUSW1"], r["WWR:P1"]), r)
        check(r["FUSW1"] < r["FUSW5"] < 0.0, "an injector's flow falls from the head inwards", r)
    print("udq_segment_injector: %d rows checked" % len(rows))

    for f in failures:
        print("FAILED " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
