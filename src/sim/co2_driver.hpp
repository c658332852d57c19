#pragma once
// The run driver of CO2 storage in brine (*MODEL *CO2STORE, isothermal or *THERMAL): the CO2 property table,
// the CO2-brine fluid, the cell model and its hydrostatic or user-given initial state, the masses in place,
// one run of the time-stepping driver and the end-of-run report.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "model/model_options.hpp"
#include "sim/run_context.hpp"

namespace zan {

// Runs the case (a `RunDriver`) with N unknowns per cell: brine and CO2, and the temperature last
// with *THERMAL (N = 3).
template <int N>
int runCo2Storage(RunContext& run);

// The black-oil run's options with the CO2-storage differences: the phase-change chop always on
// and the case's diffusion coefficients; an isothermal run has no energy equation and no rock heat
// tables, a thermal one keeps the black-oil run's energy settings.
ModelOptions co2ModelOptions(const CaseSpec& caseSpec, const Grid& grid, const RunOptions& run, bool thermal);

// "initial brine mass in place ... kg, CO2 ... kg\n".
std::string co2InPlaceLine(double brineMass, double co2Mass);

// Batzle-Wang density of brine of NaCl mass fraction s at standard conditions, kg/m3.
double co2BrineStockTankDensity(double s);

// The case's CO2-brine regions completed for the run: the table, the stock-tank densities and CO2
// enthalpy, and the salt-free vapour switch when `saltFreeVapour`. Throws for no region or an
// activity model other than 1, 2 or 3.
std::vector<Co2BrineRegion> co2RunRegions(const CaseSpec& caseSpec,
                                          const std::shared_ptr<thermo::Co2Table>& table,
                                          bool saltFreeVapour);

// "CO2 storage: salinity ..." for the first region, with its line end.
std::string co2FluidLine(const Co2BrineRegion& region, bool thermal);

// Initial unknowns (n per active cell) and phase states from the *USER_INPUT arrays *PRES, *SW and
// *RSW, as the CO2-brine fluid reads them.
void co2UserInitialState(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                         const Co2BrineRegion& region, int n, std::vector<double>& x,
                         std::vector<std::uint8_t>& state);

}  // namespace zan
