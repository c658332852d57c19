#pragma once
// The run driver of the black-oil family (*MODEL *BLACKOIL and *OILWATER, with polymer, surfactant,
// alkaline, MEOR, thermal and dual-porosity gravity drainage): it builds the fluid, the cell model,
// end points, hysteresis, the chemical-flood record, the initial state and the heat-loss faces,
// prints the fluids in place, runs the time-stepping driver once and prints the end-of-run report.
//
// Unknowns of a cell, in order: pressure, Sw, the phase-state variable (gas only: Sg, Rs or Rv), the
// polymer, surfactant and alkaline concentrations, the geochemistry components, the six MEOR
// components, then the temperature with *THERMAL.
//
// runBlackOil<N> is instantiated for the black-oil equation counts (black_oil_driver_impl.hpp) and
// keeps only the fluid, the cell model and the time-stepping driver of its N; the helpers below, the
// rest of the set-up and the report are shared by every instance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fluids/fluid_model.hpp"
#include "model/model_options.hpp"
#include "sim/run_context.hpp"

namespace zan {

struct RunStats;
struct EquilProfile;
struct PvtRegion;
struct SatTable;

// Runs the case with N equations per cell (a `RunDriver`); the cell model takes over the run's cell
// records and shares its chemical system.
template <int N>
int runBlackOil(RunContext& run);

// The model of one rank of a run over ranks: its own cells, with its totals and measures added and
// compared over the ranks.
void spreadModelOverRanks(ModelBase& model, const parallel::RankDomain& domain);

// "POLYMER", "SURFACTANT" and "ALKALINE" for the options the case sets, in that order.
std::vector<std::string> blackOilComponents(const CaseSpec& caseSpec);

// The fluid's extra component names of a case without geochemistry: blackOilComponents, then the
// six MEOR names with *MEOR.
std::vector<std::string> blackOilExtraComponents(const CaseSpec& caseSpec);

// The cell-model options that every run family starts from: gravity, the porosity model, the Newton
// update limits and chops, no gravity drainage, no energy equation and the developer's cell-model
// switches (the no-chop switch turns the phase-change chop off).
ModelOptions baseModelOptions(const CaseSpec& caseSpec, const DeveloperOptions& developer);

// Options of the cell model in a black-oil run, with the developer switches applied.
struct BlackOilModelSetup {
    ModelOptions options;
    bool lagCapillaryNumber = false;  // ZAN_NC_LAG set: capillary numbers from the previous iterate
};

// The cell-model options of a black-oil run. The developer's no-chop switch turns the phase-change
// chop off; its cell-model switches are copied into the options. With *GRAVDR each matrix-fracture connection
// gets the matrix block height of its matrix cell. Throws std::runtime_error for *GRAVDR outside oil-water
// models.
BlackOilModelSetup blackOilModelSetup(const CaseSpec& caseSpec, const Grid& grid,
                                      const DeveloperOptions& developer);

// Initial unknowns (n per active cell) and phase-state codes from the case's *USER_INPUT arrays
// (*PRES, *SW, optional *SO, *SG, *PB, *RS and *RV, read at each cell's global index): the
// profile of userInputProfile with the phase variables of equilibratedInitialState. Black-oil cells
// without free gas and with oil take Rs saturated at the smaller of *PB and the pressure. Other
// unknowns are 0. Throws std::runtime_error for invalid saturations or a short array and
// std::out_of_range for a missing PVT region.
void userInitialState(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells, int n,
                      bool gas, std::vector<double>& x, std::vector<std::uint8_t>& state);

// Initial unknowns and phase-state codes from an equilibrated profile: pressure and Sw, and with gas
// Sg, Rs or Rv by the cell's phases. Other unknowns are 0.
void equilibratedInitialState(const EquilProfile& profile, int n, bool gas, std::vector<double>& x,
                              std::vector<std::uint8_t>& state);

// The fluids-in-place line from the oil, water and gas component masses (kg) of each PVT region
// (entry r for region r): surface volumes with each region's stock-tank densities, liquids in barrels
// for FIELD decks, cm3 for LAB and m3 otherwise, gas in scf, cm3 or m3; the gas figure only when
// `gasMasses` is not empty. Throws std::out_of_range for more entries than the case has regions.
std::string fluidsInPlaceLine(const CaseSpec& caseSpec, const std::vector<double>& oilMasses,
                              const std::vector<double>& waterMasses,
                              const std::vector<double>& gasMasses = {});

// The fluid's components in the layout's order: water, oil, gas (black oil only), then
// blackOilExtraComponents.
std::vector<FluidComponent> blackOilFluidComponents(const UnknownLayout& layout);

// Set-up of a newly built cell model: end points, hysteresis on the scaled end points, the refusal of
// vaporised oil with *THERMAL, the well lift tables, the chemical-flood record (checked against the
// model's layout) and the initial unknowns and phase states from the user's arrays or by vertical
// equilibrium.
void installBlackOilModel(ModelBase& model, const CaseSpec& caseSpec, const Grid& grid,
                          const std::vector<CellStatic>& cells, const BlackOilModelSetup& setup,
                          bool vaporisedOil, const std::shared_ptr<chem::GeochemRuntime>& runtime);

// The rest of the set-up once the temperatures are in place: MEOR initial values, heat-loss faces,
// the first evaluation of every cell, the analytic aquifers and the fluids-in-place line on stdout.
void completeBlackOilModel(ModelBase& model, const CaseSpec& caseSpec, const Grid& grid,
                           const std::vector<CellStatic>& cells);

// The end-of-run report with the fluid's component names.
void printBlackOilReport(const ModelBase& model, const RunStats& stats, const RunOptions& options);

// Copies of the case's PVT regions and rock-fluid table sets for the fluid and the cell model of a
// run, made once here so that the driver of every N only hands them on.
std::vector<PvtRegion> copyPvtRegions(const CaseSpec& caseSpec);
std::vector<SatTable> copySatTables(const CaseSpec& caseSpec);

}  // namespace zan
