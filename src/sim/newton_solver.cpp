// The Newton iteration of one time step over a NewtonSystem: acceptance by the rules of
// newton_rules.hpp, backtracking from the snapshot, the fallback iterate of a stalled residual, the
// settling rounds of group targets at a converged iterate, damping and the early cut.
#include "sim/newton_solver.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/profile.hpp"
#include "model/newton_measures.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/newton_rules.hpp"
#include "solvers/team_vectors.hpp"
#include "wells/well.hpp"

namespace zan {

void NewtonSolver::saveIterate(const NewtonSystem& system, const BacktrackLimits& limits) {
    if (!limits.enabled) return;
    record_.snapshot.save(system);
}

void NewtonSolver::keepBacktrackStep(const NewtonSystem& system) {
    record_.snapshot.keepStep(system);
}

bool NewtonSolver::backtrack(NewtonSystem& system, const BacktrackLimits& limits, std::int32_t k,
                             double measure, std::int32_t verbose) {
    return record_.snapshot.backtrack(system, limits, k, measure, system.update(), verbose);
}

namespace {

// The largest local CNV of each equation at the measured iterate: the measure's own when it took them.
std::vector<double> cnvByEquation(const NewtonSystem& system, const NewtonMeasures& measures, double dt) {
    return measures.cnvByEquation.empty() ? system.cnvByEquation(dt) : measures.cnvByEquation;
}

// The tail of an iteration line: the largest local CNV of each equation and the measures that keep
// the iterate open, " | cnv WATER 1.2e-03 OIL 3.4e-02 GAS 5.6e-03 | held cnv mb well" (" | held -"
// when it passes).
void printHeldOpen(const NewtonSystem& system, const NewtonMeasures& measures,
                   const newtonrules::HeldOpen& held, double dt) {
    const std::vector<double> byEquation = cnvByEquation(system, measures, dt);
    const std::vector<std::string> names = system.equationNames();
    std::printf(" | cnv");
    for (std::size_t e = 0; e < byEquation.size(); ++e) {
        if (e < names.size() && !names[e].empty())
            std::printf(" %s %.2e", names[e].c_str(), byEquation[e]);
        else
            std::printf(" eq%zu %.2e", e, byEquation[e]);
    }
    std::printf(" | held");
    if (!held.any()) std::printf(" -");
    if (held.cnv) std::printf(" cnv");
    if (held.mb) std::printf(" mb");
    if (held.well) std::printf(" well");
    if (held.minIterations) std::printf(" mincyc");
    if (held.heads) std::printf(" heads");
}

}  // namespace

NewtonResult NewtonSolver::solve(NewtonSystem& system, const NewtonSettings& s, double dt) {
    using newtonrules::Decision;
    record_.snapshot.startStep();
    system.startSolve(dt);

    const std::int32_t maxIt = s.maxIterations;
    if (maxIt < 0) return {NewtonVerdict::NoIterations, 0};
    if (s.solveWells) system.solveWells();

    const bool groupsActive = system.groupControlsActive();
    // Allocation follows only the first iterations of a step. At a converged iterate it runs once more:
    // when that moved some well's group target, the step iterates on, so that targets that follow the
    // producers (reinjection, voidage replacement) hold at the answer and not at an early iterate. At
    // most a few such rounds per step.
    constexpr int kSettleRounds = 4;
    int settleRounds = 0;

    double omega = 1.0;
    double bestCnv = 1e300;
    std::int32_t bestIteration = 0;
    double previousMbu = 1e300;
    std::vector<std::vector<double>> history;
    Iterate fallback;
    bool switched = false;
    // The converged iterate that a settling round of the group targets iterated on from: the step
    // keeps it when the iterations after it fail.
    Iterate settled;
    const auto accepted = [&](std::int32_t k, NewtonVerdict verdict) {
        record_.lastNewtonIts = k;
        system.acceptIterate(k);
        return NewtonResult{verdict, k};
    };
    const auto failed = [&](std::int32_t k, NewtonVerdict verdict) {
        if (!settled.valid) return NewtonResult{verdict, k};
        if (s.verbose >= 2)
            std::printf(
                "      iterating on the settled group targets failed: the converged iterate %d stands\n",
                settled.iteration);
        restoreIterate(system, settled);
        return accepted(k, NewtonVerdict::SettledIterateKept);
    };

    for (std::int32_t k = 0; k <= maxIt; ++k) {
        record_.newtonIteration = k;
        system.startIteration(k, dt);

        try {
            ProfileTimer timer("assemble");
            system.assemble(dt);
        } catch (const std::exception& e) {
            if (s.verbose >= 2) std::printf("    assembly failed: %s\n", e.what());
            return failed(k, NewtonVerdict::AssemblyFailed);
        }

        const std::int64_t bad = simloop::firstNonFinite(system.residual());
        if (bad >= 0) {
            if (s.backtracking.enabled && record_.snapshot.valid() && k > 0 &&
                record_.snapshot.backtracks() < s.backtracking.maxBacktracks) {
                if (backtrack(system, s.backtracking, k, std::numeric_limits<double>::infinity(), s.verbose))
                    continue;
                return failed(k, NewtonVerdict::NonFiniteResidual);
            }
            if (s.verbose >= 2) system.printNonFinite(bad);
            return failed(k, NewtonVerdict::NonFiniteResidual);
        }

        std::optional<ProfileTimer> measureTimer(std::in_place, "newton.measure");
        const NewtonMeasures measures = system.measure(dt);
        const double cnv = measures.maxCnv;
        if (backtrack(system, s.backtracking, k, cnv, s.verbose)) continue;
        record_.snapshot.setLastCnv(cnv);

        system.diagnose(k, dt);

        // Acceptance.
        const newtonrules::Tolerances tol = newtonrules::effectiveTolerances(
            s.relax, k, maxIt, measures.nonConvergedFraction, s.cnvTolerance, s.mbTolerance);
        newtonrules::AcceptanceInput in;
        in.k = k;
        in.maxIterations = maxIt;
        in.minIterations = s.minIterations;
        in.m = {cnv, measures.materialBalance, measures.materialBalanceUnweighted, measures.wellResidual};
        in.tol = tol;
        in.wellTolerance = s.wellTolerance;
        in.largeModel = s.largeModel;
        in.stalled = k >= 3 && measures.materialBalanceUnweighted > 0.9 * previousMbu;
        in.fallbackExists = fallback.valid;
        in.fallbackIteration = fallback.iteration;
        in.headsSettled = system.headsSettled();
        previousMbu = measures.materialBalanceUnweighted;
        if (s.verbose >= 3) {
            std::printf("      it %d cnv %.2e mb %.2e well %.2e", k, cnv, measures.materialBalance,
                        measures.wellResidual);
            if (measures.maxCnvCell >= 0) system.printWorstCell(measures.maxCnvCell);
            printHeldOpen(system, measures, newtonrules::heldOpen(in), dt);
            std::printf("\n");
        }

        const Decision decision = newtonrules::decide(in);
        measureTimer.reset();
        if (decision == Decision::TakeFallback) takeIterate(system, fallback, k);
        if (decision == Decision::Accept || decision == Decision::AcceptStagnated ||
            decision == Decision::RestoreFallback) {
            if (decision == Decision::RestoreFallback) {
                restoreIterate(system, fallback);
                // The property records follow the restored unknowns for the well checks below.
                system.refreshProperties();
            }
            // Group targets first: the converged control check then compares the wells with the
            // targets of this iterate, not of an early one.
            // The converged iterate is copied before the allocation: the controls, BHPs and zero-share
            // flags it gives the wells do not belong to the cells that converged.
            Iterate converged;
            if (groupsActive && decision == Decision::Accept && k < maxIt && settleRounds < kSettleRounds)
                takeIterate(system, converged, k);
            if (converged.valid && system.groupTargetsMoved()) {
                ++settleRounds;
                settled = std::move(converged);
                if (s.verbose >= 2)
                    std::printf("      group targets moved on the converged iterate (it %d): iterating on\n",
                                k);
                fallback.valid = false;
                fallback.iteration = -1;
                continue;
            }
            if (system.checksConvergedControls() && system.switchControls(true)) {
                // A well beyond a limit of its own at the last iteration: the step is not accepted.
                if (k == maxIt) {
                    if (s.verbose >= 2)
                        std::printf(
                            "      control switch on the converged iterate at the last iteration (it %d)\n",
                            k);
                    return failed(k, NewtonVerdict::IterationLimit);
                }
                if (s.verbose >= 2)
                    std::printf("      control switch on the converged iterate (it %d): iterating on\n", k);
                if (groupsActive) system.allocateGroupTargets();
                fallback.valid = false;
                fallback.iteration = -1;
                continue;
            }
            if (decision == Decision::AcceptStagnated) {
                if (s.verbose >= 2)
                    std::printf("      accepted at a stagnated residual (mb %.2e, cnv %.2e)\n",
                                measures.materialBalanceUnweighted, cnv);
                return accepted(k, NewtonVerdict::ConvergedStagnated);
            }
            return accepted(k, NewtonVerdict::Converged);
        }

        if (k == maxIt) return failed(k, NewtonVerdict::IterationLimit);

        if (cnv < bestCnv) {
            bestCnv = cnv;
            bestIteration = k;
        } else if (newtonrules::earlyCut(s.earlyCut, k, bestIteration, bestCnv, tol.cnv)) {
            if (s.verbose >= 2)
                std::printf("      early cut: no CNV progress for %d iterations (best %.2e at it %d)\n",
                            k - bestIteration, bestCnv, bestIteration);
            return failed(k, NewtonVerdict::EarlyCut);
        }

        history.push_back(cnvByEquation(system, measures, dt));
        omega = newtonrules::nextOmega(omega, history, s.relaxRecovery);

        if (!system.solveLinear()) {
            if (s.verbose >= 2) system.printLinearFailure(k);
            return failed(k, NewtonVerdict::LinearSolveFailed);
        }

        const ProfileTimer updateTimer("newton.update");
        std::vector<double>& update = system.update();
        if (omega < 1.0) scaleOnTeam(update.data(), update.size(), omega);
        saveIterate(system, s.backtracking);
        double dp = 0.0;
        double dz = 0.0;
        system.applyUpdate(dp, dz);
        keepBacktrackStep(system);

        if (groupsActive && (k < system.allocationIterations() || switched)) system.allocateGroupTargets();
        switched = system.switchControls(false);
        if (s.solveWells) system.solveWells();

        if (s.verbose >= 3) {
            std::printf("        dp %.3e Pa dz %.3e omega %.2f%s |", dp, dz, omega,
                        switched ? " SWITCH" : "");
            for (const Well& w : system.iterateWells())
                std::printf(" %s ctl%d bhp %.4e", w.name.c_str(), w.ctl, w.bhp);
            std::printf("\n");
        }
    }
    return {NewtonVerdict::IterationLimit, maxIt};
}

}  // namespace zan
