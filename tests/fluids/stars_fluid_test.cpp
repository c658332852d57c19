// The STARS-type component fluid: K-values, the convex three-phase split and the phase properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "fluids/stars_fluid.hpp"

namespace stars_fluid_test {

using zan::StarsChemSpec;
using zan::StarsComponent;

StarsComponent component(const char* name, int phaseClass, double molarMass, double molarDensity) {
    StarsComponent c;
    c.name = name;
    c.phaseClass = phaseClass;
    c.molarMass = molarMass;
    c.molarDensity = molarDensity;
    return c;
}

// Water, an oil with a volatile light end, and a gaseous-only component.
StarsChemSpec threeComponents() {
    StarsChemSpec s;
    s.enabled = true;
    s.numw = 1;
    s.numx = 2;
    s.numy = 3;
    s.components = {component("W", 0, 0.018, 55500.0), component("LIGHT", 1, 0.05, 12000.0),
                    component("CO2", 2, 0.044, 0.0)};
    s.components[1].kv1 = 2e6;  // K = 2e6 Pa / p
    s.viscosityTypes.resize(1);
    s.viscosityTypes[0].avisc = {0.001, 0.002, 0.0};
    s.viscosityTypes[0].bvisc = {0.0, 0.0, 0.0};
    return s;
}

using Fluid = zan::StarsChemFluid<3>;
using V = zan::AD<3>;

// The gradient of the split objective at the result, on the phases that are present or would gain.
double largestActiveGradient(const Fluid::SplitResult& r, const double z[3]) {
    double largest = 0.0;
    for (int j = 0; j < 3; ++j) {
        double g = 1.0;
        bool possible = false;
        for (int i = 0; i < 3; ++i) {
            if (z[i] <= 0.0) continue;
            double D = 0.0;
            for (int k = 0; k < 3; ++k) D += r.beta[k].value * r.K[i][k].value;
            g -= z[i] * r.K[i][j].value / D;
            possible = possible || r.K[i][j].value > 0.0;
        }
        if (possible && (r.beta[j].value > 0.0 || g < 0.0)) largest = std::max(largest, std::fabs(g));
    }
    return largest;
}

// The split at (p, 350 K); p has slot 0, z_1 and z_2 slots 1 and 2, and z_0 is the rest.
Fluid::SplitResult splitAt(const Fluid& f, double p, const double z[3]) {
    V zv[3];
    for (int i = 1; i < 3; ++i) zv[i] = V(z[i], i);
    zv[0] = (z[0] + z[1] + z[2]) - zv[1] - zv[2];
    Fluid::SplitResult r;
    f.split(V(p, 0), V(350.0), zv, r);
    return r;
}

TEST(StarsSplit, TableOfFeeds) {
    const Fluid fluid(threeComponents());
    struct Case {
        double p;
        std::array<double, 3> z;
        std::array<bool, 3> present;
    };
    const std::vector<Case> cases = {
        {1e7, {1.0, 0.0, 0.0}, {true, false, false}},  // water far above its vapour pressure
        {1e7, {0.5, 0.5, 0.0}, {true, true, false}},   // the light end stays liquid at 100 bar
        {1e6, {0.5, 0.5, 0.0}, {true, false, true}},   // and boils off whole at 10 bar
        {1e7, {0.4, 0.3, 0.3}, {true, true, true}},   {1e7, {0.0, 0.0, 1.0}, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + " " + std::to_string(c.z[0]) + " " + std::to_string(c.z[1]));
        const Fluid::SplitResult r = splitAt(fluid, c.p, c.z.data());
        EXPECT_NEAR(r.beta[0].value + r.beta[1].value + r.beta[2].value, 1.0, 1e-14);
        EXPECT_LT(largestActiveGradient(r, c.z.data()), 1e-13);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r.present[j], c.present[j]) << "phase " << j;
        // The gaseous component lives in the gas phase only.
        EXPECT_EQ(r.K[2][0].value, 0.0);
        EXPECT_EQ(r.K[2][1].value, 0.0);
        EXPECT_EQ(r.K[2][2].value, 1.0);
        // Present phases hold compositions that sum to 1.
        for (int j = 0; j < 3; ++j) {
            if (!r.present[j]) continue;
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) sum += r.t[i].value * r.K[i][j].value;
            EXPECT_NEAR(sum, 1.0, 1e-12) << "phase " << j;
        }
    }
}

TEST(StarsSplit, DerivativesMatchCentralDifferences) {
    const Fluid fluid(threeComponents());
    const double z[3] = {0.4, 0.3, 0.3};
    const double p = 1e7;
    const Fluid::SplitResult r = splitAt(fluid, p, z);
    // Slot 0 is the pressure, slots 1 and 2 move z_1 and z_2 against z_0.
    const double steps[3] = {10.0, 1e-6, 1e-6};
    for (int k = 0; k < 3; ++k) {
        double pu = p, pd = p;
        double zu[3] = {z[0], z[1], z[2]};
        double zd[3] = {z[0], z[1], z[2]};
        if (k == 0) {
            pu += steps[0];
            pd -= steps[0];
        } else {
            zu[k] += steps[k];
            zd[k] -= steps[k];
            zu[0] -= steps[k];
            zd[0] += steps[k];
        }
        const Fluid::SplitResult u = splitAt(fluid, pu, zu);
        const Fluid::SplitResult d = splitAt(fluid, pd, zd);
        for (int j = 0; j < 3; ++j) {
            const double fd = (u.beta[j].value - d.beta[j].value) / (2 * steps[k]);
            EXPECT_NEAR(r.beta[j].d[k], fd, 1e-6 * (1.0 + std::fabs(fd))) << "beta " << j << " slot " << k;
        }
        for (int i = 0; i < 3; ++i) {
            const double fd = (u.t[i].value - d.t[i].value) / (2 * steps[k]);
            EXPECT_NEAR(r.t[i].d[k], fd, 1e-6 * (1.0 + std::fabs(fd))) << "t " << i << " slot " << k;
        }
    }
}

TEST(StarsFluid, ProjectionOfNewtonIterates) {
    const zan::StarsChemFluid<4> fluid([] {
        StarsChemSpec s = threeComponents();
        s.components.push_back(component("HEAVY", 1, 0.3, 3000.0));
        return s;
    }());
    struct Case {
        std::array<double, 4> in;
        std::array<double, 4> out;
    };
    const std::vector<Case> cases = {
        {{1e7, -0.01, 5e-15, 0.7}, {1e7, 0.0, 0.0, 0.7}},
        {{1e7, 0.6, 0.6, 1.5}, {1e7, 0.6 / 2.2, 0.6 / 2.2, 1.0 / 2.2}},
        {{1e7, 0.2, 0.3, 0.4}, {1e7, 0.2, 0.3, 0.4}},
    };
    for (const Case& c : cases) {
        std::array<double, 4> x = c.in;
        std::uint8_t state = 0;
        EXPECT_FALSE(fluid.updatePhaseState(0, x.data(), state, 0.0));
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(x[k], c.out[k]) << k;
    }
}

TEST(StarsFluid, AbsentPhasesTakeTheirDefaults) {
    // Water and a non-volatile oil: a pure water feed has no oil mass.
    StarsChemSpec s;
    s.numw = 1;
    s.numx = 2;
    s.numy = 2;
    s.components = {component("W", 0, 0.018, 55500.0), component("OIL", 1, 0.2, 4000.0)};
    s.viscosityTypes.resize(1);
    s.viscosityTypes[0].avisc = {0.001, 0.005};
    const zan::StarsChemFluid<2> fluid(s);
    zan::PhaseProps<2> props;
    const zan::AD<2> w[2] = {zan::AD<2>(1.0), zan::AD<2>(0.0, 1)};
    fluid.flash(0, zan::AD<2>(1e7, 0), w, zan::AD<2>(320.0), props);
    EXPECT_TRUE(props.present[0]);
    EXPECT_FALSE(props.present[1]);
    EXPECT_FALSE(props.present[2]);
    EXPECT_DOUBLE_EQ(props.beta[0].value, 1.0);
    EXPECT_DOUBLE_EQ(props.rho[0].value, 55500.0 * 0.018);
    EXPECT_DOUBLE_EQ(props.mu[0].value, 0.001);
    EXPECT_EQ(props.rho[1].value, 1000.0);
    EXPECT_EQ(props.mu[1].value, 0.001);
    // The absent gas has trial mass (water's default gas K-value): an ideal gas of water vapour.
    EXPECT_DOUBLE_EQ(props.rho[2].value, 1e7 * 0.018 / (8.31446261815324 * 320.0));
    EXPECT_EQ(props.x[2][0].value, 1.0);
    // The oil, absent from the feed, still moves with its own variable in the water phase.
    EXPECT_NE(props.x[0][1].d[1], 0.0);
}

TEST(StarsFluid, ConstructionChecks) {
    const std::vector<std::pair<std::function<void(StarsChemSpec&)>, std::string>> cases = {
        {[](StarsChemSpec& s) { s.components.pop_back(); }, "N must equal the number of fluid components"},
        {[](StarsChemSpec& s) { s.components[1].molarMass = 0.0; }, "*CMM of 'LIGHT' must be > 0"},
        {[](StarsChemSpec& s) { s.components[2].phaseClass = 3; }, "solid components need the thermal model"},
        {[](StarsChemSpec& s) { s.viscosityTypes.clear(); }, "no liquid viscosity data"},
    };
    for (const auto& [edit, message] : cases) {
        StarsChemSpec s = threeComponents();
        edit(s);
        try {
            const Fluid fluid(s);
            ADD_FAILURE() << "no error for " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Water, a water-borne tracer and a non-volatile oil, as in a surfactant flood.
StarsChemSpec waterTracerOil() {
    StarsChemSpec s;
    s.numw = 2;
    s.numx = 3;
    s.numy = 3;
    s.components = {component("W", 0, 0.018, 55555.0), component("SURF", 0, 0.3, 3333.0),
                    component("OIL", 1, 0.2, 5000.0)};
    s.viscosityTypes.resize(1);
    s.viscosityTypes[0].avisc = {0.001, 0.001, 0.001};
    s.viscosityTypes[0].bvisc = {0.0, 0.0, 0.0};
    return s;
}

// Cells without tracer: the tracer's derivative lies in the water where water is present (an added
// amount dissolves there), in the oil of a dry cell, and a denormal trace an update leaves in a dry
// cell is no phase of its own (its split had no phase present: "no fluid in place").
TEST(StarsFluid, TracerFreeCellsCarryTheTracerWhereItGoes) {
    const zan::StarsChemFluid<3> fluid(waterTracerOil());
    struct Case {
        double water, tracer;
        int home;  // phase that takes the tracer's derivative
    };
    const std::vector<Case> cases = {{0.3, 0.0, 0}, {0.0, 0.0, 1}, {0.0, 3e-322, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.water) + " " + std::to_string(c.tracer));
        zan::PhaseProps<3> props;
        V water(c.water);
        water.d[1] = -1.0;
        const V w[3] = {water, V(c.tracer, 1), V(1.0 - c.water - c.tracer)};
        fluid.flash(0, V(2e7, 0), w, V(298.15), props);
        V sat[3];
        zan::saturationsFromPhaseMasses(props, sat);
        EXPECT_NEAR(sat[0].value + sat[1].value + sat[2].value, 1.0, 1e-12);
        EXPECT_TRUE(props.present[1]);
        V carried(0.0);
        for (int j = 0; j < 3; ++j)
            if (props.present[j]) carried += props.beta[j] * props.x[j][1];
        EXPECT_NEAR(carried.d[1], 1.0, 1e-9);
        EXPECT_NE(props.x[c.home][1].d[1], 0.0);
        EXPECT_EQ(props.x[1 - c.home][1].d[1], 0.0);
    }
}

// Components that no present phase carries (water and surfactant of an oil-only cell, water beside a
// water phase of pure surfactant, a denormal trace) join a phase; every component keeps its amount w_i
// of the mixture and every present phase's fractions sum to 1, in value and in the slopes of the
// model's columns (slot 1: oil up, water down; slot 2: surfactant up, water down). The oil of an
// oil-only cell had no slope: a first trace of water took no oil away.
TEST(StarsFluid, UncarriedComponentsKeepEveryAmount) {
    const zan::StarsChemFluid<3> fluid(waterTracerOil());
    struct Case {
        const char* label;
        double water, tracer;
    };
    const std::vector<Case> cases = {{"wet", 0.3, 0.0},
                                     {"oil only", 0.0, 0.0},
                                     {"pure surfactant water", 0.0, 1e-12},
                                     {"denormal", 0.0, 3e-322}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        V water(c.water);
        water.d[1] = -1.0;
        water.d[2] = -1.0;
        const V w[3] = {water, V(c.tracer, 2), V(1.0 - c.water - c.tracer, 1)};
        zan::PhaseProps<3> props;
        fluid.flash(0, V(2e7, 0), w, V(298.15), props);
        for (int i = 0; i < 3; ++i) {
            V amount(0.0);
            for (int j = 0; j < 3; ++j)
                if (props.present[j]) amount += props.beta[j] * props.x[j][i];
            EXPECT_NEAR(amount.value, w[i].value, 1e-15) << "component " << i;
            for (int k = 1; k < 3; ++k)
                EXPECT_NEAR(amount.d[k], w[i].d[k], 1e-9) << "component " << i << " slot " << k;
        }
        for (int j = 0; j < 3; ++j) {
            if (!props.present[j] || !(props.beta[j].value > 0.0)) continue;
            V sum(0.0);
            for (int i = 0; i < 3; ++i) sum += props.x[j][i];
            EXPECT_NEAR(sum.value, 1.0, 1e-12) << "phase " << j;
            for (int k = 1; k < 3; ++k)
                EXPECT_NEAR(sum.d[k] * props.beta[j].value, 0.0, 1e-9) << "phase " << j;
        }
    }
}

// Ahead of a dry line's fronts a cell holds one rounding step of water beside a smaller trace of
// surfactant, the water phase's composition set by the two traces. Taken apart from the oil (which
// stays put), each trace's slopes of the water phase's mass fraction, surfactant fraction, density and
// viscosity match central differences of 1e-4 of that trace.
TEST(StarsFluid, TracePhaseSlopesMatchDifferencesOnTheTraceScale) {
    zan::StarsChemSpec spec = waterTracerOil();
    spec.viscosityTypes[0].avisc = {0.001, 0.01, 0.005};
    const zan::StarsChemFluid<3> fluid(spec);
    const double water = 1.1102230246251565e-16;
    const double tracer = 4.4141233207314136e-19;
    const auto flash = [&](double dw, double ds, zan::PhaseProps<3>& props) {
        V w[3] = {V(water + dw, 1), V(tracer + ds, 2), V(1.0 - water - tracer)};
        fluid.flash(0, V(2e7, 0), w, V(298.15), props);
        EXPECT_TRUE(props.present[0]);
    };
    zan::PhaseProps<3> at;
    flash(0.0, 0.0, at);
    const auto quantities = [](const zan::PhaseProps<3>& p) {
        return std::array<V, 4>{p.beta[0], p.x[0][1], p.rho[0], p.mu[0]};
    };
    const std::array<double, 3> steps = {0.0, 1e-4 * water, 1e-4 * tracer};
    for (int k = 1; k < 3; ++k) {
        zan::PhaseProps<3> up, down;
        flash(k == 1 ? steps[1] : 0.0, k == 2 ? steps[2] : 0.0, up);
        flash(k == 1 ? -steps[1] : 0.0, k == 2 ? -steps[2] : 0.0, down);
        const std::array<V, 4> a = quantities(at), u = quantities(up), d = quantities(down);
        for (std::size_t q = 0; q < a.size(); ++q) {
            const double fd = (u[q].value - d[q].value) / (2.0 * steps[static_cast<std::size_t>(k)]);
            EXPECT_GT(std::fabs(fd), 1e-3 * std::fabs(a[q].value)) << "quantity " << q << " slot " << k;
            EXPECT_NEAR(a[q].d[k], fd, 1e-5 * std::fabs(fd)) << "quantity " << q << " slot " << k;
        }
    }
}

// A component with no amount in a phase still moves that phase's viscosity through its slopes: the
// first trace of a viscous tracer in the water, and the first water in a water phase of pure tracer,
// change the water viscosity as a forward difference says (they were left out of the mixing rule).
TEST(StarsFluid, ViscosityCountsComponentsWithoutAmount) {
    StarsChemSpec s = waterTracerOil();
    s.viscosityTypes[0].avisc = {0.001, 0.01, 0.005};
    const zan::StarsChemFluid<3> fluid(s);
    struct Case {
        std::array<double, 3> w;
        int up, down;  // slot 1 moves component `up` up and `down` down
    };
    const std::vector<Case> cases = {{{0.3, 0.0, 0.7}, 1, 0}, {{0.0, 1e-3, 1.0 - 1e-3}, 0, 2}};
    const auto waterViscosity = [&](const Case& c, double h, V& mu) {
        V w[3];
        for (int i = 0; i < 3; ++i) w[i] = V(c.w[static_cast<std::size_t>(i)]);
        w[c.up] += h;
        w[c.down] -= h;
        w[c.up].d[1] = 1.0;
        w[c.down].d[1] = -1.0;
        zan::PhaseProps<3> props;
        fluid.flash(0, V(2e7, 0), w, V(298.15), props);
        EXPECT_TRUE(props.present[0]);
        mu = props.mu[0];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w[0]) + " " + std::to_string(c.w[1]));
        V mu0, mu1;
        const double h = 1e-9;
        waterViscosity(c, 0.0, mu0);
        waterViscosity(c, h, mu1);
        const double fd = (mu1.value - mu0.value) / h;
        EXPECT_GT(std::fabs(fd), 1e-6);
        EXPECT_NEAR(mu0.d[1], fd, 1e-4 * std::fabs(fd));
    }
}

}  // namespace stars_fluid_test
