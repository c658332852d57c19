// The set-up steps the run drivers share.
#include "sim/run_context.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "model/aquifer.hpp"
#include "model/model_base.hpp"
#include "sim/heat_loss_setup.hpp"

namespace zan {

void printSetupLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void startModel(ModelBase& model, const RunContext& run, std::vector<double> x,
                std::vector<std::uint8_t> state, bool heatLoss) {
    model.setCellState(std::move(x), std::move(state));
    if (heatLoss) setupHeatLoss(run.caseSpec, run.grid, run.cells, model);
    model.updateCellProperties();
    setupAquifers(run.caseSpec, run.grid, model);
}

}  // namespace zan
