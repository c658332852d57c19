#pragma once
// Body of the K-value thermal fluid; included by its instantiation files only.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/if97.hpp"
#include "core/kv_kvalue.hpp"
#include "core/physical_constants.hpp"
#include "core/unit_factors.hpp"
#include "fluids/kv_thermal_fluid.hpp"

namespace zan {

namespace kvdetail {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The temperature range of the fluid, K.
inline constexpr double kLowestTemperature = 200.0;
inline constexpr double kHighestTemperature = 1500.0;

// A number no other K-value fluid of the process carries.
inline std::uint64_t nextFluidId() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

template <int M>
AD<M> withDerivatives(double value, const std::array<double, static_cast<std::size_t>(M)>& d) {
    AD<M> r(value);
    r.d = d;
    return r;
}

// The plain Rachford-Rice function and its slope at V.
inline double rachfordRice(const double* z, const double* K, int n, double V, double& slope) {
    double f = 0.0;
    slope = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!(z[i] > 0.0)) continue;
        if (std::isinf(K[i])) {
            f += z[i] / V;
            slope -= z[i] / (V * V);
        } else {
            const double d = 1.0 + V * (K[i] - 1.0);
            f += z[i] * (K[i] - 1.0) / d;
            slope -= z[i] * (K[i] - 1.0) * (K[i] - 1.0) / (d * d);
        }
    }
    return f;
}

}  // namespace kvdetail

template <int N>
KvThermalFluid<N>::KvThermalFluid(KvComponentTable table, bool gasSaturationVariable)
    : table_(std::move(table)), id_(kvdetail::nextFluidId()), gasSaturationVariable_(gasSaturationVariable) {
    nc_ = static_cast<int>(table_.components.size());
    const std::string model = "*MODEL *KVTHERMAL: ";
    if (nc_ != N - 1 || nc_ > kKvMaxComponents)
        throw std::runtime_error(model + "N = number of components + 1");
    if (table_.components[0].phaseKind != 0) throw std::runtime_error(model + "component 1 must be water");
    for (int i = 0; i < nc_; ++i) {
        const KvComponent& c = table_.components[static_cast<std::size_t>(i)];
        if (!(c.molarMass > 0.0)) throw std::runtime_error(model + "*CMM of '" + c.name + "' must be > 0");
        if (c.phaseKind == 1 && !(c.molarDensity > 0.0))
            throw std::runtime_error(model + "*MOLDEN/*MASSDEN of oleic '" + c.name + "' required");
        if (c.phaseKind == 1 && !(c.liquidViscosityA > 0.0))
            throw std::runtime_error(model + "*AVISC of oleic '" + c.name + "' required");
        if (i > 0 && c.phaseKind == 0) throw std::runtime_error(model + "only one aqueous component (water)");
    }
    for (const KvComponent& c : table_.components) list_.push_back({c.name, c.molarMass});
}

// ---- Correlations -------------------------------------------------------------------------------

template <int N>
template <int M>
AD<M> KvThermalFluid<N>::kValue(int i, const AD<M>& p, const AD<M>& T) const {
    const KvComponent& c = table_.components[static_cast<std::size_t>(i)];
    if (c.phaseKind == 2) return AD<M>(0.0);
    return kvComponentKValue(c, i == 0, p, T);
}

template <int N>
double KvThermalFluid<N>::plainKValue(int i, double p, double T) const {
    if (table_.components[static_cast<std::size_t>(i)].phaseKind == 2) return kvdetail::kInfinity;
    return kValue<1>(i, AD<1>(p), AD<1>(T)).value;
}

template <int N>
bool KvThermalFluid<N>::volatileComponent(int i) const {
    const KvComponent& c = table_.components[static_cast<std::size_t>(i)];
    return c.phaseKind == 2 || c.kv1 != 0.0 || c.kv2 != 0.0 || c.kv3 != 0.0;
}

template <int N>
template <int M>
AD<M> KvThermalFluid<N>::liquidMolarDensity(int i, const AD<M>& p, const AD<M>& T) const {
    const KvComponent& c = table_.components[static_cast<std::size_t>(i)];
    if (i == 0 && !(c.molarDensity > 0.0)) {
        const thermo::If97Properties r = thermo::if97Region1(T.value, p.value);
        AD<M> rho(1.0 / (r.v * c.molarMass));
        for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k)
            rho.d[k] = -(r.dvdT * T.d[k] + r.dvdp * p.d[k]) / (r.v * r.v * c.molarMass);
        return rho;
    }
    const AD<M> dp = p - table_.referencePressure;
    const AD<M> dT = T - table_.referenceTemperature;
    return c.molarDensity * exp(c.compressibility * dp - c.expansion1 * dT - (0.5 * c.expansion2) * dT * dT +
                                c.pressureTemperatureCoefficient * dp * dT);
}

template <int N>
template <int M>
AD<M> KvThermalFluid<N>::componentEnthalpy(const std::array<double, 5>& c, const AD<M>& T, double tref) {
    double value = 0.0;
    double slope = 0.0;
    double tk = 1.0;  // T^(k-1)
    double rk = 1.0;
    for (std::size_t k = 0; k < 5; ++k) {
        const double previous = tk;
        tk *= T.value;
        rk *= tref;
        if (c[k] == 0.0) continue;
        value += c[k] / static_cast<double>(k + 1) * (tk - rk);
        slope += c[k] * previous;
    }
    AD<M> r(value);
    for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k) r.d[k] = slope * T.d[k];
    return r;
}

template <int N>
template <int M>
void KvThermalFluid<N>::molarEnthalpies(int i, const AD<M>& T, AD<M>& hl, AD<M>& hg) const {
    const KvComponent& c = table_.components[static_cast<std::size_t>(i)];
    const double tref = table_.referenceTemperature;
    AD<M> vap(0.0);
    if (c.vaporisationCoefficient != 0.0 && T.value < c.criticalTemperature)
        vap = c.vaporisationCoefficient * pow(c.criticalTemperature - T, c.vaporisationExponent);
    switch (c.enthalpyBasis) {
        case 0:
            hg = componentEnthalpy(c.gasHeatCapacity, T, tref);
            hl = hg - vap;
            break;
        case 2:
            hl = componentEnthalpy(c.liquidHeatCapacity, T, tref);
            hg = c.referenceVaporisation + componentEnthalpy(c.gasHeatCapacity, T, tref);
            break;
        default:
            hl = componentEnthalpy(c.liquidHeatCapacity, T, tref);
            hg = hl + vap;
            break;
    }
}

// ---- Rachford-Rice ------------------------------------------------------------------------------

template <int N>
double KvThermalFluid<N>::solveRachfordRice(const double* z, const double* K, int n) {
    if (n <= 0) return 0.0;
    bool anyInfinite = false;
    bool anyZero = false;
    double bubble = 0.0;
    double dew = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!(z[i] > 0.0)) continue;
        if (std::isinf(K[i])) {
            anyInfinite = true;
            dew += z[i];
            continue;
        }
        if (K[i] == 0.0) anyZero = true;
        bubble += z[i] * (K[i] - 1.0);
        if (K[i] != 0.0) dew += z[i] * (K[i] - 1.0) / K[i];
    }
    if (!anyInfinite && bubble <= 0.0) return 0.0;
    if (!anyZero && dew >= 0.0) return 1.0;

    double lo = 0.0;
    double hi = 1.0;
    double V = 0.5;
    for (int evaluation = 0; evaluation < 400; ++evaluation) {
        double slope = 0.0;
        const double f = kvdetail::rachfordRice(z, K, n, V, slope);
        if (std::isnan(f)) {
            hi = V;
        } else if (f == 0.0) {
            return V;
        } else if (f > 0.0) {
            lo = V;
        } else {
            hi = V;
        }
        double next = V - f / slope;
        if (!(next > lo && next < hi)) {
            if (lo == 0.0)
                next = 0.01 * hi;
            else if (hi == 1.0)
                next = 1.0 - 0.01 * (1.0 - lo);
            else if (hi > 10.0 * lo)
                next = std::sqrt(lo * hi);
            else if ((1.0 - lo) > 10.0 * (1.0 - hi))
                next = 1.0 - std::sqrt((1.0 - lo) * (1.0 - hi));
            else
                next = 0.5 * (lo + hi);
        }
        const double tol = 1e-14 * std::min(next, 1.0 - next);
        if (std::fabs(next - V) <= tol || hi - lo <= tol || evaluation == 399) return next;
        V = next;
    }
    return V;
}

template <int N>
template <int M>
AD<M> KvThermalFluid<N>::rachfordRiceDerivatives(const AD<M>* z, const AD<M>* K, const double* Kplain, int n,
                                                 double V) {
    AD<M> f(0.0);
    for (int i = 0; i < n; ++i) {
        if (std::isinf(Kplain[i])) {
            f += z[i] / V;
        } else {
            f += z[i] * (K[i] - 1.0) / (1.0 + V * (K[i] - 1.0));
        }
    }
    return f;
}

// ---- Phase split --------------------------------------------------------------------------------

template <int N>
template <int M>
void KvThermalFluid<N>::incipientOleicComposition(const AD<M>* K, const double* Kplain, KvSplit<M>& s) const {
    AD<M> sum(0.0);
    std::array<AD<M>, kKvMaxComponents> a{};
    for (int i = 1; i < nc_; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (std::isfinite(Kplain[i]) && Kplain[i] > 0.0) {
            a[u] = s.y[u] / K[i];
            sum += a[u];
        }
    }
    if (sum.value > 0.0) {
        for (int i = 1; i < nc_; ++i) s.x[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)] / sum;
        return;
    }
    for (int i = 1; i < nc_; ++i) s.x[static_cast<std::size_t>(i)] = AD<M>(0.0);
    for (int i = 1; i < nc_; ++i) {
        if (table_.components[static_cast<std::size_t>(i)].phaseKind == 1) {
            s.x[static_cast<std::size_t>(i)] = AD<M>(1.0);
            break;
        }
    }
}

template <int N>
template <int M>
void KvThermalFluid<N>::completeCompositions(const AD<M>* K, const double* Kplain, KvSplit<M>& s,
                                             bool aqueous) const {
    s.y[0] = aqueous ? K[0] : AD<M>(0.0);
    for (int i = 1; i < nc_; ++i) {
        const auto u = static_cast<std::size_t>(i);
        s.y[u] = std::isfinite(Kplain[i]) && Kplain[i] > 0.0 ? K[i] * s.x[u] : AD<M>(0.0);
    }
    AD<M> sum(0.0);
    for (int i = 0; i < nc_; ++i) sum += s.y[static_cast<std::size_t>(i)];
    if (sum.value > 0.0) {
        for (int i = 0; i < nc_; ++i) s.y[static_cast<std::size_t>(i)] /= sum;
    } else {
        s.y[0] = AD<M>(1.0);
    }
    if (!s.oleic) incipientOleicComposition(K, Kplain, s);
}

template <int N>
template <int M>
void KvThermalFluid<N>::kValues(const AD<M>& p, const AD<M>& T, AD<M>* K, double* Kplain) const {
    for (int i = 0; i < nc_; ++i) {
        K[i] = kValue(i, p, T);
        Kplain[i] =
            table_.components[static_cast<std::size_t>(i)].phaseKind == 2 ? kvdetail::kInfinity : K[i].value;
    }
}

template <int N>
template <int M>
void KvThermalFluid<N>::split(const AD<M>& p, const AD<M>& T, const AD<M>* z, KvSplit<M>& s) const {
    std::array<AD<M>, kKvMaxComponents> K{};
    std::array<double, kKvMaxComponents> Kp{};
    kValues(p, T, K.data(), Kp.data());
    AD<M> S(0.0);
    for (int i = 1; i < nc_; ++i) S += z[i];

    if (z[0].value > 0.0 && Kp[0] < 1.0) {
        if (z[0].value >= 0.999999999999999) {
            s.W = z[0];
            s.aqueous = true;
            completeCompositions(K.data(), Kp.data(), s, true);
            return;
        }
        // The hydrocarbon subsystem against the water that stays liquid.
        const int n = nc_ - 1;
        std::array<AD<M>, kKvMaxComponents> zh{}, Kh{};
        std::array<double, kKvMaxComponents> zhp{}, Khp{};
        for (int i = 0; i < n; ++i) {
            const auto u = static_cast<std::size_t>(i);
            zh[u] = z[i + 1] / S;
            zhp[u] = zh[u].value;
            Kh[u] = K[u + 1] / (1.0 - K[0]);
            Khp[u] = std::isinf(Kp[u + 1]) ? kvdetail::kInfinity : Kh[u].value;
        }
        const double v = solveRachfordRice(zhp.data(), Khp.data(), n);
        if (v <= 0.0) {
            s.W = z[0];
            s.L = S;
            for (int i = 1; i < nc_; ++i) s.x[static_cast<std::size_t>(i)] = z[i] / S;
            s.aqueous = true;
            s.oleic = true;
            s.kind = 0;
            completeCompositions(K.data(), Kp.data(), s, true);
            return;
        }
        if (z[0].value - Kp[0] * v * S.value / (1.0 - Kp[0]) > 0.0) {
            AD<M> vh(1.0);
            if (v < 1.0) {
                double slope = 0.0;
                kvdetail::rachfordRice(zhp.data(), Khp.data(), n, v, slope);
                const AD<M> f = rachfordRiceDerivatives(zh.data(), Kh.data(), Khp.data(), n, v);
                vh = AD<M>(v - f.value / slope);
                for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k) vh.d[k] = -f.d[k] / slope;
            }
            s.V = vh * S / (1.0 - K[0]);
            s.W = z[0] - K[0] * s.V;
            s.L = (1.0 - vh) * S;
            s.y[0] = K[0];
            s.aqueous = true;
            s.gas = true;
            s.oleic = v < 1.0;
            if (v < 1.0) {
                s.kind = 1;
                for (int i = 1; i < nc_; ++i) {
                    const auto u = static_cast<std::size_t>(i);
                    if (std::isinf(Kp[u])) {
                        s.y[u] = z[i] / s.V;
                    } else {
                        s.x[u] = zh[u - 1] / (1.0 + vh * (Kh[u - 1] - 1.0));
                        s.y[u] = K[u] * s.x[u];
                    }
                }
            } else {
                s.kind = 2;
                for (int i = 1; i < nc_; ++i) s.y[static_cast<std::size_t>(i)] = z[i] / s.V;
                incipientOleicComposition(K.data(), Kp.data(), s);
            }
            return;
        }
    }

    // No aqueous phase: water joins the gas as a gas-only component.
    Kp[0] = kvdetail::kInfinity;
    std::array<double, kKvMaxComponents> zp{};
    for (int i = 0; i < nc_; ++i) zp[static_cast<std::size_t>(i)] = z[i].value;
    const double v = solveRachfordRice(zp.data(), Kp.data(), nc_);
    if (v <= 0.0) {
        s.L = AD<M>(1.0);
        for (int i = 0; i < nc_; ++i) s.x[static_cast<std::size_t>(i)] = z[i];
        s.oleic = true;
        s.kind = 0;
        completeCompositions(K.data(), Kp.data(), s, false);
        return;
    }
    if (v >= 1.0) {
        s.kind = 4;
        s.V = AD<M>(1.0);
        s.L = AD<M>(0.0);
        for (int i = 0; i < nc_; ++i) s.y[static_cast<std::size_t>(i)] = z[i];
        s.gas = true;
        incipientOleicComposition(K.data(), Kp.data(), s);
        return;
    }
    double slope = 0.0;
    kvdetail::rachfordRice(zp.data(), Kp.data(), nc_, v, slope);
    const AD<M> f = rachfordRiceDerivatives(z, K.data(), Kp.data(), nc_, v);
    AD<M> V(v - f.value / slope);
    for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k) V.d[k] = -f.d[k] / slope;
    s.kind = 3;
    s.V = V;
    s.L = 1.0 - V;
    s.W = AD<M>(0.0);
    s.y[0] = z[0] / V;
    for (int i = 1; i < nc_; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (std::isinf(Kp[u])) {
            s.y[u] = z[i] / V;
        } else {
            s.x[u] = z[i] / (1.0 + V * (K[u] - 1.0));
            s.y[u] = K[u] * s.x[u];
        }
    }
    s.oleic = true;
    s.gas = true;
}

// ---- Phase properties ---------------------------------------------------------------------------

template <int N>
void KvThermalFluid<N>::phaseProperties(const Value& p, const Value& T, const KvSplit<N>& s, Props& out,
                                        Value sat[3], const Value* w) const {
    std::array<Value, kKvMaxComponents> hl{}, hg{}, rho{};
    for (int c = 0; c < nc_; ++c)
        molarEnthalpies(c, T, hl[static_cast<std::size_t>(c)], hg[static_cast<std::size_t>(c)]);
    for (int c = 0; c < nc_; ++c)
        if (c == 0 || table_.components[static_cast<std::size_t>(c)].phaseKind == 1)
            rho[static_cast<std::size_t>(c)] = liquidMolarDensity(c, p, T);
    const KvComponent& water = table_.components[0];
    const double m0 = water.molarMass;

    out = Props{};
    // Water phase: pure water whatever the phase presence.
    const Value rho0 = rho[0];
    out.rho[0] = rho0 * m0;
    if (water.liquidViscosityA > 0.0) {
        out.mu[0] = water.liquidViscosityA * exp(water.liquidViscosityB / T);
    } else {
        const thermo::If97Properties r = thermo::if97Region1(T.value, p.value);
        Value density(1.0 / r.v);
        for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k)
            density.d[k] = -(r.dvdT * T.d[k] + r.dvdp * p.d[k]) / (r.v * r.v);
        out.mu[0] = thermo::waterViscosity<N>(density, T);
    }
    out.hToWrite()[0] = (hl[0] - p / rho0) / m0;
    out.x[0][0] = Value(1.0);

    // Oil phase over the oleic components.
    Value mo(0.0), vo(0.0), ho(0.0), lnMu(0.0);
    for (int c = 1; c < nc_; ++c) {
        const KvComponent& k = table_.components[static_cast<std::size_t>(c)];
        if (k.phaseKind != 1) continue;
        const Value& xc = s.x[static_cast<std::size_t>(c)];
        mo += xc * k.molarMass;
        vo += xc / rho[static_cast<std::size_t>(c)];
        ho += xc * hl[static_cast<std::size_t>(c)];
        lnMu += xc * (std::log(k.liquidViscosityA) + k.liquidViscosityB / T);
    }
    Value oilMolarVolume = vo;
    if (mo.value > 0.0) {
        out.rho[1] = mo / vo;
        out.mu[1] = exp(lnMu);
        out.hToWrite()[1] = (ho - p * vo) / mo;
        for (int c = 1; c < nc_; ++c)
            out.x[1][static_cast<std::size_t>(c)] = table_.components[static_cast<std::size_t>(c)].molarMass *
                                                    s.x[static_cast<std::size_t>(c)] / mo;
    } else {
        out.rho[1] = Value(1000.0);
        out.mu[1] = Value(0.001);
        oilMolarVolume = Value(0.001);
    }

    // Gas phase over all components: ideal gas, Herning-Zipperer viscosity.
    Value mg(0.0), hgm(0.0), muNum(0.0), muDen(0.0);
    for (int c = 0; c < nc_; ++c) {
        const KvComponent& k = table_.components[static_cast<std::size_t>(c)];
        const Value& yc = s.y[static_cast<std::size_t>(c)];
        mg += yc * k.molarMass;
        hgm += yc * hg[static_cast<std::size_t>(c)];
        const Value muc = k.gasViscosityA > 0.0 ? k.gasViscosityA * pow(T, k.gasViscosityB)
                                                : 0.001 * (0.0136 + 3.8e-5 * (T - kKelvinAtZeroCelsius));
        const double sc = std::sqrt(1000.0 * k.molarMass);
        muNum += yc * sc * muc;
        muDen += yc * sc;
    }
    out.mu[2] = muNum / muDen;
    out.rho[2] = p * mg / (kGasConstant * T);
    out.hToWrite()[2] = (hgm - kGasConstant * T) / mg;
    for (int c = 0; c < nc_; ++c)
        out.x[2][static_cast<std::size_t>(c)] =
            table_.components[static_cast<std::size_t>(c)].molarMass * s.y[static_cast<std::size_t>(c)] / mg;

    // Phase mass fractions and presence.
    const Value massW = s.W * m0, massO = s.L * mo, massG = s.V * mg;
    const Value total = massW + massO + massG;
    out.beta[0] = massW / total;
    out.beta[1] = massO / total;
    out.beta[2] = massG / total;
    out.present = {s.aqueous, s.oleic, s.gas};

    // Saturations from the phase volumes per mole of mixture.
    const Value volW = s.W / rho0, volO = s.L * oilMolarVolume, volG = s.V * kGasConstant * T / p;
    const Value volume = volW + volO + volG;
    sat[0] = volW / volume;
    sat[1] = volO / volume;
    sat[2] = volG / volume;

    // Components absent from the feed, or from every present phase of the split (a trace below
    // its resolution): their mass balance keeps the derivatives of the feed.
    if (w == nullptr) return;
    int d = -1;
    if (out.present[0]) d = 0;
    if (out.present[1] && (d < 0 || out.beta[1].value > out.beta[0].value)) d = 1;
    if (out.present[2] && (d < 0 || out.beta[2].value > out.beta[static_cast<std::size_t>(d)].value)) d = 2;
    if (d < 0 || !(out.beta[static_cast<std::size_t>(d)].value > 0.0)) return;
    const auto ud = static_cast<std::size_t>(d);
    const Value& betaD = out.beta[ud];
    for (int c = 0; c < nc_; ++c) {
        const auto uc = static_cast<std::size_t>(c);
        Value held(0.0);
        for (std::size_t j = 0; j < 3; ++j)
            if (out.present[j]) held += out.beta[j] * out.x[j][uc];
        if (w[c].value > 0.0 && held.value > 0.0) continue;
        const double r = (w[c].value - held.value) / betaD.value;
        for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k)
            out.x[ud][uc].d[k] += (w[c].d[k] - held.d[k] - r * betaD.d[k]) / betaD.value;
    }
}

template <int N>
template <int M>
void KvThermalFluid<N>::moleFractions(const AD<M>* w, AD<M>* z, AD<M>& mbar) const {
    AD<M> total(0.0);
    for (int c = 0; c < nc_; ++c) {
        z[c] = w[c] / table_.components[static_cast<std::size_t>(c)].molarMass;
        total += z[c];
    }
    for (int c = 0; c < nc_; ++c) z[c] /= total;
    mbar = 1.0 / total;
}

template <int N>
void KvThermalFluid<N>::flash(int, const Value& p, const Value z[N], const Value& t, Props& out) const {
    Value moles[N];
    Value mbar;
    moleFractions(z, moles, mbar);
    KvSplit<N> s;
    split(p, t, moles, s);
    Value sat[3];
    phaseProperties(p, t, s, out, sat, z);
}

template <int N>
double KvThermalFluid<N>::injectionEnthalpy(int, double temperature, double quality) const {
    AD<1> hl, hg;
    molarEnthalpies(0, AD<1>(temperature), hl, hg);
    return ((1.0 - quality) * hl.value + quality * hg.value) / table_.components[0].molarMass;
}

template <int N>
void KvThermalFluid<N>::surfaceDensities(int, double& oil, double& water, double& gas) const {
    const AD<1> p(table_.surfacePressure), T(table_.surfaceTemperature);
    water = liquidMolarDensity(0, p, T).value * table_.components[0].molarMass;
    oil = 0.0;
    for (int c = 1; c < nc_; ++c) {
        const KvComponent& k = table_.components[static_cast<std::size_t>(c)];
        if (k.phaseKind != 1) continue;
        oil = liquidMolarDensity(c, p, T).value * k.molarMass;
        break;
    }
    gas = table_.surfacePressure / (kGasConstant * table_.surfaceTemperature) * 0.016;
}

template <int N>
std::vector<typename KvThermalFluid<N>::SurfaceFactors> KvThermalFluid<N>::surfaceVolumeFactors(
    int, const double* weights) const {
    const double ps = table_.surfacePressure, ts = table_.surfaceTemperature;
    const AD<1> p(ps), T(ts);
    std::vector<SurfaceFactors> out(static_cast<std::size_t>(nc_), SurfaceFactors{0.0, 0.0, 0.0});
    out[0][0] = 1.0 / (liquidMolarDensity(0, p, T).value * table_.components[0].molarMass);

    std::array<double, kKvMaxComponents> mass{};
    double sum = 0.0;
    if (weights != nullptr) {
        for (int c = 1; c < nc_; ++c) {
            mass[static_cast<std::size_t>(c)] = std::max(weights[c], 0.0);
            sum += mass[static_cast<std::size_t>(c)];
        }
    }
    if (!(sum > 0.0)) {
        for (int c = 1; c < nc_; ++c) mass[static_cast<std::size_t>(c)] = 1.0 / (nc_ - 1);
        sum = 1.0;
    }
    std::array<AD<1>, kKvMaxComponents> z{};
    double moles = 0.0;
    for (int c = 1; c < nc_; ++c)
        moles += mass[static_cast<std::size_t>(c)] / sum /
                 table_.components[static_cast<std::size_t>(c)].molarMass;
    for (int c = 1; c < nc_; ++c)
        z[static_cast<std::size_t>(c)] =
            AD<1>(mass[static_cast<std::size_t>(c)] / sum /
                  table_.components[static_cast<std::size_t>(c)].molarMass / moles);
    KvSplit<1> s;
    split(p, T, z.data(), s);

    for (int c = 1; c < nc_; ++c) {
        const auto u = static_cast<std::size_t>(c);
        const KvComponent& k = table_.components[u];
        const double zc = z[u].value;
        double o = 0.0;
        if (zc > 0.0) {
            const double a = s.oleic ? s.L.value * s.x[u].value / zc : 0.0;
            const double b = s.gas ? s.V.value * s.y[u].value / zc : 0.0;
            o = a + b > 0.0 ? a / (a + b) : 0.0;
        } else if (k.phaseKind != 2) {
            o = s.gas && !s.oleic ? 0.0 : 1.0;
        }
        const double gasVolume = kGasConstant * ts / (k.molarMass * ps);
        if (k.phaseKind == 1) {
            out[u][1] = o / (k.molarMass * liquidMolarDensity(c, p, T).value);
            out[u][2] = (1.0 - o) * gasVolume;
        } else {
            out[u][2] = gasVolume;
        }
    }
    return out;
}

// ---- Energy variable ----------------------------------------------------------------------------

template <int N>
std::uint8_t KvThermalFluid<N>::variableKind(std::uint8_t state, int index) const {
    if (index == 0) return kVariablePressure;
    if (index < nc_) return kVariableMassFraction;
    return state == kKvGasSaturationVariable ? kVariableSaturation : kVariableEnergy;
}

template <int N>
bool KvThermalFluid<N>::updatePhaseState(int region, double x[N], std::uint8_t& state, double eps) const {
    return updateCellPhaseState(-1, region, x, state, eps);
}

template <int N>
bool KvThermalFluid<N>::updateCellPhaseState(int cell, int, double x[N], std::uint8_t& state,
                                             double eps) const {
    double sum = 0.0;
    for (int c = 1; c < nc_; ++c) {
        double& v = x[c];
        if (v < 0.0) v = 0.0;
        if (v > 1.0) v = 1.0;
        if (v < 1e-14) v = 0.0;
        sum += v;
    }
    if (sum > 1.0)
        for (int c = 1; c < nc_; ++c) x[c] /= sum;
    if (!gasSaturationVariable_) return false;

    const bool margins = eps > 0.0 || switchCount_.of(cell) > 1;
    const Value p(x[0]);
    Value w[N];
    Value rest(0.0);
    for (int c = 1; c < nc_; ++c) {
        w[c] = Value(x[c]);
        rest += w[c];
    }
    w[0] = 1.0 - rest;
    const std::uint8_t before = state;
    if (state == kKvGasSaturationVariable) {
        // The gas vanishes below zero and the liquids above one: the enthalpy of the boundary,
        // taken on the far side of it, continues the cell.
        const double sg = x[nc_];
        const double dS = margins ? kVanishSaturationMargin : 0.0;
        if (sg >= -dS && sg <= 1.0 + dS) {
            x[nc_] = std::clamp(sg, 0.0, 1.0);
            return false;
        }
        double found = 0.0;
        x[nc_] = enthalpyAtGasSaturation(p, w, sg < 0.0 ? 0.0 : 1.0, found, true);
        state = sg < 0.0 ? kKvEnthalpyVariable : kKvGasOnly;
    } else {
        // A gas that forms beside a liquid (or a liquid beside the gas) makes the gas saturation the
        // cell's variable, from the boundary of the two-phase region that the Newton step crossed.
        Props props;
        Value sat[3];
        Value T;
        evaluateWithEnergy(p, w, Value(x[nc_]), props, sat, T);
        const double sg = sat[2].value;
        if (!(sg > 0.0)) {
            state = kKvEnthalpyVariable;
        } else if (!(sg < 1.0)) {
            state = kKvGasOnly;
        } else {
            x[nc_] = state == kKvGasOnly ? 1.0 : 0.0;
            state = kKvGasSaturationVariable;
        }
    }
    const bool switched = (before == kKvGasSaturationVariable) != (state == kKvGasSaturationVariable);
    if (switched) switchCount_.add(cell);
    return switched;
}

template <int N>
void KvThermalFluid<N>::initialState(int, double* x, std::uint8_t& state) const {
    state = kKvEnthalpyVariable;
    if (!gasSaturationVariable_) return;
    Props props;
    Value sat[3];
    evaluateVariables(x, kKvEnthalpyVariable, props, sat);
    const double sg = sat[2].value;
    if (sg >= 1.0) {
        state = kKvGasOnly;
    } else if (sg > 0.0) {
        state = kKvGasSaturationVariable;
        x[nc_] = sg;
    }
}

template <int N>
double KvThermalFluid<N>::enthalpyAtGasSaturation(const Value& p, const Value* w, double sg, double& sgFound,
                                                  bool outside) const {
    Value z[N];
    Value mbar;
    moleFractions(w, z, mbar);
    const auto enthalpyAt = [&](double t) {
        const AD<1> tt(t);
        std::array<AD<1>, kKvMaxComponents> z1{};
        for (int c = 0; c < nc_; ++c) z1[static_cast<std::size_t>(c)] = AD<1>(z[c].value);
        KvSplit<1> s1;
        split(AD<1>(p.value), tt, z1.data(), s1);
        return mixtureEnthalpy(tt, s1).value / mbar.value;
    };
    Value plainW[N];
    for (int c = 0; c < nc_; ++c) plainW[c] = Value(w[c].value);
    const auto saturationAt = [&](double h, double& slope) {
        Props props;
        Value sat[3];
        Value T;
        evaluateWithEnergy(Value(p.value), plainW, Value(h, nc_), props, sat, T);
        slope = sat[2].d[static_cast<std::size_t>(nc_)];
        return sat[2].value;
    };
    // Bracketed Newton on the gas saturation, which rises with the enthalpy.
    double lo = enthalpyAt(kvdetail::kLowestTemperature);
    double hi = enthalpyAt(kvdetail::kHighestTemperature);
    double sgLo = 0.0, sgHi = 1.0;
    const double target = std::clamp(sg, 0.0, 1.0);
    double h = 0.5 * (lo + hi);
    for (int pass = 0; pass < 300; ++pass) {
        double slope = 0.0;
        const double f = saturationAt(h, slope) - target;
        const bool gasAndLiquid = f + target > 0.0 && f + target < 1.0;
        if (gasAndLiquid && target > 0.0 && target < 1.0 &&
            std::fabs(f) <= 1e-13 * std::min(target, 1.0 - target)) {
            sgFound = f + target;
            return h;
        }
        if (f > 0.0 || (f == 0.0 && target >= 1.0)) {
            hi = h;
            sgHi = f + target;
        } else {
            lo = h;
            sgLo = f + target;
        }
        if (hi - lo <= 1e-14 * std::max(1.0, std::fabs(h))) break;
        double next = slope > 0.0 ? h - f / slope : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        h = next;
    }
    // At an end of the range, the side of the boundary that keeps both gas and a liquid, or the
    // other one.
    if (sg <= 0.0) {
        sgFound = outside ? sgLo : sgHi;
        return outside ? lo : hi;
    }
    if (sg >= 1.0) {
        sgFound = outside ? sgHi : sgLo;
        return outside ? hi : lo;
    }
    sgFound = std::fabs(sgHi - target) < std::fabs(sgLo - target) ? sgHi : sgLo;
    return std::fabs(sgHi - target) < std::fabs(sgLo - target) ? hi : lo;
}

template <int N>
typename KvThermalFluid<N>::Memo& KvThermalFluid<N>::memo() {
    static thread_local Memo m;
    return m;
}

template <int N>
typename KvThermalFluid<N>::Value KvThermalFluid<N>::evaluateVariables(const double x[N], std::uint8_t state,
                                                                       Props& out, Value sat[3]) const {
    const Value p(x[0], 0);
    Value w[N];
    Value rest(0.0);
    for (int c = 1; c < nc_; ++c) {
        w[c] = Value(x[c], c);
        rest += w[c];
    }
    w[0] = 1.0 - rest;
    Value T;
    if (!gasSaturationVariable_ || state != kKvGasSaturationVariable) {
        evaluateWithEnergy(p, w, Value(x[nc_], nc_), out, sat, T);
        return T;
    }
    // The enthalpy that gives the cell its gas saturation, with the derivatives of the implicit
    // relation Sg(p, w, h) = x[nc].
    double found = 0.0;
    const double h = enthalpyAtGasSaturation(p, w, x[nc_], found);
    evaluateWithEnergy(p, w, Value(h, nc_), out, sat, T);
    const double slope = sat[2].d[static_cast<std::size_t>(nc_)];
    Value hv(h);
    if (slope > 0.0 && std::isfinite(slope)) {
        for (int q = 0; q < nc_; ++q)
            hv.d[static_cast<std::size_t>(q)] = -sat[2].d[static_cast<std::size_t>(q)] / slope;
        hv.d[static_cast<std::size_t>(nc_)] = 1.0 / slope;
    }
    evaluateWithEnergy(p, w, hv, out, sat, T);
    return T;
}

template <int N>
void KvThermalFluid<N>::evaluate(int, const double x[N], std::uint8_t state, const Value&, Props& out,
                                 Value sat[3]) const {
    Memo& m = memo();
    if (m.valid && m.fluid == id_ && m.state == state && std::equal(x, x + N, m.x.begin())) {
        m.valid = false;
        out = m.props;
        for (int j = 0; j < 3; ++j) sat[j] = m.sat[static_cast<std::size_t>(j)];
        return;
    }
    evaluateVariables(x, state, out, sat);
}

template <int N>
typename KvThermalFluid<N>::Value KvThermalFluid<N>::temperature(int, const double x[N],
                                                                 std::uint8_t state) const {
    Memo& m = memo();
    m.valid = false;
    const Value T = evaluateVariables(x, state, m.props, m.sat.data());
    std::copy(x, x + N, m.x.begin());
    m.state = state;
    m.fluid = id_;
    m.valid = true;
    return T;
}

template <int N>
void KvThermalFluid<N>::injectionProperties(int, const Value& p, double enthalpy, Props& out) const {
    Value w[N];
    w[0] = Value(1.0);
    for (int c = 1; c < nc_; ++c) w[c] = Value(0.0);
    Value sat[3];
    Value T;
    evaluateWithEnergy(p, w, Value(enthalpy), out, sat, T);
}

template <int N>
void KvThermalFluid<N>::evaluateWithEnergy(const Value& p, const Value* w, const Value& h, Props& out,
                                           Value sat[3], Value& T) const {
    Value z[N];
    Value mbar;
    moleFractions(w, z, mbar);
    Value e(0.0);
    for (int c = 1; c < nc_; ++c)
        if (volatileComponent(c)) e += z[c];
    KvSplit<N> s;
    if (e.value > 0.0 || z[0].value <= 0.0) {
        T = solveTemperature(p, z, mbar, h, kvdetail::kLowestTemperature, kvdetail::kHighestTemperature, s);
    } else {
        // Water with non-volatile oil only boils at the saturation temperature of the water.
        const KvComponent& water = table_.components[0];
        const Value tsat = water.kv1 == 0.0 && water.kv2 == 0.0 && water.kv3 == 0.0
                               ? kWaterAntoineC + kWaterAntoineB / log(kWaterAntoineA / p)
                               : water.kv5 - water.kv4 / log(water.kv1 / p + water.kv2 * p + water.kv3);
        Value oil(0.0);
        Value hl0, hg0;
        molarEnthalpies(0, tsat, hl0, hg0);
        Value oilMoles(0.0);
        for (int c = 1; c < nc_; ++c) {
            Value hl, hg;
            molarEnthalpies(c, tsat, hl, hg);
            oil += z[c] * hl;
            oilMoles += z[c];
        }
        const Value bubble = (z[0] * hl0 + oil) / mbar;
        const Value dew = (z[0] * hg0 + oil) / mbar;
        if (h.value <= bubble.value) {
            T = solveTemperature(p, z, mbar, h, kvdetail::kLowestTemperature, tsat.value - 1e-9, s);
        } else if (h.value >= dew.value) {
            T = solveTemperature(p, z, mbar, h, tsat.value, kvdetail::kHighestTemperature, s);
        } else {
            T = tsat;
            s.V = z[0] * (h - bubble) / (dew - bubble);
            s.W = z[0] - s.V;
            s.L = oilMoles;
            s.aqueous = true;
            s.gas = true;
            s.oleic = oilMoles.value > 0.0;
            s.y[0] = Value(1.0);
            if (s.oleic) {
                for (int c = 1; c < nc_; ++c) s.x[static_cast<std::size_t>(c)] = z[c] / oilMoles;
            } else {
                for (int c = 1; c < nc_; ++c) {
                    if (table_.components[static_cast<std::size_t>(c)].phaseKind == 1) {
                        s.x[static_cast<std::size_t>(c)] = Value(1.0);
                        break;
                    }
                }
            }
            s.kind = 0;
            s.T = tsat.value;
        }
    }
    phaseProperties(p, T, s, out, sat, w);
}

template <int N>
typename KvThermalFluid<N>::Value KvThermalFluid<N>::solveTemperature(const Value& p, const Value* z,
                                                                      const Value& mbar, const Value& h,
                                                                      double tLo, double tHi,
                                                                      KvSplit<N>& s) const {
    const AD<1> p1(p.value);
    std::array<AD<1>, kKvMaxComponents> z1{};
    std::array<double, kKvMaxComponents> zp{};
    for (int c = 0; c < nc_; ++c) {
        z1[static_cast<std::size_t>(c)] = AD<1>(z[c].value);
        zp[static_cast<std::size_t>(c)] = z[c].value;
    }
    const double m = mbar.value;
    const auto residual = [&](double t, double& slope) {
        const AD<1> tt(t, 0);
        KvSplit<1> s1;
        split(p1, tt, z1.data(), s1);
        const AD<1> E = mixtureEnthalpy(tt, s1);
        slope = E.d[0] / m;
        return E.value / m - h.value;
    };

    double T = tLo;
    double slope = 0.0;
    const double rLo = residual(tLo, slope);
    if (rLo < 0.0) {
        const double rHi = residual(tHi, slope);
        if (rHi <= 0.0) {
            T = tHi;
        } else {
            double u = std::clamp(tLo + (tHi - tLo) * (-rLo) / (rHi - rLo), tLo, tHi);
            double lo = tLo, hi = tHi;
            double candidate = u;
            for (int pass = 0; pass < 100; ++pass) {
                const double r = residual(u, slope);
                if (r > 0.0)
                    hi = u;
                else
                    lo = u;
                candidate = slope > 0.0 ? u - r / slope : 0.5 * (lo + hi);
                if (!(candidate > lo && candidate < hi)) candidate = 0.5 * (lo + hi);
                if (std::fabs(candidate - u) < 1e-10 || hi - lo < 1e-10) break;
                u = candidate;
            }
            T = candidate;
        }
    }

    // The constrained states, tried from the state of the single-temperature split.
    KvSplit<1> plain;
    split(p1, AD<1>(T), z1.data(), plain);
    const int t = plain.kind;
    int tries[3] = {0, 0, 0};
    int count = 0;
    if (t == 1) {
        tries[0] = 1, tries[1] = 3, tries[2] = 2, count = 3;
    } else if (t == 2) {
        tries[0] = 2, tries[1] = 1, count = 2;
    } else if (t == 3) {
        tries[0] = 3, tries[1] = 1, count = 2;
    } else if (t == 0 && plain.aqueous && plain.oleic) {
        // The solve can end on the liquid side of a three-phase temperature, where the enthalpy
        // jumps: the three-phase states are tried from there too.
        tries[0] = 1, tries[1] = 3, tries[2] = 2, count = 3;
    } else if ((t == 0 || t == 4) &&
               std::fabs(residual(T, slope)) > 1e-7 * std::max(1e5, std::fabs(h.value))) {
        // A trace of volatile components in water narrows the boiling range below the resolution of
        // the temperature, and the solve ends beside the jump with one phase: the states with gas
        // that border it are tried.
        if (t == 4) {
            tries[0] = 2, tries[1] = 3, tries[2] = 1, count = 3;
        } else if (plain.aqueous) {
            tries[0] = 2, tries[1] = 1, count = 2;
        } else {
            tries[0] = 3, tries[1] = 1, count = 2;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int k = tries[i];
        double tk = T;
        double vk = plain.V.value;
        std::array<double, 4> jac{};
        if (!solveConstrainedState(k, p.value, zp.data(), m, h.value, tk, vk, jac, k != t)) continue;
        // Derivatives of T and V from the implicit-function theorem on (R1, R2).
        KvSplit<N> fixed;
        const Value r1 = stateResidual(k, p, Value(tk), z, Value(vk), fixed);
        const Value E = mixtureEnthalpy(Value(tk), fixed);
        Value tOut(tk), vOut(vk);
        const double det = jac[2] * jac[1] - jac[3] * jac[0];
        if (det != 0.0 && std::isfinite(det)) {
            for (std::size_t q = 0; q < static_cast<std::size_t>(N); ++q) {
                const double dr1 = r1.d[q];
                const double dr2 = (E.d[q] - E.value / m * mbar.d[q]) / m - h.d[q];
                tOut.d[q] = (-dr1 * jac[1] + jac[3] * dr2) / det;
                vOut.d[q] = (-jac[2] * dr2 + jac[0] * dr1) / det;
            }
        }
        s = KvSplit<N>{};
        stateResidual(k, p, tOut, z, vOut, s);
        return tOut;
    }

    // Fall back on the single-temperature split with dT from the energy balance.
    residual(T, slope);
    KvSplit<N> atT;
    split(p, Value(T), z, atT);
    const Value E = mixtureEnthalpy(Value(T), atT);
    Value tOut(T);
    if (slope > 0.0)
        for (std::size_t q = 0; q < static_cast<std::size_t>(N); ++q)
            tOut.d[q] = (h.d[q] - (E.d[q] - E.value / m * mbar.d[q]) / m) / slope;
    s = KvSplit<N>{};
    split(p, tOut, z, s);
    s.T = T;
    return tOut;
}

template <int N>
template <int M>
AD<M> KvThermalFluid<N>::stateResidual(int kind, const AD<M>& p, const AD<M>& T, const AD<M>* z,
                                       const AD<M>& V, KvSplit<M>& s) const {
    std::array<AD<M>, kKvMaxComponents> K{};
    std::array<double, kKvMaxComponents> Kp{};
    kValues(p, T, K.data(), Kp.data());
    AD<M> S(0.0);
    for (int i = 1; i < nc_; ++i) S += z[i];
    if (kind == 3) {
        s.y[0] = z[0] / V;
        s.W = AD<M>(0.0);
        s.L = 1.0 - V;
    } else {
        s.y[0] = K[0];
        s.W = z[0] - K[0] * V;
        s.L = kind == 1 ? S - (1.0 - K[0]) * V : AD<M>(0.0);
    }
    for (int i = 1; i < nc_; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (std::isinf(Kp[u]) || kind == 2) {
            s.y[u] = z[i] / V;
        } else {
            s.x[u] = z[i] / (s.L + K[u] * V);
            s.y[u] = K[u] * s.x[u];
        }
    }
    if (kind == 2) incipientOleicComposition(K.data(), Kp.data(), s);
    s.aqueous = kind != 3;
    s.oleic = kind != 2;
    s.gas = true;
    s.kind = kind;
    s.V = V;
    s.T = T.value;
    AD<M> sum(-1.0);
    for (int i = 0; i < nc_; ++i) sum += s.y[static_cast<std::size_t>(i)];
    return sum;
}

template <int N>
template <int M>
AD<M> KvThermalFluid<N>::mixtureEnthalpy(const AD<M>& T, const KvSplit<M>& s) const {
    AD<M> liquid(0.0), gas(0.0), water(0.0);
    for (int c = 0; c < nc_; ++c) {
        AD<M> hl, hg;
        molarEnthalpies(c, T, hl, hg);
        if (c == 0) water = hl;
        if (s.oleic) liquid += s.x[static_cast<std::size_t>(c)] * hl;
        if (s.gas) gas += s.y[static_cast<std::size_t>(c)] * hg;
    }
    return s.W * water + s.L * liquid + s.V * gas;
}

template <int N>
bool KvThermalFluid<N>::solveConstrainedState(int kind, double p, const double* z, double mbar, double h,
                                              double& T, double& V, std::array<double, 4>& jacobian,
                                              bool fresh) const {
    double S = 0.0;
    for (int c = 1; c < nc_; ++c) S += z[c];
    std::array<AD<1>, kKvMaxComponents> z1{};
    std::array<AD<2>, kKvMaxComponents> z2{};
    for (int c = 0; c < nc_; ++c) {
        z1[static_cast<std::size_t>(c)] = AD<1>(z[c]);
        z2[static_cast<std::size_t>(c)] = AD<2>(z[c]);
    }
    // Phase fractions from the K-value of water at the trial temperature.
    // A state outside the fluid's temperature range is not one: the correlations (and the IF97
    // water) lose their meaning there, and the single-temperature result stays at the range end.
    const auto valid = [&](double t, double v) {
        if (!(v > 0.0) || !(t >= kvdetail::kLowestTemperature && t <= kvdetail::kHighestTemperature))
            return false;
        if (kind == 3) return 1.0 - v > 0.0;
        const double k0 = plainKValue(0, p, t);
        const double w = z[0] - k0 * v;
        const double l = S - (1.0 - k0) * v;
        return w > 0.0 && (kind == 2 || l > 0.0);
    };
    if (fresh) {
        const double k0 = plainKValue(0, p, T);
        double lo = 1e-9, hi = 1.0 - 1e-9;
        if (kind != 3) {
            const double vw = std::min(z[0] / std::max(1e-300, k0), 1.0);
            if (kind == 1) {
                const double m = k0 < 1.0 ? std::min(S / (1.0 - k0), vw) : vw;
                lo = 1e-9 * m;
                hi = (1.0 - 1e-9) * m;
            } else {
                const double m = std::min(vw, S);
                lo = m + 1e-9 * (vw - m);
                hi = vw - 1e-9 * (vw - m);
            }
        }
        const auto r2 = [&](double v) {
            KvSplit<1> s;
            const AD<1> tt(T);
            stateResidual(kind, AD<1>(p), tt, z1.data(), AD<1>(v), s);
            return mixtureEnthalpy(tt, s).value / mbar - h;
        };
        const double rLo = r2(lo), rHi = r2(hi);
        const double f = rLo != rHi ? std::clamp(-rLo / (rHi - rLo), 1e-6, 0.999999) : 0.5;
        V = lo + f * (hi - lo);
    }
    if (!valid(T, V)) return false;

    const double scale = std::max(1e5, std::fabs(h));
    for (int iteration = 0; iteration < 60; ++iteration) {
        KvSplit<2> s;
        const AD<2> tt(T, 0), vv(V, 1);
        const AD<2> r1 = stateResidual(kind, AD<2>(p), tt, z2.data(), vv, s);
        const AD<2> r2 = mixtureEnthalpy(tt, s) / mbar - h;
        jacobian = {r2.d[0], r2.d[1], r1.d[0], r1.d[1]};
        if (std::fabs(r2.value) <= 1e-13 * scale && std::fabs(r1.value) <= 1e-14) {
            if (kind == 1) {
                // A three-phase root whose oil phase vanishes in the limit carries an oil
                // composition that does not sum to one: it is the aqueous-gas state, not this one.
                double oilSum = 0.0;
                for (int c = 1; c < nc_; ++c) oilSum += s.x[static_cast<std::size_t>(c)].value;
                if (std::fabs(oilSum - 1.0) > 1e-8) return false;
            }
            if (kind == 3 && z[0] > 0.0) return !(s.y[0].value > 1.0000000001 * plainKValue(0, p, T));
            if (kind == 2) {
                double incipient = 0.0;
                for (int c = 1; c < nc_; ++c) {
                    if (table_.components[static_cast<std::size_t>(c)].phaseKind != 1) continue;
                    if (!volatileComponent(c)) {
                        if (z[c] > 0.0) return false;
                        continue;
                    }
                    incipient += s.y[static_cast<std::size_t>(c)].value / plainKValue(c, p, T);
                }
                if (incipient > 1.0000000001) return false;
            }
            return true;
        }
        const double det = jacobian[2] * jacobian[1] - jacobian[3] * jacobian[0];
        if (det == 0.0 || !std::isfinite(det)) return false;
        const double dT = (-r1.value * jacobian[1] + jacobian[3] * r2.value) / det;
        const double dV = (-jacobian[2] * r2.value + jacobian[0] * r1.value) / det;
        double step = std::fabs(dT) > 5.0 ? 5.0 / std::fabs(dT) : 1.0;
        bool accepted = false;
        for (int halving = 0; halving <= 60; ++halving) {
            if (valid(T + step * dT, V + step * dV)) {
                accepted = true;
                break;
            }
            step *= 0.5;
        }
        if (!accepted) return false;
        T += step * dT;
        V += step * dV;
    }
    return false;
}

template <int N>
void KvThermalFluid<N>::initialVariables(double p, double T, double sw, double so, double sg,
                                         const double* xo, const double* yg, double* out) const {
    const AD<1> pp(p), tt(T);
    std::array<double, kKvMaxComponents> hl{}, hg{};
    for (int c = 0; c < nc_; ++c) {
        AD<1> l, g;
        molarEnthalpies(c, tt, l, g);
        hl[static_cast<std::size_t>(c)] = l.value;
        hg[static_cast<std::size_t>(c)] = g.value;
    }
    const double rho0 = liquidMolarDensity(0, pp, tt).value;
    double oilVolume = 0.0;
    for (int c = 1; c < nc_; ++c)
        if (table_.components[static_cast<std::size_t>(c)].phaseKind == 1 && xo[c] > 0.0)
            oilVolume += xo[c] / liquidMolarDensity(c, pp, tt).value;
    const double rhoO = oilVolume > 0.0 ? 1.0 / oilVolume : 0.0;
    const double cg = p / (kGasConstant * T);

    std::array<double, kKvMaxComponents> mass{};
    const double m0 = table_.components[0].molarMass;
    mass[0] = m0 * rho0 * sw;
    double H = rho0 * sw * hl[0];
    if (yg[0] > 0.0) {
        mass[0] += m0 * cg * sg * yg[0];
        H += cg * sg * yg[0] * hg[0];
    }
    for (int c = 1; c < nc_; ++c) {
        const auto u = static_cast<std::size_t>(c);
        const double mc = table_.components[u].molarMass;
        if (xo[c] > 0.0) {
            mass[u] += mc * rhoO * so * xo[c];
            H += rhoO * so * xo[c] * hl[u];
        }
        if (yg[c] > 0.0) {
            mass[u] += mc * cg * sg * yg[c];
            H += cg * sg * yg[c] * hg[u];
        }
    }
    double total = 0.0;
    for (int c = 0; c < nc_; ++c) total += mass[static_cast<std::size_t>(c)];
    out[0] = p;
    for (int c = 1; c < nc_; ++c) out[c] = mass[static_cast<std::size_t>(c)] / total;
    out[nc_] = H / total;
}

}  // namespace zan
