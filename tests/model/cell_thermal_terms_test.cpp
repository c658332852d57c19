// Thermal terms of the cell model: conductivities by mixing rule, the energy in place of fluids and
// rock, flowing enthalpies and the scale of the energy equation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/thermal_tables.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"

namespace zan {
namespace {

using modeltest::ModelFixture;
using modeltest::ProbeFluid;

// Checks the cell-level thermal results of the model against values worked out by hand in each
// test. The conductivity cases skip the cell evaluation: two helpers make a cell and a matching
// record, and the model mixes the pair directly. The energy cases evaluate a whole cell and then
// rebuild the energy from the saturations, densities and enthalpies found in the same record, so
// they test how the energy term is put together rather than the fluid properties. The rock
// conductivity below enters both the cells and the expected values, so changing it moves both
// sides together.
constexpr double kRock = 2.0;  // W/(m K)

// A cell record for the conductivity rules: saturations carrying derivative slots 1 (Sw) and 2 (Sg),
// the pore-volume factor slot 0.
CellProps<4> conductivityRecord(double sw, double so, double sg, std::array<bool, 3> present, double mp) {
    // Each saturation is set on its own and nothing normalises them, so the caller must pass
    // values that fit together and match the present flags. So is built as a constant: the
    // derivatives of a mixed conductivity come from Sw, Sg and the pore volume only.
    CellProps<4> r;
    r.phaseProps.present = present;
    r.saturation = {AD<4>(sw, 1), AD<4>(so), AD<4>(sg, 2)};
    r.poreVolumeFactor = AD<4>(mp, 0);
    return r;
}

// With phases false the conductivities in k are stored but marked as not given, which selects the
// rock-only branch that the first two cases exercise.
CellStatic conductivityCell(bool phases, ConductivityMixRule rule, std::array<double, 3> k) {
    CellStatic cs;
    cs.thermalToWrite().rockConductivity = kRock;
    // Bulk volume per reference pore volume. Effective porosity is the record's pore-volume factor
    // divided by this, so a factor of 1 gives 0.25 and a factor of 0.004 gives 0.001.
    cs.bulkToPore = 4.0;
    cs.thermalToWrite().phaseConductivityGiven = phases;
    cs.thermalToWrite().conductivityMixRule = rule;
    cs.thermalToWrite().phaseConductivity = k;
    return cs;
}

// Expected value of the *COMPLEX rule for one fluid of conductivity kf. When kf equals kRock, q is
// 1, its logarithm is 0 and the result is kRock at any porosity, which is what the case with the
// liquid at the rock conductivity relies on. Neither kf nor phi may be 0 here.
double complexMixture(double kf, double phi) {
    const double q = kRock / kf;
    return kf * std::pow(q, 0.28 - 0.757 * std::log10(phi) - 0.057 * std::log10(q));
}

TEST(CellThermalTerms, ConductivityByMixingRule) {
    ModelFixture<3> f;
    ModelOptions thermal;
    thermal.thermal = true;
    // The fixture has three components, but the model built on its grid and cells has four
    // unknowns per cell: the thermal option adds the energy equation.
    const Model<4> m(f.grid, modeltest::blackOilFluid<4>(f.spec, true, 0), f.spec.satTables, f.cells,
                     thermal);
    using R = ConductivityMixRule;
    const std::array<bool, 3> all{true, true, true};
    const std::array<bool, 3> noGas{true, true, false};
    struct Case {
        const char* what;
        CellStatic cs;
        CellProps<4> record;
        double expected;
    };
    // Without phase conductivities only gas lowers the rock value: 1 - 0.5 * 0.4 = 0.8 of kRock at
    // Sg 0.4.
    CellStatic factor = conductivityCell(false, R::Linear, {});
    factor.thermalToWrite().conductivityFactor = 0.5;
    const double phi = 0.25;  // pore-volume factor 1 over bulk-to-pore 4
    // Worked numbers: the linear case gives 0.75 * 2 + 0.25 * 0.261 = 1.56525. For two liquids and
    // gas, the liquids are first averaged to 0.21 / 0.8 = 0.2625, then the liquid and gas results
    // are weighted by 0.8 and 0.2. An absent phase has to be skipped, not multiplied by its zero
    // saturation, because 0 times log(0) is NaN.
    const std::vector<Case> cases = {
        {"rock only, no gas", conductivityCell(false, R::Linear, {}),
         conductivityRecord(0.3, 0.7, 0.0, noGas, 1.0), kRock},
        {"rock with *THCONSF 0.5 at Sg 0.4", factor, conductivityRecord(0.3, 0.3, 0.4, all, 1.0),
         0.8 * kRock},
        {"linear", conductivityCell(true, R::Linear, {0.6, 0.15, 0.03}),
         conductivityRecord(0.3, 0.5, 0.2, all, 1.0),
         (1 - phi) * kRock + phi * (0.3 * 0.6 + 0.5 * 0.15 + 0.2 * 0.03)},
        {"log", conductivityCell(true, R::Log, {0.6, 0.15, 0.03}),
         conductivityRecord(0.3, 0.5, 0.2, all, 1.0),
         std::exp((1 - phi) * std::log(kRock) +
                  phi * (0.3 * std::log(0.6) + 0.5 * std::log(0.15) + 0.2 * std::log(0.03)))},
        {"log leaves an absent phase of conductivity 0 out", conductivityCell(true, R::Log, {0.6, 0.15, 0.0}),
         conductivityRecord(0.3, 0.7, 0.0, noGas, 1.0),
         std::exp((1 - phi) * std::log(kRock) + phi * (0.3 * std::log(0.6) + 0.7 * std::log(0.15)))},
        {"complex, liquid at the rock conductivity", conductivityCell(true, R::Complex, {kRock, kRock, 0.03}),
         conductivityRecord(0.5, 0.5, 0.0, noGas, 1.0), kRock},
        {"complex, gas only", conductivityCell(true, R::Complex, {0.6, 0.15, 0.03}),
         conductivityRecord(0.0, 0.0, 1.0, {false, false, true}, 1.0), complexMixture(0.03, phi)},
        {"complex, two liquids and gas", conductivityCell(true, R::Complex, {0.6, 0.15, 0.03}),
         conductivityRecord(0.2, 0.6, 0.2, all, 1.0),
         0.8 * complexMixture((0.2 * 0.6 + 0.6 * 0.15) / 0.8, phi) + 0.2 * complexMixture(0.03, phi)},
        {"complex without pore volume", conductivityCell(true, R::Complex, {0.6, 0.15, 0.03}),
         conductivityRecord(0.2, 0.6, 0.2, all, 0.0), kRock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AD<4> k = m.cellConductivity(c.cs, c.record);
        EXPECT_NEAR(k.value, c.expected, 1e-12 * c.expected);
        // The value alone would not reveal a logarithm or power differentiated at zero saturation
        // or zero pore volume, so every derivative must be finite in the edge cases too.
        for (const double d : k.d) EXPECT_TRUE(std::isfinite(d));
    }

    // Below an effective porosity of 0.01 the *COMPLEX rule uses 0.01, without porosity derivatives.
    const CellStatic tight = conductivityCell(true, R::Complex, {0.6, 0.15, 0.03});
    // The factor 0.004 over 4 is a porosity of 0.001, well under the limit. The liquids fill the
    // pores, so their average 0.285 is used without a gas share.
    const AD<4> k = m.cellConductivity(tight, conductivityRecord(0.3, 0.7, 0.0, noGas, 0.004));
    EXPECT_NEAR(k.value, complexMixture((0.3 * 0.6 + 0.7 * 0.15), 0.01), 1e-12);
    // Slot 0 is the pore-volume factor. Once the porosity is held at the limit it no longer
    // depends on that factor, so the derivative is exactly zero and not merely small.
    EXPECT_EQ(k.d[0], 0.0);
    EXPECT_NE(k.d[1], 0.0) << "the saturation derivative stays";
}

// A thermal region of the SPE1 tables with constant heat capacities: h = c T.
PvtRegion thermalRegion(const PvtRegion& base) {
    PvtRegion r = base;
    r.thermal = true;
    r.waterEnthalpy = integrateHeatCapacity({300.0, 500.0}, {4180.0, 4180.0});
    r.oilEnthalpy = integrateHeatCapacity({300.0, 500.0}, {2000.0, 2000.0});
    r.gasEnthalpy = integrateHeatCapacity({300.0, 500.0}, {1000.0, 1000.0});
    return r;
}

TEST(CellThermalTerms, EnergyInPlaceEnthalpiesAndScale) {
    ModelFixture<3> f;
    // The spec must be changed before the fluid is built from it a few lines below; one region is
    // enough here.
    f.spec.fluid.pvtRegions = {thermalRegion(f.spec.fluid.pvtRegions[0])};
    std::vector<CellStatic> cells = f.cells;
    for (CellStatic& cs : cells) {
        cs.thermalToWrite().rockHeatCapacity = 2.4e6;
        cs.thermalToWrite().rockHeatCapacitySlope = 1e3;
        cs.thermalToWrite().referenceTemperature = 350.0;
        cs.thermalToWrite().rockConductivity = kRock;
    }
    ModelOptions thermal;
    thermal.thermal = true;
    Model<4> m(f.grid, modeltest::blackOilFluid<4>(f.spec, true, 0), f.spec.satTables, cells, thermal);
    const CellStatic& cs = cells[1];
    const auto n = static_cast<std::size_t>(f.cellCount());
    // Gives every cell a state entry, so that the loop below can switch the one of cell 1.
    m.setCellState(std::vector<double>(n * 4, 0.0), std::vector<std::uint8_t>(n, 0));

    struct Case {
        const char* what;
        double t;
        double sg;  // 0: gas absent (undersaturated oil, x[2] holds Rs)
    };
    for (const Case c : {Case{"at the reference temperature", 350.0, 0.2}, Case{"hotter", 420.0, 0.2},
                         Case{"without gas", 400.0, 0.0}}) {
        SCOPED_TRACE(c.what);
        // The state decides how x[2] is read: 0 means a gas saturation such as 0.2, 1 means
        // dissolved gas, here 50. It is not an argument of evaluateCell, so it has to be written
        // into the model before the call.
        const std::uint8_t state = c.sg > 0.0 ? 0 : 1;
        const double x[4] = {240e5, 0.3, c.sg > 0.0 ? c.sg : 50.0, c.t};
        modeltest::editCellState(m,
                                 [&](std::vector<double>&, std::vector<std::uint8_t>& s) { s[1] = state; });
        CellProps<4> r;
        m.evaluateCell(1, x, r);
        const auto& pp = r.phaseProps;
        ASSERT_EQ(pp.present[2], c.sg > 0.0);
        const double mp = r.poreVolumeFactor.value;
        double fluidEnergy = 0.0;
        // The energy in place counts only present phases and uses h as it stands. The flowing
        // enthalpy adds p / rho to it and is checked for any phase with a density, present or not;
        // the density test avoids dividing by zero.
        for (int j = 0; j < 3; ++j) {
            if (pp.present[j]) fluidEnergy += r.saturation[j].value * pp.rho[j].value * pp.h()[j].value;
            if (pp.rho[j].value > 0.0) {
                EXPECT_NEAR(r.process().flowingEnthalpy[j].value,
                            pp.h()[j].value + r.phasePressure[j].value / pp.rho[j].value,
                            1e-9 * std::fabs(r.process().flowingEnthalpy[j].value))
                    << "phase " << j;
            }
        }
        // The rock capacity rises linearly from the reference temperature, so its integral has the
        // factor one half. At 420 K, dT is 70 and the rock holds 70 * (2.4e6 + 35000) = 1.7045e8 J
        // per m3 of rock.
        const double dT = c.t - 350.0;
        const double rockEnergy = dT * (2.4e6 + 0.5 * 1e3 * dT);
        // Both parts are per reference pore volume. The fluids scale with the pore-volume factor,
        // while the rock share is the fixed bulk-to-pore ratio less the pore itself.
        const double energy = mp * fluidEnergy + (cs.bulkToPore - 1.0) * rockEnergy;
        EXPECT_NEAR(r.accumulation[3].value, energy, 1e-9 * std::fabs(energy));
        // Slot 3 is the temperature, so the scale is the total heat capacity of the cell, taken as
        // a magnitude.
        EXPECT_DOUBLE_EQ(r.process().energyScale, std::fabs(r.accumulation[3].d[3]));
        if (dT == 0.0) {
            // At the reference temperature the rock holds no energy and adds c0 to the heat capacity.
            EXPECT_NEAR(r.accumulation[3].value, mp * fluidEnergy, 1e-9 * mp * fluidEnergy);
        }
        // Only water is counted among the fluids, which makes this a lower bound and not an
        // equality.
        const double fluidCapacity = mp * (r.saturation[0].value * pp.rho[0].value * 4180.0);
        EXPECT_GT(r.accumulation[3].d[3], (cs.bulkToPore - 1.0) * (2.4e6 + 1e3 * dT) + fluidCapacity);
        EXPECT_DOUBLE_EQ(r.process().thermalConductivity.value, kRock);
    }
}

// A fluid whose energy variable is not the temperature: a fixed 400 K.
class DerivedTemperatureFluid : public ProbeFluid<3> {
  public:
    DerivedTemperatureFluid() : ProbeFluid<3>(2) {}
    bool temperatureDerived(std::uint8_t) const override { return true; }
    // A constant has no derivative by any unknown, so a scale read from the energy derivative
    // would not be a heat capacity here.
    Value temperature(int, const double*, std::uint8_t) const override { return Value(400.0); }
};

TEST(CellThermalTerms, DerivedTemperatureGetsTheHeatCapacityEstimate) {
    ModelFixture<3> f;
    std::vector<CellStatic> cells = f.cells;
    for (CellStatic& cs : cells) {
        cs.thermalToWrite().rockHeatCapacity = 2.4e6;
        cs.thermalToWrite().referenceTemperature = 350.0;
    }
    ModelOptions thermal;
    thermal.thermal = true;
    Model<3> m(f.grid, std::make_shared<DerivedTemperatureFluid>(), f.spec.satTables, cells, thermal);
    const double x[3] = {1e7, 0.4, 1.2e6};
    CellProps<3> r;
    m.evaluateCell(2, x, r);
    const auto& pp = r.phaseProps;
    // The estimate uses fixed capacities of 4200 for water and 2000 for oil, in J/(kg K), with the
    // densities and saturations of the cell, plus the rock share.
    const double expected = (cells[2].bulkToPore - 1.0) * 2.4e6 +
                            r.poreVolumeFactor.value * (4200.0 * r.saturation[0].value * pp.rho[0].value +
                                                        2000.0 * r.saturation[1].value * pp.rho[1].value);
    EXPECT_NEAR(r.process().energyScale, expected, 1e-9 * expected);
}

// The rock energy of a *SPECROCK table is interpolated and extended linearly at both ends.
TEST(CellThermalTerms, RockEnergyFromTheRockTable) {
    ModelFixture<3> f;
    f.spec.fluid.pvtRegions = {thermalRegion(f.spec.fluid.pvtRegions[0])};
    std::vector<CellStatic> cells = f.cells;
    // The table index counts from 0 and replaces the heat capacity and slope used in the earlier
    // test.
    for (CellStatic& cs : cells) cs.thermalToWrite().specRockTable = 0;
    ModelOptions thermal;
    thermal.thermal = true;
    thermal.rockEnergyTables = {integrateHeatCapacity({300.0, 400.0}, {2e6, 3e6})};
    Model<4> m(f.grid, modeltest::blackOilFluid<4>(f.spec, true, 0), f.spec.satTables, cells, thermal);
    // 350 K lies inside the table and 450 K beyond its last entry at 400 K.
    for (const double t : {350.0, 450.0}) {
        SCOPED_TRACE(t);
        const double x[4] = {240e5, 0.3, 0.2, t};
        CellProps<4> r;
        m.evaluateCell(0, x, r);
        const auto& pp = r.phaseProps;
        double fluidEnergy = 0.0;
        for (int j = 0; j < 3; ++j)
            if (pp.present[j]) fluidEnergy += r.saturation[j].value * pp.rho[j].value * pp.h()[j].value;
        // The table starts at 2e6 * 300 = 6e8 and gains 2.5e6 * 100 = 2.5e8 up to 400 K. The
        // energy is linear between entries, so 350 K gives 7.25e8, and the same slope carried on
        // gives 9.75e8 at 450 K.
        const double rock = 6e8 + (t - 300.0) * 2.5e8 / 100.0;
        const double energy = r.poreVolumeFactor.value * fluidEnergy + (cells[0].bulkToPore - 1.0) * rock;
        EXPECT_NEAR(r.accumulation[3].value, energy, 1e-9 * energy);
    }
    // With one table, index 1 is past the end. Building the model accepts it; the error comes when
    // the cell is evaluated.
    cells[0].thermalToWrite().specRockTable = 1;
    Model<4> beyond(f.grid, modeltest::blackOilFluid<4>(f.spec, true, 0), f.spec.satTables, cells, thermal);
    const double x[4] = {240e5, 0.3, 0.2, 350.0};
    CellProps<4> r;
    EXPECT_THROW(beyond.evaluateCell(0, x, r), std::out_of_range);
}

}  // namespace
}  // namespace zan
