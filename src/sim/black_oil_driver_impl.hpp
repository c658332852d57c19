#pragma once
// Body of the black-oil run driver; included by the per-N instantiation files only.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/black_oil_natural.hpp"
#include "grid/grid.hpp"
#include "init/cell_static.hpp"
#include "init/end_points.hpp"
#include "init/equilibration.hpp"
#include "init/hysteresis_setup.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/heat_loss_setup.hpp"
#include "sim/run_options.hpp"
#include "sim/run_stats.hpp"
#include "sim/simulator.hpp"

namespace zan {

template <int N>
int runBlackOil(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                const RunOptions& options, std::shared_ptr<chem::GeochemRuntime> runtime) {
    const FluidSpec& fluidSpec = caseSpec.fluid;
    const bool gas = fluidSpec.modelKind == kModelBlackOil;
    const int phaseComponents = gas ? 3 : 2;

    // Components: the phase-forming ones, then the chemical ones in unknown order.
    requireNoGeochemistry(runtime);
    std::vector<FluidComponent> components{{"WATER", 0.018015}, {"OIL", 0.0}};
    if (gas) components.push_back({"GAS", 0.0});
    for (std::string& name : blackOilExtraComponents(caseSpec)) components.push_back({std::move(name), 0.0});

    // Fluid, shared with the cell model.
    auto fluid = std::make_shared<BlackOilNatural<N>>(std::move(components), fluidSpec.pvtRegions, gas,
                                                      phaseComponents);
    const bool vaporisedOil = fluid->vaporisedOil;

    // Cell-model options (environment switches read once here).
    const BlackOilModelSetup setup = blackOilModelSetup(caseSpec, grid);

    // Cell model with its own copy of the cell records.
    Model<N> model(grid, std::move(fluid), caseSpec.satTables, cells, setup.options);

    // End points, then hysteresis on the scaled end points.
    model.setEndPoints(buildEndPoints(caseSpec, grid, cells));
    model.setHysteresis(buildHysteresis(caseSpec, grid, cells, model.endPoints), caseSpec.hysteresis);

    // Vaporised oil has no energy formulation.
    if (vaporisedOil && caseSpec.energyEquation)
        throw std::runtime_error("*PVTG (vaporised oil) with *THERMAL is not supported");

    // Well lift tables.
    model.vfpTables = caseSpec.vfpTables;

    // Chemical flood: indices follow the phase-forming components.
    const bool chemical = fluidSpec.polymer.enabled || fluidSpec.surfactant.enabled ||
                          fluidSpec.alkaline.enabled || fluidSpec.geochem.enabled || fluidSpec.meor.enabled;
    if (chemical) {
        model.setChemFlood(ChemFloodSetup(caseSpec, phaseComponents, runtime));
        model.implicitVelocity = !setup.lagCapillaryNumber;
    }

    // Initial state from the user's arrays or by vertical equilibrium.
    if (caseSpec.init.method == 1) {
        userInitialState(caseSpec, grid, cells, N, gas, model.x, model.state);
    } else {
        const EquilProfile profile = equilibrate(caseSpec, grid, cells, gas, &model.endPoints);
        equilibratedInitialState(profile, N, gas, model.x, model.state);
    }

    // Temperature unknown of thermal runs; the fluid may adjust the cell's initial state.
    if (model.energyEquation >= 0) {
        for (std::size_t c = 0; c < model.cells.size(); ++c) {
            double* x = model.x.data() + c * N;
            x[model.energyEquation] = model.cells[c].temperature;
            model.fluid->initialState(model.cells[c].pvtRegion, x, model.state[c]);
        }
    }

    // The per-cell geochemistry state goes here once the chemical system is part of the build; a
    // runtime is refused above.

    // MEOR initial values in every cell.
    if (model.chem.meorOn() && model.chem.meorIndex >= 0) {
        for (std::size_t c = 0; c < model.cells.size(); ++c)
            for (std::size_t k = 0; k < 6; ++k)
                model.x[c * N + static_cast<std::size_t>(model.chem.meorIndex) + k] =
                    fluidSpec.meor.initial[k];
    }

    // Heat-loss faces to the over- and underburden.
    setupHeatLoss(caseSpec, grid, cells, model);

    // First evaluation of every cell.
    model.updateCellProperties();

    // Analytic aquifers (refused until their set-up is part of the build).
    requireNoAquifers(caseSpec);

    // Fluids in place.
    const std::vector<double> masses = model.componentMasses();
    const std::string inPlace = fluidsInPlaceLine(caseSpec, masses.at(1), masses.at(0));
    std::fwrite(inPlace.data(), 1, inPlace.size(), stdout);

    // The run and its report.
    Simulator<N> simulator(model, caseSpec, options);
    const RunStats stats = simulator.run();
    std::vector<std::string> names;
    for (const FluidComponent& component : model.fluid->components()) names.push_back(component.name);
    printRunReport(stats, names, options);
    return 0;
}

}  // namespace zan
