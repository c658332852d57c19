#!/usr/bin/env python3
"""scripts/check-layering.py on small fake trees, one per fault it must find."""

import os
import unittest

from fake_tree import run_on_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layering.py")

# A tree that holds: grid and fluids on core, init on all three, geo header-only and included by grid.
GOOD = {
    "src/core/CMakeLists.txt": "zan_add_library(zan_core DEPS Eigen3::Eigen)\n",
    "src/core/ad.hpp": "#pragma once\n#include <cmath>\n",
    "src/core/instantiate/ad.cpp.in": '#include "core/ad.hpp"\n',
    "src/geo/records.hpp": "#pragma once\n",
    "src/grid/CMakeLists.txt": "# the grid\nzan_add_library(zan_grid DEPS zan_core)\n",
    "src/grid/grid.cpp": '#include "grid/grid.hpp"\n#include "core/ad.hpp"\n#include "geo/records.hpp"\n',
    "src/grid/grid.hpp": '#pragma once\n#include "core/ad.hpp"\n',
    "src/fluids/CMakeLists.txt": "zan_add_library(zan_fluids DEPS zan_core)\n",
    "src/fluids/fluid.hpp": '#pragma once\n#include "core/ad.hpp"\n',
    "src/init/CMakeLists.txt": ("zan_add_library(zan_init\n  DEPS zan_grid  # geometry\n"
                                "       zan_fluids zan_core\n  SOURCES extra.cpp)\n"),
    "src/init/init.cpp": '#include "grid/grid.hpp"\n#include "fluids/fluid.hpp"\n#include "core/ad.hpp"\n',
    "src/core/README.md": "# core\n\nMay include: nothing but itself (Eigen and OpenMP only).\n",
    "src/geo/README.md": "# geo\n\nMay include: nothing.\nMust not include: grid.\n",
    "src/grid/README.md": "# grid\n\nMay include: core (the AD values).\nMust not include: fluids, init.\n",
    "src/fluids/README.md": "# fluids\n\nMay include: core. Must not include: grid.\n",
    "src/init/README.md": "# init\n\nMay include: grid, fluids\n(the phase properties) and core, plus Eigen.\n",
    "docs/architecture.md": ("| Layer | Library | May include |\n|-------|---------|-------------|\n"
                             "| 0 | core | nothing of src/ (Eigen) |\n| 0.5 | geo | nothing: records |\n"
                             "| 1 | grid | core |\n| 1 | fluids | core: one cell's fluid |\n"
                             "| 2 | init | grid, fluids and core (the cell records) |\n"),
}


def run(files):
    return run_on_tree(SCRIPT, files)


class CheckLayering(unittest.TestCase):
    def test_good_tree_passes_with_a_summary(self):
        code, out = run(GOOD)
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "layering: 5 libraries, 9 includes checked, no undeclared edges, no cycles\n")

    def test_faults(self):
        cases = [
            ("undeclared include",
             {"src/grid/more.cpp": '#include <vector>\n\n#include "fluids/fluid.hpp"\n'},
             "src/grid/more.cpp:3: includes fluids/... but zan_grid does not declare zan_fluids"),
            ("transitive dependency does not count",
             {"src/init/CMakeLists.txt": "zan_add_library(zan_init DEPS zan_grid)\n"},
             "src/init/init.cpp:3: includes core/... but zan_init does not declare zan_core"),
            ("include in a template of a subfolder",
             {"src/core/instantiate/ad.cpp.in": '#include "core/ad.hpp"\n#include "grid/grid.hpp"\n'},
             "src/core/instantiate/ad.cpp.in:2: includes grid/... but zan_core does not declare zan_grid"),
            ("header-only folder includes a library",
             {"src/geo/records.hpp": '#pragma once\n#include "core/ad.hpp"\n'},
             "src/geo/records.hpp:2: includes core/... but zan_geo does not declare zan_core"),
            ("cycle",
             {"src/core/CMakeLists.txt": "zan_add_library(zan_core DEPS zan_grid)\n"},
             "cycle in the declared dependencies: zan_core -> zan_grid -> zan_core"),
            ("dependency in the same layer",
             {"src/grid/CMakeLists.txt": "zan_add_library(zan_grid DEPS zan_fluids zan_core)\n"},
             "src/grid/CMakeLists.txt: zan_grid (layer 1) declares zan_fluids (layer 1), which is not in a "
             "lower layer"),
            ("dependency without a library",
             {"src/grid/CMakeLists.txt": "zan_add_library(zan_grid DEPS zan_solvers zan_core)\n"},
             "src/grid/CMakeLists.txt: zan_grid declares zan_solvers, but src/solvers has no library"),
            ("folder without a library",
             {"src/wells/well.cpp": '#include "core/ad.hpp"\n'},
             "src/wells: no zan_add_library(zan_wells ...) and not listed as header-only in "
             "scripts/check-layering.py"),
            ("library without a layer",
             {"src/extra/CMakeLists.txt": "zan_add_library(zan_extra DEPS zan_core)\n"},
             "src/extra/CMakeLists.txt: zan_extra has no layer in scripts/check-layering.py"),
            ("README leaves out a declared dependency",
             {"src/init/README.md": "May include: grid (geometry, core), plus Eigen.\nMust not include: fluids.\n"},
             "src/init/README.md: lists grid, but src/init/CMakeLists.txt declares grid, fluids, core"),
            ("README names an undeclared library",
             {"src/grid/README.md": "May include: core, fluids.\n"},
             "src/grid/README.md: lists core, fluids, but src/grid/CMakeLists.txt declares core"),
            ("README without an edge list",
             {"src/fluids/README.md": "# fluids\n\nMust not include: grid.\n"},
             'src/fluids/README.md: no "May include:" line'),
            ("architecture row disagrees",
             {"docs/architecture.md": GOOD["docs/architecture.md"].replace("grid, fluids and core", "grid, core")},
             "docs/architecture.md:7: lists grid, core, but src/init/CMakeLists.txt declares grid, fluids, core"),
            ("architecture row in the wrong layer",
             {"docs/architecture.md": GOOD["docs/architecture.md"].replace("| 1 | grid", "| 2 | grid")},
             "docs/architecture.md:5: grid is in layer 2, but scripts/check-layering.py says 1"),
            ("library without an architecture row",
             {"docs/architecture.md": GOOD["docs/architecture.md"].replace("| 1 | fluids | core: one cell's fluid |\n", "")},
             "docs/architecture.md: no row for fluids in the library table"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                code, out = run({**GOOD, **change})
                self.assertEqual(code, 1, out)
                self.assertIn(message + "\n", out)


if __name__ == "__main__":
    unittest.main()
