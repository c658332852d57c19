#!/usr/bin/python3
"""Time to the first step of zansim and of OPM Flow: reading, grid processing, transmissibilities,
equilibration and property tables, up to the moment the first time step starts.

  bench/startup-table.py [--zansim PATH] [--before PATH] [--zanimport PATH] [--flow PATH] [--repeats 3]
                         [--threads 1] [--box-cells 1e6] [--field-cells 14400 1e5] [--cases NAME ...] [--work DIR]

Cases: every bundled example (examples/NAME/NAME.dat, zansim alone), SPE1 and SPE9 against the
decks Flow runs (../shared/data/decks/spe1/SPE1CASE1.DATA, spe9/SPE9.DATA), the brine section of
scripts/check-co2-peer.py in both its forms, the box of bench/make-box.py in both its forms, and
the field-like corner-point deck of bench/make-field-deck.py at each --field-cells: Flow runs its
FIELD.DATA, zansim the native deck zanimport (default: beside zansim) writes for it, which reads
the grid and schedule from that deck (the translation is not timed). The families that both
programs run beyond black oil and CO2 storage (the brine section above), each in one ECLIPSE deck
that both read (zansim translates it as it reads it, which is timed): thermal black oil and a
polymer flood (the thermal_black_oil and polymer_flood decks of scripts/peer-corpus.py). Flow 2022.10
has no equation-of-state compositional model: spe5 and the other examples run in zansim alone.
Each program runs under a pseudo-terminal (so that both write their lines as they go) and its start
of the steps is the moment its first step line would follow: zansim's "[schedule] end" line, Flow's
"Starting main simulation loop". The run is stopped there (its steps are not timed), so the 1e6 box
costs only its start. The programs run alternately, --repeats times each; the Markdown table shows
the medians and the ratio zansim / Flow. --before PATH times a second zansim (an earlier build) in
turn with the first, the two taking turns at going first, and shows both. Run it on a quiet machine;
the load is printed before and after. Exit 0, or 2 when a program fails before its first step or
never reaches it.
"""

import argparse
import glob
import importlib.util
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DECKS = os.path.join(REPO, "..", "shared", "data", "decks")
ZANSIM_MARK = b"[schedule] end"
FLOW_MARK = b"Starting main simulation loop"
TIMEOUT = 1800.0  # s before a start that never reaches its first step counts as a failure


def time_to_mark(args, cwd, mark, env):
    """Seconds from launch to the first output line holding `mark`; the program is stopped there.
    Raises RuntimeError (with the output's end) when it exits or times out first."""
    master, slave = pty.openpty()
    start = time.monotonic()
    child = subprocess.Popen(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, env=env,
                             start_new_session=True)
    os.close(slave)
    seen = b""
    found = None
    try:
        while found is None and time.monotonic() - start < TIMEOUT:
            ready, _, _ = select.select([master], [], [], 1.0)
            if not ready:
                if child.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closed: the program has exited
                break
            if not chunk:
                break
            seen += chunk
            if mark in seen:
                found = time.monotonic() - start
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        os.close(master)
    if found is None:
        tail = seen.decode(errors="replace").splitlines()[-15:]
        raise RuntimeError(f"{args[0]} did not reach its first step:\n" + "\n".join(tail))
    return found


def co2_section(work):
    """The brine section of scripts/check-co2-peer.py, written as its native deck and its ECLIPSE one."""
    path = os.path.join(REPO, "scripts", "check-co2-peer.py")
    spec = importlib.util.spec_from_file_location("check_co2_peer", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    folder = os.path.join(work, "co2-section")
    os.makedirs(folder, exist_ok=True)
    native, peer = os.path.join(folder, "section.dat"), os.path.join(folder, "SECTION.DATA")
    for name, text in ((native, module.zansim_deck()), (peer, module.flow_deck())):
        with open(name, "w") as f:
            f.write(text)
    return native, peer


def box(work, cells):
    folder = os.path.join(work, "box")
    subprocess.run([sys.executable, os.path.join(REPO, "bench", "make-box.py"), folder, "--cells", cells, "--days", "31"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "box.dat"), os.path.join(folder, "BOX.DATA")


def field(work, cells, zanimport):
    """The field deck of bench/make-field-deck.py and the native deck zanimport writes for it (with the
    30-day step limit of bench/peer-timing.sh)."""
    folder = os.path.join(work, f"field-{cells}")
    peer = os.path.join(folder, "FIELD.DATA")
    subprocess.run([sys.executable, os.path.join(REPO, "bench", "make-field-deck.py"), folder, "--cells", cells],
                   check=True, stdout=subprocess.DEVNULL)
    raw, native = os.path.join(folder, "imported.dat"), os.path.join(folder, "field.dat")
    subprocess.run([zanimport, peer, "-o", raw, "--report", os.path.join(folder, "import.md"), "--no-zanl"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([sys.executable, os.path.join(REPO, "bench", "deck-copy.py"), raw, native, "--drop-dtmax", "--extra",
                    "*DTMAX 30"], check=True)
    return native, peer


# (case, where its ECLIPSE deck comes from): a deck of the peer corpus or of the peer regression decks.
FAMILIES = [("thermal (peer deck thermal_black_oil)", ("peer", "thermal_black_oil")),
            ("polymer (peer deck polymer_flood)", ("peer", "polymer_flood"))]


def family_deck(work, source):
    """The ECLIPSE deck of one family case, written or copied into work; None when it is not there."""
    if source[0] == "peer":
        folder = os.path.join(work, "peer-" + source[1])
        subprocess.run([sys.executable, os.path.join(REPO, "scripts", "peer-corpus.py"), "write", source[1], folder],
                       check=True, stdout=subprocess.DEVNULL)
        return os.path.join(folder, source[1].upper() + ".DATA")
    deck = os.path.join(DECKS, *source)
    if not os.path.isfile(deck):
        return None
    folder = os.path.join(work, "opm-" + source[1])
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, source[2])
    shutil.copyfile(deck, copy)
    return copy


def cases(work, box_cells, field_cells, zanimport, wanted):
    """(name, native deck, peer deck or None) for every case, in the table's order."""
    peers = {"spe1": os.path.join(DECKS, "spe1", "SPE1CASE1.DATA"), "spe9": os.path.join(DECKS, "spe9", "SPE9.DATA")}
    out = []
    for deck in sorted(glob.glob(os.path.join(REPO, "examples", "*", "*.dat"))):
        name = os.path.basename(os.path.dirname(deck))
        if os.path.splitext(os.path.basename(deck))[0] != name:
            continue
        peer = peers.get(name)
        out.append((name, deck, peer if peer and os.path.isfile(peer) else None))
    out.append(("co2 section (450 cells)", *co2_section(work)) if not wanted or "co2" in wanted else None)
    out.append((f"box {box_cells}", *box(work, box_cells)) if not wanted or "box" in wanted else None)
    for cells in field_cells:
        out.append((f"field {cells}", *field(work, cells, zanimport)) if not wanted or "field" in wanted else None)
    for name, source in FAMILIES:
        if not wanted or any(name.startswith(w) for w in wanted):
            deck = family_deck(work, source)
            out.append((name, deck, deck) if deck else None)
    out = [c for c in out if c]
    if wanted:
        out = [c for c in out if any(c[0].startswith(w) for w in wanted)]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zansim", default=os.path.join(REPO, "build", "bin", "zansim"))
    parser.add_argument("--before", default="", help="a second zansim (an earlier build), timed in turn with --zansim")
    parser.add_argument("--zanimport", default="", help="default: zanimport beside zansim")
    parser.add_argument("--flow", default=shutil.which("flow") or "")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--box-cells", default="1e6", choices=["1e4", "1e5", "1e6"])
    parser.add_argument("--field-cells", nargs="*", default=["14400", "1e5"], help="cells of each field deck")
    parser.add_argument("--cases", nargs="*", default=[],
                        help="names or name prefixes (co2, box, field, spe1, thermal, polymer ...)")
    parser.add_argument("--work", default="")
    a = parser.parse_args()
    # The programs run from their own work folders: a path given relative to here must still name them.
    for name in ("zansim", "before", "zanimport", "flow"):
        if getattr(a, name):
            setattr(a, name, os.path.abspath(getattr(a, name)))
    if a.before and not os.access(a.before, os.X_OK):
        print(f"startup-table: no zansim program at {a.before} (--before)", file=sys.stderr)
        return 2
    if not os.access(a.zansim, os.X_OK):
        print(f"startup-table: no zansim program at {a.zansim}", file=sys.stderr)
        return 2
    zanimport = a.zanimport or os.path.join(os.path.dirname(a.zansim), "zanimport")
    if not os.access(zanimport, os.X_OK) and (not a.cases or "field" in a.cases):
        print(f"startup-table: no zanimport program at {zanimport} (--zanimport)", file=sys.stderr)
        return 2
    flow = a.flow if a.flow and os.access(a.flow, os.X_OK) else None
    if flow is None:
        print("startup-table: OPM Flow is not installed; zansim alone", file=sys.stderr)
    work = a.work or tempfile.mkdtemp(prefix="zan_startup_")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, OMP_NUM_THREADS=str(a.threads))
    print(f"load before: {os.getloadavg()[0]:.2f}", flush=True)
    # With --before, the two builds take turns at going first: a run that follows another program's
    # exit may find the memory it freed not yet fit for huge pages and pay for the kernel's compaction.
    programs = [("after", a.zansim)] + ([("before", a.before)] if a.before else [])
    rows = []
    for name, native, peer in cases(work, a.box_cells, a.field_cells, zanimport, a.cases):
        zan, opm = {label: [] for label, _ in programs}, []
        for k in range(a.repeats):
            run = os.path.join(work, "run", "-".join(name.split()[:2]) + f"-{k}")
            shutil.rmtree(run, ignore_errors=True)
            os.makedirs(run)
            try:
                for label, program in programs if k % 2 == 0 else programs[::-1]:
                    zan[label].append(time_to_mark([program, native, "--out", os.path.join(run, "zan-" + label),
                                                    "--threads", str(a.threads)], os.path.dirname(native),
                                                   ZANSIM_MARK, env))
                if flow and peer:
                    opm.append(time_to_mark([flow, peer, f"--output-dir={os.path.join(run, 'flow')}",
                                             f"--threads-per-process={a.threads}"], os.path.dirname(peer), FLOW_MARK, env))
            except RuntimeError as e:
                print(f"startup-table: {name}: {e}", file=sys.stderr)
                return 2
            shutil.rmtree(run, ignore_errors=True)
        rows.append((name, {label: statistics.median(v) for label, v in zan.items()},
                     statistics.median(opm) if opm else None))
    print(f"load after: {os.getloadavg()[0]:.2f}")
    print()
    print(f"Time to the first step at {a.threads} thread(s), median of {a.repeats} alternating runs")
    print()
    if a.before:
        print("| case | before s | after s | Flow s | before / Flow | after / Flow |")
        print("|---|---:|---:|---:|---:|---:|")
    else:
        print("| case | zansim s | Flow s | zansim / Flow |")
        print("|---|---:|---:|---:|")
    for name, z, f in rows:
        labels = ["before", "after"] if a.before else ["after"]
        times = " | ".join(f"{z[label]:.3f}" for label in labels)
        ratios = " | ".join(f"{z[label] / f:.2f}x" if f else "" for label in labels)
        print(f"| {name} | {times} | {f'{f:.3f}' if f else ''} | {ratios} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
