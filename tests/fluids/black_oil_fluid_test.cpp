/*
 * Checks the black-oil fluid against numbers worked out independently from the same PVT tables it
 * is built from. The tests build a fluid from one or more regions, run a flash or a mass-fraction
 * evaluation at one pressure and composition, and compare phase split, density, viscosity, energy
 * and derivatives with closed formulas. One test ties the typed tables to the shared deck, so the
 * expected values of the others rest on the deck's numbers. Compositions are mass fractions in the
 * order water, oil, gas and then chemicals, and pressures are converted from psia before they
 * reach the fluid.
 */
#include "fluids/black_oil_fluid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "core/table.hpp"
#include "fluids/black_oil_test_tables.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace black_oil_fluid_test {

using namespace zan::fluidtest;
using zan::AD;
using zan::BlackOilFluid;
using zan::PhaseProps;
using zan::PvtRegion;
using zan::fluidtest::thermalRegion;  // a file of the same batch may hold a helper of this name

// Marks a case-table entry as saturated: the loops test it with std::isnan and then take the
// saturated value instead. It can't be found with ==, since NaN compares unequal to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using zan::testing::errorOf;

// The tolerance scales with the expected value, so an expected 0 leaves no tolerance and demands
// an exact 0. A negative expected value works too because of the fabs.
void expectRel(double actual, double expected, double rel, const std::string& what) {
    EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << what;
}

// Not clamped: an x outside x0..x1 continues the straight line, which the cases above the last
// table pressure rely on. x0 and x1 must differ. Note the order, both abscissas before both
// ordinates.
double lerp(double x, double x0, double x1, double y0, double y1) {
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// 1/Bo and 1/(Bo mu) of an SPE1 saturated node and of its undersaturated point.
double nodeInvB(int k) {
    // The reciprocal is used because the expected values between nodes are blends of 1/Bo and
    // 1/(Bo mu), not of Bo and mu themselves.
    return 1.0 / kSpe1Pvto[static_cast<std::size_t>(k)][2];
}
double nodeInvBMu(int k) {
    const auto& r = kSpe1Pvto[static_cast<std::size_t>(k)];
    // kCp brings the table viscosity to the unit the fluid returns, while Bo is a ratio of volumes
    // and needs no factor. Dividing nodeInvB by this value gives the viscosity back.
    return 1.0 / (r[2] * r[3] * kCp);
}
double underInvB(int k) {
    // The undersaturated table starts at node 7, so k = 7 reads entry 0 and k = 8 entry 1. A
    // smaller k would turn negative and wrap to a huge index in the cast.
    return 1.0 / kSpe1PvtoUnder[static_cast<std::size_t>(k - 7)][1];
}
double underInvBMu(int k) {
    const auto& u = kSpe1PvtoUnder[static_cast<std::size_t>(k - 7)];
    return 1.0 / (u[1] * u[2] * kCp);
}
// Along the two-point undersaturated branch of node 7 or 8 at p (psia), extended beyond its ends.
double branch(int k, double p, bool viscosity) {
    // The branch runs from the node's saturation pressure to the pressure of its undersaturated
    // point. Both stay in psia, as does p; lerp uses only ratios of pressure differences, so no
    // conversion is needed.
    const double p0 = kSpe1Pvto[static_cast<std::size_t>(k)][1],
                 p1 = kSpe1PvtoUnder[static_cast<std::size_t>(k - 7)][0];
    return viscosity ? lerp(p, p0, p1, nodeInvBMu(k), underInvBMu(k))
                     : lerp(p, p0, p1, nodeInvB(k), underInvB(k));
}

template <int N>
std::array<AD<N>, N> constants(const std::array<double, N>& z) {
    // Building each AD from a value alone seeds no derivative, so results obtained through this
    // helper are good for checks of values only. Tests of derivatives seed their own variables.
    std::array<AD<N>, N> r{};
    for (int c = 0; c < N; ++c) r[static_cast<std::size_t>(c)] = AD<N>(z[static_cast<std::size_t>(c)]);
    return r;
}

template <int N>
PhaseProps<N> flashAt(const BlackOilFluid<N>& f, double p, const std::array<double, N>& z, double t = 350.0) {
    // Evaluates region 0 with p already in the fluid's unit, so field pressures must be multiplied
    // by kPsi first. The fractions are passed on as given and are expected to sum to one.
    PhaseProps<N> props;
    const auto zz = constants<N>(z);
    f.flash(0, AD<N>(p), zz.data(), AD<N>(t), props);
    return props;
}

// Runs the constructor over bad and good inputs and compares the whole message, so a reworded
// error fails here. The string "(no error)" is what a successful construction is expected to
// yield.
TEST(BlackOilFluid, ConstructionErrors) {
    const PvtRegion dry = spe1Region();
    const PvtRegion wet = wetGasRegion();
    PvtRegion wetThermal = wetGasRegion();
    wetThermal.thermal = true;
    // A default-constructed table stands for a missing one. Two regions are spoiled this way, one
    // for oil and one for gas, to show that the gas table matters only when the gas flag is set.
    PvtRegion noOil = spe1Region();
    noOil.oil = zan::OilPvtTable{};
    PvtRegion noGas = spe1Region();
    noGas.gas = zan::GasPvtTable{};

    struct Case {
        const char* name;
        std::vector<zan::FluidComponent> components;
        std::vector<PvtRegion> regions;
        bool gas;
        int phaseComponents;
        std::string message;
    };
    // The messages count regions from one: {dry, noOil} fails at index 1 and reports region 2. The
    // first case has water, oil, gas and POLYMER, four components against N = 3. The two rows that
    // expect no error show that an oil-water fluid accepts a mix of regions that a gas case
    // refuses.
    const std::vector<Case> cases = {
        {"more components than N",
         blackOilComponents(true, {"POLYMER"}),
         {dry},
         true,
         3,
         "BlackOilFluid: too many components for N"},
        {"wet gas in only some regions",
         blackOilComponents(true),
         {wet, dry},
         true,
         3,
         "*PVTG: give the wet-gas table for every PVT region"},
        {"vaporised oil with thermal",
         blackOilComponents(true),
         {wetThermal},
         true,
         3,
         "*PVTG (vaporised oil) with *THERMAL is not supported"},
        {"no region", blackOilComponents(true), {}, true, 3, "BlackOilFluid: no PVT region"},
        {"region without oil table",
         blackOilComponents(true),
         {dry, noOil},
         true,
         3,
         "BlackOilFluid: PVT region 2: no usable oil PVT table"},
        {"gas case without gas table",
         blackOilComponents(true),
         {noGas},
         true,
         3,
         "BlackOilFluid: PVT region 1: no usable gas PVT table"},
        {"phase components not matching the gas flag",
         blackOilComponents(true),
         {dry},
         true,
         2,
         "BlackOilFluid: phase-forming components must be 3 with gas and 2 without"},
        {"component list shorter than the phase components",
         {{"WATER", 0.018015}, {"OIL", 0.0}},
         {dry},
         true,
         3,
         "BlackOilFluid: the component list lacks the phase-forming components"},
        {"oil-water ignores wet gas and a missing gas table",
         blackOilComponents(false),
         {noGas, wet},
         false,
         2,
         "(no error)"},
        {"wet gas everywhere", blackOilComponents(true), {wet, wet}, true, 3, "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object is built inside the lambda so that errorOf sees the exception; only the
        // construction is under test and the object is dropped at once.
        EXPECT_EQ(errorOf([&] { BlackOilFluid<3> f(c.components, c.regions, c.gas, c.phaseComponents); }),
                  c.message);
    }
    // The same wet-gas region gives different flags: vaporised oil needs the gas phase as well as
    // the table, so without gas the table is ignored.
    EXPECT_FALSE(BlackOilFluid<3>(blackOilComponents(false), {wet}, false, 2).vaporisedOil);
    EXPECT_TRUE(BlackOilFluid<3>(blackOilComponents(true), {wet}, true, 3).vaporisedOil);
}

TEST(BlackOilFluid, ComponentsPhasesAndSurfaceData) {
    // TRACER is the fourth component but not a phase-forming one, hence N = 4 with a
    // phase-component count of 3.
    const BlackOilFluid<4> f(blackOilComponents(true, {"TRACER"}), {spe1Region()}, true, 3);
    EXPECT_EQ(f.numComponents(), 4);
    EXPECT_EQ(f.components()[3].name, "TRACER");
    EXPECT_TRUE(f.hasPhase(zan::kWaterPhase));
    EXPECT_TRUE(f.hasPhase(zan::kOilPhase));
    EXPECT_TRUE(f.hasPhase(zan::kGasPhase));
    EXPECT_FALSE(
        BlackOilFluid<3>(blackOilComponents(false), {spe1Region()}, false, 2).hasPhase(zan::kGasPhase));

    const PvtRegion r = spe1Region();
    const auto v = f.surfaceVolumeFactors(0, nullptr);
    ASSERT_EQ(v.size(), 4u);
    // Row is component, column is phase. A unit mass of water, oil or gas becomes 1/density of
    // surface volume in its own phase and nothing elsewhere; the tracer adds no surface volume, so
    // its row is zero.
    const std::array<std::array<double, 3>, 4> expected{{{1.0 / r.waterDensity, 0.0, 0.0},
                                                         {0.0, 1.0 / r.oilDensity, 0.0},
                                                         {0.0, 0.0, 1.0 / r.gasDensity},
                                                         {0.0, 0.0, 0.0}}};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(v[c][j], expected[c][j]) << "component " << c << " phase " << j;
    }
    double oil = 0, water = 0, gas = 0;
    f.surfaceDensities(0, oil, water, gas);
    // These densities are written out as literals rather than taken from spe1Region, so a wrong
    // density or unit factor in that helper shows up here. The outputs come in the order oil,
    // water, gas, unlike the phase order.
    EXPECT_DOUBLE_EQ(oil, 53.66 * kLbPerFt3);
    EXPECT_DOUBLE_EQ(water, 64.49 * kLbPerFt3);
    EXPECT_DOUBLE_EQ(gas, 0.0533 * kLbPerFt3);
}

// Slash-ended records of keyword `name` in an ECLIPSE deck: `records` of them, or (records = 0) up
// to the empty record that closes the table. Comments are dropped; an empty result means the
// keyword was not found.
std::vector<std::vector<double>> deckRecords(const std::string& path, const std::string& name,
                                             std::size_t records) {
    // A file that cannot be opened makes the first getline fail, so it ends in the same empty
    // result as a missing keyword.
    std::ifstream in(path);
    std::vector<std::vector<double>> out;
    std::vector<double> current;
    bool inside = false;
    std::string line;
    while (std::getline(in, line)) {
        // Without the comment, and with every slash a token of its own.
        std::string spaced;
        // Without a comment find returns npos, and substr then keeps the whole line. Padding the
        // slash lets the stream split text such as "0.5/" into a number and a terminator.
        for (const char ch : line.substr(0, line.find("--"))) {
            if (ch == '/') {
                spaced += " / ";
            } else {
                spaced += ch;
            }
        }
        std::istringstream tokens(spaced);
        std::string token;
        bool first = true;
        while (tokens >> token) {
            if (!inside) {
                // The keyword counts only as the first token of a line, and `first` starts afresh
                // on each line. Once inside, later tokens are data, including those on the
                // keyword's own line.
                inside = first && token == name;
                first = false;
                continue;
            }
            if (token == "/") {
                // In a table closed by an empty record, a slash with nothing collected since the
                // last slash is the end. For example, "1 2 / 3 4 / /" gives two records and
                // returns at the third slash.
                if (records == 0 && current.empty()) return out;
                out.push_back(current);
                current.clear();
                // Stopping at the wanted count keeps the reader from running into the next
                // keyword, which std::stod would reject with an exception.
                if (records != 0 && out.size() == records) return out;
            } else {
                // Records must therefore hold plain numbers; a quoted or bare word throws
                // std::invalid_argument and fails the calling test.
                current.push_back(std::stod(token));
            }
        }
    }
    // Reached when the file ends first: completed records are returned and a record without its
    // slash is dropped. The size assertions of the caller catch a short result.
    return out;
}

// The typed SPE1 tables are the deck's own.
TEST(BlackOilFluid, Spe1TablesAreTheDeckTables) {
    const std::string deck = zan::testing::sharedDeckPath("spe1/SPE1CASE1.DATA");
    // The deck lies outside this test's own data, so its absence skips the comparison instead of
    // failing it.
    if (!std::ifstream(deck)) GTEST_SKIP() << "no " << deck;

    const auto pvto = deckRecords(deck, "PVTO", 0);
    // An assertion rather than an expectation, because the loop indexes the typed table with the
    // deck's record number.
    ASSERT_EQ(pvto.size(), kSpe1Pvto.size());
    for (std::size_t k = 0; k < pvto.size(); ++k) {
        SCOPED_TRACE("PVTO record " + std::to_string(k + 1));
        // Records 0 to 6 hold one saturated row of four values. From record 7 on, three more
        // values follow for the undersaturated point, stored apart in kSpe1PvtoUnder from index 0.
        const bool under = k >= 7;
        ASSERT_EQ(pvto[k].size(), under ? 7u : 4u);
        // Exact equality is right here: no unit conversion has been applied, and the same decimal
        // text gives the same double on both sides.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pvto[k][i], kSpe1Pvto[k][i]);
        if (under) {
            for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pvto[k][4 + i], kSpe1PvtoUnder[k - 7][i]);
        }
    }
    const auto pvdg = deckRecords(deck, "PVDG", 1);
    ASSERT_EQ(pvdg.size(), 1u);
    // The whole PVDG table is a single record with three values per row, so row k starts at 3k;
    // row 2, for example, is values 6 to 8.
    ASSERT_EQ(pvdg[0].size(), 3 * kSpe1Pvdg.size());
    for (std::size_t k = 0; k < kSpe1Pvdg.size(); ++k) {
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(pvdg[0][3 * k + i], kSpe1Pvdg[k][i]) << "PVDG row " << k;
    }
    const auto pvtw = deckRecords(deck, "PVTW", 1);
    ASSERT_EQ(pvtw.size(), 1u);
    ASSERT_EQ(pvtw[0].size(), kSpe1Pvtw.size());
    for (std::size_t i = 0; i < kSpe1Pvtw.size(); ++i) EXPECT_EQ(pvtw[0][i], kSpe1Pvtw[i]) << "PVTW " << i;
    const auto density = deckRecords(deck, "DENSITY", 1);
    ASSERT_EQ(density.size(), 1u);
    ASSERT_EQ(density[0].size(), kSpe1Density.size());
    for (std::size_t i = 0; i < kSpe1Density.size(); ++i) EXPECT_EQ(density[0][i], kSpe1Density[i]);
}

// Oil formation volume factor, density and viscosity from the SPE1 PVTO table, at and between its
// nodes, through the flash: undersaturated rows dissolve all gas at the wanted Rs, saturated rows
// carry free gas.
TEST(BlackOilFluid, Spe1OilPropertiesAtAndBetweenNodes) {
    const BlackOilFluid<3> f(blackOilComponents(true), {spe1Region()}, true, 3);
    const PvtRegion r = spe1Region();
    struct Case {
        const char* name;
        double pPsia;
        double rsField;  // Mscf/stb; NaN: saturated with free gas
        double rsExpected;
        double invB;
        double invBMu;
    };
    const double rsMid = 0.5 * (1.27 + 1.618);
    // The case between the Rs nodes shows how the rows are read. Node 8 saturates at 5014.7 psia
    // and node 7 1000 psi lower, at 4014.7, so the middle Rs saturates at 4514.7. At 7000 psia the
    // oil is 2485.3 psi above that, and each row is read the same distance above its own
    // saturation pressure: 4014.7 + 2485.3 = 6500 and 5014.7 + 2485.3 = 7500.
    const std::vector<Case> cases = {
        {"saturated at a node", 2014.7, kNaN, 0.636, nodeInvB(4), nodeInvBMu(4)},
        {"saturated between two nodes", 2264.7, kNaN, 0.5 * (0.636 + 0.775),
         0.5 * (nodeInvB(4) + nodeInvB(5)), 0.5 * (nodeInvBMu(4) + nodeInvBMu(5))},
        {"saturated at the first node", 14.7, kNaN, 0.001, nodeInvB(0), nodeInvBMu(0)},
        {"undersaturated at a saturated node", 5014.7, 1.618, 1.618, nodeInvB(8), nodeInvBMu(8)},
        {"undersaturated at the end of a branch", 9014.7, 1.27, 1.27, underInvB(7), underInvBMu(7)},
        {"undersaturated inside a branch", 6514.7, 1.27, 1.27, branch(7, 6514.7, false),
         branch(7, 6514.7, true)},
        // Halfway between the Rs nodes the rows are read 500 psi below and above p.
        {"undersaturated between Rs nodes", 7000.0, rsMid, rsMid,
         0.5 * (branch(7, 6500.0, false) + branch(8, 7500.0, false)),
         0.5 * (branch(7, 6500.0, true) + branch(8, 7500.0, true))},
        {"above the highest row pressure", 10014.7, 1.27, 1.27, branch(7, 10014.7, false),
         branch(7, 10014.7, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double p = c.pPsia * kPsi;
        std::array<double, 3> z{};
        // For a saturated case the gas only has to exceed what the oil can dissolve; the exact
        // split does not affect the oil properties being checked.
        if (std::isnan(c.rsField)) {
            z = {0.5, 0.3, 0.2};
        } else {
            // Rs is a ratio of surface volumes, so multiplying by gas density over oil density
            // turns it into a mass of gas per mass of oil, and by zo into the gas fraction. Water
            // takes the remainder.
            const double zo = 0.4, zg = c.rsField * kMscfPerStb * r.gasDensity / r.oilDensity * zo;
            z = {1.0 - zo - zg, zo, zg};
        }
        const PhaseProps<3> props = flashAt<3>(f, p, z);
        const double rs = c.rsExpected * kMscfPerStb;
        expectRel(props.rs, rs, 1e-12, "Rs");
        EXPECT_EQ(props.present[2], std::isnan(c.rsField)) << "free gas";
        // Reservoir oil carries its stock-tank oil plus dissolved gas, so its density is (rhoO +
        // Rs rhoG) / Bo. Solving that for Bo recovers the table value from the flash output.
        const double bo = (r.oilDensity + rs * r.gasDensity) / props.rho[1].value;
        expectRel(bo, 1.0 / c.invB, 1e-11, "Bo");
        expectRel(props.rho[1].value, (r.oilDensity + rs * r.gasDensity) * c.invB, 1e-11, "oil density");
        // (1/Bo) divided by 1/(Bo mu) is mu. Between nodes this is a ratio of two interpolated
        // values, which differs from interpolating mu directly.
        expectRel(props.mu[1].value, c.invB / c.invBMu, 1e-11, "oil viscosity");
    }
}

TEST(BlackOilFluid, Spe1GasAndWaterProperties) {
    const BlackOilFluid<3> f(blackOilComponents(true), {spe1Region()}, true, 3);
    const PvtRegion r = spe1Region();
    // The index is a PVDG row. As for oil, the reciprocals are formed at the nodes and
    // interpolated afterwards, with the volume factor converted from reservoir barrels per Mscf.
    auto invBg = [](std::size_t k) { return 1.0 / (kSpe1Pvdg[k][1] * kRbPerMscf); };
    auto invBgMu = [](std::size_t k) { return 1.0 / (kSpe1Pvdg[k][1] * kRbPerMscf * kSpe1Pvdg[k][2] * kCp); };
    struct Case {
        const char* name;
        double pPsia;
        std::size_t lo, hi;  // the PVDG rows around p
    };
    // lo and hi pick the line the pressure lies on. At a node p equals row lo, so row hi gets
    // weight zero; above the last node rows 8 and 9 are used beyond their range, which expects
    // extrapolation and not a held end value.
    const std::vector<Case> cases = {
        {"at a node", 2014.7, 4, 5},
        {"between nodes", 2264.7, 4, 5},
        {"at the first node", 14.7, 0, 1},
        {"above the last node", 10014.7, 8, 9},
        {"at the water reference pressure", 4017.55, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double p0 = kSpe1Pvdg[c.lo][0], p1 = kSpe1Pvdg[c.hi][0];
        const double b = lerp(c.pPsia, p0, p1, invBg(c.lo), invBg(c.hi));
        const double bm = lerp(c.pPsia, p0, p1, invBgMu(c.lo), invBgMu(c.hi));
        // The composition has plenty of gas and water so that both phases have properties to
        // compare; they depend on pressure alone in this dry-gas region.
        const PhaseProps<3> props = flashAt<3>(f, c.pPsia * kPsi, {0.4, 0.3, 0.3});
        expectRel(props.rho[2].value, r.gasDensity * b, 1e-11, "gas density");
        expectRel(props.mu[2].value, b / bm, 1e-11, "gas viscosity");

        // PVTW with zero viscosibility: the viscosity stays at its reference value.
        const double x = kSpe1Pvtw[2] * (c.pPsia - kSpe1Pvtw[0]);
        // The deck's compressibility is per psi, so with p in psia the product is dimensionless.
        // At the reference pressure it is 0 and the density is the surface density divided by the
        // reference volume factor; away from it the factor is the second-order expansion of the
        // exponential.
        expectRel(props.rho[0].value, r.waterDensity * (1.0 + x + 0.5 * x * x) / kSpe1Pvtw[1], 1e-12,
                  "water density");
        expectRel(props.mu[0].value, kSpe1Pvtw[3] * kCp, 1e-12, "water viscosity");
    }
}

// Phase split of the SPE1 fluid at 3014.7 psia, where Rs_sat is the node value 0.93 Mscf/stb.
TEST(BlackOilFluid, Spe1PhaseSplit) {
    const BlackOilFluid<3> f(blackOilComponents(true), {spe1Region()}, true, 3);
    const PvtRegion r = spe1Region();
    const double p = 3014.7 * kPsi;
    const double rsSat = 0.93 * kMscfPerStb;
    // The saturated mass ratio is read from the region's own table instead of being recomputed
    // from 0.93, so that the cases placed exactly on the saturation line do not miss it by
    // rounding.
    const double rsMassSat =
        zan::Table::evalExtrap(r.oil.rsSat, AD<3>(p)).value * (r.gasDensity / r.oilDensity);
    struct Case {
        const char* name;
        double zo, zg;
        std::array<bool, 3> present;
        double betaO, betaG, rs;
    };
    // The oil can hold zo times rsMassSat of gas. With zo = 0.3 and zg = 0.2 it takes 0.3
    // rsMassSat and the rest is free gas. With zg = 0.25 rsMassSat and zo = 0.5 it holds half of
    // its limit, hence half of Rs_sat. An excess of 1e-15 is too small to make a gas phase appear.
    const std::vector<Case> cases = {
        {"undersaturated oil",
         0.5,
         0.25 * rsMassSat,
         {true, true, false},
         0.5 + 0.25 * rsMassSat,
         0.0,
         0.5 * rsSat},
        {"gas exactly at saturation stays dissolved",
         0.5,
         rsMassSat * 0.5,
         {true, true, false},
         0.5 + rsMassSat * 0.5,
         0.0,
         rsSat},
        {"saturated oil with free gas",
         0.3,
         0.2,
         {true, true, true},
         0.3 * (1.0 + rsMassSat),
         0.2 - rsMassSat * 0.3,
         rsSat},
        {"free gas at the mass floor stays absent",
         0.5,
         rsMassSat * 0.5 + 1e-15,
         {true, true, false},
         0.5 * (1.0 + rsMassSat),
         0.0,
         rsSat},
        {"no oil component", 0.0, 0.3, {true, false, true}, 0.0, 0.3, 0.0},
        {"water only", 0.0, 0.0, {true, false, false}, 0.0, 0.0, 0.0},
        {"no water", 0.6, 0.4, {false, true, true}, 0.6 * (1.0 + rsMassSat), 0.4 - rsMassSat * 0.6, rsSat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double zw = 1.0 - c.zo - c.zg;
        const PhaseProps<3> props = flashAt<3>(f, p, {zw, c.zo, c.zg});
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(props.present[j], c.present[j]) << "phase " << j;
        // beta is a mass fraction of the whole mixture, so water keeps its feed fraction and
        // dissolved gas is counted with the oil phase.
        EXPECT_NEAR(props.beta[0].value, zw, 1e-15);
        EXPECT_NEAR(props.beta[1].value, c.betaO, 1e-14);
        EXPECT_NEAR(props.beta[2].value, c.betaG, 1e-14);
        expectRel(props.rs, c.rs, 1e-12, "Rs");
        EXPECT_EQ(props.rv, 0.0);
        // Compositions are compared only for phases that exist. One unit of oil carries rsMass of
        // gas, so the gas share of the oil phase is rsMass / (1 + rsMass).
        if (c.present[1]) {
            const double rsMass = c.rs * r.gasDensity / r.oilDensity;
            EXPECT_NEAR(props.x[1][2].value, rsMass / (1.0 + rsMass), 1e-14);
            EXPECT_NEAR(props.x[1][1].value + props.x[1][2].value, 1.0, 1e-15);
        }
        if (c.present[2]) {
            EXPECT_EQ(props.x[2][2].value, 1.0);
        }
    }

    // Gas exactly at saturation is dissolved gas: Rs follows the composition, not the pressure.
    PhaseProps<3> atSat;
    const double zo = 0.5, zg = rsMassSat * zo;
    // The second argument names the derivative slot: pressure 0, z_OIL 1, z_GAS 2. Water is left
    // unseeded, which does no harm because the oil composition depends only on the ratio of gas to
    // oil.
    const std::array<AD<3>, 3> z{AD<3>(1.0 - zo - zg), AD<3>(zo, 1), AD<3>(zg, 2)};
    f.flash(0, AD<3>(p, 0), z.data(), AD<3>(350.0), atSat);
    EXPECT_FALSE(atSat.present[2]);
    // Rs is held as a value; its derivatives are those of the oil's gas fraction rsMass / (1 + rsMass),
    // with d rsMass / d z_GAS = 1 / zo and none in the pressure.
    expectRel(atSat.rs, rsMassSat * r.oilDensity / r.gasDensity, 1e-12, "Rs");
    expectRel(atSat.x[1][2].d[2], 1.0 / (zo * (1.0 + rsMassSat) * (1.0 + rsMassSat)), 1e-12, "dx_og/dz_GAS");
    // This tells the two branches apart: were the point treated as saturated, the gas fraction
    // would follow the Rs_sat curve and its pressure derivative would not vanish.
    EXPECT_EQ(atSat.x[1][2].d[0], 0.0);

    // Without an oil component the oil properties are those of gas-free oil.
    const PhaseProps<3> noOil = flashAt<3>(f, p, {0.7, 0.0, 0.3});
    // Both mixtures are at the same pressure, and gas-free oil here has zo = 0.5 with no gas at
    // all. The oil phase absent from the other mixture must still get these finite properties.
    const PhaseProps<3> deadOil = flashAt<3>(f, p, {0.5, 0.5, 0.0});
    EXPECT_EQ(deadOil.rs, 0.0);
    EXPECT_DOUBLE_EQ(noOil.rho[1].value, deadOil.rho[1].value);
    EXPECT_DOUBLE_EQ(noOil.mu[1].value, deadOil.mu[1].value);
}

TEST(BlackOilFluid, ChemicalComponentsTravelInTheWater) {
    const BlackOilFluid<4> f(blackOilComponents(true, {"TRACER"}), {spe1Region()}, true, 3);
    // Tracer joins the water, so the aqueous phase is 0.3 + 0.1 = 0.4 of the mass and its
    // composition is 0.3 / 0.4 = 0.75 water and 0.1 / 0.4 = 0.25 tracer.
    const PhaseProps<4> props = flashAt<4>(f, 3000.0 * kPsi, {0.3, 0.4, 0.2, 0.1});
    EXPECT_NEAR(props.beta[0].value, 0.4, 1e-15);
    EXPECT_NEAR(props.x[0][0].value, 0.75, 1e-15);
    EXPECT_NEAR(props.x[0][3].value, 0.25, 1e-15);
    EXPECT_EQ(props.x[1][3].value, 0.0);
    EXPECT_EQ(props.x[2][3].value, 0.0);
    EXPECT_NEAR(props.beta[0].value + props.beta[1].value + props.beta[2].value, 1.0, 1e-15);
}

TEST(BlackOilFluid, OilWaterHasNoGasPhase) {
    const BlackOilFluid<3> f(blackOilComponents(false), {spe1Region()}, false, 2);
    PhaseProps<3> props;
    // The fluid has two components but N is 3, so the last fraction is zero and unseeded. The
    // seeds on pressure, water and oil would reveal any false dependence in the gas values.
    const std::array<AD<3>, 3> z{AD<3>(0.4, 1), AD<3>(0.6, 2), AD<3>(0.0)};
    f.flash(0, AD<3>(2e7, 0), z.data(), AD<3>(350.0), props);
    EXPECT_TRUE(props.present[0]);
    EXPECT_TRUE(props.present[1]);
    EXPECT_FALSE(props.present[2]);
    EXPECT_EQ(props.x[1][1].value, 1.0);
    EXPECT_EQ(props.rs, 0.0);
    // The missing gas phase still receives fixed, nonzero density and viscosity with zero
    // derivatives, so its fields hold defined numbers that can be divided by.
    EXPECT_EQ(props.rho[2].value, 1.0);
    EXPECT_EQ(props.mu[2].value, 1e-5);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(props.rho[2].d[k], 0.0);
        EXPECT_EQ(props.mu[2].d[k], 0.0);
    }
}

// Vaporised oil, with the wet-gas table's pressure nodes at 100, 200 and 300 bar.
TEST(BlackOilFluid, VaporisedOilPhaseSplit) {
    const BlackOilFluid<3> f(blackOilComponents(true), {wetGasRegion()}, true, 3);
    const PvtRegion r = wetGasRegion();
    const double rhoO = r.oilDensity, rhoG = r.gasDensity;
    const auto& w = kWetGasRows;
    // Columns 2 and 3 of a row hold Bg and viscosity at the saturated Rv, columns 5 and 6 those at
    // Rv = 0. Unlike the SPE1 helpers, no unit factor is applied.
    auto invB = [&](std::size_t k, bool saturated) { return 1.0 / w[k][saturated ? 2 : 5]; };
    auto invBMu = [&](std::size_t k, bool saturated) {
        return saturated ? 1.0 / (w[k][2] * w[k][3]) : 1.0 / (w[k][5] * w[k][6]);
    };
    // Gas at 200 bar along node 1's Rv row, and at 150 bar halfway between nodes 0 and 1 at half
    // of the blended saturated Rv.
    const double rvAt200 = 2.0e-5;
    // The blended saturated Rv at 150 bar is the mean of the two nodes; the first 0.5 takes half
    // of that and the second forms the mean.
    const double rvAt150 = 0.5 * 0.5 * (w[0][1] + w[1][1]);
    // Half of the saturated Rv means the middle of a row, so the mean of its dry and saturated
    // ends. The two rows are thus read at the same fraction of their own saturated Rv, not at the
    // same Rv.
    auto rowMid = [&](std::size_t k, bool viscosity) {
        return 0.5 * (viscosity ? invBMu(k, true) + invBMu(k, false) : invB(k, true) + invB(k, false));
    };
    struct Case {
        const char* name;
        double p, zo, zg;
        std::array<bool, 3> present;
        double rv;  // NaN: saturated
        double invBg, invBgMu;
    };
    // A wanted Rv becomes an oil fraction through rhoO / rhoG, the inverse of the factor used for
    // Rs, times zg. Gas properties are expected even where the gas is absent, and there they are
    // those of dry gas at Rv = 0.
    const std::vector<Case> cases = {
        {"undersaturated gas at a node",
         200e5,
         rvAt200 * rhoO / rhoG * 0.5,
         0.5,
         {true, false, true},
         rvAt200,
         lerp(rvAt200, 0.0, w[1][1], invB(1, false), invB(1, true)),
         lerp(rvAt200, 0.0, w[1][1], invBMu(1, false), invBMu(1, true))},
        {"undersaturated gas between nodes",
         150e5,
         rvAt150 * rhoO / rhoG * 0.5,
         0.5,
         {true, false, true},
         rvAt150,
         0.5 * (rowMid(0, false) + rowMid(1, false)),
         0.5 * (rowMid(0, true) + rowMid(1, true))},
        {"both phases saturated", 200e5, 0.4, 0.3, {true, true, true}, kNaN, invB(1, true), invBMu(1, true)},
        {"undersaturated oil: absent gas at Rv = 0",
         200e5,
         0.5,
         0.001,
         {true, true, false},
         0.0,
         invB(1, false),
         invBMu(1, false)},
        {"no oil component: gas at Rv = 0",
         200e5,
         0.0,
         0.5,
         {true, false, true},
         0.0,
         invB(1, false),
         invBMu(1, false)},
        // Below 100 bar Rv_sat extrapolates to negative values: both rows are read at Rv = 0 and
        // the saturated-gas curves stay unused without oil.
        {"no oil component where Rv_sat < 0",
         20e5,
         0.0,
         0.5,
         {true, false, true},
         0.0,
         lerp(20e5, 100e5, 200e5, invB(0, false), invB(1, false)),
         lerp(20e5, 100e5, 200e5, invBMu(0, false), invBMu(1, false))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhaseProps<3> props = flashAt<3>(f, c.p, {1.0 - c.zo - c.zg, c.zo, c.zg});
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(props.present[j], c.present[j]) << "phase " << j;
        const double rsSat = zan::Table::evalExtrap(r.oil.rsSat, AD<3>(c.p)).value;
        const double rvSat = zan::Table::evalExtrap(r.wetGas.rvSatTable, AD<3>(c.p)).value;
        const double rv = std::isnan(c.rv) ? rvSat : c.rv;
        // A relative check cannot be used for zero, and dry gas must report exactly 0, even at 20
        // bar where the extrapolated saturated value is negative.
        if (rv > 0.0) {
            expectRel(props.rv, rv, 1e-12, "Rv");
        } else {
            EXPECT_EQ(props.rv, 0.0);
        }
        expectRel(props.rho[2].value, (rhoG + rv * rhoO) * c.invBg, 1e-11, "gas density");
        expectRel(props.mu[2].value, c.invBg / c.invBgMu, 1e-11, "gas viscosity");
        EXPECT_NEAR(props.beta[1].value + props.beta[2].value, c.zo + c.zg, 1e-15);
        if (std::isnan(c.rv)) {
            // Stock-tank oil and surface gas shared between two saturated phases.
            const double rsM = rsSat * rhoG / rhoO, rvM = rvSat * rhoO / rhoG, d = 1.0 - rsM * rvM;
            // With O the oil in the oil phase and G the gas in the gas phase, zo = O + rvM G and
            // zg = G + rsM O, which gives the quotients over d. For rsM = 0.2, rvM = 0.1, zo = 0.4
            // and zg = 0.3, d is 0.98, O about 0.378 and the oil phase 0.453; the gas phase is
            // 0.247, and together they make 0.7 again.
            EXPECT_NEAR(props.beta[1].value, (c.zo - rvM * c.zg) / d * (1.0 + rsM), 1e-14);
            EXPECT_NEAR(props.beta[2].value, (c.zg - rsM * c.zo) / d * (1.0 + rvM), 1e-14);
            expectRel(props.rs, rsSat, 1e-12, "Rs");
        }
        if (c.present[2]) {
            const double rvM = rv * rhoO / rhoG;
            EXPECT_NEAR(props.x[2][1].value, rvM / (1.0 + rvM), 1e-15);
        }
    }
}

// Gas that holds exactly the saturated Rv without any oil beside it is read from the wet-gas table
// at its own Rv: its density follows the oil it carries through the table's Rv slope, which the
// saturated-gas curves (a function of pressure alone) would not give.
TEST(BlackOilFluid, GasWithoutOilAtTheSaturatedRvUsesTheWetGasTable) {
    const BlackOilFluid<3> f(blackOilComponents(true), {wetGasRegion()}, true, 3);
    const PvtRegion r = wetGasRegion();
    const double rhoO = r.oilDensity, rhoG = r.gasDensity;
    const auto& w = kWetGasRows;
    const double p = w[1][0];  // a pressure node: its own Rv row alone
    const double rvSat = zan::Table::evalExtrap(r.wetGas.rvSatTable, AD<3>(p)).value;
    // Chosen so that the gas can just hold the oil: zo / zg equals the saturated Rv as a mass
    // ratio, leaving no liquid.
    const double zg = 0.5, zo = rvSat * (rhoO / rhoG) * zg;
    const std::array<AD<3>, 3> z{AD<3>(1.0 - zo - zg), AD<3>(zo, 1), AD<3>(zg, 2)};
    PhaseProps<3> props;
    f.flash(0, AD<3>(p, 0), z.data(), AD<3>(350.0), props);
    // The expectations below hold only for gas without an oil phase, so a different split ends the
    // test here.
    ASSERT_FALSE(props.present[1]);
    ASSERT_TRUE(props.present[2]);
    expectRel(props.rv, rvSat, 1e-12, "Rv");

    const double rv = props.rv;
    // The row is a straight line in 1/Bg between Rv = 0 and the saturated Rv, so its slope is the
    // difference of the ends over w[1][1].
    const double slope = (1.0 / w[1][2] - 1.0 / w[1][5]) / w[1][1];  // d(1/Bg)/dRv along the row
    const double invBg = 1.0 / w[1][5] + slope * rv;
    // Rv is (zo / zg)(rhoG / rhoO), linear in zo at fixed zg.
    const double dRv = (rhoG / rhoO) / zg;  // dRv/dz_OIL
    expectRel(props.rho[2].value, (rhoG + rv * rhoO) * invBg, 1e-11, "gas density");
    // Rv is held as a value; its derivative shows in the gas's oil fraction rvMass / (1 + rvMass).
    const double rvMass = rv * rhoO / rhoG;
    expectRel(props.x[2][1].d[1], (rhoO / rhoG) * dRv / ((1.0 + rvMass) * (1.0 + rvMass)), 1e-12,
              "dx_go/dz_OIL");
    // Product rule on (rhoG + Rv rhoO) / Bg: the first term is the extra oil mass carried, the
    // second the change of 1/Bg along the row. The second term would be missing if the density
    // came from the saturated curve.
    expectRel(props.rho[2].d[1], (rhoO * invBg + (rhoG + rv * rhoO) * slope) * dRv, 1e-9, "d rho_g/dz_OIL");
}

TEST(BlackOilFluid, ThermalTermsFollowTheRegionCurves) {
    const BlackOilFluid<3> f(blackOilComponents(true), {thermalRegion()}, true, 3);
    // The same mixture, pressure and temperature go through an isothermal fluid, so the ratio of
    // the two results isolates the thermal correction.
    const BlackOilFluid<3> cold(blackOilComponents(true), {spe1Region()}, true, 3);
    const PvtRegion r = thermalRegion();
    const double p = 2900.0 * kPsi, t = 335.0;
    const PhaseProps<3> hot = flashAt<3>(f, p, {0.5, 0.3, 0.2}, t);
    const PhaseProps<3> iso = flashAt<3>(cold, p, {0.5, 0.3, 0.2}, t);
    const double hOil = lerp(t, 280.0, 400.0, 1.5e4, 2.6e5), hGas = lerp(t, 330.0, 420.0, 1.3e5, 3.1e5);
    const double rsM = hot.rs * r.gasDensity / r.oilDensity;
    expectRel(hot.h()[0].value, lerp(t, 280.0, 350.0, 3e4, 3.2e5), 1e-12, "water energy");
    // Oil energy is the mass-weighted mean of stock-tank oil and dissolved gas: one part at hOil
    // and rsM parts at hGas. At t = 335 hGas is 1.3e5 + 1.8e5 * 5 / 90 = 1.4e5.
    expectRel(hot.h()[1].value, (hOil + rsM * hGas) / (1.0 + rsM), 1e-12, "oil energy");
    expectRel(hot.h()[2].value, hGas, 1e-12, "gas energy");
    // The viscosity curve acts as a multiplier relative to 4e-3. At 335 it gives 5e-3 - 3e-3 * 45
    // / 60 = 2.75e-3, so the isothermal viscosity is scaled by 0.6875.
    expectRel(hot.mu[1].value, iso.mu[1].value * lerp(t, 290.0, 350.0, 5e-3, 2e-3) / 4e-3, 1e-12,
              "oil viscosity");
    const double dT = t - 300.0;
    // Expansion is quadratic in the distance from 300: with dT = 35 the divisor is 1 + 0.0245 +
    // 0.001225 = 1.025725.
    expectRel(hot.rho[1].value, iso.rho[1].value / (1.0 + 7e-4 * dT + 1e-6 * dT * dT), 1e-12, "oil density");
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(iso.h()[j].value, 0.0);

    // An isothermal region holds no energies at all; a record flashed in a thermal region and then
    // in an isothermal one reads zeros, not the thermal region's energies.
    EXPECT_FALSE(iso.energySlot.holds());
    EXPECT_TRUE(hot.energySlot.holds());
    // Copying must carry the energies along, as the next check shows. The copy is then reused so
    // that the later zeros cannot come from a fresh record.
    PhaseProps<3> reused = hot;
    EXPECT_EQ(reused.h()[2].value, hot.h()[2].value);
    const std::array<AD<3>, 3> z{AD<3>(0.5), AD<3>(0.3), AD<3>(0.2)};
    cold.flash(0, AD<3>(p), z.data(), AD<3>(t), reused);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(reused.h()[j].value, 0.0);
        // Derivatives must be cleared together with the values, or a reused record would bring old
        // slopes into an isothermal calculation.
        for (double d : reused.h()[j].d) EXPECT_EQ(d, 0.0);
    }
}

// Every output of a mass-fraction evaluation that carries derivatives, for the derivative checks
// (Rs and Rv are held as values; the phase compositions carry their derivatives).
template <int N>
std::vector<AD<N>> outputs(const PhaseProps<N>& props, const AD<N> sat[3], int nc) {
    // The sequence is fixed, so an output keeps its position between calls and can be compared
    // with itself at shifted inputs.
    std::vector<AD<N>> out{sat[0], sat[1], sat[2]};
    for (std::size_t j = 0; j < 3; ++j) {
        out.push_back(props.beta[j]);
        out.push_back(props.rho[j]);
        out.push_back(props.mu[j]);
        out.push_back(props.h()[j]);
        // Runs to the fluid's component count and not to N: the three-component thermal fluid uses
        // N = 4 because its last slot is the temperature, not a fraction.
        for (int c = 0; c < nc; ++c) out.push_back(props.x[j][static_cast<std::size_t>(c)]);
    }
    return out;
}

// The mass-fraction evaluation (p, z_1 .. z_nc-1, with *THERMAL the temperature last) against
// central differences in every branch of the phase split.
TEST(BlackOilFluid, EvaluateDerivativesMatchCentralDifferences) {
    // Four slots hold either the pressure and three fractions of a four-component fluid, or the
    // pressure, two fractions and the temperature of the three-component thermal one. The first
    // component, water, is what the listed fractions leave over.
    constexpr int N = 4;
    const BlackOilFluid<N> dry(blackOilComponents(true, {"TRACER"}), {spe1Region()}, true, 3);
    const BlackOilFluid<N> wet(blackOilComponents(true, {"TRACER"}), {wetGasRegion()}, true, 3);
    const BlackOilFluid<N> thermal(blackOilComponents(true), {thermalRegion()}, true, 3);
    const BlackOilFluid<N> oilWater(blackOilComponents(false, {"C1", "C2"}), {thermalRegion()}, false, 2);
    struct Case {
        const char* name;
        const BlackOilFluid<N>* fluid;
        std::array<double, N> x;
        bool temperatureVariable;
    };
    // Points must stay clear of the phase boundaries: a difference taken across the kink where a
    // phase appears would match the derivative of neither side.
    const std::vector<Case> cases = {
        {"undersaturated oil", &dry, {2900.0 * kPsi, 0.5, 0.03, 0.05}, false},
        {"saturated oil and free gas", &dry, {2900.0 * kPsi, 0.3, 0.2, 0.05}, false},
        {"wet gas: undersaturated gas", &wet, {150e5, 0.0088, 0.5, 0.05}, false},
        {"wet gas: both phases saturated", &wet, {250e5, 0.4, 0.3, 0.05}, false},
        {"wet gas: undersaturated oil", &wet, {250e5, 0.5, 0.01, 0.05}, false},
        {"thermal, undersaturated oil", &thermal, {2900.0 * kPsi, 0.5, 0.03, 335.0}, true},
        {"thermal, saturated", &thermal, {2900.0 * kPsi, 0.3, 0.2, 335.0}, true},
        {"thermal oil-water with chemicals", &oilWater, {2900.0 * kPsi, 0.4, 0.02, 0.01}, false},
    };
    zan::fdcheck::Options opts;
    opts.relTol = 1e-7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = [&](const std::array<AD<N>, N>& v) {
            std::array<double, N> x{};
            // Only plain values are passed in, so evaluate has to seed pressure and fractions
            // itself, and that seeding is tested along with the formulas.
            for (int k = 0; k < N; ++k) x[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)].value;
            // A variable temperature keeps its own derivative from the last slot. Otherwise it is
            // a constant; the oil-water fluid has a thermal region too, but its four components
            // already fill the slots.
            const AD<N> t = c.temperatureVariable ? v[N - 1] : AD<N>(340.0);
            PhaseProps<N> props;
            AD<N> sat[3];
            c.fluid->evaluate(0, x.data(), 0, t, props, sat);
            return outputs<N>(props, sat, c.fluid->numComponents());
        };
        // Compares the derivatives carried by the outputs with differences of their values around
        // the case's point, at the relative tolerance set above.
        EXPECT_TRUE(zan::fdcheck::checkDerivatives<N>(f, c.x, opts));
    }
}

}  // namespace black_oil_fluid_test
