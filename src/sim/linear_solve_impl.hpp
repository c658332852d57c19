#pragma once
// The typed matrix operations of the linear solve (the block arrays, the CPR preconditioner, the
// block operator, row scaling) and the debugging dump of the linear system.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "parallel/ranks.hpp"
#include "sim/linear_solve_settings.hpp"
#include "sim/loop_bodies_impl.hpp"
#include "sim/memory_release.hpp"
#include "sim/simulator.hpp"
#include "solvers/block_system.hpp"
#include "solvers/cpr.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

template <int N>
SystemBlocks Simulator<N>::systemBlocks() const {
    return {pattern.rows, N, pattern.rowPtr.data(), pattern.colIdx.data(), pattern.values.data()};
}

template <int N>
std::int32_t Simulator<N>::pinUnusedColumns() {
    return pinUnusedUnknowns(pattern.rows, N, pattern.rowPtr.data(), pattern.colIdx.data(),
                             pattern.diagPos.data(), pattern.values.data());
}

template <int N>
bool Simulator<N>::solveOverRanks(double tolerance, std::int32_t maxIterations, std::int32_t restart) {
    const parallel::GhostExchange& exchange = domain->exchange;
    // The own cells come first in the local numbering: the solver reads the pattern's first rows.
    const auto ownedValues = static_cast<std::size_t>(domain->owned) * N;
    if (!rankCpr) rankCpr = std::make_unique<parallel::RankCpr<N>>(exchange);
    // The AMG hierarchy is kept while its solves take few more iterations than the first one on it
    // (and fewer than the one-process bound); the iteration counts and the outcome are the same on
    // every rank.
    const bool reuse =
        rankSolveValid && rankLastIterations < developer.linear.reuseIterations && rankCpr->hierarchyServes();
    const auto solve = [&](bool keep) {
        rankCpr->setup(pattern, keep);
        fillOnTeam(update.data(), update.size(), 0.0);
        const parallel::RankSolveResult r = parallel::rankFgmres<N>(
            exchange, pattern, *rankCpr, residual.data(), update.data(), tolerance, maxIterations, restart);
        stats.linearIterations += r.iterations;
        rankLastIterations = r.iterations;
        rankCpr->noteIterations(r.iterations);
        bool finite = true;
        for (std::size_t i = 0; i < ownedValues; ++i) finite = finite && std::isfinite(update[i]);
        if (verbose >= 3)
            std::printf("      FGMRES over %d ranks: %d its, residual %.3e%s\n", domain->ranks, r.iterations,
                        r.residual, rankCpr->keptHierarchy() ? " (AMG kept)" : "");
        return parallel::allRanks(r.converged && finite);
    };
    bool ok = solve(reuse);
    // A kept hierarchy that no longer serves is built anew for a second try.
    if (!ok && rankCpr->keptHierarchy()) ok = solve(false);
    rankSolveValid = ok;
    return ok;
}

template <int N>
bool Simulator<N>::hasPreconditioner() const {
    return cpr != nullptr;
}

template <int N>
void Simulator<N>::createPreconditioner(const AmgOptions& amg, CprWeights kind, std::int32_t massEquations) {
    const LinearSolveSettings& s = developer.linear;
    cpr = std::make_unique<CprPreconditioner<N>>(amg, kind, massEquations);
    if (s.pressureTolerance > 0.0) cpr->pressureTolerance = s.pressureTolerance;
    if (s.thermalSwitch == 1) cpr->thermalStage = false;
    cpr->pressureDump = &pressureDump;
}

template <int N>
CprWeights Simulator<N>::preconditionerWeights() const {
    return cpr->kind();
}

template <int N>
void Simulator<N>::refreshTrueImpesWeights(const std::vector<double>* scales) {
    simloop::trueImpesWeights<N>(*model, pattern.rows, scales, cpr->trueImpesWeights);
}

template <int N>
void Simulator<N>::setupPreconditioner(bool reuse) {
    cpr->setup(pattern, reuse);
}

template <int N>
void Simulator<N>::finishPreconditionerSetup() {
    if (cpr == nullptr) return;
    cpr->finishSetup();
    cpr->endLoan();
}

template <int N>
LinearMap Simulator<N>::systemOperator() {
    return [this](const double* x, double* y) {
        // The zero start of every FGMRES run: a matrix of finite blocks (known from the preconditioner's
        // set-up on it) maps a vector of zeros to +0 in every entry, which needs no product.
        const std::size_t size = static_cast<std::size_t>(pattern.rows) * N;
        if (cpr != nullptr && cpr->pattern == &pattern && cpr->blocksFinite && allZeroOnTeam(x, size)) {
            fillOnTeam(y, size, 0.0);
            return;
        }
        blockMultiply<N>(pattern, x, y);
    };
}

template <int N>
LinearMap Simulator<N>::preconditionerOperator() {
    return [this](const double* v, double* z) { cpr->apply(v, z); };
}

template <int N>
void Simulator<N>::computeEquationScales(std::vector<double>& scales) {
    model->equationWeights(stepLength, scales);
}

template <int N>
void Simulator<N>::scaleSystemRows(const std::vector<double>& scales) {
    simloop::scaleRows<N>(pattern, residual, scales);
}

// The connection pass's records of the model: between an assembly and the next, only the next
// assembly needs them again (it makes them anew). Their tails hold the preconditioner's per-set-up
// arrays until the solve ends.
template <int N>
std::vector<std::span<double>> Simulator<N>::spareSolveMemory() {
    const std::array<std::span<double>, 2> records = model->lendAssemblyRecords();
    std::vector<std::span<double>> spare(records.begin(), records.end());
    if (cpr != nullptr) cpr->lendSetUpStorage(pattern, spare);
    return spare;
}

template <int N>
std::array<AmgHierarchy*, 2> Simulator<N>::preconditionerHierarchies() {
    if (cpr == nullptr) return {};
    return {&cpr->pressureAmg, cpr->thermalStage ? &cpr->temperatureAmg : nullptr};
}

template <int N>
void Simulator<N>::releaseAssemblyRecords() {
    for (const std::span<double> records : model->lendAssemblyRecords())
        releasePages(records.data(), records.size_bytes());
}

template <int N>
void Simulator<N>::dumpLinearSystem() {
    const Model<N>& m = *model;
    const std::string& path = options.dumpLinPath;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("ZAN_DUMP_LIN: cannot write " + path);

    const std::int32_t n = pattern.rows;
    const std::int32_t b = N;
    const std::int32_t nnzb = pattern.blocks();
    std::vector<double> scales;
    m.equationWeights(stepLength, scales);
    scales.resize(static_cast<std::size_t>(n) * N, 0.0);
    std::vector<double> accumulation(static_cast<std::size_t>(n) * N * N, 0.0);
    for (std::int32_t c = 0; c < n && static_cast<std::size_t>(c) < m.props.size(); ++c)
        simloop::accumulationBlock<N>(m.props[static_cast<std::size_t>(c)],
                                      accumulation.data() + static_cast<std::size_t>(c) * N * N);
    std::vector<double> rhs = residual;
    rhs.resize(static_cast<std::size_t>(n) * N, 0.0);

    bool ok = std::fwrite(&n, sizeof n, 1, f) == 1 && std::fwrite(&b, sizeof b, 1, f) == 1 &&
              std::fwrite(&nnzb, sizeof nnzb, 1, f) == 1;
    // Writes the first `count` entries of v; a shorter vector fails the dump instead of being overread.
    const auto put = [&](const auto& v, std::size_t count) {
        if (ok && count > 0) ok = v.size() >= count && std::fwrite(v.data(), sizeof v[0], count, f) == count;
    };
    put(pattern.rowPtr, static_cast<std::size_t>(n) + 1);
    put(pattern.colIdx, static_cast<std::size_t>(nnzb));
    put(pattern.values, static_cast<std::size_t>(nnzb) * N * N);
    put(rhs, rhs.size());
    put(scales, static_cast<std::size_t>(n) * N);
    put(accumulation, accumulation.size());
    if (ok) ok = std::fwrite(&stepLength, sizeof stepLength, 1, f) == 1;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) throw std::runtime_error("ZAN_DUMP_LIN: cannot write " + path);

    std::printf("ZAN_DUMP_LIN: step %d iteration %d -> %s (n %d, B %d, nnzb %d)\n", options.dumpLinStep,
                options.dumpLinIteration, path.c_str(), n, b, nnzb);
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace zan
