#pragma once
// Deck unit systems: the factors that turn a number written in deck units into SI, and the
// temperature rules of the Fahrenheit and Celsius decks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zan {

// Seconds in a day: report times and step lengths are held in seconds and printed in days.
inline constexpr double kSecondsPerDay = 86400.0;
// Microseconds in a day: deck dates are held as microseconds since 1970-01-01 00:00.
inline constexpr std::int64_t kMicrosecondsPerDay = static_cast<std::int64_t>(kSecondsPerDay) * 1000000;
// Pascals in one standard atmosphere: the default reference and surface pressure, the lowest
// producer bottom-hole pressure, and the factor of pressures given in atmospheres.
inline constexpr double kStandardAtmosphere = 101325.0;
// Kilograms in a pound.
inline constexpr double kKilogramsPerPound = 0.45359237;
// kg/m3 in one lb/bbl.
inline constexpr double kKilogramsPerCubicMetrePerPoundPerBarrel = 2.8530101742118243;

// A deck's unit system: its kind, ten factors to SI and the Fahrenheit flag. A plain value type;
// the default is FIELD.
struct UnitSystem {
    enum Kind : std::int32_t { Field = 0, SI = 1, Lab = 2, Metric = 3 };

    std::int32_t kind = Field;
    double pressure = 6894.757293168361;              // Pa per psi
    double length = 0.3048;                           // m per ft
    double time = kSecondsPerDay;                     // s per day
    double liquidVolume = 0.158987294928;             // m3 per bbl
    double gasVolume = 0.028316846592000004;          // m3 per ft3 (0.3048 cubed in double)
    double density = 16.018463373960138;              // kg/m3 per lb/ft3
    double viscosity = 0.001;                         // Pa s per cP
    double permeability = 9.869233e-16;               // m2 per mD
    double compressibility = 0.00014503773773020924;  // 1/Pa per 1/psi
    double energy = 1055.05585262;                    // J per Btu
    bool fahrenheit = true;

    // An absolute deck temperature in kelvin: degrees Fahrenheit under the flag, else Celsius.
    double temperatureToKelvin(double t) const {
        return fahrenheit ? (t - 32.0) * 5.0 / 9.0 + 273.15 : t + 273.15;
    }
    // A deck temperature difference in kelvin (no offset).
    double temperatureDifferenceToKelvin(double d) const { return fahrenheit ? d * 5.0 / 9.0 : d; }
    // An absolute temperature in kelvin in the deck's degrees (the inverse of temperatureToKelvin).
    double kelvinToTemperature(double t) const {
        const double celsius = t - 273.15;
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
    return u.fahrenheit ? 1.8 : 1.0;
}
// Thermal conductivity: Btu/(ft day F) or kJ/(m day K) to W/(m K).
inline double thermalConductivityFactor(const UnitSystem& u) {
    return u.fahrenheit ? 0.0721139444321413 : 0.011574074074074073;
}
// Volumetric heat capacity: Btu/(ft3 F) or kJ/(m3 K) to J/(m3 K).
inline double heatCapacityFactor(const UnitSystem& u) {
    return u.fahrenheit ? 67066.10245409631 : 1000.0;
}
// Temperature gradient: F/ft or K/m to K/m.
inline double temperatureGradientFactor(const UnitSystem& u) {
    return u.fahrenheit ? 1.8226888305628464 : 1.0;
}
// Heater energy rate: Btu/day or J/day to W.
inline double heaterRateFactor(const UnitSystem& u) {
    return u.fahrenheit ? 0.012211294590509259 : 1.0 / kSecondsPerDay;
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
