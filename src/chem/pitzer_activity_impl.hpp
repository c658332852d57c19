#pragma once
// Pitzer activity coefficients and water activity of one solution state on values with M slots.
#include <array>
#include <cmath>
#include <vector>

#include "chem/pitzer_kernels.hpp"
#include "chem/pitzer_model.hpp"

namespace zan::chem {

namespace pitzer_detail {
// -Aphi (s / (1 + b s) + (2 / b) ln(1 + b s)).
// A parameter's temperature function with its temperature derivative.
template <int M>
AD<M> temperatureTerm(const std::array<double, 6>& a, const AD<M>& T) {
    const double t = T.value;
    const double slope = -a[1] / (t * t) + a[2] / t + a[3] + 2.0 * a[4] * t - 2.0 * a[5] / (t * t * t);
    AD<M> r(pitzerTemperatureTerm(a, t));
    for (int k = 0; k < M; ++k) r.d[k] = slope * T.d[k];
    return r;
}

template <int M>
AD<M> debyeHueckelTerm(const AD<M>& aphi, const AD<M>& s, const AD<M>& b) {
    return -aphi * (s / (1.0 + b * s) + (2.0 / b) * log(1.0 + b * s));
}
}  // namespace pitzer_detail

template <int M>
void PitzerModel::activityCoefficients(const std::vector<AD<M>>& molalities, const AD<M>& I, const AD<M>& T,
                                       const AD<M>& P, const AD<M>& aphiFallback, std::vector<AD<M>>& lnGamma,
                                       AD<M>& lnAw) const {
    using A = AD<M>;
    using pitzer_detail::debyeHueckelTerm;
    using pitzer_detail::temperatureTerm;
    const int n = speciesCount;
    const int N = static_cast<int>(charges.size());
    std::vector<A> m(static_cast<std::size_t>(N), A(0.0));
    std::vector<A> L(static_cast<std::size_t>(N), A(0.0));
    for (int i = 0; i < n; ++i) m[i] = molalities[i];
    A Sm(0.0), Z(0.0);
    for (int i = 0; i < n; ++i) {
        Sm += m[i];
        Z += std::fabs(charges[i]) * m[i];
    }
    const A aphiUsed = aphiGiven > 0 ? temperatureTerm<M>(aphi, T) : aphiFallback;
    const A s = I.value > 0.0 ? sqrt(I) : A(0.0);
    const A b0(1.2);
    A F0 = debyeHueckelTerm<M>(aphiUsed, s, b0);
    A F1 = F0, F2 = F0;
    if (P.value > 1.0) {
        const A p1 = (7e-5 + 1.93e-9 * (T - 250.0) * (T - 250.0)) * P;
        const A b1 = p1.value < 0.2 ? 1.2 - p1 : A(1.0);
        const A p2 = T.value > 263.0 ? 9.65e-10 * pow(T - 263.0, 2.773) * pow(P, 0.623) : p1;
        const A b2 = p2.value < 0.2 ? 1.2 - p2 : A(1.0);
        F1 = debyeHueckelTerm<M>(aphiUsed, s, b1);
        F2 = debyeHueckelTerm<M>(aphiUsed, s, b2);
    }
    // MacInnes reference: ln gamma(+-) of KCl at molality I.
    auto termValue = [&](int index) {
        return index >= 0 ? temperatureTerm<M>(params[index].coef, T) : A(0.0);
    };
    A g = F1;
    {
        const A kb0 = termValue(kclB0), kb1 = termValue(kclB1), kc0 = termValue(kclC0);
        g += 2.0 * kb0 * I + 1.5 * kc0 * I * I;
        const A x = 2.0 * s;
        if (x.value != 0.0 && kb1.value != 0.0)
            g += 2.0 * kb1 * I * (1.0 - exp(-x) * (1.0 + x - 0.5 * x * x)) / (x * x);
    }
    A S = -aphiUsed * I * s / (1.0 + 1.2 * s);
    A Q(0.0);
    for (const PitzerParam& t : params) {
        const int i = t.species[0], j = t.species[1], k = t.species[2];
        if (i < 0) continue;
        const A v = t.type == kPitzerEtheta ? A(0.0) : temperatureTerm<M>(t.coef, T);
        switch (t.type) {
            case kPitzerB0:
            case kPitzerTheta:
                L[i] += 2.0 * v * m[j];
                L[j] += 2.0 * v * m[i];
                S += v * m[i] * m[j];
                break;
            case kPitzerB1:
            case kPitzerB2: {
                if (v.value == 0.0) break;
                const A x = t.alpha * s;
                const A G = pitzerG<M>(x);
                const A Gp = pitzerGPrime<M>(x);
                L[i] += 2.0 * v * m[j] * G;
                L[j] += 2.0 * v * m[i] * G;
                if (x.value != 0.0) {
                    const A f = v * m[i] * m[j] * Gp / I;
                    F0 += f;
                    F1 += f;
                    F2 += f;
                }
                S += v * m[i] * m[j] * exp(-x);
                break;
            }
            case kPitzerC0: {
                const A c = v / (2.0 * std::sqrt(std::fabs(charges[i] * charges[j])));
                L[i] += c * m[j] * Z;
                L[j] += c * m[i] * Z;
                S += c * m[i] * m[j] * Z;
                Q += c * m[i] * m[j];
                break;
            }
            case kPitzerEtheta: {
                if (!useEtheta || charges[i] == charges[j] || !(I.value > 0.0)) break;
                A E, Ep;
                pitzerETheta<M>(charges[i], charges[j], I, aphiUsed, E, Ep);
                L[i] += 2.0 * m[j] * E;
                L[j] += 2.0 * m[i] * E;
                const A f = m[i] * m[j] * Ep;
                F0 += f;
                F1 += f;
                F2 += f;
                S += m[i] * m[j] * (E + I * Ep);
                break;
            }
            case kPitzerLambda:
                L[i] += (v * t.lnCoef[0]) * m[j];
                L[j] += (v * t.lnCoef[1]) * m[i];
                S += (v * t.osCoef) * m[i] * m[j];
                break;
            case kPitzerMu:
                L[i] += (v * t.lnCoef[0]) * m[j] * m[k];
                L[j] += (v * t.lnCoef[1]) * m[i] * m[k];
                L[k] += (v * t.lnCoef[2]) * m[i] * m[j];
                S += (v * t.osCoef) * m[i] * m[j] * m[k];
                break;
            case kPitzerPsi:
            case kPitzerZeta:
            case kPitzerEta:
                L[i] += v * m[j] * m[k];
                L[j] += v * m[i] * m[k];
                L[k] += v * m[i] * m[j];
                S += v * m[i] * m[j] * m[k];
                break;
            default:
                break;
        }
    }
    for (int e = 0; e < N; ++e) {
        const double z = charges[e];
        if (z == 0.0) continue;
        const double az = std::fabs(z);
        const A& F = az == 1.0 ? F1 : (az == 2.0 ? F2 : F0);
        L[e] += (z * z) * F + az * Q;
    }
    if (macInnes && chlorideIndex >= 0) {
        const A d = L[chlorideIndex] - g;
        for (int e = 0; e < N; ++e)
            if (charges[e] != 0.0) L[e] += charges[e] * d;
    }
    lnGamma.assign(L.begin(), L.begin() + n);
    // Osmotic coefficient phi = 1 + 2 S / Sm, ln aw = -phi Sm / 55.50837 = -(Sm + 2 S) / 55.50837.
    lnAw = -(Sm + 2.0 * S) / 55.50837;
}

}  // namespace zan::chem
