#pragma once
// Installation of the chemical-flood record into the cell model: the checks against the model's
// components, fluid, rock-type tables and cells, and the sizing of the per-cell histories.
#include "model/cell_terms_impl.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
void Model<N>::setChemFlood(const ChemFloodSetup& setup) {
    chem = setup;
    invalidateCellProperties();
    checkChemFloodInstall(chem, nComponents, N, fluid->hasPhase(kGasPhase), satTables_.size(), cells);
    chemHistories().size(cells.size());
    installCellTerms();
    if (chem.surfactant.enabled || StarsTerms<N>::interfacialTensionInterpolation(chem))
        computeVelocityWeights();
}

}  // namespace zan
