#!/usr/bin/env python3
"""Faults of the zanview command line, one row each: the failing input written here as the fixture,
the exact message and the exit code. A small ECLIPSE case (EGRID, UNRST, SMSPEC, UNSMRY) is written
with the standard library; OPM Flow is not needed.

Usage: zanview_faults_check.py ZANVIEW WORKDIR
"""

import csv
import json
import os
import shutil
import struct
import subprocess
import sys

NX, NY, NZ = 2, 1, 2


def record(payload):
    return struct.pack(">i", len(payload)) + payload + struct.pack(">i", len(payload))


def keyword(name, kind, values):
    """One ECLIPSE keyword: header record and data records (at most 1000 numbers or 105 texts)."""
    out = record(name.ljust(8).encode() + struct.pack(">i", len(values)) + kind.encode())
    block = 105 if kind == "CHAR" else 1000
    fmt = {"INTE": ">i", "REAL": ">f", "DOUB": ">d"}.get(kind)
    for start in range(0, len(values), block):
        part = values[start:start + block]
        if kind == "CHAR":
            out += record(b"".join(v.ljust(8).encode() for v in part))
        elif kind == "MESS":
            pass
        else:
            out += record(b"".join(struct.pack(fmt, v) for v in part))
    return out


def write_case(base, restart_cells=NX * NY * NZ):
    """A 2 x 1 x 2 box with a block pressure per cell, one well and three summary rows; the restart
    arrays hold `restart_cells` values."""
    coord = []
    for j in range(NY + 1):
        for i in range(NX + 1):
            coord += [100.0 * i, 100.0 * j, 1000.0, 100.0 * i, 100.0 * j, 1020.0]
    zcorn = []
    for k in range(NZ):
        for top_bottom in (0, 1):
            zcorn += [1000.0 + 10.0 * (k + top_bottom)] * (4 * NX * NY)
    n = NX * NY * NZ
    egrid = (keyword("FILEHEAD", "INTE", [3, 2007] + [0] * 98) + keyword("GRIDUNIT", "CHAR", ["METRES", ""]) +
             keyword("GRIDHEAD", "INTE", [1, NX, NY, NZ] + [0] * 96) + keyword("COORD", "REAL", coord) +
             keyword("ZCORN", "REAL", zcorn) + keyword("ACTNUM", "INTE", [1] * n) +
             keyword("ENDGRID", "INTE", []))
    with open(base + ".EGRID", "wb") as f:
        f.write(egrid)
    unrst = b""
    for step, t in enumerate((0.0, 10.0)):
        head = [0] * 411
        head[2], head[8], head[9], head[10], head[11] = 1, NX, NY, NZ, n
        unrst += (keyword("SEQNUM", "INTE", [step]) + keyword("INTEHEAD", "INTE", head) +
                  keyword("DOUBHEAD", "DOUB", [t] + [0.0] * 228) + keyword("STARTSOL", "MESS", []) +
                  keyword("PRESSURE", "REAL", [200.0 + step] * n) +
                  keyword("SWAT", "REAL", [0.3] * restart_cells) + keyword("ENDSOL", "MESS", []))
    with open(base + ".UNRST", "wb") as f:
        f.write(unrst)
    names = [("TIME", ":+:+:+:+", 0, "DAYS"), ("FOPR", ":+:+:+:+", 0, "SM3/DAY"), ("BPR", ":+:+:+:+", 1, "BARSA"),
             ("BPR", ":+:+:+:+", 4, "BARSA"), ("WBHP", "P1", 0, "BARSA")]
    smspec = (keyword("INTEHEAD", "INTE", [1, 100]) + keyword("DIMENS", "INTE", [len(names), NX, NY, NZ, 0, -1]) +
              keyword("KEYWORDS", "CHAR", [k for k, _, _, _ in names]) +
              keyword("WGNAMES", "CHAR", [w for _, w, _, _ in names]) +
              keyword("NUMS", "INTE", [m for _, _, m, _ in names]) +
              keyword("UNITS", "CHAR", [u for _, _, _, u in names]))
    with open(base + ".SMSPEC", "wb") as f:
        f.write(smspec)
    rows = [[0.0, 0.0, 250.0, 251.0, 0.0], [5.0, 10.0, 249.0, 250.0, 240.0], [10.0, 20.0, 248.0, 249.0, 239.0]]
    unsmry = keyword("SEQHDR", "INTE", [0])
    for r, row in enumerate(rows):
        unsmry += keyword("MINISTEP", "INTE", [r]) + keyword("PARAMS", "REAL", row)
    with open(base + ".UNSMRY", "wb") as f:
        f.write(unsmry)
    return base + ".EGRID"


def run(zanview, args, cwd=None, stdout=None):
    return subprocess.run([zanview] + args, cwd=cwd, stdout=stdout if stdout is not None else subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def main():
    zanview, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    case = write_case(os.path.join(work, "BOX"))
    faults = []

    def expect(label, result, code, stderr):
        if result.returncode != code or result.stderr != stderr:
            faults.append("%s: exit %d, stderr %r; expected exit %d, stderr %r" %
                          (label, result.returncode, result.stderr, code, stderr))

    # Summary CSV: block vector names hold commas and are quoted, so that every row has the
    # header's number of fields under the right names.
    out = os.path.join(work, "s.csv")
    expect("summary", run(zanview, ["summary", case, out]), 0, "")
    with open(out, newline="") as f:
        table = list(csv.reader(f))
    if table[0] != ["time_d", "TIME", "FOPR", "BPR:1,1,1", "BPR:2,1,2", "WBHP:P1"]:
        faults.append("summary header %r" % table[0])
    if [len(r) for r in table] != [6] * 4 or table[2] != ["5", "5", "10", "249", "250", "240"]:
        faults.append("summary rows %r" % table)

    # A written quick job runs again as written from another working folder.
    report = os.path.join(work, "q", "report")
    run(zanview, ["quick", "BOX.EGRID", "q/report"], cwd=work)
    with open(os.path.join(report, "job.json")) as f:
        job = json.load(f)
    if job["cases"] != {"BOX": case} or job["output"] != report:
        faults.append("quick job names %r and %r" % (job["cases"], job["output"]))
    again = run(zanview, ["run", "q/report/job.json"], cwd=work)
    if "[case] BOX: %s (" % case not in again.stdout or "cannot open" in again.stderr:
        faults.append("quick job run again: exit %d, %r" % (again.returncode, again.stderr))

    # Job files: nesting, the file and key of type errors, short excerpts of long tokens.
    def job_file(name, text):
        path = os.path.join(work, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    deep = job_file("deep.json", '{"output": "o", "cases": {"BOX": "BOX.EGRID"}, "items": [{"type": "stats", "filter": {"ijk": ' + "[" * 200000 +
                    "]" * 200000 + "}}]}")
    expect("deep job", run(zanview, ["run", deep]), 2, "ERROR: %s:1: JSON nested deeper than 64 levels\n" % deep)
    typed = job_file("typed.json", '{"output": "o", "cases": {"BOX": "BOX.EGRID"},\n "items": [{"type": "text", '
                     '"section": ["a"]}]}')
    r = run(zanview, ["run", typed])
    line = "[item 1 text] ERROR: /items/0/section: type must be string, but is array"
    if r.returncode != 1 or line not in r.stdout.splitlines():
        faults.append("typed job: exit %d, %r" % (r.returncode, r.stdout))
    missing = job_file("missing.json", '{"output": "o", "items": []}')
    expect("missing key", run(zanview, ["run", missing]), 2, "ERROR: %s: key 'cases' not found\n" % missing)
    token = job_file("token.json", '{"output": "' + "x" * 2000000)
    expect("long token", run(zanview, ["run", token]), 2,
           "ERROR: %s:1:2000013: syntax error while parsing value - invalid string: missing closing quote; "
           "last read: '\"%s...'\n" % (token, "x" * 39))

    huge = job_file("huge.json", '{"output": "o",\n "cases": {"BOX": "BOX.EGRID"}, "items": [],\n "x": 1e309}')
    expect("number overflow", run(zanview, ["run", huge]), 2, "ERROR: %s:3: number overflow parsing '1e309'\n" % huge)

    # Standard output on a full disk.
    with open("/dev/full", "w") as full:
        expect("info > /dev/full", run(zanview, ["info", case], stdout=full), 2,
               "ERROR: cannot write standard output\n")

    # Outputs never follow a link planted under their name, and the linked file stays as it was.
    victim = os.path.join(work, "victim.txt")
    with open(victim, "w") as f:
        f.write("keep")
    linked = os.path.join(work, "linked.csv")
    os.symlink(victim, linked)
    expect("summary through a link", run(zanview, ["summary", case, linked]), 0, "")
    os.makedirs(os.path.join(work, "lo"))
    os.symlink(victim, os.path.join(work, "lo", "report.html"))
    run(zanview, ["run", job_file("plain.json", '{"output": "lo", "cases": {"BOX": "BOX.EGRID"}, "items": []}')])
    with open(victim) as f:
        if f.read() != "keep":
            faults.append("a planted link was written through")
    for path in (linked, os.path.join(work, "lo", "report.html")):
        if os.path.islink(path) or not os.path.isfile(path):
            faults.append("%s is not a file of its own" % path)

    # Restart arrays that do not fit the grid are named, not dropped silently.
    short = write_case(os.path.join(work, "SHORT"), restart_cells=3)
    r = run(zanview, ["info", short])
    note = ("warning: %s: report step 0: SWAT holds 3 values where the grid has 4 active of 4 cells; left out "
            "(this and later steps)\n" % (os.path.join(work, "SHORT") + ".UNRST"))
    expect("short restart array", r, 0, note)

    # A restart file cut inside its last keyword reads as far as it is whole, and says so.
    cut = write_case(os.path.join(work, "CUT"))
    with open(os.path.join(work, "CUT.UNRST"), "r+b") as f:
        f.truncate(os.path.getsize(os.path.join(work, "CUT.UNRST")) - 30)
    expect("cut restart file", run(zanview, ["info", cut]), 0,
           "warning: %s: 42 bytes after the last whole keyword PRESSURE are not read (the file is cut short or "
           "still being written)\n" % os.path.join(work, "CUT.UNRST"))

    # convert: the five files appear whole under their names; no temporary file stays behind.
    base = os.path.join(work, "conv", "BOX")
    os.makedirs(os.path.dirname(base))
    expect("convert", run(zanview, ["convert", case, base]), 0, "")
    left = sorted(os.listdir(os.path.dirname(base)))
    if left != ["BOX.EGRID", "BOX.INIT", "BOX.SMSPEC", "BOX.UNRST", "BOX.UNSMRY"]:
        faults.append("convert left %r" % left)
    # convert dropped every block vector without a word: the converted case holds the same summary.
    again = os.path.join(work, "s_converted.csv")
    expect("summary of the converted case", run(zanview, ["summary", base + ".EGRID", again]), 0, "")
    with open(again, newline="") as f:
        converted = list(csv.reader(f))
    if converted != table:
        faults.append("converted summary %r differs from %r" % (converted, table))

    # snapshot: a step outside the file was drawn as the last one (exit 0); a STEP or option value
    # that is no number was read as 0 or ended with "stod" (exit 2).
    png = os.path.join(work, "snap.png")
    range_text = "0..1, or -2..-1 from the end"
    if os.environ.get("DISPLAY"):
        for step in ("999", "2", "-3"):
            expect("snapshot step %s" % step, run(zanview, ["snapshot", case, "PRESSURE", step, png]), 2,
                   "ERROR: report step %s is outside the 2 steps of %s: %s\n" % (step, case, range_text))
        expect("snapshot step abc", run(zanview, ["snapshot", case, "PRESSURE", "abc", png]), 1,
               "ERROR: option STEP: 'abc' is not a whole number\n")
        expect("snapshot zoom", run(zanview, ["snapshot", case, "PRESSURE", "1", png, "--zoom=x2"]), 1,
               "ERROR: option --zoom=x2: 'x2' is not a number\n")
        if os.path.exists(png):
            faults.append("a refused snapshot wrote %s" % png)

    # --help and -h print the usage and succeed, for the program and after each command word
    # (run and quick took "--help" for a job file or a case).
    usage = run(zanview, []).stdout
    for args in (["--help"], ["-h"], ["run", "--help"], ["quick", "-h"], ["info", "--help"],
                 ["convert", "--help"], ["summary", "-h"], ["snapshot", "--help"]):
        r = run(zanview, args)
        if r.returncode != 0 or r.stdout != usage or r.stderr:
            faults.append("%s: exit %d, stdout %r, stderr %r" % (" ".join(args), r.returncode, r.stdout[:60],
                                                                 r.stderr))

    # No command writes over its own inputs: each is refused before anything is written, naming
    # both, and the case keeps its bytes.
    def snapshot_of(folder):
        return {n: open(os.path.join(folder, n), "rb").read() for n in sorted(os.listdir(folder))
                if os.path.isfile(os.path.join(folder, n))}

    def refused(output, given):
        return "ERROR: %s: is an input of this command (%s); choose another output\n" % (output, given)

    before = snapshot_of(work)
    box = os.path.join(work, "BOX")
    rows = [
        ("convert onto its own base", ["convert", case, box], refused(box + ".EGRID", case)),
        ("convert onto its base from the restart file", ["convert", box + ".UNRST", box], refused(box + ".EGRID", case)),
        ("summary onto the summary file", ["summary", case, box + ".UNSMRY"], refused(box + ".UNSMRY", box + ".UNSMRY")),
        ("summary onto the case", ["summary", case, case], refused(case, case)),
    ]
    for label, args, message in rows:
        expect(label, run(zanview, args), 2, message)
    export = job_file("export.json", '{"output": ".", "cases": {"BOX": "BOX.EGRID"}, "items": '
                      '[{"type": "export", "format": "eclipse", "file": "BOX"}]}')
    expect("job export onto its case", run(zanview, ["run", export]), 2,
           "ERROR: %s: %s" % (export, refused(os.path.join(work, ".", "BOX.EGRID"), case)[len("ERROR: "):]))
    before[os.path.basename(export)] = open(export, "rb").read()
    if snapshot_of(work) != before:
        faults.append("a refused output changed the files %r" %
                      sorted(set(snapshot_of(work).items()) ^ set(before.items())))

    # convert makes a missing output folder, as run, quick and snapshot make theirs.
    deep = os.path.join(work, "new", "deeper", "BOX")
    expect("convert into a new folder", run(zanview, ["convert", case, deep]), 0, "")
    if not all(os.path.isfile(deep + e) for e in (".EGRID", ".INIT", ".UNRST", ".SMSPEC", ".UNSMRY")):
        faults.append("convert into a new folder did not write its five files")

    for fault in faults:
        print("FAULT:", fault)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
