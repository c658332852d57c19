"""A run with user quantities (UDQ) resumed from a restart file continues to the same answer as the
run without a break: the quantities' values, those frozen after their one evaluation (UPDATE NEXT),
the assignments of earlier report steps and the random numbers drawn so far all come from the file.

  - the peer deck udq_assign with a random quantity (RANDU) added, resumed mid-way;
  - the peer deck udq_action_wells (an action over a well quantity shuts the producers it matched),
    resumed between two firings: the same later firings and rows.

Every summary value of the resumed run after the restart equals the base run's within 1e-9 relative.

  udq_restart_check.py ZANSIM WORK
"""
import csv
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIRING = re.compile(r"^action A_UDQ fired at day ([0-9.]+) ")


def write_deck(name, folder):
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "peer-corpus.py"), "write", name, folder],
                   check=True, capture_output=True)
    return os.path.join(folder, name.upper() + ".DATA")


def rows_of(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def compare_after(base_rows, resumed_rows, day, failures, label):
    """Every column of every row after `day`, the resumed run against the base run."""
    again = {r["TIME_DAYS"]: r for r in resumed_rows}
    later = [r for r in base_rows if float(r["TIME_DAYS"]) > day + 1e-6]
    if not later:
        failures.append("%s: no base rows after the restart day %g" % (label, day))
    compared = 0
    for r in later:
        other = again.get(r["TIME_DAYS"])
        if other is None:
            failures.append("%s: the resumed run has no row at day %s" % (label, r["TIME_DAYS"]))
            return
        for key, text in r.items():
            x, y = float(text), float(other[key])
            compared += 1
            if abs(x - y) > 1e-9 * max(abs(x), abs(y), 1e-12):
                failures.append("%s: day %s %s: base %.12g, resumed %.12g" % (label, r["TIME_DAYS"], key, x, y))
                return
    if compared == 0:
        failures.append("%s: nothing compared" % label)
    print("%s: resumed at day %g, %d values of %d rows compared" % (label, day, compared, len(later)))


def run(zansim, deck, out, *extra):
    return subprocess.run([zansim, deck, "--out", out, "--verbose", "1", *extra], capture_output=True, text=True)


def assign_case(zansim, work, failures):
    folder = os.path.join(work, "assign")
    os.makedirs(folder)
    deck = write_deck("udq_assign", folder)
    text = open(deck).read()
    # A random quantity: a restart that drew its numbers afresh would give others.
    text = text.replace(" DEFINE GUOPR GOPR * 2 /\n", " DEFINE GUOPR GOPR * 2 /\n DEFINE WURAND RANDU(WOPR 'P*') /\n", 1)
    text = text.replace("GUOPR\n /\n", "GUOPR\n /\nWURAND\n /\n", 1)
    if "WURAND" not in text:
        failures.append("assign: the deck's UDQ record was not found")
        return
    open(deck, "w").write(text)
    base = os.path.join(folder, "base")
    first = run(zansim, deck, base, "--write-restart", "150", "--keep-restarts")
    if first.returncode != 0:
        failures.append("assign: base run failed: %s" % first.stderr[-400:])
        return
    rst = os.path.join(folder, "base_0150.rst")
    if not os.path.exists(rst):
        failures.append("assign: no restart file at report 150 (%s)" % sorted(os.listdir(folder)))
        return
    resumed = run(zansim, deck, os.path.join(folder, "resumed"), "--restart", rst)
    if resumed.returncode != 0:
        failures.append("assign: restart: exit %d, %r" % (resumed.returncode, resumed.stderr[-300:]))
        return
    if "warning: the run begins" in resumed.stdout:
        failures.append("assign: the resumed run warns of quantities without values")
    base_rows = rows_of(base + "_summary.csv")
    day = float(re.search(r"resumed from .* at t = ([0-9.eE+-]+) d", resumed.stdout).group(1))
    if not any(k.startswith("WURAND:") for k in base_rows[0]):
        failures.append("assign: no WURAND column")
    compare_after(base_rows, rows_of(os.path.join(folder, "resumed_summary.csv")), day, failures, "assign")


def action_case(zansim, work, failures):
    folder = os.path.join(work, "action")
    os.makedirs(folder)
    deck = write_deck("udq_action_wells", folder)
    base = os.path.join(folder, "base")
    first = run(zansim, deck, base, "--write-restart", "10", "--keep-restarts")
    if first.returncode != 0:
        failures.append("action: base run failed: %s" % first.stderr[-400:])
        return
    firings = [float(m.group(1)) for m in map(FIRING.match, first.stdout.splitlines()) if m]
    if len(firings) < 2:
        failures.append("action: %d firings, expected at least two" % len(firings))
        return
    # The last restart file written between the first two firings.
    written = re.findall(r"restart file (\S+) written \(t = ([0-9.eE+-]+) d", first.stdout)
    between = [(float(d), path) for path, d in written if firings[0] < float(d) < firings[1]]
    if not between:
        failures.append("action: no restart file between the firings at days %g and %g" % tuple(firings[:2]))
        return
    day, name = between[-1]
    resumed = run(zansim, deck, os.path.join(folder, "resumed"), "--restart", name)
    if resumed.returncode != 0:
        failures.append("action: restart: exit %d, %r" % (resumed.returncode, resumed.stderr[-300:]))
        return
    later = [l for l in first.stdout.splitlines() if FIRING.match(l) and float(FIRING.match(l).group(1)) > day]
    again = [l for l in resumed.stdout.splitlines() if FIRING.match(l)]
    if again != later:
        failures.append("action: the resumed run fired %r, the base run %r after day %g" % (again, later, day))
    compare_after(rows_of(base + "_summary.csv"), rows_of(os.path.join(folder, "resumed_summary.csv")), day,
                  failures, "action")


def main():
    zansim, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    assign_case(zansim, work, failures)
    action_case(zansim, work, failures)
    for f in failures:
        print(f)
    print("udq restart: %s" % ("the resumed runs continue the base runs" if not failures else
                               "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
