// The natural-variable steam fluid: phase-state switching, evaluation in each state against finite
// differences, the injection stream and the construction and initialisation refusals.
#include "fluids/steam_fluid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/if97.hpp"
#include "fluids/steam_region.hpp"

namespace steam_fluid_test {

using zan::AD;
using zan::PvtRegion;
using zan::SteamFluid;
using zan::XYTable;
using Props = zan::PhaseProps<3>;

using zan::steamtest::steamRegion;

SteamFluid<3> makeFluid(PvtRegion r = steamRegion()) {
    std::vector<PvtRegion> regions{std::move(r)};
    return SteamFluid<3>(std::move(regions));
}

TEST(SteamFluid, RefusesRegionsWithoutTheOilHeatCapacity) {
    PvtRegion cold = steamRegion();
    cold.thermal = false;
    PvtRegion noOil = steamRegion();
    noOil.oilEnthalpy = XYTable{};
    for (PvtRegion* r : {&cold, &noOil}) {
        try {
            makeFluid(*r);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "*MODEL *STEAM: *THERMAL with *SPECHEAT (oil column) required");
        }
    }
}

TEST(SteamFluid, InitialStateRefusesSteam) {
    const SteamFluid<3> f = makeFluid();
    const double p = 2e6;
    const double tSat = zan::thermo::saturationTemperature(p);
    double x[3] = {p, 0.4, tSat - 1.0};
    std::uint8_t state = 2;
    f.initialState(0, x, state);
    EXPECT_EQ(state, zan::kSteamLiquid);
    EXPECT_EQ(x[2], tSat - 1.0);
    x[2] = tSat;
    try {
        f.initialState(0, x, state);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "*MODEL *STEAM: initial temperature at or above T_sat(p) (initial steam not supported)");
    }
}

TEST(SteamFluid, StateSwitchesFollowTheTable) {
    const double p = 1e6;
    const double tSat = zan::thermo::saturationTemperature(p);
    struct Case {
        const char* name;
        std::uint8_t state;
        std::array<double, 3> x;
        double eps;
        int earlierSwitches;
        std::uint8_t newState;
        std::array<double, 3> xAfter;
    };
    const Case cases[] = {
        {"liquid heated past T_sat", 0, {p, 0.6, tSat + 0.3}, 0.0, 0, 1, {p, 0.6, 0.0}},
        {"after one switch still plain", 0, {p, 0.6, tSat + 0.3}, 0.0, 1, 1, {p, 0.6, 0.0}},
        {"margin after a recent switch", 0, {p, 0.6, tSat + 0.3}, 1.0, 0, 0, {p, 0.6, tSat + 0.3}},
        {"margin after two switches", 0, {p, 0.6, tSat + 0.3}, 0.0, 2, 0, {p, 0.6, tSat + 0.3}},
        {"liquid saturation limited", 0, {p, 1.2, tSat - 5.0}, 0.0, 0, 0, {p, 1.0, tSat - 5.0}},
        {"steam gone tested first", 1, {p, -0.1, -0.2}, 0.0, 0, 0, {p, 0.0, tSat}},
        {"water gone", 1, {p, -0.05, 0.7}, 0.0, 0, 2, {p, 0.65, tSat}},
        {"water gone, saturation limited", 1, {p, -0.05, 1.3}, 0.0, 0, 2, {p, 1.0, tSat}},
        {"two-phase kept within 1 - Sg", 1, {p, 0.8, 0.3}, 0.0, 0, 1, {p, 0.7, 0.3}},
        {"small negative steam within margin", 1, {p, 0.5, -0.0005}, 1.0, 0, 1, {p, 0.5, -0.0005}},
        {"steam cooled below T_sat", 2, {p, 0.4, tSat - 0.3}, 0.0, 0, 1, {p, 0.0, 0.4}},
        {"steam within margin", 2, {p, 0.4, tSat - 0.3}, 1.0, 0, 2, {p, 0.4, tSat - 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteamFluid<3> f = makeFluid();
        f.resizeCache(1);
        // Earlier switches of the cell in this time step: back and forth across the line.
        for (int k = 0; k < c.earlierSwitches; ++k) {
            double y[3] = {p, 0.5, k % 2 == 0 ? tSat + 5.0 : -0.5};
            std::uint8_t s = k % 2 == 0 ? 0 : 1;
            ASSERT_TRUE(f.updateCellPhaseState(0, 0, y, s, 0.0));
        }
        ASSERT_EQ(f.switches(0), c.earlierSwitches);
        double x[3] = {c.x[0], c.x[1], c.x[2]};
        std::uint8_t state = c.state;
        EXPECT_EQ(f.updateCellPhaseState(0, 0, x, state, c.eps), c.newState != c.state);
        EXPECT_EQ(state, c.newState);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], c.xAfter[static_cast<std::size_t>(k)], 1e-12) << k;
        EXPECT_EQ(f.switches(0), c.earlierSwitches + (c.newState != c.state ? 1 : 0));
    }
}

TEST(SteamFluid, SwitchCounterSaturatesAndClears) {
    SteamFluid<3> f = makeFluid();
    f.resizeCache(2);
    const double p = 1e6;
    const double tSat = zan::thermo::saturationTemperature(p);
    for (int k = 0; k < 300; ++k) {
        std::uint8_t s = 0;
        double x[3] = {p, 0.5, tSat + 10.0};
        f.updateCellPhaseState(1, 0, x, s, 0.0);
    }
    EXPECT_EQ(f.switches(1), 255);
    EXPECT_EQ(f.switches(0), 0);
    // A cell outside the counters switches without margins and without a count.
    std::uint8_t s = 0;
    double x[3] = {p, 0.5, tSat + 0.3};
    EXPECT_TRUE(f.updateCellPhaseState(7, 0, x, s, 0.0));
    f.resetCache();
    EXPECT_EQ(f.switches(1), 0);
}

TEST(SteamFluid, FlashAtTheSaturationTemperatureKeepsLiquidWater) {
    const SteamFluid<3> f = makeFluid();
    const double p = 3e6;
    const AD<3> z[3] = {AD<3>(0.7), AD<3>(0.3), AD<3>(0.0)};
    Props props;
    f.flash(0, AD<3>(p, 0), z, AD<3>(zan::thermo::saturationTemperature(p)), props);
    EXPECT_TRUE(props.present[zan::kWaterPhase]);
    EXPECT_FALSE(props.present[zan::kGasPhase]);
    EXPECT_TRUE(props.present[zan::kOilPhase]);
    EXPECT_DOUBLE_EQ(props.beta[zan::kWaterPhase].value, 0.7);
    f.flash(0, AD<3>(p, 0), z, AD<3>(zan::thermo::saturationTemperature(p) + 1e-6), props);
    EXPECT_FALSE(props.present[zan::kWaterPhase]);
    EXPECT_TRUE(props.present[zan::kGasPhase]);
    EXPECT_DOUBLE_EQ(props.beta[zan::kGasPhase].value, 0.7);
}

TEST(SteamFluid, InjectionStreams) {
    const SteamFluid<3> f = makeFluid();
    const double tInj = 500.0;
    const double pSat = zan::thermo::saturationPressure(tInj);
    const double hl = zan::thermo::if97Region1(tInj, pSat).h;
    const double hv = zan::thermo::if97Region2(tInj, pSat).h;
    EXPECT_DOUBLE_EQ(f.injectionEnthalpy(0, tInj, 0.0), hl);
    EXPECT_DOUBLE_EQ(f.injectionEnthalpy(0, tInj, 1.0), hv);
    EXPECT_DOUBLE_EQ(f.injectionEnthalpy(0, tInj, 0.25), 0.75 * hl + 0.25 * hv);

    const double p = 2e6;
    const double tSat = zan::thermo::saturationTemperature(p);
    const double hlp = zan::thermo::if97Region1(tSat, p).h;
    const double hvp = zan::thermo::if97Region2(tSat, p).h;
    Props props;
    f.injectionProperties(0, AD<3>(p, 0), 0.5 * (hlp + hvp), props);
    EXPECT_TRUE(props.present[zan::kWaterPhase]);
    EXPECT_TRUE(props.present[zan::kGasPhase]);
    EXPECT_FALSE(props.present[zan::kOilPhase]);
    EXPECT_NEAR(props.beta[zan::kWaterPhase].value + props.beta[zan::kGasPhase].value, 1.0, 1e-14);
    EXPECT_NEAR(props.beta[zan::kGasPhase].value, 0.5, 1e-12);

    struct Single {
        double h;
        bool steam;
    };
    for (const Single s : {Single{hvp + 2e5, true}, Single{hlp - 2e5, false}}) {
        SCOPED_TRACE(s.steam ? "superheated" : "subcooled");
        f.injectionProperties(0, AD<3>(p, 0), s.h, props);
        const int phase = s.steam ? zan::kGasPhase : zan::kWaterPhase;
        const int other = s.steam ? zan::kWaterPhase : zan::kGasPhase;
        EXPECT_TRUE(props.present[phase]);
        EXPECT_FALSE(props.present[other]);
        EXPECT_FALSE(props.present[zan::kOilPhase]);
        EXPECT_EQ(props.beta[phase].value, 1.0);
        // The phase's internal energy at the returned temperature is the stream's enthalpy less p v.
        const double v = 1.0 / props.rho[phase].value;
        EXPECT_NEAR(props.h()[phase].value + p * v, s.h, 1e-6);
    }
}

TEST(SteamFluid, WaterDensityAlternatives) {
    PvtRegion r = steamRegion();
    r.waterDensityModel = 2;
    r.waterDensityCorr = {990.0, 1e6, 320.0, 4.5e-10, 3e-4, 2e-6, 1e-12};
    EXPECT_DOUBLE_EQ(SteamFluid<3>::waterDensity(r, AD<3>(1e6), AD<3>(320.0)).value, 990.0);
    r.waterDensityModel = 1;
    r.criticalTemperature = 647.3;
    r.criticalDensityTerm = 322.36;
    const AD<3> above = SteamFluid<3>::waterDensity(r, AD<3>(2e7), AD<3>(650.0));
    EXPECT_NEAR(above.value, 322.36 * std::exp(4.5e-10 * (2e7 - zan::thermo::saturationPressure(650.0))),
                1e-9);
}

// Every property of evaluate in each state against central differences of the primary variables.
TEST(SteamFluid, EvaluationDerivativesMatchCentralDifferences) {
    PvtRegion steamPower = steamRegion();
    steamPower.steamViscosityModel = 2;
    steamPower.steamViscosityA = 1e-7;
    steamPower.steamViscosityB = 0.9;
    PvtRegion corr = steamRegion();
    corr.waterDensityModel = 2;
    corr.waterDensityCorr = {990.0, 1e6, 320.0, 4.5e-10, 3e-4, 2e-6, 1e-12};
    corr.steamViscosityModel = 1;
    const double p = 2e6;
    const double tSat = zan::thermo::saturationTemperature(p);
    struct Case {
        const char* name;
        PvtRegion region;
        std::uint8_t state;
        std::array<double, 3> x;
    };
    const Case cases[] = {{"liquid", steamRegion(), 0, {p, 0.6, 420.0}},
                          {"two-phase", steamRegion(), 1, {p, 0.4, 0.3}},
                          {"no water", steamRegion(), 2, {p, 0.5, tSat + 40.0}},
                          {"liquid *WATDENS *CORR", corr, 0, {p, 0.6, 420.0}},
                          {"two-phase *STEAMVISC *POWER", steamPower, 1, {p, 0.4, 0.3}},
                          {"no water *STARSDEF", corr, 2, {p, 0.5, tSat + 40.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SteamFluid<3> f = makeFluid(c.region);
        const auto eval = [&](const std::array<double, 3>& x, Props& props, AD<3> sat[3]) {
            const AD<3> t = c.state == 1 ? f.temperature(0, x.data(), c.state) : AD<3>(x[2], 2);
            f.evaluate(0, x.data(), c.state, t, props, sat);
        };
        // The quantities compared: saturations, then density, viscosity and energy of each phase.
        const auto values = [](const Props& props, const AD<3> sat[3]) {
            std::vector<AD<3>> v(sat, sat + 3);
            for (int j = 0; j < 3; ++j) {
                if (!props.present[static_cast<std::size_t>(j)]) continue;
                v.push_back(props.rho[static_cast<std::size_t>(j)]);
                v.push_back(props.mu[static_cast<std::size_t>(j)]);
                v.push_back(props.h()[static_cast<std::size_t>(j)]);
            }
            return v;
        };
        Props base;
        AD<3> sat[3];
        eval(c.x, base, sat);
        EXPECT_EQ(base.present[zan::kWaterPhase], c.state != 2);
        EXPECT_EQ(base.present[zan::kGasPhase], c.state != 0);
        EXPECT_TRUE(base.present[zan::kOilPhase]);
        const std::vector<AD<3>> v0 = values(base, sat);
        for (int k = 0; k < 3; ++k) {
            const double h = k == 0 ? 10.0 : (c.state == 1 || k == 1 ? 1e-6 : 1e-4);
            std::array<double, 3> xp = c.x, xm = c.x;
            xp[static_cast<std::size_t>(k)] += h;
            xm[static_cast<std::size_t>(k)] -= h;
            Props pp, pm;
            AD<3> sp[3], sm[3];
            eval(xp, pp, sp);
            eval(xm, pm, sm);
            const std::vector<AD<3>> vp = values(pp, sp), vm = values(pm, sm);
            for (std::size_t o = 0; o < v0.size(); ++o) {
                const double fd = (vp[o].value - vm[o].value) / (2.0 * h);
                const double ad = v0[o].d[static_cast<std::size_t>(k)];
                EXPECT_NEAR(ad, fd,
                            1e-5 * std::max(std::fabs(ad), std::fabs(fd)) + 1e-9 * std::fabs(v0[o].value))
                    << "output " << o << " slot " << k;
            }
        }
    }
}

TEST(SteamFluid, SurfaceFactorsAndVariableKinds) {
    const SteamFluid<3> f = makeFluid();
    const auto factors = f.surfaceVolumeFactors(0, nullptr);
    ASSERT_EQ(factors.size(), 2u);
    EXPECT_DOUBLE_EQ(factors[0][0], 1.0 / 1000.0);
    EXPECT_DOUBLE_EQ(factors[1][1], 1.0 / 950.0);
    EXPECT_EQ(factors[0][1] + factors[0][2] + factors[1][0] + factors[1][2], 0.0);
    double oil = 0, water = 0, gas = 0;
    f.surfaceDensities(0, oil, water, gas);
    EXPECT_EQ(oil, 950.0);
    EXPECT_EQ(water, 1000.0);
    EXPECT_EQ(gas, 0.8);
    EXPECT_EQ(f.variableKind(1, 2), zan::kVariableSaturation);
    EXPECT_EQ(f.variableKind(0, 2), zan::kVariableEnergy);
    EXPECT_EQ(f.variableKind(2, 1), zan::kVariableSaturation);
    EXPECT_TRUE(f.temperatureDerived(1));
    EXPECT_FALSE(f.temperatureDerived(0));
    ASSERT_EQ(f.components().size(), 2u);
    EXPECT_EQ(f.components()[0].name, "WATER");
    EXPECT_DOUBLE_EQ(f.components()[0].molarMass, 0.018015268);
}

}  // namespace steam_fluid_test
