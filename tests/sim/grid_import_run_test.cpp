// Cases whose grid comes from the geological grid build: the SPE1 example with its reservoir
// description imported from the public SPE1 deck (read from the shared data at run time), a
// corner-point SPE1 with a pinched-out layer, and the refusals of *GRID *IMPORT as zansim reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/build_grid.hpp"
#include "grid/cell_static.hpp"
#include "load/case_loader.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace grid_import_run_test {

namespace fs = std::filesystem;
using zan::testing::runProgram;

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();
const std::string kSpe1Shared = zan::testing::sharedDeckPath("spe1/SPE1CASE1.DATA");

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The example deck with its reservoir description, from *GRID to the *PERMK line, replaced.
std::string spe1With(const std::string& grid) {
    const std::string deck = readText(kSpe1Deck);
    const std::size_t from = deck.find("*GRID *CART");
    const std::size_t permk = deck.find("*PERMK");
    const std::size_t to = deck.find('\n', permk) + 1;
    return deck.substr(0, from) + grid + deck.substr(to);
}

struct BuiltCase {
    zan::Grid grid;
    std::vector<zan::CellStatic> cells;
    std::map<std::pair<int, int>, double> trans;  // by global cell pair
};

BuiltCase build(const std::string& path) {
    BuiltCase b;
    const zan::CaseSpec c = zan::deckread::readDeck(path);
    zan::buildGrid(c, b.grid);
    b.cells = zan::buildCellStatic(c, b.grid);
    for (const zan::CellConnection& k : b.grid.connections)
        b.trans[{b.grid.activeCells[k.cell1], b.grid.activeCells[k.cell2]}] += k.trans;
    return b;
}

class GridImportRun : public zan::testing::ScratchFolderTest {};

TEST_F(GridImportRun, Spe1ImportBuildsTheExampleGridAndRuns) {
    if (!fs::exists(kSpe1Shared)) GTEST_SKIP() << kSpe1Shared << " not present";
    const std::string deck = file("spe1_import.dat", spe1With("*GRID *IMPORT '" + kSpe1Shared + "'\n"));
    const BuiltCase native = build(kSpe1Deck), imported = build(deck);
    ASSERT_EQ(imported.cells.size(), native.cells.size());
    for (std::size_t c = 0; c < native.cells.size(); ++c)
        EXPECT_NEAR(imported.cells[c].poreVolume, native.cells[c].poreVolume,
                    1e-12 * native.cells[c].poreVolume)
            << "cell " << c;
    ASSERT_EQ(imported.trans.size(), native.trans.size());
    for (const auto& [pair, t] : native.trans) {
        const auto it = imported.trans.find(pair);
        ASSERT_NE(it, imported.trans.end()) << pair.first << "-" << pair.second;
        EXPECT_NEAR(it->second, t, 1e-12 * t) << pair.first << "-" << pair.second;
    }

    const auto r = runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "run").string()}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("*GRID *IMPORT: 10 x 10 x 3 cells, 0 faults, computed transmissibilities"),
              std::string::npos);
    EXPECT_NE(r.out.find("\ndone: "), std::string::npos) << r.out;
}

// A corner-point SPE1 of four layers whose second layer (0.5 ft) is pinched out by *PINCHOUTARRAY.
std::string cornerSpe1() {
    std::ostringstream g;
    g << "*GRID *CORNER 10 10 4\n*COORD\n";
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            g << 1000 * i << ' ' << 1000 * j << " 8325 " << 1000 * i << ' ' << 1000 * j << " 8425.5\n";
    const double tops[] = {8325, 8345, 8345.5, 8375.5}, thick[] = {20, 0.5, 30, 50};
    g << "*ZCORN\n";
    for (int k = 0; k < 4; ++k)
        for (int side = 0; side < 2; ++side) g << 400 << '*' << tops[k] + side * thick[k] << '\n';
    g << "*PINCHOUTARRAY *KVAR 1 0 1 1\n*POR *CON 0.3\n*PERMI *KVAR 500 50 50 200\n*PERMJ *EQUALSI\n"
         "*PERMK *KVAR 500 50 50 200\n";
    return g.str();
}

TEST_F(GridImportRun, CornerDeckWithPinchOutArrayRuns) {
    const std::string deck = file("spe1_corner.dat", spe1With(cornerSpe1()));
    const auto r =
        runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "run").string(), "--tend", "31"}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("grid 10x10x4, 300 active cells, 740 connections (100 non-neighbour)"),
              std::string::npos)
        << r.out << r.err;
}

TEST_F(GridImportRun, RefusalsEndTheRunWithExitCode2) {
    const std::string grdecl =
        file("m.grdecl", "DIMENS\n2 1 1 /\nDX\n2*10 /\nDY\n2*10 /\nDZ\n2*10 /\nTOPS\n2*1000 /\n");
    const struct {
        std::string grid;
        std::string message;
    } cases[] = {
        {"*GRID *IMPORT '" + grdecl + "' *TRANS *SOURCE\n",
         ": *GRID *IMPORT ... *TRANS *SOURCE: the file has no transmissibilities (needs EGRID + INIT)"},
        {"*GRID *CART 2 1 1\n*GRID *IMPORT '" + grdecl + "'\n",
         ": *GRID *IMPORT: the grid is already defined"},
    };
    for (const auto& c : cases) {
        const std::string deck = file("refused.dat", spe1With(c.grid));
        const std::string text = readText(deck);
        const int line =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find("*GRID *IMPORT"), '\n'));
        const auto r = runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "run").string()}, {});
        EXPECT_EQ(r.exitCode, 2) << c.grid;
        EXPECT_NE(r.err.find("ERROR: " + deck + ":" + std::to_string(line) + c.message), std::string::npos)
            << r.err;
    }
}

}  // namespace grid_import_run_test
