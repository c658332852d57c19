// The well rules over a scripted host (no model, no run): a shut well stays shut across entries while
// its settings are unchanged, the THP and BHP rules shut once and ask for one new pattern, the TEMP
// monitor reads the host, the cycling injectors take their top group's composition (also when the
// group hierarchy loops), and the totals of cycling producers go to their group.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "sim/well_rules.hpp"
#include "wells/well.hpp"

namespace zan {
namespace {

// Flows at a THP only where `thpReachable`; the hottest perforation is `hottest`; a well flows at its
// BHP limit unless `stuck` names it; the limit each well was asked at is kept.
struct ScriptedWells : WellRulesHost {
    bool thpReachable = true;
    double hottest = 300.0;
    int rebuilds = 0;
    std::set<std::string> stuck;
    mutable std::map<std::string, double> askedAt;
    bool canOperateAtThp(const Well&, double) const override { return thpReachable; }
    bool canFlowAtBhpLimit(const Well& w, double limit) const override {
        askedAt[w.name] = limit;
        return stuck.count(w.name) == 0;
    }
    void rebuildPattern() override { ++rebuilds; }
    double hottestPerforation(const Well&) const override { return hottest; }
    std::array<double, 4> ratesAtBhp(const Well& w, double) const override { return potentialRates(w); }
    std::array<double, 4> potentialRates(const Well&) const override { return {}; }
    void reopenWell(Well&) override {}
};

Well openWell(const std::string& name) {
    Well w;
    w.name = name;
    w.open = true;
    return w;
}

WellSpec spec(const std::string& name, double bhpLimit) {
    WellSpec s;
    s.name = name;
    WellConstraint c;
    c.kind = WellControlType::Bhp;
    c.value = bhpLimit;
    s.constraints.push_back(c);
    return s;
}

MonitorRule shutRule(const char* quantity, double limit) {
    MonitorRule r;
    r.quantity = quantity;
    r.isMax = 1;
    r.limit = limit;
    r.action = 1;
    return r;
}

TEST(WellRulesHost, ShutWellStaysShutUntilItsSettingsChange) {
    ScriptedWells host;
    WellRules rules;
    WellSpec p1 = spec("P1", 1e7);
    p1.monitors = {shutRule("WCUT", 0.5)};
    std::vector<Well> wells = {openWell("P1"), openWell("P2")};
    rules.startEntry({p1, spec("P2", 1e7)}, wells);
    ASSERT_EQ(rules.monitors.count("P1"), 1u);
    EXPECT_EQ(rules.monitors.count("P2"), 0u);

    wells[0].qo = 10.0;
    wells[0].qw = 90.0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(rules.checkMonitors(host, wells, 86400.0), 0);  // SHUTIN asks for no stop and no pattern
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(wells[0].open);
    EXPECT_TRUE(wells[1].open);
    EXPECT_EQ(rules.shutRecords.at("P1").fingerprint, WellRules::specFingerprint(p1));

    // The next entry repeats the well's settings (it is built open again): it stays shut.
    std::vector<Well> next = {openWell("P1"), openWell("P2")};
    rules.startEntry({p1, spec("P2", 1e7)}, next);
    EXPECT_FALSE(next[0].open);
    EXPECT_EQ(rules.shutRecords.count("P1"), 1u);

    // A changed limit is a new setting: the well opens and the shut is forgotten.
    std::vector<Well> changed = {openWell("P1"), openWell("P2")};
    rules.startEntry({spec("P1", 2e7), spec("P2", 1e7)}, changed);
    EXPECT_TRUE(changed[0].open);
    EXPECT_EQ(rules.shutRecords.count("P1"), 0u);
    EXPECT_TRUE(rules.monitors.empty());
}

TEST(WellRulesHost, TemperatureMonitorReadsTheHottestPerforation) {
    for (const double hottest : {340.0, 360.0}) {
        ScriptedWells host;
        host.hottest = hottest;
        WellRules rules;
        std::vector<Well> wells = {openWell("P1")};
        rules.monitors["P1"] = {shutRule("TEMP", 350.0)};
        ::testing::internal::CaptureStdout();
        rules.checkMonitors(host, wells, 0.0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(wells[0].open, hottest < 350.0) << hottest;
    }
}

TEST(WellRulesHost, ThpRuleShutsEachWellOnceAndRebuildsOnce) {
    ScriptedWells host;
    host.thpReachable = false;
    WellRules rules;
    Well withTable = openWell("P1");
    withTable.vfpTable = 0;
    withTable.controls = {WellControl{WellControlType::Thp, false, 3e6},
                          WellControl{WellControlType::Thp, false, 2e6}};
    Well withoutTable = openWell("P2");
    withoutTable.controls = withTable.controls;
    std::vector<Well> wells = {withTable, withoutTable};
    rules.specKeys["P1"] = "key";
    ::testing::internal::CaptureStdout();
    rules.thpRule(host, wells, 1e5, 0.0);
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "  warning: well 'P1' cannot operate at its THP limit 30 under the current reservoir conditions and "
        "is shut (ECLIPSE/OPM rule)\n");
    EXPECT_FALSE(wells[0].open);
    EXPECT_TRUE(wells[1].open);  // no table, no rule
    EXPECT_EQ(rules.shutRecords.at("P1").fingerprint, "key");
    EXPECT_EQ(host.rebuilds, 1);

    // Nothing left to shut: no new pattern.
    rules.thpRule(host, wells, 1e5, 0.0);
    EXPECT_EQ(host.rebuilds, 1);
}

// One well per case: its active control, whether it can flow at its BHP limit, the limit it is asked
// at and the warning names (NaN: not asked: the well is not held at an own BHP limit, or it flowed
// over the last step at another limit or control), whether the rule shuts it, and its component rates
// of the last step (kg/s into the reservoir; none: it did not flow).
TEST(WellRulesHost, BhpRuleShutsWellsHeldAtTheirOwnLimitThatCannotFlowThere) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WellControl ownMin{WellControlType::Bhp, false, 100e5};
    const WellControl laterMin{WellControlType::Bhp, false, 120e5};
    const WellControl groupMin{WellControlType::Bhp, false, 150e5, 0, 0};
    const WellControl ownMax{WellControlType::Bhp, true, 300e5};
    const WellControl laterMax{WellControlType::Bhp, true, 280e5};
    const WellControl oilRate{WellControlType::Sto, true, 1e-2};
    struct Case {
        const char* name;
        bool injector;
        std::vector<WellControl> controls;
        std::int32_t ctl;
        bool canFlow;
        double limit;
        bool shut;
        std::vector<double> lastRates;
    };
    const std::vector<Case> cases = {
        {"flows", false, {oilRate, ownMin}, 1, true, 100e5, false, {}},
        {"backflow", false, {oilRate, ownMin}, 1, false, 100e5, true, {}},
        {"onItsRate", false, {oilRate, ownMin}, 0, false, nan, false, {}},
        {"laterMin", false, {ownMin, laterMin}, 1, false, 120e5, true, {}},
        {"onGroupMin", false, {ownMin, groupMin}, 1, false, nan, false, {}},
        {"noControl", false, {ownMin}, -1, false, nan, false, {}},
        {"injects", true, {ownMax}, 0, true, 300e5, false, {}},
        {"cannotInject", true, {ownMax, laterMax}, 1, false, 280e5, true, {}},
        {"injectorOnItsRate", true, {oilRate, ownMax}, 0, false, nan, false, {}},
        // Produced at its former limit (solvedAt below): the step at the raised one decides, as the
        // reservoir moves.
        {"producedAtFormerLimit", false, {laterMin}, 0, false, nan, false, {-2.0, 0.0, -0.5}},
        {"injectedAtFormerLimit", true, {laterMax}, 0, false, nan, false, {0.0, 3.0}},
        {"producedOnItsRate", false, {laterMin}, 0, false, nan, false, {-2.0, 0.0, -0.5}},
        // Only backflow at the former limit, or flow at this one, or no step yet: judged on that state.
        {"backflowedAtFormerLimit", false, {laterMin}, 0, false, 120e5, true, {0.5, 0.0, 0.1}},
        {"injectorBackflowed", true, {laterMax}, 0, false, 280e5, true, {-1.0, 0.0}},
        {"producedAtThisLimit", false, {laterMin}, 0, false, 120e5, true, {-2.0, 0.0, -0.5}},
        {"producedBeforeItsFirstStep", false, {laterMin}, 0, false, 120e5, true, {-2.0, 0.0, -0.5}},
    };
    // The own BHP limit each well was held at in the last accepted step (NaN: another control).
    const std::map<std::string, double> solvedAt = {
        {"producedAtFormerLimit", 100e5},   {"injectedAtFormerLimit", 300e5}, {"producedOnItsRate", nan},
        {"backflowedAtFormerLimit", 100e5}, {"injectorBackflowed", 300e5},    {"producedAtThisLimit", 120e5}};
    ScriptedWells host;
    WellRules rules;
    std::vector<Well> wells;
    for (const Case& c : cases) {
        Well w = openWell(c.name);
        w.injector = c.injector;
        w.controls = c.controls;
        w.ctl = c.ctl;
        w.perforations.resize(1);
        w.qComp = c.lastRates;
        wells.push_back(w);
        if (!c.canFlow) host.stuck.insert(c.name);
        rules.specKeys[c.name] = std::string("key-") + c.name;
        const auto solved = solvedAt.find(c.name);
        if (solved != solvedAt.end()) rules.solvedLimits[c.name] = solved->second;
    }
    Well unperforated = openWell("unperforated");
    unperforated.controls = {ownMin};
    unperforated.ctl = 0;
    unperforated.perforations.resize(2);
    for (Perforation& p : unperforated.perforations) p.open = false;
    wells.push_back(unperforated);
    Well closed = openWell("closed");
    closed.controls = {ownMin};
    closed.ctl = 0;
    closed.perforations.resize(1);
    closed.open = false;
    wells.push_back(closed);
    host.stuck.insert({"unperforated", "closed"});

    ::testing::internal::CaptureStdout();
    rules.bhpRule(host, wells, 1e5, 12.5 * 86400.0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    std::ptrdiff_t lines = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(wells[i].open, !c.shut) << c.name;
        if (std::isnan(c.limit)) {
            EXPECT_EQ(host.askedAt.count(c.name), 0u) << c.name;
        } else {
            ASSERT_EQ(host.askedAt.count(c.name), 1u) << c.name;
            EXPECT_DOUBLE_EQ(host.askedAt.at(c.name), c.limit) << c.name;
        }
        EXPECT_EQ(rules.shutRecords.count(c.name), c.shut ? 1u : 0u) << c.name;
        if (!c.shut) continue;
        EXPECT_EQ(rules.shutRecords.at(c.name).fingerprint, std::string("key-") + c.name);
        char line[200];
        std::snprintf(line, sizeof line,
                      "  warning: well '%s' cannot flow at its BHP limit %.6g under the current reservoir "
                      "conditions and is shut at day 12.5\n",
                      c.name, c.limit / 1e5);
        EXPECT_NE(log.find(line), std::string::npos) << c.name << "\n" << log;
        ++lines;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), lines) << log;
    EXPECT_TRUE(wells[cases.size()].open);  // no open perforation: nothing to ask
    EXPECT_EQ(host.askedAt.count("unperforated"), 0u);
    EXPECT_EQ(host.askedAt.count("closed"), 0u);
    EXPECT_EQ(host.rebuilds, 1);

    // The shut wells stay shut: a second pass finds nothing and asks for no new pattern.
    rules.bhpRule(host, wells, 1e5, 12.5 * 86400.0);
    EXPECT_EQ(host.rebuilds, 1);
}

TEST(WellRulesHost, CyclingInjectorsTakeTheirTopGroupsComposition) {
    CaseSpec cs;
    cs.fluid.modelKind = ModelFamily::Compositional;
    ReportStep entry;
    GroupSpec g1, g2, loopA, loopB;
    g1.name = "G1";
    g1.parent = "FIELD";
    g2.name = "G2";
    g2.parent = "G1";
    loopA.name = "LA";
    loopA.parent = "LB";
    loopB.name = "LB";
    loopB.parent = "LA";
    entry.groups = {g1, g2, loopA, loopB};
    WellSpec cyc = spec("I1", 3e7);
    cyc.injector = true;
    cyc.injectedFluid = "CYCLING";
    cyc.group = "G2";
    WellSpec looped = cyc;
    looped.name = "I2";
    looped.group = "LA";
    WellSpec plain = spec("I3", 3e7);
    plain.injector = true;
    plain.group = "G2";
    entry.wells = {cyc, looped, plain};

    WellRules rules;
    rules.cycleComposition["G1"] = {0.7, 0.3};
    const std::vector<WellSpec> specs = rules.collectEntryWells(entry, cs);
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(rules.wellGroup.at("I1"), "G1");
    EXPECT_EQ(specs[0].injectedComposition, (std::vector<double>{0.7, 0.3}));
    // A looping hierarchy ends its climb at a group of the loop; that group has no composition.
    EXPECT_EQ(rules.wellGroup.count("I2"), 1u);
    EXPECT_NE(rules.wellGroup.at("I2"), "G1");
    EXPECT_TRUE(specs[1].injectedComposition.empty());
    EXPECT_TRUE(specs[2].injectedComposition.empty());  // not a cycling injector

    // Other model kinds take the entry's wells as they stand and keep no groups.
    WellRules other;
    CaseSpec blackOil;
    const std::vector<WellSpec> same = other.collectEntryWells(entry, blackOil);
    EXPECT_TRUE(same[0].injectedComposition.empty());
    EXPECT_TRUE(other.wellGroup.empty());
}

TEST(WellRulesHost, CyclingProducersFeedTheirGroup) {
    WellRules rules;
    rules.wellGroup = {{"P1", "G1"}};
    Well p1 = openWell("P1");
    p1.cycling = true;
    p1.efficiency = 0.5;
    p1.qComp = {-2.0, 1.0};
    Well p2 = p1;
    p2.name = "P2";  // no group: the field's
    Well shut = p1;
    shut.name = "P3";
    shut.open = false;
    std::vector<Well> wells = {p1, p2, shut};
    RunStats stats;
    stats.massNetIn.assign(2, 0.0);
    stats.massIn.assign(2, 0.0);
    stats.massOut.assign(2, 0.0);
    rules.addWellTotals(wells, 10.0, stats);
    EXPECT_EQ(rules.cycleProduced.at("G1"), (std::vector<double>{10.0, 0.0}));
    EXPECT_EQ(rules.cycleProduced.at("FIELD"), (std::vector<double>{10.0, 0.0}));
    EXPECT_EQ(rules.cycleProduced.size(), 2u);
    // Every well's rates count in the field totals at their efficiency (a shut well's rates are zero
    // in a run; here they are not, and they count).
    EXPECT_DOUBLE_EQ(stats.massOut[0], 30.0);
    EXPECT_DOUBLE_EQ(stats.massIn[1], 15.0);
    EXPECT_DOUBLE_EQ(stats.massNetIn[0], -30.0);
}

}  // namespace
}  // namespace zan
