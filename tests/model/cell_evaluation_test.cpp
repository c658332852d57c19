// Per-cell evaluation: derivatives against central differences in every phase state, the four
// rock-fluid forms, temperature and pore volume, the no-fluid failure, the probe dump, the
// phase-change chop and the freeze pass.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "core/hysteresis.hpp"
#include "core/rock_fluid.hpp"
#include "model/cell_evaluation_impl.hpp"
#include "model/cell_loop.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"
#include "support/error_of.hpp"
#include "support/same_bits.hpp"

namespace zan {
namespace {

using modeltest::CaseOptions;
using modeltest::ModelFixture;
using modeltest::ProbeFluid;

using zan::testing::messageOf;

// Every AD output of a record that the residuals use.
template <int N>
std::vector<AD<N>> outputsOf(const CellProps<N>& r) {
    // Values and derivatives are gathered into one flat list so that a single difference check
    // covers them together. The order is the accumulation terms, then pressure, saturation and
    // mobility phase by phase, then the two scalars. Absent phases stay in the list, so its length
    // does not depend on the phase state.
    std::vector<AD<N>> out(r.accumulation.begin(), r.accumulation.end());
    for (int j = 0; j < 3; ++j) {
        out.push_back(r.phasePressure[j]);
        out.push_back(r.saturation[j]);
        out.push_back(r.mobility[j]);
    }
    out.push_back(r.fluidDensity);
    out.push_back(r.poreVolumeFactor);
    return out;
}

// The record's derivatives against central differences of evaluateCell at x.
template <int N>
::testing::AssertionResult matchesDifferences(const Model<N>& m, int cell, const std::array<double, N>& x) {
    // The derivatives of the incoming v are dropped and evaluateCell gets plain numbers. The
    // derivatives that come back are therefore those the model seeds and carries itself, and the
    // check also covers that seeding.
    auto f = [&](const std::array<AD<N>, N>& v) {
        std::array<double, N> xs{};
        for (int k = 0; k < N; ++k) xs[k] = v[k].value;
        CellProps<N> r;
        m.evaluateCell(cell, xs.data(), r);
        return outputsOf(r);
    };
    // The phase state is not an argument: evaluateCell takes it from the model. A caller has to
    // set the cell's state first, and x has to lie far enough inside that state for the difference
    // steps to stay in it.
    return fdcheck::checkDerivatives<N>(f, x);
}

// ---- derivatives ---------------------------------------------------------------------------------

TEST(CellEvaluation, DerivativesMatchFiniteDifferencesInEveryPhaseState) {
    {
        SCOPED_TRACE("N = 2, oil-water");
        ModelFixture<2> f;
        f.setUniform(240e5, 0.37);
        // Cells 0 and 7 share the state that was set, while the point below for cell 3 differs
        // from it. The evaluation follows the x it is handed, not the unknowns the model holds.
        for (int cell : {0, 7}) EXPECT_TRUE(matchesDifferences<2>(*f.model, cell, {240e5, 0.37}));
        EXPECT_TRUE(matchesDifferences<2>(*f.model, 3, {150e5, 0.62}));
    }
    CaseOptions wet;
    // Vaporised oil has to be switched on for the third case, where the third unknown is Rv.
    wet.wetGas = true;
    ModelFixture<3> f(wet);
    struct Case {
        const char* name;
        std::uint8_t state;
        std::array<double, 3> x;
    };
    const std::vector<Case> cases = {
        {"three phases, x2 = Sg", kThreePhase, {240e5, 0.32, 0.21}},
        {"undersaturated oil, x2 = Rs", kUndersaturatedOil, {240e5, 0.37, 90.0}},
        {"undersaturated gas, x2 = Rv", kUndersaturatedGas, {240e5, 0.3, 3e-5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to precede the evaluation, because the stored state decides how x[2] is read:
        // 0.21 is a saturation in the first case, 90.0 an Rs in the second and 3e-5 an Rv in the
        // third.
        f.setUniform(c.x[0], c.x[1], c.x[2], c.state);
        EXPECT_TRUE(matchesDifferences<3>(*f.model, 4, c.x));
        CellProps<3> r;
        f.model->evaluateCell(4, c.x.data(), r);
        EXPECT_GT(r.fluidDensity.value, 0.0);
        // The code is a bit set with water 1, oil 2 and gas 4: three phases give 1 + 2 + 4 = 7,
        // water and oil 3, water and gas 5.
        EXPECT_EQ(r.phaseCode(), c.state == kThreePhase ? 7 : (c.state == kUndersaturatedOil ? 3 : 5));
        for (int j = 0; j < 3; ++j) {
            if (r.phaseProps.present[j]) continue;
            EXPECT_EQ(r.mobility[j].value, 0.0);  // absent phases: no mobility, no amount
            // The derivatives have to vanish along with the value. A leftover slope on an absent
            // phase would enter the Jacobian although the phase cannot flow.
            for (double d : r.mobility[j].d) EXPECT_EQ(d, 0.0);
        }
    }
}

// ---- rock-fluid forms ------------------------------------------------------------------------------

// The component amounts skip the products with constant mass fractions 0 and 1 only where the sum
// keeps the same bits: sums of up to three phase terms against the plain products, with signed zeros,
// negative masses and non-finite masses, which always take the product (a NaN stays a NaN).
TEST(CellEvaluation, AmountSumsSkipOnlyProductsThatCannotChangeThem) {
    using V = AD<3>;
    // An infinite or NaN mass times a zero fraction is NaN, not zero, so leaving out that product
    // would hide a bad mass. This is why addProduct is told whether the mass is finite.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    auto make = [](double v, double d0, double d1, double d2) {
        V a(v);
        a.d = {d0, d1, d2};
        return a;
    };
    // The list mixes ordinary numbers with zeros of both signs, a tiny value near 1e-300, an
    // infinite value and a finite value with a NaN derivative. The last one shows that a finite
    // value alone does not make the mass finite.
    const std::vector<V> masses = {make(812.5, 3e-5, -12.0, 0.0), make(0.0, -0.0, 0.0, -0.0),
                                   make(-3.25, -0.0, 7.5, 0.0),   make(1e-300, 1e-300, -0.0, 1.0),
                                   make(inf, 0.0, 0.0, 0.0),      make(5.0, nan, 0.0, 0.0),
                                   make(-0.0, -0.0, -0.0, -0.0)};
    // A value of exactly 0 or 1 does not make a fraction constant. With value 1 and a derivative
    // of 2, or even of the smallest denormal, the product still adds mass times that derivative,
    // so leaving it out would change the sum.
    const std::vector<V> fractions = {V(0.0),
                                      V(-0.0),
                                      V(1.0),
                                      make(1.0, -0.0, 0.0, -0.0),
                                      make(0.0, 0.0, 1.0, 0.0),
                                      make(1.0, 0.0, 0.0, 2.0),
                                      V(0.25),
                                      make(0.7, -1e-3, 0.0, 4e-4),
                                      make(0.0, 0.0, nan, 0.0),
                                      make(1.0, -0.0, -0.0, std::numeric_limits<double>::denorm_min()),
                                      make(0.0, -inf, 0.0, 0.0)};
    const std::size_t nm = masses.size(), nf = fractions.size();
    // One index stands for a pair: t / 11 picks the mass and t % 11 the fraction, so 25 is mass 2
    // (-3.25) with fraction 3 (1.0 with signed zero derivatives). The strides of 3 and 7 thin out
    // the 77 pairs for the second and third term. Both share no factor with 11, so each of these
    // terms still meets every fraction.
    for (std::size_t a = 0; a < nm * nf; ++a) {
        for (std::size_t b = 0; b < nm * nf; b += 3) {
            for (std::size_t c = 0; c < nm * nf; c += 7) {
                // Both sums start at +0.0, and this matters: adding a zero of either sign to +0.0
                // leaves +0.0, whereas -0.0 + 0.0 would become +0.0. From this start a skipped
                // zero product cannot show up in the sign bit.
                V plain(0.0), skipped(0.0);
                for (const std::size_t t : {a, b, c}) {
                    const V& m = masses[t / nf];
                    const V& x = fractions[t % nf];
                    plain += m * x;
                    detail::addProduct(skipped, m, fluxdetail::allFiniteBits(m), x);
                }
                // Plain equality would not do here: it takes 0.0 and -0.0 as equal and rejects two
                // NaNs.
                EXPECT_TRUE(zan::testing::sameBitsOrBothNan(plain, skipped))
                    << "terms " << a << " " << b << " " << c;
            }
        }
    }
}

TEST(CellEvaluation, RelPermThroughEachOfTheFourForms) {
    ModelFixture<3> f;
    const std::array<double, 3> x{240e5, 0.33, 0.18};
    const int cell = 5;

    // The end points begin as the table's own and four of them are then moved. Left unmoved, the
    // scaled form could agree with the unscaled one and the case would not tell them apart.
    EndPoints ep = EndPoints::ofTable(f.spec.satTables[0]);
    ep[EndPoints::kSwcr] = 0.3;
    ep[EndPoints::kKrw] = 0.7;
    ep[EndPoints::kPcw] = 3e4;
    ep[EndPoints::kSgcr] = 0.08;
    SatTable withKrTemp = f.spec.satTables[0];
    // The two temperatures lie on either side of the 350 that the isothermal test below expects of
    // the default fixture, so the end points are taken between entries and not at one of them.
    withKrTemp.krTempT = {300.0, 400.0};
    withKrTemp.krTempEnd[kEpSwcrit] = {0.22, 0.32};
    withKrTemp.krTempEnd[kEpKrwiro] = {0.8, 1.0};
    withKrTemp.checkKrTemp();
    HysteresisOptions hopts;
    hopts.mode = 2;
    hopts.pcMode = 0;
    HysteresisState hs;
    hs.drainage = EndPoints::ofTable(f.spec.satTables[0]);
    hs.imbibition = hs.drainage;
    // Drainage and imbibition differ in this one oil end point. That is why the check for a
    // scanning curve further down looks at the oil curve, kr[1].
    hs.imbibition[EndPoints::kSowcr] = 0.3;

    enum Form { kUnscaled, kScaled, kKrTemp, kHysteresis };
    struct Case {
        const char* name;
        Form form;
        // The flags pile up from row to row, so that each later row also installs what an earlier
        // form needs. The expected form then has to win by precedence, not because it is the only
        // one available.
        bool endPoints, krTemp, hysteresis;  // what is installed
    };
    // Each form is taken only when the ones before it do not apply.
    const std::vector<Case> cases = {
        {"unscaled table set", kUnscaled, false, false, false},
        {"end-point scaling", kScaled, true, false, false},
        {"*KRTEMP before end-point scaling", kKrTemp, true, true, false},
        {"hysteresis before *KRTEMP and scaling", kHysteresis, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A model built with the case's table set or the one with *KRTEMP.
        std::vector<SatTable> tables = f.spec.satTables;
        if (c.krTemp) tables[0] = withKrTemp;
        // The table set goes in through the constructor, so each case gets a new model. The local
        // copy of the tables is moved into it, and f.spec.satTables stays intact for the next
        // case. The state has to be set again afterwards because the new model starts without it.
        f.model = std::make_unique<Model<3>>(f.grid, f.fluid, std::move(tables), f.cells,
                                             modeltest::driverOptions(f.spec));
        Model<3>& m = *f.model;
        f.setUniform(x[0], x[1], x[2], kThreePhase);
        // One entry per cell of the 12-cell grid installs the feature and an empty vector leaves
        // it off.
        m.setEndPoints(c.endPoints ? std::vector<EndPoints>(12, ep) : std::vector<EndPoints>{});
        m.setHysteresis(c.hysteresis ? std::vector<HysteresisState>(12, hs) : std::vector<HysteresisState>{},
                        hopts);
        if (c.hysteresis) {
            // Set the turning points at a saved level, then evaluate on the scanning curves: more
            // water, less gas.
            m.saveTimeLevel();
            // Water goes from 0.33 to 0.43 and gas from 0.18 to 0.13, so oil falls from 0.49 to
            // 0.44. This has to follow saveTimeLevel: with the move made first, the turning points
            // would be taken at the new saturations and the cell would not be on a scanning curve.
            f.setCell(cell, x[0], x[1] + 0.1, x[2] - 0.05, kThreePhase);
        }

        CellProps<3> r;
        // The pointer is taken after the last change of state, so it reads the moved saturations
        // in the hysteresis case. Cell 5 starts at entry 15 of the unknowns.
        const double* xc = m.primaryVariables().data() + 3 * cell;
        m.evaluateCell(cell, xc, r);
        AD<3> kr[3], pcow, pcog;
        const SatTable& t = m.satTables()[0];
        // The reference curves are fed the record's own saturations, which carry their
        // derivatives. The expected mobilities then have derivatives by the unknowns as well, not
        // by the saturations.
        const AD<3>& sw = r.saturation[0];
        const AD<3>& sg = r.saturation[2];
        switch (c.form) {
            case kUnscaled:
                t.relPerm<3>(sw, sg, kr[0], kr[1], kr[2], pcow, pcog);
                break;
            case kScaled:
                SatView::relPerm<3>(t, ep, sw, sg, kr[0], kr[1], kr[2], pcow, pcog);
                break;
            case kKrTemp:
                t.relPermKrTemp<3>(r.temperature, sw, sg, kr[0], kr[1], kr[2], pcow, pcog);
                break;
            case kHysteresis: {
                // The same table serves as drainage and imbibition curve, so a departure from the
                // plain curves can come from the cell's hysteresis state alone.
                relPermHysteresis<3>(m.hystOptions(), t, t, m.hyst()[cell], sw, sg, kr[0], kr[1], kr[2], pcow,
                                     pcog);
                AD<3> d[5];
                t.relPerm<3>(sw, sg, d[0], d[1], d[2], d[3], d[4]);
                EXPECT_GT(std::fabs(kr[1].value - d[1].value), 1e-3);  // on a scanning curve
                break;
            }
        }
        for (int j = 0; j < 3; ++j) {
            const AD<3> expected = kr[j] / r.phaseProps.mu[j];
            EXPECT_DOUBLE_EQ(r.mobility[j].value, expected.value) << "phase " << j;
            // The tolerance is relative to the expected derivative, so where that is exactly zero
            // the model has to return exactly zero too.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(r.mobility[j].d[k], expected.d[k], 1e-9 * std::fabs(expected.d[k]));
        }
        // The pressure unknown is the oil pressure. Water lies below it by pcow and gas above it
        // by pcog.
        EXPECT_DOUBLE_EQ(r.phasePressure[0].value, xc[0] - pcow.value);
        EXPECT_DOUBLE_EQ(r.phasePressure[1].value, xc[0]);
        EXPECT_DOUBLE_EQ(r.phasePressure[2].value, xc[0] + pcog.value);
        // A zero capillary pressure would let the water pressure check pass without testing its
        // sign.
        EXPECT_GT(pcow.value, 0.0);
        EXPECT_TRUE(matchesDifferences<3>(m, cell, {xc[0], xc[1], xc[2]}));
    }
}

// A black-oil fluid whose oil-gas tension weights are given: F from the gas density, G constant.
class NearMiscibleFluid : public BlackOilNatural<3> {
  public:
    using BlackOilNatural<3>::BlackOilNatural;
    // The test keeps a pointer to the fluid it gives the model, so flipping these members changes
    // the next evaluateCell. Returning false from interfacialTension makes the model use the
    // unblended curves.
    bool miscible = true;
    bool unitWeights = false;  // F = G = 1
    bool interfacialTension(const Props& props, Value& f, Value& g) const override {
        if (!miscible) return false;
        // F takes the gas density with its derivatives, so the blend also depends on pressure
        // through F. The derivative check further down covers that path.
        f = unitWeights ? Value(1.0) : props.rho[2] / (props.rho[2] + 150.0);
        g = Value(unitWeights ? 1.0 : 0.4);
        return true;
    }
};

TEST(CellEvaluation, MiscibilityScalingBlendsOilAndGasCurves) {
    const CaseOptions o = ModelFixture<3>::defaultOptions();
    const CaseSpec spec = modeltest::smallCase(o);
    auto fluid = std::make_shared<NearMiscibleFluid>(fluidtest::blackOilComponents(true),
                                                     spec.fluid.pvtRegions, true, 3);
    ModelFixture<3> f(o, fluid);
    const std::array<double, 3> x{240e5, 0.3, 0.25};
    f.setUniform(x[0], x[1], x[2], kThreePhase);
    CellProps<3> r;
    f.model->evaluateCell(2, x.data(), r);

    // With the scaling off, the same point gives the plain curves that the expected blend is built
    // from. The flag goes back on afterwards, since the derivative check below evaluates the
    // blended form again.
    fluid->miscible = false;
    CellProps<3> plain;
    f.model->evaluateCell(2, x.data(), plain);
    fluid->miscible = true;

    const SatTable& t = f.spec.satTables[0];
    const AD<3>& sw = r.saturation[0];
    AD<3> krw0, kro0, krg0, pcw0, pcg0, krw1, kro1, krg1, pcw1, pcg1;
    // These are the two ends of the oil-gas range at the cell's water saturation: no gas, where
    // kro0 is the oil curve's end, and no oil, where krg1 is the gas curve's end. The miscible
    // curve krm is the mean of the two.
    t.relPerm<3>(sw, AD<3>(0.0), krw0, kro0, krg0, pcw0, pcg0);
    t.relPerm<3>(sw, 1.0 - sw, krw1, kro1, krg1, pcw1, pcg1);
    const AD<3> F = r.phaseProps.rho[2] / (r.phaseProps.rho[2] + 150.0);
    const AD<3> krm = 0.5 * (kro0 + krg1);
    // The plain relative permeability is recovered as mobility times viscosity. The miscible part
    // is shared by saturation: with Sw 0.3 and Sg 0.25, oil is 0.45 and takes 0.45 / 0.7, about
    // 0.643 of krm, and gas takes the remaining 0.357.
    const AD<3> kro =
        F * (plain.mobility[1] * plain.phaseProps.mu[1]) + (1.0 - F) * krm * r.saturation[1] / (1.0 - sw);
    const AD<3> krg =
        F * (plain.mobility[2] * plain.phaseProps.mu[2]) + (1.0 - F) * krm * r.saturation[2] / (1.0 - sw);
    EXPECT_NEAR(r.mobility[1].value * r.phaseProps.mu[1].value, kro.value, 1e-12);
    EXPECT_NEAR(r.mobility[2].value * r.phaseProps.mu[2].value, krg.value, 1e-12);
    EXPECT_DOUBLE_EQ(r.mobility[0].value, plain.mobility[0].value);
    const double pcog = plain.phasePressure[2].value - x[0];
    // G scales the oil-gas capillary pressure and leaves the curves alone, so 0.4 of the plain
    // value remains.
    EXPECT_NEAR(r.phasePressure[2].value - x[0], 0.4 * pcog, 1e-12 * pcog);
    EXPECT_TRUE(matchesDifferences<3>(*f.model, 2, x));

    // This guards the checks above: were the blend to equal the plain curve at this point, they
    // would prove nothing.
    EXPECT_NE(r.mobility[1].value, plain.mobility[1].value);

    // Weights of 1 leave the curves as they are.
    fluid->unitWeights = true;
    f.model->evaluateCell(2, x.data(), r);
    for (int j = 0; j < 3; ++j) {
        EXPECT_DOUBLE_EQ(r.mobility[j].value, plain.mobility[j].value);
        EXPECT_DOUBLE_EQ(r.phasePressure[j].value, plain.phasePressure[j].value);
    }
}

// ---- temperature and pore volume ---------------------------------------------------------------------

// Also: the process terms are held only where a process writes them (here the thermal terms).
TEST(CellEvaluation, TemperatureAndProcessTermsOfIsothermalAndThermalModels) {
    ModelFixture<3> f;
    f.setUniform(240e5, 0.3, 0.2, kThreePhase);
    CellProps<3> r;
    // Three unknowns per cell put cell 1 at offset 3.
    f.model->evaluateCell(1, f.model->primaryVariables().data() + 3, r);
    EXPECT_DOUBLE_EQ(r.temperature.value, 350.0);
    for (double d : r.temperature.d) EXPECT_EQ(d, 0.0);
    // Black oil writes none of them: every record reads the defaults (factors 1) and holds nothing.
    f.model->updateCellProperties();
    for (const CellProps<3>& p : f.model->props) {
        ASSERT_FALSE(p.holdsProcessTerms());
        ASSERT_FALSE(p.phaseProps.energySlot.holds());
        // Reading through process() yields the defaults without creating storage. processToWrite()
        // is the call that gives a record terms of its own.
        EXPECT_EQ(p.process().permeabilityFactor.value, 1.0);
        EXPECT_EQ(p.process().polymerFluxFactor.value, 1.0);
        EXPECT_EQ(p.process().source[0].value, 0.0);
    }

    // The energy variable holds the temperature: derivative 1 in its slot.
    ModelOptions thermal;
    thermal.thermal = true;
    // The fourth unknown is the temperature. Its value of 372.5 differs from the isothermal 350,
    // so a record that ignored the unknown would be caught.
    Model<4> mt(f.grid, modeltest::blackOilFluid<4>(f.spec, true, 0), f.spec.satTables, f.cells, thermal);
    const double xt[4] = {240e5, 0.3, 0.2, 372.5};
    CellProps<4> rt;
    mt.evaluateCell(1, xt, rt);
    EXPECT_DOUBLE_EQ(rt.temperature.value, 372.5);
    EXPECT_EQ(rt.temperature.d, (std::array<double, 4>{0.0, 0.0, 0.0, 1.0}));
    // The thermal terms are written, and a copy of the record carries terms of its own.
    ASSERT_TRUE(rt.holdsProcessTerms());
    const double scale = rt.process().energyScale;
    CellProps<4> copy = rt;
    // Writing to the copy must leave rt as it was; shared storage would let a change in one cell's
    // record reach another.
    copy.processToWrite().energyScale = scale + 1.0;
    EXPECT_EQ(rt.process().energyScale, scale);
    // Assignment has to replace terms the target already holds, here the scale + 1.0 written
    // above. Assigning an empty record then has to drop them.
    copy = rt;
    EXPECT_EQ(copy.process().energyScale, scale);
    copy = CellProps<4>{};
    EXPECT_FALSE(copy.holdsProcessTerms());

    // The phase energies and the process terms are held apart, and Rs and Rv without derivatives:
    // a three-unknown record is 1096 bytes (the pointers' 16 and 1080 of values).
    EXPECT_EQ(sizeof(CellProps<3>), 1096u);
}

TEST(CellEvaluation, PoreVolumeFactorByRockModel) {
    const double c = 5e-10;
    const double pref = 200e5;
    struct Case {
        const char* name;
        PorosityModel model;
        double p;
        bool geomechanics;
        bool multiplier;
        double value;
        double slope;  // d factor / dp
    };
    // Here xq is 5e-10 * 1e7 = 0.005. The linear factor is 1.005 and the quadratic 1.0050125; the
    // exponential lies about 2e-8 above the quadratic, far more than the 1e-14 allowed, so the
    // three models cannot be mistaken for one another.
    const double xq = c * 1e7;
    const std::vector<Case> cases = {
        {"linear at pref", PorosityModel::Linear, pref, false, false, 1.0, c},
        {"quadratic at pref", PorosityModel::Quadratic, pref, false, false, 1.0, c},
        {"exponential at pref", PorosityModel::Exponential, pref, false, false, 1.0, c},
        {"linear", PorosityModel::Linear, pref + 1e7, false, false, 1.0 + xq, c},
        {"quadratic", PorosityModel::Quadratic, pref + 1e7, false, false, 1.0 + xq + 0.5 * xq * xq,
         c * (1.0 + xq)},
        {"exponential", PorosityModel::Exponential, pref + 1e7, false, false, std::exp(xq), c * std::exp(xq)},
        {"linear with porosity multiplier", PorosityModel::Linear, pref + 1e7, false, true, 1.1 * (1.0 + xq),
         1.1 * c},
        {"geomechanics coefficients replace the rock model", PorosityModel::Exponential, pref + 1e7, true,
         false, 0.9 + 2e-9 * (pref + 1e7), 2e-9},
        {"geomechanics with porosity multiplier", PorosityModel::Quadratic, pref + 1e7, true, true,
         1.1 * (0.9 + 2e-9 * (pref + 1e7)), 1.1 * 2e-9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new fixture per row keeps the coefficients and multipliers of one row out of the next.
        ModelFixture<2> f;
        Model<2>& m = *f.model;
        m.options.porosityModel = k.model;
        if (k.geomechanics) {
            // With these coefficients the factor is gmA + gmB * p, with no reference pressure. At
            // p = 3e7 that is 0.9 + 0.06 = 0.96, and the multiplier of 1.1 makes it 1.056.
            m.geomechanics().gmA.assign(12, 0.9);
            m.geomechanics().gmB.assign(12, 2e-9);
        }
        if (k.multiplier) m.geomechanics().poroFac.assign(12, 1.1);
        const double x[2] = {k.p, 0.4};
        CellProps<2> r;
        m.evaluateCell(6, x, r);
        EXPECT_NEAR(r.poreVolumeFactor.value, k.value, 1e-14);
        // The slopes are of the order of 1e-10 to 1e-9, so the tolerance has to be this small to
        // mean anything.
        EXPECT_NEAR(r.poreVolumeFactor.d[0], k.slope, 1e-20);
        EXPECT_EQ(r.poreVolumeFactor.d[1], 0.0);
        const AD<2> direct = rockCompressibilityFactor(k.model, c, pref, AD<2>(k.p, 0));
        // The free function knows the rock model alone, so it can match just the rows without
        // coefficients or multiplier.
        if (!k.geomechanics && !k.multiplier) {
            EXPECT_DOUBLE_EQ(direct.value, k.value);
        }
        // Amounts scale with the factor: only present phases contribute.
        const auto& pp = r.phaseProps;
        EXPECT_NEAR(r.accumulation[0].value, k.value * 0.4 * pp.rho[0].value, 1e-9);
        EXPECT_NEAR(r.accumulation[1].value, k.value * 0.6 * pp.rho[1].value, 1e-9);
    }
}

TEST(CellEvaluation, VectorAtOrOnly) {
    const std::vector<Table> none;
    const std::vector<Table> one(1);
    const std::vector<Table> three(3);
    EXPECT_EQ(vectorAtOrOnly(none, 0), nullptr);
    // A single element serves whatever index is asked for, here 5. With two or more the index has
    // to be in range, and an empty vector gives a null pointer that the caller has to handle.
    EXPECT_EQ(vectorAtOrOnly(one, 5), &one[0]);
    EXPECT_EQ(vectorAtOrOnly(three, 2), &three[2]);
    // The expected text is the one libstdc++ gives for vector::at, so this line is tied to that
    // library.
    EXPECT_EQ(messageOf([&] { vectorAtOrOnly(three, 3); }),
              "vector::_M_range_check: __n (which is 3) >= this->size() (which is 3)");
}

// ---- failures ------------------------------------------------------------------------------------

TEST(CellEvaluation, NoFluidInPlaceAndFailingCells) {
    auto probe = std::make_shared<ProbeFluid<2>>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
    Model<2>& m = *f.model;
    f.setUniform(2e7, 0.3);
    m.updateCellProperties();  // water and oil everywhere
    // Oil is present while the second unknown is below oilBelow, so a limit of 0 removes it from
    // each cell. The unknowns do not change, hence the invalidation that follows.
    probe->oilBelow = 0.0;
    m.invalidateCellProperties();  // the fluid changed behind the model's back
    m.updateCellProperties();      // water alone is fluid in place
    EXPECT_GT(m.props[5].fluidDensity.value, 0.0);

    probe->noFluidCells = {5};
    const std::string expected =
        "cell 5: no fluid in place (x = 20000000.000000 0.300000 S0 0.700000 rho 1010.000000 S1 0.000000 rho "
        "816.000000 S2 0.000000 rho 200.000000)";
    CellProps<2> r;
    // Offset 10 is cell 5 with two unknowns per cell. The message has to carry the cell, its
    // unknowns and the saturation and density of the three phases.
    EXPECT_EQ(messageOf([&] { m.evaluateCell(5, m.primaryVariables().data() + 10, r); }), expected);

    // The parallel evaluation still evaluates every cell and reports the failure after the loop.
    probe->evaluations = 0;
    m.invalidateCellProperties();
    // An exception may not leave an OpenMP parallel region, so a failing cell has to be noted
    // inside the loop and thrown after it. The count of 12 shows that the remaining cells were not
    // abandoned.
    EXPECT_EQ(messageOf([&] { m.updateCellProperties(); }), expected);
    EXPECT_EQ(probe->evaluations.load(), 12);

    probe->noFluidCells.clear();
    // Cell 8 alone exceeds the 0.9 limit, since the others stay at 0.3, so the reported cell
    // number is certain whatever the thread order.
    f.setCell(8, 2e7, 0.95);
    probe->throwAbove = 0.9;
    EXPECT_EQ(messageOf([&] { m.updateCellProperties(); }), "probe: evaluation failed at cell 8");

    // MEOR in a model with too few equations for its six components is refused at its set-up, not
    // skipped, and the model keeps its record without it.
    probe->throwAbove = 2.0;
    ChemFloodSetup meor;
    meor.meor.enabled = true;
    meor.meorIndex = 2;
    EXPECT_EQ(
        messageOf([&] { m.setChemFlood(meor); }),
        "*MEOR: component indices invalid (needs water, oil and 6 MEOR components; 2 components in this "
        "model)");
    EXPECT_FALSE(m.chem().meorOn());
    // Cell 8 still holds 0.95 but lies below the raised limit of 2.0, so the evaluation that
    // failed before now succeeds with no other repair.
    EXPECT_NO_THROW(m.updateCellProperties());
    // A cell state of the wrong size is refused and the model keeps its own.
    const std::vector<double> before = m.primaryVariables();
    std::vector<double> shortX = before;
    shortX.pop_back();
    EXPECT_EQ(messageOf([&] { m.setCellState(shortX, m.phaseStates()); }),
              "Model: the cell state must hold 2 unknowns and one phase state per active cell");
    // The phase states are one too many here, where the unknowns above were one too few. Both
    // vectors are checked, and neither is taken over when one of them has the wrong size.
    EXPECT_EQ(
        messageOf([&] { m.setCellState(before, std::vector<std::uint8_t>(m.phaseStates().size() + 1)); }),
        "Model: the cell state must hold 2 unknowns and one phase state per active cell");
    EXPECT_EQ(m.primaryVariables(), before);
}

TEST(CellEvaluation, ProbeDumpPrintsOneLinePerEvaluation) {
    const CaseOptions caseOptions = ModelFixture<2>::defaultOptions();
    ModelOptions options = modeltest::driverOptions(modeltest::smallCase(caseOptions));
    options.developer.dumpCell = 3;
    ModelFixture<2> f(caseOptions, std::make_shared<ProbeFluid<2>>(), &options);
    f.setUniform(2e7, 0.25);
    ::testing::internal::CaptureStdout();
    f.model->updateCellProperties();
    // Nothing changes between the two calls, yet two lines are expected: with a dump cell set, the
    // model evaluates again instead of keeping its records.
    f.model->updateCellProperties();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string line = "        [dump 3] x 20000000 0.25 | T 350.000000000000 S 0.75 0.25 0\n";
    EXPECT_EQ(out, line + line);
}

// The records of an evaluation are kept while the unknowns and phase states stay the same bit for bit
// and nothing else the evaluation reads changed; each row is one change and whether it evaluates again.
TEST(CellEvaluation, RecordsAreKeptWhileTheStateIsUnchanged) {
    struct Case {
        const char* name;
        std::function<void(Model<2>&)> change;
        bool evaluatesAgain;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Model<2>&) {}, false},
        {"the same value written back", [](Model<2>& m) { m.setUnknown(7, m.primaryVariables()[7]); }, false},
        {"one unknown", [](Model<2>& m) { m.setUnknown(7, 0.31); }, true},
        {"negative zero for zero",
         [](Model<2>& m) {
             // The records have to be made for +0.0 first. The following -0.0 compares equal to it
             // but differs in its bits, which is what has to trigger the evaluation.
             m.setUnknown(7, 0.0);
             m.updateCellProperties();
             m.setUnknown(7, -0.0);
         },
         true},
        {"a phase state",
         [](Model<2>& m) {
             std::vector<std::uint8_t> s = m.phaseStates();
             s[3] = 1;
             m.setCellState(m.primaryVariables(), s);
         },
         true},
        {"asked for", [](Model<2>& m) { m.invalidateCellProperties(); }, true},
        {"the time level saved", [](Model<2>& m) { m.saveTimeLevel(); }, false},
        {"geomechanics factors",
         [](Model<2>& m) {
             m.geomechanics().gmA.assign(12, 0.9);
             m.geomechanics().gmB.assign(12, 2e-9);
         },
         true},
        {"a process record set up", [](Model<2>& m) { m.setChemFlood(ChemFloodSetup{}); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto probe = std::make_shared<ProbeFluid<2>>();
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
        Model<2>& m = *f.model;
        f.setUniform(2e7, 0.3);
        m.updateCellProperties();
        k.change(m);
        // The counter is cleared after the change, because a change may itself evaluate, as the
        // negative zero row does.
        probe->evaluations = 0;
        try {
            m.updateCellProperties();
        } catch (const std::exception&) {
        }
        // Evaluation is all or nothing: one changed unknown in one cell evaluates all 12 cells
        // again. The count is checked even when the changed state makes the evaluation throw.
        EXPECT_EQ(probe->evaluations.load(), k.evaluatesAgain ? 12 : 0);
    }
}

// A step with a dissolution-rate limit hands new limits to the fluid, which then evaluates otherwise.
TEST(CellEvaluation, DissolutionLimitsOfAStepEvaluateAgain) {
    auto probe = std::make_shared<ProbeFluid<2>>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
    Model<2>& m = *f.model;
    f.setUniform(2e7, 0.3);
    m.saveTimeLevel();
    m.beginStep(86400.0);  // no limits: the records stay
    probe->evaluations = 0;
    // No earlier call here updates the properties explicitly, so a count of 0 also shows that the
    // records were already current once the step had begun.
    m.updateCellProperties();
    EXPECT_EQ(probe->evaluations.load(), 0);
    ModelBase::DissolutionRates rates;
    // A rate of zero is a limit in its own right, not the absence of one, so the fluid has to be
    // evaluated anew. The rates are set before the time level is saved and the step begun, as the
    // limits are handed over there.
    rates.drsdt = 0.0;
    m.setDissolutionRates(rates);
    m.saveTimeLevel();
    m.beginStep(86400.0);
    // Evaluations made while the step begins do not count. The 12 have to come from the update
    // that follows the new limits.
    probe->evaluations = 0;
    m.updateCellProperties();
    EXPECT_EQ(probe->evaluations.load(), 12);
}

// ---- phase-change chop ---------------------------------------------------------------------------------

TEST(CellEvaluation, ChopAtPhaseChange) {
    struct Case {
        const char* name;
        double oilBelow, throwAbove, overshoot;
        double newX1;
        double expectedFraction;  // of the step from xIter to xNew
    };
    // Oil disappears at 0.5, half-way from 0.3 to 0.7, and the overshoot stretches that fraction:
    // 0.5 * 1.05 = 0.525 puts the unknown at 0.51, just past the change. An overshoot of 1.5 would
    // give 1.25 and is cut to 1. In the error case 0.7 lies above the limit of 0.65, so the step
    // is left as it is.
    const std::vector<Case> cases = {
        {"same phases at the new point: unchanged", 0.8, 2.0, 0.05, 0.7, 1.0},
        {"error at the new point: unchanged", 0.5, 0.65, 0.05, 0.7, 1.0},
        {"oil vanishes half-way: 0.525 of the step", 0.5, 2.0, 0.05, 0.7, 0.525},
        {"without overshoot: half of the step", 0.5, 2.0, 0.0, 0.7, 0.5},
        {"overshoot capped at the whole step", 0.5, 2.0, 1.5, 0.7, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<ProbeFluid<2>>();
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
        Model<2>& m = *f.model;
        m.options.chopOvershoot = c.overshoot;
        probe->oilBelow = c.oilBelow;
        f.setUniform(2e7, 0.3);
        m.updateCellProperties();
        // A zero update makes the iterate the start of the next step (x before the update).
        std::vector<double> zero(m.primaryVariables().size(), 0.0);
        double dp = 0.0, dz = 0.0;
        // chopAtPhaseChange measures the step from xIter, so that has to hold the current unknowns
        // before the call.
        m.applyUpdate(zero, dp, dz);
        ASSERT_EQ(m.newtonTrack().xIter, m.primaryVariables());
        double xNew[2] = {2.1e7, c.newX1};
        probe->throwAbove = c.throwAbove;
        // The array is shortened in place. Both unknowns take the same fraction, so the point
        // stays on the line between the iterate and the proposed one.
        m.chopAtPhaseChange(4, xNew);
        // On a pressure step of 1e6 this tolerance allows an error of 1e-9 in the fraction, so the
        // search for the phase change has to be that sharp.
        EXPECT_NEAR(xNew[0], 2e7 + c.expectedFraction * 1e6, 1e-3);
        EXPECT_NEAR(xNew[1], 0.3 + c.expectedFraction * (c.newX1 - 0.3), 1e-8);
    }
}

// ---- freeze pass ---------------------------------------------------------------------------------------

TEST(CellEvaluation, FreezePassFixesFlippingPhaseSets) {
    struct Case {
        const char* name;
        double oilBelow, gasAbove;
        std::vector<double> sequence;  // x1 of every cell at successive assemblies
        int frozen;
    };
    // With limits 0.6 and 0.4, the value 0.3 has oil alone, 0.5 oil and gas, and 0.7 gas alone.
    // With the limits exchanged, 0.5 has neither. A frozen state is the bit of the phase kept, 2
    // for oil and 4 for gas, and 0 means not frozen. Two changes freeze a cell unless they pass
    // through a state without oil and gas.
    const std::vector<Case> cases = {
        {"oil, two-phase, oil: oil only", 0.6, 0.4, {0.3, 0.5, 0.3}, 2},
        {"gas, two-phase, gas: gas only", 0.6, 0.4, {0.7, 0.5, 0.7}, 4},
        {"oil, gas, oil: the newer state", 0.6, 0.4, {0.3, 0.7, 0.3}, 2},
        {"gas, oil, gas: the newer state", 0.6, 0.4, {0.7, 0.3, 0.7}, 4},
        {"one change only", 0.6, 0.4, {0.3, 0.5, 0.5}, 0},
        {"through no hydrocarbon phase", 0.4, 0.6, {0.3, 0.5, 0.3}, 0},
        {"two-phase, oil, two-phase", 0.6, 0.4, {0.5, 0.3, 0.5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<ProbeFluid<2>>();
        probe->oilBelow = c.oilBelow;
        probe->gasAbove = c.gasAbove;
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
        Model<2>& m = *f.model;
        // Each round stands for one assembly: evaluate first, then let the pass compare the phase
        // sets with those of the round before. Saving a time level between rounds would clear that
        // history.
        for (double x1 : c.sequence) {
            f.setUniform(2e7, x1);
            m.updateCellProperties();
            m.freezePhaseStates();
        }
        EXPECT_EQ(m.newtonTrack().frozenState[0], c.frozen);
        EXPECT_EQ(m.newtonTrack().frozenCells, c.frozen ? 12 : 0);
        // Comparing the values of x1 is enough to count changes, since different values within one
        // sequence have different phase sets here. The sequence 0.3, 0.5, 0.5 counts one.
        EXPECT_EQ(m.newtonTrack().phaseCodeChanges[0],
                  c.sequence[1] != c.sequence[0] ? (c.sequence[2] != c.sequence[1] ? 2 : 1) : 0);
        if (!c.frozen) {
            EXPECT_TRUE(probe->freezeCalls.empty());
            continue;
        }
        // The frozen evaluation gives the derivatives, the true state keeps the values.
        CellProps<2> unfrozen;
        // A direct evaluation at the same unknowns gives the true state to compare with. It also
        // shows that the fluid has been released, since its density slope is the normal one.
        m.evaluateCell(0, m.primaryVariables().data(), unfrozen);
        const CellProps<2>& r = m.props[0];
        EXPECT_DOUBLE_EQ(r.phaseProps.rho[0].value, unfrozen.phaseProps.rho[0].value);
        // The probe returns a slope of 3e-6 when frozen and 1e-6 otherwise, which reveals which
        // evaluation the derivatives came from.
        EXPECT_NEAR(r.phaseProps.rho[0].d[0], 3e-6, 1e-18);
        EXPECT_NEAR(unfrozen.phaseProps.rho[0].d[0], 1e-6, 1e-18);
        EXPECT_DOUBLE_EQ(r.accumulation[0].value, unfrozen.accumulation[0].value);
        EXPECT_NE(r.accumulation[0].d[0], unfrozen.accumulation[0].d[0]);
        ASSERT_GE(probe->freezeCalls.size(), 2u);
        // Each pair is a cell and the state asked for, with -1 ending the freeze. The release has
        // to follow directly, or later evaluations of the cell would still see the frozen phase
        // set.
        EXPECT_EQ(probe->freezeCalls[0], (std::pair<int, int>{0, c.frozen}));
        EXPECT_EQ(probe->freezeCalls[1], (std::pair<int, int>{0, -1}));

        // A saved time level resets the pass and makes the fluid forget its cell memory.
        const int resets = probe->resetCalls;
        m.saveTimeLevel();
        EXPECT_EQ(m.newtonTrack().frozenState[0], 0);
        EXPECT_EQ(m.newtonTrack().frozenCells, 0);
        // The fluid is reset once per saved level, not once per cell.
        EXPECT_EQ(probe->resetCalls, resets + 1);
    }

    // A fluid with phase states never runs the pass.
    auto states = std::make_shared<ProbeFluid<2>>();
    // The sequence below froze the cells in the first case. The empty lastPhaseCode shows that the
    // pass leaves before it records anything, not merely that it finds nothing to freeze.
    states->phaseStates = true;
    states->oilBelow = 0.6;
    states->gasAbove = 0.4;
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), states);
    for (double x1 : {0.3, 0.5, 0.3}) {
        f.setUniform(2e7, x1);
        f.model->updateCellProperties();
        f.model->freezePhaseStates();
    }
    EXPECT_TRUE(f.model->newtonTrack().lastPhaseCode.empty());
    EXPECT_TRUE(states->freezeCalls.empty());
}

}  // namespace
}  // namespace zan
