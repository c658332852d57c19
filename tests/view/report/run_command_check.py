#!/usr/bin/env python3
"""`zanview run` exit codes: 2 with "ERROR: ..." for a job that cannot run, 1 when an item failed."""
import json
import os
import subprocess
import sys

zanview, case, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
failures = []


def run(args):
    return subprocess.run([zanview] + args, cwd=work, capture_output=True, text=True)


def job(name, items):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write('{"output": "%s", "defaults": {"width": 400, "height": 300},\n'
                ' "cases": {"spe1": "%s"}, "items": %s}\n' % (name + ".out", case, items))
    return path


r = run(["run", "missing.json"])
if r.returncode != 2 or r.stderr != "ERROR: cannot read missing.json\n":
    failures.append(f"missing job: exit {r.returncode}, stderr {r.stderr!r}")

r = run(["run", job("bogus.json", '[{"type": "text"}, {"type": "text"}, {"type": "bogus"}]')])
if r.returncode != 1 or "[item 3 bogus] ERROR: unknown item type 'bogus'\n" not in r.stdout:
    failures.append(f"bogus item: exit {r.returncode}, stdout {r.stdout!r}")
elif "Item 3 (bogus) failed" not in open(os.path.join(work, "bogus.json.out", "report.html")).read():
    failures.append("bogus item: no failure note in the report")

r = run(["run", job("notype.json", '[{"type": "text"}, {"text": "x"}]')])
if r.returncode != 2 or not r.stderr.startswith("ERROR: ") or os.path.exists(
        os.path.join(work, "notype.json.out", "report.html")):
    failures.append(f"item without type: exit {r.returncode}, stderr {r.stderr!r}")

r = run(["run", job("ok.json", '[{"type": "text", "section": "Notes", "text": "<i>fine</i>"}]')])
if r.returncode != 0 or "(0 figures, 2 tables, 0 errors)" not in r.stdout:
    failures.append(f"text job: exit {r.returncode}, stdout {r.stdout!r}")

# Without a display a chart fails its item with the scene's message; the other items still run.
env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
nodisplay = job("nodisplay.json", '[{"type": "plot", "vectors": "FOPR"}, {"type": "text", "text": "after"}]')
r = subprocess.run([zanview, "run", nodisplay], cwd=work, capture_output=True, text=True, env=env)
if r.returncode != 1 or "[item 1 plot] ERROR: no X display for offscreen rendering" not in r.stdout \
        or "[item 2] text" not in r.stdout:
    failures.append(f"no display: exit {r.returncode}, stdout {r.stdout!r}")

if os.environ.get("DISPLAY"):
    r = run(["run", job("plot.json", '[{"type": "plot", "vectors": ["FOPR", "WBHP:*"], "svg": true}]')])
    svg = os.path.join(work, "plot.json.out", "01_plot_summary.svg")
    if r.returncode != 0 or not os.path.isfile(svg):
        failures.append(f"plot job: exit {r.returncode}, stdout {r.stdout!r}")
    else:
        import xml.dom.minidom
        root = xml.dom.minidom.parse(svg).documentElement
        if (root.tagName, root.getAttribute("width"), root.getAttribute("height")) != ("svg", "1400", "850"):
            failures.append(f"plot SVG: {root.tagName} {root.getAttribute('width')}x{root.getAttribute('height')}")

    # quick: the default job of the SPE1 case beside its report. Until vertical sections are built,
    # the pressure-change section is the one item that fails.
    quick = os.path.join(work, "quick")
    r = run(["quick", case, quick])
    expected = ["plot"] * 7 + ["view3d", "histogram", "stats", "view3d", "view3d", "movie", "view3d", "view3d",
                               "section", "histogram", "welllog"]
    try:
        with open(os.path.join(quick, "job.json")) as f:
            text = f.read()
        written = json.loads(text)
    except (OSError, ValueError) as e:
        failures.append(f"quick: no job.json ({e})")
    else:
        if sorted(written) != ["cases", "defaults", "items", "output", "title"] or text.endswith("\n"):
            failures.append(f"quick: job.json keys {sorted(written)}")
        if [i["type"] for i in written["items"]] != expected or written["items"][-1]["well"] != "INJ":
            failures.append(f"quick: items {[i['type'] for i in written['items']]}")
        errors = [line for line in r.stdout.splitlines() if "ERROR" in line]
        if r.returncode != 1 or len(errors) != 1 or " section] ERROR: " not in errors[0] \
                or not os.path.isfile(os.path.join(quick, "report.html")):
            failures.append(f"quick: exit {r.returncode}, errors {errors}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
