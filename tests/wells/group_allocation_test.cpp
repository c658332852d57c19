// Group target allocation: production shares by guide rates with fixed rates taken off, lower groups
// holding wells under higher targets at two and three levels, on-time factors, injection by rate,
// reservoir rate, reinjection, voidage replacement and pressure maintenance, sub-group guide rates,
// wells that break a target that starts to bind, and the allocation traces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "group_fixture.hpp"
#include "support/units.hpp"

using zan::testing::kDay;

namespace zan {
namespace group_allocation_test {

using namespace grouptest;

constexpr double kOpen = kNoControlTarget;

// Index of a well's first entry of group g and phase code; -1 when none.
int entryOf(const Well& w, std::int32_t g, std::int32_t phase) {
    for (std::size_t i = 0; i < w.controls.size(); ++i)
        if (w.controls[i].group == g && w.controls[i].groupPhase == phase) return static_cast<int>(i);
    return -1;
}

double targetOf(const Well& w, std::int32_t g, std::int32_t phase) {
    const int i = entryOf(w, g, phase);
    return i < 0 ? std::numeric_limits<double>::quiet_NaN() : w.controls[i].target;
}

// Puts a well on its entry of group g and phase.
void holdOnGroup(Well& w, std::int32_t g, std::int32_t phase) {
    w.ctl = entryOf(w, g, phase);
}

TEST(GroupAllocation, ProductionSharesByGuideRatesAfterFixedRates) {
    struct Case {
        const char* title;
        double q1, q2;          // current oil rates
        double guide1, guide2;  // own guide rates; <= 0 none
        double pot1, pot2;      // oil potentials; < 0 none
        bool group1, group2;    // on the FIELD oil entry
        double t1, t2;          // expected entry targets
    };
    const std::vector<Case> cases = {
        {"own controls within the target", 30, 40, -1, -1, -1, -1, false, false, kOpen, kOpen},
        {"own controls above the target: guide rates 1 and 3", 60, 50, 1, 3, -1, -1, false, false, 25, 75},
        {"above the target without guide rates or potentials", 60, 50, -1, -1, -1, -1, false, false, 50, 50},
        {"potentials stand in for guide rates", 60, 50, -1, -1, 2, 6, false, false, 25, 75},
        {"one on the group, one on its own control", 0, 30, 1, 3, -1, -1, true, false, 70, 75},
        {"both on the group", 0, 0, 1, 3, -1, -1, true, true, 25, 75},
        {"both on the group without guide rates", 0, 0, -1, -1, -1, -1, true, true, 50, 50},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD")};
        e.groups[0].productionMode = "ORAT";
        e.groups[0].oilRate = 100.0;
        e.wells = {wellSpec("P1", "FIELD", c.guide1), wellSpec("P2", "FIELD", c.guide2)};
        FakeModel model;
        model.wells = {producer("P1", c.q1), producer("P2", c.q2)};
        GroupControls gc;
        setUp(gc, e, model);
        if (c.pot1 >= 0) gc.potentials["P1"] = {c.pot1, 0, 0, 0};
        if (c.pot2 >= 0) gc.potentials["P2"] = {c.pot2, 0, 0, 0};
        if (c.group1) holdOnGroup(model.wells[0], 0, 0);
        if (c.group2) holdOnGroup(model.wells[1], 0, 0);
        gc.allocate(model);
        EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 0), c.t1) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, 0), c.t2) << c.title;
        EXPECT_FALSE(model.wells[0].zeroGroupTarget) << c.title;
    }
}

// FIELD with an oil ("ORAT") or liquid ("LRAT") target of 100 over A with an oil target; P1 lies in A,
// P2 directly in FIELD, both with guide rate 1.
ReportStep fieldOverA(const std::string& fieldMode, double aOil) {
    ReportStep e;
    e.groups = {group("FIELD"), group("A")};
    e.groups[0].productionMode = fieldMode;
    (fieldMode == "ORAT" ? e.groups[0].oilRate : e.groups[0].liquidRate) = 100.0;
    e.groups[1].productionMode = "ORAT";
    e.groups[1].oilRate = aOil;
    e.wells = {wellSpec("P1", "A", 1.0), wellSpec("P2", "FIELD", 1.0)};
    return e;
}

// P1 is held by A's oil entry (A under FIELD, both with guide rate 1); P2, directly in FIELD, is on its
// own control or on FIELD's oil entry. FIELD's target of 100 counts P1 at its held rate and, when it
// binds, gives P1 a limit too: a held rate within FIELD's share keeps P1 on A, one above it makes
// the control check move P1 to FIELD's entry.
TEST(GroupAllocation, WellHeldByASubgroupCountsAgainstTheParentAndGetsItsLimit) {
    struct Case {
        const char* title;
        double heldRate;  // A's target, held by P1
        bool p2OnField;   // P2 on FIELD's entry, else on its own control producing 85
        double t1, t2;    // FIELD's entry targets of P1 and P2
    };
    const std::vector<Case> cases = {
        {"within FIELD's target: no limit", 10.0, false, kOpen, kOpen},
        {"above FIELD's target: guide-rate shares of all of it", 20.0, false, 50.0, 50.0},
        {"P2 takes the rest; P1's limit lies above its held rate", 20.0, true, 50.0, 80.0},
        // P1's held rate alone fills FIELD's target: both take their guide-rate shares of all of it (P2
        // is not left at zero while P1 is on its way down to its limit).
        {"P1 alone exceeds FIELD's target: its limit lies below its held rate", 120.0, true, 50.0, 50.0},
    };
    for (const Case& c : cases) {
        FakeModel model;
        model.wells = {producer("P1", 55.0), producer("P2", 85.0)};
        GroupControls gc;
        setUp(gc, fieldOverA("ORAT", c.heldRate), model);
        Well& p1 = model.wells[0];
        ASSERT_EQ(entryOf(p1, 1, 0), 1);  // A's entry before FIELD's
        ASSERT_EQ(entryOf(p1, 0, 0), 2);
        holdOnGroup(p1, 1, 0);
        p1.controls[1].target = c.heldRate;
        if (c.p2OnField) holdOnGroup(model.wells[1], 0, 0);
        gc.allocate(model);
        EXPECT_DOUBLE_EQ(targetOf(p1, 0, 0), c.t1) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, 0), c.t2) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(p1, 1, 0), c.heldRate) << c.title;  // the only well of A takes all
        EXPECT_FALSE(p1.zeroGroupTarget) << c.title;
    }
}

// P1 is held by A's oil target of 20 while the iterate is not converged. Against FIELD's liquid
// target of 100 it counts at its held rate: in the iterate's water per unit of oil, or, when the
// iterate gives no oil, in its potentials' mix. P2 on FIELD's entry gets the rest of the target, not
// what the iterate leaves.
TEST(GroupAllocation, WellHeldBelowCountsAtItsHeldRateInAnotherPhase) {
    struct Case {
        const char* title;
        double qo, qw;  // P1's iterate
        double t2;      // P2's FIELD liquid target
    };
    const std::vector<Case> cases = {
        {"the iterate's mix: 40 oil, 40 water", 40.0, 40.0, 60.0},
        {"no oil at the iterate: the potentials' mix of 1 oil to 3 water", -5.0, 1.0, 20.0},
    };
    for (const Case& c : cases) {
        FakeModel model;
        model.wells = {producer("P1", c.qo, c.qw), producer("P2", 30.0, 30.0)};
        GroupControls gc;
        setUp(gc, fieldOverA("LRAT", 20.0), model);
        gc.potentials["P1"] = {10.0, 30.0, 0.0, 0.0};
        Well& p1 = model.wells[0];
        holdOnGroup(p1, 1, kGroupOil);
        p1.controls[static_cast<std::size_t>(p1.ctl)].target = 20.0;
        holdOnGroup(model.wells[1], 0, kGroupLiquid);
        gc.allocate(model);
        EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, kGroupLiquid), c.t2) << c.title;
        // P1 may rise to its guide-rate share of its held liquid and the rest: it stays on A.
        EXPECT_DOUBLE_EQ(targetOf(p1, 0, kGroupLiquid), 50.0) << c.title;
    }
}

// The tree: FIELD's liquid target of 2400 over PLAT's oil target of 2000, directly or through
// AREA, with P1 and P2 in PLAT (liquid potentials 3000 and 1000). Both sit on PLAT's oil entry, held
// to 1000 oil each, and make 900 and 1000 water: 3900 of liquid, well above FIELD's target.
struct TreeCase {
    const char* title;
    bool throughArea;       // FIELD <- AREA <- PLAT, else FIELD <- PLAT
    double fieldRate;       // FIELD's liquid target
    double areaRate;        // AREA's liquid target; <= 0 none
    double field1, field2;  // FIELD's liquid entry targets of P1 and P2
    double area1, area2;    // AREA's liquid entry targets; NaN when AREA has none
};

struct TreeSetup {
    FakeModel model;
    GroupControls gc;
    std::int32_t plat = 1, area = -1;
};

void treeSetUp(TreeSetup& s, const TreeCase& c) {
    ReportStep e;
    e.groups = {group("FIELD")};
    if (c.throughArea) {
        e.groups.push_back(group("AREA"));
        s.area = 1;
        s.plat = 2;
        if (c.areaRate > 0.0) {
            e.groups[1].productionMode = "LRAT";
            e.groups[1].liquidRate = c.areaRate;
        }
    }
    e.groups.push_back(group("PLAT", c.throughArea ? "AREA" : "FIELD"));
    e.groups[0].productionMode = "LRAT";
    e.groups[0].liquidRate = c.fieldRate;
    e.groups.back().productionMode = "ORAT";
    e.groups.back().oilRate = 2000.0;
    e.wells = {wellSpec("P1", "PLAT"), wellSpec("P2", "PLAT")};
    s.model.wells = {producer("P1", 1000.0, 900.0), producer("P2", 1000.0, 1000.0)};
    setUp(s.gc, e, s.model);
    s.gc.potentials["P1"] = {1500.0, 1500.0, 0.0, 0.0};
    s.gc.potentials["P2"] = {500.0, 500.0, 0.0, 0.0};
    for (Well& w : s.model.wells) {
        holdOnGroup(w, s.plat, kGroupOil);
        w.controls[static_cast<std::size_t>(w.ctl)].target = 1000.0;
    }
}

const double kNone = std::numeric_limits<double>::quiet_NaN();

void expectTarget(double actual, double expected, const char* title) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << title << ": " << actual;
    else
        EXPECT_DOUBLE_EQ(actual, expected) << title;
}

TEST(GroupAllocation, HigherTargetBindsWellsHeldBySubgroup) {
    const std::vector<TreeCase> cases = {
        {"FIELD 2400 over PLAT", false, 2400, -1, 1800, 600, kNone, kNone},
        {"FIELD 2400 over AREA without a target over PLAT", true, 2400, -1, 1800, 600, kNone, kNone},
        // Both higher levels bind; AREA's shares are the smaller ones, so the control check takes them.
        {"FIELD 3000 over AREA 2400 over PLAT", true, 3000, 2400, 2250, 750, 1800, 600},
        {"FIELD 2400 over AREA 3000 over PLAT", true, 2400, 3000, 1800, 600, 2250, 750},
        // PLAT's oil target is the tighter one: the higher targets set no limit.
        {"FIELD 6000 over PLAT", false, 6000, -1, kOpen, kOpen, kNone, kNone},
        {"FIELD 8000 over AREA 6000 over PLAT", true, 8000, 6000, kOpen, kOpen, kOpen, kOpen},
    };
    for (const TreeCase& c : cases) {
        TreeSetup s;
        treeSetUp(s, c);
        s.gc.allocate(s.model);
        const Well& p1 = s.model.wells[0];
        const Well& p2 = s.model.wells[1];
        expectTarget(targetOf(p1, 0, kGroupLiquid), c.field1, c.title);
        expectTarget(targetOf(p2, 0, kGroupLiquid), c.field2, c.title);
        expectTarget(s.area < 0 ? kNone : targetOf(p1, s.area, kGroupLiquid), c.area1, c.title);
        expectTarget(s.area < 0 ? kNone : targetOf(p2, s.area, kGroupLiquid), c.area2, c.title);
        // PLAT still shares its oil target by the oil potentials.
        EXPECT_DOUBLE_EQ(targetOf(p1, s.plat, kGroupOil), 1500.0) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(p2, s.plat, kGroupOil), 500.0) << c.title;
        EXPECT_FALSE(p1.zeroGroupTarget || p2.zeroGroupTarget) << c.title;
    }
}

// Once the wells follow the tightest level, that level keeps them and the looser levels, which they
// now stay within, set no limit: no target pulls them back.
TEST(GroupAllocation, WellsOnTheTightestLevelStayThere) {
    const std::vector<TreeCase> cases = {
        {"FIELD 2400 over PLAT", false, 2400, -1, 1800, 600, kNone, kNone},
        {"FIELD 3000 over AREA 2400 over PLAT", true, 3000, 2400, kOpen, kOpen, 1800, 600},
    };
    for (const TreeCase& c : cases) {
        TreeSetup s;
        treeSetUp(s, c);
        const std::int32_t tightest = c.areaRate > 0.0 ? s.area : 0;
        // The wells hold the tightest level's shares, 1800 and 600 of liquid at half water.
        const double held[2] = {1800.0, 600.0};
        for (int i = 0; i < 2; ++i) {
            Well& w = s.model.wells[static_cast<std::size_t>(i)];
            holdOnGroup(w, tightest, kGroupLiquid);
            w.controls[static_cast<std::size_t>(w.ctl)].target = held[i];
            w.qo = w.qw = held[i] / 2;
        }
        s.gc.allocate(s.model);
        for (int i = 0; i < 2; ++i) {
            const Well& w = s.model.wells[static_cast<std::size_t>(i)];
            EXPECT_DOUBLE_EQ(targetOf(w, tightest, kGroupLiquid), held[i]) << c.title;
            EXPECT_DOUBLE_EQ(targetOf(w, 0, kGroupLiquid), i == 0 ? c.field1 : c.field2) << c.title;
            EXPECT_EQ(targetOf(w, s.plat, kGroupOil), kOpen) << c.title;  // 1200 of oil: within 2000
        }
    }
}

// The same for injection: I1 and I2 (water potentials 3000 and 1000) are held by INJ's water rate
// of 2600, 1300 each; FIELD's rate, directly above INJ or through IAREA, binds them when it is the
// tighter one.
TEST(GroupAllocation, HigherInjectionTargetBindsInjectorsHeldBySubgroup) {
    struct Case {
        const char* title;
        bool throughArea;
        double fieldRate;
        double areaRate;  // IAREA's rate; <= 0 none
        double field1, field2;
        double area1, area2;
    };
    const std::vector<Case> cases = {
        {"FIELD 2000 over INJ 2600", false, 2000, -1, 1500, 500, kNone, kNone},
        {"FIELD 2000 over IAREA without a rate over INJ", true, 2000, -1, 1500, 500, kNone, kNone},
        {"FIELD 2400 over IAREA 2200 over INJ", true, 2400, 2200, 1800, 600, 1650, 550},
        {"FIELD 3000 over INJ 2600", false, 3000, -1, kOpen, kOpen, kNone, kNone},
        {"FIELD 4000 over IAREA 3000 over INJ", true, 4000, 3000, kOpen, kOpen, kOpen, kOpen},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD")};
        std::int32_t area = -1, inj = 1;
        if (c.throughArea) {
            e.groups.push_back(group("IAREA"));
            area = 1;
            inj = 2;
            if (c.areaRate > 0.0) {
                e.groups[1].waterInjection.mode = "RATE";
                e.groups[1].waterInjection.surfaceRate = c.areaRate;
            }
        }
        e.groups.push_back(group("INJ", c.throughArea ? "IAREA" : "FIELD"));
        e.groups[0].waterInjection.mode = "RATE";
        e.groups[0].waterInjection.surfaceRate = c.fieldRate;
        e.groups.back().waterInjection.mode = "RATE";
        e.groups.back().waterInjection.surfaceRate = 2600.0;
        e.wells = {wellSpec("I1", "INJ"), wellSpec("I2", "INJ")};
        FakeModel model;
        model.wells = {waterInjector("I1", 1300.0), waterInjector("I2", 1300.0)};
        GroupControls gc;
        setUp(gc, e, model);
        gc.potentials["I1"] = {0.0, 3000.0, 0.0, 0.0};
        gc.potentials["I2"] = {0.0, 1000.0, 0.0, 0.0};
        for (Well& w : model.wells) {
            holdOnGroup(w, inj, kGroupWaterInjection);
            w.controls[static_cast<std::size_t>(w.ctl)].target = 1300.0;
        }
        gc.allocate(model);
        const Well& i1 = model.wells[0];
        const Well& i2 = model.wells[1];
        expectTarget(targetOf(i1, 0, kGroupWaterInjection), c.field1, c.title);
        expectTarget(targetOf(i2, 0, kGroupWaterInjection), c.field2, c.title);
        expectTarget(area < 0 ? kNone : targetOf(i1, area, kGroupWaterInjection), c.area1, c.title);
        expectTarget(area < 0 ? kNone : targetOf(i2, area, kGroupWaterInjection), c.area2, c.title);
        EXPECT_DOUBLE_EQ(targetOf(i1, inj, kGroupWaterInjection), 1950.0) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(i2, inj, kGroupWaterInjection), 650.0) << c.title;
        EXPECT_FALSE(i1.zeroGroupTarget || i2.zeroGroupTarget) << c.title;
    }
}

// Sub-groups with guide rates of their own (FLD, so no target of their own) share FIELD's oil target
// of 2000 by those guide rates, 2 : 1, and pass their share on to their wells by the wells' oil
// potentials (P1 300, P2 100 in G1; P3 300, P4 100 in G2). A guide rate without a phase, or of
// another phase, leaves the wells to share FIELD's target by their potentials.
TEST(GroupAllocation, SubgroupGuideRatesShareTheHigherTarget) {
    struct Case {
        const char* title;
        const char* phase;
        bool p2OnOwnControl;  // P2 makes 200 on its own control
        double targets[4];    // FIELD oil entries of P1 ... P4
    };
    const double third = 2000.0 / 3.0;
    const std::vector<Case> cases = {
        {"guide rates 2 and 1 for oil", "OIL", false, {1000.0, third / 2, 500.0, third / 4}},
        {"guide rates without a phase", "", false, {750.0, 250.0, 750.0, 250.0}},
        {"guide rates for water under an oil target", "WAT", false, {750.0, 250.0, 750.0, 250.0}},
        // G1 still takes 1333.3; P2's 200 is taken off it, and P2 may rise to its guide-rate share of it.
        {"a well of G1 on its own control", "OIL", true, {2 * third - 200.0, third / 2, 500.0, third / 4}},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD"), group("G1"), group("G2")};
        e.groups[0].productionMode = "ORAT";
        e.groups[0].oilRate = 2000.0;
        for (int i = 1; i <= 2; ++i) {
            e.groups[i].productionMode = "FLD";
            e.groups[i].guideRate = i == 1 ? 2.0 : 1.0;
            e.groups[i].guidePhase = c.phase;
        }
        e.wells = {wellSpec("P1", "G1"), wellSpec("P2", "G1"), wellSpec("P3", "G2"), wellSpec("P4", "G2")};
        FakeModel model;
        model.wells = {producer("P1", 500.0), producer("P2", 500.0), producer("P3", 500.0),
                       producer("P4", 500.0)};
        GroupControls gc;
        setUp(gc, e, model);
        const double pot[4] = {300.0, 100.0, 300.0, 100.0};
        for (int i = 0; i < 4; ++i) {
            Well& w = model.wells[static_cast<std::size_t>(i)];
            gc.potentials[w.name] = {pot[i], 0.0, 0.0, 0.0};
            holdOnGroup(w, 0, kGroupOil);
        }
        if (c.p2OnOwnControl) {
            model.wells[1].ctl = 0;
            model.wells[1].qo = 200.0;
        }
        gc.allocate(model);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(targetOf(model.wells[static_cast<std::size_t>(i)], 0, kGroupOil), c.targets[i], 1e-9)
                << c.title << " P" << i + 1;
    }
}

// Injection groups GA (I1, water potential 1000) and GB (I2, 3000) without targets of their own share
// FIELD's water rate of 2400 by their guide rates 2 : 1; without them by the potentials.
TEST(GroupAllocation, InjectionGroupGuideRatesShareTheHigherTarget) {
    for (const bool guides : {true, false}) {
        ReportStep e;
        e.groups = {group("FIELD"), group("GA"), group("GB")};
        e.groups[0].waterInjection.mode = "RATE";
        e.groups[0].waterInjection.surfaceRate = 2400.0;
        if (guides) {
            e.groups[1].waterInjection.guideRate = 2.0;
            e.groups[2].waterInjection.guideRate = 1.0;
        }
        e.wells = {wellSpec("I1", "GA"), wellSpec("I2", "GB")};
        FakeModel model;
        model.wells = {waterInjector("I1", 1200.0), waterInjector("I2", 1200.0)};
        GroupControls gc;
        setUp(gc, e, model);
        gc.potentials["I1"] = {0.0, 1000.0, 0.0, 0.0};
        gc.potentials["I2"] = {0.0, 3000.0, 0.0, 0.0};
        for (Well& w : model.wells) holdOnGroup(w, 0, kGroupWaterInjection);
        gc.allocate(model);
        EXPECT_NEAR(targetOf(model.wells[0], 0, kGroupWaterInjection), guides ? 1600.0 : 600.0, 1e-9)
            << guides;
        EXPECT_NEAR(targetOf(model.wells[1], 0, kGroupWaterInjection), guides ? 800.0 : 1800.0, 1e-9)
            << guides;
    }
}

// A group target that starts to bind while the wells are on their own rate limits: FIELD's water
// target of 800 over two producers on ORAT limits making 500 and 350 of water. The first, above its
// share, breaks the entry and must switch to it; within 0.1 % of a share, or on the entry, it does not.
TEST(GroupAllocation, WellsAboveABindingTargetBreakTheirEntry) {
    ReportStep e;
    e.groups = {group("FIELD")};
    e.groups[0].productionMode = "WRAT";
    e.groups[0].waterRate = 800.0;
    e.wells = {wellSpec("P1", "FIELD"), wellSpec("P2", "FIELD")};
    FakeModel model;
    model.wells = {producer("P1", 500.0, 500.0), producer("P2", 500.0, 350.0)};
    GroupControls gc;
    setUp(gc, e, model);
    gc.potentials["P1"] = {1000.0, 1000.0, 0.0, 0.0};
    gc.potentials["P2"] = {1000.0, 600.0, 0.0, 0.0};
    EXPECT_FALSE(GroupControls::breaksGroupEntry(model.wells[0]));  // no share yet: no limit
    gc.allocate(model);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, kGroupWater), 500.0);  // 800 x 1000 / 1600
    EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, kGroupWater), 300.0);
    EXPECT_FALSE(GroupControls::breaksGroupEntry(model.wells[0]));  // 500 at a share of 500
    EXPECT_TRUE(GroupControls::breaksGroupEntry(model.wells[1]));   // 350 above 300
    model.wells[1].qw = 300.2;
    EXPECT_FALSE(GroupControls::breaksGroupEntry(model.wells[1]));
    model.wells[1].qw = 350.0;
    holdOnGroup(model.wells[1], 0, kGroupWater);
    EXPECT_FALSE(GroupControls::breaksGroupEntry(model.wells[1]));
}

TEST(GroupAllocation, OnTimeFractionDividesTheShare) {
    ReportStep e;
    e.groups = {group("FIELD"), group("A")};
    e.groups[1].onTimeFraction = 0.5;
    e.groups[0].productionMode = "LRAT";
    e.groups[0].liquidRate = 100.0;
    e.wells = {wellSpec("P1", "FIELD", 1.0, 0.5), wellSpec("P2", "A", 1.0)};
    FakeModel model;
    model.wells = {producer("P1", 100.0, 20.0), producer("P2", 100.0, 0.0)};
    GroupControls gc;
    setUp(gc, e, model);
    gc.allocate(model);
    // Contributions 60 and 50 exceed 100; equal guide rates give each a share of 50.
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 3), 100.0);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, 3), 100.0);
}

// Imported ECLIPSE groups share in the members' own rates: a well's part is its guide rate times the
// efficiency factors of the groups between it and the target's group, its own factor left out (OPM
// Flow: under one FIELD target a well at WEFAC 0.5 flows twice as fast as its twin, a well in a group
// at GEFAC 0.5 as fast as a twin in FIELD).
TEST(GroupAllocation, GroupsSharingInOwnRatesWeighTheGroupsBetween) {
    ReportStep e;
    e.groups = {group("FIELD"), group("A")};
    e.groups[0].sharesInOwnRates = true;
    e.groups[1].onTimeFraction = 0.5;
    e.groups[0].productionMode = "LRAT";
    e.groups[0].liquidRate = 100.0;
    e.wells = {wellSpec("P1", "FIELD", 1.0, 0.5), wellSpec("P2", "A", 1.0), wellSpec("P3", "FIELD", 1.0)};
    FakeModel model;
    model.wells = {producer("P1", 100.0, 20.0), producer("P2", 100.0, 0.0), producer("P3", 100.0, 0.0)};
    GroupControls gc;
    setUp(gc, e, model);
    gc.allocate(model);
    // Parts 1 : 0.5 : 1 of 100 (contributions 40, 20, 40): P1 and P2 flow 80 and 40 at efficiency 0.5.
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 3), 80.0);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, 3), 40.0);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[2], 0, 3), 40.0);
}

TEST(GroupAllocation, ZeroShareFlagsTheWellUntilTheNextAllocation) {
    ReportStep e;
    e.groups = {group("FIELD")};
    e.groups[0].productionMode = "ORAT";
    e.groups[0].oilRate = 100.0;
    e.wells = {wellSpec("P1", "FIELD", 1.0), wellSpec("P2", "FIELD", 1.0), wellSpec("SHUT", "FIELD"),
               wellSpec("I1", "FIELD")};
    e.wells[1].availableForGroupControl = false;  // P2's rate is one the group can never steer
    FakeModel model;
    model.wells = {producer("P1", 0.0), producer("P2", 150.0), producer("SHUT", 1000.0),
                   waterInjector("I1", 500)};
    model.wells[2].open = false;
    GroupControls gc;
    setUp(gc, e, model);
    ASSERT_EQ(entryOf(model.wells[1], 0, 0), -1);
    holdOnGroup(model.wells[0], 0, 0);
    gc.allocate(model);
    // P2 alone exceeds the target: nothing is left for P1.
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 0), 0.0);
    EXPECT_TRUE(model.wells[0].zeroGroupTarget);
    EXPECT_FALSE(model.wells[1].zeroGroupTarget);

    model.wells[1].qo = 50.0;
    gc.allocate(model);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 0), 50.0);
    EXPECT_FALSE(model.wells[0].zeroGroupTarget);
}

// Wells the group can steer that fill its target on their own controls (an early iterate's rates can)
// do not leave the wells on the group's entry at zero: every well with an entry takes its guide-rate
// share of the target after the rates the group can never steer, the wells on their own controls as
// a limit they switch to. The failing input: FIELD ORAT 100 over P1 on the entry and P2 on its own
// BHP limit at 150 gave P1 a zero share, and a zero-share well neither flows nor switches.
TEST(GroupAllocation, WellsOnTheEntryKeepTheirShareWhenOthersFillTheTarget) {
    struct Case {
        const char* title;
        double p2, p3;  // rates of P2 (own BHP, steerable) and P3 (not available for group control)
        double t1, t2;  // FIELD's entry targets of P1 and P2
        bool zero;      // P1 flagged at zero
    };
    const std::vector<Case> cases = {
        {"P2 fills the target", 150.0, 0.0, 50.0, 50.0, false},
        {"P2 and P3 fill it: the rest after P3 is shared", 150.0, 40.0, 30.0, 30.0, false},
        {"P2 leaves room: P1 takes the rest", 60.0, 0.0, 40.0, 50.0, false},
        {"P3 alone fills it: nothing is left", 150.0, 120.0, 0.0, 0.0, true},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD")};
        e.groups[0].productionMode = "ORAT";
        e.groups[0].oilRate = 100.0;
        e.wells = {wellSpec("P1", "FIELD", 1.0), wellSpec("P2", "FIELD", 1.0), wellSpec("P3", "FIELD", 1.0)};
        e.wells[2].availableForGroupControl = false;
        FakeModel model;
        model.wells = {producer("P1", 0.0), producer("P2", c.p2), producer("P3", c.p3)};
        GroupControls gc;
        setUp(gc, e, model);
        holdOnGroup(model.wells[0], 0, 0);
        gc.allocate(model);
        EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 0), c.t1) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, 0), c.t2) << c.title;
        EXPECT_EQ(model.wells[0].zeroGroupTarget, c.zero) << c.title;
        EXPECT_FALSE(model.wells[1].zeroGroupTarget) << c.title;
    }
}

// A well on a higher group's entry counts in a lower group's target at the rate the higher entry holds
// it to, not at the iterate's: P2 on FIELD's oil entry (30 less P1's 20: 10) with an iterate of 100 oil
// and 300 water counts 40 of liquid against PLAT's liquid target of 100, not 400, and P1 on PLAT's entry
// takes the rest. The failing input: counted at 400, P2 alone filled PLAT's target and P1 fell to zero.
TEST(GroupAllocation, WellHeldAboveCountsAtItsHeldRate) {
    ReportStep e;
    e.groups = {group("FIELD"), group("PLAT")};
    e.groups[0].productionMode = "ORAT";
    e.groups[0].oilRate = 30.0;
    e.groups[1].productionMode = "LRAT";
    e.groups[1].liquidRate = 100.0;
    e.wells = {wellSpec("P1", "PLAT", 1.0), wellSpec("P2", "PLAT", 1.0)};
    FakeModel model;
    model.wells = {producer("P1", 20.0), producer("P2", 100.0, 300.0)};
    GroupControls gc;
    setUp(gc, e, model);
    holdOnGroup(model.wells[0], 1, kGroupLiquid);
    Well& p2 = model.wells[1];
    holdOnGroup(p2, 0, kGroupOil);
    gc.allocate(model);
    ASSERT_DOUBLE_EQ(targetOf(p2, 0, kGroupOil), 10.0);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 1, kGroupLiquid), 60.0);  // 100 - 10 x 400 / 100
    EXPECT_FALSE(model.wells[0].zeroGroupTarget);
}

TEST(GroupAllocation, InactiveGroupsChangeNothing) {
    ReportStep e;
    e.groups = {group("FIELD")};
    e.groups[0].productionMode = "FLD";
    e.groups[0].oilRate = 1.0;
    FakeModel model;
    model.wells = {producer("P1", 10.0)};
    model.wells[0].zeroGroupTarget = true;
    GroupControls gc;
    setUp(gc, e, model);
    gc.firstAllocation = true;
    gc.pAvg = 123.0;
    gc.allocate(model);
    EXPECT_TRUE(gc.firstAllocation);
    EXPECT_EQ(gc.pAvg, 123.0);
    EXPECT_TRUE(model.wells[0].zeroGroupTarget);
    EXPECT_EQ(model.wells[0].controls.size(), 1u);
}

TEST(GroupAllocation, InjectionSharesByRateAndReservoirRate) {
    struct Case {
        const char* title;
        const char* mode;
        double q1, q2;  // current water injection rates
        double guide1, guide2;
        double f1, f2;        // reservoir per surface volume
        bool group1, group2;  // on the FIELD water-injection entry
        double t1, t2;
    };
    const std::vector<Case> cases = {
        {"RATE within the target", "RATE", 30, 40, -1, -1, 1, 1, false, false, kOpen, kOpen},
        {"RATE above the target: guide rates 1 and 3", "RATE", 60, 50, 1, 3, 1, 1, false, false, 25, 75},
        {"RATE, one on the group", "RATE", 0, 30, 1, 3, 1, 1, true, false, 70, 75},
        {"RATE, both on the group without guide rates", "RATE", 0, 0, -1, -1, 1, 1, true, true, 50, 50},
        {"RATE ignores the volume factors", "RATE", 60, 50, 1, 1, 2, 4, false, false, 50, 50},
        {"RESV shares reservoir volumes", "RESV", 60, 50, 1, 1, 2, 4, false, false, 25, 12.5},
        {"RESV within the target in reservoir volumes", "RESV", 30, 10, 1, 1, 2, 2, false, false, kOpen,
         kOpen},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD")};
        GroupInjectionSpec& water = e.groups[0].waterInjection;
        water.mode = c.mode;
        water.surfaceRate = std::string(c.mode) == "RATE" ? 100.0 : -1.0;
        water.reservoirRate = std::string(c.mode) == "RESV" ? 100.0 : -1.0;
        e.groups[0].gasInjection.mode = "RATE";
        e.groups[0].gasInjection.surfaceRate = 7.0;
        e.wells = {wellSpec("I1", "FIELD", c.guide1), wellSpec("I2", "FIELD", c.guide2),
                   wellSpec("G1", "FIELD")};
        FakeModel model;
        model.wells = {waterInjector("I1", c.q1), waterInjector("I2", c.q2), gasInjector("G1", 20.0)};
        model.volumeFactor = {{"I1", c.f1}, {"I2", c.f2}};
        GroupControls gc;
        setUp(gc, e, model);
        ASSERT_EQ(entryOf(model.wells[2], 0, 10), -1) << c.title;  // gas injectors take only gas targets
        if (c.group1) holdOnGroup(model.wells[0], 0, 10);
        if (c.group2) holdOnGroup(model.wells[1], 0, 10);
        gc.allocate(model);
        EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 10), c.t1) << c.title;
        EXPECT_DOUBLE_EQ(targetOf(model.wells[1], 0, 10), c.t2) << c.title;
        // The gas target went to the only gas injector, which exceeds it.
        EXPECT_DOUBLE_EQ(targetOf(model.wells[2], 0, 11), 7.0) << c.title;
    }
}

// INJ (water injectors I1, I2) reinjects or replaces what PRODG (P1, P2) produces; P3 sits directly
// under FIELD and a shut producer in PRODG counts for nothing.
ReportStep sourceEntry(const std::string& mode, double fraction) {
    ReportStep e;
    e.groups = {group("FIELD"), group("PRODG"), group("INJ")};
    GroupInjectionSpec& water = e.groups[2].waterInjection;
    water.mode = mode;
    (mode == "REIN" ? water.reinjectionFraction : water.voidageFraction) = fraction;
    (mode == "REIN" ? water.reinjectionGroup : water.voidageGroup) = "PRODG";
    e.wells = {wellSpec("P1", "PRODG", -1, 0.5), wellSpec("P2", "PRODG"), wellSpec("P3", "FIELD"),
               wellSpec("PS", "PRODG"),          wellSpec("I1", "INJ"),   wellSpec("I2", "INJ")};
    return e;
}

FakeModel sourceModel() {
    FakeModel model;
    model.wells = {producer("P1", 0, 30),  producer("P2", 0, 50),    producer("P3", 0, 100),
                   producer("PS", 0, 900), waterInjector("I1", 100), waterInjector("I2", 100)};
    model.wells[3].open = false;
    model.reservoirRate = {{"P1", 2.0}, {"P2", 3.0}, {"P3", 50.0}, {"PS", 70.0}};
    model.volumeFactor = {{"I1", 1.5}, {"I2", 1.5}};
    return model;
}

TEST(GroupAllocation, ReinjectionAndVoidageReplacementFollowTheSourceGroup) {
    struct Case {
        const char* mode;
        double fraction;
        double target;  // expected per-injector entry target
    };
    const std::vector<Case> cases = {
        {"REIN", 1.0, (0.5 * 30 + 50) / 2},  // surface water, efficiency-weighted
        {"REIN", 0.5, 0.5 * (0.5 * 30 + 50) / 2},
        {"VREP", 1.2, 1.2 * (0.5 * 2 + 3) / 2 / 1.5},  // reservoir volumes back to surface
        {"REIN", -1.0, kOpen},                         // no fraction: nothing is shared
        {"VREP", -1.0, kOpen},
    };
    for (const Case& c : cases) {
        FakeModel model = sourceModel();
        GroupControls gc;
        setUp(gc, sourceEntry(c.mode, c.fraction), model);
        gc.allocate(model);
        for (int i : {4, 5})
            EXPECT_DOUBLE_EQ(targetOf(model.wells[i], 2, 10), c.target) << c.mode << c.fraction;
        for (double p : model.factorPressures) EXPECT_EQ(p, model.pressure);
    }
}

// FIELD produces 100 oil on group control and replaces its voidage or reinjects its water by I1.
// The iterate is not converged: P1 and P2, each held to 40 by the FIELD oil entry, make 150 and 10
// at it; P3, on its own oil limit of 20, makes 40. Each producer counts at the rates it is held to,
// with the iterate's reservoir volume and water per unit of oil; P4 on its BHP counts as it flows,
// and P5, on its BHP but flowing back into the reservoir at this iterate, counts for nothing.
TEST(GroupAllocation, VoidageAndReinjectionCountProducersAtTheRatesTheyAreHeldTo) {
    struct Case {
        const char* mode;
        double target;  // expected I1 entry target, surface m3/s
    };
    const double p1 = 40.0 / 150, p2 = 40.0 / 10, p3 = 20.0 / 40;
    const std::vector<Case> cases = {
        {"VREP", (p1 * 198 + p2 * 13.2 + p3 * 48 + 30) / 1.1},  // reservoir volumes at 1.1 per surface
        {"REIN", p1 * 15 + p2 * 1 + p3 * 4 + 6},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD")};
        e.groups[0].productionMode = "ORAT";
        e.groups[0].oilRate = 100.0;
        GroupInjectionSpec& water = e.groups[0].waterInjection;
        water.mode = c.mode;
        (std::string(c.mode) == "REIN" ? water.reinjectionFraction : water.voidageFraction) = 1.0;
        e.wells = {wellSpec("P1", "FIELD"), wellSpec("P2", "FIELD"), wellSpec("P3", "FIELD"),
                   wellSpec("P4", "FIELD"), wellSpec("P5", "FIELD"), wellSpec("I1", "FIELD")};
        FakeModel model;
        model.wells = {producer("P1", 150, 15), producer("P2", 10, 1), producer("P3", 40, 4),
                       producer("P4", 0, 6),    producer("P5", 0, -5), waterInjector("I1", 500)};
        model.reservoirRate = {{"P1", 198}, {"P2", 13.2}, {"P3", 48}, {"P4", 30}, {"P5", 0}};
        model.volumeFactor = {{"I1", 1.1}};
        WellControl ownOil;
        ownOil.type = WellControlType::Sto;
        ownOil.isMax = true;
        ownOil.target = 20.0;
        model.get("P3").controls.push_back(ownOil);
        GroupControls gc;
        setUp(gc, e, model);
        holdOnGroup(model.get("P1"), 0, 0);
        holdOnGroup(model.get("P2"), 0, 0);
        model.get("P3").ctl = 1;
        gc.allocate(model);
        ASSERT_DOUBLE_EQ(targetOf(model.get("P1"), 0, 0), 40.0) << c.mode;
        ASSERT_DOUBLE_EQ(targetOf(model.get("P2"), 0, 0), 40.0) << c.mode;
        EXPECT_NEAR(targetOf(model.get("I1"), 0, 10), c.target, 1e-12) << c.mode;

        // A producer held to nothing counts for nothing.
        model.get("P1").controls[static_cast<std::size_t>(entryOf(model.get("P1"), 0, 0))].target = 0.0;
        model.get("P1").ctl = entryOf(model.get("P1"), 0, 0);
        model.get("P3").controls[1].target = 0.0;
        e.groups[0].productionMode = "NONE";
        gc.assign(e);
        gc.allocate(model);
        const double rest = std::string(c.mode) == "REIN" ? 4 * 1 + 6.0 : (4 * 13.2 + 30) / 1.1;
        EXPECT_NEAR(targetOf(model.get("I1"), 0, 10), rest, 1e-12) << c.mode;
    }
}

// INJ replaces FIELD's voidage with water: P1 makes 2 reservoir m3/s. The gas injector G1 injects
// 4 surface m3/s at 0.25 reservoir m3 each (1 reservoir m3/s); I1 and I2 inject water at 2 reservoir
// m3 per surface m3. Gas injected by INJ itself fills part of the voidage; gas of another group does
// not, nor does a shut gas injector.
TEST(GroupAllocation, VoidageReplacementTakesOffTheGroupsOtherPhaseInjection) {
    struct Case {
        const char* title;
        const char* gasGroup;
        double gas;  // G1's surface rate
        bool gasOpen;
        double target;  // expected entry target of I1 and I2, surface m3/s
    };
    const std::vector<Case> cases = {
        {"gas of the group", "INJ", 4.0, true, (2.0 - 1.0) / 2 / 2.0},
        {"gas of another group", "GASG", 4.0, true, 2.0 / 2 / 2.0},
        {"a shut gas injector", "INJ", 4.0, false, 2.0 / 2 / 2.0},
        {"more gas than voidage", "INJ", 12.0, true, 0.0},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD"), group("INJ"), group("GASG")};
        e.groups[1].waterInjection.mode = "VREP";
        e.groups[1].waterInjection.voidageFraction = 1.0;
        e.groups[1].waterInjection.voidageGroup = "FIELD";
        e.wells = {wellSpec("P1", "FIELD"), wellSpec("G1", c.gasGroup), wellSpec("I1", "INJ"),
                   wellSpec("I2", "INJ")};
        FakeModel model;
        model.wells = {producer("P1", 1.0), gasInjector("G1", c.gas), waterInjector("I1", 5.0),
                       waterInjector("I2", 5.0)};
        model.wells[1].open = c.gasOpen;
        model.reservoirRate = {{"P1", 2.0}};
        model.volumeFactor = {{"G1", 0.25}, {"I1", 2.0}, {"I2", 2.0}};
        GroupControls gc;
        setUp(gc, e, model);
        gc.allocate(model);
        for (int i : {2, 3}) {
            EXPECT_NEAR(targetOf(model.wells[i], 1, 10), c.target, 1e-12) << c.title;
            EXPECT_EQ(model.wells[i].zeroGroupTarget, c.target == 0.0) << c.title;
        }
    }
}

// FIELD replacing its voidage by I1, with P1 its producer.
ReportStep fieldVoidageEntry() {
    ReportStep e;
    e.groups = {group("FIELD")};
    e.groups[0].waterInjection.mode = "VREP";
    e.groups[0].waterInjection.voidageFraction = 1.0;
    e.wells = {wellSpec("P1", "FIELD"), wellSpec("I1", "FIELD")};
    return e;
}

// FIELD replaces its voidage by I1 (1 reservoir m3 per surface m3). P1 makes 2 water, 10 oil and 30
// gas (surface m3/s); its stream flashed at the average pressure is 7 reservoir m3/s. With the
// step's field factors (1.02 per water, 1.1 per oil net of its gas, 0.005 per gas) it counts
// 1.02 x 2 + 1.1 x 10 + 0.005 x 30; a phase flowing back into the reservoir counts for nothing.
TEST(GroupAllocation, VoidageReplacementCountsProducersAtTheFieldFactors) {
    struct Case {
        const char* title;
        std::array<double, 3> factors;
        double gas;
        double target;  // I1's entry target
    };
    const std::vector<Case> cases = {
        {"the stream flashed at the average pressure", {-1.0, -1.0, -1.0}, 30.0, 7.0},
        {"surface rates at the field factors", {1.02, 1.1, 0.005}, 30.0, 1.02 * 2 + 1.1 * 10 + 0.005 * 30},
        {"gas flowing back", {1.02, 1.1, 0.005}, -3.0, 1.02 * 2 + 1.1 * 10},
    };
    for (const Case& c : cases) {
        const ReportStep e = fieldVoidageEntry();
        FakeModel model;
        model.wells = {producer("P1", 10.0, 2.0, c.gas), waterInjector("I1", 50.0)};
        model.reservoirRate = {{"P1", 7.0}};
        GroupControls gc;
        setUp(gc, e, model);
        EXPECT_TRUE(gc.replacesVoidage());
        gc.voidageFactors = c.factors;
        gc.allocate(model);
        EXPECT_NEAR(targetOf(model.wells[1], 0, 10), c.target, 1e-12) << c.title;
    }
}

// An early Newton iterate may push a producer's fluid back into the reservoir. P1, held to 4 surface
// m3/s of oil by its own control, then counts at its potentials' stream (8 oil, 2 water, 40 gas) scaled
// to that target (4 oil, 1 water, 20 gas) at the field factors, not at nothing; without a rate control
// or potentials it still counts for nothing.
TEST(GroupAllocation, VoidageOfAProducerFlowingBackIsItsHeldStream) {
    struct Case {
        const char* title;
        bool control;
        bool potentials;
        double target;  // I1's entry target
    };
    const std::vector<Case> cases = {
        {"held to its oil target", true, true, 1.02 * 1 + 1.1 * 4 + 0.005 * 20},
        {"without potentials", true, false, 0.0},
        {"on its BHP", false, true, 0.0},
    };
    for (const Case& c : cases) {
        const ReportStep e = fieldVoidageEntry();
        FakeModel model;
        model.wells = {producer("P1", -3.0, -1.0, -10.0), waterInjector("I1", 50.0)};
        if (c.control) {
            WellControl oil;
            oil.type = WellControlType::Sto;
            oil.isMax = true;
            oil.target = 4.0;
            model.get("P1").controls.push_back(oil);
        }
        GroupControls gc;
        setUp(gc, e, model);
        gc.voidageFactors = {1.02, 1.1, 0.005};
        if (c.potentials) gc.potentials["P1"] = {8.0, 2.0, 40.0, 0.0};
        if (c.control) model.get("P1").ctl = static_cast<std::int32_t>(model.get("P1").controls.size()) - 1;
        gc.allocate(model);
        EXPECT_NEAR(targetOf(model.wells[1], 0, 10), c.target, 1e-12) << c.title;
    }
}

// Water pressure maintenance in FIELD: P1 makes 2 reservoir m3/s, the gas injector G1 offsets
// 4 x 0.25 of it, so the net voidage is 1; C = 0.0864 m3/Pa, and 1e6 Pa in one day needs 1 m3/s.
// The water injectors inject 5 surface m3/s each at 2 reservoir m3 per surface m3.
struct PmaintSetup {
    ReportStep entry;
    FakeModel model;
    GroupControls gc;
};

void pmaintSetUp(PmaintSetup& s, double targetPressure) {
    s.entry.groups = {group("FIELD")};
    s.entry.groups[0].waterInjection.mode = "PMAINT";
    s.entry.groups[0].waterInjection.pressureTarget = targetPressure;
    s.entry.wells = {wellSpec("P1", "FIELD"), wellSpec("G1", "FIELD"), wellSpec("I1", "FIELD"),
                     wellSpec("I2", "FIELD")};
    s.model.wells = {producer("P1", 1.0), gasInjector("G1", 4.0), waterInjector("I1", 5.0),
                     waterInjector("I2", 5.0)};
    s.model.reservoirRate = {{"P1", 2.0}};
    s.model.volumeFactor = {{"G1", 0.25}, {"I1", 2.0}, {"I2", 2.0}};
    s.model.compressibility = 0.0864;
    s.model.pressure = 2.0e7;
    setUp(s.gc, s.entry, s.model);
    s.gc.firstAllocation = true;
    s.gc.stepLength = kDay;
}

TEST(GroupAllocation, PressureMaintenanceReplacesVoidageAndLiftsPressure) {
    struct Case {
        const char* title;
        double pAvg;
        double pTarget;
        double step;
        double target;  // reservoir m3/s
    };
    const std::vector<Case> cases = {
        {"one day to the target pressure", 2.0e7, 2.1e7, kDay, 2.0},
        {"a step length of 0 counts as one day", 2.0e7, 2.1e7, 0, 2.0},
        {"half a day", 2.0e7, 2.1e7, 43200, 3.0},
        {"mild overpressure", 2.15e7, 2.1e7, kDay, 0.5},
        {"large overpressure", 2.5e7, 2.1e7, kDay, 0.0},
        {"no target pressure holds the present one", 2.0e7, -1.0, kDay, 1.0},
    };
    for (const Case& c : cases) {
        PmaintSetup s;
        pmaintSetUp(s, c.pTarget);
        s.model.pressure = c.pAvg;
        s.gc.stepLength = c.step;
        s.gc.allocate(s.model);
        EXPECT_DOUBLE_EQ(s.gc.pAvg, c.pAvg) << c.title;
        EXPECT_FALSE(s.gc.firstAllocation) << c.title;
        EXPECT_NEAR(s.gc.pmaintTarget.at(0), c.target, 1e-12) << c.title;
        EXPECT_DOUBLE_EQ(s.gc.pmaintPressure.at(0), c.pTarget > 0 ? c.pTarget : c.pAvg) << c.title;
        // Both injectors exceed the target: each gets half, back in surface volumes.
        for (int i : {2, 3}) {
            EXPECT_NEAR(targetOf(s.model.wells[i], 0, 10), c.target / 2 / 2.0, 1e-12) << c.title;
            EXPECT_EQ(s.model.wells[i].zeroGroupTarget, c.target == 0.0) << c.title;
        }
    }
}

TEST(GroupAllocation, PressureMaintenanceKeepsItsPressureAndItsStepTarget) {
    PmaintSetup s;
    pmaintSetUp(s, -1.0);
    s.gc.allocate(s.model);
    EXPECT_DOUBLE_EQ(s.gc.pmaintPressure.at(0), 2.0e7);
    EXPECT_NEAR(s.gc.pmaintTarget.at(0), 1.0, 1e-12);

    // A later iteration of the same step reuses the target although the pressure moved.
    s.model.pressure = 1.9e7;
    s.gc.allocate(s.model);
    EXPECT_NEAR(s.gc.pmaintTarget.at(0), 1.0, 1e-12);
    EXPECT_NEAR(targetOf(s.model.wells[2], 0, 10), 0.25, 1e-12);

    // The next step recomputes it against the pressure fixed at the first need, even after a new
    // entry gives a target pressure of its own.
    s.entry.groups[0].waterInjection.pressureTarget = 5.0e7;
    s.gc.assign(s.entry);
    s.gc.firstAllocation = true;
    s.gc.allocate(s.model);
    EXPECT_DOUBLE_EQ(s.gc.pmaintPressure.at(0), 2.0e7);
    EXPECT_NEAR(s.gc.pmaintTarget.at(0), 2.0, 1e-12);
    EXPECT_NEAR(targetOf(s.model.wells[2], 0, 10), 0.5, 1e-12);
}

TEST(GroupAllocation, PressureMaintenanceTargetThatIsNotANumberSharesNothing) {
    PmaintSetup s;
    pmaintSetUp(s, 2.1e7);
    s.gc.allocate(s.model);
    ASSERT_NEAR(targetOf(s.model.wells[2], 0, 10), 0.5, 1e-12);

    s.model.compressibility = std::numeric_limits<double>::quiet_NaN();
    s.gc.firstAllocation = true;
    s.gc.allocate(s.model);
    EXPECT_TRUE(std::isnan(s.gc.pmaintTarget.at(0)));
    EXPECT_NEAR(targetOf(s.model.wells[2], 0, 10), 0.5, 1e-12);
    EXPECT_FALSE(s.model.wells[2].zeroGroupTarget);
}

TEST(GroupAllocation, InjectorFlagFollowsItsLatestShare) {
    // FIELD reinjects nothing (fraction 0) and is shared first; A then gives I1 a positive rate, which
    // clears the flag the zero share set.
    ReportStep e;
    e.groups = {group("FIELD"), group("A")};
    e.groups[0].waterInjection.mode = "REIN";
    e.groups[0].waterInjection.reinjectionFraction = 0.0;
    e.groups[1].waterInjection.mode = "RATE";
    e.groups[1].waterInjection.surfaceRate = 40.0;
    e.wells = {wellSpec("I1", "A")};
    FakeModel model;
    model.wells = {waterInjector("I1", 60.0)};
    GroupControls gc;
    setUp(gc, e, model);
    gc.allocate(model);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 10), 0.0);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 1, 10), 40.0);
    EXPECT_FALSE(model.wells[0].zeroGroupTarget);

    // The other way round, the zero share comes last and flags the well.
    std::swap(e.groups[0].waterInjection, e.groups[1].waterInjection);
    GroupControls reversed;
    setUp(reversed, e, model);
    reversed.allocate(model);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 0, 10), 40.0);
    EXPECT_DOUBLE_EQ(targetOf(model.wells[0], 1, 10), 0.0);
    EXPECT_TRUE(model.wells[0].zeroGroupTarget);
}

TEST(GroupAllocation, DebugTracesOfSharingAndPressureMaintenance) {
    PmaintSetup s;
    pmaintSetUp(s, 2.1e7);
    s.gc.debug = false;
    ::testing::internal::CaptureStdout();
    s.gc.allocate(s.model);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    s.gc.debug = true;
    s.gc.firstAllocation = true;
    ::testing::internal::CaptureStdout();
    s.gc.allocate(s.model);
    const std::string pmaint = ::testing::internal::GetCapturedStdout();

    ReportStep e;
    e.groups = {group("FIELD")};
    e.groups[0].gasInjection.mode = "RATE";
    e.groups[0].gasInjection.surfaceRate = 3.0;
    e.wells = {wellSpec("G1", "FIELD")};
    FakeModel model;
    model.wells = {gasInjector("G1", 4.0)};
    GroupControls gc;
    gc.debug = true;
    setUp(gc, e, model);
    ::testing::internal::CaptureStdout();
    gc.allocate(model);
    const std::string rate = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(pmaint,
              "    PMAINT FIELD: voidage 1 m3/s, C 0.0864 m3/Pa, p_targ 2.1e+07, p_avg 2e+07, dt 86400 -> "
              "target 2 m3/s\n"
              "    shareInj I1: group target 2 [res m3/s] -> well 0.5 (resv/surf 2)\n"
              "    shareInj I2: group target 2 [res m3/s] -> well 0.5 (resv/surf 2)\n");
    EXPECT_EQ(rate, "    shareInj G1: group target 3 -> well 3 (resv/surf 1)\n");
}

}  // namespace group_allocation_test
}  // namespace zan
