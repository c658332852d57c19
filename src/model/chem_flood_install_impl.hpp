#pragma once
// Installation of the chemical-flood record into the cell model: the checks against the model's
// components, fluid, rock-type tables and cells, the sizing of the per-cell histories and the
// installation of the families' cell-term add-ons, once per record.
#include "model/cell_terms_impl.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
void Model<N>::setChemFlood(const ChemFloodSetup& setup) {
    // A refused record leaves the model as it was.
    checkChemFloodInstall(setup, nComponents, N, fluid->hasPhase(kGasPhase), satTables_.size(), cells);
    chem_ = setup;
    implicitVelocity_ = chem_.implicitFlowMeasure;
    invalidateCellProperties();
    chemHistories().size(cells.size());
    installCellTerms();
    if (chem_.surfactant.enabled || StarsTerms<N>::interfacialTensionInterpolation(chem_))
        computeVelocityWeights();
}

}  // namespace zan
