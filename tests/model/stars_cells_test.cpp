// Cell terms of the STARS-type mechanisms: mole fractions under phase codes, the *KRINTRP blend of
// two table sets, Langmuir adsorption with its mobility reduction, and the installation checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "core/stars_mechanisms.hpp"
#include "grid/cell_static.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_fixture.hpp"
#include "model/stars_cells_impl.hpp"
#include "solvers/block_system.hpp"

namespace stars_cells_test {

constexpr int kN = 2;
using Value = zan::AD<kN>;
using Props = zan::CellProps<kN>;
using Access = zan::modeltest::ModelStateAccess;

// Water (0.018 kg/mol) and an oil component (0.1 kg/mol).
zan::chem::StarsMechanisms waterAndOil() {
    zan::chem::StarsMechanisms m;
    m.molarMasses = {0.018, 0.1};
    return m;
}

// A cell with water and oil present; the oil holds mass fraction `oilInOil` of component 1.
Props cell(double sw, double oilInOil) {
    Props r;
    auto& pp = r.phaseProps;
    pp.present = {true, true, false};
    pp.beta = {Value(0.4), Value(0.6), Value(0.0)};
    pp.rho = {Value(1000.0), Value(800.0), Value(1.0)};
    pp.x[0] = {Value(1.0), Value(0.0)};
    pp.x[1] = {1.0 - Value(oilInOil, 1), Value(oilInOil, 1)};
    r.saturation = {Value(sw, 0), 1.0 - Value(sw, 0), Value(0.0)};
    r.poreVolumeFactor = Value(1.0);
    r.mobility = {Value(2.0), Value(3.0), Value(0.0)};
    return r;
}

zan::SatTable corey(double exponent) {
    std::vector<double> sw, krw, krow, pc;
    for (int i = 0; i <= 10; ++i) {
        const double s = 0.1 * i;
        sw.push_back(s);
        krw.push_back(std::pow(s, exponent));
        krow.push_back(std::pow(1.0 - s, exponent));
        pc.push_back(1e4 * (1.0 - s));
    }
    zan::SatTable t;
    t.setSwt(sw, krw, krow, pc);
    return t;
}

TEST(StarsCells, MoleFractionUnderPhaseCodes) {
    const zan::chem::StarsMechanisms m = waterAndOil();
    const Props r = cell(0.3, 0.5);
    // Oil: 0.5 / 0.1 moles of component 1 against 0.5 / 0.018 of water.
    const double oil = (0.5 / 0.1) / (0.5 / 0.1 + 0.5 / 0.018);
    // Global: beta-weighted amounts 0.4 + 0.3 of water, 0.3 of component 1.
    const double global = (0.3 / 0.1) / (0.3 / 0.1 + 0.7 / 0.018);
    const std::vector<std::pair<int, double>> cases = {{0, 0.0}, {1, oil}, {2, 0.0}, {3, global}, {4, oil}};
    for (const auto& [code, expected] : cases)
        EXPECT_NEAR(zan::starscell::componentMoleFraction(m, r, 1, code).value, expected, 1e-14) << code;
}

// Two *KRINTRP sets of rock type 0, Corey exponents 2 and 1, at the keys low and high of the oil
// mole fraction of the oil.
zan::chem::StarsMechanisms coreySets(double low, double high) {
    zan::chem::StarsMechanisms m = waterAndOil();
    m.interpolationIndex = {0};
    zan::chem::StarsInterpolation& in = m.interpolation.emplace_back();
    in.active = true;
    in.component = 1;
    in.phase = 1;
    in.sets.resize(2);
    in.sets[0].tables = corey(2.0);
    in.sets[1].tables = corey(1.0);
    in.sets[0].dtrapw = in.sets[0].dtrapn = low;
    in.sets[1].dtrapw = in.sets[1].dtrapn = high;
    return m;
}

TEST(StarsCells, KrInterpolationReproducesEachSetAtItsEnd) {
    zan::chem::StarsMechanisms m = coreySets(0.0, 1.0);
    zan::chem::StarsInterpolation& in = m.interpolation[0];
    const auto curves = [](const zan::SatTable& t, const Props& r, Value out[5]) {
        t.relPerm<kN>(r.saturation[0], r.saturation[2], out[0], out[1], out[2], out[3], out[4]);
    };
    struct Case {
        double oilInOil;
        int set;  // the set whose curves the blend must give
    };
    for (const Case& c : {Case{0.0, 0}, Case{1.0, 1}}) {
        Props r = cell(0.37, c.oilInOil);
        Value kr[3] = {Value(9.0), Value(9.0), Value(9.0)};
        Value pcow(9.0), pcog(9.0);
        zan::starscell::interpolateKrSets(m, 0, -1.0, r, kr, pcow, pcog);
        Value expected[5];
        curves(in.sets[static_cast<std::size_t>(c.set)].tables, r, expected);
        EXPECT_NEAR(kr[0].value, expected[0].value, 1e-10) << c.set;
        EXPECT_NEAR(kr[1].value, expected[1].value, 1e-10) << c.set;
        EXPECT_NEAR(pcow.value, expected[3].value, 1e-10) << c.set;
        EXPECT_NEAR(kr[0].d[0], expected[0].d[0], 1e-10) << c.set;
        EXPECT_EQ(r.process().krInterpolationWeight.value, c.set);
    }
    // Halfway, with a water curvature of 2: krw takes a quarter of the upper set.
    in.sets[1].wcrv = 2.0;
    Props r = cell(0.37, 1.0);
    // Component 1 alone in the oil gives b = 1, halfway to the upper key 2.
    in.sets[1].dtrapw = in.sets[1].dtrapn = 2.0;
    Value kr[3];
    Value pcow, pcog;
    zan::starscell::interpolateKrSets(m, 0, -1.0, r, kr, pcow, pcog);
    Value lower[5], upper[5];
    curves(in.sets[0].tables, r, lower);
    curves(in.sets[1].tables, r, upper);
    EXPECT_NEAR(kr[0].value, 0.75 * lower[0].value + 0.25 * upper[0].value, 1e-12);
    EXPECT_NEAR(kr[1].value, 0.5 * lower[1].value + 0.5 * upper[1].value, 1e-12);
    // A rock type beyond the map keeps the incoming curves.
    Value untouched[3] = {Value(9.0), Value(9.0), Value(9.0)};
    zan::starscell::interpolateKrSets(m, 3, -1.0, r, untouched, pcow, pcog);
    EXPECT_EQ(untouched[0].value, 9.0);
}

// Two sets keyed by log10 of the capillary number sqrt(F) / sigma, the tension from an *IFTTABLE
// against the oil mole fraction of the oil; with `keyed` its two rows are keyed by the water mole
// fraction of the oil (0.5: 10 times the tension of 0.99).
zan::chem::StarsMechanisms tensionSets(bool keyed) {
    zan::chem::StarsMechanisms m = coreySets(-7.0, -4.0);
    zan::chem::StarsInterpolation& in = m.interpolation[0];
    in.hasIftTable = true;
    zan::chem::CompositionTable& t = in.iftTable;
    t.compositions = {{0.0, 0.5, 1.0}};
    t.values = {{0.03, 0.01, 0.001}};
    if (keyed) {
        t.secondComponent = 0;
        t.secondPhase = 1;
        t.secondValues = {0.5, 0.99};
        t.compositions.push_back({0.0, 0.5, 1.0});
        t.values.push_back({0.003, 0.001, 0.0001});
    }
    return m;
}

// One cell by hand on the interfacial-tension route: sigma from the table, Nc = sqrt(F) / sigma,
// the weight (log10 Nc + 7) / 3 between the two sets; before any flow measure the first set.
TEST(StarsCells, KrInterpolationByInterfacialTension) {
    const zan::chem::StarsMechanisms m = tensionSets(false);
    const zan::chem::StarsInterpolation& in = m.interpolation[0];
    const double oilInOil = 0.3;
    const double x = (oilInOil / 0.1) / (oilInOil / 0.1 + (1.0 - oilInOil) / 0.018);
    const double sigma = 0.03 + (0.01 - 0.03) * x / 0.5;
    const double measure = 1e-14;
    const double nc = std::sqrt(measure) / sigma;
    const double w = (std::log10(nc) + 7.0) / 3.0;
    ASSERT_GT(w, 0.1);
    ASSERT_LT(w, 0.9);
    Props r = cell(0.37, oilInOil);
    Value kr[3], pcow, pcog;
    zan::starscell::interpolateKrSets(m, 0, measure, r, kr, pcow, pcog);
    Value lower[5], upper[5];
    in.sets[0].tables.relPerm<kN>(r.saturation[0], r.saturation[2], lower[0], lower[1], lower[2], lower[3],
                                  lower[4]);
    in.sets[1].tables.relPerm<kN>(r.saturation[0], r.saturation[2], upper[0], upper[1], upper[2], upper[3],
                                  upper[4]);
    EXPECT_NEAR(r.process().interfacialTension, sigma, 1e-15);
    EXPECT_NEAR(r.process().capillaryNumber, nc, 1e-12 * nc);
    EXPECT_NEAR(kr[0].value, (1.0 - w) * lower[0].value + w * upper[0].value, 1e-12);
    EXPECT_NEAR(kr[1].value, (1.0 - w) * lower[1].value + w * upper[1].value, 1e-12);
    EXPECT_NEAR(pcow.value, (1.0 - w) * lower[3].value + w * upper[3].value, 1e-9);
    EXPECT_NEAR(r.process().krInterpolationWeight.value, w, 1e-12);
    // A richer oil lowers the tension and raises the capillary number: krw moves to the upper set.
    EXPECT_GT(kr[0].d[1] * (upper[0].value - lower[0].value), 0.0);

    // No flow measure yet: Nc = 1e-30, log10 = -30, below the first key.
    Props still = cell(0.37, oilInOil);
    zan::starscell::interpolateKrSets(m, 0, -1.0, still, kr, pcow, pcog);
    EXPECT_EQ(still.process().capillaryNumber, 1e-30);
    EXPECT_NEAR(kr[0].value, lower[0].value, 1e-14);
    EXPECT_EQ(still.process().krInterpolationWeight.value, 0.0);
}

// The tension, the capillary number and the blended curves carry the derivatives of the saturation
// and of the composition (through the table and its second-component key) on both routes.
TEST(StarsCells, KrInterpolationDerivativesMatchCentralDifferences) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed rows" : "one row");
        const zan::chem::StarsMechanisms m = tensionSets(keyed);
        const auto f = [&](const std::array<Value, kN>& v) {
            Props r = cell(0.0, 0.0);
            r.saturation = {v[0], 1.0 - v[0], Value(0.0)};
            r.phaseProps.x[1] = {1.0 - v[1], v[1]};
            Value kr[3], pcow, pcog;
            zan::starscell::interpolateKrSets(m, 0, 1e-14, r, kr, pcow, pcog);
            const Value x2 = zan::starscell::componentMoleFraction(m, r, 0, 1);
            return std::vector<Value>{
                kr[0], kr[1], pcow,
                zan::starscell::interfacialTension(m.interpolation[0].iftTable, Value(0.1) + v[1], x2)};
        };
        for (const std::array<double, kN>& at :
             {std::array<double, kN>{0.37, 0.3}, {0.55, 0.12}, {0.23, 0.6}})
            EXPECT_TRUE(zan::fdcheck::checkDerivatives<kN>(f, at));
    }
}

// In a model the flow measure of a cell is the weighted sum of its squared oil-potential fluxes
// T (p_o - p_o,nb - rho_o g dz), taken in the first three assemblies of a Newton solve and then held;
// the cell's capillary number is sqrt(F) / sigma of that measure. Worked by hand for cell 0.
TEST(StarsCells, CapillaryNumberFollowsTheOilPotentialFlowMeasure) {
    zan::modeltest::ModelFixture<kN> f;  // oil-water
    zan::Model<kN>& m = *f.model;
    f.setUniform(250e5, 0.4);
    const auto pressures = [&](double scale) {
        zan::modeltest::editCellState(m, [&](std::vector<double>& x, std::vector<std::uint8_t>&) {
            for (int c = 0; c < f.cellCount(); ++c) {
                x[static_cast<std::size_t>(c) * kN] = 250e5 + scale * (3e5 * (c % 3) - 1e5 * (c / 6));
                x[static_cast<std::size_t>(c) * kN + 1] = 0.4;
            }
        });
    };
    pressures(1.0);
    zan::ChemFloodSetup chem;
    chem.stars = std::make_shared<zan::chem::StarsMechanisms>(tensionSets(false));
    m.setChemFlood(chem);
    ASSERT_EQ(Access::faceVelocityWeights(m).size(), f.grid.cellConnections.size());
    zan::BlockPattern<kN> pattern;
    m.buildPattern(pattern);
    m.saveTimeLevel();
    std::vector<double> residual;
    m.startNewtonSolve();
    m.assemble(86400.0, pattern, residual);

    double measure = 0.0;
    const auto& start = f.grid.cellConnectionStart;
    for (std::int32_t e = start[0]; e < start[1]; ++e) {
        const zan::CellConnection& cc =
            f.grid.connections[static_cast<std::size_t>(f.grid.cellConnections[e])];
        const std::size_t o = static_cast<std::size_t>(cc.cell1 == 0 ? cc.cell2 : cc.cell1);
        const auto& p0 = m.props[0];
        const auto& po = m.props[o];
        const double potential = p0.phasePressure[1].value - po.phasePressure[1].value -
                                 0.5 * (p0.phaseProps.rho[1].value + po.phaseProps.rho[1].value) *
                                     m.options.gravity * (m.cells[0].depth - m.cells[o].depth);
        measure +=
            Access::faceVelocityWeights(m)[static_cast<std::size_t>(e)] * std::pow(cc.trans * potential, 2);
    }
    ASSERT_GT(measure, 0.0);
    ASSERT_EQ(Access::cellFlowMeasures(m).size(), static_cast<std::size_t>(f.cellCount()));
    EXPECT_NEAR(Access::cellFlowMeasures(m)[0], measure, 1e-12 * measure);
    // Pure oil in the oil phase: the table's end tension, 1e-3 N/m.
    const auto& terms = m.props[0].process();
    EXPECT_EQ(terms.interfacialTension, 0.001);
    EXPECT_NEAR(terms.capillaryNumber, std::sqrt(measure) / 0.001, 1e-12 * terms.capillaryNumber);
    const double w = std::clamp((std::log10(std::sqrt(measure) / 0.001) + 7.0) / 3.0, 0.0, 1.0);
    EXPECT_GT(w, 0.0) << "Nc " << terms.capillaryNumber;
    EXPECT_LT(w, 1.0) << "Nc " << terms.capillaryNumber;
    EXPECT_NEAR(terms.krInterpolationWeight.value, w, 1e-12);

    // Two more assemblies follow the pressures; the fourth of the solve holds the measure.
    for (int k = 2; k <= 4; ++k) {
        pressures(1.0 + 0.5 * k);
        const std::vector<double> before = Access::cellFlowMeasures(m);
        m.assemble(86400.0, pattern, residual);
        if (k < 4)
            EXPECT_NE(Access::cellFlowMeasures(m)[0], before[0]) << "assembly " << k;
        else
            EXPECT_EQ(Access::cellFlowMeasures(m), before);
    }
    // A new Newton solve takes the measure again.
    m.startNewtonSolve();
    const std::vector<double> held = Access::cellFlowMeasures(m);
    m.assemble(86400.0, pattern, residual);
    EXPECT_NE(Access::cellFlowMeasures(m)[0], held[0]);
}

TEST(StarsCells, LangmuirAdsorptionReplacesTheAccumulationAndBlocksWater) {
    zan::chem::StarsMechanisms m = waterAndOil();
    zan::chem::StarsAdsorption& a = m.adsorption.emplace_back();
    a.component = 1;
    a.phase = 1;
    a.langmuir = true;
    a.tad1 = 200.0;
    a.tad3 = 100.0;
    a.rocks = {{4.0, 0.0, 0.9, 3.0}};
    a.phaseBlock = 0;
    const std::vector<std::vector<double>> history(1, std::vector<double>(1, 0.0));
    Props r = cell(0.3, 0.5);
    zan::starscell::adsorption(m, history, 0, 0, r);
    const double x = (0.5 / 0.1) / (0.5 / 0.1 + 0.5 / 0.018);
    // Capacity 200 / 100 = 2 scaled to ADMAXT 4.
    const double ad = 4.0 / 2.0 * 200.0 * x / (1.0 + 100.0 * x);
    EXPECT_NEAR(r.process().adsorbed[0], ad, 1e-12);
    EXPECT_NEAR(r.accumulation[1].value, ad * 0.1 + 0.9 * 0.7 * 800.0 * 0.5, 1e-9);
    const double reduction = 1.0 / (1.0 + 2.0 * ad / 4.0);
    EXPECT_NEAR(r.mobility[0].value, 2.0 * reduction, 1e-12);
    EXPECT_EQ(r.mobility[1].value, 3.0);
    // A history above the equilibrium holds the residual part (capped at ADRT).
    m.adsorption[0].rocks[0].adrt = 3.9;
    const std::vector<std::vector<double>> high(1, std::vector<double>(1, 10.0));
    Props held = cell(0.3, 0.5);
    zan::starscell::adsorption(m, high, 0, 0, held);
    EXPECT_EQ(held.process().adsorbed[0], 3.9);
}

TEST(StarsCells, InstallationRefusesMechanismsThatDoNotFit) {
    const auto message = [](const zan::chem::StarsMechanisms& m) {
        zan::ChemFloodSetup setup;
        setup.stars = std::make_shared<zan::chem::StarsMechanisms>(m);
        try {
            zan::checkChemFloodInstall(setup, kN, kN, true, 1, {});
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(waterAndOil()), "no error");
    zan::chem::StarsMechanisms bad = waterAndOil();
    bad.adsorption.emplace_back().component = 2;
    bad.adsorption.back().rocks.resize(1);
    EXPECT_EQ(message(bad), "*ADSCOMP: component index invalid");
    zan::chem::StarsMechanisms ift = waterAndOil();
    ift.interpolation.emplace_back().active = true;
    ift.interpolation.back().component = 1;
    ift.interpolation.back().hasIftTable = true;
    EXPECT_EQ(message(ift), "no error");
    ift.interpolation.back().iftTable.secondComponent = 2;
    EXPECT_EQ(message(ift), "*IFTTABLE: component index invalid");
}

// Records kept by name, as the restart file keeps them.
struct RecordMap final : zan::RestartRecordWriter, zan::RestartRecordReader {
    std::map<std::string, std::vector<double>> records;
    void doubles(const std::string& name, const std::vector<double>& values) override {
        records[name] = values;
    }
    void elements(const std::string&, std::uint64_t, const std::vector<std::uint8_t>&) override {}
    bool has(const std::string& name) const override { return records.count(name) != 0; }
    std::vector<double> doubles(const std::string& name) const override { return records.at(name); }
    double real(const std::string& name) const override { return records.at(name).at(0); }
    void doublesInto(const std::string& name, std::vector<double>& values) const override {
        const auto it = records.find(name);
        if (it != records.end() && it->second.size() == values.size()) values = it->second;
    }
    std::vector<std::uint8_t> elements(const std::string&, std::uint64_t) const override { return {}; }
    [[noreturn]] void fail(const std::string& message) const override { throw std::runtime_error(message); }
};

TEST(StarsCells, AdsorptionHistoriesSurviveARestart) {
    zan::ChemFloodSetup chem;
    chem.stars = std::make_shared<zan::chem::StarsMechanisms>(waterAndOil());
    chem.stars->adsorption.resize(2);
    zan::ChemHistories saved(chem);
    saved.size(3);
    ASSERT_EQ(saved.adsCompHist.size(), 2u);
    saved.adsCompHist[0] = {1.0, 2.0, 3.0};
    saved.adsCompHist[1] = {4.0, 5.0, 6.0};
    RecordMap file;
    saved.writeRestart(file);
    zan::ChemHistories resumed(chem);
    resumed.size(3);
    resumed.readRestart(file);
    EXPECT_EQ(resumed.adsCompHist, saved.adsCompHist);
}

}  // namespace stars_cells_test
