#pragma once
// Unit systems of the designer model: the size of each system's units in base units, the converters
// between two systems, and the conversion of the numbers of a few keywords inside free deck text.
#include <set>
#include <string>

#include "core/unit_factors.hpp"

namespace studio {

enum class ModelUnits;

// The rock density the simulator takes where the deck gives none (2650 kg/m3), in the units of
// `system`: the default of the polymer and surfactant rock densities.
double defaultRockDensity(ModelUnits system);

// One unit system's units, each as the number of base units (Pa, m, m3, kg/m3, ...) it holds.
struct UnitFactors {
    double pressure = zan::kPascalsPerBar;
    double length = 1;
    double liquidVolume = 1;
    double gasVolume = 1;
    double density = 1;
    double compressibility = 1.0 / zan::kPascalsPerBar;
    bool fahrenheit = false;
    double concentration = 1;
    double interfacialTension = 1;
    double specificHeat = zan::kJoulesPerKilojoule;
    double volumetricHeat = zan::kJoulesPerKilojoule;
    double thermalConductivity = zan::kJoulesPerKilojoule / zan::kSecondsPerDay;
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

// Converts the numbers of *PVT, *PVTO, *PVDG, *DENSITY, *CW, *CVW, *REFPW and *TRES in place; gives
// the keywords converted in this text less every name in `failed`.
std::set<std::string> convertFreeText(std::string& text, const UnitPair& pair, std::set<std::string>& failed);

// Converts the text, then lists the keywords that start one of its lines and may carry units but
// were not converted ("*A, *B").
std::string unconvertedKeywords(FreeTextContext& context, std::string& text);

}  // namespace studio
