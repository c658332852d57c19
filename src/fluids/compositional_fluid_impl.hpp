#pragma once
// Template bodies of the compositional fluid: the cell flash assembly on AD<N>, the phase
// properties (volume-shifted density, Lohrenz-Bray-Clark viscosity) and the interfacial tension.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "core/pvt_tables.hpp"
#include "core/unit_factors.hpp"
#include "fluids/compositional_fluid.hpp"

namespace zan {

namespace compositional_detail {

// The cell a thread is evaluating, -1 outside evaluateCell (one per thread and per N).
template <int N>
inline thread_local int currentCell = -1;

// sqrt with a zero derivative factor where its argument is 0.
template <int N>
AD<N> sqrtOrZero(const AD<N>& a) noexcept {
    if (a.value == 0.0) return AD<N>(0.0);
    return sqrt(a);
}

}  // namespace compositional_detail

template <int N>
CompositionalFluid<N>::CompositionalFluid(EosSpec spec)
    : cells_(std::make_unique<CompositionalCells>(std::move(spec))) {
    if (static_cast<int>(cells_->components().size()) != N)
        throw std::runtime_error("CompositionalFluid: N must equal the number of components");
}

template <int N>
void CompositionalFluid<N>::evaluateCell(int cell, int region, const double x[N], std::uint8_t state,
                                         const Value& t, Props& out, Value sat[3]) const {
    int& current = compositional_detail::currentCell<N>;
    current = cell >= 0 && cell < cells_->cells() ? cell : -1;
    // Released on every way out, also when the flash throws.
    struct Release {
        int& c;
        ~Release() { c = -1; }
    } release{current};
    this->evaluate(region, x, state, t, out, sat);
}

template <int N>
void CompositionalFluid<N>::flash(int /*region*/, const Value& p, const Value z[N], const Value& t,
                                  Props& props) const {
    using std::size_t;
    const EosSpec& spec = cells_->spec();
    const int w = cells_->waterOffset();
    const size_t n = spec.components.size();
    const double T = t.value;

    for (int j = 0; j < 3; ++j) {
        props.present[j] = false;
        props.beta[j] = Value(0.0);
        for (int c = 0; c < N; ++c) props.x[j][c] = Value(0.0);
    }
    props.rs = 0.0;
    props.rv = 0.0;
    props.rho[kOilPhase] = props.rho[kGasPhase] = Value(1.0);
    props.mu[kOilPhase] = props.mu[kGasPhase] = Value(0.001);

    if (spec.hasWater) {
        WaterPvt water;
        water.refPressure = spec.waterRefPressure;
        water.bwRef = spec.waterFvf;
        water.compressibility = spec.waterCompressibility;
        water.viscosityRef = spec.waterViscosity;
        water.viscosibility = spec.waterViscosibility;
        Value invBw, muW;
        water.evaluate(p, invBw, muW);
        props.rho[kWaterPhase] = spec.waterDensity * invBw;
        props.mu[kWaterPhase] = muW;
        props.x[kWaterPhase][0] = Value(1.0);
        if (z[0].value > 0.0) {
            props.present[kWaterPhase] = true;
            props.beta[kWaterPhase] = z[0];
        }
    } else {
        props.rho[kWaterPhase] = Value(1000.0);
        props.mu[kWaterPhase] = Value(0.001);
    }

    // Hydrocarbon moles per kg of cell fluid, flashed with kTraceFloor kg/kg of equal component
    // masses added: a cell washed free of hydrocarbon keeps round-off traces of it (1e-14 kg/kg of
    // any composition, or exactly none), and its phases must not follow them, since they decide how
    // the next fluid to arrive enters the Newton system. The floor moves the composition of a cell
    // with S kg/kg of hydrocarbon by about kTraceFloor / S; the phase masses below are shares of the
    // cell's own hydrocarbon. The clipping at 0 acts on values only.
    constexpr double kTraceFloor = 1e-12;
    double S = 0.0;
    for (size_t i = 0; i < n; ++i) S += std::max(z[w + i].value, 0.0);
    const bool empty = S <= kTraceFloor;
    const double floorMass = kTraceFloor / static_cast<double>(n);
    Value nMol[N], nTot(0.0), h(0.0);
    for (size_t i = 0; i < n; ++i) {
        const Value& zi = z[w + i];
        const double mw = spec.components[i].molarMass;
        nMol[i] = zi / mw;
        nMol[i].value = (std::max(zi.value, 0.0) + floorMass) / mw;
        nTot += nMol[i];
        h += zi;
    }
    h.value = empty ? kTraceFloor : S;
    if (!(nTot.value > 0.0)) return;
    Value zh[N];
    std::vector<double> feed(n);
    for (size_t i = 0; i < n; ++i) {
        zh[i] = nMol[i] / nTot;
        feed[i] = zh[i].value;
    }

    const thermo::CubicEos eos(spec, T);
    FlashResult r;
    int single = kOilPhase;
    if (!cells_->flashCell(compositional_detail::currentCell<N>, p.value, T, feed, r, single)) {
        phaseProperties(eos, zh, p, T, props, single);
        props.present[single] = true;
        props.beta[single] = h;
        return;
    }

    // Two phases: u = (x, y, V) with derivatives by the chain rule through the flash sensitivities.
    const size_t cols = n + 1;
    Value u[2 * N + 1];
    for (size_t k = 0; k < 2 * n + 1; ++k) {
        const double* row = r.derivatives.data() + k * cols;
        Value v(k < n ? r.x[k] : (k < 2 * n ? r.y[k - n] : r.vaporFraction));
        for (int s = 0; s < N; ++s) {
            double d = row[0] * p.d[s];
            for (size_t j = 0; j < n; ++j) d += row[1 + j] * zh[j].d[s];
            v.d[s] = d;
        }
        u[k] = v;
    }
    const Value* xl = u;
    const Value* yv = u + n;
    const Value& V = u[2 * n];
    Props liquid, vapour;
    phaseProperties(eos, xl, p, T, liquid, kOilPhase);
    phaseProperties(eos, yv, p, T, vapour, kGasPhase);
    Value mL(0.0), mV(0.0);
    for (size_t i = 0; i < n; ++i) {
        mL += xl[i] * spec.components[i].molarMass;
        mV += yv[i] * spec.components[i].molarMass;
    }
    const Value massL = (1.0 - V) * mL;
    const Value massV = V * mV;
    const Value share = h / (massL + massV);
    const Value betaL = massL * share;
    const Value betaV = massV * share;
    // The denser phase is the oil.
    const bool swap = vapour.rho[kGasPhase].value > liquid.rho[kOilPhase].value;
    const Props& oilSrc = swap ? vapour : liquid;
    const Props& gasSrc = swap ? liquid : vapour;
    const int oilSlot = swap ? kGasPhase : kOilPhase;
    const int gasSlot = swap ? kOilPhase : kGasPhase;
    props.present[kOilPhase] = props.present[kGasPhase] = true;
    props.beta[kOilPhase] = swap ? betaV : betaL;
    props.beta[kGasPhase] = swap ? betaL : betaV;
    props.rho[kOilPhase] = oilSrc.rho[oilSlot];
    props.mu[kOilPhase] = oilSrc.mu[oilSlot];
    props.rho[kGasPhase] = gasSrc.rho[gasSlot];
    props.mu[kGasPhase] = gasSrc.mu[gasSlot];
    for (size_t i = 0; i < n; ++i) {
        props.x[kOilPhase][w + i] = oilSrc.x[oilSlot][w + i];
        props.x[kGasPhase][w + i] = gasSrc.x[gasSlot][w + i];
    }
}

template <int N>
void CompositionalFluid<N>::phaseProperties(const thermo::CubicEos& eos, const Value* x, const Value& p,
                                            double T, Props& props, int phase) const {
    using compositional_detail::sqrtOrZero;
    const EosSpec& spec = cells_->spec();
    const std::size_t n = spec.components.size();
    if (n > thermo::kMaxEosComponents) throw std::runtime_error("EOS: more than 64 components");
    const int w = cells_->waterOffset();

    const Value Z = eos.lnFugacityCoefficients<N>(spec, x, p, nullptr);
    Value v = Z * (thermo::kEosGasConstant * T) / p;
    Value M(0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const EosComponent& c = spec.components[i];
        if (c.volumeShift != 0.0) v -= x[i] * (c.volumeShift * eos.b[i]);
        M += x[i] * c.molarMass;
    }
    const Value rho = M / v;

    // Lohrenz-Bray-Clark: dilute-gas mixture viscosity (Herning-Zipperer) plus the dense-fluid term.
    const bool viscosityVcGiven = spec.viscosityVc.size() == n;
    const double e = spec.mixVc;
    Value muNum(0.0), muDen(0.0), vcSum(0.0), tcSum(0.0), pcSum(0.0), mwSum(0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const EosComponent& c = spec.components[i];
        const double tr = T / c.tc;
        const double mwG = 1000.0 * c.molarMass;
        double muStar = 0.0;
        if (!spec.hzytViscosity) {
            const double xi = 5.4402 * std::pow(c.tc / 0.5555555555555556, 1.0 / 6.0) /
                              (std::sqrt(mwG) * std::pow(c.pc / kPascalsPerPsi, 2.0 / 3.0));
            muStar = tr <= 1.5 ? 3.4e-4 * std::pow(tr, 0.94) / xi
                               : 1.778e-4 * std::pow(4.58 * tr - 1.67, 0.625) / xi;
        } else {
            const double xi = std::pow(c.tc, 1.0 / 6.0) /
                              (std::sqrt(mwG) * std::pow(c.pc / kStandardAtmosphere, 2.0 / 3.0));
            muStar = 1e-4 *
                     (4.61 * std::pow(tr, 0.618) - 2.04 * std::exp(-0.449 * tr) +
                      1.94 * std::exp(-4.058 * tr) + 0.1) /
                     xi;
        }
        const double sq = std::sqrt(mwG);
        muNum += x[i] * (muStar * sq);
        muDen += x[i] * sq;
        const double vci = viscosityVcGiven ? spec.viscosityVc[i] : c.vc;
        vcSum += x[i] * (e == 1.0 ? vci : std::pow(vci, e));
        tcSum += x[i] * c.tc;
        pcSum += x[i] * c.pc;
        mwSum += x[i] * mwG;
    }
    const Value muDilute = muNum / muDen;
    const Value vpc = e == 1.0 ? vcSum : pow(vcSum, 1.0 / e);
    const Value rhoR = vpc / v;
    const Value tpc = 1.7999999999999998 * tcSum;
    const Value ppc = pcSum * (1.0 / kPascalsPerPsi);
    const Value xi = 5.4402 * pow(tpc, 1.0 / 6.0) / (sqrtOrZero(mwSum) * pow(ppc, 2.0 / 3.0));
    const auto& cf = spec.lbcCoefficients;
    const Value Y = (((cf[4] * rhoR + cf[3]) * rhoR + cf[2]) * rhoR + cf[1]) * rhoR + cf[0];
    const Value Y2 = Y * Y;
    const Value mu = 0.001 * (muDilute + (Y2 * Y2 - 1e-4) / xi);

    props.rho[phase] = rho;
    props.mu[phase] = mu;
    const Value invM = 1.0 / M;
    for (std::size_t i = 0; i < n; ++i) props.x[phase][w + i] = x[i] * (spec.components[i].molarMass * invM);
}

template <int N>
bool CompositionalFluid<N>::interfacialTension(const Props& props, Value& krFactor, Value& pcFactor) const {
    const EosSpec& spec = cells_->spec();
    if (spec.eksig < 0.0 || !props.present[kOilPhase] || !props.present[kGasPhase]) return false;
    const int w = cells_->waterOffset();
    const std::size_t n = spec.components.size();
    // Macleod-Sugden: sigma^(1/4) = sum P_i (c_oil,i - c_gas,i), concentrations in mol/cm3.
    Value b(0.0);
    for (std::size_t i = 0; i < n && i < spec.parachors.size(); ++i) {
        const double scale = spec.parachors[i] * 1e-6 / spec.components[i].molarMass;
        b += scale * (props.rho[kOilPhase] * props.x[kOilPhase][w + i] -
                      props.rho[kGasPhase] * props.x[kGasPhase][w + i]);
    }
    if (!(b.value > 0.0)) {
        krFactor = Value(0.0);
        pcFactor = Value(0.0);
        return true;
    }
    const Value b2 = b * b;
    const Value sigma = b2 * b2;
    if (spec.sigma0 > sigma.value) {
        const Value ratio = sigma / spec.sigma0;
        krFactor = pow(ratio, spec.eksig);
        pcFactor = pow(ratio, spec.epsig);
    } else {
        krFactor = Value(1.0);
        pcFactor = Value(1.0);
    }
    return true;
}

}  // namespace zan
