#pragma once
// Hysteresis set-up: the per-cell drainage and imbibition end points and imbibition table set, and the
// per-pair constants derived from them before time stepping.
#include <vector>

#include "core/hysteresis.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;

// One state per active cell (same order as `cells`), or an empty vector when the case has no
// *HYSTERESIS. `drainage` holds the cells' scaled end points (buildEndPoints), or is empty when the
// case has no end-point scaling; then each cell takes its drainage table set's own end points. The
// imbibition table set is *IMBTYPE's, else the cell's rock type; its end points are replaced by finite
// *ISWL ... *IPCG values and, with *JFUNC, by the J-function levels. The pair constants are left to
// initialiseHysteresis. Throws std::runtime_error with the user message on inconsistent input.
std::vector<HysteresisState> buildHysteresis(const CaseSpec& caseSpec, const Grid& grid,
                                             const std::vector<CellStatic>& cells,
                                             const std::vector<EndPoints>& drainage);

// Derives the constants of both phase pairs of one state (Land constants, curve maxima, Carlson shift,
// trapped saturations) from its end points, the cell's drainage table set and its imbibition table set;
// the gas-oil pair only when the drainage table set has gas-oil curves.
void initialiseHysteresis(const HysteresisOptions& options, const SatTable& drainageTable,
                          const SatTable& imbibitionTable, HysteresisState& state);

// initialiseHysteresis for every state, with the drainage table set of the cell's rock type and the
// imbibition table set named by the state (both looked up with checked access).
void initialiseHysteresis(const HysteresisOptions& options, const std::vector<SatTable>& tables,
                          const std::vector<CellStatic>& cells, std::vector<HysteresisState>& states);

}  // namespace zan
