// The pressure-enthalpy steam fluid: the enthalpy balance in each phase state, the update limiter
// and the conversion of the initial state.
#include "fluids/steam_fluid_ph.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/if97.hpp"
#include "fluids/steam_region.hpp"

namespace steam_fluid_ph_test {

using zan::AD;
using zan::PvtRegion;
using zan::SteamFluid;
using zan::SteamFluidPH;
using zan::SteamLimiterSettings;
using zan::XYTable;
using Props = zan::PhaseProps<3>;

using zan::steamtest::steamRegion;

SteamFluidPH<3> makeFluid(const SteamLimiterSettings& s = {}) {
    std::vector<PvtRegion> regions{steamRegion()};
    return SteamFluidPH<3>(std::move(regions), s);
}

// Bubble and dew enthalpies of the mixture with oil fraction zo at p, and the latent span.
struct Boundaries {
    double bubble, dew, span;
};
Boundaries boundaries(double p, double zo) {
    const double tSat = zan::thermo::saturationTemperature(p);
    AD<3> rho, mu, u;
    SteamFluid<3>::oilProperties(steamRegion(), AD<3>(p), AD<3>(tSat), rho, mu, u);
    const double ho = u.value + p / rho.value;
    const double e = zo * ho + (1 - zo) * zan::thermo::if97Region1(tSat, p).h;
    const double o = zo * ho + (1 - zo) * zan::thermo::if97Region2(tSat, p).h;
    return {e, o, o - e};
}

TEST(SteamFluidPH, PhaseStatesFromTheEnthalpyBalance) {
    const SteamFluidPH<3> f = makeFluid();
    const double p = 2e6;
    const double tSat = zan::thermo::saturationTemperature(p);
    const double zo = 0.3;
    const Boundaries b = boundaries(p, zo);
    Props props;
    AD<3> sat[3], t;

    const double two[3] = {p, zo, b.bubble + 0.4 * b.span};
    f.evaluateState(0, two, props, sat, t);
    EXPECT_EQ(t.value, tSat);
    EXPECT_NEAR(props.beta[zan::kWaterPhase].value + props.beta[zan::kGasPhase].value, 1 - zo, 1e-14);
    EXPECT_NEAR(props.beta[zan::kGasPhase].value, 0.4 * (1 - zo), 1e-10);
    EXPECT_TRUE(props.present[zan::kWaterPhase] && props.present[zan::kGasPhase]);
    EXPECT_NEAR(sat[0].value + sat[1].value + sat[2].value, 1.0, 1e-14);

    // Liquid and steam: the balance holds at the temperature found.
    for (const double h : {b.bubble - 2e5, b.dew + 3e5}) {
        const double x[3] = {p, zo, h};
        f.evaluateState(0, x, props, sat, t);
        const bool steam = h > b.dew;
        EXPECT_EQ(props.present[zan::kGasPhase], steam);
        EXPECT_EQ(props.present[zan::kWaterPhase], !steam);
        EXPECT_TRUE(steam ? t.value > tSat : t.value < tSat);
        const zan::thermo::If97Properties w =
            steam ? zan::thermo::if97Region2(t.value, p) : zan::thermo::if97Region1(t.value, p);
        AD<3> rho, mu, u;
        SteamFluid<3>::oilProperties(steamRegion(), AD<3>(p), AD<3>(t.value), rho, mu, u);
        EXPECT_NEAR((1 - zo) * w.h + zo * (u.value + p / rho.value), h, 1e-6);
    }

    // A cell without water stays on the liquid side whatever its enthalpy.
    const double dry[3] = {p, 1.0, 5e6};
    f.evaluateState(0, dry, props, sat, t);
    EXPECT_LE(t.value, tSat);
    EXPECT_FALSE(props.present[zan::kGasPhase]);
}

TEST(SteamFluidPH, EvaluationDerivativesMatchCentralDifferences) {
    const SteamFluidPH<3> f = makeFluid();
    const double p = 2e6;
    const Boundaries b = boundaries(p, 0.3);
    const Boundaries bw = boundaries(p, 0.0);
    const std::array<double, 3> points[] = {{p, 0.3, b.bubble - 1.5e5},
                                            {p, 0.3, b.bubble + 0.3 * b.span},
                                            {p, 0.3, b.dew + 2e5},
                                            {p, 0.0, bw.bubble + 0.5 * bw.span}};
    for (const auto& x : points) {
        SCOPED_TRACE("h " + std::to_string(x[2]));
        const auto values = [&](const std::array<double, 3>& y) {
            Props props;
            AD<3> sat[3], t;
            f.evaluateState(0, y.data(), props, sat, t);
            std::vector<AD<3>> v{t, sat[0], sat[1], sat[2]};
            for (int j = 0; j < 3; ++j) {
                if (!props.present[static_cast<std::size_t>(j)]) continue;
                v.push_back(props.rho[static_cast<std::size_t>(j)]);
                v.push_back(props.mu[static_cast<std::size_t>(j)]);
                v.push_back(props.h()[static_cast<std::size_t>(j)]);
                v.push_back(props.beta[static_cast<std::size_t>(j)]);
            }
            return v;
        };
        const std::vector<AD<3>> v0 = values(x);
        const double steps[3] = {20.0, 1e-6, 1.0};
        for (int k = 0; k < 3; ++k) {
            std::array<double, 3> xp = x, xm = x;
            xp[static_cast<std::size_t>(k)] += steps[k];
            xm[static_cast<std::size_t>(k)] -= steps[k];
            if (k == 1 && x[1] == 0.0) xm[1] = 0.0;  // no negative oil fraction
            const std::vector<AD<3>> vp = values(xp), vm = values(xm);
            ASSERT_EQ(vp.size(), v0.size());
            const double dx = xp[static_cast<std::size_t>(k)] - xm[static_cast<std::size_t>(k)];
            const double tol = k == 1 && x[1] == 0.0 ? 1e-3 : 1e-5;
            for (std::size_t o = 0; o < v0.size(); ++o) {
                const double fd = (vp[o].value - vm[o].value) / dx;
                const double ad = v0[o].d[static_cast<std::size_t>(k)];
                EXPECT_NEAR(ad, fd,
                            tol * std::max(std::fabs(ad), std::fabs(fd)) + 1e-9 * std::fabs(v0[o].value))
                    << "output " << o << " slot " << k;
            }
        }
    }
}

TEST(SteamFluidPH, LimiterHoldsBackBoundaryCrossings) {
    const double p = 2e6;
    const double zo = 0.3;
    const Boundaries b = boundaries(p, zo);
    const double tSat = zan::thermo::saturationTemperature(p);
    const double vl = zan::thermo::if97Region1(tSat, p).v;
    const double vv = zan::thermo::if97Region2(tSat, p).v;
    AD<3> rhoO, mu, u;
    SteamFluid<3>::oilProperties(steamRegion(), AD<3>(p), AD<3>(tSat), rhoO, mu, u);
    const double s = 0.2;
    const double dhS = s * (zo / ((1 - zo) * rhoO.value) + vl) / ((1 - s) * vv + s * vl) * b.span;

    struct Case {
        const char* name;
        SteamLimiterSettings settings;
        std::uint8_t state;
        double zo;
        double h;
        bool changed;
        std::uint8_t newState;
        double hAfter;
        double zoAfter;
    };
    SteamLimiterSettings noSg;
    noSg.chopSg = 0.0;
    SteamLimiterSettings sticky;
    sticky.stickyCount = 0;
    SteamLimiterSettings noChop;
    noChop.noChop = true;
    const Case cases[] = {
        {"liquid overshoot, steam saturation limit",
         {},
         0,
         zo,
         b.dew - 1.0,
         true,
         1,
         b.bubble + std::min(0.02 * b.span, dhS),
         zo},
        {"liquid overshoot, 2 % of the span", noSg, 0, zo, b.dew - 1.0, true, 1, b.bubble + 0.02 * b.span,
         zo},
        {"liquid within the step", noSg, 0, zo, b.bubble + 0.01 * b.span, true, 1, b.bubble + 0.01 * b.span,
         zo},
        {"steam falls below the bubble point",
         {},
         2,
         zo,
         b.bubble - 0.5 * b.span,
         true,
         0,
         b.bubble - 0.02 * b.span,
         zo},
        {"two-phase to steam", {}, 1, zo, b.dew + 0.5 * b.span, true, 2, b.dew + 0.02 * b.span, zo},
        {"held cell", sticky, 0, zo, b.bubble + 0.5 * b.span, true, 0, b.bubble - 1e-6 * b.span, zo},
        {"odd state byte, liquid", {}, 7, zo, b.bubble - 1e5, false, 7, b.bubble - 1e5, zo},
        {"odd state byte, two-phase", noSg, 7, zo, b.dew - 1.0, true, 1, b.bubble + 0.02 * b.span, zo},
        {"no water", {}, 0, 1.4, b.dew + 1e6, false, 0, b.dew + 1e6, 1.0},
        {"no chop", noChop, 0, -0.2, b.dew + 1e6, false, 0, b.dew + 1e6, 0.0},
        {"same state", {}, 1, zo, b.bubble + 0.5 * b.span, false, 1, b.bubble + 0.5 * b.span, zo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteamFluidPH<3> f = makeFluid(c.settings);
        f.resizeCache(1);
        double x[3] = {p, c.zo, c.h};
        std::uint8_t state = c.state;
        EXPECT_EQ(f.updateCellPhaseState(0, 0, x, state, 0.0), c.changed);
        EXPECT_EQ(state, c.newState);
        EXPECT_NEAR(x[2], c.hAfter, 1e-6);
        EXPECT_EQ(x[1], c.zoAfter);
        const bool counted = c.changed && c.settings.stickyCount > 0;
        EXPECT_EQ(f.crossings(0), counted ? 1 : 0);
    }
}

TEST(SteamFluidPH, InitialStateConvertsSaturationAndTemperature) {
    const SteamFluidPH<3> f = makeFluid();
    const double p = 3e6;
    const double t = 430.0;
    double pure[3] = {p, 1.0, t};
    std::uint8_t state = 2;
    f.initialState(0, pure, state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(pure[1], 0.0);
    EXPECT_DOUBLE_EQ(pure[2], zan::thermo::if97Region1(t, p).h);

    // The converted state evaluates back to the saturation and temperature it came from.
    double x[3] = {p, 0.35, t};
    f.initialState(0, x, state);
    Props props;
    AD<3> sat[3], temp;
    f.evaluateState(0, x, props, sat, temp);
    EXPECT_NEAR(temp.value, t, 1e-8);
    EXPECT_NEAR(sat[zan::kWaterPhase].value, 0.35, 1e-10);

    double hot[3] = {p, 0.35, zan::thermo::saturationTemperature(p)};
    EXPECT_THROW(f.initialState(0, hot, state), std::runtime_error);
    double elsewhere[3] = {p, 0.35, t};
    EXPECT_THROW(f.initialState(3, elsewhere, state), std::out_of_range);
}

TEST(SteamFluidPH, LimiterSettingsAreReadOnceFromTheEnvironment) {
    const std::map<std::string, std::string> env = {
        {"ZAN_STEAM_STICKY", "3"}, {"ZAN_STEAM_CHOP_SG", "0.35"}, {"ZAN_STEAM_PH_CHOP", ""}};
    std::map<std::string, int> reads;
    const SteamLimiterSettings s = zan::readSteamLimiterSettings([&](const std::string& name) {
        ++reads[name];
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(s.stickyCount, 3);
    EXPECT_DOUBLE_EQ(s.chopSg, 0.35);
    EXPECT_FALSE(s.noChop);
    EXPECT_TRUE(s.limiterOff);
    for (const char* name :
         {"ZAN_STEAM_STICKY", "ZAN_STEAM_CHOP_SG", "ZAN_STEAM_NOCHOP", "ZAN_STEAM_PH_CHOP"})
        EXPECT_EQ(reads[name], 1) << name;
    const SteamLimiterSettings defaults =
        zan::readSteamLimiterSettings([](const std::string&) { return std::optional<std::string>(); });
    EXPECT_EQ(defaults.stickyCount, 255);
    EXPECT_DOUBLE_EQ(defaults.chopSg, 0.2);
    EXPECT_FALSE(makeFluid(s).usesPhaseStates());
    EXPECT_TRUE(makeFluid(defaults).usesPhaseStates());
}

}  // namespace steam_fluid_ph_test
