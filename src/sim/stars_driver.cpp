// The parts of the STARS-type run driver that do not depend on the number of equations per cell.
#include "sim/stars_driver.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/run_options.hpp"

namespace zan {

ModelOptions starsModelOptions(const CaseSpec& caseSpec, const RunOptions& options) {
    ModelOptions o = baseModelOptions(caseSpec, options.developer);
    // A wider pressure-change limit than the black-oil family; chopping at phase changes stays on.
    o.dpRel = 0.9;
    o.chop = true;
    o.chopOvershoot = 0.05;
    o.thermal = false;
    o.rockEnergyTables.clear();
    o.dsPredictedMax = 0.0;
    o.phaseChop = false;
    return o;
}

std::string starsComponentsLine(const std::vector<std::string>& names, const std::vector<double>& masses) {
    std::string line =
        "STARS-type component model (" + std::to_string(names.size()) + " components, isothermal):";
    for (std::size_t c = 0; c < names.size() && c < masses.size(); ++c)
        line += " " + names[c] + " " + platform::formatDouble(masses[c], "%.9g") + " kg";
    return line + "\n";
}

}  // namespace zan
