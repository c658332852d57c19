// The simulator program on the SPE1 example deck: it reads the case, builds the grid and prints its
// banner line.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "sim/run_program.hpp"
#include "support/paths.hpp"

namespace zansim_spe1_test {

namespace fs = std::filesystem;
using zan::testing::runProgram;

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();

TEST(ZansimSpe1, PrintsTheBannerOfTheSpe1Grid) {
    // Results go to a scratch folder rather than beside the example, and the schedule is cut to its
    // first day so that the check stays short once the case can be run.
    const fs::path folder = fs::temp_directory_path() / ("zan_spe1_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto r =
        runProgram(ZANSIM_PROGRAM, {kSpe1Deck, "--out", (folder / "spe1").string(), "--tend", "1"});
    fs::remove_all(folder);

    const std::string banner =
        "Zan Suite | SPE1 - CASE 1 | grid 10x10x3, 300 active cells, 740 connections (0 non-neighbour)\n";
    // The banner is one whole line of standard output: at its start or right after a line end.
    const std::string out = "\n" + r.out;
    EXPECT_NE(out.find("\n" + banner), std::string::npos) << "standard output:\n"
                                                          << r.out << "standard error:\n"
                                                          << r.err;
}

}  // namespace zansim_spe1_test
