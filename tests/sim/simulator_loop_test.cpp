// The run loop's step control: landing on report times, growth by the *NORM targets and the Newton
// iteration rule, cuts after failed attempts with the *DTFAILGROW limit, DTMIN, *MAXSTEPS, the
// monitor stop and a --tend cut schedule; then whole runs of a small closed model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform.hpp"
#include "model/model_fixture.hpp"
#include "sim/entry_point.hpp"
#include "sim/simulator_probe.hpp"
#include "sim/time_step_control.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"
#include "wells/wells_fixture.hpp"

namespace zan {
namespace {

constexpr double kDay = 86400.0;

// A scripted stand-in for the driver: attempt i succeeds unless failAttempts holds it, throws when
// throwAttempts names it, and the monitor check answers from monitorAtStep. Accepted step i changes
// the pressure by changesAtStep[i] when given, else by `changes`, plus pressurePerDay per day of it.
struct ScriptedHost {
    std::vector<int> failAttempts;
    std::map<int, std::string> throwAttempts;
    std::map<int, std::int32_t> monitorAtStep;
    StepChanges changes;
    std::map<int, StepChanges> changesAtStep;
    double pressurePerDay = 0.0;

    std::vector<double> attempts;  // dt of every attempt, days
    std::vector<double> accepted;  // dt of every accepted step, days
    int undone = 0;
    int saved = 0;
    int rebuilt = 0;

    bool attemptStep(double dt) {
        const int i = static_cast<int>(attempts.size());
        attempts.push_back(dt / kDay);
        if (throwAttempts.count(i)) throw std::runtime_error(throwAttempts[i]);
        return std::find(failAttempts.begin(), failAttempts.end(), i) == failAttempts.end();
    }
    void undoStep() { ++undone; }
    void stepAccepted(double, double dt) { accepted.push_back(dt / kDay); }
    StepChanges stepChanges() const {
        const auto at = changesAtStep.find(static_cast<int>(accepted.size()) - 1);
        StepChanges c = at == changesAtStep.end() ? changes : at->second;
        c.pressure += pressurePerDay * accepted.back();
        return c;
    }
    void stepSaved() { ++saved; }
    std::int32_t monitorResult(double) {
        const auto r = monitorAtStep.find(static_cast<int>(accepted.size()));
        return r == monitorAtStep.end() ? 0 : r->second;
    }
    void rebuildPattern() { ++rebuilt; }
};

StepControl quietControl() {
    StepControl c;
    c.verbose = 0;
    return c;
}

// Walks report times (days) as the run loop does; returns the time reached.
double walk(ScriptedHost& host, const StepControl& c, const std::vector<double>& reportDays, double firstDay,
            RunStats& stats) {
    double t = 0.0;
    double dtNext = firstDay * kDay;
    StepChangeMeasures measures;
    for (double report : reportDays)
        if (advanceToReportTime(host, c, report * kDay, t, dtNext, stats, measures) ==
            AdvanceResult::StoppedByMonitor)
            break;
    return t;
}

void expectDays(const std::vector<double>& got, const std::vector<double>& want) {
    std::string steps;
    for (double d : got) steps += " " + std::to_string(d);
    ASSERT_EQ(got.size(), want.size()) << "steps taken:" << steps;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "step " << i;
}

TEST(SimulatorLoop, StepSizesFollowLandingGrowthAndFailureRules) {
    struct Case {
        const char* name;
        StepControl control;
        ScriptedHost host;
        std::vector<double> reportDays;
        std::vector<double> accepted;
        std::int32_t failures;
        double firstDay = 1.0;
    };
    StepControl capped = quietControl();
    capped.dtMax = 5 * kDay;
    StepControl pressureTarget = quietControl();
    pressureTarget.normPressure = 1e5;
    // A large model's landing: a report up to 1.1 proposed steps ahead in one step, within DTMAX.
    StepControl stretched = quietControl();
    stretched.normPressure = 1e5;
    stretched.landingStretch = kLargeModelLandingStretch;
    StepControl stretchedAtDtMax = stretched;
    stretchedAtDtMax.dtMax = kDay;
    // Half the pressure target in every step (the rule proposes 1.5 times the step), and 0.9 of it
    // (1.5 / 1.4 times, and a landing 1.05 of that ahead would take 1.0125 of the target).
    ScriptedHost halfTarget;
    halfTarget.changes.pressure = 0.5e5;
    ScriptedHost nearTarget;
    nearTarget.changes.pressure = 0.9e5;
    StepControl failGrow = quietControl();
    failGrow.failGrowSteps = 3;
    failGrow.failGrowFactor = 1.5;
    StepControl manyIterations = quietControl();
    manyIterations.dtIts = 5;
    StepControl fewIterations = manyIterations;

    ScriptedHost pressureHost;
    pressureHost.changes.pressure = 1e5;
    ScriptedHost failingFirst;
    failingFirst.failAttempts = {0};
    ScriptedHost tenIterations;
    tenIterations.changes.newtonIterations = 10;
    tenIterations.changesAtStep[2].newtonIterations = 5;
    ScriptedHost twoIterations;
    twoIterations.changes.newtonIterations = 2;
    // The target is reached by 2-day steps; landings shorten steps to 1.5 days.
    ScriptedHost steadyDrawdown;
    steadyDrawdown.pressurePerDay = 0.5e5;
    // The wells' shock: 2.5 times the target in the first step (the *NORM rule halves the step),
    // nothing after it.
    ScriptedHost startUpShock;
    startUpShock.changesAtStep[0].pressure = 2.5e5;
    ScriptedHost shockAfterCut = startUpShock;
    shockAfterCut.failAttempts = {0};

    std::vector<Case> cases = {
        {"targets off: doubling up to DTMAX, the last 8 days in two steps",
         capped,
         {},
         {20.0},
         {1, 2, 4, 5, 4, 4},
         0},
        {"a report 1.05 steps ahead is reached in two halves", quietControl(), {}, {1.05}, {0.525, 0.525}, 0},
        {"a report 1.5 steps ahead is reached in two halves", quietControl(), {}, {1.5}, {0.75, 0.75}, 0},
        {"stretched landing: a report 1.05 steps ahead in one step",
         stretched,
         halfTarget,
         {1, 2.575},
         {1, 1.575},
         0},
        {"stretched landing: a report 1.09 steps ahead in one step",
         stretched,
         halfTarget,
         {1, 2.635},
         {1, 1.635},
         0},
        {"stretched landing: a report 1.15 steps ahead in two halves",
         stretched,
         halfTarget,
         {1, 2.725},
         {1, 0.8625, 0.8625},
         0},
        {"stretched landing: not when the changes scaled up to it pass a target",
         stretched,
         nearTarget,
         {1, 1.0 + 1.05 * 1.5 / 1.4},
         {1, 0.525 * 1.5 / 1.4, 0.525 * 1.5 / 1.4},
         0},
        {"stretched landing: not without a step before it", stretched, halfTarget, {1.05}, {0.525, 0.525}, 0},
        {"stretched landing: not after a step the landing shortened",
         stretched,
         halfTarget,
         {0.75, 0.75 + 1.05 * 1.125},
         {0.75, 0.525 * 1.125, 0.525 * 1.125},
         0},
        {"stretched landing never passes DTMAX",
         stretchedAtDtMax,
         halfTarget,
         {1, 2.05},
         {1, 0.525, 0.525},
         0},
        {"a pressure change at the *NORM target keeps the step",
         pressureTarget,
         pressureHost,
         {3.0},
         {1, 1, 1},
         0},
        {"a failure cuts by 0.25, then growth 1.5 for three steps",
         failGrow,
         failingFirst,
         {10.0},
         {0.25, 0.375, 0.5625, 0.84375, 1.6875, 3.140625, 3.140625},
         1},
        {"10 Newton iterations against a target of 5 halve the step, 5 keep it",
         manyIterations,
         tenIterations,
         {2.0},
         {1, 0.5, 0.25, 0.25},
         0},
        {"2 iterations propose 2.92 times, the growth limit 2 decides",
         fewIterations,
         twoIterations,
         {7.0},
         {1, 2, 4},
         0},
        {"after the landing steps the step proposed before them is taken again",
         pressureTarget,
         steadyDrawdown,
         {5.0, 10.0},
         {2, 1.5, 1.5, 2, 1.5, 1.5},
         0,
         2.0},
        {"the start-up step's shock does not shrink the next step",
         pressureTarget,
         startUpShock,
         {4.0},
         {1, 1, 2},
         0},
        {"a start-up step that was cut is followed by the *NORM rule",
         pressureTarget,
         shockAfterCut,
         {1.0},
         {0.25, 0.125, 0.25, 0.375},
         1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunStats stats;
        const double t = walk(c.host, c.control, c.reportDays, c.firstDay, stats);
        expectDays(c.host.accepted, c.accepted);
        EXPECT_EQ(stats.failures, c.failures);
        EXPECT_EQ(c.host.undone, c.failures);
        EXPECT_EQ(stats.steps, static_cast<std::int32_t>(c.accepted.size()));
        EXPECT_EQ(c.host.saved, stats.steps);
        EXPECT_DOUBLE_EQ(t, c.reportDays.back() * kDay);
    }
}

TEST(SimulatorLoop, ReportTimeWithinMicrosecondTakesNoStep) {
    ScriptedHost host;
    RunStats stats;
    double t = 10 * kDay - 5e-7;
    double dtNext = kDay;
    StepChangeMeasures measures;
    advanceToReportTime(host, quietControl(), 10 * kDay, t, dtNext, stats, measures);
    EXPECT_TRUE(host.attempts.empty());
    EXPECT_EQ(stats.steps, 0);
}

TEST(SimulatorLoop, StepBelowDtminEndsRunWithLastError) {
    struct Case {
        const char* name;
        ScriptedHost host;
        StepControl control;
        std::string message;
        std::size_t attempts;
    };
    ScriptedHost alwaysFails;
    for (int i = 0; i < 20; ++i) alwaysFails.failAttempts.push_back(i);
    ScriptedHost raises = alwaysFails;
    raises.throwAttempts = {{2, "cell 4: no fluid in place"}, {5, "assembly: singular block"}};
    ScriptedHost laterFails;
    for (int i = 1; i < 20; ++i) laterFails.failAttempts.push_back(i);

    StepControl oneDay = quietControl();
    oneDay.dtMax = kDay;

    std::vector<Case> cases = {
        {"ten cuts of 0.25 from one day", alwaysFails, quietControl(),
         "time step below DTMIN at t = 0.000000 d", 10},
        {"the last exception of the step is quoted", raises, quietControl(),
         "time step below DTMIN at t = 0.000000 d (last error in the step: assembly: singular block)", 10},
        {"the time of the failing step is printed", laterFails, oneDay,
         "time step below DTMIN at t = 1.000000 d", 11},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunStats stats;
        EXPECT_EQ(testing::errorOf([&] { walk(c.host, c.control, {5.0}, 1.0, stats); }), c.message);
        EXPECT_EQ(c.host.attempts.size(), c.attempts);
        EXPECT_EQ(stats.failures, 10);
    }
    // After nine cuts the step is still 0.33 s, above DTMIN.
    EXPECT_NEAR(cases[0].host.attempts[9] * kDay, kDay * std::pow(0.25, 9), 1e-9);
}

TEST(SimulatorLoop, FailedAndRaisedAttemptsPrintTheirLines) {
    ScriptedHost host;
    host.throwAttempts = {{0, "boom"}};
    host.failAttempts = {1};
    StepControl c;  // verbose 1
    RunStats stats;
    ::testing::internal::CaptureStdout();
    walk(host, c, {1.0}, 1.0, stats);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "    t = 0.00000 d: step raised: boom\n"
              "    t = 0.00000 d: step failed, cutting dt to 0.25 d\n"
              "    t = 0.00000 d: step failed, cutting dt to 0.0625 d\n");
}

TEST(SimulatorLoop, MaxStepsEndsTheRun) {
    ScriptedHost host;
    StepControl c = quietControl();
    c.maxSteps = 2;
    RunStats stats;
    EXPECT_EQ(testing::errorOf([&] { walk(host, c, {10.0}, 1.0, stats); }), "*MAXSTEPS reached");
    EXPECT_EQ(stats.steps, 2);
}

TEST(SimulatorLoop, MonitorStopEndsTheLoopAndShutsRebuildThePattern) {
    ScriptedHost host;
    host.monitorAtStep = {{1, 2}, {2, 1}};
    RunStats stats;
    ::testing::internal::CaptureStdout();
    const double t = walk(host, quietControl(), {10.0, 20.0}, 1.0, stats);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "  run stopped by a *MONITOR *STOP constraint at t = 3 d\n");
    EXPECT_DOUBLE_EQ(t, 3 * kDay);
    EXPECT_EQ(stats.steps, 2);
    EXPECT_EQ(host.rebuilt, 1);
}

TEST(SimulatorLoop, TendCutScheduleEndsOnTheCutTime) {
    CaseSpec spec;
    for (double day : {10.0, 20.0, 30.0}) {
        ReportStep e;
        e.time = day * kDay;
        spec.schedule.push_back(e);
    }
    cutSchedule(spec, 15.0);
    ASSERT_EQ(spec.schedule.size(), 2u);
    std::vector<double> reports;
    for (const ReportStep& e : spec.schedule) reports.push_back(e.time / kDay);
    ScriptedHost host;
    RunStats stats;
    EXPECT_DOUBLE_EQ(walk(host, quietControl(), reports, 1.0, stats), 15 * kDay);
    // 1 + 2 reach 3 d, two steps of 3.5 land on 10 d, then 5 lands on 15 d.
    expectDays(host.accepted, {1, 2, 3.5, 3.5, 5});
}

// ---- whole runs of a closed oil-water model -------------------------------------------------------

class SimulatorLoopRun : public testing::ScratchFolderTest {
  protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        fixture.setUniform(250e5, 0.3);
        for (double day : {1.0, 3.0, 10.0}) {
            ReportStep e;
            e.time = day * kDay;
            fixture.spec.schedule.push_back(e);
        }
        options.outPrefix = (folder_ / "run").string();
        options.verbose = 0;
        options.developer.diagnostics.noSres = true;
    }

    std::vector<std::string> summaryLines() const {
        std::ifstream in(folder_ / "run_summary.csv");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    modeltest::ModelFixture<2> fixture;
    RunOptions options;
};

TEST_F(SimulatorLoopRun, ClosedModelDoublesItsStepsAndLandsOnEveryReport) {
    Simulator<2> sim(*fixture.model, fixture.spec, options);
    const RunStats stats = sim.run();
    // 1 d to the first report, 2 d to the second, then the remaining 7 d in two even steps.
    EXPECT_EQ(stats.steps, 4);
    EXPECT_EQ(stats.failures, 0);
    const std::vector<std::string> lines = summaryLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "TIME_DAYS,FPR,FOPR,FWPR,FGPR,FWIR,FGIR,FOPT,FWPT,FGPT,FWIT,FGIT,FOIP,FWIP");
    const char* times[] = {"0,", "1,", "3,", "10,"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i + 1)].rfind(times[i], 0), 0u) << i;
    // A closed model keeps its masses within the Newton tolerances (MBTOL 1e-7 per step).
    ASSERT_EQ(stats.massBalance.size(), 2u);
    for (double b : stats.massBalance) EXPECT_LT(std::fabs(b), 4e-7);
}

TEST_F(SimulatorLoopRun, NewtonThatNeverConvergesEndsAtDtmin) {
    fixture.spec.maxNewtonIterations = -1;
    SimulatorProbe<2> sim(*fixture.model, fixture.spec, options);
    EXPECT_EQ(testing::errorOf([&] { sim.run(); }), "time step below DTMIN at t = 0.000000 d");
    EXPECT_EQ(sim.stats.failures, 10);
    EXPECT_EQ(sim.stats.steps, 0);
}

TEST_F(SimulatorLoopRun, ProgressLinesAtEveryReport) {
    options.verbose = 1;
    Simulator<2> sim(*fixture.model, fixture.spec, options);
    ::testing::internal::CaptureStdout();
    sim.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[schedule] end 10 d\n"), std::string::npos);
    for (const char* line : {"  t =      1.000 d  steps 1  newton ", "  t =      3.000 d  steps 2  newton ",
                             "  t =     10.000 d  steps 4  newton "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

// The corner points are freed before the first step unless cell files, geomechanics or a completion
// from a path or trajectory in any schedule entry reads them later.
TEST_F(SimulatorLoopRun, CornerPointsAreFreedOnlyWhenNothingLaterReadsThem) {
    struct Case {
        const char* what;
        const char* cells;
        bool geomech, path, trajectory, computed;
        bool needed;
    };
    const Case cases[] = {
        {"plain run", "", false, false, false, false, false},
        {"cell files", "csv", false, false, false, false, true},
        {"geomechanics", "", true, false, false, false, true},
        {"*LAYERXYZ path in the last entry", "", false, true, false, false, true},
        {"trajectory completion in the last entry", "", false, false, true, false, true},
        {"computed connection factor in the last entry", "", false, false, false, true, true},
    };
    for (const Case& c : cases) {
        CaseSpec spec = fixture.spec;
        spec.geomech.enabled = c.geomech;
        PerforationSpec perforation = wellstest::perf(0, 0, 0, 1e-13);
        perforation.hasPath = c.path;
        perforation.fromTrajectory = c.trajectory;
        perforation.computedFactor = c.computed;
        spec.schedule.back().wells = {wellstest::producer("P1", {perforation})};
        RunOptions o = options;
        o.cellsFormat = c.cells;
        const SimulatorProbe<2> sim(*fixture.model, spec, o);
        EXPECT_EQ(sim.cornersNeededLater(), c.needed) << c.what;
    }

    // A run that does not need them calls the release once, before its first step; one that does
    // never calls it and writes its cell files from them.
    for (const char* cells : {"", "csv"}) {
        int released = 0;
        RunOptions o = options;
        o.cellsFormat = cells;
        o.outPrefix = (folder_ / (std::string("release") + cells)).string();
        o.releaseCorners = [&released] { ++released; };
        Simulator<2> sim(*fixture.model, fixture.spec, o);
        sim.run();
        EXPECT_EQ(released, *cells == 0 ? 1 : 0) << cells;
    }
}

// A STOP monitor that fires at the first accepted step ends the run after that time's outputs.
TEST_F(SimulatorLoopRun, MonitorStopEndsTheRunAfterItsReportRow) {
    WellSpec producer = wellstest::producer("P1", {wellstest::perf(0, 0, 0, 1e-13)});
    producer.constraints.front().value = 240e5;
    producer.monitors = {WellMonitor{0, "BHP", 1e9, 0}};
    for (ReportStep& e : fixture.spec.schedule) e.wells = {producer};
    Simulator<2> sim(*fixture.model, fixture.spec, options);
    ::testing::internal::CaptureStdout();
    const RunStats stats = sim.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  monitor: well 'P1' MIN BHP 1e+09 violated at t = 1 d -> STOP\n"
                       "  run stopped by a *MONITOR *STOP constraint at t = 1 d\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(stats.steps, 1);
    const std::vector<std::string> lines = summaryLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("1,", 0), 0u);
}

}  // namespace
}  // namespace zan
