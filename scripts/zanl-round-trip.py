#!/usr/bin/env python3
"""Round trip of native decks through ZANL studies with the zanl tool.

For each deck (by default every example deck and every native deck under tests/ that zansim reads),
in a scratch copy of the deck's folder (so includes come along):
  1. `zanl from-deck D.dat -o D.zanl` must print "wrote D.zanl: exact round trip; ..." and exit 0;
  2. `zanl compare D.zanl D.dat` must print eight "identical" lines and
     "same model (every keyword and number equal)" and exit 0;
  3. zansim must write byte-identical summaries for D.zanl and D.dat (--threads 1).
The round trip of step 1 compares the two decks by meaning (every keyword and number, and every
table row by row); only the run of step 3 makes the verdict "ok". A deck that zansim refuses is
listed as skipped; a deck that from-deck refuses with a reason (exit 1, "D.dat: error: ...") is
listed as refused. The closing line counts each kind. Exit 0 when no deck failed, 1 otherwise; with
decks named on the command line a refusal is a failure too.
"""

import argparse
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def all_decks():
    decks = []
    for top in ("examples", "tests"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            decks += [os.path.join(folder, f) for f in files if f.endswith(".dat")]
    return sorted(decks)


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def simulate(zansim, case, prefix, cwd):
    code, output = run([zansim, case, "--out", prefix, "--threads", "1", "--verbose", "0"], cwd)
    summary = os.path.join(cwd, prefix + "_summary.csv")
    if code != 0 or not os.path.exists(summary):
        return None, output
    with open(summary, "rb") as f:
        return f.read(), output


def check_deck(deck, args, index):
    name = os.path.basename(deck)
    stem = os.path.splitext(name)[0]
    scratch = os.path.join(args.out, f"{index:02d}_{stem}")
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.copytree(os.path.dirname(deck), scratch)
    study = stem + ".zanl"

    native, log = simulate(args.zansim, name, "native", scratch)
    if native is None:
        return "skipped", "zansim does not read it: " + log.strip().splitlines()[-1] if log.strip() else "skipped"

    code, output = run([args.zanl, "from-deck", name, "-o", study], scratch)
    if code == 1 and output.startswith(f"{name}: error: "):
        return "refused", output.strip()[len(f"{name}: error: "):]
    if code != 0 or not output.startswith(f"wrote {study}: exact round trip; "):
        return "FAILED", f"from-deck exited {code}: {output.strip()}"
    report = output.strip()

    code, output = run([args.zanl, "compare", study, name], scratch)
    lines = output.splitlines()
    identical = sum(1 for line in lines if " identical (" in line)
    if code != 0 or identical != 8 or not lines or lines[-1] != "same model (every keyword and number equal)":
        return "FAILED", f"compare exited {code}:\n{output}"

    translated, log = simulate(args.zansim, study, "study", scratch)
    if translated is None:
        return "FAILED", f"zansim failed on {study}: {log.strip()}"
    if translated != native:
        return "FAILED", f"the summaries of {study} and {name} differ"
    return "ok", report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zanl", required=True)
    parser.add_argument("--zansim", required=True)
    parser.add_argument("--out", required=True, help="scratch folder (made afresh per deck)")
    parser.add_argument("decks", nargs="*")
    args = parser.parse_args()
    args.zanl = os.path.abspath(args.zanl)
    args.zansim = os.path.abspath(args.zansim)
    decks = [os.path.abspath(d) for d in args.decks] or all_decks()
    counts = {"ok": 0, "refused": 0, "skipped": 0, "FAILED": 0}
    for index, deck in enumerate(decks):
        status, detail = check_deck(deck, args, index)
        counts[status] += 1
        print(f"{status:7} {os.path.relpath(deck, ROOT)}: {detail}")
    print(f"{len(decks)} decks: {counts['ok']} round-trip by meaning and run to identical summaries, "
          f"{counts['refused']} refused with a reason, {counts['skipped']} not read by zansim, "
          f"{counts['FAILED']} failed")
    failed = counts["FAILED"] + (counts["refused"] if args.decks else 0)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
