// CPR-FGMRES on Newton-like block systems (N = 3: pressure, water and gas saturation) from a
// heterogeneous log-normal permeability field on Cartesian grids of about 1e4, 1e5 and 1e6 cells
// (SPE10-like cell sizes and spread of permeability, two-point fluxes). Two systems per grid:
//   pressure - fluxes couple the cells through the pressure column only (IMPES-like);
//   full     - fully implicit: upwinded saturation derivatives and two rate-controlled wells
//              perforated over all layers that couple their cells.
//
// Without arguments (or with Google Benchmark's --benchmark_* options) it runs the benchmark cases
// on the full systems with total-mass weights: CPR set-up, refresh and one application at 1e4, 1e5
// and 1e6 cells, one CPR-FGMRES solve with its iterations, and the direct solve (scalar matrix,
// sparse LU factorisation and solve) of an SPE1-size system, 10x10x3 cells or 900 unknowns;
// bmIluPartition times the ILU sweeps on the team by other partitions of the rows.
// bench_direct_orderings compares the direct solver's settings on systems the simulator wrote.
//
// With --table it prints one table instead: set-up time, refresh time (set-up keeping the multigrid
// hierarchy), solve time and FGMRES iterations for each weight kind.
//
//   bench_linear_solvers --table [--cells 1e4,1e5,1e6] [--tol 1e-6] [--maxit 200] [--restart 40]
//                        [--weights trueimpes,qimpes,totalmass] [--systems pressure,full]
//
// With --bandwidth it prints one line per thread count: the CPR application's time, the bytes it
// reads and writes per call (cprApplyBytes: matrices, factors, multigrid levels and vectors by
// their sizes) and the bandwidth they make, beside the stream triad of bench_stream on as many
// threads, timed in turn with the calls (triad, call, triad, call ...). The system is the full one on the
// simulator's 1e6-cell box shape (bench/make-box.py: 250 x 400 x 10) unless --cells names a size of the
// benchmark grids or --dumped takes the system of ZAN_BENCH_LIN. --split adds the time, bytes and rate of
// each of the application's kernels: the restriction, every level's smoothing, residual, restriction and
// prolongation (their bytes from amgLevelBytes), stage two; on one thread, beside each block sweep, the time
// of its passes and of the team's passes without the gathers, which tells the bytes the one-thread passes add
// that move from those the caches serve.
//
//   bench_linear_solvers --bandwidth [--threads 1,8] [--cells N | --dumped] [--calls 30] [--split]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "core/profile.hpp"
#include "linear_system_dump.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/block_system.hpp"
#include "solvers/cpr.hpp"
#include "solvers/cpr_bytes.hpp"
#include "solvers/direct_solver.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/level_sweep.hpp"
#include "solvers/parallel_rows.hpp"
#include "stream_kernels.hpp"

namespace {

constexpr int N = 3;
using Pattern = zan::BlockPattern<N>;

struct Grid {
    int nx, ny, nz;
    std::int32_t cells() const { return nx * ny * nz; }
    std::int32_t id(int i, int j, int k) const { return (k * ny + j) * nx + i; }
};

// Grid shapes with SPE10's areal proportions.
Grid gridFor(double cells) {
    if (cells <= 2e4) return {20, 50, 10};
    if (cells <= 2e5) return {40, 125, 20};
    return {60, 220, 76};
}

// Log-normal horizontal permeability (m2) with short correlation lengths: white noise smoothed by
// separable box filters, rescaled to a standard deviation of 1.3 decades around 10 mD, plus a layer
// trend, within SPE10 model 2's bounds (6.65e-4 to 2e4 mD, seven orders of magnitude).
std::vector<double> permeability(const Grid& g, unsigned seed) {
    const std::int32_t n = g.cells();
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> f(static_cast<std::size_t>(n));
    for (double& v : f) v = gauss(gen);
    std::vector<double> tmp(f.size());
    const auto smooth = [&](int di, int dj, int dk, int radius) {
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    double s = 0.0;
                    int cnt = 0;
                    for (int r = -radius; r <= radius; ++r) {
                        const int ii = i + r * di, jj = j + r * dj, kk = k + r * dk;
                        if (ii < 0 || jj < 0 || kk < 0 || ii >= g.nx || jj >= g.ny || kk >= g.nz) continue;
                        s += f[static_cast<std::size_t>(g.id(ii, jj, kk))];
                        ++cnt;
                    }
                    tmp[static_cast<std::size_t>(g.id(i, j, k))] = s / cnt;
                }
        f.swap(tmp);
    };
    smooth(1, 0, 0, 2);
    smooth(0, 1, 0, 3);
    smooth(0, 0, 1, 1);
    double mean = 0.0, var = 0.0;
    for (double v : f) mean += v;
    mean /= n;
    for (double v : f) var += (v - mean) * (v - mean);
    const double sd = std::sqrt(var / n);
    std::vector<double> layer(static_cast<std::size_t>(g.nz));
    for (double& v : layer) v = 0.3 * gauss(gen);
    const double milliDarcy = 9.869233e-16;
    const double lowest = std::log10(6.65e-4), highest = std::log10(2e4);  // SPE10 model 2 bounds
    std::vector<double> k(f.size());
    for (int kk = 0; kk < g.nz; ++kk)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const std::size_t c = static_cast<std::size_t>(g.id(i, j, kk));
                const double log10k = 1.0 + 1.3 * (f[c] - mean) / sd + layer[static_cast<std::size_t>(kk)];
                k[c] = std::pow(10.0, std::clamp(log10k, lowest, highest)) * milliDarcy;
            }
    return k;
}

struct System {
    Pattern a;
    std::vector<double> accumulation;  // N*N per cell, for the true-IMPES weights
    std::vector<double> rhs;
    double permMin = 0.0, permMax = 0.0;  // mD
};

struct Phase {
    double lambda[3];  // mobilities of water, oil, gas (1/(Pa s))
    double dSw[3];     // derivatives by Sw
    double dSg[3];     // derivatives by Sg
};

Phase mobilities(double sw, double sg) {
    const double swc = 0.2, sor = 0.15;
    const double muw = 0.5e-3, muo = 2e-3, mug = 0.02e-3;
    const double span = 1.0 - swc - sor;
    const double swn = std::clamp((sw - swc) / span, 0.0, 1.0);
    const double so = 1.0 - sw - sg;
    const double son = std::clamp((so - sor) / span, 0.0, 1.0);
    const double sgn = std::clamp(sg / span, 0.0, 1.0);
    Phase p{};
    p.lambda[0] = swn * swn / muw;
    p.lambda[1] = son * son / muo;
    p.lambda[2] = sgn * sgn / mug;
    p.dSw[0] = 2.0 * swn / span / muw;
    p.dSw[1] = -2.0 * son / span / muo;
    p.dSg[1] = -2.0 * son / span / muo;
    p.dSg[2] = 2.0 * sgn / span / mug;
    return p;
}

System buildSystem(const Grid& g, bool full, unsigned seed) {
    System sys;
    const std::int32_t n = g.cells();
    const std::vector<double> kh = permeability(g, seed);
    const auto [mn, mx] = std::minmax_element(kh.begin(), kh.end());
    sys.permMin = *mn / 9.869233e-16;
    sys.permMax = *mx / 9.869233e-16;
    const double dx = 6.096, dy = 3.048, dz = 0.6096;  // 20 ft x 10 ft x 2 ft
    const double kvRatio = 0.1;
    const double dt = 86400.0;

    std::mt19937_64 gen(seed + 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> sw(static_cast<std::size_t>(n)), sg(static_cast<std::size_t>(n)),
        p(static_cast<std::size_t>(n));
    std::vector<double> poro(static_cast<std::size_t>(n));
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const std::size_t c = static_cast<std::size_t>(g.id(i, j, k));
                const double front = static_cast<double>(i + j) / (g.nx + g.ny);  // flooded near the injector
                sw[c] = std::clamp(0.75 - 0.5 * front + 0.05 * u(gen), 0.22, 0.8);
                sg[c] = std::clamp(0.1 * front * u(gen), 0.0, 0.15);
                p[c] = 25e6 - 5e6 * front + 1e4 * u(gen);
                poro[c] = 0.05 + 0.25 * std::pow(kh[c] / (kh[c] + 1e-13), 0.5);
            }

    // Wells: injector in the first column, producer in the last, perforated over all layers.
    std::vector<std::vector<std::int32_t>> wells;
    if (full) {
        wells.resize(2);
        for (int k = 0; k < g.nz; ++k) {
            wells[0].push_back(g.id(0, 0, k));
            wells[1].push_back(g.id(g.nx - 1, g.ny - 1, k));
        }
    }

    // Pattern: own cell, grid neighbours, cells sharing a well.
    Pattern& a = sys.a;
    a.rows = n;
    a.rowPtr.assign(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int32_t> wellOf(static_cast<std::size_t>(n), -1);
    for (std::size_t w = 0; w < wells.size(); ++w)
        for (const std::int32_t c : wells[w])
            wellOf[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(w);
    std::vector<std::int32_t> cols;
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const std::int32_t c = g.id(i, j, k);
                cols.clear();
                cols.push_back(c);
                if (i > 0) cols.push_back(g.id(i - 1, j, k));
                if (i + 1 < g.nx) cols.push_back(g.id(i + 1, j, k));
                if (j > 0) cols.push_back(g.id(i, j - 1, k));
                if (j + 1 < g.ny) cols.push_back(g.id(i, j + 1, k));
                if (k > 0) cols.push_back(g.id(i, j, k - 1));
                if (k + 1 < g.nz) cols.push_back(g.id(i, j, k + 1));
                if (wellOf[static_cast<std::size_t>(c)] >= 0)
                    for (const std::int32_t d :
                         wells[static_cast<std::size_t>(wellOf[static_cast<std::size_t>(c)])])
                        cols.push_back(d);
                std::sort(cols.begin(), cols.end());
                cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
                for (const std::int32_t d : cols) {
                    if (d == c) a.diagPos.push_back(static_cast<std::int32_t>(a.colIdx.size()));
                    a.colIdx.push_back(d);
                }
                a.rowPtr[static_cast<std::size_t>(c) + 1] = static_cast<std::int32_t>(a.colIdx.size());
            }
    a.values.assign(a.colIdx.size() * N * N, 0.0);

    const auto findBlock = [&](std::int32_t row, std::int32_t col) {
        const auto* begin = a.colIdx.data() + a.rowPtr[static_cast<std::size_t>(row)];
        const auto* end = a.colIdx.data() + a.rowPtr[static_cast<std::size_t>(row) + 1];
        return static_cast<std::int32_t>(std::lower_bound(begin, end, col) - a.colIdx.data());
    };

    // Accumulation: volume balances of water, oil and gas in p, Sw, Sg.
    sys.accumulation.assign(static_cast<std::size_t>(n) * N * N, 0.0);
    const double cRock = 5e-10, cw = 4e-10, co = 1.5e-9, cg = 4e-8;
    for (std::int32_t c = 0; c < n; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        const double pvdt = poro[cc] * dx * dy * dz / dt;
        const double so = 1.0 - sw[cc] - sg[cc];
        double* acc = sys.accumulation.data() + cc * N * N;
        acc[0] = pvdt * sw[cc] * (cw + cRock);
        acc[1] = pvdt;
        acc[3] = pvdt * so * (co + cRock);
        acc[4] = -pvdt;
        acc[5] = -pvdt;
        acc[6] = pvdt * sg[cc] * (cg + cRock);
        acc[8] = pvdt;
        double* d = a.block(a.diagPos[cc]);
        for (int e = 0; e < N * N; ++e) d[e] += acc[e];
    }

    // Two-point fluxes with harmonic transmissibilities and upstream mobilities.
    const auto connect = [&](std::int32_t c, std::int32_t d, double t) {
        const std::size_t uc = static_cast<std::size_t>(c), ud = static_cast<std::size_t>(d);
        const double dp = p[uc] - p[ud];
        const std::size_t up = dp >= 0.0 ? uc : ud;
        const Phase ph = mobilities(sw[up], sg[up]);
        for (const auto& [row, other, sign] : {std::tuple{c, d, 1.0}, std::tuple{d, c, -1.0}}) {
            double* diag = a.block(a.diagPos[static_cast<std::size_t>(row)]);
            double* off = a.block(findBlock(row, other));
            double* upBlock = (static_cast<std::size_t>(row) == up) ? diag : off;
            for (int e = 0; e < N; ++e) {
                diag[e * N] += t * ph.lambda[e];
                off[e * N] -= t * ph.lambda[e];
                if (full) {
                    upBlock[e * N + 1] += sign * t * ph.dSw[e] * dp;
                    upBlock[e * N + 2] += sign * t * ph.dSg[e] * dp;
                }
            }
        }
    };
    const auto harmonic = [](double k1, double k2, double area, double length) {
        return area / (0.5 * length / k1 + 0.5 * length / k2);
    };
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const std::int32_t c = g.id(i, j, k);
                const double kc = kh[static_cast<std::size_t>(c)];
                if (i + 1 < g.nx) {
                    const std::int32_t d = g.id(i + 1, j, k);
                    connect(c, d, harmonic(kc, kh[static_cast<std::size_t>(d)], dy * dz, dx));
                }
                if (j + 1 < g.ny) {
                    const std::int32_t d = g.id(i, j + 1, k);
                    connect(c, d, harmonic(kc, kh[static_cast<std::size_t>(d)], dx * dz, dy));
                }
                if (k + 1 < g.nz) {
                    const std::int32_t d = g.id(i, j, k + 1);
                    connect(c, d,
                            harmonic(kvRatio * kc, kvRatio * kh[static_cast<std::size_t>(d)], dx * dy, dz));
                }
            }

    // Rate-controlled wells: eliminating the bottom-hole pressure couples every pair of perforations,
    // A_cd -= (WI_c lambda_c,e)(WI_d lambda_d,t) / sum(WI lambda_t).
    for (std::size_t w = 0; w < wells.size(); ++w) {
        std::vector<double> wi, lamT;
        double total = 0.0;
        for (const std::int32_t c : wells[w]) {
            const std::size_t cc = static_cast<std::size_t>(c);
            const double ro = 0.28 * std::sqrt(dx * dx + dy * dy) / 2.0;
            const double wellIndex = 2.0 * std::numbers::pi * kh[cc] * dz / std::log(ro / 0.1);
            const Phase ph = mobilities(sw[cc], sg[cc]);
            const double lt = ph.lambda[0] + ph.lambda[1] + ph.lambda[2];
            wi.push_back(wellIndex);
            lamT.push_back(lt);
            total += wellIndex * lt;
        }
        for (std::size_t x = 0; x < wells[w].size(); ++x) {
            const std::int32_t c = wells[w][x];
            const Phase ph = mobilities(sw[static_cast<std::size_t>(c)], sg[static_cast<std::size_t>(c)]);
            double* diag = a.block(a.diagPos[static_cast<std::size_t>(c)]);
            for (int e = 0; e < N; ++e) {
                const double lam = w == 0 ? (e == 0 ? lamT[x] : 0.0) : ph.lambda[e];  // injector: water
                diag[e * N] += wi[x] * lam;
                for (std::size_t y = 0; y < wells[w].size(); ++y) {
                    const std::int32_t d = wells[w][y];
                    a.block(findBlock(c, d))[e * N] -= wi[x] * lam * wi[y] * lamT[y] / total;
                }
            }
        }
    }

    sys.rhs.resize(static_cast<std::size_t>(n) * N);
    std::uniform_real_distribution<double> r(-1.0, 1.0);
    for (std::int32_t c = 0; c < n; ++c) {
        const double pvdt = poro[static_cast<std::size_t>(c)] * dx * dy * dz / dt;
        for (int e = 0; e < N; ++e) sys.rhs[static_cast<std::size_t>(c) * N + e] = 1e-2 * pvdt * r(gen);
    }
    return sys;
}

std::vector<double> trueImpesWeights(const System& sys) {
    std::vector<double> w(sys.rhs.size());
    double inv[N * N];
    for (std::size_t c = 0; c < sys.rhs.size() / N; ++c) {
        zan::invertBlock<N>(sys.accumulation.data() + c * N * N, inv);
        bool finite = true;
        for (double v : inv) finite = finite && std::isfinite(v);
        for (int e = 0; e < N; ++e) w[c * N + e] = finite ? inv[e] : (e == 0 ? 1.0 : 0.0);
    }
    return w;
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> items;
    const std::string s(text);
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t comma = s.find(',', start);
        const std::size_t len = comma == std::string::npos ? std::string::npos : comma - start;
        if (len != 0) items.push_back(s.substr(start, len));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

bool parseWeights(const char* text, std::vector<zan::CprWeights>& kinds) {
    kinds.clear();
    for (const std::string& item : splitList(text)) {
        if (item == "trueimpes")
            kinds.push_back(zan::CprWeights::TrueImpes);
        else if (item == "qimpes")
            kinds.push_back(zan::CprWeights::QuasiImpes);
        else if (item == "totalmass")
            kinds.push_back(zan::CprWeights::TotalMass);
        else
            return false;
    }
    return !kinds.empty();
}

bool parseSystems(const char* text, std::vector<bool>& systems) {
    systems.clear();
    for (const std::string& item : splitList(text)) {
        if (item == "pressure")
            systems.push_back(false);
        else if (item == "full")
            systems.push_back(true);
        else
            return false;
    }
    return !systems.empty();
}

// The full system of a grid size, built once per program run.
const System& fullSystem(std::int64_t cells) {
    static std::vector<std::pair<std::int64_t, System>> built;
    for (const auto& [size, sys] : built)
        if (size == cells) return sys;
    const Grid g = cells < 1000 ? Grid{10, 10, 3} : gridFor(static_cast<double>(cells));
    built.emplace_back(cells, buildSystem(g, true, 20240 + static_cast<unsigned>(g.cells())));
    return built.back().second;
}

void bmCprSetup(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
    for (auto _ : state) cpr.setup(sys.a, false);
    state.counters["levels"] = static_cast<double>(cpr.pressureAmg.levels.size());
    state.counters["cells"] = sys.a.rows;
}

void bmCprRefresh(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
    cpr.setup(sys.a, false);
    for (auto _ : state) cpr.setup(sys.a, true);
}

// Seconds of a run-profile entry so far (0 when it has none).
double profileSeconds(const char* name) {
    for (const zan::ProfileEntry& e : zan::profileEntries())
        if (e.name == name) return e.seconds;
    return 0.0;
}

// How the ILU sweeps share the team (forward plan): "plane" rows per plane of a plan by planes (kept
// by plans by parts made from planes), "strips" 1 for plans by parts, "chunks" their chunks, "waits"
// the rows other threads' rows wait for, "maxPart"/"meanPart" the rows of the largest and average part.
void countIluPlan(benchmark::State& state, const zan::SweepPlan& plan) {
    state.counters["plane"] = plan.plane;
    state.counters["strips"] = plan.byParts() ? 1 : 0;
    state.counters["chunks"] = static_cast<double>(plan.chunkOrder.size());
    state.counters["waits"] = static_cast<double>(plan.markPositions.size());
    std::int32_t largest = 0;
    for (std::size_t t = 0; t + 1 < plan.partStart.size(); ++t)
        largest = std::max(largest, plan.partStart[t + 1] - plan.partStart[t]);
    state.counters["maxPart"] = largest;
    state.counters["meanPart"] = plan.threads > 0 ? static_cast<double>(plan.rows) / plan.threads : 0.0;
}

// One CPR application; the counters split its time per application (ms): "amg" the pressure V-cycle,
// "ilu" stage two (the residual, the ILU sweeps and z), "rest" the restriction and the other loops.
void timeCprApply(benchmark::State& state, const System& sys) {
    zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
    cpr.setup(sys.a, false);
    std::vector<double> z(sys.rhs.size());
    const char* parts[] = {"cpr.apply", "amg.apply", "cpr.ilu_apply"};
    double before[3];
    for (int k = 0; k < 3; ++k) before[k] = profileSeconds(parts[k]);
    for (auto _ : state) {
        cpr.apply(sys.rhs.data(), z.data());
        benchmark::DoNotOptimize(z.data());
    }
    double ms[3];
    const double perCall =
        1e3 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    for (int k = 0; k < 3; ++k) ms[k] = (profileSeconds(parts[k]) - before[k]) * perCall;
    state.counters["amg"] = ms[1];
    state.counters["ilu"] = ms[2];
    state.counters["rest"] = ms[0] - ms[1] - ms[2];
    countIluPlan(state, cpr.iluSchedule.lowerPlan);
}

void bmCprApply(benchmark::State& state) {
    timeCprApply(state, fullSystem(state.range(0)));
}

// The system zansim wrote with ZAN_DUMP_LIN (file named by ZAN_BENCH_LIN), read once; no rows
// (the cases skipped) without it or when it cannot be read.
const System& dumpedSystem() {
    static const System sys = [] {
        System made;
        const char* path = std::getenv("ZAN_BENCH_LIN");
        benchdump::Dump d;
        if (path == nullptr || !benchdump::readDump(path, d) || !benchdump::toBlockPattern<N>(d, made.a))
            return made;
        made.rhs = std::move(d.rhs);
        return made;
    }();
    return sys;
}

// The dumped system, or nullptr with the case skipped.
const System* dumpedSystem(benchmark::State& state) {
    const System& sys = dumpedSystem();
    if (sys.a.rows > 0) return &sys;
    state.SkipWithError("no system: set ZAN_BENCH_LIN to a file written with ZAN_DUMP_LIN");
    return nullptr;
}

// bmCprApply's parts on the dumped system, with the ILU plan's shape: "waits" the rows other
// threads' rows wait for (forward plan), "chunks" its chunks, "maxPart"/"meanPart" the rows of
// its largest and average part.
void bmCprApplyDumped(benchmark::State& state) {
    if (const System* sys = dumpedSystem(state)) timeCprApply(state, *sys);
}

// The block matrix-vector product of the full system (the Krylov solver's operator).
void bmBlockMultiply(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    std::vector<double> y(sys.rhs.size());
    for (auto _ : state) {
        zan::blockMultiply<N>(sys.a, sys.rhs.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}

// Wavefronts of a forward Gauss-Seidel sweep: a row comes after every coupled row of smaller index
// (whose new value it reads) and before every coupled row of larger index (whose old value it reads).
std::int32_t sweepWaves(const zan::CsrMatrix& a) {
    std::vector<std::int32_t> wave(static_cast<std::size_t>(a.rows), 0);
    std::int32_t waves = 0;
    for (std::int32_t i = 0; i < a.rows; ++i) {
        std::int32_t w = wave[i];
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            if (a.colIdx[p] < i) w = std::max(w, wave[a.colIdx[p]] + 1);
        wave[i] = w;
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            if (a.colIdx[p] > i) wave[a.colIdx[p]] = std::max(wave[a.colIdx[p]], w + 1);
        waves = std::max(waves, w + 1);
    }
    return waves;
}

// The pressure V-cycle of the CPR set-up level by level: per level (counters "L<l> ..." in ms per
// cycle) the two Gauss-Seidel sweeps ("gs"), the residual ("res"), the restriction and the
// prolongation ("rp"), with the level's rows and stored entries ("L<l> rows", "L<l> nnz") and whether its
// work runs on the team
// ("L<l> team"; the cycle takes the small levels on one thread) and the wavefronts of its sweeps
// ("L<l> waves"); the coarsest level's solve is "L<l> gs".
void bmPressureCycleLevels(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
    cpr.setup(sys.a, false);
    zan::AmgHierarchy& h = cpr.pressureAmg;
    const std::size_t levels = h.levels.size();
    std::vector<double> gs(levels, 0.0), res(levels, 0.0), rp(levels, 0.0);
    for (zan::AmgLevel& level : h.levels) std::fill(level.b.begin(), level.b.end(), 1.0);
    const auto clock = [] { return std::chrono::steady_clock::now(); };
    const int team = omp_get_max_threads();
    for (auto _ : state) {
        for (std::size_t l = 0; l < levels; ++l) {
            zan::AmgLevel& level = h.levels[l];
            // As in the cycle: the small levels on the calling thread.
            std::optional<zan::CallingThreadScope> oneThread;
            if (zan::cycledOnCallingThread(level)) oneThread.emplace();
            auto t0 = clock();
            if (l + 1 == levels) {
                h.cycle(l);
                gs[l] += seconds(t0);
                continue;
            }
            std::fill(level.x.begin(), level.x.end(), 0.0);
            h.smoothForward(level, level.b.data(), level.x.data(), 1);
            h.smoothBackward(level, level.b.data(), level.x.data(), 1);
            gs[l] += seconds(t0);
            t0 = clock();
            level.A.residual(level.b.data(), level.x.data(), level.r.data());
            res[l] += seconds(t0);
            t0 = clock();
            level.R.multiply(level.r.data(), h.levels[l + 1].b.data());
            level.P.multiply(h.levels[l + 1].x.data(), level.r.data());
            rp[l] += seconds(t0);
        }
    }
    const double perCycle =
        1e3 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    for (std::size_t l = 0; l < levels; ++l) {
        const zan::AmgLevel& level = h.levels[l];
        const std::string name = std::string("L").append(std::to_string(l));
        state.counters[name + " rows"] = level.A.rows;
        state.counters[name + " nnz"] = level.A.nonZeros();
        state.counters[name + " team"] = team > 1 && !zan::cycledOnCallingThread(level) ? 1 : 0;
        state.counters[name + " gs"] = gs[l] * perCycle;
        state.counters[name + " waves"] = static_cast<double>(sweepWaves(level.A));
        if (l + 1 < levels) {
            state.counters[name + " res"] = res[l] * perCycle;
            state.counters[name + " rp"] = rp[l] * perCycle;
        }
    }
}

// The block ILU(0) factorisation of the CPR set-up alone, and one forward and backward sweep.
void bmBlockIluFactorise(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    for (auto _ : state) zan::factorBlockIlu0<N>(ilu, schedule, sys.a);
}

// Fails the case unless x, the scheduled sweeps' result from sys.rhs, equals the serial factors' one.
void expectSerialSweeps(benchmark::State& state, const System& sys, const std::vector<double>& x) {
    // The same scheduled (single-precision) factors, made and applied on one thread.
    zan::BlockPattern<N> serial;
    zan::IluSchedule alone;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    zan::factorBlockIlu0<N>(serial, alone, sys.a);
    std::vector<double> xs(x.size());
    zan::applyBlockIlu0<N>(serial, alone, sys.rhs.data(), xs.data());
    omp_set_num_threads(threads);
    if (std::memcmp(x.data(), xs.data(), x.size() * sizeof(double)) != 0)
        state.SkipWithError("the sweeps on the team differ from the serial ones");
}

// One ILU application (forward and backward sweep) with the schedule the factorisation plans, timed,
// with the plan's shape in counters (countIluPlan), then checked against the serial bits.
void timeIluApply(benchmark::State& state, const System& sys) {
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    zan::factorBlockIlu0<N>(ilu, schedule, sys.a);
    std::vector<double> x(sys.rhs.size());
    for (auto _ : state) {
        zan::applyBlockIlu0<N>(ilu, schedule, sys.rhs.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
    countIluPlan(state, schedule.lowerPlan);
    expectSerialSweeps(state, sys, x);
}

void bmBlockIluApply(benchmark::State& state) {
    timeIluApply(state, fullSystem(state.range(0)));
}

// The same on the dumped system.
void bmIluApplyDumped(benchmark::State& state) {
    if (const System* sys = dumpedSystem(state)) timeIluApply(state, *sys);
}

// The first ILU plan of a run: update positions, the factors' pattern and storage and the sweep
// plans, into a fresh schedule and fresh factors, on the simulator's box shape (250 x 400 x 10).
// The full system on the simulator's box shape (bench/make-box.py at 1e6 cells: 250 x 400 x 10),
// built once per program run.
const System& boxSystem() {
    static const System sys = buildSystem(Grid{250, 400, 10}, true, 20240);
    return sys;
}

void bmIluPlanFresh(benchmark::State& state) {
    const System& box = boxSystem();
    for (auto _ : state) {
        zan::BlockPattern<N> ilu;
        zan::IluSchedule schedule;
        zan::planBlockIlu0<N>(ilu, schedule, box.a);
        benchmark::DoNotOptimize(ilu.colIdx.data());
    }
}

// One ILU application (forward and backward sweep) on the team by a partition of the rows, against
// the serial bits. First argument: cells of the full system, or 0 for the simulator's box shape
// (bench/make-box.py at 1e6 cells: 250 x 400 x 10, few long layers). Second: the partition, 0 the
// one the factorisation plans, else by the grid's columns i (1: strips of every line), by its rows
// j (2: strips of every layer), or both (3: halves in i by T/2 parts in j). "waits": rows that wait.
void bmIluPartition(benchmark::State& state) {
    const bool box = state.range(0) == 0;
    const System& sys = box ? boxSystem() : fullSystem(state.range(0));
    const Grid g = box ? Grid{250, 400, 10} : gridFor(static_cast<double>(state.range(0)));
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    zan::planBlockIlu0<N>(ilu, schedule, sys.a);
    const int threads = omp_get_max_threads();
    const int kind = static_cast<int>(state.range(1));
    if (kind > 0) {
        std::vector<int> part(static_cast<std::size_t>(sys.a.rows));
        for (std::int32_t r = 0; r < sys.a.rows; ++r) {
            const int i = r % g.nx;
            const int j = (r / g.nx) % g.ny;
            const int half = threads / 2 > 0 ? threads / 2 : 1;
            part[static_cast<std::size_t>(r)] =
                kind == 1   ? i * threads / g.nx
                : kind == 2 ? j * threads / g.ny
                            : std::min(i * 2 / g.nx + 2 * (j * half / g.ny), threads - 1);
        }
        zan::buildSweepPlanByParts(sys.a.rows, sys.a.rowPtr.data(), sys.a.colIdx.data(), false, threads, part,
                                   schedule.lowerPlan);
        zan::buildSweepPlanByParts(sys.a.rows, sys.a.rowPtr.data(), sys.a.colIdx.data(), true, threads, part,
                                   schedule.upperPlan);
        if (schedule.lowerPlan.empty() || schedule.upperPlan.empty()) {
            state.SkipWithError("no plan by these parts (a team of one, or the counted span too long)");
            return;
        }
    }
    zan::factorPlannedBlockIlu0<N>(ilu, schedule, sys.a);
    std::vector<double> x(sys.rhs.size());
    for (auto _ : state) {
        zan::applyBlockIlu0<N>(ilu, schedule, sys.rhs.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["waits"] = static_cast<double>(schedule.lowerPlan.waitRows.size());
    expectSerialSweeps(state, sys, x);
}

// One CPR-FGMRES solve to 1e-6 after a fresh set-up; "its" is the number of iterations it takes.
void bmCprSolve(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
    cpr.setup(sys.a, false);
    zan::FgmresWorkspace ws;
    std::vector<double> x(sys.rhs.size());
    const zan::LinearMap op = [&](const double* v, double* y) { zan::blockMultiply<N>(sys.a, v, y); };
    const zan::LinearMap pre = [&](const double* v, double* z) { cpr.apply(v, z); };
    zan::FgmresResult r{};
    for (auto _ : state) {
        std::fill(x.begin(), x.end(), 0.0);
        r = zan::cprFgmres(ws, static_cast<std::int32_t>(x.size()), op, pre, sys.rhs.data(), x.data(), 1e-6,
                           200, 40);
    }
    state.counters["its"] = r.iterations;
    state.counters["converged"] = r.converged ? 1 : 0;
}

// A direct solver with the ordering of the second argument: 0 the scalar COLAMD, 1 the cell ordering
// with diagonal-preferring pivots, 2 that with each cell's equations reordered by pivoting of its
// diagonal block (DirectSolver::useCellSettings).
zan::DirectSolver directSolver(const benchmark::State& state) {
    zan::DirectSolver solver;
    if (state.range(1) == 1) {
        solver.ordering = zan::DirectSolver::Ordering::Cells;
        solver.pivotThreshold = zan::DirectSolver::kCellPivotThreshold;
    } else if (state.range(1) == 2) {
        solver.useCellSettings();
    }
    return solver;
}

// The direct path of the simulator on an SPE1-size system: scalar matrix, factorisation, solve.
// The symbolic analysis is done once before the loop, as the simulator keeps it between solves.
void bmDirectSolve(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::DirectSolver solver = directSolver(state);
    std::vector<double> x(sys.rhs.size());
    zan::buildDirectMatrix<N>(solver, sys.a);
    for (auto _ : state) {
        const bool ok = zan::buildDirectMatrix<N>(solver, sys.a) && zan::directSolve(solver, sys.rhs, x);
        if (!ok) state.SkipWithError("direct solve failed");
    }
    state.counters["unknowns"] = static_cast<double>(x.size());
    state.counters["factor_nnz"] = static_cast<double>(solver.factorNonZeros());
}

// The two parts of the direct path apart: the scalar matrix with its factorisation, and the solve
// with the kept factors.
void bmDirectFactorise(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::DirectSolver solver = directSolver(state);
    zan::buildDirectMatrix<N>(solver, sys.a);
    for (auto _ : state)
        if (!zan::buildDirectMatrix<N>(solver, sys.a)) state.SkipWithError("factorisation failed");
    state.counters["factor_nnz"] = static_cast<double>(solver.factorNonZeros());
}

void bmDirectSolveOnly(benchmark::State& state) {
    const System& sys = fullSystem(state.range(0));
    zan::DirectSolver solver = directSolver(state);
    std::vector<double> x(sys.rhs.size());
    if (!zan::buildDirectMatrix<N>(solver, sys.a)) state.SkipWithError("factorisation failed");
    for (auto _ : state)
        if (!zan::directSolve(solver, sys.rhs, x)) state.SkipWithError("direct solve failed");
}

BENCHMARK(bmCprSetup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmCprRefresh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmCprApply)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmCprApplyDumped)->Unit(benchmark::kMillisecond);
BENCHMARK(bmIluApplyDumped)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bmCprSolve)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmPressureCycleLevels)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmBlockMultiply)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmBlockIluFactorise)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmBlockIluApply)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmIluPlanFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(bmIluPartition)->ArgsProduct({{0, 1000000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(bmDirectSolve)->Args({300, 0})->Args({300, 1})->Args({300, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(bmDirectFactorise)->Args({300, 0})->Args({300, 1})->Args({300, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(bmDirectSolveOnly)->Args({300, 0})->Args({300, 1})->Args({300, 2})->Unit(benchmark::kMillisecond);

// Skeletons of the passes of a level's block sweep on one thread, to tell the bytes that move from
// those the caches serve: the arrays of the sweep streamed in its passes (zeroing or copying x, the
// row pass over the level's matrix, 1/a_ii and b, the trades of the blocks' rows), but each row
// reading its own value instead of gathering its columns, so that no chain of dependent rows sets
// the pace. Traded: the passes of the sweep from x (x copied to r, the rows swept in r, each block
// traded with x); else those the team's sweep makes (x copied to r, the rows swept in x).
// FromZero: zeroed (x zeroed first, then read by the row pass) or not (x only written).
struct SweepSkeleton {
    const zan::AmgLevel& level;
    double* x;
    double* w;
    std::int64_t columnSum = 0;

    // The row pass over rows [lo, hi) of y: Read, each row reads y_i before writing it.
    template <bool Read>
    void rows(double* y, std::int32_t lo, std::int32_t hi) {
        const std::int32_t* rp = level.A.rowPtr.data();
        const std::int32_t* ci = level.A.colIdx.data();
        const double* va = level.A.values.data();
        const double* d = level.invDiag.data();
        const double* b = level.b.data();
        std::int64_t sum = 0;
        for (std::int32_t i = hi - 1; i >= lo; --i) {
            double t = b[i];
            double vs = 0.0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                vs += va[p];
                sum += ci[p];
            }
            const double yi = Read ? y[i] : 1.0;
            y[i] = (t - vs * yi) * d[i] * 1e-3;
        }
        columnSum += sum;
    }
    template <class F>
    void blocks(F&& f) {
        const std::int32_t n = level.A.rows;
        for (std::int32_t k = 0; k < level.sweepBlocks; ++k) {
            std::int32_t lo = 0;
            std::int32_t hi = 0;
            zan::threadRange(n, k, level.sweepBlocks, lo, hi);
            f(lo, hi);
        }
    }
    void fromX(bool traded) {
        const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(level.A.rows);
        std::memcpy(w, x, bytes);
        blocks([&](std::int32_t lo, std::int32_t hi) {
            if (traded) {
                rows<true>(w, lo, hi);
                std::swap_ranges(x + lo, x + hi, w + lo);
            } else {
                rows<true>(x, lo, hi);
            }
        });
    }
    void fromZero(bool zeroed) {
        if (zeroed) std::memset(x, 0, sizeof(double) * static_cast<std::size_t>(level.A.rows));
        blocks([&](std::int32_t lo, std::int32_t hi) {
            if (zeroed) {
                rows<true>(x, lo, hi);
            } else {
                rows<false>(x, lo, hi);
            }
        });
    }
};

// The --split lines of one thread count: the application's kernels one by one, each its median
// time over `calls` runs, the bytes it reads and writes and the rate they make beside the triad
// (the median of its passes between the calls).
// The V-cycle is run here kernel by kernel as AmgHierarchy::apply runs it (the levels
// cycledOnCallingThread names on the calling thread, Gauss-Seidel smoothing); stage two and the
// restriction come from the application's own timers.
void splitLines(zan::CprPreconditioner<N>& cpr, const System& sys, const zan::CprApplyBytes& bytes, int calls,
                double triad) {
    zan::AmgHierarchy& h = cpr.pressureAmg;
    const std::size_t levels = h.levels.size();
    struct Kernel {
        std::string name;
        double bytes = 0.0;
        std::vector<double> times;
    };
    std::vector<Kernel> kernels;
    const auto kernel = [&](const std::string& name, double b) -> Kernel& {
        for (Kernel& k : kernels)
            if (k.name == name) return k;
        kernels.push_back(Kernel{name, b, {}});
        return kernels.back();
    };
    const auto timed = [&](const std::string& name, double b, auto&& body) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        kernel(name, b).times.push_back(seconds(t0));
    };
    const zan::AmgOptions& o = h.options;
    const bool gaussSeidel = !o.ilu0 && !o.jacobi;
    std::vector<double> z(sys.rhs.size());
    const char* parts[] = {"cpr.apply", "amg.apply", "cpr.ilu_apply"};
    for (int c = 0; c < calls; ++c) {
        double before[3];
        for (int k = 0; k < 3; ++k) before[k] = profileSeconds(parts[k]);
        cpr.apply(sys.rhs.data(), z.data());
        double s[3];
        for (int k = 0; k < 3; ++k) s[k] = profileSeconds(parts[k]) - before[k];
        kernel("restriction and the rest", static_cast<double>(bytes.restriction))
            .times.push_back(s[0] - s[1] - s[2]);
        kernel("V-cycle (apply)", static_cast<double>(bytes.pressureCycle)).times.push_back(s[1]);
        kernel("stage two", static_cast<double>(bytes.stageTwo)).times.push_back(s[2]);
        // The cycle kernel by kernel, from the same pressure residual.
        for (std::size_t l = 0; l + 1 < levels; ++l) {
            zan::AmgLevel& level = h.levels[l];
            std::optional<zan::CallingThreadScope> oneThread;
            if (zan::cycledOnCallingThread(level)) oneThread.emplace();
            const zan::AmgLevelBytes lb = zan::amgLevelBytes(h, l);
            const std::string L = "L" + std::to_string(l) + " ";
            if (l == 0) std::copy_n(cpr.pressureResidual.data(), level.A.rows, level.b.data());
            const bool fromZero = gaussSeidel && level.hasLowerFirst();
            timed(L + (fromZero ? "GS from zero" : "pre-smooth"), static_cast<double>(lb.preSmooth),
                  [&] { h.smoothFromZero(level, level.b.data(), level.x.data(), o.preSweeps); });
            timed(L + "residual", static_cast<double>(lb.residual),
                  [&] { level.A.residual(level.b.data(), level.x.data(), level.r.data()); });
            zan::AmgLevel& coarse = h.levels[l + 1];
            timed(L + "restrict R r", static_cast<double>(lb.restriction),
                  [&] { level.R.multiply(level.r.data(), coarse.b.data()); });
        }
        {
            zan::AmgLevel& last = h.levels[levels - 1];
            std::optional<zan::CallingThreadScope> oneThread;
            if (zan::cycledOnCallingThread(last)) oneThread.emplace();
            timed("L" + std::to_string(levels - 1) + " coarsest solve", 0.0, [&] { h.cycle(levels - 1); });
        }
        for (std::size_t l = levels - 1; l-- > 0;) {
            zan::AmgLevel& level = h.levels[l];
            std::optional<zan::CallingThreadScope> oneThread;
            if (zan::cycledOnCallingThread(level)) oneThread.emplace();
            const zan::AmgLevelBytes lb = zan::amgLevelBytes(h, l);
            const std::string L = "L" + std::to_string(l) + " ";
            zan::AmgLevel& coarse = h.levels[l + 1];
            timed(L + "prolong x += P xc", static_cast<double>(lb.prolongation),
                  [&] { level.P.multiplyAdd(coarse.x.data(), level.x.data()); });
            timed(L + "post-smooth", static_cast<double>(lb.postSmooth),
                  [&] { h.smoothBackward(level, level.b.data(), level.x.data(), o.postSweeps); });
            if (gaussSeidel && level.sweepBlocks > 0 && !zan::teamAvailable() && o.postSweeps == 1) {
                // The passes of the sweeps on one thread beside those of the team's: the count takes
                // the difference where it costs the time of its bytes (from x: x copied and traded),
                // not where the caches serve it (from zero: x zeroed and read back).
                const double v = 8.0 * level.A.rows;
                // Vectors of their own: the level's x is the next finer level's coarse correction.
                std::vector<double> sx(level.x.begin(), level.x.end());
                std::vector<double> sw(sx.size());
                SweepSkeleton sk{level, sx.data(), sw.data()};
                timed(L + "post-smooth passes", static_cast<double>(lb.postSmooth), [&] { sk.fromX(true); });
                timed(L + "team's passes", static_cast<double>(lb.postSmooth) - 2 * v,
                      [&] { sk.fromX(false); });
                if (level.hasLowerFirst() && o.preSweeps == 1 &&
                    !zan::sweepsBlockPairs(level.A.nonZeros(), level.A.rows)) {
                    timed(L + "from-zero passes", static_cast<double>(lb.preSmooth) + 2 * v,
                          [&] { sk.fromZero(true); });
                    timed(L + "team's from-zero passes", static_cast<double>(lb.preSmooth),
                          [&] { sk.fromZero(false); });
                }
                benchmark::DoNotOptimize(sk.columnSum);
            }
        }
    }
    for (std::size_t l = 0; l < levels; ++l) {
        const zan::AmgLevel& level = h.levels[l];
        const auto perRow = [](const zan::CsrMatrix& a) {
            return a.rows > 0 ? static_cast<double>(a.nonZeros()) / a.rows : 0.0;
        };
        std::printf("  L%zu: %d rows, entries per row: A %.1f, P %.1f, R %.1f; %d sweep blocks\n", l,
                    level.A.rows, perRow(level.A), perRow(level.P), perRow(level.R), level.sweepBlocks);
    }
    std::printf("  %-28s %9s %9s %9s %9s\n", "kernel", "MB", "median ms", "GB/s", "of triad");
    for (Kernel& k : kernels) {
        std::sort(k.times.begin(), k.times.end());
        const double median = k.times[k.times.size() / 2];
        const double rate = median > 0.0 ? k.bytes / median / 1e9 : 0.0;
        std::printf("  %-28s %9.1f %9.3f %9.2f %8.0f%%\n", k.name.c_str(), k.bytes / 1e6, median * 1e3, rate,
                    100.0 * rate / triad);
    }
    std::fflush(stdout);
}

// The --bandwidth lines: per thread count, a fresh set-up on that team, a few applications to warm
// the caches and the pages, then `calls` timed ones, each after a timed pass of the triad on the
// same team: on a machine whose bandwidth swings (a shared host) the two then meet the same
// conditions. The rates take the fastest and the median of each; the share sets the application's
// best against the triad's best, and its median against the triad's median.
int bandwidthLines(const System& sys, const char* label, const std::vector<int>& threads, int calls,
                   bool split) {
    std::printf("CPR application bandwidth, %s, %d cells, N = %d, total-mass weights\n", label, sys.a.rows,
                N);
    // MB/call splits into the restriction, the pressure V-cycle and stage two ("restr", "cycle", "two").
    std::printf("%7s %9s %7s %7s %7s %9s %9s %9s %9s %10s %9s %8s %8s\n", "threads", "MB/call", "restr",
                "cycle", "two", "best ms", "median ms", "best GB/s", "med GB/s", "triad best", "triad med",
                "of triad", "med of");
    for (const int t : threads) {
        omp_set_num_threads(t);
        zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
        cpr.setup(sys.a, false);
        const zan::CprApplyBytes bytes = zan::cprApplyBytes(cpr);
        std::vector<double> z(sys.rhs.size());
        for (int w = 0; w < 3; ++w) {
            benchstream::triadSeconds(t);
            cpr.apply(sys.rhs.data(), z.data());
        }
        std::vector<double> times;
        std::vector<double> triads;
        for (int c = 0; c < calls; ++c) {
            triads.push_back(benchstream::triadSeconds(t));
            const auto t0 = std::chrono::steady_clock::now();
            cpr.apply(sys.rhs.data(), z.data());
            times.push_back(seconds(t0));
            benchmark::DoNotOptimize(z.data());
        }
        std::sort(times.begin(), times.end());
        std::sort(triads.begin(), triads.end());
        const double best = times.front();
        const double median = times[times.size() / 2];
        const double total = static_cast<double>(bytes.total());
        const double triad = benchstream::triadBytes() / triads.front() / 1e9;
        const double triadMedian = benchstream::triadBytes() / triads[triads.size() / 2] / 1e9;
        const double rate = total / best / 1e9;
        const double rateMedian = total / median / 1e9;
        std::printf(
            "%7d %9.1f %7.1f %7.1f %7.1f %9.3f %9.3f %9.2f %9.2f %10.2f %9.2f %7.1f%% %7.1f%%  %zu "
            "levels%s\n",
            t, total / 1e6, static_cast<double>(bytes.restriction) / 1e6,
            static_cast<double>(bytes.pressureCycle) / 1e6, static_cast<double>(bytes.stageTwo) / 1e6,
            best * 1e3, median * 1e3, rate, rateMedian, triad, triadMedian, 100.0 * rate / triad,
            100.0 * rateMedian / triadMedian, cpr.pressureAmg.levels.size(),
            bytes.complete ? "" : ", a path not counted");
        std::fflush(stdout);
        if (split) splitLines(cpr, sys, bytes, calls, triadMedian);
    }
    return 0;
}

int bandwidthMain(int argc, char** argv) {
    std::vector<int> threads = {1, 8};
    double cells = 0.0;
    bool dumped = false;
    bool split = false;
    int calls = 30;
    for (int i = 2; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (std::strcmp(argv[i], "--dumped") == 0) {
            dumped = true;
        } else if (std::strcmp(argv[i], "--split") == 0) {
            split = true;
        } else if (hasValue && std::strcmp(argv[i], "--threads") == 0) {
            threads.clear();
            for (const std::string& item : splitList(argv[++i])) threads.push_back(std::atoi(item.c_str()));
            ok = !threads.empty() && std::all_of(threads.begin(), threads.end(), [](int t) { return t > 0; });
        } else if (hasValue && std::strcmp(argv[i], "--cells") == 0) {
            cells = std::atof(argv[++i]);
            ok = cells > 0.0;
        } else if (hasValue && std::strcmp(argv[i], "--calls") == 0) {
            calls = std::atoi(argv[++i]);
            ok = calls > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(
                stderr,
                "usage: %s --bandwidth [--threads 1,8] [--cells N | --dumped] [--calls 30] [--split]\n",
                argv[0]);
            return 1;
        }
    }
    if (dumped) {
        const System& sys = dumpedSystem();
        if (sys.a.rows == 0) {
            std::fprintf(stderr, "no system: set ZAN_BENCH_LIN to a file written with ZAN_DUMP_LIN\n");
            return 1;
        }
        return bandwidthLines(sys, "system of ZAN_BENCH_LIN", threads, calls, split);
    }
    if (cells > 0.0) {
        const Grid g = gridFor(cells);
        char label[64];
        std::snprintf(label, sizeof label, "benchmark grid %dx%dx%d", g.nx, g.ny, g.nz);
        return bandwidthLines(fullSystem(static_cast<std::int64_t>(cells)), label, threads, calls, split);
    }
    return bandwidthLines(boxSystem(), "box 250x400x10", threads, calls, split);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--bandwidth") == 0) return bandwidthMain(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "--table") != 0) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    const char* program = argv[0];
    --argc;
    ++argv;
    std::vector<double> sizes = {1e4, 1e5, 1e6};
    std::vector<zan::CprWeights> kinds = {zan::CprWeights::TrueImpes, zan::CprWeights::QuasiImpes,
                                          zan::CprWeights::TotalMass};
    std::vector<bool> systems = {false, true};
    double tol = 1e-6;
    int maxit = 200;
    int restart = 40;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        bool ok = hasValue;
        if (ok && std::strcmp(argv[i], "--cells") == 0) {
            sizes.clear();
            for (const std::string& item : splitList(argv[++i])) sizes.push_back(std::atof(item.c_str()));
            ok = !sizes.empty();
        } else if (ok && std::strcmp(argv[i], "--tol") == 0) {
            tol = std::atof(argv[++i]);
        } else if (ok && std::strcmp(argv[i], "--maxit") == 0) {
            maxit = std::atoi(argv[++i]);
        } else if (ok && std::strcmp(argv[i], "--restart") == 0) {
            restart = std::atoi(argv[++i]);
        } else if (ok && std::strcmp(argv[i], "--weights") == 0) {
            ok = parseWeights(argv[++i], kinds);
        } else if (ok && std::strcmp(argv[i], "--systems") == 0) {
            ok = parseSystems(argv[++i], systems);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: %s --table [--cells 1e4,1e5,1e6] [--tol T] [--maxit N] [--restart M]\n"
                         "          [--weights trueimpes,qimpes,totalmass] [--systems pressure,full]\n",
                         program);
            return 1;
        }
    }

    std::printf("CPR-FGMRES, N = %d, %d threads, tolerance %g, max %d iterations, restart %d\n", N,
                omp_get_max_threads(), tol, maxit, restart);
    std::printf("%-8s %-11s %9s %11s %-12s %6s %9s %9s %9s %5s %10s\n", "system", "grid", "cells", "perm mD",
                "weights", "levels", "setup s", "refresh s", "solve s", "its", "residual");
    zan::FgmresWorkspace ws;
    for (const double target : sizes) {
        const Grid g = gridFor(target);
        for (const bool full : systems) {
            const System sys = buildSystem(g, full, 20240 + static_cast<unsigned>(g.cells()));
            char gridText[32];
            std::snprintf(gridText, sizeof gridText, "%dx%dx%d", g.nx, g.ny, g.nz);
            char permText[32];
            std::snprintf(permText, sizeof permText, "%.0e-%.0e", sys.permMin, sys.permMax);
            for (const zan::CprWeights kind : kinds) {
                zan::CprPreconditioner<N> cpr(zan::AmgOptions{}, kind, N);
                if (kind == zan::CprWeights::TrueImpes) cpr.trueImpesWeights = trueImpesWeights(sys);
                const auto t0 = std::chrono::steady_clock::now();
                cpr.setup(sys.a, false);
                const double setup = seconds(t0);
                // The set-up that keeps the hierarchy and takes new finest-level values, as the
                // simulator does while its solves converge quickly.
                const auto tr = std::chrono::steady_clock::now();
                cpr.setup(sys.a, true);
                const double refresh = seconds(tr);

                std::vector<double> x(sys.rhs.size(), 0.0);
                const zan::LinearMap op = [&](const double* v, double* y) {
                    zan::blockMultiply<N>(sys.a, v, y);
                };
                const zan::LinearMap pre = [&](const double* v, double* z) { cpr.apply(v, z); };
                const auto t1 = std::chrono::steady_clock::now();
                const zan::FgmresResult r =
                    zan::cprFgmres(ws, static_cast<std::int32_t>(sys.rhs.size()), op, pre, sys.rhs.data(),
                                   x.data(), tol, maxit, restart);
                const double solve = seconds(t1);
                std::printf("%-8s %-11s %9d %11s %-12s %6zu %9.3f %9.3f %9.3f %5d %10.2e%s\n",
                            full ? "full" : "pressure", gridText, g.cells(), permText,
                            zan::cprWeightsName(kind), cpr.pressureAmg.levels.size(), setup, refresh, solve,
                            r.iterations, r.residual, r.converged ? "" : "  not converged");
                std::fflush(stdout);
            }
        }
        ws = zan::FgmresWorkspace{};  // release the largest workspace before the next size
    }
    return 0;
}
