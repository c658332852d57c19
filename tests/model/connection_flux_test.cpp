// Connection fluxes: derivatives against central differences, upstream choice and its memory, phases
// present on one side only, permeability multipliers, gravity drainage, diffusion, heat conduction and
// the velocity-sensitivity slots.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "grid/build_grid.hpp"
#include "model/assembly_states.hpp"
#include "model/connection_flux.hpp"
#include "model/model_fixture.hpp"

namespace zan {
namespace {

using modeltest::CaseOptions;
using modeltest::ModelFixture;

// The first connection of the fixture grid of the given kind (0, 1, 2 along i, j, k).
int connectionOfKind(const Grid& g, int kind) {
    for (std::size_t k = 0; k < g.connections.size(); ++k)
        if (static_cast<int>(g.connections[k].kind) == kind) return static_cast<int>(k);
    return -1;
}

template <int N>
ConnectionFlux<N> fluxOf(Model<N>& m, int k) {
    ConnectionFlux<N> f;
    m.connectionFlux(k, f, nullptr, nullptr);
    return f;
}

template <int N>
void expectDerivativesOnEveryConnection(ModelFixture<N>& f, const char* what) {
    const modeltest::SingleThread single;
    modeltest::setMixedStates(f);
    for (std::size_t k = 0; k < f.grid.connections.size(); ++k)
        EXPECT_LT(modeltest::fluxDerivativeError(*f.model, static_cast<int>(k)), 1e-6)
            << what << ", connection " << k << " kind " << static_cast<int>(f.grid.connections[k].kind);
}

TEST(ConnectionFlux, DerivativesMatchCentralDifferencesOilWater) {
    ModelFixture<2> f;
    expectDerivativesOnEveryConnection(f, "oil-water");
}

TEST(ConnectionFlux, DerivativesMatchCentralDifferencesInEveryPhaseState) {
    CaseOptions o;
    o.wetGas = true;
    o.chemicals = 1;
    ModelFixture<4> f(o);
    expectDerivativesOnEveryConnection(f, "black oil with vaporised oil and a tracer");
}

TEST(ConnectionFlux, DerivativesWithDiffusionAndPermeabilityMultipliers) {
    ModelFixture<4> f;  // black oil with one tracer
    // Coefficients far above molecular values, so that the diffusion terms weigh in the derivative
    // columns as much as advection does (the difference quotients resolve them only then).
    f.model->options.diffusion = {2e-5, 1e-5, 5e-5};
    f.model->geomechanics().permFac.assign(static_cast<std::size_t>(f.cellCount()), 1.0);
    for (std::size_t c = 0; c < f.model->geomechanics().permFac.size(); ++c)
        f.model->geomechanics().permFac[c] = 0.5 + 0.1 * c;
    expectDerivativesOnEveryConnection(f, "diffusion and multipliers");
}

// Black-oil diffusion in the oil phase through one connection along i, by hand: the oil's mole
// fraction in the oil phase from Rs and the molar masses, y = -ln x_o, the diffusive
// transmissibility from the two half-cells (area over half length times porosity) in series, and
// the surface volume D T_D <S_o b_o> (y_a - y_b) of gas one way and of oil the other.
TEST(ConnectionFlux, OilPhaseDiffusionMatchesAHandComputation) {
    ModelFixture<3> f;  // black oil, no tracer
    Model<3>& m = *f.model;
    const int k = connectionOfKind(f.grid, 0);
    const CellConnection& c = f.grid.connections[static_cast<std::size_t>(k)];
    const double rsA = 110.0, rsB = 70.0;  // sm3/sm3
    f.setUniform(25e6, 0.3, rsA, kUndersaturatedOil);
    f.setCell(c.cell2, 25e6, 0.3, rsB, kUndersaturatedOil);
    m.updateCellProperties();
    const ConnectionFlux<3> without = fluxOf(m, k);
    const OilPhaseDiffusion d{120.0, 18.0, 2e-6, 5e-7};
    m.options.oilDiffusion = {d};
    const ConnectionFlux<3> with = fluxOf(m, k);

    const PvtRegion& region = f.spec.fluid.pvtRegions.front();
    const double rhoO = region.oilDensity, rhoG = region.gasDensity;
    auto y = [&](double rs) {
        const double oilMoles = rhoO / d.oilMolarMass, gasMoles = rs * rhoG / d.gasMolarMass;
        return -std::log(oilMoles / (oilMoles + gasMoles));
    };
    // The fixture's cells are 20 x 15 x 4 m: 60 m2 over 10 m of each half-cell.
    auto half = [&](int cell) { return 60.0 / 10.0 * f.spec.grid.porosity[static_cast<std::size_t>(cell)]; };
    const double transD = 1.0 / (1.0 / half(c.cell1) + 1.0 / half(c.cell2));
    auto sb = [&](int cell) {  // S_o b_o: surface oil per reservoir volume
        const CellProps<3>& p = m.props[static_cast<std::size_t>(cell)];
        const double xo = p.phaseProps.x[1][1].value, xg = p.phaseProps.x[1][2].value;
        EXPECT_NEAR(xg / xo * rhoO / rhoG, cell == c.cell1 ? rsA : rsB, 1e-9);
        return p.saturation[1].value * p.phaseProps.rho[1].value * xo / rhoO;
    };
    const double moved = transD * 0.5 * (sb(c.cell1) + sb(c.cell2)) * (y(rsA) - y(rsB));
    EXPECT_GT(moved, 0.0);
    EXPECT_NEAR(with.value(2) - without.value(2), d.gasCoefficient * rhoG * moved, 1e-12 * rhoG * moved);
    EXPECT_NEAR(with.value(1) - without.value(1), -d.oilCoefficient * rhoO * moved, 1e-9 * rhoO * moved);
    EXPECT_EQ(with.value(0), without.value(0));  // the water does not take part
}

// The oil-phase diffusion's derivatives in every phase state, and no term without a gas component.
TEST(ConnectionFlux, OilPhaseDiffusionDerivativesAndOilWaterModels) {
    ModelFixture<4> f;  // black oil with one tracer
    f.model->options.oilDiffusion = {OilPhaseDiffusion{120.0, 18.0, 5e-5, 2e-5}};
    expectDerivativesOnEveryConnection(f, "oil-phase diffusion");

    ModelFixture<3> ow(CaseOptions{.gas = false, .chemicals = 1});  // oil-water with one tracer
    modeltest::setMixedStates(ow);
    ow.model->updateCellProperties();
    const int k = connectionOfKind(ow.grid, 0);
    const ConnectionFlux<3> without = fluxOf(*ow.model, k);
    ow.model->options.oilDiffusion = {OilPhaseDiffusion{120.0, 18.0, 5e-5, 2e-5}};
    const ConnectionFlux<3> with = fluxOf(*ow.model, k);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(with.value(r), without.value(r)) << r;
}

TEST(ConnectionFlux, ZeroTransmissibilityCarriesNothing) {
    ModelFixture<4> f;
    modeltest::setMixedStates(f);
    f.model->options.diffusion = {1e-9, 1e-9, 1e-9};
    f.model->updateCellProperties();
    const int k = connectionOfKind(f.grid, 2);
    std::vector<double> term1(4, 7.0), term2(4, 7.0);
    for (double trans : {0.0, -1e-13}) {
        f.grid.connections[static_cast<std::size_t>(k)].trans = trans;
        ConnectionFlux<4> flux;
        flux.rows[0].value = 1.0;  // cleared on entry
        f.model->connectionFlux(k, flux, term1.data(), term2.data());
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(flux.value(r), 0.0);
            for (int q = 0; q < 4; ++q) {
                EXPECT_EQ(flux.firstCell(r)[q], 0.0);
                EXPECT_EQ(flux.secondCell(r)[q], 0.0);
            }
        }
        EXPECT_EQ(term1, std::vector<double>(4, 0.0));
        EXPECT_EQ(term2, std::vector<double>(4, 0.0));
    }
}

TEST(ConnectionFlux, UpstreamChoiceAndItsMemory) {
    ModelFixture<2> f;
    f.setUniform(20e6, 0.4);
    Model<2>& m = *f.model;
    m.updateCellProperties();
    const int k = connectionOfKind(f.grid, 0);  // horizontal: equal depths, equal states
    const std::size_t kk = static_cast<std::size_t>(k);
    const int a = f.grid.connections[kk].cell1;
    const int b = f.grid.connections[kk].cell2;
    BlockPattern<2> pattern;
    m.buildPattern(pattern);  // one direction slot per connection and phase, none fixed

    // A potential of exactly zero makes the first cell upstream and is remembered as +1.
    ConnectionFlux<2> flux = fluxOf(m, k);
    EXPECT_EQ(m.upwindDirections()[3 * kk + 0], 1);
    EXPECT_EQ(m.upwindDirections()[3 * kk + 1], 1);
    EXPECT_EQ(m.upwindDirections()[3 * kk + 2], 0);  // no gas on either side: undecided
    EXPECT_EQ(flux.value(0), 0.0);
    // Upstream derivatives sit in the first cell's half: the flux moves with the first cell's pressure
    // through the potential and with its saturation through the mobility.
    EXPECT_GT(flux.firstCell(0)[0], 0.0);
    EXPECT_EQ(flux.firstCell(1)[1], 0.0);  // oil mobility derivative times a zero potential

    // The second cell at a higher pressure: unfrozen, the direction follows the potential.
    f.setCell(b, 20.1e6, 0.4);
    m.updateCellProperties();
    flux = fluxOf(m, k);
    EXPECT_EQ(m.upwindDirections()[3 * kk + 1], -1);
    EXPECT_LT(flux.value(1), 0.0);
    // The oil mobility is the second cell's: its saturation derivative is in the second half.
    EXPECT_NE(flux.secondCell(1)[1], 0.0);
    EXPECT_EQ(flux.firstCell(1)[1], 0.0);

    // Frozen, a stored -1 keeps the second cell upstream after the potential changed sign.
    m.setUpwindFrozen(true);
    f.setCell(b, 19.9e6, 0.4);
    m.updateCellProperties();
    flux = fluxOf(m, k);
    EXPECT_EQ(m.upwindDirections()[3 * kk + 1], -1);
    EXPECT_GT(flux.value(1), 0.0);
    EXPECT_NE(flux.secondCell(1)[1], 0.0);
    EXPECT_EQ(flux.firstCell(1)[1], 0.0);

    // With no direction fixed (a new Newton solve) the sign of the potential decides.
    m.startNewtonSolve();
    flux = fluxOf(m, k);
    EXPECT_NE(flux.firstCell(1)[1], 0.0);
    EXPECT_EQ(flux.secondCell(1)[1], 0.0);
    EXPECT_NE(a, b);
}

TEST(ConnectionFlux, PhasePresentOnlyDownstreamCarriesNothing) {
    ModelFixture<3> f;  // black oil
    f.setUniform(25e6, 0.3, 120.0, kUndersaturatedOil);
    const int k = connectionOfKind(f.grid, 0);
    const std::size_t kk = static_cast<std::size_t>(k);
    const int a = f.grid.connections[kk].cell1;
    const int b = f.grid.connections[kk].cell2;
    // Free gas only in the second cell, which is at the lower pressure: gas would flow from a to b,
    // but a has no gas.
    f.setCell(b, 24.9e6, 0.3, 0.2, kThreePhase);
    Model<3>& m = *f.model;
    m.updateCellProperties();
    BlockPattern<3> pattern;
    m.buildPattern(pattern);
    const ConnectionFlux<3> flux = fluxOf(m, k);
    EXPECT_EQ(m.upwindDirections()[3 * kk + 2], 1);  // decided, on the gas potential
    // The gas component travels only dissolved in the oil, which flows from a to b.
    const CellProps<3>& pa = m.props[static_cast<std::size_t>(a)];
    const double oilFlux = flux.value(1);
    EXPECT_GT(oilFlux, 0.0);
    const double rsRatio = pa.phaseProps.x[1][2].value / pa.phaseProps.x[1][1].value;
    EXPECT_NEAR(flux.value(2) / oilFlux, rsRatio, 1e-12 * rsRatio);
    // No derivative with respect to the second cell's gas saturation enters through a gas mobility:
    // the dissolved gas row follows the oil row there.
    EXPECT_NEAR(flux.secondCell(2)[2], rsRatio * flux.secondCell(1)[2],
                1e-10 * std::fabs(flux.secondCell(2)[2]) + 1e-30);
}

// Components absent from a phase are left out of its flux only while the phase flux is finite: an
// infinite water mobility must still reach the oil and gas rows (as 0 x inf), so that the residual
// check sees the broken cell in every equation.
TEST(ConnectionFlux, NonFinitePhaseFluxReachesEveryRow) {
    ModelFixture<3> f;  // black oil
    f.setUniform(25e6, 0.3, 120.0, kUndersaturatedOil);
    const int k = connectionOfKind(f.grid, 0);
    const std::size_t kk = static_cast<std::size_t>(k);
    Model<3>& m = *f.model;
    m.updateCellProperties();
    const ConnectionFlux<3> finite = fluxOf(m, k);
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(std::isfinite(finite.value(r))) << "row " << r;
    for (const int cell : {f.grid.connections[kk].cell1, f.grid.connections[kk].cell2})
        m.props[static_cast<std::size_t>(cell)].mobility[0].value = std::numeric_limits<double>::infinity();
    const ConnectionFlux<3> broken = fluxOf(m, k);
    for (int r = 0; r < 3; ++r) EXPECT_FALSE(std::isfinite(broken.value(r))) << "row " << r;
}

TEST(ConnectionFlux, PermeabilityMultipliersScaleByTheirHarmonicMean) {
    ModelFixture<3> f;
    modeltest::setMixedStates(f);
    Model<3>& m = *f.model;
    m.updateCellProperties();
    const int k = connectionOfKind(f.grid, 2);
    const ConnectionFlux<3> plain = fluxOf(m, k);
    m.geomechanics().permFac.assign(static_cast<std::size_t>(f.cellCount()), 1.0);
    const CellConnection& c = f.grid.connections[static_cast<std::size_t>(k)];
    m.geomechanics().permFac[static_cast<std::size_t>(c.cell1)] = 0.5;
    m.geomechanics().permFac[static_cast<std::size_t>(c.cell2)] = 2.0;
    const ConnectionFlux<3> scaled = fluxOf(m, k);
    const double mean = 2.0 / (1.0 / 0.5 + 1.0 / 2.0);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(scaled.value(r), mean * plain.value(r), 1e-14 * std::fabs(plain.value(r)));
        EXPECT_NEAR(scaled.firstCell(r)[0], mean * plain.firstCell(r)[0],
                    1e-14 * std::fabs(plain.firstCell(r)[0]));
    }
}

TEST(ConnectionFlux, GravityDrainageShiftsWaterAndOilPotentials) {
    CaseOptions o;
    o.gas = false;
    ModelFixture<2> f(o);
    Model<2>& m = *f.model;
    const int k = connectionOfKind(f.grid, 0);
    const std::size_t kk = static_cast<std::size_t>(k);
    CellConnection& c = f.grid.connections[kk];
    f.setUniform(20e6, 0.4);
    f.setCell(c.cell1, 20e6, 0.45);  // more water in the matrix block: positive drainage term
    m.updateCellProperties();
    const ConnectionFlux<2> regular = fluxOf(m, k);

    c.kind = ConnectionKind::MatrixFracture;
    m.options.gravityDrainage = GravityDrainage::SurfaceDensities;
    m.options.matrixHeights.assign(f.grid.connections.size(), 0.0);
    m.options.matrixHeights[kk] = 2.0;
    m.startNewtonSolve();
    const ConnectionFlux<2> drained = fluxOf(m, k);
    // Water potential rises by G and oil falls by G, so water flows more and oil less from a to b.
    EXPECT_GT(drained.value(0), regular.value(0));
    EXPECT_LT(drained.value(1), regular.value(1));
    // With *GRAVDR 1 the density difference is constant: G depends on the saturations only, so the
    // pressure derivatives keep their form.
    const SatTable& t = m.satTables()[0];
    const double span = 1.0 - t.swConnate - t.sorw;
    const double g = m.options.gravity * 200.0 * 2.0 * (0.45 - 0.4) / span;  // 1000 - 800 kg/m3, h = 2 m
    const CellProps<2>& pa = m.props[static_cast<std::size_t>(c.cell1)];
    const double waterMobility = pa.phaseProps.rho[0].value * pa.mobility[0].value * c.trans;
    EXPECT_NEAR(drained.value(0) - regular.value(0), waterMobility * g, 1e-9 * waterMobility * g);
    // Other connection kinds or a zero height leave the fluxes alone.
    m.options.matrixHeights[kk] = 0.0;
    EXPECT_EQ(fluxOf(m, k).value(0), regular.value(0));
    // Reservoir densities (*GRAVDR 2) bring density derivatives; checked against differences.
    const modeltest::SingleThread single;
    m.options.matrixHeights[kk] = 2.0;
    m.options.gravityDrainage = GravityDrainage::ReservoirDensities;
    modeltest::setMixedStates(f);
    EXPECT_LT(modeltest::fluxDerivativeError(m, k), 1e-6);
    m.options.gravityDrainage = GravityDrainage::SurfaceDensities;
    EXPECT_LT(modeltest::fluxDerivativeError(m, k), 1e-6);
}

TEST(ConnectionFlux, VelocitySensitivityUsesTheUpstreamSlot) {
    ModelFixture<2> f;
    f.setUniform(20e6, 0.4);
    Model<2>& m = *f.model;
    const int k = connectionOfKind(f.grid, 0);
    const CellConnection& c = f.grid.connections[static_cast<std::size_t>(k)];
    f.setCell(c.cell2, 19.9e6, 0.4);  // the first cell upstream for both phases
    m.updateCellProperties();
    CellProps<2>& pa = m.props[static_cast<std::size_t>(c.cell1)];
    pa.processToWrite().mobilityVelocitySensitivity = {3.0, 5.0, 0.0};
    pa.mobility[0] = AD<2>(0.0);  // zero water mobility still reports its sensitivity
    std::vector<double> term1(2), term2(2, 9.0);
    ConnectionFlux<2> flux;
    m.connectionFlux(k, flux, term1.data(), term2.data());
    EXPECT_EQ(term2, std::vector<double>(2, 0.0));
    double expected[2] = {0.0, 0.0};
    for (int j = 0; j < 2; ++j) {
        const double phi =
            m.props[static_cast<std::size_t>(c.cell1)].phasePressure[static_cast<std::size_t>(j)].value -
            m.props[static_cast<std::size_t>(c.cell2)].phasePressure[static_cast<std::size_t>(j)].value;
        const double base = c.trans * pa.phaseProps.rho[static_cast<std::size_t>(j)].value * phi *
                            pa.process().mobilityVelocitySensitivity[static_cast<std::size_t>(j)];
        for (int comp = 0; comp < 2; ++comp)
            expected[comp] +=
                base * pa.phaseProps.x[static_cast<std::size_t>(j)][static_cast<std::size_t>(comp)].value;
    }
    EXPECT_NEAR(term1[0], expected[0], 1e-12 * std::fabs(expected[0]));
    EXPECT_NEAR(term1[1], expected[1], 1e-12 * std::fabs(expected[1]));
    EXPECT_EQ(flux.value(0), 0.0);  // no water flows
}

TEST(ConnectionFlux, HeatConductionThroughTwoHalfCells) {
    // A thermal oil-water model (N = 3, temperature last). The records are filled by hand: with no
    // phase present nothing is advected, so the energy row holds the conduction term alone.
    modeltest::BlockModel<3> t(3, 2, 2, 4.0, false, true);
    Model<3>& m = *t.model;
    m.props.assign(static_cast<std::size_t>(t.grid.activeCount()), CellProps<3>{});
    for (int c = 0; c < t.grid.activeCount(); ++c)
        m.props[static_cast<std::size_t>(c)].temperature = AD<3>(350.0 + 2.0 * c, 2);
    const int k = connectionOfKind(t.grid, 0);
    CellConnection& c = t.grid.connections[static_cast<std::size_t>(k)];
    const std::size_t a = static_cast<std::size_t>(c.cell1);
    const std::size_t b = static_cast<std::size_t>(c.cell2);
    // Conductivities of 2 and 3 W/(m K), the first with a pressure derivative of 1e-7 per Pa so that
    // the conductance carries derivatives too; no advected energy.
    m.props[a].processToWrite().thermalConductivity = AD<3>(20e6, 0) * 1e-7;
    m.props[b].processToWrite().thermalConductivity = AD<3>(3.0);
    const double ga = c.geomFactor1;
    const double gb = c.geomFactor2;
    ASSERT_GT(ga, 0.0);
    ASSERT_GT(gb, 0.0);
    const double ka = ga * 2.0;
    const double kb = gb * 3.0;
    const double conductance = ka * kb / (ka + kb);
    const double ta = m.props[a].temperature.value;
    const double tb = m.props[b].temperature.value;

    struct Case {
        const char* name;
        double factor1, factor2, conductivityA;
        bool conducts;
    };
    const std::vector<Case> cases = {
        {"both half-factors positive", ga, gb, 2.0, true},
        {"second half-factor zero", ga, 0.0, 2.0, false},
        {"first half-factor negative", -ga, gb, 2.0, false},
        {"first conductance zero", ga, gb, 0.0, false},
    };
    for (const Case& q : cases) {
        c.geomFactor1 = q.factor1;
        c.geomFactor2 = q.factor2;
        m.props[a].processToWrite().thermalConductivity.value = q.conductivityA;
        m.startNewtonSolve();
        const ConnectionFlux<3> flux = fluxOf(m, k);
        if (q.conducts) {
            EXPECT_NEAR(flux.value(2), conductance * (ta - tb), 1e-12 * std::fabs(conductance * (ta - tb)))
                << q.name;
            EXPECT_NEAR(flux.firstCell(2)[2], conductance, 1e-12 * conductance) << q.name;
            EXPECT_NEAR(flux.secondCell(2)[2], -conductance, 1e-12 * conductance) << q.name;
            // dK/dp_a = K^2 / ka^2 * ga * dkappa_a/dp
            const double dK = conductance * conductance / (ka * ka) * ga * 1e-7;
            EXPECT_NEAR(flux.firstCell(2)[0], dK * (ta - tb), 1e-9 * std::fabs(dK * (ta - tb))) << q.name;
        } else {
            EXPECT_EQ(flux.value(2), 0.0) << q.name;
            EXPECT_EQ(flux.firstCell(2)[2], 0.0) << q.name;
        }
    }
}

// Equal bit for bit; any NaN equals any NaN (the sign of a NaN carries nothing).
bool sameBits(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

template <int M>
::testing::AssertionResult sameAD(const AD<M>& x, const AD<M>& y) {
    if (!sameBits(x.value, y.value))
        return ::testing::AssertionFailure() << "value " << x.value << " vs " << y.value;
    for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k)
        if (!sameBits(x.d[k], y.d[k]))
            return ::testing::AssertionFailure() << "slot " << k << ": " << x.d[k] << " vs " << y.d[k];
    return ::testing::AssertionSuccess();
}

// The flux's one-cell products against the general two-sided operators on lifted factors, over values
// and derivatives drawn from zeros of both signs, tiny, huge, infinite and NaN entries.
template <int N>
void expectOneCellProductsMatchTheGeneralOnes() {
    using Two = AD<2 * N>;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> table = {0.0, -0.0, 1.0, -2.5, 3e-300, -1e300, 7.25, inf, -inf, nan};
    const std::size_t t = table.size();
    // The i-th value of a family: entries of the table in an order that differs between families.
    const auto one = [&](std::size_t i, std::size_t family) {
        AD<N> v(table[i % t]);
        for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k)
            v.d[k] = table[(i / t + 3 * k + family * (k + 1)) % t];
        return v;
    };
    const auto two = [&](std::size_t i, std::size_t family) {
        Two v(table[i % t]);
        for (std::size_t k = 0; k < static_cast<std::size_t>(2 * N); ++k)
            v.d[k] = table[(i / t + 2 * k + family * (k + 2)) % t];
        return v;
    };
    const std::size_t count = t * t * 2;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; j += 7) {
            const AD<N> a = one(i, 1);
            const AD<N> b = one(j, 2);
            const Two p = two(i + j, 3);
            const double c = table[(i + 2 * j) % t];
            for (const bool first : {true, false}) {
                const Two general = onCell<N>(a, first) * onCell<N>(b, first);
                const OnOneCell<N> product = productOnCell<N>(a, b, first);
                ASSERT_TRUE(sameAD(lifted(product), general)) << "product " << i << " " << j << " " << first;
                ASSERT_TRUE(sameAD(lifted(scaled(product, c)), c * general)) << "scaled " << i << " " << j;
                ASSERT_TRUE(sameAD(timesTwoSided<N>(scaled(product, c), p), c * general * p))
                    << "times two-sided " << i << " " << j << " " << first;
                ASSERT_TRUE(sameAD(timesOnCell<N>(p, a, first), p * onCell<N>(a, first)))
                    << "times one cell " << i << " " << j << " " << first;
            }
            ASSERT_TRUE(sameAD(meanOfCells<N>(a, b), 0.5 * (onFirstCell<N>(a) + onSecondCell<N>(b))))
                << "mean " << i << " " << j;
            ASSERT_TRUE(
                sameAD(differenceOfCells<N>(a, b, c, p), onFirstCell<N>(a) - onSecondCell<N>(b) - c * p))
                << "difference " << i << " " << j;
            Two divided = p;
            divided /= Two(1.0);
            Two byOne = p;
            divideByOne(byOne);
            ASSERT_TRUE(sameAD(byOne, divided)) << "division by one " << i << " " << j;
        }
    }
}

// The flux of a connection without optional terms against the general flux of the same inputs, bit
// for bit, on every connection of mixed phase states, with cell records given zeros of both signs,
// a zero potential, infinite and NaN entries.
template <int N>
void expectPlainFluxesMatchTheGeneralOnes(const CaseOptions& o) {
    ModelFixture<N> f(o);
    modeltest::setMixedStates(f);
    Model<N>& m = *f.model;
    m.updateCellProperties();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Props = CellProps<N>;
    struct Change {
        const char* what;
        void (*apply)(Props& a, Props& b, double inf, double nan);
    };
    const Change changes[] = {
        {"as evaluated", [](Props&, Props&, double, double) {}},
        {"equal pressures and densities",
         [](Props& a, Props& b, double, double) {
             b.phasePressure = a.phasePressure;
             b.phaseProps.rho = a.phaseProps.rho;
         }},
        {"negative zeros",
         [](Props& a, Props& b, double, double) {
             for (std::size_t j = 0; j < 3; ++j) {
                 a.mobility[j].d[0] = -0.0;
                 b.phaseProps.rho[j].d[1] = -0.0;
                 for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c)
                     if (a.phaseProps.x[j][c].value == 0.0) a.phaseProps.x[j][c].value = -0.0;
             }
         }},
        {"infinite water mobility",
         [](Props& a, Props& b, double inf, double) {
             a.mobility[0].value = inf;
             b.mobility[0].value = inf;
         }},
        {"NaN oil pressure derivative",
         [](Props& a, Props&, double, double nan) { a.phasePressure[1].d[0] = nan; }},
        {"NaN gas density", [](Props&, Props& b, double, double nan) { b.phaseProps.rho[2].value = nan; }},
        {"unit fractions with negative zero slopes",
         [](Props& a, Props& b, double, double) {
             for (std::size_t j = 0; j < 3; ++j) {
                 for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c) {
                     if (a.phaseProps.x[j][c].value == 1.0) a.phaseProps.x[j][c].d[0] = -0.0;
                     if (b.phaseProps.x[j][c].value == 1.0) b.phaseProps.x[j][c].d.fill(-0.0);
                 }
                 a.phasePressure[j].d[1] = -0.0;
             }
         }},
        {"infinite water density slope",
         [](Props& a, Props&, double inf, double) { a.phaseProps.rho[0].d[0] = inf; }},
    };
    for (const Change& change : changes) {
        for (std::size_t k = 0; k < f.grid.connections.size(); ++k) {
            const CellConnection& c = f.grid.connections[k];
            Props a = m.props[static_cast<std::size_t>(c.cell1)];
            Props b = m.props[static_cast<std::size_t>(c.cell2)];
            change.apply(a, b, inf, nan);
            FluxCell<N> fa;
            FluxCell<N> fb;
            fa.fill(a);
            fb.fill(b);
            ConnectionFlux<N> plain;
            ConnectionFlux<N> general;
            m.template connectionFluxTerms<true>(static_cast<int>(k), fa, fb, plain, nullptr, nullptr);
            m.template connectionFluxTerms<false>(static_cast<int>(k), fa, fb, general, nullptr, nullptr);
            // The same copies with no mass fraction marked 1: every component term is a product.
            FluxCell<N> productsA = fa;
            FluxCell<N> productsB = fb;
            productsA.unitFractions = 0;
            productsB.unitFractions = 0;
            ConnectionFlux<N> products;
            m.template connectionFluxTerms<true>(static_cast<int>(k), productsA, productsB, products, nullptr,
                                                 nullptr);
            for (std::size_t r = 0; r < static_cast<std::size_t>(N); ++r) {
                ASSERT_TRUE(sameAD(plain.rows[r], general.rows[r]))
                    << change.what << ", N " << N << ", connection " << k << ", row " << r;
                ASSERT_TRUE(sameAD(plain.rows[r], products.rows[r]))
                    << change.what << ", products, N " << N << ", connection " << k << ", row " << r;
            }
        }
    }
}

TEST(ConnectionFlux, PlainFluxesGiveTheBitsOfTheGeneralFlux) {
    CaseOptions oilWater;
    oilWater.gas = false;
    expectPlainFluxesMatchTheGeneralOnes<2>(oilWater);
    expectPlainFluxesMatchTheGeneralOnes<3>(CaseOptions{});
    CaseOptions wetGas;
    wetGas.wetGas = true;
    wetGas.chemicals = 1;
    expectPlainFluxesMatchTheGeneralOnes<4>(wetGas);
}

// The branch-free zero, finiteness and unit tests of the flux-input copies against plain ones, with
// the value or one derivative set to zeros of both signs, the smallest subnormal, infinities and NaN.
TEST(ConnectionFlux, BranchFreeValueTestsMatchThePlainOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double entries[] = {0.0,  -0.0, std::numeric_limits<double>::denorm_min(), -1e-300, 1.0, inf,
                              -inf, nan};
    for (int slot = 0; slot < 4; ++slot) {
        for (const double e : entries) {
            AD<3> v;
            if (slot == 0)
                v.value = e;
            else
                v.d[static_cast<std::size_t>(slot - 1)] = e;
            EXPECT_EQ(fluxdetail::exactlyZeroBits(v), fluxdetail::exactlyZero(v))
                << "slot " << slot << " " << e;
            bool finite = std::isfinite(v.value);
            for (const double d : v.d) finite = finite && std::isfinite(d);
            EXPECT_EQ(fluxdetail::allFiniteBits(v), finite) << "slot " << slot << " " << e;
            // The same entry beside a value of 1.
            AD<3> u = v;
            u.value = 1.0;
            bool flat = true;
            for (const double d : u.d) flat = flat && d == 0.0;
            EXPECT_EQ(fluxdetail::exactlyOneBits(u), flat) << "slot " << slot << " " << e;
            EXPECT_EQ(fluxdetail::exactlyOneBits(v), slot == 0 && e == 1.0) << "slot " << slot << " " << e;
        }
    }
}

TEST(ConnectionFlux, OneCellProductsMatchTheGeneralProductsBitForBit) {
    expectOneCellProductsMatchTheGeneralOnes<2>();
    expectOneCellProductsMatchTheGeneralOnes<3>();
    expectOneCellProductsMatchTheGeneralOnes<4>();
}

}  // namespace
}  // namespace zan
