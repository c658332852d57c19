#pragma once
// Report arrays: the named cell arrays of one report time (pressure, saturations, compositions,
// chemical-flood, geochemistry and MEOR quantities) in the deck's units, in a fixed order.
#include <string>
#include <vector>

#include "output/cell_report_state.hpp"

namespace zan {

struct UnitSystem;

// One named cell array: one value per active cell, in the grid's active-cell order.
struct ReportArray {
    std::string name;
    std::string unit;  // "" for dimensionless values
    std::vector<double> values;
};

// The arrays of the state, in their fixed order; which ones exist depends on the fluid, the optional
// unknowns and geochemistry. Throws std::runtime_error when the state is inconsistent.
std::vector<ReportArray> reportArrays(const CellReportState& state, const UnitSystem& units);

// Unit texts of the unit system, as the report arrays and cell files label them.
const char* reportPressureUnit(const UnitSystem& units);     // "psia", "kPa" or "bar"
const char* reportDensityUnit(const UnitSystem& units);      // "lb/ft3", "g/cm3" or "kg/m3"
const char* reportTemperatureUnit(const UnitSystem& units);  // "F" or "C"

// Deck temperature of T (K): degrees Fahrenheit under the unit system's flag, else Celsius.
double reportTemperature(const UnitSystem& units, double kelvin);

// Divisor of chemical concentrations: kg/m3 per lb/bbl for FIELD decks, else 1.
double concentrationDivisor(const UnitSystem& units);

// log10 of a capillary number, or -20 where it is not positive.
double log10CapillaryNumber(double number);

}  // namespace zan
