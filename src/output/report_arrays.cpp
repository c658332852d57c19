#include "output/report_arrays.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "core/units.hpp"

namespace zan {

namespace {

// kg/m3 per lb/bbl.
constexpr double kLbPerBblInKgPerM3 = kKilogramsPerCubicMetrePerPoundPerBarrel;
constexpr int kMeorUnknowns = 6;

template <class Allocator>
double at(const std::vector<double, Allocator>& v, std::size_t i) {
    return i < v.size() ? v[i] : 0.0;
}

bool anyComponentNamed(const std::vector<ReportComponent>& comps, const char* a, const char* b) {
    for (const auto& c : comps)
        if (c.name == a || c.name == b) return true;
    return false;
}

bool isCo2Brine(const CellReportState& s) {
    return s.usesPhaseStates && s.components.size() == 2 && s.components[0].name == "H2O" &&
           s.components[1].name == "CO2";
}

}  // namespace

double reportTemperature(const UnitSystem& units, double kelvin) {
    return units.kelvinToTemperature(kelvin);
}

double concentrationDivisor(const UnitSystem& units) {
    return units.kind == UnitSystem::Field ? kLbPerBblInKgPerM3 : 1.0;
}

double log10CapillaryNumber(double number) {
    return number > 0.0 ? std::log10(number) : -20.0;
}

void addReportArrays(const CellReportState& s, ReportArrayList& out) {
    namespace r = report;
    const UnitSystem& units = out.units();
    const std::size_t n = s.cellCount();
    if (out.cellCount() != n)
        throw std::runtime_error("report arrays: the list holds " + std::to_string(out.cellCount()) +
                                 " cells, the state " + std::to_string(n));
    checkCellReportState(s, n);
    const std::size_t nc = s.components.size();
    const auto& cell = s.cells;

    const bool phaseStates = s.usesPhaseStates;
    const bool steam = s.hasSteam;
    const bool gasReported = !phaseStates || steam || anyComponentNamed(s.components, "GAS", "CO2");
    // Compositional reporting: every component but the water carries a molar mass, and there is one.
    const std::vector<std::size_t> composition = compositionComponents(s);
    const bool compositional = !phaseStates && !steam && !composition.empty();
    const bool co2Brine = isCo2Brine(s);
    const double h = concentrationDivisor(units);

    out.add(r::kPressure, [&](std::size_t c) { return cell[c].pressure / units.pressure; });
    out.add(r::kWaterSaturation, [&](std::size_t c) { return cell[c].waterSaturation; });
    out.add(r::kOilSaturation, [&](std::size_t c) { return cell[c].oilSaturation; });
    if (gasReported) out.add(r::kGasSaturation, [&](std::size_t c) { return cell[c].gasSaturation; });
    if (gasReported && phaseStates && !steam)
        out.add(r::kGasOilRatio, [&](std::size_t c) {
            return cell[c].dissolvedGasOilRatio * units.liquidVolume / units.gasVolume;
        });
    if (s.temperatureVariable >= 0)
        out.add(r::kTemperature,
                [&](std::size_t c) { return reportTemperature(units, cell[c].temperature); });

    if (compositional) {
        const auto& z = s.overallMassFractions;
        // Moles per unit mass of the listed components, summed per cell.
        std::vector<double> total(n, 0.0);
        for (std::size_t c = 0; c < n; ++c)
            for (const std::size_t k : composition) total[c] += at(z, c * nc + k) / s.components[k].molarMass;
        for (const std::size_t k : composition) {
            const double m = s.components[k].molarMass;
            out.add(
                r::kMoleFraction,
                [&](std::size_t c) { return total[c] > 0.0 ? at(z, c * nc + k) / m / total[c] : 0.0; },
                s.components[k].name);
        }
        out.add(r::kOilDensity,
                [&](std::size_t c) { return cell[c].oilPresent ? cell[c].oilDensity / units.density : 0.0; });
        out.add(r::kGasDensity,
                [&](std::size_t c) { return cell[c].gasPresent ? cell[c].gasDensity / units.density : 0.0; });
    }

    if (co2Brine) {
        constexpr std::size_t kCo2 = 1;
        const auto& xw = s.waterPhaseMassFractions;
        const auto& xg = s.gasPhaseMassFractions;
        auto dissolved = [&](std::size_t c) {
            const ReportCellValues& v = cell[c];
            if (!v.waterPresent) return 0.0;
            return s.poreVolume[c] * v.poreVolumeFactor * v.waterSaturation * v.waterDensity *
                   at(xw, c * nc + kCo2);
        };
        auto free = [&](std::size_t c) {
            const ReportCellValues& v = cell[c];
            if (!v.gasPresent) return 0.0;
            return s.poreVolume[c] * v.poreVolumeFactor * v.gasSaturation * v.gasDensity *
                   at(xg, c * nc + kCo2);
        };
        out.add(r::kCo2Fraction,
                [&](std::size_t c) { return cell[c].waterPresent ? at(xw, c * nc + kCo2) : 0.0; });
        out.add(r::kCo2Dissolved, dissolved);
        out.add(r::kCo2Free, free);
        out.add(r::kCo2Mass, [&](std::size_t c) { return dissolved(c) + free(c); });
    }

    if (s.polymerVariable >= 0) {
        out.add(r::kPolymer, [&](std::size_t c) { return s.unknown(c, s.polymerVariable) / h; });
        out.add(r::kPolymerAdsorbed, [&](std::size_t c) { return cell[c].adsorbedPolymer; });
    }
    if (s.surfactantVariable >= 0) {
        out.add(r::kSurfactant, [&](std::size_t c) { return s.unknown(c, s.surfactantVariable) / h; });
        out.add(r::kLog10CapillaryNumber,
                [&](std::size_t c) { return log10CapillaryNumber(cell[c].capillaryNumber); });
        out.add(r::kInterfacialTension, [&](std::size_t c) { return cell[c].interfacialTension; });
    }
    if (s.alkalineVariable >= 0)
        out.add(r::kAlkaline, [&](std::size_t c) { return s.unknown(c, s.alkalineVariable) / h; });

    if (s.hasGeochem) {
        const GeochemReport& gc = s.geochem;
        const auto& res = gc.cells;
        out.add(r::kGcPh, [&](std::size_t c) { return res[c].pH; });
        out.add(r::kGcIonicStrength, [&](std::size_t c) { return res[c].ionicStrength; });
        for (std::size_t k = 1; k < gc.componentNames.size(); ++k)
            out.add(
                r::kGcTotal, [&](std::size_t c) { return at(res[c].totals, k); }, gc.componentNames[k]);
        for (std::size_t p = 0; p < gc.phaseNames.size(); ++p) {
            out.add(
                r::kGcSaturationIndex, [&](std::size_t c) { return at(res[c].saturationIndices, p); },
                gc.phaseNames[p]);
            if (p < gc.phaseIsMineral.size() && gc.phaseIsMineral[p])
                out.add(
                    r::kGcMineral, [&](std::size_t c) { return at(res[c].phaseAmounts, p); },
                    gc.phaseNames[p]);
        }
        for (std::size_t k = 0; k < gc.kineticMinerals.size(); ++k) {
            const auto var = gc.firstKineticVariable + static_cast<std::int32_t>(k);
            out.add(
                r::kGcKinetic, [&](std::size_t c) { return s.unknown(c, var); }, gc.kineticMinerals[k]);
        }
        for (std::size_t e = 0; e < gc.exchangeNames.size(); ++e)
            out.add(
                r::kGcExchange, [&](std::size_t c) { return at(res[c].exchangeFractions, e); },
                gc.exchangeNames[e]);
        if (gc.wettabilityAlteration)
            out.add(r::kGcWettability, [&](std::size_t c) { return gc.wettabilityWeight[c]; });
    }

    if (s.meor) {
        static const ReportArraySpec* const kUnknowns[kMeorUnknowns] = {&r::kMeorBiomass, &r::kMeorSubstrate,
                                                                        &r::kMeorProduct, &r::kMeorBioProduct,
                                                                        &r::kMeorSalt,    &r::kMeorSignal};
        for (int k = 0; k < kMeorUnknowns; ++k) {
            const std::int32_t var = s.firstMeorVariable + k;
            out.add(*kUnknowns[k], [&](std::size_t c) { return s.unknown(c, var); });
        }
        out.add(r::kMeorIft, [&](std::size_t c) { return cell[c].meorIft * 1000.0; });
        out.add(r::kMeorLog10CapillaryNumber,
                [&](std::size_t c) { return log10CapillaryNumber(cell[c].meorCapillaryNumber); });
        out.add(r::kMeorWeight, [&](std::size_t c) { return cell[c].meorWeight; });
        out.add(r::kMeorPermeabilityFactor, [&](std::size_t c) { return cell[c].meorPermeabilityFactor; });
    }
}

std::vector<ReportArray> reportArrays(const CellReportState& state, const UnitSystem& units) {
    ReportArrayList list(units, state.cellCount());
    addReportArrays(state, list);
    return list.take();
}

}  // namespace zan
