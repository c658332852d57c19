// Whole native decks read through readDeck: the SPE1 example and the oil-water fixture. Every value is
// compared with the number written in the deck (the published benchmark data for SPE1), converted
// to SI here with the published unit factors, so a wrong factor or a misplaced column shows up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/init_spec.hpp"
#include "core/well_spec.hpp"
#include "load/case_loader.hpp"
#include "load/case_values.hpp"
#include "support/paths.hpp"

namespace {

using zan::CaseSpec;
using zan::testing::at;
using zan::testing::cell;
using zan::testing::Expected;
using zan::testing::expectValues;
using zan::testing::kBbl;
using zan::testing::kCp;
using zan::testing::kDay;
using zan::testing::kFt;
using zan::testing::kFt3;
using zan::testing::kKpa;
using zan::testing::kLbPerFt3;
using zan::testing::kMd;
using zan::testing::kPsi;

// Field-unit gas-oil ratio and gas formation volume factor of the SPE1 source data.
constexpr double kMscfPerStb = 1000.0 * kFt3 / kBbl;   // m3/m3
constexpr double kRbPerMscf = kBbl / (1000.0 * kFt3);  // m3/m3

const std::string kSpe1Path = zan::testing::spe1ExampleDeck();
const std::string kOilWaterPath = zan::testing::fixturePath("deck/cases/oilwater.dat");

// Each deck is read once and shared by the tests of this file.
const CaseSpec& spe1() {
    static const CaseSpec caseSpec = zan::deckread::readDeck(kSpe1Path);
    return caseSpec;
}

const CaseSpec& oilWater() {
    static const CaseSpec caseSpec = zan::deckread::readDeck(kOilWaterPath);
    return caseSpec;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// ---- SPE1 -----------------------------------------------------------------------------------------

TEST(CaseDecks, Spe1ReadsWithoutWarnings) {
    const CaseSpec& c = spe1();
    EXPECT_TRUE(c.warnings.empty()) << joined(c.warnings);
    EXPECT_EQ(c.title, "SPE1 - CASE 1");
    EXPECT_EQ(c.deckPath, kSpe1Path);
    EXPECT_EQ(c.units.kind, zan::UnitSystem::Field);
    EXPECT_EQ(c.fluid.modelKind, zan::ModelFamily::BlackOil);
    EXPECT_EQ(c.startYear, 2015);
    EXPECT_EQ(c.startMonth, 1);
    EXPECT_EQ(c.startDay, 1);
}

TEST(CaseDecks, Spe1GridAndRockInSi) {
    const CaseSpec& c = spe1();
    const zan::GridSpec& g = c.grid;
    ASSERT_EQ(g.ni, 10);
    ASSERT_EQ(g.nj, 10);
    ASSERT_EQ(g.nk, 3);
    EXPECT_FALSE(g.kdirUp);
    for (const auto* array : {&g.di, &g.dj, &g.dk, &g.porosity, &g.permI, &g.permJ, &g.permK}) {
        EXPECT_EQ(array->size(), 300u);
    }
    ASSERT_EQ(g.dtop.size(), 100u);
    EXPECT_EQ(g.permJ, g.permI);

    // The first, a middle and the last block of each layer, layer 1 at the top.
    const double thickness[] = {20.0, 30.0, 50.0};
    const double perm[] = {500.0, 50.0, 200.0};
    for (int k = 1; k <= 3; ++k) {
        for (const auto& [i, j] : {std::pair{1, 1}, std::pair{5, 6}, std::pair{10, 10}}) {
            const std::size_t n = cell(c, i, j, k);
            SCOPED_TRACE("block " + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k));
            expectValues({
                {"di", at(g.di, n), 1000.0 * kFt},
                {"dj", at(g.dj, n), 1000.0 * kFt},
                {"dk", at(g.dk, n), thickness[k - 1] * kFt},
                {"porosity", at(g.porosity, n), 0.3},
                {"permI", at(g.permI, n), perm[k - 1] * kMd},
                {"permK", at(g.permK, n), perm[k - 1] * kMd},
            });
        }
    }
    expectValues({
        {"dtop first column", at(g.dtop, 0), 8325.0 * kFt},
        {"dtop last column", at(g.dtop, 99), 8325.0 * kFt},
        {"rockCompressibility", g.rockCompressibility, 3.0e-6 / kPsi},
        {"referencePressure", g.referencePressure, 14.7 * kPsi},
    });
}

TEST(CaseDecks, Spe1FluidTablesInSi) {
    const CaseSpec& c = spe1();
    ASSERT_EQ(c.fluid.pvtRegions.size(), 1u);
    const zan::PvtRegion& r = c.fluid.pvtRegions[0];
    const zan::OilPvtTable& oil = r.oil;
    const zan::GasPvtTable& gas = r.gas;
    EXPECT_FALSE(oil.dead);
    ASSERT_EQ(oil.rs.size(), 9u);
    ASSERT_EQ(oil.pressure.size(), 9u);
    ASSERT_EQ(oil.invB.size(), 9u);
    ASSERT_EQ(oil.invBMu.size(), 9u);
    ASSERT_EQ(gas.invB.x.size(), 10u);
    ASSERT_EQ(gas.invBMu.y.size(), 10u);

    expectValues({
        {"oilDensity", r.oilDensity, 53.66 * kLbPerFt3},
        {"waterDensity", r.waterDensity, 64.49 * kLbPerFt3},
        {"gasDensity", r.gasDensity, 0.0533 * kLbPerFt3},
        // Live oil: saturated nodes, and the undersaturated branch given at Rs = 1.27 Mscf/stb.
        {"rs[0]", oil.rs[0], 0.001 * kMscfPerStb},
        {"rs[1]", oil.rs[1], 0.0905 * kMscfPerStb},
        {"rs[8]", oil.rs[8], 1.618 * kMscfPerStb},
        {"pressure[0][0]", at(oil.pressure[0], 0), 14.7 * kPsi},
        {"invB[0][0]", at(oil.invB[0], 0), 1.0 / 1.062},
        {"invBMu[0][0]", at(oil.invBMu[0], 0), 1.0 / (1.062 * 1.04 * kCp)},
        {"pressure[7][0]", at(oil.pressure[7], 0), 4014.7 * kPsi},
        {"pressure[7][1]", at(oil.pressure[7], 1), 9014.7 * kPsi},
        {"invB[7][1]", at(oil.invB[7], 1), 1.0 / 1.579},
        {"invBMu[7][1]", at(oil.invBMu[7], 1), 1.0 / (1.579 * 0.74 * kCp)},
        {"invBMu[8][1]", at(oil.invBMu[8], 1), 1.0 / (1.737 * 0.631 * kCp)},
        {"rsSat p[8]", at(oil.rsSat.x, 8), 5014.7 * kPsi},
        {"rsSat rs[8]", at(oil.rsSat.y, 8), 1.618 * kMscfPerStb},
        // Dry gas from Bg in rb/Mscf.
        {"gas p[0]", gas.invB.x[0], 14.7 * kPsi},
        {"gas invB[0]", gas.invB.y[0], 1.0 / (166.666 * kRbPerMscf)},
        {"gas invB[4]", gas.invB.y[4], 1.0 / (1.614 * kRbPerMscf)},
        {"gas invBMu[4]", gas.invBMu.y[4], 1.0 / (1.614 * kRbPerMscf * 0.0189 * kCp)},
        {"gas p[9]", gas.invB.x[9], 9014.7 * kPsi},
        {"gas invBMu[9]", gas.invBMu.y[9], 1.0 / (0.386 * kRbPerMscf * 0.047 * kCp)},
        // Water.
        {"water refPressure", r.water.refPressure, 4017.55 * kPsi},
        {"water bwRef", r.water.bwRef, 1.038},
        {"water compressibility", r.water.compressibility, 3.22e-6 / kPsi},
        {"water viscosityRef", r.water.viscosityRef, 0.318 * kCp},
        {"water viscosibility", r.water.viscosibility, 0.0},
    });
}

TEST(CaseDecks, Spe1RockFluidAndInitialState) {
    const CaseSpec& c = spe1();
    ASSERT_EQ(c.satTables.size(), 1u);
    const zan::SatTable& t = c.satTables[0];
    EXPECT_TRUE(t.hasGasTable);
    ASSERT_EQ(t.krw.x.size(), 15u);
    ASSERT_EQ(t.krg.x.size(), 15u);
    const zan::InitSpec& init = c.init;
    EXPECT_EQ(init.method, zan::InitMethod::Vertical);
    EXPECT_TRUE(init.threePhase);
    ASSERT_EQ(init.rsvd.x.size(), 2u);
    ASSERT_EQ(init.rsvd.y.size(), 2u);

    expectValues({
        {"krw at Sw 0.18", t.krw.y[1], 4.64876033057851e-8},
        {"krow at Sw 0.84", t.krow.y[12], 0.0},
        {"pcow at Sw 0.12", at(t.pcow.y, 0), 0.0},
        {"swConnate", t.swConnate, 0.12},
        {"swCritical", t.swCritical, 0.12},
        {"sorw", t.sorw, 0.16},
        {"krowConnate", t.krowConnate, 1.0},
        {"swMax", t.swMax, 1.0},
        {"krwMax", t.krwMax, 1e-5},
        {"krg at Sg 0.45", t.krg.y[9], 0.60},
        {"krog at Sg 0.12", t.krog.y[4], 0.70},
        {"sgFirst", t.sgFirst, 0.0},
        {"sgCritical", t.sgCritical, 0.02},
        {"sgKrogZero", t.sgKrogZero, 0.7},
        {"sgMax", t.sgMax, 0.88},
        {"krgMax", t.krgMax, 0.984},
        {"krogMax", t.krogMax, 1.0},
        {"refPressure", init.refPressure, 4800.0 * kPsi},
        {"refDepth", init.refDepth, 8400.0 * kFt},
        {"wocDepth", init.wocDepth, 8450.0 * kFt},
        {"gocDepth", init.gocDepth, 8300.0 * kFt},
        {"rsvd depth[0]", init.rsvd.x[0], 8300.0 * kFt},
        {"rsvd depth[1]", init.rsvd.x[1], 8450.0 * kFt},
        {"rsvd rs[0]", init.rsvd.y[0], 1.27 * kMscfPerStb},
        {"rsvd rs[1]", init.rsvd.y[1], 1.27 * kMscfPerStb},
        {"maxTimeStep", c.maxTimeStep, 10.0 * kDay},
    });
}

TEST(CaseDecks, Spe1ScheduleIsMonthlyForTenYears) {
    const CaseSpec& c = spe1();
    ASSERT_EQ(c.schedule.size(), 120u);
    // Report times: the month lengths of a 365-day year, repeated ten times.
    const int months[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double days = 0.0;
    for (std::size_t n = 0; n < c.schedule.size(); ++n) {
        days += months[n % 12];
        const zan::ReportStep& step = c.schedule[n];
        EXPECT_NEAR(step.time, days * kDay, 1e-6) << "report " << n;
        EXPECT_EQ(step.maxDrsdt, 0.0) << "report " << n;
        EXPECT_EQ(step.wells.size(), 2u) << "report " << n;
    }
    EXPECT_EQ(days, 3650.0);
}

TEST(CaseDecks, Spe1WellsAndPerforations) {
    const CaseSpec& c = spe1();
    // The wells stay as defined before the first report; the first and last reports hold the same.
    ASSERT_FALSE(c.schedule.empty());
    for (const std::size_t n : {std::size_t{0}, c.schedule.size() - 1}) {
        SCOPED_TRACE("report " + std::to_string(n));
        const auto& wells = c.schedule[n].wells;
        ASSERT_EQ(wells.size(), 2u);
        const zan::WellSpec& prod = wells[0];
        const zan::WellSpec& inj = wells[1];
        EXPECT_EQ(prod.name, "PROD");
        EXPECT_EQ(inj.name, "INJ");
        EXPECT_EQ(inj.injectedFluid, "GAS");
        EXPECT_EQ(inj.injectedPhases, (std::vector<double>{0.0, 0.0, 1.0}));
        ASSERT_EQ(prod.constraints.size(), 2u);
        ASSERT_EQ(inj.constraints.size(), 2u);
        ASSERT_EQ(prod.perforations.size(), 1u);
        ASSERT_EQ(inj.perforations.size(), 1u);
        const zan::PerforationSpec& pp = prod.perforations[0];
        const zan::PerforationSpec& pi = inj.perforations[0];

        expectValues({
            {"PROD injector", static_cast<double>(prod.injector), 0.0},
            {"PROD open", static_cast<double>(prod.open), 1.0},
            {"PROD target kind", static_cast<double>(prod.constraints[0].kind),
             static_cast<double>(zan::WellControlType::Sto)},
            {"PROD target is max", static_cast<double>(prod.constraints[0].isMax), 1.0},
            {"PROD target value", prod.constraints[0].value, 20000.0 * kBbl / kDay},
            {"PROD limit kind", static_cast<double>(prod.constraints[1].kind),
             static_cast<double>(zan::WellControlType::Bhp)},
            {"PROD limit is max", static_cast<double>(prod.constraints[1].isMax), 0.0},
            {"PROD limit value", prod.constraints[1].value, 1000.0 * kPsi},
            {"PROD bhpDepth", prod.bhpDepth, 8400.0 * kFt},
            {"PROD perforationMode", static_cast<double>(prod.perforationMode), zan::kPerfGeometric},
            {"PROD radius", prod.radius, 0.25 * kFt},
            {"PROD geometricFactor", prod.geometricFactor, 0.249},
            {"PROD skin", prod.skin, 0.0},
            {"PROD perf i", static_cast<double>(pp.i), 9.0},
            {"PROD perf j", static_cast<double>(pp.j), 9.0},
            {"PROD perf k", static_cast<double>(pp.k), 2.0},
            {"PROD perf value", pp.value, 1.0},
            {"INJ injector", static_cast<double>(inj.injector), 1.0},
            {"INJ open", static_cast<double>(inj.open), 1.0},
            {"INJ target kind", static_cast<double>(inj.constraints[0].kind),
             static_cast<double>(zan::WellControlType::Stg)},
            {"INJ target is max", static_cast<double>(inj.constraints[0].isMax), 1.0},
            {"INJ target value", inj.constraints[0].value, 100.0e6 * kFt3 / kDay},
            {"INJ limit kind", static_cast<double>(inj.constraints[1].kind),
             static_cast<double>(zan::WellControlType::Bhp)},
            {"INJ limit is max", static_cast<double>(inj.constraints[1].isMax), 1.0},
            {"INJ limit value", inj.constraints[1].value, 9014.0 * kPsi},
            {"INJ bhpDepth", inj.bhpDepth, 8335.0 * kFt},
            {"INJ radius", inj.radius, 0.25 * kFt},
            {"INJ perf i", static_cast<double>(pi.i), 0.0},
            {"INJ perf j", static_cast<double>(pi.j), 0.0},
            {"INJ perf k", static_cast<double>(pi.k), 0.0},
        });
    }
}

// ---- Oil-water waterflood in SI deck units (kPa, m, m3, days) -------------------------------------

TEST(CaseDecks, OilWaterReadsWithoutWarnings) {
    const CaseSpec& c = oilWater();
    EXPECT_TRUE(c.warnings.empty()) << joined(c.warnings);
    EXPECT_EQ(c.title, "Quarter five-spot waterflood");
    EXPECT_EQ(c.units.kind, zan::UnitSystem::SI);
    EXPECT_EQ(c.fluid.modelKind, zan::ModelFamily::OilWater);
    EXPECT_EQ(c.grid.ni, 10);
    EXPECT_EQ(c.grid.nj, 10);
    EXPECT_EQ(c.grid.nk, 1);
}

TEST(CaseDecks, OilWaterStaticDataInSi) {
    const CaseSpec& c = oilWater();
    const zan::GridSpec& g = c.grid;
    ASSERT_EQ(c.fluid.pvtRegions.size(), 1u);
    const zan::PvtRegion& r = c.fluid.pvtRegions[0];
    EXPECT_TRUE(r.oil.dead);
    ASSERT_EQ(r.oil.pressure.size(), 1u);
    ASSERT_EQ(r.oil.invB.size(), 1u);
    ASSERT_EQ(r.oil.invBMu.size(), 1u);
    ASSERT_EQ(c.satTables.size(), 1u);
    const zan::SatTable& t = c.satTables[0];
    EXPECT_FALSE(t.hasGasTable);
    EXPECT_FALSE(c.init.threePhase);

    expectValues({
        {"dk", at(g.dk, 99), 10.0},
        {"dtop", at(g.dtop, 0), 2000.0},
        {"porosity", at(g.porosity, 55), 0.25},
        {"permJ", at(g.permJ, 99), 100.0 * kMd},
        {"permK", at(g.permK, 0), 10.0 * kMd},
        {"rockCompressibility", g.rockCompressibility, 5.0e-7 / kKpa},
        {"referencePressure", g.referencePressure, 20000.0 * kKpa},
        {"dead oil p[1]", at(r.oil.pressure[0], 1), 20000.0 * kKpa},
        {"dead oil invB[1]", at(r.oil.invB[0], 1), 1.0 / 1.010},
        {"dead oil invBMu[3]", at(r.oil.invBMu[0], 3), 1.0 / (1.006 * 2.15 * kCp)},
        {"oilDensity", r.oilDensity, 850.0},
        {"waterDensity", r.waterDensity, 1000.0},
        {"water refPressure", r.water.refPressure, 20000.0 * kKpa},
        {"water bwRef", r.water.bwRef, 1.01},
        {"water compressibility", r.water.compressibility, 4.5e-7 / kKpa},
        {"water viscosityRef", r.water.viscosityRef, 0.5 * kCp},
        {"swConnate", t.swConnate, 0.20},
        {"swCritical", t.swCritical, 0.20},
        {"sorw", t.sorw, 0.25},
        {"swMax", t.swMax, 1.0},
        {"krwMax", t.krwMax, 0.60},
        {"pcow at connate water", at(t.pcow.y, 0), 20.0 * kKpa},
        {"pcow at Sw 0.6", at(t.pcow.y, 4), 1.0 * kKpa},
        {"refPressure", c.init.refPressure, 20000.0 * kKpa},
        {"refDepth", c.init.refDepth, 2005.0},
        {"wocDepth", c.init.wocDepth, 2100.0},
        {"gocDepth", c.init.gocDepth, zan::kNoGasOilContact},
        {"maxTimeStep", c.maxTimeStep, 30.0 * kDay},
        {"maxNewtonIterations", static_cast<double>(c.maxNewtonIterations), 10.0},
    });
}

TEST(CaseDecks, OilWaterScheduleWellsAndRateChange) {
    const CaseSpec& c = oilWater();
    // *TIME in days from the start date, then calendar dates across the leap year 2024.
    const std::vector<double> days = {30, 91, 182, 366, 731};
    ASSERT_EQ(c.schedule.size(), days.size());
    for (std::size_t n = 0; n < days.size(); ++n) {
        EXPECT_NEAR(c.schedule[n].time, days[n] * kDay, 1e-6) << "report " << n;
        ASSERT_EQ(c.schedule[n].wells.size(), 2u) << "report " << n;
        ASSERT_FALSE(c.schedule[n].wells[0].constraints.empty()) << "report " << n;
    }
    const zan::WellSpec& inj = c.schedule[0].wells[0];
    const zan::WellSpec& prod = c.schedule[0].wells[1];
    EXPECT_EQ(inj.name, "INJ1");
    EXPECT_EQ(prod.name, "PROD1");
    EXPECT_EQ(inj.injectedPhases, (std::vector<double>{1.0, 0.0, 0.0}));
    ASSERT_EQ(inj.constraints.size(), 2u);
    ASSERT_EQ(prod.constraints.size(), 2u);
    ASSERT_EQ(inj.perforations.size(), 1u);
    ASSERT_EQ(prod.perforations.size(), 1u);

    expectValues({
        {"first report stepHint", c.schedule[0].stepHint, 0.5 * kDay},
        {"second report stepHint", c.schedule[1].stepHint, -1.0},
        {"INJ1 target kind", static_cast<double>(inj.constraints[0].kind),
         static_cast<double>(zan::WellControlType::Stw)},
        {"INJ1 target value", inj.constraints[0].value, 200.0 / kDay},
        {"INJ1 limit kind", static_cast<double>(inj.constraints[1].kind),
         static_cast<double>(zan::WellControlType::Bhp)},
        {"INJ1 limit is max", static_cast<double>(inj.constraints[1].isMax), 1.0},
        {"INJ1 limit value", inj.constraints[1].value, 30000.0 * kKpa},
        {"INJ1 perforationMode", static_cast<double>(inj.perforationMode), zan::kPerfGeometric},
        {"INJ1 radius", inj.radius, 0.1},
        {"INJ1 perf k", static_cast<double>(inj.perforations[0].k), 0.0},
        {"PROD1 target kind", static_cast<double>(prod.constraints[0].kind),
         static_cast<double>(zan::WellControlType::Stl)},
        {"PROD1 target value", prod.constraints[0].value, 200.0 / kDay},
        {"PROD1 limit is max", static_cast<double>(prod.constraints[1].isMax), 0.0},
        {"PROD1 limit value", prod.constraints[1].value, 10000.0 * kKpa},
        {"PROD1 perforationMode", static_cast<double>(prod.perforationMode), zan::kPerfWellIndex},
        {"PROD1 perf i", static_cast<double>(prod.perforations[0].i), 9.0},
        {"PROD1 perf j", static_cast<double>(prod.perforations[0].j), 9.0},
        // Well index given per day, kPa and cP.
        {"PROD1 well index", prod.perforations[0].value, 5.0 / kDay / kKpa * kCp},
        // The rate change after the third report governs the intervals that end later.
        {"INJ1 rate to report 3", c.schedule[2].wells[0].constraints[0].value, 200.0 / kDay},
        {"INJ1 rate to report 4", c.schedule[3].wells[0].constraints[0].value, 300.0 / kDay},
        {"INJ1 rate to report 5", c.schedule[4].wells[0].constraints[0].value, 300.0 / kDay},
    });
}

}  // namespace
