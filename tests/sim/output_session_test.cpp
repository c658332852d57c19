// The output session of a run over a small model's case: the rows of every report time in the
// tables, the carried rows of a base run ahead of them, the results file only when asked for, and
// each well's track written once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "model/model_fixture.hpp"
#include "sim/output_session.hpp"
#include "support/scratch_folder.hpp"
#include "wells/well.hpp"

namespace zan {
namespace {

std::string sessionFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> sessionLines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

class OutputSessionRun : public testing::ScratchFolderTest {
  protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        fixture.spec.units = unitSystemOfKind(UnitSystem::SI);
        prefix = (folder_ / "case").string();
    }
    // Rows at 0, 1 and 2 days with a field pressure of 100, 101 and 102 bar.
    void writeReports(OutputSession& session) {
        for (int d = 0; d < 3; ++d) {
            TableRow row;
            row.time = d * kSecondsPerDay;
            row.fieldPressure = (100.0 + d) * 1e5;
            row.componentNames = {"OIL", "WATER"};
            row.componentMasses = {1.0 + d, 2.0};
            session.writeSummaryRow(row, row.time);
            session.writeSideTables(row);
        }
    }
    modeltest::ModelFixture<2> fixture;
    std::string prefix;
};

TEST_F(OutputSessionRun, EveryReportTimeIsARowOfEachTable) {
    OutputSession session;
    session.openSummary(prefix, fixture.spec, TableOptions{}, false, fixture.grid, fixture.cells);
    writeReports(session);
    session.close();
    EXPECT_FALSE(session.sresOpen);
    EXPECT_FALSE(std::filesystem::exists(prefix + ".sres.h5"));
    const std::vector<std::string> summary = sessionLines(sessionFileText(prefix + "_summary.csv"));
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(summary[0].rfind("TIME_DAYS,FPR", 0), 0u) << summary[0];
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(summary[1 + d].rfind(std::to_string(d) + ",", 0), 0u) << summary[1 + d];
    EXPECT_EQ(sessionLines(sessionFileText(prefix + "_masses.csv")).size(), 4u);
}

TEST_F(OutputSessionRun, CarriedRowsOfTheBaseRunComeFirst) {
    // The base run's header and its first row, as a resumed run finds them.
    std::string header;
    {
        OutputSession base;
        base.openSummary(prefix, fixture.spec, TableOptions{}, false, fixture.grid, fixture.cells);
        header = base.tables.header();
        base.close();
    }
    OutputSession session;
    session.summaryCarry = header + "-1,99\n";
    session.openSummary(prefix, fixture.spec, TableOptions{}, false, fixture.grid, fixture.cells);
    session.carryOver();
    writeReports(session);
    session.close();
    const std::vector<std::string> summary = sessionLines(sessionFileText(prefix + "_summary.csv"));
    ASSERT_EQ(summary.size(), 5u);
    EXPECT_EQ(summary[1], "-1,99");
    EXPECT_EQ(summary[2].rfind("0,", 0), 0u);
}

TEST_F(OutputSessionRun, ResultsFileHoldsTheRowsAndEachTrackOnce) {
    OutputSession session;
    session.openSummary(prefix, fixture.spec, TableOptions{}, true, fixture.grid, fixture.cells);
    ASSERT_TRUE(session.sresOpen);
    Well p1;
    p1.name = "P1";
    p1.perforations.resize(1);
    Well i1 = p1;
    i1.name = "I1";
    i1.injector = true;
    session.trackWells({p1}, fixture.grid, fixture.spec.units);
    session.trackWells({p1, i1}, fixture.grid, fixture.spec.units);
    EXPECT_EQ(session.trackedWells, (std::set<std::string>{"I1", "P1"}));
    writeReports(session);
    session.writeSresStep(kSecondsPerDay, fixture.grid, {});
    session.close();
    EXPECT_TRUE(std::filesystem::exists(prefix + ".sres.h5"));
}

}  // namespace
}  // namespace zan
