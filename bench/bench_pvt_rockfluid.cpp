// Per-cell PVT evaluation on values with N = 3 derivatives: the look-ups a black-oil cell makes for
// water, live oil and dry gas, and the thermal terms. The counter "per_eval" is the time of one
// cell evaluation.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/pvt_tables.hpp"
#include "core/table.hpp"
#include "core/thermal_terms.hpp"
#include "fluids/phase_props.hpp"

namespace {

constexpr int kN = 3;
using A = zan::AD<kN>;

constexpr double kPsi = 6894.757293168361;
constexpr double kMscfPerStb = 1000.0 * 0.3048 * 0.3048 * 0.3048 / 0.158987294928;
constexpr double kRbPerMscf = 1.0 / kMscfPerStb;

// The SPE1 (Odeh) PVT tables in SI.
zan::PvtRegion spe1Region() {
    zan::PvtRegion r;
    const double oil[9][4] = {
        {0.0010, 14.7, 1.0620, 1.0400},  {0.0905, 264.7, 1.1500, 0.9750},  {0.1800, 514.7, 1.2070, 0.9100},
        {0.3710, 1014.7, 1.2950, 0.8300}, {0.6360, 2014.7, 1.4350, 0.6950}, {0.7750, 2514.7, 1.5000, 0.6410},
        {0.9300, 3014.7, 1.5650, 0.5940}, {1.2700, 4014.7, 1.6950, 0.5100}, {1.6180, 5014.7, 1.8270, 0.4490},
    };
    std::vector<double> rs, p, bo, mu;
    for (const auto& row : oil) {
        rs.push_back(row[0] * kMscfPerStb);
        p.push_back(row[1] * kPsi);
        bo.push_back(row[2]);
        mu.push_back(row[3] * 1e-3);
    }
    std::vector<std::vector<double>> under(9);
    under[7] = {9014.7 * kPsi, 1.5790, 0.7400e-3};
    under[8] = {9014.7 * kPsi, 1.7370, 0.6310e-3};
    r.oil.setLive(rs, p, bo, mu, under);

    const double gas[10][3] = {
        {14.700, 166.666, 0.008000}, {264.70, 12.0930, 0.009600}, {514.70, 6.27400, 0.011200},
        {1014.7, 3.19700, 0.014000}, {2014.7, 1.61400, 0.018900}, {2514.7, 1.29400, 0.020800},
        {3014.7, 1.08000, 0.022800}, {4014.7, 0.81100, 0.026800}, {5014.7, 0.64900, 0.030900},
        {9014.7, 0.38600, 0.047000},
    };
    std::vector<double> pg, bg, mug;
    for (const auto& row : gas) {
        pg.push_back(row[0] * kPsi);
        bg.push_back(row[1] * kRbPerMscf);
        mug.push_back(row[2] * 1e-3);
    }
    r.gas.set(pg, bg, mug);
    r.water = zan::WaterPvt{4017.55 * kPsi, 1.038, 3.22e-6 / kPsi, 0.318e-3, 0.0};
    r.oilDensity = 53.66 * 16.01846337;
    r.waterDensity = 64.49 * 16.01846337;
    r.gasDensity = 0.0533 * 16.01846337;
    return r;
}

std::vector<A> cellPressures(std::size_t n) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(1000.0 * kPsi, 8000.0 * kPsi);
    std::vector<A> p(n);
    for (auto& v : p) v = A(u(rng), 0);
    return p;
}

constexpr std::size_t kCells = 4096;

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCells));
    state.counters["per_eval"] = benchmark::Counter(
        static_cast<double>(kCells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
            props.rs = rs;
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
