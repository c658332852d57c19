#pragma once
// Initial state of a STARS-type component case (isothermal): a block pass from the user's *PRES,
// *SW, *SO and *SG, or a water-oil vertical equilibrium per equilibration region. The phases carry
// the case's *MFRAC_WAT, *MFRAC_OIL and *MFRAC_GAS compositions. Writes N values per active cell
// (pressure, then the overall mass fractions of components 2..N) and phase state 0.
#include <cstdint>
#include <vector>

#include "core/end_point_scaling.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;
struct StarsChemSpec;

// `endPoints` holds one record per active cell or is empty. Throws std::runtime_error: *USER_INPUT
// without *PRES, a block saturation outside [0, 1], an uncovered *EQLTYPE cell, and range errors.
void initStarsChem(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                   const StarsChemSpec& fluid, std::vector<double>& x, std::vector<std::uint8_t>& state,
                   const std::vector<EndPoints>& endPoints);

// Mass density (kg/m3) and mass fractions of a liquid phase of mole fractions z at (p, T), with
// ideal mixing of the component liquid densities.
double starsLiquidDensity(const StarsChemSpec& fluid, const std::vector<double>& z, double p, double t,
                          std::vector<double>* massFractions);

}  // namespace zan
