#pragma once
// Member bodies of BlackOilFluid<N> and the black-oil property look-ups shared with the
// natural-variable fluid. All comparisons use values; the branch taken carries the derivatives of
// its formula. Nothing here allocates or throws on the evaluation path.
#include <cstddef>
#include <utility>

#include "core/table.hpp"
#include "fluids/black_oil_fluid.hpp"
#include "fluids/thermal_terms.hpp"

namespace zan {

namespace blackoil {

// Masses at or below this count as no phase.
constexpr double kPhaseMassFloor = 1e-14;
// Gas whose Rv reaches this fraction of Rv_sat(p) next to oil is read from the saturated curves.
constexpr double kSaturatedGasFraction = 0.9999999999;
// Fixed properties of the gas phase of a fluid without gas.
constexpr double kNoGasDensity = 1.0;     // kg/m3
constexpr double kNoGasViscosity = 1e-5;  // Pa s

// Segment of an increasing abscissa column (n >= 2) for x: the first at or below the first entry,
// the last at or above the last entry, otherwise the one found by binary search.
[[gnu::always_inline]] inline std::size_t segmentOf(const double* xs, std::size_t n, double x) noexcept {
    if (x <= xs[0]) return 0;
    if (x >= xs[n - 1]) return n - 2;
    return tablelookup::upperSegment(xs, n, x);
}

// segmentOf trying first the segment `hint` and storing the segment found there. The hint is checked,
// so on an increasing column the result is segmentOf's whatever the hint holds.
[[gnu::always_inline]] inline std::size_t segmentNear(const double* xs, std::size_t n, double x,
                                                      std::size_t& hint) noexcept {
    if (x <= xs[0]) return 0;
    if (x >= xs[n - 1]) return n - 2;
    if (hint + 1 < n && xs[hint] <= x && x < xs[hint + 1]) return hint;
    hint = tablelookup::upperSegment(xs, n, x);
    return hint;
}

// A curve at a plain abscissa, linear with both end segments extended (Rs_sat, Rv_sat, gas curves).
template <class T>
inline double curveAt(const T& table, double x) noexcept {
    return tablelookup::bisect(table.x.data(), table.y.data(), tablelookup::points(table), x, true).value;
}

// Two value columns over one abscissa row at x, linear with both end segments extended; a
// one-entry row is constant.
template <int N>
[[gnu::always_inline]] inline void rowPair(const std::vector<double>& xs, const std::vector<double>& ya,
                                           const std::vector<double>& yb, const AD<N>& x, AD<N>& a,
                                           AD<N>& b) noexcept {
    const std::size_t n = xs.size();
    if (n < 2) {
        a = AD<N>(ya[0]);
        b = AD<N>(yb[0]);
        return;
    }
    const std::size_t k = segmentOf(xs.data(), n, x.value);
    const double w = 1.0 / (xs[k + 1] - xs[k]);
    const double sa = (ya[k + 1] - ya[k]) * w;
    const double sb = (yb[k + 1] - yb[k]) * w;
    const double dx = x.value - xs[k];
    // Each value is stored with its first derivative, as the AD operators that read them store theirs.
    addetail::mapDerivatives<N>(
        a.allSlots(), ya[k] + sa * dx, [sa](auto s, auto v) { return s(sa) * v; }, x.d.data());
    addetail::mapDerivatives<N>(
        b.allSlots(), yb[k] + sb * dx, [sb](auto s, auto v) { return s(sb) * v; }, x.d.data());
}

// 1/Bo and 1/(Bo mu_o) at (Rs, p). The two Rs nodes around Rs are read at the same distance above
// their own saturation pressures and blended linearly in Rs; a single node (dead oil) is read at p.
template <int N>
[[gnu::always_inline]] inline void oilColumns(const OilPvtTable& t, const AD<N>& rs, const AD<N>& p,
                                              AD<N>& invB, AD<N>& invBMu) noexcept {
    const std::size_t n = t.rs.size();
    if (n < 2) {
        rowPair(t.pressure[0], t.invB[0], t.invBMu[0], p, invB, invBMu);
        return;
    }
    // Cells evaluated one after another mostly lie between the same Rs nodes: the last node pair of
    // this thread is tried first (on an increasing Rs column only, where that cannot change it).
    thread_local std::size_t lastNode = 0;
    const std::size_t j = t.rsIncreasing ? segmentNear(t.rs.data(), n, rs.value, lastNode)
                                         : segmentOf(t.rs.data(), n, rs.value);
    const AD<N> c = (rs - t.rs[j]) / (t.rs[j + 1] - t.rs[j]);
    const double gap = t.pressure[j + 1].front() - t.pressure[j].front();
    AD<N> lowB, lowK, highB, highK;
    rowPair(t.pressure[j], t.invB[j], t.invBMu[j], p - c * gap, lowB, lowK);
    rowPair(t.pressure[j + 1], t.invB[j + 1], t.invBMu[j + 1], p + (1.0 - c) * gap, highB, highK);
    invB = lowB + c * (highB - lowB);
    invBMu = lowK + c * (highK - lowK);
}

// 1/Bg and 1/(Bg mu_g) of wet gas at (p, Rv). The two pressure nodes around p are read at the same
// fraction of their own saturated Rv and blended linearly in p.
template <int N>
void wetGasColumns(const WetGasPvtTable& t, const AD<N>& p, const AD<N>& rv, AD<N>& invB,
                   AD<N>& invBMu) noexcept {
    const std::size_t n = t.pressure.size();
    std::size_t j;
    if (p.value <= t.pressure[1]) {
        j = 0;
    } else if (p.value >= t.pressure[n - 2]) {
        j = n - 2;
    } else {
        j = tablelookup::upperSegment(t.pressure.data(), n, p.value);
    }
    const AD<N> a = (p - t.pressure[j]) / (t.pressure[j + 1] - t.pressure[j]);
    const double g = t.rvSat[j], h = t.rvSat[j + 1];
    const AD<N> blended = g + a * (h - g);
    AD<N> rvLow = rv, rvHigh = rv;
    if (blended.value > 0.0) {
        const AD<N> scaled = rv / blended;
        rvLow = g * scaled;
        rvHigh = h * scaled;
    }
    AD<N> lowB, lowK, highB, highK;
    rowPair(t.rv[j], t.invB[j], t.invBMu[j], rvLow, lowB, lowK);
    rowPair(t.rv[j + 1], t.invB[j + 1], t.invBMu[j + 1], rvHigh, highB, highK);
    invB = lowB + a * (highB - lowB);
    invBMu = lowK + a * (highK - lowK);
}

// Water density and viscosity at p.
template <int N>
[[gnu::always_inline]] inline void waterProperties(const PvtRegion& r, const AD<N>& p, AD<N>& rho,
                                                   AD<N>& mu) noexcept {
    AD<N> bw;
    r.water.evaluate(p, bw, mu);
    rho = r.waterDensity * bw;
}

// Oil density and viscosity at (Rs, p).
template <int N>
[[gnu::always_inline]] inline void oilProperties(const PvtRegion& r, const AD<N>& rs, const AD<N>& p,
                                                 AD<N>& rho, AD<N>& mu) noexcept {
    AD<N> bo, ko;
    oilColumns(r.oil, rs, p, bo, ko);
    rho = (r.oilDensity + r.gasDensity * rs) * bo;
    mu = bo / ko;
}

// Gas density and viscosity of a fluid with gas. With vaporised oil the saturated-gas curves serve
// when `saturatedCurves` is set, otherwise the wet-gas table at (p, Rv); without it the dry-gas curves.
template <int N>
[[gnu::always_inline]] inline void gasProperties(const PvtRegion& r, bool vaporisedOil, bool saturatedCurves,
                                                 const AD<N>& p, const AD<N>& rv, AD<N>& rho,
                                                 AD<N>& mu) noexcept {
    AD<N> bg, kg;
    // Both columns of a curve pair share the pressure's place, which starts from the place of the
    // last cell this thread evaluated (a checked guess: the results do not depend on it).
    thread_local std::ptrdiff_t lastPlace = -2;
    std::ptrdiff_t atP = lastPlace;
    if (!vaporisedOil) {
        bg = Table::evalExtrapNear(r.gas.invB, p, atP);
        kg = Table::evalExtrapNear(r.gas.invBMu, p, atP);
        rho = r.gasDensity * bg;
    } else {
        if (saturatedCurves) {
            bg = Table::evalExtrapNear(r.wetGas.invBSat, p, atP);
            kg = Table::evalExtrapNear(r.wetGas.invBMuSat, p, atP);
        } else {
            wetGasColumns(r.wetGas, p, rv, bg, kg);
        }
        rho = (r.gasDensity + r.oilDensity * rv) * bg;
    }
    lastPlace = atP;
    mu = bg / kg;
}

// Phase composition of oil with dissolved gas (mass ratio Rs_m) and gas with vaporised oil (Rv_m).
template <int N>
inline void oilComposition(const AD<N>& rsMass, PhaseProps<N>& out) noexcept {
    out.x[1][BlackOilFluid<N>::kGas] = rsMass / (1.0 + rsMass);
    out.x[1][BlackOilFluid<N>::kOil] = 1.0 - out.x[1][BlackOilFluid<N>::kGas];
}
template <int N>
inline void gasComposition(const AD<N>& rvMass, PhaseProps<N>& out) noexcept {
    out.x[2][BlackOilFluid<N>::kOil] = rvMass / (1.0 + rvMass);
    out.x[2][BlackOilFluid<N>::kGas] = 1.0 - out.x[2][BlackOilFluid<N>::kOil];
}

// Clears the presence flags, the phase mass fractions and the used part of the composition rows.
template <int N>
inline void clearPhases(int nc, PhaseProps<N>& out) noexcept {
    for (std::size_t j = 0; j < 3; ++j) {
        out.present[j] = false;
        out.beta[j] = AD<N>(0.0);
        for (int c = 0; c < nc; ++c) out.x[j][static_cast<std::size_t>(c)] = AD<N>(0.0);
    }
}

// Fixed gas properties of a fluid without gas.
template <int N>
inline void noGasProperties(PhaseProps<N>& out) noexcept {
    out.rho[2] = AD<N>(kNoGasDensity);
    out.mu[2] = AD<N>(kNoGasViscosity);
}

}  // namespace blackoil

template <int N>
BlackOilFluid<N>::BlackOilFluid(std::vector<FluidComponent> components, std::vector<PvtRegion> pvtRegions,
                                bool hasGas, int phaseFormingComponents)
    : regions(std::move(pvtRegions)),
      gas(hasGas),
      phaseComponents(phaseFormingComponents),
      componentList(std::move(components)) {
    vaporisedOil = blackoil::checkConstruction(componentList.size(), N, regions, gas, phaseComponents);
}

template <int N>
bool BlackOilFluid<N>::hasPhase(int phase) const {
    if (phase == kWaterPhase || phase == kOilPhase) return true;
    return phase == kGasPhase && gas;
}

template <int N>
void BlackOilFluid<N>::flash(int region, const Value& p, const Value z[N], const Value& t,
                             Props& out) const noexcept {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    const int nc = numComponents();
    const int nf = phaseComponents;
    const double rhoO = r.oilDensity, rhoG = r.gasDensity;
    blackoil::clearPhases(nc, out);

    // Aqueous phase: water and every chemical component.
    Value mw = z[kWater];
    for (int c = nf; c < nc; ++c) mw += z[c];
    blackoil::waterProperties(r, p, out.rho[0], out.mu[0]);
    if (mw.value > 0.0) {
        out.present[0] = true;
        out.beta[0] = mw;
        const Value inv = 1.0 / mw;
        out.x[0][kWater] = z[kWater] * inv;
        for (int c = nf; c < nc; ++c) out.x[0][static_cast<std::size_t>(c)] = z[c] * inv;
    }

    // Hydrocarbon split into oil-phase and free-gas masses.
    const Value& zo = z[kOil];
    Value mo, mg, rs(0.0), rv(0.0);
    if (!gas) {
        mo = zo;
    } else if (zo.value <= blackoil::kPhaseMassFloor) {
        mg = z[kGas];
    } else {
        const Value& zg = z[kGas];
        const Value rsSat = Table::evalExtrap(r.oil.rsSat, p);
        const Value rsMassSat = rsSat * (rhoG / rhoO);
        if (zg.value <= (rsMassSat * zo).value) {
            // Undersaturated oil: all gas dissolved.
            mo = zo + zg;
            rs = (zg / zo) * (rhoO / rhoG);
        } else if (vaporisedOil) {
            const Value rvSat = Table::evalExtrap(r.wetGas.rvSatTable, p);
            const Value rvMassSat = rvSat * (rhoO / rhoG);
            if (zo.value <= (rvMassSat * zg).value) {
                // Undersaturated gas: all oil vaporised.
                mg = zo + zg;
                rv = (zo / zg) * (rhoG / rhoO);
            } else {
                // Both phases saturated: stock-tank oil and surface gas split between them.
                const Value inv = 1.0 / (1.0 - rsMassSat * rvMassSat);
                mo = (zo - rvMassSat * zg) * inv * (1.0 + rsMassSat);
                mg = (zg - rsMassSat * zo) * inv * (1.0 + rvMassSat);
                rs = rsSat;
                rv = rvSat;
            }
        } else {
            mo = zo * (1.0 + rsMassSat);
            mg = zg - rsMassSat * zo;
            rs = rsSat;
        }
    }
    out.rs = rs.value;
    out.rv = rv.value;

    // Oil, evaluated also when the phase is absent.
    blackoil::oilProperties(r, rs, p, out.rho[1], out.mu[1]);
    const bool oilPresent = mo.value > blackoil::kPhaseMassFloor;
    if (oilPresent) {
        out.present[1] = true;
        out.beta[1] = mo;
        if (gas) {
            blackoil::oilComposition(rs * (rhoG / rhoO), out);
        } else {
            out.x[1][kOil] = Value(1.0);
        }
    }

    // Gas.
    if (!gas) {
        blackoil::noGasProperties(out);
    } else {
        const bool saturatedCurves =
            vaporisedOil && oilPresent &&
            rv.value >= blackoil::kSaturatedGasFraction * blackoil::curveAt(r.wetGas.rvSatTable, p.value);
        blackoil::gasProperties(r, vaporisedOil, saturatedCurves, p, rv, out.rho[2], out.mu[2]);
        if (mg.value > blackoil::kPhaseMassFloor) {
            out.present[2] = true;
            out.beta[2] = mg;
            if (vaporisedOil) {
                blackoil::gasComposition(rv * (rhoO / rhoG), out);
            } else {
                out.x[2][kGas] = Value(1.0);
            }
        }
    }

    blackOilThermalTerms<N>(gas, r, p, rs, t, out);
}

template <int N>
std::vector<typename BlackOilFluid<N>::SurfaceFactors> BlackOilFluid<N>::surfaceVolumeFactors(
    int region, const double* weights) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    std::vector<SurfaceFactors> f(componentList.size(), SurfaceFactors{0.0, 0.0, 0.0});
    f[kWater][0] = 1.0 / r.waterDensity;
    f[kOil][1] = 1.0 / r.oilDensity;
    if (gas) f[kGas][2] = 1.0 / r.gasDensity;
    return f;
}

template <int N>
void BlackOilFluid<N>::surfaceDensities(int region, double& oil, double& water, double& gasDensity) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    oil = r.oilDensity;
    water = r.waterDensity;
    gasDensity = r.gasDensity;
}

}  // namespace zan
