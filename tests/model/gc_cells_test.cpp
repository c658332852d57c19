// Geochemistry in the cells of the model: the refusals of cells without water, the kinetic mineral's
// reaction terms, the water mass of the initial chemistry and the pull-back of Newton updates whose
// totals do not equilibrate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "model/geochem_cells_impl.hpp"
#include "model/model_fixture.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace zan::modeltest {
namespace {

// Oil-water with H Na Cl Ca C (calcite at equilibrium) and kinetic aragonite: 2 + 5 + 1 equations.
constexpr int kN = 8;
constexpr int kFirst = 2;  // first geochemistry variable
constexpr int kCalcium = kFirst + 3;
constexpr int kAragonite = kFirst + 5;

// Water as the solvent of the elements, with one named solution, from the suite's database.
chem::GeochemSpec waterChemistry(std::vector<std::string> elements, chem::SolutionSpec solution) {
    chem::GeochemSpec g;
    g.enabled = true;
    g.databasePath = testing::sourcePath("data/phreeqc.dat");
    g.elements = std::move(elements);
    g.solventWater = true;
    g.solutions = {std::move(solution)};
    return g;
}

// Oil-water with `chemicals` components after water and oil.
CaseOptions oilWater(int chemicals) {
    CaseOptions o;
    o.gas = false;
    o.chemicals = chemicals;
    return o;
}

struct GeochemModel {
    std::shared_ptr<chem::GeochemRuntime> runtime;
    std::unique_ptr<ModelFixture<kN>> f;

    explicit GeochemModel(double sw = 1.0, const std::function<void(chem::GeochemSpec&)>& change = {}) {
        chem::GeochemSpec g =
            waterChemistry({"Na", "Cl", "Ca", "C"},
                           {"fw", 298.15, 7.0, 1.0, {{"Na", 0.01}, {"Cl", 0.01}, {"Ca", 1e-3}, {"C", 1e-3}}});
        g.equilibriumPhases = {"Calcite"};
        g.kineticMinerals = {{"Aragonite", 10.0, 1.0, 2.0 / 3.0, {{-5.81, 23.5, 0.0}}}};
        if (change) change(g);
        runtime = chem::buildGeochemRuntime(g);
        f = std::make_unique<ModelFixture<kN>>(oilWater(kN - 2));
        f->spec.fluid.geochem = g;
        f->model->setChemFlood(ChemFloodSetup(f->spec, kFirst, runtime));
        f->setUniform(250e5, sw);
        // Every cell holds the water's totals, 5 mol/m3 of calcite and 1 mol/m3 of aragonite.
        const std::vector<double> water = aqueousPhaseState(*f->model);
        editCellState(*f->model, [&](std::vector<double>& x, std::vector<std::uint8_t>&) {
            for (std::size_t c = 0; c < water.size(); ++c) {
                const std::vector<double> t =
                    runtime->initialState("fw", water[c], {{"Calcite", 5.0}}, false);
                for (std::size_t j = 0; j < t.size(); ++j) x[c * kN + kFirst + j] = t[j];
                x[c * kN + kAragonite] = 1.0;
            }
        });
    }
    const double* cell(int c) const { return f->model->primaryVariables().data() + c * kN; }
};

TEST(GeochemCells, CellsWithoutWaterAreRefused) {
    GeochemModel m;
    m.f->setCell(3, 250e5, 0.0);
    EXPECT_EQ(testing::messageOf([&] { m.f->model->updateCellProperties(); }),
              "geochemistry: no aqueous mass in cell 3");
    // A water-free cell holds no water per pore volume for the initial chemistry.
    EXPECT_EQ(aqueousPhaseState(*m.f->model)[3], 0.0);
}

TEST(GeochemCells, KineticMineralTermsAndWaterMass) {
    GeochemModel m(0.6);
    const std::vector<double> water = aqueousPhaseState(*m.f->model);
    m.f->model->updateCellProperties();
    const auto& p = m.f->model->props[0];
    // Water per m3 of reference pore volume: pore-volume factor x Sw x water density.
    EXPECT_NEAR(water[0], p.poreVolumeFactor.value * 0.6 * p.phaseProps.rho[0].value, 1e-9 * water[0]);
    // The water stands at calcite equilibrium, under the solubility of aragonite: aragonite dissolves.
    const double rate = m.runtime->kineticRates[0][0];
    EXPECT_GT(rate, 0.0);
    EXPECT_DOUBLE_EQ(p.process().source[kAragonite].value, -rate);
    EXPECT_DOUBLE_EQ(p.process().source[kCalcium].value, rate);
    EXPECT_EQ(p.process().source[kFirst + 1].value, 0.0);  // Na takes no part
    // The mineral does not flow; its accumulation is its amount.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(p.phaseProps.x[j][kAragonite].value, 0.0);
    EXPECT_EQ(p.accumulation[kAragonite].value, 1.0);
    EXPECT_EQ(p.accumulation[kAragonite].d[kAragonite], 1.0);
}

TEST(GeochemCells, UpdatesThatDoNotEquilibrateAreHalvedBack) {
    GeochemModel m;
    m.f->model->updateCellProperties();
    const std::vector<double> previous(m.cell(0), m.cell(0) + kN);
    const auto update = [&](double sodium) {
        std::vector<double> next = previous;
        next[kFirst + 1] = sodium;
        next[kCalcium] = previous[kCalcium] + 1.0;
        next[kAragonite] = 0.5;
        zan::GeochemTerms<kN>::equilibrate(*m.f->model, 0, next.data(), previous.data());
        EXPECT_EQ(next[kAragonite], 0.5);  // kinetic amounts are left alone
        return next;
    };
    // 10^7 mol of sodium per m3 does not equilibrate: the update is halved until it does, every total
    // by the same power of two.
    const std::vector<double> halved = update(1e7);
    const double fraction = (halved[kCalcium] - previous[kCalcium]) / 1.0;
    const int halvings = static_cast<int>(std::lround(-std::log2(fraction)));
    EXPECT_GE(halvings, 1);
    EXPECT_LE(halvings, 11);
    EXPECT_EQ(fraction, std::ldexp(1.0, -halvings));
    EXPECT_DOUBLE_EQ(halved[kFirst + 1], previous[kFirst + 1] + (1e7 - previous[kFirst + 1]) * fraction);
    // A total that never equilibrates: after the thirteenth failure the previous iterate's totals.
    const std::vector<double> back = update(std::numeric_limits<double>::quiet_NaN());
    for (int j = kFirst; j < kAragonite; ++j) EXPECT_EQ(back[j], previous[j]) << j;
}

// The update rules of the chemical totals, from the add-on and through a Newton update: the H total
// may turn negative, the other aqueous totals keep a tenth of their old value instead, and a kinetic
// amount stops at 0.
TEST(GeochemCells, NewtonUpdateRulesOfTheChemicalTotals) {
    GeochemModel m;
    Model<kN>& model = *m.f->model;
    std::array<ConcentrationUpdate, kN> rules;
    rules.fill(ConcentrationUpdate::NonNegative);
    GeochemTerms<kN>().concentrationRules(model, rules);
    EXPECT_EQ(rules[0], ConcentrationUpdate::NonNegative);
    EXPECT_EQ(rules[1], ConcentrationUpdate::NonNegative);
    EXPECT_EQ(rules[kFirst], ConcentrationUpdate::Free);
    for (int v = kFirst + 1; v < kAragonite; ++v) EXPECT_EQ(rules[v], ConcentrationUpdate::TenthOfOld) << v;
    EXPECT_EQ(rules[kAragonite], ConcentrationUpdate::NonNegative);

    model.updateCellProperties();
    const std::vector<double> previous(m.cell(0), m.cell(0) + kN);
    std::vector<double> delta(model.primaryVariables().size(), 0.0);  // the update is x - delta
    const double h = std::fabs(previous[kFirst]) + 1e-3;
    delta[kFirst] = previous[kFirst] + h;            // H to -h
    delta[kFirst + 1] = 2.0 * previous[kFirst + 1];  // Na to -old
    delta[kAragonite] = 2.0 * previous[kAragonite];  // aragonite to -old
    double largestPressure = 0.0;
    double largestOther = 0.0;
    model.applyUpdate(delta, largestPressure, largestOther);
    const double* next = m.cell(0);
    EXPECT_DOUBLE_EQ(next[kFirst], -h);
    EXPECT_DOUBLE_EQ(next[kFirst + 1], 0.1 * previous[kFirst + 1]);
    EXPECT_EQ(next[kAragonite], 0.0);
    for (int v : {0, 1, kFirst + 2, kCalcium, kFirst + 4}) EXPECT_EQ(next[v], previous[v]) << v;
}

// The chemical totals ride in the water but do not diffuse with it: their rows of the molecular
// diffusion stay empty between cells of different waters.
TEST(GeochemCells, ChemicalTotalsKeepOutOfDiffusion) {
    GeochemModel m;
    Model<kN>& model = *m.f->model;
    model.options.diffusion = {1e-9, 0.0, 0.0};
    const CellConnection& connection = m.f->grid.connections.at(0);
    editCellState(model, [&](std::vector<double>& x, std::vector<std::uint8_t>&) {
        double* xc = x.data() + static_cast<std::size_t>(connection.cell2) * kN;
        xc[kFirst + 1] *= 3.0;  // three times the sodium and chloride
        xc[kFirst + 2] *= 3.0;
    });
    model.updateCellProperties();
    const CellProps<kN>& a = model.props.at(static_cast<std::size_t>(connection.cell1));
    const CellProps<kN>& b = model.props.at(static_cast<std::size_t>(connection.cell2));
    ASSERT_NE(a.phaseProps.x[0][kFirst + 1].value, b.phaseProps.x[0][kFirst + 1].value);
    ConnectionFlux<kN> flux;
    model.phaseDiffusionFlux(connection, a, b, flux);
    for (int c = kFirst; c < kN; ++c) EXPECT_TRUE(fluxdetail::exactlyZero(flux.rows[c])) << c;
}

// The low-salinity weight of a cell: the table at the cell's ionic strength, with the derivatives of
// the ionic strength; a table set that does not exist is refused when the model is set up.
TEST(GeochemCells, WettabilityWeightFollowsTheIonicStrength) {
    const auto dle = [](int region) {
        return [region](chem::GeochemSpec& g) {
            g.wettabilityTable = true;
            g.wettabilityDle = true;
            g.wettabilityRegion = region;
            g.wettabilitySigma = {0.0, 0.1};
            g.wettabilityOmega = {1.0, 0.0};
        };
    };
    EXPECT_EQ(testing::messageOf([&] { GeochemModel missing(0.6, dle(1)); }),
              "*GCWETTAB: low-salinity relperm region does not exist");

    GeochemModel m(0.6, dle(0));
    m.f->model->updateCellProperties();
    const auto& p = m.f->model->props[0];
    const double ionic = m.runtime->cellResults[0].ionicStrength;
    ASSERT_GT(ionic, 0.0);
    ASSERT_LT(ionic, 0.1);
    EXPECT_NEAR(p.process().wettabilityWeight.value, 1.0 - ionic / 0.1, 1e-12);
    EXPECT_EQ(m.runtime->cellOmega[0], p.process().wettabilityWeight.value);
    // More sodium chloride raises the ionic strength: the weight falls.
    EXPECT_LT(p.process().wettabilityWeight.d[kFirst + 1], 0.0);
    // Blending the rock type's curves with themselves leaves the mobilities as the unblended ones.
    GeochemModel plain(0.6);
    plain.f->model->updateCellProperties();
    for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(p.mobility[j].value, plain.f->model->props[0].mobility[j].value,
                    1e-12 * plain.f->model->props[0].mobility[j].value)
            << j;
}

// A polymer whose viscosity follows the geochemical salinity (*PLYSALT): oil-water, the polymer,
// then H Na Cl Ca in local equilibrium (2 + 1 + 4 equations). Every cell holds 0.01 mol/kg of NaCl
// and 0.002 mol/kg of CaCl2 and 0.5 kg/m3 of polymer; *PLYVISC F(c) = 1 + 4 c.
constexpr int kSaltN = 7;
constexpr int kSaltPolymer = 2;
constexpr int kSaltFirst = 3;

struct SaltPolymerModel {
    std::shared_ptr<chem::GeochemRuntime> runtime;
    std::unique_ptr<ModelFixture<kSaltN>> f;

    explicit SaltPolymerModel(bool salt = true) {
        const chem::GeochemSpec g = waterChemistry(
            {"Na", "Cl", "Ca"}, {"brine", 298.15, 7.0, 1.0, {{"Na", 0.01}, {"Cl", 0.014}, {"Ca", 0.002}}});
        runtime = chem::buildGeochemRuntime(g);
        f = std::make_unique<ModelFixture<kSaltN>>(oilWater(kSaltN - 2));
        f->spec.fluid.geochem = g;
        PolymerSpec& polymer = f->spec.fluid.polymer;
        polymer.enabled = true;
        polymer.viscosityTable.x = {0.0, 1.0, 2.0};
        polymer.viscosityTable.y = {1.0, 5.0, 9.0};
        polymer.viscosityTable.extrapolate = 1;
        polymer.adsorptionTable.x = {0.0, 2.0};
        polymer.adsorptionTable.y = {0.0, 0.0};
        polymer.maxConcentration = 2.0;
        polymer.saltDependent = salt;
        polymer.betaP = 5.85;
        polymer.sp = -0.664;
        polymer.csepRef = 0.1;
        f->model->setChemFlood(ChemFloodSetup(f->spec, kSaltPolymer, runtime));
        f->setUniform(250e5, 0.6);
        const std::vector<double> water = aqueousPhaseState(*f->model);
        editCellState(*f->model, [&](std::vector<double>& x, std::vector<std::uint8_t>&) {
            for (std::size_t c = 0; c < water.size(); ++c) {
                const std::vector<double> t = runtime->initialState("brine", water[c], {}, false);
                for (std::size_t j = 0; j < t.size(); ++j) x[c * kSaltN + kSaltFirst + j] = t[j];
                x[c * kSaltN + kSaltPolymer] = 0.5;
            }
        });
    }
};

// One cell by hand: C_sep = m_Cl + 2 (betaP - 1) m_Ca (the anion's equivalents and the calcium's
// weighted by betaP - 1; sodium does not count), the salinity factor (C_sep / CsepRef)^Sp and the
// viscosity multiplier 1 + S_f (F(c) - 1); its derivatives through the equilibrium match differences.
TEST(GeochemCells, PolymerViscosityFollowsTheSeparatedSalinity) {
    SaltPolymerModel m;
    Model<kSaltN>& model = *m.f->model;
    model.updateCellProperties();
    const auto& p = model.props[0];
    // The dissolved totals are those of the brine.
    const std::vector<std::string>& components = m.runtime->system.components;
    ASSERT_EQ(components, (std::vector<std::string>{"H+", "Na+", "Cl-", "Ca+2"}));
    EXPECT_NEAR(p.phaseProps.x[0][kSaltFirst + 1].value, 0.01, 1e-12);
    EXPECT_NEAR(p.phaseProps.x[0][kSaltFirst + 2].value, 0.014, 1e-12);
    EXPECT_NEAR(p.phaseProps.x[0][kSaltFirst + 3].value, 0.002, 1e-12);
    const double csep = 0.014 + 2.0 * (5.85 - 1.0) * 0.002;  // 0.0334 eq/kg
    const double factor = std::pow(csep / 0.1, -0.664);      // 2.0712...
    EXPECT_NEAR(factor, 2.0712, 1e-4);
    const double multiplier = 1.0 + factor * (1.0 + 4.0 * 0.5 - 1.0);
    EXPECT_NEAR(p.process().polymerViscosityFactor.value, multiplier, 1e-9 * multiplier);
    // Without *PLYSALT the same cell has the plain multiplier F(c) = 3.
    SaltPolymerModel plain(false);
    plain.f->model->updateCellProperties();
    EXPECT_NEAR(plain.f->model->props[0].process().polymerViscosityFactor.value, 3.0, 1e-12);
    // More calcium (a harder brine) raises C_sep and, with Sp < 0, lowers the viscosity.
    EXPECT_LT(p.process().polymerViscosityFactor.d[kSaltFirst + 3], 0.0);

    // Derivatives with respect to the polymer, the totals and the pressure against central differences.
    const std::vector<double> x0(model.primaryVariables().begin(), model.primaryVariables().begin() + kSaltN);
    for (int v : {0, kSaltPolymer, kSaltFirst + 1, kSaltFirst + 2, kSaltFirst + 3}) {
        const double h = 1e-6 * std::max(std::fabs(x0[static_cast<std::size_t>(v)]), 1e-3);
        const auto at = [&](double shift) {
            model.setUnknown(static_cast<std::size_t>(v), x0[static_cast<std::size_t>(v)] + shift);
            model.updateCellProperties();
            return model.props[0].process().polymerViscosityFactor.value;
        };
        const double fd = (at(h) - at(-h)) / (2.0 * h);
        at(0.0);
        const double ad = model.props[0].process().polymerViscosityFactor.d[static_cast<std::size_t>(v)];
        // The equilibrium's own tolerance leaves a noise of about 1e-10 in the differences.
        EXPECT_NEAR(ad, fd, 1e-6 * std::fabs(fd) + 1e-9) << "variable " << v;
    }
}

// *PLYSALT needs the polymer model: kept by the record so that the set-up refuses it.
TEST(GeochemCells, SalinityDependenceWithoutPolymerIsRefused) {
    const chem::GeochemSpec g =
        waterChemistry({"Na", "Cl"}, {"brine", 298.15, 7.0, 1.0, {{"Na", 0.01}, {"Cl", 0.01}}});
    ModelFixture<5> f(oilWater(3));
    f.spec.fluid.geochem = g;
    f.spec.fluid.polymer.saltDependent = true;
    EXPECT_EQ(testing::messageOf(
                  [&] { f.model->setChemFlood(ChemFloodSetup(f.spec, 2, chem::buildGeochemRuntime(g))); }),
              "*PLYSALT without *POLYMER");
}

}  // namespace
}  // namespace zan::modeltest
