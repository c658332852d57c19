#!/usr/bin/env python3
"""ECLIPSE-format files between zanview and OPM (opm.io of python3-opm-common, convertECL, flow).

  check-ecl-peer.py ours ZANVIEW RESULTS.sres.h5 WORKDIR
      zanview convert writes the results file as ECLIPSE files; opm.io reads them (grid, INIT PORO,
      restart steps and PRESSURE, summary FOPR, WBHP:PROD, TIME) and convertECL converts all five.
  check-ecl-peer.py flow ZANVIEW DECK WORKDIR
      OPM Flow runs DECK; zanview info and summary on its output agree with opm.io; after zanview
      convert, opm.io reads the rates in METRIC.

Prints one line per check; exit 0 when all hold, 1 when one fails, 77 when opm.io (or, for flow,
OPM Flow) is not installed.
"""

import csv
import math
import os
import shutil
import subprocess
import sys

SKIP = 77
STB = 0.158987294928
PSI = 0.0689475729
FT = 0.3048
SCF = 0.028316846592

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opm_python import need_opm_io  # noqa: E402

need_opm_io("check-ecl-peer")
import opm.io.ecl as ecl  # noqa: E402

faults = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        faults.append(what)


def stop(message):
    """Ends the check with one line and exit code 1."""
    print("check-ecl-peer: " + message)
    sys.exit(1)


def close(a, b, rtol=2e-4, atol=1e-6):
    return abs(a - b) <= atol + rtol * max(abs(a), abs(b))


def run(args, **kw):
    proc = subprocess.run(args, capture_output=True, text=True, **kw)
    if proc.returncode != 0:
        stop("%s ended with exit code %d: %s" % (" ".join(args), proc.returncode, proc.stderr.strip()[-300:]))
    return proc.stdout


def summary_csv(zanview, case, path, vectors):
    run([zanview, "summary", case, path] + vectors)
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    return {name: [float("nan") if r[i] == "-" else float(r[i]) for r in rows[1:]] for i, name in enumerate(header)}


def info_lines(zanview, case):
    return run([zanview, "info", case]).splitlines()


def pillar_corner(coord, zcorn, nx, ny, i, j, k, di, dj, bottom):
    """A corner of cell (i, j, k) from COORD and ZCORN by the ECLIPSE layout."""
    level = 2 * k + bottom
    depth = zcorn[(level * 2 * ny + 2 * j + dj) * 2 * nx + 2 * i + di]
    p = 6 * ((j + dj) * (nx + 1) + i + di)
    x1, y1, z1, x2, y2, z2 = coord[p:p + 6]
    t = (depth - z1) / (z2 - z1) if abs(z2 - z1) > 1e-12 else 0.0
    return x1 + t * (x2 - x1), y1 + t * (y2 - y1), depth


def check_ours(zanview, results, work):
    os.makedirs(work, exist_ok=True)
    base = os.path.join(work, "CASE")
    done = run([zanview, "convert", results, base])
    check(done.startswith("written " + base), "zanview convert: %s" % done.strip())
    native = info_lines(zanview, results)
    grid_line = [l for l in native if l.startswith("grid      :")][0]
    steps_line = [l for l in native if l.startswith("steps     :")][0]
    converted = info_lines(zanview, base + ".EGRID")
    check(grid_line in converted, "zanview info of CASE.EGRID: %s" % grid_line)
    check(steps_line in converted, "zanview info of CASE.EGRID: %s" % steps_line)

    grid = ecl.EGrid(base + ".EGRID")
    dims = [int(v) for v in grid.dimension]
    active = int(grid.active_cells)
    nx, ny, nz = dims
    want_active = int(grid_line.split(",")[1].split()[0])
    check(active == want_active, "EGrid: dimension %s, %d active" % (dims, active))
    raw = ecl.EclFile(base + ".EGRID")
    coord, zcorn = list(raw["COORD"]), list(raw["ZCORN"])
    worst = 0.0
    for (i, j, k) in [(0, 0, 0), (nx - 1, ny - 1, nz - 1), (nx // 2, ny // 3, nz - 1)]:
        xs, ys, zs = grid.xyz_from_ijk(i, j, k)
        for m in range(8):
            # OPM orders a cell's corners I fastest, then J, the top face first.
            mine = pillar_corner(coord, zcorn, nx, ny, i, j, k, m & 1, (m >> 1) & 1, m >> 2)
            worst = max(worst, abs(xs[m] - mine[0]), abs(ys[m] - mine[1]), abs(zs[m] - mine[2]))
    check(worst < 1e-3, "EGrid corners equal ours (largest difference %.3g m)" % worst)

    init = ecl.EclFile(base + ".INIT")
    poro = list(init["PORO"])
    check(len(poro) == active and all(0.0 <= v <= 1.0 for v in poro), "EclFile INIT PORO: %d values" % len(poro))

    rst = ecl.ERst(base + ".UNRST")
    steps = list(rst.report_steps)
    want_steps = int(steps_line.split(":")[1].split()[0])
    check(len(steps) == want_steps, "ERst: %d report steps" % len(steps))
    sizes = {len(rst["PRESSURE", s]) for s in steps}
    check(sizes == {active}, "ERst PRESSURE per step: %s values" % sorted(sizes))

    smry = ecl.ESmry(base + ".SMSPEC")
    # WBHP:PROD where there is such a well, else the first well's bottom-hole pressure.
    bhp = "WBHP:PROD" if "WBHP:PROD" in smry else sorted(k for k in smry.keys() if k.startswith("WBHP:"))[0]
    native_csv = summary_csv(zanview, results, os.path.join(work, "native.csv"), ["FOPR", bhp])
    for name, factor in [("FOPR", STB), (bhp, PSI)]:
        got = list(smry[name])
        want = [v * factor for v in native_csv[name]]
        check(len(got) == len(want) and all(close(a, b) for a, b in zip(got, want)),
              "ESmry %s equals the results file's x %g (%d times)" % (name, factor, len(got)))
    times = list(smry["TIME"])
    check(len(times) == len(native_csv["time_d"]) and all(close(a, b) for a, b in zip(times, native_csv["time_d"])),
          "ESmry TIME (%d times)" % len(times))

    if shutil.which("convertECL"):
        for ext in (".EGRID", ".INIT", ".UNRST", ".SMSPEC", ".UNSMRY"):
            proc = subprocess.run(["convertECL", base + ext], capture_output=True, text=True, cwd=work)
            check(proc.returncode == 0, "convertECL %s: exit %d %s" % (ext, proc.returncode, proc.stderr.strip()[:200]))
    else:
        print("skip  convertECL is not installed")


def check_flow(zanview, deck, work):
    if not shutil.which("flow"):
        print("check-ecl-peer: OPM Flow ('flow') is not installed; skipped")
        sys.exit(SKIP)
    os.makedirs(work, exist_ok=True)
    stem = os.path.splitext(os.path.basename(deck))[0]
    base = os.path.join(work, stem)
    proc = subprocess.run(["flow", deck, "--output-dir=" + work], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, cwd=work)
    if proc.returncode != 0:
        stop("OPM Flow ended with exit code %d on %s: %s" % (proc.returncode, deck, proc.stderr.strip()[-300:]))
    # The checks read the grid, the summary and the restart steps; Flow writes a restart file only
    # when the deck asks for one (RPTRST), so a missing file is said, not a traceback.
    for ext, what in ((".EGRID", "grid"), (".SMSPEC", "summary"), (".UNSMRY", "summary"), (".UNRST", "restart")):
        if not os.path.isfile(base + ext):
            stop("OPM Flow wrote no %s file (%s) for %s; a restart file needs RPTRST in the deck"
                 % (what, base + ext, deck) if ext == ".UNRST" else
                 "OPM Flow wrote no %s file (%s) for %s" % (what, base + ext, deck))
    lines = info_lines(zanview, base + ".EGRID")
    grid = ecl.EGrid(base + ".EGRID")
    nx, ny, nz = [int(v) for v in grid.dimension]
    expected = "grid      : %d x %d x %d (%d cells, %d active)" % (nx, ny, nz, nx * ny * nz, grid.active_cells)
    check(expected in lines, "zanview info: %s" % expected)
    wells = [l for l in lines if l.startswith("wells     :")][0]
    print("      " + wells)
    print("      " + [l for l in lines if l.strip().startswith("PRESSURE")][0].strip())
    smry = ecl.ESmry(base + ".SMSPEC")
    vectors = [v for v in ("FOPR", "FGPR", "WBHP:PROD") if v in smry]
    mine = summary_csv(zanview, base + ".EGRID", os.path.join(work, "flow.csv"), vectors)
    for name in vectors:
        got, want = mine[name], list(smry[name])
        check(len(got) == len(want) and all(close(a, b, 1e-4, 1e-9) for a, b in zip(got, want)),
              "zanview summary %s equals ESmry (%d times)" % (name, len(want)))
    out = os.path.join(work, "converted", stem)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    run([zanview, "convert", base + ".EGRID", out])
    back = ecl.ESmry(out + ".SMSPEC")
    spec = ecl.EclFile(base + ".SMSPEC")
    units = dict(zip([k.strip() for k in spec["KEYWORDS"]], [u.strip() for u in spec["UNITS"]]))
    factor = STB if units.get("FOPR") == "STB/DAY" else 1.0
    got, want = list(back["FOPR"]), [v * factor for v in smry["FOPR"]]
    check(len(got) == len(want) and all(close(a, b) for a, b in zip(got, want)),
          "after convert, ESmry FOPR = the run's x %.12g (%d times)" % (factor, len(got)))


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("ours", "flow"):
        print(__doc__)
        return 2
    mode, zanview, source, work = sys.argv[1:5]
    (check_ours if mode == "ours" else check_flow)(os.path.abspath(zanview), os.path.abspath(source),
                                                   os.path.abspath(work))
    print("%d fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
