#include "core/pvt_tables.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "support/error_of.hpp"
#include "support/same_bits.hpp"
#include "support/units.hpp"

namespace {

using zan::AD;
using zan::GasPvtTable;
using zan::OilPvtTable;
using zan::Table;
using zan::WaterPvt;
using zan::WetGasPvtTable;
using zan::XYTable;

using zan::testing::kBbl;
using zan::testing::kCp;
using zan::testing::kFt3;
using zan::testing::kMscfPerStb;
using zan::testing::kPsi;
using zan::testing::kRbPerMscf;

using zan::testing::errorOf;

void expectRel(double actual, double expected, double rel = 1e-12) {
    EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << "expected " << expected;
}

// SPE1 (Odeh) PVTO: Rs (Mscf/stb), p (psia), Bo (rb/stb), mu (cP); the last two nodes have one
// undersaturated point at 9014.7 psia each.
struct Spe1Oil {
    std::vector<double> rs, p, bo, mu;
    std::vector<std::vector<double>> under;
};

Spe1Oil spe1Oil() {
    const double rows[9][4] = {
        {0.0010, 14.7, 1.0620, 1.0400},   {0.0905, 264.7, 1.1500, 0.9750},  {0.1800, 514.7, 1.2070, 0.9100},
        {0.3710, 1014.7, 1.2950, 0.8300}, {0.6360, 2014.7, 1.4350, 0.6950}, {0.7750, 2514.7, 1.5000, 0.6410},
        {0.9300, 3014.7, 1.5650, 0.5940}, {1.2700, 4014.7, 1.6950, 0.5100}, {1.6180, 5014.7, 1.8270, 0.4490},
    };
    Spe1Oil o;
    for (const auto& r : rows) {
        o.rs.push_back(r[0] * kMscfPerStb);
        o.p.push_back(r[1] * kPsi);
        o.bo.push_back(r[2]);
        o.mu.push_back(r[3] * kCp);
    }
    o.under.resize(9);
    o.under[7] = {9014.7 * kPsi, 1.5790, 0.7400 * kCp};
    o.under[8] = {9014.7 * kPsi, 1.7370, 0.6310 * kCp};
    return o;
}

TEST(PvtTables, Spe1LiveOilGivesTheTableAtTheNodes) {
    const Spe1Oil in = spe1Oil();
    OilPvtTable oil;
    oil.setLive(in.rs, in.p, in.bo, in.mu, in.under);
    ASSERT_EQ(oil.rs.size(), 9u);
    EXPECT_FALSE(oil.dead);
    for (std::size_t j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        const AD<1> p(in.p[j], 0);
        expectRel(Table::evalExtrap(oil.rsSat, p).value, in.rs[j]);
        expectRel(Table::evalExtrap(oil.invBSat, p).value, 1.0 / in.bo[j]);
        expectRel(Table::evalExtrap(oil.invBMuSat, p).value, 1.0 / (in.bo[j] * in.mu[j]));
        ASSERT_EQ(oil.pressure[j].size(), 2u);
        expectRel(oil.pressure[j][0], in.p[j]);
        expectRel(oil.invB[j][0], 1.0 / in.bo[j]);
        expectRel(oil.invBMu[j][0], 1.0 / (in.bo[j] * in.mu[j]));
    }
    // Tabulated undersaturated points.
    expectRel(oil.pressure[7][1], 9014.7 * kPsi);
    expectRel(oil.invB[7][1], 1.0 / 1.5790);
    expectRel(oil.invBMu[8][1], 1.0 / (1.7370 * 0.6310 * kCp));
    // Nodes 0..6 take the branch of node 7, the first richer node above: +5000 psi, Bo and mu by
    // the template's ratios.
    for (std::size_t j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        expectRel(oil.pressure[j][1], in.p[j] + 5000.0 * kPsi);
        expectRel(oil.invB[j][1], 1.0 / (in.bo[j] * 1.5790 / 1.6950), 1e-12);
        expectRel(oil.invBMu[j][1], 1.0 / (in.bo[j] * 1.5790 / 1.6950 * in.mu[j] * 0.74 / 0.51), 1e-12);
    }
}

TEST(PvtTables, Spe1DryGasAndWaterInSi) {
    const double rows[10][3] = {
        {14.700, 166.666, 0.008000}, {264.70, 12.0930, 0.009600}, {514.70, 6.27400, 0.011200},
        {1014.7, 3.19700, 0.014000}, {2014.7, 1.61400, 0.018900}, {2514.7, 1.29400, 0.020800},
        {3014.7, 1.08000, 0.022800}, {4014.7, 0.81100, 0.026800}, {5014.7, 0.64900, 0.030900},
        {9014.7, 0.38600, 0.047000},
    };
    std::vector<double> p, bg, mu;
    for (const auto& r : rows) {
        p.push_back(r[0] * kPsi);
        bg.push_back(r[1] * kRbPerMscf);
        mu.push_back(r[2] * kCp);
    }
    GasPvtTable gas;
    gas.set(p, bg, mu);
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        const AD<1> pi(p[i], 0);
        expectRel(Table::evalExtrap(gas.invB, pi).value, 1.0 / bg[i]);
        expectRel(Table::evalExtrap(gas.invBMu, pi).value, 1.0 / (bg[i] * mu[i]));
    }
    // 4014.7 psia: Bg = 0.811 rb/Mscf = 0.004554 rm3/sm3.
    EXPECT_NEAR(1.0 / gas.invB.y[7], 0.0045534, 1e-7);

    // PVTW 4017.55 psia, 1.038, 3.22e-6 /psi, 0.318 cP, 0.
    const WaterPvt water{4017.55 * kPsi, 1.038, 3.22e-6 / kPsi, 0.318 * kCp, 0.0};
    AD<1> bw, muw;
    water.evaluate(AD<1>(4017.55 * kPsi, 0), bw, muw);
    expectRel(bw.value, 1.0 / 1.038);
    expectRel(muw.value, 0.318e-3);
    expectRel(bw.d[0], 3.22e-6 / kPsi / 1.038);
    // Bw mu = Bw_ref mu_ref / Z: with c_v = 0 the product falls as the pressure rises.
    water.evaluate(AD<1>(6000.0 * kPsi, 0), bw, muw);
    const double Y = 3.22e-6 * (6000.0 - 4017.55);
    expectRel(muw.value / bw.value, 1.038 * 0.318e-3 / (1.0 + Y + 0.5 * Y * Y), 1e-12);
}

TEST(PvtTables, WaterAtTheReferenceAndWithEqualViscosibility) {
    const WaterPvt w{2e7, 1.02, 4.5e-10, 5e-4, 4.5e-10};
    AD<2> bw, mu;
    w.evaluate(AD<2>(2e7, 0), bw, mu);
    EXPECT_DOUBLE_EQ(bw.value, 1.0 / 1.02);
    EXPECT_DOUBLE_EQ(mu.value, 5e-4);
    for (double p : {1e6, 3e7, 8e7}) {
        w.evaluate(AD<2>(p, 0), bw, mu);
        expectRel(mu.value, 5e-4 * 1.02 * bw.value);  // Z = 1 when c_v = c_w
    }
}

// Water without viscosibility reuses the expansion of 1/Bw for the viscosity; every pair of
// coefficients, signed zeros included, gives the bits of the full second-order forms.
TEST(PvtTables, WaterViscosityExpansionReusedOnlyWhereItIsTheSame) {
    const std::vector<std::array<double, 2>> coefficients = {
        {4.5e-10, 0.0},     {4.5e-10, -0.0},  {-0.0, -0.0},  {-0.0, 0.0},     {0.0, 0.0},       {0.0, -0.0},
        {4.5e-10, 4.5e-10}, {4.5e-10, 1e-12}, {-2e-10, 0.0}, {1e-30, 1e-300}, {4.5e-10, -3e-10}};
    for (const auto& [cw, cv] : coefficients) {
        const WaterPvt w{2e7, 1.02, cw, 5e-4, cv};
        for (const double p : {2e7, 1e5, 6.5e7, -0.0}) {
            for (const AD<3>& pv : {AD<3>(p, 0), AD<3>(p), AD<3>(p, 2)}) {
                // The full forms of both expansions.
                const double invBRef = 1.0 / w.bwRef;
                const AD<3> dp = pv - w.refPressure;
                const AD<3> X = w.compressibility * dp;
                const AD<3> wantB = (1.0 + X * (1.0 + 0.5 * X)) * invBRef;
                const AD<3> Y = (w.compressibility - w.viscosibility) * dp;
                const AD<3> Z = 1.0 + Y * (1.0 + 0.5 * Y);
                const AD<3> wantMu = (w.viscosityRef * w.bwRef) * wantB / Z;
                AD<3> bw, mu;
                w.evaluate(pv, bw, mu);
                EXPECT_TRUE(zan::testing::sameBits(bw, wantB)) << cw << " " << cv << " " << p;
                EXPECT_TRUE(zan::testing::sameBits(mu, wantMu)) << cw << " " << cv << " " << p;
            }
        }
    }
}

TEST(PvtTables, LiveOilCompletionTemplates) {
    // Three nodes at 1e7, 1.1e7, 1.2e7 Pa with Bo 1.0, 1.1, 1.2 and mu 1 mPa s; each case gives the
    // undersaturated triples and the completed node's expected step and ratios.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> under;
        std::size_t node;
        double dp, boFactor, muFactor;
    };
    const std::vector<Case> cases = {
        // Highest node without data: the nearest lower node (node 1, +2e6 Pa) is the template.
        {"from below", {{1.1e7, 1.08, 1.1e-3}, {1.3e7, 1.1 * 0.8, 2e-3}}, 2, 2e6, 0.8, 2.0},
        // Lowest node without data: the first richer node above (node 1), not node 2.
        {"from above", {{}, {1.2e7, 1.1 * 0.9, 1.5e-3}, {1.6e7, 1.2 * 0.7, 3e-3}}, 0, 1e6, 0.9, 1.5},
        // No node has data: a flat branch 1e9 Pa above the saturation pressure.
        {"flat", {}, 2, 1e9, 1.0, 1.0},
        // Bo 1.20 -> 1.18 in the template makes the completed Bo fall by 1.18 / 1.20.
        {"template ratio", {{}, {}, {1.4e7, 1.18, 1e-3}}, 0, 2e6, 1.18 / 1.20, 1.0},
    };
    const std::vector<double> rs = {10.0, 20.0, 30.0}, p = {1e7, 1.1e7, 1.2e7}, bo = {1.0, 1.1, 1.2},
                              mu = {1e-3, 1e-3, 1e-3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OilPvtTable oil;
        oil.setLive(rs, p, bo, mu, c.under);
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(oil.pressure[j].size(), 2u);
        const std::size_t j = c.node;
        expectRel(oil.pressure[j][1], p[j] + c.dp);
        expectRel(1.0 / oil.invB[j][1], bo[j] * c.boFactor, 1e-12);
        expectRel(1.0 / oil.invBMu[j][1], bo[j] * c.boFactor * mu[j] * c.muFactor, 1e-12);
    }
}

TEST(PvtTables, DeadOilHasOneNodeAndAZeroRsCurve) {
    OilPvtTable oil;
    oil.setDead({1e6, 3e7}, {1.05, 1.01}, {2e-3, 2.5e-3});
    EXPECT_TRUE(oil.dead);
    EXPECT_EQ(oil.rs, std::vector<double>{0.0});
    EXPECT_EQ(oil.rsSat.x, (std::vector<double>{1e6, 3e7}));
    EXPECT_EQ(oil.rsSat.y, (std::vector<double>{0.0, 0.0}));
    ASSERT_EQ(oil.pressure.size(), 1u);
    EXPECT_EQ(oil.pressure[0], (std::vector<double>{1e6, 3e7}));
    expectRel(oil.invB[0][1], 1.0 / 1.01);
    expectRel(oil.invBMu[0][0], 1.0 / (1.05 * 2e-3));
    EXPECT_TRUE(oil.invBSat.x.empty());
    EXPECT_TRUE(oil.invBMuSat.y.empty());
}

TEST(PvtTables, WetGasStoresRvIncreasingAndCompletesFromAbove) {
    // Node 1 has only its saturated sample and takes node 2's steps.
    const std::vector<std::vector<double>> rows = {
        {1e7, 2e-4, 0.010, 2e-5, 1e-4, 0.011, 1.9e-5},
        {2e7, 3e-4, 0.006, 2.5e-5},
        {3e7, 4e-4, 0.004, 3e-5, 2e-4, 0.0042, 2.8e-5, 0.0, 0.0045, 2.6e-5},
    };
    WetGasPvtTable g;
    g.setPvtg(rows);
    EXPECT_EQ(g.pressure, (std::vector<double>{1e7, 2e7, 3e7}));
    EXPECT_EQ(g.rvSat, (std::vector<double>{2e-4, 3e-4, 4e-4}));
    EXPECT_EQ(g.rv[0], (std::vector<double>{1e-4, 2e-4}));
    EXPECT_EQ(g.rv[2], (std::vector<double>{0.0, 2e-4, 4e-4}));
    ASSERT_EQ(g.rv[1].size(), 3u);
    expectRel(g.rv[1][0], -1e-4, 1e-9);
    expectRel(g.rv[1][1], 1e-4, 1e-9);
    expectRel(1.0 / g.invB[1][0], 0.006 * 0.0045 / 0.004, 1e-12);
    expectRel(1.0 / g.invBMu[1][1], 0.006 * 0.0042 / 0.004 * 2.5e-5 * 2.8e-5 / 3e-5, 1e-12);
    // The saturated sample is last, and the saturated curves read it.
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(g.invBSat.y[j], g.invB[j].back());
        EXPECT_EQ(g.invBMuSat.y[j], g.invBMu[j].back());
        EXPECT_EQ(g.rv[j].back(), g.rvSat[j]);
    }
    EXPECT_EQ(g.rvSatTable.x, g.pressure);
    EXPECT_EQ(g.rvSatTable.y, g.rvSat);
}

TEST(PvtTables, BuilderMessages) {
    const std::vector<double> two = {1e6, 2e6}, ones = {1.0, 1.0}, mus = {1e-3, 1e-3};
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"live one row", [&] { OilPvtTable().setLive({1.0}, {1e6}, {1.1}, {1e-3}, {}); },
         "live-oil table: at least two saturated rows needed"},
        {"live equal pSat",
         [&] {
             OilPvtTable().setLive({1.0, 2.0}, {1e6, 1e6}, ones, mus, {});
         },
         "Rs_sat(p): pressure/Rs column must increase"},
        {"live undersaturated below pSat",
         [&] {
             OilPvtTable().setLive({1.0, 2.0}, two, ones, mus, {{9e5, 1.0, 1e-3}});
         },
         "live-oil table: undersaturated pressures must increase"},
        {"live short column",
         [&] {
             OilPvtTable().setLive({1.0, 2.0}, two, {1.0}, mus, {});
         },
         "live-oil table: saturated columns differ in length"},
        {"dead one row", [&] { OilPvtTable().setDead({1e6}, {1.0}, {1e-3}); },
         "dead-oil table: at least two rows needed"},
        {"dead decreasing",
         [&] {
             OilPvtTable().setDead({2e6, 1e6}, ones, mus);
         },
         "dead-oil table: pressures must increase"},
        {"dead short column",
         [&] {
             OilPvtTable().setDead({1e6, 2e6, 3e6}, ones, mus);
         },
         "dead-oil table: columns differ in length"},
        {"gas one row", [&] { GasPvtTable().set({1e6}, {0.01}, {1e-5}); },
         "gas PVT: needs at least two rows"},
        {"gas equal p",
         [&] {
             GasPvtTable().set({1e6, 1e6}, ones, mus);
         },
         "gas PVT: pressure/Rs column must increase"},
        {"gas short column", [&] { GasPvtTable().set(two, {0.01}, mus); },
         "gas PVT: columns differ in length"},
        {"pvtg one node",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG: at least two pressure nodes needed"},
        {"pvtg 5 values",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5, 0.0}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG row: p Rv Bg mu [Rv Bg mu ...]"},
        {"pvtg 6 values",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5, 0.0, 0.01}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG row: p Rv Bg mu [Rv Bg mu ...]"},
        {"pvtg 3 values",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG row: p Rv Bg mu [Rv Bg mu ...]"},
        {"pvtg pressures",
         [&] {
             WetGasPvtTable().setPvtg({{2e7, 1e-4, 0.01, 2e-5}, {2e7, 1e-4, 0.01, 2e-5, 0, 0.01, 2e-5}});
         },
         "*PVTG: pressures must increase"},
        {"pvtg zero Bg",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.0, 2e-5}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG: Bg and viscosity must be > 0"},
        {"pvtg negative mu in a later triple",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5, 0.0, 0.01, -1.0}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG: Bg and viscosity must be > 0"},
        {"pvtg Rv not decreasing",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5, 1e-4, 0.01, 2e-5}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG: undersaturated Rv must decrease along a pressure node"},
        {"pvtg last node without branch",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5, 0.0, 0.01, 2e-5},
                                       {2e7, 1e-4, 0.01, 2e-5},
                                       {3e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG: the last pressure node must have undersaturated rows (no node to extend node 2 from)"},
        {"pvtg only last without branch",
         [&] {
             WetGasPvtTable().setPvtg({{1e7, 1e-4, 0.01, 2e-5, 0.0, 0.01, 2e-5}, {2e7, 1e-4, 0.01, 2e-5}});
         },
         "*PVTG: the last pressure node must have undersaturated rows (no node to extend node 2 from)"},
        {"check one row",
         [&] {
             zan::checkPvtColumn(XYTable{{1.0}, {1.0}}, "Rs_sat(p)");
         },
         "Rs_sat(p): needs at least two rows"},
        {"check lengths",
         [&] {
             zan::checkPvtColumn(XYTable{{1.0, 2.0}, {1.0}}, "Rs_sat(p)");
         },
         "Rs_sat(p): needs at least two rows"},
        {"check equal",
         [&] {
             zan::checkPvtColumn(XYTable{{1.0, 1.0}, {1.0, 2.0}}, "*PVTG Rv_sat(p)");
         },
         "*PVTG Rv_sat(p): pressure/Rs column must increase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.build), c.message);
    }
}

// ---- derivatives against central differences ------------------------------------------------

template <int M>
AD<M> pressureOf(const std::array<AD<M>, static_cast<std::size_t>(M)>& v) {
    AD<M> p(0.0);
    double wsum = 0.0;
    for (int k = 0; k < M; ++k) {
        const double w = 1.0 + 0.25 * (k % 3);
        p += w * v[static_cast<std::size_t>(k)];
        wsum += w;
    }
    return p / wsum;
}

template <int M>
void checkPvtKernels(int samples) {
    using V = std::array<AD<M>, static_cast<std::size_t>(M)>;
    const Spe1Oil in = spe1Oil();
    OilPvtTable oil;
    oil.setLive(in.rs, in.p, in.bo, in.mu, in.under);
    const WaterPvt water{2.77e7, 1.038, 4.67e-10, 3.18e-4, 1.2e-10};
    struct Kernel {
        const char* name;
        std::function<std::array<AD<M>, 2>(const V&)> f;
    };
    const std::vector<Kernel> kernels = {
        {"WaterPvt::evaluate",
         [&](const V& v) {
             std::array<AD<M>, 2> out;
             water.evaluate(pressureOf<M>(v), out[0], out[1]);
             return out;
         }},
        {"saturated oil columns",
         [&](const V& v) {
             const AD<M> p = pressureOf<M>(v);
             return std::array<AD<M>, 2>{Table::evalExtrap(oil.rsSat, p),
                                         Table::evalExtrap(oil.invBMuSat, p)};
         }},
    };
    zan::fdcheck::checkKernels<M>(kernels, 5 + M, samples, 1e5, 6e7);
}

TEST(PvtTables, DerivativesMatchCentralDifferences) {
    checkPvtKernels<1>(30);
    checkPvtKernels<3>(10);
    checkPvtKernels<14>(3);
}

}  // namespace
