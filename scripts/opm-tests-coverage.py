#!/usr/bin/env python3
"""Every deck of a folder of real ECLIPSE decks (by default the OPM project's regression decks in
../shared/data/decks/opm-tests beside the checkout) through zansim and OPM Flow at equal step limits,
and the coverage table: deck, kind, whether it runs in Flow and in zansim, the worst in-place,
cumulative and rate / BHP difference, and the verdict.

  opm-tests-coverage.py ZANSIM ZANIMPORT WORK [--step DAYS] [--jobs N] [DECK_OR_FOLDER ...]

Each deck runs as a user runs it, in a folder of its own (links to the deck's folder's files): Flow
with --solver-max-time-step-in-days=DAYS (default 5), zansim on the native deck zanimport writes for
it with *DTMAX DAYS in place of the deck's own step limit (Flow ignores TUNING unless told); where Flow fails to converge with the corpus's relaxed CNV
tolerance it runs again with its own, and where it shuts wells because their equations do not
converge ("Problematic well(s) were shut") it runs again with
--min-time-step-before-shutting-problematic-wells-in-days=1e-9, which keeps them open. Flow
writes no summary at time 0, so the in-place figures and the initial FPR come from a second Flow run
of a copy whose schedule is one step of 1e-4 days without wells. The comparison and its limits are
the peer corpus's (scripts/peer_corpus/comparison.py). Some decks run at a finer limit (STEPS below, with the reason). A deck that
tests/peer/known-faults.txt lists by its folder and name ("spe10model1/SPE10_MODEL1.DATA: reason")
must be outside the limits and is shown as a "known difference" with its reason. A deck named
*_RESTART runs after its base
deck (the deck without the suffix), in the folder that holds Flow's run of the base, so that both
programs restart from the same files. Include files named .DATA (no RUNSPEC or SCHEDULE) are
passed over.

Verdicts: "agrees" (within the corpus limits), "outside limits" (with the worst reasons), "known
difference", "refused" (zanimport calls the translation incomplete: zansim refuses a feature, with
its first message), "zansim fails", "Flow fails" (Flow cannot run
the deck: not compared), "both fail".
Exit 0 when no deck that Flow runs fails in zansim other than by a refusal and none is outside the
limits; 1 otherwise; 77 when Flow or opm.io is missing.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_corpus.comparison import compare, deck_phases, known_faults, verdict, worst_of  # noqa: E402
from peer_corpus.real_decks import deck_keywords, is_main_deck, linked_copy  # noqa: E402
from peer_corpus.runners import (flow_series, flow_shut_problematic_wells, last_error, need_peer,  # noqa: E402
                                 zansim_series)
from peer_run import run_status  # noqa: E402
from summary_compare import relative  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Decks compared at a finer step limit than --step: the limit in days and why. 3D_WECON: wells shut
# and tested by their economic limits at step boundaries move by a whole step between the two
# programs' steps. UDQ_WCONPROD: gas comes out of solution at the producers within days and the
# answer moves with the step length (a copy with its UDQ values as constants: at a 5-day limit Flow
# steps 5 days where zansim takes about 2.7, and Flow's water produced by OPL01 at day 222 falls 20 %
# short of the answer both programs give at 1 and at 0.25 days, within the limits of each other).
# UDQ_ACTIONX: its action fires at the end of the first time step after 1 May 2019, which is 5 days
# in Flow and 1.1 days in zansim at a 5-day limit; at 1 day both fire on 2 May for OPL01 and agree.
STEPS = {"wecon_wtest/3D_WECON.DATA": 1.0, "udq_actionx/UDQ_WCONPROD.DATA": 1.0,
         "udq_actionx/UDQ_ACTIONX.DATA": 1.0}
DEFAULT_DECKS = os.path.join(ROOT, "..", "shared", "data", "decks", "opm-tests")


def kind_of_deck(words):
    """The kind of a deck from its RUNSPEC (and section) keywords."""
    for word, kind in (("SOLVENT", "solvent"), ("CO2STORE", "CO2 storage"), ("THERMAL", "thermal"),
                       ("POLYMER", "polymer"), ("TRACERS", "tracers"), ("CARFIN", "LGR"),
                       ("COMPS", "compositional")):
        if word in words:
            return kind
    phases = deck_phases(words)
    if phases == {"OIL", "WATER", "GAS"}:
        return "black-oil"
    if phases == {"OIL", "WATER"}:
        return "oil-water"
    if phases == {"OIL", "GAS"}:
        return "oil-gas"
    return "/".join(sorted(phases)).lower() or "unknown"


def native_deck(zanimport, deck, work, step):
    """The native deck zanimport writes for `deck`, with *DTMAX `step` days as its only step limit:
    (path, None, False), or (None, the first message, whether zanimport refused the deck: exit code 1,
    an incomplete translation, as against 2, an error)."""
    target = os.path.join(work, "native", "case.dat")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    log = os.path.join(work, "zanimport.log")
    rc = run_status([zanimport, deck, "-o", target, "--report", os.path.join(work, "import.md"), "--no-zanl"],
                    log)
    if rc != 0 or not os.path.exists(target):
        return None, last_error(open(log, errors="replace").read()), rc == 1
    with open(target) as f:
        text = f.read()
    lines = [l for l in text.splitlines() if not re.match(r"\s*\*DTMAX\b", l, re.I)]
    at = next((n for n, l in enumerate(lines) if re.match(r"\s*\*NUMERICAL\b", l, re.I)), None)
    if at is None:
        return None, "the native deck has no *NUMERICAL section", False
    # The native LAB unit system counts time in minutes.
    minutes = re.search(r"^\*INUNIT\s+\*LAB\b", text, re.M | re.I) is not None
    lines.insert(at + 1, "*DTMAX %g" % (step * 1440.0 if minutes else step))
    with open(target, "w") as f:
        f.write("\n".join(lines) + "\n")
    return target, None, False


def initial_flow(deck, folder, step):
    """Flow's in place and FPR at 1e-4 days of a copy without wells: {vector: value}, or None."""
    with open(deck, errors="replace") as f:
        text = f.read()
    at = re.search(r"^SCHEDULE\b", text, re.M)
    wanted = "FPR\nFOIP\nFWIP\nFGIP\n"
    text = text[:at.start()] if at else text
    if re.search(r"^SUMMARY\b.*$", text, re.M):
        text = re.sub(r"^SUMMARY\b.*$", lambda m: m.group(0) + "\n" + wanted, text, count=1, flags=re.M)
    else:
        text += "SUMMARY\n" + wanted
    text += "SCHEDULE\nTSTEP\n 1e-4 /\nEND\n"
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(os.path.dirname(deck), "INITIAL_" + os.path.basename(deck))
    with open(copy, "w") as f:
        f.write(text)
    start, _ = flow_series(copy, folder, step)
    if start is None:
        return None
    return {k: v[0] for k, v in start["series"].items() if v}


def run_deck(deck, zansim, zanimport, work, step, base_folder=None):
    """One deck through both programs: its table row as a dict."""
    name = os.path.splitext(os.path.basename(deck))[0]
    folder = base_folder or linked_copy(deck, os.path.join(work, "decks", os.path.basename(os.path.dirname(deck))))
    words = deck_keywords(deck)
    label = os.path.relpath(deck, os.path.dirname(os.path.dirname(deck)))
    step = min(step, STEPS.get(label, step))
    row = {"deck": label, "kind": kind_of_deck(words),
           "flow": "", "zansim": "", "figures": None, "verdict": "", "reasons": [], "folder": folder}
    local = os.path.join(folder, os.path.basename(deck))
    cnv = 0.01
    peer, peer_error = flow_series(local, os.path.join(work, name + ".flow"), step, cnv_relaxed=cnv)
    if peer is None and "failed to converge" in peer_error:
        # Flow's relaxed CNV tolerance of the corpus can stall it where its own tolerance does not.
        shutil.rmtree(os.path.join(work, name + ".flow"), ignore_errors=True)
        cnv = None
        peer, peer_error = flow_series(local, os.path.join(work, name + ".flow"), step, cnv_relaxed=cnv)
    if flow_shut_problematic_wells(os.path.join(work, name + ".flow")):
        # Flow shut wells only because their equations did not converge (on SPE10 model 1 the
        # injector at day 0, and then the producer, after which nothing flows): it runs again keeping
        # them open, as zansim does.
        shutil.rmtree(os.path.join(work, name + ".flow"), ignore_errors=True)
        peer, peer_error = flow_series(local, os.path.join(work, name + ".flow"), step, cnv_relaxed=cnv,
                                       keep_wells=True)
    # Flow's run of a base deck goes into the deck's folder, where a restart deck finds it.
    if peer is not None:
        for f in os.listdir(os.path.join(work, name + ".flow", "flow")):
            src = os.path.join(work, name + ".flow", "flow", f)
            if os.path.isfile(src) and not os.path.lexists(os.path.join(folder, f)):
                os.symlink(src, os.path.join(folder, f))
    row["flow"] = "runs" if peer is not None else "fails: " + peer_error
    native, zan_error, refused = native_deck(zanimport, local, os.path.join(work, name + ".zan"), step)
    zan = None
    if native is not None:
        zan, zan_error = zansim_series(zansim, native, os.path.join(work, name + ".zan"), units_deck=local)
    if zan is not None:
        row["zansim"] = "runs"
    else:
        row["zansim"] = ("refused: " if refused else "fails: ") + (zan_error or "")
    if peer is None:
        row["verdict"] = "both fail" if zan is None else "Flow fails"
        return row
    if zan is None:
        row["verdict"] = "refused" if row["zansim"].startswith("refused") else "zansim fails"
        return row
    start = initial_flow(local, os.path.join(work, name + ".initial"), step) if base_folder is None else None
    for key in ("FOIP", "FWIP", "FGIP"):
        if start and key in start:
            # The in place of the first report row is the initial one (the row of time 0 Flow omits).
            peer["series"][key] = [start[key]] * len(peer["series"]["TIME"])
    figures, notes = compare(zan, peer, deck_phases(words))
    if start and "FPR" in start and "FPR" in zan["series"]:
        a = zan["series"]["FPR"][0]
        figures["inplace"]["FPR"] = (relative(a, start["FPR"]), 0.0, a, start["FPR"])
    row["figures"] = figures
    ok, reasons = verdict({"error": None, "figures": figures, "notes": notes, "pressure_hold": None})
    row["verdict"] = "agrees" if ok else "outside limits"
    row["reasons"] = reasons
    known = known_faults().get(label)
    if known and not ok:
        row["verdict"], row["reasons"] = "known difference", [known]
    elif known:
        row["verdict"] = "outside limits"
        row["reasons"] = ["listed in tests/peer/known-faults.txt but within the limits: remove its line"]
    return row


def figure_text(figures, kind):
    vector, (r, t, _a, _b) = worst_of(figures, kind)
    return "-" if vector is None else "%s %+.2f %% (day %g)" % (vector, 100 * r, t)


def row_text(row):
    f = row["figures"]
    cells = [row["deck"], row["kind"], "yes" if row["flow"] == "runs" else "no",
             "yes" if row["zansim"] == "runs" else ("refused" if row["zansim"].startswith("refused") else "no")]
    cells += [figure_text(f, k) for k in ("inplace", "cum", "rate")] if f else ["-", "-", "-"]
    why = ""
    if row["verdict"] in ("outside limits", "known difference"):
        why = ": " + "; ".join(row["reasons"][:2])
    elif row["verdict"] in ("refused", "zansim fails"):
        why = ": " + row["zansim"].split(": ", 1)[1][:160]
    elif row["verdict"] in ("Flow fails", "both fail"):
        why = ": " + row["flow"].split(": ", 1)[1][:120]
    cells.append(row["verdict"] + why)
    return "| " + " | ".join(c.replace("|", "/") for c in cells) + " |"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("zansim")
    parser.add_argument("zanimport")
    parser.add_argument("work")
    parser.add_argument("decks", nargs="*")
    parser.add_argument("--step", type=float, default=5.0)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    need_peer("opm-tests-coverage")
    zansim, zanimport = os.path.abspath(args.zansim), os.path.abspath(args.zanimport)
    work = os.path.abspath(args.work)
    decks = []
    for p in args.decks or [DEFAULT_DECKS]:
        if os.path.isdir(p):
            for top, _dirs, files in sorted(os.walk(p)):
                decks += [os.path.join(top, f) for f in sorted(files) if f.upper().endswith(".DATA")]
        else:
            decks.append(p)
    decks = [os.path.abspath(d) for d in decks if is_main_deck(d)]
    if not decks:
        print("opm-tests-coverage: no decks (%s); skipped" % ", ".join(args.decks or [DEFAULT_DECKS]))
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    restarts = {d: d[: -len("_RESTART.DATA")] + ".DATA" for d in decks if d.upper().endswith("_RESTART.DATA")}
    bases = [d for d in decks if d not in restarts]
    rows = {}

    def chain(deck):
        """A base deck, then the restart decks that start from its run, in its folder."""
        out = [run_deck(deck, zansim, zanimport, os.path.join(work, "%03d" % decks.index(deck)), args.step)]
        folder = out[0]["folder"]
        for restart, base in restarts.items():
            if base == deck:
                linked_copy(restart, folder)
                out.append(run_deck(restart, zansim, zanimport, os.path.join(work, "%03d" % decks.index(restart)),
                                    args.step, base_folder=folder))
        return out

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for results in pool.map(chain, bases):
            for r in results:
                rows[r["deck"]] = r
    for restart, base in restarts.items():
        if base not in decks:
            r = run_deck(restart, zansim, zanimport, os.path.join(work, "%03d" % decks.index(restart)), args.step)
            rows[r["deck"]] = r
    print("| deck | kind | Flow runs | zansim runs | worst in place | worst cumulative | worst rate / BHP | verdict |")
    print("|---|---|---|---|---|---|---|---|")
    counts = {}
    bad = 0
    for d in decks:
        label = os.path.relpath(d, os.path.dirname(os.path.dirname(d)))
        r = rows[label]
        print(row_text(r))
        counts[r["verdict"]] = counts.get(r["verdict"], 0) + 1
        bad += r["verdict"] in ("outside limits", "zansim fails")
    flow_runs = sum(1 for r in rows.values() if r["flow"] == "runs")
    both = sum(1 for r in rows.values() if r["flow"] == "runs" and r["zansim"] == "runs")
    print("\n%d decks: Flow runs %d, zansim runs %d of those; %s" % (
        len(decks), flow_runs, both, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
