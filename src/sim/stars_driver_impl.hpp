#pragma once
// Body of the STARS-type run driver; included by the per-N instantiation files only.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/stars_fluid.hpp"
#include "grid/grid.hpp"
#include "init/cell_static.hpp"
#include "init/end_points.hpp"
#include "init/stars_init.hpp"
#include "model/aquifer.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model.hpp"
#include "sim/run_options.hpp"
#include "sim/run_stats.hpp"
#include "sim/simulator.hpp"
#include "sim/stars_driver.hpp"

namespace zan {

template <int N>
int runStarsChem(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                 const RunOptions& options, const UnknownLayout& layout) {
    auto fluid = std::make_shared<StarsChemFluid<N>>(caseSpec.fluid.starsChem);
    std::vector<std::string> names;
    for (const FluidComponent& c : fluid->components()) names.push_back(c.name);

    Model<N> model(grid, fluid, caseSpec.satTables, cells, starsModelOptions(caseSpec, options), layout);
    model.setEndPoints(buildEndPoints(caseSpec, grid, cells));
    if (caseSpec.fluid.starsMechanisms) {
        ChemFloodSetup chem;
        chem.stars = caseSpec.fluid.starsMechanisms;
        model.setChemFlood(chem);
    }

    std::vector<double> x;
    std::vector<std::uint8_t> state;
    initStarsChem(caseSpec, grid, cells, fluid->spec(), x, state, model.endPoints());
    model.setCellState(std::move(x), std::move(state));
    model.updateCellProperties();
    setupAquifers(caseSpec, grid, model);

    // Components in place: pore volume times the accumulation per unit pore volume.
    const std::string line = starsComponentsLine(names, model.componentMasses());
    std::fwrite(line.data(), 1, line.size(), stdout);

    Simulator<N> simulator(model, caseSpec, options);
    const RunStats stats = simulator.run();
    printRunReport(stats, names, options);
    return 0;
}

}  // namespace zan
