// The one-dimensional Buckley-Leverett waterflood against its analytic solution: Corey exponents 2,
// no connate water or residual oil and equal viscosities, so f(Sw) = Sw^2 / (Sw^2 + (1 - Sw)^2). The
// Welge tangent touches f at Sw = 1/sqrt(2), where f' = 1.207, so water breaks through after 0.828
// pore volumes; after one pore volume the outlet saturation solves f'(Sw) = 1 (Sw = 0.743, water cut
// 0.893) and the recovered oil is the average water saturation, 0.850 of the pore volume.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/paths.hpp"

namespace buckley_leverett_test {

namespace fs = std::filesystem;
using zan::testing::massBalanceErrors;
using zan::testing::runProgram;
using zan::testing::slurp;

const std::string kDeck = zan::testing::sourcePath("tests/cases/blackoil/buckley_leverett/bl.dat");

// 100 cells of 10 m x 10 m x 10 m at porosity 0.2; water at Bw = 1.
constexpr double kPoreVolume = 20000.0;

// A comma-separated table read by column name.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    std::size_t column(const std::string& name) const {
        for (std::size_t j = 0; j < header.size(); ++j)
            if (header[j] == name) return j;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    double value(std::size_t row, const std::string& name) const {
        const std::size_t j = column(name);
        return j < rows[row].size() && !rows[row][j].empty() ? std::stod(rows[row][j]) : 0.0;
    }
};

std::vector<std::string> splitCommas(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

CsvTable readCsv(const std::string& text) {
    CsvTable table;
    std::stringstream in(text);
    std::string line;
    if (std::getline(in, line)) table.header = splitCommas(line);
    while (std::getline(in, line))
        if (!line.empty()) table.rows.push_back(splitCommas(line));
    return table;
}

class BuckleyLeverett : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folderName[] = "/tmp/zan_bl_XXXXXX";
        ASSERT_NE(mkdtemp(folderName), nullptr);
        const fs::path folder = folderName;
        // One thread: a 100-cell case gains nothing from more, and stays quick on a busy machine.
        run = new zan::testing::ProgramResult(
            runProgram(ZANSIM_PROGRAM, {kDeck, "--out", (folder / "bl").string()}, {"OMP_NUM_THREADS=1"}));
        summary = new CsvTable(readCsv(slurp((folder / "bl_summary.csv").string())));
        fs::remove_all(folder);
    }
    static void TearDownTestSuite() {
        delete run;
        delete summary;
    }

    static double injectedPoreVolumes(std::size_t row) {
        return summary->value(row, "WWT:INJ") / kPoreVolume;
    }
    static double waterCut(std::size_t row) {
        const double water = summary->value(row, "WWR:PROD");
        const double liquid = water + summary->value(row, "WOR:PROD");
        return liquid > 0.0 ? water / liquid : 0.0;
    }

    static zan::testing::ProgramResult* run;
    static CsvTable* summary;
};

zan::testing::ProgramResult* BuckleyLeverett::run = nullptr;
CsvTable* BuckleyLeverett::summary = nullptr;

TEST_F(BuckleyLeverett, RunsToTheEndOfItsSchedule) {
    ASSERT_EQ(run->exitCode, 0) << run->out << run->err;
    ASSERT_FALSE(summary->rows.empty());
    EXPECT_DOUBLE_EQ(summary->value(summary->rows.size() - 1, "TIME_DAYS"), 1000.0);
    EXPECT_NEAR(injectedPoreVolumes(summary->rows.size() - 1), 1.0, 1e-6);
}

TEST_F(BuckleyLeverett, WaterBreaksThroughAtTheWelgeTangent) {
    ASSERT_EQ(run->exitCode, 0) << run->out << run->err;
    // The first report with a water cut above 1 %, interpolated back to where the cut crossed it.
    constexpr double threshold = 0.01;
    double breakthrough = -1.0;
    for (std::size_t i = 1; i < summary->rows.size() && breakthrough < 0.0; ++i) {
        const double before = waterCut(i - 1), after = waterCut(i);
        if (after <= threshold) continue;
        const double w = (threshold - before) / (after - before);
        breakthrough = injectedPoreVolumes(i - 1) + w * (injectedPoreVolumes(i) - injectedPoreVolumes(i - 1));
    }
    EXPECT_NEAR(breakthrough, 0.828, 0.05);
}

TEST_F(BuckleyLeverett, OutletCutAndRecoveryAfterOnePoreVolumeMatchWelge) {
    ASSERT_EQ(run->exitCode, 0) << run->out << run->err;
    const std::size_t last = summary->rows.size() - 1;
    EXPECT_NEAR(waterCut(last), 0.893, 0.03);
    EXPECT_NEAR(summary->value(last, "WOT:PROD") / kPoreVolume, 0.850, 0.02);
    // The producer took no water while the front was still in the first four fifths of the line.
    for (std::size_t i = 0; i < summary->rows.size() && injectedPoreVolumes(i) < 0.7; ++i)
        EXPECT_LT(waterCut(i), 1e-6) << "at " << summary->value(i, "TIME_DAYS") << " days";
}

TEST_F(BuckleyLeverett, ConservesBothPhases) {
    ASSERT_EQ(run->exitCode, 0) << run->out << run->err;
    const std::map<std::string, double> errors = massBalanceErrors(run->out);
    ASSERT_EQ(errors.size(), 2u) << run->out;
    for (const auto& [phase, error] : errors) EXPECT_LT(std::abs(error), 1e-6) << phase;
}

}  // namespace buckley_leverett_test
