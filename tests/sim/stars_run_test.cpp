// STARS-type component runs through zansim: the Buckley-Leverett waterflood against the oil-water
// run of the same case, a closed first-order reaction against its exponential decay, a linearly
// adsorbing tracer against its retardation factor, and the finite-difference Jacobian check.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/paths.hpp"

namespace {

namespace fs = std::filesystem;
using zan::testing::massBalanceErrors;
using zan::testing::runProgram;
using zan::testing::slurp;

// A comma-separated table read by column name.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;

    double at(std::size_t row, const std::string& name) const {
        for (std::size_t j = 0; j < header.size(); ++j)
            if (header[j] == name) return j < rows[row].size() ? rows[row][j] : 0.0;
        ADD_FAILURE() << "no column " << name;
        return 0.0;
    }
};

Csv readCsv(const std::string& path) {
    Csv table;
    std::stringstream in(slurp(path));
    std::string line;
    const auto split = [](const std::string& text) {
        std::vector<std::string> cells;
        std::stringstream s(text);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        return cells;
    };
    if (std::getline(in, line)) table.header = split(line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<double> row;
        for (const std::string& cell : split(line)) row.push_back(cell.empty() ? 0.0 : std::stod(cell));
        table.rows.push_back(row);
    }
    return table;
}

// A scratch folder for one test's runs, removed afterwards.
class StarsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/zan_stars_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    zan::testing::ProgramResult run(const std::string& deck, const std::string& label,
                                    std::vector<std::string> environment = {}) {
        environment.push_back("OMP_NUM_THREADS=1");
        return runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder / label).string(), "--threads", "1"},
                          environment);
    }
    // Writes `text` as a deck of the folder and runs it.
    zan::testing::ProgramResult runText(const std::string& text, const std::string& label,
                                        std::vector<std::string> environment = {}) {
        const fs::path deck = folder / (label + ".dat");
        std::ofstream(deck) << text;
        return run(deck.string(), label, std::move(environment));
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(StarsRun, BuckleyLeverettMatchesTheOilWaterRun) {
    const auto stars = run(zan::testing::sourcePath("tests/cases/stars/bl_stars.dat"), "stars");
    ASSERT_EQ(stars.exitCode, 0) << stars.out << stars.err;
    const auto oilWater = run(zan::testing::sourcePath("tests/cases/blackoil/buckley_leverett/bl.dat"), "bo");
    ASSERT_EQ(oilWater.exitCode, 0) << oilWater.out << oilWater.err;
    const Csv s = readCsv(path("stars_summary.csv"));
    const Csv b = readCsv(path("bo_summary.csv"));
    ASSERT_EQ(s.rows.size(), b.rows.size());

    // Water breaks through (1 % water cut) at the Welge tangent, 0.828 pore volumes.
    constexpr double kPoreVolume = 20000.0;
    const auto cut = [&](std::size_t i) {
        const double w = s.at(i, "WWR:PROD");
        const double liquid = w + s.at(i, "WOR:PROD");
        return liquid > 0.0 ? w / liquid : 0.0;
    };
    double breakthrough = -1.0;
    for (std::size_t i = 1; i < s.rows.size() && breakthrough < 0.0; ++i) {
        if (cut(i) <= 0.01) continue;
        const double w = (0.01 - cut(i - 1)) / (cut(i) - cut(i - 1));
        const double before = s.at(i - 1, "WWT:INJ") / kPoreVolume;
        breakthrough = before + w * (s.at(i, "WWT:INJ") / kPoreVolume - before);
    }
    EXPECT_NEAR(breakthrough, 0.83, 0.05);

    // Producer rates within 2 % of the injection rate of the oil-water run at every report.
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        for (const char* column : {"WWR:PROD", "WOR:PROD", "WBHP:INJ"}) {
            const double reference = std::string(column) == "WBHP:INJ" ? b.at(i, column) : 20.0;
            EXPECT_NEAR(s.at(i, column), b.at(i, column), 0.02 * reference) << column << " row " << i;
        }

    const std::map<std::string, double> errors = massBalanceErrors(stars.out);
    ASSERT_EQ(errors.size(), 2u) << stars.out;
    for (const auto& [component, error] : errors) EXPECT_LT(std::abs(error), 1e-6) << component;
    EXPECT_NE(
        stars.out.find("STARS-type component model (2 components, isothermal): WATER 0 kg OIL 20000000 kg"),
        std::string::npos)
        << stars.out;
}

}  // namespace
