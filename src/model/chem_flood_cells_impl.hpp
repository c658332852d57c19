#pragma once
// Cell terms of the polymer, surfactant and alkaline floods: alkali adsorption and its factors, the
// surfactant tension, capillary number and miscible curves, polymer viscosity, adsorption, permeability
// reduction and inaccessible pore volume, and the adsorbing amounts of the three chemicals.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/ad.hpp"
#include "core/flood_kernels.hpp"
#include "core/sat_table.hpp"
#include "grid/cell_static.hpp"
#include "model/cell_props.hpp"
#include "model/chem_flood_setup.hpp"

namespace zan::floodcell {

// Entry `index` of a per-rock-type or per-region table list, or null for an empty list; the only entry
// of a one-entry list serves every index.
inline const Table* tableOrOnly(const std::vector<Table>& list, std::int32_t index) {
    if (list.empty()) return nullptr;
    if (list.size() == 1) return &list.front();
    return &list.at(index < 0 ? list.size() : static_cast<std::size_t>(index));
}

// History value h of a cell (0 when the history is not sized).
inline double historyOf(const std::vector<double>& history, int cell) {
    return static_cast<std::size_t>(cell) < history.size() ? history[static_cast<std::size_t>(cell)] : 0.0;
}

// The water-phase amount f Sw rho_w x_cw of component c per unit reference pore volume.
template <int N>
AD<N> waterAmount(const CellProps<N>& out, int c) {
    const auto& pp = out.phaseProps;
    if (!pp.present[0]) return AD<N>(0.0);
    return out.poreVolumeFactor * out.saturation[0] * pp.rho[0] * pp.x[0][static_cast<std::size_t>(c)];
}

// Alkali adsorption, the alkali factors of surfactant tension and of surfactant and polymer
// adsorption, and the alkali accumulation with its adsorbed amount.
template <int N>
void alkalineTerms(const ChemFloodSetup& chem, const CellStatic& cs, int cell, const double* xc,
                   const std::vector<double>& alkHist, CellProps<N>& out) {
    CellProcessTerms<N>& terms = out.processToWrite();
    const AlkalineSpec& alk = chem.alkaline;
    const int ia = chem.alkalineIndex;
    const std::int32_t rock = cs.rockType;
    const AD<N> ca(xc[ia], ia);
    const double ha = historyOf(alkHist, cell);
    const bool irreversible = !alk.rockAdsorptionIndex.empty() &&
                              surfactantRegionEntry(alk.rockAdsorptionIndex, rock, "ALKROCK") == 2;
    const AD<N> cAds = irreversible && ca.value < ha ? AD<N>(ha) : ca;

    AD<N> adsorbed(0.0);
    if (const Table* table = tableOrOnly(alk.adsorptionTables, rock)) {
        adsorbed = table->eval<N>(cAds);
    } else {
        const AlkalineLangmuir& r = surfactantRegionEntry(alk.langmuir, rock, "ADSORP *ALKALINE");
        double a = r.a1;
        if (r.permeabilityExponent != 0.0)
            a *= std::pow(r.referencePermeability / cs.meanPermeability, r.permeabilityExponent);
        if (cAds.value > 0.0) adsorbed = a * pow(cAds, r.exponent) / (1.0 + r.a3 * cAds);
    }
    terms.adsorbedAlkali = adsorbed.value;

    terms.alkaliIftFactor = AD<N>(1.0);
    terms.alkaliSurfactantAdsorptionFactor = AD<N>(1.0);
    terms.alkaliPolymerAdsorptionFactor = AD<N>(1.0);
    if (chem.surfactantOn()) {
        if (const Table* t = tableOrOnly(alk.iftMultiplierTables, cs.pvtRegion))
            terms.alkaliIftFactor = t->eval<N>(ca);
        if (const Table* t = tableOrOnly(alk.surfactantAdsorptionFactor, rock))
            terms.alkaliSurfactantAdsorptionFactor = t->eval<N>(cAds);
    }
    if (chem.polymerOn())
        if (const Table* t = tableOrOnly(alk.polymerAdsorptionFactor, rock))
            terms.alkaliPolymerAdsorptionFactor = t->eval<N>(cAds);

    const double rockDensity = chem.polymerOn()
                                   ? chem.polymer.rockDensity
                                   : surfactantRegionEntry(chem.surfactant.rockDensity, rock, "SURFROCK");
    out.accumulation[static_cast<std::size_t>(ia)] =
        waterAmount(out, ia) + ((1.0 - cs.porosity) / cs.porosity) * rockDensity * adsorbed;
}

// Capillary number log10(sqrt(F) / sigma) from sqrt(F) and sigma, -20 at and below a number of
// 1e-20, clamped to [-20, 20] (a floored or clamped value is a constant).
template <int M>
AD<M> logCapillaryNumber(const AD<M>& rootMeasure, const AD<M>& sigma) {
    if (!(rootMeasure.value > 0.0) || !(rootMeasure.value / sigma.value > 1e-20)) return AD<M>(-20.0);
    const AD<M> l = log10(rootMeasure / sigma);
    if (l.value < -20.0) return AD<M>(-20.0);
    if (l.value > 20.0) return AD<M>(20.0);
    return l;
}

// Surfactant terms of the rock-fluid chain: interfacial tension (with the alkali factor), capillary
// number, the weight between the rock type's and the *SURFNUM table set, the blended krw and kro with
// their sensitivity to the cell flow measure, the pcow scaled by the tension ratio and the
// *SURFVISC water viscosity. flowMeasure holds the cell flow measure per cell (empty before the first
// velocity pass); implicitVelocity asks for the flow-measure sensitivities.
template <int N>
void surfactantTables(const ChemFloodSetup& chem, const std::vector<SatTable>& satTables,
                      const CellStatic& cs, int cell, const double* xc,
                      const std::vector<double>& flowMeasure, bool implicitVelocity, CellProps<N>& out,
                      AD<N> (&kr)[3], AD<N>& pcow) {
    const SurfactantSpec& surf = chem.surfactant;
    CellProcessTerms<N>& terms = out.processToWrite();
    const int is = chem.surfactantIndex;
    const AD<N> cs0(xc[is], is);
    const Table& tension = surfactantRegionEntry(surf.iftTables, cs.pvtRegion, "SURFST");
    AD<N> sigma = tension.eval<N>(cs0);
    if (chem.alkalineOn()) {
        sigma *= terms.alkaliIftFactor;
        const double smallest = *std::min_element(tension.y.begin(), tension.y.end());
        if (sigma.value < smallest) sigma = AD<N>(smallest);
    }
    terms.interfacialTension = sigma.value;

    const double measure = flowMeasure.empty() ? 0.0 : flowMeasure.at(static_cast<std::size_t>(cell));
    const double root = measure > 0.0 ? std::sqrt(measure) : 0.0;
    terms.capillaryNumber = root / sigma.value;
    const Table& desaturation = surfactantRegionEntry(surf.capDesaturationTables, cs.rockType, "SURFCAPD");
    const AD<N> w = desaturation.eval<N>(logCapillaryNumber(AD<N>(root), sigma));
    terms.krInterpolationWeight = w;

    const SatTable& immiscible = satTables.at(static_cast<std::size_t>(cs.rockType));
    const SatTable& miscible = satTables.at(static_cast<std::size_t>(cs.surfactantRegion));
    immiscible.interpolateMiscible<N>(miscible, w, out.saturation[0], kr[0], kr[1]);

    // d kr / d F at fixed tension and saturation, through the weight's dependence on F.
    terms.krVelocitySensitivity = {0.0, 0.0, 0.0};
    if (implicitVelocity && measure > 0.0) {
        AD<1> rootOfF(root);
        rootOfF.d[0] = 0.5 / root;
        const AD<1> w1 = desaturation.eval<1>(logCapillaryNumber(rootOfF, AD<1>(sigma.value)));
        AD<1> krw1;
        AD<1> kro1;
        immiscible.interpolateMiscible<1>(miscible, w1, AD<1>(out.saturation[0].value), krw1, kro1);
        terms.krVelocitySensitivity = {krw1.d[0], kro1.d[0], 0.0};
    }

    double sigma0 = 0.0;
    double unused = 0.0;
    tension.eval(0.0, sigma0, unused);
    pcow = pcow * (sigma / sigma0);

    if (surf.referenceWaterViscosities.empty()) throw std::runtime_error("surfactant: *PVTW missing");
    const double muRef = surfactantRegionEntry(surf.referenceWaterViscosities, cs.pvtRegion, "PVTW");
    const Table& viscosity = surfactantRegionEntry(surf.viscosityTables, cs.pvtRegion, "SURFVISC");
    auto& mu = out.phaseProps.mu[0];
    mu = mu * viscosity.eval<N>(cs0) / muRef;
}

// Polymer viscosity, adsorption, permeability reduction and accumulation, after the mobilities.
template <int N>
void polymerTerms(const ChemFloodSetup& chem, const CellStatic& cs, int cell, const double* xc,
                  const std::vector<double>& adsHist, CellProps<N>& out) {
    CellProcessTerms<N>& terms = out.processToWrite();
    const PolymerSpec& polymer = chem.polymer;
    const int ip = chem.polymerIndex;
    const AD<N> cp(xc[ip], ip);
    // The salinity factor from the separated salinity of the geochemistry block's water molalities.
    if (polymer.saltDependent && !chem.geochem) throw std::runtime_error("*PLYSALT needs *GEOCHEM");
    const AD<N> salinityFactor = chem.polymerSalinityFactor<N>(out.phaseProps.x[0].data());
    chem.evaluateCell(out.phaseProps.mu[0], cp, terms.waterMobilityFactor, terms.polymerFluxFactor,
                      terms.polymerViscosityFactor, salinityFactor);

    AD<N> adsorbed = interpExtrapScanAD(polymer.adsorptionTable, cp) * terms.alkaliPolymerAdsorptionFactor;
    const double history = historyOf(adsHist, cell);
    if (!polymer.desorption && history > adsorbed.value) adsorbed = AD<N>(history);
    terms.adsorbedPolymer = adsorbed.value;
    terms.permeabilityReduction =
        1.0 + (polymer.residualResistanceFactor - 1.0) * adsorbed / polymer.maxAdsorption;
    out.mobility[0] = out.mobility[0] * terms.waterMobilityFactor / terms.permeabilityReduction;
    out.accumulation[static_cast<std::size_t>(ip)] =
        (1.0 - polymer.deadPoreVolume) * waterAmount(out, ip) +
        polymer.rockDensity * (cs.bulkToPore - out.poreVolumeFactor) * adsorbed;
}

// Surfactant adsorption and accumulation, and the mobility sensitivities to the flow measure.
template <int N>
void surfactantTerms(const ChemFloodSetup& chem, const CellStatic& cs, int cell, const double* xc,
                     const std::vector<double>& surfAdsHist, CellProps<N>& out) {
    CellProcessTerms<N>& terms = out.processToWrite();
    const SurfactantSpec& surf = chem.surfactant;
    const int is = chem.surfactantIndex;
    const std::int32_t rock = cs.rockType;
    const AD<N> c(xc[is], is);
    AD<N> adsorbed = surfactantRegionEntry(surf.adsorptionTables, rock, "SURFADS").eval<N>(c) *
                     terms.alkaliSurfactantAdsorptionFactor;
    const double history = historyOf(surfAdsHist, cell);
    if (surfactantRegionEntry(surf.rockAdsorptionIndex, rock, "SURFROCK") == 2 && history > adsorbed.value)
        adsorbed = AD<N>(history);
    terms.adsorbedSurfactant = adsorbed.value;
    const double rockDensity = surfactantRegionEntry(surf.rockDensity, rock, "SURFROCK");
    out.accumulation[static_cast<std::size_t>(is)] =
        waterAmount(out, is) + ((1.0 - cs.porosity) / cs.porosity) * rockDensity * adsorbed;

    const auto& pp = out.phaseProps;
    for (int j = 0; j < 3; ++j)
        terms.mobilityVelocitySensitivity[static_cast<std::size_t>(j)] =
            pp.present[j] ? terms.krVelocitySensitivity[static_cast<std::size_t>(j)] / pp.mu[j].value : 0.0;
    if (chem.polymerOn())
        terms.mobilityVelocitySensitivity[0] *=
            terms.waterMobilityFactor.value / terms.permeabilityReduction.value;
}

}  // namespace zan::floodcell
