#!/usr/bin/env python3
"""Runs zansim on the SPE1 example with VTK cell files and opens them with VTK's own legacy reader.

Usage: vtk_legacy_reader_check.py ZANSIM DECK. Exits 77 (skipped) when VTK's Python module is missing.
"""
import os
import subprocess
import sys
import tempfile

try:
    from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
except ImportError:
    print("VTK's Python module is not installed: skipped")
    sys.exit(77)


def main():
    zansim, deck = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="zan_vtk_") as folder:
        prefix = os.path.join(folder, "spe1")
        run = subprocess.run([zansim, deck, "--out", prefix, "--tend", "31", "--cells", "vtk",
                              "--threads", "1", "--verbose", "0"], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        path = prefix + "_cells_0001.vtk"
        reader = vtkUnstructuredGridReader()
        reader.SetFileName(path)
        reader.ReadAllScalarsOn()
        reader.Update()
        grid = reader.GetOutput()
        failures = []
        if grid.GetNumberOfCells() != 300:
            failures.append("cells: %d, expected 300" % grid.GetNumberOfCells())
        if grid.GetNumberOfPoints() != 2400:
            failures.append("points: %d, expected 2400" % grid.GetNumberOfPoints())
        if grid.GetCellType(0) != 12:  # VTK_HEXAHEDRON
            failures.append("cell type %d, expected a hexahedron" % grid.GetCellType(0))
        data = grid.GetCellData()
        for name in ("PRESSURE", "SW", "SO", "SG"):
            array = data.GetArray(name)
            if array is None or array.GetNumberOfTuples() != 300:
                failures.append("cell array %s missing or of the wrong length" % name)
        pressure = data.GetArray("PRESSURE")
        if pressure is not None:
            low, high = pressure.GetRange()
            if not (1000.0 < low <= high < 10000.0):
                failures.append("pressures %g .. %g psia out of range" % (low, high))
        for f in failures:
            print(f)
        print("%s: %d cells, %d points, arrays %s" % (os.path.basename(path), grid.GetNumberOfCells(),
              grid.GetNumberOfPoints(), [data.GetArrayName(i) for i in range(data.GetNumberOfArrays())]))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
