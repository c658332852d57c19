#pragma once
// Initial chemistry of a geochemistry run: every cell's component totals and kinetic-mineral amounts,
// the per-cell exchange capacity and surface factor, the variable scales and the summary line.
#include <vector>

namespace zan {

struct CaseSpec;
struct CellReportState;

namespace chem {
struct GeochemRuntime;
}

// Writes the geochemistry variables of every cell into x (n values per cell) from the initial
// solution, the cell's water mass per pore volume (aqueousMass, kg/m3) and *GCMINERAL; fills the
// runtime's per-cell exchange capacity, surface factor and variable scales; prints the summary line.
// Throws std::runtime_error naming a missing or undefined solution.
void setupGeochemistryState(const CaseSpec& caseSpec, chem::GeochemRuntime& runtime, int n,
                            const std::vector<double>& aqueousMass, std::vector<double>& x);

// The runtime's names and each cell's last equilibrium, kinetic amounts and rates for the result files;
// the state's unknowns (x) must already be filled.
void geochemReportState(const chem::GeochemRuntime& runtime, CellReportState& state);

}  // namespace zan
