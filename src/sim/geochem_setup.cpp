#include "sim/geochem_setup.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "chem/geochem_runtime.hpp"
#include "core/case_spec.hpp"
#include "output/cell_report_state.hpp"

namespace zan {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Variable scales are never below this, so that an absent species does not blow up its residual.
constexpr double kSmallestScale = 0.001;

}  // namespace

void setupGeochemistryState(const CaseSpec& caseSpec, chem::GeochemRuntime& rt, int n,
                            const std::vector<double>& w, std::vector<double>& x) {
    const chem::GeochemSpec& g = caseSpec.fluid.geochem;
    if (g.initialSolution.empty()) throw std::runtime_error("geochemistry: *GCINITSOL missing");
    const auto nc = static_cast<std::size_t>(rt.numComponents);
    const auto nk = static_cast<std::size_t>(rt.numKinetic);
    const auto first = static_cast<std::size_t>(rt.componentOffset);
    const std::size_t cells = w.size();
    if (x.size() != cells * static_cast<std::size_t>(n) || first + nc + nk > static_cast<std::size_t>(n))
        throw std::logic_error("geochemistry set-up: the state does not fit the runtime's variables");

    rt.componentScales.assign(nc + nk, 0.0);
    rt.cellCec.assign(cells, rt.cec);
    if (!rt.siteTotals.empty()) rt.cellSiteScale.assign(cells, 1.0);
    const chem::SpeciatedSolution& initial = rt.solution(g.initialSolution);
    const double r = initial.dissolvedMass;
    const bool perKg = g.amountsPerKgWater;

    for (std::size_t c = 0; c < cells; ++c) {
        const double waterPerPv = w[c] / (1.0 + r);
        if (perKg) {
            rt.cellCec[c] = rt.cec * waterPerPv;
            if (!rt.cellSiteScale.empty()) rt.cellSiteScale[c] = waterPerPv;
        }
        const std::vector<double> t = rt.initialState(g.initialSolution, w[c], g.initialMinerals, perKg);
        const std::vector<double> t0 = rt.initialState(g.initialSolution, w[c], {}, false);
        double* cell = x.data() + c * static_cast<std::size_t>(n) + first;
        for (std::size_t j = 0; j < nc; ++j) {
            cell[j] = t[j];
            rt.componentScales[j] = std::max(rt.componentScales[j], std::fabs(t0[j]));
        }
        const double f = perKg ? waterPerPv : 1.0;
        for (std::size_t k = 0; k < nk; ++k) {
            const std::string& phase =
                rt.system.phases[static_cast<std::size_t>(rt.kineticPhaseIndex[k])].name;
            double amount = 0.0;
            for (const auto& [name, value] : g.initialMinerals)
                if (upper(name) == upper(phase)) amount = f * value;
            cell[nc + k] = amount;
            rt.componentScales[nc + k] =
                std::max({rt.kineticMinerals[k].m0, amount, rt.componentScales[nc + k]});
        }
    }

    // Injected waters raise the scales of what they bring in.
    if (caseSpec.fluid.pvtRegions.empty())
        throw std::runtime_error("geochemistry: the case has no PVT region");
    const double rhoW = caseSpec.fluid.pvtRegions.front().waterDensity;
    for (const ReportStep& step : caseSpec.schedule)
        for (const WellSpec& well : step.wells) {
            if (well.injectedSolution.empty()) continue;
            const chem::SpeciatedSolution& s = rt.solution(well.injectedSolution);
            for (std::size_t j = 0; j < nc && j < s.concentrations.size(); ++j)
                rt.componentScales[j] =
                    std::max(rt.componentScales[j], std::fabs(s.concentrations[j]) * rhoW);
        }
    for (double& s : rt.componentScales) s = std::max(s, kSmallestScale);

    std::string line = "geochemistry: " + std::to_string(nc) + " components (";
    for (std::size_t j = 0; j < rt.system.elements.size(); ++j)
        line += (j ? " " : "") + rt.system.elements[j];
    char tail[256];
    std::snprintf(tail, sizeof tail,
                  "), %zu aqueous species, %zu equilibrium phases, %zu exchange species, CEC %g eq/m3 PV\n",
                  rt.system.species.size(), rt.system.phases.size(), rt.system.exchangeSpecies.size(),
                  rt.cec);
    line += tail;
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void geochemReportState(const chem::GeochemRuntime& rt, CellReportState& s) {
    const chem::ChemicalSystem& sys = rt.system;
    GeochemReport& gc = s.geochem;
    s.hasGeochem = true;
    gc.componentNames = sys.elements;
    for (const chem::AqueousSpecies& species : sys.species) gc.speciesNames.push_back(species.name);
    for (const chem::EquilibriumPhase& phase : sys.phases) gc.phaseNames.push_back(phase.name);
    gc.phaseIsMineral.assign(sys.phases.size(), true);
    for (const std::int32_t k : rt.kineticPhaseIndex)
        gc.kineticMinerals.push_back(sys.phases[static_cast<std::size_t>(k)].name);
    gc.firstKineticVariable = rt.componentOffset + rt.numComponents;
    for (const std::vector<double>& rates : rt.kineticRates)
        gc.kineticRates.insert(gc.kineticRates.end(), rates.begin(), rates.end());
    for (const chem::ExchangeSpecies& x : sys.exchangeSpecies) gc.exchangeNames.push_back(x.name);
    gc.wettabilityAlteration = rt.wettabilityEnabled;
    gc.wettabilityWeight = rt.cellOmega;
    const std::size_t cells = s.cells.size();
    gc.cells.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
        GeochemCellResult& out = gc.cells[c];
        for (std::int32_t j = 0; j < rt.numComponents; ++j)
            out.totals.push_back(s.unknown(c, rt.componentOffset + j));
        if (c >= rt.cellResults.size()) continue;
        const chem::EquilibriumResult& r = rt.cellResults[c];
        out.pH = r.pH;
        out.ionicStrength = r.ionicStrength;
        out.waterMass = r.waterMass;
        out.molalities = r.molality;
        out.phaseAmounts = r.phaseAmount;
        out.saturationIndices = r.saturationIndex;
        out.exchangeFractions = r.exchangeFraction;
    }
}

}  // namespace zan
