#pragma once
// Body of the compositional run driver; included by the per-N instantiation files only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/compositional_fluid.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "model/model.hpp"
#include "sim/compositional_driver.hpp"
#include "sim/run_driver_impl.hpp"

namespace zan {

template <int N>
int runCompositional(RunContext& run) {
    const CaseSpec& caseSpec = run.caseSpec;
    // The fluid validates the EOS input and checks N against its component list; its water follows
    // the case's water-phase switch, as the layout of the unknowns does.
    EosSpec eos = caseSpec.fluid.eos;
    eos.hasWater = eos.waterPresent;
    auto fluid = std::make_shared<CompositionalFluid<N>>(std::move(eos));
    std::vector<std::string> names;
    for (const FluidComponent& c : fluid->components()) names.push_back(c.name);

    const ModelOptions modelOptions = compositionalModelOptions(caseSpec, run.options);
    Model<N> model(run.grid, std::move(fluid), caseSpec.satTables, run.cells, modelOptions,
                   compositionalLayout(run.layout, names));
    installCompositionalModel(model, caseSpec, run.grid, run.cells);
    return runToEnd(model, run);
}

}  // namespace zan
