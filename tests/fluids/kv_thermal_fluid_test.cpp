// The K-value thermal fluid: correlations, phase split, properties and the temperature solved from
// the mixture enthalpy, with its derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/if97.hpp"
#include "fluids/kv_thermal_fluid.hpp"

namespace {

using zan::KvComponent;
using zan::KvComponentTable;
using zan::KvThermalFluid;

// Water as the deck's defaults make it: gas heat capacity, HVR 4820, EV 0.38, IF97 density.
KvComponent water() {
    KvComponent c;
    c.name = "WATER";
    c.phaseKind = 0;
    c.molarMass = 0.01802;
    c.enthalpyBasis = 0;
    c.gasHeatCapacity = {34.49885, -0.01426, 4.7356e-05, -3.56759e-08, 9.35531e-12};
    c.vaporisationCoefficient = 4820.0;
    c.vaporisationExponent = 0.38;
    c.criticalTemperature = 647.096;
    return c;
}

// An oleic component with liquid heat capacity; volatile when kv1 is not 0.
KvComponent oil(const std::string& name, double molarMass, double kv1 = 0.0, double kv4 = 0.0) {
    KvComponent c;
    c.name = name;
    c.phaseKind = 1;
    c.molarMass = molarMass;
    c.molarDensity = 800.0 / molarMass;
    c.compressibility = 1e-9;
    c.expansion1 = 5e-4;
    c.liquidViscosityA = 1e-5;
    c.liquidViscosityB = 2000.0;
    c.enthalpyBasis = 1;
    c.liquidHeatCapacity[0] = molarMass * 2093.4;
    c.kv1 = kv1;
    c.kv4 = kv4;
    if (kv1 != 0.0) {
        c.vaporisationCoefficient = molarMass * 1046.7;
        c.vaporisationExponent = 1.0;
        c.criticalTemperature = 700.0;
    }
    return c;
}

KvComponentTable tableOf(std::vector<KvComponent> components) {
    KvComponentTable t;
    t.enabled = true;
    t.components = std::move(components);
    return t;
}

// Water with a heavy non-volatile oil (N = 3), and water with a volatile and a heavy oil (N = 4).
KvThermalFluid<3> deadOilFluid() {
    return KvThermalFluid<3>(tableOf({water(), oil("HEAVY", 0.4)}));
}
KvThermalFluid<3> volatileOilFluid() {
    return KvThermalFluid<3>(tableOf({water(), oil("LIGHT", 0.1, 1e9, -3000.0)}));
}
KvThermalFluid<4> threeComponentFluid() {
    return KvThermalFluid<4>(tableOf({water(), oil("LIGHT", 0.1, 1e9, -3000.0), oil("HEAVY", 0.4)}));
}

template <int N>
zan::AD<N> temperatureOf(const KvThermalFluid<N>& f, const double* x) {
    return f.temperature(0, x, 0);
}

TEST(KvThermalFluid, ConstructionChecks) {
    KvComponent heavy = oil("HEAVY", 0.4);
    KvComponent noDensity = heavy;
    noDensity.molarDensity = 0.0;
    KvComponent noViscosity = heavy;
    noViscosity.liquidViscosityA = 0.0;
    KvComponent noMass = heavy;
    noMass.molarMass = 0.0;
    KvComponent secondWater = water();
    secondWater.name = "W2";
    struct Case {
        std::vector<KvComponent> components;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{water(), heavy, heavy}, "*MODEL *KVTHERMAL: N = number of components + 1"},
        {{heavy, water()}, "*MODEL *KVTHERMAL: component 1 must be water"},
        {{water(), noMass}, "*MODEL *KVTHERMAL: *CMM of 'HEAVY' must be > 0"},
        {{water(), noDensity}, "*MODEL *KVTHERMAL: *MOLDEN/*MASSDEN of oleic 'HEAVY' required"},
        {{water(), noViscosity}, "*MODEL *KVTHERMAL: *AVISC of oleic 'HEAVY' required"},
        {{water(), secondWater}, "*MODEL *KVTHERMAL: only one aqueous component (water)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            KvThermalFluid<3> f(tableOf(c.components));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(KvThermalFluid, BuiltInWaterKValueBoilsNearIf97Saturation) {
    const KvThermalFluid<3> f = deadOilFluid();
    for (const double p : {1e5, 3e5, 1e6, 3e6, 1e7}) {
        SCOPED_TRACE(p);
        double lo = 300.0, hi = 650.0;  // K_0 = 1 by bisection
        for (int i = 0; i < 100; ++i) {
            const double mid = 0.5 * (lo + hi);
            (f.plainKValue(0, p, mid) < 1.0 ? lo : hi) = mid;
        }
        EXPECT_NEAR(lo, zan::thermo::saturationTemperature(p), 1.5);
    }
}

TEST(KvThermalFluid, RachfordRiceEndsAndIteration) {
    using F = KvThermalFluid<3>;
    const double inf = std::numeric_limits<double>::infinity();
    const double z[2] = {0.5, 0.5};
    const double liquid[2] = {0.5, 0.9};
    const double gas[2] = {2.0, 3.0};
    const double mixed[2] = {0.2, 3.0};
    const double gasOnly[2] = {0.0, inf};
    EXPECT_EQ(F::solveRachfordRice(z, liquid, 2), 0.0);
    EXPECT_EQ(F::solveRachfordRice(z, gas, 2), 1.0);
    const double v = F::solveRachfordRice(z, mixed, 2);
    // 0.5 (K - 1) / (1 + V (K - 1)) summed over both: V = 0.5 / 0.8 - 0.5 / 2
    EXPECT_NEAR(v, 0.5 / 0.8 - 0.5 / 2.0, 1e-13);
    EXPECT_NEAR(F::solveRachfordRice(z, gasOnly, 2), 0.5, 1e-13);
}

TEST(KvThermalFluid, SplitKinds) {
    const KvThermalFluid<4> f = threeComponentFluid();
    using V = zan::AD<4>;
    struct Case {
        double p, T;
        std::vector<double> z;
        int kind;
        bool aqueous, oleic, gas;
    };
    const std::vector<Case> cases = {
        {1e6, 350.0, {1.0, 0.0, 0.0}, 0, true, false, false},  // water below boiling
        {1e6, 350.0, {0.5, 0.0, 0.5}, 0, true, true, false},   // water and dead oil
        {1e6, 420.0, {0.6, 0.3, 0.1}, 1, true, true, true},    // three phases
        {1e6, 420.0, {0.9, 0.1, 0.0}, 2, true, false, true},   // the light oil all vaporised
        {1e6, 520.0, {0.3, 0.1, 0.6}, 3, false, true, true},   // water boiled off
        {1e6, 700.0, {0.5, 0.5, 0.0}, 4, false, false, true},  // gas only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        zan::KvSplit<4> s;
        const V z[3] = {V(c.z[0]), V(c.z[1]), V(c.z[2])};
        f.split(V(c.p), V(c.T), z, s);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.aqueous, c.aqueous);
        EXPECT_EQ(s.oleic, c.oleic);
        EXPECT_EQ(s.gas, c.gas);
        EXPECT_NEAR(s.W.value + s.L.value + s.V.value, 1.0, 1e-12);
        double ySum = 0.0, xSum = 0.0;
        for (int i = 0; i < 3; ++i) ySum += s.y[static_cast<std::size_t>(i)].value;
        for (int i = 0; i < 3; ++i) xSum += s.x[static_cast<std::size_t>(i)].value;
        EXPECT_NEAR(ySum, 1.0, 1e-12);
        EXPECT_NEAR(xSum, 1.0, 1e-12);
        if (c.kind == 1) {
            EXPECT_NEAR(s.y[0].value, f.plainKValue(0, c.p, c.T), 1e-12);
        }
        if (c.z[0] == 1.0) {
            EXPECT_EQ(s.y[0].value, 1.0);  // incipient gas: pure water
            EXPECT_EQ(s.x[1].value, 1.0);  // incipient oil: the first oleic component
        }
        EXPECT_EQ(s.x[2].value > 0.0 || c.kind >= 2 || c.z[2] == 0.0, true);
    }
}

TEST(KvThermalFluid, WaterWithDeadOilBoilsAtItsSaturationTemperature) {
    const KvThermalFluid<3> f = deadOilFluid();
    const double p = 1e6;
    const double tsat = 46.12999999999997 + 3816.44 / std::log(11860091250.0 / p);
    EXPECT_NEAR(tsat, 452.959, 5e-4);
    const double wOil = 0.5;
    const double n0 = (1.0 - wOil) / 0.01802, n1 = wOil / 0.4;
    const double z0 = n0 / (n0 + n1), z1 = n1 / (n0 + n1);
    const double mbar = 1.0 / (n0 + n1);
    zan::AD<1> hl0, hg0, hl1, hg1;
    f.molarEnthalpies(0, zan::AD<1>(tsat), hl0, hg0);
    f.molarEnthalpies(1, zan::AD<1>(tsat), hl1, hg1);
    const double bubble = (z0 * hl0.value + z1 * hl1.value) / mbar;
    const double dew = (z0 * hg0.value + z1 * hl1.value) / mbar;
    for (const double share : {0.01, 0.3, 0.7, 0.99}) {
        SCOPED_TRACE(share);
        const double h = bubble + share * (dew - bubble);
        const double x[3] = {p, wOil, h};
        zan::PhaseProps<3> props;
        zan::AD<3> sat[3];
        f.evaluate(0, x, 0, zan::AD<3>(0.0), props, sat);
        EXPECT_NEAR(temperatureOf(f, x).value, tsat, 1e-9);
        const double v = z0 * (h - bubble) / (dew - bubble);
        // Gas mass per fluid mass: V M_0 / Mbar.
        EXPECT_NEAR(props.beta[2].value, v * 0.01802 / mbar, 1e-12);
        EXPECT_TRUE(props.present[0] && props.present[1] && props.present[2]);
        EXPECT_NEAR(sat[0].value + sat[1].value + sat[2].value, 1.0, 1e-12);
    }
    const double below[3] = {p, wOil, bubble - 1e3};
    const double above[3] = {p, wOil, dew + 1e3};
    EXPECT_LT(temperatureOf(f, below).value, tsat - 1e-9);
    EXPECT_GE(temperatureOf(f, above).value, tsat);
}

// Water that steam has swept of a volatile oil holds at most a trace of it: the trace narrows the
// boiling range below the resolution of the temperature, and the cell must still boil as water does,
// never fall to all-water or all-steam at an enthalpy between the saturated liquid and vapour.
TEST(KvThermalFluid, BoilingWaterWithATraceOfVolatileOil) {
    // The oil of the translated K-value deck: 600 g/mol, K = 8.27e8 Pa / p exp(-4444.4 K / T).
    const KvThermalFluid<3> f(tableOf({water(), oil("OIL", 0.6, 8.27e8, -4444.4)}));
    const double p = 1.6e6;
    const double tsat = 46.12999999999997 + 3816.44 / std::log(11860091250.0 / p);
    zan::AD<1> hl, hg;
    f.molarEnthalpies(0, zan::AD<1>(tsat), hl, hg);
    const double bubble = hl.value / 0.01802, dew = hg.value / 0.01802;
    for (int i = 1; i < 40; ++i) {
        const double h = bubble + (dew - bubble) * i / 40.0;
        const double pure[3] = {p, 0.0, h};
        zan::PhaseProps<3> props0;
        zan::AD<3> sat0[3];
        f.evaluate(0, pure, 0, temperatureOf(f, pure), props0, sat0);
        ASSERT_TRUE(props0.present[0] && props0.present[2]);
        for (const double trace : {1e-14, 3e-14, 1.1e-13, 1e-12, 1e-11, 1e-10}) {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(trace));
            const double x[3] = {p, trace, h};
            const zan::AD<3> T = temperatureOf(f, x);
            zan::PhaseProps<3> props;
            zan::AD<3> sat[3];
            f.evaluate(0, x, 0, T, props, sat);
            EXPECT_TRUE(props.present[0] && props.present[2]);
            EXPECT_NEAR(T.value, tsat, 1e-6);
            EXPECT_NEAR(sat[2].value, sat0[2].value, 1e-6);
        }
    }
}

// An oil mass fraction whose mole fraction falls below the split's resolution leaves the oil in no
// phase; the oil's mass balance must keep the derivatives of the feed (else its Jacobian row is zero).
TEST(KvThermalFluid, TraceBelowTheSplitResolutionKeepsItsMassBalanceDerivatives) {
    const KvThermalFluid<3> f(tableOf({water(), oil("OIL", 0.6, 8.27e8, -4444.4)}));
    const double p = 1.5e6;
    zan::AD<1> hl, hg;
    f.molarEnthalpies(0, zan::AD<1>(400.0), hl, hg);
    // 2e-14 kg/kg of a 600 g/mol oil is a mole fraction of 6e-16, liquid water at 400 K.
    const double x[3] = {p, 2e-14, hl.value / 0.01802};
    zan::PhaseProps<3> props;
    zan::AD<3> sat[3];
    f.evaluate(0, x, 0, temperatureOf(f, x), props, sat);
    ASSERT_TRUE(props.present[0]);
    zan::AD<3> held(0.0);
    for (std::size_t j = 0; j < 3; ++j)
        if (props.present[j]) held += props.beta[j] * props.x[j][1];
    EXPECT_NEAR(held.d[1], 1.0, 1e-12);
    EXPECT_NEAR(held.d[0], 0.0, 1e-12);
    EXPECT_NEAR(held.d[2], 0.0, 1e-12);
}

// The three-phase state of water with one volatile oil: its temperature makes K_0 + K_1 = 1.
TEST(KvThermalFluid, ThreePhaseStateOfWaterAndOneVolatileOil) {
    const KvThermalFluid<3> f = volatileOilFluid();
    const double p = 1e6;
    bool found = false;
    for (double h = -1.5e6; h < -1e6 && !found; h += 1e4) {
        const double x[3] = {p, 0.3, h};
        zan::PhaseProps<3> props;
        zan::AD<3> sat[3];
        f.evaluate(0, x, 0, zan::AD<3>(0.0), props, sat);
        if (!(props.present[0] && props.present[1] && props.present[2])) continue;
        found = true;
        const zan::AD<3> T = temperatureOf(f, x);
        EXPECT_NEAR(f.plainKValue(0, p, T.value) + f.plainKValue(1, p, T.value), 1.0, 1e-9);
        // Derivatives of the temperature against central differences.
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const double step = k == 0 ? 10.0 : k == 1 ? 1e-6 : 1.0;
            double up[3] = {x[0], x[1], x[2]}, down[3] = {x[0], x[1], x[2]};
            up[k] += step;
            down[k] -= step;
            const double fd = (temperatureOf(f, up).value - temperatureOf(f, down).value) / (2.0 * step);
            EXPECT_NEAR(T.d[static_cast<std::size_t>(k)], fd, 1e-5 * std::fabs(fd) + 1e-12);
            // The gas fraction's derivatives, through the gas mass fraction of the fluid.
            zan::PhaseProps<3> pu, pd;
            zan::AD<3> su[3], sd[3];
            f.evaluate(0, up, 0, zan::AD<3>(0.0), pu, su);
            f.evaluate(0, down, 0, zan::AD<3>(0.0), pd, sd);
            const double fdGas = (pu.beta[2].value - pd.beta[2].value) / (2.0 * step);
            EXPECT_NEAR(props.beta[2].d[static_cast<std::size_t>(k)], fdGas, 1e-5 * std::fabs(fdGas) + 1e-12);
        }
        // The gas saturation takes up the enthalpy.
        const double x2[3] = {p, 0.3, h + 1e4};
        zan::PhaseProps<3> props2;
        zan::AD<3> sat2[3];
        f.evaluate(0, x2, 0, zan::AD<3>(0.0), props2, sat2);
        EXPECT_GT(sat2[2].value, sat[2].value);
    }
    EXPECT_TRUE(found);
}

TEST(KvThermalFluid, PhasePropertiesAndSurfaceQuantities) {
    const KvThermalFluid<4> f = threeComponentFluid();
    using V = zan::AD<4>;
    const V w[3] = {V(0.4), V(0.3), V(0.3)};
    zan::PhaseProps<4> props;
    f.flash(0, V(1e6), w, V(440.0), props);
    double beta = 0.0;
    for (int j = 0; j < 3; ++j) beta += props.beta[static_cast<std::size_t>(j)].value;
    EXPECT_NEAR(beta, 1.0, 1e-12);
    // The component masses of the phases add up to the feed.
    for (int c = 0; c < 3; ++c) {
        double held = 0.0;
        for (int j = 0; j < 3; ++j)
            if (props.present[static_cast<std::size_t>(j)])
                held += props.beta[static_cast<std::size_t>(j)].value *
                        props.x[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)].value;
        EXPECT_NEAR(held, w[c].value, 1e-12);
    }
    // A gas component without *AVG: 0.0136 cP plus 3.8e-5 cP/K above 0 C, mixed by sqrt(M).
    EXPECT_GT(props.mu[2].value, 1e-5);

    // Injected water: quality 0 and 1 differ by the vaporisation term.
    const double T = 450.0;
    const double hl = f.injectionEnthalpy(0, T, 0.0), hg = f.injectionEnthalpy(0, T, 1.0);
    EXPECT_NEAR((hg - hl) * 0.01802, 4820.0 * std::pow(647.096 - T, 0.38), 1e-6);

    double oilDensity = 0.0, waterDensity = 0.0, gasDensity = 0.0;
    f.surfaceDensities(0, oilDensity, waterDensity, gasDensity);
    EXPECT_NEAR(oilDensity, 800.0 * std::exp(-1e-9 * (101325.0 - 101325.0) - 5e-4 * (288.15 - 298.15)), 1e-9);
    EXPECT_NEAR(gasDensity, 101325.0 / (8.31446261815324 * 288.15) * 0.016, 1e-12);
    EXPECT_NEAR(waterDensity, 999.1, 0.5);
    const auto factors = f.surfaceVolumeFactors(0, nullptr);
    ASSERT_EQ(factors.size(), 3u);
    EXPECT_NEAR(factors[0][0], 1.0 / waterDensity, 1e-12);
    EXPECT_EQ(factors[2][2], 0.0);  // the heavy oil stays liquid at the surface
    EXPECT_GT(factors[2][1], 0.0);
}

TEST(KvThermalFluid, CompositionVariablesAreProjected) {
    const KvThermalFluid<4> f = threeComponentFluid();
    struct Case {
        double in[2];
        double out[2];
    };
    const std::vector<Case> cases = {
        {{-0.1, 1.3}, {0.0, 1.0}},
        {{5e-15, 0.5}, {0.0, 0.5}},
        {{0.7, 0.6}, {0.7 / 1.3, 0.6 / 1.3}},
    };
    for (const Case& c : cases) {
        double x[4] = {1e6, c.in[0], c.in[1], 1e5};
        std::uint8_t state = 0;
        EXPECT_FALSE(f.updatePhaseState(0, x, state, 0.0));
        EXPECT_DOUBLE_EQ(x[1], c.out[0]);
        EXPECT_DOUBLE_EQ(x[2], c.out[1]);
        EXPECT_EQ(x[3], 1e5);
    }
}

TEST(KvThermalFluid, InitialVariablesRoundTripThroughTheTemperature) {
    const KvThermalFluid<4> f = threeComponentFluid();
    const double xo[3] = {0.0, 0.2, 0.8};
    const double yg[3] = {0.0, 0.0, 0.0};
    double water[4];
    f.initialVariables(1e6, 330.0, 1.0, 0.0, 0.0, xo, yg, water);
    zan::AD<1> hl, hg;
    f.molarEnthalpies(0, zan::AD<1>(330.0), hl, hg);
    EXPECT_EQ(water[0], 1e6);
    EXPECT_EQ(water[1], 0.0);
    EXPECT_EQ(water[2], 0.0);
    EXPECT_NEAR(water[3], hl.value / 0.01802, 1e-9);
    EXPECT_NEAR(temperatureOf(f, water).value, 330.0, 1e-7);

    double mixed[4];
    f.initialVariables(1e6, 360.0, 0.4, 0.6, 0.0, xo, yg, mixed);
    EXPECT_NEAR(temperatureOf(f, mixed).value, 360.0, 1e-7);
}

// Every number of an evaluation: phase presence, fractions, densities, viscosities, compositions,
// enthalpies and saturations, each with its derivatives.
template <int N>
std::vector<double> evaluationNumbers(const KvThermalFluid<N>& f, const double* x) {
    typename KvThermalFluid<N>::Props props;
    zan::AD<N> sat[3];
    f.evaluate(0, x, 0, zan::AD<N>(0.0), props, sat);
    std::vector<double> out;
    const auto add = [&out](const zan::AD<N>& v) {
        out.push_back(v.value);
        out.insert(out.end(), v.d.begin(), v.d.end());
    };
    for (std::size_t j = 0; j < 3; ++j) {
        out.push_back(props.present[j] ? 1.0 : 0.0);
        for (const zan::AD<N>* v : std::initializer_list<const zan::AD<N>*>{
                 &props.beta[j], &props.rho[j], &props.mu[j], &props.h()[j], &sat[j]})
            add(*v);
        for (const auto& v : props.x[j]) add(v);
    }
    return out;
}

// The properties that follow a temperature call are those of their own variables and fluid, whatever
// the temperature call before them evaluated.
TEST(KvThermalFluid, PropertiesAfterTheTemperatureBelongToTheirVariablesAndFluid) {
    const KvThermalFluid<3> dead = deadOilFluid();
    const KvThermalFluid<3> light = volatileOilFluid();
    const double xo[2] = {0.0, 1.0};
    const double yg[2] = {0.0, 0.0};
    double cold[3], hot[3];
    dead.initialVariables(2e6, 330.0, 0.4, 0.6, 0.0, xo, yg, cold);
    dead.initialVariables(2e6, 420.0, 0.4, 0.6, 0.0, xo, yg, hot);
    const std::vector<double> deadCold = evaluationNumbers(dead, cold);
    const std::vector<double> deadHot = evaluationNumbers(dead, hot);
    const std::vector<double> lightCold = evaluationNumbers(light, cold);
    ASSERT_NE(deadCold, deadHot);
    ASSERT_NE(deadCold, lightCold);
    struct Case {
        const char* label;
        const KvThermalFluid<3>& fluid;
        const double* x;
        const std::vector<double>& expected;
    };
    for (const Case& c : std::vector<Case>{{"same fluid and variables", dead, cold, deadCold},
                                           {"other variables", dead, hot, deadHot},
                                           {"other fluid", light, cold, lightCold}}) {
        const double t = temperatureOf(dead, cold).value;
        EXPECT_NEAR(t, 330.0, 1e-7) << c.label;
        EXPECT_EQ(evaluationNumbers(c.fluid, c.x), c.expected) << c.label;
    }
}

}  // namespace

// A cell with gas beside a liquid may carry its gas saturation instead of its enthalpy: both give the
// same state, and the derivatives with respect to the saturation are those of the enthalpy chained
// through dh/dSg.
TEST(KvThermalFluid, GasSaturationVariableGivesTheStateOfItsEnthalpy) {
    const KvThermalFluid<3> volatileOil(tableOf({water(), oil("LIGHT", 0.1, 1e9, -3000.0)}), true);
    const KvThermalFluid<3> deadOil(tableOf({water(), oil("HEAVY", 0.4)}), true);
    struct Case {
        const KvThermalFluid<3>* fluid;
        double p, w, h;
    };
    const std::vector<Case> cases = {
        {&volatileOil, 1e6, 0.3, 0.0},  // three phases: h found below
        {&deadOil, 1e6, 0.3, 0.0},      // boiling water beside a dead oil
        {&deadOil, 1e6, 0.0, 0.0},      // boiling water alone
    };
    for (const Case& c : cases) {
        // The first enthalpy above the bubble point on a coarse scan, then a few steps into the gas.
        double h = -2e6;
        zan::PhaseProps<3> props;
        zan::AD<3> sat[3];
        for (; h < 3e6; h += 2e3) {
            const double x[3] = {c.p, c.w, h};
            c.fluid->evaluate(0, x, zan::kKvEnthalpyVariable, zan::AD<3>(0.0), props, sat);
            if (sat[2].value > 0.0) break;
        }
        h += 2e4;
        SCOPED_TRACE(h);
        const double xh[3] = {c.p, c.w, h};
        c.fluid->evaluate(0, xh, zan::kKvEnthalpyVariable, zan::AD<3>(0.0), props, sat);
        ASSERT_GT(sat[2].value, 0.0);
        ASSERT_LT(sat[2].value, 1.0);
        const double slope = sat[2].d[2];
        ASSERT_GT(slope, 0.0);
        const zan::AD<3> T = c.fluid->temperature(0, xh, zan::kKvEnthalpyVariable);

        const double xs[3] = {c.p, c.w, sat[2].value};
        zan::PhaseProps<3> propsS;
        zan::AD<3> satS[3];
        c.fluid->evaluate(0, xs, zan::kKvGasSaturationVariable, zan::AD<3>(0.0), propsS, satS);
        const zan::AD<3> TS = c.fluid->temperature(0, xs, zan::kKvGasSaturationVariable);
        EXPECT_NEAR(TS.value, T.value, 1e-7);
        EXPECT_NEAR(TS.d[2], T.d[2] / slope, 1e-6 * std::fabs(T.d[2] / slope) + 1e-12);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(satS[j].value, sat[j].value, 1e-10);
            EXPECT_NEAR(propsS.rho[static_cast<std::size_t>(j)].value,
                        props.rho[static_cast<std::size_t>(j)].value,
                        1e-8 * std::fabs(props.rho[static_cast<std::size_t>(j)].value));
        }
        EXPECT_NEAR(satS[2].d[2], 1.0, 1e-9);
        // At fixed saturation the pressure moves the enthalpy: dT/dp = dT/dp|h + dT/dh dh/dp|Sg.
        const double dhdp = -sat[2].d[0] / slope;
        EXPECT_NEAR(TS.d[0], T.d[0] + T.d[2] * dhdp, 1e-6 * std::fabs(TS.d[0]) + 1e-12);
        EXPECT_EQ(c.fluid->variableKind(zan::kKvGasSaturationVariable, 2), zan::kVariableSaturation);
        EXPECT_EQ(c.fluid->variableKind(zan::kKvEnthalpyVariable, 2), zan::kVariableEnergy);
    }
}

// The switches between the enthalpy and the gas saturation: gas forming beside a liquid makes the
// saturation the variable from the boundary; a saturation below zero returns to the enthalpy of the
// bubble point, and one above one to that of the dew point.
TEST(KvThermalFluid, GasSaturationVariableSwitches) {
    const KvThermalFluid<3> f(tableOf({water(), oil("LIGHT", 0.1, 1e9, -3000.0)}), true);
    const double p = 1e6, w = 0.3;
    double hGas = -2e6;
    zan::PhaseProps<3> props;
    zan::AD<3> sat[3];
    for (; hGas < 3e6; hGas += 2e3) {
        const double x[3] = {p, w, hGas};
        f.evaluate(0, x, zan::kKvEnthalpyVariable, zan::AD<3>(0.0), props, sat);
        if (sat[2].value > 0.0) break;
    }
    double x[3] = {p, w, hGas + 2e4};
    std::uint8_t state = zan::kKvEnthalpyVariable;
    EXPECT_TRUE(f.updatePhaseState(0, x, state, 0.0));
    EXPECT_EQ(state, zan::kKvGasSaturationVariable);
    EXPECT_EQ(x[2], 0.0);
    x[2] = 0.3;
    EXPECT_FALSE(f.updatePhaseState(0, x, state, 0.0));
    EXPECT_EQ(x[2], 0.3);

    x[2] = -0.01;
    EXPECT_TRUE(f.updatePhaseState(0, x, state, 0.0));
    EXPECT_EQ(state, zan::kKvEnthalpyVariable);
    f.evaluate(0, x, state, zan::AD<3>(0.0), props, sat);
    EXPECT_EQ(sat[2].value, 0.0);
    EXPECT_NEAR(x[2], hGas, 2e3);

    // A cell that switched in the last iteration keeps its gas down to -0.001.
    double m[3] = {p, w, -0.0005};
    std::uint8_t again = zan::kKvGasSaturationVariable;
    EXPECT_FALSE(f.updatePhaseState(0, m, again, 1e-5));
    EXPECT_EQ(again, zan::kKvGasSaturationVariable);
    EXPECT_EQ(m[2], 0.0);

    double y[3] = {p, w, 0.5};
    std::uint8_t gas = zan::kKvGasSaturationVariable;
    y[2] = 1.01;
    EXPECT_TRUE(f.updatePhaseState(0, y, gas, 0.0));
    EXPECT_EQ(gas, zan::kKvGasOnly);
    f.evaluate(0, y, gas, zan::AD<3>(0.0), props, sat);
    EXPECT_EQ(sat[2].value, 1.0);
    // A liquid that forms in the gas starts from the dew point (Sg 1).
    const double hDew = y[2];
    y[2] = hDew - 2e4;
    EXPECT_TRUE(f.updatePhaseState(0, y, gas, 0.0));
    EXPECT_EQ(gas, zan::kKvGasSaturationVariable);
    EXPECT_EQ(y[2], 1.0);

    // An initial state with gas beside a liquid takes its saturation; others keep the enthalpy.
    double start[3] = {p, w, hGas + 2e4};
    f.evaluate(0, start, zan::kKvEnthalpyVariable, zan::AD<3>(0.0), props, sat);
    const double sgStart = sat[2].value;
    std::uint8_t initial = 9;
    f.initialState(0, start, initial);
    EXPECT_EQ(initial, zan::kKvGasSaturationVariable);
    EXPECT_DOUBLE_EQ(start[2], sgStart);
    double liquid[3] = {p, w, hGas - 2e4};
    f.initialState(0, liquid, initial);
    EXPECT_EQ(initial, zan::kKvEnthalpyVariable);
    EXPECT_EQ(liquid[2], hGas - 2e4);

    // Without the switch the enthalpy stays the variable.
    const KvThermalFluid<3> plain = volatileOilFluid();
    double z[3] = {p, w, hGas + 2e4};
    std::uint8_t s = zan::kKvEnthalpyVariable;
    EXPECT_FALSE(plain.updatePhaseState(0, z, s, 0.0));
    EXPECT_EQ(s, zan::kKvEnthalpyVariable);
    EXPECT_EQ(z[2], hGas + 2e4);
    plain.initialState(0, z, s);
    EXPECT_EQ(s, zan::kKvEnthalpyVariable);
    EXPECT_EQ(z[2], hGas + 2e4);
}
