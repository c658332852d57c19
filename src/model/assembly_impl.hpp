#pragma once
// Assembly of the Newton system of one time step: accumulation, connection fluxes, sources, heat
// loss and heaters into the residual (N per cell) and the block-sparse Jacobian. The connection pass
// stores each connection's flux and derivative blocks; the cell pass then sums them into its own row,
// so neither pass needs locks and repeated connections between two cells add up in their one block.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <omp.h>

#include "core/prefetch.hpp"
#include "core/team_pages.hpp"
#include "grid/grid.hpp"
#include "model/add_on_view_impl.hpp"
#include "model/block_position.hpp"
#include "model/cell_loop.hpp"
#include "model/cell_terms_impl.hpp"
#include "model/connection_flux.hpp"
#include "model/model.hpp"
#include "solvers/block_system.hpp"

namespace zan {

namespace assemblydetail {

inline constexpr int kParallelMinItems = kModelParallelMinItems;

// Connections ahead of the current one whose second cell's flux inputs are fetched early: along j
// and k that cell lies far from the first one in memory, where the hardware prefetch does not look.
inline constexpr int kFluxPrefetchAhead = 10;

// Cells ahead of the current one whose connection records are fetched early by the cell pass: they
// were written by the connection pass long before.
inline constexpr int kFacePrefetchAhead = 2;

// Starts loading what a connection flux reads of a cell.
template <class FluxCellT, class Static>
inline void prefetchFluxInputs(const FluxCellT& f, const Static& s) noexcept {
    prefetchBytes(&f, sizeof f);
    __builtin_prefetch(&s.depth);
}

// Starts loading what the upwind directions read of a cell: densities, pressures, presence, depth.
template <class FluxCellT, class Static>
inline void prefetchDirectionInputs(const FluxCellT& f, const Static& s) noexcept {
    prefetchBytes(&f.rho, sizeof f.rho + sizeof f.pressure);
    __builtin_prefetch(&f.present);
    __builtin_prefetch(&s.depth);
}

// Adds (Sign +1) or subtracts (Sign -1) the flux values of a connection's N rows into target[c], or
// the N derivatives from slot From of each row into the block target[c N + v].
template <int N, int Sign>
inline void addFluxValues(double* __restrict target, const AD<2 * N>* __restrict rows) noexcept {
#pragma GCC unroll 16
    for (int c = 0; c < N; ++c) {
        if constexpr (Sign > 0)
            target[c] += rows[c].value;
        else
            target[c] -= rows[c].value;
    }
}
// With Store the block holds 0 and gets the same sums, 0 + d or 0 - d, without being read.
template <int N, int Sign, int From, bool Store = false>
inline void addFluxDerivatives(double* __restrict target, const AD<2 * N>* __restrict rows) noexcept {
#pragma GCC unroll 16
    for (int c = 0; c < N; ++c) {
#pragma GCC unroll 16
        for (int v = 0; v < N; ++v) {
            const double d = rows[c].d[static_cast<std::size_t>(From + v)];
            double& t = target[c * N + v];
            if constexpr (Store)
                t = Sign > 0 ? 0.0 + d : 0.0 - d;
            else if constexpr (Sign > 0)
                t += d;
            else
                t -= d;
        }
    }
}

// Adds (add) or stores into a block that holds 0 the derivatives from slot From, by the sign.
template <int N, int Sign, int From>
inline void intoBlock(bool add, double* __restrict target, const AD<2 * N>* __restrict rows) noexcept {
    if (add)
        addFluxDerivatives<N, Sign, From>(target, rows);
    else
        addFluxDerivatives<N, Sign, From, true>(target, rows);
}

// Rows of at most this many blocks mark the blocks their connections wrote in one word.
inline constexpr std::int32_t kMarkedRowBlocks = 64;

// True when any of the n values is non-zero.
inline bool anyNonZero(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0) return true;
    return false;
}

}  // namespace assemblydetail

template <int N>
void Model<N>::assemble(double dt, BlockPattern<N>& jacobian, std::vector<double>& residual) {
    constexpr int NN = N * N;
    const int nCells = grid.activeCount();
    const int nConnections = static_cast<int>(grid.connections.size());

    if (faces_.connections != static_cast<std::size_t>(nConnections) ||
        faces_.entryBlock.size() != grid.cellConnections.size() || jacobian.rows != nCells ||
        static_cast<int>(jacobian.diagPos.size()) != nCells ||
        jacobian.rowPtr.size() != static_cast<std::size_t>(nCells) + 1 || jacobian.rowPtr.front() != 0 ||
        jacobian.rowPtr.back() != jacobian.blocks() ||
        jacobian.values.size() != jacobian.colIdx.size() * static_cast<std::size_t>(NN)) {
        throw std::logic_error("assemble: the block pattern does not match the grid (buildPattern first)");
    }
    if (level_.accOld.size() != static_cast<std::size_t>(nCells) * N) {
        throw std::logic_error("assemble: no saved time level (saveTimeLevel first)");
    }

    // 1. Properties of every cell at the current iterate; 2. the add-ons whose inputs follow the
    //    evaluated cells (microbial flow velocities, the flow measure of the *IFTTABLE interpolation)
    //    refresh them in their order, each with the cells evaluated once more.
    updateCellProperties();
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.refresh)
        if (addOn->refreshAfterEvaluation(*this)) updateCellProperties();
    // 3. Cells whose hydrocarbon phase set keeps flipping get the Jacobian of a fixed phase set.
    freezePhaseStates();
    // 4. Wellbore heads of the wells are refreshed here (well equations).

    // The records of the last connection pass stand when it formed them from these very copies with
    // every upwind direction from its potential: a new pass would form the same (as at the first
    // assembly of a time step, at the unknowns the last one converged on). Only the directions are
    // decided again, as the Newton solve may have cleared them.
    const std::size_t nc = static_cast<std::size_t>(nConnections);
    const bool velocityTerms = cellTermStages_.flowMeasureTerms && implicitVelocity_;
    const bool plain = plainConnectionFluxes(velocityTerms);
    const bool keepFaces = plain && faceFluxesGeneration != 0 && faceFluxesGeneration == propsGeneration &&
                           fluxCellsGeneration == propsGeneration &&
                           fluxCells.size() == static_cast<std::size_t>(nCells) && faceFluxes.size() == nc;

    // The connection pass reads the advection inputs of the cells from compact copies, made by the
    // evaluation that wrote the records (and again for the cells whose phase set was just frozen).
    if (fluxCells.size() != static_cast<std::size_t>(nCells) || fluxCellsGeneration != propsGeneration) {
        resizeOnTeam(fluxCells, static_cast<std::size_t>(nCells));
        parallelForItems(nCells, [&](int i) {
            fluxCells[static_cast<std::size_t>(i)].fill(props[static_cast<std::size_t>(i)]);
        });
        fluxCellsGeneration = propsGeneration;
    }

    // 5. Per-connection storage; the velocity terms only when the surfactant's capillary-number terms
    //    are coupled implicitly. The connection pass writes every record, so nothing is cleared here;
    //    fresh storage is first touched by the team (team_pages.hpp).
    reserveOnTeam(faceFluxes, nc);
    faceFluxes.resize(nc);
    if (velocityTerms) {
        faces_.velocityTerm1.resize(nc * N);
        faces_.velocityTerm2.resize(nc * N);
    }

    // 6. The cell pass clears each row of the Jacobian just before it sums the row, while the row's
    //    blocks are in cache.

    // 7. Connection pass: each connection's flux goes straight into its record (or the records kept,
    // above, with their directions). Whether it runs in parallel follows the cell count, like the cell
    // pass, so that a small grid stays on one thread. A failed item is kept under the lock (its
    // message may be empty) and rethrown after the pass.
    // Connections are independent: balancedRows lets the faster threads take over the tail of the
    // slower ones' (and of runs of costly non-neighbour connections).
    const std::int32_t connectionSerialMax = nCells >= assemblydetail::kParallelMinItems ? 0 : nConnections;
    // The second cell of the connection kFluxPrefetchAhead past k, whose inputs are fetched ahead
    // (cellCount past the last connection).
    const std::size_t cellCount = static_cast<std::size_t>(nCells);
    const auto cellAhead = [&](int k) {
        const int ahead = k + assemblydetail::kFluxPrefetchAhead;
        return ahead < nConnections
                   ? static_cast<std::size_t>(grid.connections[static_cast<std::size_t>(ahead)].cell2)
                   : cellCount;
    };
    std::string error;
    bool failed = false;
    if (keepFaces) {
        if (!upwind.empty()) {
            const double g = options.gravity;
            const bool frozen = freezeUpwind;
            balancedRows(nConnections, connectionSerialMax, [&](std::int32_t first, std::int32_t last) {
                for (int k = first; k < last; ++k) {
                    if (const std::size_t ahead = cellAhead(k); ahead < cellCount)
                        assemblydetail::prefetchDirectionInputs(fluxCells[ahead], cells[ahead]);
                    const std::size_t kk = static_cast<std::size_t>(k);
                    const CellConnection& connection = grid.connections[kk];
                    if (!(connection.trans > 0.0)) continue;  // no flux, no direction
                    const std::size_t a = static_cast<std::size_t>(connection.cell1);
                    const std::size_t b = static_cast<std::size_t>(connection.cell2);
                    decideUpwind<N>(fluxCells[a], fluxCells[b], g * (cells[a].depth - cells[b].depth),
                                    absentPhaseProps, frozen, &upwind[3 * kk]);
                }
            });
        }
    } else {
        faceFluxesGeneration = 0;
        balancedRows(nConnections, connectionSerialMax, [&](std::int32_t first, std::int32_t last) {
            for (int k = first; k < last; ++k) {
                if (const std::size_t ahead = cellAhead(k); ahead < cellCount)
                    assemblydetail::prefetchFluxInputs(fluxCells[ahead], cells[ahead]);
                try {
                    const std::size_t kk = static_cast<std::size_t>(k);
                    const CellConnection& connection = grid.connections[kk];
                    const FluxCell<N>& fa = fluxCells[static_cast<std::size_t>(connection.cell1)];
                    const FluxCell<N>& fb = fluxCells[static_cast<std::size_t>(connection.cell2)];
                    CrossingTerms<N>* crossing = crossingTerms(k);
                    if (plain)
                        connectionFluxTerms<true>(k, fa, fb, faceFluxes[kk], nullptr, nullptr, crossing);
                    else
                        connectionFluxTerms<false>(k, fa, fb, faceFluxes[kk],
                                                   velocityTerms ? &faces_.velocityTerm1[kk * N] : nullptr,
                                                   velocityTerms ? &faces_.velocityTerm2[kk * N] : nullptr,
                                                   crossing);
                } catch (...) {
                    keepLoopFailure(error, failed, "cell model: unknown error in the connection pass");
                }
            }
        });
        if (failed) {
            std::fill(jacobian.values.begin(), jacobian.values.end(), 0.0);
            throw std::runtime_error(error);
        }

        // Every direction came from its potential unless stored ones were in force.
        if (plain && (!freezeUpwind || upwind.empty())) faceFluxesGeneration = propsGeneration;
    }

    // 8. Residual: N per cell, each row written by the cell pass.
    residual.resize(static_cast<std::size_t>(nCells) * N);
    const bool sources = cellTermStages_.cellSources;

    // 9. Cell pass: accumulation, sources and the cell's connection terms, each row written only by
    //    the thread that owns the cell. Without velocity couplings (which may add into the diagonal
    //    block) the cell's residual and diagonal block are summed in locals, which no store into
    //    the Jacobian can touch, and written once: the same additions in the same order.
    const auto sumRow = [&](int i, auto coupledTag) {
        constexpr bool coupled = decltype(coupledTag)::value;
        const std::size_t ii = static_cast<std::size_t>(i);
        const Props& p = props[ii];
        const double poreVolume = cells[ii].poreVolume;
        const double scale = poreVolume / dt;
        double* row = &residual[ii * N];
        const std::int32_t rowBegin = jacobian.rowPtr[ii];
        const std::int32_t rowEnd = jacobian.rowPtr[ii + 1];
        const std::int32_t diagonalPos = jacobian.diagPos[ii];
        // The off-diagonal blocks start at 0; the diagonal block is written whole below. In a row
        // of few blocks the first connection term of a block is stored into it (as added to 0) and
        // only the blocks no connection writes are cleared, after the connection terms.
        const bool marked = !coupled && rowEnd - rowBegin <= assemblydetail::kMarkedRowBlocks;
        std::uint64_t written = 0;
        if (!marked) {
            for (std::int32_t b = rowBegin; b < rowEnd; ++b) {
                if (b == diagonalPos) continue;
                double* block = jacobian.block(b);
#pragma GCC unroll 16
                for (int q = 0; q < NN; ++q) block[q] = 0.0;
            }
        }
        // Whether the off-diagonal block at position b already holds a term (marks it when not).
        const auto holdsTerm = [&](std::int32_t b) {
            if (!marked) return true;
            const std::uint64_t bit = std::uint64_t{1} << (b - rowBegin);
            const bool held = (written & bit) != 0;
            written |= bit;
            return held;
        };
        double localResidual[N];
        double localDiagonal[NN];
        double* r = coupled ? row : localResidual;
        double* diagonal = coupled ? jacobian.block(diagonalPos) : localDiagonal;
        for (int c = 0; c < N; ++c) {
            const Value& acc = p.accumulation[static_cast<std::size_t>(c)];
            r[c] = (acc.value - level_.accOld[ii * N + static_cast<std::size_t>(c)]) * scale;
            for (int v = 0; v < N; ++v) diagonal[c * N + v] = scale * acc.d[static_cast<std::size_t>(v)];
        }
        if (sources) {
            for (int c = 0; c < N; ++c) {
                const Value& s = p.process().source[static_cast<std::size_t>(c)];
                r[c] -= poreVolume * s.value;
                for (int v = 0; v < N; ++v)
                    diagonal[c * N + v] -= poreVolume * s.d[static_cast<std::size_t>(v)];
            }
        }
        const std::int32_t begin = grid.cellConnectionStart[ii];
        const std::int32_t end = grid.cellConnectionStart[ii + 1];
        for (std::int32_t e = begin; e < end; ++e) {
            const std::size_t k = static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)]);
            // The flux leaves the first cell and enters the second; the entry's block says which
            // the cell is (buildPattern), read in the order of the entries.
            const std::int32_t entryBlock = faces_.entryBlock[static_cast<std::size_t>(e)];
            const bool first = entryBlock >= 0;
            const AD<2 * N>* face = faceFluxes[k].rows.data();
            if (first) {
                const std::int32_t firstSecond = entryBlock;
                // A connection of a cell with itself would have its off-diagonal block on the diagonal.
                const bool onDiagonal = !coupled && firstSecond == diagonalPos;
                double* offDiagonal = onDiagonal ? diagonal : jacobian.block(firstSecond);
                assemblydetail::addFluxValues<N, 1>(r, face);
                assemblydetail::addFluxDerivatives<N, 1, 0>(diagonal, face);
                assemblydetail::intoBlock<N, 1, N>(onDiagonal || holdsTerm(firstSecond), offDiagonal, face);
            } else {
                const std::int32_t secondFirst = ~entryBlock;
                const bool onDiagonal = !coupled && secondFirst == diagonalPos;
                double* offDiagonal = onDiagonal ? diagonal : jacobian.block(secondFirst);
                assemblydetail::addFluxValues<N, -1>(r, face);
                assemblydetail::addFluxDerivatives<N, -1, N>(diagonal, face);
                assemblydetail::intoBlock<N, -1, 0>(onDiagonal || holdsTerm(secondFirst), offDiagonal, face);
            }
            if constexpr (coupled) {
                const CellConnection& connection = grid.connections[k];
                const double sign = first ? 1.0 : -1.0;
                double dR[N];
                for (int c = 0; c < N; ++c)
                    dR[c] = sign * faces_.velocityTerm1[k * N + static_cast<std::size_t>(c)];
                if (assemblydetail::anyNonZero(dR, N)) addVelocityCoupling(jacobian, i, connection.cell1, dR);
                for (int c = 0; c < N; ++c)
                    dR[c] = sign * faces_.velocityTerm2[k * N + static_cast<std::size_t>(c)];
                if (assemblydetail::anyNonZero(dR, N)) addVelocityCoupling(jacobian, i, connection.cell2, dR);
            }
        }
        if constexpr (!coupled) {
            std::copy_n(localResidual, N, row);
            std::copy_n(localDiagonal, NN, jacobian.block(diagonalPos));
        }
        if (marked) {
            // The blocks of the row no connection wrote (the wells' couplings) start at 0.
            const std::uint64_t diagonalBit = diagonalPos >= rowBegin && diagonalPos < rowEnd
                                                  ? std::uint64_t{1} << (diagonalPos - rowBegin)
                                                  : 0;
            const std::uint64_t all =
                rowEnd - rowBegin == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (rowEnd - rowBegin)) - 1;
            for (std::uint64_t rest = all & ~(written | diagonalBit); rest != 0; rest &= rest - 1) {
                double* block = jacobian.block(rowBegin + std::countr_zero(rest));
#pragma GCC unroll 16
                for (int q = 0; q < NN; ++q) block[q] = 0.0;
            }
        }
    };
    // Each thread starts on its range of about equal work (cellPassRange); threads that finish
    // first take over the tail of the others' cells.
    const auto passRange = [&](int t, int threads, int& firstCell, int& endCell) {
        cellPassRange(grid.cellConnectionStart, nCells, t, threads, firstCell, endCell);
    };
    balancedRanges(nCells, assemblydetail::kParallelMinItems - 1, passRange, [&](int firstCell, int endCell) {
        for (int i = firstCell; i < endCell; ++i) {
            if (i + assemblydetail::kFacePrefetchAhead < nCells) {
                const std::size_t ahead = static_cast<std::size_t>(i + assemblydetail::kFacePrefetchAhead);
                for (std::int32_t e = grid.cellConnectionStart[ahead];
                     e < grid.cellConnectionStart[ahead + 1]; ++e) {
                    const std::size_t k =
                        static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)]);
                    prefetchBytes(&faceFluxes[k], sizeof(ConnectionFlux<N>));
                }
                // The records lie some KB apart, beyond the reach of the hardware prefetch.
                prefetchBytes(&props[ahead].accumulation, sizeof props[ahead].accumulation);
                // The row's blocks are written in the order of its connections, not front to back.
                const std::int32_t aheadBegin = jacobian.rowPtr[ahead];
                prefetchBytes<true>(
                    jacobian.block(aheadBegin),
                    static_cast<std::size_t>(jacobian.rowPtr[ahead + 1] - aheadBegin) * NN * sizeof(double));
            }
            try {
                if (velocityTerms)
                    sumRow(i, std::true_type{});
                else
                    sumRow(i, std::false_type{});
            } catch (...) {
                keepLoopFailure(error, failed, "cell model: unknown error in the cell pass");
            }
        }
    });
    if (failed) throw std::runtime_error(error);
    // Connections between cells of different surface densities: what arrives keeps its surface volume.
    if (!crossingConnections_.empty()) addCrossingTerms(jacobian, residual);

    // 10. Cell terms of the add-ons (heat loss to the bounding rock, then the heaters), in their order
    //     on the main thread (faces and heaters may share a cell).
    {
        const detail::AddOnView<N> view(*this);
        detail::AssemblySink<N> sink(*this, jacobian, residual);
        for (const auto& addOn : addOns())
            if (addOn->hasCellTerms()) addOn->addCellTerms(view, dt, sink);
    }

    // 11. Analytic aquifers (aquifer_impl.hpp), 12. the assembly terms of the process families
    //     (STARS-type reactions) and 13. the well equations (perforation terms and the elimination
    //     of the bottom-hole pressures) are added here by their own assemblies.
    assembleAquifers(*this, dt, jacobian, residual);
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.assembly)
        addOn->assemblyTerms(*this, jacobian, residual);
    assembleWells(jacobian, residual);  // 13. the well equations (well_equations_impl.hpp)
}

template <int N>
void Model<N>::addCrossingTerms(BlockPattern<N>& jacobian, std::vector<double>& residual) {
    regionCrossingGain_.assign(static_cast<std::size_t>(nComponents), 0.0);
    for (std::size_t i = 0; i < crossingConnections_.size(); ++i) {
        const std::size_t k = static_cast<std::size_t>(crossingConnections_[i]);
        const CellConnection& connection = grid.connections[k];
        const std::size_t a = static_cast<std::size_t>(connection.cell1);
        const std::size_t b = static_cast<std::size_t>(connection.cell2);
        const CrossingTerms<N>& t = crossings_[i];
        assemblydetail::addFluxValues<N, 1>(&residual[a * N], t.first.data());
        assemblydetail::addFluxDerivatives<N, 1, 0>(jacobian.block(jacobian.diagPos[a]), t.first.data());
        // The few crossing connections find their off-diagonal blocks in the rows of their cells.
        assemblydetail::addFluxDerivatives<N, 1, N>(
            jacobian.block(blockPosition(jacobian, connection.cell1, connection.cell2)), t.first.data());
        assemblydetail::addFluxValues<N, -1>(&residual[b * N], t.second.data());
        assemblydetail::addFluxDerivatives<N, -1, N>(jacobian.block(jacobian.diagPos[b]), t.second.data());
        assemblydetail::addFluxDerivatives<N, -1, 0>(
            jacobian.block(blockPosition(jacobian, connection.cell2, connection.cell1)), t.second.data());
        // Over ranks a cut connection is counted by the rank that owns its first cell.
        if (a >= ownedCells()) continue;
        for (std::size_t c = 0; c < regionCrossingGain_.size(); ++c)
            regionCrossingGain_[c] += t.second[c].value - t.first[c].value;
    }
}

}  // namespace zan
