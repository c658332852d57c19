// The inflow law of the wells: producer and injector rates against the formula worked from the cell
// records, reverse flow with and without blocking, mobility options of injectors, mixed crossflow,
// closed connections, and the derivatives of the rates against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "model/well_terms_fixture.hpp"

namespace zan {
namespace perforation_rates_test {

using modeltest::CaseOptions;
using modeltest::constraint;
using modeltest::injectorSpec;
using modeltest::producerSpec;
using modeltest::WellCase;

constexpr double kG = 9.80665;

template <int N>
using Rates = std::array<AD<N + 1>, N>;

template <int N>
Rates<N> ratesOf(const Model<N>& m, const Well& w, std::size_t k, double bhp, bool block) {
    Rates<N> r;
    m.perforationRates(w, w.perforations.at(k), bhp, r.data(), block, nullptr);
    return r;
}

// Density-times-depth head of connection k below the well's reference depth.
inline double head(const Well& w, std::size_t k) {
    return (w.perforations.at(k).depth - w.refDepth) * w.density * kG;
}

// Density of pure water at the cell's oil pressure, from the fluid itself.
template <int N>
double waterDensityAt(const Model<N>& m, int cell) {
    PhaseProps<N> stream;
    AD<N> z[N];
    z[0] = AD<N>(1.0);
    m.fluid->flash(0, m.props[static_cast<std::size_t>(cell)].phasePressure[1], z,
                   AD<N>(m.cells[static_cast<std::size_t>(cell)].temperature), stream);
    return stream.rho[0].value;
}

TEST(PerforationRate, ProducerRatesFollowThePhaseInflow) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
    const Model<3>& m = c.model();
    const Well& w = c.well(0);
    ASSERT_EQ(w.perforations.size(), 2u);
    EXPECT_DOUBLE_EQ(w.refDepth, w.perforations[0].depth);  // the reference connection is the first
    for (std::size_t k = 0; k < 2; ++k) {
        const Perforation& perf = w.perforations[k];
        const CellProps<3>& p = m.props[static_cast<std::size_t>(perf.cell)];
        const double dp = p.phasePressure[1].value - w.bhp - head(w, k);
        ASSERT_GT(dp, 1e6);
        std::array<double, 3> expected{};
        for (int j = 0; j < 3; ++j) {
            if (!p.phaseProps.present[j]) continue;
            const double q = perf.wi * p.phaseProps.rho[j].value * p.mobility[j].value * dp;
            for (int comp = 0; comp < 3; ++comp) expected[comp] -= q * p.phaseProps.x[j][comp].value;
        }
        const Rates<3> r = ratesOf(m, w, k, w.bhp, true);
        for (int comp = 0; comp < 3; ++comp) {
            EXPECT_LT(r[comp].value, 0.0) << "connection " << k << " component " << comp;
            EXPECT_NEAR(r[comp].value, expected[comp], 1e-12 * std::fabs(expected[comp])) << k << " " << comp;
        }
        // The bottom connection lies 4 m below the reference: its head is 650 kg/m3 g 4 m.
        if (k == 1) {
            EXPECT_NEAR(head(w, k), 650.0 * kG * 4.0, 1e-9);
        }
    }
}

TEST(PerforationRate, InjectorRatesFollowTheTotalMobilityAndTheStreamDensity) {
    WellCase<3> c({injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
    const Model<3>& m = c.model();
    Well& w = c.well(0);
    for (std::size_t k = 0; k < 2; ++k) {
        const Perforation& perf = w.perforations[k];
        const CellProps<3>& p = m.props[static_cast<std::size_t>(perf.cell)];
        const double dp = w.bhp + head(w, k) - p.phasePressure[1].value;
        const double lambda = p.mobility[0].value + p.mobility[1].value + p.mobility[2].value;
        const double rho = waterDensityAt(m, perf.cell);
        const Rates<3> r = ratesOf(m, w, k, w.bhp, true);
        EXPECT_NEAR(r[0].value, perf.wi * lambda * dp * rho, 1e-12 * r[0].value) << k;
        EXPECT_EQ(r[1].value, 0.0);
        EXPECT_EQ(r[2].value, 0.0);
        EXPECT_NEAR(m.injectedStreamDensity(w, perf.cell).value, rho, 1e-12 * rho);
    }

    // *UNWEIGHT with given well indices: unit mobility, whatever the cell's saturations.
    const std::size_t cell0 = static_cast<std::size_t>(w.perforations[0].cell);
    const double dp0 = w.bhp + head(w, 0) - m.props[cell0].phasePressure[1].value;
    w.unweighted = true;
    const double unit = ratesOf(m, w, 0, w.bhp, true)[0].value;
    EXPECT_NEAR(unit, w.perforations[0].wi * dp0 * waterDensityAt(m, w.perforations[0].cell), 1e-12 * unit);
    // *INJMOB *FLUID: the mobility of the water stream, 1 / mu_w.
    w.unweighted = false;
    w.fluidMobility = true;
    PhaseProps<3> stream;
    m.injectedStreamProps(w, w.perforations[0].cell, stream);
    ASSERT_TRUE(stream.present[0]);
    EXPECT_FALSE(stream.present[1] || stream.present[2]);
    const double fluid = ratesOf(m, w, 0, w.bhp, true)[0].value;
    EXPECT_NEAR(fluid, unit / stream.mu[0].value, 1e-12 * fluid);
    EXPECT_NEAR(m.injectedFluidMobility(w, w.perforations[0].cell).value, 1.0 / stream.mu[0].value,
                1e-9 / stream.mu[0].value);
}

TEST(PerforationRate, ReverseFlowIsBlockedOrCarriesTheConnectionsOwnFluid) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                   injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    const Model<3>& m = c.model();
    const Well& producer = c.well(0);
    const Well& injector = c.well(1);
    const double pP = m.props[static_cast<std::size_t>(producer.perforations[0].cell)].phasePressure[1].value;
    const double pI = m.props[static_cast<std::size_t>(injector.perforations[0].cell)].phasePressure[1].value;

    // A producer above the cell pressure: nothing with blocking (the default *ZERO-FLOW), the cell's
    // own phases flowing into the cell without it.
    const Rates<3> blockedP = ratesOf(m, producer, 0, pP + 1e6, true);
    const Rates<3> openP = ratesOf(m, producer, 0, pP + 1e6, false);
    for (int comp = 0; comp < 3; ++comp) {
        EXPECT_EQ(blockedP[comp].value, 0.0);
        EXPECT_EQ(blockedP[comp].d, (std::array<double, 4>{}));
        EXPECT_GT(openP[comp].value, 0.0) << comp;
    }
    // An injector below the cell pressure: nothing with blocking, production of its own stream
    // (water only) without it.
    const Rates<3> blockedI = ratesOf(m, injector, 0, pI - 1e6, true);
    const Rates<3> openI = ratesOf(m, injector, 0, pI - 1e6, false);
    for (int comp = 0; comp < 3; ++comp) EXPECT_EQ(blockedI[comp].value, 0.0);
    EXPECT_LT(openI[0].value, 0.0);
    EXPECT_EQ(openI[1].value, 0.0);
    EXPECT_EQ(openI[2].value, 0.0);
    // The reservoir-volume rate never counts reverse flow.
    EXPECT_EQ(m.perforationReservoirRates(producer, producer.perforations[0], pP + 1e6).value, 0.0);
    EXPECT_EQ(m.perforationReservoirRates(injector, injector.perforations[0], pI - 1e6).value, 0.0);
}

TEST(PerforationRate, MixedCrossflowInjectsTheWellboreMixture) {
    WellSpec spec = producerSpec({constraint(WellControlType::Bhp, false, 20e6)});
    spec.fullyMixedCrossflow = true;
    WellCase<3> c({spec});
    Model<3>& m = c.model();
    Well& w = c.well(0);
    ASSERT_TRUE(w.crossflow);
    Perforation& perf = w.perforations[0];
    perf.backflow = {0.5, 0.3, 0.2};
    perf.backflowTotal = 700.0;
    const CellProps<3>& p = m.props[static_cast<std::size_t>(perf.cell)];
    const double bhp = p.phasePressure[1].value + 1e6;
    const double lambda = p.mobility[0].value + p.mobility[1].value + p.mobility[2].value;
    const double q = perf.wi * lambda * (-1e6);

    Rates<3> r;
    m.perforationRates(w, perf, bhp, r.data(), true);
    EXPECT_EQ(perf.flowSign, -1);
    for (int comp = 0; comp < 3; ++comp)
        EXPECT_NEAR(r[comp].value, -q * 700.0 * perf.backflow[comp], 1e-12 * r[comp].value) << comp;

    // With the upwind directions frozen a connection remembered as producing keeps its phase inflow,
    // even after the drawdown turns negative; the law without storage leaves the memory alone.
    perf.flowSign = 1;
    m.setUpwindFrozen(true);
    std::int32_t decided = 7;
    m.perforationRates(w, static_cast<const Perforation&>(perf), bhp, r.data(), true, &decided);
    EXPECT_EQ(decided, 7);
    EXPECT_EQ(perf.flowSign, 1);
    const Rates<3> unblocked = ratesOf(m, w, 0, bhp, false);
    for (int comp = 0; comp < 3; ++comp) EXPECT_DOUBLE_EQ(r[comp].value, unblocked[comp].value);
    // Released, the state is decided from the drawdown again (and stored).
    m.setUpwindFrozen(false);
    m.perforationRates(w, static_cast<const Perforation&>(perf), bhp, r.data(), true, &decided);
    EXPECT_EQ(decided, -1);
    // Without a usable mixture the default rule applies: nothing flows back.
    perf.backflowTotal = 0.0;
    m.perforationRates(w, perf, bhp, r.data(), true);
    for (int comp = 0; comp < 3; ++comp) EXPECT_EQ(r[comp].value, 0.0);
}

TEST(PerforationRate, ClosedConnectionsAndStoppedWellsCarryNothing) {
    struct Case {
        const char* what;
        void (*change)(Well&);
    };
    const std::vector<Case> cases{
        {"closed connection", [](Well& w) { w.perforations[0].open = false; }},
        {"shut well", [](Well& w) { w.open = false; }},
        {"zero group share", [](Well& w) { w.zeroGroupTarget = true; }},
    };
    for (const Case& k : cases) {
        WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                       injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
        for (std::size_t wi = 0; wi < 2; ++wi) {
            Well& w = c.well(wi);
            k.change(w);
            const Rates<3> r = ratesOf(c.model(), w, 0, w.bhp, false);
            for (int comp = 0; comp < 3; ++comp) {
                EXPECT_EQ(r[comp].value, 0.0) << k.what;
                EXPECT_EQ(r[comp].d, (std::array<double, 4>{})) << k.what;
            }
            EXPECT_EQ(c.model().perforationReservoirRates(w, w.perforations[0], w.bhp).value, 0.0) << k.what;
        }
    }
}

TEST(PerforationRate, StoredHeadsReplaceDensityTimesDepth) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
    Well& w = c.well(0);
    // The same connection pressure, bhp + 2e5 Pa, reached through the density-times-depth head.
    const Rates<3> reference = ratesOf(c.model(), w, 1, w.bhp + 2e5 - head(w, 1), true);
    w.perforations[1].dpHead = 2e5;
    w.headsValid = true;
    const Rates<3> stored = ratesOf(c.model(), w, 1, w.bhp, true);
    for (int comp = 0; comp < 3; ++comp)
        EXPECT_NEAR(stored[comp].value, reference[comp].value, 1e-12 * std::fabs(reference[comp].value));
}

TEST(PerforationRate, ReservoirVolumeRateIsTheVolumeInflow) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhf, false, 1e-3)}),
                   injectorSpec({constraint(WellControlType::Bhf, true, 1e-3)})});
    const Model<3>& m = c.model();
    for (std::size_t wi = 0; wi < 2; ++wi) {
        const Well& w = c.well(wi);
        const Perforation& perf = w.perforations[1];
        const CellProps<3>& p = m.props[static_cast<std::size_t>(perf.cell)];
        const double lambda = p.mobility[0].value + p.mobility[1].value + p.mobility[2].value;
        const double dp = w.injector ? w.bhp + head(w, 1) - p.phasePressure[1].value
                                     : p.phasePressure[1].value - w.bhp - head(w, 1);
        const double expected = (w.injector ? 1.0 : -1.0) * perf.wi * lambda * dp;
        EXPECT_NEAR(m.perforationReservoirRates(w, perf, w.bhp).value, expected, 1e-12 * std::fabs(expected));
    }
}

// Largest column-wise relative error of the AD derivatives of a perforation's rates (and of its
// reservoir-volume rate as an extra row) against central differences in the cell's variables and
// the BHP.
template <int N>
double rateDerivativeError(Model<N>& m, const Well& w, std::size_t k, double bhp, bool block) {
    const modeltest::SingleThread single;
    const Perforation& perf = w.perforations.at(k);
    auto rows = [&](double b) {
        std::array<AD<N + 1>, N + 1> r;
        m.perforationRates(w, perf, b, r.data(), block, nullptr);
        r[N] = m.perforationReservoirRates(w, perf, b);
        return r;
    };
    m.updateCellProperties();
    const auto ad = rows(bhp);
    std::array<std::array<double, N + 1>, N + 1> fd{};  // [row][column]
    for (int v = 0; v <= N; ++v) {
        const std::size_t at = static_cast<std::size_t>(perf.cell) * N + static_cast<std::size_t>(v);
        const double x0 = v < N ? m.primaryVariables()[at] : bhp;
        const double h = v < N ? modeltest::fdStep(x0) : 1e-6 * bhp;
        std::array<AD<N + 1>, N + 1> plus, minus;
        if (v < N) {
            m.setUnknown(at, x0 + h);
            m.updateCellProperties();
            plus = rows(bhp);
            m.setUnknown(at, x0 - h);
            m.updateCellProperties();
            minus = rows(bhp);
            m.setUnknown(at, x0);
            m.updateCellProperties();
        } else {
            plus = rows(bhp + h);
            minus = rows(bhp - h);
        }
        for (int r = 0; r <= N; ++r) fd[r][v] = (plus[r].value - minus[r].value) / (2.0 * h);
    }
    double worst = 0.0;
    for (int v = 0; v <= N; ++v) {
        // The volume rate has other units than the mass rates: it is a column of its own.
        for (int group = 0; group < 2; ++group) {
            double scale = 0.0, error = 0.0;
            for (int r = group == 0 ? 0 : N; r < (group == 0 ? N : N + 1); ++r) {
                const double a = ad[r].d[v];
                scale = std::max({scale, std::fabs(a), std::fabs(fd[r][v])});
                error = std::max(error, std::fabs(a - fd[r][v]));
            }
            if (scale > 0.0) worst = std::max(worst, error / scale);
        }
    }
    return worst;
}

TEST(PerforationRate, DerivativesMatchCentralDifferences) {
    struct Case {
        const char* what;
        bool injector;
        std::size_t connection;  // 0: the free-gas top layer, 1: undersaturated oil below
        double bhpShift;         // from the cell pressure
        bool block;
        void (*change)(Well&);
    };
    const std::vector<Case> cases{
        {"producer, three phases", false, 0, -1.5e6, true, [](Well&) {}},
        {"producer, undersaturated oil", false, 1, -1.5e6, true, [](Well&) {}},
        {"producer flowing back unblocked", false, 1, 1e6, false, [](Well&) {}},
        {"water injector", true, 0, 2e6, true, [](Well&) {}},
        {"water injector, unit mobility", true, 1, 2e6, true, [](Well& w) { w.unweighted = true; }},
        {"water injector, stream mobility", true, 1, 2e6, true, [](Well& w) { w.fluidMobility = true; }},
        {"gas injector", true, 0, 2e6, true,
         [](Well& w) {
             w.injection = {0.0, 0.0, 1.0};
         }},
        {"injector producing unblocked", true, 0, -1e6, false, [](Well&) {}},
    };
    for (const Case& k : cases) {
        WellCase<3> c({k.injector ? injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})
                                  : producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
        Well& w = c.well(0);
        k.change(w);
        const std::size_t cell = static_cast<std::size_t>(w.perforations[k.connection].cell);
        const double bhp = c.model().props[cell].phasePressure[1].value + k.bhpShift - head(w, k.connection);
        EXPECT_LT(rateDerivativeError(c.model(), w, k.connection, bhp, k.block), 1e-6) << k.what;
    }
}

TEST(PerforationRate, OilWaterAndTracerModelsMatchCentralDifferences) {
    WellCase<2> ow({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                    injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    for (std::size_t w = 0; w < 2; ++w)
        EXPECT_LT(rateDerivativeError(ow.model(), ow.well(w), 1, ow.well(w).bhp, true), 1e-6)
            << "oil-water " << w;
    // A tracer travels with the water: the producer takes it out in the water phase's proportion.
    WellCase<4> tracer({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
    const Well& p = tracer.well(0);
    const Rates<4> r = ratesOf(tracer.model(), p, 0, p.bhp, true);
    EXPECT_LT(r[3].value, 0.0);
    EXPECT_LT(rateDerivativeError(tracer.model(), p, 0, p.bhp, true), 1e-6);
}

// Oil-water with a polymer in the water (component 2): *PLYVISC F(c) = 1 + 4 c up to 2 kg/m3, and
// with `shear` the *PLYSHLOG rows below at the reference concentration 1 kg/m3 (F = 5).
ChemFloodSetup polymerFlood(double waterDensity, bool shear) {
    const auto curve = [](std::vector<double> x, std::vector<double> y) {
        Table t;
        t.x = std::move(x);
        t.y = std::move(y);
        t.extrapolate = 1;
        return t;
    };
    ChemFloodSetup chem;
    chem.polymer.enabled = true;
    chem.polymer.viscosityTable = curve({0.0, 1.0, 2.0}, {1.0, 5.0, 9.0});
    chem.polymer.adsorptionTable = curve({0.0, 2.0}, {0.0, 0.0});
    chem.polymer.maxConcentration = 2.0;
    chem.polymerIndex = 2;
    chem.waterDensity = waterDensity;
    if (shear) chem.polymer.setShearLog(1.0, {1e-6, 1e-4, 1e-2, 1.0}, {1.0, 0.7, 0.3, 0.2});
    return chem;
}

// A polymer flood on the well fixture: every cell at `concentration` kg/m3 of polymer, the injector
// (if any) injecting water with `injected` kg/m3.
struct PolymerWells {
    WellCase<3> c;
    PolymerWells(const std::vector<WellSpec>& wells, bool shear, double concentration, double injected)
        : c(wells, oilWater()) {
        const double rhoW = c.f.spec.fluid.pvtRegions.at(0).waterDensity;
        c.model().setChemFlood(polymerFlood(rhoW, shear));
        for (int cell = 0; cell < c.cells(); ++cell)
            c.model().setUnknown(static_cast<std::size_t>(cell) * 3 + 2, concentration);
        for (Well& w : c.model().wells)
            if (w.injector) w.injection = {1.0, 0.0, injected / rhoW};
        c.model().updateCellProperties();
    }
    static CaseOptions oilWater() {
        CaseOptions o;
        o.gas = false;
        o.chemicals = 1;
        return o;
    }
};

// The shear factor of the *PLYSHLOG rows of polymerFlood at F and water velocity u, worked by hand:
// on the segment of the ln-velocities that holds the answer, g(E) = r_i + k (E - x_i) is linear, so
// E + g(E) = ln u gives E = (ln u - r_i + k x_i) / (1 + k), and the factor is exp(g(E)).
double handShearFactor(double f, double u) {
    const double x[4] = {std::log(1e-6), std::log(1e-4), std::log(1e-2), std::log(1.0)};
    const double m[4] = {1.0, 0.7, 0.3, 0.2};
    double r[4];
    for (int i = 0; i < 4; ++i) {
        const double b = (5.0 * m[i] - 1.0) / 4.0;  // normalised against F(1) = 5
        r[i] = std::log((1.0 + (f - 1.0) * b) / f);
    }
    const double l0 = std::log(u);
    if (l0 < x[0]) return 1.0;
    for (int i = 0; i < 3; ++i) {
        const double k = (r[i + 1] - r[i]) / (x[i + 1] - x[i]);
        const double e = (l0 - r[i] + k * x[i]) / (1.0 + k);
        if ((e >= x[i] || i == 0) && (e < x[i + 1] || i == 2)) return std::exp(r[i] + k * (e - x[i]));
    }
    return std::nan("");
}

// A BHP-controlled polymer injector with *PLYSHLOG takes more water than without it, by exactly the
// shear law: the water's share of the total mobility is divided by the factor at the velocity of the
// unsheared rate through the connection's mobile water. Worked by hand for the top connection.
TEST(PerforationRate, PolymerShearRaisesTheInjectionRateByTheShearLaw) {
    const std::vector<WellSpec> wells = {injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})};
    const double c = 0.8;  // kg/m3 in the cells and the injected water
    PolymerWells sheared(wells, true, c, c);
    PolymerWells plain(wells, false, c, c);
    const Model<3>& m = sheared.c.model();
    const Well& w = sheared.c.well(0);
    const Perforation& perf = w.perforations.at(0);
    ASSERT_GT(perf.flowArea, 0.0);
    const std::size_t cell = static_cast<std::size_t>(perf.cell);
    const CellProps<3>& p = m.props[cell];
    const CellStatic& cs = m.cells[cell];

    // The hand calculation, from the cell record's values.
    const double dp = w.bhp + head(w, 0) - p.phasePressure[1].value;
    const double water = p.mobility[0].value /
                         (p.process().waterMobilityFactor.value * p.process().polymerViscosityFactor.value);
    const double lambda = water + p.mobility[1].value;
    const double porosity = p.poreVolumeFactor.value / cs.bulkToPore;
    const double swcr = sheared.c.f.spec.satTables.at(0).swCritical;
    const double u = perf.wi * lambda * dp / (porosity * (p.saturation[0].value - swcr) * perf.flowArea);
    const double f = 1.0 + 4.0 * c;
    const double factor = handShearFactor(f, u);
    ASSERT_LT(factor, 0.999) << "velocity " << u << " m/s";
    ASSERT_GT(factor, 1.0 / f);
    const double shearedLambda = lambda - water + water / factor;
    const double rho = m.injectedStreamDensity(w, perf.cell).value;

    const Rates<3> r = ratesOf(m, w, 0, w.bhp, true);
    const Rates<3> r0 = ratesOf(plain.c.model(), plain.c.well(0), 0, w.bhp, true);
    EXPECT_NEAR(r0[0].value, perf.wi * lambda * dp * rho * w.injection[0], 1e-12 * r0[0].value);
    EXPECT_NEAR(r[0].value, perf.wi * shearedLambda * dp * rho * w.injection[0], 1e-10 * r[0].value);
    EXPECT_NEAR(r[2].value, perf.wi * shearedLambda * dp * rho * w.injection[2], 1e-10 * r[2].value);
    EXPECT_GT(r[0].value, r0[0].value * 1.001);
    EXPECT_EQ(r[1].value, 0.0);

    // Both connections: sheared or not, the derivatives (the shear factor's too) match differences.
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_GT(ratesOf(m, w, k, w.bhp, true)[0].value,
                  ratesOf(plain.c.model(), plain.c.well(0), k, w.bhp, true)[0].value)
            << k;
        EXPECT_LT(rateDerivativeError(sheared.c.model(), w, k, w.bhp, true), 1e-6) << k;
    }
}

// No shear at a connection without flow area, for an injector without polymer in its stream, or with
// unit mobility; a producer's water rate is divided by the factor of its own water rate.
TEST(PerforationRate, PolymerShearOnlyWhereTheLawApplies) {
    struct Case {
        const char* what;
        double injected;  // kg/m3 of polymer in the injected water
        void (*change)(Well&);
    };
    const std::vector<Case> cases = {
        {"no polymer injected", 0.0, [](Well&) {}},
        {"no flow area", 0.8, [](Well& w) { w.perforations[0].flowArea = 0.0; }},
        {"unit mobility", 0.8, [](Well& w) { w.unweighted = true; }},
    };
    const std::vector<WellSpec> wells = {injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})};
    for (const Case& k : cases) {
        PolymerWells sheared(wells, true, 0.8, k.injected);
        PolymerWells plain(wells, false, 0.8, k.injected);
        k.change(sheared.c.well(0));
        k.change(plain.c.well(0));
        const Well& w = sheared.c.well(0);
        const Rates<3> r = ratesOf(sheared.c.model(), w, 0, w.bhp, true);
        const Rates<3> r0 = ratesOf(plain.c.model(), plain.c.well(0), 0, w.bhp, true);
        for (int e = 0; e < 3; ++e) EXPECT_EQ(r[e].value, r0[e].value) << k.what << " " << e;
    }

    const std::vector<WellSpec> producer = {producerSpec({constraint(WellControlType::Bhp, false, 20e6)})};
    PolymerWells sheared(producer, true, 0.8, 0.0);
    PolymerWells plain(producer, false, 0.8, 0.0);
    const Model<3>& m = sheared.c.model();
    const Well& w = sheared.c.well(0);
    const Perforation& perf = w.perforations.at(1);
    const CellProps<3>& p = m.props[static_cast<std::size_t>(perf.cell)];
    const double dp = p.phasePressure[1].value - w.bhp - head(w, 1);
    const double porosity =
        p.poreVolumeFactor.value / m.cells[static_cast<std::size_t>(perf.cell)].bulkToPore;
    const double swcr = sheared.c.f.spec.satTables.at(0).swCritical;
    const double u =
        perf.wi * p.mobility[0].value * dp / (porosity * (p.saturation[0].value - swcr) * perf.flowArea);
    const double factor = handShearFactor(1.0 + 4.0 * 0.8, u);
    ASSERT_LT(factor, 0.999);
    const Rates<3> r = ratesOf(m, w, 1, w.bhp, true);
    const Rates<3> r0 = ratesOf(plain.c.model(), plain.c.well(0), 1, w.bhp, true);
    EXPECT_NEAR(r[0].value, r0[0].value / factor, 1e-10 * std::fabs(r[0].value));
    EXPECT_NEAR(r[2].value, r0[2].value / factor, 1e-10 * std::fabs(r[2].value));
    EXPECT_EQ(r[1].value, r0[1].value);
    EXPECT_LT(rateDerivativeError(sheared.c.model(), w, 1, w.bhp, true), 1e-6);
}

TEST(PerforationRate, ThermalInjectorCarriesTheStreamEnthalpy) {
    modeltest::CaseOptions o;
    o.gas = false;
    o.chemicals = 0;
    ModelOptions thermal;
    thermal.thermal = true;
    WellCase<3> c({injectorSpec({constraint(WellControlType::Bhp, true, 40e6)}),
                   producerSpec({constraint(WellControlType::Bhp, false, 20e6)})},
                  o, &thermal);
    Model<3>& m = c.model();
    ASSERT_EQ(m.layout().energy, 2);
    const Well& injector = c.well(0);
    const Rates<3> r = ratesOf(m, injector, 0, injector.bhp, true);
    AD<3> density;
    const double h = m.injectionFluidProperties(injector, injector.perforations[0].cell, &density).value;
    // The stream's flowing enthalpy includes p / rho at the cell's pressure.
    const double p = m.props[static_cast<std::size_t>(injector.perforations[0].cell)].phasePressure[1].value;
    EXPECT_GE(h, p / density.value * (1.0 - 1e-12));
    EXPECT_GT(r[0].value, 0.0);
    EXPECT_NEAR(r[2].value, r[0].value * h, 1e-12 * r[0].value * h);
    EXPECT_LT(rateDerivativeError(m, injector, 0, injector.bhp, true), 1e-6);
    EXPECT_LT(rateDerivativeError(m, c.well(1), 1, c.well(1).bhp, true), 1e-6);
}

}  // namespace perforation_rates_test
}  // namespace zan
