#include "fluids/black_oil_fluid.hpp"

#include <stdexcept>
#include <string>

namespace zan::blackoil {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

std::string regionName(std::size_t k) {
    return "BlackOilFluid: PVT region " + std::to_string(k + 1);
}

// Rows of one table: as many rows as nodes, each with at least one abscissa and matching columns.
bool rowsUsable(std::size_t nodes, const std::vector<std::vector<double>>& xs,
                const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    if (xs.size() != nodes || a.size() != nodes || b.size() != nodes) return false;
    for (std::size_t j = 0; j < nodes; ++j) {
        if (xs[j].empty() || a[j].size() != xs[j].size() || b[j].size() != xs[j].size()) return false;
    }
    return true;
}

bool oilUsable(const OilPvtTable& t) {
    return !t.rs.empty() && rowsUsable(t.rs.size(), t.pressure, t.invB, t.invBMu);
}

bool wetGasUsable(const WetGasPvtTable& t) {
    const std::size_t n = t.pressure.size();
    return n >= 2 && t.rvSat.size() == n && rowsUsable(n, t.rv, t.invB, t.invBMu);
}

bool dryGasUsable(const GasPvtTable& t) {
    return !t.invB.x.empty() && t.invB.x.size() == t.invB.y.size() && !t.invBMu.x.empty() &&
           t.invBMu.x.size() == t.invBMu.y.size();
}

}  // namespace

bool checkConstruction(std::size_t components, int maxComponents, const std::vector<PvtRegion>& regions,
                       bool gas, int phaseComponents) {
    if (components > static_cast<std::size_t>(maxComponents))
        fail("BlackOilFluid: too many components for N");
    if (phaseComponents != (gas ? 3 : 2)) {
        fail("BlackOilFluid: phase-forming components must be 3 with gas and 2 without");
    }
    if (components < static_cast<std::size_t>(phaseComponents)) {
        fail("BlackOilFluid: the component list lacks the phase-forming components");
    }
    if (regions.empty()) fail("BlackOilFluid: no PVT region");

    bool anyWet = false, allWet = true, thermal = false;
    for (const PvtRegion& r : regions) {
        const bool wet = !r.wetGas.pressure.empty();
        anyWet = anyWet || wet;
        allWet = allWet && wet;
        thermal = thermal || r.thermal;
    }
    const bool vaporisedOil = gas && anyWet;
    if (vaporisedOil && !allWet) fail("*PVTG: give the wet-gas table for every PVT region");
    if (vaporisedOil && thermal) fail("*PVTG (vaporised oil) with *THERMAL is not supported");

    // The look-ups index the tables without checks on the evaluation path, so their shape is
    // checked once here.
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const PvtRegion& r = regions[k];
        if (!oilUsable(r.oil)) fail(regionName(k) + ": no usable oil PVT table");
        if (vaporisedOil && !wetGasUsable(r.wetGas)) fail(regionName(k) + ": no usable *PVTG table");
        if (gas && !vaporisedOil && !dryGasUsable(r.gas)) fail(regionName(k) + ": no usable gas PVT table");
    }
    return vaporisedOil;
}

}  // namespace zan::blackoil
