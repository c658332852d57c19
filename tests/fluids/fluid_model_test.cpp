#include "fluids/fluid_model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fluids/black_oil_fluid.hpp"
#include "fluids/black_oil_test_tables.hpp"

namespace {

using zan::AD;
using zan::FluidComponent;
using zan::FluidModel;
using zan::PhaseProps;

// A fluid that keeps every base behaviour: its flash records the composition it receives and
// returns water and oil at fixed densities with the given amounts.
template <int N>
class RecordingFluid : public FluidModel<N> {
  public:
    explicit RecordingFluid(int nc) {
        for (int c = 0; c < nc; ++c) list.push_back({"C" + std::to_string(c), 0.0});
    }
    int numComponents() const override { return static_cast<int>(list.size()); }
    const std::vector<FluidComponent>& components() const override { return list; }
    bool hasPhase(int phase) const override { return phase < 2; }
    void flash(int region, const AD<N>& p, const AD<N> z[N], const AD<N>& t,
               PhaseProps<N>& out) const override {
        for (int c = 0; c < N; ++c) seen[static_cast<std::size_t>(c)] = z[c];
        out = PhaseProps<N>{};
        out.present = {true, z[1].value > 0.0, false};
        out.beta[0] = z[0];
        out.beta[1] = N > 1 ? z[1] : AD<N>(0.0);
        out.rho[0] = 1000.0 + 1e-6 * p;
        out.rho[1] = AD<N>(800.0);
        out.rho[2] = AD<N>(1.0);
    }
    std::vector<typename FluidModel<N>::SurfaceFactors> surfaceVolumeFactors(int,
                                                                             const double*) const override {
        return {};
    }
    void surfaceDensities(int, double& oil, double& water, double& gas) const override {
        oil = water = gas = 0.0;
    }

    std::vector<FluidComponent> list;
    mutable std::array<AD<N>, N> seen{};
};

TEST(FluidModel, BaseEvaluateBuildsTheMassFractions) {
    // One component: z_0 = 1 whatever x holds beyond the pressure.
    RecordingFluid<3> one(1);
    PhaseProps<3> props;
    AD<3> sat[3];
    const double x[3] = {2e7, 0.4, 0.7};
    one.evaluate(0, x, 0, AD<3>(300.0), props, sat);
    EXPECT_EQ(one.seen[0].value, 1.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(one.seen[0].d[k], 0.0);
    EXPECT_EQ(one.seen[1].value, 0.0);
    EXPECT_EQ(one.seen[2].value, 0.0);

    // Three components: z_1 and z_2 are variables 1 and 2, z_0 the rest with derivatives -1.
    RecordingFluid<3> three(3);
    three.evaluate(0, x, 5, AD<3>(300.0), props, sat);
    EXPECT_NEAR(three.seen[0].value, 1.0 - 0.4 - 0.7, 1e-15);
    EXPECT_EQ(three.seen[0].d[0], 0.0);
    EXPECT_EQ(three.seen[0].d[1], -1.0);
    EXPECT_EQ(three.seen[0].d[2], -1.0);
    EXPECT_EQ(three.seen[1].d[1], 1.0);
    EXPECT_EQ(three.seen[2].d[2], 1.0);

    // Two components at N = 3: the unused entry stays zero.
    RecordingFluid<3> two(2);
    two.evaluate(0, x, 0, AD<3>(300.0), props, sat);
    EXPECT_DOUBLE_EQ(two.seen[0].value, 0.6);
    EXPECT_EQ(two.seen[2].value, 0.0);
    EXPECT_EQ(two.seen[2].d[2], 0.0);
}

TEST(FluidModel, BaseSaturationsFromPhaseVolumes) {
    RecordingFluid<2> f(2);
    PhaseProps<2> props;
    AD<2> sat[3];
    const double water[2] = {1e7, 0.0};
    f.evaluate(0, water, 0, AD<2>(300.0), props, sat);
    EXPECT_EQ(sat[0].value, 1.0);
    for (int j = 1; j < 3; ++j) {
        EXPECT_EQ(sat[j].value, 0.0);
        for (int k = 0; k < 2; ++k) EXPECT_EQ(sat[j].d[k], 0.0);
    }

    // Water mass 0.5 at 1010 kg/m3 and oil mass 0.5 at 800 kg/m3.
    const double mixed[2] = {1e7, 0.5};
    f.evaluate(0, mixed, 0, AD<2>(300.0), props, sat);
    const double vw = 0.5 / 1010.0, vo = 0.5 / 800.0;
    EXPECT_NEAR(sat[0].value, vw / (vw + vo), 1e-15);
    EXPECT_NEAR(sat[1].value, vo / (vw + vo), 1e-15);
    EXPECT_NEAR(sat[0].d[1] + sat[1].d[1], 0.0, 1e-15);

    // No phase at all gives zero saturations, not NaN.
    props = PhaseProps<2>{};
    zan::saturationsFromPhaseMasses(props, sat);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(sat[j].value, 0.0);
}

TEST(FluidModel, BaseDefaults) {
    RecordingFluid<3> f(3);
    for (std::uint8_t state : {0, 1, 2, 255}) {
        EXPECT_EQ(f.variableKind(state, 0), zan::kVariablePressure);
        for (int index = 1; index < 3; ++index)
            EXPECT_EQ(f.variableKind(state, index), zan::kVariableMassFraction);
    }

    double x[3] = {2e7, 0.3, 0.2};
    std::uint8_t state = 1;
    EXPECT_FALSE(f.updateCellPhaseState(4, 0, x, state, 1e-5));
    EXPECT_FALSE(f.updatePhaseState(0, x, state, 0.0));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(x[0], 2e7);
    EXPECT_EQ(x[1], 0.3);
    EXPECT_EQ(x[2], 0.2);

    const AD<3> t = f.temperature(0, x, 0);
    EXPECT_EQ(t.value, 0.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.d[k], 0.0);

    EXPECT_TRUE(f.saveCache().empty());
    f.resizeCache(10);
    f.loadCache({});
    f.setCellTemperatures({350.0, 360.0});
    f.freezeCellState(0, 1);
    f.freezeCellState(0, -1);
    f.resetCache();
    f.setDissolutionLimits({1.0}, {2.0});
    EXPECT_TRUE(f.saveCache().empty());
    // A fluid without dissolution limits drops the vectors it is given.
    std::vector<double> rsMax(5, 1.0), rvMax(5, 2.0);
    f.setDissolutionLimits(std::move(rsMax), std::move(rvMax));
    EXPECT_TRUE(rsMax.empty());
    EXPECT_TRUE(rvMax.empty());

    EXPECT_FALSE(f.usesPhaseStates());
    EXPECT_FALSE(f.absentPhaseProperties(0));
    EXPECT_FALSE(f.temperatureDerived(0));
    EXPECT_FALSE(f.hasSteam());
    EXPECT_EQ(f.injectionEnthalpy(0, 400.0, 0.7), 0.0);

    PhaseProps<3> props;
    AD<3> ff(0.25, 1), g(0.5, 2);
    EXPECT_FALSE(f.interfacialTension(props, ff, g));
    EXPECT_EQ(ff.value, 0.25);
    EXPECT_EQ(ff.d[1], 1.0);
    EXPECT_EQ(g.value, 0.5);

    double init[3] = {2e7, 0.3, 0.2};
    std::uint8_t initState = 7;
    f.initialState(0, init, initState);
    EXPECT_EQ(initState, 7);
    EXPECT_EQ(init[1], 0.3);
}

// A fluid used through the interface: the evaluation of a cell ignores the cell index.
TEST(FluidModel, EvaluateCellOfTheBaseIgnoresTheCell) {
    const zan::BlackOilFluid<3> bo(zan::fluidtest::blackOilComponents(true), {zan::fluidtest::spe1Region()},
                                   true, 3);
    const FluidModel<3>& f = bo;
    const double x[3] = {2e7, 0.3, 0.2};
    PhaseProps<3> a, b;
    AD<3> sa[3], sb[3];
    f.evaluate(0, x, 0, AD<3>(350.0), a, sa);
    f.evaluateCell(123, 0, x, 2, AD<3>(350.0), b, sb);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(a.rho[j].value, b.rho[j].value);
        EXPECT_EQ(sa[j].value, sb[j].value);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(sa[j].d[k], sb[j].d[k]);
    }
    EXPECT_NEAR(sa[0].value + sa[1].value + sa[2].value, 1.0, 1e-15);
}

}  // namespace
