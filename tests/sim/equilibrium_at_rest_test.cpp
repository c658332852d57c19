// A reservoir initialised by vertical equilibrium and run without wells stays at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::runProgram;

const std::string kSpe1Deck = std::string(ZAN_TEST_FIXTURES) + "/../../examples/spe1/spe1.dat";
constexpr double kPsi = 6894.757293168361;  // Pa

// The pressure column (deck units) of a cell file, one value per active cell.
std::vector<double> cellPressures(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<double> p;
    int column = -1;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        if (column < 0) {
            for (std::size_t c = 0; c < fields.size(); ++c)
                if (fields[c] == "pressure") column = static_cast<int>(c);
            continue;
        }
        p.push_back(std::stod(fields.at(static_cast<std::size_t>(column))));
    }
    return p;
}

class EquilibriumAtRest : public zan::testing::ScratchFolderTest {};

TEST_F(EquilibriumAtRest, Spe1WithoutWellsKeepsItsPressuresForAYear) {
    // The SPE1 reservoir description, fluids and equilibration, with a schedule of no wells: one report
    // right after the start (8.64 s) and one after a year.
    std::ifstream in(kSpe1Deck);
    std::stringstream text;
    text << in.rdbuf();
    const std::string deck = text.str();
    const std::size_t run = deck.find("\n*RUN");
    ASSERT_NE(run, std::string::npos);
    const std::string path =
        file("rest.dat", deck.substr(0, run + 1) + "*RUN\n*DATE 2015 1 1\n*TIME 0.0001\n*TIME 365\n*STOP\n");

    const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "rest").string(), "--cells", "csv",
                                               "--threads", "1", "--verbose", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::vector<double> start = cellPressures((folder_ / "rest_cells_0001.csv").string());
    const std::vector<double> end = cellPressures((folder_ / "rest_cells_0002.csv").string());
    ASSERT_EQ(start.size(), 300u);
    ASSERT_EQ(end.size(), start.size());
    double largest = 0.0;
    for (std::size_t c = 0; c < start.size(); ++c) largest = std::max(largest, std::abs(end[c] - start[c]) * kPsi);
    EXPECT_LT(largest, 1.0) << "largest pressure change over the year, Pa";
}

}  // namespace
