// Cell files: the cell table's header groups and rows, the legacy VTK layout (header lines, counts,
// points, cells, cell data), the geomechanics table, file names and the formats that write them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "output/cell_files.hpp"
#include "output/output_fixtures.hpp"
#include "support/error_of.hpp"
#include "support/units.hpp"

using zan::testing::kBbl;
using zan::testing::kFt;
using zan::testing::kFt3;

namespace zan {
namespace {

using testing::blackOilState;
using testing::lines;
using testing::readText;
using testing::ScratchDir;
using testing::split;

// 3 x 2 x 2 cells of 10 m x 20 m x 5 m from 1000 m depth, global cell 5 inactive: 11 active cells.
Grid smallGrid() {
    CaseSpec c = testcase::cartesian(3, 2, 2, 10.0, 20.0, 5.0, 1000.0);
    c.grid.active[5] = 0;
    Grid g;
    buildGrid(c, g);
    return g;
}

double number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') throw std::runtime_error("not a number: " + text);
    return v;
}

using zan::testing::errorOf;

TEST(CellFileCsv, BlackOilTableHeaderAndRows) {
    ScratchDir dir;
    const Grid grid = smallGrid();
    ASSERT_EQ(grid.activeCount(), 11);
    CellReportState s = blackOilState(11);
    s.phaseState.assign(11, 0);
    s.phaseState[5] = 6;
    const UnitSystem field = unitSystemOfKind(UnitSystem::Field);
    const std::string path = dir.file("c_cells_0001.csv");
    writeCellsCsv(path, 12.5, grid, s, field);

    const auto rows = lines(readText(path));
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "# t_days=12.5");
    EXPECT_EQ(rows[1], "cell,i,j,k,x,y,depth,pressure,sw,so,sg,rs,state");
    // Active cell 5 is global cell 6: i 1, j 1, k 2, centre (5, 10, 1007.5) m.
    const auto f = split(rows[2 + 5], ',');
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[0], "5");
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[2], "1");
    EXPECT_EQ(f[3], "2");
    EXPECT_NEAR(number(f[4]), 5.0 / kFt, 1e-8);
    EXPECT_NEAR(number(f[5]), 10.0 / kFt, 1e-8);
    EXPECT_NEAR(number(f[6]), 1007.5 / kFt, 1e-6);
    EXPECT_EQ(f[7], "2973.273623");  // 2.05e7 Pa in psia, ten significant digits
    EXPECT_EQ(f[8], "0.25");
    EXPECT_NEAR(number(f[11]), 55.0 * kBbl / kFt3, 1e-6);
    EXPECT_EQ(f[12], "6");
    EXPECT_EQ(split(rows[2], ',')[12], "0");
    // Last row: active cell 10 is global cell 11 (i 3, j 2, k 2).
    const auto last = split(rows[12], ',');
    EXPECT_EQ((std::vector<std::string>{last[0], last[1], last[2], last[3]}),
              (std::vector<std::string>{"10", "3", "2", "2"}));
}

TEST(CellFileCsv, OptionalColumnGroupsInTheirOrder) {
    ScratchDir dir;
    const Grid grid = smallGrid();
    CellReportState s = blackOilState(11);
    s.components = {{"H2O", 0.018}, {"CO2", 0.044}};
    s.usesPhaseStates = true;
    s.energyEquation = true;
    s.variablesPerCell = 8;
    s.x.assign(88, 0.0);
    s.polymerVariable = 2;
    s.surfactantVariable = 3;
    s.alkalineVariable = 4;
    s.x[8 * 1 + 2] = 2.8530101742118243;
    s.cells[1].capillaryNumber = -1.0;
    s.cells[1].temperature = 373.15;
    s.waterPhaseMassFractions.assign(22, 0.0);
    s.waterPhaseMassFractions[2 * 1 + 1] = 0.03;
    s.hasGeochem = true;
    s.geochem.componentNames = {"H2O", "Ca"};
    s.geochem.speciesNames = {"Ca+2"};
    s.geochem.phaseNames = {"Calcite"};
    s.geochem.kineticMinerals = {"Calcite"};
    s.geochem.firstKineticVariable = 5;
    s.geochem.exchangeNames = {"CaX2"};
    s.geochem.wettabilityAlteration = true;
    s.geochem.wettabilityWeight.assign(11, 0.25);
    s.geochem.cells.resize(11);
    s.geochem.cells[1].pH = 7.123456789012;
    s.geochem.cells[1].totals = {55.5};
    const std::string path = dir.file("all.csv");
    writeCellsCsv(path, 1.0, grid, s, unitSystemOfKind(UnitSystem::Field));

    const auto rows = lines(readText(path));
    EXPECT_EQ(rows[1],
              "cell,i,j,k,x,y,depth,pressure,sw,so,sg,rs,state,polymer,adsorbed,"
              "surfactant,surf_adsorbed,log10_nc,ift,miscibility,"
              "alkaline,alk_adsorbed,alk_ift_mult,alk_surfads_mult,alk_polyads_mult,"
              "x_co2_aq,y_h2o_g,rvw,rho_w,rho_g,mu_w,mu_g,temperature,"
              "gc_pH,gc_I,gc_w,gc_tot_H2O,gc_tot_Ca,gc_m_Ca+2,gc_min_Calcite,gc_si_Calcite,gc_beta_CaX2,"
              "gc_kin_Calcite,gc_rate_Calcite,gc_omega");
    const auto header = split(rows[1], ',');
    std::map<std::string, std::string> cell1;
    const auto f = split(rows[3], ',');
    ASSERT_EQ(f.size(), header.size());
    for (std::size_t i = 0; i < header.size(); ++i) cell1[header[i]] = f[i];
    EXPECT_EQ(cell1["polymer"], "1");  // lb/bbl on a FIELD deck
    EXPECT_EQ(cell1["log10_nc"], "-20");
    EXPECT_EQ(cell1["alk_ift_mult"], "1");
    EXPECT_EQ(cell1["x_co2_aq"], "0.03");
    EXPECT_EQ(cell1["mu_w"], "0.5");  // mPa s
    EXPECT_EQ(cell1["temperature"], "212");
    EXPECT_EQ(cell1["gc_pH"], "7.12345678901");  // twelve significant digits
    EXPECT_EQ(cell1["gc_tot_H2O"], "55.5");
    EXPECT_EQ(cell1["gc_tot_Ca"], "0");  // beyond the result's vector
    EXPECT_EQ(cell1["gc_omega"], "0.25");
}

TEST(CellFileCsv, CompositionColumnsFromTheUnknowns) {
    ScratchDir dir;
    const Grid grid = smallGrid();
    CellReportState s = blackOilState(11);
    s.components = {{"C1", 0.016}, {"WATER", 0.018}, {"C10", 0.142}};
    s.waterComponent = 1;
    s.x.assign(33, 0.0);
    s.x[1] = 0.3;  // cell 0: WATER 0.3, C10 0.2, C1 the rest (0.5)
    s.x[2] = 0.2;
    s.cells[0].gasPresent = false;
    writeCellsCsv(dir.file("z.csv"), 1.0, grid, s, unitSystemOfKind(UnitSystem::SI));
    const auto rows = lines(readText(dir.file("z.csv")));
    EXPECT_EQ(rows[1], "cell,i,j,k,x,y,depth,pressure,sw,so,sg,rs,state,z_C1,z_C10,rho_o,rho_g,mu_o,mu_g");
    const auto f = split(rows[2], ',');
    const double n1 = 0.5 / 0.016, n10 = 0.2 / 0.142;
    EXPECT_NEAR(number(f[13]), n1 / (n1 + n10), 1e-9);
    EXPECT_NEAR(number(f[14]), n10 / (n1 + n10), 1e-9);
    EXPECT_EQ((std::vector<std::string>{f[15], f[16], f[17], f[18]}),
              (std::vector<std::string>{"800", "0", "2", "0"}));

    s.components[2].molarMass = 0.0;  // a component without molar mass drops the whole group
    writeCellsCsv(dir.file("z.csv"), 1.0, grid, s, unitSystemOfKind(UnitSystem::SI));
    EXPECT_EQ(lines(readText(dir.file("z.csv")))[1], "cell,i,j,k,x,y,depth,pressure,sw,so,sg,rs,state");
}

// The composition columns leave out the layout's water component whatever its name, and keep a
// hydrocarbon component that happens to be named WATER.
TEST(CellFileCsv, CompositionLeavesOutTheWaterComponentNotAName) {
    struct Case {
        const char* what;
        std::vector<ReportComponent> components;
        std::int32_t water;
        const char* columns;
        std::vector<double> fractions;  // cell 0
    };
    // Cell 0's mass fractions from the unknowns: 0.5 (the rest), 0.3, 0.2 in component order.
    const double a = 0.5 / 0.016, b = 0.3 / 0.030, c = 0.2 / 0.142;
    const std::vector<Case> cases = {
        {"a hydrocarbon named WATER, no water",
         {{"C1", 0.016}, {"WATER", 0.030}, {"C10", 0.142}},
         -1,
         "z_C1,z_WATER,z_C10",
         {a / (a + b + c), b / (a + b + c), c / (a + b + c)}},
        {"the water named H2O",
         {{"C1", 0.016}, {"H2O", 0.030}, {"C10", 0.142}},
         1,
         "z_C1,z_C10",
         {a / (a + c), c / (a + c)}},
    };
    ScratchDir dir;
    const Grid grid = smallGrid();
    for (const Case& k : cases) {
        CellReportState s = blackOilState(11);
        s.components = k.components;
        s.waterComponent = k.water;
        s.x.assign(33, 0.0);
        s.x[1] = 0.3;
        s.x[2] = 0.2;
        writeCellsCsv(dir.file("z.csv"), 1.0, grid, s, unitSystemOfKind(UnitSystem::SI));
        const auto rows = lines(readText(dir.file("z.csv")));
        EXPECT_EQ(rows[1], std::string("cell,i,j,k,x,y,depth,pressure,sw,so,sg,rs,state,") + k.columns +
                               ",rho_o,rho_g,mu_o,mu_g")
            << k.what;
        const auto f = split(rows[2], ',');
        for (std::size_t i = 0; i < k.fractions.size() && 13 + i < f.size(); ++i)
            EXPECT_NEAR(number(f[13 + i]), k.fractions[i], 1e-9) << k.what << " column " << i;
    }
}

TEST(CellFileVtk, LegacyLayoutOfHexahedra) {
    ScratchDir dir;
    const Grid grid = smallGrid();
    CellReportState s = blackOilState(11);
    s.variablesPerCell = 4;
    s.x.assign(44, 0.0);
    s.surfactantVariable = 3;
    s.cells[2].miscibility = 0.125;
    const std::string path = dir.file("c.vtk");
    writeCellsVtk(path, 1.0 / 3.0, grid, s, unitSystemOfKind(UnitSystem::Field));
    const auto l = lines(readText(path));

    std::size_t at = 0;
    EXPECT_EQ(l[at++], "# vtk DataFile Version 3.0");
    EXPECT_EQ(l[at++], "Zan Suite t=0.333333 days");
    EXPECT_EQ(l[at++], "ASCII");
    EXPECT_EQ(l[at++], "DATASET UNSTRUCTURED_GRID");
    EXPECT_EQ(l[at++], "POINTS 88 double");
    // Cell 0 spans x 0..10 m, y 0..20 m, depth 1000..1005 m: the deeper face first, z pointing up.
    const std::vector<std::string> firstCell = {"0 0 -3297.24409",
                                                "32.8083990 0 -3297.24409",
                                                "32.808399 65.616798 -3297.24409",
                                                "0 65.616798 -3297.24409",
                                                "0 0 -3280.8399",
                                                "32.808399 0 -3280.8399",
                                                "32.808399 65.616798 -3280.8399",
                                                "0 65.616798 -3280.8399"};
    for (std::size_t p = 0; p < 8; ++p) {
        const auto want = split(firstCell[p], ' ');
        const auto got = split(l[at + p], ' ');
        ASSERT_EQ(got.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(number(got[k]), number(want[k]), 1e-4) << p;
    }
    at += 88;
    EXPECT_EQ(l[at++], "CELLS 11 99");
    EXPECT_EQ(l[at], "8 0 1 2 3 4 5 6 7");
    EXPECT_EQ(l[at + 10], "8 80 81 82 83 84 85 86 87");
    at += 11;
    EXPECT_EQ(l[at++], "CELL_TYPES 11");
    for (int c = 0; c < 11; ++c) EXPECT_EQ(l[at++], "12");
    EXPECT_EQ(l[at++], "CELL_DATA 11");
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::string>> data;
    while (at < l.size()) {
        const auto head = split(l[at++], ' ');
        ASSERT_EQ(head.size(), 4u) << l[at - 1];
        EXPECT_EQ(head[0], "SCALARS");
        EXPECT_EQ(head[2] + " " + head[3], "double 1");
        EXPECT_EQ(l[at++], "LOOKUP_TABLE default");
        names.push_back(head[1]);
        for (int c = 0; c < 11; ++c) data[head[1]].push_back(l[at++]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PRESSURE", "SW", "SO", "SG", "RS", "DEPTH", "SURFACTANT",
                                               "LOG10_NC", "MISCIBILITY"}));
    EXPECT_EQ(data["PRESSURE"][0], "2900.7548");                // eight significant digits
    EXPECT_NEAR(number(data["DEPTH"][0]), 1002.5 / kFt, 1e-4);  // positive downwards
    EXPECT_EQ(data["LOG10_NC"][0], "-20");
    EXPECT_EQ(data["MISCIBILITY"][2], "0.125");
}

TEST(CellFileVtk, NoActiveCellsStillWritesEveryHeader) {
    ScratchDir dir;
    Grid grid;
    grid.nx = grid.ny = grid.nz = 1;
    grid.corners.resize(1);
    grid.globalToActive = {-1};
    const CellReportState s = blackOilState(0);
    writeCellsVtk(dir.file("e.vtk"), 0.0, grid, s, UnitSystem{});
    const auto l = lines(readText(dir.file("e.vtk")));
    const std::vector<std::string> expected = {"# vtk DataFile Version 3.0",
                                               "Zan Suite t=0 days",
                                               "ASCII",
                                               "DATASET UNSTRUCTURED_GRID",
                                               "POINTS 0 double",
                                               "CELLS 0 0",
                                               "CELL_TYPES 0",
                                               "CELL_DATA 0",
                                               "SCALARS PRESSURE double 1",
                                               "LOOKUP_TABLE default",
                                               "SCALARS SW double 1",
                                               "LOOKUP_TABLE default",
                                               "SCALARS SO double 1",
                                               "LOOKUP_TABLE default",
                                               "SCALARS SG double 1",
                                               "LOOKUP_TABLE default",
                                               "SCALARS RS double 1",
                                               "LOOKUP_TABLE default",
                                               "SCALARS DEPTH double 1",
                                               "LOOKUP_TABLE default"};
    EXPECT_EQ(l, expected);
}

TEST(CellFileGeomech, TableOfFieldValues) {
    ScratchDir dir;
    const Grid grid = smallGrid();
    std::vector<ReportArray> fields = {{"GMDISPX", "ft", std::vector<double>(11, 0.0)},
                                       {"GMEPSV", "-", std::vector<double>(11, 1e-3)}};
    fields[0].values[10] = 1.0 / 3.0;
    const std::string path = geomechFilePath(dir.file("g"), 3);
    writeGeomechCsv(path, 2.0, grid, fields);
    const auto l = lines(readText(path));
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], "# t_days=2");
    EXPECT_EQ(l[1], "cell,i,j,k,GMDISPX,GMEPSV");
    EXPECT_EQ(l[12], "10,3,2,2,0.33333333,0.001");

    fields[1].values.pop_back();
    EXPECT_EQ(errorOf([&] { writeGeomechCsv(path, 2.0, grid, fields); }),
              "geomechanics field GMEPSV holds 10 values for 11 active cells");
}

TEST(CellFileNames, FormatsDecideWhichFilesAreWritten) {
    const Grid grid = smallGrid();
    const CellReportState s = blackOilState(11);
    const std::vector<ReportArray> gm = {{"GMEPSV", "-", std::vector<double>(11, 0.0)}};
    struct Case {
        std::string format;
        bool geomech;
        std::size_t report;
        std::set<std::string> files;
    };
    const std::vector<Case> cases = {
        {"csv", false, 7, {"run_cells_0007.csv"}},
        {"vtk", false, 7, {"run_cells_0007.vtk"}},
        {"both", true, 1, {"run_cells_0001.csv", "run_cells_0001.vtk", "run_geomech_0001.csv"}},
        {"CSV", false, 1, {}},
        {"", true, 1, {}},
        {"xyz", true, 2, {"run_geomech_0002.csv"}},
        {"csv", false, 12345, {"run_cells_12345.csv"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeCellFiles(dir.file("run"), c.format, c.report, 1.0, grid, s, UnitSystem{}, c.geomech, gm);
        const auto entries = dir.entries();
        EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), c.files) << "[" << c.format << "]";
    }
    EXPECT_EQ(cellFileStem("out/case", 42), "out/case_cells_0042");
}

TEST(CellFileNames, UnwritableFolderAndReplacedFiles) {
    ScratchDir dir;
    const Grid grid = smallGrid();
    const CellReportState s = blackOilState(11);
    const std::string missing = dir.file("none/run_cells_0001.csv");
    EXPECT_EQ(errorOf([&] { writeCellsCsv(missing, 1.0, grid, s, UnitSystem{}); }),
              "cannot write " + missing);
    EXPECT_EQ(errorOf([&] { writeCellsVtk(dir.file("none/a.vtk"), 1.0, grid, s, UnitSystem{}); }),
              "cannot write " + dir.file("none/a.vtk"));

    const std::string path = dir.file("run_cells_0001.csv");
    testing::writeBytes(path, {'o', 'l', 'd'});
    writeCellsCsv(path, 3.0, grid, s, UnitSystem{});
    EXPECT_EQ(lines(readText(path))[0], "# t_days=3");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"run_cells_0001.csv"});  // no temporary left

    const CellReportState wrong = blackOilState(10);
    EXPECT_EQ(errorOf([&] { writeCellsCsv(path, 1.0, grid, wrong, UnitSystem{}); }),
              "cell output: the grid has 11 active cells, the state 10");
}

}  // namespace
}  // namespace zan
