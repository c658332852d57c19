// Heat-loss faces of thermal runs: top and bottom cells of every column, face areas, the bounding
// rock's values and the temperature of the surroundings, dual porosity, hybrid sub-columns, and the
// cases that install nothing.
#include "sim/heat_loss_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"

namespace heat_loss_setup_test {

using namespace zan;

constexpr double kOverCapacity = 2.0e6;    // J/(m3 K)
constexpr double kOverConductivity = 1.5;  // W/(m K)
constexpr double kUnderCapacity = 2.5e6;
constexpr double kUnderConductivity = 2.0;
constexpr double kPi = 3.14159265358979323846;

// An oil-water case on the grid of `gridCase` with the cell-model fixture's fluid and curves; every
// cell's initial temperature is 300 K plus its global index.
CaseSpec withFluid(const CaseSpec& gridCase) {
    modeltest::CaseOptions o;
    o.gas = false;
    CaseSpec c = modeltest::smallCase(o);
    c.grid = gridCase.grid;
    const GridSpec& gs = c.grid;
    const std::size_t total =
        static_cast<std::size_t>(gs.ni) * gs.nj * gs.nk * (gs.dualMode != zan::DualMode::Single ? 2 : 1);
    c.init.cellTemperature.resize(total);
    for (std::size_t g = 0; g < total; ++g) c.init.cellTemperature[g] = 300.0 + static_cast<double>(g);
    return c;
}

// 2 x 2 x `layers` cells of 10 x 20 x 5 m.
CaseSpec columns(int layers) {
    return withFluid(testcase::cartesian(2, 2, layers, 10.0, 20.0, 5.0, 1000.0));
}

void setOverburden(CaseSpec& c) {
    c.overburdenHeatCapacity = kOverCapacity;
    c.overburdenConductivity = kOverConductivity;
}
void setUnderburden(CaseSpec& c) {
    c.underburdenHeatCapacity = kUnderCapacity;
    c.underburdenConductivity = kUnderConductivity;
}

// The grid, cell records and cell model of a case, as a run driver holds them when it sets up heat
// loss; the model starts with one marker face so that a replaced list shows. The model is built
// without the energy equation, which the set-up does not use.
struct HeatLossRun {
    CaseSpec spec;
    Grid grid;
    std::vector<CellStatic> cells;
    std::unique_ptr<Model<2>> model;

    explicit HeatLossRun(CaseSpec c, const std::function<void(Grid&)>& editGrid = nullptr)
        : spec(std::move(c)) {
        buildGrid(spec, grid);
        if (editGrid) editGrid(grid);
        cells = buildCellStatic(spec, grid);
        CaseSpec plain = spec;
        plain.energyEquation = false;
        model = std::make_unique<Model<2>>(grid, modeltest::blackOilFluid<2>(plain, false, 0), spec.satTables,
                                           cells, modeltest::driverOptions(plain));
        Model<2>::HeatLossFace marker;
        marker.cell = 1;
        marker.area = 7.0;
        model->heatLoss().faces = {marker};
    }
    HeatLossRun(const HeatLossRun&) = delete;
    HeatLossRun& operator=(const HeatLossRun&) = delete;

    void setUp() { setupHeatLoss(spec, grid, cells, *model); }
    bool untouched() const {
        return model->heatLoss().faces.size() == 1 && model->heatLoss().faces[0].area == 7.0;
    }
};

// One expected face: the global cell, the side (over- or underburden), the area and the temperature
// of the surroundings.
struct Face {
    int global;
    bool over;
    double area;
    double temperature;
};

double initial(int global) {
    return 300.0 + global;
}

void expectFaces(const HeatLossRun& run, const std::vector<Face>& expected, double threshold,
                 const std::string& name) {
    const auto& faces = run.model->heatLoss().faces;
    ASSERT_EQ(faces.size(), expected.size()) << name;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto& face = faces[f];
        const Face& want = expected[f];
        const std::string where = name + ", face " + std::to_string(f);
        ASSERT_GE(face.cell, 0) << where;
        ASSERT_LT(face.cell, run.grid.activeCount()) << where;
        EXPECT_EQ(run.grid.activeCells[static_cast<std::size_t>(face.cell)], want.global) << where;
        EXPECT_DOUBLE_EQ(face.area, want.area) << where;
        EXPECT_EQ(face.conductivity, want.over ? kOverConductivity : kUnderConductivity) << where;
        EXPECT_DOUBLE_EQ(face.diffusivity,
                         want.over ? kOverConductivity / kOverCapacity : kUnderConductivity / kUnderCapacity)
            << where;
        EXPECT_EQ(face.initialTemperature, want.temperature) << where;
        EXPECT_EQ(face.previousRise, 0.0) << where;
        EXPECT_EQ(face.previousIntegral, 0.0) << where;
        EXPECT_EQ(face.startThreshold, threshold) << where;
        EXPECT_EQ(face.startTime, -1.0) << where;
    }
}

TEST(HeatLossSetup, FacesOfTheTopAndBottomCellsOfEveryColumn) {
    // Global cell g = 4 k + (2 j + i); every vertical face of the 2 x 2 x 3 grid is 10 x 20 m.
    struct Case {
        std::string name;
        int layers;
        std::function<void(CaseSpec&)> edit;
        std::function<void(Grid&)> editGrid;
        std::vector<Face> faces;
    };
    const double a = 200.0;
    // Both sides of the full 2 x 2 x 3 grid at the cells' initial temperatures: column after column,
    // the top cell's overburden face, then the bottom cell's underburden face.
    const std::vector<Face> bothSides = {{0, true, a, initial(0)}, {8, false, a, initial(8)},
                                         {1, true, a, initial(1)}, {9, false, a, initial(9)},
                                         {2, true, a, initial(2)}, {10, false, a, initial(10)},
                                         {3, true, a, initial(3)}, {11, false, a, initial(11)}};
    auto inactive = [](std::vector<int> cells) {
        return [cells](CaseSpec& c) {
            for (int g : cells) c.grid.active[static_cast<std::size_t>(g)] = 0;
        };
    };
    const std::vector<Case> cases = {
        {"overburden only, *HLOSST given",
         3,
         [](CaseSpec& c) {
             setOverburden(c);
             c.heatLossTemperature = 400.0;
         },
         nullptr,
         {{0, true, a, 400.0}, {1, true, a, 400.0}, {2, true, a, 400.0}, {3, true, a, 400.0}}},
        {"underburden only, initial temperatures",
         3,
         setUnderburden,
         nullptr,
         {{8, false, a, initial(8)},
          {9, false, a, initial(9)},
          {10, false, a, initial(10)},
          {11, false, a, initial(11)}}},
        {"both sides in column order, *HLOSST 0 is not given", 3,
         [](CaseSpec& c) {
             setOverburden(c);
             setUnderburden(c);
             c.heatLossTemperature = 0.0;
         },
         nullptr, bothSides},
        {"single layer: two faces on each cell",
         1,
         [](CaseSpec& c) {
             setOverburden(c);
             setUnderburden(c);
         },
         nullptr,
         {{0, true, a, initial(0)},
          {0, false, a, initial(0)},
          {1, true, a, initial(1)},
          {1, false, a, initial(1)},
          {2, true, a, initial(2)},
          {2, false, a, initial(2)},
          {3, true, a, initial(3)},
          {3, false, a, initial(3)}}},
        // Column 0 lacks its top cell, column 1 its bottom cell, column 2 its middle cell, column 3 is
        // inactive throughout.
        {"inactive cells: smallest and largest active layer",
         3,
         [&](CaseSpec& c) {
             inactive({0, 9, 6, 3, 7, 11})(c);
             setOverburden(c);
             setUnderburden(c);
         },
         nullptr,
         {{4, true, a, initial(4)},
          {8, false, a, initial(8)},
          {1, true, a, initial(1)},
          {5, false, a, initial(5)},
          {2, true, a, initial(2)},
          {10, false, a, initial(10)}}},
        // Boundary faces at half their area, except cell 0 without its top face and cell 9 with a
        // bottom face of area 0: those two use dx dy.
        {"cells without a vertical boundary face",
         3,
         [](CaseSpec& c) {
             setOverburden(c);
             setUnderburden(c);
         },
         [](Grid& g) {
             std::vector<BoundaryFace> kept;
             for (BoundaryFace f : g.boundaryFaces) {
                 if (f.axis == 2 && f.side < 0 && f.cell == 0) continue;
                 f.area *= f.axis == 2 && f.side > 0 && f.cell == 9 ? 0.0 : 0.5;
                 kept.push_back(f);
             }
             g.boundaryFaces = kept;
         },
         {{0, true, a, initial(0)},
          {8, false, a / 2, initial(8)},
          {1, true, a / 2, initial(1)},
          {9, false, a, initial(9)},
          {2, true, a / 2, initial(2)},
          {10, false, a / 2, initial(10)},
          {3, true, a / 2, initial(3)},
          {11, false, a / 2, initial(11)}}},
        // Matrix layers 0 to 2 (global 0 to 11) come first; the fracture cells 12 to 23 take no part.
        {"dual porosity: the first continuum only", 3,
         [](CaseSpec& c) {
             testcase::makeDualPorosity(c.grid);
             c.grid.sigma.assign(12, 0.1);
             c.init.cellTemperature.resize(24);
             for (std::size_t g = 0; g < 24; ++g) c.init.cellTemperature[g] = initial(static_cast<int>(g));
             setOverburden(c);
             setUnderburden(c);
             c.heatLossTempDiff = 0.5;
         },
         nullptr, bothSides},
        // A side without conductivity would give faces with no length scale in the rock.
        {"overburden without conductivity adds no faces",
         3,
         [](CaseSpec& c) {
             setOverburden(c);
             c.overburdenConductivity = 0.0;
             setUnderburden(c);
         },
         nullptr,
         {{8, false, a, initial(8)},
          {9, false, a, initial(9)},
          {10, false, a, initial(10)},
          {11, false, a, initial(11)}}},
        {"no side with conductivity: an empty list replaces the faces",
         3,
         [](CaseSpec& c) { c.overburdenHeatCapacity = kOverCapacity; },
         nullptr,
         {}},
    };
    for (const Case& tc : cases) {
        CaseSpec c = columns(tc.layers);
        c.energyEquation = true;
        tc.edit(c);
        const double threshold = c.heatLossTempDiff;
        HeatLossRun run(std::move(c), tc.editGrid);
        run.setUp();
        expectFaces(run, tc.faces, threshold, tc.name);
    }
}

TEST(HeatLossSetup, HybridRefinedBlocksHaveOneColumnPerRingAndSector) {
    // 3 x 3 x 2 cells of 10 x 10 x 2 m; the centre block is refined in both layers into the centre
    // cell, ring 1 and the outer ring, four sectors each.
    CaseSpec grid = testcase::cartesian(3, 3, 2, 10.0, 10.0, 2.0, 1000.0, 1e-13);
    grid.grid.refinements.push_back({{4, 13}, 3, 4, 0.1, -1.0, -1.0});
    CaseSpec c = withFluid(grid);
    c.energyEquation = true;
    setOverburden(c);
    setUnderburden(c);
    HeatLossRun run(std::move(c));
    ASSERT_EQ(run.grid.hybridParents.size(), 2u);
    run.setUp();

    const auto& faces = run.model->heatLoss().faces;
    ASSERT_EQ(faces.size(), 2u * (8 + 9));
    std::size_t f = 0;
    for (int position = 0; position < 9; ++position) {
        if (position != 4) {
            for (int layer : {0, 1}) {
                const auto& face = faces[f++];
                EXPECT_EQ(run.grid.activeCells[static_cast<std::size_t>(face.cell)], position + 9 * layer);
                EXPECT_DOUBLE_EQ(face.area, 100.0);
                EXPECT_EQ(face.conductivity, layer == 0 ? kOverConductivity : kUnderConductivity);
            }
            continue;
        }
        // Sub-columns in ring order, sectors within a ring; each sub-cell's face is its part of the
        // block's plane.
        double total[2] = {0.0, 0.0};
        for (int ring = 0; ring < 3; ++ring) {
            for (unsigned sector = 0; sector < (ring == 0 ? 1u : 4u); ++sector) {
                for (int layer : {0, 1}) {
                    const auto& face = faces[f++];
                    const std::string where =
                        "ring " + std::to_string(ring) + " sector " + std::to_string(sector);
                    EXPECT_EQ(face.cell, run.grid.hybridSubCell(4 + 9 * layer, ring, sector)) << where;
                    EXPECT_EQ(face.conductivity, layer == 0 ? kOverConductivity : kUnderConductivity)
                        << where;
                    EXPECT_EQ(face.initialTemperature, initial(4 + 9 * layer)) << where;
                    EXPECT_GT(face.area, 0.0) << where;
                    total[layer] += face.area;
                }
            }
        }
        // The block's plane less the well bore.
        EXPECT_NEAR(total[0], 100.0 - kPi * 0.1 * 0.1, 1e-9);
        EXPECT_NEAR(total[1], 100.0 - kPi * 0.1 * 0.1, 1e-9);
    }
    // The centre cell's face is the annulus between the well and the first ring radius.
    const auto centre = static_cast<std::size_t>(run.grid.hybridSubCell(4, 0, 0));
    const double r1 = run.grid.hybridOuterRadius[centre];
    EXPECT_NEAR(faces[8].area, kPi * (r1 * r1 - 0.1 * 0.1), 1e-9);
}

TEST(HeatLossSetup, NothingIsInstalledWithoutThermalHeatLoss) {
    struct Case {
        std::string name;
        std::function<void(CaseSpec&)> edit;
    };
    const std::vector<Case> cases = {
        {"not thermal, both sides given",
         [](CaseSpec& c) {
             setOverburden(c);
             setUnderburden(c);
         }},
        {"thermal, no side given", [](CaseSpec& c) { c.energyEquation = true; }},
        {"thermal, conductivities without heat capacities",
         [](CaseSpec& c) {
             c.energyEquation = true;
             c.overburdenConductivity = kOverConductivity;
             c.underburdenConductivity = kUnderConductivity;
             c.heatLossTemperature = 400.0;
         }},
    };
    for (const Case& tc : cases) {
        CaseSpec c = columns(3);
        tc.edit(c);
        HeatLossRun run(std::move(c));
        EXPECT_FALSE(hasHeatLoss(run.spec)) << tc.name;
        EXPECT_TRUE(heatLossFaces(run.spec, run.grid, run.cells).empty()) << tc.name;
        run.setUp();
        EXPECT_TRUE(run.untouched()) << tc.name;
    }
}

TEST(HeatLossSetup, TooFewCellRecordsAreARangeError) {
    CaseSpec c = columns(3);
    c.energyEquation = true;
    setOverburden(c);
    HeatLossRun run(std::move(c));
    std::vector<CellStatic> shortList(run.cells.begin(), run.cells.end() - 1);
    EXPECT_THROW(heatLossFaces(run.spec, run.grid, shortList), std::out_of_range);
    EXPECT_THROW(setupHeatLoss(run.spec, run.grid, shortList, *run.model), std::out_of_range);
    EXPECT_TRUE(run.untouched());
}

}  // namespace heat_loss_setup_test
