#pragma once
// Thermal terms of one cell: the flowing enthalpy of each phase, the energy in place per reference
// pore volume (fluids and rock), the thermal conductivity by the case's mixing rule and the scale of
// the energy equation.
#include <array>
#include <cmath>
#include <cstddef>

#include "core/table.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
typename Model<N>::Value Model<N>::complexConductivity(const CellStatic& cs, const Value& log10Porosity,
                                                       const Value& fluidConductivity) const {
    const double rock = cs.thermal().rockConductivity;
    if (!(fluidConductivity.value > 0.0) || !(rock > 0.0)) return Value(0.0);
    const Value q = rock / fluidConductivity;
    const Value lnQ = log(q);
    const Value m = 0.28 - 0.757 * log10Porosity - 0.057 * (lnQ / std::log(10.0));
    return fluidConductivity * exp(m * lnQ);
}

template <int N>
void Model<N>::cellThermalTerms(int cell, Props& out) const {
    const CellStatic& cs = cells[static_cast<std::size_t>(cell)];
    const CellThermalRock& rockData = cs.thermal();
    const auto& pp = out.phaseProps;
    const int e = layout().energy;
    const Value& t = out.temperature;
    const Value& mp = out.poreVolumeFactor;

    // Flowing enthalpies, kept for absent phases too (the upstream choice may still read them); a
    // phase without density has no pressure-volume work to add.
    for (int j = 0; j < 3; ++j) {
        out.processToWrite().flowingEnthalpy[j] =
            pp.rho[j].value > 0.0 ? pp.h()[j] + out.phasePressure[j] / pp.rho[j] : pp.h()[j];
    }

    Value fluidEnergy(0.0);
    for (int j = 0; j < 3; ++j)
        if (pp.present[j]) fluidEnergy += out.saturation[j] * pp.rho[j] * pp.h()[j];

    // Rock energy per unit rock volume: the cell's *SPECROCK table, else the *HEATCR form.
    Value rockEnergy;
    const double dT = t.value - rockData.referenceTemperature;
    double rockHeatCapacity = 0.0;
    if (rockData.specRockTable >= 0) {
        const XYTable& table = options.rockEnergyTables.at(static_cast<std::size_t>(rockData.specRockTable));
        rockEnergy = Table::evalExtrapScan(table, t);
        rockHeatCapacity = Table::evalExtrapScan(table, Value(t.value + 0.5)).value -
                           Table::evalExtrapScan(table, Value(t.value - 0.5)).value;
    } else {
        const Value tRel = t - rockData.referenceTemperature;
        rockEnergy = tRel * (rockData.rockHeatCapacity + 0.5 * rockData.rockHeatCapacitySlope * tRel);
        rockHeatCapacity = rockData.rockHeatCapacity + rockData.rockHeatCapacitySlope * dT;
    }
    out.accumulation[static_cast<std::size_t>(e)] = mp * fluidEnergy + (cs.bulkToPore - 1.0) * rockEnergy;

    out.processToWrite().thermalConductivity = cellConductivity(cs, out);

    if (fluid->temperatureDerived(state.empty() ? 0 : state[static_cast<std::size_t>(cell)])) {
        // The energy variable is not the temperature here: scale by an estimate of the heat capacity.
        const double sw = out.saturation[0].value, so = out.saturation[1].value, sg = out.saturation[2].value;
        out.processToWrite().energyScale =
            (cs.bulkToPore - 1.0) * rockHeatCapacity +
            mp.value *
                (4200.0 * (sw * pp.rho[0].value + sg * pp.rho[2].value) + 2000.0 * so * pp.rho[1].value);
    } else {
        out.processToWrite().energyScale =
            std::fabs(out.accumulation[static_cast<std::size_t>(e)].d[static_cast<std::size_t>(e)]);
    }
}

template <int N>
typename Model<N>::Value Model<N>::cellConductivity(const CellStatic& cs, const Props& out) const {
    const auto& pp = out.phaseProps;
    const auto& s = out.saturation;
    const CellThermalRock& rockData = cs.thermal();
    const double rock = rockData.rockConductivity;
    if (!rockData.phaseConductivityGiven) return rock * (1.0 - rockData.conductivityFactor * s[2]);

    const Value phi = out.poreVolumeFactor / cs.bulkToPore;
    const std::array<double, 3>& k = rockData.phaseConductivity;
    switch (rockData.conductivityMixRule) {
        case ConductivityMixRule::Log: {
            // Absent phases are left out: their zero saturation would multiply ln 0.
            Value lnFluid(0.0);
            for (int j = 0; j < 3; ++j)
                if (pp.present[j] && k[static_cast<std::size_t>(j)] > 0.0)
                    lnFluid += s[j] * std::log(k[static_cast<std::size_t>(j)]);
            if (!(rock > 0.0)) return Value(0.0);
            return exp((1.0 - phi) * std::log(rock) + phi * lnFluid);
        }
        case ConductivityMixRule::Complex: {
            if (!(phi.value > 0.0)) return Value(rock);
            const Value phiEff = phi.value < 0.01 ? Value(0.01) : phi;
            const Value l = log10(phiEff);
            const Value sw = pp.present[0] ? s[0] : Value(0.0);
            const Value so = pp.present[1] ? s[1] : Value(0.0);
            const Value liquid = sw + so;
            const Value kLiquid = liquid.value > 0.0 ? (sw * k[0] + so * k[1]) / liquid : Value(k[0]);
            return liquid * complexConductivity(cs, l, kLiquid) +
                   (1.0 - liquid) * complexConductivity(cs, l, Value(k[2]));
        }
        case ConductivityMixRule::Linear:
        default: {
            Value fluidK(0.0);
            for (int j = 0; j < 3; ++j)
                if (pp.present[j]) fluidK += s[j] * k[static_cast<std::size_t>(j)];
            return (1.0 - phi) * rock + phi * fluidK;
        }
    }
}

}  // namespace zan
