// *ACTION ... *END-ACTION and *WLIST in the *RUN section: the native form gives the action records of
// the same ECLIPSE schedule imported, a firing applies its keywords at the report time that follows it
// as the import applies ACTIONX's, refusals are located, and a run fires on the same day with the same
// summary as the imported twin.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/action_spec.hpp"
#include "core/units.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/run_controls_fixture.hpp"
#include "deck/summary_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace run_action_test {

using zan::ActionCondition;
using zan::ActionSpec;
using zan::ReportStep;
using zan::WellSpec;

void expectSameCondition(const ActionCondition& a, const ActionCondition& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.text, b.text);
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (std::size_t n = 0; n < a.parts.size(); ++n) expectSameCondition(a.parts[n], b.parts[n]);
}

// The records of two actions, field by field; their keywords are each form's own.
void expectSameAction(const ActionSpec& a, const ActionSpec& b) {
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_DOUBLE_EQ(a.minWait, b.minWait);
    expectSameCondition(a.condition, b.condition);
    EXPECT_EQ(zan::actionVectorsRead(a.condition), zan::actionVectorsRead(b.condition));
}

bool isOpen(const ReportStep& step, const std::string& name) {
    for (const WellSpec& w : step.wells)
        if (w.name == name) return w.open;
    throw std::runtime_error("no well " + name);
}

}  // namespace run_action_test

class RunActionImportTwin : public zan::testing::ScratchFolderTest {
  protected:
    std::unique_ptr<zan::deckread::Reader> readRun(const std::string& run) {
        auto r = zan::testing::readerFor(run, 10, 10, 3, (folder_ / "case.dat").string());
        r->units = zan::unitSystemOfKind(zan::UnitSystem::Field);
        r->caseSpec.units = r->units;
        zan::testing::feedSection(*r, zan::deckread::kRunSection);
        return r;
    }
    void writeTwin() {
        file("sched.data", R"(RUNSPEC
FIELD
START
1 JAN 2000 /
SCHEDULE
UDQ
DEFINE FUX FOPR * 2 /
/
WELSPECS
'P1' 'G' 1 1 /
'P2' 'G' 2 2 /
'P3' 'G' 3 3 /
/
COMPDAT
'P1' 1 1 1 3 /
'P2' 2 2 1 3 /
'P3' 3 3 1 3 /
/
WCONPROD
'P1' OPEN ORAT 500 4* 500 /
'P2' OPEN ORAT 500 4* 500 /
'P3' OPEN ORAT 500 4* 500 /
/
WLIST
'*PRODS' NEW 'P1' 'P2' /
/
ACTIONX
'A1' 3 10 /
FWCT > 0.5 AND /
WWCT '*PRODS' > 0.6 /
/
WELOPEN
'?' 'SHUT' /
/
ENDACTIO
ACTIONX
'B2' /
( FUX > 10 OR /
DAY > 3 ) AND /
MONTH >= FEB /
/
WELOPEN
'P3' 'SHUT' /
/
ENDACTIO
DATES
1 FEB 2000 /
1 MAR 2000 /
/
)");
    }
    std::string nativeTwin() const {
        return "*DATE 2000 1 1\n"
               "*UDQ *DEFINE FUX 'FOPR * 2'\n"
               "*GEOMETRY *K 0.25 0.249 1.0 0.0\n"
               "*WELL 'P1' *ATTACHTO 'G'\n*WELL 'P2' *ATTACHTO 'G'\n*WELL 'P3' *ATTACHTO 'G'\n"
               "*PERF *GEO 'P1'\n 1 1 1 1.0\n 1 1 2 1.0\n 1 1 3 1.0\n"
               "*PERF *GEO 'P2'\n 2 2 1 1.0\n 2 2 2 1.0\n 2 2 3 1.0\n"
               "*PERF *GEO 'P3'\n 3 3 1 1.0\n 3 3 2 1.0\n 3 3 3 1.0\n"
               "*PRODUCER 'P1' 'P2' 'P3'\n*OPERATE *MAX *STO 500\n*OPERATE *MIN *BHP 500\n"
               "*WLIST '*PRODS' *NEW 'P1' 'P2'\n"
               "*ACTION A1 *RUNS 3 *WAIT 10\n"
               "  *WHEN \"FWCT > 0.5 AND WWCT '*PRODS' > 0.6\"\n"
               "*SHUTIN '?'\n"
               "*END-ACTION\n"
               "*ACTION 'B2'\n"
               "  *WHEN '( FUX > 10 OR'\n"
               "  *WHEN 'DAY > 3 ) AND MONTH >= FEB'\n"
               "*SHUTIN 'P3'\n"
               "*END-ACTION\n"
               "*DATE 2000 2 1\n*DATE 2000 3 1\n";
    }
};

// The native actions and well list make the imported schedule's action records, field by field; the
// native keywords are kept with their places.
TEST_F(RunActionImportTwin, NativeActionsMatchTheImportedSchedule) {
    writeTwin();
    auto native = readRun(nativeTwin());
    auto imported = readRun("*DATE 2000 1 1\n*SCHEDULE *IMPORT 'sched.data'\n");
    const auto& a = native->caseSpec.schedule;
    const auto& b = imported->caseSpec.schedule;
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        ASSERT_EQ(a[n].actions.size(), 2u);
        ASSERT_EQ(b[n].actions.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
            run_action_test::expectSameAction(a[n].actions[k], b[n].actions[k]);
    }
    const zan::ActionSpec& a1 = a[0].actions[0];
    EXPECT_EQ(a1.runs, 3);
    EXPECT_DOUBLE_EQ(a1.minWait, 10.0 * zan::kSecondsPerDay);
    // The well list stands for its wells, one OR'ed comparison each.
    EXPECT_EQ(zan::actionVectorsRead(a1.condition), (std::vector<std::string>{"FWCT", "WWCT"}));
    ASSERT_EQ(a1.condition.parts.size(), 2u);
    EXPECT_EQ(a1.condition.parts[1].kind, zan::ActionCondition::Kind::anyOf);
    EXPECT_EQ(a1.condition.parts[1].parts.size(), 2u);
    EXPECT_EQ(a1.place, (folder_ / "case.dat").string() + ":23");
    ASSERT_EQ(a1.keywords.size(), 1u);
    EXPECT_EQ(a1.keywords[0].name, "SHUTIN");
    EXPECT_EQ(a1.keywords[0].place, (folder_ / "case.dat").string() + ":25");
    EXPECT_EQ(a1.keywords[0].lines, (std::vector<std::string>{"'?'"}));
    EXPECT_EQ(a[0].actions[1].runs, 1);
    EXPECT_EQ(a[0].actions[1].condition.kind, zan::ActionCondition::Kind::allOf);
}

// The run's firings, applied at the report time after them: '?' stands for the wells the firing
// matched, a firing of no wells leaves the keyword that names them out, and the wells are shut from
// the report step that holds the firing on, in the native and in the imported schedule alike.
TEST_F(RunActionImportTwin, FiringsApplyAsTheImportAppliesThem) {
    writeTwin();
    struct Case {
        std::vector<zan::ActionFiring> firings;
        std::vector<std::vector<bool>> open;  // P1 P2 P3 of each report step
    };
    const double day = zan::kSecondsPerDay;
    const Case cases[] = {
        {{}, {{true, true, true}, {true, true, true}}},
        {{{"A1", 12 * day, {"P2"}}}, {{true, false, true}, {true, false, true}}},
        {{{"A1", 40 * day, {"P1", "P2"}}}, {{true, true, true}, {false, false, true}}},
        {{{"A1", 12 * day, {}}, {"B2", 35 * day, {}}}, {{true, true, true}, {true, true, false}}},
        // A firing at a report time belongs to the step that ends there; the run takes it over from the next.
        {{{"B2", 31 * day, {}}}, {{true, true, false}, {true, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firings.size());
        const zan::ActionFiringsScope scope(c.firings);
        auto native = readRun(nativeTwin());
        auto imported = readRun("*DATE 2000 1 1\n*SCHEDULE *IMPORT 'sched.data'\n");
        for (const auto* schedule : {&native->caseSpec.schedule, &imported->caseSpec.schedule}) {
            ASSERT_EQ(schedule->size(), c.open.size());
            for (std::size_t n = 0; n < c.open.size(); ++n)
                for (std::size_t w = 0; w < 3; ++w) {
                    SCOPED_TRACE("step " + std::to_string(n) + " P" + std::to_string(w + 1));
                    EXPECT_EQ(run_action_test::isOpen((*schedule)[n], "P" + std::to_string(w + 1)),
                              c.open[n][w]);
                }
        }
    }
}

// A firing re-reads keywords after the deck's last one: the current wells of the deck's own keywords
// are kept, so an *OPERATE after the report time still means the wells named before it.
TEST(RunAction, FiringKeepsTheCurrentWells) {
    const std::vector<zan::ActionFiring> firings{{"A", 5 * zan::kSecondsPerDay, {}}};
    const zan::ActionFiringsScope scope(firings);
    auto r = zan::testing::readRun(
        "*DATE 2000 1 1\n*WELL 'P1'\n*WELL 'P2'\n*PRODUCER 'P1'\n"
        "*ACTION A *WHEN 'FOPR > 1'\n*PRODUCER 'P2'\n*OPERATE *MAX *STO 7\n*END-ACTION\n"
        "*DATE 2000 1 11\n*OPERATE *MAX *STO 9\n*DATE 2000 1 21\n");
    const auto& wells = r->runScratch.wells;
    ASSERT_FALSE(wells.at("P1").constraints.empty());
    ASSERT_FALSE(wells.at("P2").constraints.empty());
    const zan::UnitSystem field = zan::unitSystemOfKind(zan::UnitSystem::Field);
    const double rate = field.liquidVolume / field.time;
    EXPECT_NEAR(wells.at("P1").constraints.front().value, 9 * rate, 1e-9);
    EXPECT_NEAR(wells.at("P2").constraints.front().value, 7 * rate, 1e-9);
}

// At a firing, '?' stands for the wells it matched and a well list's name for the list's wells; the one
// value of *ALTER '?' v stands for each well; a keyword naming wells that are none is left out.
TEST(RunAction, PlaceholdersStandForTheirWells) {
    struct Case {
        const char* keywords;
        std::vector<std::string> matched;
        std::vector<bool> open;  // P1 P2 P3 after the firing
        double p1Rate;           // stb/d, P1's first constraint
    };
    const Case cases[] = {
        {"*SHUTIN '?'\n", {"P1", "P3"}, {false, true, false}, 100},
        {"*SHUTIN '?'\n*ALTER 'P1'\n 40\n", {}, {true, true, true}, 40},
        {"*SHUTIN '*L'\n", {}, {false, false, true}, 100},
        {"*ALTER '?'\n 250\n", {"P1", "P2"}, {true, true, true}, 250},
        {"*TARGET *STO '?'\n 60\n", {"P2", "P1"}, {true, true, true}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords);
        const std::vector<zan::ActionFiring> firings{{"A", 5 * zan::kSecondsPerDay, c.matched}};
        const zan::ActionFiringsScope scope(firings);
        auto r = zan::testing::readRun(
            std::string("*DATE 2000 1 1\n*WELL 'P1'\n*WELL 'P2'\n*WELL 'P3'\n*PRODUCER 'P1' 'P2' 'P3'\n"
                        "*OPERATE *MAX *STO 100\n*WLIST '*L' *NEW 'P1' 'P2'\n*ACTION A *WHEN 'FOPR > 1'\n") +
            c.keywords + "*END-ACTION\n*DATE 2000 1 11\n");
        const auto& wells = r->runScratch.wells;
        for (std::size_t w = 0; w < 3; ++w)
            EXPECT_EQ(wells.at("P" + std::to_string(w + 1)).open, c.open[w]) << "P" << w + 1;
        const zan::UnitSystem field = zan::unitSystemOfKind(zan::UnitSystem::Field);
        const double rate = field.liquidVolume / field.time;
        for (const std::string& w : c.matched) {
            if (std::string(c.keywords).find("*SHUTIN") == std::string::npos) {
                EXPECT_NEAR(wells.at(w).constraints.front().value, c.p1Rate * rate, 1e-9) << w;
            }
        }
        EXPECT_NEAR(wells.at("P1").constraints.front().value, c.p1Rate * rate, 1e-9);
    }
}

// What the import refuses in a condition is refused natively at its *WHEN row; the form's own
// mistakes at their token.
TEST(RunAction, RefusalsAreLocated) {
    struct Case {
        const char* deck;
        const char* message;
    };
    const Case cases[] = {
        {"*ACTION A *WHEN 'FXYZ > 1'\n*END-ACTION\n",
         "case.dat:1: *ACTION A: the vector FXYZ cannot be evaluated at a time step's end (not supported "
         "yet)"},
        {"*ACTION A\n *WHEN 'FOPR > 1 AND'\n *WHEN 'FWCT >'\n*END-ACTION\n",
         "case.dat:3: *ACTION A: condition 'FWCT >': expected a number, a vector or '(', found end of the "
         "expression at column 7 of the expression"},
        {"*ACTION A *WHEN 'FOPR > 1'\n*WELL 'P1'\n*SHUTIN 'P1'\n", "case.dat:1: *ACTION A: no *END-ACTION"},
        {"*ACTION A *WHEN 'FOPR > 1'\n*UDQ *ASSIGN FUX 1\n*END-ACTION\n",
         "case.dat:2: *ACTION A: the keyword *UDQ inside an action is not supported yet"},
        {"*ACTION A *WHEN 'FOPR > 1'\n*SHUTIN 'P1'\n*TIME 10\n",
         "case.dat:3: *ACTION A: *END-ACTION expected before *TIME"},
        {"*ACTION A *WHEN 'FOPR > 1'\n*ACTION B *WHEN 'FOPR > 2'\n*END-ACTION\n",
         "case.dat:2: *ACTION A: *END-ACTION expected before *ACTION"},
        {"*ACTION A\n*SHUTIN 'P1'\n*END-ACTION\n", "case.dat:2: *ACTION A expects *WHEN 'condition'"},
        {"*WELL 'P1'\n*ACTION A *WHEN 'FOPR > 1'\n*SHUTIN 'P1'\n*WHEN 'FWCT > 1'\n*END-ACTION\n",
         "case.dat:4: *ACTION A: the *WHEN rows stand before the action's keywords"},
        // The keywords are read at the definition; '?' stands for no well there.
        {"*WELL 'P1'\n*ACTION A *WHEN 'FOPR > 1'\n*SHUTIN '?'\n*SHUTIN 'P9'\n*END-ACTION\n",
         "case.dat:4: *SHUTIN: unknown well 'P9'"},
        {"*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *STO 5\n*ACTION A *WHEN 'FOPR > 1'\n*ALTER 'P1'\n 10 20\n"
         "*END-ACTION\n",
         "case.dat:6: unexpected token '20'"},
        {"*ACTION A *WHEN FOPR\n", "case.dat:1: *ACTION A *WHEN expects the condition in quotes"},
        {"*ACTION A *WHEN 'FOPR > 1' 'P1'\n*END-ACTION\n",
         "case.dat:1: *ACTION A: data before the first keyword"},
        {"*ACTION A *RUNS -1 *WHEN 'FOPR > 1'\n*END-ACTION\n",
         "case.dat:1: *ACTION A: the number of runs must be >= 0"},
        {"*ACTION A *WAIT -2 *WHEN 'FOPR > 1'\n*END-ACTION\n",
         "case.dat:1: *ACTION A: the minimum wait must be >= 0"},
        {"*ACTION\n*WHEN 'FOPR > 1'\n", "case.dat:2: *ACTION expects the action's name"},
        {"*ACTION '' *WHEN 'FOPR > 1'\n", "case.dat:1: *ACTION expects the action's name"},
        {"*ACTION 'A B' *WHEN 'FOPR > 1'\n",
         "case.dat:1: *ACTION 'A B': a name of letters, digits, _, - and . expected"},
        {"*WHEN 'FOPR > 1'\n", "case.dat:1: *WHEN outside *ACTION ... *END-ACTION"},
        {"*END-ACTION\n", "case.dat:1: *END-ACTION outside *ACTION ... *END-ACTION"},
        // Quotes inside a condition: the row is written in double quotes, '' is no quote.
        {"*ACTION A *WHEN 'WWCT ''*PL'' > 1'\n*END-ACTION\n",
         "case.dat:1: *ACTION A: condition 'WWCT' is not a comparison (=, !=, <, >, <=, >=)"},
        {"*WELL 'P1'\n*WLIST '*L' *NEW 'Q*'\n", "case.dat:2: *WLIST '*L': no well matches 'Q*'"},
        {"*WELL 'P1'\n*WLIST '*L' *SWAP 'P1'\n", "case.dat:2: *WLIST '*L' expects *NEW, *ADD, *MOV or *DEL"},
        {"*WELL 'P1'\n*WLIST 'L' *NEW 'P1'\n",
         "case.dat:2: *WLIST: a well list name starts with '*', found 'L'"},
        {"*WELL 'P1'\n*WLIST *NEW 'P1'\n", "case.dat:2: *WLIST expects the list's name in quotes ('*NAME')"},
        {"*ACTION A *WHEN 'FOPR > 1'\n*END-ACTION\n*SCHEDULE *IMPORT 'x.data'\n",
         "case.dat:3: *SCHEDULE *IMPORT after *ACTION is not supported yet (write the *ACTION after it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(zan::testing::runError(c.deck), c.message);
    }
}

// SPE1 with an action that shuts the gas injector and cuts the producer's oil rate once the field has
// produced 2.5 million stb: the native *ACTION run fires on the day of the imported ACTIONX and gives
// its summary byte for byte.
TEST_F(RunActionImportTwin, NativeActionRunsAsTheImportedOne) {
    const std::string& wells = zan::testing::kSpe1ImportedWells;
    file("wells.data", wells + "DATES\n1 FEB 2015 /\n/\n");
    file("action.data", wells + R"(ACTIONX
'CUT' /
FOPT > 2500000 AND /
WOPR 'PROD' > 1000 /
/
WELOPEN
'INJ' 'SHUT' /
/
WELTARG
'?' 'ORAT' 8000 /
/
ENDACTIO
DATES
1 FEB 2015 /
1 MAR 2015 /
1 APR 2015 /
1 MAY 2015 /
1 JUN 2015 /
/
)");
    std::string spe1 = zan::testing::readText(std::string(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.dat");
    spe1 = spe1.substr(0, spe1.find("\n*RUN") + 1);
    file("imported.dat", spe1 + "*RUN\n*DATE 2015 1 1\n*SCHEDULE *IMPORT 'action.data'\n*STOP\n");
    file("native.dat", spe1 +
                           "*RUN\n*DATE 2015 1 1\n*SCHEDULE *IMPORT 'wells.data'\n"
                           "*ACTION 'CUT' *WHEN \"FOPT > 2500000 AND WOPR 'PROD' > 1000\"\n"
                           "*SHUTIN 'INJ'\n*ALTER '?'\n 8000\n*END-ACTION\n"
                           "*DATE 2015 3 1\n*DATE 2015 4 1\n*DATE 2015 5 1\n*DATE 2015 6 1\n*STOP\n");
    std::vector<std::string> logs;
    for (const char* name : {"imported", "native"}) {
        const auto run = zan::testing::runProgram(
            ZANSIM_PROGRAM, {std::string(name) + ".dat", "--out", (folder_ / name).string()}, folder_);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        std::string fired;
        for (std::size_t at = run.out.find("action CUT fired"); at != std::string::npos;
             at = run.out.find("action CUT fired", at + 1))
            fired += run.out.substr(at, run.out.find('\n', at) - at) + "\n";
        logs.push_back(fired);
    }
    EXPECT_NE(logs[0].find("action CUT fired at day"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(": wells PROD"), std::string::npos) << logs[0];
    EXPECT_EQ(logs[1], logs[0]);
    const std::string imported = zan::testing::readText((folder_ / "imported_summary.csv").string());
    const std::string native = zan::testing::readText((folder_ / "native_summary.csv").string());
    ASSERT_FALSE(imported.empty());
    EXPECT_EQ(native, imported);
    // The firing's day (129.5) reports the cut rate at the end of its interval (day 151).
    EXPECT_EQ(zan::testing::summaryValue(imported, "FOPR", "151"), "8000");

    // The same schedule imported a month after the deck's start: the ACTIONX fires earlier (the wells
    // produce from the start), and its keywords still act from the next time step, not a month late.
    file("offset.dat", spe1 + "*RUN\n*DATE 2014 12 1\n*SCHEDULE *IMPORT 'action.data'\n*STOP\n");
    const auto run = zan::testing::runProgram(
        ZANSIM_PROGRAM, {"offset.dat", "--out", (folder_ / "offset").string()}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("action CUT fired at day 131 (2015-04-11)"), std::string::npos) << run.out;
    const std::string offset = zan::testing::readText((folder_ / "offset_summary.csv").string());
    EXPECT_EQ(zan::testing::summaryValue(offset, "FOPR", "151"), "8000");
    EXPECT_EQ(zan::testing::summaryValue(offset, "FOPR", "121"), "20000");
}

// A native action that fires twice (runs 2, 20 days apart): a run resumed from the restart written
// between the firings fires the second time on the same day and continues to the same rows.
TEST_F(RunActionImportTwin, RestartBetweenTwoFiringsContinuesToTheSameRows) {
    std::string spe1 = zan::testing::readText(std::string(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.dat");
    spe1 = spe1.substr(0, spe1.find("\n*RUN") + 1);
    file("wells.data", zan::testing::kSpe1ImportedWells + "DATES\n1 FEB 2015 /\n/\n");
    file("native.dat", spe1 +
                           "*RUN\n*DATE 2015 1 1\n*SCHEDULE *IMPORT 'wells.data'\n"
                           "*ACTION 'CUT' *RUNS 2 *WAIT 20 *WHEN 'FOPT > 2500000'\n"
                           "*ALTER 'PROD'\n 8000\n*END-ACTION\n"
                           "*DATE 2015 3 1\n*DATE 2015 4 1\n*DATE 2015 5 1\n*DATE 2015 5 20\n*DATE 2015 6 1\n"
                           "*DATE 2015 7 1\n*STOP\n");
    const std::string base = (folder_ / "base").string();
    const auto run = zan::testing::runProgram(
        ZANSIM_PROGRAM, {"native.dat", "--out", base, "--write-restart", "1", "--keep-restarts"}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("action CUT fired at day 129.5 (2015-05-10)\n"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find("action CUT fired at day 151 (2015-06-01)\n"), std::string::npos) << run.out;
    // Report 5 is 20 May (day 139), between the firings.
    const auto resumed = zan::testing::runProgram(
        ZANSIM_PROGRAM,
        {"native.dat", "--out", (folder_ / "resumed").string(), "--restart", base + "_0005.rst"}, folder_);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_NE(resumed.out.find("at t = 139 d"), std::string::npos) << resumed.out;
    EXPECT_EQ(resumed.out.find("fired at day 129.5"), std::string::npos) << resumed.out;
    EXPECT_NE(resumed.out.find("action CUT fired at day 151 (2015-06-01)\n"), std::string::npos)
        << resumed.out;
    const std::string all = zan::testing::readText(base + "_summary.csv");
    const std::string again = zan::testing::readText((folder_ / "resumed_summary.csv").string());
    const std::size_t from = all.find("\n151,");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(again.find(all.substr(from)), std::string::npos) << again;
}
