#pragma once
// Unit systems of the designer model: the size of each system's units in base units, the converters
// between two systems, and the conversion of the numbers of a few keywords inside free deck text.
#include <set>
#include <string>

namespace studio {

// One unit system's units, each as the number of base units (Pa, m, m3, kg/m3, ...) it holds.
struct UnitFactors {
    double pressure = 1e5;
    double length = 1;
    double liquidVolume = 1;
    double gasVolume = 1;
    double density = 1;
    double compressibility = 1e-5;
    bool fahrenheit = false;
    double concentration = 1;
    double interfacialTension = 1;
    double specificHeat = 1000;
    double volumetricHeat = 1000;
    double thermalConductivity = 1000.0 / 86400.0;
    double perTemperature = 1;
    double mass = 1;
    double molarMass = 1;
    double molarDensity = 1;
    double molarEnergy = 1;

    // "FIELD", "SI", or METRIC for every other name.
    static UnitFactors forSystem(const std::string& system);
};

// The source and target systems of one conversion. Each converter replaces the value and returns it.
struct UnitPair {
    UnitFactors s, t;

    // A quantity given by one factor field: v * s.field / t.field.
    double scale(double v, double UnitFactors::*field) const { return s.*field * v / (t.*field); }

    double& temperature(double& v) const;
    double& pressure(double& v) const;
    double& length(double& v) const;
    double& compressibility(double& v) const;
    double& density(double& v) const;
    double& gasLiquidRatio(double& v) const;
    double& liquidGasRatio(double& v) const;
    double& concentration(double& v) const;
};

// What the free-text conversion of one model learnt: the keywords converted and those whose values
// were not all plain numbers.
struct FreeTextContext {
    UnitPair pair;
    std::set<std::string> converted;
    std::set<std::string> failed;
};

// Keywords whose values never carry units.
const std::set<std::string>& unitlessKeywords();

// Converts the numbers of *PVT, *PVTO, *PVDG, *DENSITY, *CW, *CVW, *REFPW and *TRES in place; gives
// the keywords converted in this text less every name in `failed`.
std::set<std::string> convertFreeText(std::string& text, const UnitPair& pair, std::set<std::string>& failed);

// Converts the text, then lists the keywords that start one of its lines and may carry units but
// were not converted ("*A, *B").
std::string unconvertedKeywords(FreeTextContext& context, std::string& text);

}  // namespace studio
