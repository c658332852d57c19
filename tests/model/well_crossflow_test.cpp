// The fully mixed wellbore of a cross-flowing well: what its back-flowing connections inject is
// the mixture of what its producing connections deliver at the current iterate, so the well's net
// stream has the composition of that inflow (no component can leave the wellbore faster than it
// enters); the mixture stays once the upwind directions are frozen and without any inflow. A
// cross-flowing injector's high-pressure connection produces its cell's phases, and its injecting
// connections carry them mixed with the injected water; no connection of it carries fluid against
// its wellbore's pressure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/well_crossflow_impl.hpp"
#include "model/well_terms_fixture.hpp"
#include "model/wellbore_heads_impl.hpp"

namespace zan {
namespace {

using modeltest::constraint;
using modeltest::injectorSpec;
using modeltest::producerSpec;
using modeltest::WellCase;

// A producer with mixed cross-flow whose top connection back-flows and whose bottom connection
// produces: the BHP lies 0.2 MPa above the top cell's pressure and the stored bottom head leaves a
// 3 MPa drawdown there. The connections start with a stale mixture of pure gas.
struct CrossflowCase {
    WellCase<3> c;
    explicit CrossflowCase(double bottomDrawdown = 3e6) : c({spec()}) {
        Model<3>& m = c.model();
        Well& w = c.well(0);
        const double pTop = m.props[static_cast<std::size_t>(w.perforations[0].cell)].phasePressure[1].value;
        const double pBottom =
            m.props[static_cast<std::size_t>(w.perforations[1].cell)].phasePressure[1].value;
        w.bhp = pTop + 0.2e6;
        w.headsValid = true;
        w.perforations[0].dpHead = 0.0;
        w.perforations[1].dpHead = pBottom - w.bhp - bottomDrawdown;
        for (Perforation& p : w.perforations) {
            p.backflow = {0.0, 0.0, 1.0};
            p.backflowTotal = 100.0;
        }
    }
    static WellSpec spec() {
        WellSpec s = producerSpec({constraint(WellControlType::Bhp, false, 20e6)});
        s.fullyMixedCrossflow = true;
        return s;
    }
    std::array<std::array<double, 3>, 2> rates() {
        std::array<std::array<double, 3>, 2> out{};
        std::array<AD<4>, 3> r;
        const Well& w = c.well(0);
        for (std::size_t k = 0; k < 2; ++k) {
            c.model().perforationRates(w, w.perforations[k], w.bhp, r.data(), true, nullptr);
            for (std::size_t comp = 0; comp < 3; ++comp) out[k][comp] = r[comp].value;
        }
        return out;
    }
};

TEST(WellCrossflow, BackflowCarriesTheInflowMixtureAndTheNetStreamKeepsItsComposition) {
    CrossflowCase x;
    Model<3>& m = x.c.model();
    std::vector<double> residual(static_cast<std::size_t>(x.c.cells()) * 3, 0.0);
    m.assembleWells(x.c.pattern, residual);

    const Well& w = x.c.well(0);
    const auto q = x.rates();
    double inflow = 0.0, net = 0.0;
    for (std::size_t comp = 0; comp < 3; ++comp) {
        EXPECT_GT(q[0][comp], 0.0) << "top connection injects component " << comp;
        EXPECT_LE(q[1][comp], 0.0) << "bottom connection produces component " << comp;
        inflow -= q[1][comp];
        net -= q[0][comp] + q[1][comp];
    }
    ASSERT_GT(net, 0.0);
    for (std::size_t comp = 0; comp < 3; ++comp) {
        const double z = -q[1][comp] / inflow;
        for (const Perforation& p : w.perforations) EXPECT_NEAR(p.backflow[comp], z, 1e-12) << comp;
        EXPECT_NEAR(-(q[0][comp] + q[1][comp]) / net, z, 1e-9) << comp;
    }
    // The mixture of oil with its dissolved gas and the free gas of the bottom cell is a liquid-like
    // density, far from the stale gas value.
    EXPECT_GT(w.perforations[0].backflowTotal, 300.0);
    // The connection heads of the step are kept.
    EXPECT_DOUBLE_EQ(w.perforations[0].dpHead, 0.0);
}

TEST(WellCrossflow, MixtureStaysWhenFrozenOrWithoutInflow) {
    struct Case {
        const char* name;
        bool frozen;
        double bottomDrawdown;
    };
    const std::vector<Case> cases = {{"upwind frozen", true, 3e6}, {"no producing connection", false, -1e5}};
    for (const Case& k : cases) {
        CrossflowCase x(k.bottomDrawdown);
        Model<3>& m = x.c.model();
        m.setUpwindFrozen(k.frozen);
        welldetail::refreshCrossflowMixture(m, x.c.well(0));
        for (const Perforation& p : x.c.well(0).perforations) {
            EXPECT_EQ(p.backflow, (std::vector<double>{0.0, 0.0, 1.0})) << k.name;
            EXPECT_EQ(p.backflowTotal, 100.0) << k.name;
        }
    }
}

// The column above a back-flowing connection holds the well's net flow there: the top connection
// takes gas out of the wellbore into its cell, so the column above it is the bottom inflow less that
// gas (OPM Flow's heads; counting the back-flow by its size made that column too light).
// The column between the connections is the bottom inflow, as a black-oil column at the well's ratio.
TEST(WellCrossflow, HeadAboveABackflowingConnectionHoldsTheNetFlow) {
    CrossflowCase x;
    Model<3>& m = x.c.model();
    Well& w = x.c.well(0);
    w.refDepth = w.perforations[0].depth - 10.0;
    const auto q = x.rates();
    ASSERT_GT(q[0][2], 0.0) << "the top connection injects the stale gas mixture";
    ASSERT_LT(q[1][1], 0.0) << "the bottom connection produces oil";
    const double g = m.options.gravity;
    const double p0 = w.bhp + w.perforations[0].dpHead;
    const double p1 = w.bhp + w.perforations[1].dpHead;
    const auto flash = [&](const std::array<double, 3>& rates, double p, const Perforation& at) {
        double sum = 0.0;
        for (double v : rates) sum += v;
        AD<3> z[3];
        for (std::size_t c = 0; c < 3; ++c) z[c] = AD<3>(rates[c] / sum);
        PhaseProps<3> s;
        const std::size_t cell = static_cast<std::size_t>(at.cell);
        m.fluid->flash(m.cells[cell].pvtRegion, AD<3>(p), z, AD<3>(m.cells[cell].temperature), s);
        return s;
    };
    const auto density = [](const PhaseProps<3>& s) {
        double volume = 0.0;
        for (std::size_t j = 0; j < 3; ++j)
            if (s.present[j]) volume += s.beta[j].value / s.rho[j].value;
        return 1.0 / volume;
    };
    std::array<double, 3> above{};
    std::array<double, 3> bySize{};
    std::array<double, 3> below{};
    for (std::size_t c = 0; c < 3; ++c) {
        above[c] = std::max(-(q[0][c] + q[1][c]), 0.0);
        bySize[c] = std::fabs(q[0][c]) + std::fabs(q[1][c]);
        below[c] = -q[1][c];
    }
    ASSERT_GT(above[1], 0.0);
    // Above the top connection the column is the well's own stream: its flash density.
    const double rhoAbove = density(flash(above, 0.5 * (w.bhp + p0), w.perforations[0]));
    const double rhoBySize = density(flash(bySize, 0.5 * (w.bhp + p0), w.perforations[0]));
    ASSERT_GT(rhoAbove, 1.01 * rhoBySize) << "the back-flowing gas taken off makes the column heavier";
    const double p = 0.5 * (p0 + p1);
    AD<3> z[3];
    for (std::size_t c = 0; c < 3; ++c) z[c] = AD<3>(below[c] / (below[0] + below[1] + below[2]));
    const std::size_t bottom = static_cast<std::size_t>(w.perforations[1].cell);
    const double rhoBelow = welldetail::columnDensity(*m.fluid, m.cells[bottom].pvtRegion, AD<3>(p), z,
                                                      AD<3>(m.cells[bottom].temperature),
                                                      flash(below, p, w.perforations[1]), above[1], above[2]);
    ASSERT_GT(rhoBelow, 0.0);
    m.wellConnectionHeads(w);
    EXPECT_NEAR(w.topDensity, rhoAbove, 1e-9 * rhoAbove);
    EXPECT_NEAR(w.perforations[0].dpHead, g * rhoAbove * 10.0, 1e-9 * g * rhoAbove * 10.0);
    const double dz = w.perforations[1].depth - w.perforations[0].depth;
    EXPECT_NEAR(w.perforations[1].dpHead - w.perforations[0].dpHead, g * rhoBelow * dz,
                1e-9 * g * rhoBelow * dz);
}

// A water injector across two layers: the BHP lies 0.2 MPa below the top cell's pressure (its
// connection produces) and the stored bottom head gives a 3 MPa overpressure at the bottom one.
TEST(WellCrossflow, InjectorProducesTheHighLayerIntoItsInjectingConnections) {
    for (const bool fullyMixed : {true, false}) {
        WellSpec spec = injectorSpec({constraint(WellControlType::Bhp, true, 40e6)});
        spec.fullyMixedCrossflow = fullyMixed;
        WellCase<3> c({spec});
        Model<3>& m = c.model();
        Well& w = c.well(0);
        ASSERT_EQ(w.crossflow, fullyMixed);
        const CellProps<3>& top = m.props[static_cast<std::size_t>(w.perforations[0].cell)];
        const CellProps<3>& bottom = m.props[static_cast<std::size_t>(w.perforations[1].cell)];
        const double pTop = top.phasePressure[1].value;
        w.bhp = pTop - 0.2e6;
        w.headsValid = true;
        w.perforations[0].dpHead = 0.0;
        w.perforations[1].dpHead = bottom.phasePressure[1].value + 3e6 - w.bhp;

        auto rates = [&](std::size_t k) {
            std::array<AD<4>, 3> r;
            m.perforationRates(w, w.perforations[k], w.bhp, r.data(), true, nullptr);
            return std::array<double, 3>{r[0].value, r[1].value, r[2].value};
        };
        // By hand: the top connection's inflow WI rho_j lambda_j x_jc (p - bhp) over the cell's phases.
        std::array<double, 3> inflow{};
        for (int j = 0; j < 3; ++j) {
            if (!top.phaseProps.present[j]) continue;
            const double q =
                w.perforations[0].wi * top.phaseProps.rho[j].value * top.mobility[j].value * 0.2e6;
            for (int comp = 0; comp < 3; ++comp) inflow[comp] += q * top.phaseProps.x[j][comp].value;
        }
        const auto q0 = rates(0);
        for (int comp = 0; comp < 3; ++comp)
            EXPECT_NEAR(q0[comp], fullyMixed ? -inflow[comp] : 0.0, 1e-12 * inflow[0] + 1e-30) << comp;
        if (!fullyMixed) continue;
        ASSERT_GT(inflow[1], 0.0);  // the top cell holds oil

        // The bottom connection takes out of the wellbore the mass M of the plain injection law: the
        // net water stream M - I mixed with the inflow I.
        std::array<AD<4>, 3> plain;
        m.perforationRates(w, w.perforations[1], w.bhp, plain.data(), false, nullptr);
        const double injected = plain[0].value;
        EXPECT_EQ(plain[1].value, 0.0);
        const double in = inflow[0] + inflow[1] + inflow[2];
        ASSERT_GT(injected, in);
        const auto q1 = rates(1);
        for (int comp = 0; comp < 3; ++comp) {
            const double expected = (comp == 0 ? injected - in : 0.0) + inflow[comp];
            EXPECT_NEAR(q1[comp], expected, 1e-9 * injected) << comp;
        }
        // The well's net stream is water only: the oil and gas it takes in go back into the reservoir.
        EXPECT_NEAR(q0[1] + q1[1], 0.0, 1e-9 * injected);
        EXPECT_NEAR(q0[2] + q1[2], 0.0, 1e-9 * injected);
        EXPECT_NEAR(q0[0] + q1[0], injected - in, 1e-9 * injected);
    }
}

// The drsdt peer deck's failing iterate: a Newton update takes a cross-flowing water injector's BHP
// below every cell, so that its connections produce, and the frozen upwind then keeps them producing
// after the cells fall below the wellbore again, injecting the cells' own oil and gas. A wellbore
// below every cell is blocked as an injector without crossflow, and a latched direction the
// pressures contradict carries nothing.
TEST(WellCrossflow, InjectorNeverCarriesFluidAgainstItsWellbore) {
    struct Case {
        const char* name;
        bool frozen;
        std::int32_t topSign;
        double topOverpressure;     // wellbore minus top cell pressure
        double bottomOverpressure;  // the same at the bottom connection
        bool bottomInjects;
    };
    const std::vector<Case> cases = {
        {"wellbore below every cell", false, 0, -2e6, -1e6, false},
        {"latched producing, wellbore above the cell", true, -1, 0.2e6, 3e6, true},
        {"latched injecting, wellbore below the cell", true, 1, -0.2e6, 3e6, true},
    };
    for (const Case& k : cases) {
        WellSpec spec = injectorSpec({constraint(WellControlType::Bhp, true, 40e6)});
        spec.fullyMixedCrossflow = true;
        WellCase<3> c({spec});
        Model<3>& m = c.model();
        Well& w = c.well(0);
        ASSERT_TRUE(w.crossflow);
        const double pTop = m.props[static_cast<std::size_t>(w.perforations[0].cell)].phasePressure[1].value;
        const double pBottom =
            m.props[static_cast<std::size_t>(w.perforations[1].cell)].phasePressure[1].value;
        w.bhp = pTop + k.topOverpressure;
        w.headsValid = true;
        w.perforations[0].dpHead = 0.0;
        w.perforations[1].dpHead = pBottom + k.bottomOverpressure - w.bhp;
        w.perforations[0].flowSign = k.topSign;
        w.perforations[1].flowSign = 1;
        m.setUpwindFrozen(k.frozen);

        std::array<std::array<AD<4>, 3>, 2> q;
        for (std::size_t i = 0; i < 2; ++i)
            m.perforationRates(w, w.perforations[i], w.bhp, q[i].data(), true, nullptr);
        for (std::size_t comp = 0; comp < 3; ++comp) {
            EXPECT_EQ(q[0][comp].value, 0.0) << k.name << ", top, component " << comp;
            if (comp > 0) {
                EXPECT_EQ(q[1][comp].value, 0.0) << k.name << ", bottom, component " << comp;
            }
        }
        // The bottom connection injects the plain water stream where its wellbore lies above its cell.
        std::array<AD<4>, 3> plain;
        m.perforationRates(w, w.perforations[1], w.bhp, plain.data(), false, nullptr);
        EXPECT_EQ(q[1][0].value, k.bottomInjects ? plain[0].value : 0.0) << k.name;
        if (k.bottomInjects) {
            EXPECT_GT(q[1][0].value, 0.0) << k.name;
        }
    }
}

}  // namespace
}  // namespace zan
