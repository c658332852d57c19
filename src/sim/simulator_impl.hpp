#pragma once
// The N-dependent side of the time-stepping driver apart from the Newton iteration and the linear
// solve: construction, the sparsity pattern and the model's state handed to the output writers.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "core/report_catalog.hpp"
#include "core/team_pages.hpp"
#include "model/model.hpp"
#include "output/cell_report_state.hpp"
#include "sim/geochem_setup.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/simulator.hpp"
#include "solvers/cpr.hpp"

namespace zan {

template <int N>
Simulator<N>::Simulator(Model<N>& modelIn, const CaseSpec& caseIn, const RunOptions& runOptions)
    : SimulatorBase(modelIn, caseIn, runOptions), model(&modelIn) {
    // The wells refer to the case's VFP tables by index.
    model->vfpTables = caseIn.vfpTables;
}

template <int N>
Simulator<N>::~Simulator() = default;

template <int N>
void Simulator<N>::rebuildPattern() {
    model->rebuildPatternForWells(pattern);
}

template <int N>
void Simulator<N>::buildStartPattern() {
    model->buildPattern(pattern, false);
}

template <int N>
bool Simulator<N>::canOperateAtThp(const Well& well, double thp) const {
    return model->canOperateAtThp(well, thp);
}

template <int N>
CellReportState Simulator<N>::reportState() const {
    const Model<N>& m = *model;
    CellReportState s;
    for (const FluidComponent& c : m.fluid->components()) s.components.push_back({c.name, c.molarMass});
    s.waterComponent = m.layout().water;
    s.usesPhaseStates = m.fluid->usesPhaseStates();
    s.hasSteam = m.fluid->hasSteam();
    s.variablesPerCell = N;
    s.phaseState = m.phaseStates();
    s.energyEquation = m.layout().energy >= 0;
    s.temperatureVariable = m.layout().energy;
    // The chemical columns follow the installed process record, whose equations sit where the
    // layout puts them (checked when the record is installed).
    s.polymerVariable = m.chem().polymerIndex;
    s.surfactantVariable = m.chem().surfactantIndex;
    s.alkalineVariable = m.chem().alkalineIndex;
    s.meor = m.chem().meorOn();
    s.firstMeorVariable = m.chem().meorIndex;

    const std::vector<double>& x = m.primaryVariables();
    const std::size_t n = m.cells.size();
    const std::size_t nc = s.components.size();
    // The per-cell lists of a large model (hundreds of megabytes) take their fresh pages on the team,
    // and the team writes each entry once: no thread clears them first.
    sizeForLaterConstruction(s.x, x.size());
    sizeForLaterConstruction(s.poreVolume, n);
    sizeForLaterConstruction(s.cells, n);
    for (ReportList<double>* fractions :
         {&s.waterPhaseMassFractions, &s.gasPhaseMassFractions, &s.overallMassFractions})
        sizeForLaterConstruction(*fractions, n * nc);
    simloop::forEachRange(static_cast<std::int64_t>(x.size()),
                          [&](std::int64_t begin, std::int64_t end, int) {
                              std::copy(x.begin() + begin, x.begin() + end, s.x.begin() + begin);
                          });
    // Each cell's values are its own: the cells are filled in parallel.
    simloop::forEachRange(static_cast<std::int64_t>(n), [&](std::int64_t begin, std::int64_t end, int) {
        for (std::size_t c = static_cast<std::size_t>(begin); c < static_cast<std::size_t>(end); ++c) {
            s.poreVolume[c] = m.cells[c].poreVolume;
            ReportCellValues& v = *::new (static_cast<void*>(s.cells.data() + c)) ReportCellValues();
            v.pressure = x[c * N];
            double* waterFractions = s.waterPhaseMassFractions.data() + c * nc;
            double* gasFractions = s.gasPhaseMassFractions.data() + c * nc;
            double* overallFractions = s.overallMassFractions.data() + c * nc;
            if (c >= m.props.size()) {
                std::fill(waterFractions, waterFractions + nc, 0.0);
                std::fill(gasFractions, gasFractions + nc, 0.0);
                std::fill(overallFractions, overallFractions + nc, 0.0);
                continue;
            }
            const CellProps<N>& p = m.props[c];
            const PhaseProps<N>& f = p.phaseProps;
            v.waterSaturation = p.saturation[0].value;
            v.oilSaturation = p.saturation[1].value;
            v.gasSaturation = p.saturation[2].value;
            v.dissolvedGasOilRatio = f.rs;
            v.temperature = p.temperature.value;
            v.waterPresent = f.present[0];
            v.oilPresent = f.present[1];
            v.gasPresent = f.present[2];
            v.waterDensity = f.rho[0].value;
            v.oilDensity = f.rho[1].value;
            v.gasDensity = f.rho[2].value;
            v.waterViscosity = f.mu[0].value;
            v.oilViscosity = f.mu[1].value;
            v.gasViscosity = f.mu[2].value;
            v.poreVolumeFactor = p.poreVolumeFactor.value;
            v.adsorbedPolymer = p.process().adsorbedPolymer;
            v.adsorbedSurfactant = p.process().adsorbedSurfactant;
            v.capillaryNumber = p.process().capillaryNumber;
            v.interfacialTension = p.process().interfacialTension;
            v.miscibility = p.process().krInterpolationWeight.value;
            v.adsorbedAlkali = p.process().adsorbedAlkali;
            v.alkaliIftFactor = p.process().alkaliIftFactor.value;
            v.alkaliSurfactantAdsorptionFactor = p.process().alkaliSurfactantAdsorptionFactor.value;
            v.alkaliPolymerAdsorptionFactor = p.process().alkaliPolymerAdsorptionFactor.value;
            v.meorIft = p.process().meorIft;
            v.meorCapillaryNumber = p.process().meorCapillaryNumber;
            v.meorWeight = p.process().meorWeight.value;
            v.meorPermeabilityFactor = p.process().permeabilityFactor.value;

            // Overall mass fractions: the phase mass fractions weighted by the phases' mass in place;
            // the components beyond the cell's unknowns read as 0.
            double total = 0.0;
            for (int j = 0; j < 3; ++j)
                if (f.present[static_cast<std::size_t>(j)]) total += p.saturation[j].value * f.rho[j].value;
            for (std::size_t k = 0; k < nc; ++k) {
                if (k >= static_cast<std::size_t>(N)) {
                    waterFractions[k] = gasFractions[k] = overallFractions[k] = 0.0;
                    continue;
                }
                waterFractions[k] = f.x[0][k].value;
                gasFractions[k] = f.x[2][k].value;
                double mass = 0.0;
                for (int j = 0; j < 3; ++j)
                    if (f.present[static_cast<std::size_t>(j)])
                        mass += p.saturation[j].value * f.rho[j].value * f.x[j][k].value;
                overallFractions[k] = total > 0.0 ? mass / total : 0.0;
            }
        }
    });
    if (m.chem().geochem) geochemReportState(*m.chem().geochem, s);
    return s;
}

}  // namespace zan
