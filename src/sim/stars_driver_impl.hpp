#pragma once
// Body of the STARS-type run driver; included by the per-N instantiation files only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/stars_fluid.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/end_points.hpp"
#include "init/stars_init.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model.hpp"
#include "sim/run_driver_impl.hpp"
#include "sim/stars_driver.hpp"

namespace zan {

template <int N>
int runStarsChem(RunContext& run) {
    const CaseSpec& caseSpec = run.caseSpec;
    auto fluid = std::make_shared<StarsChemFluid<N>>(caseSpec.fluid.starsChem);
    std::vector<std::string> names;
    for (const FluidComponent& c : fluid->components()) names.push_back(c.name);

    Model<N> model(run.grid, fluid, caseSpec.satTables, run.cells, starsModelOptions(caseSpec, run.options),
                   run.layout);
    model.setEndPoints(buildEndPoints(caseSpec, run.grid, run.cells));
    if (caseSpec.fluid.starsMechanisms) {
        ChemFloodSetup chem;
        chem.stars = caseSpec.fluid.starsMechanisms;
        model.setChemFlood(chem);
    }

    std::vector<double> x;
    std::vector<std::uint8_t> state;
    initStarsChem(caseSpec, run.grid, run.cells, fluid->spec(), x, state, model.endPoints());
    startModel(model, run, std::move(x), std::move(state), false);

    // Components in place: pore volume times the accumulation per unit pore volume.
    printSetupLine(starsComponentsLine(names, model.componentMasses()));
    return runToEnd(model, run);
}

}  // namespace zan
