#pragma once
// Cell files of one report time for external tools: the cell table (CSV), the legacy ASCII VTK
// unstructured grid of hexahedra, and the geomechanics cell table. Each file is written under a
// temporary name and renamed over its final name, replacing a file of the same name.
#include <cstddef>
#include <string>
#include <vector>

#include "output/cell_report_state.hpp"
#include "output/report_arrays.hpp"

namespace zan {

struct Grid;
struct UnitSystem;

// outPrefix + "_cells_" + the report number with at least four digits (no extension).
std::string cellFileStem(const std::string& outPrefix, std::size_t reportNumber);
// outPrefix + "_geomech_" + the report number with at least four digits + ".csv".
std::string geomechFilePath(const std::string& outPrefix, std::size_t reportNumber);

// The cell table: a time line, the header and one row per active cell. Throws std::runtime_error
// "cannot write " + path when the file cannot be created, "error writing " + path when it cannot be
// completed.
void writeCellsCsv(const std::string& path, double tDays, const Grid& grid, const CellReportState& state,
                   const UnitSystem& units);

// The legacy VTK file: one hexahedron per active cell with the pressure, saturation, depth,
// chemical-flood and geochemistry arrays as cell data. Errors as writeCellsCsv.
void writeCellsVtk(const std::string& path, double tDays, const Grid& grid, const CellReportState& state,
                   const UnitSystem& units);

// The geomechanics cell table: a time line, "cell,i,j,k" and the field names, one row per active
// cell. Every field must hold one value per active cell. Errors as writeCellsCsv.
void writeGeomechCsv(const std::string& path, double tDays, const Grid& grid,
                     const std::vector<ReportArray>& fields);

// The cell files of one report: with `cellsFormat` "csv", "vtk" or "both" the matching cell files
// (any other non-empty text writes neither), and with geomechanics coupled the geomechanics table;
// nothing at all when `cellsFormat` is empty.
void writeCellFiles(const std::string& outPrefix, const std::string& cellsFormat, std::size_t reportNumber,
                    double tDays, const Grid& grid, const CellReportState& state, const UnitSystem& units,
                    bool geomechCoupled, const std::vector<ReportArray>& geomechFields);

}  // namespace zan
