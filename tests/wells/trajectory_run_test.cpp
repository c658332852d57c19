// A horizontal producer perforated along a trajectory file in a tilted corner-point version of the
// SPE1 example: the deck reader turns the path into one perforation per block it crosses, and zansim
// runs the case.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/case_spec.hpp"
#include "load/case_loader.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace {

// 10 x 10 x 3 blocks of 1000 ft with SPE1's layers (20, 30, 50 ft), dipping 2 ft per 1000 ft along I.
std::string tiltedCornerGrid() {
    std::ostringstream g;
    g << "*GRID *CORNER 10 10 3\n*COORD\n";
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            g << 1000 * i << ' ' << 1000 * j << " 8300 " << 1000 * i << ' ' << 1000 * j << " 8500\n";
    const double tops[] = {8325, 8345, 8375}, thick[] = {20, 30, 50};
    g << "*ZCORN\n";
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side)
            for (int row = 0; row < 20; ++row) {
                for (int c = 0; c < 20; ++c) g << tops[k] + side * thick[k] + 2.0 * ((c + 1) / 2) << ' ';
                g << '\n';
            }
    g << "*POR *CON 0.3\n*PERMI *KVAR 500 50 200\n*PERMJ *EQUALSI\n*PERMK *KVAR 500 50 200\n";
    return g.str();
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TrajectoryRun : public zan::testing::ScratchFolderTest {};

TEST_F(TrajectoryRun, HorizontalProducerAlongATrajectoryRuns) {
    std::string deck = readText(zan::testing::spe1ExampleDeck());
    const std::size_t from = deck.find("*GRID *CART");
    const std::size_t to = deck.find('\n', deck.find("*PERMK")) + 1;
    deck = deck.substr(0, from) + tiltedCornerGrid() + deck.substr(to);
    // 4000 ft along the middle of the bottom layer from block (10, 10, 3) towards I = 6, in feet as
    // the deck.
    const std::string path =
        file("prod.dev", "WELLNAME: PROD\n9500 9500 8419 8000\n5500 9500 8411 12000.008\n-999\n");
    const std::string perforation = "*PERF *GEO 'PROD'\n  10 10 3 1.0\n";
    const std::size_t at = deck.find(perforation);
    ASSERT_NE(at, std::string::npos);
    deck.replace(at, perforation.size(),
                 "*TRAJECTORY 'PROD' '" + path + "'\n*PERF *TRAJ 'PROD'\n  8000 12000.008\n");
    const std::string deckPath = file("trajectory.dat", deck);

    const zan::CaseSpec c = zan::deckread::readDeck(deckPath);
    ASSERT_FALSE(c.schedule.empty());
    const zan::WellSpec* prod = nullptr;
    for (const zan::WellSpec& w : c.schedule.front().wells)
        if (w.name == "PROD") prod = &w;
    ASSERT_NE(prod, nullptr);
    ASSERT_EQ(prod->perforations.size(), 5u);
    double length = 0.0;
    for (const zan::PerforationSpec& p : prod->perforations) {
        EXPECT_EQ(p.j, 9);
        EXPECT_EQ(p.k, 2);
        length += p.trajectoryLengths[0];
    }
    EXPECT_NEAR(length, std::hypot(4000.0, 8.0) * 0.3048, 1e-6);  // along the dipping I axis
    EXPECT_EQ(prod->perforations.front().i, 9);
    EXPECT_EQ(prod->perforations.back().i, 5);

    const auto r = zan::testing::runProgram(
        ZANSIM_PROGRAM, {deckPath, "--out", (folder_ / "run").string(), "--tend", "31"}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\ndone: "), std::string::npos) << r.out << r.err;
}

}  // namespace
