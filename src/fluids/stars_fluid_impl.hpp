#pragma once
// Template bodies of the STARS-type component fluid; included by the per-N instantiation files only.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/if97.hpp"
#include "core/physical_constants.hpp"
#include "core/unit_factors.hpp"
#include "fluids/stars_fluid.hpp"

namespace zan {

namespace stars_detail {

// Mole fractions at or below this are no part of a split's feed (the minimisation's Hessian holds
// 1 / z of each component, which overflows for the denormals an update can leave).
inline constexpr double kTraceMoleFraction = 1e-100;

// An AD value whose derivatives are those of `source` scaled by `factor`, with value `value`.
template <int N>
AD<N> withSlope(double value, const AD<N>& source, double factor) noexcept {
    AD<N> out(value);
    for (int k = 0; k < N; ++k) out.d[k] = source.d[k] * factor;
    return out;
}

// True when the value and every derivative of x are 0.
template <int N>
bool isZero(const AD<N>& x) noexcept {
    if (x.value != 0.0) return false;
    for (int k = 0; k < N; ++k)
        if (x.d[k] != 0.0) return false;
    return true;
}

// x clamped to [lo, hi]; outside, the derivatives are 0.
template <int N>
AD<N> clampAD(const AD<N>& x, double lo, double hi) noexcept {
    if (x.value < lo) return AD<N>(lo);
    if (x.value > hi) return AD<N>(hi);
    return x;
}

// Solves the n x n system A y = b (n <= 3) by Gaussian elimination with partial pivoting; a zero
// pivot gives its unknown a zero step.
inline void solveSmall(int n, double A[3][3], double b[3], double y[3]) noexcept {
    int order[3] = {0, 1, 2};
    for (int c = 0; c < n; ++c) {
        int best = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[best][c])) best = r;
        if (best != c) {
            for (int k = 0; k < n; ++k) std::swap(A[c][k], A[best][k]);
            std::swap(b[c], b[best]);
            std::swap(order[c], order[best]);
        }
        if (A[c][c] == 0.0) continue;
        for (int r = c + 1; r < n; ++r) {
            const double f = A[r][c] / A[c][c];
            for (int k = c; k < n; ++k) A[r][k] -= f * A[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        if (A[c][c] == 0.0) {
            y[c] = 0.0;
            continue;
        }
        double s = b[c];
        for (int k = c + 1; k < n; ++k) s -= A[c][k] * y[k];
        y[c] = s / A[c][c];
    }
}

}  // namespace stars_detail

template <int N>
StarsChemFluid<N>::StarsChemFluid(const StarsChemSpec& spec) : spec_(spec) {
    if (static_cast<int>(spec_.components.size()) != N)
        throw std::runtime_error("*MODEL *STARSCHEM: N must equal the number of fluid components");
    for (const StarsComponent& c : spec_.components) {
        if (!(c.molarMass > 0.0))
            throw std::runtime_error("*MODEL *STARSCHEM: *CMM of '" + c.name + "' must be > 0");
        if (c.phaseClass == 3)
            throw std::runtime_error("*MODEL *STARSCHEM: solid components need the thermal model (stage 4)");
        components_.push_back({c.name, c.molarMass});
    }
    if (spec_.viscosityTypes.empty()) throw std::runtime_error("*MODEL *STARSCHEM: no liquid viscosity data");
    for (StarsViscosityType& type : spec_.viscosityTypes)
        std::stable_sort(type.tables.begin(), type.tables.end(),
                         [](const StarsViscosityTable& a, const StarsViscosityTable& b) {
                             return a.pressure < b.pressure;
                         });
}

// ---- K-values and split -------------------------------------------------------------------------

template <int N>
AD<N> StarsChemFluid<N>::kValueFromTable(const Value& T, const StarsKvTable& record, const Value& p,
                                         std::size_t table) const {
    using stars_detail::clampAD;
    const std::vector<std::vector<double>>& rows = record.tables[table];
    const std::size_t nT = rows.size();
    const std::size_t nP = rows.front().size();
    const double dp = nP > 1 ? (record.pressureHigh - record.pressureLow) / static_cast<double>(nP - 1) : 0.0;
    // Value of row r, linear in 1/p.
    const auto rowValue = [&](std::size_t r) -> Value {
        const std::vector<double>& v = rows[r];
        if (nP < 2) return Value(v[0]);
        std::size_t s = 0;
        if (std::isfinite(p.value)) {
            const double pc = std::min(record.pressureHigh, std::max(record.pressureLow, p.value));
            const double raw = std::floor((pc - record.pressureLow) / dp);
            s = static_cast<std::size_t>(std::clamp(raw, 0.0, static_cast<double>(nP - 2)));
        }
        const Value pc = clampAD(p, record.pressureLow, record.pressureHigh);
        const double ps = record.pressureLow + static_cast<double>(s) * dp;
        const double ps1 = ps + dp;
        return v[s] + (v[s + 1] - v[s]) * (1.0 / pc - 1.0 / ps) / (1.0 / ps1 - 1.0 / ps);
    };
    if (nT < 2 || !(record.temperatureHigh > record.temperatureLow) || !std::isfinite(T.value))
        return rowValue(0);
    const double dT = (record.temperatureHigh - record.temperatureLow) / static_cast<double>(nT - 1);
    const double tc = std::min(record.temperatureHigh, std::max(record.temperatureLow, T.value));
    const std::size_t r = static_cast<std::size_t>(
        std::clamp(std::floor((tc - record.temperatureLow) / dT), 0.0, static_cast<double>(nT - 2)));
    const Value G = rowValue(r);
    const Value L = rowValue(r + 1);
    const Value Tc = clampAD(T, record.temperatureLow, record.temperatureHigh);
    const double tr = record.temperatureLow + static_cast<double>(r) * dT;
    const double tr1 = tr + dT;
    const Value q = (1.0 / Tc - 1.0 / tr) / (1.0 / tr1 - 1.0 / tr);
    if (G.value > 0.0 && L.value > 0.0) return exp(log(G) + q * (log(L) - log(G)));
    return G + q * (L - G);
}

template <int N>
void StarsChemFluid<N>::kValues(const Value& p, const Value& T, const Value z[N],
                                std::array<std::array<Value, 3>, N>& K) const {
    for (int i = 0; i < N; ++i) {
        const StarsComponent& c = spec_.components[static_cast<std::size_t>(i)];
        // Key fraction from the last keyed record of the component.
        Value f(0.0);
        const StarsKvTable* first = nullptr;
        for (const StarsKvTable& record : spec_.kvTables) {
            if (record.component != i) continue;
            if (first == nullptr) first = &record;
            if (record.keyComponent < 0) continue;
            Value sum(0.0);
            const int kind = record.keyPhase == 0 ? 0 : record.keyPhase == 1 ? 1 : 2;
            for (int k = 0; k < N; ++k)
                if (spec_.components[static_cast<std::size_t>(k)].phaseClass == kind) sum += z[k];
            f = sum.value > 0.0 ? z[record.keyComponent] / sum : Value(0.0);
        }
        // Gas-liquid K-value.
        Value kgl(0.0);
        if (c.phaseClass != 2) {
            if (c.kv1 != 0.0 || c.kv2 != 0.0 || c.kv3 != 0.0)
                kgl = (c.kv1 / p + c.kv2 * p + c.kv3) * exp(c.kv4 / (T - c.kv5));
            else if (c.phaseClass == 0)
                kgl = (11860091250.0 / p) * exp(-3816.44 / (T - 46.12999999999997));
        }
        // Liquid-liquid K-value.
        Value kll(0.0);
        if (first != nullptr && c.phaseClass != 2) {
            const std::vector<double>& keys = first->keyValues;
            if (keys.size() >= 2 && first->keyComponent >= 0 && std::isfinite(f.value)) {
                const std::size_t count = keys.size();
                const double lo = keys.front();
                const double hi = keys.back();
                const double d = (hi - lo) / static_cast<double>(count - 1);
                const double fc = std::min(hi, std::max(lo, f.value));
                const std::size_t t = static_cast<std::size_t>(
                    std::clamp(std::floor((fc - lo) / d), 0.0, static_cast<double>(count - 2)));
                Value w(0.0);
                if (f.value >= lo && f.value <= hi)
                    w = stars_detail::withSlope((f.value - (lo + static_cast<double>(t) * d)) / d, f,
                                                1.0 / d);
                else
                    w = Value(f.value < lo ? 0.0 : 1.0);
                const Value a = kValueFromTable(T, *first, p, t);
                const Value b = kValueFromTable(T, *first, p, t + 1);
                kll = a + w * (b - a);
            } else {
                kll = kValueFromTable(T, *first, p, 0);
            }
        }
        if (c.phaseClass == 0)
            K[i] = {Value(1.0), kll, kgl};
        else if (c.phaseClass == 1)
            K[i] = {kll, Value(1.0), kgl};
        else
            K[i] = {Value(0.0), Value(0.0), Value(1.0)};
    }
}

template <int N>
void StarsChemFluid<N>::split(const Value& p, const Value& T, const Value z[N], SplitResult& result) const {
    using stars_detail::solveSmall;
    kValues(p, T, z, result.K);
    double zc[N];
    double K[N][3];
    for (int i = 0; i < N; ++i) {
        // A trace below the split's resolution (a denormal left by an update) is no component of the
        // feed: its log barrier would overflow the minimisation's Hessian.
        zc[i] = z[i].value > stars_detail::kTraceMoleFraction ? z[i].value : 0.0;
        for (int j = 0; j < 3; ++j) K[i][j] = result.K[i][j].value;
    }
    bool possible[3] = {false, false, false};
    double beta[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < N; ++i) {
        if (zc[i] <= 0.0) continue;
        for (int j = 0; j < 3; ++j) possible[j] = possible[j] || K[i][j] > 0.0;
        beta[spec_.components[static_cast<std::size_t>(i)].phaseClass] += zc[i];
    }
    for (int j = 0; j < 3; ++j)
        if (!possible[j]) beta[j] = 0.0;

    const auto objective = [&](const double b[3], bool& valid) {
        double F = b[0] + b[1] + b[2];
        valid = true;
        for (int i = 0; i < N; ++i) {
            if (zc[i] <= 0.0) continue;
            const double D = b[0] * K[i][0] + b[1] * K[i][1] + b[2] * K[i][2];
            if (!(D > 0.0)) {
                valid = false;
                F += zc[i] * 1e300;
            } else {
                F -= zc[i] * std::log(D);
            }
        }
        return F;
    };
    const auto gradient = [&](const double b[3], double g[3], double H[3][3]) {
        for (int j = 0; j < 3; ++j) {
            g[j] = 1.0;
            for (int k = 0; k < 3; ++k) H[j][k] = 0.0;
        }
        for (int i = 0; i < N; ++i) {
            if (zc[i] <= 0.0) continue;
            const double D = b[0] * K[i][0] + b[1] * K[i][1] + b[2] * K[i][2];
            for (int j = 0; j < 3; ++j) {
                g[j] -= zc[i] * K[i][j] / D;
                for (int k = 0; k < 3; ++k) H[j][k] += zc[i] * K[i][j] * K[i][k] / (D * D);
            }
        }
    };

    for (int iteration = 0; iteration < 200; ++iteration) {
        double g[3];
        double H[3][3];
        gradient(beta, g, H);
        int active[3];
        int na = 0;
        double largest = 0.0;
        for (int j = 0; j < 3; ++j)
            if (possible[j] && (beta[j] > 0.0 || g[j] < 0.0)) {
                active[na++] = j;
                largest = std::max(largest, std::fabs(g[j]));
            }
        if (na == 0 || largest < 1e-13) break;
        double A[3][3];
        double rhs[3];
        double step[3] = {0.0, 0.0, 0.0};
        for (int a = 0; a < na; ++a) {
            for (int b = 0; b < na; ++b) A[a][b] = H[active[a]][active[b]] + (a == b ? 1e-14 : 0.0);
            rhs[a] = -g[active[a]];
        }
        solveSmall(na, A, rhs, step);
        double d[3] = {0.0, 0.0, 0.0};
        for (int a = 0; a < na; ++a) d[active[a]] = step[a];
        bool valid = true;
        const double F0 = objective(beta, valid);
        double alpha = 1.0;
        double trial[3];
        for (int attempt = 0; attempt < 60; ++attempt) {
            for (int j = 0; j < 3; ++j) trial[j] = std::max(0.0, beta[j] + alpha * d[j]);
            bool ok = true;
            const double F1 = objective(trial, ok);
            if (ok && !(F1 > F0 + 1e-16 * std::fabs(F0))) break;
            alpha *= 0.5;
        }
        double change = 0.0;
        for (int j = 0; j < 3; ++j) {
            change = std::max(change, std::fabs(trial[j] - beta[j]));
            beta[j] = trial[j];
        }
        if (change < 1e-16) break;
    }

    const double sum = beta[0] + beta[1] + beta[2];
    for (int j = 0; j < 3; ++j) {
        result.present[j] = sum > 0.0 && beta[j] > 0.0;
        result.beta[j] = Value(sum > 0.0 ? beta[j] / sum : 0.0);
    }

    // Derivatives of the present phase fractions from the stationarity conditions g_j = 0.
    int present[3];
    int np = 0;
    for (int j = 0; j < 3; ++j)
        if (result.present[j]) present[np++] = j;
    if (np > 0) {
        double b[3];
        for (int j = 0; j < 3; ++j) b[j] = result.beta[j].value;
        double g[3];
        double H[3][3];
        gradient(b, g, H);
        // G_j: the conditions with the phase fractions held, so their derivatives are those of z and K.
        Value G[3];
        for (int a = 0; a < np; ++a) G[a] = Value(1.0);
        // A component absent from the feed enters the conditions linearly, with the derivatives of
        // its amount: the split then knows where a first trace of it goes.
        for (int i = 0; i < N; ++i) {
            if (zc[i] <= 0.0 && z[i].value != 0.0) continue;
            Value D(0.0);
            for (int j = 0; j < 3; ++j) D += b[j] * result.K[i][j];
            if (!(D.value > 0.0)) continue;
            for (int a = 0; a < np; ++a) G[a] -= z[i] * result.K[i][present[a]] / D;
        }
        for (int k = 0; k < N; ++k) {
            double A[3][3];
            double rhs[3];
            double y[3];
            for (int a = 0; a < np; ++a) {
                for (int c = 0; c < np; ++c) A[a][c] = H[present[a]][present[c]] + (a == c ? 1e-300 : 0.0);
                rhs[a] = -G[a].d[k];
            }
            solveSmall(np, A, rhs, y);
            for (int a = 0; a < np; ++a) result.beta[present[a]].d[k] = y[a];
        }
    }

    for (int i = 0; i < N; ++i) {
        Value D(0.0);
        for (int j = 0; j < 3; ++j)
            if (result.present[j]) D += result.beta[j] * result.K[i][j];
        result.t[i] = D.value > 0.0 ? z[i] / D : Value(0.0);
    }
}

// ---- Densities and viscosities ------------------------------------------------------------------

template <int N>
AD<N> StarsChemFluid<N>::componentDensity(int i, const Value& p, const Value& T) const {
    const StarsComponent& c = spec_.components[static_cast<std::size_t>(i)];
    if (c.molarDensity > 0.0) {
        const Value dp = p - spec_.referencePressure;
        const Value dT = T - spec_.referenceTemperature;
        return c.molarDensity * exp(c.cp * dp - c.ct1 * dT - (c.ct2 / 2.0) * dT * dT + c.cpt * dp * dT);
    }
    if (c.phaseClass == 0) {
        const thermo::If97Properties w = thermo::if97Region1(T.value, p.value);
        Value v(w.v);
        for (int k = 0; k < N; ++k) v.d[k] = w.dvdT * T.d[k] + w.dvdp * p.d[k];
        return 1.0 / (v * spec_.components.front().molarMass);
    }
    return Value(1e-300);
}

template <int N>
const StarsViscosityType& StarsChemFluid<N>::viscositySet(int set) const {
    const int last = static_cast<int>(spec_.viscosityTypes.size()) - 1;
    return spec_.viscosityTypes[static_cast<std::size_t>(std::clamp(set, 0, last))];
}

template <int N>
AD<N> StarsChemFluid<N>::waterViscosityAt(const Value& p, const Value& T) const {
    const thermo::If97Properties w = thermo::if97Region1(T.value, p.value);
    Value v(w.v);
    for (int k = 0; k < N; ++k) v.d[k] = w.dvdT * T.d[k] + w.dvdp * p.d[k];
    return thermo::waterViscosity(1.0 / v, T);
}

template <int N>
AD<N> StarsChemFluid<N>::viscosityFromTable(int i, const Value& T, const StarsViscosityTable& table,
                                            const Value& p) const {
    const std::size_t ci = static_cast<std::size_t>(i);
    const double c = table.viscosities.front()[ci];
    if (spec_.components[ci].phaseClass == 0 && !(c > 0.0)) return waterViscosityAt(p, T);
    const std::vector<double>& temps = table.temperatures;
    if (temps.size() < 2) return Value(c);
    std::size_t m = 1;
    while (m + 1 < temps.size() && T.value > temps[m]) ++m;
    const Value Tc = stars_detail::clampAD(T, temps.front(), temps.back());
    const double a = table.viscosities[m - 1][ci];
    const double b = table.viscosities[m][ci];
    if (!(a > 0.0) || !(b > 0.0)) return Value(std::max(a, b));
    const Value q = (1.0 / Tc - 1.0 / temps[m - 1]) / (1.0 / temps[m] - 1.0 / temps[m - 1]);
    return exp(std::log(a) + (std::log(b) - std::log(a)) * q);
}

template <int N>
AD<N> StarsChemFluid<N>::componentViscosity(int set, int i, const Value& p, const Value& T) const {
    const StarsViscosityType& v = viscositySet(set);
    const std::size_t ci = static_cast<std::size_t>(i);
    if (v.tables.empty()) {
        const double a = ci < v.avisc.size() ? v.avisc[ci] : 0.0;
        const double b = ci < v.bvisc.size() ? v.bvisc[ci] : 0.0;
        if (spec_.components[ci].phaseClass != 0 || a > 0.0) return a * exp(b / T);
        return waterViscosityAt(p, T);
    }
    if (v.tables.size() == 1) return viscosityFromTable(i, T, v.tables.front(), p);
    std::size_t m = 0;
    while (m + 2 < v.tables.size() && p.value > v.tables[m + 1].pressure) ++m;
    const double k0 = v.tables[m].pressure;
    const double k1 = v.tables[m + 1].pressure;
    const Value pc = stars_detail::clampAD(p, v.tables.front().pressure, v.tables.back().pressure);
    const Value mu0 = viscosityFromTable(i, T, v.tables[m], p);
    const Value mu1 = viscosityFromTable(i, T, v.tables[m + 1], p);
    if (!(k1 > k0)) return mu0;
    return exp(log(mu0) + (log(mu1) - log(mu0)) * (pc - k0) / (k1 - k0));
}

template <int N>
AD<N> StarsChemFluid<N>::phaseViscosity(int set, int phase, const Value x[N], const Value& p,
                                        const Value& T) const {
    const StarsViscosityType& v = viscositySet(set);
    Value w[N];
    bool fixed[N] = {};
    for (int k = 0; k < N; ++k) w[k] = x[k];
    bool applied = false;
    for (const StarsViscosityMixing& m : v.mixing) {
        if (m.phase != phase || m.component < 0 || m.component >= N) continue;
        const int c = m.component;
        fixed[c] = true;
        applied = true;
        const Value P = x[c];
        if (P.value < m.xLow) {
            w[c] = m.function[0] * P / std::max(1e-300, m.xLow);
        } else if (P.value > m.xHigh) {
            w[c] = m.function[10] + (1.0 - m.function[10]) * (P - m.xHigh) / std::max(1e-300, 1.0 - m.xHigh);
        } else {
            const double h = std::max(1e-300, (m.xHigh - m.xLow) / 10.0);
            const int y = std::min(9, static_cast<int>(std::floor((P.value - m.xLow) / h)));
            const std::size_t yi = static_cast<std::size_t>(std::max(y, 0));
            w[c] = m.function[yi] +
                   (m.function[yi + 1] - m.function[yi]) * (P - m.xLow - static_cast<double>(yi) * h) / h;
        }
    }
    if (applied) {
        Value fixedSum(0.0);
        Value Q(0.0);
        for (int k = 0; k < N; ++k) {
            if (fixed[k])
                fixedSum += w[k];
            else
                Q += x[k];
        }
        for (int k = 0; k < N; ++k)
            if (!fixed[k]) w[k] = Q.value > 0.0 ? x[k] * (1.0 - fixedSum) / Q : Value(0.0);
    }
    // A component whose weight is 0 in value still counts through its slopes: a first trace of it
    // changes the viscosity as its weight grows.
    Value lnMu(0.0);
    for (int k = 0; k < N; ++k) {
        if (stars_detail::isZero(w[k])) continue;
        lnMu += w[k] * log(componentViscosity(set, k, p, T));
    }
    return exp(lnMu);
}

// ---- Flash --------------------------------------------------------------------------------------

template <int N>
void StarsChemFluid<N>::phaseProperties(int region, const Value& p, const Value& T, const SplitResult& s,
                                        Props& props, const Value w[N]) const {
    Value rhoComponent[N];
    for (int i = 0; i < N; ++i) rhoComponent[i] = componentDensity(i, p, T);
    Value phaseMolarMass[3];
    for (int j = 0; j < 3; ++j) {
        Value n[N];
        Value moles(0.0);
        Value mass(0.0);
        Value volume(0.0);
        for (int i = 0; i < N; ++i) {
            n[i] = s.t[i] * s.K[i][j];
            moles += n[i];
            mass += components_[static_cast<std::size_t>(i)].molarMass * n[i];
            volume += n[i] / rhoComponent[i];
        }
        phaseMolarMass[j] = mass;
        for (int i = 0; i < N; ++i) props.x[j][i] = Value(0.0);
        if (!(mass.value > 0.0)) {
            props.rho[j] = Value(j == kGasPhase ? 1.0 : 1000.0);
            props.mu[j] = Value(j == kGasPhase ? 1.5e-5 : 0.001);
            continue;
        }
        for (int i = 0; i < N; ++i)
            props.x[j][i] = components_[static_cast<std::size_t>(i)].molarMass * n[i] / mass;
        if (j == kGasPhase) {
            props.rho[j] = mass / (kGasConstant * T * moles / p);
            Value num(0.0);
            Value den(0.0);
            for (int i = 0; i < N; ++i) {
                const std::size_t ci = static_cast<std::size_t>(i);
                const StarsViscosityType& v = viscositySet(region);
                const double a = ci < v.avg.size() ? v.avg[ci] : 0.0;
                const double b = ci < v.bvg.size() ? v.bvg[ci] : 0.0;
                const Value mu =
                    a > 0.0 ? a * pow(T, b) : 0.001 * (0.0136 + 3.8e-5 * (T - kKelvinAtZeroCelsius));
                const double sq = std::sqrt(1000.0 * components_[ci].molarMass);
                num += sq * n[i] * mu;
                den += sq * n[i];
            }
            props.mu[j] = den.value > 0.0 ? num / den : Value(1.5e-5);
        } else {
            props.rho[j] = mass / volume;
            Value x[N];
            for (int i = 0; i < N; ++i) x[i] = n[i] / moles;
            props.mu[j] = phaseViscosity(region, j, x, p, T);
        }
    }
    Value total(0.0);
    for (int j = 0; j < 3; ++j) {
        props.present[j] = s.present[j];
        if (s.present[j]) total += s.beta[j] * phaseMolarMass[j];
    }
    for (int j = 0; j < 3; ++j)
        props.beta[j] =
            s.present[j] && total.value > 0.0 ? s.beta[j] * phaseMolarMass[j] / total : Value(0.0);

    // Components that no present phase carries (absent from the feed, or a trace below the split's
    // resolution) keep their own mass fraction in their home phase, or in the dominant phase when
    // the home phase is absent, so that the Jacobian can bring them in where an added amount goes.
    int dominant = -1;
    for (int j = 0; j < 3; ++j)
        if (props.present[j] && (dominant < 0 || props.beta[j].value > props.beta[dominant].value))
            dominant = j;
    if (dominant < 0 || !(props.beta[dominant].value > 0.0)) return;
    // Each such component joins its phase with its amount u_i = w_i - carried_i; the phases' own
    // components, which the split shares out as if the uncarried ones were not there, then hold
    // (1 - U) of the mixture, U the sum of the u_i. Every component keeps its amount w_i and every
    // phase's fractions sum to 1: the oil of an oil-only cell loses as much oil as a first trace of
    // water brings, and a water phase grows by the water that joins it.
    Value uncarried[N];
    int destination[N];
    Value joined[3];
    Value allUncarried(0.0);
    for (int i = 0; i < N; ++i) {
        destination[i] = -1;
        Value carried(0.0);
        for (int j = 0; j < 3; ++j)
            if (props.present[j]) carried += props.beta[j] * props.x[j][i];
        if (w[i].value > 0.0 && carried.value > 0.0) continue;
        const int home = spec_.components[static_cast<std::size_t>(i)].phaseClass;
        destination[i] =
            home >= 0 && home < 3 && props.present[home] && props.beta[home].value > 0.0 ? home : dominant;
        // The value too: a mass fraction outside [0, 1] (a difference quotient's trial) keeps the
        // component's amount w_i of the mixture, as the assembly's derivatives say.
        uncarried[i] = w[i] - carried;
        joined[destination[i]] += uncarried[i];
        allUncarried += uncarried[i];
    }
    bool any = false;
    for (int i = 0; i < N; ++i) any = any || (destination[i] >= 0 && !stars_detail::isZero(uncarried[i]));
    if (!any) return;
    const Value keep = 1.0 - allUncarried;
    for (int j = 0; j < 3; ++j) {
        if (!props.present[j]) continue;
        const Value own = props.beta[j] * keep;
        const Value beta = own + joined[j];
        if (!(beta.value > 0.0)) continue;
        for (int i = 0; i < N; ++i) {
            Value amount = props.x[j][i] * own;
            if (destination[i] == j) amount += uncarried[i];
            props.x[j][i] = amount / beta;
        }
        props.beta[j] = beta;
    }
}

template <int N>
void StarsChemFluid<N>::flash(int region, const Value& p, const Value z[N], const Value& t,
                              Props& out) const {
    Value moles(0.0);
    Value y[N];
    for (int i = 0; i < N; ++i) {
        y[i] = z[i] / components_[static_cast<std::size_t>(i)].molarMass;
        moles += y[i];
    }
    for (int i = 0; i < N; ++i) y[i] = moles.value != 0.0 ? y[i] / moles : Value(0.0);
    SplitResult s;
    split(p, t, y, s);
    out.rs = 0.0;
    out.rv = 0.0;
    out.clearH();
    phaseProperties(region, p, t, s, out, z);
}

template <int N>
bool StarsChemFluid<N>::updatePhaseState(int /*region*/, double x[N], std::uint8_t& /*state*/,
                                         double /*eps*/) const {
    double sum = 0.0;
    for (int i = 1; i < N; ++i) {
        double v = std::clamp(x[i], 0.0, 1.0);
        if (v < 1e-14) v = 0.0;
        x[i] = v;
        sum += v;
    }
    if (sum > 1.0)
        for (int i = 1; i < N; ++i) x[i] /= sum;
    return false;
}

template <int N>
void StarsChemFluid<N>::surfaceDensities(int /*region*/, double& oil, double& water, double& gas) const {
    const Value p(spec_.surfacePressure);
    const Value T(spec_.surfaceTemperature);
    water = componentDensity(0, p, T).value * components_.front().molarMass;
    oil = 0.0;
    for (int i = 0; i < N; ++i)
        if (spec_.components[static_cast<std::size_t>(i)].phaseClass == 1 &&
            spec_.components[static_cast<std::size_t>(i)].molarDensity > 0.0) {
            oil = componentDensity(i, p, T).value * components_[static_cast<std::size_t>(i)].molarMass;
            break;
        }
    gas = spec_.surfacePressure / (kGasConstant * spec_.surfaceTemperature) * 0.016;
}

template <int N>
std::vector<typename StarsChemFluid<N>::SurfaceFactors> StarsChemFluid<N>::surfaceVolumeFactors(
    int /*region*/, const double* weights) const {
    std::vector<SurfaceFactors> out(static_cast<std::size_t>(N), SurfaceFactors{0.0, 0.0, 0.0});
    const double psc = spec_.surfacePressure;
    const double tsc = spec_.surfaceTemperature;
    const Value p(psc);
    const Value T(tsc);
    double s[N] = {};
    double C = 0.0;
    for (int i = 0; i < N; ++i)
        if (spec_.components[static_cast<std::size_t>(i)].phaseClass != 0)
            C += weights ? std::max(0.0, weights[i]) : 1.0;
    for (int i = 0; i < N; ++i) {
        const std::size_t ci = static_cast<std::size_t>(i);
        if (spec_.components[ci].phaseClass == 0) {
            out[ci][0] = 1.0 / (componentDensity(i, p, T).value * components_[ci].molarMass);
        } else if (C > 0.0) {
            s[i] = (weights ? std::max(0.0, weights[i]) : 1.0) / C;
        }
    }
    if (!(C > 0.0)) return out;
    Value y[N];
    double moles = 0.0;
    for (int i = 0; i < N; ++i) moles += s[i] / components_[static_cast<std::size_t>(i)].molarMass;
    for (int i = 0; i < N; ++i)
        y[i] = Value(moles > 0.0 ? s[i] / components_[static_cast<std::size_t>(i)].molarMass / moles : 0.0);
    SplitResult r;
    split(p, T, y, r);
    for (int i = 0; i < N; ++i) {
        const std::size_t ci = static_cast<std::size_t>(i);
        const StarsComponent& c = spec_.components[ci];
        if (c.phaseClass == 0) continue;
        const double liquid = 1.0 / (componentDensity(i, p, T).value * c.molarMass);
        const double gasVolume = kGasConstant * tsc / (psc * c.molarMass);
        if (!(y[i].value > 0.0)) {
            if (c.phaseClass == 1)
                out[ci][1] = liquid;
            else
                out[ci][2] = gasVolume;
            continue;
        }
        const double a = r.present[1] ? r.beta[1].value * r.K[i][1].value : 0.0;
        const double b = r.present[2] ? r.beta[2].value * r.K[i][2].value : 0.0;
        const double q = a == 0.0 || !(a + b > 0.0) ? 0.0 : a / (a + b);
        out[ci][1] = q * liquid;
        out[ci][2] = (1.0 - q) * gasVolume;
    }
    return out;
}

}  // namespace zan
