#pragma once
// Units of ECLIPSE-format cases: the labels of the cell arrays in each of the four unit systems, and
// the conversion of the suite's unit texts to METRIC for the files written for ECLIPSE tools.
#include <cstdint>
#include <string>

namespace zan {
enum class UnitDimension : std::uint8_t;
}

namespace post::ecl {

// The unit system code of ECLIPSE files (INTEHEAD item 2).
enum class UnitCode { Metric = 1, Field = 2, Lab = 3, PvtM = 4 };

// The system of an INTEHEAD item 2 value; anything unknown counts as METRIC.
UnitCode unitSystemOf(int code);
// The label of a unit dimension in ECLIPSE-format files of the given system; empty where those
// files know no label for it.
std::string eclipseUnitLabel(zan::UnitDimension dimension, UnitCode system);
// The unit of a cell array of an ECLIPSE case in the given system, from the report-array record of
// its keyword (core/report_catalog.hpp); empty for keywords not known.
std::string defaultUnit(const std::string& name, UnitCode system = UnitCode::Metric);

// A unit text turned to METRIC: metric = value * factor + offset, labelled `unit`.
struct MetricUnit {
    bool known = false;
    double factor = 1.0;
    double offset = 0.0;
    std::string unit;  // the METRIC label, upper case ("BARSA", "SM3/DAY", "M")
};

// Converts a unit text such as "ft", "psia", "STB/DAY", "lb/ft3", "F" or "Mscf/stb" (letter case
// ignored); an empty text or "-" is dimensionless. Unknown texts give known == false.
MetricUnit metricUnit(const std::string& unit);

}  // namespace post::ecl
