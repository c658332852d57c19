// Microbial cell terms of one cell: the water-oil curve blend between two table sets, the tension,
// capillary-number and wettability weight, biofilm plugging, the flowing fractions of the attached
// biomass and the Monod growth sources; the flow velocities of the cells from their connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/cell_terms_impl.hpp"
#include "model/meor_cells_impl.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"

namespace {

using zan::AD;
using zan::CellProps;
using zan::CellStatic;
using zan::ChemFloodSetup;
using zan::SatTable;

constexpr int kN = 8;  // water, oil and the six microbial components
constexpr int kX = 2;  // first microbial component
using Value = AD<kN>;

// Two table sets: a water-wet one (Swcr 0.2, Sorw 0.3) and a low-tension one (Swcr 0.1, Sorw 0.05).
std::vector<SatTable> tableSets() {
    // The columns are water saturation, krw, krow and oil-water capillary pressure. In this set
    // krow reaches 0 at 0.7, which gives Sorw = 1 - 0.7 = 0.3; in the second set it reaches 0 at
    // 0.95, which gives 0.05.
    SatTable own;
    own.setSwt({0.2, 0.45, 0.7, 1.0}, {0.0, 0.1, 0.4, 0.4}, {1.0, 0.3, 0.0, 0.0}, {3e4, 1e4, 0.0, 0.0});
    SatTable low;
    low.setSwt({0.1, 0.5, 0.95, 1.0}, {0.0, 0.4, 0.9, 1.0}, {1.0, 0.4, 0.0, 0.0}, {1e3, 5e2, 0.0, 0.0});
    return {own, low};
}

// Holds the inputs and outputs of one meorProperties call, with defaults that a test changes
// before run(). From kX on the unknowns start with planktonic biomass 0.05, substrate 2.0 and
// product 0.3; the attached biomass sits at kX + 5. The call changes props in place, for example
// by scaling the accumulation, so the tests build a new Cell for each case.
struct Cell {
    ChemFloodSetup chem;
    CellStatic cs;
    CellProps<kN> props;
    double x[kN] = {20000.0, 0.0, 0.05, 2.0, 0.3, 0.0, 0.0, 0.0};
    Value kr[3] = {Value(0.11), Value(0.22), Value(0.0)};
    std::vector<double> velocity;
    std::vector<double> productHistory;

    Cell() {
        chem.meor.enabled = true;
        chem.meorIndex = kX;
        chem.meor.muMax = 2.0 / 86400.0;
        cs.porosity = 0.25;
        // The cell is at 40 C. GrowthSources places its temperature windows around this value, so
        // changing it changes the expected growth factors there.
        cs.temperature = 273.15 + 40.0;
        auto& pp = props.phaseProps;
        pp.present = {true, true, false};
        pp.rho[0] = Value(1000.0);
        pp.mu[0] = Value(1e-3);
        // The second argument names the unknown whose derivative is 1, here slot 0, while the oil
        // saturation stays a constant. GrowthSources needs this seed to see the saturation
        // derivative arrive in the biomass source.
        props.saturation[0] = Value(0.6, 0);
        props.saturation[1] = Value(0.4);
        props.poreVolumeFactor = Value(1.0);
        // The attached component starts with a nonzero fraction and a derivative in both liquid
        // phases. Had it started at zero, AttachedBiomassDoesNotFlow would pass even if the call
        // did nothing to it.
        for (int j = 0; j < 2; ++j) pp.x[j][kX + 5] = Value(0.01, kX + 5);
        // A different amount for each component lets a mixed-up index show. Component 0 starts at
        // 100, the number BiofilmPlugging multiplies by the open pore fraction.
        for (int c = 0; c < kN; ++c) props.accumulation[c] = Value(100.0 + c);
    }
    // Evaluates cell 0. The result is the value of the substrate source, which GrowthSources
    // compares exactly. The velocity and product history lists stay empty unless a test fills
    // them.
    double run(const std::vector<SatTable>& sets) {
        return zan::floodcell::meorProperties<kN>(chem, sets, cs, 0, x, velocity, productHistory, kN, props,
                                                  kr);
    }
};

// Tests the derivatives for exact zero and ignores the value, so a term that was clamped or reset
// can be told from one that merely has a small slope.
bool constant(const Value& v) {
    for (double d : v.d)
        if (d != 0.0) return false;
    return true;
}

double curveAt(const zan::Table& t, double s) {
    double v = 0.0;
    double slope = 0.0;
    t.eval(s, v, slope);
    return v;
}

TEST(MeorBlend, WeightEndsSelectOneTableSet) {
    const std::vector<SatTable> sets = tableSets();
    // 0.6 lies strictly between two rows of both sets (0.45 and 0.7, 0.5 and 0.95) where krw
    // rises, so the derivative with respect to Sw must be nonzero whichever set is selected.
    const double sw = 0.6;
    struct Case {
        const char* what;
        Value omega;
        int set;          // table set whose curves are expected, -1 for unchanged
        bool derivative;  // the weight's derivative reaches krw
    };
    // A zero weight skips the blend only when it has no derivatives either. With a derivative the
    // curves must still be evaluated, because the Jacobian has to see how krw would move once the
    // weight leaves 0, even though the value is that of set 0.
    const Case cases[] = {
        {"weight 0 without derivatives", Value(0.0), -1, false},
        {"weight 0 with a derivative", Value(0.0, 5), 0, true},
        {"weight 1", Value(1.0), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellStatic cs;
        CellProps<kN> props;
        props.saturation[0] = Value(sw, 0);
        Value kr[3] = {Value(0.11), Value(0.22), Value(0.33)};
        Value pcow(77.0);
        // kr and pcow are both input and output. Their starting values match neither table set, so
        // finding them afterwards means the call left them alone.
        zan::floodcell::blendWaterOilCurves(sets, cs, props, kr, pcow, 1, c.omega, true);
        if (c.set < 0) {
            EXPECT_EQ(kr[0].value, 0.11);
            EXPECT_EQ(kr[1].value, 0.22);
            EXPECT_EQ(pcow.value, 77.0);
        } else {
            // At the end weights the mapped saturation of the selected set is Sw itself.
            const SatTable& t = sets[static_cast<std::size_t>(c.set)];
            EXPECT_NEAR(kr[0].value, curveAt(t.krw, sw), 1e-14);
            EXPECT_NEAR(kr[1].value, curveAt(t.krow, sw), 1e-14);
            EXPECT_NEAR(pcow.value, curveAt(t.pcow, sw), 1e-9);
            // The starting kr values carry no derivatives, so a nonzero slope in slot 0 can only
            // come from evaluating the selected curve at the seeded Sw.
            EXPECT_NE(kr[0].d[0], 0.0);
        }
        // Slot 5 is seeded in the second case alone. The constant weight 1 selects the other set
        // but must leave that slot at exactly 0.
        EXPECT_EQ(kr[0].d[5] != 0.0, c.derivative);
        EXPECT_EQ(kr[2].value, 0.33);
    }
}

TEST(MeorBlend, WeightDerivativeMatchesADifference) {
    const std::vector<SatTable> sets = tableSets();
    // Evaluates krw at a chosen weight with the weight seeded in slot 3, apart from Sw in slot 0,
    // so the two derivatives cannot be confused. A weight strictly between 0 and 1 uses both table
    // sets.
    auto krwAt = [&](double w) {
        CellStatic cs;
        CellProps<kN> props;
        props.saturation[0] = Value(0.55, 0);
        Value kr[3];
        Value pcow;
        zan::floodcell::blendWaterOilCurves(sets, cs, props, kr, pcow, 1, Value(w, 3), true);
        return kr[0];
    };
    // A central difference has an error of order h squared, about 1e-12, plus rounding of about
    // 1e-16 / 1e-6 = 1e-10. Both stay well below the tolerance of 1e-6.
    const double h = 1e-6;
    EXPECT_NEAR(krwAt(0.4).d[3], (krwAt(0.4 + h).value - krwAt(0.4 - h).value) / (2 * h), 1e-6);
}

TEST(MeorCell, TensionCapillaryNumberAndWeight) {
    struct Case {
        const char* what;
        double cmc, product, velocity, wetDelta;
        // A negative weight is a marker, not an expected value: the loop then computes wetDelta
        // theta itself. For product 0.3 and kp 4, theta = 1.2 / 2.2 = 0.545, and wetDelta 0.4
        // gives a weight of 0.218.
        double sigma, weight;  // expected; weight < 0: wetDelta theta
    };
    const double kp = 4.0;
    // The tensions 0.03 and 1e-4 are the defaults of the set-up, since the test sets neither. In
    // the last case the wettability term alone would be 0.4 * 0.8 / 1.8 = 0.178, so a weight of 1
    // shows that the capillary number takes over and that the sum is capped.
    const Case cases[] = {
        {"cmc 0 keeps ift0", 0.0, 0.3, 0.0, 0.0, 0.03, 0.0},
        {"product at the cmc gives iftCmc", 0.2, 0.2, 0.0, 0.0, 1e-4, 0.0},
        {"above the cmc stays at iftCmc", 0.2, 5.0, 0.0, 0.0, 1e-4, 0.0},
        {"at rest the weight is the wettability term", 0.0, 0.3, 0.0, 0.4, 0.03, -1.0},
        {"beyond ncFull the weight is 1", 0.2, 0.2, 1.0, 0.4, 1e-4, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cell cell;
        cell.chem.meor.cmc = c.cmc;
        cell.chem.meor.wetDelta = c.wetDelta;
        // The leading 0 of the isotherm does not remove the wettability effect: the coverage theta
        // depends on kp and the product alone.
        cell.chem.meor.adsorption = {0.0, kp, 2650.0};
        cell.x[kX + 2] = c.product;
        // The list is indexed by cell, and run() evaluates cell 0, so one entry is enough.
        cell.velocity = {c.velocity};
        cell.run(tableSets());
        EXPECT_NEAR(cell.props.process().meorIft, c.sigma, 1e-15);
        const double theta = kp * c.product / (1.0 + kp * c.product);
        const double weight = c.weight < 0.0 ? c.wetDelta * theta : c.weight;
        EXPECT_NEAR(cell.props.process().meorWeight.value, weight, 1e-14);
        // At rest the capillary number is held at a tiny positive floor instead of 0, and the
        // comparison is exact.
        if (c.velocity == 0.0) {
            EXPECT_EQ(cell.props.process().meorCapillaryNumber, 1e-300);
        }
        EXPECT_EQ(cell.props.process().meorProduct, c.product);
    }
}

TEST(MeorCell, BiofilmPlugging) {
    struct Case {
        const char* what;
        double rhoBiofilm, biofilm;
        double open;  // expected open pore fraction
        bool constantOpen;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The open fraction is 1 - biofilm / density: 1 - 3 / 10 = 0.7, and 3 / infinity = 0 leaves it
    // at 1. At 10 / 10 it would be 0 and is held at 0.05, where it no longer depends on the
    // biofilm and so loses its derivative.
    const Case cases[] = {
        {"infinite density", inf, 3.0, 1.0, true},
        {"some biofilm", 10.0, 3.0, 0.7, false},
        {"biofilm at its density", 10.0, 10.0, 0.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cell cell;
        cell.chem.meor.rhoBiofilm = c.rhoBiofilm;
        cell.x[kX + 5] = c.biofilm;
        cell.run(tableSets());
        const Value& k = cell.props.process().permeabilityFactor;
        const double phi = cell.cs.porosity;
        // The permeability follows the cube of the open fraction and the square of this ratio.
        // With porosity 0.25 and an open fraction of 0.7 that is 0.343 * (0.75 / 0.825)^2 =
        // 0.2835.
        const double ratio = (1.0 - phi) / (1.0 - phi * c.open);
        if (c.open == 1.0) {
            EXPECT_EQ(k.value, 1.0);
        } else {
            EXPECT_NEAR(k.value, c.open * c.open * c.open * ratio * ratio, 1e-14);
        }
        EXPECT_EQ(constant(k), c.constantOpen);
        // Every amount shrinks with the open pore fraction; the biofilm amount is the unknown itself.
        EXPECT_NEAR(cell.props.accumulation[0].value, 100.0 * c.open, 1e-12);
        // The biofilm amount replaces the starting 105 and is not scaled by the open fraction. Its
        // unit derivative keeps the biofilm equation solvable for its own unknown.
        EXPECT_EQ(cell.props.accumulation[kX + 5].value, c.biofilm);
        EXPECT_EQ(cell.props.accumulation[kX + 5].d[kX + 5], 1.0);
    }
}

TEST(MeorCell, AttachedBiomassDoesNotFlow) {
    Cell cell;
    cell.run(tableSets());
    // The loop includes the gas slot, although that phase is absent here, so no phase can carry
    // the attached component in a flux.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(cell.props.phaseProps.x[j][kX + 5].value, 0.0);
        EXPECT_TRUE(constant(cell.props.phaseProps.x[j][kX + 5]));
    }
}

// Growth rate mu = muMax S / (Ks + S) g_T; the sources follow it with the planktonic biomass
// H X, H = rho_w Sw / rho_wref.
TEST(MeorCell, GrowthSources) {
    struct Case {
        const char* what;
        double tMin, tOpt, tMax;
        double gT;
    };
    // Three zeros mean that there is no window, and growth is then not reduced. At the upper
    // temperature growth stops, yet attachment, detachment and the growth-independent product rate
    // still act.
    const Case cases[] = {
        {"no temperature window", 0.0, 0.0, 0.0, 1.0},
        {"at the optimum temperature", 20.0, 40.0, 60.0, 1.0},
        {"at the upper temperature", 10.0, 25.0, 40.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cell cell;
        auto& m = cell.chem.meor;
        m.tMin = c.tMin;
        m.tOpt = c.tOpt;
        m.tMax = c.tMax;
        m.productYield = 0.3;
        m.productRate = 1e-6;
        m.attachmentRate = 2e-6;
        m.detachmentRate = 1e-6;
        cell.x[kX + 5] = 0.02;
        const double rate = cell.run(tableSets());
        const double s = cell.x[kX + 1];
        const double mu = m.muMax * s / (m.ks + s) * c.gT;
        // H = 1000 * 0.6 / 1000 = 0.6 turns the concentration 0.05 into 0.03 of planktonic
        // biomass; with the attached 0.02 the total is 0.05.
        const double planktonic = 1000.0 * 0.6 / 1000.0 * cell.x[kX];
        const double total = planktonic + 0.02;
        const auto& src = cell.props.process().source;
        // The attachment term alone is 2e-6 * 0.03 = 6e-8, so an absolute tolerance of 1e-18 still
        // asks for about ten correct digits.
        const double tol = 1e-18;
        // Attachment and detachment move biomass between this source and the one at kX + 5 with
        // opposite signs. They cancel in the sum, which leaves mu times the total biomass.
        EXPECT_NEAR(src[kX].value, (mu - m.attachmentRate) * planktonic + m.detachmentRate * 0.02, tol);
        EXPECT_NEAR(src[kX + 1].value, -mu * total / m.yxs, tol);
        EXPECT_EQ(rate, src[kX + 1].value);
        // The second term does not depend on growth: with mu = 0 product still forms at 1e-6 *
        // 0.05 = 5e-8.
        EXPECT_NEAR(src[kX + 2].value, m.productYield * mu * total + m.productRate * total, tol);
        EXPECT_NEAR(src[kX + 5].value, m.attachmentRate * planktonic + (mu - m.detachmentRate) * 0.02, tol);
        EXPECT_EQ(src[kX + 4].value, 0.0);
        EXPECT_TRUE(constant(src[kX + 4]));
        // The planktonic biomass carries the water saturation's derivative.
        EXPECT_NE(src[kX].d[0], 0.0);
    }
}

TEST(MeorCell, FewerThanEightEquationsAreRefused) {
    ChemFloodSetup chem;
    CellStatic cs;
    CellProps<4> props;
    AD<4> kr[3];
    const double x[4] = {};
    try {
        // The set-up is not enabled and the table list is empty, so the refusal has to come from
        // the equation count before either of them is needed.
        zan::floodcell::meorProperties<4>(chem, {}, cs, 0, x, {}, {}, 4, props, kr);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "meorProperties: *MEOR needs at least 8 equations per cell");
    }
}

}  // namespace

namespace velocities {

using zan::modeltest::ModelFixture;

// The 3 x 2 x 2 oil-water model with the six microbial components, without gravity, at one pressure
// except in cell 0.
struct MicrobialModel {
    zan::ModelOptions options;
    std::unique_ptr<ModelFixture<kN>> f;

    // The default infinite density means no plugging, whatever the biofilm amount.
    explicit MicrobialModel(double rhoBiofilm = std::numeric_limits<double>::infinity()) {
        zan::modeltest::CaseOptions o;
        o.gas = false;
        o.chemicals = 6;
        options = zan::modeltest::driverOptions(zan::modeltest::smallCase(o));
        // Without gravity the potential difference across a connection is the pressure difference
        // alone, the 1e5 between cell 0 and its neighbours that the expected fluxes use.
        options.gravity = 0.0;
        f = std::make_unique<ModelFixture<kN>>(o, nullptr, &options);
        ChemFloodSetup chem;
        chem.meor.enabled = true;
        chem.meor.rhoBiofilm = rhoBiofilm;
        chem.meorIndex = kX;
        f->model->setChemFlood(chem);
        // The uniform state has to be set first, because it writes all cells and would erase the
        // higher pressure of cell 0.
        f->setUniform(200e5, 0.5);
        f->setCell(0, 201e5, 0.5);
    }
    // The biofilm goes into cell 0 only, as x holds kN unknowns per cell. The properties must be
    // updated before the velocities, which read the mobilities and permeability factors from them.
    // The result is a copy and survives later updates.
    std::vector<double> velocities(double biofilm = 0.0) {
        zan::modeltest::editCellState(
            *f->model, [&](std::vector<double>& x, std::vector<std::uint8_t>&) { x[kX + 5] = biofilm; });
        f->model->updateCellProperties();
        zan::MeorTerms<kN>::updateVelocities(*f->model);
        return f->model->microbial().meorVel;
    }
};

// Cell 0 is upstream of its three neighbours 1 (along i), 3 (along j) and 6 (along k); every other
// connection has no potential difference.
TEST(MeorVelocities, LargestUpstreamWaterFluxPerFaceArea) {
    MicrobialModel m;
    const std::vector<double> v = m.velocities();
    const auto& model = *m.f->model;
    double largest = 0.0;
    for (const zan::CellConnection& cc : m.f->grid.connections) {
        if (cc.cell1 != 0 && cc.cell2 != 0) continue;
        // The mobility is that of cell 0 because it is upstream for these three connections.
        // Dividing the flux by the face area turns it into a velocity.
        const double u = cc.trans * model.props[0].mobility[0].value * 1e5 / cc.area;
        const int other = cc.cell1 == 0 ? cc.cell2 : cc.cell1;
        EXPECT_NEAR(v[static_cast<std::size_t>(other)], u, 1e-12 * u) << other;
        largest = std::max(largest, u);
    }
    EXPECT_GT(largest, 0.0);
    // Cell 0 touches three flowing faces and keeps the largest velocity, not their sum. Each
    // neighbour has a single flowing face and so shows that face's value.
    EXPECT_NEAR(v[0], largest, 1e-12 * largest);
    for (std::size_t c : {2u, 4u, 5u, 7u, 8u, 9u, 10u, 11u}) EXPECT_EQ(v[c], 0.0) << c;

    // Connections without transmissibility or face area carry nothing.
    for (std::size_t k = 0; k < m.f->grid.connections.size(); ++k)
        (k % 2 == 0 ? m.f->grid.connections[k].trans : m.f->grid.connections[k].area) = 0.0;
    // A zero area must give 0 instead of a division by zero; a NaN would fail this comparison too.
    // Running the same model again also shows that the earlier velocities are not kept.
    for (double u : m.velocities()) EXPECT_EQ(u, 0.0);
}

// With plugging on, the transmissibility is scaled by the harmonic mean of the two cells'
// permeability factors (which differ with their porosities); without biofilm nothing changes.
TEST(MeorVelocities, BiofilmPluggingSlowsTheFlow) {
    MicrobialModel open;
    MicrobialModel plugged(10.0);
    const std::vector<double> clean = open.velocities();
    const std::vector<double> slowed = plugged.velocities(0.0);
    // The tolerance is scaled by cell 0, since most entries are 0 and a tolerance relative to them
    // would vanish.
    for (std::size_t c = 0; c < clean.size(); ++c) EXPECT_NEAR(slowed[c], clean[c], 1e-12 * clean[0]);
    zan::modeltest::editCellState(*plugged.f->model, [&](std::vector<double>& x, std::vector<std::uint8_t>&) {
        // Cell c stores its unknowns from c * kN on. A biofilm of 3 at density 10 leaves 0.7 of
        // the pores open in each cell.
        for (std::size_t c = 0; c < clean.size(); ++c) x[c * kN + kX + 5] = 3.0;
    });
    plugged.f->model->updateCellProperties();
    zan::MeorTerms<kN>::updateVelocities(*plugged.f->model);
    const std::vector<double>& reduced = plugged.f->model->microbial().meorVel;
    const auto& props = plugged.f->model->props;
    const double k0 = props[0].process().permeabilityFactor.value;
    EXPECT_LT(k0, 1.0);
    for (std::size_t c : {1u, 3u, 6u}) {
        // The harmonic mean leans towards the tighter cell: factors 0.25 and 0.5 give 2 / (4 + 2)
        // = 0.333 and not 0.375. Pressures and saturations are unchanged, so the velocity falls by
        // exactly this factor.
        const double mean = 2.0 / (1.0 / k0 + 1.0 / props[c].process().permeabilityFactor.value);
        EXPECT_NEAR(reduced[c], mean * clean[c], 1e-12 * clean[c]) << c;
    }
}

// The growth of an accepted step, summed over the cells: biomass formed at the yield of the
// substrate consumed, product at its yield on the biomass, nothing for the salt and the phases.
TEST(MeorReacted, AcceptedStepSumsTheGrowth) {
    MicrobialModel m;
    zan::Model<kN>& model = *m.f->model;
    // Changing a copy of the installed set-up keeps the component index and the other settings;
    // setChemFlood then puts it in force.
    ChemFloodSetup chem = model.chem();
    chem.meor.muMax = 1.0 / 86400.0;
    chem.meor.productYield = 0.4;
    model.setChemFlood(chem);
    zan::modeltest::editCellState(model, [&](std::vector<double>& x, std::vector<std::uint8_t>&) {
        for (std::size_t c = 0; c < x.size() / kN; ++c) {
            // The biomass rises from 0.01 to 0.12 over the cells, so a sum that skipped or
            // repeated a cell would not match in general.
            x[c * kN + kX] = 0.01 * static_cast<double>(c + 1);
            x[c * kN + kX + 1] = 2.0;
        }
    });
    // acceptStep sums growth that was evaluated with the cell properties, so they have to match
    // the edited unknowns first.
    model.updateCellProperties();
    const double dt = 3600.0;
    model.acceptStep(dt);
    const std::vector<double>& reacted = model.microbial().reacted;
    ASSERT_EQ(reacted.size(), static_cast<std::size_t>(kN));
    EXPECT_GT(reacted[kX], 0.0);
    EXPECT_NEAR(reacted[kX + 1], -reacted[kX] / chem.meor.yxs, 1e-12 * reacted[kX]);
    EXPECT_NEAR(reacted[kX + 2], 0.4 * reacted[kX], 1e-12 * reacted[kX]);
    // The attached biomass stays at 0 because no cell holds any to grow.
    for (int c : {0, 1, kX + 3, kX + 4, kX + 5}) EXPECT_EQ(reacted[static_cast<std::size_t>(c)], 0.0) << c;
}

}  // namespace velocities
