/*
 * Builds the fluid, the cell model and the initial state of a run from its case, then hands the
 * model to the shared start and run-to-end routines. The fluid is shared between the model and the
 * initialisation, so both work with the same object.
 */
#pragma once
// Body of the K-value thermal run driver; included by its instantiation files only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/kv_thermal_fluid.hpp"
#include "init/end_points.hpp"
#include "init/kv_thermal_init.hpp"
#include "model/model.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/kv_driver.hpp"
#include "sim/run_driver_impl.hpp"

namespace zan {

template <int N>
int runKvThermal(RunContext& run) {
    const CaseSpec& caseSpec = run.caseSpec;
    const KvDriverSwitches switches =
        readKvDriverSwitches([](const std::string& name) { return platform::environment(name); });
    auto fluid = std::make_shared<KvThermalFluid<N>>(caseSpec.fluid.kvThermal, !switches.enthalpyOnly);
    const ModelOptions modelOptions = kvModelOptions(caseSpec, run.options, switches);
    Model<N> model(run.grid, fluid, copySatTables(caseSpec), run.cells, modelOptions, run.layout);
    model.setEndPoints(buildEndPoints(caseSpec, run.grid, run.cells));

    std::vector<double> x;
    std::vector<std::uint8_t> state;
    initKvThermal(caseSpec, run.grid, run.cells, *fluid, x, state);
    // Cell c owns the N consecutive entries of x from c * N: with N = 4, cell 2 has x[8] to x[11].
    // The second bound stops the loop before a cell whose entries would run past x.
    for (std::size_t c = 0; c < state.size() && (c + 1) * N <= x.size(); ++c)
        fluid->initialState(run.cells[c].pvtRegion, &x[c * N], state[c]);
    // x and state are moved from here, so the per-cell pass above has to come first.
    startModel(model, run, std::move(x), std::move(state), true);

    std::vector<std::string> names;
    for (const KvComponent& c : caseSpec.fluid.kvThermal.components) names.push_back(c.name);
    printSetupLine(kvInPlaceLine(names, model.componentMasses()));
    return runToEnd(model, run);
}

}  // namespace zan
