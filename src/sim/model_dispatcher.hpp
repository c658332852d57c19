#pragma once
// Chooses the run driver from the case's model kind and number of equations per cell.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "grid/grid.hpp"
#include "init/cell_static.hpp"
#include "sim/run_options.hpp"

namespace zan {

// Runs the case; the result is the program's exit code. Throws std::runtime_error. The cell records
// are taken over (the black-oil model keeps them instead of a copy).
int dispatchModel(const CaseSpec& caseSpec, const Grid& grid, std::vector<CellStatic> cells,
                  const RunOptions& options);

// A family and its number of equations per cell (fixed instances for CO2 storage and steam).
struct ModelChoice {
    ModelFamily family = ModelFamily::BlackOil;
    int n = 0;
};

// Equations per cell of a black-oil-family case (model kinds 0, 1 and any kind without a family of
// its own): water and oil, gas for kind 0, one each for polymer, surfactant and alkaline, six for
// MEOR, one for the energy equation, plus the geochemistry unknowns (the runtime's transported
// components plus kinetic minerals).
int blackOilEquationCount(const CaseSpec& caseSpec, int geochemUnknowns);

// The layout of a case's unknowns, with the supported-range checks of each family and, for black
// oil, the refusal of an N this build has no run driver for; throws std::runtime_error with the user
// message.
UnknownLayout chooseLayout(const CaseSpec& caseSpec, int geochemUnknowns);

// The family and N of a case, with the supported-range checks of each family; throws
// std::runtime_error with the user message when N is outside the family's range.
ModelChoice chooseModel(const CaseSpec& caseSpec, int geochemUnknowns);

// Whether this build has a black-oil run driver instance for n equations per cell.
bool hasBlackOilDriver(int n);

// Empty when the build has the black-oil run driver for n equations per cell; otherwise the user
// message: for a count the family supports but this build left out, it names n and the ZAN_N_LIST
// option, and for any other count it says the count is unsupported.
std::string blackOilDriverRefusal(int n);
// The same for a build with the black-oil run drivers of the counts in `built`.
std::string blackOilDriverRefusal(int n, std::span<const int> built);

// The refusal of a run driver that this build leaves out for n equations per cell (or, with `unit`,
// n of another count), naming n and the ZAN_N_LIST option.
std::string driverLeftOut(const std::string& driver, int n, const std::string& unit = "equations per cell");

}  // namespace zan
