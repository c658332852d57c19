#!/usr/bin/env python3
"""Runs `zanview snapshot` on the SPE1 results file: the picture and its confirmation line, and the
located refusals without an X display and with an unwritable output path.

Usage: spe1_snapshot_check.py ZANVIEW RESULTS WORKDIR
"""

import os
import shutil
import struct
import subprocess
import sys
import zlib


def png_size_and_colours(path):
    """Width, height and number of distinct RGB colours of an 8-bit RGB PNG (what VTK writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise ValueError("not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 3 * width
    prev = bytearray(stride)
    colours = set()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b = prev[x]
            c = prev[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if y % 7 == 0:
            for x in range(0, stride, 9):
                colours.add(bytes(line[x:x + 3]))
        prev = line
    return width, height, len(colours)


def main():
    zanview, results, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    faults = []
    png = os.path.join(work, "spe1.png")
    if os.path.exists(png):
        os.remove(png)
    env = dict(os.environ)
    run = subprocess.run([zanview, "snapshot", results, "SGAS", "-1", png], capture_output=True, text=True, env=env)
    if run.returncode != 0 or run.stdout != "written %s\n" % png:
        faults.append("snapshot gave exit %d, output %r, errors %r" % (run.returncode, run.stdout, run.stderr))
    else:
        width, height, colours = png_size_and_colours(png)
        if (width, height) != (1600, 1000):
            faults.append("picture is %dx%d, not 1600x1000" % (width, height))
        if colours < 50:
            faults.append("picture has only %d colours" % colours)

    # A folder that cannot be made (a file stands in its place) is an error; a missing one is made.
    bad = os.path.join(png, "x.png")
    run = subprocess.run([zanview, "snapshot", results, "SGAS", "-1", bad, "--size=400x300"], capture_output=True,
                         text=True)
    if run.returncode != 2 or not run.stderr.startswith("ERROR: cannot write %s: " % bad) or run.stdout:
        faults.append("unwritable output gave exit %d, %r, %r" % (run.returncode, run.stdout, run.stderr))
    made = os.path.join(work, "no-such-folder", "x.png")
    shutil.rmtree(os.path.dirname(made), ignore_errors=True)
    run = subprocess.run([zanview, "snapshot", results, "SGAS", "-1", made, "--size=400x300"], capture_output=True,
                         text=True)
    if run.returncode != 0 or not os.path.isfile(made):
        faults.append("a missing folder gave exit %d, %r, %r" % (run.returncode, run.stdout, run.stderr))

    env.pop("DISPLAY", None)
    run = subprocess.run([zanview, "snapshot", results, "SGAS", "-1", png], capture_output=True, text=True, env=env)
    want = "ERROR: no X display for offscreen rendering (run under xvfb-run)\n"
    if run.returncode != 2 or run.stderr != want:
        faults.append("without a display: exit %d, errors %r" % (run.returncode, run.stderr))

    for f in faults:
        print("spe1 snapshot: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
