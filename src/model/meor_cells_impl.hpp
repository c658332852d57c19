#pragma once
// Cell terms of the microbial flood: the biofilm that does not flow and plugs pores, biopolymer water
// viscosity, biosurfactant tension with its capillary-number and wettability weight towards a
// low-tension table set, product and substrate adsorption, and the Monod growth sources of the six
// microbial components. Also the water-oil curve blend between two table sets that they use.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/ad.hpp"
#include "core/flood_kernels.hpp"
#include "core/sat_table.hpp"
#include "core/unit_factors.hpp"
#include "grid/cell_static.hpp"
#include "model/cell_props.hpp"
#include "model/chem_flood_cells_impl.hpp"
#include "model/chem_flood_setup.hpp"

namespace zan::floodcell {

// Water-oil curves of the cell blended with weight omega between its own table set and the set
// `other`, each read unscaled at the water saturation mapped through its own critical water and
// residual oil saturations: krw and kro replaced, pcow too when withPc is set. A weight of 0 without
// derivatives leaves everything as it is.
template <int N>
void blendWaterOilCurves(const std::vector<SatTable>& satTables, const CellStatic& cs,
                         const CellProps<N>& record, AD<N> (&kr)[3], AD<N>& pcow, std::int32_t other,
                         const AD<N>& omega, bool withPc) {
    if (omega.value <= 0.0) {
        bool constant = true;
        for (int k = 0; k < N; ++k) constant = constant && omega.d[static_cast<std::size_t>(k)] == 0.0;
        if (constant) return;
    }
    const SatTable& own = satTables.at(static_cast<std::size_t>(cs.rockType));
    const SatTable& alt = satTables.at(static_cast<std::size_t>(other));
    const AD<N>& sw = record.saturation[0];
    own.interpolateMiscible<N>(alt, omega, sw, kr[0], kr[1]);
    if (!withPc) return;
    const AD<N> swcr = (1.0 - omega) * own.swCritical + omega * alt.swCritical;
    const AD<N> sorw = (1.0 - omega) * own.sorw + omega * alt.sorw;
    const AD<N> sNorm = (sw - swcr) / (1.0 - swcr - sorw);
    const AD<N> swOwn = own.swCritical + sNorm * (1.0 - own.swCritical - own.sorw);
    const AD<N> swAlt = alt.swCritical + sNorm * (1.0 - alt.swCritical - alt.sorw);
    pcow = (1.0 - omega) * own.pcow.eval(swOwn) + omega * alt.pcow.eval(swAlt);
}

// Value of x, or the constant `floor` when x lies below it.
template <int N>
AD<N> atLeast(const AD<N>& x, double floor) {
    return x.value < floor ? AD<N>(floor) : x;
}

// Temperature window of growth at the cell's static temperature (deg C), 1 without a window.
inline double growthTemperatureFactor(const MeorParams& m, double celsius) {
    if (!(m.tMax > m.tMin)) return 1.0;
    return peakWindowAD(AD<1>(celsius), m.tMin, m.tOpt, m.tMax, m.tExponent).value;
}

// The microbial terms of one cell (components X, S, P, B, salt and attached biomass from chem.meorIndex
// on), after the rock-fluid curves and before the surfactant step. meorVel and meorPHist hold the flow
// velocity and the largest product value per cell (each empty reads 0). Returns the substrate source.
template <int N>
double meorProperties(const ChemFloodSetup& chem, const std::vector<SatTable>& satTables,
                      const CellStatic& cs, int cell, const double* xc, const std::vector<double>& meorVel,
                      const std::vector<double>& meorPHist, int nComponents, CellProps<N>& out,
                      AD<N> (&kr)[3]) {
    if constexpr (N < 8) {
        throw std::logic_error("meorProperties: *MEOR needs at least 8 equations per cell");
    } else {
        const MeorParams& m = chem.meor;
        const int i0 = chem.meorIndex;
        const auto at = [](int k) { return static_cast<std::size_t>(k); };
        const AD<N> bio(xc[i0], i0);
        const AD<N> substrate(xc[i0 + 1], i0 + 1);
        const AD<N> product(xc[i0 + 2], i0 + 2);
        const AD<N> biopolymer(xc[i0 + 3], i0 + 3);
        const AD<N> salt(xc[i0 + 4], i0 + 4);
        const AD<N> biofilm(xc[i0 + 5], i0 + 5);
        auto& pp = out.phaseProps;

        // The attached biomass does not flow.
        for (int j = 0; j < 3; ++j) pp.x[at(j)][at(i0 + 5)] = AD<N>(0.0);

        AD<N>& muW = pp.mu[0];
        if (m.biopolymerA1 != 0.0 || m.biopolymerA2 != 0.0 || m.biopolymerA3 != 0.0)
            muW = muW * polymerViscosityFactorAD(m, biopolymer, salt);

        // Interfacial tension falls logarithmically with the biosurfactant down to its value at the cmc.
        AD<N> sigma(m.ift0);
        if (m.cmc != 0.0) {
            const double tau = (m.ift0 - m.iftCmc) / std::log(1.0 + m.cmcOverA);
            sigma = m.ift0 - tau * log(1.0 + (m.cmcOverA / m.cmc) * atLeast(product, 0.0));
            if (!(sigma.value > m.iftCmc)) sigma = AD<N>(m.iftCmc);
        }

        const double v = historyOf(meorVel, cell);
        const AD<N> nc = atLeast(v * muW / sigma, 1e-300);
        AD<N> wNc = (log(nc) - std::log(m.ncCrit)) / (std::log(m.ncFull) - std::log(m.ncCrit));
        if (wNc.value < 0.0) {
            wNc = AD<N>(0.0);
        } else if (wNc.value > 1.0) {
            wNc = AD<N>(1.0);
        }

        const double history = historyOf(meorPHist, cell);
        const AD<N> productW = m.adsorptionIrreversible && history > product.value ? AD<N>(history) : product;
        const double gmaxP = m.adsorption[0];
        const double kP = m.adsorption[1];
        AD<N> omega = wNc;
        if (m.wetDelta > 0.0) {
            const AD<N> pPlus = atLeast(productW, 0.0);
            const AD<N> theta = kP * pPlus / (1.0 + kP * pPlus);
            omega = 1.0 - (1.0 - m.wetDelta * theta) * (1.0 - wNc);
        }
        out.processToWrite().meorWeight = omega;
        out.processToWrite().meorIft = sigma.value;
        out.processToWrite().meorCapillaryNumber = nc.value;
        out.processToWrite().meorProduct = xc[i0 + 2];

        if (m.lowIftTable >= 0) {
            AD<N> scratchPc(0.0);
            blendWaterOilCurves(satTables, cs, out, kr, scratchPc, m.lowIftTable, omega, false);
        }

        // Biofilm plugging: the pore fraction left open and a Kozeny-Carman permeability factor.
        AD<N> open(1.0);
        out.processToWrite().permeabilityFactor = AD<N>(1.0);
        const double phi0 = cs.porosity;
        if (std::isfinite(m.rhoBiofilm)) {
            open = 1.0 - biofilm / m.rhoBiofilm;
            if (m.minPoreFraction > open.value) open = AD<N>(m.minPoreFraction);
            const AD<N> ratio = (1.0 - phi0) / (1.0 - phi0 * open);
            out.processToWrite().permeabilityFactor = open * open * open * ratio * ratio;
        }
        for (int c = 0; c < nComponents; ++c) out.accumulation[at(c)] *= open;
        out.accumulation[at(i0 + 5)] = biofilm;

        const double rockFactor = (1.0 - phi0) / phi0 * m.adsorption[2];
        if (gmaxP > 0.0)
            out.accumulation[at(i0 + 2)] += rockFactor * gmaxP * kP * productW / (1.0 + kP * productW);
        const double gmaxS = m.nutrientAdsorption[0];
        const double kS = m.nutrientAdsorption[1];
        if (gmaxS > 0.0)
            out.accumulation[at(i0 + 1)] += rockFactor * gmaxS * kS * substrate / (1.0 + kS * substrate);

        // Monod growth with temperature, salinity and product-inhibition factors.
        const AD<N> water = pp.present[0] ? pp.rho[0] * out.saturation[0] : AD<N>(0.0);
        const AD<N> h = water * out.poreVolumeFactor * open / chem.waterDensity;
        const AD<N> planktonic = h * bio;
        const AD<N> total = planktonic + biofilm;
        const double gT = growthTemperatureFactor(m, cs.temperature - kKelvinAtZeroCelsius);
        AD<N> gI(1.0);
        if (m.inhibition > 0.0) gI = 1.0 / (1.0 + atLeast(product, 0.0) / m.inhibition);
        AD<N> gS(1.0);
        if (m.useWaterActivity) {
            if (m.awMax > m.awMin) {
                const AD<N> aw = exp((-2.0 * 0.018015 * m.awFourth / 58.443) * atLeast(salt, 0.0));
                gS = peakWindowAD(aw, m.awMin, m.awOpt, m.awMax, 2.0);
            }
        } else if (m.sMax > m.sMin) {
            gS = peakWindowAD(salt, m.sMin, m.sOpt, m.sMax, m.sExponent);
        }
        const AD<N> mu = m.muMax * substrate / (m.ks + substrate) * gT * gS * gI;

        auto& source = out.processToWrite().source;
        for (int k = 0; k < 6; ++k) source[at(i0 + k)] = AD<N>(0.0);
        const double kAtt = m.attachmentRate;
        const double kDet = m.detachmentRate;
        source[at(i0)] = (mu - m.decayRate - kAtt) * planktonic + kDet * biofilm;
        AD<N> consumed = mu * total / m.yxs;
        if (m.maintenance > 0.0) consumed += m.maintenance * total * substrate / (m.ks + substrate);
        source[at(i0 + 1)] = -consumed;
        source[at(i0 + 2)] = m.productYield * mu * total + m.productRate * total;
        source[at(i0 + 3)] = m.biopolymerYield * mu * total + m.biopolymerRate * total;
        source[at(i0 + 5)] = kAtt * planktonic + (mu - m.decayRate - kDet) * biofilm;
        return -consumed.value;
    }
}

}  // namespace zan::floodcell
