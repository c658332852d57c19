#pragma once
// The SI value of every deck and file unit the suite converts, each derived once from its defining
// units (the foot and the pound by international agreement, the barrel from the US gallon), and the
// standard conditions that surface volumes refer to.
#include <cstdint>

#include "core/physical_constants.hpp"

namespace zan {

// Time.
inline constexpr double kSecondsPerMinute = 60.0;
inline constexpr double kSecondsPerHour = 3600.0;
inline constexpr double kSecondsPerDay = 86400.0;
// Microseconds in a day: deck dates are held as microseconds since 1970-01-01 00:00.
inline constexpr std::int64_t kMicrosecondsPerDay = static_cast<std::int64_t>(kSecondsPerDay) * 1000000;

// Length, area and volume.
inline constexpr double kMetresPerCentimetre = 0.01;
// The international inch and foot (1959), both exact decimals: 12 * 0.0254 in doubles misses 0.3048.
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kMetresPerFoot = 0.3048;
// The US survey foot (1200/3937 m), which RESQML files may name.
inline constexpr double kMetresPerSurveyFoot = 1200.0 / 3937.0;
inline constexpr double kCubicMetresPerCubicFoot = kMetresPerFoot * kMetresPerFoot * kMetresPerFoot;
// 42 US gallons of 231 cubic inches: 0.158987294928 m3 exactly. Written as the exact decimal, which
// the double product 42 * 231 * 0.0254^3 misses by one unit in the last place.
inline constexpr double kCubicMetresPerBarrel = 0.158987294928;
// A thousand cubic feet (Mscf), as the exact decimal.
inline constexpr double kCubicMetresPerThousandCubicFeet = 28.316846592;
// 5.614583... cubic feet per barrel.
inline constexpr double kCubicFeetPerBarrel = kCubicMetresPerBarrel / kCubicMetresPerCubicFoot;
inline constexpr double kCubicMetresPerCubicCentimetre = 1e-6;

// Mass and force.
inline constexpr double kKilogramsPerPound = 0.45359237;
// kKilogramsPerPound x kStandardGravity exactly, as the exact decimal (the double product misses it by one
// unit in the last place).
inline constexpr double kNewtonsPerPoundForce = 4.4482216152605;

// Pressure.
inline constexpr double kPascalsPerPsi = kNewtonsPerPoundForce / (kMetresPerInch * kMetresPerInch);
// The psi as published to 13 digits, which ECLIPSE FIELD decks and OPM Flow use: the FIELD
// connection factor 2.6688839796532287e-13 follows from it, and the STARS writer's water density.
inline constexpr double kPascalsPerPsiPublished = 6894.757293168;
inline constexpr double kPascalsPerKilopascal = 1000.0;
inline constexpr double kPascalsPerBar = 100000.0;
// Pascals in one standard atmosphere: the default reference and surface pressure, the lowest
// producer bottom-hole pressure, and the factor of pressures given in atmospheres.
inline constexpr double kStandardAtmosphere = 101325.0;

// Density and concentration.
inline constexpr double kKilogramsPerCubicMetrePerPoundPerCubicFoot =
    kKilogramsPerPound / kCubicMetresPerCubicFoot;
inline constexpr double kKilogramsPerCubicMetrePerGramPerCubicCentimetre = 1000.0;
// kg/m3 in one lb/bbl: 0.45359237 / 0.158987294928 rounded to the nearest double (the double
// quotient lies one unit in the last place above it).
inline constexpr double kKilogramsPerCubicMetrePerPoundPerBarrel = 2.8530101742118243;

// Viscosity and permeability.
inline constexpr double kPascalSecondsPerCentipoise = 0.001;
inline constexpr double kSquareMetresPerMilliDarcy = 9.869233e-16;
inline constexpr double kSquareMetresPerDarcy = 1000.0 * kSquareMetresPerMilliDarcy;

// Energy and temperature.
inline constexpr double kJoulesPerBtu = 1055.05585262;  // the International Table Btu
inline constexpr double kJoulesPerKilojoule = 1000.0;
inline constexpr double kKelvinAtZeroCelsius = 273.15;
inline constexpr double kRankineAtZeroFahrenheit = 459.67;
inline constexpr double kFahrenheitPerKelvin = 1.8;  // degrees in one temperature difference

// Standard conditions: 60 F (288.706 K, held as 288.71 K) and one standard atmosphere.
inline constexpr double kStandardTemperature = 288.71;  // K
inline constexpr double kStandardPressure = kStandardAtmosphere;
inline constexpr double kStandardTemperatureFahrenheit = 60.0;
// 60 F in Celsius to 0.01 degree; it reads back to exactly kStandardTemperature.
inline constexpr double kStandardTemperatureCelsius = 15.56;
// The shortest Fahrenheit deck value that reads back to exactly kStandardTemperature.
inline constexpr double kStandardTemperatureFahrenheitReadBack = 60.008;
// The standard pressure as the translators write it in deck text: psia in STARS and in ECLIPSE
// FIELD decks, kPa, bar.
inline constexpr double kStandardPressurePsia = 14.696;
inline constexpr double kStandardPressurePsiaEclipse = 14.6959;
inline constexpr double kStandardPressureKilopascals = kStandardPressure / kPascalsPerKilopascal;
inline constexpr double kStandardPressureBars = kStandardPressure / kPascalsPerBar;

}  // namespace zan
