// The SPE9 example deck read through readDeck: grid, rock, wells and the schedule of rate changes,
// each compared in SI with the benchmark's field-unit data, converted here with the published factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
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
using zan::testing::kDay;
using zan::testing::kFt;
using zan::testing::kMd;
using zan::testing::kPsi;

const std::string kSpe9Path = zan::testing::spe9ExampleDeck();

const CaseSpec& spe9() {
    static const CaseSpec caseSpec = zan::deckread::readDeck(kSpe9Path);
    return caseSpec;
}

const zan::WellSpec* findWell(const zan::ReportStep& step, const std::string& name) {
    for (const zan::WellSpec& w : step.wells)
        if (w.name == name) return &w;
    return nullptr;
}

TEST(Spe9Deck, ReadsWithoutWarnings) {
    const CaseSpec& c = spe9();
    std::string text;
    for (const std::string& w : c.warnings) text += w + "\n";
    EXPECT_TRUE(c.warnings.empty()) << text;
    EXPECT_EQ(c.title, "SPE 9");
    EXPECT_EQ(c.units.kind, zan::UnitSystem::Field);
    EXPECT_EQ(c.threePhaseOilModel,
              zan::OilModel::EclDefault);  // ECLIPSE default model, as in the source deck
}

TEST(Spe9Deck, GridAndRockInSi) {
    const CaseSpec& c = spe9();
    const zan::GridSpec& g = c.grid;
    ASSERT_EQ(g.ni, 24);
    ASSERT_EQ(g.nj, 25);
    ASSERT_EQ(g.nk, 15);
    EXPECT_FALSE(g.kdirUp);
    for (const auto* array : {&g.dk, &g.porosity, &g.permI, &g.permJ, &g.permK}) {
        EXPECT_EQ(array->size(), 9000u);
    }
    ASSERT_EQ(g.dtop.size(), 600u);
    EXPECT_EQ(g.permJ, g.permI);

    // The first and last values of the permeability file pin its I-J-K order; K is a hundredth of I.
    expectValues({
        {"permI (1,1,1)", at(g.permI, cell(c, 1, 1, 1)), 49.29276 * kMd},
        {"permI (2,1,1)", at(g.permI, cell(c, 2, 1, 1)), 162.25308 * kMd},
        {"permI (1,2,1)", at(g.permI, cell(c, 1, 2, 1)), 59.36459 * kMd},
        {"permI (24,25,15)", at(g.permI, cell(c, 24, 25, 15)), 47.05342 * kMd},
        {"permK (1,1,1)", at(g.permK, cell(c, 1, 1, 1)), 0.4929276 * kMd},
        {"dk layer 1", at(g.dk, cell(c, 3, 4, 1)), 20.0 * kFt},
        {"dk layer 15", at(g.dk, cell(c, 3, 4, 15)), 100.0 * kFt},
        {"porosity layer 8", at(g.porosity, cell(c, 9, 9, 8)), 0.08},
        {"dtop (1,1)", at(g.dtop, 0), 9000.0 * kFt},
        {"dtop (24,25)", at(g.dtop, 599), 10216.65616683 * kFt},
        {"rockCompressibility", g.rockCompressibility, 4.0e-6 / kPsi},
        {"referencePressure", g.referencePressure, 3600.0 * kPsi},
    });
}

TEST(Spe9Deck, ScheduleOfTenDayReportsAndRateCut) {
    const CaseSpec& c = spe9();
    ASSERT_EQ(c.schedule.size(), 90u);
    EXPECT_NEAR(c.schedule.front().time, 10.0 * kDay, 1e-6);
    EXPECT_NEAR(c.schedule.back().time, 900.0 * kDay, 1e-6);

    // Producer oil target of the interval ending at each report: 1500 stb/d, 100 from day 300 to 360.
    for (std::size_t n = 0; n < c.schedule.size(); ++n) {
        const zan::ReportStep& step = c.schedule[n];
        const double day = 10.0 * static_cast<double>(n + 1);
        ASSERT_NEAR(step.time, day * kDay, 1e-6) << "report " << n;
        ASSERT_EQ(step.wells.size(), 26u) << "report " << n;
        const zan::WellSpec* p = findWell(step, "PRODU26");
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(p->constraints.empty());
        const double target = (day > 300.0 && day <= 360.0) ? 100.0 : 1500.0;
        EXPECT_EQ(p->constraints[0].kind, zan::WellControlType::Sto) << "day " << day;
        EXPECT_NEAR(p->constraints[0].value, target * kBbl / kDay, 1e-12) << "day " << day;
        EXPECT_TRUE(p->open) << "day " << day;
    }
}

TEST(Spe9Deck, InjectorAndProducers) {
    const zan::ReportStep& first = spe9().schedule.front();
    int injectors = 0;
    for (const zan::WellSpec& w : first.wells) {
        SCOPED_TRACE(w.name);
        injectors += w.injector ? 1 : 0;
        EXPECT_EQ(w.perforations.size(), w.injector ? 5u : 3u);
        EXPECT_NEAR(w.radius, 0.5 * kFt, 1e-12);
        EXPECT_NEAR(w.bhpDepth, 9110.0 * kFt, 1e-9);
        ASSERT_EQ(w.constraints.size(), 2u);
        EXPECT_EQ(w.constraints[1].kind, zan::WellControlType::Bhp);
        EXPECT_NEAR(w.constraints[1].value, (w.injector ? 4000.0 : 1000.0) * kPsi, 1e-6);
    }
    EXPECT_EQ(injectors, 1);

    const zan::WellSpec* inj = findWell(first, "INJE1");
    ASSERT_NE(inj, nullptr);
    EXPECT_EQ(inj->injectedFluid, "WATER");
    EXPECT_EQ(inj->constraints[0].kind, zan::WellControlType::Stw);
    EXPECT_NEAR(inj->constraints[0].value, 5000.0 * kBbl / kDay, 1e-12);
    ASSERT_EQ(inj->perforations.size(), 5u);
    EXPECT_EQ(inj->perforations.front().i, 23);
    EXPECT_EQ(inj->perforations.front().j, 24);
    EXPECT_EQ(inj->perforations.front().k, 10);
    EXPECT_EQ(inj->perforations.back().k, 14);

    const zan::WellSpec* p17 = findWell(first, "PRODU17");
    ASSERT_NE(p17, nullptr);
    ASSERT_EQ(p17->perforations.size(), 3u);
    EXPECT_EQ(p17->perforations[0].i, 14);
    EXPECT_EQ(p17->perforations[0].j, 15);
    EXPECT_EQ(p17->perforations[0].k, 1);
    EXPECT_EQ(p17->perforations[2].k, 3);
}

}  // namespace
