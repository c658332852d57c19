#pragma once
// Body of the black-oil run driver; included by the per-N instantiation files only.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/black_oil_natural.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "model/model.hpp"
#include "parallel/rank_domain.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/geochem_setup.hpp"
#include "sim/heat_loss_setup.hpp"
#include "sim/run_driver_impl.hpp"
#include "sim/threshold_pressures.hpp"

namespace zan {

template <int N>
int runBlackOil(RunContext& run) {
    const CaseSpec& caseSpec = run.caseSpec;
    const Grid& grid = run.grid;
    const UnknownLayout& layout = run.layout;
    const std::shared_ptr<chem::GeochemRuntime>& runtime = run.geochemistry;

    // Fluid, shared with the cell model.
    auto fluid = std::make_shared<BlackOilNatural<N>>(
        blackOilFluidComponents(layout), copyPvtRegions(caseSpec), layout.gas, layout.phaseComponents);
    const bool vaporisedOil = fluid->vaporisedOil;

    // Cell-model options with the run's developer switches.
    const BlackOilModelSetup setup = blackOilModelSetup(caseSpec, grid, run.options.developer);

    // Cell model, which takes over the cell records, then its tables, process record and initial
    // unknowns.
    Model<N> model(grid, std::move(fluid), copySatTables(caseSpec), std::move(run.cells), setup.options,
                   layout);
    const std::vector<CellStatic>& cells = model.cells;
    // Over ranks the model's measures and totals take its own cells, added over the ranks.
    if (run.domain != nullptr && run.domain->ranks > 1) {
        // The heat-loss faces' restart record is each rank's own (the faces of its own columns, by
        // local cell), not gathered yet.
        if (hasHeatLoss(caseSpec) && (run.options.restartInterval > 0 || !run.options.restartFile.empty()))
            throw std::runtime_error(caseSpec.deckPath +
                                     ": a run on several ranks is not supported yet for restart files "
                                     "(--write-restart, --restart) of a case with heat loss (*HLOSSPROP)");
        spreadModelOverRanks(model, *run.domain);
    }
    installBlackOilModel(model, caseSpec, grid, cells, setup, vaporisedOil, runtime);

    // Temperature unknown of thermal runs; the fluid may adjust the cell's initial state.
    if (layout.thermal) {
        std::vector<double> x = model.primaryVariables();
        std::vector<std::uint8_t> state = model.phaseStates();
        for (std::size_t c = 0; c < model.cells.size(); ++c) {
            double* cell = x.data() + c * N;
            cell[layout.energy] = model.cells[c].temperature;
            model.fluid->initialState(model.cells[c].pvtRegion, cell, state[c]);
        }
        model.setCellState(std::move(x), std::move(state));
    }

    // Initial chemistry of every cell, from the equilibrated water.
    if (runtime) {
        std::vector<double> x = model.primaryVariables();
        setupGeochemistryState(caseSpec, *runtime, N, aqueousPhaseState(model), x);
        model.setCellState(std::move(x), model.phaseStates());
    }

    // MEOR values, heat-loss faces, the first evaluation and the fluids in place.
    completeBlackOilModel(model, caseSpec, grid, cells);
    // Threshold pressures between equilibration regions, a defaulted one from the evaluated initial cells.
    model.options.thresholdPressures = connectionThresholdPressures(
        caseSpec, grid, [&model](int k) { return model.phasePotentialDifferences(k); });

    // The run and its report.
    return runToEnd(model, run);
}

}  // namespace zan
