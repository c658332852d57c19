// The cell history item: cells by indices or by point, series names, time units, CSV table.
#include <gtest/gtest.h>

#include <filesystem>

#include "view/report/items.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::readText;
using testing::ScratchDir;

// reportFixture's 2 x 2 x 3 box of 1 m cells (top at z = 0), with PRESSURE in bar rising by cell
// index and step, and a static PORO.
std::shared_ptr<ResultCase> historyCase(const ScratchDir& dir, const std::string& name,
                                        const std::vector<double>& times, const std::string& unit = "bar") {
    testing::Fixture f = testing::reportFixture(times, false);
    for (std::size_t s = 0; s < f.steps.size(); ++s) {
        std::vector<double> p;
        for (int c = 0; c < 12; ++c) p.push_back(100.0 * static_cast<double>(s) + c);
        f.steps[s].arrays.push_back(testing::stepArray("PRESSURE", p, unit));
    }
    f.statics.push_back({"PORO", std::vector<double>(12, 0.25)});
    const std::string path = dir.file(name + ".sres.h5");
    f.write(path);
    return ResultCase::open(path, name);
}

class CellPlot : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.cases["A"] = historyCase(dir, "A", {10.0, 20.0, 30.0});
        ctx.defaultCase = "A";
        ctx.report.output = dir.path().string();
    }
    ChartFigure build(const std::string& item) { return buildCellPlot(ctx, Json::parse(item), chart); }
    ScratchDir dir;
    JobContext ctx;
    Chart chart;
};

TEST_F(CellPlot, CellsByIndicesOrByPoint) {
    const ChartFigure f =
        build(R"({"cells": [[1, 1, 1], [2, 2, 3], [0.5, 1.5, -2.5], [1.5, 1.5, -2.5], [1, 1, 1]]})");
    std::vector<std::string> names;
    for (const Chart::Drawn& d : chart.drawn()) names.push_back(d.label);
    // Points are named after the cells that hold them; a cell listed twice gives two series.
    EXPECT_EQ(names, (std::vector<std::string>{"cell (1,1,1)", "cell (2,2,3)", "cell (1,2,3)", "cell (2,2,3)",
                                               "cell (1,1,1)"}));
    EXPECT_EQ(chart.drawn()[1].y, (std::vector<double>{11, 111, 211}));
    EXPECT_EQ(chart.drawn()[0].x, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(chart.style().yTitle, "PRESSURE [bar]");
    EXPECT_EQ(chart.style().xTitle, "Time [days]");
    EXPECT_EQ(f.stem, "cell_PRESSURE");
    EXPECT_EQ(f.caption, "History of PRESSURE in selected cells, case A.");
    EXPECT_EQ(f.header[0], "time");
    EXPECT_EQ(f.header[1], "cell (1,1,1)");
}

TEST_F(CellPlot, EntriesThatNameNoCellFailTheItem) {
    struct Case {
        const char* item;
        const char* error;
    };
    for (const Case& c : {
             Case{R"({"cells": [[1, 1, 1], [1, 2]]})", "cell must be [i, j, k] or [x, y, z]: [1,2]"},
             Case{R"({"cells": ["abc"]})", "cell must be [i, j, k] or [x, y, z]: \"abc\""},
             Case{R"({"cells": [[10, 12, 3.0]]})", "cell/point outside the grid: [10,12,3.0]"},
             Case{R"({"cells": [[0, 1, 1]]})", "cell/point outside the grid: [0,1,1]"},
             Case{R"({"cells": [[1, "x", 1]]})",
                  "[json.exception.type_error.302] (/cells/0/1) type must be number, but is string"},
             Case{R"({})", "[json.exception.out_of_range.403] key 'cells' not found"},
             Case{R"({"cells": [[1, 1, 1]], "property": "NOPE"})", "unknown property 'NOPE' in case A"},
             Case{R"({"cells": [], "case": "Z"})", "unknown case 'Z'"},
         })
        EXPECT_EQ(errorOf([&] { build(c.item); }), c.error) << c.item;
}

TEST_F(CellPlot, UnitsAndEmptyLists) {
    ctx.cases["Y"] = historyCase(dir, "Y", {0.0, 1461.0}, "-");
    ctx.cases["H"] = historyCase(dir, "H", {0.25, 0.5});
    ctx.cases["N"] = historyCase(dir, "N", {});
    struct Case {
        const char* item;
        const char* xTitle;
        const char* yTitle;
        std::vector<double> x;
    };
    for (const Case& c :
         {Case{R"({"case": "Y", "cells": [[1, 1, 1]]})", "Time [years]", "PRESSURE", {0.0, 4.0}},
          Case{R"({"case": "H", "cells": [[1, 1, 1]], "property": "PORO"})",
               "Time [hours]",
               "PORO",
               {6.0, 12.0}},
          Case{R"({"case": "N", "cells": [[1, 1, 1]], "property": "NOPE"})", "Time [hours]", "NOPE", {}},
          Case{R"({"case": "Y", "cells": [[1, 1, 1]], "xunit": "d", "ylabel": "p"})",
               "Time [days]",
               "p",
               {0, 1461}}}) {
        Chart t;
        buildCellPlot(ctx, Json::parse(c.item), t);
        EXPECT_EQ(t.style().xTitle, c.xTitle) << c.item;
        EXPECT_EQ(t.style().yTitle, c.yTitle) << c.item;
        EXPECT_EQ(t.drawn().at(0).x, c.x) << c.item;
    }
    Chart poro;
    buildCellPlot(ctx, Json::parse(R"({"case": "H", "cells": [[2, 1, 1]], "property": "PORO"})"), poro);
    EXPECT_EQ(poro.drawn()[0].y, (std::vector<double>{0.25, 0.25}));
    const ChartFigure empty = build(R"({"cells": []})");
    EXPECT_TRUE(chart.drawn().empty());
    EXPECT_EQ(empty.header, (std::vector<std::string>{"time"}));
}

TEST_F(CellPlot, WritesPictureAndTable) {
    if (!offscreenDisplayAvailable()) GTEST_SKIP() << "no X display";
    ctx.defaults = Json::parse(R"({"width": 400, "height": 300})");
    cellplotItem(ctx, Json::parse(R"({"cells": [[1, 1, 1], [2, 1, 1]]})"), 6);
    EXPECT_TRUE(std::filesystem::exists(dir.file("06_cell_PRESSURE.png")));
    EXPECT_EQ(readText(dir.file("06_cell_PRESSURE.csv")),
              "time,\"cell (1,1,1)\",\"cell (2,1,1)\"\n10,0,1\n20,100,101\n30,200,201\n");
}

}  // namespace
}  // namespace post
