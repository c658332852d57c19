#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_controls_fixture.hpp"
#include "support/units.hpp"

using zan::testing::kBbl;
using zan::testing::kDay;
using zan::testing::kFt;
using zan::testing::kPsi;

namespace {

using zan::PerforationSpec;
using zan::UnitSystem;
using zan::WellSpec;
using zan::testing::readRun;
using zan::testing::runError;
using zan::testing::RunGrid;
using zan::testing::runReaderFor;
using zan::testing::tokenAtCursor;

using Cell = std::array<std::int32_t, 3>;

std::vector<Cell> cellsOf(const WellSpec& w) {
    std::vector<Cell> cells;
    for (const PerforationSpec& p : w.perforations) cells.push_back({p.i, p.j, p.k});
    return cells;
}

TEST(RunPerforations, CellsAreZeroBasedInTopDownLayerOrder) {
    struct Case {
        const char* name;
        RunGrid grid;
        const char* deck;
        std::vector<Cell> cells;
    };
    const RunGrid down{UnitSystem::Field, 3, 3, 3, false};
    const RunGrid up{UnitSystem::Field, 3, 3, 3, true};
    const RunGrid up10{UnitSystem::Field, 3, 3, 10, true};
    const std::vector<Case> cases = {
        {"a K range in deck order",
         down,
         "*WELL 'W'\n*PERF 'W'\n1 1 1:3 1.0\n",
         {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}},
        {"the same range under *KDIR *UP",
         up,
         "*WELL 'W'\n*PERF 'W'\n1 1 1:3 1.0\n",
         {{0, 0, 2}, {0, 0, 1}, {0, 0, 0}}},
        {"deck layer 1 of ten under *KDIR *UP", up10, "*WELL 'W'\n*PERF 'W'\n2 3 1 1.0\n", {{1, 2, 9}}},
        {"K outer, J, I inner",
         down,
         "*WELL 'W'\n*PERF 'W'\n1:2 2:3 2 1.0\n",
         {{0, 1, 1}, {1, 1, 1}, {0, 2, 1}, {1, 2, 1}}},
        {"several lines in order",
         up,
         "*WELL 'W'\n*PERF *WI 'W'\n3 3 3 1.0\n1 2 1 1.0\n",
         {{2, 2, 0}, {0, 1, 2}}},
        {"*PERFV takes I and J from *WELL *VERT",
         down,
         "*WELL 'W' *VERT 2 3\n*PERFV 'W'\n1:2 1.0\n3 1.0\n",
         {{1, 2, 0}, {1, 2, 1}, {1, 2, 2}}},
        {"*PERFV under *KDIR *UP", up, "*WELL 'W' *VERT 3 1\n*PERFV *WI 'W'\n1 1.0\n", {{2, 0, 2}}},
        {"a new *PERF replaces the list",
         down,
         "*WELL 'W'\n*PERF 'W'\n1 1 1 1.0\n*PERF 'W'\n2 2 2 1.0\n",
         {{1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = readRun(c.deck, c.grid);
        const WellSpec& w = r->runScratch.wells.at("W");
        EXPECT_EQ(cellsOf(w), c.cells);
        EXPECT_EQ(r->runScratch.currentWells, std::vector<std::string>{"W"});
        for (const PerforationSpec& p : w.perforations) {
            EXPECT_EQ(p.ring, -1);
            EXPECT_EQ(p.sector, -1);
            EXPECT_TRUE(p.open);
            EXPECT_FALSE(p.computedFactor);
            EXPECT_EQ(p.direction, 2);
            EXPECT_DOUBLE_EQ(p.radius, 0.1524);
            EXPECT_DOUBLE_EQ(p.lumpFactor, 1.0);
            EXPECT_TRUE(std::isnan(p.segmentValue));
        }
    }
}

// A well index per viscosity unit, converted to m3/(s Pa) times Pa s unless the injector is
// unweighted; the geometric and tube-end forms keep the line's factor.
TEST(RunPerforations, WellIndexInSiForEveryUnitSystem) {
    struct Case {
        std::int32_t units;
        double wellIndex;  // SI per deck unit, viscosity included
    };
    const std::vector<Case> cases = {
        {UnitSystem::Field, kBbl / kDay / kPsi * 0.001},
        {UnitSystem::SI, 1.0 / kDay / 1000 * 0.001},
        {UnitSystem::Metric, 1.0 / kDay / 1e5 * 0.001},
        {UnitSystem::Lab, 1e-6 / 60 / 1000 * 0.001},
    };
    const char* const deck = R"(*WELL 'P'
*WELL 'I'
*PRODUCER 'P'
*INJECTOR *UNWEIGHT 'I'
*PERF *WI 'P'
1 1 1 2.5
*PERF 'I'
2 2 2 4
3 3 3
*GEOMETRY *K 0.25 0.249 1 0
*PERF *TUBE-END 'P'
1 1 1 2.5
)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        auto r = readRun(deck, RunGrid{c.units});
        const WellSpec& p = r->runScratch.wells.at("P");
        const WellSpec& i = r->runScratch.wells.at("I");
        EXPECT_EQ(p.perforationMode, zan::kPerfTubeEnd);
        ASSERT_EQ(p.perforations.size(), 1u);
        EXPECT_DOUBLE_EQ(p.perforations[0].value, 2.5);
        EXPECT_EQ(i.perforationMode, zan::kPerfWellIndex);
        ASSERT_EQ(i.perforations.size(), 2u);
        EXPECT_NEAR(i.perforations[0].value, 4 * c.wellIndex / 0.001, 1e-12 * c.wellIndex);
        EXPECT_NEAR(i.perforations[1].value, 1 * c.wellIndex / 0.001, 1e-12 * c.wellIndex);
        EXPECT_EQ(r->caseSpec.warnings,
                  std::vector<std::string>{
                      "case.dat:9: *PERF 'I': no well index given on a completion line, WI = 1 used"});
    }
    // A weighted well: the viscosity factor enters.
    auto r = readRun("*WELL 'P'\n*PRODUCER 'P'\n*PERF *WI 'P'\n1 1 1 3\n", RunGrid{UnitSystem::Field});
    EXPECT_NEAR(r->runScratch.wells.at("P").perforations[0].value, 3 * cases[0].wellIndex,
                1e-12 * cases[0].wellIndex);
}

TEST(RunPerforations, GeometryGivesRadiusDirectionAndSkin) {
    struct Case {
        const char* name;
        RunGrid grid;
        zan::GridKind gridKind;
        const char* deck;
        std::int32_t mode;
        std::int32_t direction;
        double radius;
        double geofac;
        double fraction;
        double skin;
        const char* warning;  // "" for none
    };
    const RunGrid field{UnitSystem::Field};
    RunGrid radial{UnitSystem::SI, 3, 1, 2, false};
    const std::vector<Case> cases = {
        {"*GEO turns geofac into skin", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*GEOMETRY *K 0.1 0.5 1 2\n*PERF *GEO 'W'\n1 1 1\n", zan::kPerfGeometric, 2, 0.1 * kFt,
         0.5, 1.0, 2 + std::log(0.5 / 0.249), ""},
        {"*GEOA keeps the skin", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*GEOMETRY *J 0.1 0.5 0.5 2\n*PERF *GEOA 'W'\n1 1 1\n", zan::kPerfGeometric, 1, 0.1 * kFt,
         0.5, 0.5, 2.0, ""},
        {"the default geofac adds nothing", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*GEOMETRY *I 0.3 0.249 1 1.5\n*PERF *GEO 'W'\n1 1 1\n", zan::kPerfGeometric, 0,
         0.3 * kFt, 0.249, 1.0, 1.5, ""},
        {"*TUBE-END takes radius and direction only", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*GEOMETRY *I 0.2 0.5 0.5 3\n*PERF *TUBE-END 'W'\n1 1 1\n", zan::kPerfTubeEnd, 0,
         0.2 * kFt, 0.249, 1.0, 0.0, ""},
        {"*WI takes the radius only", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*GEOMETRY *I 0.2 0.5 0.5 3\n*PERF *WI 'W'\n1 1 1 1\n", zan::kPerfWellIndex, 2, 0.2 * kFt,
         0.249, 1.0, 0.0, ""},
        {"no *GEOMETRY keeps the defaults", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*PERF 'W'\n1 1 1 1\n", zan::kPerfWellIndex, 2, 0.0762, 0.249, 1.0, 0.0, ""},
        {"axis well of a radial grid", radial, zan::GridKind::Radial,
         "*WELL 'W'\n*GEOMETRY *K 0.1 0.5 1 2\n*PERF *GEO 'W'\n1 1 1:2\n", zan::kPerfGeometric, 2, 0.1, 0.5,
         1.0, 2.0,
         "case.dat:4: *PERF: well 'W': *GEOMETRY geofac item ignored; exact radial inflow index of the axis "
         "well "
         "used"},
        {"off-axis well of a radial grid", radial, zan::GridKind::Radial,
         "*WELL 'W'\n*GEOMETRY *K 0.1 0.5 1 2\n*PERF *GEO 'W'\n2 1 1\n", zan::kPerfGeometric, 2, 0.1, 0.5,
         1.0, 2 + std::log(0.5 / 0.249), ""},
        {"unweighted injector with a geometric index", field, zan::GridKind::Cartesian,
         "*WELL 'W'\n*INJECTOR *UNWEIGHT 'W'\n*GEOMETRY *K 0.1 0.249 1 0\n*PERF *GEOA 'W'\n1 1 1\n",
         zan::kPerfGeometric, 2, 0.1 * kFt, 0.249, 1.0, 0.0,
         "case.dat:5: *PERF 'W': *UNWEIGHT injector with a geometric well index: the injected stream's own "
         "mobility is used (as *INJMOB *FLUID)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runReaderFor(c.deck, c.grid);
        r->caseSpec.grid.kind = c.gridKind;
        zan::testing::feedSection(*r, zan::deckread::kRunSection);
        const WellSpec& w = r->runScratch.wells.at("W");
        EXPECT_EQ(w.perforationMode, c.mode);
        EXPECT_EQ(w.direction, c.direction);
        EXPECT_DOUBLE_EQ(w.radius, c.radius);
        EXPECT_DOUBLE_EQ(w.geometricFactor, c.geofac);
        EXPECT_DOUBLE_EQ(w.geometryFraction, c.fraction);
        EXPECT_NEAR(w.skin, c.skin, 1e-14);
        const std::vector<std::string> warnings =
            *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{};
        EXPECT_EQ(r->caseSpec.warnings, warnings);
    }
}

TEST(RunPerforations, LineOptionsAndRefinedAddresses) {
    auto r = runReaderFor(R"(*WELL 'W'
*PERF *WI 'W'
1 1 1 *CLOSED *REFLAYER
2 1 1 0.5 *FLOW-TO 'SEG' *OPEN
1 1 2 / 2 3 1 0.7
1 1 3 / 1 1 1 0.8 *CLOSED
*TIME 1
)");
    r->caseSpec.grid.refinements.emplace_back();
    zan::testing::feedSection(*r, zan::deckread::kRunSection, "TIME");
    const WellSpec& w = r->runScratch.wells.at("W");
    ASSERT_EQ(w.perforations.size(), 4u);
    struct Row {
        Cell cell;
        bool open;
        bool refLayer;
        std::int32_t ring;
        std::int32_t sector;
        double value;  // deck value
    };
    const std::vector<Row> rows = {
        {{0, 0, 0}, false, true, -1, -1, 1.0},
        {{1, 0, 0}, true, false, -1, -1, 0.5},
        {{0, 0, 1}, true, false, 1, 2, 0.7},
        {{0, 0, 2}, false, false, 0, 0, 0.8},
    };
    const double wi = kBbl / kDay / kPsi * 0.001;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(n);
        const PerforationSpec& p = w.perforations[n];
        EXPECT_EQ((Cell{p.i, p.j, p.k}), rows[n].cell);
        EXPECT_EQ(p.open, rows[n].open);
        EXPECT_EQ(p.refLayer, rows[n].refLayer);
        EXPECT_EQ(p.ring, rows[n].ring);
        EXPECT_EQ(p.sector, rows[n].sector);
        EXPECT_NEAR(p.value, rows[n].value * wi, 1e-12 * wi);
    }
    EXPECT_EQ(r->caseSpec.warnings,
              std::vector<std::string>{
                  "case.dat:3: *PERF 'W': no well index given on a completion line, WI = 1 used"});
}

TEST(RunPerforations, AnUnknownOptionWordIsLeftForTheNextKeyword) {
    auto r = runReaderFor("*PERF 'W'\n1 1 1 2 *SOMETHING\n");
    r->runScratch.wellOrder = {"W"};
    r->runScratch.wells["W"].name = "W";
    r->cursor = 1;
    r->runControls.geometry.given = false;
    ASSERT_TRUE(zan::deckread::dispatchKeyword(zan::deckread::runControlKeywords(), *r, "PERF"));
    EXPECT_EQ(tokenAtCursor(*r), "*SOMETHING");
    EXPECT_EQ(r->runScratch.wells.at("W").perforations.size(), 1u);
}

TEST(RunPerforations, LayerPathsAndLumps) {
    const char* const deck = R"(*WELL 'W'
*WELL 'V'
*PERF 'W'
1 1 1:3 1
*PERF 'V'
3 3 1 1
*LAYERXYZ 'W'
1 1 1 0 0 100 10 0 110 14.5
1 1 2 *UNDEVIATED
*LAYERXYZ-METHOD *LENGTH
*LAYERXYZ-METHOD *DIRECT
*LAYERCLUMP 'L1'
'W' 1 1 2:3
*LAYERCLUMP 'L1'
'V' 1:2 1:3 1
*CLUMPSETTING 'L1' 0.5
)";
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up);
        auto r = readRun(deck, RunGrid{UnitSystem::Field, 3, 3, 3, up});
        const WellSpec& w = r->runScratch.wells.at("W");
        ASSERT_EQ(w.perforations.size(), 3u);
        // Perforations are in deck order; the lump and the paths address deck layers.
        const PerforationSpec& first = w.perforations[0];
        EXPECT_TRUE(first.hasPath);
        EXPECT_DOUBLE_EQ(first.path[0], 10 * kFt);
        EXPECT_DOUBLE_EQ(first.path[1], 0.0);
        EXPECT_DOUBLE_EQ(first.path[2], 10 * kFt);
        EXPECT_DOUBLE_EQ(first.pathLength, 14.5 * kFt);
        EXPECT_FALSE(w.perforations[1].hasPath);
        EXPECT_DOUBLE_EQ(w.perforations[1].pathLength, 0.0);
        EXPECT_DOUBLE_EQ(w.perforations[0].lumpFactor, 1.0);
        EXPECT_DOUBLE_EQ(w.perforations[1].lumpFactor, 0.5);
        EXPECT_DOUBLE_EQ(w.perforations[2].lumpFactor, 0.5);
        EXPECT_DOUBLE_EQ(r->runScratch.wells.at("V").perforations[0].lumpFactor, 1.0);
        const std::vector<std::string> warnings = {
            "case.dat:10: *LAYERXYZ-METHOD *LENGTH: the *DIRECT weighting is used",
            "case.dat:16: *CLUMPSETTING 'L1': no connection of well 'V' in the lump",
        };
        EXPECT_EQ(r->caseSpec.warnings, warnings);
        ASSERT_EQ(r->runControls.layerLumps.at("L1").size(), 2u);
        EXPECT_EQ(r->runScratch.currentWells, std::vector<std::string>{"V"});  // *LAYERXYZ keeps them
    }
    auto r = readRun("*WELL 'W'\n*PERF 'W'\n1 1 1 1\n*LAYERXYZ 'W'\n2 2 2 *UNDEVIATED\n");
    EXPECT_EQ(
        r->caseSpec.warnings,
        std::vector<std::string>{"case.dat:5: *LAYERXYZ 'W': no perforation matches the listed blocks"});
}

TEST(RunPerforations, DeckErrors) {
    struct Case {
        const char* deck;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"*GEOMETRY *X 0.1 0.249 1 0", "case.dat:1: *GEOMETRY expects *I, *J or *K"},
        {"*GEOMETRY *K 0.1 0.249 1", "case.dat:1: *GEOMETRY: unexpected end of deck"},
        {"*WELL 'W'\n*PERF *KH 'W'\n1 1 1 1", "case.dat:2: *PERF *KH/*KHA not supported yet"},
        {"*WELL 'W'\n*PERFV *TRAJ 'W'\n100 200",
         "case.dat:2: *PERFV *TRAJ: trajectory intervals are given with *PERF *TRAJ"},
        {"*WELL 'A'\n*WELL 'B'\n*PERF 'A' 'B'\n1 1 1 1", "case.dat:4: *PERF takes one well"},
        {"*WELL 'W'\n*PERF 'Q'\n1 1 1 1", "case.dat:3: *PERF: unknown well 'Q'"},
        {"*WELL 'W'\n*PERF *GEO 'W'\n1 1 1", "case.dat:3: *PERF *GEO needs a preceding *GEOMETRY"},
        {"*WELL 'W'\n*PERFV 'W'\n1 1", "case.dat:3: *PERFV needs *WELL ... *VERT i j"},
        {"*WELL 'W' *VERT 4 1\n*PERFV 'W'\n1 1",
         "case.dat:3: *PERFV: *VERT block (4,1) lies outside the grid"},
        {"*WELL 'W'\n*PERF 'W'\n*TIME 1", "case.dat:3: *PERF without perforation lines"},
        {"*WELL 'W'\n*PERF 'W'\n4 1 1 1", "case.dat:3: *PERF: index range out of bounds"},
        {"*WELL 'W'\n*PERF 'W'\n1 1 2:1 1", "case.dat:3: *PERF: index range out of bounds"},
        {"*WELL 'W'\n*PERF 'W'\n1 1 1 / 2:3 1 1 1",
         "case.dat:3: *PERF: a refined block address takes single indices ir jr kr"},
        {"*WELL 'W'\n*PERF 'W'\n1 1 1 / 2 1 2 1",
         "case.dat:3: *PERF: hybrid refinement has one axial block (kr = 1)"},
        {"*WELL 'W'\n*PERF 'W'\n1 1 1 / 1 2 1 1",
         "case.dat:3: *PERF: the innermost hybrid ring is not divided in the angular direction (jr = 1)"},
        {"*WELL 'W'\n*GEOMETRY *K 0.1 -1 1 0\n*PERF *GEO 'W'\n2 2 2",
         "case.dat:2: *GEOMETRY: value '-1' lies outside the physical range of the geometric factor, 0.001 "
         "to "
         "10 1: 0.249 for a well in the middle of a square cell; a factor near 0 gives r0 below the well "
         "radius"},
        {"*WELL 'A'\n*WELL 'B'\n*LAYERXYZ 'A' 'B'\n1 1 1 *UNDEVIATED",
         "case.dat:4: *LAYERXYZ takes one well"},
        {"*WELL 'W'\n*LAYERXYZ 'W'\n1 4 1 *UNDEVIATED", "case.dat:3: *LAYERXYZ: block outside the grid"},
        {"*WELL 'W'\n*LAYERXYZ 'W'\n1 1 1 5 5 100 5 5 100 0",
         "case.dat:3: *LAYERXYZ: entry and exit points coincide"},
        {"*LAYERCLUMP 'L1'\n*TIME 1", "case.dat:2: *LAYERCLUMP 'L1': no layers listed"},
        {"*LAYERCLUMP 'L1'\n'W' 1 1 4", "case.dat:2: *LAYERCLUMP: index range out of bounds"},
        {"*LAYERCLUMP 'L1'\n'W' 1 1 1\n*CLUMPSETTING 'L1' -1",
         "case.dat:3: *CLUMPSETTING factor must be >= 0"},
        {"*CLUMPSETTING 'L9' 0.5", "case.dat:1: *CLUMPSETTING: unknown layer lump 'L9'"},
        {"*LAYERCLUMP 'L1'\n'W' 1 1 1\n*CLUMPSETTING 'L1' 0.5",
         "case.dat:3: *CLUMPSETTING: unknown well 'W'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(runError(c.deck), c.message);
    }
}

}  // namespace
