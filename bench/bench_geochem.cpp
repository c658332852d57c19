// Per-cell local equilibrium of a calcite-seawater water with the suite's database: warm-started
// solves as the flow Newton makes them (with and without derivatives) and the cold solve.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chem/chemical_system.hpp"
#include "chem/database.hpp"
#include "chem/equilibrium.hpp"

namespace {

using namespace zan::chem;

struct Seawater {
    Database db;
    ChemicalSystem system;
    EquilibriumInput input;
    EquilibriumGuess warm;

    Seawater() {
        db = loadDatabase(std::string(ZAN_BUILD_DATA_FOLDER) + "/phreeqc.dat");
        system = buildChemicalSystem(db, {"Ca", "Mg", "Na", "K", "Cl", "C", "S(6)"}, {"Calcite"}, "", {});
        // Seawater of the PHREEQC manual's first example (mol/kg water) with 0.1 mol of calcite, in
        // the pore water of one cubic metre of pore volume at 60 C and 200 bar.
        const std::vector<std::pair<const char*, double>> totals = {
            {"Ca+2", 0.01066 + 0.1}, {"Mg+2", 0.05507},         {"Na+", 0.4854},   {"K+", 0.01058},
            {"Cl-", 0.5657},         {"CO3-2", 0.002182 + 0.1}, {"SO4-2", 0.02926}};
        input.totals.assign(system.components.size(), 0.0);
        for (const auto& [name, molality] : totals)
            input.totals[system.componentIndex(name)] = 1000.0 * molality;
        input.totals[0] = 1000.0 * 0.0024;
        input.waterMass = 1000.0;
        input.fixedWaterMass = true;
        input.temperature = 333.15;
        input.pressure = 197.4;
        const EquilibriumResult r = solveEquilibrium(problem(), input, nullptr, false);
        if (!r.ok) throw std::runtime_error("bench_geochem: seawater with calcite did not converge");
        warm = r.guess;
    }
    EquilibriumProblem problem() const { return {&system, nullptr, {}}; }
};

const Seawater& seawater() {
    static const Seawater s;
    return s;
}

// A Newton update of the flow changes the totals a little between two solves of a cell.
void warmSolve(benchmark::State& state, bool derivatives) {
    const Seawater& s = seawater();
    const EquilibriumProblem p = s.problem();
    EquilibriumInput in = s.input;
    EquilibriumGuess guess = s.warm;
    int step = 0;
    for (auto _ : state) {
        in.totals[1] = s.input.totals[1] * (1.0 + 1e-4 * ((step++ % 2) ? 1.0 : -1.0));
        EquilibriumResult r = solveEquilibrium(p, in, &guess, derivatives);
        if (!r.ok) state.SkipWithError("not converged");
        guess = r.guess;
        benchmark::DoNotOptimize(r.dissolved.data());
    }
}

void BM_GeochemWarmSolve(benchmark::State& state) {
    warmSolve(state, false);
}
void BM_GeochemWarmSolveWithDerivatives(benchmark::State& state) {
    warmSolve(state, true);
}
void BM_GeochemColdSolve(benchmark::State& state) {
    const Seawater& s = seawater();
    const EquilibriumProblem p = s.problem();
    for (auto _ : state) {
        EquilibriumResult r = solveEquilibrium(p, s.input, nullptr, false);
        benchmark::DoNotOptimize(r.dissolved.data());
    }
}

}  // namespace

BENCHMARK(BM_GeochemWarmSolve);
BENCHMARK(BM_GeochemWarmSolveWithDerivatives);
BENCHMARK(BM_GeochemColdSolve);
