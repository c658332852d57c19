#include "output/report_arrays.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "core/units.hpp"

namespace zan {

namespace {

// kg/m3 per lb/bbl.
constexpr double kLbPerBblInKgPerM3 = 2.8530101742118243;
constexpr int kMeorUnknowns = 6;

double at(const std::vector<double>& v, std::size_t i) {
    return i < v.size() ? v[i] : 0.0;
}

class ArrayList {
  public:
    explicit ArrayList(std::size_t cells) : cells_(cells) {}

    void add(std::string name, std::string unit, const std::function<double(std::size_t)>& value) {
        ReportArray a{std::move(name), std::move(unit), std::vector<double>(cells_)};
        for (std::size_t c = 0; c < cells_; ++c) a.values[c] = value(c);
        list_.push_back(std::move(a));
    }
    std::vector<ReportArray> take() { return std::move(list_); }

  private:
    std::size_t cells_;
    std::vector<ReportArray> list_;
};

bool anyComponentNamed(const std::vector<ReportComponent>& comps, const char* a, const char* b) {
    for (const auto& c : comps)
        if (c.name == a || c.name == b) return true;
    return false;
}

// Compositional reporting: every component but WATER carries a molar mass, and there is one.
bool hasMolarComposition(const std::vector<ReportComponent>& comps) {
    int listed = 0;
    for (const auto& c : comps) {
        if (c.name == "WATER") continue;
        if (!(c.molarMass > 0.0)) return false;
        ++listed;
    }
    return listed > 0;
}

bool isCo2Brine(const CellReportState& s) {
    return s.usesPhaseStates && s.components.size() == 2 && s.components[0].name == "H2O" &&
           s.components[1].name == "CO2";
}

}  // namespace

const char* reportPressureUnit(const UnitSystem& units) {
    switch (units.kind) {
        case UnitSystem::Field:
            return "psia";
        case UnitSystem::Metric:
            return "bar";
        default:
            return "kPa";
    }
}

const char* reportDensityUnit(const UnitSystem& units) {
    switch (units.kind) {
        case UnitSystem::Field:
            return "lb/ft3";
        case UnitSystem::Lab:
            return "g/cm3";
        default:
            return "kg/m3";
    }
}

const char* reportTemperatureUnit(const UnitSystem& units) {
    return units.kind == UnitSystem::Field ? "F" : "C";
}

double reportTemperature(const UnitSystem& units, double kelvin) {
    const double celsius = kelvin - 273.15;
    return units.fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

double concentrationDivisor(const UnitSystem& units) {
    return units.kind == UnitSystem::Field ? kLbPerBblInKgPerM3 : 1.0;
}

double log10CapillaryNumber(double number) {
    return number > 0.0 ? std::log10(number) : -20.0;
}

std::vector<ReportArray> reportArrays(const CellReportState& s, const UnitSystem& units) {
    const std::size_t n = s.cellCount();
    checkCellReportState(s, n);
    const std::size_t nc = s.components.size();
    const auto& cell = s.cells;

    const bool phaseStates = s.usesPhaseStates;
    const bool steam = s.hasSteam;
    const bool gasReported = !phaseStates || steam || anyComponentNamed(s.components, "GAS", "CO2");
    const bool compositional = !phaseStates && !steam && hasMolarComposition(s.components);
    const bool co2Brine = isCo2Brine(s);
    const std::string pressureUnit = reportPressureUnit(units);
    const std::string densityUnit = reportDensityUnit(units);
    const double h = concentrationDivisor(units);
    // Concentrations of FIELD decks are reported in lb/bbl.
    const std::string concentrationUnit = units.kind == UnitSystem::Field ? "lb/bbl" : "kg/m3";

    ArrayList out(n);
    out.add("PRESSURE", pressureUnit, [&](std::size_t c) { return cell[c].pressure / units.pressure; });
    out.add("SWAT", "", [&](std::size_t c) { return cell[c].waterSaturation; });
    out.add("SOIL", "", [&](std::size_t c) { return cell[c].oilSaturation; });
    if (gasReported) out.add("SGAS", "", [&](std::size_t c) { return cell[c].gasSaturation; });
    if (gasReported && phaseStates && !steam)
        out.add("RS", "", [&](std::size_t c) {
            return cell[c].dissolvedGasOilRatio * units.liquidVolume / units.gasVolume;
        });
    if (s.temperatureVariable >= 0)
        out.add("TEMP", reportTemperatureUnit(units),
                [&](std::size_t c) { return reportTemperature(units, cell[c].temperature); });

    if (compositional) {
        const auto& z = s.overallMassFractions;
        // Moles per unit mass of the listed components, summed per cell.
        std::vector<double> total(n, 0.0);
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t k = 0; k < nc; ++k)
                if (s.components[k].name != "WATER")
                    total[c] += at(z, c * nc + k) / s.components[k].molarMass;
        for (std::size_t k = 0; k < nc; ++k) {
            if (s.components[k].name == "WATER") continue;
            const double m = s.components[k].molarMass;
            out.add("Z_" + s.components[k].name, "",
                    [&](std::size_t c) { return total[c] > 0.0 ? at(z, c * nc + k) / m / total[c] : 0.0; });
        }
        out.add("DENO", densityUnit,
                [&](std::size_t c) { return cell[c].oilPresent ? cell[c].oilDensity / units.density : 0.0; });
        out.add("DENG", densityUnit,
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
        out.add("XCO2", "",
                [&](std::size_t c) { return cell[c].waterPresent ? at(xw, c * nc + kCo2) : 0.0; });
        out.add("CO2DIS", "kg", dissolved);
        out.add("CO2GAS", "kg", free);
        out.add("CO2", "kg", [&](std::size_t c) { return dissolved(c) + free(c); });
    }

    if (s.polymerVariable >= 0) {
        out.add("POLYMER", concentrationUnit,
                [&](std::size_t c) { return s.unknown(c, s.polymerVariable) / h; });
        out.add("POLY_ADS", "kg/kg", [&](std::size_t c) { return cell[c].adsorbedPolymer; });
    }
    if (s.surfactantVariable >= 0) {
        out.add("SURFACT", concentrationUnit,
                [&](std::size_t c) { return s.unknown(c, s.surfactantVariable) / h; });
        out.add("LOG10_NC", "", [&](std::size_t c) { return log10CapillaryNumber(cell[c].capillaryNumber); });
        out.add("IFT", "N/m", [&](std::size_t c) { return cell[c].interfacialTension; });
    }
    if (s.alkalineVariable >= 0)
        out.add("ALKALINE", concentrationUnit,
                [&](std::size_t c) { return s.unknown(c, s.alkalineVariable) / h; });

    if (s.hasGeochem) {
        const GeochemReport& gc = s.geochem;
        const auto& res = gc.cells;
        out.add("GC_PH", "", [&](std::size_t c) { return res[c].pH; });
        out.add("GC_I", "mol/kgw", [&](std::size_t c) { return res[c].ionicStrength; });
        for (std::size_t k = 1; k < gc.componentNames.size(); ++k)
            out.add("GC_TOT_" + gc.componentNames[k], "mol/kgw",
                    [&](std::size_t c) { return at(res[c].totals, k); });
        for (std::size_t p = 0; p < gc.phaseNames.size(); ++p) {
            out.add("GC_SI_" + gc.phaseNames[p], "",
                    [&](std::size_t c) { return at(res[c].saturationIndices, p); });
            if (p < gc.phaseIsMineral.size() && gc.phaseIsMineral[p])
                out.add("GC_MIN_" + gc.phaseNames[p], "mol/m3",
                        [&](std::size_t c) { return at(res[c].phaseAmounts, p); });
        }
        for (std::size_t k = 0; k < gc.kineticMinerals.size(); ++k) {
            const auto var = gc.firstKineticVariable + static_cast<std::int32_t>(k);
            out.add("GC_KIN_" + gc.kineticMinerals[k], "mol/m3",
                    [&](std::size_t c) { return s.unknown(c, var); });
        }
        for (std::size_t e = 0; e < gc.exchangeNames.size(); ++e)
            out.add("GC_BETA_" + gc.exchangeNames[e], "",
                    [&](std::size_t c) { return at(res[c].exchangeFractions, e); });
        if (gc.wettabilityAlteration)
            out.add("GC_OMEGA", "", [&](std::size_t c) { return gc.wettabilityWeight[c]; });
    }

    if (s.meor) {
        static const char* const kNames[kMeorUnknowns] = {"MEOR_X",  "MEOR_S",    "MEOR_P",
                                                          "MEOR_BP", "MEOR_SALT", "MEOR_SIG"};
        for (int k = 0; k < kMeorUnknowns; ++k) {
            const std::int32_t var = s.firstMeorVariable + k;
            out.add(kNames[k], "kg/m3", [&](std::size_t c) { return s.unknown(c, var); });
        }
        out.add("MEOR_IFT", "mN/m", [&](std::size_t c) { return cell[c].meorIft * 1000.0; });
        out.add("MEOR_LOG10_NC", "",
                [&](std::size_t c) { return log10CapillaryNumber(cell[c].meorCapillaryNumber); });
        out.add("MEOR_OMEGA", "", [&](std::size_t c) { return cell[c].meorWeight; });
        out.add("MEOR_KFAC", "", [&](std::size_t c) { return cell[c].meorPermeabilityFactor; });
    }
    return out.take();
}

}  // namespace zan
