#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/reader.hpp"
#include "deck/run_controls_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::UnitSystem;
using zan::testing::deckErrorOf;

// Three 100 x 50 x 10 m blocks along I, tops at 1000 m, metric units; the deck names trajectory
// files in the test's scratch folder.
class RunTrajectories : public zan::testing::ScratchFolderTest {
  protected:
    std::unique_ptr<zan::deckread::Reader> reader(const std::string& text) const {
        auto r = zan::testing::runReaderFor(text, {UnitSystem::Metric, 3, 1, 1, false});
        zan::GridSpec& g = r->caseSpec.grid;
        g.kind = zan::GridKind::Cartesian;
        g.di.assign(3, 100.0);
        g.dj.assign(3, 50.0);
        g.dk.assign(3, 10.0);
        g.dtop.assign(3, 1000.0);
        return r;
    }
    std::unique_ptr<zan::deckread::Reader> read(const std::string& text) const {
        auto r = reader(text);
        zan::testing::feedSection(*r, zan::deckread::kRunSection);
        return r;
    }
    std::string error(const std::string& text) const {
        auto r = reader(text);
        return deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kRunSection); });
    }
    // A horizontal path at y = 25 m and depth 1005 m along the blocks, md = x.
    std::string horizontal(const std::string& name = "h.dev") const {
        return file(name, "WELLNAME: H\n0 25 1005 0\n320 25 1005 320\n");
    }
};

TEST_F(RunTrajectories, FileRecordsAndOptions) {
    const std::string other = file("o.dev", "WELLNAME: OTHER\n0 0 1000 0\n0 0 1100 100\n");
    const std::string two =
        file("t.dev", "WELLNAME: A\n0 0 1000 0\n0 0 1100 100\nWELLNAME: B\n5 5 1000 0\n5 5 1010 10\n");
    auto r = read("*TRAJECTORY 'P1' '" + other + "'\n*TRAJECTORY 'P2' '" + two + "' *GRID *UNIT *FT\n");
    const auto& t = r->runScratch.trajectories;
    ASSERT_EQ(t.count("P1"), 1u);
    EXPECT_EQ(t.at("P1").name, "P1");  // one record of another name: used, stored under the well
    EXPECT_DOUBLE_EQ(t.at("P1").points.back().z, 1100.0);
    EXPECT_DOUBLE_EQ(t.at("P2").points.back().z, 1100.0 * 0.3048);  // the first of two other names, in feet
    EXPECT_EQ(
        r->caseSpec.warnings,
        std::vector<std::string>{"case.dat:2: *TRAJECTORY 'P2': file has several wells, the first is used"});
}

TEST_F(RunTrajectories, IntervalsMergePerBlock) {
    const std::string path = horizontal();
    auto r = read("*WELL 'W'\n*TRAJECTORY 'W' '" + path +
                  "'\n*PERF *TRAJ 'W'\n10 60\n70 90\n150 250 *CLOSED *RW 0.2\n80 120 *SKIN 1\n");
    const zan::WellSpec& w = r->runScratch.wells.at("W");
    struct Expected {
        std::array<std::int32_t, 3> block;
        bool open;
        double skin, radius, lengthI, mdIn, mdOut;
    };
    const std::vector<Expected> expected = {
        {{0, 0, 0}, true, 0.0, 0.1524, 70.0, 10.0, 90.0},  // two open lines in block 1 merge
        {{1, 0, 0}, false, 0.0, 0.2, 50.0, 150.0, 200.0},  // closed
        {{2, 0, 0}, false, 0.0, 0.2, 50.0, 200.0, 250.0},
        {{0, 0, 0}, true, 1.0, 0.1524, 20.0, 80.0, 100.0},  // another skin: own perforation
        {{1, 0, 0}, true, 1.0, 0.1524, 20.0, 100.0, 120.0},
    };
    ASSERT_EQ(w.perforations.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const zan::PerforationSpec& p = w.perforations[n];
        const Expected& e = expected[n];
        EXPECT_EQ((std::array<std::int32_t, 3>{p.i, p.j, p.k}), e.block) << n;
        EXPECT_EQ(p.open, e.open) << n;
        EXPECT_TRUE(p.fromTrajectory && p.computedFactor) << n;
        EXPECT_DOUBLE_EQ(p.skin, e.skin) << n;
        EXPECT_DOUBLE_EQ(p.radius, e.radius) << n;
        EXPECT_NEAR(p.trajectoryLengths[0], e.lengthI, 1e-9) << n;
        EXPECT_NEAR(p.trajectoryLengths[1] + p.trajectoryLengths[2], 0.0, 1e-9) << n;
        EXPECT_NEAR(p.trajectoryInterval[0], e.mdIn, 1e-9) << n;
        EXPECT_NEAR(p.trajectoryInterval[1], e.mdOut, 1e-9) << n;
    }
    EXPECT_EQ(r->runScratch.currentWells, std::vector<std::string>{"W"});
    EXPECT_DOUBLE_EQ(w.radius, 0.1524);  // the last line's radius
}

TEST_F(RunTrajectories, DeckErrors) {
    const std::string path = horizontal();
    const std::string head = "*WELL 'W'\n*TRAJECTORY 'W' '" + path + "'\n";
    const std::string missing = file("missing.dev", std::nullopt);
    const std::string shortRow = file("short.dev", "MD X Y TVDSS\n0 0 0 1000\n10 0 0\n");
    struct Case {
        const char* name;
        std::string deck;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unit other than M or FT", "*TRAJECTORY 'W' '" + path + "' *UNIT *KM\n",
         "case.dat:1: *TRAJECTORY *UNIT expects *M or *FT"},
        {"unknown option", "*TRAJECTORY 'W' '" + path + "' *FOO\n",
         "case.dat:1: *TRAJECTORY: unknown option *FOO"},
        {"missing file", "*TRAJECTORY 'W' '" + missing + "'\n",
         "case.dat:1: *TRAJECTORY: cannot open trajectory file " + missing},
        {"file row too short", "*TRAJECTORY 'W' '" + shortRow + "'\n",
         "case.dat:1: *TRAJECTORY: " + shortRow + ":3: row has 3 values, the columns need 4"},
        {"perforations before the trajectory", "*WELL 'W'\n*PERF *TRAJ 'W'\n10 20\n",
         "case.dat:3: *PERF *TRAJ 'W': no *TRAJECTORY given for the well"},
        {"empty interval", head + "*PERF *TRAJ 'W'\n1000 1000\n",
         "case.dat:4: *PERF *TRAJ: the interval needs md2 > md1"},
        {"unknown line option", head + "*PERF *TRAJ 'W'\n10 20 *FOO\n",
         "case.dat:4: *PERF *TRAJ: unknown option *FOO"},
        {"two wells", head + "*WELL 'V'\n*PERF *TRAJ 'W' 'V'\n10 20\n",
         "case.dat:5: *PERF *TRAJ takes one well"},
        {"no interval inside the grid", head + "*PERF *TRAJ 'W'\n400 500\n",
         "case.dat:3: *PERF *TRAJ 'W': no completion (give md1 md2 lines inside the grid)"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.deck), c.message) << c.name;

    // A grid without corner points to cut the path against.
    auto radial = reader(head + "*PERF *TRAJ 'W'\n10 20\n");
    radial->caseSpec.grid.kind = zan::GridKind::Radial;
    EXPECT_EQ(deckErrorOf([&] { zan::testing::feedSection(*radial, zan::deckread::kRunSection); }),
              "case.dat:4: *PERF: well trajectories need a corner-point grid (*GRID *CORNER / *IMPORT) or a "
              "*CART / *VARI grid with *DTOP");

    // An interval outside the grid only warns while another line perforates.
    auto r = read(head + "*PERF *TRAJ 'W'\n400 500\n10 20\n");
    EXPECT_EQ(r->caseSpec.warnings,
              std::vector<std::string>{"case.dat:4: *PERF *TRAJ 'W': interval does not cross the grid"});
}

// Trajectory files that once ran with exit code 0 (a nan station changed the producer's pressure
// without a word), or read a device without end: the run stops with the deck line, the file line
// and exit code 2.
TEST_F(RunTrajectories, DamagedFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;     // the trajectory file; empty for /dev/zero
        std::string message;  // after "case.dat:<line>: *TRAJECTORY: "
        std::string options = " *GRID";
    };
    const std::string block = "WELLNAME: P\n0 0 8325 0\n0 0 ";
    const std::vector<Case> cases = {
        {"nan station", block + "nan 100\n", "w.traj:3: value 3 'nan' is not finite"},
        {"inf station", block + "inf 100\n", "w.traj:3: value 3 'inf' is not finite"},
        {"overflowing station", block + "1e309 100\n", "w.traj:3: value 3 '1e309' is not finite"},
        {"Windows not-a-number", block + "1.#QNAN 100\n", "w.traj:3: value 3 '1.#QNAN' is not a number"},
        {"hexadecimal", block + "0x10 100\n", "w.traj:3: value 3 '0x10' is not a number"},
        {"table row", "MD X Y TVDSS\n0 0 0 8325\n100 -nan 0 8400\n",
         "w.traj:3: value 2 '-nan' is not finite"},
        {"survey row", "MD INCL AZIM\n0 0 0\n100 NaN 0\n", "w.traj:3: value 2 'NaN' is not finite"},
        {"positions overflow", "MD INCL AZIM\n-1.7e308 90 0\n1.7e308 90 0\n",
         "w.traj: trajectory 'P' has positions that are not finite (values too large)",
         " *GRID *UNIT *M *HEAD 0 0 0"},
        {"device", "", "cannot open trajectory file /dev/zero (not a regular file)"},
    };
    std::string spe1 = zan::testing::readText(std::string(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.dat");
    spe1 = spe1.substr(0, spe1.find("\n*RUN") + 1);
    for (const Case& c : cases) {
        const std::string path = c.text.empty() ? "/dev/zero" : "w.traj";
        if (!c.text.empty()) file("w.traj", c.text);
        const std::string run = "*RUN\n*DATE 2015 1 1\n*TRAJECTORY 'P' '" + path + "'" + c.options + "\n";
        file("case.dat", spe1 + run + "*TIME 1\n*STOP\n");
        const zan::testing::ProgramRun ran = zan::testing::runProgram(ZANSIM_PROGRAM, {"case.dat"}, folder_);
        EXPECT_EQ(ran.exitCode, 2) << c.name;
        EXPECT_EQ(ran.err,
                  "ERROR: case.dat:" + std::to_string(std::count(spe1.begin(), spe1.end(), '\n') + 3) +
                      ": *TRAJECTORY: " + c.message + "\n")
            << c.name;
    }
}

}  // namespace
