// The local equilibrium of one water: the active-set solver, its derivatives by the
// implicit-function theorem and the per-cell entry with its warm, cold and two-stage starts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include "chem/chemical_system.hpp"
#include "chem/equilibrium.hpp"
#include "chem/equilibrium_internal.hpp"

namespace zan::chem {

using namespace equilibrium_internal;

namespace {

// Implicit-function derivatives of the dissolved amounts and the activity vector at a solved y.
void fillDerivatives(EquilibriumResult& result, const EquilibriumProblem& problem,
                     const EquilibriumInput& input, const std::vector<double>& y,
                     const std::vector<int>& active) {
    const int nC = componentCount(problem);
    const int n = static_cast<int>(y.size());
    const int nP = nC + 3;
    std::vector<AD<64>> yy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) yy[i] = AD<64>(y[i], i);
    std::vector<AD<64>> totals(static_cast<std::size_t>(nC));
    for (int k = 0; k < nC; ++k) totals[k] = AD<64>(input.totals[k], n + k);
    const AD<64> W(input.waterMass, n + nC), T(input.temperature, n + nC + 1), P(input.pressure, n + nC + 2);
    std::vector<AD<64>> F, dissolved, activity;
    problem.residual(yy, active, input, totals, W, T, F, dissolved, activity, &P);
    // X = dy/dp = -J^-1 B, column-major n x nP.
    std::vector<double> J(static_cast<std::size_t>(n) * n), X(static_cast<std::size_t>(n) * nP);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) J[i + j * n] = F[i].d[j];
        for (int j = 0; j < nP; ++j) X[i + j * n] = -F[i].d[n + j];
    }
    if (n > 0 && !fullPivotSolve(n, nP, J, X)) std::fill(X.begin(), X.end(), 0.0);
    auto row = [&](const AD<64>& q) {
        std::vector<double> r(static_cast<std::size_t>(nP));
        for (int j = 0; j < nP; ++j) {
            double v = q.d[n + j];
            for (int i = 0; i < n; ++i) v += q.d[i] * X[i + j * n];
            r[j] = v;
        }
        return r;
    };
    result.dDissolved.clear();
    for (const AD<64>& q : dissolved) result.dDissolved.push_back(row(q));
    result.dLogActivity.clear();
    for (const AD<64>& q : activity) result.dLogActivity.push_back(row(q));
}

// The active phase whose dissolution is a multiple of that of phase j, with the ratio of j's
// coefficients to its own; -1 when none.
std::pair<int, double> proportionalPhase(const ChemicalSystem& sys, const std::vector<int>& active, int j) {
    const std::vector<double>& a = sys.phases[j].stoichiometry;
    for (int q = 0; q < static_cast<int>(active.size()); ++q) {
        const std::vector<double>& b = sys.phases[active[q]].stoichiometry;
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            ab += a[k] * b[k];
            aa += a[k] * a[k];
            bb += b[k] * b[k];
        }
        if (bb > 0.0 && ab > 0.0 && std::fabs(ab * ab - aa * bb) <= 1e-12 * aa * bb) return {q, ab / bb};
    }
    return {-1, 1.0};
}

}  // namespace

void detail::solveLocalEquilibrium(EquilibriumResult& result, const EquilibriumProblem& problem,
                                   const EquilibriumInput& inputIn, const EquilibriumGuess* guess,
                                   int wantDerivatives, int passBudget) {
    result = EquilibriumResult{};
    const ChemicalSystem& sys = *problem.system;
    const int nC = componentCount(problem);
    const int nPh = static_cast<int>(sys.phases.size());
    EquilibriumInput input = inputIn;
    input.totals.resize(static_cast<std::size_t>(nC), 0.0);
    const double W = input.waterMass;
    for (int k = 1; k < nC; ++k) input.totals[k] = std::max(input.totals[k], std::max(W, 1e-30) * 1e-30);

    std::vector<double> y;
    std::vector<int> active;
    if (guess != nullptr && guess->valid &&
        unknownCount(problem, static_cast<int>(guess->active.size())) ==
            static_cast<int>(guess->logUnknowns.size())) {
        y = guess->logUnknowns;
        active = guess->active;
    } else {
        const int n0 = unknownCount(problem, 0);
        y.assign(static_cast<std::size_t>(n0), 0.0);
        std::vector<double> R = input.totals;
        std::vector<int> candidates;
        for (int j = 0; j < nPh; ++j)
            if (phaseAllowed(input, j)) candidates.push_back(j);
        auto positives = [&](int j) {
            int c = 0;
            for (int k = 1; k < nC; ++k) c += sys.phases[j].stoichiometry[k] > 0.0 ? 1 : 0;
            return c;
        };
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](int a, int b) { return positives(a) > positives(b); });
        std::vector<double> amounts;
        // Phases whose dissolution is a combination of those already taken (calcite and aragonite,
        // gypsum and anhydrite) would make the Newton singular; they may still enter later.
        std::vector<std::vector<double>> basis;
        auto independent = [&](const std::vector<double>& nu) {
            std::vector<double> v = nu;
            double norm = 0.0;
            for (double x : v) norm += x * x;
            for (const std::vector<double>& b : basis) {
                double dot = 0.0;
                for (int k = 0; k < nC; ++k) dot += v[k] * b[k];
                for (int k = 0; k < nC; ++k) v[k] -= dot * b[k];
            }
            double rest = 0.0;
            for (double x : v) rest += x * x;
            if (!(rest > 1e-20 * norm)) return false;
            for (double& x : v) x /= std::sqrt(rest);
            basis.push_back(std::move(v));
            return true;
        };
        for (int j : candidates) {
            const std::vector<double>& nu = sys.phases[j].stoichiometry;
            if (!independent(nu)) continue;
            double limit = std::numeric_limits<double>::infinity();
            bool any = false;
            for (int k = 1; k < nC; ++k)
                if (nu[k] > 0.0) {
                    limit = std::min(limit, R[k] / nu[k]);
                    any = true;
                }
            const double amount = any ? 0.99 * std::max(limit, 0.0) : 0.0;
            for (int k = 1; k < nC; ++k) R[k] -= amount * nu[k];
            active.push_back(j);
            amounts.push_back(amount);
        }
        const double w = std::max(W, 1e-30);
        double I = 0.0;
        EquilibriumInput refined = input;
        for (int k = 1; k < nC; ++k) {
            const double t = std::max(1e-6 * input.totals[k], R[k]);
            refined.totals[k] = t;
            const double mk = std::max(1e-30, t / w);
            y[k] = std::log(mk);
            I += 0.5 * mk * sys.species[k].charge * sys.species[k].charge;
        }
        y[0] = std::log(1e-7);
        y[nC] = std::log(w);
        y[nC + 1] = I < 1e-10 ? 1e-10 : I;
        y[nC + 2] = 0.0;
        secondaryLogActivities(problem, y, input.temperature);
        problem.initialGuess(y, refined, 1);
        if (exchangeFlag(problem) == 1) y[nC + 3] = exchangerStart(problem, y, input.temperature);
        surfaceStart(problem, y, input.siteTotals, input.temperature);
        if (!active.empty()) {
            std::vector<double> trial = y;
            const std::vector<int> none;
            SpeciationCall call(problem, refined, none, kNoPin);
            int its = 0;
            double fmax = 0.0;
            if (dampedNewton(trial, n0, call, its, nC, fmax, nC + 1, firstSiteUnknown(problem), n0,
                             problem.diagnostics.trace))
                y = trial;
        }
        y.insert(y.end(), amounts.begin(), amounts.end());
    }

    const double tol = 1e-14 * std::max(std::fabs(input.totals[0]), 1.0);
    const int base = unknownCount(problem, 0);
    bool settled = false;
    for (int pass = 0; pass < passBudget && !settled; ++pass) {
        const int n = unknownCount(problem, static_cast<int>(active.size()));
        SpeciationCall call(problem, input, active, kNoPin);
        double fmax = 0.0;
        const bool converged = dampedNewton(y, n, call, result.iterations, nC, fmax, nC + 1,
                                            firstSiteUnknown(problem), base, problem.diagnostics.trace);
        if (problem.diagnostics.debug) {
            std::fprintf(stderr, "  newton active=[");
            for (int j : active) std::fprintf(stderr, " %s", sys.phases[j].name.c_str());
            std::fprintf(stderr, " ] ok %d fmax %.3e its %d I %.4g\n", converged ? 1 : 0, fmax,
                         result.iterations, y[nC + 1]);
        }
        if (!converged || !(y[nC + 1] >= 0.0)) {
            const int its = result.iterations;
            result = EquilibriumResult{};
            result.iterations = its;
            return;
        }
        EquilibriumResult temporary;
        problem.speciate(y, active, input, input.waterMass, input.temperature, temporary);
        // One change of the active set per pass: the most negative phase leaves, else the most
        // supersaturated allowed phase enters; none of either settles the set.
        double running = 0.0;
        int removed = -1;
        for (int q = 0; q < static_cast<int>(active.size()); ++q)
            if (y[base + q] < running - tol) {
                removed = q;
                running = y[base + q];
            }
        if (removed >= 0) {
            active.erase(active.begin() + removed);
            y.erase(y.begin() + base + removed);
        } else {
            int best = -1;
            for (int j = 0; j < nPh; ++j) {
                if (!phaseAllowed(input, j) || std::find(active.begin(), active.end(), j) != active.end())
                    continue;
                const double si = temporary.saturationIndex[j];
                if (si > 1e-10 && (best < 0 || si > temporary.saturationIndex[best])) best = j;
            }
            if (best < 0) {
                settled = true;
            } else if (const auto [q, ratio] = proportionalPhase(sys, active, best); q >= 0) {
                // The same composition as an active phase (a polymorph or hydrate): the entering
                // phase takes its place and its amount, since both cannot be active at once.
                active[q] = best;
                y[base + q] /= ratio;
            } else {
                active.push_back(best);
                y.push_back(0.0);
            }
        }
    }
    // A spent pass budget leaves the last change unverified: one more Newton at the final active
    // set decides, so that a removed phase's deficit is not silently dropped.
    if (!settled) {
        const int n = unknownCount(problem, static_cast<int>(active.size()));
        SpeciationCall call(problem, input, active, kNoPin);
        double fmax = 0.0;
        const bool converged = dampedNewton(y, n, call, result.iterations, nC, fmax, nC + 1,
                                            firstSiteUnknown(problem), base, problem.diagnostics.trace);
        if (!converged || !(y[nC + 1] >= 0.0)) {
            const int its = result.iterations;
            result = EquilibriumResult{};
            result.iterations = its;
            return;
        }
    }

    result.ok = true;
    problem.speciate(y, active, input, input.waterMass, input.temperature, result);
    result.guess = {y, active, true};
    if ((wantDerivatives & 0xff) != 0) fillDerivatives(result, problem, input, y, active);
}

void solveLocalEquilibrium(EquilibriumResult& result, const EquilibriumProblem& problem,
                           const EquilibriumInput& input, const EquilibriumGuess* guess,
                           int wantDerivatives) {
    detail::solveLocalEquilibrium(result, problem, input, guess, wantDerivatives, 40);
}

EquilibriumResult solveEquilibrium(const EquilibriumProblem& problem, const EquilibriumInput& input,
                                   const EquilibriumGuess* warmStart, bool withDerivatives) {
    EquilibriumResult result;
    if (warmStart != nullptr && warmStart->valid) {
        solveLocalEquilibrium(result, problem, input, warmStart, withDerivatives ? 1 : 0);
        if (result.ok) return result;
        const int warmIts = result.iterations;
        solveLocalEquilibrium(result, problem, input, nullptr, withDerivatives ? 1 : 0);
        result.iterations += warmIts;
        return result;
    }
    if (problem.pitzer == nullptr) {
        solveLocalEquilibrium(result, problem, input, nullptr, withDerivatives ? 1 : 0);
        return result;
    }
    const ChemicalSystem& sys = *problem.system;
    const int nC = componentCount(problem);
    const int c = plainBlockEnd(problem) + static_cast<int>(sys.phases.size());
    if (c > 40 || c + nC > 61)
        throw std::runtime_error("geochem: chemical system too large (raise MAXY/MAXD)");
    const EquilibriumProblem plain{problem.system, nullptr, problem.diagnostics};
    EquilibriumResult stage1;
    solveLocalEquilibrium(stage1, plain, input, nullptr, 0);
    if (stage1.ok) {
        const int B = plainBlockEnd(problem);
        EquilibriumGuess start;
        const std::vector<double>& u = stage1.guess.logUnknowns;
        start.logUnknowns.assign(u.begin(), u.begin() + B);
        for (std::size_t i = sys.components.size(); i < sys.species.size(); ++i)
            start.logUnknowns.push_back(std::log(std::max(stage1.molality[i], 1e-300)));
        start.logUnknowns.insert(start.logUnknowns.end(), u.begin() + B, u.end());
        start.active = stage1.guess.active;
        start.valid = true;
        solveLocalEquilibrium(result, problem, input, &start, withDerivatives ? 1 : 0);
        if (result.ok) return result;
    }
    solveLocalEquilibrium(result, problem, input, nullptr, withDerivatives ? 1 : 0);
    return result;
}

}  // namespace zan::chem
