#pragma once
// Per-cell evaluation of the cell model: temperature, fluid, pore volume, component amounts, rock-fluid
// curves with miscibility scaling, phase pressures and mobilities on values with N derivatives; the
// phase-change chop of a Newton step and the freeze pass of flipping phase sets.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/prefetch.hpp"
#include "core/profile.hpp"
#include "core/rock_compaction.hpp"
#include "core/team_pages.hpp"
#include "grid/grid.hpp"
#include "model/cell_loop.hpp"
#include "model/cell_terms_impl.hpp"
#include "model/model.hpp"

namespace zan {

namespace detail {

template <int N>
std::string noFluidMessage(int cell, const double* x, const CellProps<N>& r) {
    char buf[64];
    std::string m = "cell " + std::to_string(cell) + ": no fluid in place (x =";
    for (int k = 0; k < N; ++k) {
        std::snprintf(buf, sizeof buf, " %f", x[k]);
        m += buf;
    }
    for (int j = 0; j < 3; ++j) {
        std::snprintf(buf, sizeof buf, " S%d %f rho %f", j, r.saturation[j].value, r.phaseProps.rho[j].value);
        m += buf;
    }
    return m + ")";
}

template <int N>
void printCellDump(int cell, const double* x, const CellProps<N>& r) {
    // One write per line, so that dumps from parallel evaluations do not interleave.
    char line[64 + 32 * N + 128];
    int len = std::snprintf(line, sizeof line, "        [dump %d] x", cell);
    for (int k = 0; k < N; ++k) len += std::snprintf(line + len, sizeof line - len, " %.17g", x[k]);
    std::snprintf(line + len, sizeof line - len, " | T %.12f S %.12g %.12g %.12g\n", r.temperature.value,
                  r.saturation[0].value, r.saturation[1].value, r.saturation[2].value);
    std::fputs(line, stdout);
}

// sum += m * x. With a finite m, a constant x of 0 or 1 changes the sum exactly as the product would,
// since a sum started at +0 never holds -0; those terms skip the product.
template <int M>
inline void addProduct(AD<M>& sum, const AD<M>& m, bool mFinite, const AD<M>& x) noexcept {
    if (mFinite && (x.value == 0.0 || x.value == 1.0)) {
        // Every derivative is +0 or -0 when their bits without the sign are all zero.
        std::uint64_t slopes = 0;
        for (int k = 0; k < M; ++k) slopes |= std::bit_cast<std::uint64_t>(x.d[k]);
        if ((slopes << 1) == 0) {
            if (x.value == 1.0) sum += m;
            return;
        }
    }
    sum += m * x;
}

template <int M>
inline void copyDerivatives(AD<M>& to, const AD<M>& from) noexcept {
    to.d = from.d;
}

// K constants 0, each stored by the constant's constructor in the pairs the AD formulas read: a
// default-built array is cleared by one string store, which is slow to start and which the
// following loads of a pair cannot take their values from.
template <int M, std::size_t K>
inline std::array<AD<M>, K> zeroValues() noexcept {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<AD<M>, K>{(static_cast<void>(I), AD<M>(0.0))...};
    }
    (std::make_index_sequence<K>{});
}

// Cells ahead of the current one whose records the evaluation loop asks for before it writes them:
// each record spans some twenty cache lines, more than the hardware prefetch fetches ahead.
inline constexpr int kRecordPrefetchAhead = 2;

}  // namespace detail

template <int N>
void Model<N>::updateCellProperties() {
    const int n = grid.activeCount();
    if (x.size() != static_cast<std::size_t>(n) * N)
        throw std::runtime_error("Model: the primary variables must hold " + std::to_string(N) +
                                 " values per active cell");

    // The records of the last evaluation are kept while the unknowns and phase states are unchanged
    // and nothing else the evaluation reads can change unnoticed (geomechanics factors, processes
    // with cell terms); a cell dump asks for every evaluation.
    const GeomechanicsAddOn& geomech = geomechanics();
    const bool reusable = geomech.gmA.empty() && geomech.poroFac.empty() && cellTerms_.empty() &&
                          options.developer.dumpCell < 0;
    if (reusable && props.size() == static_cast<std::size_t>(n) && evaluatedAtCurrentState()) {
        const ProfileTimer timer("evaluate.kept");
        return;
    }
    const ProfileTimer timer("evaluate");
    invalidateCellProperties();
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.prepare) addOn->prepareEvaluation(*this);

    // The connection pass's compact copies are made while each record is still in cache. Fresh
    // storage is first touched, and its new records built, by the team (team_built.hpp).
    resizeOnTeam(props, static_cast<std::size_t>(n));
    resizeOnTeam(fluxCells, static_cast<std::size_t>(n));
    ++propsGeneration;
    parallelForItems(n, [&](int i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        if (i + detail::kRecordPrefetchAhead < n) {
            const std::size_t ahead = ii + detail::kRecordPrefetchAhead;
            prefetchBytes<true>(&props[ahead], sizeof(Props));
            prefetchBytes<true>(&fluxCells[ahead], sizeof(fluxCells[ahead]));
        }
        evaluateCell(i, x.data() + ii * N, props[ii]);
        fluxCells[ii].fill(props[ii]);
    });
    fluxCellsGeneration = propsGeneration;
    if (reusable) keepEvaluationKey();
}

template <int N>
void Model<N>::evaluateCell(int cell, const double* xc, Props& out) const {
    const CellStatic& cs = cells.at(static_cast<std::size_t>(cell));
    const std::uint8_t s = state.empty() ? 0 : state[static_cast<std::size_t>(cell)];
    const int region = cs.pvtRegion;

    if (layout().energy < 0) {
        out.temperature = Value(cs.temperature);
    } else if (fluid->temperatureDerived(s)) {
        out.temperature = fluid->temperature(region, xc, s);
    } else {
        out.temperature = Value(xc[layout().energy], layout().energy);
    }

    fluid->evaluateCell(cell, region, xc, s, out.temperature, out.phaseProps, out.saturation.data());
    const auto& pp = out.phaseProps;
    // S_j rho_j of the present phases, for the fluid density and every component's amount.
    Value phaseMass[3] = {Value(0.0), Value(0.0), Value(0.0)};
    bool phaseMassFinite[3] = {false, false, false};
    out.fluidDensity = Value(0.0);
    for (int j = 0; j < 3; ++j) {
        if (!pp.present[j]) continue;
        phaseMass[j] = out.saturation[j] * pp.rho[j];
        phaseMassFinite[j] = fluxdetail::allFiniteBits(phaseMass[j]);
        out.fluidDensity += phaseMass[j];
    }

    if (cell == options.developer.dumpCell) detail::printCellDump(cell, xc, out);
    if (out.fluidDensity.value <= 0.0) throw std::runtime_error(detail::noFluidMessage(cell, xc, out));

    const Value p(xc[0], 0);
    const GeomechanicsAddOn& gm = geomechanics();
    Value f = gm.gmA.empty()
                  ? rockCompressibilityFactor(options.porosityModel, cs.rockCompressibility,
                                              cs.referencePressure, p)
                  : gm.gmA[static_cast<std::size_t>(cell)] + gm.gmB[static_cast<std::size_t>(cell)] * p;
    if (!gm.poroFac.empty()) f *= gm.poroFac[static_cast<std::size_t>(cell)];
    // Rock compaction tables multiply the pore volume and, through the mobilities, the
    // transmissibilities of the cell's connections and perforations where it is upstream.
    const RockCompactionTable* compaction = options.rockCompaction.table(cs.compactionRegion);
    Value transmissibilityMultiplier(1.0);
    if (compaction != nullptr) {
        const std::size_t at = static_cast<std::size_t>(cell);
        const double lowest = at < rockLowestPressure_.size() ? rockLowestPressure_[at]
                                                              : std::numeric_limits<double>::quiet_NaN();
        const Value pc = compactionPressure(options.rockCompaction.irreversible, lowest, p);
        f *= rockTableValue(compaction->pressure, compaction->poreVolume, pc);
        transmissibilityMultiplier = rockTableValue(compaction->pressure, compaction->transmissibility, pc);
    }
    out.poreVolumeFactor = f;

    // Each amount adds its phases' terms in phase order.
    std::array<Value, N> amount = detail::zeroValues<N, static_cast<std::size_t>(N)>();
    for (int j = 0; j < 3; ++j) {
        if (!pp.present[j]) continue;
        for (int c = 0; c < nComponents; ++c)
            detail::addProduct(amount[c], phaseMass[j], phaseMassFinite[j],
                               pp.x[j][static_cast<std::size_t>(c)]);
    }
    for (int c = 0; c < nComponents; ++c) out.accumulation[c] = f * amount[c];

    for (const CellTermsAddOn<N>* addOn : cellTermStages_.amounts) addOn->amountTerms(*this, cell, xc, out);

    Value kr[3] = {Value(0.0), Value(0.0), Value(0.0)};
    Value pcow(0.0);
    Value pcog(0.0);
    cellRelPerm(cell, out, kr, pcow, pcog);
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.curves)
        addOn->curveTerms(*this, cell, xc, out, kr, pcow, pcog);

    // Near-miscible oil and gas: blend towards straight-line curves and scale the gas-oil pc.
    if (pp.present[1] && pp.present[2]) {
        Value fWeight;
        Value gWeight;
        if (fluid->interfacialTension(pp, fWeight, gWeight)) {
            const Value& sw = out.saturation[0];
            const Value liquidFree = 1.0 - sw;
            const SatTable& table = satTables_.at(static_cast<std::size_t>(cs.rockType));
            Value krw0, kro0, krg0, pcw0, pcg0;
            Value krw1, kro1, krg1, pcw1, pcg1;
            const Value zero(0.0);
            if (endPoints_.empty()) {
                table.relPerm<N>(sw, zero, krw0, kro0, krg0, pcw0, pcg0);
                table.relPerm<N>(sw, liquidFree, krw1, kro1, krg1, pcw1, pcg1);
            } else {
                const EndPoints& ep = endPoints_[static_cast<std::size_t>(cell)];
                SatView::relPerm<N>(table, ep, sw, zero, krw0, kro0, krg0, pcw0, pcg0);
                SatView::relPerm<N>(table, ep, sw, liquidFree, krw1, kro1, krg1, pcw1, pcg1);
            }
            if (liquidFree.value > 1e-12) {
                const Value krm = 0.5 * (kro0 + krg1);
                const Value oneMinusF = 1.0 - fWeight;
                kr[1] = fWeight * kr[1] + oneMinusF * krm * out.saturation[1] / liquidFree;
                kr[2] = fWeight * kr[2] + oneMinusF * krm * out.saturation[2] / liquidFree;
            }
            pcog = gWeight * pcog;
        }
    }

    out.phasePressure[0] = p - pcow;
    out.phasePressure[1] = p;
    out.phasePressure[2] = p + pcog;

    if (layout().energy >= 0) cellThermalTerms(cell, out);

    for (int j = 0; j < 3; ++j) out.mobility[j] = pp.present[j] ? kr[j] / pp.mu[j] : Value(0.0);
    if (compaction != nullptr)
        for (int j = 0; j < 3; ++j) out.mobility[j] *= transmissibilityMultiplier;
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.mobilities)
        addOn->mobilityTerms(*this, cell, xc, out);
}

template <int N>
int Model<N>::evaluateCellState(int cell, const double* xc) const {
    Props scratch;
    evaluateCell(cell, xc, scratch);
    return scratch.phaseCode();
}

template <int N>
void Model<N>::chopAtPhaseChange(int cell, double* xNew) const {
    const int code = props.at(static_cast<std::size_t>(cell)).phaseCode();
    try {
        if (evaluateCellState(cell, xNew) == code) return;
    } catch (const std::exception&) {
        return;
    }
    // The step starts at the previous Newton iterate; without one there is no step to cut.
    if (newton_.xIter.size() < (static_cast<std::size_t>(cell) + 1) * N) return;
    const double* xPrev = newton_.xIter.data() + static_cast<std::size_t>(cell) * N;
    double trial[N];
    double lo = 0.0;
    double hi = 1.0;
    for (int it = 0; it < 30; ++it) {
        const double mid = 0.5 * (lo + hi);
        for (int k = 0; k < N; ++k) trial[k] = xPrev[k] + mid * (xNew[k] - xPrev[k]);
        bool same = false;
        try {
            same = evaluateCellState(cell, trial) == code;
        } catch (const std::exception&) {
            same = false;
        }
        (same ? lo : hi) = mid;
    }
    const double h = std::min(1.0, hi + (1.0 - hi) * options.chopOvershoot);
    for (int k = 0; k < N; ++k) xNew[k] = xPrev[k] + h * (xNew[k] - xPrev[k]);
}

template <int N>
void Model<N>::freezePhaseStates() {
    if (fluid->usesPhaseStates() || options.developer.noFreeze) return;
    const std::size_t n = cells.size();
    if (newton_.lastPhaseCode.size() != n) resizeFrozenStates();
    auto phases = [](int code) { return ((code & 2) ? 1 : 0) + ((code & 4) ? 1 : 0); };

    Props scratch;
    for (std::size_t i = 0; i < n && i < props.size(); ++i) {
        const auto& present = props[i].phaseProps.present;
        const int c = (present[1] ? 2 : 0) + (present[2] ? 4 : 0);
        const int b = newton_.lastPhaseCode[i];
        if (b >= 0 && c != b) {
            newton_.phaseCodeChanges[i] += 1;
            if (newton_.phaseCodeChanges[i] >= 2 && newton_.frozenState[i] == 0) {
                const int d = phases(b) < phases(c) ? b : c;
                if (d != 0 && d != 6) {
                    newton_.frozenState[i] = static_cast<std::uint8_t>(d);
                    newton_.frozenCells += 1;
                }
            }
        }
        newton_.lastPhaseCode[i] = c;
        if (newton_.frozenState[i] == 0) continue;
        // The records now differ from an evaluation at x, and the connection records from them.
        invalidateCellProperties();
        faceFluxesGeneration = 0;

        // Keep the residual of the true state; take the derivatives of the frozen, fewer-phase state.
        const int cell = static_cast<int>(i);
        fluid->freezeCellState(cell, newton_.frozenState[i]);
        scratch = Props{};
        try {
            evaluateCell(cell, x.data() + i * N, scratch);
        } catch (...) {
            fluid->freezeCellState(cell, -1);
            throw;
        }
        fluid->freezeCellState(cell, -1);

        Props& r = props[i];
        auto& to = r.phaseProps;
        const auto& from = scratch.phaseProps;
        for (int j = 0; j < 3; ++j) {
            detail::copyDerivatives(to.beta[j], from.beta[j]);
            detail::copyDerivatives(to.rho[j], from.rho[j]);
            detail::copyDerivatives(to.mu[j], from.mu[j]);
            for (int k = 0; k < N; ++k) detail::copyDerivatives(to.x[j][k], from.x[j][k]);
            detail::copyDerivatives(r.phasePressure[j], scratch.phasePressure[j]);
            detail::copyDerivatives(r.saturation[j], scratch.saturation[j]);
            detail::copyDerivatives(r.mobility[j], scratch.mobility[j]);
        }
        for (int k = 0; k < N; ++k) detail::copyDerivatives(r.accumulation[k], scratch.accumulation[k]);
        detail::copyDerivatives(r.fluidDensity, scratch.fluidDensity);
        detail::copyDerivatives(r.poreVolumeFactor, scratch.poreVolumeFactor);
        if (fluxCells.size() == n && fluxCellsGeneration == propsGeneration) fluxCells[i].fill(r);
    }
}

template <int N>
void Model<N>::resizeFrozenStates() {
    newton_.lastPhaseCode.assign(cells.size(), -1);
    newton_.phaseCodeChanges.assign(cells.size(), 0);
    newton_.frozenState.assign(cells.size(), 0);
    newton_.frozenCells = 0;
    // A fluid that keeps per-cell state may evaluate differently after its reset.
    if (!fluid->saveCache().empty()) invalidateCellProperties();
    fluid->resetCache();
}

}  // namespace zan
