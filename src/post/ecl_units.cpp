#include "post/ecl_units.hpp"

#include <map>

#include "core/report_catalog.hpp"
#include "core/unit_factors.hpp"
#include "post/result_case.hpp"

namespace post::ecl {

namespace {

struct Atom {
    double factor;
    const char* metric;
};

// Factors of the unit words to METRIC.
const std::map<std::string, Atom>& atoms() {
    static const std::map<std::string, Atom> table = {
        {"M", {1.0, "M"}},
        {"FT", {zan::kMetresPerFoot, "M"}},
        {"CM", {zan::kMetresPerCentimetre, "M"}},
        {"M3", {1.0, "M3"}},
        {"FT3", {zan::kCubicMetresPerCubicFoot, "M3"}},
        {"CM3", {1e-6, "M3"}},
        {"CC", {1e-6, "M3"}},
        {"BBL", {zan::kCubicMetresPerBarrel, "M3"}},
        {"RM3", {1.0, "RM3"}},
        {"RB", {zan::kCubicMetresPerBarrel, "RM3"}},
        {"RCC", {1e-6, "RM3"}},
        {"RCM3", {1e-6, "RM3"}},
        {"SM3", {1.0, "SM3"}},
        {"STB", {zan::kCubicMetresPerBarrel, "SM3"}},
        {"SCF", {zan::kCubicMetresPerCubicFoot, "SM3"}},
        {"MSCF", {zan::kCubicMetresPerThousandCubicFeet, "SM3"}},
        {"MMSCF", {1e3 * zan::kCubicMetresPerThousandCubicFeet, "SM3"}},
        {"SCC", {1e-6, "SM3"}},
        {"BAR", {1.0, "BAR"}},
        {"BARSA", {1.0, "BARSA"}},
        {"PSIA", {zan::kPascalsPerPsi / zan::kPascalsPerBar, "BARSA"}},
        {"PSI", {zan::kPascalsPerPsi / zan::kPascalsPerBar, "BAR"}},
        {"ATM", {zan::kStandardAtmosphere / zan::kPascalsPerBar, "BAR"}},
        {"ATMA", {zan::kStandardAtmosphere / zan::kPascalsPerBar, "BARSA"}},
        {"KPA", {zan::kPascalsPerKilopascal / zan::kPascalsPerBar, "BAR"}},
        {"PA", {1.0 / zan::kPascalsPerBar, "BAR"}},
        {"DAY", {1.0, "DAY"}},
        {"DAYS", {1.0, "DAYS"}},
        {"YEARS", {1.0, "YEARS"}},
        {"YEAR", {1.0, "YEAR"}},
        {"D", {1.0, "DAY"}},
        {"HR", {1.0 / 24.0, "DAY"}},
        {"H", {1.0 / 24.0, "DAY"}},
        {"HOUR", {1.0 / 24.0, "DAY"}},
        {"HOURS", {1.0 / 24.0, "DAY"}},
        {"MIN", {1.0 / 1440.0, "DAY"}},
        {"KG", {1.0, "KG"}},
        {"G", {1e-3, "KG"}},
        {"LB", {zan::kKilogramsPerPound, "KG"}},
        {"MD", {1.0, "MD"}},
        {"CP", {1.0, "CP"}},
        {"C", {1.0, "C"}},
        {"K", {1.0, "K"}},
        {"W", {1.0, "W"}},
        {"J", {1.0, "J"}},
        {"N", {1.0, "N"}},
        {"MN", {1e-3, "N"}},
        {"MOL", {1.0, "MOL"}},
        {"KGW", {1.0, "KGW"}},
    };
    return table;
}

}  // namespace

UnitCode unitSystemOf(int code) {
    return code >= 2 && code <= 4 ? static_cast<UnitCode>(code) : UnitCode::Metric;
}

std::string eclipseUnitLabel(zan::UnitDimension dimension, UnitCode system) {
    using D = zan::UnitDimension;
    struct Labels {
        const char* metric;
        const char* field;
        const char* lab;
        const char* pvtm;
    };
    auto labels = [](D d) -> Labels {
        switch (d) {
            case D::None:
            case D::Saturation:
            case D::Fraction:
                return {"-", "-", "-", "-"};
            case D::Length:
                return {"m", "ft", "cm", "m"};
            case D::Pressure:
                return {"bar", "psia", "atm", "atm"};
            case D::CapillaryPressure:
                return {"bar", "psi", "atm", "atm"};
            case D::Temperature:
                return {"C", "F", "C", "C"};
            case D::Density:
                return {"kg/m3", "lb/ft3", "g/cc", "kg/m3"};
            case D::ReservoirVolume:
                return {"rm3", "rb", "rcc", "rm3"};
            case D::Permeability:
                return {"mD", "mD", "mD", "mD"};
            case D::Transmissibility:
                return {"cP.rm3/d/bar", "cP.rb/d/psi", "cP.rcc/h/atm", "cP.rm3/d/atm"};
            case D::Viscosity:
                return {"cP", "cP", "cP", "cP"};
            case D::GasOilRatio:
                return {"sm3/sm3", "Mscf/stb", "scc/scc", "sm3/sm3"};
            case D::OilGasRatio:
                return {"sm3/sm3", "stb/Mscf", "scc/scc", "sm3/sm3"};
            default:
                return {"", "", "", ""};
        }
    };
    const Labels l = labels(dimension);
    switch (system) {
        case UnitCode::Field:
            return l.field;
        case UnitCode::Lab:
            return l.lab;
        case UnitCode::PvtM:
            return l.pvtm;
        default:
            return l.metric;
    }
}

std::string defaultUnit(const std::string& name, UnitCode system) {
    const zan::ReportArraySpec* spec = zan::report::findByEclipseName(name);
    return spec ? eclipseUnitLabel(spec->dimension, system) : std::string();
}

MetricUnit metricUnit(const std::string& unit) {
    const std::string up = toUpper(unit);
    MetricUnit out;
    if (up.empty() || up == "-" || up == "FRACTION") {
        out.known = true;
        out.unit = up;
        return out;
    }
    if (up == "F" || up == "DEGF") {
        out = {true, 5.0 / 9.0, -32.0 * 5.0 / 9.0, "C"};
        return out;
    }
    // Words joined by '/' (first one over all others) or '.' (multiplied), each converted alone.
    double factor = 1.0;
    std::string label;
    bool over = false;
    std::size_t start = 0;
    while (start <= up.size()) {
        const std::size_t end = up.find_first_of("/.", start);
        const std::string word = up.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto it = atoms().find(word);
        if (it == atoms().end()) return {};
        factor = over ? factor / it->second.factor : factor * it->second.factor;
        label += it->second.metric;
        if (end == std::string::npos) break;
        label += up[end];
        if (up[end] == '/') over = true;
        start = end + 1;
    }
    out.known = true;
    out.factor = factor;
    out.unit = label;
    return out;
}

}  // namespace post::ecl
