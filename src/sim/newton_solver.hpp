#pragma once
// The Newton iteration of one time step, apart from the model it iterates on: assemble at the
// current iterate, measure, accept or solve the linear system and apply the damped, limited update,
// with backtracking on a growing or non-finite residual, the fallback and settled iterates, the
// group-control allocation per iterate and the iteration lines. The model's assembly, the linear
// solver and the diagnostics that read the model are the NewtonSystem's.
#include <cstdint>
#include <string>
#include <vector>

#include "model/newton_measures.hpp"
#include "sim/newton_snapshot.hpp"

namespace zan {

// The settings of one Newton solve: the case's iteration limits and tolerances with the developer
// options that tune the iteration, and what the model says of itself.
struct NewtonSettings {
    std::int32_t maxIterations = 0;  // NEWTONCYC; below 0 the solve fails before its first iteration
    std::int32_t minIterations = 1;  // MINCYC
    double cnvTolerance = 0.0;
    double mbTolerance = 0.0;
    double wellTolerance = 1e-6;
    bool relax = false;          // CNV relaxation
    bool relaxRecovery = false;  // *RELAXRECOVER: the damping recovers when nothing oscillates
    bool largeModel = false;     // more than 200000 cell unknowns
    BacktrackLimits backtracking;
    std::int32_t earlyCut = 0;  // iterations without CNV progress that end the solve; 0 never
    bool solveWells = false;    // the wells on rate controls meet their targets before each assembly
    std::int32_t verbose = 1;
};

// What the Newton iteration needs of the model it iterates on. The iterate copies (the backtracking
// snapshot, the fallback and settled iterates) go through the IterateHost part; the residual and the
// update are the vectors the assembly writes and the linear solve fills.
class NewtonSystem : public IterateHost {
  public:
    // Everything before the first iteration of a step of length dt: the model's step start, the
    // well-control bookkeeping, the well rules and the first group allocation.
    virtual void startSolve(double dt) = 0;
    // Iteration k begins (the upwind freeze, the step length the linear solve weights with).
    virtual void startIteration(std::int32_t k, double dt) = 0;
    // Residual and Jacobian at the current iterate; an exception is a failed assembly.
    virtual void assemble(double dt) = 0;
    virtual const std::vector<double>& residual() const = 0;
    virtual std::vector<double>& update() = 0;
    virtual NewtonMeasures measure(double dt) const = 0;
    // The largest local CNV of each equation; asked for only when the measure did not take them.
    virtual std::vector<double> cnvByEquation(double dt) const = 0;
    // The names of the cell equations in order, for the iteration lines; empty when unnamed.
    virtual std::vector<std::string> equationNames() const { return {}; }
    // J update = residual; false when no acceptable update was found.
    virtual bool solveLinear() = 0;
    // Applies `update` to the cells and the wells; `dp` and `dz` receive the largest changes.
    virtual void applyUpdate(double& dp, double& dz) = 0;
    // Sets the bottom-hole pressure of each well on a rate control to the one that meets its target
    // at the current cells (the cells unchanged), so that the next assembly starts from met well
    // equations rather than from the linearised well update.
    virtual void solveWells() {}
    // The cell properties at the current iterate (after a fallback iterate was restored).
    virtual void refreshProperties() = 0;
    // The iterate of iteration k is the step's answer: the properties, the step changes, the counts.
    virtual void acceptIterate(std::int32_t k) = 0;

    // Well controls: whether a converged iterate is checked again, the switch itself (true when some
    // well changed its control), and whether the multi-segment wells' heads have settled.
    virtual bool checksConvergedControls() const = 0;
    virtual bool switchControls(bool converged) = 0;
    virtual bool headsSettled() const = 0;

    // Group controls: active at all, allocation in the first `allocationIterations()` iterations,
    // the allocation itself, and the allocation at a converged iterate that reports whether some
    // well's group target moved by more than a relative 1e-3 or some well, breaking a group target
    // it is not on, switched to it.
    virtual bool groupControlsActive() const = 0;
    virtual std::int32_t allocationIterations() const = 0;
    virtual void allocateGroupTargets() = 0;
    virtual bool groupTargetsMoved() = 0;

    // Diagnostics: the developer checks of iteration k (Jacobian check, probe, debug cells), the
    // non-finite residual at entry `entry`, the worst cell of an iteration line and the failed linear
    // solve of iteration k.
    virtual void diagnose(std::int32_t k, double dt) = 0;
    virtual void printNonFinite(std::int64_t entry) const = 0;
    virtual void printWorstCell(std::int32_t cell) const = 0;
    virtual void printLinearFailure(std::int32_t k) const = 0;

  protected:
    ~NewtonSystem() = default;
};

// How a Newton solve ended.
enum class NewtonVerdict {
    Converged,           // the iterate met the tolerances
    ConvergedStagnated,  // accepted at a stagnated residual
    SettledIterateKept,  // the iterations on moved group targets failed; their converged start stands
    NoIterations,        // NEWTONCYC below 0
    AssemblyFailed,
    NonFiniteResidual,
    EarlyCut,  // no CNV progress for the early-cut number of iterations
    LinearSolveFailed,
    IterationLimit,
};

struct NewtonResult {
    NewtonVerdict verdict = NewtonVerdict::NoIterations;
    std::int32_t iterations = 0;  // the iteration at which it ended
    bool converged() const {
        return verdict == NewtonVerdict::Converged || verdict == NewtonVerdict::ConvergedStagnated ||
               verdict == NewtonVerdict::SettledIterateKept;
    }
};

class NewtonSolver {
  public:
    // One Newton solve of a step of length dt on `system`.
    NewtonResult solve(NewtonSystem& system, const NewtonSettings& settings, double dt);

    // The iterate before an update, for backtracking (when it is on).
    void saveIterate(const NewtonSystem& system, const BacktrackLimits& limits);
    // Keeps the bottom-hole pressure changes of the update after saveIterate.
    void keepBacktrackStep(const NewtonSystem& system);
    // Halves the last update from the snapshot when the residual measure of iteration k grew (infinity
    // for a non-finite residual); true when it did.
    bool backtrack(NewtonSystem& system, const BacktrackLimits& limits, std::int32_t k, double measure,
                   std::int32_t verbose);

    NewtonRecord& record() { return record_; }
    const NewtonRecord& record() const { return record_; }

  private:
    NewtonRecord record_;
};

}  // namespace zan
