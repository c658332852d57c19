#pragma once
// Report arrays: the named cell arrays of one report time (pressure, saturations, compositions,
// chemical-flood, geochemistry and MEOR quantities) in the deck's units, in a fixed order.
#include <string>
#include <vector>

#include "core/report_catalog.hpp"
#include "output/cell_report_state.hpp"

namespace zan {

struct UnitSystem;

// The cell model's arrays of the state, in their fixed order, added to `list` by their records of
// core/report_catalog.hpp; which ones exist depends on the fluid, the optional unknowns and
// geochemistry. Throws std::runtime_error when the state is inconsistent.
void addReportArrays(const CellReportState& state, ReportArrayList& list);
// The same arrays as a list of their own.
std::vector<ReportArray> reportArrays(const CellReportState& state, const UnitSystem& units);

// Deck temperature of T (K): degrees Fahrenheit under the unit system's flag, else Celsius.
double reportTemperature(const UnitSystem& units, double kelvin);

// Divisor of chemical concentrations: kg/m3 per lb/bbl for FIELD decks, else 1.
double concentrationDivisor(const UnitSystem& units);

// log10 of a capillary number, or -20 where it is not positive.
double log10CapillaryNumber(double number);

}  // namespace zan
