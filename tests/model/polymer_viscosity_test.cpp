// Polymer viscosity of a cell with Todd-Longstaff mixing, and the shear thinning of the polymer
// solution: edge rows, the defining equation of the sheared velocity, and derivatives against
// central differences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/ad.hpp"
#include "core/fd_check.hpp"
#include "core/flood_kernels.hpp"
#include "core/fluid_spec.hpp"
#include "model/chem_flood_setup.hpp"

namespace zan {
namespace polymer_viscosity_test {

using A = AD<2>;

Table curve(std::vector<double> x, std::vector<double> y) {
    Table t;
    t.x = std::move(x);
    t.y = std::move(y);
    t.extrapolate = 1;
    return t;
}

ChemFloodSetup polymerSetup(double omega) {
    ChemFloodSetup chem;
    chem.polymer.enabled = true;
    chem.polymer.viscosityTable = curve({0.0, 1.0, 2.0}, {1.0, 4.0, 12.0});
    chem.polymer.maxConcentration = 2.0;
    chem.polymer.mixingParameter = omega;
    return chem;
}

struct Mixing {
    A waterMobility, flux, viscosity;
};

Mixing mix(const ChemFloodSetup& chem, double muW, double c) {
    Mixing m;
    chem.evaluateCell(A(muW, 0), A(c, 1), m.waterMobility, m.flux, m.viscosity, A(1.0));
    return m;
}

TEST(PolymerViscosity, ToddLongstaffRows) {
    const double muW = 5e-4;
    struct Row {
        double omega, c, waterMobility, flux, viscosity;
    };
    const std::vector<Row> rows = {
        // No polymer: the water keeps its viscosity; the polymer sees (mu_w / mu_max)^(1 - omega).
        {0.6, 0.0, 1.0, std::pow(1.0 / 12.0, 0.4), 1.0},
        {1.0, 0.0, 1.0, 1.0, 1.0},
        // Full mixing at the largest concentration: one mixed viscosity for water and polymer.
        {1.0, 2.0, 1.0 / 12.0, 1.0, 12.0},
        // Segregated at the largest concentration: water at mu_w,e = mu_w, polymer at mu_max.
        {0.0, 2.0, 1.0 / 12.0, 1.0, 12.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "omega " << row.omega << " c " << row.c);
        const Mixing m = mix(polymerSetup(row.omega), muW, row.c);
        EXPECT_NEAR(m.waterMobility.value, row.waterMobility, 1e-14);
        EXPECT_NEAR(m.flux.value, row.flux, 1e-14);
        EXPECT_NEAR(m.viscosity.value, row.viscosity, 1e-14);
    }
}

TEST(PolymerViscosity, DerivativesMatchCentralDifferences) {
    const ChemFloodSetup chem = polymerSetup(0.6);
    const double muW = 5e-4;
    for (double c : {0.3, 1.4, 2.5}) {
        SCOPED_TRACE(c);
        const Mixing m = mix(chem, muW, c);
        const double h = 1e-7;
        const Mixing up = mix(chem, muW, c + h);
        const Mixing down = mix(chem, muW, c - h);
        EXPECT_NEAR(m.waterMobility.d[1], (up.waterMobility.value - down.waterMobility.value) / (2 * h),
                    1e-6);
        EXPECT_NEAR(m.flux.d[1], (up.flux.value - down.flux.value) / (2 * h), 1e-6);
        EXPECT_NEAR(m.viscosity.d[1], (up.viscosity.value - down.viscosity.value) / (2 * h), 1e-6);
        // The ratios do not depend on the water viscosity itself.
        EXPECT_NEAR(m.waterMobility.d[0] * muW, 0.0, 1e-12);
        EXPECT_NEAR(m.flux.d[0] * muW, 0.0, 1e-12);
    }
}

PolymerSpec shearPolymer(const std::vector<double>& factors) {
    PolymerSpec p = polymerSetup(1.0).polymer;
    p.setShearLog(2.0, {1e-6, 1e-5, 1e-4, 1e-3}, factors);
    return p;
}

TEST(PolymerViscosity, ShearFactorEdgeRows) {
    const PolymerSpec thinning = shearPolymer({1.0, 0.8, 0.4, 0.2});
    const A c(1.5, 0);
    struct Row {
        const char* what;
        PolymerSpec polymer;
        double v;
    };
    const std::vector<Row> ones = {
        {"no shear data", polymerSetup(1.0).polymer, 1e-4},
        {"zero velocity", thinning, 0.0},
        {"below the first velocity", thinning, 5e-7},
        {"all factors 1", shearPolymer({1.0, 1.0, 1.0, 1.0}), 3e-4},
    };
    for (const Row& row : ones) {
        SCOPED_TRACE(row.what);
        const A r = polymerShearFactorAD(row.polymer, c, A(row.v, 1));
        EXPECT_EQ(r.value, 1.0);
        EXPECT_EQ(r.d[0], 0.0);
        EXPECT_EQ(r.d[1], 0.0);
    }
    const A forward = polymerShearFactorAD(thinning, c, A(3e-4, 1));
    const A backward = polymerShearFactorAD(thinning, c, A(-3e-4, 1));
    EXPECT_LT(forward.value, 1.0);
    EXPECT_EQ(forward.value, backward.value);
    EXPECT_EQ(forward.d[0], backward.d[0]);
}

TEST(PolymerViscosity, ShearedVelocitySolvesItsEquation) {
    const PolymerSpec p = shearPolymer({1.0, 0.8, 0.4, 0.2});
    const double cValue = 1.5;
    const double f = 8.0;  // *PLYVISC at 1.5
    for (double v : {2e-6, 3e-5, 4e-4, 5e-3}) {
        SCOPED_TRACE(v);
        const A r = polymerShearFactorAD(p, A(cValue, 0), A(v, 1));
        // R = (1 + (F - 1) B(v_sh)) / F, so v_sh = v / R, and B at v_sh interpolates in ln v.
        const double vSheared = v / r.value;
        const auto& x = p.shearLogVelocity;
        std::size_t i = 0;
        while (i + 2 < x.size() && std::log(vSheared) >= x[i + 1]) ++i;
        const auto row = [&](std::size_t k) { return std::log((1.0 + (f - 1.0) * p.shearFactor[k]) / f); };
        const double t = (std::log(vSheared) - x[i]) / (x[i + 1] - x[i]);
        EXPECT_NEAR(std::log(r.value), row(i) + t * (row(i + 1) - row(i)), 1e-12);

        const double hc = 1e-6;
        const double hv = 1e-6 * v;
        const double dc = (polymerShearFactorAD(p, A(cValue + hc, 0), A(v, 1)).value -
                           polymerShearFactorAD(p, A(cValue - hc, 0), A(v, 1)).value) /
                          (2 * hc);
        const double dv = (polymerShearFactorAD(p, A(cValue, 0), A(v + hv, 1)).value -
                           polymerShearFactorAD(p, A(cValue, 0), A(v - hv, 1)).value) /
                          (2 * hv);
        EXPECT_NEAR(r.d[0], dc, 1e-6 * (1.0 + std::fabs(dc)));
        EXPECT_NEAR(r.d[1] * v, dv * v, 1e-6);
    }
}

// The salinity factor of *PLYSALT over the water molalities of H+, Na+, Cl-, Ca+2 and SO4-2 (weights
// 0, 0, 1, 2 (betaP - 1), 2): (C_sep / CsepRef)^Sp, C_sep held at 1e-12 in fresh water.
TEST(PolymerViscosity, SalinityFactorOfTheSeparatedSalinity) {
    ChemFloodSetup chem = polymerSetup(1.0);
    chem.polymer.saltDependent = true;
    chem.polymer.betaP = 5.85;
    chem.polymer.sp = -0.664;
    chem.polymer.csepRef = 0.1;
    chem.geochemIndex = 1;  // slot 0 stands for another variable of the cell
    chem.salinityWeights = {0.0, 0.0, 1.0, 2.0 * 4.85, 2.0};
    using V = AD<6>;
    const auto factor = [&](const std::array<V, 6>& v) { return chem.polymerSalinityFactor<6>(v.data()); };
    const std::array<double, 6> brine{7.0, 1e-7, 0.01, 0.014, 0.002, 0.001};
    const double csep = 0.014 + 9.7 * 0.002 + 2.0 * 0.001;
    std::array<V, 6> at;
    for (std::size_t k = 0; k < 6; ++k) at[k] = V(brine[k], static_cast<int>(k));
    const V f = factor(at);
    EXPECT_NEAR(f.value, std::pow(csep / 0.1, -0.664), 1e-14);
    EXPECT_EQ(f.d[0], 0.0);  // H+ and Na+ take no part
    EXPECT_EQ(f.d[1], 0.0);
    EXPECT_EQ(f.d[2], 0.0);
    EXPECT_TRUE(fdcheck::checkDerivatives<6>(factor, brine));
    // Fresh water: the floor, a constant.
    const std::array<double, 6> fresh{7.0, 1e-7, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 6; ++k) at[k] = V(fresh[k], static_cast<int>(k));
    const V held = factor(at);
    EXPECT_NEAR(held.value, std::pow(1e-12 / 0.1, -0.664), 1e-9 * held.value);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(held.d[k], 0.0);
    // Without *PLYSALT the factor is 1.
    chem.salinityWeights.clear();
    EXPECT_EQ(factor(at).value, 1.0);
}

}  // namespace polymer_viscosity_test
}  // namespace zan
