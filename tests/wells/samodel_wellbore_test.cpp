// The semi-analytic wellbore: segment counts, property evaluation by pressure and enthalpy, and a hot
// water injector against Ramey's (1962) estimate of the heat lost to the formation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/if97.hpp"
#include "wells/samodel_wellbore.hpp"

namespace {

using zan::WellboreSpec;

// A vertical tubing of inner radius r with every other radius defaulted to it (no annulus, no
// insulation, no casing resistance), as the deck reader stores it.
WellboreSpec tubing(double depth, double r) {
    WellboreSpec w;
    w.enabled = true;
    w.depth = depth;
    w.length = depth;
    w.tubingInnerRadius = r;
    w.tubingOuterRadius = w.insulationRadius = w.casingInnerRadius = w.casingOuterRadius = w.holeRadius = r;
    return w;
}

TEST(SamodelWellbore, SegmentsByLength) {
    for (const auto& [length, segments] : {std::pair{100.0, 4}, {2000.0, 30}, {10.0, 1}, {101.0, 5}}) {
        EXPECT_EQ(zan::samodelSegments(tubing(length, 0.05), length), segments) << length;
    }
    WellboreSpec given = tubing(2000.0, 0.05);
    given.divisions = 7;
    EXPECT_EQ(zan::samodelSegments(given, 2000.0), 7);
}

TEST(SamodelWellbore, StatesByPressureAndEnthalpy) {
    const double p = 5e6;
    const double ts = zan::thermo::saturationTemperature(p);
    const double hf = zan::thermo::if97Region1(ts, p).h;
    const double hg = zan::thermo::if97Region2(ts, p).h;

    const zan::WaterSteamState liquid = zan::samodelSegment(p, zan::thermo::if97Region1(400.0, p).h);
    EXPECT_EQ(liquid.quality, 0.0);
    EXPECT_NEAR(liquid.temperature, 400.0, 1e-7);
    EXPECT_NEAR(liquid.liquidDensity, 1.0 / zan::thermo::if97Region1(400.0, p).v, 1e-9);
    EXPECT_EQ(liquid.vapourDensity, liquid.liquidDensity);

    const zan::WaterSteamState wet = zan::samodelSegment(p, hf + 0.25 * (hg - hf));
    EXPECT_EQ(wet.temperature, ts);
    EXPECT_NEAR(wet.quality, 0.25, 1e-12);
    EXPECT_GT(wet.liquidDensity, 10.0 * wet.vapourDensity);
    EXPECT_GT(wet.liquidViscosity, wet.vapourViscosity);

    const zan::WaterSteamState steam = zan::samodelSegment(p, zan::thermo::if97Region2(600.0, p).h);
    EXPECT_EQ(steam.quality, 1.0);
    EXPECT_NEAR(steam.temperature, 600.0, 1e-7);

    // Steam hotter than 823.15 K is found at its own temperature, also beyond the steam formula's
    // 1073.15 K (the run's range check then stops at it), not held at the search's end.
    for (const double t : {950.0, 1100.0})
        EXPECT_NEAR(zan::samodelSegment(p, zan::thermo::if97Region2(t, p).h).temperature, t, 1e-6) << t;

    // Pressures beyond the range are evaluated at its ends.
    EXPECT_EQ(zan::samodelSegment(3e7, 1e6).pressure, 22041936.0);
    EXPECT_EQ(zan::samodelSegment(10.0, 1e5).pressure, 1e4);
}

TEST(SamodelWellbore, NoFlowAndBadGeometry) {
    const WellboreSpec w = tubing(1000.0, 0.05);
    const double h = zan::thermo::if97Region1(473.0, 2e7).h;
    const zan::WellboreResult still = zan::solveSamodelWellbore(w, 0.0, h, 2e7, 86400.0);
    EXPECT_EQ(still.bottomEnthalpy, h);
    EXPECT_EQ(still.headPressure, 2e7);
    EXPECT_EQ(still.heatLossRate, 0.0);
    EXPECT_NEAR(still.bottomTemperature, 473.0, 1e-6);

    for (const auto& [depth, radius] : {std::pair{0.0, 0.05}, {1000.0, 0.0}}) {
        WellboreSpec bad = tubing(depth, 0.05);
        bad.tubingInnerRadius = radius;
        try {
            zan::solveSamodelWellbore(bad, 5.0, h, 2e7, 86400.0);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "*PHWELLBORE *SAMODEL: wellbore length and *RTUBIN must be positive");
        }
    }
}

// Water at 473 K injected at 5 kg/s down 1000 m of vertical tubing to 20 MPa, formation at 288.15 K
// with no gradient, after 10 days. Ramey's line-source solution for a liquid of heat capacity c and a
// wellbore without resistance: T(L) = T_e + (T_0 - T_e) exp(-L / A), A = w c f(t) / (2 pi k), with
// f(t) = ln(2 sqrt(alpha t) / r) - 0.29; the heat lost is w c (T_0 - T(L)).
TEST(SamodelWellbore, HotWaterLossFollowsRamey) {
    const double r = 0.0762;
    const WellboreSpec w = tubing(1000.0, r);
    const double t0 = 473.0;
    const double head = zan::thermo::if97Region1(t0, zan::thermo::saturationPressure(t0)).h;
    const double time = 10.0 * 86400.0;
    const zan::WellboreResult res = zan::solveSamodelWellbore(w, 5.0, head, 2e7, time);

    EXPECT_EQ(res.bottomQuality, 0.0) << "stays liquid";
    EXPECT_LT(res.bottomTemperature, zan::thermo::saturationTemperature(2e7));
    EXPECT_LT(res.bottomTemperature, t0) << "loses heat on the way down";
    EXPECT_GT(res.headPressure, 1e4);
    EXPECT_LT(res.headPressure, 2e7 - 800.0 * 9.80665 * 1000.0) << "the weight of the water column";

    const double alpha = w.formationConductivity / w.formationHeatCapacity;
    const double f = std::log(2.0 * std::sqrt(alpha * time) / r) - 0.29;
    const double te = w.surfaceTemperature;
    const double tMean = 0.5 * (t0 + res.bottomTemperature);
    const double c = zan::thermo::if97Region1(tMean, 2e7).cp;
    const double a = 5.0 * c * f / (2.0 * std::numbers::pi * w.formationConductivity);
    const double ramey = 5.0 * c * (t0 - te) * (1.0 - std::exp(-1000.0 / a));
    EXPECT_NEAR(res.heatLossRate, ramey, 0.1 * ramey) << "Ramey " << ramey << " W";
    // The enthalpy balance of the tubing: head enthalpy plus the gravity gain minus the loss.
    EXPECT_NEAR(res.bottomEnthalpy, head + 9.80665 * 1000.0 - res.heatLossRate / 5.0, 1e-6 * head);
}

}  // namespace
