// The CO2-brine fluid: phase appearance and disappearance, the natural-variable evaluation in the
// three phase states with derivatives against finite differences (N = 2 and 3), the flash of given
// compositions, and the surface data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "co2_test_table.hpp"
#include "fluids/co2_brine_fluid.hpp"
#include "fluids/co2_brine_properties.hpp"
#include "fluids/co2_solubility.hpp"
#include "fluids/co2_table.hpp"

namespace {

using zan::AD;
using zan::Co2BrineFluid;
using zan::Co2BrineRegion;
namespace thermo = zan::thermo;

// 50 degrees Celsius and 150 bar, which lies above the critical point of CO2, so the CO2-rich
// phase is a dense supercritical fluid.
constexpr double kT = 323.15, kP = 15e6;

// Fills in the surface data at 288.71 K and one atmosphere. The brine density uses the region's
// own salinity, so the region must exist first, and the CO2 density is read from the table that
// the fluid also uses.
Co2BrineRegion stockTankRegion(bool vaporisation) {
    Co2BrineRegion r = zan::testing::co2TestRegion(0.05);
    r.vaporisation = vaporisation;
    const thermo::Co2Table& table = zan::testing::co2TestTable();
    r.brineDensitySc =
        thermo::brineDensity(288.71, 101325.0, r.salinity, thermo::pureWaterDensity(288.71, 101325.0));
    r.co2DensitySc = table.interpolate(table.density, 288.71, 101325.0);
    r.co2EnthalpySc = 497852.18;
    return r;
}

template <int N>
Co2BrineFluid<N> makeFluid(bool vaporisation, bool thermal) {
    Co2BrineFluid<N> fluid({stockTankRegion(vaporisation)}, zan::testing::co2TestTablePointer(), thermal);
    // Two entries make cells 0 and 1 valid. An isothermal fluid has no temperature among its
    // variables and must look it up here by cell.
    fluid.setCellTemperatures({kT, kT});
    return fluid;
}

TEST(Co2BrineFluid, PhaseStatesAppearAndDisappear) {
    const Co2BrineFluid<2> on = makeFluid<2>(true, false);
    Co2BrineFluid<2> off = makeFluid<2>(false, false);
    // Dissolution is turned off on the built fluid, so this fluid can neither dissolve its gas nor
    // vaporise its brine.
    off.regions[0].dissolution = false;
    const thermo::SaturatedFractions s = thermo::saturatedCo2Fractions(on.regions[0], kT, kP);
    struct Case {
        const char* what;
        const Co2BrineFluid<2>* fluid;
        std::uint8_t state;
        // The value is Sg in state 0, the CO2 fraction in brine in state 1 and the brine fraction
        // in CO2 in state 2.
        double value, eps;
        bool changed;
        std::uint8_t stateAfter;
        double valueAfter;
    };
    // A phase that vanishes leaves the other one saturated, and a phase that returns starts at
    // zero amount: Sg = 0 for gas, Sg = 1 for brine. Clamping rewrites the value but reports no
    // change, because the state is the same. With dissolution off the bound is in effect 0, so
    // even X = 1e-9 brings the gas back.
    const std::vector<Case> cases = {
        {"Sg below 0 dissolves the gas", &on, 0, -1e-6, 0.0, true, 1, s.co2InBrine},
        {"within the tolerance the cell stays", &on, 0, -1e-6, 1e-5, false, 0, -1e-6},
        {"Sg above 1 vaporises the brine", &on, 0, 1.2, 0.0, true, 2, s.brineInCo2},
        {"without dissolution Sg is clamped at 0", &off, 0, -0.01, 0.0, false, 0, 0.0},
        {"without vaporisation Sg is clamped at 1", &off, 0, 1.2, 0.0, false, 0, 1.0},
        {"X just above saturation, within the tolerance", &on, 1, 1.000005 * s.co2InBrine, 1e-5, false, 1,
         1.000005 * s.co2InBrine},
        {"X above saturation brings the gas back", &on, 1, 1.000005 * s.co2InBrine, 0.0, true, 0, 0.0},
        {"negative X is set to 0", &on, 1, -0.01, 0.0, false, 1, 0.0},
        {"Y above saturation brings the brine back", &on, 2, 1.1 * s.brineInCo2, 0.0, true, 0, 1.0},
        {"without dissolution any X brings the gas back", &off, 1, 1e-9, 0.0, true, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double x[2] = {kP, c.value};
        std::uint8_t state = c.state;
        EXPECT_EQ(c.fluid->updateCellPhaseState(1, 0, x, state, c.eps), c.changed);
        EXPECT_EQ(state, c.stateAfter);
        EXPECT_DOUBLE_EQ(x[1], c.valueAfter);
    }
    // An isothermal fluid needs the cell's temperature.
    double x[2] = {kP, 0.5};
    std::uint8_t state = 0;
    // Cell 5 lies beyond the two installed temperatures, and the lookup must throw rather than
    // read past them.
    EXPECT_THROW(on.updateCellPhaseState(5, 0, x, state, 0.0), std::out_of_range);
}

// The evaluated quantities a cell uses, as one list.
template <int N>
std::vector<AD<N>> quantities(const Co2BrineFluid<N>& fluid, const double x[N], std::uint8_t state, double t,
                              int tSlot) {
    // A tSlot of 0 or more makes the temperature a variable with its own derivative slot, and a
    // negative one makes it a constant. The oil phase is left out of the list, as this fluid has
    // none.
    zan::PhaseProps<N> props;
    AD<N> sat[3];
    fluid.evaluate(0, x, state, tSlot >= 0 ? AD<N>(t, tSlot) : AD<N>(t), props, sat);
    // Rs and Rv are held as values: the compositions carry their derivatives.
    return {props.rho[0],  props.rho[2], props.mu[0], props.mu[2],  props.x[0][1],
            props.x[2][0], sat[0],       sat[2],      props.h()[0], props.h()[2]};
}

template <int N>
void expectEvaluationDerivatives(const Co2BrineFluid<N>& fluid, std::uint8_t state, double x1) {
    // With three variables, slot 2 is the temperature. With two there is no slot for it and the
    // value stays constant.
    const int tSlot = N > 2 ? 2 : -1;
    double x[N] = {kP, x1};
    if constexpr (N > 2) {
        x[2] = kT;
    }
    const std::vector<AD<N>> q = quantities(fluid, x, state, kT, tSlot);
    // One step for each slot, matched to its size: 10 Pa on 15 MPa, 1e-7 on a saturation or mass
    // fraction, and 1e-3 K.
    const double h[3] = {10.0, 1e-7, 1e-3};
    for (int k = 0; k < N; ++k) {
        double up[N], down[N];
        for (int i = 0; i < N; ++i) up[i] = down[i] = x[i];
        up[k] += h[k];
        down[k] -= h[k];
        // The temperature is passed separately from x, so it must move together with x[2].
        // Otherwise the differences for slot 2 would come out as zero.
        const double tUp = k == 2 ? kT + h[k] : kT, tDown = k == 2 ? kT - h[k] : kT;
        const std::vector<AD<N>> qUp = quantities(fluid, up, state, tUp, tSlot);
        const std::vector<AD<N>> qDown = quantities(fluid, down, state, tDown, tSlot);
        for (std::size_t i = 0; i < q.size(); ++i) {
            const double fd = (qUp[i].value - qDown[i].value) / (2 * h[k]);
            // The first term is relative to the slope, the second a floor of about 1e-9 times the
            // quantity for rounding. A density of 1000 with zero slope is thus allowed an error of
            // 1e-6.
            EXPECT_NEAR(q[i].d[k], fd, 1e-5 * std::fabs(fd) + 1e-6 * (std::fabs(q[i].value) + 1e-9) / 1e3)
                << "quantity " << i << " slot " << k;
        }
    }
}

TEST(Co2BrineFluid, EvaluationDerivativesInEveryState) {
    const thermo::SaturatedFractions s = thermo::saturatedCo2Fractions(stockTankRegion(true), kT, kP);
    for (std::uint8_t state : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(state));
        // Half the saturated fraction keeps the single-phase states well inside their bounds, so
        // the steps do not reach saturation.
        const double x1 = state == 0 ? 0.3 : state == 1 ? 0.5 * s.co2InBrine : 0.5 * s.brineInCo2;
        expectEvaluationDerivatives<2>(makeFluid<2>(true, false), state, x1);
        expectEvaluationDerivatives<3>(makeFluid<3>(true, true), state, x1);
    }
}

TEST(Co2BrineFluid, StateTwoKeepsTheAqueousEntries) {
    const Co2BrineFluid<2> fluid = makeFluid<2>(true, false);
    const double x[2] = {kP, 0.001};
    zan::PhaseProps<2> props;
    AD<2> sat[3];
    // There is no free brine in state 2, yet its density and viscosity must stay those of a real
    // brine without dissolved CO2, not zeros or placeholders.
    fluid.evaluate(0, x, 2, AD<2>(kT), props, sat);
    EXPECT_EQ(sat[0].value, 0.0);
    EXPECT_EQ(sat[2].value, 1.0);
    EXPECT_EQ(props.x[0][1].value, 0.0);
    EXPECT_GT(props.rho[0].value, 1000.0);
    EXPECT_GT(props.mu[0].value, 1e-4);
    EXPECT_EQ(props.present, (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(props.h()[0].value, 0.0);  // isothermal: no energies
}

TEST(Co2BrineFluid, FlashOfGivenCompositions) {
    const Co2BrineFluid<2> fluid = makeFluid<2>(true, false);
    const thermo::SaturatedFractions s = thermo::saturatedCo2Fractions(fluid.regions[0], kT, kP);
    struct Case {
        const char* what;
        double co2;  // mass fraction of the mixture
        std::array<bool, 3> present;
        double betaWater;
    };
    const double mid = 0.5;
    // From the brine balance 1 - mid = beta (1 - co2InBrine) + (1 - beta) brineInCo2, solved for
    // beta. With made-up fractions of 0.05 and 0.01 it would be 0.49 / 0.94, about 0.52.
    const double lever = (1.0 - s.brineInCo2 - mid) / (1.0 - s.brineInCo2 - s.co2InBrine);
    const std::vector<Case> cases = {
        {"pure brine", 0.0, {true, false, false}, 1.0},
        {"pure CO2", 1.0, {false, false, true}, 0.0},
        {"half and half", mid, {true, false, true}, lever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zan::PhaseProps<2> props;
        const AD<2> z[2] = {AD<2>(1.0 - c.co2), AD<2>(c.co2)};
        fluid.flash(0, AD<2>(kP), z, AD<2>(kT), props);
        EXPECT_EQ(props.present, c.present);
        EXPECT_NEAR(props.beta[0].value, c.betaWater, 1e-14);
        EXPECT_NEAR(props.beta[0].value + props.beta[2].value, 1.0, 1e-14);
        // An absent gas gets density 1, so that dividing by it stays finite.
        if (!c.present[2]) {
            EXPECT_EQ(props.rho[2].value, 1.0);
        }
    }
}

TEST(Co2BrineFluid, ComponentsKindsAndSurfaceData) {
    const Co2BrineFluid<3> fluid = makeFluid<3>(false, true);
    ASSERT_EQ(fluid.components().size(), 2u);
    EXPECT_EQ(fluid.components()[0].name, "H2O");
    EXPECT_EQ(fluid.components()[1].name, "CO2");
    EXPECT_EQ(fluid.variableKind(0, 1), zan::kVariableSaturation);
    EXPECT_EQ(fluid.variableKind(1, 1), zan::kVariableDissolutionRatio);
    // The temperature slot reports the concentration kind, so this kind alone does not tell a
    // caller that a slot holds a chemical.
    EXPECT_EQ(fluid.variableKind(0, 2), zan::kVariableConcentration);
    EXPECT_FALSE(fluid.hasPhase(zan::kOilPhase));
    // Starting from -1 shows that the call really writes 0 for the missing oil.
    double oil = -1, water = 0, gas = 0;
    fluid.surfaceDensities(0, oil, water, gas);
    EXPECT_EQ(oil, 0.0);
    EXPECT_EQ(water, fluid.regions[0].brineDensitySc);
    EXPECT_EQ(gas, fluid.regions[0].co2DensitySc);
    EXPECT_THROW(fluid.surfaceDensities(1, oil, water, gas), std::out_of_range);
    const auto factors = fluid.surfaceVolumeFactors(0, nullptr);
    ASSERT_EQ(factors.size(), 2u);
    // The first index is the component and the second the phase: H2O goes to the water volume and
    // CO2 to the gas volume, each as volume per unit mass.
    EXPECT_EQ(factors[0][0], 1.0 / water);
    EXPECT_EQ(factors[1][2], 1.0 / gas);
}

}  // namespace
