#pragma once
// Small block systems for the ILU, CPR, FGMRES and direct-solve tests: block chains, five-point
// grids and reservoir-like Newton matrices on a Cartesian grid (two-point fluxes with log-normal
// transmissibilities, a pressure-like column 0 and local saturation couplings).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "solvers/block_system.hpp"

namespace zan::testsys {

// A pattern from sorted neighbour lists (the own cell is added); values zero.
template <int N>
BlockPattern<N> patternFromNeighbours(const std::vector<std::vector<std::int32_t>>& nbrs) {
    BlockPattern<N> a;
    a.rows = static_cast<std::int32_t>(nbrs.size());
    a.rowPtr.push_back(0);
    for (std::int32_t i = 0; i < a.rows; ++i) {
        std::vector<std::int32_t> cols = nbrs[static_cast<std::size_t>(i)];
        cols.push_back(i);
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        for (const std::int32_t c : cols) {
            if (c == i) a.diagPos.push_back(static_cast<std::int32_t>(a.colIdx.size()));
            a.colIdx.push_back(c);
        }
        a.rowPtr.push_back(static_cast<std::int32_t>(a.colIdx.size()));
    }
    a.values.assign(a.colIdx.size() * N * N, 0.0);
    return a;
}

inline std::vector<std::vector<std::int32_t>> gridNeighbours(int nx, int ny, int nz) {
    std::vector<std::vector<std::int32_t>> nbrs(static_cast<std::size_t>(nx) * ny * nz);
    auto id = [&](int i, int j, int k) { return static_cast<std::int32_t>((k * ny + j) * nx + i); };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                auto& v = nbrs[static_cast<std::size_t>(id(i, j, k))];
                if (i > 0) v.push_back(id(i - 1, j, k));
                if (i + 1 < nx) v.push_back(id(i + 1, j, k));
                if (j > 0) v.push_back(id(i, j - 1, k));
                if (j + 1 < ny) v.push_back(id(i, j + 1, k));
                if (k > 0) v.push_back(id(i, j, k - 1));
                if (k + 1 < nz) v.push_back(id(i, j, k + 1));
            }
    return nbrs;
}

// Neighbours of a dipping, faulted grid in natural order (x fastest, then y, then layers): along x a
// cell meets the next column's cells one to five layers deeper instead of its own layer's, three
// layers per pair of columns, as the non-neighbour connections of a corner-point grid; along y and
// between layers the grid's own neighbours.
inline std::vector<std::vector<std::int32_t>> dippingGridNeighbours(int nx, int ny, int nz) {
    std::vector<std::vector<std::int32_t>> nbrs(static_cast<std::size_t>(nx) * ny * nz);
    auto id = [&](int i, int j, int k) { return static_cast<std::int32_t>((k * ny + j) * nx + i); };
    const auto couple = [&](std::int32_t a, std::int32_t b) {
        nbrs[static_cast<std::size_t>(a)].push_back(b);
        nbrs[static_cast<std::size_t>(b)].push_back(a);
    };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                if (j + 1 < ny) couple(id(i, j, k), id(i, j + 1, k));
                if (k + 1 < nz) couple(id(i, j, k), id(i, j, k + 1));
                const int first = 1 + (i + j) % 3;
                for (int m = first; m < first + 3 && i + 1 < nx; ++m)
                    if (k + m < nz) couple(id(i, j, k), id(i + 1, j, k + m));
            }
    return nbrs;
}

// Random blocks on a pattern, the diagonal blocks made strongly dominant.
template <int N>
void fillRandom(BlockPattern<N>& a, unsigned seed, double dominance = 4.0) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& v : a.values) v = u(gen);
    for (std::int32_t i = 0; i < a.rows; ++i) {
        const std::int32_t len = a.rowPtr[i + 1] - a.rowPtr[i];
        double* d = a.block(a.diagPos[i]);
        for (int r = 0; r < N; ++r) d[r * N + r] += dominance * N * len;
    }
}

template <int N>
BlockPattern<N> randomChain(std::int32_t n, unsigned seed) {
    std::vector<std::vector<std::int32_t>> nbrs(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        if (i > 0) nbrs[static_cast<std::size_t>(i)].push_back(i - 1);
        if (i + 1 < n) nbrs[static_cast<std::size_t>(i)].push_back(i + 1);
    }
    BlockPattern<N> a = patternFromNeighbours<N>(nbrs);
    fillRandom<N>(a, seed, 1.0);
    return a;
}

template <int N>
BlockPattern<N> randomGrid(int nx, int ny, int nz, unsigned seed, double dominance = 4.0) {
    BlockPattern<N> a = patternFromNeighbours<N>(gridNeighbours(nx, ny, nz));
    fillRandom<N>(a, seed, dominance);
    return a;
}

// Dense copy of a block matrix (scalar row i*N + r, column j*N + c).
template <int N>
Eigen::MatrixXd toDense(const BlockPattern<N>& a) {
    const Eigen::Index size = static_cast<Eigen::Index>(a.rows) * N;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(size, size);
    for (std::int32_t i = 0; i < a.rows; ++i)
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            for (int r = 0; r < N; ++r)
                for (int c = 0; c < N; ++c) m(i * N + r, a.colIdx[p] * N + c) = a.block(p)[r * N + c];
    return m;
}

inline std::vector<double> randomVector(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& e : v) e = u(gen);
    return v;
}

// A reservoir-like Newton matrix with its accumulation blocks. Variable 0 is the pressure, the
// others saturation-like. Every equation e has a flux term T * lambda_e (p_i - p_j) with a log-normal
// transmissibility over about four orders of magnitude, upwinded saturation derivatives, and an
// accumulation block with a small pressure (compressibility) column. With temperature the last
// equation is an energy balance diffusing in the last variable.
template <int N>
struct ReservoirSystem {
    BlockPattern<N> matrix;
    std::vector<double> accumulation;  // N*N per cell
};

// The permeability field of a reservoir system: standard deviation of ln k, a factor on the vertical
// transmissibilities (thin layers), harmonic instead of geometric face averages, and the pressure
// increase per cell index that drives the upwinded saturation derivatives.
struct FieldOptions {
    double logSpread = 2.0;
    double verticalFactor = 1.0;
    bool harmonic = false;
    double pressureSlope = 0.01;
};

template <int N>
ReservoirSystem<N> reservoirSystem(int nx, int ny, int nz, unsigned seed, bool temperature,
                                   const FieldOptions& field);

template <int N>
ReservoirSystem<N> reservoirSystem(int nx, int ny, int nz, unsigned seed, bool temperature = false) {
    return reservoirSystem<N>(nx, ny, nz, seed, temperature, FieldOptions{});
}

template <int N>
ReservoirSystem<N> reservoirSystem(int nx, int ny, int nz, unsigned seed, bool temperature,
                                   const FieldOptions& field) {
    ReservoirSystem<N> sys;
    BlockPattern<N>& a = sys.matrix;
    a = patternFromNeighbours<N>(gridNeighbours(nx, ny, nz));
    const std::int32_t n = a.rows;
    std::mt19937 gen(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int massEq = temperature ? N - 1 : N;

    std::vector<double> logk(static_cast<std::size_t>(n));
    for (double& v : logk) v = field.logSpread * gauss(gen);
    std::vector<double> mob(static_cast<std::size_t>(n) * N);
    std::vector<double> dmob(static_cast<std::size_t>(n) * N);
    for (std::size_t e = 0; e < mob.size(); ++e) {
        mob[e] = 0.2 + u(gen);
        dmob[e] = 0.5 * (u(gen) - 0.3);
    }
    std::vector<double> pressure(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        pressure[static_cast<std::size_t>(i)] = field.pressureSlope * i + 0.1 * u(gen);

    sys.accumulation.assign(static_cast<std::size_t>(n) * N * N, 0.0);
    for (std::int32_t i = 0; i < n; ++i) {
        double* c = sys.accumulation.data() + static_cast<std::size_t>(i) * N * N;
        const double pv = 0.5 + u(gen);
        for (int e = 0; e < massEq; ++e) {
            c[e * N] = 1e-3 * pv * (1.0 + u(gen));  // compressibility
            if (e > 0) c[e * N + e] = pv;           // own saturation
            if (e == 0)
                for (int s = 1; s < massEq; ++s) c[s] = -pv;  // closure of the first phase
        }
        if (temperature) {
            c[(N - 1) * N + (N - 1)] = 2.0 * pv;
            c[(N - 1) * N] = 1e-4 * pv;
        }
        double* d = a.block(a.diagPos[i]);
        for (int e = 0; e < N * N; ++e) d[e] += c[e];
    }
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const std::int32_t j = a.colIdx[p];
            if (j == i) continue;
            const double li = logk[static_cast<std::size_t>(i)], lj = logk[static_cast<std::size_t>(j)];
            const double mean =
                field.harmonic ? 2.0 / (std::exp(-li) + std::exp(-lj)) : std::exp(0.5 * (li + lj));
            const bool vertical = std::abs(i - j) >= nx * ny;
            const double t = vertical ? mean * field.verticalFactor : mean;
            const double dp = pressure[static_cast<std::size_t>(i)] - pressure[static_cast<std::size_t>(j)];
            const std::int32_t up = dp >= 0.0 ? i : j;
            double* off = a.block(p);
            double* d = a.block(a.diagPos[i]);
            for (int e = 0; e < massEq; ++e) {
                const double lam = mob[static_cast<std::size_t>(up) * N + e];
                off[e * N] -= t * lam;
                d[e * N] += t * lam;
                // Upwinded saturation derivative of the flux.
                const int s = e == 0 ? 1 : e;
                if (s < massEq) {
                    double* target = up == i ? d : off;
                    target[e * N + s] += t * dmob[static_cast<std::size_t>(up) * N + e] * dp;
                }
            }
            if (temperature) {
                const double cond = 0.1 * t;
                off[(N - 1) * N + (N - 1)] -= cond;
                d[(N - 1) * N + (N - 1)] += cond;
                off[(N - 1) * N] -= 0.05 * t;
                d[(N - 1) * N] += 0.05 * t;
            }
        }
    }
    return sys;
}

}  // namespace zan::testsys
