// Batch geochemistry in one closed cell without wells: a batch reaction reaches its equilibrium, the
// seawater of the PHREEQC manual's example 1 keeps the speciation the standalone solver gives it, a
// mineral without reference amount is followed for its saturation index only, and a system too large
// for the equations per cell is refused with the counts that make it up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "sim/gc_run_fixture.hpp"
#include "support/cell_file.hpp"
#include "support/paths.hpp"

namespace {

using zan::testing::cellColumn;
using zan::testing::massBalanceErrors;

// One cubic metre of rock at 30 % porosity, water-filled, 25 C, with neither fluid nor rock
// compressibility (as in the calcite column example): the pressure of the closed cell is then
// undetermined, which once failed every first step ("time step below DTMIN at t = 0.000000 d").
std::string oneCellDeck(const std::string& geochem, const std::string& initial) {
    return R"(*TITLE1 'Batch cell'
*INUNIT *SI
*GRID *CART 1 1 1
*DI *CON 1
*DJ *CON 1
*DK *CON 1
*DTOP 1000
*POR *CON 0.3
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 100
*MODEL *OILWATER
*TRES 25
*PVT
    5000    0    1.0100   10    1.00   0.01
   20000    0    1.0080   10    1.00   0.01
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 10000
*BWI 1.0
*CW 0.0
*VWI 1.0
*CVW 0.0
*GEOCHEM
*GCDATABASE ')" +
           zan::testing::sourcePath("data/phreeqc.dat") + "'\n*GCSOLVENT *WATER\n*GCPCHEM 101.325\n" +
           geochem + R"(
*ROCKFLUID
*RPT 1
*SWT
    0.00  0.0     1.0     0
    1.00  1.0     0.0     0
*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 1.0
)" + initial +
           R"(
*NUMERICAL
*DTMAX 0.5
*RUN
*DATE 2024 1 1
*TIME 1
*TIME 10
*STOP
)";
}

// Acidic water over 5 mol of calcite per m3 of pore volume: calcite dissolves to equilibrium.
const std::string kBatchChemistry = R"(*GCELEMENTS Na Cl Ca C
*GCEQPHASES Calcite
*GCSOLUTION acid 25 2.5 Na 0.01 Cl 0.013 Ca 1E-6 C 1E-6)";
const std::string kBatchInitial = "*GCINITSOL acid\n*GCMINERAL Calcite 5";

class BatchCell : public zan::testing::GeochemRunTest {};

TEST_F(BatchCell, ReactionWithoutWellsReachesEquilibrium) {
    const auto r = run(oneCellDeck(kBatchChemistry, kBatchInitial), "batch");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto& [name, error] : massBalanceErrors(r.out)) EXPECT_LT(std::fabs(error), 1e-9) << name;
    for (int report : {1, 2}) {
        SCOPED_TRACE(report);
        EXPECT_NEAR(cellColumn(cells(report, "batch"), "gc_si_Calcite").at(0), 0.0, 1e-8);
        // Calcium and carbon are what the dissolved calcite released: 5 mol less what is left.
        const double left = cellColumn(cells(report, "batch"), "gc_min_Calcite").at(0);
        EXPECT_GT(left, 0.0);
        EXPECT_LT(left, 5.0);
        EXPECT_NEAR(cellColumn(cells(report, "batch"), "gc_tot_Ca").at(0), 1000.0 * 1e-6 + 5.0, 1e-9);
        // The pressure stays where it was given.
        EXPECT_NEAR(cellColumn(cells(report, "batch"), "pressure").at(0), 10000.0, 1e-6);
    }
}

// ---- seawater of the PHREEQC manual's example 1 ----------------------------------------------------

// The shared folder of published facts: ZAN_SHARED_DATA, else beside the source tree.
std::filesystem::path sharedReference(const std::string& name) {
    const char* shared = std::getenv("ZAN_SHARED_DATA");
    const std::filesystem::path folder =
        shared != nullptr ? std::filesystem::path(shared)
                          : std::filesystem::path(ZAN_SOURCE_DIR) / ".." / "shared" / "data";
    return folder / "reference" / name;
}

double jsonNumber(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    return std::stod(text.substr(text.find(':', at) + 1));
}

struct Seawater {
    std::string json;
    std::vector<std::pair<std::string, double>> molalities;  // element, mol/kgw
};

// The example's input from parts per million of solution to molalities (kilograms of water in a
// kilogram of solution), with the total carbon of its output. Si is not in the suite's database.
Seawater readSeawater(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    Seawater s{buffer.str(), {}};
    const std::string input = s.json.substr(0, s.json.find("\"output\""));
    const std::string output = s.json.substr(s.json.find("\"output\""));
    struct Element {
        const char* key;
        const char* name;
        double gfw;
    };
    const std::vector<Element> elements = {{"Ca", "Ca", 40.08}, {"Mg", "Mg", 24.312}, {"Na", "Na", 22.9898},
                                           {"K", "K", 39.102},  {"Cl", "Cl", 35.453}, {"S(6)", "S", 96.0616}};
    double dissolvedPpm = jsonNumber(input, "Alkalinity_as_HCO3") + jsonNumber(input, "Si");
    for (const Element& e : elements) dissolvedPpm += jsonNumber(input, e.key);
    const double kgWater = 1.0 - dissolvedPpm * 1e-6;
    for (const Element& e : elements)
        s.molalities.emplace_back(e.name, jsonNumber(input, e.key) * 1e-3 / e.gfw / kgWater);
    s.molalities.emplace_back("C", jsonNumber(output, "total_carbon_mol_per_kg"));
    return s;
}

// Minerals followed for their saturation index only (no reference amount).
const std::vector<std::string> kIndexMinerals = {"Calcite", "Dolomite", "Gypsum"};

TEST_F(BatchCell, SeawaterKeepsTheSpeciationOfTheStandaloneSolver) {
    const std::filesystem::path facts = sharedReference("phreeqc_example1_seawater.json");
    if (!std::filesystem::exists(facts)) GTEST_SKIP() << "no " << facts;
    const Seawater sea = readSeawater(facts);

    // The standalone solver on the same input.
    zan::chem::GeochemSpec g;
    g.enabled = true;
    g.databasePath = zan::testing::sourcePath("data/phreeqc.dat");
    for (const auto& [element, m] : sea.molalities) g.elements.push_back(element);
    g.solventWater = true;
    for (const std::string& mineral : kIndexMinerals)
        g.kineticMinerals.push_back({mineral, 1.0, 0.0, 1.0, {{-5.81, 23.5, 0.0}}});
    g.solutions = {{"sw", 298.15, jsonNumber(sea.json, "pH"), 1.0, sea.molalities}};
    const auto rt = zan::chem::buildGeochemRuntime(g);
    const zan::chem::EquilibriumResult& standalone = rt->solution("sw").result;
    ASSERT_TRUE(standalone.ok);

    // The same water in the cell.
    std::string chemistry = "*GCELEMENTS";
    for (const std::string& element : g.elements) chemistry += " " + element;
    for (const std::string& mineral : kIndexMinerals)
        chemistry += "\n*GCKINETIC " + mineral + " 1 0 1\n*GCKINRATE " + mineral + " NEUTRAL -5.81 23.5";
    char value[64];
    chemistry += "\n*GCSOLUTION sw 25 8.22";
    for (const auto& [element, m] : sea.molalities) {
        std::snprintf(value, sizeof value, " %s %.17g", element.c_str(), m);
        chemistry += value;
    }
    const auto r = run(oneCellDeck(chemistry, "*GCINITSOL sw"), "sea");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const auto& [name, error] : massBalanceErrors(r.out)) EXPECT_LT(std::fabs(error), 1e-9) << name;

    const auto relative = [](double a, double b) {
        return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
    };
    for (int report : {1, 2}) {
        SCOPED_TRACE(report);
        const std::string path = cells(report, "sea");
        EXPECT_NEAR(cellColumn(path, "gc_pH").at(0), standalone.pH, 1e-8);
        EXPECT_LT(relative(cellColumn(path, "gc_I").at(0), standalone.ionicStrength), 1e-8);
        for (std::size_t i = 0; i < rt->system.species.size(); ++i) {
            const std::string& name = rt->system.species[i].name;
            EXPECT_LT(relative(cellColumn(path, "gc_m_" + name).at(0), standalone.molality[i]), 1e-8) << name;
        }
        for (std::size_t p = 0; p < rt->system.phases.size(); ++p) {
            const std::string& name = rt->system.phases[p].name;
            EXPECT_NEAR(cellColumn(path, "gc_si_" + name).at(0), standalone.saturationIndex[p], 1e-8) << name;
            // Without reference amount nothing reacts.
            EXPECT_EQ(cellColumn(path, "gc_kin_" + name).at(0), 0.0) << name;
            EXPECT_EQ(cellColumn(path, "gc_rate_" + name).at(0), 0.0) << name;
        }
    }
    // And it is the example's seawater: its main free ions within 2 %, calcite's index within 0.1.
    const std::string output = sea.json.substr(sea.json.find("species_molality"));
    for (const char* name : {"Na+", "Cl-", "K+", "Mg+2"})
        EXPECT_NEAR(cellColumn(cells(2, "sea"), std::string("gc_m_") + name).at(0), jsonNumber(output, name),
                    0.02 * jsonNumber(output, name))
            << name;
    EXPECT_NEAR(cellColumn(cells(2, "sea"), "gc_si_Calcite").at(0),
                jsonNumber(sea.json.substr(sea.json.find("saturation_index")), "Calcite"), 0.1);
}

// Faults of a one-cell deck, each with the deck that showed it: the message and the exit code.
TEST_F(BatchCell, OversizedChemistryIsRefusedWithItsCounts) {
    // Six minerals wanted for their saturation indices in seawater's eight components once gave
    // "unsupported number of equations per cell (16)".
    std::string chemistry = "*GCELEMENTS Ca Mg Na K Cl S C";
    for (const char* mineral : {"Calcite", "Aragonite", "Dolomite", "Gypsum", "Anhydrite", "Halite"})
        chemistry +=
            std::string("\n*GCKINETIC ") + mineral + " 1 0 1\n*GCKINRATE " + mineral + " NEUTRAL -5.81 23.5";
    chemistry += "\n*GCSOLUTION sw 25 8.22 Ca 0.0107 Mg 0.0551 Na 0.486 K 0.0106 Cl 0.566 S 0.0293 C 0.00218";
    const auto r = run(oneCellDeck(chemistry, "*GCINITSOL sw"), "six");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_EQ(r.err,
              "ERROR: unsupported number of equations per cell (16): at most 14, and *GEOCHEM adds 8 "
              "components (with H) and 6 kinetic minerals to the 2 of the flow; use fewer *GCELEMENTS or "
              "*GCKINETIC minerals\n");
    EXPECT_FALSE(std::filesystem::exists(prefix("six") + ".sres.h5"));
}

}  // namespace
