#pragma once
// The equations of one batch of water on values with M derivatives: the speciation residual of
// the damped Newton (40 slots), the local-equilibrium residual of the derivatives (64 slots) and,
// on one slot, the double-precision speciation of a solved state. One body serves all three.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "chem/chemical_system.hpp"
#include "chem/equations.hpp"
#include "chem/molar_volume.hpp"
#include "chem/pitzer_model.hpp"
#include "chem/solvent.hpp"
#include "chem/thermo.hpp"
#include "core/unit_factors.hpp"

namespace zan::chem {

template <int M>
AD<M> activityLog10(const AD<M>& I, const AD<M>& A, const AD<M>& B, const AD<M>& sqrtI, int code, double z,
                    double a0, double b) {
    if (code == 0) return b * I;
    if (code == 1) return -(A * (z * z)) * (sqrtI / (1.0 + sqrtI) - 0.3 * I);
    return -(A * (z * z)) * sqrtI / (1.0 + a0 * B * sqrtI) + b * I;
}

template <int M>
void evaluateEquations(const EquilibriumProblem& problem, const std::vector<AD<M>>& y,
                       const std::vector<int>& active, const EquilibriumInput& input,
                       const std::vector<AD<M>>& totals, const AD<M>& mass, const AD<M>& T, const AD<M>& P,
                       double pinnedLnH, std::vector<AD<M>>& res, const EquationExtras<M>& extras) {
    using A = AD<M>;
    const ChemicalSystem& sys = *problem.system;
    const PitzerModel* pitzer = problem.pitzer;
    const int nC = static_cast<int>(sys.components.size());
    const int nS = static_cast<int>(sys.species.size());
    const int hasX = sys.exchangeSpecies.empty() ? 0 : 1;
    const int nSite = static_cast<int>(sys.surfaceSites.size());
    const int nSurf = static_cast<int>(sys.surfaces.size());
    const int nA = static_cast<int>(active.size());
    const int base0 = nC + 3 + hasX + nSite + nSurf;
    const int base = base0 + (pitzer != nullptr ? nS - nC : 0);
    const int n = base + nA;
    res.assign(static_cast<std::size_t>(n), A(0.0));

    const A W = exp(y[nC]);
    const A& I = y[nC + 1];
    const A& lnAw = y[nC + 2];
    const A aw = exp(lnAw);
    const SolventProperties<M> S = solventProperties<M>(T - kKelvinAtZeroCelsius, P, aw);
    const A sqrtI = I.value > 0.0 ? sqrt(I) : A(1e-15);

    // Pressure correction of log K: only above 1 atm.
    const A cP = pressureFactor<M>(S.pressure, T);
    const bool pressureTerms = cP.value != 0.0;
    std::vector<A> masterVolume;
    VolumeContext<M> volumes{};
    if (pressureTerms) {
        volumes = volumeContext<M>(S, T, I);
        volumes.sqrtI = sqrtI;
        masterVolume.resize(static_cast<std::size_t>(nC));
        for (int k = 0; k < nC; ++k)
            masterVolume[k] =
                speciesMolarVolume<M>(volumes, sys.species[k].molarVolume, sys.species[k].charge);
    }
    // Master side of a reaction volume: nw Vw + sum of nu_k V_k.
    auto masterSide = [&](const std::vector<double>& nu, double nw) {
        A v = nw * S.waterVolume;
        for (int k = 0; k < nC; ++k)
            if (nu[k] != 0.0) v += nu[k] * masterVolume[k];
        return v;
    };

    // Activity coefficients.
    std::vector<A> lnGamma(static_cast<std::size_t>(nS));
    std::vector<A> lnM(static_cast<std::size_t>(nS));
    std::vector<A> m(static_cast<std::size_t>(nS));
    A lnAwPitzer;
    for (int k = 0; k < nC; ++k) lnM[k] = y[k];
    if (pitzer == nullptr) {
        for (int i = 0; i < nS; ++i) {
            const AqueousSpecies& s = sys.species[i];
            lnGamma[i] = kLn10 * activityLog10<M>(I, S.debyeA, S.debyeB, sqrtI, s.activityModel, s.charge,
                                                  s.gammaA, s.gammaB);
        }
    } else {
        for (int i = nC; i < nS; ++i) lnM[i] = y[base0 + i - nC];
        for (int i = 0; i < nS; ++i) m[i] = exp(lnM[i]);
        pitzer->activityCoefficients<M>(m, I, T, P, 0.7675283643313486 * S.debyeA, lnGamma, lnAwPitzer);
    }
    std::vector<A> lnA(static_cast<std::size_t>(nC));
    for (int k = 0; k < nC; ++k) lnA[k] = y[k] + lnGamma[k];
    // Mass action of a product: ln K + nw ln aw + sum nu_k ln a_k, less the pressure term.
    auto massAction = [&](const std::vector<double>& nu, double nw, const std::vector<LogKTerm>& logK) {
        A L = kLn10 * sumLogK<M>(logK, T);
        if (nw != 0.0) L += nw * lnAw;
        for (int k = 0; k < nC; ++k)
            if (nu[k] != 0.0) L += nu[k] * lnA[k];
        return L;
    };

    // Secondary species.
    for (int i = nC; i < nS; ++i) {
        const AqueousSpecies& s = sys.species[i];
        A L = massAction(s.stoichiometry, s.waterCoefficient, s.logK) - lnGamma[i];
        if (pressureTerms)
            L -= cP * (speciesMolarVolume<M>(volumes, s.molarVolume, s.charge) -
                       masterSide(s.stoichiometry, s.waterCoefficient));
        if (pitzer == nullptr)
            lnM[i] = L;
        else
            res[base0 + i - nC] = y[base0 + i - nC] - L;
    }
    if (pitzer == nullptr)
        for (int i = 0; i < nS; ++i) m[i] = exp(lnM[i]);

    A sumM(0.0), sumZ2M(0.0), sumGM(0.0);
    std::vector<A> C(static_cast<std::size_t>(nC), A(0.0));
    std::vector<double> scale(static_cast<std::size_t>(nC), 0.0);
    for (int i = 0; i < nS; ++i) {
        const AqueousSpecies& s = sys.species[i];
        sumM += m[i];
        if (s.charge != 0.0) sumZ2M += (s.charge * s.charge) * m[i];
        sumGM += s.molarMass * m[i];
        for (int k = 0; k < nC; ++k) {
            const double nu = s.stoichiometry[k];
            if (nu == 0.0) continue;
            C[k] += nu * m[i];
            scale[k] += std::fabs(nu) * m[i].value;
        }
    }
    for (int k = 0; k < nC; ++k) scale[k] *= W.value;

    // Mole balances collect every carrier; the scale sums their magnitudes.
    std::vector<A> balance(static_cast<std::size_t>(nC));
    for (int k = 0; k < nC; ++k) balance[k] = W * C[k];
    auto addCarrier = [&](const std::vector<double>& nu, const A& amount) {
        for (int k = 0; k < nC; ++k) {
            if (nu[k] == 0.0) continue;
            const A term = nu[k] * amount;
            balance[k] += term;
            scale[k] += std::fabs(term.value);
        }
    };

    // Exchange: Gaines-Thomas equivalent fractions.
    const int nX = static_cast<int>(sys.exchangeSpecies.size());
    std::vector<A> beta(static_cast<std::size_t>(nX));
    A sumBeta(0.0);
    for (int e = 0; e < nX; ++e) {
        const ExchangeSpecies& x = sys.exchangeSpecies[e];
        A L = massAction(x.stoichiometry, x.waterCoefficient, x.logK) + x.sites * y[nC + 3];
        if (pressureTerms)
            L -= cP * (speciesMolarVolume<M>(volumes, x.molarVolume, 0.0) -
                       masterSide(x.stoichiometry, x.waterCoefficient));
        if (pitzer != nullptr) {
            for (const auto& [i, c] : x.aqueousLinks) L -= c * lnGamma[i];
        } else if (x.activityModel == 1 || x.activityModel == 2) {
            L -= (x.cationRatio * kLn10) * activityLog10<M>(I, S.debyeA, S.debyeB, sqrtI, x.activityModel,
                                                            x.cationCharge, x.gammaA, x.gammaB);
        }
        beta[e] = exp(L);
        sumBeta += beta[e];
        addCarrier(x.stoichiometry, input.cec * beta[e] / x.sites);
    }

    // Active phases: their amounts carry components.
    for (int q = 0; q < nA; ++q) addCarrier(sys.phases[active[q]].stoichiometry, y[base + q]);

    // Surfaces.
    const int nSS = static_cast<int>(sys.surfaceSpecies.size());
    std::vector<A> siteSum(static_cast<std::size_t>(nSite), A(0.0));
    std::vector<A> charge(static_cast<std::size_t>(nSurf), A(0.0));
    std::vector<A> surfaceAmount(static_cast<std::size_t>(nSS));
    for (int s = 0; s < nSS; ++s) {
        const SurfaceSpecies& sp = sys.surfaceSpecies[s];
        const int g = sys.surfaceSites[sp.site].surface;
        const A& psi = y[nC + 3 + hasX + nSite + g];
        A L = massAction(sp.stoichiometry, sp.waterCoefficient, sp.logK) + y[nC + 3 + hasX + sp.site];
        if (sp.componentCharge != 0.0) L -= (2.0 * sp.componentCharge) * psi;
        surfaceAmount[s] = exp(L);
        siteSum[sp.site] += surfaceAmount[s];
        if (sp.charge != 0.0) charge[g] += sp.charge * surfaceAmount[s];
        addCarrier(sp.stoichiometry, surfaceAmount[s]);
    }

    // Rows.
    for (int k = 0; k < nC; ++k) {
        const double D = std::fabs(totals[k].value) + scale[k];
        res[k] = (balance[k] - totals[k]) / std::max(D, 1e-300);
    }
    if (std::fabs(pinnedLnH) <= std::numeric_limits<double>::max()) res[0] = lnA[0] - pinnedLnH;
    if (input.fixedWaterMass)
        res[nC] = y[nC] - log(mass);
    else
        res[nC] = (W * (1.0 + sumGM) - mass) / mass.value;
    res[nC + 1] = I - 0.5 * sumZ2M;
    res[nC + 2] = pitzer == nullptr ? aw - (1.0 - 0.017 * sumM) : lnAw - lnAwPitzer;
    if (hasX == 1) res[nC + 3] = sumBeta - 1.0;
    for (int k = 0; k < nSite; ++k) {
        const int row = nC + 3 + hasX + k;
        if (k < static_cast<int>(input.siteTotals.size()) && input.siteTotals[k] > 0.0)
            res[row] = siteSum[k] / input.siteTotals[k] - 1.0;
        else
            res[row] = y[row] + 69.0;
    }
    for (int g = 0; g < nSurf; ++g) {
        const int row = nC + 3 + hasX + nSite + g;
        const double area = g < static_cast<int>(input.surfaceArea.size()) ? input.surfaceArea[g] : 0.0;
        if (!(area > 0.0)) {
            res[row] = y[row];
            continue;
        }
        const A kappa = sqrt(8.0 * S.dielectric * 8.854e-12 * 8.3147 * T * 1000.0);
        const A rI = sqrt(I.value > 0.0 ? I : I - I.value + 1e-30);
        const A sinhPsi = 0.5 * (exp(y[row]) - exp(-y[row]));
        double D = 0.0;
        for (int k = 0; k < nSite; ++k)
            if (sys.surfaceSites[k].surface == g && k < static_cast<int>(input.siteTotals.size()))
                D += input.siteTotals[k];
        res[row] = ((area / 96493.5) * kappa * rI * sinhPsi - charge[g]) / std::max(D, 1e-300);
    }
    // ln(IAP / K) of a phase at T and the pressure in use.
    auto saturation = [&](int p) {
        const EquilibriumPhase& ph = sys.phases[p];
        A L = massAction(ph.stoichiometry, ph.waterCoefficient, {});
        L -= kLn10 * sumLogK<M>(ph.logK, T);
        if (pressureTerms) L += cP * (masterSide(ph.stoichiometry, ph.waterCoefficient) - ph.molarVolume);
        return L;
    };
    for (int q = 0; q < nA; ++q) res[base + q] = saturation(active[q]);

    if (extras.dissolved != nullptr) {
        extras.dissolved->resize(static_cast<std::size_t>(nC));
        for (int k = 0; k < nC; ++k) (*extras.dissolved)[k] = W * C[k] / mass;
    }
    if (extras.activity != nullptr) {
        std::vector<A>& act = *extras.activity;
        act.clear();
        act.insert(act.end(), lnA.begin(), lnA.end());
        act.push_back(lnAw);
        act.insert(act.end(), beta.begin(), beta.end());
        act.push_back(I);
    }
    if (extras.result != nullptr) {
        EquilibriumResult& r = *extras.result;
        r.waterMass = W.value;
        r.ionicStrength = I.value;
        r.waterActivity = aw.value;
        r.pH = -lnA[0].value / kLn10;
        r.molality.resize(static_cast<std::size_t>(nS));
        r.lnGamma.resize(static_cast<std::size_t>(nS));
        for (int i = 0; i < nS; ++i) {
            r.molality[i] = m[i].value;
            r.lnGamma[i] = lnGamma[i].value;
        }
        r.exchangeFraction.assign(static_cast<std::size_t>(nX), 0.0);
        r.exchangeAmount.assign(static_cast<std::size_t>(nX), 0.0);
        for (int e = 0; e < nX; ++e) {
            r.exchangeFraction[e] = beta[e].value;
            r.exchangeAmount[e] = input.cec * beta[e].value / sys.exchangeSpecies[e].sites;
        }
        r.surfaceAmount.resize(static_cast<std::size_t>(nSS));
        for (int s = 0; s < nSS; ++s) r.surfaceAmount[s] = surfaceAmount[s].value;
        r.surfacePotential.resize(static_cast<std::size_t>(nSurf));
        for (int g = 0; g < nSurf; ++g)
            r.surfacePotential[g] = 2.0 * 8.3147 * T.value / 96493.5 * y[nC + 3 + hasX + nSite + g].value;
        const int nPh = static_cast<int>(sys.phases.size());
        r.phaseAmount.assign(static_cast<std::size_t>(nPh), 0.0);
        for (int q = 0; q < nA; ++q) r.phaseAmount[active[q]] = y[base + q].value;
        r.saturationIndex.resize(static_cast<std::size_t>(nPh));
        for (int p = 0; p < nPh; ++p) r.saturationIndex[p] = saturation(p).value / kLn10;
        r.totalMolality.resize(static_cast<std::size_t>(nC));
        r.dissolved.resize(static_cast<std::size_t>(nC));
        for (int k = 0; k < nC; ++k) {
            r.totalMolality[k] = C[k].value;
            r.dissolved[k] = W.value * C[k].value / mass.value;
        }
        r.logActivity.resize(static_cast<std::size_t>(nC + 1));
        for (int k = 0; k < nC; ++k) r.logActivity[k] = lnA[k].value;
        r.logActivity[nC] = lnAw.value;
    }
}

}  // namespace zan::chem
