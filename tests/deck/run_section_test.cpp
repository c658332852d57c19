// The *RUN section: report steps from *TIME and *DATE in every unit system, the well definitions
// they snapshot, the dissolution limits, the heater scan and the deck errors of these keywords.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/sat_table.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/run_wells.hpp"
#include "support/units.hpp"

using zan::testing::kDay;

namespace zan::deckread {
namespace run_section_test {

using Names = std::vector<std::string>;
constexpr double kInf = std::numeric_limits<double>::infinity();

std::unique_ptr<Reader> readRun(const std::string& deck, std::int32_t unitKind = UnitSystem::Field) {
    auto reader = testing::readerFor(deck);
    reader->units = unitSystemOfKind(unitKind);
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    return reader;
}

Names wellNames(const ReportStep& step) {
    Names names;
    for (const WellSpec& w : step.wells) names.push_back(w.name);
    return names;
}

struct StepRow {
    double time;      // s
    double stepHint;  // s
    Names wells;
};

void expectSchedule(const Reader& reader, const std::vector<StepRow>& expected) {
    const std::vector<ReportStep>& schedule = reader.caseSpec.schedule;
    ASSERT_EQ(schedule.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        EXPECT_DOUBLE_EQ(schedule[s].time, expected[s].time);
        EXPECT_DOUBLE_EQ(schedule[s].stepHint, expected[s].stepHint);
        EXPECT_EQ(wellNames(schedule[s]), expected[s].wells);
    }
}

// *START_TIME t: the time of the initial state in days; below 0 it is refused at its value.
TEST(RunSection, StartTimeInDays) {
    EXPECT_DOUBLE_EQ(readRun("*START_TIME 15.5\n*TIME 10\n*TIME 30\n")->caseSpec.startTime, 15.5 * 86400.0);
    EXPECT_DOUBLE_EQ(readRun("*TIME 10\n")->caseSpec.startTime, 0.0);
    EXPECT_EQ(testing::deckErrorOf([&] { readRun("*TIME 10\n*START_TIME -1\n"); }),
              "case.dat:2: *START_TIME must be >= 0");
}

// *START_TOTALS name op wp gp wi gi: liquids in the deck's liquid volume, gas in its gas volume
// (FIELD bbl and ft3, SI m3); a negative total and a name given twice are refused at their value.
TEST(RunSection, StartTotalsInSurfaceVolumes) {
    const std::string deck =
        "*START_TOTALS 'P1' 1000 200 5000 0 0\n*START_TOTALS FIELD 1 2 3 4 5\n*TIME 10\n";
    for (const std::int32_t kind : {std::int32_t(UnitSystem::Field), std::int32_t(UnitSystem::SI)}) {
        SCOPED_TRACE(kind);
        const double liquid = kind == UnitSystem::Field ? 0.158987294928 : 1.0;
        const double gas = kind == UnitSystem::Field ? 0.028316846592 : 1.0;
        const std::vector<StartTotals> t = readRun(deck, kind)->caseSpec.startTotals;
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].name, "P1");
        EXPECT_DOUBLE_EQ(t[0].producedOil, 1000 * liquid);
        EXPECT_DOUBLE_EQ(t[0].producedWater, 200 * liquid);
        EXPECT_DOUBLE_EQ(t[0].producedGas, 5000 * gas);
        EXPECT_EQ(t[1].name, "FIELD");
        EXPECT_DOUBLE_EQ(t[1].injectedWater, 4 * liquid);
        EXPECT_DOUBLE_EQ(t[1].injectedGas, 5 * gas);
    }
    EXPECT_EQ(testing::deckErrorOf([&] { readRun("*TIME 10\n*START_TOTALS 'P1' 1 2 -3 0 0\n"); }),
              "case.dat:2: *START_TOTALS: a total must be a number >= 0");
    EXPECT_EQ(testing::deckErrorOf(
                  [&] { readRun("*START_TOTALS 'P1' 1 2 3 0 0\n*START_TOTALS 'P1' 1 2 3 0 0\n"); }),
              "case.dat:2: *START_TOTALS of 'P1' are given twice");
}

TEST(RunSection, TimeStepsSnapshotTheWellsInEveryUnitSystem) {
    const std::string deck = R"(*WELL 'P1'
*PRODUCER 'P1'
*TIME 10
*WELL 'I1' *ATTACHTO 'G1'
*INJECTOR 'I1'
*DTWELL 0.5
*TIME 20
*TIME 20
*WELL 'P2'
*TIME 30.5
*WELL 'P3'
)";
    struct Case {
        std::int32_t kind;
        double day;  // seconds per deck time unit
    };
    const std::vector<Case> cases = {{UnitSystem::Field, kDay},
                                     {UnitSystem::SI, kDay},
                                     {UnitSystem::Metric, kDay},
                                     {UnitSystem::Lab, 60.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto reader = readRun(deck, c.kind);
        const double d = c.day;
        expectSchedule(
            *reader,
            {{10 * d, -1, {"P1"}}, {20 * d, 0.5 * d, {"P1", "I1"}}, {30.5 * d, -1, {"P1", "I1", "P2"}}});
        // Definitions after the last report time are in no step.
        EXPECT_EQ(reader->runScratch.wellOrder, (Names{"P1", "I1", "P2", "P3"}));
        EXPECT_DOUBLE_EQ(reader->runScratch.lastReportTime, 30.5 * d);
        EXPECT_EQ(reader->caseSpec.schedule[1].wells[1].group, "G1");
        EXPECT_TRUE(reader->caseSpec.schedule[1].wells[1].injector);
    }
}

TEST(RunSection, DatesCountSecondsFromTheFirstDate) {
    const auto reader = readRun(R"(*DATE 2020 1 1
*WELL 'P1'
*DATE 2020 1 1
*DATE 2020 1 2
*DATE 2020 1 2.5
*WELL 'P2'
*DATE 2020 3 1
*TIME 100
*DATE 2021 3 1
)");
    expectSchedule(*reader, {{kDay, -1, {"P1"}},
                             {129600, -1, {"P1"}},
                             {60 * kDay, -1, {"P1", "P2"}},
                             {100 * kDay, -1, {"P1", "P2"}},
                             {425 * kDay, -1, {"P1", "P2"}}});
    EXPECT_EQ(reader->caseSpec.startYear, 2020);
}

TEST(RunSection, StepsAreSnapshotsThatLaterKeywordsDoNotChange) {
    const auto reader = readRun(R"(*WELL 'P1'
*TIME 0
*TIME 1
*WELL 'P2'
*SHUTIN 'P1'
*TIME 2
*OPEN 'P*'
)");
    const auto& schedule = reader->caseSpec.schedule;
    ASSERT_EQ(schedule.size(), 3u);
    EXPECT_EQ(schedule[0].time, 0.0);
    EXPECT_TRUE(schedule[1].wells[0].open);
    EXPECT_EQ(wellNames(schedule[2]), (Names{"P1", "P2"}));
    EXPECT_FALSE(schedule[2].wells[0].open);
    EXPECT_TRUE(reader->runScratch.wells.at("P1").open);
}

TEST(RunSection, ReportStepToleratesRoundOffOnly) {
    struct Case {
        std::vector<double> times;
        std::vector<double> steps;  // empty: the last time fails
    };
    const std::vector<Case> cases = {
        {{0, 0}, {0}},
        {{-5e-7}, {-5e-7}},
        {{10, 10}, {10}},
        {{10, 10 - 5e-7}, {10}},
        {{10, 10 + 2e-9}, {10, 10 + 2e-9}},
        {{10, 10 - 2e-6}, {}},
        {{-2e-6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times.back());
        auto reader = testing::readerFor("");
        const std::string error = testing::deckErrorOf([&] {
            for (const double t : c.times) reportStep(*reader, t);
        });
        if (c.steps.empty()) {
            EXPECT_EQ(error, "*TIME/*DATE goes backwards");
            continue;
        }
        EXPECT_EQ(error, "no error");
        ASSERT_EQ(reader->caseSpec.schedule.size(), c.steps.size());
        for (std::size_t s = 0; s < c.steps.size(); ++s)
            EXPECT_EQ(reader->caseSpec.schedule[s].time, c.steps[s]);
    }
}

// *DRSDTR reads one rate per PVT region of the fluid section, with its *FREE / *ALL; *DRSDT after it
// (a rate or *OFF) sets every region again. Without the regions it is refused.
TEST(RunSection, DissolutionLimitsByPvtRegion) {
    const std::string regional = "*DRSDTR 1 *FREE 2\n*TIME 1\n";
    const struct {
        const char* after;  // the *DRSDT that follows the *DRSDTR
        double rate;        // the limit every region has then, 1/s
    } cases[] = {{"*DRSDT 3\n", 3.0 / 86400.0}, {"*DRSDT *OFF\n", std::numeric_limits<double>::infinity()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        auto reader = testing::readerFor(regional + c.after + "*TIME 2\n");
        reader->units = unitSystemOfKind(UnitSystem::Metric);
        reader->caseSpec.fluid.pvtRegions.resize(2);
        zan::testing::feedSection(*reader, zan::deckread::kRunSection);
        const auto& s = reader->caseSpec.schedule;
        ASSERT_EQ(s.size(), 2u);
        ASSERT_EQ(s[0].regionDrsdt.size(), 2u);
        EXPECT_DOUBLE_EQ(s[0].regionDrsdt[0].maxRate, 1.0 / 86400.0);
        EXPECT_TRUE(s[0].regionDrsdt[0].freeGasOnly);
        EXPECT_DOUBLE_EQ(s[0].regionDrsdt[1].maxRate, 2.0 / 86400.0);
        EXPECT_FALSE(s[0].regionDrsdt[1].freeGasOnly);
        EXPECT_TRUE(s[1].regionDrsdt.empty());
        EXPECT_EQ(s[1].maxDrsdt, c.rate);
        EXPECT_FALSE(s[1].drsdtFreeGasOnly);
    }
    EXPECT_EQ(testing::deckErrorOf([] { readRun("*DRSDTR 1 2\n"); }),
              "case.dat:1: *DRSDTR needs the PVT regions of the fluid section before it");
}

TEST(RunSection, DissolutionLimitsConvertPerDayInEveryUnitSystem) {
    const std::string deck = R"(*DRSDT 2 *FREE
*DRVDT 3
*TIME 1
*DRSDT *OFF
*TIME 2
*DRSDT 5 *ALL
*DRVDT *OFF
*TIME 3
*DRSDT 0
*TIME 4
)";
    struct Case {
        std::int32_t kind;
        double drsdt2, drvdt3, drsdt5;  // 1/s
    };
    const std::vector<Case> cases = {
        // FIELD: scf/stb per day; stb per thousand scf per day.
        {UnitSystem::Field, 4.122861265718409e-06, 1.9495081018518515e-07, 1.0307153164296023e-05},
        {UnitSystem::SI, 2.3148148148148147e-05, 3.472222222222222e-05, 5.787037037037037e-05},
        {UnitSystem::Metric, 2.3148148148148147e-05, 3.472222222222222e-05, 5.787037037037037e-05},
        {UnitSystem::Lab, 2.3148148148148147e-05, 3.472222222222222e-05, 5.787037037037037e-05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto reader = readRun(deck, c.kind);
        const auto& s = reader->caseSpec.schedule;
        ASSERT_EQ(s.size(), 4u);
        struct Row {
            double drsdt, drvdt;
            bool freeOnly;
        };
        const std::vector<Row> expected = {
            {c.drsdt2, c.drvdt3, true}, {kInf, c.drvdt3, true}, {c.drsdt5, kInf, false}, {0.0, kInf, false}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(s[i].maxDrsdt, expected[i].drsdt);
            EXPECT_DOUBLE_EQ(s[i].maxDrvdt, expected[i].drvdt);
            EXPECT_EQ(s[i].drsdtFreeGasOnly, expected[i].freeOnly);
            EXPECT_EQ(s[i].nupcol, 3);
        }
    }
}

TEST(RunSection, WellKeywordNumbersAndOptions) {
    const auto reader = readRun(R"(*WELL 'Prod'
*WELL inj
*WELL 10 'X'
*WELL 'Y' *ATTACHTO 'G1' *VERT 2 3 *FRAC 0.5 *ATTACHTO G2
*WELL 'Prod'
*WELL 3 'Prod' *FRAC 1
*TIME 1
)");
    struct Row {
        const char* name;
        std::int32_t number;
        const char* group;
    };
    const std::vector<Row> rows = {
        {"Prod", 3, "FIELD"}, {"INJ", 2, "FIELD"}, {"X", 10, "FIELD"}, {"Y", 4, "G2"}};
    const auto& step = reader->caseSpec.schedule.at(0);
    ASSERT_EQ(step.wells.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(step.wells[i].name, rows[i].name);
        EXPECT_EQ(step.wells[i].number, rows[i].number);
        EXPECT_EQ(step.wells[i].group, rows[i].group);
    }
    EXPECT_EQ(reader->runScratch.wellNumbers.at(3), "Prod");
    EXPECT_EQ(reader->runScratch.wellNumbers.at(1), "Prod");  // the first number stays registered
    EXPECT_EQ(reader->runScratch.vertI.at("Y"), 2);
    EXPECT_EQ(reader->runScratch.vertJ.at("Y"), 3);
    EXPECT_EQ(reader->runScratch.wellFractions.at("Y"), 0.5);
    EXPECT_EQ(reader->runScratch.wellFractions.at("Prod"), 1.0);
    EXPECT_EQ(reader->runScratch.currentWells, Names{"Prod"});
}

TEST(RunSection, WellTypesAndStates) {
    struct Case {
        const char* deck;
        const char* well;
        bool typed, injector, open, unweighted, cyclic, crossflow;
    };
    const std::vector<Case> cases = {
        {"*WELL 'P1'\n*PRODUCER 'P1'\n*SHUTIN 'P1'\n*INJECTOR 'P1'", "P1", true, true, false, false, false,
         false},
        {"*WELL 'P1'\n*SHUTIN 'P1'\n*PRODUCER 'P1'", "P1", true, false, true, false, false, false},
        {"*WELL 'I1'\n*INJECTOR *UNWEIGHT *MOBWEIGHT *IMPLICIT 'I1'", "I1", true, true, true, true, false,
         false},
        {"*WELL 'I1'\n*INJECTOR *UNWEIGHT 1\n*PRODUCER 'I1'", "I1", true, false, true, false, false, false},
        {"*WELL 'C1'\n*SHUTIN 'C1'\n*CYCLPROD 'C1'", "C1", true, false, true, false, true, false},
        {"*WELL 'C1'\n*INJECTOR 'C1'\n*CYCLPROD 'C1'", "C1", true, true, true, false, true, false},
        {"*WELL 'A'\n*WELL 'B'\n*XFLOW-MODEL 'A' 2 *FULLY-MIXED", "B", false, false, true, false, false,
         true},
        {"*WELL 'A'\n*XFLOW-MODEL 1 *FULLY-MIXED\n*XFLOW-MODEL 'A' ZERO-FLOW", "A", false, false, true, false,
         false, false},
        {"*WELL 'A'\n*SHUTIN 'A'\n*OPEN 1", "A", false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        const auto reader = readRun(c.deck);
        const WellSpec& w = reader->runScratch.wells.at(c.well);
        EXPECT_EQ(w.typed, c.typed);
        EXPECT_EQ(w.injector, c.injector);
        EXPECT_EQ(w.open, c.open);
        EXPECT_EQ(w.unweighted, c.unweighted);
        EXPECT_EQ(w.cyclicProducer, c.cyclic);
        EXPECT_EQ(w.fullyMixedCrossflow, c.crossflow);
        EXPECT_TRUE(reader->caseSpec.warnings.empty());
    }
}

TEST(RunSection, TypeKeywordsResetConstraintsAndWellboreOnly) {
    auto reader = testing::readerFor("*PRODUCER 'P1' 'I1'\n*INJECTOR *EXPLICIT 'I1'");
    for (const char* name : {"P1", "I1"}) {
        reader->runScratch.wellOrder.push_back(name);
        WellSpec& w = insertWell(*reader, name);
        w.name = name;
        w.constraints.push_back(WellConstraint{});
        w.wellbore.enabled = true;
        w.wellbore.depth = 1000.0;
        w.perforations.push_back(PerforationSpec{});
        w.group = "G1";
    }
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    for (const char* name : {"P1", "I1"}) {
        const WellSpec& w = reader->runScratch.wells.at(name);
        EXPECT_TRUE(w.constraints.empty());
        EXPECT_FALSE(w.wellbore.enabled);
        EXPECT_EQ(w.wellbore.depth, 0.0);
        EXPECT_EQ(w.wellbore.casingLength, -1.0);
        EXPECT_EQ(w.perforations.size(), 1u);
        EXPECT_EQ(w.group, "G1");
    }
    EXPECT_EQ(reader->runScratch.currentWells, Names{"I1"});
    EXPECT_EQ(reader->caseSpec.warnings,
              Names{"case.dat:2: *INJECTOR: *EXPLICIT mobility treated as implicit"});
}

TEST(RunSection, UnknownKeywordConsumesNothing) {
    auto reader = testing::readerFor("*NOSUCH 1 2");
    reader->cursor = 1;
    reader->readRunKeyword("NOSUCH");
    EXPECT_TRUE(reader->keywordNotRead);
    EXPECT_EQ(reader->cursor, 1u);
}

// Heater arrays on a 3 x 1 x 2 grid, block (3,1,2) of the deck heated.
struct HeaterCase {
    const char* label;
    std::int32_t unitKind;
    std::map<std::string, std::vector<double>> arrays;
    std::vector<std::uint8_t> autoHeater, autoCooler;
    const char* error;  // "" when the scan succeeds
    std::vector<HeaterSpec> expected;
};

HeaterSpec heater(std::int32_t cell, double rate, double coefficient, double setPoint,
                  std::array<double, 6> faces = {}, bool autoHeater = false, bool autoCooler = false) {
    HeaterSpec h;
    h.cell = cell;
    h.rate = rate;
    h.coefficient = coefficient;
    h.setPoint = setPoint;
    h.faceCoefficients = faces;
    h.autoHeater = autoHeater;
    h.autoCooler = autoCooler;
    return h;
}

TEST(RunSection, HeaterScanConvertsAndOrdersTheHeatedBlocks) {
    const std::vector<double> at6 = {0, 0, 0, 0, 0, 10};  // block (3,1,2) only
    const std::vector<double> zero = {0, 0, 0, 0, 0, 0};
    const std::vector<HeaterCase> cases = {
        {"SI rate alone needs no set point",
         UnitSystem::SI,
         {{"HEATR", {0, 0, 0, 0, 0, kDay}}},
         {},
         {},
         "",
         {heater(5, 1.0, 0.0, 273.15)}},
        {"FIELD rate, Btu/day",
         UnitSystem::Field,
         {{"HEATR", {0, 0, 0, 0, 0, 100}}},
         {},
         {},
         "",
         {heater(5, 1.2211294590509258, 0.0, 255.3722222222222)}},
        {"FIELD coefficient and face",
         UnitSystem::Field,
         {{"UHTR", at6}, {"UHTRAREAJ+", at6}, {"TMPSET", {0, 0, 0, 0, 0, 100}}},
         {},
         {},
         "",
         {heater(5, 0.0, 0.21980330262916667, 310.92777777777775, {0, 0, 0, 2.3659430587972863, 0, 0})}},
        {"UHTR without TMPSET",
         UnitSystem::SI,
         {{"UHTR", at6}},
         {},
         {},
         "case.dat:1: *TIME: heater in block (3,1,2) without *TMPSET",
         {}},
        {"face without TMPSET",
         UnitSystem::SI,
         {{"UHTRAREAK-", at6}, {"HEATR", zero}},
         {},
         {},
         "case.dat:1: *TIME: heater in block (3,1,2) without *TMPSET",
         {}},
        {"deck order, automatic flags",
         UnitSystem::SI,
         {{"HEATR", {kDay, 0, 0, 0, kDay, kDay}}},
         {1, 0, 0, 0, 0, 1},
         {1, 1, 1, 0, 1, 0},
         "",
         {heater(0, 1, 0, 273.15, {}, true, false), heater(4, 1, 0, 273.15, {}, false, true),
          heater(5, 1, 0, 273.15, {}, true, false)}},
        {"marks alone heat nothing", UnitSystem::SI, {}, {1, 1, 1, 1, 1, 1}, {}, "", {}},
    };
    for (const HeaterCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto reader = testing::readerFor("*TIME 1", 3, 1, 2);
        reader->caseSpec.grid.kdirUp = false;
        reader->units = unitSystemOfKind(c.unitKind);
        reader->runScratch.heaterArrays = c.arrays;
        reader->runScratch.autoHeater = c.autoHeater;
        reader->runScratch.autoCooler = c.autoCooler;
        const std::string error =
            testing::deckErrorOf([&] { zan::testing::feedSection(*reader, zan::deckread::kRunSection); });
        if (*c.error != '\0') {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(reader->caseSpec.schedule.empty());  // a failed step is not appended
            continue;
        }
        ASSERT_EQ(reader->caseSpec.schedule.size(), 1u);
        const std::vector<HeaterSpec>& got = reader->caseSpec.schedule[0].heaters;
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].cell, c.expected[i].cell);
            EXPECT_DOUBLE_EQ(got[i].rate, c.expected[i].rate);
            EXPECT_DOUBLE_EQ(got[i].coefficient, c.expected[i].coefficient);
            EXPECT_DOUBLE_EQ(got[i].setPoint, c.expected[i].setPoint);
            for (int f = 0; f < 6; ++f)
                EXPECT_DOUBLE_EQ(got[i].faceCoefficients[f], c.expected[i].faceCoefficients[f]);
            EXPECT_EQ(got[i].autoHeater, c.expected[i].autoHeater);
            EXPECT_EQ(got[i].autoCooler, c.expected[i].autoCooler);
        }
    }
}

TEST(RunSection, HeaterScanWithLayersCountedUpwards) {
    // nk = 10 numbered upwards: deck layer 1 is the bottom, internal layer 9; its K- face is the
    // internal K+ face.
    auto reader = testing::readerFor("*TIME 1", 1, 1, 10);
    reader->caseSpec.grid.kdirUp = true;
    reader->units = unitSystemOfKind(UnitSystem::SI);
    std::vector<double> face(10, 0.0);
    face[0] = kDay;
    reader->runScratch.heaterArrays = {{"UHTRAREAK-", face}, {"TMPSET", std::vector<double>(10, 50.0)}};
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    const auto& heaters = reader->caseSpec.schedule.at(0).heaters;
    ASSERT_EQ(heaters.size(), 1u);
    EXPECT_EQ(heaters[0].cell, 9);
    EXPECT_DOUBLE_EQ(heaters[0].faceCoefficients[5], 1.0);
    EXPECT_EQ(heaters[0].faceCoefficients[4], 0.0);
    EXPECT_DOUBLE_EQ(heaters[0].setPoint, 323.15);
}

TEST(RunSection, DeckErrorsOfTimesAndWellDefinitions) {
    struct Case {
        const char* deck;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"*DRSDT -1", "case.dat:1: *DRSDT must be >= 0"},
        {"*DRVDT -0.5", "case.dat:1: *DRVDT must be >= 0"},
        {"*DRSDT *FREE", "case.dat:1: *DRSDT: expected a number, found '*FREE'"},
        {"*DTWELL\n*TIME 1", "case.dat:2: *DTWELL: expected a number, found '*TIME'"},
        {"*TIME 10\n*TIME 5\n*WELL 'A'", "case.dat:2: *TIME/*DATE goes backwards"},
        {"*TIME -1", "case.dat:1: *TIME/*DATE goes backwards"},
        {"*TIME 5\n*DATE 2020 1 1",
         "case.dat:2: *DATE after *TIME: start the schedule with a *DATE (the start date) when dates are "
         "used"},
        {"*DATE 2020 1 10\n*DATE 2020 1 20\n*DATE 2020 1 15\n*TIME 30",
         "case.dat:3: *TIME/*DATE goes backwards"},
        {"*DATE 2020 1 10\n*DATE 2020 1 20\n*DATE 2020 1 10", "case.dat:3: *TIME/*DATE goes backwards"},
        {"*WELL 'W' *FRAC 0", "case.dat:1: *WELL 'W' *FRAC must lie in (0, 1]"},
        {"*WELL 'W' *FRAC 1.5\n*TIME 1", "case.dat:1: *WELL 'W' *FRAC must lie in (0, 1]"},
        {"*WELL *VERT 1 1", "case.dat:1: *WELL: expected a well name"},
        {"*WELL", "case.dat:1: *WELL: expected a well name"},
        {"*WELL 'W' *VERT 1", "case.dat:1: *WELL: unexpected end of deck"},
        {"*WELL 'P1'\n*PRODUCER *UNWEIGHT 'P1'",
         "case.dat:2: *PRODUCER: *UNWEIGHT applies to injectors only"},
        {"*PRODUCER\n'P1'", "case.dat:2: *PRODUCER: expected a well name or number"},
        {"*INJECTOR 'NOPE'", "case.dat:1: *INJECTOR: unknown well 'NOPE'"},
        {"*WELL 'P1'\n*SHUTIN 'P1' 'Q1'", "case.dat:2: *SHUTIN: unknown well 'Q1'"},
        {"*WELL 'P1'\n*OPEN 4", "case.dat:2: *OPEN: expected a well name or number"},
        {"*WELL 'C1'\n*CYCLPROD\n'C1'", "case.dat:3: *CYCLPROD: expected a well name"},
        {"*CYCLPROD 'C1'", "case.dat:1: *CYCLPROD: unknown well 'C1'"},
        {"*WELL 'A'\n*XFLOW-MODEL 'A' *MIXED", "case.dat:2: *XFLOW-MODEL expects *FULLY-MIXED or *ZERO-FLOW"},
        {"*WELL 'A'\n*XFLOW-MODEL 'A'", "case.dat:2: *XFLOW-MODEL expects *FULLY-MIXED or *ZERO-FLOW"},
        {"*TIME 1\n*UHTRAREAI+ *IJK 3 1 2 5.0\n*TIME 2",
         "case.dat:3: *TIME: heater in block (3,1,2) without *TMPSET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto reader = testing::readerFor(c.deck, 3, 1, 2);
        EXPECT_EQ(
            testing::deckErrorOf([&] { zan::testing::feedSection(*reader, zan::deckread::kRunSection); }),
            c.error);
    }
}

// ---- Whole decks through the section loop --------------------------------------------------------

// The case of a deck with a one-block grid, given what the end of the deck needs beyond it: one
// rock type, one PVT region and an equilibration pressure.
CaseSpec readWholeDeck(const std::string& text, const std::string& unitsLine = "") {
    // The grid takes 7 lines after the units line; the *RUN section's lines follow.
    auto r = testing::readerFor(unitsLine + R"(*GRID *CART 1 1 1
*DI *CON 100
*DJ *CON 100
*DK *CON 10
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *CON 100 *PERMK *CON 10
)" + text);
    SatTable table;
    table.setSwt({0.2, 1.0}, {0.0, 1.0}, {1.0, 0.0}, {});
    r->caseSpec.satTables.push_back(table);
    r->caseSpec.fluid.pvtRegions.emplace_back();
    r->initialScratch.refPressureGiven = true;
    return r->read("case.dat");
}

TEST(RunSection, WholeDeckScheduleWithFractionsAndStop) {
    struct Case {
        const char* units;
        double day;
    };
    for (const Case& c : std::vector<Case>{{"*INUNIT *SI", kDay}, {"*INUNIT *LAB", 60.0}}) {
        SCOPED_TRACE(c.units);
        const CaseSpec spec = readWholeDeck(R"(*RUN
*WELL 'P1' *FRAC 0.5
*TIME 1
*WELL 2 'P2'
*DTWELL 0.25
*TIME 2.5
*STOP
*TIME 3
)",
                                            std::string(c.units) + "\n");
        ASSERT_EQ(spec.schedule.size(), 2u);
        EXPECT_DOUBLE_EQ(spec.schedule[0].time, c.day);
        EXPECT_DOUBLE_EQ(spec.schedule[1].time, 2.5 * c.day);
        EXPECT_DOUBLE_EQ(spec.schedule[1].stepHint, 0.25 * c.day);
        EXPECT_EQ(wellNames(spec.schedule[1]), (Names{"P1", "P2"}));
        // The fraction reaches every copy of the well when the deck ends.
        EXPECT_EQ(spec.schedule[0].wells[0].wellbore.fraction, 0.5);
        EXPECT_EQ(spec.schedule[1].wells[0].wellbore.fraction, 0.5);
        EXPECT_EQ(spec.schedule[1].wells[1].wellbore.fraction, 1.0);
    }
}

TEST(RunSection, WholeDeckErrorsAreLocated) {
    EXPECT_EQ(testing::deckErrorOf(
                  [] { readWholeDeck("*RUN\n*DATE 2020 1 1\n*DATE 2020 1 1\n*TIME 1\n*TIME 0.5"); }),
              "case.dat:12: *TIME/*DATE goes backwards");
    // A first *DATE alone makes no step.
    EXPECT_EQ(testing::deckErrorOf([] { readWholeDeck("*RUN\n*DATE 2020 1 1\n*WELL 'P1'"); }),
              "case.dat: no *TIME or *DATE after *RUN \xE2\x80\x94 nothing to simulate");
    // The totals of a name that is no well of the schedule, at their keyword.
    EXPECT_EQ(testing::deckErrorOf([] {
                  readWholeDeck("*RUN\n*DATE 2020 1 1\n*START_TOTALS 'P9' 1 0 0 0 0\n*WELL 'P1'\n*TIME 1");
              }),
              "case.dat:10: *START_TOTALS: no well 'P9' in the schedule");
}

}  // namespace run_section_test
}  // namespace zan::deckread
