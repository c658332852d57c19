// Connections between PVT regions of different surface densities: what leaves the upstream cell
// arrives downstream with the same surface volume, the Jacobian follows, and the mass the crossings
// add is reported; regions that convert alike leave the system as one region gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "model/assembly_states.hpp"
#include "model/model_fixture.hpp"
#include "solvers/block_system.hpp"
#include "support/units.hpp"

namespace zan {
namespace pvt_region_crossing {

using modeltest::CaseOptions;
using modeltest::ModelFixture;

CaseOptions twoRegions(bool gas, bool sameDensities = false) {
    CaseOptions o;
    o.gas = gas;
    o.chemicals = 0;
    o.secondRegionBelow = true;
    o.sameDensities = sameDensities;
    return o;
}

// Stock-tank density of component c (0 water, 1 oil, 2 gas) in a PVT region of the case.
double surfaceDensity(const CaseSpec& spec, int region, int c) {
    const PvtRegion& r = spec.fluid.pvtRegions[static_cast<std::size_t>(region)];
    return c == 0 ? r.waterDensity : c == 1 ? r.oilDensity : r.gasDensity;
}

// Oil-water cells at one pressure in the upper layer (region 1) and `lowerExcess` more in the lower
// layer (region 2), the time level saved there so that only the connection terms remain.
void assembleAtRest(ModelFixture<2>& f, double lowerExcess, BlockPattern<2>& pattern,
                    std::vector<double>& r) {
    f.setUniform(250e5, 0.45);
    for (int c = 6; c < 12; ++c) f.setCell(c, 250e5 + lowerExcess, 0.45);
    f.model->updateCellProperties();
    f.model->saveTimeLevel();
    f.model->buildPattern(pattern);
    f.model->assemble(testing::kDay, pattern, r);
}

// With 4 m between the layers' centres, water (about 1000 kg/m3) and oil (about 800) flow down at
// equal pressures, up at 60 kPa more below, and at 35 kPa more below the oil rises while the water sinks.
TEST(PvtRegionCrossing, EachComponentArrivesWithTheSurfaceVolumeItLeft) {
    struct Case {
        const char* what;
        double lowerExcess;
    };
    for (const Case& k : {Case{"both phases flow down", 0.0}, Case{"both phases flow up", 60e3},
                          Case{"oil up, water down", 35e3}}) {
        SCOPED_TRACE(k.what);
        ModelFixture<2> f(twoRegions(false));
        BlockPattern<2> pattern;
        std::vector<double> r;
        assembleAtRest(f, k.lowerExcess, pattern, r);
        const Model<2>& m = *f.model;

        // Hand sum of each cell's rows: an outflow as the flux record holds it, an inflow from the other
        // region times rho_s(receiving region) / rho_s(sending region).
        const int n = f.cellCount();
        std::vector<double> expected(static_cast<std::size_t>(n) * 2, 0.0);
        std::vector<double> crossed(2, 0.0);  // surface volume from region 1 into region 2, per component
        for (std::size_t k2 = 0; k2 < m.grid.connections.size(); ++k2) {
            const CellConnection& cc = m.grid.connections[k2];
            const int ra = f.cells[static_cast<std::size_t>(cc.cell1)].pvtRegion;
            const int rb = f.cells[static_cast<std::size_t>(cc.cell2)].pvtRegion;
            for (int c = 0; c < 2; ++c) {
                const double flux = m.faceFluxes[k2].value(c);  // mass from cell1 into cell2
                const double toB =
                    flux > 0.0 ? surfaceDensity(f.spec, rb, c) / surfaceDensity(f.spec, ra, c) : 1.0;
                const double toA =
                    flux < 0.0 ? surfaceDensity(f.spec, ra, c) / surfaceDensity(f.spec, rb, c) : 1.0;
                expected[static_cast<std::size_t>(cc.cell1) * 2 + static_cast<std::size_t>(c)] += flux * toA;
                expected[static_cast<std::size_t>(cc.cell2) * 2 + static_cast<std::size_t>(c)] -= flux * toB;
                if (ra != rb) crossed[static_cast<std::size_t>(c)] += flux / surfaceDensity(f.spec, ra, c);
            }
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(r[i], expected[i], 1e-12 * std::fabs(expected[i]) + 1e-15) << "row " << i;
        // Enough crosses for a lost 6 % of the oil to show.
        EXPECT_GT(std::fabs(crossed[1]), 1e-8);

        // The connection terms keep each component's surface volume: rows weighted by 1 / rho_s of
        // the cell's region add up to zero, and the mass they add is what the model reports.
        for (int c = 0; c < 2; ++c) {
            double volume = 0.0;
            double scale = 0.0;
            double mass = 0.0;
            for (int i = 0; i < n; ++i) {
                const double ri = r[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(c)];
                const double v =
                    ri / surfaceDensity(f.spec, f.cells[static_cast<std::size_t>(i)].pvtRegion, c);
                volume += v;
                scale += std::fabs(v);
                mass += ri;
            }
            EXPECT_LT(std::fabs(volume), 1e-12 * scale) << "component " << c;
            ASSERT_EQ(m.regionCrossingGain().size(), 2U);
            EXPECT_NEAR(m.regionCrossingGain()[static_cast<std::size_t>(c)], -mass, 1e-9 * scale) << c;
        }
    }
}

template <int N>
void expectCrossingJacobianMatches(ModelFixture<N>& f, const char* what) {
    const modeltest::SingleThread single;
    modeltest::setMixedStates(f);
    f.model->saveTimeLevel();
    for (std::size_t c = 0; c < static_cast<std::size_t>(f.cellCount()); ++c)
        f.model->setUnknown(c * N,
                            f.model->primaryVariables()[c * N] + 2.5e4 + 4e4 * static_cast<double>(c % 5));
    double outside = 0.0;
    EXPECT_LT(modeltest::assemblyJacobianError(*f.model, 3.0 * testing::kDay, &outside), 1e-6) << what;
    EXPECT_EQ(outside, 0.0) << what;
    EXPECT_FALSE(f.model->regionCrossingGain().empty()) << what;
}

TEST(PvtRegionCrossing, JacobianMatchesCentralDifferences) {
    ModelFixture<2> oilWater(twoRegions(false));
    expectCrossingJacobianMatches(oilWater, "oil-water");
    ModelFixture<3> blackOil(twoRegions(true));
    expectCrossingJacobianMatches(blackOil, "black oil, gas dissolved in the oil");
}

// Two regions with equal surface densities: no crossing terms, and the very system of one region.
TEST(PvtRegionCrossing, RegionsThatConvertAlikeGiveTheSystemOfOneRegion) {
    CaseOptions one;
    one.gas = false;
    one.chemicals = 0;
    ModelFixture<2> single(one);
    ModelFixture<2> alike(twoRegions(false, true));
    BlockPattern<2> p1, p2;
    std::vector<double> r1, r2;
    assembleAtRest(single, 35e3, p1, r1);
    assembleAtRest(alike, 35e3, p2, r2);
    EXPECT_TRUE(alike.model->regionCrossingGain().empty());
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(p1.values, p2.values);
}

TEST(PvtRegionCrossing, RebuildForTheWellsKeepsTheSystemAtTheSameUnknowns) {
    // A schedule entry that keeps the perforations rebuilds the pattern between two assemblies at the
    // same unknowns: the second must give the first one's system, crossing terms included.
    CaseOptions one;
    one.gas = false;
    one.chemicals = 0;
    struct Case {
        const char* name;
        CaseOptions options;
    };
    const std::vector<Case> cases = {
        {"one region", one},
        {"two regions", twoRegions(false)},
        {"two regions that convert alike", twoRegions(false, true)},
    };
    for (const Case& c : cases) {
        ModelFixture<2> f(c.options);
        BlockPattern<2> pattern;
        std::vector<double> r;
        assembleAtRest(f, 35e3, pattern, r);
        const std::vector<double> residual = r;
        const std::vector<double> values = pattern.values;
        const std::vector<double> gain = f.model->regionCrossingGain();
        f.model->rebuildPatternForWells(pattern);
        f.model->assemble(testing::kDay, pattern, r);
        EXPECT_EQ(r, residual) << c.name;
        EXPECT_EQ(pattern.values, values) << c.name;
        EXPECT_EQ(f.model->regionCrossingGain(), gain) << c.name;
    }
}

}  // namespace pvt_region_crossing
}  // namespace zan
