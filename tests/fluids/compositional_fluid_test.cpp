// Compositional fluid: construction checks, AD derivatives of the cell flash against central
// differences, the per-cell flash memory and its restart record, surface volumes and the
// interfacial-tension factors.
#include "fluids/compositional_fluid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "fluids/comp_test_fluids.hpp"
#include "support/error_of.hpp"

namespace zan {
namespace {

using zan::testing::messageOf;

TEST(CompositionalFluid, ConstructionChecks) {
    EXPECT_EQ(messageOf([] { CompositionalFluid<10> f(comptest::mixtureOf(9, true)); }), "");
    EXPECT_EQ(messageOf([] { CompositionalFluid<9> f(comptest::mixtureOf(9, true)); }),
              "CompositionalFluid: N must equal the number of components");
    EXPECT_EQ(
        messageOf([] {
            CompositionalFluid<2> f(comptest::eosOf(std::vector<EosComponent>(24, comptest::propane())));
        }),
        "flash: at most 23 components supported");
    EosSpec bad = comptest::mixtureOf(2, false);
    bad.components[1].pc = 0.0;
    EXPECT_EQ(messageOf([&] { CompositionalFluid<2> f(bad); }), "EOS: component NC10 needs Tc, Pc, Mw > 0");

    const CompositionalFluid<2> dry(comptest::mixtureOf(2, false));
    EXPECT_FALSE(dry.hasPhase(kWaterPhase));
    EXPECT_EQ(dry.components()[0].name, "C1");
    const CompositionalFluid<3> wet(comptest::mixtureOf(2, true));
    EXPECT_TRUE(wet.hasPhase(kWaterPhase));
    EXPECT_EQ(wet.components()[0].name, "WATER");
    EXPECT_DOUBLE_EQ(wet.components()[0].molarMass, 0.018015);
}

// Mass fractions of the hydrocarbons for the given mole fractions, scaled to `hydrocarbonMass`.
std::vector<double> massFractions(const EosSpec& e, const std::vector<double>& moles,
                                  double hydrocarbonMass) {
    std::vector<double> m(moles.size());
    double total = 0.0;
    for (std::size_t i = 0; i < moles.size(); ++i) total += m[i] = moles[i] * e.components[i].molarMass;
    for (double& v : m) v *= hydrocarbonMass / total;
    return m;
}

// Every derivative of the filled record (presence fixed at the point) against central differences,
// with the pressure (MPa) and the mass fractions z_1 .. z_N-1 as variables.
template <int N>
void checkFluidDerivatives(const EosSpec& spec, double pMpa, const std::vector<double>& moles,
                           bool twoPhase) {
    const CompositionalFluid<N> fluid(spec);
    const int w = spec.hasWater ? 1 : 0;
    std::vector<double> z = massFractions(spec, moles, w ? 0.7 : 1.0);
    if (w) z.insert(z.begin(), 0.3);
    std::array<double, N> point{};
    point[0] = pMpa;
    for (int c = 1; c < N; ++c) point[c] = z[c];
    PhaseProps<N> atPoint;
    const auto f = [&](const std::array<AD<N>, N>& v) {
        AD<N> zs[N];
        AD<N> rest(1.0);
        for (int c = 1; c < N; ++c) {
            zs[c] = v[c];
            rest -= v[c];
        }
        zs[0] = rest;
        PhaseProps<N> props;
        fluid.flash(0, v[0] * 1e6, zs, AD<N>(350.0), props);
        atPoint = props;
        std::vector<AD<N>> out;
        for (int j = 0; j < 3; ++j) {
            if (!props.present[j]) continue;
            out.push_back(props.beta[j]);
            out.push_back(props.rho[j]);
            out.push_back(props.mu[j] * 1e3);
            for (int c = 0; c < N; ++c) out.push_back(props.x[j][c]);
        }
        return out;
    };
    fdcheck::Options opts;
    opts.relTol = 1e-5;
    opts.relStep = 1e-5;
    opts.absTol = 1e-9;
    EXPECT_TRUE(fdcheck::checkDerivatives<N>(f, point, opts)) << "N = " << N;
    fdcheck::detail::evalAt<N>(f, point);  // leaves the record of the point itself in atPoint
    EXPECT_EQ(atPoint.present[kOilPhase] && atPoint.present[kGasPhase], twoPhase) << "N = " << N;
}

TEST(CompositionalFluid, DerivativesMatchCentralDifferences) {
    // N = 2: C1/nC10 without water; N = 5: water and four components; N = 10: water and nine.
    checkFluidDerivatives<2>(comptest::mixtureOf(2, false), 5.0, {0.5, 0.5}, true);
    checkFluidDerivatives<2>(comptest::mixtureOf(2, false), 30.0, {0.3, 0.7}, false);
    checkFluidDerivatives<5>(comptest::mixtureOf(4, true), 8.0, {0.5, 0.2, 0.2, 0.1}, true);
    checkFluidDerivatives<10>(comptest::mixtureOf(9, true), 12.0,
                              {0.4, 0.15, 0.1, 0.1, 0.05, 0.05, 0.05, 0.05, 0.05}, true);
    checkFluidDerivatives<10>(comptest::mixtureOf(9, true), 40.0,
                              {0.9, 0.01, 0.02, 0.03, 0.01, 0.01, 0.01, 0.005, 0.005}, false);
}

TEST(CompositionalFluid, PhaseMassesAndWater) {
    const EosSpec spec = comptest::mixtureOf(2, true);
    const CompositionalFluid<3> fluid(spec);
    const std::vector<double> hc = massFractions(spec, {0.5, 0.5}, 0.8);
    PhaseProps<3> props;
    const AD<3> z[3] = {AD<3>(0.2), AD<3>(hc[0]), AD<3>(hc[1])};
    fluid.flash(0, AD<3>(5e6), z, AD<3>(350.0), props);
    ASSERT_TRUE(props.present[kOilPhase] && props.present[kGasPhase] && props.present[kWaterPhase]);
    EXPECT_NEAR(props.beta[kOilPhase].value + props.beta[kGasPhase].value, 0.8, 1e-14);
    EXPECT_GT(props.rho[kOilPhase].value, props.rho[kGasPhase].value);
    EXPECT_DOUBLE_EQ(props.x[kWaterPhase][0].value, 1.0);
    EXPECT_EQ(props.x[kOilPhase][0].value, 0.0);
    // Water with a zero mass fraction: absent, but its density and viscosity are still evaluated.
    const AD<3> dry[3] = {AD<3>(0.0), AD<3>(0.5), AD<3>(0.5)};
    fluid.flash(0, AD<3>(2e7), dry, AD<3>(350.0), props);
    EXPECT_FALSE(props.present[kWaterPhase]);
    EXPECT_NEAR(props.rho[kWaterPhase].value, 1000.0 * (1.0 + 4.5e-3 * (1.0 + 0.5 * 4.5e-3)), 1e-9);
    // Without water: placeholders of 1000 kg/m3 and 1 cP.
    const CompositionalFluid<2> noWater(comptest::mixtureOf(2, false));
    PhaseProps<2> p2;
    const AD<2> z2[2] = {AD<2>(0.5), AD<2>(0.5)};
    noWater.flash(0, AD<2>(5e6), z2, AD<2>(350.0), p2);
    EXPECT_FALSE(p2.present[kWaterPhase]);
    EXPECT_EQ(p2.rho[kWaterPhase].value, 1000.0);
    EXPECT_EQ(p2.mu[kWaterPhase].value, 0.001);
}

// One cell of a C1/nC10 fluid without water, evaluated through the cell path.
struct OneCell {
    CompositionalFluid<2> fluid{comptest::mixtureOf(2, false)};
    OneCell() { fluid.resizeCache(1); }
    PhaseProps<2> evaluate(double p, double zC1) {
        PhaseProps<2> props;
        AD<2> sat[3];
        const double x[2] = {p, 1.0 - zC1};
        fluid.evaluateCell(0, 0, x, 0, AD<2>(350.0), props, sat);
        return props;
    }
};

TEST(CompositionalFluid, CellMemoryLabelsAndFreezing) {
    // A two-phase cell keeps its K-values and vapour fraction and is labelled 100.
    OneCell cell;
    const PhaseProps<2> two = cell.evaluate(5e6, 0.2);
    ASSERT_TRUE(two.present[kOilPhase] && two.present[kGasPhase]);
    const CompositionalCells& mem = cell.fluid.cells();
    EXPECT_EQ(mem.phaseLabel(0), 100);
    EXPECT_EQ(mem.wasTwoPhase(0), 1);
    EXPECT_EQ(mem.cachedK(0).size(), 2u);

    // The label of a cell that turns single-phase follows its last vapour fraction (0.5 is oil).
    struct Row {
        double lastV;
        int phase;
    };
    for (const Row& r : {Row{0.7, kGasPhase}, Row{0.5, kOilPhase}, Row{0.3, kOilPhase}}) {
        OneCell c;
        c.fluid.loadCache({1.0, 0.0, 100.0, r.lastV, 0.0});
        // A compressed mixture of mostly methane: single phase.
        const PhaseProps<2> one = c.evaluate(60e6, 0.15);
        EXPECT_TRUE(one.present[r.phase]) << r.lastV;
        EXPECT_FALSE(one.present[r.phase == kOilPhase ? kGasPhase : kOilPhase]) << r.lastV;
        EXPECT_EQ(c.fluid.cells().phaseLabel(0), r.phase);
        // It keeps that label at later single-phase flashes.
        EXPECT_TRUE(c.evaluate(55e6, 0.15).present[r.phase]);
    }

    // With the K-values of the last split the label follows the side of that split the feed lies
    // on, not a vapour fraction left by a far-off iterate: a gas-rich split (V 0.9) followed by an
    // oil-like single-phase feed labels the cell oil, a methane-rich feed gas.
    struct SideRow {
        double zC1;
        int phase;
    };
    for (const SideRow& r : {SideRow{0.02, kOilPhase}, SideRow{0.15, kGasPhase}}) {
        OneCell c;
        c.fluid.loadCache({1.0, 1.0, 100.0, 0.9, 2.0, 5.0, 0.1});
        const PhaseProps<2> one = c.evaluate(60e6, r.zC1);
        ASSERT_FALSE(one.present[kOilPhase] && one.present[kGasPhase]) << r.zC1;
        EXPECT_TRUE(one.present[r.phase]) << r.zC1;
        EXPECT_EQ(c.fluid.cells().phaseLabel(0), r.phase) << r.zC1;
    }

    // Frozen codes 2 and 4 give one phase without a flash; 6, 0 and 0xFF run the flash.
    for (int code : {2, 4, 6, 0, -1}) {
        OneCell c;
        c.fluid.freezeCellState(0, code);
        const PhaseProps<2> p = c.evaluate(5e6, 0.2);
        const bool flashed = code != 2 && code != 4;
        EXPECT_EQ(p.present[kOilPhase] && p.present[kGasPhase], flashed) << code;
        if (!flashed) {
            EXPECT_TRUE(p.present[code == 2 ? kOilPhase : kGasPhase]) << code;
        }
        EXPECT_EQ(c.fluid.cells().phaseLabel(0), flashed ? 100 : -1) << code;
        c.fluid.resetCache();
        EXPECT_EQ(c.fluid.cells().frozenState(0), 0xFF);
    }
    // Out-of-range cells are ignored by the freeze and evaluated without memory.
    OneCell c;
    c.fluid.freezeCellState(1, 2);
    c.fluid.freezeCellState(-1, 2);
    EXPECT_EQ(c.fluid.cells().frozenState(0), 0xFF);
}

// A cell washed free of hydrocarbon keeps round-off traces of it, or none at all: its phases, and
// those it takes when injected gas arrives, must not depend on which (the flash memory carries
// them on to the next fluid to arrive, and with it the Newton path of the whole run).
TEST(CompositionalFluid, WashedOutCellPhasesDoNotDependOnTraces) {
    constexpr int N = 4;  // water, C1, nC10, C3
    const double T = 344.26, p = 16e6;
    struct History {
        const char* name;
        std::array<double, 3> trace;  // mass fractions of C1, nC10, C3
    };
    const History histories[] = {
        {"no hydrocarbon", {0.0, 0.0, 0.0}},
        {"heavy trace", {0.0, 3.9e-14, 0.0}},
        {"light trace", {1e-14, 0.0, 0.0}},
        {"every component", {1e-15, 2e-15, 1e-16}},
    };
    const std::array<double, 3> arriving = {0.0042, 0.0, 0.003};  // injected gas, mostly C1
    PhaseProps<N> washedRef, arrivedRef;
    for (const History& h : histories) {
        SCOPED_TRACE(h.name);
        CompositionalFluid<N> fluid(comptest::mixtureOf(3, true));
        fluid.resizeCache(1);
        const auto evaluate = [&](const std::array<double, 3>& z) {
            PhaseProps<N> props;
            AD<N> sat[3];
            const double x[N] = {p, z[0], z[1], z[2]};
            fluid.evaluateCell(0, 0, x, 0, AD<N>(T), props, sat);
            return props;
        };
        const PhaseProps<N> washed = evaluate(h.trace);
        const PhaseProps<N> arrived = evaluate(arriving);
        if (&h == &histories[0]) {
            washedRef = washed;
            arrivedRef = arrived;
            continue;
        }
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(washed.present[j], washedRef.present[j]) << "phase " << j;
            EXPECT_EQ(arrived.present[j], arrivedRef.present[j]) << "phase " << j;
            if (!arrived.present[j]) continue;
            EXPECT_NEAR(arrived.beta[j].value, arrivedRef.beta[j].value, 1e-9 * 0.0072) << "phase " << j;
            EXPECT_NEAR(arrived.rho[j].value, arrivedRef.rho[j].value, 1e-8 * arrivedRef.rho[j].value)
                << "phase " << j;
        }
    }
}

TEST(CompositionalFluid, FlashCacheRecord) {
    OneCell cell;
    cell.fluid.resizeCache(3);
    PhaseProps<2> props;
    AD<2> sat[3];
    const double twoPhase[2] = {5e6, 0.8}, liquid[2] = {60e6, 0.85};
    cell.fluid.evaluateCell(0, 0, twoPhase, 0, AD<2>(350.0), props, sat);
    cell.fluid.evaluateCell(2, 0, liquid, 0, AD<2>(350.0), props, sat);
    cell.fluid.freezeCellState(1, 4);
    const std::vector<double> saved = cell.fluid.saveCache();

    CompositionalFluid<2> restored(comptest::mixtureOf(2, false));
    restored.resizeCache(3);
    restored.loadCache(saved);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(restored.cells().cachedK(i), cell.fluid.cells().cachedK(i)) << i;
        EXPECT_EQ(restored.cells().wasTwoPhase(i), cell.fluid.cells().wasTwoPhase(i)) << i;
        EXPECT_EQ(restored.cells().phaseLabel(i), cell.fluid.cells().phaseLabel(i)) << i;
        EXPECT_EQ(restored.cells().cachedVaporFraction(i), cell.fluid.cells().cachedVaporFraction(i)) << i;
        EXPECT_EQ(restored.cells().frozenState(i), 0xFF) << i;
    }
    EXPECT_EQ(restored.cells().phaseLabel(1), -1);

    // Damaged records give the restart errors, never a wild conversion.
    const double nan = std::nan("");
    struct Row {
        std::vector<double> record;
        const char* error;
    };
    const Row rows[] = {
        {{}, "restart: flash cache size differs from the grid"},
        {{2.0, 0, -1, 0, 0, 0, -1, 0, 0}, "restart: flash cache size differs from the grid"},
        {{nan}, "restart: flash cache size differs from the grid"},
        {{-1.0}, "restart: flash cache size differs from the grid"},
        {{1e300}, "restart: flash cache size differs from the grid"},
        {{1.0, 1, 100, 0.5, 3, 2.0, 0.1}, "restart: flash cache truncated"},
        {{1.0, 1, 100}, "restart: flash cache truncated"},
        {{1.0, 1, 100, 0.5, 1e300, 2.0}, "restart: flash cache truncated"},
        {{1.0, 1, 100, 0.5, -2, 2.0}, "restart: flash cache truncated"},
        {{1.0, 1, 100, 0.5, nan, 2.0}, "restart: flash cache truncated"},
        {{1.0, 7, 100, 0.5, 0}, "restart: flash cache damaged (two-phase flag or phase label)"},
        {{1.0, 1, 1e9, 0.5, 0}, "restart: flash cache damaged (two-phase flag or phase label)"},
        {{1.0, 1, 100, 0.5, 1, 2.0, 99.0}, ""},  // values after the last cell are ignored
    };
    for (const Row& r : rows) {
        CompositionalFluid<2> f(comptest::mixtureOf(2, false));
        f.resizeCache(1);
        EXPECT_EQ(messageOf([&] { f.loadCache(r.record); }), r.error);
    }
}

TEST(CompositionalFluid, EvaluateCellReleasesTheCellOnAThrow) {
    EosSpec spec = comptest::mixtureOf(2, false);
    for (EosComponent& c : spec.components) c.vc = 0.0;  // single-phase cells cannot be labelled
    CompositionalFluid<2> fluid(spec);
    fluid.resizeCache(1);
    PhaseProps<2> props;
    AD<2> sat[3];
    const double liquid[2] = {60e6, 0.85};
    EXPECT_EQ(messageOf([&] { fluid.evaluateCell(0, 0, liquid, 0, AD<2>(350.0), props, sat); }),
              "flash: Li phase labelling needs VCRIT");
    EXPECT_EQ(fluid.cells().phaseLabel(0), -1);  // memory untouched by the failed flash
    // The next cell-free flash uses no memory: a two-phase point leaves cell 0 unlabelled.
    const AD<2> z[2] = {AD<2>(0.2), AD<2>(0.8)};
    fluid.flash(0, AD<2>(5e6), z, AD<2>(350.0), props);
    EXPECT_EQ(fluid.cells().phaseLabel(0), -1);
}

TEST(CompositionalFluid, SurfaceVolumeFactors) {
    const EosSpec spec = comptest::mixtureOf(2, true);
    const CompositionalFluid<3> fluid(spec);
    const double equal[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    const auto f = fluid.surfaceVolumeFactors(0, equal);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_DOUBLE_EQ(f[0][0], 1.0 / 1000.0);
    // At the surface methane is mostly gas (about 23.6 L/mol at 288 K), decane mostly oil.
    EXPECT_GT(f[1][2], 0.9 * 0.0236 / 0.016043);
    EXPECT_GT(f[2][1], 0.0);
    EXPECT_LT(f[2][2], 0.01 * f[1][2]);
    // An absent component has zero oil and gas columns.
    const double noDecane[3] = {0.5, 0.5, 0.0};
    const auto g = fluid.surfaceVolumeFactors(0, noDecane);
    EXPECT_EQ(g[2][1], 0.0);
    EXPECT_EQ(g[2][2], 0.0);
    // Methane alone is one gas phase (Z > 0.5): all gas.
    EXPECT_EQ(g[1][1], 0.0);
    EXPECT_GT(g[1][2], 0.0);
    // Without water no entry holds a water volume.
    const CompositionalFluid<2> dry(comptest::mixtureOf(2, false));
    for (const auto& e : dry.surfaceVolumeFactors(0, equal)) EXPECT_EQ(e[0], 0.0);
    // One separator stage that keeps everything liquid: all volume is oil, no gas.
    EosSpec stage = comptest::mixtureOf(2, false);
    stage.separatorStages = {{1e6, 300.0}};
    const CompositionalFluid<2> liquidStage(stage);
    const double heavy[2] = {0.0001, 0.9999};
    for (const auto& e : liquidStage.surfaceVolumeFactors(0, heavy)) {
        EXPECT_GT(e[1], 0.0);
        EXPECT_EQ(e[2], 0.0);
    }
}

TEST(CompositionalFluid, InterfacialTensionFactors) {
    EosSpec spec = comptest::mixtureOf(2, false);
    spec.parachors = {77.0, 433.5};
    PhaseProps<2> two;
    const AD<2> z[2] = {AD<2>(0.2, 1), AD<2>(0.8)};
    AD<2> kr, pc;
    {
        const CompositionalFluid<2> fluid(spec);
        fluid.flash(0, AD<2>(5e6, 0), z, AD<2>(350.0), two);
        EXPECT_FALSE(fluid.interfacialTension(two, kr, pc));  // no *SIGMA
    }
    struct Row {
        double sigma0;
        bool scaled;
    };
    for (const Row& r : {Row{1e6, true}, Row{1e-6, false}}) {
        spec.eksig = 0.5;
        spec.epsig = 2.0;
        spec.sigma0 = r.sigma0;
        const CompositionalFluid<2> fluid(spec);
        ASSERT_TRUE(fluid.interfacialTension(two, kr, pc));
        if (!r.scaled) {
            EXPECT_EQ(kr.value, 1.0);
            EXPECT_EQ(pc.value, 1.0);
            EXPECT_EQ(kr.d[0], 0.0);
            continue;
        }
        EXPECT_GT(kr.value, 0.0);
        EXPECT_LT(kr.value, 1.0);
        EXPECT_NEAR(pc.value, std::pow(kr.value, 4.0), 1e-12);
    }
    // Oil and gas of the same composition and density: zero parachor sum, both factors 0.
    PhaseProps<2> same = two;
    same.rho[kGasPhase] = same.rho[kOilPhase];
    same.x[kGasPhase] = same.x[kOilPhase];
    const CompositionalFluid<2> fluid(spec);
    ASSERT_TRUE(fluid.interfacialTension(same, kr, pc));
    EXPECT_EQ(kr.value, 0.0);
    EXPECT_EQ(pc.value, 0.0);
}

}  // namespace
}  // namespace zan
