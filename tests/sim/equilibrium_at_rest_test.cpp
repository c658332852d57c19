// A reservoir initialised by vertical equilibrium and run without wells stays at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/paths.hpp"
#include "support/rest_deck.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::cellColumn;
using zan::testing::restDeck;
using zan::testing::runProgram;

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();
constexpr double kPsi = 6894.757293168361;  // Pa

class EquilibriumAtRest : public zan::testing::ScratchFolderTest {};

TEST_F(EquilibriumAtRest, Spe1WithoutWellsKeepsItsPressuresForAYear) {
    // The SPE1 reservoir description, fluids and equilibration, with a schedule of no wells: one report
    // right after the start (8.64 s) and one after a year.
    std::ifstream in(kSpe1Deck);
    std::stringstream text;
    text << in.rdbuf();
    const std::string path = file("rest.dat", restDeck(text.str()));

    const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "rest").string(), "--cells", "csv",
                                               "--threads", "1", "--verbose", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::vector<double> start = cellColumn((folder_ / "rest_cells_0001.csv").string(), "pressure");
    const std::vector<double> end = cellColumn((folder_ / "rest_cells_0002.csv").string(), "pressure");
    ASSERT_EQ(start.size(), 300u);
    ASSERT_EQ(end.size(), start.size());
    double largest = 0.0;
    for (std::size_t c = 0; c < start.size(); ++c)
        largest = std::max(largest, std::abs(end[c] - start[c]) * kPsi);
    EXPECT_LT(largest, 1.0) << "largest pressure change over the year, Pa";
}

}  // namespace
