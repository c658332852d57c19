#pragma once
// Body of the steam run driver; included by its instantiation file only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/platform.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/steam_fluid.hpp"
#include "fluids/steam_fluid_ph.hpp"
#include "init/end_points.hpp"
#include "init/steam_equilibration.hpp"
#include "model/model.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/run_driver_impl.hpp"
#include "sim/steam_driver.hpp"

namespace zan {

template <int N>
int runSteam(RunContext& run) {
    const CaseSpec& caseSpec = run.caseSpec;
    const SteamDriverSwitches switches =
        readSteamDriverSwitches([](const std::string& name) { return platform::environment(name); });

    // The fluid, shared with the cell model; its property routines also serve the equilibration.
    std::shared_ptr<FluidModel<N>> fluid;
    const SteamFluid<N>* steam = nullptr;
    if (switches.natural) {
        auto natural = std::make_shared<SteamFluid<N>>(copyPvtRegions(caseSpec));
        steam = natural.get();
        fluid = std::move(natural);
    } else {
        auto ph = std::make_shared<SteamFluidPH<N>>(copyPvtRegions(caseSpec), switches.limiter);
        steam = &ph->steamFluid();
        fluid = std::move(ph);
    }
    checkSteamRockFluid(caseSpec);

    const ModelOptions modelOptions = steamModelOptions(caseSpec, run.grid, run.options, switches);
    Model<N> model(run.grid, fluid, copySatTables(caseSpec), run.cells, modelOptions, run.layout);
    model.setEndPoints(buildEndPoints(caseSpec, run.grid, run.cells));

    // Initial pressure and water saturation, then each cell's initial temperature.
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    if (caseSpec.init.method == InitMethod::UserInput) {
        userInitialState(caseSpec, run.grid, run.cells, N, false, x, state);
    } else {
        equilibrateSteam(caseSpec, run.grid, run.cells, *steam, model.endPoints(), x, state);
    }
    for (std::size_t c = 0; c < model.cells.size(); ++c) {
        double* cell = x.data() + c * N;
        cell[run.layout.energy] = model.cells[c].temperature;
        fluid->initialState(model.cells[c].pvtRegion, cell, state[c]);
    }
    startModel(model, run, std::move(x), std::move(state), true);

    const std::vector<double> contents = model.componentMasses();
    printSetupLine(steamInitialContentsLine(contents.at(0), contents.at(1), contents.at(2)));
    return runToEnd(model, run);
}

}  // namespace zan
