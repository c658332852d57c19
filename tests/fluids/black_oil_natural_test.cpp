/*
 * Checks a four-variable black-oil fluid whose cell is described by pressure, water saturation, a
 * third variable whose meaning follows the phase state, and a fourth for a tracer, a chemical or
 * the temperature. Four shared constant fluids supply the tables, and a test that needs Rs or Rv
 * caps copies one and installs them on the copy. Expected values come from the same region tables,
 * from hand interpolation of the wet-gas rows, or from the flash of an equivalent mixture.
 * Derivatives are compared with central differences, and the table searches are checked for
 * independence from what was evaluated before.
 */
#include "fluids/black_oil_natural.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "core/table.hpp"
#include "fluids/black_oil_fluid_impl.hpp"
#include "fluids/black_oil_test_tables.hpp"

namespace black_oil_natural_test {

using namespace zan::fluidtest;
using zan::AD;
using zan::BlackOilNatural;
using zan::PhaseProps;
using zan::fluidtest::thermalRegion;  // a file of the same batch may hold a helper of this name

// N is both the length of the variable array x and the number of derivative slots, so slot k of an
// output is its derivative with respect to x[k].
constexpr int N = 4;
using Fluid = BlackOilNatural<N>;
using A = AD<N>;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Interpolated tables may change slope at a node, where central differences would average two
// slopes. A pressure inside a segment keeps the derivative checks meaningful.
constexpr double kDryP = 2900.0 * kPsi;  // between the SPE1 table nodes
constexpr double kWetP = 250e5;          // between the wet-gas table nodes

// Fluids at N = 4: dry and wet gas with one tracer, thermal with the temperature as the fourth
// variable, and oil-water with two chemicals.
struct Fluids {
    // The component list becomes WATER, OIL, GAS, TRACER, which uses up the four slots. The
    // thermal fluid has three components and so leaves slot 3 free, and the oil-water fluid has
    // WATER, OIL, C1, C2 with no gas.
    Fluid dry{blackOilComponents(true, {"TRACER"}), {spe1Region()}, true, 3};
    Fluid wet{blackOilComponents(true, {"TRACER"}), {wetGasRegion()}, true, 3};
    Fluid thermal{blackOilComponents(true), {thermalRegion()}, true, 3};
    Fluid oilWater{blackOilComponents(false, {"C1", "C2"}), {spe1Region()}, false, 2};
};

// The fluids are built on the first call, inside a running test, and then shared by reference.
// They are const, so no test can leave caps behind for the next one.
const Fluids& fluids() {
    static const Fluids f;
    return f;
}

// Reads the saturated Rs from the fluid's own table with a constant pressure, so the expected
// bounds follow the tables if their data change.
double rsSatAt(const Fluid& f, double p) {
    return zan::Table::evalExtrap(f.regions[0].oil.rsSat, A(p)).value;
}
// Meant for a region with a filled wet-gas table. At 250 bar the rows at 200 and 300 bar give
// halfway between 5e-5 and 1e-4, that is 7.5e-5.
double rvSatAt(const Fluid& f, double p) {
    return zan::Table::evalExtrap(f.regions[0].wetGas.rvSatTable, A(p)).value;
}

struct Evaluation {
    PhaseProps<N> props;
    A sat[3];
};

// Evaluates in region 0 at a constant temperature of 340, which carries no derivative. The state
// is passed by value and is not switched here, so a caller can ask for a point that the switching
// rules would move to another state. The default infinite caps mean no cap.
Evaluation evaluateAt(const Fluid& f, std::array<double, N> x, std::uint8_t state, double rsLimit = kInf,
                      double rvLimit = kInf) {
    Evaluation e;
    f.evaluateLimited(0, x.data(), state, A(340.0), e.props, e.sat, rsLimit, rvLimit);
    return e;
}

// The allowed error scales with the expected value: 50 at 1e-12 allows 5e-11. An expected value of
// 0 therefore demands exact equality.
void expectRel(double actual, double expected, double rel, const std::string& what) {
    EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << what;
}

TEST(BlackOilNatural, ForwardsToTheEmbeddedFluid) {
    const Fluid& f = fluids().dry;
    EXPECT_EQ(f.numComponents(), 4);
    EXPECT_EQ(f.components()[2].name, "GAS");
    EXPECT_TRUE(f.hasPhase(zan::kGasPhase));
    EXPECT_FALSE(fluids().oilWater.hasPhase(zan::kGasPhase));
    EXPECT_TRUE(f.usesPhaseStates());
    EXPECT_TRUE(fluids().wet.vaporisedOil);
    EXPECT_FALSE(f.vaporisedOil);
    double oil = 0, water = 0, gas = 0;
    f.surfaceDensities(0, oil, water, gas);
    EXPECT_DOUBLE_EQ(gas, 0.0533 * kLbPerFt3);
    EXPECT_EQ(f.surfaceVolumeFactors(0, nullptr).size(), 4u);

    // The message starts empty, so the comparison below also fails when the constructor does not
    // throw. Four components cannot fit in three slots.
    std::string message;
    try {
        BlackOilNatural<3> tooSmall(blackOilComponents(true, {"TRACER"}), {spe1Region()}, true, 3);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "BlackOilFluid: too many components for N");
}

TEST(BlackOilNatural, VariableKinds) {
    // Slots 0, 1 and 3 keep their kind in the states listed, while slot 2 is a saturation with
    // three phases and a dissolution ratio in the undersaturated states. Without gas, slot 2
    // already belongs to the first chemical and stays a concentration even for state 1.
    const Fluids& f = fluids();
    struct Case {
        const Fluid* fluid;
        std::uint8_t state;
        int index;
        std::uint8_t kind;
    };
    const std::vector<Case> cases = {
        {&f.dry, 0, 0, zan::kVariablePressure},           {&f.dry, 1, 0, zan::kVariablePressure},
        {&f.dry, 2, 1, zan::kVariableSaturation},         {&f.dry, 0, 2, zan::kVariableSaturation},
        {&f.dry, 1, 2, zan::kVariableDissolutionRatio},   {&f.wet, 2, 2, zan::kVariableDissolutionRatio},
        {&f.dry, 0, 3, zan::kVariableConcentration},      {&f.oilWater, 0, 2, zan::kVariableConcentration},
        {&f.oilWater, 1, 2, zan::kVariableConcentration}, {&f.oilWater, 0, 1, zan::kVariableSaturation},
    };
    for (const Case& c : cases) {
        // The state is cast to int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(c.fluid->variableKind(c.state, c.index), c.kind)
            << "state " << int(c.state) << " index " << c.index;
    }
}

// Every phase-switching rule and edge case, one row each: x = (p, Sw, X, 5), the cell's caps
// installed as one-cell limits.
TEST(BlackOilNatural, PhaseSwitching) {
    const Fluids& f = fluids();
    // These are the values slot 2 must take when a phase vanishes: the remaining phase starts
    // exactly saturated. They have to be read at the same pressure that the loop below gives each
    // fluid.
    const double rsDry = rsSatAt(f.dry, kDryP), rsWet = rsSatAt(f.wet, kWetP), rvWet = rvSatAt(f.wet, kWetP);
    struct Case {
        const char* name;
        const Fluid* fluid;
        std::uint8_t state;
        // x2 is Sg in state 0, Rs in state 1 and Rv in state 2, and x2Out is read according to
        // stateOut. A row that switches therefore changes the meaning of the number as well as its
        // value.
        double sw, x2, eps;
        double rsLimit, rvLimit;
        bool cellForm;  // false: the cell-free operation, which ignores the caps
        std::uint8_t stateOut;
        double x2Out;
        bool changed;
    };
    // The tolerance is absolute for saturations and relative for ratios. With eps 1e-5, Sg = -1e-5
    // stays but -2e-5 switches, and Rs may reach 1.00001 times its bound. Gas that forms starts at
    // Sg = 0, whereas oil that forms starts at So = 0, so Sg becomes 1 - Sw = 0.7. Sw = 1 - 5e-7
    // leaves 5e-7 of oil, below the 1e-6 that counts as oil in the undersaturated-oil rows.
    // Clipping a negative ratio to 0 does not count as a change of state.
    const std::vector<Case> cases = {
        {"three-phase, Sg exactly 0 with eps 0 keeps the gas", &f.dry, 0, 0.3, 0.0, 0.0, kInf, kInf, true, 0,
         0.0, false},
        {"three-phase, Sg within -eps keeps the gas", &f.dry, 0, 0.3, -5e-6, 1e-5, kInf, kInf, true, 0, -5e-6,
         false},
        {"three-phase, Sg exactly -eps keeps the gas", &f.dry, 0, 0.3, -1e-5, 1e-5, kInf, kInf, true, 0,
         -1e-5, false},
        {"three-phase, Sg below -eps loses the gas", &f.dry, 0, 0.3, -2e-5, 1e-5, kInf, kInf, true, 1, rsDry,
         true},
        {"three-phase, any negative Sg with eps 0 loses the gas", &f.dry, 0, 0.3, -1e-9, 0.0, kInf, kInf,
         true, 1, rsDry, true},
        {"three-phase without oil keeps a negative Sg", &f.dry, 0, 1.0 - 5e-7, -1e-3, 0.0, kInf, kInf, true,
         0, -1e-3, false},
        {"gas vanishing under an Rs cap takes the cap", &f.dry, 0, 0.3, -1e-3, 0.0, 50.0, kInf, true, 1, 50.0,
         true},
        {"an Rs cap above Rs_sat changes nothing", &f.dry, 0, 0.3, -1e-3, 0.0, 1e6, kInf, true, 1, rsDry,
         true},
        {"dry gas: vanishing oil keeps three phases", &f.dry, 0, 0.3, 0.701, 0.0, kInf, kInf, true, 0, 0.701,
         false},
        {"undersaturated oil at oil saturation <= 1e-6 forms gas", &f.dry, 1, 1.0 - 5e-7, 10.0, 0.0, kInf,
         kInf, true, 0, 0.0, true},
        {"undersaturated oil with negative Rs is clipped to 0", &f.dry, 1, 0.3, -5.0, 0.0, kInf, kInf, true,
         1, 0.0, false},
        {"negative Rs without oil forms gas", &f.dry, 1, 1.0 - 5e-7, -5.0, 0.0, kInf, kInf, true, 0, 0.0,
         true},
        {"Rs above Rs_sat forms gas", &f.dry, 1, 0.3, rsDry * 1.001, 0.0, kInf, kInf, true, 0, 0.0, true},
        {"Rs within (1 + eps) Rs_sat stays undersaturated", &f.dry, 1, 0.3, rsDry * (1 + 5e-6), 1e-5, kInf,
         kInf, true, 1, rsDry * (1 + 5e-6), false},
        {"Rs just above Rs_sat with eps 0 forms gas", &f.dry, 1, 0.3, rsDry * (1 + 5e-6), 0.0, kInf, kInf,
         true, 0, 0.0, true},
        {"Rs exactly Rs_sat stays undersaturated", &f.dry, 1, 0.3, rsDry, 0.0, kInf, kInf, true, 1, rsDry,
         false},
        {"an Rs cap above Rs_sat leaves the saturated bound", &f.dry, 1, 0.3, rsDry * 1.001, 0.0, 1e6, kInf,
         true, 0, 0.0, true},
        {"Rs above the cell's Rs cap forms gas", &f.dry, 1, 0.3, 60.0, 0.0, 50.0, kInf, true, 0, 0.0, true},
        {"Rs at the cell's Rs cap stays undersaturated", &f.dry, 1, 0.3, 50.0, 0.0, 50.0, kInf, true, 1, 50.0,
         false},
        {"cell-free switching ignores the caps", &f.dry, 1, 0.3, 60.0, 0.0, 50.0, kInf, false, 1, 60.0,
         false},
        {"wet gas: the gas test comes first", &f.wet, 0, 0.3, -1e-3, 0.0, kInf, kInf, true, 1, rsWet, true},
        {"wet gas: negative oil saturation loses the oil", &f.wet, 0, 0.3, 0.701, 0.0, kInf, kInf, true, 2,
         rvWet, true},
        {"wet gas: oil saturation below eps loses the oil", &f.wet, 0, 0.3, 0.7 - 5e-6, 1e-5, kInf, kInf,
         true, 2, rvWet, true},
        {"wet gas: positive oil saturation with eps 0 stays", &f.wet, 0, 0.3, 0.69, 0.0, kInf, kInf, true, 0,
         0.69, false},
        {"wet gas: neither oil nor gas keeps three phases", &f.wet, 0, 1.0, 0.0, 1e-5, kInf, kInf, true, 0,
         0.0, false},
        {"wet gas: vanishing oil under an Rv cap takes the cap", &f.wet, 0, 0.3, 0.701, 0.0, kInf, 1e-5, true,
         2, 1e-5, true},
        {"wet gas: undersaturated gas with negative Rv is clipped", &f.wet, 2, 0.3, -1e-6, 0.0, kInf, kInf,
         true, 2, 0.0, false},
        {"wet gas: Rv below Rv_sat stays undersaturated", &f.wet, 2, 0.3, 3e-5, 0.0, kInf, kInf, true, 2,
         3e-5, false},
        {"wet gas: Rv above Rv_sat forms oil", &f.wet, 2, 0.3, rvWet * 1.01, 0.0, kInf, kInf, true, 0, 0.7,
         true},
        {"wet gas: Rv within (1 + eps) Rv_sat stays undersaturated", &f.wet, 2, 0.3, rvWet * (1 + 5e-6), 1e-5,
         kInf, kInf, true, 2, rvWet * (1 + 5e-6), false},
        {"wet gas: Rv just above Rv_sat with eps 0 forms oil", &f.wet, 2, 0.3, rvWet * (1 + 5e-6), 0.0, kInf,
         kInf, true, 0, 0.7, true},
        {"wet gas: Rv at the cell's Rv cap stays undersaturated", &f.wet, 2, 0.3, 2e-5, 0.0, kInf, 2e-5, true,
         2, 2e-5, false},
        {"wet gas: negative Rv next to Sw near 1 is clipped, no oil forms", &f.wet, 2, 1.0 - 5e-7, -1e-6, 0.0,
         kInf, kInf, true, 2, 0.0, false},
        {"wet gas: Rv above the cell's Rv cap forms oil", &f.wet, 2, 0.3, 3e-5, 0.0, kInf, 2e-5, true, 0, 0.7,
         true},
        {"oil-water: a negative concentration switches nothing", &f.oilWater, 0, 0.3, -1.0, 0.0, kInf, kInf,
         true, 0, -1.0, false},
        {"oil-water: no state change without gas", &f.oilWater, 0, 1.0, 5.0, 1e-5, kInf, kInf, true, 0, 5.0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because installing caps changes the fluid and the shared ones must stay without.
        Fluid fluid = *c.fluid;
        // The limits are vectors with one entry per cell, so a single entry serves cell 0, the
        // cell switched below.
        if (c.rsLimit < kInf || c.rvLimit < kInf) fluid.setDissolutionLimits({c.rsLimit}, {c.rvLimit});
        // The wet fluid needs the pressure at which rsWet and rvWet were read. The dry and
        // oil-water rows use the dry pressure.
        const double p = c.fluid == &f.wet ? kWetP : kDryP;
        double x[N] = {p, c.sw, c.x2, 5.0};
        std::uint8_t state = c.state;
        // The cell form takes the cell and then the region, the other form only the region. With
        // no cell to look up, the latter has no cap to apply: Rs = 60 stays under a cap of 50.
        const bool changed = c.cellForm ? fluid.updateCellPhaseState(0, 0, x, state, c.eps)
                                        : fluid.updatePhaseState(0, x, state, c.eps);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(int(state), int(c.stateOut));
        // The tolerance is relative for large Rs and absolute, 1e-12, for values up to 1. That
        // still resolves Rv: at 7.5e-5 a factor of 1 + 5e-6 shifts it by about 4e-10.
        EXPECT_NEAR(x[2], c.x2Out, 1e-12 * std::max(1.0, std::fabs(c.x2Out)));
        // Switching may rewrite slot 2 only. The other three must come back bit for bit, hence the
        // exact comparisons.
        EXPECT_EQ(x[0], p);
        EXPECT_EQ(x[1], c.sw);
        EXPECT_EQ(x[3], 5.0);
    }
}

TEST(BlackOilNatural, SaturationsByPhaseState) {
    const Fluids& f = fluids();
    struct Case {
        const char* name;
        const Fluid* fluid;
        std::uint8_t state;
        std::array<double, N> x;
        std::array<double, 3> sat;
        std::array<bool, 3> present;
        // dS/dSw and dS/dX of the oil and gas saturations.
        std::array<double, 2> dSo, dSg;
    };
    // Three phases give So = 1 - 0.3 - 0.2 = 0.5, which falls with both Sw and Sg. In an
    // undersaturated state slot 2 is a ratio, so the one remaining hydrocarbon saturation is 1 -
    // Sw = 0.7 and does not depend on slot 2. The same holds for the oil-water row, where slot 2
    // is a concentration.
    const std::vector<Case> cases = {
        {"three phases",
         &f.dry,
         0,
         {kDryP, 0.3, 0.2, 5.0},
         {0.3, 0.5, 0.2},
         {true, true, true},
         {-1, -1},
         {0, 1}},
        {"undersaturated oil",
         &f.dry,
         1,
         {kDryP, 0.3, 100.0, 5.0},
         {0.3, 0.7, 0.0},
         {true, true, false},
         {-1, 0},
         {0, 0}},
        {"undersaturated gas",
         &f.wet,
         2,
         {kWetP, 0.3, 3e-5, 5.0},
         {0.3, 0.0, 0.7},
         {true, false, true},
         {0, 0},
         {-1, 0}},
        {"oil-water",
         &f.oilWater,
         0,
         {kDryP, 0.3, 5.0, 2.0},
         {0.3, 0.7, 0.0},
         {true, true, false},
         {-1, 0},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Evaluation e = evaluateAt(*c.fluid, c.x, c.state);
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(e.sat[j].value, c.sat[j], 1e-15) << "phase " << j;
            EXPECT_EQ(e.props.present[j], c.present[j]) << "phase " << j;
            // Phase fractions are a result of the flash. The natural-variable evaluation leaves
            // them at zero, so callers must take the amounts from sat.
            EXPECT_EQ(e.props.beta[j].value, 0.0);
        }
        // The saturations are linear in the variables, so their derivatives are exact small
        // integers and can be compared without a tolerance.
        EXPECT_EQ(e.sat[0].d[1], 1.0);
        EXPECT_EQ(e.sat[1].d[1], c.dSo[0]);
        EXPECT_EQ(e.sat[1].d[2], c.dSo[1]);
        EXPECT_EQ(e.sat[2].d[1], c.dSg[0]);
        EXPECT_EQ(e.sat[2].d[2], c.dSg[1]);
        EXPECT_EQ(e.sat[1].d[0], 0.0);
    }
}

TEST(BlackOilNatural, RsCapGivesAConstantRs) {
    const Fluid& f = fluids().dry;
    const std::array<double, N> x{kDryP, 0.3, 0.2, 5.0};
    // The saturated Rs at this pressure is above 50, so the cap is what decides.
    const Evaluation capped = evaluateAt(f, x, 0, 50.0);
    EXPECT_EQ(capped.props.rs, 50.0);
    // Rs is held as a value: a constant Rs shows as an oil composition without derivatives.
    for (int k = 0; k < N; ++k) EXPECT_EQ(capped.props.x[1][2].d[k], 0.0);

    // An infinite cap, or one above Rs_sat, changes nothing.
    const Evaluation uncapped = evaluateAt(f, x, 0);
    expectRel(uncapped.props.rs, rsSatAt(f, kDryP), 1e-15, "Rs");
    // Without the cap Rs follows Rs_sat(p), so the dissolved gas fraction grows with pressure.
    // This is the derivative that the cap removes.
    EXPECT_GT(uncapped.props.x[1][2].d[0], 0.0);
    const Evaluation high = evaluateAt(f, x, 0, 1e6);
    EXPECT_EQ(high.props.rs, uncapped.props.rs);
    EXPECT_EQ(high.props.rho[1].value, uncapped.props.rho[1].value);

    // evaluateCell reads the cell's entries of the installed caps; without them it is evaluate.
    Fluid limited = f;
    // Cell 0 has no cap and cell 1 is capped at 50, so reading the wrong entry shows in one of the
    // two calls below.
    limited.setDissolutionLimits({kInf, 50.0}, {kInf, kInf});
    Evaluation cell;
    limited.evaluateCell(1, 0, x.data(), 0, A(340.0), cell.props, cell.sat);
    EXPECT_EQ(cell.props.rs, 50.0);
    limited.evaluateCell(0, 0, x.data(), 0, A(340.0), cell.props, cell.sat);
    EXPECT_EQ(cell.props.rs, uncapped.props.rs);
    // A cell beyond the installed caps is evaluated without a cap instead of reading past them.
    limited.evaluateCell(7, 0, x.data(), 0, A(340.0), cell.props, cell.sat);
    EXPECT_EQ(cell.props.rs, uncapped.props.rs);
    // Empty vectors remove the caps again, so cell 1 returns to the uncapped Rs.
    limited.setDissolutionLimits({}, {});
    limited.evaluateCell(1, 0, x.data(), 0, A(340.0), cell.props, cell.sat);
    EXPECT_EQ(cell.props.rs, uncapped.props.rs);
    EXPECT_TRUE(limited.rsMax.empty());
}

TEST(BlackOilNatural, AbsentPhasesKeepTheirProperties) {
    const Fluid& f = fluids().wet;
    // The three-phase evaluation at the same pressure serves as the reference: there both
    // hydrocarbon phases are saturated.
    const Evaluation three = evaluateAt(f, {kWetP, 0.3, 0.2, 5.0}, 0);

    // No free gas: the absent gas is evaluated at the saturated Rv, as in three-phase cells.
    const Evaluation under = evaluateAt(f, {kWetP, 0.3, 100.0, 5.0}, 1);
    EXPECT_FALSE(under.props.present[2]);
    // Slot 2 holds Rs in this state, so Rv has to come from the saturation table and not from the
    // variables.
    EXPECT_EQ(under.props.rv, three.props.rv);
    EXPECT_DOUBLE_EQ(under.props.rho[2].value, three.props.rho[2].value);
    EXPECT_DOUBLE_EQ(under.props.mu[2].value, three.props.mu[2].value);

    // Under an Rv cap it is the wet gas at the cap, as the flash gives undersaturated gas there.
    const double cap = 2e-5;
    const Evaluation capped = evaluateAt(f, {kWetP, 0.3, 100.0, 5.0}, 1, kInf, cap);
    EXPECT_EQ(capped.props.rv, cap);
    const zan::PvtRegion& r = f.regions[0];
    // Rv is a volume ratio at surface conditions, and the densities turn it into a mass ratio. The
    // oil mass is then exactly what the gas mass zg can carry at the cap, and water takes the
    // remainder so that the fractions sum to 1.
    const double zg = 0.5, zo = cap * r.oilDensity / r.gasDensity * zg;
    const A z[N] = {A(1.0 - zo - zg), A(zo), A(zg), A(0.0)};
    PhaseProps<N> flashed;
    f.flash(0, A(kWetP), z, A(340.0), flashed);
    // If the flash found liquid oil, its gas would be the saturated one and the comparison would
    // mean nothing, so the test stops here.
    ASSERT_FALSE(flashed.present[1]);
    expectRel(capped.props.rho[2].value, flashed.rho[2].value, 1e-12, "gas density at the Rv cap");
    expectRel(capped.props.mu[2].value, flashed.mu[2].value, 1e-12, "gas viscosity at the Rv cap");

    // No oil: zero oil saturation with zero derivatives, oil properties at the (capped) Rs_sat.
    const Evaluation noOil = evaluateAt(f, {kWetP, 0.3, 3e-5, 5.0}, 2);
    EXPECT_FALSE(noOil.props.present[1]);
    // Zero is a constant in this state. A derivative left over from 1 - Sw - Sg would make an
    // absent phase respond to the variables.
    for (int k = 0; k < N; ++k) EXPECT_EQ(noOil.sat[1].d[k], 0.0);
    EXPECT_EQ(noOil.props.rs, three.props.rs);
    EXPECT_DOUBLE_EQ(noOil.props.rho[1].value, three.props.rho[1].value);
    const Evaluation noOilCapped = evaluateAt(f, {kWetP, 0.3, 3e-5, 5.0}, 2, 40.0);
    EXPECT_EQ(noOilCapped.props.rs, 40.0);

    // The gas of a cell without oil is the wet gas at its Rv, as the flash gives it.
    const double rvGas = 3e-5, zoGas = rvGas * r.oilDensity / r.gasDensity * zg;
    // The same construction at Rv = 3e-5, below the saturated value, so the flash again puts the
    // whole oil mass into the gas.
    const A zGas[N] = {A(1.0 - zoGas - zg), A(zoGas), A(zg), A(0.0)};
    f.flash(0, A(kWetP), zGas, A(340.0), flashed);
    ASSERT_FALSE(flashed.present[1]);
    expectRel(noOil.props.rho[2].value, flashed.rho[2].value, 1e-12, "gas density without oil");
    expectRel(noOil.props.mu[2].value, flashed.mu[2].value, 1e-12, "gas viscosity without oil");
}

// Where the blended saturated Rv of the two pressure nodes is not positive (20 bar, extrapolated
// below the first node), both Rv rows are read at the cell's own Rv.
TEST(BlackOilNatural, WetGasWhereTheSaturatedRvExtrapolatesBelowZero) {
    const Fluid& f = fluids().wet;
    const zan::PvtRegion& r = f.regions[0];
    const auto& w = kWetGasRows;
    // The weight is (20 - 100) / (200 - 100) = -0.8, so the blended saturated Rv is 2e-5 - 0.8 *
    // 3e-5 = -4e-6. Scaling the Rv position by such a value would be meaningless.
    const double p = 20e5, rv = 1e-5, a = (p - w[0][0]) / (w[1][0] - w[0][0]);
    // Interpolates 1/Bg, or 1/(Bg mu), along one pressure row from its Rv = 0 entry to its
    // saturated entry. For rv = 1e-5 the position is 1e-5 / 2e-5 = 0.5 in row 0 and 1e-5 / 5e-5 =
    // 0.2 in row 1.
    auto row = [&](std::size_t k, bool viscosity) {
        const double sat = viscosity ? 1.0 / (w[k][2] * w[k][3]) : 1.0 / w[k][2];
        const double dry = viscosity ? 1.0 / (w[k][5] * w[k][6]) : 1.0 / w[k][5];
        return dry + (sat - dry) * rv / w[k][1];
    };
    // Both rows are then extrapolated in pressure: about 87.7 - 0.8 * (171.3 - 87.7) = 20.9.
    // Blending Bg itself would give a different number.
    const double invBg = row(0, false) + a * (row(1, false) - row(0, false));
    const double invBgMu = row(0, true) + a * (row(1, true) - row(0, true));
    const Evaluation e = evaluateAt(f, {p, 0.3, rv, 5.0}, 2);
    // A unit surface volume of gas carries rv volumes of oil, so their joint mass is divided by
    // Bg. Dividing 1/Bg by 1/(Bg mu) leaves the viscosity.
    expectRel(e.props.rho[2].value, (r.gasDensity + rv * r.oilDensity) * invBg, 1e-12, "gas density");
    expectRel(e.props.mu[2].value, invBg / invBgMu, 1e-12, "gas viscosity");
}

// The natural variables give the flash's properties for the same Rs and pressure.
TEST(BlackOilNatural, AgreesWithTheMassFractionFlash) {
    const Fluid& f = fluids().dry;
    const zan::PvtRegion& r = f.regions[0];
    struct Case {
        const char* name;
        std::uint8_t state;
        double x2;
        std::array<double, 4> z;
    };
    // The gas mass that dissolves in zo at Rs = 100. Water gets 0.5 - zg, so with the tracer's 0.1
    // the fractions still sum to 1.
    const double rs = 100.0, zo = 0.4, zg = rs * r.gasDensity / r.oilDensity * zo;
    // The second mixture holds far more gas than its oil can dissolve, so the flash finds Rs_sat
    // itself. Its Sg of 0.2 need not match the flash, since the compared properties do not depend
    // on the amounts of the phases.
    const std::vector<Case> cases = {
        {"undersaturated oil", 1, rs, {0.5 - zg, zo, zg, 0.1}},
        {"saturated oil with free gas", 0, 0.2, {0.2, 0.3, 0.4, 0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Evaluation e = evaluateAt(f, {kDryP, 0.3, c.x2, 5.0}, c.state);
        const A z[N] = {A(c.z[0]), A(c.z[1]), A(c.z[2]), A(c.z[3])};
        PhaseProps<N> flashed;
        f.flash(0, A(kDryP), z, A(340.0), flashed);
        expectRel(e.props.rs, flashed.rs, 1e-12, "Rs");
        // The loop includes phases that are absent, so both routes must also agree on the
        // properties they give those.
        for (std::size_t j = 0; j < 3; ++j) {
            expectRel(e.props.rho[j].value, flashed.rho[j].value, 1e-12,
                      "density of phase " + std::to_string(j));
            expectRel(e.props.mu[j].value, flashed.mu[j].value, 1e-12,
                      "viscosity of phase " + std::to_string(j));
        }
        expectRel(e.props.x[1][2].value, flashed.x[1][2].value, 1e-12, "gas in oil");
    }
}

TEST(BlackOilNatural, ChemicalConcentrationsInTheWaterRow) {
    const Fluid& f = fluids().oilWater;
    // A concentration is mass per volume of surface water, so dividing by this density gives the
    // entry in the water row.
    const double rhoW = f.regions[0].waterDensity;
    double x[N] = {kDryP, 0.3, 5.0, 2.0};
    const Evaluation e = evaluateAt(f, {x[0], x[1], x[2], x[3]}, 0);
    EXPECT_EQ(e.props.x[0][0].value, 1.0);
    EXPECT_DOUBLE_EQ(e.props.x[0][2].value, 5.0 / rhoW);
    EXPECT_DOUBLE_EQ(e.props.x[0][3].value, 2.0 / rhoW);
    EXPECT_DOUBLE_EQ(e.props.x[0][2].d[2], 1.0 / rhoW);
    EXPECT_EQ(e.props.x[0][2].d[3], 0.0);
    EXPECT_EQ(e.props.x[1][1].value, 1.0);
    EXPECT_EQ(e.props.x[1][2].value, 0.0);
    // The chemicals are added on top of a water entry that stays 1, so this row is not normalised.
    // Code that treats it as mass fractions summing to 1 would be wrong.
    EXPECT_GT(e.props.x[0][0].value + e.props.x[0][2].value + e.props.x[0][3].value, 1.0);
    // A phase the fluid does not have gets fixed positive values, so dividing by its density or
    // viscosity stays finite.
    EXPECT_EQ(e.props.rho[2].value, 1.0);
    EXPECT_EQ(e.props.mu[2].value, 1e-5);
    std::uint8_t state = 0;
    EXPECT_FALSE(f.updatePhaseState(0, x, state, 1e-5));
    EXPECT_EQ(x[2], 5.0);
}

// Rs and Rv are held as values: the compositions carry their derivatives.
template <int M>
std::vector<AD<M>> outputs(const PhaseProps<M>& props, const AD<M> sat[3], int nc) {
    // The order is three saturations, then density, viscosity, enthalpy and nc fractions for each
    // phase: 3 + 3 * (3 + 4) = 24 entries for four components. Callers compare entries by index,
    // so the order must not depend on the state.
    std::vector<AD<M>> out{sat[0], sat[1], sat[2]};
    for (std::size_t j = 0; j < 3; ++j) {
        out.push_back(props.rho[j]);
        out.push_back(props.mu[j]);
        out.push_back(props.h()[j]);
        for (int c = 0; c < nc; ++c) out.push_back(props.x[j][static_cast<std::size_t>(c)]);
    }
    return out;
}

// Every output of evaluateLimited against central differences in every phase state.
TEST(BlackOilNatural, DerivativesMatchCentralDifferencesInEveryPhaseState) {
    const Fluids& f = fluids();
    struct Case {
        const char* name;
        const Fluid* fluid;
        std::uint8_t state;
        std::array<double, N> x;
        bool temperatureVariable;
        double rsLimit = kInf, rvLimit = kInf;
    };
    // The state is held fixed while the variables are perturbed, so no difference straddles a
    // switch. One row has So = 1 - 0.3 - 0.75 = -0.05, since an evaluation may come before the
    // switching that would remove it. Another sits exactly at the saturated Rv, where a pressure
    // step moves the bound to either side of the cell's Rv.
    const std::vector<Case> cases = {
        {"dry gas, three phases", &f.dry, 0, {kDryP, 0.3, 0.2, 5.0}, false},
        {"dry gas, undersaturated oil", &f.dry, 1, {kDryP, 0.3, 100.0, 5.0}, false},
        {"dry gas, three phases under an Rs cap", &f.dry, 0, {kDryP, 0.3, 0.2, 5.0}, false, 50.0},
        {"wet gas, three phases", &f.wet, 0, {kWetP, 0.25, 0.3, 5.0}, false},
        {"wet gas, undersaturated oil", &f.wet, 1, {kWetP, 0.3, 100.0, 5.0}, false},
        {"wet gas, undersaturated oil under an Rv cap",
         &f.wet,
         1,
         {kWetP, 0.3, 100.0, 5.0},
         false,
         kInf,
         2e-5},
        {"wet gas, three phases under an Rv cap", &f.wet, 0, {kWetP, 0.25, 0.3, 5.0}, false, kInf, 2e-5},
        {"wet gas, three phases with a negative oil saturation", &f.wet, 0, {kWetP, 0.3, 0.75, 5.0}, false},
        {"wet gas, undersaturated gas", &f.wet, 2, {kWetP, 0.3, 3e-5, 5.0}, false},
        {"wet gas, undersaturated gas at the saturated Rv",
         &f.wet,
         2,
         {kWetP, 0.3, rvSatAt(f.wet, kWetP), 5.0},
         false},
        {"wet gas, undersaturated gas under an Rs cap", &f.wet, 2, {kWetP, 0.3, 3e-5, 5.0}, false, 40.0},
        {"thermal, three phases", &f.thermal, 0, {kDryP, 0.3, 0.2, 335.0}, true},
        {"thermal, undersaturated oil", &f.thermal, 1, {kDryP, 0.3, 100.0, 335.0}, true},
        {"oil-water with chemicals", &f.oilWater, 0, {kDryP, 0.3, 5.0, 2.0}, false},
    };
    zan::fdcheck::Options opts;
    opts.relTol = 1e-7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The evaluation takes plain doubles and sets the derivatives of x itself, so only the
        // values are passed on. The temperature is the exception: it goes in as an AD number, and
        // without v[N - 1] its slot would stay zero.
        auto fn = [&](const std::array<A, N>& v) {
            std::array<double, N> x{};
            for (int k = 0; k < N; ++k) x[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)].value;
            const A t = c.temperatureVariable ? v[N - 1] : A(340.0);
            PhaseProps<N> props;
            A sat[3];
            c.fluid->evaluateLimited(0, x.data(), c.state, t, props, sat, c.rsLimit, c.rvLimit);
            return outputs<N>(props, sat, c.fluid->numComponents());
        };
        EXPECT_TRUE(zan::fdcheck::checkDerivatives<N>(fn, c.x, opts));

        // The same through the interface: evaluateCell of a cell holding the case's caps, and the
        // cell-free evaluate where the case has none.
        Fluid limited = *c.fluid;
        // The case's caps belong to cell 1, and cell 0 is left without, so using the wrong cell
        // would show up in the capped rows.
        limited.setDissolutionLimits({kInf, c.rsLimit}, {kInf, c.rvLimit});
        // Calling through the base reference exercises the interface that a simulator would use,
        // not just the concrete class.
        const zan::FluidModel<N>& model = limited;
        for (const bool cellForm : {true, false}) {
            // The cell-free form knows no caps, so a capped case has nothing to compare there.
            if (!cellForm && (c.rsLimit < kInf || c.rvLimit < kInf)) continue;
            SCOPED_TRACE(cellForm ? "evaluateCell" : "evaluate");
            auto viaInterface = [&](const std::array<A, N>& v) {
                std::array<double, N> x{};
                for (int k = 0; k < N; ++k)
                    x[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)].value;
                const A t = c.temperatureVariable ? v[N - 1] : A(340.0);
                PhaseProps<N> props;
                A sat[3];
                if (cellForm) {
                    model.evaluateCell(1, 0, x.data(), c.state, t, props, sat);
                } else {
                    model.evaluate(0, x.data(), c.state, t, props, sat);
                }
                return outputs<N>(props, sat, model.numComponents());
            };
            EXPECT_TRUE(zan::fdcheck::checkDerivatives<N>(viaInterface, c.x, opts));
        }

        // The interface operations give the same record as the evaluation behind them.
        if (c.rsLimit == kInf && c.rvLimit == kInf) {
            Evaluation a, b;
            c.fluid->evaluate(0, c.x.data(), c.state, A(340.0), a.props, a.sat);
            // No caps are installed on the shared fluid, so any cell number, here 3, must give the
            // uncapped result.
            c.fluid->evaluateCell(3, 0, c.x.data(), c.state, A(340.0), b.props, b.sat);
            EXPECT_EQ(a.props.rho[1].value, b.props.rho[1].value);
            EXPECT_EQ(a.sat[2].value, b.sat[2].value);
        }
    }
}

// The table searches start from the places found for the cell evaluated before; the results must not
// depend on that. Cells at table nodes, beside them, between them and beyond both ends, in every
// phase state, evaluated in three orders, give the same bits.
TEST(BlackOilNatural, EvaluationsDoNotDependOnTheCellEvaluatedBefore) {
    // Comparing bit patterns is stricter than ==, as 0.0 and -0.0 differ, yet two identical NaNs
    // count as equal.
    auto sameBits = [](const A& a, const A& b) {
        if (std::bit_cast<std::uint64_t>(a.value) != std::bit_cast<std::uint64_t>(b.value)) return false;
        for (int k = 0; k < N; ++k)
            if (std::bit_cast<std::uint64_t>(a.d[k]) != std::bit_cast<std::uint64_t>(b.d[k])) return false;
        return true;
    };
    for (const Fluid* f : {&fluids().dry, &fluids().wet}) {
        const zan::PvtRegion& r = f->regions[0];
        std::vector<double> pressures = {1e4, 1e9};
        // The saturated Rs, dry gas and saturated Rv columns may have different nodes, so the
        // pressures are gathered from all three. An empty column simply adds nothing.
        for (const std::vector<double>* column : {&r.oil.rsSat.x, &r.gas.invB.x, &r.wetGas.rvSatTable.x}) {
            for (std::size_t i = 0; i < column->size(); ++i) {
                const double v = (*column)[i];
                // The neighbouring doubles of a node are where a search started from a wrong place
                // would most easily pick the adjacent segment.
                pressures.insert(pressures.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, kInf)});
                if (i + 1 < column->size()) pressures.push_back(0.5 * (v + (*column)[i + 1]));
            }
        }
        // The ratios 0 and 1e4 serve as the ends of the Rs range, and the loop adds the nodes, the
        // next double above each and the midpoints.
        std::vector<double> ratios = {0.0, 1e4};
        for (std::size_t j = 0; j < r.oil.rs.size(); ++j) {
            ratios.insert(ratios.end(), {r.oil.rs[j], std::nextafter(r.oil.rs[j], kInf)});
            if (j + 1 < r.oil.rs.size()) ratios.push_back(0.5 * (r.oil.rs[j] + r.oil.rs[j + 1]));
        }
        struct Cell {
            std::array<double, N> x;
            std::uint8_t state;
        };
        std::vector<Cell> cells;
        for (const double p : pressures) {
            cells.push_back({{p, 0.3, 0.2, 1.0}, zan::kThreePhase});
            for (const double rs : ratios) cells.push_back({{p, 0.3, rs, 1.0}, zan::kUndersaturatedOil});
            // Undersaturated gas needs vaporised oil, which the dry fluid does not have.
            if (f == &fluids().wet) cells.push_back({{p, 0.3, 1e-5, 1.0}, zan::kUndersaturatedGas});
        }
        // The first pass in list order is the reference, so its results are stored under the
        // cell's index and not under the visiting order.
        std::vector<std::vector<A>> first;
        for (const Cell& c : cells) {
            const Evaluation e = evaluateAt(*f, c.x, c.state);
            first.push_back(outputs(e.props, e.sat, f->numComponents()));
        }
        const std::size_t n = cells.size();
        // A stride with no common factor with n visits each cell exactly once. For n = 10, stride
        // 7 gives 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. The other stride, n - 1, starts at 0 and then runs
        // backwards from the last cell.
        std::size_t coprime = 7;
        while (std::gcd(coprime, n) != 1) coprime += 2;
        for (const std::size_t stride : {n - 1, coprime}) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = (k * stride) % n;
                const Evaluation e = evaluateAt(*f, cells[i].x, cells[i].state);
                const std::vector<A> again = outputs(e.props, e.sat, f->numComponents());
                for (std::size_t q = 0; q < again.size(); ++q)
                    EXPECT_TRUE(sameBits(again[q], first[i][q]))
                        << "cell " << i << " (p " << cells[i].x[0] << ", x2 " << cells[i].x[2] << ", state "
                        << int(cells[i].state) << ") output " << q << " stride " << stride;
            }
        }
    }
}

// segmentNear gives segmentOf's segment for every hint, in range or not, on increasing columns of
// two and more nodes, at nodes, beside them, between them, beyond both ends and at NaN.
TEST(BlackOilNatural, SegmentSearchFromAHintFindsTheSegmentOfTheFullSearch) {
    for (const std::size_t n : {2u, 3u, 4u, 11u, 30u}) {
        std::vector<double> xs;
        // The nodes are -3, 7, 37, 87 and so on. They increase strictly, as the search requires,
        // but with uneven spacing, so a position cannot be guessed from a constant step.
        for (std::size_t i = 0; i < n; ++i) xs.push_back(10.0 * static_cast<double>(i * i) - 3.0);
        std::vector<double> probes = {-kInf, kInf, std::numeric_limits<double>::quiet_NaN(), -1e9, 1e9};
        for (std::size_t i = 0; i < n; ++i) {
            probes.insert(probes.end(), {xs[i], std::nextafter(xs[i], -kInf), std::nextafter(xs[i], kInf)});
            // The last node has no right neighbour, so the midpoint is skipped there.
            if (i + 1 < n) probes.push_back(0.5 * (xs[i] + xs[i + 1]));
        }
        for (const double x : probes) {
            const std::size_t want = zan::blackoil::segmentOf(xs.data(), n, x);
            // With n nodes the last segment is n - 2, so the hints from n - 1 to n + 2 are out of
            // range and must still lead to the right answer.
            for (std::size_t h = 0; h < n + 3; ++h) {
                // A separate variable, so the search may move the hint without disturbing the loop
                // counter.
                std::size_t hint = h;
                EXPECT_EQ(zan::blackoil::segmentNear(xs.data(), n, x, hint), want)
                    << "n " << n << " x " << x << " hint " << h;
            }
        }
    }
}

}  // namespace black_oil_natural_test
