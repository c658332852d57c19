#pragma once
// The typed side of the Newton iteration: assembly, convergence measures and step changes of the
// model, and the diagnostics that read its cell properties (`ZAN_PROBE_CELL`, `ZAN_DEBUG_CELLS`, the
// non-finite residual, the worst cell, the failed linear solve).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "grid/grid.hpp"
#include "model/connection_flux.hpp"
#include "model/model.hpp"
#include "parallel/ranks.hpp"
#include "sim/loop_bodies_impl.hpp"
#include "sim/simulator.hpp"

namespace zan {

namespace newtondetail {

// The semi-analytic wellbore model of the cell model, run before the first assembly of a step when
// the model provides it.
template <class M>
void updateWellbores(M& m) {
    if constexpr (requires { m.updateWellbores(); }) m.updateWellbores();
}

// Value of equation e of a cell's residual, 0 beyond the cell's equations.
template <int N>
double residualAt(const std::vector<double>& r, std::int32_t cell, int e) {
    if (e >= N) return 0.0;
    return r[static_cast<std::size_t>(cell) * N + static_cast<std::size_t>(e)];
}

}  // namespace newtondetail

template <int N>
void Simulator<N>::prepareWellbores() {
    model->updateWellboreDensities();
    newtondetail::updateWellbores(*model);
}

template <int N>
void Simulator<N>::assembleSystem(double dt) {
    model->assemble(dt, pattern, residual);
}

template <int N>
NewtonMeasures Simulator<N>::measureConvergence(double dt) const {
    return model->convergenceMeasures(residual, dt, caseSpec->convergenceTolerance);
}

template <int N>
std::vector<double> Simulator<N>::cnvByEquation(double dt) const {
    return model->cnvByEquation(residual, dt);
}

template <int N>
void Simulator<N>::recordStepStart() {
    simloop::recordStepStart<N>(*model, stepMeasures.startPressure, stepMeasures.startSaturation,
                                stepMeasures.startTemperature);
}

template <int N>
simloop::StepChanges Simulator<N>::stepChanges() const {
    simloop::StepChanges changes = simloop::stepChanges<N>(
        *model, stepMeasures.startPressure, stepMeasures.startSaturation, stepMeasures.startTemperature);
    if (ranked()) {
        // A ghost holds its owner's values: the largest change over every rank's cells is the field's.
        std::vector<double> largest{changes.pressure, changes.saturation, changes.temperature};
        parallel::maxOverRanks(largest);
        changes = {largest[0], largest[1], largest[2]};
    }
    // A large model's pressure target: the change of a share of the whole field's pore volume, which
    // every rank count gives alike (exact sums over the ranks).
    if (newtonSettings().largeModel)
        changes.pressure = simloop::pressureChangeExceededInFraction<N>(
            *model, stepMeasures.startPressure, kLargeModelChangeFraction,
            [](std::int64_t v) { return parallel::sumOverRanks(v); },
            [](double v) { return parallel::maxOverRanks(v); });
    return changes;
}

template <int N>
void Simulator<N>::printNonFiniteCell(std::size_t c) const {
    const Model<N>& m = *model;
    if (c < m.props.size()) {
        const CellProps<N>& p = m.props[c];
        std::printf(" | S %.4g %.4g %.4g rho %.4g %.4g mu %.4g %.4g\n", p.saturation[0].value,
                    p.saturation[1].value, p.saturation[2].value, p.phaseProps.rho[0].value,
                    p.phaseProps.rho[1].value, p.phaseProps.mu[0].value, p.phaseProps.mu[1].value);
    } else {
        std::printf("\n");
    }
}

template <int N>
void Simulator<N>::printDebugCell(std::size_t cc) const {
    const Model<N>& m = *model;
    std::printf("        dbg cell %d: x", static_cast<int>(cc));
    for (int v = 0; v < N; ++v)
        std::printf(" %.8g", m.primaryVariables()[cc * N + static_cast<std::size_t>(v)]);
    const CellProps<N>* p = cc < m.props.size() ? &m.props[cc] : nullptr;
    const ModelBase::NewtonTrack& track = m.newtonTrack();
    const int frozen = cc < track.frozenState.size() ? track.frozenState[cc] : 0;
    const int flips = cc < track.phaseCodeChanges.size() ? track.phaseCodeChanges[cc] : 0;
    std::printf(" | present %d%d%d S %.5f %.5f %.5f | frozen %d flips %d | R",
                p && p->phaseProps.present[0] ? 1 : 0, p && p->phaseProps.present[1] ? 1 : 0,
                p && p->phaseProps.present[2] ? 1 : 0, p ? p->saturation[0].value : 0.0,
                p ? p->saturation[1].value : 0.0, p ? p->saturation[2].value : 0.0, frozen, flips);
    for (int e = 0; e < N; ++e) std::printf(" %.4e", residual[cc * N + static_cast<std::size_t>(e)]);
    std::printf("\n");
}

template <int N>
void Simulator<N>::printWorstCell(std::int32_t worst) const {
    const Model<N>& m = *model;
    const CellProps<N>& p = m.props[static_cast<std::size_t>(worst)];
    std::printf("  worst %d p %.5e S %.4f %.4f %.4f rs %.3f R %.3e %.3e %.3e", worst,
                m.primaryVariables()[static_cast<std::size_t>(worst) * N], p.saturation[0].value,
                p.saturation[1].value, p.saturation[2].value, p.phaseProps.rs,
                newtondetail::residualAt<N>(residual, worst, 0),
                newtondetail::residualAt<N>(residual, worst, 1),
                newtondetail::residualAt<N>(residual, worst, 2));
}

// The report of a failed linear solve: the diagonal-block rows whose absolute sum is 0 or not
// finite, up to the cell in which the fifth such row is found.
template <int N>
void Simulator<N>::printLinearFailure(std::int32_t k) const {
    const Model<N>& m = *model;
    std::printf("    linear solve failed (it %d); diagonal blocks with a zero row:", k);
    int printed = 0;
    for (std::int32_t c = 0; c < pattern.rows && printed < 5; ++c) {
        const double* b = pattern.block(pattern.diagPos[static_cast<std::size_t>(c)]);
        const std::size_t cc = static_cast<std::size_t>(c);
        for (int e = 0; e < N; ++e) {
            double sum = 0.0;
            for (int v = 0; v < N; ++v) sum += std::fabs(b[e * N + v]);
            if (sum != 0.0 && std::isfinite(sum)) continue;
            const CellProps<N>* p = cc < m.props.size() ? &m.props[cc] : nullptr;
            std::printf(" [cell %d eq %d S %.3g %.3g %.3g]", c, e, p ? p->saturation[0].value : 0.0,
                        p ? p->saturation[1].value : 0.0, p ? p->saturation[2].value : 0.0);
            ++printed;
        }
    }
    std::printf("\n");
}

// ZAN_PROBE_CELL: once per run, at the first iteration k >= 8 at which the cell has its second phase
// present below a saturation of 0.001, its second unknown is stepped through 13 values around its
// own and the residuals (and, for the first two steps, the connection fluxes) are printed. The
// unknown is restored and the system assembled again afterwards.
template <int N>
void Simulator<N>::probe(std::int32_t k, double dt) {
    Model<N>& m = *model;
    const int c = developer.diagnostics.probeCell;
    if (probeDone || k < 8 || c < 0 || c >= m.grid.activeCount()) return;
    const std::size_t cc = static_cast<std::size_t>(c);
    if (cc >= m.props.size()) return;
    if (!(m.props[cc].phaseProps.present[1] && m.props[cc].saturation[1].value < 0.001)) return;
    probeDone = true;

    const Grid& grid = m.grid;
    const std::size_t at = cc * N + 1;
    const double z0 = m.primaryVariables()[at];
    const double dz = developer.diagnostics.probeStep;
    ConnectionFlux<N> flux;
    for (int i = -6; i <= 6; ++i) {
        m.setUnknown(at, z0 + i * dz);
        m.assemble(dt, pattern, residual);
        const CellProps<N>& p = m.props[cc];
        std::printf("        probe cell %d z1 %+.7e present %d%d%d So %.2e | R", c, m.primaryVariables()[at],
                    p.phaseProps.present[0] ? 1 : 0, p.phaseProps.present[1] ? 1 : 0,
                    p.phaseProps.present[2] ? 1 : 0, p.saturation[1].value);
        for (int e = 0; e < N; ++e) std::printf(" %.4e", residual[cc * N + static_cast<std::size_t>(e)]);
        if (i == -6 || i == -5) {
            for (std::int32_t q = grid.cellConnectionStart[cc]; q < grid.cellConnectionStart[cc + 1]; ++q) {
                const std::int32_t kk = grid.cellConnections[static_cast<std::size_t>(q)];
                const CellConnection& con = grid.connections[static_cast<std::size_t>(kk)];
                const bool first = con.cell1 == c;
                const std::int32_t nb = first ? con.cell2 : con.cell1;
                const CellProps<N>& pn = m.props[static_cast<std::size_t>(nb)];
                std::printf("\n           face %d nb %d dir %d nbOil %d nbSo %.3e F", kk, nb,
                            static_cast<int>(con.kind), pn.phaseProps.present[1] ? 1 : 0,
                            pn.saturation[1].value);
                flux.clear();
                m.connectionFlux(kk, flux, nullptr, nullptr);
                for (int e = 0; e < N; ++e) std::printf(" %.4e", first ? flux.value(e) : -flux.value(e));
                if (con.kind != ConnectionKind::AlongK) continue;
                const std::int32_t a = con.cell1;
                const std::int32_t b = con.cell2;
                const CellProps<N>& pa = m.props[static_cast<std::size_t>(a)];
                const CellProps<N>& pb = m.props[static_cast<std::size_t>(b)];
                for (std::size_t ph = 0; ph < 3; ++ph) {
                    std::printf(
                        "\n             ph %d a=%d pres %d mob %.3e rho %.2f p %.2f S %.3e | b=%d pres %d "
                        "mob "
                        "%.3e rho %.2f p %.2f S %.3e | dz %.3f",
                        static_cast<int>(ph), a, pa.phaseProps.present[ph] ? 1 : 0, pa.mobility[ph].value,
                        pa.phaseProps.rho[ph].value, pa.phasePressure[ph].value, pa.saturation[ph].value, b,
                        pb.phaseProps.present[ph] ? 1 : 0, pb.mobility[ph].value, pb.phaseProps.rho[ph].value,
                        pb.phasePressure[ph].value, pb.saturation[ph].value,
                        m.cells[static_cast<std::size_t>(a)].depth -
                            m.cells[static_cast<std::size_t>(b)].depth);
                }
            }
        }
        std::printf("\n");
    }
    m.setUnknown(at, z0);
    m.assemble(dt, pattern, residual);
}

}  // namespace zan
