// Grids and import reports of loaded geological models: the public SPE decks (read from the shared
// data at run time) and small models built in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "grid/geo_model_grid.hpp"

namespace zan::geo {
namespace {

std::string sharedDeck(const std::string& name) {
    return std::string(ZAN_SHARED_DECKS) + "/" + name;
}

// The line of the report that starts with `head`, or "".
std::string lineOf(const std::string& report, const std::string& head) {
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(head, 0) == 0) return l;
    return "";
}

// Builds the model's grid into `grid` and returns the import report.
std::string reportOf(const GeoModel& m, Grid& grid) {
    return importSummary(m, buildGridFromModel(m, grid));
}

// Transmissibility of the first connection between two global cells, or -1.
double transOf(const Grid& g, std::int32_t a, std::int32_t b) {
    for (const CellConnection& c : g.connections) {
        const std::int32_t g1 = g.activeCells[c.cell1], g2 = g.activeCells[c.cell2];
        if ((g1 == a && g2 == b) || (g1 == b && g2 == a)) return c.trans;
    }
    return -1.0;
}

TEST(GeoModelGrid, Spe1Report) {
    const std::string path = sharedDeck("spe1/SPE1CASE1.DATA");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not present";
    const GeoModel m = loadGeoModel(path);
    Grid grid;
    const std::string report = reportOf(m, grid);
    EXPECT_EQ(lineOf(report, "Active cells"),
              "Active cells  : 300  (inactive: ACTNUM 0, pinched/thin 0, zero pore volume 0, MINPV 0)");
    EXPECT_EQ(lineOf(report, "Volumes"),
              "Volumes       : bulk 2.83168e+08 m3, pore 8.49505e+07 m3 (534.323 Mrb)");
    const double fieldTrans = transmissibilityFactor("FIELD");
    const struct {
        std::int32_t layer;
        double si;
    } layers[] = {{0, 3.00814e-12}, {1, 4.51221e-13}};
    for (const auto& l : layers) {
        const double t = transOf(grid, 100 * l.layer, 100 * l.layer + 1);
        EXPECT_NEAR(t, l.si, 1e-5 * l.si) << "layer " << l.layer + 1;
        if (l.layer == 0) {
            EXPECT_NEAR(t / fieldTrans, 11.2712, 1e-4);
        }
    }
    EXPECT_EQ(lineOf(report, "Grid"),
              "Grid          : 10 x 10 x 3 = 300 cells (block centred), unit system FIELD");
    EXPECT_EQ(lineOf(report, "  PERMX"), "  PERMX    min 50           max 500          mean 250          mD");
}

TEST(GeoModelGrid, Spe9PoreVolume) {
    const std::string path = sharedDeck("spe9/SPE9.DATA");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not present";
    const GeoModel m = loadGeoModel(path);
    Grid grid;
    const std::string report = reportOf(m, grid);
    EXPECT_NE(lineOf(report, "Volumes").find("pore 7.20073e+07 m3 (452.912 Mrb)"), std::string::npos)
        << report;
}

// A block-centred 3 x 1 x 1 model of 10 m cubes.
GeoModel boxModel() {
    GeoModel m;
    m.ni = 3;
    m.nj = m.nk = 1;
    m.isCornerPoint = false;
    m.dx = m.dy = m.dz = {10.0, 10.0, 10.0};
    m.tops = {1000.0, 1000.0, 1000.0};
    return m;
}

// A column over a 2 m ACTNUM 0 cell: PINCH item 2 GAP joins across it, and the report says so.
TEST(GeoModelGrid, TheReportNamesPinchOutsAcrossActnumZeroCells) {
    GeoModel m;
    m.ni = m.nj = 1;
    m.nk = 3;
    m.isCornerPoint = false;
    m.dx = m.dy = {10.0, 10.0, 10.0};
    m.dz = {10.0, 2.0, 10.0};
    m.tops = {1000.0, 1010.0, 1012.0};
    m.arrays["PORO"] = {0.2, 0.2, 0.2};
    m.arrays["PERMX"] = m.arrays["PERMY"] = m.arrays["PERMZ"] = {1e-13, 1e-13, 1e-13};
    m.intArrays["ACTNUM"] = {1, 0, 1};
    m.connectivity.pinchOn = true;
    for (const bool gap : {true, false}) {
        m.connectivity.pinchGap = gap;
        Grid grid;
        EXPECT_EQ(lineOf(reportOf(m, grid), "Connections"),
                  gap ? "Connections   : fault/overlap NNC 0, pinch-out NNC 1 (1 across ACTNUM 0 cells), NNC "
                        "keyword 0"
                      : "Connections   : fault/overlap NNC 0, pinch-out NNC 0, NNC keyword 0");
        EXPECT_EQ(transOf(grid, 0, 2) > 0.0, gap);
    }
}

TEST(GeoModelGrid, BlockCentredColumnsAtTheirOwnTopsOverlapAcrossLayers) {
    // Two columns of two 10 m layers, the second column 5 m deeper: its top cell faces both cells of
    // the first column, the lower one across a layer, as the cells of a corner-point grid do.
    GeoModel m;
    m.ni = 2;
    m.nj = 1;
    m.nk = 2;
    m.isCornerPoint = false;
    m.dx = m.dy = m.dz = {10.0, 10.0, 10.0, 10.0};
    m.tops = {1000.0, 1005.0, 1010.0, 1015.0};
    m.arrays["PORO"] = {0.2, 0.2, 0.2, 0.2};
    m.arrays["PERMX"] = m.arrays["PERMY"] = m.arrays["PERMZ"] = {1e-13, 1e-13, 1e-13, 1e-13};
    const struct {
        bool newTran;
        std::size_t connections;
        std::int32_t nonNeighbours;
        bool acrossLayers;  // the lower first-column cell connects to the deeper top cell
    } cases[] = {{true, 5, 1, true}, {false, 4, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newTran ? "NEWTRAN" : "OLDTRAN");
        m.connectivity.newTran = c.newTran;
        Grid grid;
        buildGridFromModel(m, grid);
        EXPECT_EQ(grid.connections.size(), c.connections);
        EXPECT_EQ(grid.nonNeighbourCount, c.nonNeighbours);
        EXPECT_EQ(transOf(grid, 2, 1) > 0.0, c.acrossLayers);
        EXPECT_GT(transOf(grid, 0, 1), 0.0);
        EXPECT_GT(transOf(grid, 2, 3), 0.0);
    }
}

TEST(GeoModelGrid, PoreVolumesFromModelArrays) {
    const struct {
        std::string name;
        std::map<std::string, std::vector<double>> arrays;
        std::vector<double> poreVolumes;
        std::int32_t zeroPoreVolume;
    } cases[] = {
        {"no PORO and no PORV", {}, {0, 0, 0}, 3},
        {"MULTPV scales PORO",
         {{"PORO", {0.2, 0.2, 0.2}}, {"MULTPV", {1.0, 0.5, 1.0}}, {"NTG", {1.0, 1.0, 0.5}}},
         {200, 100, 100},
         0},
        {"PORV is used unscaled",
         {{"PORV", {50, 60, 70}}, {"MULTPV", {0.5, 0.5, 0.5}}, {"PORO", {0.2, 0.2, 0.2}}},
         {50, 60, 70},
         0},
    };
    for (const auto& c : cases) {
        GeoModel m = boxModel();
        m.arrays = c.arrays;
        Grid grid;
        std::vector<double> pv;
        const GridImportStats s = buildGridFromModel(m, grid, &pv);
        EXPECT_EQ(pv.size(), 3u) << c.name;
        for (std::size_t i = 0; i < pv.size() && i < 3; ++i)
            EXPECT_NEAR(pv[i], c.poreVolumes[i], 1e-9) << c.name;
        EXPECT_EQ(s.inactiveZeroPoreVolume, c.zeroPoreVolume) << c.name;
    }
}

TEST(GeoModelGrid, ReportLines) {
    GeoModel m = boxModel();
    m.source = "box.grdecl";
    m.arrays["PORO"] = {0.1, std::nan(""), 0.3};
    m.arrays["PERMX"] = {9.869233e-14, 9.869233e-14, 1.0};
    m.arrays["PORV"] = {100.0, 100.0, 100.0};
    m.intArrays["ACTNUM"] = {1, 1, 0};
    m.intArrays["SATNUM"] = {1, 1, 3};
    m.faults = {{"F1", {}, 0.1}, {"F2", {}, 1.0}};
    m.connectivity.sourceTransmissibilities = true;
    m.notes = {"MULTPV read but not used"};
    Grid grid;
    const std::string report = reportOf(m, grid);
    EXPECT_EQ(lineOf(report, "Grid"),
              "Grid          : 3 x 1 x 1 = 3 cells (block centred), unit system METRIC");
    EXPECT_EQ(lineOf(report, "Source trans"),
              "Source trans  : 0 used, 1 computed connections not in the source (set to 0), 0 added");
    EXPECT_EQ(lineOf(report, "Faults"),
              "Faults        : 2 (1 with MULTFLT != 1); MULTREGT records 0; PINCH off; MINPV 0 m3");
    EXPECT_EQ(lineOf(report, "  PORO"), "  PORO     min 0.1          max 0.1          mean 0.1          ");
    EXPECT_EQ(lineOf(report, "  PERMX"), "  PERMX    min 100          max 100          mean 100          mD");
    EXPECT_EQ(lineOf(report, "  SATNUM"), "  SATNUM   2 regions (1..3)");
    EXPECT_EQ(report.substr(report.find("Warnings:")), "Warnings:\n  - MULTPV read but not used\n");
}

}  // namespace
}  // namespace zan::geo
