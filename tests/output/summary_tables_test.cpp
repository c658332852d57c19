// The summary, mass and well-completion tables: the columns the schedule and the model give, rows in
// deck units (absent and shut wells, groups the controls do not know), the results-file names and
// units of the columns, and the base run's rows that a resuming run carries over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "output/output_fixtures.hpp"
#include "output/summary_tables.hpp"

namespace zan {
namespace {

using testing::lines;
using testing::readText;
using testing::ScratchDir;

// A FIELD case whose schedule types a producer with a VFP table and two segments, an injector and a
// well that is never typed, under one group.
CaseSpec scheduleCase() {
    CaseSpec c;
    ReportStep e;
    e.time = 86400.0;
    WellSpec p;
    p.name = "P1";
    p.typed = true;
    p.vfpTable = 1;
    p.segments.resize(2);
    p.segments[1].number = 2;
    WellSpec i;
    i.name = "I1";
    i.typed = true;
    i.injector = true;
    WellSpec x;
    x.name = "X";
    e.wells = {p, i, x};
    GroupSpec field, g;
    field.name = "FIELD";
    g.name = "G1";
    e.groups = {field, g};
    c.schedule = {e};
    return c;
}

TEST(OutputTables, ColumnsComeFromTheScheduleAndTheModel) {
    ScratchDir dir;
    const CaseSpec c = scheduleCase();
    OutputTables tables;
    TableOptions options;
    options.polymer = true;
    options.thermal = true;
    tables.open(dir.file("run"), c, options);
    const std::string header =
        "TIME_DAYS,FPR,FOPR,FWPR,FGPR,FWIR,FGIR,FOPT,FWPT,FGPT,FWIT,FGIT,WBHP:P1,WOR:P1,WWR:P1,WGR:P1,WOT:P1,"
        "WWT:P1,WGT:P1,WBHP:I1,WOR:I1,WWR:I1,WGR:I1,WOT:I1,WWT:I1,WGT:I1,WTHP:P1,SPR:P1:1,SPR:P1:2,GOPR:G1,"
        "GWPR:G1,GGPR:G1,GWIR:G1,GGIR:G1,FCIR,FCPR,FCIT,FCPT,WCR:P1,WCT:P1,WCR:I1,WCT:I1,FHLR,FHLT\n";
    EXPECT_EQ(tables.header(), header);
    EXPECT_EQ(readText(dir.file("run_summary.csv")), header);

    std::vector<std::string> names, units;
    tables.resultsColumns(names, units);
    ASSERT_EQ(names.size(), units.size());
    const std::vector<std::pair<std::string, std::string>> some = {
        {"FPR", "psia"},        {"FOPR", "STB/DAY"}, {"FGPT", "SCF"},     {"WOPR:P1", "STB/DAY"},
        {"WOIR:I1", "STB/DAY"}, {"WGIT:I1", "SCF"},  {"WTHP:P1", "psia"}, {"FCIR", "LB/DAY"},
        {"WCT:I1", "LB"},       {"FHLR", "W"},       {"FHLT", "J"},       {"SPR:P1:1", ""}};
    for (const auto& [name, unit] : some) {
        std::size_t k = 0;
        while (k < names.size() && names[k] != name) ++k;
        ASSERT_LT(k, names.size()) << name;
        EXPECT_EQ(units[k], unit) << name;
    }
    tables.close();
}

TEST(OutputTables, RowsInDeckUnits) {
    ScratchDir dir;
    const CaseSpec c = scheduleCase();
    OutputTables tables;
    tables.open(dir.file("run"), c, TableOptions{});
    TableRow row;
    row.time = 2 * 86400.0;
    row.fieldPressure = c.units.pressure * 3000.0;
    TableWell p;
    p.name = "P1";
    p.open = false;  // a shut well reports a BHP of 0
    p.bhp = c.units.pressure * 2500.0;
    p.qo = 100.0 * c.units.liquidVolume / c.units.time;
    p.onTime = 0.5;
    p.efficiency = 0.25;  // its on-time fraction and its group's fraction 0.5
    p.cumOil = 10.0 * c.units.liquidVolume;
    p.segmentPressures = {{2, c.units.pressure * 2000.0}};
    p.qComp = {1.5, 2.5};
    row.wells = {p};  // I1 is not in the model
    row.groups = {std::nullopt};
    row.componentNames = {"OIL", "WATER"};
    row.componentMasses = {7.0, 8.0};
    tables.writeSummaryRow(row);
    tables.writeSideTables(row);
    // Field (P1's rates at its efficiency with its group's fraction), then P1 (shut: BHP 0, rates at
    // half on-time), I1 absent (7 empty fields), P1's THP
    // (shut: empty), its two segment pressures (shut: empty) and the unknown group (5 empty fields).
    const std::string expected =
        "2,3000,25,0,0,0,0,10,0,0,0,0"
        ",0,50,0,0,10,0,0" +
        std::string(7, ',') + "," + ",," + ",,,,," + "\n";
    EXPECT_EQ(tables.lastRow(), expected);
    tables.close();
    const std::vector<std::string> summary = lines(readText(dir.file("run_summary.csv")));
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[1] + "\n", expected);
    // The shut well has no segment pressure; P1 and I1 have well-completion columns, I1 at zero.
    EXPECT_EQ(readText(dir.file("run_masses.csv")), "TIME_DAYS,M_OIL,M_WATER\n2,7,8\n");
    EXPECT_EQ(readText(dir.file("run_wellcomp.csv")),
              "TIME_DAYS,OIL:P1,WATER:P1,OIL:I1,WATER:I1\n2,1.5,2.5,0,0\n");
}

TEST(OutputTables, AResumingRunCarriesTheBaseRowsOverWhenTheColumnsAgree) {
    ScratchDir dir;
    const CaseSpec c = scheduleCase();
    for (const bool sameColumns : {true, false}) {
        OutputTables tables;
        tables.open(dir.file(sameColumns ? "same" : "other"), c, TableOptions{});
        const std::string header = sameColumns ? tables.header() : "TIME_DAYS,FPR\n";
        ::testing::internal::CaptureStdout();
        tables.carryOver(header + "1,2\n", "TIME_DAYS,M_OIL\n1,5\n", "");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  sameColumns
                      ? ""
                      : "  warning: restart: the summary columns differ from the base run; its rows are "
                        "not copied\n");
        tables.close();
        const std::string prefix = dir.file(sameColumns ? "same" : "other");
        EXPECT_EQ(readText(prefix + "_summary.csv"), tables.header() + (sameColumns ? "1,2\n" : ""));
        EXPECT_EQ(readText(prefix + "_masses.csv"), "TIME_DAYS,M_OIL\n1,5\n");
    }
}

// The fluids in place come last, after the geomechanics columns: FGIP only with gas, each column in
// the deck's liquid or gas volume unit, in the row and in the results file.
TEST(OutputTables, InPlaceColumnsComeLastInTheDecksVolumeUnits) {
    struct Case {
        std::int32_t units;
        bool gas;
        const char* liquid;
        const char* gasUnit;
    };
    const std::vector<Case> cases = {{UnitSystem::Field, true, "STB", "SCF"},
                                     {UnitSystem::Metric, true, "SM3", "SM3"},
                                     {UnitSystem::Lab, false, "CM3", ""},
                                     {UnitSystem::SI, false, "SM3", ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.units));
        ScratchDir dir;
        CaseSpec c = scheduleCase();
        c.units = unitSystemOfKind(k.units);
        OutputTables tables;
        TableOptions options;
        options.geomechanics = true;
        options.inPlace = true;
        options.gasInPlace = k.gas;
        tables.open(dir.file("run"), c, options);
        const std::string last =
            k.gas ? ",GMSUBS,GMRSUBS,GMITS,FOIP,FWIP,FGIP\n" : ",GMSUBS,GMRSUBS,GMITS,FOIP,FWIP\n";
        EXPECT_TRUE(tables.header().ends_with(last)) << tables.header();

        std::vector<std::string> names, units;
        tables.resultsColumns(names, units);
        ASSERT_EQ(names.size(), units.size());
        ASSERT_GE(names.size(), k.gas ? 3U : 2U);
        const std::size_t foip = names.size() - (k.gas ? 3 : 2);
        EXPECT_EQ(names[foip], "FOIP");
        EXPECT_EQ(units[foip], k.liquid);
        EXPECT_EQ(names[foip + 1], "FWIP");
        EXPECT_EQ(units[foip + 1], k.liquid);
        if (k.gas) {
            EXPECT_EQ(names[foip + 2], "FGIP");
            EXPECT_EQ(units[foip + 2], k.gasUnit);
        }

        TableRow row;
        row.oilInPlace = 1500.0 * c.units.liquidVolume;
        row.waterInPlace = 2500.0 * c.units.liquidVolume;
        row.gasInPlace = 4.5e6 * c.units.gasVolume;
        tables.writeSummaryRow(row);
        const std::string& text = tables.lastRow();
        EXPECT_TRUE(text.ends_with(k.gas ? ",1500,2500,4500000\n" : ",1500,2500\n")) << text;
        tables.close();
    }
}

// The schedule's user quantities are the last columns: a field one once, a well one per typed well,
// a group one per group of the tree from FIELD, each in the unit its UNITS record gave; the row writes the
// values given.
TEST(OutputTables, UserQuantitiesAreTheLastColumnsInTheirUnits) {
    ScratchDir dir;
    CaseSpec c = scheduleCase();
    c.schedule[0].udq.definitions = {
        {"WUCAP", "WOPR P1", udq::parseExpression("WOPR P1"), UdqUpdate::on},
        {"FUSUM", "SUM(WOPR)", udq::parseExpression("SUM(WOPR)"), UdqUpdate::on}};
    c.schedule[0].udq.assignments = {{"GUA", "", 1.0, {}}, {"WUCAP", "P1", 2.0, {}}};
    c.schedule[0].udq.units["WUCAP"] = "STB/DAY";
    OutputTables tables;
    tables.open(dir.file("run"), c, TableOptions{});
    EXPECT_TRUE(tables.header().ends_with(",GGIR:G1,WUCAP:P1,WUCAP:I1,FUSUM,GUA:FIELD,GUA:G1\n"))
        << tables.header();
    ASSERT_EQ(tables.udqColumns().size(), 5u);
    EXPECT_EQ(tables.udqColumns()[2].name, "FUSUM");
    EXPECT_EQ(tables.udqColumns()[2].entity, "");
    std::vector<std::string> names, units;
    tables.resultsColumns(names, units);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[names.size() - 5], "WUCAP:P1");
    EXPECT_EQ(units[units.size() - 5], "STB/DAY");
    EXPECT_EQ(units[units.size() - 3], "");  // FUSUM has no UNITS record
    TableRow row;
    row.udq = {1.5, 2.5, -3, 0, 7};
    tables.writeSummaryRow(row);
    EXPECT_TRUE(tables.lastRow().ends_with(",1.5,2.5,-3,0,7\n")) << tables.lastRow();
    tables.close();
}

TEST(OutputTables, ASummaryThatCannotBeMadeStopsTheRun) {
    const CaseSpec c = scheduleCase();
    OutputTables tables;
    try {
        tables.open("/nonexistent-folder/run", c, TableOptions{});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot write /nonexistent-folder/run_summary.csv");
    }
}

}  // namespace
}  // namespace zan
