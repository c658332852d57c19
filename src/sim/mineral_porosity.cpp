// The porosity and permeability follow-up of the mineral volume of a geochemistry run.
#include "sim/mineral_porosity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chem/geochem_runtime.hpp"
#include "model/model_add_ons.hpp"

namespace zan {

void MineralPorosity::recordMineralReferences(MineralPorosityHost& host, const chem::GeochemRuntime* rt) {
    mineralReference_.clear();
    mineralPorosity_ = rt && rt->poroPermEnabled;
    if (!mineralPorosity_) return;
    host.refreshCellProperties();
    const std::size_t n = host.porosityCells();
    mineralReference_.resize(n);
    for (std::size_t c = 0; c < n; ++c) mineralReference_[c] = mineralAmounts(host, *rt, c);
    GeomechanicsAddOn& gm = host.porosityFactors();
    gm.poroFac.assign(n, 1.0);
    gm.permFac.assign(n, 1.0);
    gm.poroNext = gm.poroFac;
    gm.permNext = gm.permFac;
}

// The amounts of a cell's equilibrium phases and kinetic minerals (mol per m3 of pore volume).
std::vector<double> MineralPorosity::mineralAmounts(const MineralPorosityHost& host,
                                                    const chem::GeochemRuntime& rt, std::size_t cell) const {
    std::vector<double> amounts;
    const std::size_t phases = rt.equilibriumPhaseFlags.size() - static_cast<std::size_t>(rt.numKinetic);
    const chem::EquilibriumResult* result = cell < rt.cellResults.size() ? &rt.cellResults[cell] : nullptr;
    for (std::size_t p = 0; p < phases; ++p)
        amounts.push_back(result && p < result->phaseAmount.size() ? result->phaseAmount[p] : 0.0);
    for (std::int32_t k = 0; k < rt.numKinetic; ++k)
        amounts.push_back(
            host.cellUnknown(cell, static_cast<std::size_t>(rt.componentOffset + rt.numComponents + k)));
    return amounts;
}

void MineralPorosity::updateMineralPorosity(MineralPorosityHost& host, const chem::GeochemRuntime* runtime) {
    if (!mineralPorosity_) return;
    if (mineralReference_.size() != host.porosityCells()) {
        recordMineralReferences(host, runtime);
        return;
    }
    const chem::GeochemRuntime& rt = *runtime;
    GeomechanicsAddOn& gm = host.porosityFactors();
    const std::size_t n = host.porosityCells();
    gm.poroNext.assign(n, 1.0);
    gm.permNext.assign(n, 1.0);
    for (std::size_t c = 0; c < n; ++c) {
        const std::vector<double> now = mineralAmounts(host, rt, c);
        double dV = 0.0;
        const std::size_t phases = now.size() - static_cast<std::size_t>(rt.numKinetic);
        for (std::size_t p = 0; p < now.size() && p < mineralReference_[c].size(); ++p) {
            const std::size_t phase =
                p < phases ? p : static_cast<std::size_t>(rt.kineticPhaseIndex[p - phases]);
            const double vm = phase < rt.phaseMolarVolumes.size() ? rt.phaseMolarVolumes[phase] : 0.0;
            dV += (now[p] - mineralReference_[c][p]) * vm;
        }
        const double factor = std::max(1.0 - dV, 0.001);
        const double phi0 = host.staticPorosity(c);
        if (!(phi0 > 0.0)) continue;
        const double phi = std::min(0.999, factor * phi0);
        gm.poroNext[c] = factor;
        gm.permNext[c] = std::pow(phi / phi0, 3) * std::pow((1.0 - phi0) / (1.0 - phi), 2);
    }
}

}  // namespace zan
