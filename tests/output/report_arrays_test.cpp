// Report arrays: which arrays a state produces and in which order, their units per unit system,
// their values in deck units, and the refusal of inconsistent states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/thread_range.hpp"
#include "core/units.hpp"
#include "output/cell_report_state.hpp"
#include "output/output_fixtures.hpp"
#include "output/report_arrays.hpp"
#include "support/units.hpp"

using zan::testing::kBbl;
using zan::testing::kFt3;
using zan::testing::kLbPerFt3;
using zan::testing::kPsi;

namespace zan {
namespace {

using testing::blackOilState;

std::vector<std::string> described(const std::vector<ReportArray>& arrays) {
    std::vector<std::string> out;
    for (const auto& a : arrays) out.push_back(a.name + "[" + a.unit + "]");
    return out;
}

const ReportArray& named(const std::vector<ReportArray>& arrays, const std::string& name) {
    for (const auto& a : arrays)
        if (a.name == name) return a;
    throw std::runtime_error("no array " + name);
}

// Two cells with the given components (`water` the water among them, -1 none), N unknowns and zeroed
// unknowns beyond the pressure.
CellReportState stateWith(std::vector<ReportComponent> components, std::int32_t n, bool phaseStates,
                          std::int32_t water = -1) {
    CellReportState s = blackOilState(2);
    s.components = std::move(components);
    s.waterComponent = water;
    s.usesPhaseStates = phaseStates;
    s.variablesPerCell = n;
    s.x.assign(2 * static_cast<std::size_t>(n), 0.0);
    return s;
}

GeochemReport geochemOf(std::size_t cells) {
    GeochemReport gc;
    gc.componentNames = {"H2O", "Ca", "C"};
    gc.speciesNames = {"Ca+2", "HCO3-"};
    gc.phaseNames = {"Calcite", "CO2(g)"};
    gc.phaseIsMineral = {true, false};
    gc.kineticMinerals = {"Dolomite"};
    gc.firstKineticVariable = 3;
    gc.exchangeNames = {"CaX2"};
    gc.wettabilityAlteration = true;
    gc.wettabilityWeight.assign(cells, 0.5);
    gc.cells.resize(cells);
    for (auto& r : gc.cells) {
        r.pH = 7.5;
        r.ionicStrength = 0.1;
        r.totals = {55.5, 0.01};  // no entry for "C"
        r.saturationIndices = {0.2, -1.0};
        r.phaseAmounts = {3.0};
        r.exchangeFractions = {0.9};
    }
    return gc;
}

TEST(ReportArray, ArraysFollowTheFluidAndTheOptions) {
    struct Case {
        const char* what;
        std::int32_t unitKind;
        std::function<CellReportState()> state;
        std::vector<std::string> arrays;
    };
    const std::vector<Case> cases = {
        {"black oil",
         UnitSystem::Field,
         [] { return blackOilState(2); },
         {"PRESSURE[psia]", "SWAT[]", "SOIL[]", "SGAS[]"}},
        {"natural variables, oil-water",
         UnitSystem::SI,
         [] {
             return stateWith({{"WATER", 0.0}, {"OIL", 0.0}}, 2, true);
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]"}},
        {"natural variables with gas",
         UnitSystem::SI,
         [] {
             return stateWith({{"WATER", 0.0}, {"OIL", 0.0}, {"GAS", 0.0}}, 3, true);
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]", "SGAS[]", "RS[]"}},
        {"steam",
         UnitSystem::SI,
         [] {
             CellReportState s = stateWith({{"WATER", 0.018}, {"OIL", 0.4}}, 3, true);
             s.hasSteam = true;
             s.energyEquation = true;
             s.temperatureVariable = 2;
             return s;
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]", "SGAS[]", "TEMP[C]"}},
        {"compositional",
         UnitSystem::Metric,
         [] {
             return stateWith({{"WATER", 0.018}, {"C1", 0.016}, {"C10", 0.142}}, 3, false, 0);
         },
         {"PRESSURE[bar]", "SWAT[]", "SOIL[]", "SGAS[]", "Z_C1[]", "Z_C10[]", "DENO[kg/m3]", "DENG[kg/m3]"}},
        {"composition without a molar mass",
         UnitSystem::Metric,
         [] {
             return stateWith({{"WATER", 0.018}, {"C1", 0.016}, {"C10", 0.0}}, 3, false, 0);
         },
         {"PRESSURE[bar]", "SWAT[]", "SOIL[]", "SGAS[]"}},
        {"LAB densities",
         UnitSystem::Lab,
         [] {
             return stateWith({{"C1", 0.016}}, 1, false);
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]", "SGAS[]", "Z_C1[]", "DENO[g/cm3]", "DENG[g/cm3]"}},
        {"CO2 brine",
         UnitSystem::SI,
         [] {
             return stateWith({{"H2O", 0.018}, {"CO2", 0.044}}, 2, true);
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]", "SGAS[]", "RS[]", "XCO2[]", "CO2DIS[kg]", "CO2GAS[kg]",
          "CO2[kg]"}},
        {"CO2 and water in the other order",
         UnitSystem::SI,
         [] {
             return stateWith({{"CO2", 0.044}, {"H2O", 0.018}}, 2, true);
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]", "SGAS[]", "RS[]"}},
        {"chemical flood, thermal and MEOR",
         UnitSystem::Field,
         [] {
             CellReportState s = stateWith({{"WATER", 0.0}, {"OIL", 0.0}}, 12, false);
             s.temperatureVariable = 11;
             s.polymerVariable = 2;
             s.surfactantVariable = 3;
             s.alkalineVariable = 4;
             s.meor = true;
             s.firstMeorVariable = 5;
             return s;
         },
         {"PRESSURE[psia]",   "SWAT[]",          "SOIL[]",          "SGAS[]",          "TEMP[F]",
          "POLYMER[lb/bbl]",  "POLY_ADS[kg/kg]", "SURFACT[lb/bbl]", "LOG10_NC[]",      "IFT[N/m]",
          "ALKALINE[lb/bbl]", "MEOR_X[kg/m3]",   "MEOR_S[kg/m3]",   "MEOR_P[kg/m3]",   "MEOR_BP[kg/m3]",
          "MEOR_SALT[kg/m3]", "MEOR_SIG[kg/m3]", "MEOR_IFT[mN/m]",  "MEOR_LOG10_NC[]", "MEOR_OMEGA[]",
          "MEOR_KFAC[]"}},
        {"geochemistry",
         UnitSystem::SI,
         [] {
             CellReportState s = stateWith({{"WATER", 0.0}, {"OIL", 0.0}}, 4, false);
             s.hasGeochem = true;
             s.geochem = geochemOf(2);
             return s;
         },
         {"PRESSURE[kPa]", "SWAT[]", "SOIL[]", "SGAS[]", "GC_PH[]", "GC_I[mol/kgw]", "GC_TOT_Ca[mol/kgw]",
          "GC_TOT_C[mol/kgw]", "GC_SI_Calcite[]", "GC_MIN_Calcite[mol/m3]", "GC_SI_CO2(g)[]",
          "GC_KIN_Dolomite[mol/m3]", "GC_BETA_CaX2[]", "GC_OMEGA[]"}},
    };
    for (const Case& c : cases) {
        const auto arrays = reportArrays(c.state(), unitSystemOfKind(c.unitKind));
        EXPECT_EQ(described(arrays), c.arrays) << c.what;
        for (const auto& a : arrays) EXPECT_EQ(a.values.size(), 2u) << c.what << " " << a.name;
    }
}

TEST(ReportArray, ValuesAreInDeckUnits) {
    CellReportState s = stateWith({{"WATER", 0.0}, {"OIL", 0.0}, {"GAS", 0.0}}, 12, true);
    s.temperatureVariable = 11;
    s.polymerVariable = 3;
    s.surfactantVariable = 4;
    s.meor = true;
    s.firstMeorVariable = 5;
    for (int k = 0; k < 12; ++k) s.x[12 + k] = 10.0 + k;  // cell 1
    s.cells[1].temperature = 373.15;
    s.cells[0].capillaryNumber = 0.0;
    s.cells[1].capillaryNumber = 1e-3;
    s.cells[0].meorCapillaryNumber = -1.0;
    s.cells[1].meorIft = 0.025;

    const UnitSystem field = unitSystemOfKind(UnitSystem::Field);
    const auto a = reportArrays(s, field);
    EXPECT_NEAR(named(a, "PRESSURE").values[1], 2.01e7 / kPsi, 1e-9);
    EXPECT_NEAR(named(a, "RS").values[1], 51.0 * kBbl / kFt3, 1e-9);
    EXPECT_NEAR(named(a, "TEMP").values[1], 212.0, 1e-9);
    EXPECT_NEAR(named(a, "POLYMER").values[1], 13.0 / 2.8530101742118243, 1e-12);
    EXPECT_NEAR(named(a, "SURFACT").values[1], 14.0 / 2.8530101742118243, 1e-12);
    EXPECT_EQ(named(a, "LOG10_NC").values, (std::vector<double>{-20.0, -3.0}));
    EXPECT_EQ(named(a, "MEOR_LOG10_NC").values[0], -20.0);
    EXPECT_EQ(named(a, "MEOR_X").values[1], 15.0);
    EXPECT_EQ(named(a, "MEOR_SIG").values[1], 20.0);
    EXPECT_NEAR(named(a, "MEOR_IFT").values[1], 25.0, 1e-12);

    const auto metric = reportArrays(s, unitSystemOfKind(UnitSystem::Metric));
    EXPECT_NEAR(named(metric, "PRESSURE").values[0], 200.0, 1e-12);
    EXPECT_NEAR(named(metric, "TEMP").values[1], 100.0, 1e-12);
    EXPECT_EQ(named(metric, "POLYMER").values[1], 13.0);
    EXPECT_EQ(named(metric, "POLYMER").unit, "kg/m3");
}

TEST(ReportArray, MoleFractionsAndPhaseDensitiesOfACompositionalState) {
    CellReportState s = stateWith({{"WATER", 0.018}, {"C1", 0.016}, {"C10", 0.142}}, 3, false, 0);
    // Cell 0: equal masses of C1 and C10; cell 1: neither (no hydrocarbon moles).
    s.overallMassFractions = {0.5, 0.25, 0.25, 1.0, 0.0, 0.0};
    s.cells[0].gasPresent = false;
    s.cells[1].oilPresent = false;
    s.cells[1].gasPresent = true;
    const auto a = reportArrays(s, unitSystemOfKind(UnitSystem::Field));
    const double n1 = 0.25 / 0.016, n10 = 0.25 / 0.142;
    EXPECT_NEAR(named(a, "Z_C1").values[0], n1 / (n1 + n10), 1e-14);
    EXPECT_NEAR(named(a, "Z_C10").values[0], n10 / (n1 + n10), 1e-14);
    EXPECT_EQ(named(a, "Z_C1").values[1], 0.0);
    EXPECT_NEAR(named(a, "DENO").values[0], 800.0 / kLbPerFt3, 1e-12);
    EXPECT_EQ(named(a, "DENO").values[1], 0.0);
    EXPECT_EQ(named(a, "DENG").values[0], 0.0);
    EXPECT_NEAR(named(a, "DENG").values[1], 150.0 / kLbPerFt3, 1e-12);
}

// The water component is left out of the mole fractions by its place in the layout, whatever its
// name; a hydrocarbon component that happens to be named WATER is one of them.
TEST(ReportArray, MoleFractionsLeaveOutTheWaterComponentNotAName) {
    struct Case {
        const char* what;
        std::vector<ReportComponent> components;
        std::int32_t water;
        std::vector<std::string> listed;  // with the share of each in cell 0's moles
        std::vector<double> fractions;
    };
    // Cell 0's mass fractions 0.5, 0.25, 0.25 in component order.
    const double a = 0.5 / 0.016, b = 0.25 / 0.030, c = 0.25 / 0.142;
    const std::vector<Case> cases = {
        {"a hydrocarbon named WATER, no water",
         {{"C1", 0.016}, {"WATER", 0.030}, {"C10", 0.142}},
         -1,
         {"Z_C1", "Z_WATER", "Z_C10"},
         {a / (a + b + c), b / (a + b + c), c / (a + b + c)}},
        {"the water named H2O",
         {{"C1", 0.016}, {"H2O", 0.030}, {"C10", 0.142}},
         1,
         {"Z_C1", "Z_C10"},
         {a / (a + c), c / (a + c)}},
    };
    for (const Case& k : cases) {
        CellReportState s = stateWith(k.components, 3, false, k.water);
        s.overallMassFractions = {0.5, 0.25, 0.25, 1.0, 0.0, 0.0};
        const auto arrays = reportArrays(s, unitSystemOfKind(UnitSystem::SI));
        std::vector<std::string> listed;
        for (const auto& array : arrays)
            if (array.name.starts_with("Z_")) listed.push_back(array.name);
        EXPECT_EQ(listed, k.listed) << k.what;
        for (std::size_t i = 0; i < listed.size() && i < k.fractions.size(); ++i)
            EXPECT_NEAR(named(arrays, listed[i]).values[0], k.fractions[i], 1e-14)
                << k.what << " " << listed[i];
    }
}

TEST(ReportArray, Co2MassesOfABrineState) {
    CellReportState s = stateWith({{"H2O", 0.018}, {"CO2", 0.044}}, 2, true);
    s.waterPhaseMassFractions = {0.95, 0.05, 0.96, 0.04};
    s.gasPhaseMassFractions = {0.01, 0.99, 0.02, 0.98};
    s.cells[0].poreVolumeFactor = 1.01;
    s.cells[1].gasPresent = false;  // cell 1 holds no gas phase
    const auto a = reportArrays(s, unitSystemOfKind(UnitSystem::SI));
    const ReportCellValues& v = s.cells[0];
    const double dis0 = 100.0 * 1.01 * v.waterSaturation * 1000.0 * 0.05;
    const double gas0 = 100.0 * 1.01 * v.gasSaturation * 150.0 * 0.99;
    EXPECT_EQ(named(a, "XCO2").values, (std::vector<double>{0.05, 0.04}));
    EXPECT_NEAR(named(a, "CO2DIS").values[0], dis0, 1e-9);
    EXPECT_NEAR(named(a, "CO2GAS").values[0], gas0, 1e-9);
    EXPECT_NEAR(named(a, "CO2").values[0], dis0 + gas0, 1e-9);
    EXPECT_EQ(named(a, "CO2GAS").values[1], 0.0);
    EXPECT_EQ(named(a, "CO2").values[1], named(a, "CO2DIS").values[1]);
}

TEST(ReportArray, GeochemistryValuesBeyondAResultAreZero) {
    CellReportState s = stateWith({{"WATER", 0.0}, {"OIL", 0.0}}, 4, false);
    s.hasGeochem = true;
    s.geochem = geochemOf(2);
    s.x[3] = 0.7;  // Dolomite in cell 0
    const auto a = reportArrays(s, unitSystemOfKind(UnitSystem::SI));
    EXPECT_EQ(named(a, "GC_TOT_Ca").values[0], 0.01);
    EXPECT_EQ(named(a, "GC_TOT_C").values[0], 0.0);
    EXPECT_EQ(named(a, "GC_SI_CO2(g)").values[0], -1.0);
    EXPECT_EQ(named(a, "GC_MIN_Calcite").values[0], 3.0);
    EXPECT_EQ(named(a, "GC_KIN_Dolomite").values[0], 0.7);
    EXPECT_EQ(named(a, "GC_OMEGA").values[1], 0.5);

    s.geochem.componentNames = {"H2O"};
    EXPECT_EQ(reportArrays(s, unitSystemOfKind(UnitSystem::SI)).size(), a.size() - 2);  // no GC_TOT_
}

TEST(ReportArray, InconsistentStatesAreRefused) {
    struct Case {
        std::function<void(CellReportState&)> breakIt;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](CellReportState& s) { s.x.pop_back(); }, "cell report state: x holds 5 values, expected 6"},
        {[](CellReportState& s) { s.poreVolume.clear(); },
         "cell report state: poreVolume holds 0 values, expected 2"},
        {[](CellReportState& s) { s.phaseState = {1}; },
         "cell report state: phaseState holds 1 values, expected 2"},
        {[](CellReportState& s) { s.overallMassFractions = {1.0}; },
         "cell report state: overallMassFractions holds 1 values, expected 6"},
        {[](CellReportState& s) { s.polymerVariable = 3; },
         "cell report state: polymer position 3 outside the 3 unknowns of a cell"},
        {[](CellReportState& s) {
             s.meor = true;
             s.firstMeorVariable = 0;
         },
         "cell report state: MEOR position 0 outside the 3 unknowns of a cell"},
        {[](CellReportState& s) { s.hasGeochem = true; },
         "cell report state: geochemistry results holds 0 values, expected 2"},
        {[](CellReportState& s) { s.variablesPerCell = 0; }, "cell report state: no unknowns per cell"},
        {[](CellReportState& s) { s.waterComponent = 3; },
         "cell report state: water component 3 outside the 3 components"},
    };
    for (const Case& c : cases) {
        CellReportState s = blackOilState(2);
        c.breakIt(s);
        std::string message;
        try {
            reportArrays(s, UnitSystem{});
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

// A per-cell list sized for its producer holds exactly the entries the producer then writes (on the
// team, in a block that takes its pages there when large), none of its old ones, and copies as
// written; a list sized the ordinary way still holds the default values of its entries.
TEST(ReportList, EntriesWrittenByTheirProducerReadAsWritten) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{5}, std::size_t{300000}}) {
        SCOPED_TRACE("entries " + std::to_string(n));
        ReportList<ReportCellValues> cells(3);
        cells[0].pressure = -1.0;
        ReportList<double> values{1.0, 2.0, 3.0};
        sizeForLaterConstruction(cells, n);
        sizeForLaterConstruction(values, 2 * n);
        ASSERT_EQ(cells.size(), n);
        ASSERT_EQ(values.size(), 2 * n);
        forEachChunk(n, 4, [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t c = begin; c < end; ++c) {
                ReportCellValues& v = *::new (static_cast<void*>(cells.data() + c)) ReportCellValues();
                v.pressure = static_cast<double>(c) + 0.5;
                values[2 * c] = static_cast<double>(c);
                values[2 * c + 1] = -static_cast<double>(c);
            }
        });
        const ReportList<ReportCellValues> copy = cells;
        ASSERT_EQ(copy.size(), n);
        std::size_t wrong = 0;
        for (std::size_t c = 0; c < n; ++c) {
            const ReportCellValues& v = copy[c];
            if (v.pressure != static_cast<double>(c) + 0.5 || v.poreVolumeFactor != 1.0 ||
                v.alkaliIftFactor != 1.0 || v.waterSaturation != 0.0 || v.waterPresent ||
                values[2 * c] != static_cast<double>(c) || values[2 * c + 1] != -static_cast<double>(c))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
    ReportList<ReportCellValues> plain;
    plain.resize(2);
    EXPECT_EQ(plain[1].pressure, 0.0);
    EXPECT_EQ(plain[1].poreVolumeFactor, 1.0);
    EXPECT_EQ(plain[1].meorPermeabilityFactor, 1.0);
    const ReportList<double> zeros(4);
    for (const double z : zeros) EXPECT_EQ(z, 0.0);
}

}  // namespace
}  // namespace zan
