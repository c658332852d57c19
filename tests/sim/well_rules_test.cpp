// Well rules of the time-stepping driver: *MONITOR checks and their actions (STOP taking precedence
// over SHUTIN REPEAT), the well and field totals of an accepted step, and the wells of schedule
// entries: starting pressures, carried state, BHP limits and monitor shuts that outlive an entry; the
// rules that shut a well unable to flow at its THP or BHP limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/model_fixture.hpp"
#include "model/well_terms_fixture.hpp"
#include "sim/simulator_probe.hpp"
#include "wells/wells_fixture.hpp"

namespace zan {
namespace well_rules_test {

constexpr double kDay = 86400.0;

Well producingWell(const std::string& name, double qo, double qw, double qg) {
    Well w;
    w.name = name;
    w.open = true;
    w.qo = qo;
    w.qw = qw;
    w.qg = qg;
    return w;
}

WellMonitor rule(const char* quantity, bool isMax, double limit, std::int32_t action) {
    WellMonitor m;
    m.quantity = quantity;
    m.isMax = isMax ? 1 : 0;
    m.limit = limit;
    m.action = action;
    return m;
}

class WellRules : public ::testing::Test {
  protected:
    WellRules() : sim(*fixture.model, fixture.spec, quiet()) { fixture.setUniform(250e5, 0.3); }
    static RunOptions quiet() {
        RunOptions o;
        o.verbose = 0;
        return o;
    }
    modeltest::ModelFixture<2> fixture;
    SimulatorProbe<2> sim;
};

TEST_F(WellRules, MonitorsReportTheFirstViolatedRuleAndApplyItsAction) {
    struct Case {
        const char* name;
        std::vector<Well> wells;
        std::map<std::string, std::vector<WellMonitor>> monitors;
        std::int32_t result;
        std::string printed;
        std::vector<bool> open;
    };
    Well cut = producingWell("P1", 5.0, 95.0, 0.0);
    Well gassy = producingWell("P1", 5.0, 95.0, 1000.0);
    Well dry = producingWell("P1", 0.0, 0.0, 10.0);
    Well lowBhp = producingWell("P1", 5.0, 0.0, 0.0);
    lowBhp.bhp = 5e6;
    Well shut = cut;
    shut.open = false;
    const std::string wcutLine = "  monitor: well 'P1' MAX WCUT 0.9 violated at t = 2 d -> ";

    std::vector<Case> cases = {
        {"SHUTIN shuts the well and returns 0",
         {cut},
         {{"P1", {rule("WCUT", true, 0.9, 1)}}},
         0,
         wcutLine + "SHUTIN\n",
         {false}},
        {"SHUTIN REPEAT returns 2",
         {cut},
         {{"P1", {rule("WCUT", true, 0.9, 2)}}},
         2,
         wcutLine + "SHUTIN REPEAT\n",
         {false}},
        {"STOP returns 1 and leaves the well open",
         {cut},
         {{"P1", {rule("WCUT", true, 0.9, 0)}}},
         1,
         wcutLine + "STOP\n",
         {true}},
        {"STOP and SHUTIN REPEAT in one check stop the run",
         {cut, producingWell("P2", 5.0, 95.0, 0.0)},
         {{"P1", {rule("WCUT", true, 0.9, 2)}}, {"P2", {rule("WCUT", true, 0.9, 0)}}},
         1,
         wcutLine + "SHUTIN REPEAT\n  monitor: well 'P2' MAX WCUT 0.9 violated at t = 2 d -> STOP\n",
         {false, true}},
        {"only the first violated rule of a well acts",
         {gassy},
         {{"P1", {rule("GOR", true, 100.0, 1), rule("WCUT", true, 0.9, 0)}}},
         0,
         "  monitor: well 'P1' MAX GOR 100 violated at t = 2 d -> SHUTIN\n",
         {false}},
        {"no oil and no water read as water cut 0",
         {dry},
         {{"P1", {rule("WCUT", false, 0.1, 1)}}},
         0,
         "  monitor: well 'P1' MIN WCUT 0.1 violated at t = 2 d -> SHUTIN\n",
         {false}},
        {"a bottom-hole pressure below its minimum",
         {lowBhp},
         {{"P1", {rule("BHP", false, 1e7, 2)}}},
         2,
         "  monitor: well 'P1' MIN BHP 1e+07 violated at t = 2 d -> SHUTIN REPEAT\n",
         {false}},
        {"a shut well is passed over", {shut}, {{"P1", {rule("WCUT", true, 0.9, 0)}}}, 0, "", {false}},
        {"a well without perforations has no temperature to exceed",
         {cut},
         {{"P1", {rule("TEMP", true, 300.0, 0)}}},
         0,
         "",
         {true}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.model->wells = c.wells;
        sim.wellRules.monitors = c.monitors;
        sim.wellRules.shutRecords.clear();
        sim.wellRules.specKeys = {{"P1", "1|0|0|1"}};
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(sim.checkMonitors(2 * kDay), c.result);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
        for (std::size_t w = 0; w < c.open.size(); ++w)
            EXPECT_EQ(fixture.model->wells[w].open, c.open[w]) << w;
        // A shut well is remembered with the fingerprint of its settings at that time.
        if (!c.open[0] && c.wells[0].open) {
            EXPECT_EQ(sim.wellRules.shutRecords.at("P1").fingerprint, "1|0|0|1");
        }
    }
}

TEST_F(WellRules, ShutWellWithoutFingerprintIsEnteredEmpty) {
    fixture.model->wells = {producingWell("P9", 5.0, 95.0, 0.0)};
    sim.wellRules.monitors = {{"P9", {rule("WCUT", true, 0.9, 1)}}};
    ::testing::internal::CaptureStdout();
    sim.checkMonitors(0.0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sim.wellRules.specKeys.at("P9"), "");
    EXPECT_EQ(sim.wellRules.shutRecords.at("P9").fingerprint, "");
}

// Over ranks each rank keeps the lines of its own wells and rank 0 prints them all: gathered in rank
// order, rank 0 holding P1 and P3 and rank 1 P2 (with a warning of its building), the lines come in the
// order a run of one rank prints them, a rule's lines by the entry's order of wells, the entry's
// warnings first.
TEST_F(WellRules, EventLinesOfWellsOnSeveralRanksComeInTheOneRankOrder) {
    const std::vector<std::string> names = {"P1", "P2", "P3"};
    ReportStep entry;
    for (const std::string& name : names) {
        WellSpec spec;
        spec.name = name;
        entry.wells.push_back(spec);
        sim.wellRules.monitors[name] = {rule("WCUT", true, 0.9, 1)};
    }
    const std::string warning = "  warning: well 'P2': perforation in inactive block 1 1 1 skipped\n";
    auto wells = [&](const std::vector<std::string>& own) {
        std::vector<Well> list;
        for (const std::string& name : own) list.push_back(producingWell(name, 5.0, 95.0, 0.0));
        return list;
    };

    // One rank: the lines as it prints them.
    fixture.model->wells = wells(names);
    ::testing::internal::CaptureStdout();
    sim.wellRules.event(warning);
    sim.checkMonitors(2 * kDay);
    const std::string alone = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(std::count(alone.begin(), alone.end(), '\n'), 4) << alone;

    sim.wellRules.keepEvents = true;
    sim.wellRules.collectEntryWells(entry, fixture.spec);
    std::vector<WellEvent> gathered;
    for (const std::vector<std::string>& own :
         {std::vector<std::string>{"P1", "P3"}, std::vector<std::string>{"P2"}}) {
        fixture.model->wells = wells(own);
        if (own.front() == "P2") sim.wellRules.event(warning);
        ::testing::internal::CaptureStdout();
        sim.checkMonitors(2 * kDay);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // kept, not printed
        gathered.insert(gathered.end(), sim.wellRules.events.begin(), sim.wellRules.events.end());
        sim.wellRules.events.clear();
    }
    std::string printed;
    for (const std::size_t i : wellEventOrder(gathered)) printed += gathered[i].line;
    EXPECT_EQ(printed, alone);
}

TEST(WellRulesThp, AProducerThatCanNoLongerMeetItsThpLimitIsShutOnce) {
    // A producer on BHP with a THP minimum of 3 MPa; its table needs 12.5 MPa at the datum (500 m up)
    // at no flow, 16 MPa at the reference depth.
    modeltest::WellCase<2> c(
        {modeltest::producerSpec({modeltest::constraint(WellControlType::Bhp, false, 1e6)})});
    c.f.spec.vfpTables = {
        modeltest::vfpTable(false, 0, {1e-3, 5e-2}, {1e6, 5e6}, 1502.0,
                            [](double q, double t, double, double) { return 8e6 + 2e8 * q + 1.5 * t; })};
    Well& w = c.well(0);
    w.vfpTable = 0;
    w.topDensity = 720.0;
    w.controls.push_back(WellControl{WellControlType::Thp, false, 3e6, -1, 0});
    RunOptions quiet;
    quiet.verbose = 0;
    SimulatorProbe<2> sim(c.model(), c.f.spec, quiet);
    sim.wellRules.specKeys = {{"P1", "key"}};

    ::testing::internal::CaptureStdout();
    sim.thpRule(0.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(w.open);

    // The reservoir depletes to 12 MPa: the well cannot lift its fluid any more.
    c.f.setUniform(12e6, 0.3);
    c.model().updateCellProperties();
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.6g", 3e6 / c.f.spec.units.pressure);
    ::testing::internal::CaptureStdout();
    sim.thpRule(0.0);
    sim.thpRule(0.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("  warning: well 'P1' cannot operate at its THP limit ") + limit +
                  " under the current reservoir conditions and is shut (ECLIPSE/OPM rule)\n");
    EXPECT_FALSE(w.open);
    EXPECT_EQ(sim.wellRules.shutRecords.at("P1").fingerprint, "key");
}

// The step-start rules on the model's own rates: a producer with a 20 MPa minimum and an injector with a
// 20 MPa maximum, in cells at 25, 20 or 15 MPa. A well whose cells are on the wrong side of its limit
// cannot flow there and is shut with the day; one that can keeps flowing, and so does one whose cells
// stand at its limit (an outlet at the initial pressure); the rule says nothing of those.
TEST(WellRulesBhp, AWellThatCannotFlowAtItsBhpLimitIsShutAndSaysSo) {
    struct Case {
        bool injector;
        double cellPressure;
        bool shut;
    };
    for (const Case& k : {Case{false, 25e6, false}, Case{false, 20e6, false}, Case{false, 15e6, true},
                          Case{true, 15e6, false}, Case{true, 20e6, false}, Case{true, 25e6, true}}) {
        const WellSpec spec =
            k.injector ? modeltest::injectorSpec({modeltest::constraint(WellControlType::Bhp, true, 20e6)})
                       : modeltest::producerSpec({modeltest::constraint(WellControlType::Bhp, false, 20e6)});
        modeltest::WellCase<2> c({spec});
        // No wellbore head: the cells' pressure is what each perforation sees.
        c.well(0).density = 0.0;
        c.well(0).headsValid = false;
        c.f.setUniform(k.cellPressure, 0.3);
        c.model().updateCellProperties();
        RunOptions quiet;
        quiet.verbose = 0;
        SimulatorProbe<2> sim(c.model(), c.f.spec, quiet);
        ::testing::internal::CaptureStdout();
        sim.thpRule(40.0 * kDay);
        const std::string log = ::testing::internal::GetCapturedStdout();
        const std::string name = k.injector ? "I1" : "P1";
        char line[200];
        std::snprintf(line, sizeof line,
                      "  warning: well '%s' cannot flow at its BHP limit %.6g under the current reservoir "
                      "conditions and is shut at day 40\n",
                      name.c_str(), 20e6 / c.f.spec.units.pressure);
        EXPECT_EQ(log, k.shut ? std::string(line) : std::string()) << name << " at " << k.cellPressure;
        EXPECT_EQ(c.well(0).open, !k.shut) << name << " at " << k.cellPressure;
        EXPECT_EQ(sim.wellRules.shutRecords.count(name), k.shut ? 1u : 0u);
    }
}

TEST_F(WellRules, TotalsIntegrateRatesWithTheEfficiencyFactor) {
    Well producer = producingWell("P1", 2.0, 1.0, 30.0);
    producer.efficiency = 0.5;
    producer.qComp = {-4.0, 0.0};
    producer.qMass = 4.0;
    producer.qAlkaline = 0.2;
    producer.qPolymer = 0.1;
    producer.cycling = true;
    Well injector = producingWell("I1", 0.0, 3.0, 0.0);
    injector.injector = true;
    injector.qComp = {6.0, 0.0};
    fixture.model->wells = {producer, injector};
    sim.stats.massNetIn.assign(2, 0.0);
    sim.stats.massIn.assign(2, 0.0);
    sim.stats.massOut.assign(2, 0.0);

    sim.addWellTotals(10.0);

    EXPECT_DOUBLE_EQ(sim.stats.massNetIn[0], -20.0 + 60.0);
    EXPECT_DOUBLE_EQ(sim.stats.massIn[0], 60.0);
    EXPECT_DOUBLE_EQ(sim.stats.massOut[0], 20.0);
    EXPECT_DOUBLE_EQ(sim.stats.massOut[1], 0.0);
    EXPECT_DOUBLE_EQ(sim.stats.massIn[1], 0.0);
    const Well& p = fixture.model->wells[0];
    EXPECT_DOUBLE_EQ(p.cumOil, 10.0);
    EXPECT_DOUBLE_EQ(p.cumWater, 5.0);
    EXPECT_DOUBLE_EQ(p.cumGas, 150.0);
    EXPECT_DOUBLE_EQ(p.cumMass, 20.0);
    EXPECT_DOUBLE_EQ(p.cumPolymer, 0.5);
    EXPECT_DOUBLE_EQ(p.cumAlkaline, 2.0);  // not weighted by the efficiency
    EXPECT_DOUBLE_EQ(fixture.model->wells[1].cumWater, 30.0);
    // A cycling producer without a top group counts under FIELD, produced masses only.
    ASSERT_EQ(sim.wellRules.cycleProduced.count("FIELD"), 1u);
    EXPECT_EQ(sim.wellRules.cycleProduced.at("FIELD"), (std::vector<double>{20.0, 0.0}));

    sim.wellRules.wellGroup = {{"P1", "G1"}};
    sim.addWellTotals(10.0);
    EXPECT_EQ(sim.wellRules.cycleProduced.at("G1"), (std::vector<double>{20.0, 0.0}));
    EXPECT_DOUBLE_EQ(fixture.model->wells[0].cumOil, 20.0);
}

// ---- wells of schedule entries ---------------------------------------------------------------------

class WellRulesAtEntries : public WellRules {
  protected:
    // Perforated cells (0,0,0) and (1,0,0) at 240 and 260 bar: the mean is 250 bar. The model is
    // prepared as the run's set-up leaves it.
    WellRulesAtEntries() {
        fixture.setCell(0, 240e5, 0.3);
        fixture.setCell(1, 260e5, 0.3);
        fixture.model->buildPattern(sim.pattern);
        fixture.model->saveTimeLevel();
    }
    static WellSpec producer(double rate) {
        WellSpec w =
            wellstest::producer("P1", {wellstest::perf(0, 0, 0, 1e-12), wellstest::perf(1, 0, 0, 1e-12)});
        w.constraints.front().kind = WellControlType::Sto;
        w.constraints.front().value = rate;
        WellConstraint minBhp;
        minBhp.kind = WellControlType::Bhp;
        minBhp.value = 150e5;
        w.constraints.push_back(minBhp);
        return w;
    }
    static ReportStep entry(std::vector<WellSpec> wells) {
        ReportStep e;
        e.wells = std::move(wells);
        return e;
    }
    const Well& well() const { return fixture.model->wells.at(0); }
};

// Rate controls without a limit leave the start 1e5 Pa beside the mean perforated pressure.
TEST_F(WellRulesAtEntries, NewWellsStartBesideTheirPerforatedCells) {
    WellSpec injector =
        wellstest::waterInjector("I1", {wellstest::perf(0, 0, 0, 1e-12), wellstest::perf(1, 0, 0, 1e-12)});
    injector.constraints.front().value = kNoControlTarget;
    WellSpec bhpInjector = injector;
    bhpInjector.name = "I2";
    bhpInjector.constraints.front().kind = WellControlType::Bhp;
    bhpInjector.constraints.front().value = 300e5;
    sim.applyScheduleEntry(entry({producer(kNoControlTarget), injector, bhpInjector}));
    ASSERT_EQ(fixture.model->wells.size(), 3u);
    EXPECT_DOUBLE_EQ(fixture.model->wells[0].bhp, 250e5 - 1e5);
    EXPECT_DOUBLE_EQ(fixture.model->wells[1].bhp, 250e5 + 1e5);
    EXPECT_DOUBLE_EQ(fixture.model->wells[2].bhp, 300e5);  // on its BHP control
    EXPECT_GT(fixture.model->wells[0].density, 0.0);
}

// One secant step on a rate control: the inflow is linear in the bottom-hole pressure, so the step
// meets the target.
TEST_F(WellRulesAtEntries, NewRateControlledWellStartsOnItsTarget) {
    sim.applyScheduleEntry(entry({producer(1e-4)}));
    const double bhp = well().bhp;
    EXPECT_LT(bhp, 249e5);
    EXPECT_GT(bhp, 150e5);
    EXPECT_NEAR(fixture.model->controlledRate(well(), 0, bhp), 1e-4, 1e-7);
}

TEST_F(WellRulesAtEntries, ContinuingWellKeepsItsStateAndBhpLimits) {
    sim.applyScheduleEntry(entry({producer(0.001)}));
    Well& running = fixture.model->wells[0];
    running.bhp = 180e5;
    running.cumOil = 7.0;
    running.cumGas = 70.0;
    running.qComp = {-1.0, -2.0};
    running.ctl = 1;
    sim.applyScheduleEntry(entry({producer(0.002)}));
    EXPECT_DOUBLE_EQ(well().bhp, 180e5);
    EXPECT_DOUBLE_EQ(well().cumOil, 7.0);
    EXPECT_DOUBLE_EQ(well().cumGas, 70.0);
    EXPECT_EQ(well().qComp, (std::vector<double>{-1.0, -2.0}));
    EXPECT_EQ(well().ctl, 1);

    // Carried below its *MIN BHP limit, an open producer is raised to the limit.
    fixture.model->wells[0].bhp = 100e5;
    sim.applyScheduleEntry(entry({producer(0.002)}));
    EXPECT_DOUBLE_EQ(well().bhp, 150e5);
}

TEST_F(WellRulesAtEntries, ReopenedWellGetsAFreshStart) {
    WellSpec shut = producer(kNoControlTarget);
    shut.open = false;
    sim.applyScheduleEntry(entry({shut}));
    fixture.model->wells[0].bhp = 180e5;
    sim.applyScheduleEntry(entry({producer(kNoControlTarget)}));
    EXPECT_TRUE(well().open);
    EXPECT_DOUBLE_EQ(well().bhp, 250e5 - 1e5);
}

TEST_F(WellRulesAtEntries, MonitorShutOutlivesTheEntryUntilTheWellSettingsChange) {
    sim.applyScheduleEntry(entry({producer(0.001)}));
    fixture.model->wells[0].qw = 95.0;
    fixture.model->wells[0].qo = 5.0;
    sim.wellRules.monitors = {{"P1", {rule("WCUT", true, 0.9, 1)}}};
    ::testing::internal::CaptureStdout();
    sim.checkMonitors(kDay);
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(well().open);

    sim.applyScheduleEntry(entry({producer(0.001)}));
    EXPECT_FALSE(well().open);
    EXPECT_EQ(sim.wellRules.shutRecords.count("P1"), 1u);

    sim.applyScheduleEntry(entry({producer(0.003)}));
    EXPECT_TRUE(well().open);
    EXPECT_EQ(sim.wellRules.shutRecords.count("P1"), 0u);
}

TEST_F(WellRulesAtEntries, EntryMonitorsAndFingerprintsAreRebuilt) {
    WellSpec p = producer(0.001);
    p.monitors = {rule("GOR", true, 500.0, 0)};
    sim.applyScheduleEntry(entry({p}));
    ASSERT_EQ(sim.wellRules.monitors.count("P1"), 1u);
    EXPECT_EQ(sim.wellRules.monitors.at("P1").front().quantity, "GOR");
    EXPECT_EQ(sim.wellRules.specKeys.at("P1"), "1|0|0|2|1:0.001000|0:15000000.000000");
    sim.applyScheduleEntry(entry({producer(0.001)}));
    EXPECT_TRUE(sim.wellRules.monitors.empty());
}

}  // namespace well_rules_test
}  // namespace zan
