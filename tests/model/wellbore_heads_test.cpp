// The wellbore column of a standard black-oil producer between two connections: the undersaturated
// oil that the bottom connection produces fills the volume of oil at the well's overall gas ratio
// (capped at saturation), as OPM Flow takes it, not the volume of its own flash. When the
// top connection brings free gas the column is that of saturated oil and so lighter than the flash;
// when the bottom connection alone produces, the well's ratio is the column's and the flash holds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/well_terms_fixture.hpp"

namespace zan {
namespace {

using modeltest::constraint;
using modeltest::producerSpec;
using modeltest::WellCase;

// Flash of mass fractions z at p in the cell's region and temperature.
PhaseProps<3> wellboreFlash(Model<3>& m, std::size_t cell, double p, const std::array<double, 3>& z) {
    AD<3> y[3];
    for (std::size_t c = 0; c < 3; ++c) y[c] = AD<3>(z[c]);
    PhaseProps<3> s;
    m.fluid->flash(m.cells[cell].pvtRegion, AD<3>(p), y, AD<3>(m.cells[cell].temperature), s);
    return s;
}

TEST(WellboreHeads, ColumnTakesTheOilVolumeAtTheWellsGasRatio) {
    struct Case {
        const char* name;
        bool topOpen;
    };
    const std::vector<Case> cases = {{"free gas from the top connection", true},
                                     {"the bottom connection alone", false}};
    for (const Case& k : cases) {
        WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
        Model<3>& m = c.model();
        Well& w = c.well(0);
        w.perforations[0].open = k.topOpen;
        const double g = m.options.gravity;
        const double p0 = w.bhp + (w.perforations[0].depth - w.refDepth) * w.density * g;
        const double p1 = w.bhp + (w.perforations[1].depth - w.refDepth) * w.density * g;
        const double p = 0.5 * (p0 + p1);

        std::array<std::array<double, 3>, 2> q{};
        std::array<AD<4>, 3> r;
        for (std::size_t n = 0; n < 2; ++n) {
            m.perforationRates(w, w.perforations[n], w.bhp, r.data(), true, nullptr);
            for (std::size_t comp = 0; comp < 3; ++comp) q[n][comp] = -r[comp].value;  // produced
        }
        ASSERT_GT(q[1][1], 0.0) << k.name << ": the bottom connection produces oil";
        ASSERT_EQ(q[0][2] > 0.0, k.topOpen) << k.name;

        // The bottom inflow, an undersaturated oil with water, and its own flash density.
        const std::size_t bottom = static_cast<std::size_t>(w.perforations[1].cell);
        const double sum = q[1][0] + q[1][1] + q[1][2];
        const std::array<double, 3> z{q[1][0] / sum, q[1][1] / sum, q[1][2] / sum};
        const PhaseProps<3> inflow = wellboreFlash(m, bottom, p, z);
        ASSERT_TRUE(inflow.present[1] && !inflow.present[2]) << k.name;
        double volume = 0.0;
        for (std::size_t j = 0; j < 3; ++j)
            if (inflow.present[j]) volume += inflow.beta[j].value / inflow.rho[j].value;
        const double flashDensity = 1.0 / volume;

        // Stock-tank oil per reservoir volume of the oil at the well's gas ratio, capped at saturation.
        const PhaseProps<3> saturated = wellboreFlash(m, bottom, p, {0.0, 0.5, 0.5});
        ASSERT_TRUE(saturated.present[1] && saturated.present[2]);
        const double rsSat = saturated.x[1][2].value / saturated.x[1][1].value;
        const double ratio = (q[0][2] + q[1][2]) / (q[0][1] + q[1][1]);
        double content = saturated.rho[1].value * saturated.x[1][1].value;
        if (ratio < rsSat) {
            const PhaseProps<3> oil =
                wellboreFlash(m, bottom, p, {0.0, 1.0 / (1.0 + ratio), ratio / (1.0 + ratio)});
            ASSERT_TRUE(oil.present[1] && !oil.present[2]);
            content = oil.rho[1].value * oil.x[1][1].value;
        }
        ASSERT_EQ(ratio >= rsSat, k.topOpen) << k.name << ": the top's free gas saturates the well's ratio";
        const double water = inflow.beta[0].value;
        const double expected = (z[1] + z[2] + water) / (z[1] / content + water / inflow.rho[0].value);

        m.wellConnectionHeads(w);
        const double dz = w.perforations[1].depth - w.perforations[0].depth;
        const double column = (w.perforations[1].dpHead - w.perforations[0].dpHead) / (g * dz);
        EXPECT_NEAR(column, expected, 1e-9 * expected) << k.name;
        if (k.topOpen) {
            EXPECT_LT(column, 0.99 * flashDensity) << k.name << ": saturated oil is lighter";
        } else {
            EXPECT_NEAR(column, flashDensity, 1e-9 * flashDensity) << k.name;
        }
    }
}

}  // namespace
}  // namespace zan
