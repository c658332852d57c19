// Well, group, VFP and schedule-entry records: a new group's open targets and deep copies.
#include "core/well_spec.hpp"
#include "core/report_step.hpp"
#include "core/vfp_table.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/units.hpp"

using zan::testing::kDay;

namespace zan {
namespace {

TEST(WellSpecGroup, NewGroupHasNoTargets) {
    const GroupSpec g;
    EXPECT_TRUE(g.name.empty() && g.parent.empty());
    EXPECT_EQ(g.productionMode, "NONE");
    EXPECT_EQ(g.limitAction, "NONE");
    for (double rate : {g.oilRate, g.waterRate, g.gasRate, g.liquidRate, g.reservoirRate, g.guideRate})
        EXPECT_EQ(rate, -1.0);
    EXPECT_TRUE(g.availableForGroupControl);
    EXPECT_EQ(g.onTimeFraction, 1.0);
    for (const GroupInjectionSpec* inj : {&g.waterInjection, &g.gasInjection}) {
        EXPECT_EQ(inj->mode, "NONE");
        for (double v : {inj->surfaceRate, inj->reservoirRate, inj->reinjectionFraction, inj->voidageFraction,
                         inj->guideRate, inj->pressureTarget})
            EXPECT_EQ(v, -1.0);
        EXPECT_TRUE(inj->availableForGroupControl);
        EXPECT_TRUE(inj->reinjectionGroup.empty() && inj->voidageGroup.empty());
    }
}

TEST(ReportStep, NewEntry) {
    const ReportStep s;
    EXPECT_EQ(s.stepHint, -1.0);
    EXPECT_EQ(s.nupcol, 3);
    EXPECT_EQ(s.maxDrsdt, std::numeric_limits<double>::infinity());
    EXPECT_EQ(s.maxDrvdt, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(s.drsdtFreeGasOnly);
    EXPECT_TRUE(s.wells.empty() && s.groups.empty() && s.heaters.empty());
}

WellSpec injector() {
    WellSpec w;
    w.name = "I1";
    w.typed = w.injector = true;
    w.wellbore.enabled = true;
    w.wellbore.tubingInnerRadius = 0.05;
    PerforationSpec p;
    p.i = 3;
    p.k = 9;
    p.fromTrajectory = true;
    p.trajectoryInterval = {1000.0, 1012.5};
    w.perforations = {p, p};
    w.constraints = {{WellControlType::Stw, true, 1e-3, -1, {}}, {WellControlType::Bhp, true, 3e7, -1, {}}};
    w.monitors.push_back({1, "WCUT", 0.95, 2});
    w.injectedPhases = {1.0, 0.0, 0.0};
    w.injectedFluid = "WATER";
    w.meorConcentrations = {0.1, 0.2, 0.0, 0.0, 0.0};
    w.injectedSolution = "SEA";
    w.segments.push_back({2, 1, 1, 100.0, 950.0, 0.1, 1e-5, 0.0, {}});
    w.group = "G1";
    return w;
}

TEST(ReportStep, CopyOutlivesSourceAndIsIndependent) {
    auto source = std::make_unique<ReportStep>();
    source->time = kDay;
    source->stepHint = 3600.0;
    source->wells = {injector(), WellSpec()};
    GroupSpec g;
    g.name = "G1";
    g.parent = "FIELD";
    g.waterInjection.mode = "PMAINT";
    g.waterInjection.pressureTarget = 2e7;
    source->groups = {GroupSpec(), g};
    HeaterSpec h;
    h.cell = 12;
    h.faceCoefficients[5] = 4.0;
    source->heaters = {h};

    ReportStep copy(*source);
    copy.wells[0].perforations[1].open = false;  // a later change to one snapshot only
    EXPECT_TRUE(source->wells[0].perforations[1].open);
    source.reset();

    EXPECT_EQ(copy.time, kDay);
    EXPECT_EQ(copy.stepHint, 3600.0);
    ASSERT_EQ(copy.wells.size(), 2u);
    const WellSpec& w = copy.wells[0];
    EXPECT_EQ(w.name, "I1");
    EXPECT_EQ(w.wellbore.tubingInnerRadius, 0.05);
    ASSERT_EQ(w.perforations.size(), 2u);
    EXPECT_EQ(w.perforations[0].k, 9);
    EXPECT_EQ(w.perforations[0].trajectoryInterval[1], 1012.5);
    ASSERT_EQ(w.constraints.size(), 2u);
    EXPECT_EQ(w.constraints[1].value, 3e7);
    EXPECT_EQ(w.monitors.at(0).quantity, "WCUT");
    EXPECT_EQ(w.monitors[0].action, 2);
    EXPECT_EQ(w.meorConcentrations.at(1), 0.2);
    EXPECT_EQ(w.injectedSolution, "SEA");
    EXPECT_EQ(w.segments.at(0).depth, 950.0);
    EXPECT_EQ(w.group, "G1");
    EXPECT_EQ(copy.wells[1].group, "FIELD");
    ASSERT_EQ(copy.groups.size(), 2u);
    EXPECT_EQ(copy.groups[1].waterInjection.mode, "PMAINT");
    EXPECT_EQ(copy.groups[1].waterInjection.pressureTarget, 2e7);
    EXPECT_EQ(copy.heaters.at(0).cell, 12);
    EXPECT_EQ(copy.heaters[0].faceCoefficients[5], 4.0);
}

TEST(VfpTable, CopyOutlivesSource) {
    auto source = std::make_unique<VfpTable>();
    source->tableNumber = 2;
    source->liftType = "GRAT";
    source->flo = {0.001, 0.01};
    source->thp = {1e6};
    source->wfr = {0.0};
    source->gfr = {100.0};
    source->alq = {0.0};
    source->bhp = {1.5e7, 1.8e7};
    const VfpTable copy(*source);
    source.reset();
    EXPECT_EQ(copy.tableNumber, 2);
    EXPECT_FALSE(copy.injector);
    EXPECT_EQ(copy.liftType, "GRAT");
    EXPECT_EQ(copy.flo, (std::vector<double>{0.001, 0.01}));
    EXPECT_EQ(copy.bhp, (std::vector<double>{1.5e7, 1.8e7}));
}

}  // namespace
}  // namespace zan
