#pragma once
// Installation of the chemical-flood record into the cell model: the checks against the model's
// components, fluid, rock-type tables and cells, and the sizing of the per-cell histories.
#include "core/stars_mechanisms.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
bool Model<N>::interfacialTensionInterpolation() const noexcept {
    if (!chem.stars) return false;
    for (const chem::StarsInterpolation& set : chem.stars->interpolation)
        if (set.active && set.hasIftTable) return true;
    return false;
}

template <int N>
void Model<N>::setChemFlood(const ChemFloodSetup& setup) {
    chem = setup;
    invalidateCellProperties();
    checkChemFloodInstall(chem, nComponents, N, fluid->hasPhase(kGasPhase), satTables_.size(), cells);
    chemHistories().size(cells.size());
    installCellTerms();
    if (chem.surfactant.enabled || interfacialTensionInterpolation()) computeVelocityWeights();
}

}  // namespace zan
