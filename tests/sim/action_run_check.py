"""A run with a schedule action (the peer deck actionx_wells: shut the producers whose water cut passes
0.3, at most three times, 20 days apart): every firing is a line of the log and of the results file
naming the wells it matched;
those wells produce up to the firing and nothing from the next report row on; the firings keep the
limit and the wait; and a run resumed from a restart file written between two firings fires on the
same days and continues to the same rows.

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
    run = subprocess.run([zansim, deck, "--out", base, "--write-restart", "300", "--keep-restarts"], capture_output=True, text=True)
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
    # A restart between the first and the second firing continues to the same firings and rows.
    restarts = sorted(f for f in os.listdir(work) if f.endswith(".rst"))
    between = [f for f in restarts if len(firings) >= 2 and firings[0][0] < 300 < firings[1][0]]
    if not between:
        failures.append("no restart file between the first two firings (%s)" % restarts)
    else:
        rst = os.path.join(work, between[0])
        resumed = subprocess.run([zansim, deck, "--out", os.path.join(work, "resumed"), "--restart", rst],
                                 capture_output=True, text=True)
        if resumed.returncode != 0:
            failures.append("restart: exit %d, %r" % (resumed.returncode, resumed.stderr[-300:]))
        else:
            later = [l for l in run.stdout.splitlines() if LINE.match(l) and float(LINE.match(l).group(1)) > 300]
            again = [l for l in resumed.stdout.splitlines() if LINE.match(l)]
            if again != later:
                failures.append("the resumed run fired %r, the base run %r after day 300" % (again, later))
            with open(os.path.join(work, "resumed_summary.csv")) as f:
                rows_again = {r["TIME_DAYS"]: r for r in csv.DictReader(f)}
            for r in rows:
                other = rows_again.get(r["TIME_DAYS"])
                if float(r["TIME_DAYS"]) <= 300.5 or other is None:
                    continue
                for key in ("FOPR", "FWPR", "FOPT", "WOR:P2", "WOR:P4"):
                    x, y = float(r[key]), float(other[key])
                    if abs(x - y) > 1e-6 * max(1.0, abs(x)):
                        failures.append("day %s %s: base %g, resumed %g" % (r["TIME_DAYS"], key, x, y))
                        break
    for f in failures:
        print(f)
    print("action run: %d firings, %s" % (len(firings), "as expected" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
