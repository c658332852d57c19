#pragma once
// Body of the K-value thermal run driver; included by its instantiation files only.
#include <cstdint>
#include <cstdio>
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
#include "model/aquifer.hpp"
#include "model/model.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/heat_loss_setup.hpp"
#include "sim/kv_driver.hpp"
#include "sim/run_stats.hpp"
#include "sim/simulator.hpp"

namespace zan {

template <int N>
int runKvThermal(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                 const RunOptions& options) {
    auto fluid = std::make_shared<KvThermalFluid<N>>(caseSpec.fluid.kvThermal);
    const KvDriverSwitches switches =
        readKvDriverSwitches([](const std::string& name) { return platform::environment(name); });
    const ModelOptions modelOptions = kvModelOptions(caseSpec, options, switches);
    Model<N> model(grid, fluid, copySatTables(caseSpec), cells, modelOptions,
                   buildUnknownLayout(caseSpec, 0));
    model.setEndPoints(buildEndPoints(caseSpec, grid, cells));

    std::vector<double> x;
    std::vector<std::uint8_t> state;
    initKvThermal(caseSpec, grid, cells, *fluid, x, state);
    model.setCellState(std::move(x), std::move(state));

    setupHeatLoss(caseSpec, grid, cells, model);
    model.updateCellProperties();
    setupAquifers(caseSpec, grid, model);

    std::vector<std::string> names;
    for (const KvComponent& c : caseSpec.fluid.kvThermal.components) names.push_back(c.name);
    const std::string line = kvInPlaceLine(names, model.componentMasses());
    std::fwrite(line.data(), 1, line.size(), stdout);

    Simulator<N> simulator(model, caseSpec, options);
    const RunStats stats = simulator.run();
    printBlackOilReport(model, stats, options);
    return 0;
}

}  // namespace zan
