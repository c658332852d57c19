#pragma once
// Chooses the run driver from the case's model family and number of equations per cell. Each model
// family has one run record (`ModelFamilyTraits`, beside its traits `ModelTraits` in core): its
// name, the range of N it supports, the layout of its unknowns, its run driver for each N this build
// has and the refusal of the others.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "sim/run_context.hpp"
#include "sim/run_options.hpp"

namespace zan {

// Runs the case; the result is the program's exit code. Throws std::runtime_error. The cell records
// are taken over (the black-oil model keeps them instead of a copy). On a run over several ranks,
// `domain` is the rank's part and the grid and cells are its local ones.
int dispatchModel(const CaseSpec& caseSpec, const Grid& grid, std::vector<CellStatic> cells,
                  const RunOptions& options, const parallel::RankDomain* domain = nullptr);

// One run driver instance: N and the driver.
struct DriverEntry {
    int n = 0;
    RunDriver run = nullptr;
};

// The record of one model family.
struct ModelFamilyTraits {
    ModelFamily family = ModelFamily::BlackOil;
    const char* name = "";  // as the refusals name the run driver ("black-oil", "STARS-type")
    FamilySizes sizes;      // the N it supports (core/unknown_layout.hpp)
    // The layout of a case's unknowns, given the geochemistry's unknowns; throws std::runtime_error
    // with the user message for a component count outside the family's range.
    UnknownLayout (*layout)(const CaseSpec& caseSpec, int geochemUnknowns) = nullptr;
    std::span<const DriverEntry> drivers;  // one per N this build has, in increasing order
    // The refusal of an N in `sizes` that this build leaves out.
    std::string (*leftOut)(int n) = nullptr;

    // The run driver for n, null when this build leaves it out.
    RunDriver driver(int n) const noexcept;
};

// The run record of a family; every family has one.
const ModelFamilyTraits& familyTraits(ModelFamily family);

// A family and its number of equations per cell (fixed instances for CO2 storage and steam).
struct ModelChoice {
    ModelFamily family = ModelFamily::BlackOil;
    int n = 0;
};

// Equations per cell of a case on the black-oil driver (black oil, oil-water): water and oil, gas
// with a gas component, one each for polymer, surfactant and alkaline, six for
// MEOR, one for the energy equation, plus the geochemistry unknowns (the runtime's transported
// components plus kinetic minerals).
int blackOilEquationCount(const CaseSpec& caseSpec, int geochemUnknowns);

// The layout of a case's unknowns, with the supported-range checks of each family and the refusal of
// an N this build has no run driver for; throws std::runtime_error with the user message.
UnknownLayout chooseLayout(const CaseSpec& caseSpec, int geochemUnknowns);

// The family and N of a case, with the supported-range checks of each family; throws
// std::runtime_error with the user message when N is outside the family's range.
ModelChoice chooseModel(const CaseSpec& caseSpec, int geochemUnknowns);

// Empty when a build with the run drivers of the counts in `built` has the family's driver for n;
// otherwise the user message: for a count the family supports but the build left out, the family's
// refusal (naming n and the ZAN_N_LIST option), and for any other count that it is unsupported.
std::string driverRefusal(const ModelFamilyTraits& traits, int n, std::span<const int> built);
// The same for this build.
std::string driverRefusal(const ModelFamilyTraits& traits, int n);

// Whether this build has a black-oil run driver instance for n equations per cell.
bool hasBlackOilDriver(int n);

// driverRefusal for the black-oil family.
std::string blackOilDriverRefusal(int n);
std::string blackOilDriverRefusal(int n, std::span<const int> built);

// The refusal of a run driver that this build leaves out for n equations per cell (or, with `unit`,
// n of another count), naming n and the ZAN_N_LIST option.
std::string driverLeftOut(const std::string& driver, int n, const std::string& unit = "equations per cell");

}  // namespace zan
