// Compositional fluid, N-free part: construction checks, the cell flash with its memory, the
// restart record of that memory and the surface volume factors.
#include "fluids/compositional_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/cubic_eos.hpp"

namespace zan {

namespace {

constexpr double kWaterMolarMass = 0.018015;  // kg/mol

[[noreturn]] void restartFail(const char* text) {
    throw std::runtime_error(text);
}

// A restart value that must hold a whole number in [lo, hi]; false for NaN, infinities and fractions.
bool wholeIn(double v, double lo, double hi) {
    return v >= lo && v <= hi && std::floor(v) == v;
}

// Which side of the cell's last two-phase split the feed zh lies on: true when the Rachford-Rice
// vapour fraction of zh with the split's K-values exceeds one half, so the feed is nearer the
// vapour. The test reads the feed itself, not the vapour fraction of the last split, which may be
// that of a far-off Newton iterate.
bool vapourSideOfLastSplit(const std::vector<double>& k, const std::vector<double>& zh) {
    double f = 0.0;
    for (std::size_t i = 0; i < zh.size() && i < k.size(); ++i)
        f += std::max(zh[i], 0.0) * (k[i] - 1.0) / (0.5 * (k[i] + 1.0));
    return f > 0.0;
}

}  // namespace

CompositionalCells::CompositionalCells(EosSpec spec) : spec_(std::move(spec)), flashEngine_(&spec_) {
    spec_.validate();
    if (spec_.components.size() > thermo::kMaxFlashComponents)
        throw std::runtime_error("flash: at most 23 components supported");
    if (spec_.hasWater) componentList_.push_back({"WATER", kWaterMolarMass});
    for (const EosComponent& c : spec_.components) componentList_.push_back({c.name, c.molarMass});
    waterOffset_ = spec_.hasWater ? 1 : 0;
}

bool CompositionalCells::flashCell(int cell, double p, double T, const std::vector<double>& zh,
                                   FlashResult& result, int& phase) const {
    if (cell < 0 || cell >= cells()) {
        flashEngine_.flash(p, T, zh, nullptr, false, result);
        if (result.phaseCount == 2) return true;
        phase = result.liquid ? kOilPhase : kGasPhase;
        return false;
    }
    const auto c = static_cast<std::size_t>(cell);
    const std::uint8_t frozen = frozenState_[c];
    if (frozen < 128 && ((frozen & 6) == 2 || (frozen & 6) == 4)) {
        phase = (frozen & 2) != 0 ? kOilPhase : kGasPhase;
        return false;
    }
    flashEngine_.flash(p, T, zh, &cachedK_[c], wasTwoPhase_[c] != 0, result);
    wasTwoPhase_[c] = result.phaseCount == 2 ? 1 : 0;
    if (result.phaseCount == 2) {
        cachedK_[c] = result.k;
        cachedVaporFraction_[c] = result.vaporFraction;
        phaseLabel_[c] = kLabelTwoPhase;
        return true;
    }
    const std::int8_t label = phaseLabel_[c];
    if (label == kLabelTwoPhase)
        phase = (cachedK_[c].size() == zh.size() ? vapourSideOfLastSplit(cachedK_[c], zh)
                                                 : cachedVaporFraction_[c] > 0.5)
                    ? kGasPhase
                    : kOilPhase;
    else if (label < 0)
        phase = result.liquid ? kOilPhase : kGasPhase;
    else
        phase = label;
    phaseLabel_[c] = static_cast<std::int8_t>(phase);
    return false;
}

void CompositionalCells::resize(int cells) {
    const auto n = static_cast<std::size_t>(std::max(cells, 0));
    cachedK_.assign(n, {});
    wasTwoPhase_.assign(n, 0);
    frozenState_.assign(n, kNotFrozen);
    phaseLabel_.assign(n, kLabelNone);
    cachedVaporFraction_.assign(n, 0.0);
}

std::vector<double> CompositionalCells::save() const {
    std::vector<double> v{static_cast<double>(cachedK_.size())};
    for (std::size_t i = 0; i < cachedK_.size(); ++i) {
        v.push_back(wasTwoPhase_[i]);
        v.push_back(phaseLabel_[i]);
        v.push_back(cachedVaporFraction_[i]);
        v.push_back(static_cast<double>(cachedK_[i].size()));
        v.insert(v.end(), cachedK_[i].begin(), cachedK_[i].end());
    }
    return v;
}

void CompositionalCells::load(const std::vector<double>& v) {
    const std::size_t count = cachedK_.size();
    // Every count and byte is checked as a whole number in range before it is converted.
    if (v.empty() || !wholeIn(v[0], 0.0, 4.0e15) || static_cast<std::size_t>(v[0]) != count)
        restartFail("restart: flash cache size differs from the grid");
    std::size_t d = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (v.size() < d + 4) restartFail("restart: flash cache truncated");
        if (!wholeIn(v[d], 0.0, 1.0) || !wholeIn(v[d + 1], -128.0, 127.0))
            restartFail("restart: flash cache damaged (two-phase flag or phase label)");
        const double remaining = static_cast<double>(v.size() - (d + 4));
        if (!wholeIn(v[d + 3], 0.0, 4.0e15)) restartFail("restart: flash cache truncated");
        if (v[d + 3] > remaining) restartFail("restart: flash cache truncated");
        const auto k = static_cast<std::size_t>(v[d + 3]);
        wasTwoPhase_[i] = static_cast<std::uint8_t>(v[d]);
        phaseLabel_[i] = static_cast<std::int8_t>(v[d + 1]);
        cachedVaporFraction_[i] = v[d + 2];
        const auto first = v.begin() + static_cast<std::ptrdiff_t>(d + 4);
        cachedK_[i].assign(first, first + static_cast<std::ptrdiff_t>(k));
        d += 4 + k;
    }
}

void CompositionalCells::freeze(int cell, int code) noexcept {
    if (cell < 0 || cell >= cells()) return;
    frozenState_[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(code & 0xFF);
}

void CompositionalCells::reset() noexcept {
    std::fill(frozenState_.begin(), frozenState_.end(), kNotFrozen);
}

double CompositionalCells::shiftedMolarVolume(const std::vector<double>& c, double p, double T) const {
    const thermo::CubicEos eos(spec_, T);
    const double z = eos.lnFugacityCoefficients(spec_, c.data(), p, nullptr);
    double v = z * thermo::kEosGasConstant * T / p;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double s = spec_.components[i].volumeShift;
        if (s != 0.0) v -= c[i] * s * eos.b[i];
    }
    return v;
}

std::vector<std::array<double, 3>> CompositionalCells::surfaceVolumeFactors(const double* z) const {
    const std::size_t n = spec_.components.size();
    const auto w = static_cast<std::size_t>(waterOffset_);
    std::vector<std::array<double, 3>> out(componentList_.size(), std::array<double, 3>{0.0, 0.0, 0.0});
    if (spec_.hasWater) out[0][0] = 1.0 / spec_.waterDensity;
    std::vector<double> m(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        m[i] = std::max(z[w + i], 0.0) / spec_.components[i].molarMass;
        sum += m[i];
    }
    for (double& v : m) v = sum > 0.0 ? v / sum : 1.0 / static_cast<double>(n);
    if (!spec_.separatorStages.empty()) {
        separatorVolumeFactors(m, out);
        return out;
    }
    const double psc = spec_.surfacePressure, tsc = spec_.surfaceTemperature;
    const FlashResult r = flashEngine_.flash(psc, tsc, m);
    if (r.phaseCount == 1) {
        const double v = shiftedMolarVolume(m, psc, tsc);
        const thermo::CubicEos eos(spec_, tsc);
        const bool gas = eos.lnFugacityCoefficients(spec_, m.data(), psc, nullptr) > 0.5;
        for (std::size_t i = 0; i < n; ++i)
            if (m[i] > 0.0) out[w + i][gas ? 2 : 1] = v / spec_.components[i].molarMass;
        return out;
    }
    const double vg = shiftedMolarVolume(r.y, psc, tsc), vo = shiftedMolarVolume(r.x, psc, tsc);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(m[i] > 0.0)) continue;
        const double mw = spec_.components[i].molarMass;
        out[w + i][2] = r.vaporFraction * r.y[i] / m[i] / mw * vg;
        out[w + i][1] = (1.0 - r.vaporFraction) * r.x[i] / m[i] / mw * vo;
    }
    return out;
}

void CompositionalCells::separatorVolumeFactors(const std::vector<double>& m,
                                                std::vector<std::array<double, 3>>& out) const {
    const std::size_t n = m.size();
    const auto w = static_cast<std::size_t>(waterOffset_);
    std::vector<double> f = m, g(n, 0.0), c(n);
    for (const SeparatorStage& stage : spec_.separatorStages) {
        double F = 0.0;
        for (double v : f) F += v;
        if (!(F > 0.0)) break;
        for (std::size_t i = 0; i < n; ++i) c[i] = f[i] / F;
        const FlashResult r = flashEngine_.flash(stage.pressure, stage.temperature, c);
        if (r.phaseCount == 2) {
            for (std::size_t i = 0; i < n; ++i) {
                g[i] += r.vaporFraction * F * r.y[i];
                f[i] = (1.0 - r.vaporFraction) * F * r.x[i];
            }
            continue;
        }
        const thermo::CubicEos eos(spec_, stage.temperature);
        const bool gas = eos.lnFugacityCoefficients(spec_, c.data(), stage.pressure, nullptr) > 0.5;
        for (std::size_t i = 0; i < n; ++i) {
            if (gas) {
                g[i] += F * c[i];
                f[i] = 0.0;
            } else {
                f[i] = F * c[i];
            }
        }
    }
    double G = 0.0, O = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        G += g[i];
        O += f[i];
    }
    std::vector<double> gasComposition(n, 1.0 / static_cast<double>(n)), oilComposition(n);
    if (G > 0.0)
        for (std::size_t i = 0; i < n; ++i) gasComposition[i] = g[i] / G;
    const double vg = shiftedMolarVolume(gasComposition, spec_.surfacePressure, spec_.surfaceTemperature);
    double vo = 0.0;
    if (O > 0.0) {
        for (std::size_t i = 0; i < n; ++i) oilComposition[i] = f[i] / O;
        const SeparatorStage& last = spec_.separatorStages.back();
        vo = shiftedMolarVolume(oilComposition, last.pressure, last.temperature);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!(m[i] > 0.0)) continue;
        const double mw = spec_.components[i].molarMass;
        out[w + i][2] = g[i] / m[i] / mw * vg;
        out[w + i][1] = f[i] / m[i] / mw * vo;
    }
}

}  // namespace zan
