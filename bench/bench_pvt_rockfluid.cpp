// Per-cell PVT evaluation on values with N = 3 derivatives: the look-ups a black-oil cell makes for
// water, live oil and dry gas, and the thermal terms. The counter "per_eval" is the time of one
// cell evaluation.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/pvt_tables.hpp"
#include "core/table.hpp"
#include "fluids/phase_props.hpp"
#include "fluids/thermal_terms.hpp"
#include "support/spe1_pvt.hpp"

namespace {

constexpr int kN = 3;
using A = zan::AD<kN>;

using zan::testing::kMscfPerStb;
using zan::testing::kPsi;

using zan::testing::spe1Region;

std::vector<A> cellPressures(std::size_t n) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(1000.0 * kPsi, 8000.0 * kPsi);
    std::vector<A> p(n);
    for (auto& v : p) v = A(u(rng), 0);
    return p;
}

constexpr std::size_t kCells = 4096;

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kCells));
    state.counters["per_eval"] =
        benchmark::Counter(static_cast<double>(kCells),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WaterPvt(benchmark::State& state) {
    const zan::PvtRegion r = spe1Region();
    const std::vector<A> p = cellPressures(kCells);
    for (auto _ : state) {
        for (const A& pc : p) {
            A bw, mu;
            r.water.evaluate(pc, bw, mu);
            benchmark::DoNotOptimize(bw);
            benchmark::DoNotOptimize(mu);
        }
    }
    setCounters(state);
}
BENCHMARK(BM_WaterPvt);

void BM_LiveOilSaturated(benchmark::State& state) {
    const zan::PvtRegion r = spe1Region();
    const std::vector<A> p = cellPressures(kCells);
    for (auto _ : state) {
        for (const A& pc : p) {
            A rs = zan::Table::evalExtrap(r.oil.rsSat, pc);
            A b = zan::Table::evalExtrap(r.oil.invBSat, pc);
            A bm = zan::Table::evalExtrap(r.oil.invBMuSat, pc);
            benchmark::DoNotOptimize(rs);
            benchmark::DoNotOptimize(b);
            benchmark::DoNotOptimize(bm);
        }
    }
    setCounters(state);
}
BENCHMARK(BM_LiveOilSaturated);

// Water, saturated live oil and dry gas of one cell, with densities and viscosities formed.
void BM_CellPvt(benchmark::State& state) {
    const zan::PvtRegion r = spe1Region();
    const std::vector<A> p = cellPressures(kCells);
    zan::PhaseProps<kN> props;
    for (auto _ : state) {
        for (const A& pc : p) {
            A bw, muw;
            r.water.evaluate(pc, bw, muw);
            const A rs = zan::Table::evalExtrap(r.oil.rsSat, pc);
            const A bo = zan::Table::evalExtrap(r.oil.invBSat, pc);
            const A bmo = zan::Table::evalExtrap(r.oil.invBMuSat, pc);
            const A bg = zan::Table::evalExtrap(r.gas.invB, pc);
            const A bmg = zan::Table::evalExtrap(r.gas.invBMu, pc);
            props.rho[0] = r.waterDensity * bw;
            props.mu[0] = muw;
            props.rho[1] = bo * (r.oilDensity + rs * r.gasDensity);
            props.mu[1] = bo / bmo;
            props.rho[2] = r.gasDensity * bg;
            props.mu[2] = bg / bmg;
            props.rs = rs.value;
            benchmark::DoNotOptimize(props);
        }
    }
    setCounters(state);
}
BENCHMARK(BM_CellPvt);

void BM_ThermalTerms(benchmark::State& state) {
    zan::PvtRegion r = spe1Region();
    r.thermal = true;
    r.waterEnthalpy = zan::XYTable{{280.0, 350.0, 450.0}, {3e4, 3.2e5, 7.5e5}};
    r.oilEnthalpy = zan::XYTable{{280.0, 400.0}, {1.5e4, 2.6e5}};
    r.gasEnthalpy = zan::XYTable{{280.0, 330.0, 420.0}, {2.0e4, 1.3e5, 3.1e5}};
    r.oilViscosityT = zan::XYTable{{290.0, 380.0}, {5e-3, 1e-3}};
    r.oilReferenceViscosity = 4e-3;
    r.oilDensityT = true;
    r.oilExpansion = {300.0, 7e-4, 1e-6};
    const std::vector<A> p = cellPressures(kCells);
    const A t(340.0, 2), rs(100.0, 1);
    zan::PhaseProps<kN> props;
    for (auto _ : state) {
        for (const A& pc : p) {
            zan::blackOilThermalTerms<kN>(true, r, pc, rs, t, props);
            benchmark::DoNotOptimize(props);
        }
    }
    setCounters(state);
}
BENCHMARK(BM_ThermalTerms);

}  // namespace
