"""A run with a schedule action (the peer deck actionx_wells: shut the producers whose water cut passes
0.3, at most three times, 20 days apart): every firing is a line of the log and of the results file
naming the wells it matched;
those wells produce up to the firing and nothing from the next report row on; the firings keep the
limit and the wait; and a restart of the case is refused (exit code 2) without touching the base run.

  action_run_check.py ZANSIM WORK
"""
import csv
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LINE = re.compile(r"^action A_WELLS fired at day ([0-9.]+) \(\d{4}-\d\d-\d\d\): wells (.+)$")


def main():
    zansim, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "peer-corpus.py"), "write", "actionx_wells", work],
                   check=True, capture_output=True)
    deck = os.path.join(work, "ACTIONX_WELLS.DATA")
    base = os.path.join(work, "base")
    run = subprocess.run([zansim, deck, "--out", base, "--write-restart", "100"], capture_output=True, text=True)
    if run.returncode != 0:
        print("base run failed:", run.stderr[-400:])
        return 1
    failures = []
    firings = [(float(m.group(1)), m.group(2).split(", ")) for m in map(LINE.match, run.stdout.splitlines()) if m]
    with open(base + "_summary.csv") as f:
        rows = list(csv.DictReader(f))
    if not 2 <= len(firings) <= 3:
        failures.append("%d firings, expected 2 or 3 (every producer passes the water cut)" % len(firings))
    for (a, _), (b, _) in zip(firings, firings[1:]):
        if b - a < 20 - 1e-6:
            failures.append("firings at days %g and %g: closer than the 20-day wait" % (a, b))
    for day, wells in firings:
        before = [r for r in rows if float(r["TIME_DAYS"]) <= day + 1e-6][-1]
        after = [r for r in rows if float(r["TIME_DAYS"]) > day + 1e-6]
        for w in wells:
            if not float(before["WOR:" + w]) > 0.0:
                failures.append("%s did not produce up to its firing at day %g" % (w, day))
            if after and any(float(r["WOR:" + w]) != 0.0 for r in after):
                failures.append("%s still produces after its firing at day %g" % (w, day))
    # The results file's "log" attribute holds the same lines (read with h5dump where it is installed).
    if shutil.which("h5dump"):
        dump = subprocess.run(["h5dump", "-a", "/log", base + ".sres.h5"], capture_output=True, text=True).stdout
        for line in (l for l in run.stdout.splitlines() if LINE.match(l)):
            if line not in dump:
                failures.append("the results file's log lacks %r" % line)
    summary = open(base + "_summary.csv").read()
    restarts = sorted(f for f in os.listdir(work) if f.endswith(".rst"))
    if not restarts:
        failures.append("the base run wrote no restart file")
    else:
        rst = os.path.join(work, restarts[0])
        resumed = subprocess.run([zansim, deck, "--out", base, "--restart", rst], capture_output=True, text=True)
        expected = ("ERROR: restart file %s: restart of a case with schedule actions (ACTIONX) is not supported "
                    "yet\n" % rst)
        if resumed.returncode != 2 or not resumed.stderr.endswith(expected):
            failures.append("restart: exit %d, %r" % (resumed.returncode, resumed.stderr[-300:]))
        if open(base + "_summary.csv").read() != summary:
            failures.append("the refused restart changed the base run's summary")
    for f in failures:
        print(f)
    print("action run: %d firings, %s" % (len(firings), "as expected" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
