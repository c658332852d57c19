// The well rules' state across a restart. Run level: a deck whose monitors close completions and shut
// a well that its tests reopen three times at most; a run resumed after a shut with tests left, and
// one resumed after a completion was closed and the tests were used up, give the unbroken run's
// tables digit for digit (a resumed run that forgot the state never tested the shut well again, or
// reopened the closed completion). Record level: the records give back every shut with its settings,
// closure, test count and *CIRR multiplier, also from files that listed the shut wells' settings
// apart; a file without them restores nothing; damaged values fail the file. The group guide-rate
// formula's state comes back the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/restart_file.hpp"
#include "sim/oil_water_deck.hpp"
#include "sim/run_program.hpp"
#include "sim/well_rules.hpp"
#include "sim/well_rules_restart.hpp"
#include "support/scratch_folder.hpp"
#include "wells/group_control.hpp"
#include "wells/well.hpp"

namespace well_rules_restart_test {

namespace fs = std::filesystem;
using zan::testing::runProgram;
using zan::testing::slurp;

// P1 closes its worst completion at a water cut of 0.2 (completion 2 near day 235, completion 1 near
// day 255); P2 shuts below 900 stb/d (days 180, 200, 220 and 240) and is tested every 20 days, three
// times at most (its tests pass at days 194, 214.6 and 235); I1 injects at its BHP with a *CIRR
// multiplier. Reports at 0.01 day and every 10 days to day 300.01.
const std::string kDeck =
    zan::testing::oilWaterDeckTop() +
    "SOLUTION\nEQUIL\n8000 4000 9000 0 7000 0 1* 1* 0 /\nSUMMARY\nALL\nSCHEDULE\n"
    "WELSPECS\nP1 G1 10 10 1* OIL /\nP2 G1 10 1 1* OIL /\nI1 G1 1 1 1* WATER /\n/\n"
    "COMPDAT\nP1 10 10 1 3 OPEN 2* 0.5 /\nP2 10 1 1 3 OPEN 2* 0.5 /\nI1 1 1 1 3 OPEN 2* 0.5 /\n/\n"
    "WCONPROD\nP1 OPEN BHP 5* 3500 /\nP2 OPEN BHP 5* 3500 /\n/\nWECON\nP1 1* 1* 0.2 2* CON /\nP2 900 /\n/\n"
    "WCONINJE\nI1 WATER OPEN BHP 2* 5000 /\n/\nWINJMULT\nI1 4200 0.001 CIRR /\n/\nWTEST\nP2 20 E 3 /\n/\n"
    "TSTEP\n0.01 30*10 /\nEND\n";

class WellRulesRestartRun : public zan::testing::ScratchFolderTest {};

TEST_F(WellRulesRestartRun, ResumedRunsKeepClosuresShutsAndTests) {
    const std::string deck = file("RS.DATA", kDeck);
    const std::string base = (folder_ / "base").string();
    const auto r =
        runProgram(ZANSIM_PROGRAM, {deck, "--out", base, "--write-restart", "1", "--keep-restarts"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The events the resumed runs must carry over happen in the unbroken run.
    for (const char* event : {"well 'P1' completion 2 closed", "well 'P2' passes its test at day 214.",
                              "well 'P2' passes its test at day 234."})
        ASSERT_NE(r.out.find(event), std::string::npos) << event << "\n" << r.out;
    const std::string tables = slurp(base + "_summary.csv");

    struct Case {
        const char*
            report;  // day 210.01: P2 shut with two tests left; 250.01: completion 2 closed, P2 out of tests
        const char* name;
    };
    for (const Case& c : {Case{"_0022.rst", "shut well with tests left"},
                          Case{"_0026.rst", "closed completion, tests used up"}}) {
        SCOPED_TRACE(c.name);
        const std::string out = (folder_ / (std::string("resumed") + c.report)).string();
        const auto resumed = runProgram(ZANSIM_PROGRAM, {deck, "--out", out, "--restart", base + c.report});
        ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
        EXPECT_EQ(resumed.out.find("holds no state of the well rules"), std::string::npos) << resumed.out;
        EXPECT_EQ(slurp(out + "_summary.csv"), tables);
    }
}

// ---- the records ---------------------------------------------------------------------------------

class WellRulesRestartRecords : public zan::testing::ScratchFolderTest {
  protected:
    zan::RestartFile stored(const zan::RestartBuffer& buffer) const {
        const std::string path = (folder_ / "rules.rst").string();
        zan::writeRestartFile(buffer, path);
        return zan::RestartFile(path);
    }

    static std::vector<zan::Well> wells() {
        std::vector<zan::Well> list(2);
        list[0].name = "P1";
        list[1].name = "I1";
        for (std::int32_t c : {1, 2, 3}) {
            zan::Perforation p;
            p.completion = c;
            list[0].perforations.push_back(p);
        }
        list[1].perforations.resize(2);
        return list;
    }

    // The rules as the restart entry leaves them: the wells' fingerprints and I1's *CIRR setting.
    static zan::WellRules entryRules() {
        zan::WellRules rules;
        rules.specKeys = {{"P1", "keyP1"}, {"I1", "keyI1"}};
        rules.baseIndices["I1"] = {1.0, 2.0};
        rules.injectivityMaxima["I1"] = {1.0, 1.0};
        return rules;
    }
};

TEST_F(WellRulesRestartRecords, GiveBackEveryShutClosureTestAndMultiplier) {
    zan::WellRules written = entryRules();
    written.shutRecords["P2"] = {'E', 86400.0 * 200.01, 1, "keyP2"};
    written.closedCompletions["P1"] = {"keyP1", {2, 3}};
    written.closedRecords["P1"] = {'C', 86400.0 * 237.1, 2, ""};
    written.testsDone = {{"P2", 1}, {"P1", 4}};
    written.injectivityMaxima["I1"] = {1.25, 1.5};
    written.solvedLimits = {{"P1", 68.9e5}, {"I1", std::numeric_limits<double>::quiet_NaN()}};
    zan::RestartBuffer buffer;
    zan::writeWellRulesRestart(written, buffer);
    const zan::RestartFile file = stored(buffer);

    zan::WellRules read = entryRules();
    std::vector<zan::Well> list = wells();
    ASSERT_TRUE(zan::readWellRulesRestart(read, list, file));
    // The limit each well was held at in the last step: the first step after the restart judges
    // the wells as the unbroken run's step does.
    ASSERT_EQ(read.solvedLimits.size(), 2u);
    EXPECT_EQ(read.solvedLimits["P1"], 68.9e5);
    EXPECT_TRUE(std::isnan(read.solvedLimits["I1"]));
    ASSERT_EQ(read.shutRecords.count("P2"), 1u);
    EXPECT_EQ(read.shutRecords["P2"].reason, 'E');
    EXPECT_EQ(read.shutRecords["P2"].since, 86400.0 * 200.01);
    EXPECT_EQ(read.shutRecords["P2"].tests, 1);
    EXPECT_EQ(read.shutRecords["P2"].fingerprint, "keyP2");
    ASSERT_EQ(read.closedRecords.count("P1"), 1u);
    EXPECT_EQ(read.closedRecords["P1"].reason, 'C');
    EXPECT_EQ(read.closedRecords["P1"].tests, 2);
    EXPECT_EQ(read.closedCompletions["P1"].first, "keyP1");
    EXPECT_EQ(read.closedCompletions["P1"].second, (std::set<std::int32_t>{2, 3}));
    EXPECT_EQ(read.testsDone, written.testsDone);
    EXPECT_EQ(read.injectivityMaxima["I1"], (std::vector<double>{1.25, 1.5}));
    // The closed completions are closed again in the wells.
    EXPECT_TRUE(list[0].perforations[0].open);
    EXPECT_FALSE(list[0].perforations[1].open);
    EXPECT_FALSE(list[0].perforations[2].open);
}

// Files that kept the shut wells' settings in a list of their own beside the records ("sim.autoShut")
// give them back with the records; a shut well missing from the list fails the file.
TEST_F(WellRulesRestartRecords, ShutWellsSettingsListedApartAreRead) {
    const auto file = [&](const char* listed) {
        zan::RestartBuffer buffer;
        zan::appendRestartMap(buffer, "sim.ruleShut", {{"P1", {'E', 86400.0 * 30.0, 2}}});
        zan::appendRestartText(buffer, "sim.autoShut", listed);
        zan::appendRestartMap(buffer, "sim.ruleClosed", {});
        zan::appendRestartText(buffer, "sim.ruleClosedKeys", "");
        zan::appendRestartMap(buffer, "sim.ruleTests", {{"P1", {2.0}}});
        zan::appendRestartMap(buffer, "sim.injMax", {{"I1", {1.0, 1.0}}});
        return stored(buffer);
    };
    zan::WellRules read = entryRules();
    std::vector<zan::Well> list = wells();
    ASSERT_TRUE(zan::readWellRulesRestart(read, list, file("P1\nkeyP1\n")));
    ASSERT_EQ(read.shutRecords.count("P1"), 1u);
    EXPECT_EQ(read.shutRecords["P1"].fingerprint, "keyP1");
    EXPECT_EQ(read.shutRecords["P1"].tests, 2);
    EXPECT_FALSE(list[0].open);
    zan::WellRules other = entryRules();
    EXPECT_THROW(zan::readWellRulesRestart(other, list, file("P7\nkeyP7\n")), std::runtime_error);
}

TEST_F(WellRulesRestartRecords, FileWithoutThemRestoresNothing) {
    zan::RestartBuffer buffer;
    zan::appendRestartText(buffer, "sim.autoShut", "P2\nkeyP2\n");
    const zan::RestartFile file = stored(buffer);
    zan::WellRules rules = entryRules();
    std::vector<zan::Well> list = wells();
    EXPECT_FALSE(zan::readWellRulesRestart(rules, list, file));
    EXPECT_TRUE(rules.shutRecords.empty());
    EXPECT_EQ(rules.injectivityMaxima["I1"], (std::vector<double>{1.0, 1.0}));
    for (const zan::Perforation& p : list[0].perforations) EXPECT_TRUE(p.open);
}

TEST_F(WellRulesRestartRecords, DamagedValuesFailTheFile) {
    struct Case {
        const char* name;
        void (*damage)(zan::WellRules&);
    };
    const Case cases[] = {
        {"unknown reason",
         [](zan::WellRules& w) {
             w.shutRecords["P2"] = {'X', 0.0, 0, ""};
         }},
        {"negative test count", [](zan::WellRules& w) { w.testsDone["P2"] = -1; }},
        {"infinite held limit",
         [](zan::WellRules& w) { w.solvedLimits["P1"] = std::numeric_limits<double>::infinity(); }},

        {"multiplier below one",
         [](zan::WellRules& w) {
             w.injectivityMaxima["I1"] = {0.5, 1.0};
         }},
        {"multipliers of another connection count",
         [](zan::WellRules& w) { w.injectivityMaxima["I1"] = {1.0}; }},
        {"multipliers of a well without *INJMULT",
         [](zan::WellRules& w) { w.injectivityMaxima["P1"] = {1.0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zan::WellRules written = entryRules();
        c.damage(written);
        zan::RestartBuffer buffer;
        zan::writeWellRulesRestart(written, buffer);
        const zan::RestartFile file = stored(buffer);
        zan::WellRules read = entryRules();
        std::vector<zan::Well> list = wells();
        EXPECT_THROW(zan::readWellRulesRestart(read, list, file), std::runtime_error);
    }
}

// The group guide-rate formula's last calculation comes back whole (the next one damps against it and
// times its interval from it); a file without it leaves the formula unstarted; damaged values fail.
TEST_F(WellRulesRestartRecords, GroupFormulaGuidesComeBack) {
    zan::GroupControls written;
    written.formulaTime = 86400.0 * 95.0;
    written.formulaGuides.wells = {{"P1", 0.4}, {"P3", 0.25}};
    written.formulaGuides.groups = {{"G1", 0.65}, {"FIELD", 1.1}};
    written.formulaGuides.groupPotentials["G1"] = {0.2, 0.01, 0.0, 0.3};
    written.formulaGuides.groupPotentials["FIELD"] = {0.5, 0.02, 0.0, 0.7};
    zan::RestartBuffer buffer;
    zan::writeGroupFormulaRestart(written, buffer);
    zan::GroupControls read;
    zan::readGroupFormulaRestart(read, stored(buffer));
    EXPECT_EQ(read.formulaTime, written.formulaTime);
    EXPECT_EQ(read.formulaGuides.wells, written.formulaGuides.wells);
    EXPECT_EQ(read.formulaGuides.groups, written.formulaGuides.groups);
    ASSERT_EQ(read.formulaGuides.groupPotentials.count("G1"), 1u);
    EXPECT_EQ(read.formulaGuides.groupPotentials["G1"].oil, 0.2);
    EXPECT_EQ(read.formulaGuides.groupPotentials["G1"].reservoir, 0.3);

    zan::GroupControls unstarted;
    zan::RestartBuffer none;
    zan::writeGroupFormulaRestart(unstarted, none);
    zan::appendRestartText(none, "sim.other", "x");
    zan::readGroupFormulaRestart(unstarted, stored(none));
    EXPECT_LT(unstarted.formulaTime, 0.0);
    EXPECT_TRUE(unstarted.formulaGuides.wells.empty());

    // Damaged records: a well's guide rate of two values, a group's of four, a guide rate not a number.
    struct Damaged {
        const char* name;
        std::vector<double> well;
        std::vector<double> group;
    };
    const Damaged cases[] = {
        {"two values of a well", {0.4, 0.5}, {0.65, 0.2, 0.0, 0.0, 0.3}},
        {"four values of a group", {0.4}, {0.65, 0.2, 0.0, 0.0}},
        {"not a number", {std::numeric_limits<double>::quiet_NaN()}, {0.65, 0.2, 0.0, 0.0, 0.3}}};
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        zan::RestartBuffer damaged;
        zan::appendRestartDoubles(damaged, "grp.formulaTime", {86400.0});
        zan::appendRestartMap(damaged, "grp.formulaWells", {{"P1", c.well}});
        zan::appendRestartMap(damaged, "grp.formulaGroups", {{"G1", c.group}});
        zan::GroupControls target;
        EXPECT_THROW(zan::readGroupFormulaRestart(target, stored(damaged)), std::runtime_error);
    }
}

}  // namespace well_rules_restart_test
