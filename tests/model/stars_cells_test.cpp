// Cell terms of the STARS-type mechanisms: mole fractions under phase codes, the *KRINTRP blend of
// two table sets, Langmuir adsorption with its mobility reduction, and the installation checks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/stars_mechanisms.hpp"
#include "init/cell_static.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model_add_ons.hpp"
#include "model/stars_cells_impl.hpp"

namespace {

constexpr int kN = 2;
using Value = zan::AD<kN>;
using Props = zan::CellProps<kN>;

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

TEST(StarsCells, KrInterpolationReproducesEachSetAtItsEnd) {
    zan::chem::StarsMechanisms m = waterAndOil();
    m.interpolationIndex = {0};
    zan::chem::StarsInterpolation& in = m.interpolation.emplace_back();
    in.active = true;
    in.component = 1;
    in.phase = 1;
    in.sets.resize(2);
    in.sets[0].tables = corey(2.0);
    in.sets[1].tables = corey(1.0);
    in.sets[0].dtrapw = in.sets[0].dtrapn = 0.0;
    in.sets[1].dtrapw = in.sets[1].dtrapn = 1.0;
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
        zan::starscell::interpolateKrSets(m, 0, r, kr, pcow, pcog);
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
    zan::starscell::interpolateKrSets(m, 0, r, kr, pcow, pcog);
    Value lower[5], upper[5];
    curves(in.sets[0].tables, r, lower);
    curves(in.sets[1].tables, r, upper);
    EXPECT_NEAR(kr[0].value, 0.75 * lower[0].value + 0.25 * upper[0].value, 1e-12);
    EXPECT_NEAR(kr[1].value, 0.5 * lower[1].value + 0.5 * upper[1].value, 1e-12);
    // A rock type beyond the map keeps the incoming curves.
    Value untouched[3] = {Value(9.0), Value(9.0), Value(9.0)};
    zan::starscell::interpolateKrSets(m, 3, r, untouched, pcow, pcog);
    EXPECT_EQ(untouched[0].value, 9.0);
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
    EXPECT_EQ(message(ift), "*KRINTRP interpolation by *IFTTABLE is not supported yet");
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

}  // namespace
