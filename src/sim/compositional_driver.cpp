// The parts of the compositional run driver that do not depend on the number of equations per cell.
#include "sim/compositional_driver.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/unknown_layout.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/comp_init.hpp"
#include "init/end_points.hpp"
#include "model/model_base.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/run_options.hpp"

namespace zan {

ModelOptions compositionalModelOptions(const CaseSpec& caseSpec, const RunOptions& options) {
    ModelOptions o = baseModelOptions(caseSpec, options.developer);
    // No freeze pass: a frozen cell takes the Jacobian of its fewer-phase state even when the flash
    // finds it well inside the two-phase region, and Newton then stalls there; the phase-change
    // chop already guards the boundary. The linearised saturation change of an update is limited
    // instead, as in the K-value thermal model: a gas slug entering an oil cell moves its
    // saturations by far more than its mass fractions show.
    o.developer.noFreeze = true;
    o.dsPredictedMax = 0.2;
    if (options.developer.driver.chopOvershoot) o.chopOvershoot = *options.developer.driver.chopOvershoot;
    return o;
}

UnknownLayout compositionalLayout(const UnknownLayout& layout,
                                  const std::vector<std::string>& fluidComponents) {
    UnknownLayout out = layout;
    out.components = fluidComponents;
    return out;
}

std::string massesInPlaceLine(double hydrocarbonMass, double waterMass) {
    return "initial hydrocarbon mass in place " + platform::formatDouble(hydrocarbonMass, "%.9g") +
           " kg, water " + platform::formatDouble(waterMass, "%.9g") + " kg\n";
}

void installCompositionalModel(ModelBase& model, const CaseSpec& caseSpec, const Grid& grid,
                               const std::vector<CellStatic>& cells) {
    model.setEndPoints(buildEndPoints(caseSpec, grid, cells));
    const int n = model.layout().n;
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    if (caseSpec.init.method == InitMethod::Vertical)
        initVerticalCompositional(caseSpec, grid, cells, x, state, n);
    else
        initUserCompositional(caseSpec, grid, x, state, n);
    model.setCellState(std::move(x), std::move(state));
    model.updateCellProperties();

    const std::vector<double> masses = model.componentMasses();
    const bool water = caseSpec.fluid.eos.waterPresent;
    double hydrocarbon = 0.0;
    for (std::size_t i = water ? 1 : 0; i < masses.size(); ++i) hydrocarbon += masses[i];
    const std::string line = massesInPlaceLine(hydrocarbon, water && !masses.empty() ? masses[0] : 0.0);
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace zan
