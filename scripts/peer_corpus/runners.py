"""The runners of the peer corpus: a deck through zansim and through OPM Flow, each run's summary
read into series of one shape ({"series": {vector: [values at each row]}, ...}), Flow's through
opm.io; and the check that Flow and opm.io are here.
"""
import os
import re
import shutil
import sys

from peer_run import run_status
from summary_compare import read_zansim

SKIP = 77


def zansim_series(zansim, deck, work, units_deck=None):
    """Runs zansim on the deck in work: ({"series", "inplace", "log"}, None), or (None, the error).
    Its vectors are renamed and its FIELD gas volumes scaled as Flow writes them (FIELD as the
    ECLIPSE deck `units_deck` says, when `deck` is the native deck written for it)."""
    prefix = os.path.join(work, "zan", "case")
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    log = os.path.join(work, "zansim.log")
    rc = run_status([zansim, deck, "--out", prefix], log)
    text = open(log, errors="replace").read()
    if rc != 0:
        return None, "zansim failed (exit %d): %s" % (rc, last_error(text))
    rows = read_zansim(prefix + "_summary.csv")
    inplace = {}
    m = re.search(r"initial oil in place ([-0-9.eE+]+)[^,\n]*(?:, water ([-0-9.eE+]+))?(?:, gas ([-0-9.eE+]+))?", text)
    if m:
        for key, value in zip(("FOIP", "FWIP", "FGIP"), m.groups()):
            if value is not None:
                inplace[key] = float(value)
    for key, word in (("FWIP", "water"), ("FGIP", "gas")):
        if key not in inplace:
            g = re.search(r"initial %s in place ([-0-9.eE+]+)" % word, text)
            if g:
                inplace[key] = float(g.group(1))
    series = {"TIME": [r["TIME_DAYS"] for r in rows]}
    # zansim writes FIELD gas volumes in scf, Flow in Mscf.
    gas = 1e-3 if re.search(r"^FIELD\s*$", open(units_deck or deck).read(), re.M) else 1.0
    if "FGIP" in inplace:
        inplace["FGIP"] *= gas
    for key in rows[0]:
        if key == "TIME_DAYS":
            continue
        name = key
        if ":" in key:  # zansim's well vectors: WOR (rate of oil), WOT (total); signs by producer / injector
            kind, well = key.split(":", 1)
            name = {"WOR": "WOPR", "WWR": "WWPR", "WGR": "WGPR", "WOT": "WOPT", "WWT": "WWPT",
                    "WGT": "WGPT"}.get(kind, kind) + ":" + well
        factor = gas if name.split(":")[0] in ("FGPR", "FGIR", "FGPT", "FGIT", "FGIP", "WGPR", "WGPT") else 1.0
        series[name] = [r[key] * factor for r in rows]
    if is_lab(units_deck or deck):
        lab_as_flow_writes(series)
    return {"series": series, "inplace": inplace, "log": text}, None


def is_lab(deck):
    """True for a deck in ECLIPSE LAB units (hours, atm, scc)."""
    return bool(re.search(r"^LAB\s*$", open(deck, errors="replace").read(), re.M))


def lab_as_flow_writes(series):
    """zansim's native LAB summary (days, kPa, cm3 per minute) in Flow's LAB units (hours, atm, scc per
    hour); volumes are cm3 in both."""
    series["TIME"] = [t * 24.0 for t in series["TIME"]]
    for name in series:
        kind = name.split(":")[0]
        if kind in ("FPR", "WBHP", "BPR"):
            series[name] = [v / 101.325 for v in series[name]]
        elif len(kind) == 4 and kind[3] == "R" and kind[0] in "FWG":
            series[name] = [v * 60.0 for v in series[name]]


def last_error(text):
    """The first error line of a log, or its last line."""
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    for l in lines:
        if "ERROR" in l or "error:" in l:
            return l[:200]
    return lines[-1][:200] if lines else "(no output)"


# What Flow prints when it shuts wells whose equations do not converge, and the option that keeps
# them open (its shortest step before it shuts them).
FLOW_SHUT_PROBLEMATIC = "Problematic well(s) were shut"
FLOW_KEEP_WELLS = "--min-time-step-before-shutting-problematic-wells-in-days=1e-9"


def flow_shut_problematic_wells(work):
    """True when Flow's run in work shut wells because they did not converge."""
    log = os.path.join(work, "flow.log")
    return os.path.exists(log) and FLOW_SHUT_PROBLEMATIC in open(log, errors="replace").read()


def flow_series(deck, work, step, cnv_relaxed=0.01, keep_wells=False):
    """Runs OPM Flow on the deck in work at steps of at most `step` days, with the relaxed CNV
    tolerance `cnv_relaxed` (None: Flow's own), and with `keep_wells` without shutting wells whose
    equations do not converge: ({"series"}, None), or (None, the error)."""
    folder = os.path.join(work, "flow")
    os.makedirs(folder, exist_ok=True)
    log = os.path.join(work, "flow.log")
    relaxed = [] if cnv_relaxed is None else ["--tolerance-cnv-relaxed=%g" % cnv_relaxed]
    keep = [FLOW_KEEP_WELLS] if keep_wells else []
    rc = run_status(["flow", deck, "--output-dir=" + folder, "--threads-per-process=1",
                     "--solver-max-time-step-in-days=%g" % step] + relaxed + keep, log)
    base = os.path.join(folder, os.path.splitext(os.path.basename(deck))[0])
    if rc != 0 or not os.path.exists(base + ".SMSPEC"):
        text = open(log, errors="replace").read()
        return None, "Flow failed (exit %d): %s" % (rc, last_error(text))
    import opm.io.ecl as ecl
    try:
        smry = ecl.ESmry(base + ".SMSPEC")
        series = {k: [float(v) for v in smry[k, True]] for k in smry.keys()}
    except (RuntimeError, ValueError) as e:
        return None, "Flow's summary cannot be read: %s" % e
    return {"series": series}, None


def need_peer(tool="peer-corpus"):
    """Returns when flow and opm.io are here; otherwise exits 77, or 1 when CI is set (CI must run
    the corpus)."""
    ci = os.environ.get("CI", "").lower() in ("1", "true", "yes")
    if shutil.which("flow") is None:
        print("%s: OPM Flow ('flow') is not installed; %s" % (tool, "failed (CI must run the corpus)"
                                                             if ci else "skipped"))
        sys.exit(1 if ci else SKIP)
    from opm_python import need_opm_io
    try:
        need_opm_io(tool)  # re-runs this script under a python3 that has opm.io when need be
    except SystemExit as e:
        sys.exit(1 if ci and e.code == SKIP else e.code)
