#pragma once
// Deck unit systems: the factors that turn a number written in deck units into SI, and the
// temperature rules of the Fahrenheit and Celsius decks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/unit_factors.hpp"

namespace zan {

// A deck's unit system: its kind, ten factors to SI and the Fahrenheit flag. A plain value type;
// the default is FIELD.
struct UnitSystem {
    enum Kind : std::int32_t { Field = 0, SI = 1, Lab = 2, Metric = 3 };

    std::int32_t kind = Field;
    double pressure = kPascalsPerPsi;
    double length = kMetresPerFoot;
    double time = kSecondsPerDay;
    double liquidVolume = kCubicMetresPerBarrel;
    double gasVolume = kCubicMetresPerCubicFoot;
    double density = kKilogramsPerCubicMetrePerPoundPerCubicFoot;
    double viscosity = kPascalSecondsPerCentipoise;
    double permeability = kSquareMetresPerMilliDarcy;
    double compressibility = 1.0 / kPascalsPerPsi;
    double energy = kJoulesPerBtu;
    bool fahrenheit = true;

    // An absolute deck temperature in kelvin: degrees Fahrenheit under the flag, else Celsius.
    double temperatureToKelvin(double t) const {
        return fahrenheit ? (t - 32.0) * 5.0 / 9.0 + kKelvinAtZeroCelsius : t + kKelvinAtZeroCelsius;
    }
    // A deck temperature difference in kelvin (no offset).
    double temperatureDifferenceToKelvin(double d) const { return fahrenheit ? d * 5.0 / 9.0 : d; }
    // An absolute temperature in kelvin in the deck's degrees (the inverse of temperatureToKelvin).
    double kelvinToTemperature(double t) const {
        const double celsius = t - kKelvinAtZeroCelsius;
        return fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
    }
};

// An angle given in degrees, in radians.
inline double degreesToRadians(double degrees) {
    return degrees * 3.14159265358979323846 / 180.0;
}

// Factors of the thermal and rate inputs that the ten base factors do not cover. The thermal ones
// follow the temperature scale: Fahrenheit decks give Btu, feet and days, the others kJ or J, metres
// and days.

// A value per deck degree to per kelvin: 1.8 for Fahrenheit decks, else 1.
inline double perDegreeFactor(const UnitSystem& u) {
    return u.fahrenheit ? kFahrenheitPerKelvin : 1.0;
}
// Thermal conductivity: Btu/(ft day F) or kJ/(m day K) to W/(m K).
inline double thermalConductivityFactor(const UnitSystem& u) {
    return u.fahrenheit ? kJoulesPerBtu * kFahrenheitPerKelvin / (kMetresPerFoot * kSecondsPerDay)
                        : kJoulesPerKilojoule / kSecondsPerDay;
}
// Volumetric heat capacity: Btu/(ft3 F) or kJ/(m3 K) to J/(m3 K).
inline double heatCapacityFactor(const UnitSystem& u) {
    return u.fahrenheit ? kJoulesPerBtu * kFahrenheitPerKelvin / kCubicMetresPerCubicFoot
                        : kJoulesPerKilojoule;
}
// Temperature gradient: F/ft or K/m to K/m.
inline double temperatureGradientFactor(const UnitSystem& u) {
    return u.fahrenheit ? 1.0 / (kFahrenheitPerKelvin * kMetresPerFoot) : 1.0;
}
// Heater energy rate: Btu/day or J/day to W.
inline double heaterRateFactor(const UnitSystem& u) {
    return u.fahrenheit ? kJoulesPerBtu / kSecondsPerDay : 1.0 / kSecondsPerDay;
}
// Mass rate: pounds (FIELD) or kilograms per deck time to kg/s.
inline double massRateFactor(const UnitSystem& u) {
    return (u.kind == UnitSystem::Field ? kKilogramsPerPound : 1.0) / u.time;
}
// Concentration in water: lb/bbl (FIELD) or kg/m3 to kg/m3.
inline double concentrationFactor(const UnitSystem& u) {
    return u.kind == UnitSystem::Field ? kKilogramsPerCubicMetrePerPoundPerBarrel : 1.0;
}
// m3 of the gas volume that vaporised-oil ratios and wet-gas factors are given per: a thousand
// standard cubic feet (Mscf) in FIELD decks, the gas volume unit otherwise.
inline double ratioGasVolume(const UnitSystem& u) {
    return u.kind == UnitSystem::Field ? 1000.0 * u.gasVolume : u.gasVolume;
}

// The unit system of a kind (0 FIELD, 1 SI, 2 LAB, 3 METRIC); throws std::invalid_argument otherwise.
UnitSystem unitSystemOfKind(std::int32_t kind);

// The deck name of a kind ("FIELD", "SI", "LAB", "METRIC"); empty for an unknown kind.
std::string_view unitSystemName(std::int32_t kind);

// The unit system a deck name stands for exactly: "FIELD", "SI", "LAB" or "METRIC" (upper case,
// no '*'); empty for any other text.
std::optional<UnitSystem> unitSystemNamed(std::string_view name);

// The unit system named by an *INUNIT word (FIELD, SI, LAB or METRIC, any case, leading '*'
// optional); empty for any other word.
std::optional<UnitSystem> findUnitSystem(std::string_view word);

// The text of the error for an *INUNIT word that names no unit system.
std::string unsupportedUnitSystemMessage(std::string_view word);

// As findUnitSystem, but an unknown word throws std::runtime_error with
// unsupportedUnitSystemMessage(word).
UnitSystem unitSystemForWord(std::string_view word);

}  // namespace zan
