// Black-oil thermal terms: which terms a region switches on, values at one state, and derivatives.
#include "fluids/thermal_terms.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "core/fluid_spec.hpp"
#include "fluids/phase_props.hpp"

namespace {

using zan::AD;
using zan::PhaseProps;
using zan::PvtRegion;
using zan::XYTable;

// A convex combination of all variables (drawn from [0, 1]) mapped onto [lo, hi].
template <int M>
AD<M> mapped(const std::array<AD<M>, static_cast<std::size_t>(M)>& v, double lo, double hi, int salt) {
    AD<M> s(0.0);
    double wsum = 0.0;
    for (int k = 0; k < M; ++k) {
        const double w = 1.0 + 0.45 * ((k * 5 + salt) % 4);
        s += w * v[static_cast<std::size_t>(k)];
        wsum += w;
    }
    return lo + (hi - lo) * (s / wsum);
}

PvtRegion thermalRegion() {
    PvtRegion r;
    r.oilDensity = 850.0;
    r.waterDensity = 1020.0;
    r.gasDensity = 0.9;
    r.water = zan::WaterPvt{1e7, 1.01, 4.5e-10, 5e-4, 1e-10};
    r.thermal = true;
    r.waterEnthalpy = XYTable{{280.0, 350.0, 450.0}, {3e4, 3.2e5, 7.5e5}};
    r.oilEnthalpy = XYTable{{280.0, 400.0}, {1.5e4, 2.6e5}};
    r.gasEnthalpy = XYTable{{280.0, 330.0, 420.0}, {2.0e4, 1.3e5, 3.1e5}};
    r.waterViscosityT = XYTable{{290.0, 330.0, 400.0}, {1e-3, 5.5e-4, 2.5e-4}};
    r.oilViscosityT = XYTable{{290.0, 380.0}, {5e-3, 1e-3}};
    r.gasViscosityT = XYTable{{290.0, 420.0}, {1.2e-5, 1.6e-5}};
    r.waterReferenceViscosity = 8e-4;
    r.oilReferenceViscosity = 4e-3;
    r.gasReferenceViscosity = 1.3e-5;
    r.waterDensityT = r.oilDensityT = r.gasDensityT = true;
    r.waterExpansion = {300.0, 2e-4, 3e-6};
    r.oilExpansion = {300.0, 7e-4, 1e-6};
    r.gasExpansion = {300.0, 3e-3, 0.0};
    return r;
}

template <int N>
PhaseProps<N> isothermal(const AD<N>& base) {
    PhaseProps<N> props;
    for (std::size_t j = 0; j < 3; ++j) {
        props.rho[j] = (100.0 + 400.0 * static_cast<double>(j)) * (1.0 + 0.1 * base);
        props.mu[j] = 1e-3 / (1.0 + static_cast<double>(j)) * (1.0 + 0.2 * base);
        props.hToWrite()[j] = AD<N>(123.0);
    }
    return props;
}

TEST(ThermalTerms, OnlyTheTermsTheRegionAsksFor) {
    const AD<2> p(2e7, 0), rs(80.0, 1), t(330.0, 1);
    const PhaseProps<2> before = isothermal<2>(AD<2>(0.5, 0));
    struct Case {
        const char* name;
        PvtRegion region;
        bool hasGas;
        std::array<bool, 3> rhoChanged, muChanged;
        std::array<bool, 3> hNonZero;
    };
    PvtRegion plain = thermalRegion();
    plain.waterViscosityT = plain.oilViscosityT = plain.gasViscosityT = XYTable{};
    plain.waterDensityT = plain.oilDensityT = plain.gasDensityT = false;
    PvtRegion cold = thermalRegion();
    cold.thermal = false;
    const std::vector<Case> cases = {
        {"not thermal", cold, true, {false, false, false}, {false, false, false}, {false, false, false}},
        {"thermal, enthalpies only",
         plain,
         true,
         {false, false, false},
         {false, false, false},
         {true, true, true}},
        {"full, with gas", thermalRegion(), true, {true, true, true}, {true, true, true}, {true, true, true}},
        {"full, without gas",
         thermalRegion(),
         false,
         {true, true, false},
         {true, true, false},
         {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseProps<2> props = before;
        zan::blackOilThermalTerms<2>(c.hasGas, c.region, p, rs, t, props);
        for (std::size_t j = 0; j < 3; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(props.rho[j].value != before.rho[j].value, c.rhoChanged[j]);
            EXPECT_EQ(props.mu[j].value != before.mu[j].value, c.muChanged[j]);
            EXPECT_EQ(props.h()[j].value != 0.0, c.hNonZero[j]);
            if (!c.hNonZero[j]) {
                EXPECT_EQ(props.h()[j].d[0], 0.0);
                EXPECT_EQ(props.h()[j].d[1], 0.0);
            }
        }
    }
}

TEST(ThermalTerms, ValuesAtOneState) {
    const PvtRegion r = thermalRegion();
    const double p = 2e7, rs = 80.0, t = 330.0;
    PhaseProps<2> props = isothermal<2>(AD<2>(0.0));
    zan::blackOilThermalTerms<2>(true, r, AD<2>(p), AD<2>(rs), AD<2>(t, 0), props);
    const double dT = t - 300.0;
    // Water: viscosity times table(T) / reference, density from the surface density.
    EXPECT_DOUBLE_EQ(props.mu[0].value, 1e-3 * 5.5e-4 / 8e-4);
    const double rhoW = 1020.0 / (1.01 * (1.0 - 4.5e-10 * (p - 1e7)) * (1.0 + 2e-4 * dT + 3e-6 * dT * dT));
    EXPECT_NEAR(props.rho[0].value, rhoW, 1e-12 * rhoW);
    EXPECT_NEAR(props.h()[0].value, 3e4 + (3.2e5 - 3e4) * 50.0 / 70.0, 1e-6);
    // Oil: expansion of the isothermal density, enthalpy mixed with the dissolved gas.
    EXPECT_NEAR(props.rho[1].value, 500.0 / (1.0 + dT * (7e-4 + 1e-6 * dT)), 1e-10);
    const double hO = 1.5e4 + (2.6e5 - 1.5e4) * 50.0 / 120.0, hG = 1.3e5, f = rs * 0.9 / 850.0;
    EXPECT_NEAR(props.h()[1].value, (hO + f * hG) / (1.0 + f), 1e-6);
    EXPECT_NEAR(props.h()[2].value, hG, 1e-6);
    // Beyond the last temperature the end segment is extended.
    zan::blackOilThermalTerms<2>(true, r, AD<2>(p), AD<2>(rs), AD<2>(500.0, 0), props);
    EXPECT_NEAR(props.h()[0].value, 7.5e5 + (7.5e5 - 3.2e5) / 100.0 * 50.0, 1e-6);
}

template <int N>
void checkThermalTerms(int samples) {
    using V = std::array<AD<N>, static_cast<std::size_t>(N)>;
    const PvtRegion region = thermalRegion();
    struct Kernel {
        const char* name;
        bool hasGas;
    };
    const std::vector<Kernel> kernels = {{"with gas", true}, {"without gas", false}};
    std::mt19937 rng(77 + N);
    for (const auto& k : kernels) {
        SCOPED_TRACE(std::string(k.name) + ", N = " + std::to_string(N));
        const auto f = [&](const V& v) {
            const AD<N> p = mapped<N>(v, 5e6, 4e7, 0), rs = mapped<N>(v, 0.0, 150.0, 1);
            const AD<N> t = mapped<N>(v, 270.0, 470.0, 2);  // both ends of the tables included
            PhaseProps<N> props = isothermal<N>(mapped<N>(v, 0.0, 1.0, 3));
            zan::blackOilThermalTerms<N>(k.hasGas, region, p, rs, t, props);
            std::vector<AD<N>> out;
            for (std::size_t j = 0; j < 3; ++j) {
                out.push_back(props.rho[j]);
                out.push_back(props.mu[j]);
                out.push_back(props.h()[j]);
            }
            return out;
        };
        for (int s = 0; s < samples; ++s) {
            const auto x = zan::fdcheck::randomPoint<N>(rng, 0.0, 1.0);
            EXPECT_TRUE(zan::fdcheck::checkDerivatives<N>(f, x));
        }
    }
}

TEST(ThermalTerms, DerivativesMatchCentralDifferences) {
    checkThermalTerms<2>(30);
    checkThermalTerms<3>(15);
    checkThermalTerms<14>(5);
}

}  // namespace
