#include "model/msw_segments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "wells/well.hpp"

namespace zan {
namespace {

TEST(MswSegments, FrictionFactorAcrossTheFlowRegimes) {
    // A 0.1 m pipe with e/D = 1e-4; the Fanning factor is read back from the drop.
    const double D = 0.1, A = 3.14159265358979323846 * D * D / 4.0, e = 1e-5, L = 100.0, rho = 800.0,
                 mu = 1e-3;
    struct Case {
        double re;
        double fanning;
        double tolerance;
    };
    const Case cases[] = {
        {1999.0, 16.0 / 1999.0, 1e-12},  // laminar
        {2000.0, 0.008, 1e-12},          // start of the blend
        {3000.0, 0.009061, 5e-7},
        {5000.0, 0.009450, 5e-7},  // Haaland
    };
    for (const Case& c : cases) {
        for (const double sign : {1.0, -1.0}) {
            const double w = sign * c.re * A * mu / D;
            const double dp = frictionPressureDrop(L, D, A, e, rho, w, mu);
            EXPECT_GT(dp, 0.0) << c.re;
            EXPECT_NEAR(dp * A * A * D * rho / (2.0 * L * w * w), c.fanning, c.tolerance) << "Re " << c.re;
        }
    }
}

TEST(MswSegments, PathsAndCouplings) {
    // Top segment 0; segment 1 below it; segments 2 and 3 both flow into 1.
    Well w;
    w.segments.resize(4);
    const std::int32_t outlets[] = {-1, 0, 1, 1};
    const double dpDw[] = {0.0, 10.0, 20.0, 30.0};
    for (std::size_t s = 0; s < 4; ++s) {
        w.segments[s].outlet = outlets[s];
        w.segments[s].dpDw = dpDw[s];
    }
    w.segments[0].inlets = {1};
    w.segments[1].inlets = {2, 3};
    w.segments[1].dpDwInlets = {2.0, 3.0};
    EXPECT_EQ(segmentPath(w, 0), std::vector<std::int32_t>{});
    EXPECT_EQ(segmentPath(w, -1), std::vector<std::int32_t>{});
    EXPECT_EQ(segmentPath(w, 3), (std::vector<std::int32_t>{3, 1}));
    struct Case {
        std::int32_t a, b;
        double coupling;
    };
    const Case cases[] = {
        {2, 2, -20.0 - 10.0 + 2.0},  // own segment and the shared one, with its own inlet term
        {2, 3, -10.0 + 3.0},         // only segment 1 is shared; 3 is its inlet on b's path
        {1, 2, -10.0 + 2.0},
        {0, 2, 0.0},  // on the top segment: nothing shared
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(segmentPathCoupling(w, segmentPath(w, c.a), segmentPath(w, c.b)), c.coupling)
            << c.a << " with " << c.b;
}

}  // namespace
}  // namespace zan
