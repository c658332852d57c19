#include "core/vfp_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/error_of.hpp"

namespace zan {
namespace {

// Production table with the given axes; bhp = 1e5 (1 + flo + 2 thp + 3 wfr + 4 gfr + 5 alq) plus a
// product term so that the interpolation is not merely linear inside a cell.
VfpTable productionTable(std::vector<double> flo, std::vector<double> thp, std::vector<double> wfr,
                         std::vector<double> gfr, std::vector<double> alq) {
    VfpTable t;
    t.tableNumber = 3;
    t.flo = std::move(flo);
    t.thp = std::move(thp);
    t.wfr = std::move(wfr);
    t.gfr = std::move(gfr);
    t.alq = std::move(alq);
    for (double p : t.thp)
        for (double w : t.wfr)
            for (double g : t.gfr)
                for (double a : t.alq)
                    for (double f : t.flo)
                        t.bhp.push_back(1e5 * (1 + f + 2 * p + 3 * w + 4 * g + 5 * a + f * p * w));
    return t;
}

std::string validateMessage(const VfpTable& t) {
    return testing::messageOf([&] { t.validate(); });
}

TEST(VfpTable, EvaluationEdgeCases) {
    // Pressure linear in FLO alone: 100 bar + 1 bar per unit rate.
    VfpTable flat = productionTable({10, 20}, {0}, {0}, {0}, {0});
    for (std::size_t i = 0; i < flat.bhp.size(); ++i) flat.bhp[i] = 1e7 + 1e5 * flat.flo[i];
    struct Case {
        const char* name;
        double flo;
        double bhp;
        double dFlo;
    };
    const Case cases[] = {
        {"below the first point extrapolates", 5.0, 1e7 + 5e5, 1e5},
        {"a negative rate counts as 0", -3.0, 1e7, 1e5},
        {"above the last point uses the last interval", 30.0, 1e7 + 30e5, 1e5},
        {"inside", 12.5, 1e7 + 12.5e5, 1e5},
    };
    for (const Case& c : cases) {
        const VfpTable::Result r = flat.interpolateBhp(c.flo, 7.0, 0.3, 0.2, 0.1);
        EXPECT_NEAR(r[0], c.bhp, 1e-6) << c.name;
        EXPECT_NEAR(r[1], c.dFlo, 1e-9) << c.name;
        // Single-point THP, WFR, GFR and ALQ axes contribute no derivative.
        for (int k = 2; k < 6; ++k) EXPECT_EQ(r[static_cast<std::size_t>(k)], 0.0) << c.name;
    }

    // An injection table reads only FLO and THP.
    VfpTable inj;
    inj.injector = true;
    inj.flo = {0, 10};
    inj.thp = {1e6, 2e6};
    inj.bhp = {1e7, 1.1e7, 2e7, 2.1e7};
    const VfpTable::Result r = inj.interpolateBhp(5.0, 1.5e6, 9.0, 9.0, 9.0);
    EXPECT_NEAR(r[0], 1.55e7, 1e-6);
    EXPECT_NEAR(r[1], 1e5, 1e-9);
    EXPECT_NEAR(r[2], 10.0, 1e-12);
    EXPECT_EQ(r[3], 0.0);
    EXPECT_EQ(r[5], 0.0);

    // The WCT gradient at zero oil and water rates is zero.
    VfpTable wct = flat;
    wct.waterFractionType = 1;
    const auto g = wct.flowVariables(0.0, 0.0, 1.0);
    EXPECT_EQ(g[1], (VfpTable::Gradient{0.0, 0.0, 0.0}));
    EXPECT_EQ(g[0], (VfpTable::Gradient{1.0, 0.0, 0.0}));
}

TEST(VfpTable, ValidateRefusals) {
    struct Case {
        const char* name;
        VfpTable table;
        const char* message;
    };
    VfpTable missingValue = productionTable({1, 2, 3}, {1, 2}, {0, 1}, {0, 1}, {0});
    missingValue.bhp.pop_back();
    VfpTable noLift = productionTable({1, 2}, {1}, {0}, {0}, {});
    VfpTable noFlow = productionTable({}, {1}, {0}, {0}, {0});
    const Case cases[] = {
        {"equal neighbours pass", productionTable({1, 1, 2}, {1}, {0}, {0}, {0}), ""},
        {"decreasing axis", productionTable({1, 2, 1.5}, {1}, {0}, {0}, {0}),
         "VFP table 3: axis values must increase"},
        {"decreasing ALQ axis", productionTable({1}, {1}, {0}, {0}, {2, 1}),
         "VFP table 3: axis values must increase"},
        {"3 x 2 x 2 x 2 x 1 needs 24 values", missingValue, "VFP table 3: table size mismatch"},
        {"empty FLO axis", noFlow, "VFP table 3: empty FLO or THP axis"},
        // An empty lift axis cannot be evaluated even when the value count matches (zero values).
        {"empty ALQ axis of a production table", noLift, "VFP table 3: empty WFR, GFR or ALQ axis"},
    };
    for (const Case& c : cases) EXPECT_EQ(validateMessage(c.table), c.message) << c.name;
    EXPECT_EQ(noLift.bhp.size(), 0u);

    VfpTable injection;
    injection.injector = true;
    injection.flo = {1, 2};
    injection.thp = {1};
    injection.bhp = {3, 4};
    EXPECT_EQ(validateMessage(injection), "") << "an injection table has no WFR, GFR or ALQ axis";
}

TEST(VfpTable, DerivativesMatchFiniteDifferences) {
    const VfpTable t = productionTable({0, 1, 3}, {1, 2}, {0, 0.5, 2}, {0, 1}, {0, 1});
    // Points inside cells, below and above the axes (extrapolation); none on a node, where the
    // one-sided slopes differ.
    const std::vector<std::array<double, 5>> points = {{0.5, 1.3, 0.2, 0.4, 0.7},
                                                       {2.2, 1.9, 1.1, 0.6, 0.3},
                                                       {4.0, 2.5, 2.4, 1.5, 1.2},
                                                       {0.3, 0.5, 0.1, 0.2, 0.9}};
    for (const auto& x : points) {
        const VfpTable::Result r = t.interpolateBhp(x[0], x[1], x[2], x[3], x[4]);
        for (std::size_t d = 0; d < 5; ++d) {
            const double h = 1e-6;
            auto up = x, down = x;
            up[d] += h;
            down[d] -= h;
            const double fd = (t.interpolateBhp(up[0], up[1], up[2], up[3], up[4])[0] -
                               t.interpolateBhp(down[0], down[1], down[2], down[3], down[4])[0]) /
                              (2 * h);
            EXPECT_NEAR(r[d + 1], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << "axis " << d << " at " << x[0];
        }
    }

    // Table variables: each gradient matches finite differences of the variable it describes.
    struct Kind {
        std::int32_t flo, wfr, gfr;
    };
    const double qo = 2.0, qw = 0.7, qg = 5.0;
    const auto variables = [](const Kind& k, double o, double w, double g) {
        const double l = o + w;
        const double flo[] = {o, l, g, w};
        const double wfr[] = {w / o, w / l, w / g};
        const double gfr[] = {g / o, g / l, o / g};
        return std::array<double, 3>{flo[k.flo], wfr[k.wfr], gfr[k.gfr]};
    };
    for (const Kind k : {Kind{0, 0, 0}, Kind{1, 1, 1}, Kind{2, 2, 2}, Kind{3, 1, 0}}) {
        VfpTable v;
        v.flowRateType = k.flo;
        v.waterFractionType = k.wfr;
        v.gasFractionType = k.gfr;
        const auto grad = v.flowVariables(qo, qw, qg);
        const double q[] = {qo, qw, qg};
        for (std::size_t r = 0; r < 3; ++r) {
            double up[] = {qo, qw, qg}, down[] = {qo, qw, qg};
            up[r] += 1e-6;
            down[r] -= 1e-6;
            const auto a = variables(k, up[0], up[1], up[2]);
            const auto b = variables(k, down[0], down[1], down[2]);
            for (std::size_t n = 0; n < 3; ++n)
                EXPECT_NEAR(grad[n][r], (a[n] - b[n]) / 2e-6, 1e-6)
                    << "variable " << n << " rate " << r << " of " << q[r];
        }
    }
}

}  // namespace
}  // namespace zan
