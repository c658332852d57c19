// The observed-history CSV that the schedule import writes for history matching: gaps, number
// form and values the history-match reader would refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "geo/observed_history.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::geo {
namespace {

using zan::testing::errorOf;

class GeoObservedHistory : public zan::testing::ScratchFolderTest {};

TEST_F(GeoObservedHistory, WritesGapsAsEmptyFieldsAndRefusesInfiniteValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ObservedHistoryTable table;
    table.path = (folder_ / "history.csv").string();
    table.timesDays = {0, 31, 59.5};
    table.series = {"WOR:P1", "WBHP:P1"};
    table.values = {{1000, nan, 1.0 / 3.0}, {nan, 3410.75, 3300}};
    writeObservedHistoryTable(table);
    EXPECT_EQ(zan::testing::readText(table.path),
              "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\n"
              "TIME_DAYS,WOR:P1,WBHP:P1\n0,1000,\n31,,3410.75\n59.5,0.3333333333,3300\n");

    // An infinite value or time is refused before anything is written; the earlier file stays.
    struct Case {
        double time, value;
        std::string message;  // after "cannot write PATH: "
    };
    const std::vector<Case> cases = {
        {59.5, inf, "WOR:P1 at 59.5 days is not a finite number"},
        {59.5, -inf, "WOR:P1 at 59.5 days is not a finite number"},
        {inf, 1, "report time 3 is not a finite number"},
        {nan, 1, "report time 3 is not a finite number"},
    };
    for (const Case& c : cases) {
        ObservedHistoryTable bad = table;
        bad.timesDays[2] = c.time;
        bad.values[0][2] = c.value;
        EXPECT_EQ(errorOf([&] { writeObservedHistoryTable(bad); }),
                  "cannot write " + table.path + ": " + c.message);
    }
    EXPECT_NE(zan::testing::readText(table.path).find("59.5,0.3333333333,3300\n"), std::string::npos);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

}  // namespace
}  // namespace zan::geo
