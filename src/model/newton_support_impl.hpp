#pragma once
// Newton support of the cell model: convergence measures (local CNV, material balance, well
// residuals), per-equation CNV, the weights of the weighted residual norm, and the limited update of
// the primary variables and bottom-hole pressures (pressure limits, saturation and mass-fraction
// chops, the phase-state switch and the phase-transition chop).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/prefetch.hpp"
#include "core/team_pages.hpp"
#include "model/cell_loop.hpp"
#include "model/cell_terms_impl.hpp"
#include "model/model.hpp"

namespace zan {

namespace newtondetail {

// A concentration-like variable old after its update by u under its rule.
inline double concentrationUpdate(ConcentrationUpdate rule, double old, double u) noexcept {
    if (rule == ConcentrationUpdate::Free) return old + u;
    if (rule == ConcentrationUpdate::TenthOfOld) return old + u < 0.0 ? 0.1 * old : old + u;
    return old + u < 0.0 ? 0.0 : old + u;
}

inline constexpr int kParallelMinCells = kModelParallelMinItems;
// Cells ahead of the current one whose record the convergence measures fetch early.
inline constexpr std::size_t kMeasurePrefetchAhead = 8;

// How an equation's residual is scaled: by the energy scale, by a fixed process scale (polymer,
// surfactant, alkali, geochemistry, MEOR), or else by a mass: the component's density times the
// pore volume (componentDensities), or the fluid mass in place where that density is 0.
struct EquationScale {
    bool energy = false;
    double process = 0.0;  // > 0 for a process equation
};

// Scale of every equation: the energy scale for the energy equation, a process family's own scale
// for its equations, a mass scale for the others.
template <int N>
std::array<EquationScale, N> equationScales(const Model<N>& model,
                                            const std::vector<const CellTermsAddOn<N>*>& addOns,
                                            int energyEquation) {
    std::array<EquationScale, N> scales{};
    for (int c = 0; c < N; ++c) {
        EquationScale& s = scales[static_cast<std::size_t>(c)];
        if (c == energyEquation) {
            s.energy = true;
            continue;
        }
        for (const CellTermsAddOn<N>* addOn : addOns) {
            const double scale = addOn->equationScale(model, c);
            if (scale != 0.0) {
                s.process = scale;
                break;
            }
        }
    }
    return scales;
}

// Cells per partial sum of the component densities: the partials, added in chunk order, give the
// same bits on any team; small enough that a field of 1e4 cells gives eight threads ten of them.
inline constexpr std::size_t kDensityChunkCells = 1024;
// No component density is taken below this share of the field's fluid density (a component that has
// only just entered a few cells).
inline constexpr double kComponentDensityFloor = 1e-4;
// Records ahead of the current one whose density inputs the density pass asks for: each cell's
// inputs span a dozen cache lines of its record.
inline constexpr std::size_t kDensityPrefetchAhead = 2;

// Asks for the cache lines of a record that componentDensities reads.
template <int N>
inline void prefetchDensityInputs(const CellProps<N>& p) noexcept {
    prefetchBytes(&p.phaseProps.present, sizeof p.phaseProps.present);
    prefetchBytes(&p.phaseProps.rho, sizeof p.phaseProps.rho);
    prefetchBytes(&p.phaseProps.x, sizeof p.phaseProps.x);
    prefetchBytes(&p.saturation, sizeof p.saturation);
    prefetchBytes(&p.fluidDensity, sizeof p.fluidDensity);
    prefetchBytes(&p.poreVolumeFactor, sizeof p.poreVolumeFactor);
}

// The density by which the residual of each fluid component with a mass scale is measured: the
// average over the field, weighted by the component's mass, of its mass per unit volume of the phase
// that carries it (rho_j x_jc: the oil's surface density over Bo, the free gas's density, the
// dissolved gas's share of the oil). A residual over it is the pore volume that mass stands for,
// whether the component is most of a cell's mass or a trace of it. 0 for the other equations and
// for a component without mass anywhere: those keep the cell's fluid density.
template <int N>
std::array<double, N> componentDensities(const Model<N>& model, int nComponents,
                                         const std::array<EquationScale, N>& scales) {
    std::array<double, N> density{};
    const std::size_t nCells = std::min(model.ownedCells(), model.props.size());
    const std::size_t nc = static_cast<std::size_t>(std::clamp(nComponents, 0, N));
    if (nc == 0 || (nCells == 0 && !model.spreadOverRanks())) return density;
    // Per chunk: sum of w rho_jc^2 and of w rho_jc per component (w = PV f S_j), then the fluid mass
    // and the pore volume.
    const std::size_t width = 2 * nc + 2;
    const std::size_t chunks = (nCells + kDensityChunkCells - 1) / kDensityChunkCells;
    std::vector<double> partial(chunks * width, 0.0);
    parallelForTotals(static_cast<int>(chunks), nCells, [&](int chunk) {
        double* sums = partial.data() + static_cast<std::size_t>(chunk) * width;
        const std::size_t end = std::min(nCells, (static_cast<std::size_t>(chunk) + 1) * kDensityChunkCells);
        for (std::size_t i = static_cast<std::size_t>(chunk) * kDensityChunkCells; i < end; ++i) {
            if (i + kDensityPrefetchAhead < end)
                prefetchDensityInputs(model.props[i + kDensityPrefetchAhead]);
            const CellProps<N>& p = model.props[i];
            const double pv = model.cells[i].poreVolume * p.poreVolumeFactor.value;
            for (std::size_t j = 0; j < 3; ++j) {
                if (!p.phaseProps.present[j]) continue;
                const double w = pv * p.saturation[j].value;
                for (std::size_t c = 0; c < nc; ++c) {
                    const double partialDensity = p.phaseProps.rho[j].value * p.phaseProps.x[j][c].value;
                    if (!(partialDensity > 0.0) || !std::isfinite(w * partialDensity)) continue;
                    sums[2 * c] += w * partialDensity * partialDensity;
                    sums[2 * c + 1] += w * partialDensity;
                }
            }
            sums[2 * nc] += pv * p.fluidDensity.value;
            sums[2 * nc + 1] += pv;
        }
    });
    std::vector<double> total(width, 0.0);
    for (std::size_t chunk = 0; chunk < chunks; ++chunk)
        for (std::size_t k = 0; k < width; ++k) total[k] += partial[chunk * width + k];
    model.sumOverRanks(total);
    const double floor =
        total[2 * nc + 1] > 0.0 ? kComponentDensityFloor * total[2 * nc] / total[2 * nc + 1] : 0.0;
    for (std::size_t c = 0; c < nc; ++c) {
        if (scales[c].energy || scales[c].process > 0.0 || !(total[2 * c + 1] > 0.0)) continue;
        density[c] = std::max(floor, total[2 * c] / total[2 * c + 1]);
    }
    return density;
}

// componentDensities of the model's current evaluation, taken once per evaluation and equation
// scales: the records do not change between evaluations, so the kept densities have the bits a new
// pass would give. Over ranks every pass is taken (a rank whose cells kept their evaluation still
// joins the others' sum).
template <int N>
std::array<double, N> evaluationDensities(const Model<N>& model, int nComponents,
                                          const std::array<EquationScale, N>& scales) {
    typename Model<N>::KeptDensities& kept = model.keptDensities_;
    std::array<double, N> scaleKey{};
    for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c)
        scaleKey[c] = scales[c].energy ? -1.0 : scales[c].process;
    const std::size_t cells = std::min(model.ownedCells(), model.props.size());
    const bool keepable = model.propsGeneration != 0 && !model.spreadOverRanks();
    if (keepable && kept.generation == model.propsGeneration && kept.cells == cells &&
        kept.components == nComponents && kept.scaleKey == scaleKey)
        return kept.density;
    const std::array<double, N> density = componentDensities<N>(model, nComponents, scales);
    kept.generation = keepable ? model.propsGeneration : 0;
    kept.cells = cells;
    kept.components = nComponents;
    kept.scaleKey = scaleKey;
    kept.density = density;
    return density;
}

// Symmetric limit: v clamped to [-limit, limit].
inline double clampSymmetric(double v, double limit) {
    return std::clamp(v, -limit, limit);
}

// Largest change allowed for a pressure p: dpRel max(1e5 Pa, |p|), capped at dpMax.
inline double pressureLimit(const ModelOptions& options, double p) {
    return std::min(options.dpRel * std::max(1e5, std::fabs(p)), options.dpMax);
}

}  // namespace newtondetail

template <int N>
NewtonMeasures Model<N>::convergenceMeasures(const std::vector<double>& residual, double dt,
                                             double tolerance) const {
    NewtonMeasures m;
    const std::size_t nCells = ownedCells();
    const auto scales = newtondetail::equationScales<N>(*this, cellTermStages_.components, layout().energy);
    const std::array<double, N> density = newtondetail::evaluationDensities<N>(*this, nComponents, scales);
    bool energyEquation = false;
    std::array<std::size_t, N> processSlot{};  // slot of a process equation's amounts, else N
    std::size_t processEquations = 0;
    for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c) {
        energyEquation = energyEquation || scales[c].energy;
        processSlot[c] = !scales[c].energy && scales[c].process > 0.0 ? processEquations++ : N;
    }

    // Per cell, in parallel: the largest local CNV over its equations, its fluid mass, its energy
    // scale and its process amounts (PV |A|), into arrays the pass writes in full (so the team
    // touches their fresh pages first). On the way, the largest local CNV of each equation as
    // cnvByEquation measures it (a process equation by the cell's fluid mass), kept for this iterate.
    const auto cellMax = std::make_unique_for_overwrite<double[]>(nCells);
    const auto masses = std::make_unique_for_overwrite<double[]>(nCells);
    const auto energies = std::make_unique_for_overwrite<double[]>(energyEquation ? nCells : 0);
    const auto amounts = std::make_unique_for_overwrite<double[]>(processEquations * nCells);
    std::array<double, N> byEquation{};
    balancedRows(
        static_cast<std::int32_t>(nCells), newtondetail::kParallelMinCells - 1,
        [&](std::int32_t firstCell, std::int32_t endCell) {
            std::array<double, N> local{};
            for (std::int32_t cell = firstCell; cell < endCell; ++cell) {
                const std::size_t i = static_cast<std::size_t>(cell);
                // The records lie a kilobyte apart, beyond the hardware prefetch's reach.
                if (i + newtondetail::kMeasurePrefetchAhead < nCells)
                    __builtin_prefetch(&props[i + newtondetail::kMeasurePrefetchAhead].fluidDensity);
                const double pv = cells[i].poreVolume;
                const Props& p = props[i];
                const double mass = pv * p.fluidDensity.value;
                const double energy = energyEquation ? pv * std::max(1e-300, p.process().energyScale) : 0.0;
                double largest = 0.0;
                for (int c = 0; c < N; ++c) {
                    const std::size_t cc = static_cast<std::size_t>(c);
                    const newtondetail::EquationScale& s = scales[cc];
                    const double scale = s.energy            ? energy
                                         : s.process > 0.0   ? pv * s.process
                                         : density[cc] > 0.0 ? pv * density[cc]
                                                             : mass;
                    const double r = std::fabs(residual[i * N + cc]) * dt;
                    const double cnv = r / std::max(1e-300, scale);
                    largest = std::max(largest, cnv);
                    local[cc] = std::max(local[cc], s.process > 0.0 ? r / std::max(1e-300, mass) : cnv);
                    if (processSlot[cc] < N)
                        amounts[processSlot[cc] * nCells + i] = pv * std::fabs(p.accumulation[cc].value);
                }
                cellMax[i] = largest;
                masses[i] = mass;
                if (energyEquation) energies[i] = energy;
            }
#pragma omp critical(zan_model_cnv_reduce)
            for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c)
                byEquation[c] = std::max(byEquation[c], local[c]);
        });
    m.cnvByEquation.assign(byEquation.begin(), byEquation.end());

    // Each total is added over the cells in cell order by one thread; the totals are shared out over
    // the team (task 0 the pore volumes and the largest CNV, task 1 + c the residual sum of equation
    // c, task 1 + N + c its scale), so every total has the same bits whatever the team.
    std::array<double, N> sum{};     // sum over cells of R
    std::array<double, N> denom{};   // mass, energy or accumulated process amount
    std::array<double, N> absAcc{};  // sum of PV |A| of the process equations
    double totalPv = 0.0;
    double nonConvergedPv = 0.0;
    parallelForTotals(1 + 2 * N, nCells, [&](int task) {
        if (task == 0) {
            double maxCnv = m.maxCnv;
            std::int32_t maxCnvCell = m.maxCnvCell;
            double pvSum = 0.0;
            double notConverged = 0.0;
            for (std::size_t i = 0; i < nCells; ++i) {
                const double pv = cells[i].poreVolume;
                pvSum += pv;
                // The first cell that holds the largest value, as a scan over cells and equations finds it.
                if (cellMax[i] > maxCnv) {
                    maxCnv = cellMax[i];
                    maxCnvCell = static_cast<std::int32_t>(i);
                }
                if (cellMax[i] > tolerance) notConverged += pv;
            }
            totalPv = pvSum;
            nonConvergedPv = notConverged;
            m.maxCnv = maxCnv;
            m.maxCnvCell = maxCnvCell;
        } else if (task <= N) {
            const std::size_t cc = static_cast<std::size_t>(task - 1);
            double total = 0.0;
            for (std::size_t i = 0; i < nCells; ++i) total += residual[i * N + cc];
            sum[cc] = total;
        } else {
            const std::size_t cc = static_cast<std::size_t>(task - 1 - N);
            const double* terms = scales[cc].energy     ? energies.get()
                                  : processSlot[cc] < N ? amounts.get() + processSlot[cc] * nCells
                                                        : masses.get();
            double total = 0.0;
            for (std::size_t i = 0; i < nCells; ++i) total += terms[i];
            (!scales[cc].energy && processSlot[cc] < N ? absAcc : denom)[cc] = total;
        }
    });
    if (spreadOverRanks()) {
        std::vector<double> totals;
        totals.reserve(3 * N + 2);
        totals.insert(totals.end(), sum.begin(), sum.end());
        totals.insert(totals.end(), denom.begin(), denom.end());
        totals.insert(totals.end(), absAcc.begin(), absAcc.end());
        totals.push_back(totalPv);
        totals.push_back(nonConvergedPv);
        sumOverRanks(totals);
        std::copy_n(totals.begin(), N, sum.begin());
        std::copy_n(totals.begin() + N, N, denom.begin());
        std::copy_n(totals.begin() + 2 * N, N, absAcc.begin());
        totalPv = totals[3 * N];
        nonConvergedPv = totals[3 * N + 1];
    }
    m.nonConvergedFraction = totalPv > 0.0 ? nonConvergedPv / totalPv : 0.0;

    for (int c = 0; c < N; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        const newtondetail::EquationScale& s = scales[cc];
        if (s.process > 0.0) denom[cc] = std::max(totalPv * s.process, absAcc[cc]);
        if (density[cc] > 0.0) denom[cc] = totalPv * density[cc];
        const double balance = std::fabs(sum[cc]) * dt / std::max(1e-300, denom[cc]);
        m.materialBalanceUnweighted = std::max(m.materialBalanceUnweighted, balance);
        m.materialBalance = std::max(m.materialBalance, s.process > 0.0 ? 1000.0 * balance : balance);
    }

    // Well equations: BHP controls are scaled by 1e5 Pa, rate controls by their target or, above it, by
    // the options' well rate scale up to 1000 times the target.
    const std::size_t nWells = std::min(wells.size(), wellEquations_.size());
    for (std::size_t w = 0; w < nWells; ++w) {
        const WellEquation& equation = wellEquations_[w];
        if (!equation.active) continue;
        const Well& well = wells[w];
        double scale = 1e5;
        if (well.ctl >= 0 && static_cast<std::size_t>(well.ctl) < well.controls.size()) {
            const WellControl& control = well.controls[static_cast<std::size_t>(well.ctl)];
            // A rate below the scale is held to an absolute rate, never looser than 1e-3 of it.
            const double target = std::fabs(control.target);
            if (control.type != WellControlType::Bhp)
                scale = std::max(1e-12, std::min(std::max(options.wellRateScale, target), 1000.0 * target));
        }
        m.wellResidual = std::max(m.wellResidual, std::fabs(equation.residual) / scale);
    }
    if (spreadOverRanks()) {
        // The worst cell is named by the rank that holds it.
        std::vector<double> largest{m.maxCnv, m.wellResidual};
        largest.insert(largest.end(), m.cnvByEquation.begin(), m.cnvByEquation.end());
        maxOverRanks(largest);
        if (largest[0] != m.maxCnv) m.maxCnvCell = -1;
        m.maxCnv = largest[0];
        m.wellResidual = largest[1];
        std::copy(largest.begin() + 2, largest.end(), m.cnvByEquation.begin());
    }
    return m;
}

template <int N>
std::array<std::span<double>, 2> Model<N>::lendAssemblyRecords() {
    static_assert(
        std::is_trivially_copyable_v<FluxCell<N>> && std::is_trivially_copyable_v<ConnectionFlux<N>>,
        "the records are plain values that may be overwritten");
    static_assert(sizeof(FluxCell<N>) % sizeof(double) == 0 && alignof(FluxCell<N>) >= alignof(double));
    static_assert(sizeof(ConnectionFlux<N>) % sizeof(double) == 0 &&
                  alignof(ConnectionFlux<N>) >= alignof(double));
    // A past evaluation: the next assembly makes the copies again.
    fluxCellsGeneration = propsGeneration - 1;
    faceFluxesGeneration = 0;
    const auto doubles = [](auto& records) {
        return std::span<double>(reinterpret_cast<double*>(records.data()),
                                 records.size() * sizeof(records[0]) / sizeof(double));
    };
    return {doubles(fluxCells), doubles(faceFluxes)};
}

template <int N>
std::vector<double> Model<N>::cnvByEquation(const std::vector<double>& residual, double dt) const {
    std::vector<double> cnv(N, 0.0);
    const int nCells = static_cast<int>(ownedCells());
    // The fluid components by the same densities as the local CNV; the others by the fluid density.
    const std::array<double, N> density = newtondetail::evaluationDensities<N>(
        *this, nComponents,
        newtondetail::equationScales<N>(*this, cellTermStages_.components, layout().energy));
    // Largest values per chunk of cells, merged as each ends: a maximum does not depend on the order.
    balancedRows(
        nCells, newtondetail::kParallelMinCells - 1, [&](std::int32_t firstCell, std::int32_t endCell) {
            std::array<double, N> local{};
            for (int cell = firstCell; cell < endCell; ++cell) {
                const std::size_t i = static_cast<std::size_t>(cell);
                const double pv = cells[i].poreVolume;
                const Props& p = props[i];
                for (int c = 0; c < N; ++c) {
                    const double s = c == layout().energy ? std::max(1e-300, p.process().energyScale)
                                     : density[static_cast<std::size_t>(c)] > 0.0
                                         ? density[static_cast<std::size_t>(c)]
                                         : p.fluidDensity.value;
                    const double value = std::fabs(residual[i * N + static_cast<std::size_t>(c)]) * dt /
                                         std::max(1e-300, pv * s);
                    local[static_cast<std::size_t>(c)] = std::max(local[static_cast<std::size_t>(c)], value);
                }
            }
#pragma omp critical(zan_model_cnv_reduce)
            for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c) cnv[c] = std::max(cnv[c], local[c]);
        });
    maxOverRanks(cnv);
    return cnv;
}

template <int N>
void Model<N>::equationWeights(double dt, std::vector<double>& weights) const {
    const auto scales = newtondetail::equationScales<N>(*this, cellTermStages_.components, layout().energy);
    reserveOnTeam(weights, cells.size() * N);
    weights.resize(cells.size() * N);
    // Each cell's weights on the team.
    parallelForItems(static_cast<int>(cells.size()), [&](int cell) {
        const std::size_t i = static_cast<std::size_t>(cell);
        const double pv = cells[i].poreVolume;
        const Props& p = props[i];
        for (int c = 0; c < N; ++c) {
            const newtondetail::EquationScale& s = scales[static_cast<std::size_t>(c)];
            const double scale = s.energy ? std::max(1e-300, p.process().energyScale)
                                          : (s.process > 0.0 ? s.process : p.fluidDensity.value);
            weights[i * N + static_cast<std::size_t>(c)] = dt / std::max(1e-300, pv * scale);
        }
    });
}

template <int N>
void Model<N>::recoverWellUpdates(const std::vector<double>& delta, std::vector<double>& wellDelta) const {
    recoverWellUpdatesOf([&](std::size_t q) { return delta[q]; }, wellDelta);
}

template <int N>
template <class Delta>
void Model<N>::recoverWellUpdatesOf(const Delta& delta, std::vector<double>& wellDelta) const {
    wellDelta.assign(wells.size(), 0.0);
    const std::size_t nWells = std::min(wells.size(), wellEquations_.size());
    for (std::size_t w = 0; w < nWells; ++w) {
        const WellEquation& equation = wellEquations_[w];
        if (!equation.active) continue;
        const std::vector<Perforation>& perforations = wells[w].perforations;
        const std::size_t nPerf = std::min(perforations.size(), equation.wellCell.size() / N);
        double value = equation.residual;
        for (std::size_t q = 0; q < nPerf; ++q) {
            const std::size_t cell = static_cast<std::size_t>(perforations[q].cell);
            for (int v = 0; v < N; ++v)
                value -= equation.wellCell[q * N + static_cast<std::size_t>(v)] *
                         delta(cell * N + static_cast<std::size_t>(v));
        }
        for (const auto& [cell, coefficient] : equation.pressureTerms)
            value -= coefficient * delta(static_cast<std::size_t>(cell) * N);
        wellDelta[w] = value / equation.diagonal;
    }
}

template <int N>
void Model<N>::applyUpdate(const std::vector<double>& delta, double& largestPressureChange,
                           double& largestOtherChange) {
    const int nCells = static_cast<int>(cells.size());
    if (delta.size() != static_cast<std::size_t>(nCells) * N || x.size() != delta.size()) {
        throw std::logic_error("applyUpdate: the correction does not have N values per cell");
    }
    if (options.dsPredictedMax > 0.0 && props.size() != static_cast<std::size_t>(nCells)) {
        throw std::logic_error("applyUpdate: the linearised saturation limit needs evaluated cells");
    }
    // Each cell keeps its values before the update (xIter) inside the parallel loop below.
    newton_.xIter.resize(x.size());
    if (state.size() != static_cast<std::size_t>(nCells)) state.assign(static_cast<std::size_t>(nCells), 0);
    if (newton_.switched.size() != static_cast<std::size_t>(nCells))
        newton_.switched.assign(static_cast<std::size_t>(nCells), 0);

    const bool phaseStates = fluid->usesPhaseStates();
    const int e = layout().energy;
    double pressureChange = 0.0;
    double otherChange = 0.0;
    std::int32_t flips = 0;
    std::string error;
    bool failed = false;
    std::array<ConcentrationUpdate, N> concentrationRules;
    concentrationRules.fill(ConcentrationUpdate::NonNegative);
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.components)
        addOn->concentrationRules(*this, concentrationRules);

    // The cells are independent: balancedRows' chunks, each merging its largest changes and its
    // count of phase flips (neither depends on the order of the merges).
    balancedRows(
        nCells, newtondetail::kParallelMinCells - 1, [&](std::int32_t firstCell, std::int32_t endCell) {
            double threadPressure = 0.0;
            double threadOther = 0.0;
            std::int32_t threadFlips = 0;
            for (int i = firstCell; i < endCell; ++i) {
                try {
                    const std::size_t ii = static_cast<std::size_t>(i);
                    double* xi = &x[ii * N];
                    std::copy(xi, xi + N, newton_.xIter.begin() + static_cast<std::ptrdiff_t>(ii * N));
                    const double* di = &delta[ii * N];
                    std::uint8_t s = state[ii];
                    const bool derived = e >= 0 && fluid->temperatureDerived(s);

                    std::array<std::uint8_t, N> kind{};
                    double saturationSum = 0.0;
                    double saturationLargest = 0.0;
                    double fractionLargest = 0.0;
                    kind[0] = kVariablePressure;
                    for (int v = 1; v < N; ++v) {
                        if (v == e && !derived) continue;  // the temperature, limited on its own below
                        kind[static_cast<std::size_t>(v)] = fluid->variableKind(s, v);
                        const double change = -di[v];
                        if (kind[static_cast<std::size_t>(v)] == kVariableSaturation) {
                            saturationSum += change;
                            saturationLargest = std::max(saturationLargest, std::fabs(change));
                        } else if (kind[static_cast<std::size_t>(v)] == kVariableMassFraction) {
                            fractionLargest = std::max(fractionLargest, std::fabs(change));
                        }
                    }
                    // The dependent saturation moves by minus the sum of the others: all saturation
                    // changes of the cell are scaled together so that none exceeds the limit.
                    const double alphaS =
                        std::min(1.0, options.dsMax / std::max(std::fabs(saturationSum), saturationLargest));
                    const double alphaX = std::min(1.0, options.dzMax / fractionLargest);
                    double alphaL = 1.0;
                    if (options.dsPredictedMax > 0.0) {
                        double predicted = 0.0;
                        for (std::size_t j = 0; j < 3; ++j) {
                            double dS = 0.0;
                            for (int v = 0; v < N; ++v)
                                dS -= props[ii].saturation[j].d[static_cast<std::size_t>(v)] * di[v];
                            predicted = std::max(predicted, std::fabs(dS));
                        }
                        alphaL = std::min(1.0, options.dsPredictedMax / predicted);
                    }
                    if (options.dTPredictedMax > 0.0 && ii < props.size()) {
                        double dT = 0.0;
                        for (int v = 0; v < N; ++v)
                            dT -= props[ii].temperature.d[static_cast<std::size_t>(v)] * di[v];
                        alphaL = std::min(alphaL, options.dTPredictedMax / std::fabs(dT));
                    }

                    for (int v = 0; v < N; ++v) {
                        const std::size_t vv = static_cast<std::size_t>(v);
                        if (v == e && !derived) {
                            xi[v] -= newtondetail::clampSymmetric(alphaL * di[v], options.dTMax);
                            continue;
                        }
                        // The pressure of a cell moves with its neighbours': it may keep its full correction.
                        const bool scaled = v != 0 || options.predictedLimitsScalePressure;
                        double u = -di[v] * (scaled ? alphaL : 1.0);
                        switch (kind[vv]) {
                            case kVariablePressure:
                                u = newtondetail::clampSymmetric(u,
                                                                 newtondetail::pressureLimit(options, xi[v]));
                                threadPressure = std::max(threadPressure, std::fabs(u));
                                xi[v] += u;
                                break;
                            case kVariableSaturation:
                                xi[v] += alphaS * u;
                                threadOther = std::max(threadOther, std::fabs(alphaS * u));
                                break;
                            case kVariableMassFraction: {
                                // A fraction that the update would take below zero keeps a share of its
                                // value: a component leaves a cell over a few iterations, not in one jump.
                                double change = alphaX * u;
                                if (options.fractionVanishShare > 0.0 && xi[v] > 0.0 && xi[v] + change < 0.0)
                                    change = -(1.0 - options.fractionVanishShare) * xi[v];
                                xi[v] += change;
                                threadOther = std::max(threadOther, std::fabs(change));
                                break;
                            }
                            case kVariableEnergy:
                                xi[v] += newtondetail::clampSymmetric(u, options.dhMax);
                                break;
                            case kVariableDissolutionRatio:
                            case kVariableConcentration:
                                xi[v] = newtondetail::concentrationUpdate(concentrationRules[vv], xi[v], u);
                                break;
                            default:
                                xi[v] += u;
                                break;
                        }
                    }

                    for (const CellTermsAddOn<N>* addOn : cellTermStages_.updates)
                        addOn->updateTerms(*this, i, xi, &newton_.xIter[ii * N]);
                    if (phaseStates) {
                        const double eps = newton_.switched[ii] != 0 ? 1e-5 : 0.0;
                        const bool changed = fluid->updateCellPhaseState(i, cells[ii].pvtRegion, xi, s, eps);
                        state[ii] = s;
                        newton_.switched[ii] = changed ? 1 : 0;
                        if (changed) ++threadFlips;
                        if (options.phaseChop) chopAtPhaseChange(i, xi);
                    } else {
                        double total = 0.0;
                        for (int c = 1; c < nComponents && c < N; ++c) {
                            xi[c] = std::max(0.0, xi[c]);
                            total += xi[c];
                        }
                        if (total > 1.0)
                            for (int c = 1; c < nComponents && c < N; ++c) xi[c] /= total;
                        if (options.chop) chopAtPhaseChange(i, xi);
                    }
                } catch (...) {
                    keepLoopFailure(error, failed, "cell model: unknown error in the Newton update");
                }
            }
#pragma omp critical(zan_model_update_reduce)
            {
                pressureChange = std::max(pressureChange, threadPressure);
                otherChange = std::max(otherChange, threadOther);
                flips += threadFlips;
            }
        });
    newton_.switchedCount = flips;
    if (failed) throw std::runtime_error(error);
    largestPressureChange = pressureChange;
    largestOtherChange = otherChange;

    // The wells follow the update the cells actually took (read at the perforated cells only). A cell
    // whose phase state switched holds other variables than its well terms were taken in (a gas
    // saturation became a dissolution ratio, or back): its other variables give their solved
    // corrections, not the difference of two different quantities.
    std::vector<double> wellDelta;
    recoverWellUpdatesOf(
        [&](std::size_t q) {
            const std::size_t cell = q / static_cast<std::size_t>(N);
            if (q % static_cast<std::size_t>(N) != 0 && newton_.switched[cell] != 0) return delta[q];
            return newton_.xIter[q] - x[q];
        },
        wellDelta);
    for (std::size_t w = 0; w < wells.size(); ++w) {
        if (!wellEquations_.empty() && (w >= wellEquations_.size() || !wellEquations_[w].active)) continue;
        Well& well = wells[w];
        well.bhp -=
            newtondetail::clampSymmetric(wellDelta[w], newtondetail::pressureLimit(options, well.bhp));
    }
}

}  // namespace zan
