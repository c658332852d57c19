// The linear-solve ladder: the direct or iterative choice, the adaptive tolerance and the remedies
// after an iterative failure, over the typed operations of a host.
#include "sim/linear_solve_ladder.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/profile.hpp"
#include "output/restart_file.hpp"
#include "sim/loop_bodies.hpp"
#include "solvers/amg.hpp"
#include "solvers/cpr.hpp"
#include "solvers/direct_solver.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

namespace {

// The multigrid settings of the CPR preconditioner.
AmgOptions cprAmgOptions(const LinearSolveSettings& s) {
    AmgOptions o;
    o.strength = s.strengthInUse();
    o.coarseSize = 300;
    o.maxLevels = 25;
    o.preSweeps = 1;
    o.postSweeps = 1;
    o.smoothProlongator = true;
    o.omega = 4.0 / 3.0;
    o.jacobi = s.jacobi;
    o.ilu0 = s.ilu0;
    return o;
}

// The weights a new run starts with: the chosen ones, else true-IMPES with an energy unknown and
// total mass without.
CprWeights initialWeights(const LinearSolveSettings& s, bool thermal) {
    return cprWeightsFromSetting(s.weightsChosen ? s.weights.c_str() : nullptr, thermal);
}

// A converged solve on a fresh set-up of more FGMRES iterations than this is slow (SPE9's solves take
// at most 8, SPE10 model 1's with total mass 16 in the median and up to 29); this many slow ones in a
// row switch the run to true-IMPES weights. Single ones are hard iterations, not the weights (SPE1
// has 11 of its 967 solves above 20 iterations, never three in a row on fresh set-ups).
constexpr std::int32_t kSlowSolveIterations = 20;
constexpr std::int32_t kSlowSolvesToSwitch = 3;

const char* smootherName(const LinearSolveSettings& s) {
    if (s.ilu0) return "ILU(0)";
    if (s.jacobi) return "l1-Jacobi";
    return "Gauss-Seidel";
}

}  // namespace

double adaptiveTolerance(double norm, double previousNorm, double previousTolerance, double lo, double hi) {
    constexpr double phi = 1.618033988749895;
    double e = hi;
    if (previousNorm > 0.0 && previousTolerance > 0.0) {
        e = 0.9 * std::pow(norm / previousNorm, phi);
        const double sf = 0.9 * std::pow(previousTolerance, phi);
        if (sf > 0.1) e = std::max(e, sf);
    }
    return std::min(hi, std::max(lo, e));
}

LinearSolveLadder::LinearSolveLadder(std::int32_t carriedSetUpMinRows,
                                     std::int32_t carriedAcrossReportsMinRows)
    : carriedSetUpMinRows_(carriedSetUpMinRows),
      carriedAcrossReportsMinRows_(carriedAcrossReportsMinRows),
      direct_(std::make_unique<DirectSolver>()),
      fgmres_(std::make_unique<FgmresWorkspace>()) {}

LinearSolveLadder::~LinearSolveLadder() = default;

void LinearSolveLadder::startNewtonSolve() {
    previousNorm_ = -1.0;
    previousTolerance_ = -1.0;
    newCall_ = true;
    switchedInStep_ = false;
}

PatternKey patternKey(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx) {
    PatternKey key;
    key.rows = rows;
    key.entries = rows > 0 ? rowPtr[rows] : 0;
    const auto* starts = reinterpret_cast<const std::uint8_t*>(rowPtr);
    const auto* columns = reinterpret_cast<const std::uint8_t*>(colIdx);
    key.hash = restartHash(starts, (static_cast<std::size_t>(rows) + 1) * sizeof(std::int32_t));
    key.hash = restartHash(columns, static_cast<std::size_t>(key.entries) * sizeof(std::int32_t), key.hash);
    return key;
}

namespace {

// The restart records of the ladder: its counters, and the source matrices of the kept hierarchies.
const char* const kStateRecord = "lin.state";
constexpr std::size_t kStateEntries = 9;
const char* const kSourceRecords[2] = {"lin.pressureSource", "lin.temperatureSource"};

// Whether a matrix has the pattern of the system's blocks.
bool hasSystemPattern(const CsrMatrix& m, const SystemBlocks& blocks) {
    if (m.rows != blocks.rows || m.rowPtr.size() != static_cast<std::size_t>(blocks.rows) + 1 ||
        blocks.rowPtr == nullptr)
        return false;
    if (!std::equal(m.rowPtr.begin(), m.rowPtr.end(), blocks.rowPtr)) return false;
    return m.colIdx.size() == static_cast<std::size_t>(m.rowPtr.back()) &&
           std::equal(m.colIdx.begin(), m.colIdx.end(), blocks.colIdx);
}

// A source stored by the key of its pattern: the key, then the values.
void appendKeyedSource(RestartBuffer& buffer, const std::string& name, const PatternKey& key,
                       const std::vector<double>& values) {
    appendRestartInts(buffer, name + ".patternHash",
                      {key.rows, key.entries, static_cast<std::int64_t>(key.hash)});
    appendRestartDoubles(buffer, name + ".values", values);
}

// A source: its pattern and values, or where the pattern is the system's (withPattern false), the
// pattern's key and the values.
void appendSource(RestartBuffer& buffer, const std::string& name, const CsrMatrix& pattern,
                  const std::vector<double>& values, bool withPattern) {
    if (!withPattern) {
        appendKeyedSource(buffer, name,
                          patternKey(pattern.rows, pattern.rowPtr.data(), pattern.colIdx.data()), values);
        return;
    }
    appendRestartElements(buffer, name + ".rowPtr",
                          std::vector<std::int32_t>(pattern.rowPtr.begin(), pattern.rowPtr.end()));
    appendRestartElements(buffer, name + ".colIdx",
                          std::vector<std::int32_t>(pattern.colIdx.begin(), pattern.colIdx.end()));
    appendRestartDoubles(buffer, name + ".values", values);
}

// A square matrix as stored by appendSource with its pattern; every size and index checked before use.
CsrMatrix readSource(const RestartFile& file, const std::string& name) {
    const std::vector<std::int32_t> rowPtr = file.getInt32Elements(name + ".rowPtr");
    const std::vector<std::int32_t> colIdx = file.getInt32Elements(name + ".colIdx");
    std::vector<double> values = file.getDoubles(name + ".values");
    if (rowPtr.size() < 2 ||
        rowPtr.size() - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        file.fail("record '" + name + ".rowPtr' has a bad size");
    const auto rows = static_cast<std::int32_t>(rowPtr.size() - 1);
    if (rowPtr.front() != 0 || static_cast<std::size_t>(rowPtr.back()) != colIdx.size())
        file.fail("record '" + name + ".rowPtr' does not match '" + name + ".colIdx'");
    for (std::size_t i = 0; i + 1 < rowPtr.size(); ++i)
        if (rowPtr[i + 1] < rowPtr[i]) file.fail("record '" + name + ".rowPtr' decreases");
    for (const std::int32_t c : colIdx)
        if (c < 0 || c >= rows) file.fail("record '" + name + ".colIdx' has a column outside the matrix");
    if (values.size() != colIdx.size()) file.fail("record '" + name + ".values' has the wrong size");
    CsrMatrix a;
    a.rows = rows;
    a.rowPtr.assign(rowPtr.begin(), rowPtr.end());
    a.colIdx.assign(colIdx.begin(), colIdx.end());
    a.values.assign(values.begin(), values.end());
    return a;
}

// The key and the values of a source stored with its pattern's key; every size checked before use.
PatternKey readSourceKey(const RestartFile& file, const std::string& name, CsrMatrix& values) {
    const std::vector<std::uint64_t> words = file.getWords(name + ".patternHash", kRestartInts);
    if (words.size() != 3) file.fail("record '" + name + ".patternHash' has an unexpected layout");
    PatternKey key{static_cast<std::int64_t>(words[0]), static_cast<std::int64_t>(words[1]), words[2]};
    constexpr std::int64_t intMax = std::numeric_limits<std::int32_t>::max();
    if (key.rows < 1 || key.rows >= intMax || key.entries < 0 || key.entries > intMax)
        file.fail("record '" + name + ".patternHash' holds a value out of range");
    std::vector<double> v = file.getDoubles(name + ".values");
    if (v.size() != static_cast<std::size_t>(key.entries))
        file.fail("record '" + name + ".values' has the wrong size");
    values = CsrMatrix{};
    values.rows = static_cast<std::int32_t>(key.rows);
    values.values.assign(v.begin(), v.end());
    return key;
}

}  // namespace

void LinearSolveLadder::keepSources(LinearSolveHost& host) {
    if (!keepSources_) return;
    const std::array<AmgHierarchy*, 2> hierarchies = host.preconditionerHierarchies();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        const AmgHierarchy* h = hierarchies[i];
        KeptSource& k = kept_[i];
        // Only set-ups that may be carried across report steps need their source in a restart file.
        if (h == nullptr || h->levels.empty() || h->levels[0].A.rows < carriedAcrossReportsMinRows_) {
            k = KeptSource{};
        } else if (h->buildId != k.buildId) {
            k.buildId = h->buildId;
            const CsrArray<double>& v = h->levels[0].A.values;
            k.values.assign(v.begin(), v.end());
        }
    }
}

void LinearSolveLadder::writeRestart(LinearSolveHost& host, RestartBuffer& buffer) const {
    const std::array<AmgHierarchy*, 2> hierarchies = host.preconditionerHierarchies();
    const std::int32_t weights =
        host.hasPreconditioner() ? static_cast<std::int32_t>(host.preconditionerWeights()) : restoredWeights_;
    // Without the source of its pressure hierarchy a resumed run could not keep the set-up.
    bool sources = preconditionerValid_;
    std::array<bool, 2> fromHierarchy{};
    for (std::size_t i = 0; i < kept_.size() && sources; ++i) {
        const AmgHierarchy* h = hierarchies[i];
        fromHierarchy[i] = h != nullptr && !h->levels.empty() && kept_[i].buildId == h->buildId &&
                           kept_[i].values.size() == h->levels[0].A.values.size();
        if (i == 0) sources = fromHierarchy[0] || pending_[0].matrix.rows > 0;
    }
    appendRestartInts(buffer, kStateRecord,
                      {weights, sources ? 1 : 0, freshFgmresIterations_, setUpInEarlierCall_ ? 1 : 0,
                       static_cast<std::int64_t>(setUpReportStep_), slowFreshSolves_, withdrawSwitch_ ? 1 : 0,
                       static_cast<std::int32_t>(weightsBeforeSwitch_), trueImpes_ ? 1 : 0});
    if (!sources) return;
    // A source on the system's pattern (the multigrid's finest matrix is the pressure matrix of the
    // system's blocks) stores the pattern's key: the resumed run has the pattern itself.
    const SystemBlocks blocks = host.systemBlocks();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        const PendingSource& p = pending_[i];
        if (fromHierarchy[i]) {
            const CsrMatrix& a = hierarchies[i]->levels[0].A;
            appendSource(buffer, kSourceRecords[i], a, kept_[i].values, !hasSystemPattern(a, blocks));
        } else if (p.matrix.rows > 0) {
            const std::vector<double> values(p.matrix.values.begin(), p.matrix.values.end());
            if (p.keyed)
                appendKeyedSource(buffer, kSourceRecords[i], p.key, values);
            else
                appendSource(buffer, kSourceRecords[i], p.matrix, values,
                             !hasSystemPattern(p.matrix, blocks));
        }
    }
}

void LinearSolveLadder::readRestart(const RestartFile& file) {
    if (!file.has(kStateRecord)) return;
    const std::vector<std::uint64_t> words = file.getWords(kStateRecord, kRestartInts);
    if (words.size() != kStateEntries)
        file.fail(std::string("record '") + kStateRecord + "' has an unexpected layout");
    std::array<std::int64_t, kStateEntries> v{};
    for (std::size_t i = 0; i < kStateEntries; ++i) v[i] = static_cast<std::int64_t>(words[i]);
    const auto flag = [](std::int64_t x) { return x == 0 || x == 1; };
    const auto kind = [](std::int64_t x) {
        return x >= 0 && x <= static_cast<std::int64_t>(CprWeights::TrueImpes);
    };
    constexpr std::int64_t intMax = std::numeric_limits<std::int32_t>::max();
    if (!(v[0] == -1 || kind(v[0])) || !flag(v[1]) || v[2] < -1 || v[2] > intMax || !flag(v[3]) || v[4] < 0 ||
        v[5] < 0 || v[5] > intMax || !flag(v[6]) || !kind(v[7]) || !flag(v[8]))
        file.fail(std::string("record '") + kStateRecord + "' holds a value out of range");
    restoredWeights_ = static_cast<std::int32_t>(v[0]);
    preconditionerValid_ = v[1] == 1;
    freshFgmresIterations_ = static_cast<std::int32_t>(v[2]);
    setUpInEarlierCall_ = v[3] == 1;
    setUpReportStep_ = static_cast<std::size_t>(v[4]);
    slowFreshSolves_ = static_cast<std::int32_t>(v[5]);
    withdrawSwitch_ = v[6] == 1;
    weightsBeforeSwitch_ = static_cast<CprWeights>(v[7]);
    trueImpes_ = v[8] == 1;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const std::string name = kSourceRecords[i];
        PendingSource& p = pending_[i];
        p = PendingSource{};
        if (!preconditionerValid_ || !file.has(name + ".values")) continue;
        if (file.has(name + ".patternHash")) {
            p.key = readSourceKey(file, name, p.matrix);
            p.keyed = true;
        } else {
            p.matrix = readSource(file, name);
        }
    }
    if (pending_[0].matrix.rows == 0) preconditionerValid_ = false;
}

bool LinearSolveLadder::takeSystemPatterns(const SystemBlocks& blocks) {
    bool all = true;
    std::optional<PatternKey> system;
    for (PendingSource& p : pending_) {
        if (p.matrix.rows == 0 || !p.keyed) continue;
        if (!system && blocks.rows > 0 && blocks.rowPtr != nullptr)
            system = patternKey(blocks.rows, blocks.rowPtr, blocks.colIdx);
        if (!system || !(p.key == *system)) {
            all = false;
            continue;
        }
        const auto rows = static_cast<std::size_t>(blocks.rows);
        p.matrix.rowPtr.assign(blocks.rowPtr, blocks.rowPtr + rows + 1);
        p.matrix.colIdx.assign(blocks.colIdx, blocks.colIdx + blocks.rowPtr[rows]);
        p.keyed = false;
    }
    return all;
}

void LinearSolveLadder::stepUndone() {
    if (switchedInStep_) withdrawSwitch_ = true;
    switchedInStep_ = false;
}

void LinearSolveLadder::releaseWorkspace() {
    fgmres_.reset();
}

bool LinearSolveLadder::solve(LinearSolveHost& host, const LinearSolveInputs& in,
                              std::vector<double>& residual, std::vector<double>& update, RunStats& stats) {
    const SystemBlocks blocks = host.systemBlocks();
    const std::size_t nu = update.size();
    const std::int32_t verbose = in.verbose;

    // The direct solve, also the body of the direct fallback; prints nothing.
    const auto solveDirect = [&]() -> bool {
        ++stats.directSolves;
        if (verbose >= 3) std::printf("        linear direct solve\n");
        if (!direct_) direct_ = std::make_unique<DirectSolver>();
        // A failed solve leaves a zero update, as the start of every solve does.
        const auto fail = [&] {
            fillOnTeam(update.data(), update.size(), 0.0);
            return false;
        };
        if (!buildDirectMatrix(*direct_, blocks.rows, blocks.blockSize, blocks.rowPtr, blocks.colIdx,
                               blocks.values))
            return fail();
        std::vector<double> x(nu, 0.0);
        if (!directSolve(*direct_, residual, x)) return fail();
        update.swap(x);
        return true;
    };

    if (in.directOnly || static_cast<std::int64_t>(nu) < static_cast<std::int64_t>(in.options.directBelow))
        return solveDirect();

    // ---- iterative solve ----------------------------------------------------------------------------
    const LinearSolveSettings& s = in.linear;
    const SimulatorOptions& options = in.options;
    const bool thermal = in.thermal;
    const std::int32_t massEquations = thermal ? in.unknownsPerCell - 1 : in.unknownsPerCell;

    const auto makeCpr = [&](CprWeights kind) {
        host.createPreconditioner(cprAmgOptions(s), kind, massEquations);
        trueImpes_ = kind == CprWeights::TrueImpes;
    };
    if (!host.hasPreconditioner()) {
        makeCpr(restoredWeights_ >= 0 ? static_cast<CprWeights>(restoredWeights_)
                                      : initialWeights(s, thermal));
        restoredWeights_ = -1;
        if (verbose >= 1) {
            std::printf(
                "linear solver options: weights %s, AMG reuse below %d its, pressure inner tol %g, "
                "strength %g, %s smoother, FGMRES %d its restart %d tol %g\n",
                cprWeightsName(host.preconditionerWeights()), s.reuseIterations, s.pressureTolerance,
                s.strengthInUse(), smootherName(s), s.maxIterations, s.restart,
                s.tolerance > 0.0 ? s.tolerance : in.caseTolerance);
        }
    }
    if (!fgmres_) fgmres_ = std::make_unique<FgmresWorkspace>();
    // A switch after a failure in a step that was then undone is withdrawn: the failure came from
    // the system of an iterate the step gave up.
    if (withdrawSwitch_) {
        withdrawSwitch_ = false;
        if (trueImpes_) {
            makeCpr(weightsBeforeSwitch_);
            preconditionerValid_ = false;
            if (verbose >= 1)
                std::printf(
                    "linear solver: the step that switched to true-IMPES weights was undone; the %s "
                    "weights are taken again\n",
                    cprWeightsName(weightsBeforeSwitch_));
        }
    }

    double tol = s.tolerance > 0.0 ? s.tolerance : in.caseTolerance;

    const bool scaling = options.linScale >= 0 ? options.linScale != 0 : thermal;
    if (scaling || options.linEw != 0) host.computeEquationScales(equationScales_);

    if (options.linEw != 0) {
        const double r = simloop::weightedNorm(residual, equationScales_);
        const double lo = options.linEwMin > 0.0 ? options.linEwMin : in.caseTolerance;
        tol = adaptiveTolerance(r, previousNorm_, previousTolerance_, lo, options.linEwMax);
        previousNorm_ = r;
        previousTolerance_ = tol;
    }

    if (scaling) host.scaleSystemRows(equationScales_);

    const auto refreshTrueImpes = [&]() {
        host.refreshTrueImpesWeights(scaling ? &equationScales_ : nullptr);
    };
    const auto setUp = [&](bool reuseSetUp) {
        host.setupPreconditioner(reuseSetUp);
        keepSources(host);
    };
    const LinearMap op = host.systemOperator();
    const LinearMap precond = host.preconditionerOperator();
    const std::vector<std::span<double>> spare = host.spareSolveMemory();
    // `fresh`: the run follows a full set-up, whose iterations later reuses are judged by.
    const auto runFgmres = [&](std::int32_t maxIterations, std::int32_t restart, bool fresh) {
        fillOnTeam(update.data(), update.size(), 0.0);
        const FgmresResult r = cprFgmres(*fgmres_, static_cast<std::int32_t>(nu), op, precond,
                                         residual.data(), update.data(), tol, maxIterations, restart, spare);
        // A run that never applied the preconditioner may leave its ILU factorisation reading the
        // matrix, which the next assembly overwrites.
        host.finishPreconditionerSetup();
        stats.linearIterations += r.iterations;
        lastFgmresIterations_ = r.iterations;
        if (fresh) {
            freshFgmresIterations_ = r.iterations;
            setUpInEarlierCall_ = false;
        }
        if (verbose >= 3)
            std::printf("        linear %d its res %.2e%s (%s weights)\n", r.iterations, r.residual,
                        r.converged ? "" : " not converged", cprWeightsName(host.preconditionerWeights()));
        return r;
    };

    // Within a Newton call a set-up is reused while its solves stay below reuseIterations; into a
    // new call it is carried only while it serves (saving the multigrid's full set-up per time
    // step).
    // Sources stored with the key of their pattern take the system's pattern when it has that key;
    // when it has not, the set-up of the run that wrote the file does not fit this system, and the
    // resumed run sets up afresh, as from a file without sources.
    if (pending_[0].matrix.rows > 0 && !takeSystemPatterns(blocks)) {
        pending_ = {};
        preconditionerValid_ = false;
    }
    const std::int32_t fresh = std::max<std::int32_t>(freshFgmresIterations_, 1);
    const bool servesAcross = blocks.rows >= carriedAcrossReportsMinRows_ && lastFgmresIterations_ <= fresh;
    const bool servesWithin = in.reportStep == setUpReportStep_ &&
                              static_cast<double>(lastFgmresIterations_) <= kKeptIterationsGrowth * fresh;
    const bool serves = freshFgmresIterations_ >= 0 && blocks.rows >= carriedSetUpMinRows_ &&
                        (blocks.rows >= carriedAcrossReportsMinRows_ ? servesAcross : servesWithin);
    setUpReportStep_ = in.reportStep;
    bool reuse = preconditionerValid_ && lastFgmresIterations_ < s.reuseIterations && (!newCall_ || serves);
    if (reuse && newCall_) setUpInEarlierCall_ = true;
    newCall_ = false;
    // A set-up kept by the run a restart file was written by: its hierarchies are built again from
    // the matrices they were built from there, then refreshed below as the run refreshed them.
    if (pending_[0].matrix.rows > 0) {
        if (reuse) {
            const std::array<AmgHierarchy*, 2> hierarchies = host.preconditionerHierarchies();
            for (std::size_t i = 0; i < pending_.size(); ++i)
                if (hierarchies[i] != nullptr && pending_[i].matrix.rows > 0)
                    hierarchies[i]->setup(std::move(pending_[i].matrix));
            keepSources(host);
        }
        pending_ = {};
    }
    if (trueImpes_) refreshTrueImpes();
    setUp(reuse);
    preconditionerValid_ = true;
    FgmresResult result = runFgmres(s.maxIterations, s.restart, !reuse);
    bool finite = simloop::allFinite(update);
    // A set-up carried over from an earlier call whose solve fails is made anew for a second run
    // before any remedy below: the failure may be its stale coarse levels, not the weights.
    if (reuse && setUpInEarlierCall_ && !(result.converged && finite)) {
        if (verbose >= 2)
            std::printf("      FGMRES on a kept set-up not converged (res %.2e after %d its): set up anew\n",
                        result.residual, result.iterations);
        setUp(false);
        reuse = false;
        result = runFgmres(s.maxIterations, s.restart, true);
        finite = simloop::allFinite(update);
    }
    // ---- failure ladder -------------------------------------------------------------------------------
    if (result.converged && finite) {
        // Solves on fresh set-ups that keep needing many iterations mark weights that leave the
        // pressure coupled to the other unknowns (total mass of phases of very unequal densities):
        // after kSlowSolvesToSwitch of them in a row the solves take true-IMPES weights, as after a
        // failure. The update stands.
        if (!reuse && !trueImpes_ && !s.weightsChosen)
            slowFreshSolves_ = result.iterations > kSlowSolveIterations ? slowFreshSolves_ + 1 : 0;
        if (slowFreshSolves_ >= kSlowSolvesToSwitch && !trueImpes_ && !s.weightsChosen) {
            const CprWeights before = host.preconditionerWeights();
            makeCpr(CprWeights::TrueImpes);
            preconditionerValid_ = false;
            if (verbose >= 1) {
                std::printf(
                    "linear solver: FGMRES took more than %d its with the %s CPR weights on %d fresh "
                    "set-ups in a row (%d its the last); this run continues with true-IMPES weights\n",
                    kSlowSolveIterations, cprWeightsName(before), slowFreshSolves_, result.iterations);
            }
        }
        return true;
    }
    double res = result.residual;
    if (!finite) {
        if (verbose >= 2)
            std::printf("      FGMRES returned a non-finite update: treated as not converged\n");
        fillOnTeam(update.data(), update.size(), 0.0);
        res = 1.0;
    }
    preconditionerValid_ = false;

    if (!trueImpes_ && !s.weightsChosen) {
        const CprWeights beforeKind = host.preconditionerWeights();
        const char* before = beforeKind == CprWeights::QuasiImpes ? "quasi-IMPES" : "total-mass";
        const double firstRes = res;
        const std::int32_t firstIts = result.iterations;
        makeCpr(CprWeights::TrueImpes);
        refreshTrueImpes();
        setUp(false);
        result = runFgmres(s.maxIterations, s.restart, true);
        finite = simloop::allFinite(update);
        // A true-IMPES run that ends further from the solution than the failed one is no evidence
        // against the earlier weights (both fail, as on the system of a diverging Newton iterate):
        // the later solves keep them.
        const bool worse = !result.converged && finite && result.residual > firstRes;
        if (verbose >= 1 && worse) {
            std::printf(
                "linear solver: FGMRES failed with the %s CPR weights (res %.2e after %d its) and with "
                "true-IMPES weights (res %.2e after %d its); this run keeps the %s weights\n",
                before, firstRes, firstIts, result.residual, result.iterations, before);
        } else if (verbose >= 1) {
            std::printf(
                "linear solver: FGMRES failed with the %s CPR weights (res %.2e after %d its); this run "
                "continues with true-IMPES weights (%d its, %s)\n",
                before, firstRes, firstIts, result.iterations,
                result.converged ? "converged" : "not converged");
        }
        if (result.converged && finite) {
            preconditionerValid_ = true;
            switchedInStep_ = true;
            weightsBeforeSwitch_ = beforeKind;
            return true;
        }
        if (worse) {
            makeCpr(beforeKind);
        } else {
            switchedInStep_ = true;
            weightsBeforeSwitch_ = beforeKind;
        }
        // A finite result of the new run stays in place: it is the update whose residual the size
        // ladder below judges. A non-finite one is dropped.
        if (finite) {
            res = result.residual;
        } else {
            fillOnTeam(update.data(), update.size(), 0.0);
            res = 1.0;
        }
    }

    const std::uint64_t size = nu;
    if (size <= s.directMax && size <= s.retryMax) {
        if (verbose >= 2)
            std::printf("      FGMRES not converged (res %.2e after %d its): direct fallback\n", res,
                        result.iterations);
        ProfileTimer fallback("direct_fallback");
        return solveDirect();
    }
    if (size <= s.retryMax) {
        ++stats.linearRetries;
        setUp(false);
        result = runFgmres(2 * s.maxIterations, 2 * s.restart, true);
        finite = simloop::allFinite(update);
        if (!finite) {
            if (verbose >= 2)
                std::printf("      FGMRES retry returned a non-finite update: iteration failed\n");
            return false;
        }
        if (result.converged) return true;
        if (result.residual < s.inexactTolerance) {
            ++stats.inexactUpdates;
            if (verbose >= 2)
                std::printf(
                    "      FGMRES retry not converged (res %.2e after %d its): inexact update accepted\n",
                    result.residual, result.iterations);
            return true;
        }
        if (verbose >= 2)
            std::printf("      FGMRES retry not converged (res %.2e after %d its): iteration failed\n",
                        result.residual, result.iterations);
        return false;
    }
    if (res < 0.01) {
        ++stats.inexactUpdates;
        if (verbose >= 2)
            std::printf("      FGMRES not converged (res %.2e after %d its): inexact update accepted\n", res,
                        result.iterations);
        return true;
    }
    if (verbose >= 2)
        std::printf(
            "      FGMRES not converged (res %.2e after %d its): iteration failed (system too large for a "
            "direct solve)\n",
            res, result.iterations);
    return false;
}

}  // namespace zan
