// The parts of the K-value thermal run driver that do not depend on the number of equations.
#include "sim/kv_driver.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/run_options.hpp"

namespace zan {

KvDriverSwitches readKvDriverSwitches(const EnvironmentLookup& lookup) {
    KvDriverSwitches s;
    if (const auto v = lookup("ZAN_KV_DSPRED")) s.dsPredicted = leadingReal(*v);
    if (const auto v = lookup("ZAN_KV_DTPRED")) s.dTPredicted = leadingReal(*v);
    if (const auto v = lookup("ZAN_KV_VANISH")) s.vanishShare = leadingReal(*v);
    s.limitsScalePressure = lookup("ZAN_KV_SCALE_PRESSURE").has_value();
    s.phaseStateChop = lookup("ZAN_KV_CHOP").has_value();
    if (const auto v = lookup("ZAN_CHOP_OVERSHOOT")) s.chopOvershoot = leadingReal(*v);
    s.enthalpyOnly = lookup("ZAN_KV_ENTHALPY").has_value();
    return s;
}

ModelOptions kvModelOptions(const CaseSpec& caseSpec, const RunOptions& options,
                            const KvDriverSwitches& switches) {
    ModelOptions o = baseModelOptions(caseSpec, options.developer);
    o.chop = true;
    o.chopOvershoot = switches.chopOvershoot;
    o.thermal = true;
    o.rockEnergyTables = caseSpec.rockEnthalpy;
    o.dsPredictedMax = switches.dsPredicted;
    o.phaseChop = switches.phaseStateChop;
    o.dTPredictedMax = switches.dTPredicted;
    o.fractionVanishShare = switches.vanishShare;
    o.predictedLimitsScalePressure = switches.limitsScalePressure;
    return o;
}

std::string kvInPlaceLine(const std::vector<std::string>& names, const std::vector<double>& contents) {
    std::string line = "K-value thermal model (" + std::to_string(names.size()) + " components):";
    for (std::size_t c = 0; c < names.size(); ++c)
        line += " " + names[c] + " " +
                platform::formatDouble(c < contents.size() ? contents[c] : 0.0, "%.9g") + " kg";
    line += " energy " +
            platform::formatDouble(names.size() < contents.size() ? contents[names.size()] : 0.0, "%.9g") +
            " J\n";
    return line;
}

}  // namespace zan
