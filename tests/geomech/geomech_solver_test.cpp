#include "geomech/geomech_solver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "grid/grid.hpp"

using zan::Grid;
using zan::geomech::BurdenLayers;
using zan::geomech::GeomechSolver;
using zan::geomech::GeomechSpec;
using zan::geomech::gradedLayers;

namespace {

// A box grid of nx x ny x nz cells of size dx x dy x dz with its top at depth `top`, all active.
Grid boxGrid(int nx, int ny, int nz, double dx, double dy, double dz, double top = 1000.0) {
    Grid g;
    g.nx = nx;
    g.ny = ny;
    g.nz = nz;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                zan::CellCorners c;
                for (int n = 0; n < 8; ++n)
                    c[n] = {(i + (n & 1)) * dx, (j + ((n >> 1) & 1)) * dy, top + (k + ((n >> 2) & 1)) * dz};
                g.activeCells.push_back(static_cast<std::int32_t>(g.corners.size()));
                g.globalToActive.push_back(static_cast<std::int32_t>(g.corners.size()));
                g.corners.push_back(c);
            }
    return g;
}

GeomechSpec rock(double e = 1e9, double nu = 0.25) {
    GeomechSpec s;
    s.enabled = true;
    s.elasticModulus = e;
    s.poissonRatio = nu;
    return s;
}

// Sets the solver up with a porosity of 0.2, cell-centre depths and zero initial pressure.
void setUp(GeomechSolver& solver, const GeomechSpec& spec, const Grid& grid, double pressure = 0.0) {
    const std::size_t n = grid.activeCells.size();
    std::vector<double> depth(n);
    for (std::size_t c = 0; c < n; ++c) {
        double z = 0.0;
        for (const auto& p : grid.corners[static_cast<std::size_t>(grid.activeCells[c])]) z += p[2] / 8.0;
        depth[c] = z;
    }
    solver.setup(spec, grid, std::vector<double>(n, 5.0), depth, std::vector<double>(n, pressure));
}

std::string setupError(const GeomechSpec& spec, const Grid& grid) {
    GeomechSolver solver;
    try {
        setUp(solver, spec, grid);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(GradedLayers, BoundariesFromTheReservoirOutward) {
    struct Case {
        BurdenLayers layers;
        std::vector<double> expected;
    } cases[] = {
        {{0, 500.0, 1e9, 0.25, 1.0}, {0.0}},
        {{1, 300.0, 1e9, 0.25, 1.0}, {0.0, 300.0}},
        {{3, 7.0, 1e9, 0.25, 2.0}, {0.0, 1.0, 3.0, 7.0}},
        {{4, 8.0, 1e9, 0.25, 1.0}, {0.0, 2.0, 4.0, 6.0, 8.0}},
    };
    for (const Case& c : cases) {
        const auto b = gradedLayers(c.layers);
        ASSERT_EQ(b.size(), c.expected.size());
        for (std::size_t m = 0; m < b.size(); ++m) EXPECT_NEAR(b[m], c.expected[m], 1e-12);
    }
}

TEST(GeomechMesh, NodeAndElementCounts) {
    struct Case {
        int nx, ny, nz, over, under, side;
        std::size_t nodes, elements;
    } cases[] = {
        {3, 2, 4, 0, 0, 0, 4 * 3 * 5, 24},
        {1, 1, 1, 0, 1, 0, 2 * 2 * 3, 2},
        {2, 3, 2, 2, 3, 1, 5 * 6 * 8, 4 * 5 * 7},
    };
    for (const Case& c : cases) {
        GeomechSpec spec = rock();
        spec.overburden = {c.over, 200.0, 2e9, 0.3, 1.5};
        spec.underburden = {c.under, 300.0, 3e9, 0.2, 1.0};
        spec.sideburden = {c.side, 400.0, 4e9, 0.25, 2.0};
        GeomechSolver solver;
        setUp(solver, spec, boxGrid(c.nx, c.ny, c.nz, 10.0, 20.0, 5.0));
        EXPECT_EQ(solver.nodes.size(), c.nodes);
        EXPECT_EQ(solver.elements.size(), c.elements);
        EXPECT_EQ(solver.volumetricStrain.size(), static_cast<std::size_t>(c.nx * c.ny * c.nz));
        // Burden elements carry their set's properties and no cell.
        for (const auto& e : solver.elements)
            if (e.cell < 0) {
                EXPECT_EQ(e.biot, 0.0);
            }
    }
}

TEST(GeomechMesh, SetupFailures) {
    Grid dual = boxGrid(1, 1, 2, 10, 10, 10);
    dual.dualHalf = 1;
    Grid radial = boxGrid(1, 1, 1, 10, 10, 10);
    radial.ringRadii = {0.1, 1.0};
    GeomechSpec noModulus = rock(0.0);
    GeomechSpec halfPoisson = rock(1e9, 0.5);
    GeomechSpec nanPoisson = rock(1e9, std::numeric_limits<double>::quiet_NaN());
    GeomechSpec badBurden = rock();
    badBurden.overburden = {1, 100.0, 0.0, 0.25, 1.0};
    GeomechSpec rigid = rock();
    rigid.rigidTop = true;
    // The second column thrown down by its thickness: its top corners are the first one's base.
    Grid thrown = boxGrid(2, 1, 1, 10, 10, 10);
    for (auto& p : thrown.corners[1]) p[2] += 10.0;
    GeomechSpec free = rock();
    free.freeBoundary = {true, true, true, true};
    Grid thin = boxGrid(2, 1, 2, 10, 10, 10);
    for (int n = 4; n < 8; ++n)
        thin.corners[1][n][2] = thin.corners[1][n - 4][2];  // cell 1 of zero thickness
    const std::string element = "*GEOMECH: element needs E > 0 and -1 < nu < 0.5";
    struct Case {
        const char* name;
        GeomechSpec spec;
        Grid grid;
        std::string message;
    } cases[] = {
        {"dual", rock(), dual, "*GEOMECH: dual porosity / permeability grids are not supported"},
        {"radial", rock(), radial, "*GEOMECH: radial grids are not supported"},
        {"no modulus", noModulus, boxGrid(1, 1, 1, 1, 1, 1), element},
        {"nu 0.5", halfPoisson, boxGrid(1, 1, 1, 1, 1, 1), element},
        {"nu NaN", nanPoisson, boxGrid(1, 1, 1, 1, 1, 1), element},
        {"burden E 0", badBurden, boxGrid(1, 1, 1, 1, 1, 1), element},
        {"rigid one layer", rigid, boxGrid(2, 2, 1, 1, 1, 1), ""},
        {"rigid top on a base", rigid, thrown,
         "*GMTOPLOAD *RIGID: a top node is fixed vertically (single-layer model without under-burden?)"},
        {"free sides", free, boxGrid(2, 2, 2, 1, 1, 1),
         "*GEOMECH: stiffness factorisation failed (unconstrained model?)"},
        {"zero thickness", rock(), thin, "*GEOMECH: active cell 1 has no element (zero thickness?)"},
    };
    for (const Case& c : cases) EXPECT_EQ(setupError(c.spec, c.grid), c.message) << c.name;
}

TEST(GeomechMesh, InactiveCellKeepsItsElementWithoutCell) {
    Grid grid = boxGrid(2, 1, 1, 10, 10, 10);
    grid.activeCells = {1};
    grid.globalToActive = {-1, 0};
    GeomechSpec spec = rock();
    spec.elasticModulusCells = {5e9, 1e9};
    GeomechSolver solver;
    setUp(solver, spec, grid);
    ASSERT_EQ(solver.elements.size(), 2u);
    EXPECT_EQ(solver.elements[0].cell, -1);
    EXPECT_EQ(solver.elements[0].youngModulus, 5e9);
    EXPECT_EQ(solver.elements[1].cell, 0);
    EXPECT_EQ(solver.bulkModulus.size(), 1u);
    EXPECT_NEAR(solver.bulkModulus[0], 1e9 / 1.5, 1e-3);
}

TEST(GeomechAssembly, DirectUpTo10000NodesIterativeAbove) {
    // 10 x 10 x 100 corner points: exactly 10000 nodes.
    GeomechSolver direct;
    setUp(direct, rock(), boxGrid(9, 9, 99, 10, 10, 1));
    EXPECT_EQ(direct.nodes.size(), 10000u);
    EXPECT_FALSE(direct.iterative);
    EXPECT_EQ(direct.summary(),
              "geomechanics: 10000 nodes, 8019 elements (8019 reservoir cells), sparse LDLT solver");
    // One top corner split across a small throw adds one node.
    Grid split = boxGrid(9, 9, 99, 10, 10, 1);
    split.corners[1][0][2] += 0.1;
    GeomechSolver cg;
    setUp(cg, rock(), split);
    EXPECT_EQ(cg.nodes.size(), 10001u);
    EXPECT_TRUE(cg.iterative);
    EXPECT_EQ(
        cg.summary(),
        "geomechanics: 10001 nodes, 8019 elements (8019 reservoir cells), CG + incomplete Cholesky solver");
}

TEST(GeomechAssembly, SummaryOfPartlyActiveGrid) {
    Grid grid = boxGrid(9, 9, 9, 1, 1, 1);
    grid.activeCells.clear();
    for (std::size_t g = 0; g < grid.corners.size(); ++g) {
        grid.globalToActive[g] = g < 600 ? static_cast<std::int32_t>(g) : -1;
        if (g < 600) grid.activeCells.push_back(static_cast<std::int32_t>(g));
    }
    GeomechSolver solver;
    setUp(solver, rock(), grid);
    EXPECT_EQ(solver.summary(),
              "geomechanics: 1000 nodes, 729 elements (600 reservoir cells), sparse LDLT solver");
}

TEST(GeomechAssembly, RigidTopTiesEveryTopVerticalToOneMaster) {
    GeomechSpec spec = rock();
    spec.rigidTop = true;
    spec.topLoad = 1e6;
    GeomechSolver solver;
    setUp(solver, spec, boxGrid(3, 2, 2, 10, 10, 10));
    int untied = 0, tied = 0;
    std::int32_t master = -1;
    for (const std::int32_t n : solver.surfaceNodes) {
        const std::int32_t t = solver.tiedTo[3 * static_cast<std::size_t>(n) + 2];
        if (t < 0) {
            ++untied;
            master = 3 * n + 2;
        } else {
            ++tied;
        }
    }
    EXPECT_EQ(untied, 1);
    EXPECT_EQ(tied, 11);
    for (const std::int32_t n : solver.surfaceNodes)
        if (3 * n + 2 != master) {
            EXPECT_EQ(solver.tiedTo[3 * static_cast<std::size_t>(n) + 2], master);
        }
    solver.solve(std::vector<double>(12, 0.0));
    const double first = solver.displacement[static_cast<std::size_t>(master)];
    EXPECT_GT(first, 0.0);
    for (const std::int32_t n : solver.surfaceNodes)
        EXPECT_EQ(solver.displacement[3 * static_cast<std::size_t>(n) + 2], first);
}

TEST(GeomechAssembly, TopLoadForcesSumToLoadTimesProjectedArea) {
    GeomechSpec spec = rock();
    spec.topLoad = 2.5e6;
    GeomechSolver solver;
    setUp(solver, spec, boxGrid(1, 1, 2, 10, 20, 5));
    double total = 0.0;
    for (const std::int32_t n : solver.surfaceNodes) {
        EXPECT_NEAR(solver.load[3 * static_cast<std::size_t>(n) + 2], 2.5e6 * 200.0 / 4.0, 1e-3);
        total += solver.load[3 * static_cast<std::size_t>(n) + 2];
    }
    EXPECT_EQ(solver.surfaceNodes.size(), 4u);
    EXPECT_NEAR(total, 2.5e6 * 200.0, 1e-3);
    // A tilted top still counts its horizontal projection only.
    Grid tilted = boxGrid(2, 1, 1, 10, 10, 10);
    for (auto& cell : tilted.corners)
        for (auto& p : cell) p[2] += 0.3 * p[0];
    GeomechSolver onTilted;
    setUp(onTilted, spec, tilted);
    total = 0.0;
    for (const double f : onTilted.load) total += f;
    EXPECT_NEAR(total, 2.5e6 * 200.0, 1e-3);
    // No load leaves the load vector zero but lists the surface.
    GeomechSolver unloaded;
    setUp(unloaded, rock(), tilted);
    EXPECT_EQ(*std::max_element(unloaded.load.begin(), unloaded.load.end()), 0.0);
    EXPECT_EQ(unloaded.surfaceNodes.size(), 6u);
}

TEST(GeomechAssembly, GrainStorage) {
    struct Case {
        double biot, bulkToPore, expected;
    } cases[] = {
        {1.0, 5.0, 0.0},
        {0.8, 5.0, (0.8 - 0.2) * 0.2 / (1e9 / 1.5)},
        {0.8, 1.0 / 0.9, 0.0},  // porosity above alpha
        {0.8, 0.0, 0.0},        // no pore volume
    };
    for (const Case& c : cases) {
        GeomechSpec spec = rock();
        spec.biotCoefficient = c.biot;
        GeomechSolver solver;
        solver.setup(spec, boxGrid(1, 1, 1, 1, 1, 1), {c.bulkToPore}, {0.5}, {0.0});
        EXPECT_NEAR(solver.grainStorage[0], c.expected, 1e-24);
    }
}

TEST(GeomechSolve, UniaxialStrainColumnCompactsByHAlphaDpOverM) {
    // Rollers, fixed base, no burden: the top moves by -H alpha dp / M.
    const double modulus = 1e9 * 0.75 / (1.25 * 0.5);
    const double expected = -100.0 * 1e6 / modulus;
    EXPECT_NEAR(expected, -0.0833333, 1e-7);
    GeomechSolver solver;
    setUp(solver, rock(), boxGrid(2, 2, 10, 10, 10, 10));
    solver.solve(std::vector<double>(40, 1e6));
    for (const std::int32_t n : solver.surfaceNodes) {
        EXPECT_NEAR(solver.displacement[3 * static_cast<std::size_t>(n) + 2], expected,
                    1e-9 * std::abs(expected));
        EXPECT_NEAR(solver.displacement[3 * static_cast<std::size_t>(n)], 0.0, 1e-12);
    }
    EXPECT_EQ(solver.surfaceSubsidence, 0.0);
    EXPECT_EQ(solver.reservoirSubsidence, 0.0);
    for (std::size_t c = 0; c < 40; ++c) {
        EXPECT_NEAR(solver.volumetricStrain[c], 1e6 / modulus, 1e-12);
        EXPECT_NEAR(solver.cellStress[c][2], 0.0, 1e-3);  // no vertical total stress change: free top
    }
    // A zero change without load gives nothing at all.
    solver.solve(std::vector<double>(40, 0.0));
    for (const double u : solver.displacement) EXPECT_EQ(u, 0.0);
    for (const auto& s : solver.cellStress)
        for (const double v : s) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(solver.surfaceSubsidence, 0.0);
}

TEST(GeomechSolve, PressureLoadNeedsBiot) {
    GeomechSpec spec = rock();
    spec.biotCoefficient = 0.0;
    GeomechSolver solver;
    setUp(solver, spec, boxGrid(1, 1, 2, 10, 10, 10));
    solver.solve({1e6, 1e6});
    for (const double u : solver.displacement) EXPECT_EQ(u, 0.0);
}

TEST(GeomechSolve, InitialStressAndFailureIndex) {
    struct Case {
        const char* name;
        double gradient, ratio, pressure, biot, cohesion;
        double sxx, szz, failure;  // at the cell depth 1005 m
    } cases[] = {
        // Effective principal stresses -30 MPa and -10 MPa, 30 degrees, no cohesion: index 1.
        {"at failure", 30e6 / 1005.0, 1.0 / 3.0, 0.0, 1.0, 0.0, -10e6, -30e6, 1.0},
        {"pore pressure", 22620.6, 0.5, 10e6, 0.8, 0.0, 0.5 * (-22620.6 * 1005 + 8e6) - 8e6, -22620.6 * 1005,
         (0.5 * (22620.6 * 1005 - 8e6) / 2.0) / (0.75 * (22620.6 * 1005 - 8e6) * 0.5)},
        {"tensile", 1.0, 0.5, 1e6, 1.0, 0.0, 0.5 * (-1005.0 + 1e6) - 1e6, -1005.0, 1000.0},
    };
    for (const Case& c : cases) {
        GeomechSpec spec = rock();
        spec.stressGradient = c.gradient;
        spec.horizontalStressRatio = c.ratio;
        spec.biotCoefficient = c.biot;
        spec.cohesion = c.cohesion;
        GeomechSolver solver;
        setUp(solver, spec, boxGrid(1, 1, 1, 10, 10, 10), c.pressure);
        EXPECT_NEAR(solver.depth[0], 1005.0, 1e-9);
        solver.solve({0.0});
        EXPECT_NEAR(solver.cellStress[0][0], c.sxx, 1e-6) << c.name;
        EXPECT_NEAR(solver.cellStress[0][1], c.sxx, 1e-6) << c.name;
        EXPECT_NEAR(solver.cellStress[0][2], c.szz, 1e-6) << c.name;
        for (int k = 3; k < 6; ++k) EXPECT_EQ(solver.cellStress[0][k], 0.0) << c.name;
        EXPECT_NEAR(solver.failureIndex[0], c.failure, 1e-9) << c.name;
    }
}

TEST(GeomechSolve, IterationLimitedSolveFailsWithItsResidual) {
    Grid split = boxGrid(9, 9, 99, 10, 10, 1);
    split.corners[1][0][2] += 0.1;
    GeomechSolver solver;
    setUp(solver, rock(), split);
    ASSERT_TRUE(solver.iterative);
    solver.factor->cg.setMaxIterations(2);
    const std::vector<double> before = solver.displacement;
    try {
        solver.solve(std::vector<double>(solver.volumetricStrain.size(), 1e6));
        FAIL() << "an unconverged solve was accepted";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("*GEOMECH: displacement solve failed (relative residual ", 0), 0u) << text;
        EXPECT_NE(text.find("after 2 conjugate-gradient iterations)"), std::string::npos) << text;
    }
    EXPECT_EQ(solver.displacement, before);
    EXPECT_TRUE(solver.lastPressureChange.empty());
}

TEST(GeomechState, PackRestoreRoundTripAndRefusals) {
    GeomechSpec spec = rock();
    spec.topLoad = 1e5;
    spec.stressGradient = 2e4;
    spec.underburden = {2, 100.0, 2e9, 0.25, 1.0};
    GeomechSolver solver;
    const Grid grid = boxGrid(2, 2, 2, 10, 10, 10);
    setUp(solver, spec, grid);
    const std::vector<double> unsolved = solver.packState();
    EXPECT_EQ(unsolved[2 + solver.displacement.size() + 8], 0.0);  // np = 0 before the first solve
    solver.solve({1e5, 2e5, 3e5, 4e5, 5e5, 6e5, 7e5, 8e5});
    const std::vector<double> words = solver.packState();
    EXPECT_EQ(words.size(), 5 + solver.displacement.size() + 8 + 11 * 8);

    GeomechSolver restored;
    setUp(restored, spec, grid);
    ASSERT_TRUE(restored.restoreState(words));
    EXPECT_EQ(restored.packState(), words);
    EXPECT_EQ(restored.cellStress, solver.cellStress);
    EXPECT_EQ(restored.reservoirSubsidence, solver.reservoirSubsidence);

    GeomechSolver larger;
    setUp(larger, spec, boxGrid(3, 2, 2, 10, 10, 10));
    const std::vector<double> largerDisplacement = larger.displacement;
    EXPECT_FALSE(larger.restoreState(words));
    EXPECT_EQ(larger.displacement, largerDisplacement);

    const std::size_t nd = solver.displacement.size();
    const auto damaged = [&](std::size_t at, double value) {
        std::vector<double> w = words;
        w[at] = value;
        return w;
    };
    std::vector<double> extra = words;
    extra.push_back(0.0);
    std::vector<double> missing(words.begin(), words.end() - 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> words;
    } refused[] = {
        {"empty", {}},
        {"extra word", extra},
        {"missing word", missing},
        {"nd NaN", damaged(0, nan)},
        {"nd infinite", damaged(0, std::numeric_limits<double>::infinity())},
        {"nd fractional", damaged(0, static_cast<double>(nd) + 0.5)},
        {"nd negative", damaged(0, -static_cast<double>(nd))},
        {"nd huge", damaged(0, 1e300)},
        {"nc NaN", damaged(nd + 1, nan)},
        {"nc huge", damaged(nd + 1, 1e19)},
        {"np negative", damaged(nd + 10, -1.0)},
        {"np huge", damaged(nd + 10, 1e300)},
        {"np fractional", damaged(nd + 10, 7.5)},
    };
    for (const Case& c : refused) {
        GeomechSolver target;
        setUp(target, spec, grid);
        EXPECT_FALSE(target.restoreState(c.words)) << c.name;
    }
}
