// The observed-data table and the binding of matched series with their error model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geo/observed_history.hpp"
#include "hm/control_file.hpp"
#include "hm/records.hpp"
#include "hm/table.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace {

using zan::ObservedHistoryTable;
using zan::testing::errorOf;

class HmObserved : public zan::testing::ScratchFolderTest {};

TEST_F(HmObserved, ReadsTheScheduleImportHistoryAndToleratesGaps) {
    const Table t =
        Table::read(file("obs.csv",
                         "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\r\n"
                         "TIME_DAYS, \"A,B\" ,C\r\n"
                         "\r\n"
                         "10,,3\r\n"
                         "  # a comment after blanks\n"
                         "20,,\n"
                         "30,2,3,\n"
                         "\"40\",+12.5,-.5E1\n"));
    EXPECT_EQ(t.names, (std::vector<std::string>{"TIME_DAYS", "A,B", "C"}));
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_EQ(t.columns[0], (std::vector<double>{10, 20, 30, 40}));
    // Empty fields are rows without an observation; an empty field beyond the header is ignored.
    EXPECT_TRUE(std::isnan(t.columns[1][0]));
    EXPECT_EQ(t.columns[2][0], 3.0);
    EXPECT_TRUE(std::isnan(t.columns[1][1]) && std::isnan(t.columns[2][1]));
    EXPECT_EQ(t.columns[2][2], 3.0);
    EXPECT_EQ(t.columns[1][3], 12.5);
    EXPECT_EQ(t.columns[2][3], -5.0);
}

// Each damaged data line, the third line of its file, refused with the file, the line and the
// column. These fields used to read as the number they begin with, or as a silent gap.
TEST_F(HmObserved, DamagedFieldsAreRefusedWithFileLineAndColumn) {
    const std::string header = "# observed history\nTIME_DAYS,WOR:P1,WBHP:P1\n";
    const std::string longField = std::string(100, '7') + "x";
    struct Case {
        std::string line;
        std::string message;  // after "PATH:3: "
    };
    const std::vector<Case> cases = {
        {"31,54x224603,3000", "column 'WOR:P1': '54x224603' is not a number"},
        {"31,9O,3000", "column 'WOR:P1': '9O' is not a number"},
        {"31,54,abc", "column 'WBHP:P1': 'abc' is not a number"},
        {"31,0x10,3000", "column 'WOR:P1': '0x10' is not a number"},
        {"31,nan,3000", "column 'WOR:P1': 'nan' is not a number"},
        {"31,-inf,3000", "column 'WOR:P1': '-inf' is not a number"},
        {"31,1e309,3000", "column 'WOR:P1': '1e309' is out of range"},
        {"1e400,54,3000", "column 'TIME_DAYS': '1e400' is out of range"},
        {",54,3000", "column 'TIME_DAYS': no time given"},
        {"31,5 4,3000", "column 'WOR:P1': '5 4' is not a number"},
        {"31,54", "2 field(s) where the header has 3 (no value for 'WBHP:P1')"},
        {"31,54,3000,12", "4 field(s) where the header has 3 (extra field '12')"},
        {"31,54," + longField, "column 'WBHP:P1': '" + longField.substr(0, 40) + "...' is not a number"},
    };
    for (const Case& c : cases) {
        const std::string path = file("obs.csv", header + c.line + "\n40,50,2900\n");
        EXPECT_EQ(errorOf([&] { Table::read(path); }), path + ":3: " + c.message) << c.line;
    }
    // A run's summary may hold the non-finite values of a failed run, which the misfit refuses;
    // text that only begins with a number is refused there too.
    const std::string summary = file("case_summary.csv", "TIME_DAYS,QO\n0,nan\n10,-inf\n20,\n");
    const Table t = Table::read(summary, Table::Values::Summary);
    EXPECT_TRUE(std::isnan(t.columns[1][0]) && std::isinf(t.columns[1][1]) && std::isnan(t.columns[1][2]));
    const std::string damaged = file("damaged.csv", "TIME_DAYS,QO\n0,1\n10,54x2\n");
    EXPECT_EQ(errorOf([&] { Table::read(damaged, Table::Values::Summary); }),
              damaged + ":3: column 'QO': '54x2' is not a number");
    // A device would be read without end.
    EXPECT_EQ(errorOf([] { Table::read("/dev/zero"); }), "/dev/zero: not a regular file");
}

TEST_F(HmObserved, ReadsTheHistoryThatTheScheduleImportWrites) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ObservedHistoryTable written;
    written.path = (folder_ / "history.csv").string();
    written.timesDays = {0, 31, 59.5, 90};
    written.series = {"WOR:P1", "WBHP:P1"};
    written.values = {{1000, nan, 1.0 / 3.0, 990}, {nan, 3410.75, -1e-12, 3300}};
    zan::geo::writeObservedHistoryTable(written);
    const Table t = Table::read(written.path);
    ASSERT_EQ(t.names, (std::vector<std::string>{"TIME_DAYS", "WOR:P1", "WBHP:P1"}));
    EXPECT_EQ(t.columns[0], written.timesDays);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t r = 0; r < 4; ++r) {
            const double want = written.values[c][r];
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(t.columns[c + 1][r])) << c << " " << r;
            else
                EXPECT_NEAR(t.columns[c + 1][r], want, 1e-9 * std::abs(want)) << c << " " << r;
        }
    // The gaps are counted, not matched.
    MatchItem item;
    item.name = "wor:p1";
    item.sigma = 1;
    item.bind(t);
    EXPECT_EQ(item.times, (std::vector<double>{0, 59.5, 90}));
    EXPECT_EQ(item.gaps, 1u);
}

TEST_F(HmObserved, SplitsFieldsAndRefusesFilesWithoutHeader) {
    EXPECT_EQ(splitCsvLine(""), std::vector<std::string>{""});
    EXPECT_EQ(splitCsvLine("a,"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(splitCsvLine("\"x\"\"y\", 'q'"), (std::vector<std::string>{"xy", "'q'"}));
    const std::string empty = file("empty.csv", "# only a comment\n\n");
    EXPECT_EQ(errorOf([&] { Table::read(empty); }), empty + ": no header line");
    const std::string none = (folder_ / "none.csv").string();
    EXPECT_EQ(errorOf([&] { Table::read(none); }), "cannot read " + none);
}

TEST_F(HmObserved, BindsMatchedSeriesWithTheirStandardDeviations) {
    Table table;
    table.names = {"TIME_DAYS", "WBHP:P1", "wbhp:p1", "Q"};
    table.columns = {{0, 100, 200, 365, INFINITY}, {40, NAN, 40, 40, 40}, {1, 1, 1, 1, 1}, {5, 5, 5, 0, 5}};
    auto item = [](const std::string& name, double sigma, double relative, double floor) {
        MatchItem m;
        m.name = name;
        m.sigma = sigma;
        m.relative = relative;
        m.floor = floor;
        return m;
    };
    Observations obs;
    obs.items = {item("wbhp:p1", 3, 0.1, 0), item("WBHP:P1", 3, 0.1, 6)};
    obs.items[1].tmin = 100;
    obs.items[1].tmax = 200;
    obs.setObserved(table);
    // The first column matching without regard to case; the NaN row and the infinite time are gaps.
    EXPECT_EQ(obs.items[0].times, (std::vector<double>{0, 200, 365}));
    EXPECT_EQ(obs.items[0].observed, (std::vector<double>{40, 40, 40}));
    EXPECT_EQ(obs.items[0].sd, (std::vector<double>{5, 5, 5}));
    // The window keeps its ends; the floor raises 5 to 6.
    EXPECT_EQ(obs.items[1].times, (std::vector<double>{200}));
    EXPECT_EQ(obs.items[1].sd, (std::vector<double>{6}));

    const std::vector<std::pair<MatchItem, std::string>> refused = {
        {item("Q", 0, 0.1, 0),
         "*MATCH Q: zero standard deviation at t = 365.000000 (give *SIGMA, or *RELATIVE with *FLOOR)"},
        {item("X", 1, 0, 0), "observed data has no column 'X' (*MATCH)"},
        {[&] {
             MatchItem late = item("Q", 1, 0, 0);
             late.tmin = 400;
             return late;
         }(),
         "*MATCH Q: no observations inside the time window"},
    };
    for (const auto& [m, message] : refused) {
        Observations one;
        one.items = {m};
        EXPECT_EQ(errorOf([&] { one.setObserved(table); }), message);
    }
    Observations floored;
    floored.items = {item("Q", 0, 0.1, 1)};
    floored.setObserved(table);
    EXPECT_EQ(floored.items[0].sd.at(3), 1.0);
    EXPECT_EQ(errorOf([] { Observations().setObserved(Table{}); }), "observed data: empty table");
}

TEST_F(HmObserved, CompleteReadBindsTheObservedFileOfTheControlFile) {
    file("obs.csv",
         "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\n"
         "TIME_DAYS,WOR:P1,WBHP:P1\n0,100,250\n30,90,\n60,80,240\n");
    const ControlFile f = readControlFile(file("s.hmc", R"(** analytic study
*PARAM a *RANGE 0 1
*MATCH wbhp:p1 *SIGMA 3 *RELATIVE 0.1
*OBSERVED obs.csv
*ANALYTIC WBHP:P1 '200 + 50*a'
*STAGE *BASE
)"),
                                          true);
    const MatchItem& m = f.observations.items.at(0);
    EXPECT_EQ(m.times, (std::vector<double>{0, 60}));
    EXPECT_EQ(m.observed, (std::vector<double>{250, 240}));
    EXPECT_NEAR(m.sd[0], std::sqrt(9.0 + 625.0), 1e-12);
}

}  // namespace
}  // namespace zan::hm
