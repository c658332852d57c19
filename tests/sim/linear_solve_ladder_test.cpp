// The linear-solve ladder over a scripted host: a small block system whose preconditioner is exact
// for the weights the script names and the identity for the others, so that each rung of the ladder
// (the switch to true-IMPES weights, the direct fallback, the retry, the inexact update, the failure)
// is reached on purpose; and the adaptive tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/restart_file.hpp"
#include "sim/linear_solve_ladder.hpp"
#include "solvers/amg.hpp"
#include "solvers/cpr.hpp"

namespace zan {
namespace {

// A chain of `rows` cells with 2 x 2 diagonal blocks [[4 + c/rows, 1], [0.5, 3]] and -I coupling the
// neighbours, its dense inverse for the exact preconditioner, and the calls the ladder makes.
class ScriptedSystem : public LinearSolveHost {
  public:
    static constexpr int kB = 2;
    explicit ScriptedSystem(std::int32_t rows) : rows_(rows), size_(static_cast<std::size_t>(rows) * kB) {
        rowPtr_.push_back(0);
        for (std::int32_t r = 0; r < rows; ++r) {
            for (std::int32_t c = r - 1; c <= r + 1; ++c) {
                if (c < 0 || c >= rows) continue;
                colIdx_.push_back(c);
                if (c == r)
                    values_.insert(values_.end(), {4.0 + static_cast<double>(r) / rows, 1.0, 0.5, 3.0});
                else
                    values_.insert(values_.end(), {-1.0, 0.0, 0.0, -1.0});
            }
            rowPtr_.push_back(static_cast<std::int32_t>(colIdx_.size()));
        }
        invert();
        rhs.resize(size_);
        for (std::size_t i = 0; i < size_; ++i) rhs[i] = 1.0 + 0.1 * static_cast<double>(i % 7);
    }

    // Kinds for which the preconditioner is the exact inverse; kinds for which it keeps only the
    // first cell's entries (a run that gains less than the identity's); the identity for the others.
    std::set<CprWeights> exactFor;
    std::set<CprWeights> firstCellFor;
    // A reused set-up acts as the identity, as a hierarchy that no longer fits the matrix.
    bool staleWhenReused = false;
    // The calls of the ladder.
    std::vector<CprWeights> created;
    std::vector<bool> setups;
    std::int32_t refreshes = 0;
    std::int32_t scaleRequests = 0;
    std::int32_t rowScalings = 0;
    std::vector<double> rhs;

    SystemBlocks systemBlocks() const override {
        return {rows_, kB, rowPtr_.data(), colIdx_.data(), values_.data()};
    }
    bool hasPreconditioner() const override { return created.size() > resumedAt; }
    void createPreconditioner(const AmgOptions&, CprWeights kind, std::int32_t) override {
        created.push_back(kind);
        AmgOptions o;
        o.coarseSize = 4;
        pressure = std::make_unique<AmgHierarchy>(o);
    }
    // A pressure hierarchy as a CPR preconditioner has one: built at each fresh set-up on a chain
    // matrix whose diagonal grows with the set-ups, refreshed at the others.
    std::unique_ptr<AmgHierarchy> pressure;
    std::int32_t pressureSetUps = 0;
    std::array<AmgHierarchy*, 2> preconditionerHierarchies() override {
        return {hasPreconditioner() ? pressure.get() : nullptr, nullptr};
    }
    CsrMatrix pressureMatrix() const {
        CsrMatrix a;
        a.rows = rows_;
        a.rowPtr.push_back(0);
        for (std::int32_t r = 0; r < rows_; ++r) {
            for (std::int32_t c = r - 1; c <= r + 1; ++c) {
                if (c < 0 || c >= rows_) continue;
                a.colIdx.push_back(c);
                a.values.push_back(c == r ? 2.5 + 0.125 * pressureSetUps : -1.0);
            }
            a.rowPtr.push_back(static_cast<std::int32_t>(a.colIdx.size()));
        }
        return a;
    }
    // A run resumed from a restart file: the new process has no preconditioner yet.
    std::size_t resumedAt = 0;
    CprWeights preconditionerWeights() const override { return created.back(); }
    void refreshTrueImpesWeights(const std::vector<double>*) override { ++refreshes; }
    void setupPreconditioner(bool reuse) override {
        if (setupRunning) ++setupsNotFinished;
        setups.push_back(reuse);
        ++pressureSetUps;
        if (reuse && !pressure->levels.empty())
            pressure->refresh(pressureMatrix());
        else
            pressure->setup(pressureMatrix());
        setupRunning = true;
    }
    // A set-up may go on reading the matrix until it is finished: every one must be, before the next
    // set-up and before the ladder returns (the caller then changes the matrix).
    void finishPreconditionerSetup() override {
        setupRunning = false;
        ++finishes;
    }
    bool setupRunning = false;
    std::int32_t setupsNotFinished = 0;
    std::int32_t finishes = 0;
    LinearMap systemOperator() override {
        return [this](const double* x, double* y) { multiply(x, y); };
    }
    // Like a CPR operator, it applies whichever preconditioner is current.
    LinearMap preconditionerOperator() override {
        return [this](const double* v, double* z) {
            const bool exact = exactFor.count(created.back()) > 0 && !(staleWhenReused && setups.back());
            const bool firstCell = firstCellFor.count(created.back()) > 0;
            for (std::size_t i = 0; i < size_; ++i) {
                z[i] = exact || (firstCell && i >= static_cast<std::size_t>(kB)) ? 0.0 : v[i];
                if (exact)
                    for (std::size_t j = 0; j < size_; ++j) z[i] += inverse_[i * size_ + j] * v[j];
            }
        };
    }
    void computeEquationScales(std::vector<double>& scales) override {
        ++scaleRequests;
        scales.assign(size_, 1.0);
    }
    void scaleSystemRows(const std::vector<double>&) override { ++rowScalings; }

    // Largest |x - A^-1 rhs|.
    double error(const std::vector<double>& x) const {
        double worst = 0.0;
        for (std::size_t i = 0; i < size_; ++i) {
            double exact = 0.0;
            for (std::size_t j = 0; j < size_; ++j) exact += inverse_[i * size_ + j] * rhs[j];
            worst = std::max(worst, std::fabs(x[i] - exact));
        }
        return worst;
    }

  private:
    void multiply(const double* x, double* y) const {
        for (std::int32_t r = 0; r < rows_; ++r) {
            for (int e = 0; e < kB; ++e) {
                double sum = 0.0;
                for (std::int32_t q = rowPtr_[r]; q < rowPtr_[r + 1]; ++q)
                    for (int v = 0; v < kB; ++v)
                        sum += values_[static_cast<std::size_t>(q) * 4 + e * kB + v] * x[colIdx_[q] * kB + v];
                y[r * kB + e] = sum;
            }
        }
    }
    // Gauss-Jordan on the dense matrix.
    void invert() {
        std::vector<double> a(size_ * size_, 0.0);
        std::vector<double> unit(size_, 0.0), column(size_, 0.0);
        for (std::size_t j = 0; j < size_; ++j) {
            unit.assign(size_, 0.0);
            unit[j] = 1.0;
            multiply(unit.data(), column.data());
            for (std::size_t i = 0; i < size_; ++i) a[i * size_ + j] = column[i];
        }
        inverse_.assign(size_ * size_, 0.0);
        for (std::size_t i = 0; i < size_; ++i) inverse_[i * size_ + i] = 1.0;
        for (std::size_t p = 0; p < size_; ++p) {
            const double d = a[p * size_ + p];
            for (std::size_t j = 0; j < size_; ++j) {
                a[p * size_ + j] /= d;
                inverse_[p * size_ + j] /= d;
            }
            for (std::size_t i = 0; i < size_; ++i) {
                if (i == p) continue;
                const double f = a[i * size_ + p];
                if (f == 0.0) continue;
                for (std::size_t j = 0; j < size_; ++j) {
                    a[i * size_ + j] -= f * a[p * size_ + j];
                    inverse_[i * size_ + j] -= f * inverse_[p * size_ + j];
                }
            }
        }
    }

    std::int32_t rows_;
    std::size_t size_;
    std::vector<std::int32_t> rowPtr_, colIdx_;
    std::vector<double> values_, inverse_;
};

constexpr std::int32_t kRows = 30;

struct LadderRun {
    ScriptedSystem host{kRows};
    LinearSolveSettings linear;
    SimulatorOptions options;
    std::int32_t carryMinRows, acrossMinRows;
    LinearSolveLadder ladder;
    RunStats stats;
    std::vector<double> residual, update;
    bool directOnly = false;
    std::size_t reportStep = 0;

    // `carryMinRows`, `acrossMinRows`: the ladder's smallest system whose set-up is carried into a
    // new Newton call, and into one of a later report step.
    explicit LadderRun(std::int32_t carryMinRows = LinearSolveLadder::kCarriedSetUpMinRows,
                       std::int32_t acrossMinRows = LinearSolveLadder::kCarriedAcrossReportsMinRows)
        : carryMinRows(carryMinRows), acrossMinRows(acrossMinRows), ladder(carryMinRows, acrossMinRows) {
        ladder.keepSetUpSources(true);
        options.directBelow = 0;  // every system goes to the iterative solver
        linear.maxIterations = 2;
        linear.restart = 2;
    }
    bool solve() {
        residual = host.rhs;
        update.assign(residual.size(), 0.0);
        const LinearSolveInputs in{linear, options, directOnly, 1e-10, ScriptedSystem::kB,
                                   false,  0,       reportStep};
        return ladder.solve(host, in, residual, update, stats);
    }
    // Writes the ladder's restart records and goes on as a run resumed from them: a new ladder, and
    // a host without a preconditioner. The file holds the set-up's source as written (Keyed: the key
    // of its pattern, the system's), none, one keyed for another pattern, or one with its pattern
    // (as files written before the keys).
    enum class Source { Keyed, None, OtherPattern, WithPattern };
    void resume(Source source = Source::Keyed) {
        RestartBuffer records;
        ladder.writeRestart(host, records);
        const RestartFile written("state", records);
        if (source == Source::Keyed) {
            // The source, where the file holds one, is on the system's pattern: stored by its key.
            EXPECT_EQ(written.has("lin.pressureSource.patternHash"),
                      written.has("lin.pressureSource.values"));
            EXPECT_FALSE(written.has("lin.pressureSource.rowPtr"));
            EXPECT_FALSE(written.has("lin.pressureSource.colIdx"));
        }
        RestartBuffer kept = records;
        const auto copy = [&](const std::string& name, std::uint8_t type) {
            const RestartRecord& r = written.record(name, type);
            appendRestartRecord(kept, name, type, r.payload.data(), r.payload.size());
        };
        if (source != Source::Keyed) {
            kept.clear();
            copy("lin.state", kRestartInts);
        }
        if (source == Source::OtherPattern || source == Source::WithPattern)
            copy("lin.pressureSource.values", kRestartDoubles);
        if (source == Source::OtherPattern) {
            std::vector<std::uint64_t> key = written.getWords("lin.pressureSource.patternHash", kRestartInts);
            key.at(2) ^= 1;
            appendRestartInts(kept, "lin.pressureSource.patternHash",
                              std::vector<std::int64_t>(key.begin(), key.end()));
        }
        if (source == Source::WithPattern) {
            const SystemBlocks b = host.systemBlocks();
            const auto rows = static_cast<std::size_t>(b.rows);
            appendRestartElements(kept, "lin.pressureSource.rowPtr",
                                  std::vector<std::int32_t>(b.rowPtr, b.rowPtr + rows + 1));
            appendRestartElements(kept, "lin.pressureSource.colIdx",
                                  std::vector<std::int32_t>(b.colIdx, b.colIdx + b.rowPtr[rows]));
        }
        records.swap(kept);
        const RestartFile file("ladder.rst", records);
        const std::int32_t last = ladder.lastFgmresIterations();
        std::destroy_at(&ladder);
        std::construct_at(&ladder, carryMinRows, acrossMinRows);
        ladder.keepSetUpSources(true);
        ladder.setLastFgmresIterations(last);
        ladder.readRestart(file);
        host.resumedAt = host.created.size();
        host.pressure.reset();
    }
};

constexpr std::uint64_t kSize = static_cast<std::uint64_t>(kRows) * ScriptedSystem::kB;

TEST(LinearSolveLadder, EachRungIsReachedInOrder) {
    struct Case {
        const char* what;
        std::set<CprWeights> exactFor;
        std::uint64_t directMax, retryMax;
        double inexactTolerance;
        bool ok;
        std::vector<CprWeights> created;
        std::int32_t directSolves, retries, inexact;
        bool exactUpdate;
    };
    const CprWeights tm = CprWeights::TotalMass, ti = CprWeights::TrueImpes;
    const Case cases[] = {
        {"first run converges", {tm}, kSize, kSize, 0.01, true, {tm}, 0, 0, 0, true},
        {"true-IMPES switch converges", {ti}, kSize, kSize, 0.01, true, {tm, ti}, 0, 0, 0, true},
        {"direct fallback", {}, kSize, kSize, 0.01, true, {tm, ti}, 1, 0, 0, true},
        {"retry accepted as inexact", {}, kSize - 1, kSize, 1.0, true, {tm, ti}, 0, 1, 1, false},
        {"retry fails", {}, kSize - 1, kSize, 1e-12, false, {tm, ti}, 0, 1, 0, false},
        {"too large for a retry", {}, 0, kSize - 1, 1.0, false, {tm, ti}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        LadderRun run;
        run.host.exactFor = c.exactFor;
        run.linear.directMax = c.directMax;
        run.linear.retryMax = c.retryMax;
        run.linear.inexactTolerance = c.inexactTolerance;
        EXPECT_EQ(run.solve(), c.ok) << c.what;
        EXPECT_EQ(run.host.created, c.created) << c.what;
        EXPECT_EQ(run.stats.directSolves, c.directSolves) << c.what;
        EXPECT_EQ(run.stats.linearRetries, c.retries) << c.what;
        EXPECT_EQ(run.stats.inexactUpdates, c.inexact) << c.what;
        EXPECT_EQ(run.ladder.trueImpes(), c.created.back() == ti) << c.what;
        EXPECT_FALSE(run.host.setupRunning) << c.what;
        EXPECT_EQ(run.host.setupsNotFinished, 0) << c.what;
        EXPECT_EQ(run.host.finishes, static_cast<std::int32_t>(run.host.setups.size())) << c.what;
        // Only a converged iterative run leaves a set-up to reuse.
        EXPECT_EQ(run.ladder.preconditionerValid(), c.ok && c.directSolves == 0 && c.inexact == 0) << c.what;
        if (c.exactUpdate) {
            EXPECT_LT(run.host.error(run.update), 1e-9) << c.what;
        }
        // The true-IMPES preconditioner always gets fresh weights before its set-up.
        if (c.created.back() == ti) {
            EXPECT_GE(run.host.refreshes, 1) << c.what;
        }
    }
}

TEST(LinearSolveLadder, SwitchToTrueImpesIsForTheRestOfTheRun) {
    LadderRun run;
    run.host.exactFor = {CprWeights::TrueImpes};
    ASSERT_TRUE(run.solve());
    const std::int32_t first = run.stats.linearIterations;
    EXPECT_EQ(first, 2 + run.ladder.lastFgmresIterations());  // the failed run's iterations count too
    // The next solve reuses the true-IMPES set-up; a new Newton call on this small system sets up anew.
    ASSERT_TRUE(run.solve());
    EXPECT_EQ(run.host.created.size(), 2u);
    EXPECT_TRUE(run.host.setups.back());
    run.ladder.startNewtonSolve();
    ASSERT_TRUE(run.solve());
    EXPECT_FALSE(run.host.setups.back());
    EXPECT_EQ(run.stats.directSolves, 0);
}

TEST(LinearSolveLadder, SetUpIsCarriedIntoANewCallWhileItServes) {
    // Each case: the smallest system carried (kRows: this one is) and carried across report steps,
    // solves with a new Newton call before those marked, in the report steps listed (none: all in
    // the first) and resumed from a restart file before those marked (none: never); the set-ups
    // (true: reused) and the weights of the preconditioners made. A kept set-up acts as the identity
    // when `stale`: its solves then take many iterations (enough of them allowed) or fail (two
    // allowed).
    struct Case {
        const char* what;
        std::int32_t carryMinRows;
        std::int32_t acrossMinRows;
        bool stale;
        std::int32_t maxIterations;
        std::vector<bool> newCall;
        std::vector<std::size_t> reportSteps;
        // Resumed before that solve from a file with the source (1), without it (2), with a source
        // for another pattern (3), with the source's pattern (4); 0: not resumed.
        std::vector<int> resumed;
        std::vector<bool> setups;
        std::vector<CprWeights> created;
    };
    const CprWeights tm = CprWeights::TotalMass, ti = CprWeights::TrueImpes;
    const std::vector<bool> twoCalls = {false, false, true, false};
    const Case cases[] = {
        {"kept while as fast as fresh",
         kRows,
         kRows,
         false,
         2,
         twoCalls,
         {},
         {},
         {false, true, true, true},
         {tm}},
        {"a smaller system is set up anew in each call",
         kRows + 1,
         kRows + 1,
         false,
         2,
         twoCalls,
         {},
         {},
         {false, true, false, true},
         {tm}},
        {"carried into a later report step",
         kRows,
         kRows,
         false,
         2,
         {false, true, true, true},
         {0, 0, 1, 1},
         {},
         {false, true, true, true},
         {tm}},
        {"a system below the carry across report steps is set up anew in a later one",
         kRows,
         kRows + 1,
         false,
         2,
         {false, true, true, true},
         {0, 0, 1, 1},
         {},
         {false, true, false, true},
         {tm}},
        {"carried across a restart file",
         kRows,
         kRows,
         false,
         2,
         {false, true, true, true},
         {0, 0, 1, 1},
         {0, 0, 1, 0},
         {false, true, true, true},
         {tm, tm}},
        {"a file without the set-up's source sets up anew",
         kRows,
         kRows,
         false,
         2,
         {false, true, true, true},
         {0, 0, 1, 1},
         {0, 0, 2, 0},
         {false, true, false, true},
         {tm, tm}},
        {"a file whose source is for another pattern sets up anew",
         kRows,
         kRows,
         false,
         2,
         {false, true, true, true},
         {0, 0, 1, 1},
         {0, 0, 3, 0},
         {false, true, false, true},
         {tm, tm}},
        {"carried across a file that holds the source's pattern",
         kRows,
         kRows,
         false,
         2,
         {false, true, true, true},
         {0, 0, 1, 1},
         {0, 0, 4, 0},
         {false, true, true, true},
         {tm, tm}},
        {"set up anew after its solves slowed down",
         kRows,
         kRows,
         true,
         200,
         {false, false, true},
         {},
         {},
         {false, true, false},
         {tm}},
        {"slowed down in the same report step on a system not carried across",
         kRows,
         kRows + 1,
         true,
         200,
         {false, false, true},
         {},
         {},
         {false, true, false},
         {tm}},
        {"a failure on a kept set-up sets up anew",
         kRows,
         kRows,
         true,
         2,
         {false, true},
         {},
         {},
         {false, true, false},
         {tm}},
        {"a failure on one of the same call switches weights",
         kRows,
         kRows,
         true,
         2,
         {false, false},
         {},
         {},
         {false, true, false},
         {tm, ti}},
    };
    for (const Case& c : cases) {
        LadderRun run(c.carryMinRows, c.acrossMinRows);
        run.host.exactFor = {tm, ti};
        run.host.staleWhenReused = c.stale;
        run.linear.maxIterations = c.maxIterations;
        run.linear.restart = std::min(c.maxIterations, 100);
        run.linear.reuseIterations = 1000;  // only the growth over the fresh solve decides
        for (std::size_t k = 0; k < c.newCall.size(); ++k) {
            if (c.newCall[k]) run.ladder.startNewtonSolve();
            run.reportStep = k < c.reportSteps.size() ? c.reportSteps[k] : 0;
            if (k < c.resumed.size() && c.resumed[k] > 0)
                run.resume(static_cast<LadderRun::Source>(c.resumed[k] - 1));
            ASSERT_TRUE(run.solve()) << c.what;
            EXPECT_LT(run.host.error(run.update), 1e-8) << c.what;
        }
        EXPECT_EQ(run.host.setups, c.setups) << c.what;
        EXPECT_EQ(run.host.created, c.created) << c.what;
        EXPECT_EQ(run.stats.directSolves, 0) << c.what;
        EXPECT_EQ(run.host.setupsNotFinished, 0) << c.what;
    }
}

TEST(LinearSolveLadder, SetUpCarriedAcrossARestartFileIsTheContinuousRunsSetUp) {
    // The same solves in two runs, one resumed from a restart file before the third: after each,
    // the pressure hierarchies (coarse levels of the first set-up, finest values refreshed) give
    // the same V-cycle bit for bit. Built anew from the values of its last refresh instead, the
    // resumed run's coarse levels would differ.
    LadderRun continuous(kRows, kRows);
    LadderRun resumed(kRows, kRows);
    const std::vector<bool> newCall = {false, true, true, true};
    std::vector<double> b(static_cast<std::size_t>(kRows)), x1(b.size()), x2(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0 + 0.25 * static_cast<double>(i % 5);
    for (std::size_t k = 0; k < newCall.size(); ++k) {
        if (k == 2) resumed.resume();
        for (LadderRun* run : {&continuous, &resumed}) {
            run->host.exactFor = {CprWeights::TotalMass};
            if (newCall[k]) run->ladder.startNewtonSolve();
            run->reportStep = k / 2;
            ASSERT_TRUE(run->solve()) << k;
        }
        ASSERT_GT(continuous.host.pressure->levels.size(), 1u);
        continuous.host.pressure->apply(b.data(), x1.data());
        resumed.host.pressure->apply(b.data(), x2.data());
        EXPECT_EQ(x1, x2) << k;
    }
    EXPECT_EQ(resumed.host.setups, continuous.host.setups);
    EXPECT_EQ(continuous.host.setups, (std::vector<bool>{false, true, true, true}));
}

TEST(LinearSolveLadder, BadSourceRecordsAreTheFilesError) {
    // The key of the source's pattern (its layout, its rows and entries, and the values' count), and
    // the pattern of a source stored with it (files written before the keys), are checked before use.
    LadderRun run(kRows, kRows);
    run.host.exactFor = {CprWeights::TotalMass};
    ASSERT_TRUE(run.solve());
    RestartBuffer records;
    run.ladder.writeRestart(run.host, records);
    const RestartFile written("state", records);
    const std::vector<std::uint64_t> key = written.getWords("lin.pressureSource.patternHash", kRestartInts);
    ASSERT_EQ(key.size(), 3u);
    const auto asInts = [](const std::vector<std::uint64_t>& w) {
        return std::vector<std::int64_t>(w.begin(), w.end());
    };
    const SystemBlocks b = run.host.systemBlocks();
    const std::vector<std::int32_t> rowPtr(b.rowPtr, b.rowPtr + b.rows + 1);
    const std::vector<std::int32_t> colIdx(b.colIdx, b.colIdx + rowPtr.back());
    std::vector<std::int32_t> shortRowPtr = rowPtr, farColumn = colIdx;
    shortRowPtr.pop_back();
    farColumn[1] = b.rows;
    // A case with a pattern stores it in place of the key.
    struct Case {
        const char* what;
        std::vector<std::int64_t> key;
        std::vector<std::int32_t> rowPtr, colIdx;
        std::size_t values;
        const char* message;
    };
    const std::size_t entries = key[1];
    const Case cases[] = {
        {"two words", {asInts(key)[0], asInts(key)[1]}, {}, {}, entries, "unexpected layout"},
        {"no rows", {0, asInts(key)[1], asInts(key)[2]}, {}, {}, entries, "out of range"},
        {"negative entries", {asInts(key)[0], -1, asInts(key)[2]}, {}, {}, entries, "out of range"},
        {"values of another count", asInts(key), {}, {}, entries + 1, "wrong size"},
        {"a row start cut off", {}, shortRowPtr, colIdx, entries, "does not match"},
        {"a column outside the matrix", {}, rowPtr, farColumn, entries, "column outside the matrix"},
    };
    for (const Case& c : cases) {
        RestartBuffer bad;
        const RestartRecord& state = written.record("lin.state", kRestartInts);
        appendRestartRecord(bad, "lin.state", kRestartInts, state.payload.data(), state.payload.size());
        if (c.rowPtr.empty()) {
            appendRestartInts(bad, "lin.pressureSource.patternHash", c.key);
        } else {
            appendRestartElements(bad, "lin.pressureSource.rowPtr", c.rowPtr);
            appendRestartElements(bad, "lin.pressureSource.colIdx", c.colIdx);
        }
        appendRestartDoubles(bad, "lin.pressureSource.values", std::vector<double>(c.values, 1.0));
        LinearSolveLadder ladder(kRows, kRows);
        try {
            ladder.readRestart(RestartFile("ladder.rst", bad));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("ladder.rst"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
        }
    }
}

TEST(LinearSolveLadder, TrueImpesRunThatDoesWorseKeepsTheWeights) {
    // Total mass fails (the identity); true-IMPES fails further from the solution (first cell only):
    // the direct fallback solves and the later solves start again from total mass. With the same
    // residual from both (the identity for both) the switch stands.
    const CprWeights tm = CprWeights::TotalMass, ti = CprWeights::TrueImpes;
    for (const bool worse : {true, false}) {
        SCOPED_TRACE(worse ? "worse" : "as good");
        LadderRun run;
        run.linear.directMax = kSize;
        if (worse) run.host.firstCellFor = {ti};
        ASSERT_TRUE(run.solve());
        EXPECT_EQ(run.stats.directSolves, 1);
        EXPECT_LT(run.host.error(run.update), 1e-9);
        const std::vector<CprWeights> created =
            worse ? std::vector<CprWeights>{tm, ti, tm} : std::vector<CprWeights>{tm, ti};
        EXPECT_EQ(run.host.created, created);
        EXPECT_EQ(run.ladder.trueImpes(), !worse);
        EXPECT_FALSE(run.ladder.preconditionerValid());
        // The next solve sets the kept weights up anew and converges with them.
        run.host.exactFor = {tm, ti};
        run.ladder.startNewtonSolve();
        ASSERT_TRUE(run.solve());
        EXPECT_EQ(run.host.created.size(), worse ? 3u : 2u);
        EXPECT_FALSE(run.host.setups.back());
        EXPECT_EQ(run.stats.directSolves, 1);
    }
}

TEST(LinearSolveLadder, SwitchInAnUndoneStepIsWithdrawn) {
    // Total mass fails and true-IMPES converges: the switch stands while its step does. Undone, the
    // step's switch gives way to total mass at the next solve; a step undone after a step that kept
    // its switch leaves that switch alone.
    const CprWeights tm = CprWeights::TotalMass, ti = CprWeights::TrueImpes;
    for (const bool undone : {true, false}) {
        SCOPED_TRACE(undone ? "undone" : "kept");
        LadderRun run;
        run.host.exactFor = {ti};
        run.ladder.startNewtonSolve();
        ASSERT_TRUE(run.solve());
        EXPECT_TRUE(run.ladder.trueImpes());
        if (undone) run.ladder.stepUndone();
        run.ladder.startNewtonSolve();
        run.host.exactFor = {tm, ti};
        ASSERT_TRUE(run.solve());
        const std::vector<CprWeights> created =
            undone ? std::vector<CprWeights>{tm, ti, tm} : std::vector<CprWeights>{tm, ti};
        EXPECT_EQ(run.host.created, created);
        EXPECT_EQ(run.ladder.trueImpes(), !undone);
        EXPECT_FALSE(run.host.setups.back());
        // A later undone step without a switch changes nothing.
        run.ladder.stepUndone();
        run.ladder.startNewtonSolve();
        ASSERT_TRUE(run.solve());
        EXPECT_EQ(run.host.created, created);
    }
}

TEST(LinearSolveLadder, SlowSolvesInARowSwitchToTrueImpes) {
    // Each solve is slow (the identity preconditioner: more than 20 iterations, converged) or fast
    // (exact: one iteration, so the next set-up is a reuse, which counts neither way). Three slow
    // solves on fresh set-ups in a row switch the weights; a fast fresh one in between starts the
    // count again, a restart file (a run resumed before the solve marked) does not; chosen weights are
    // never switched.
    struct Case {
        const char* what;
        std::vector<bool> slow;
        bool chosen;
        std::vector<CprWeights> created;
        std::size_t restartBefore = 0;  // 0: none
    };
    const CprWeights tm = CprWeights::TotalMass, ti = CprWeights::TrueImpes, qi = CprWeights::QuasiImpes;
    const Case cases[] = {
        {"two slow solves", {true, true}, false, {tm}},
        {"three slow solves", {true, true, true}, false, {tm, ti}},
        {"a fast one between", {true, true, false, true, true, true}, false, {tm}},
        {"resumed between", {true, true, true, true}, false, {tm, tm, ti}, 2},
        {"three slow solves with chosen weights", {true, true, true, true}, true, {qi}},
    };
    for (const Case& c : cases) {
        LadderRun run;
        run.linear.maxIterations = 200;
        run.linear.restart = 100;
        if (c.chosen) {
            run.linear.weights = "qimpes";
            run.linear.weightsChosen = true;
        }
        for (std::size_t k = 0; k < c.slow.size(); ++k) {
            const bool slow = c.slow[k];
            if (c.restartBefore > 0 && k == c.restartBefore) run.resume();
            run.host.exactFor = slow ? std::set<CprWeights>{} : std::set<CprWeights>{tm, qi};
            ASSERT_TRUE(run.solve()) << c.what;
            if (slow) {
                ASSERT_GT(run.ladder.lastFgmresIterations(), 20) << c.what;
            }
            EXPECT_LT(run.host.error(run.update), 1e-8) << c.what;  // every update stands
        }
        EXPECT_EQ(run.host.created, c.created) << c.what;
        EXPECT_EQ(run.ladder.trueImpes(), c.created.back() == ti) << c.what;
        EXPECT_EQ(run.stats.directSolves, 0) << c.what;
        if (c.created.back() == ti) {
            // The solve after the switch sets the true-IMPES preconditioner up anew, with its weights.
            run.host.exactFor = {ti};
            ASSERT_TRUE(run.solve()) << c.what;
            EXPECT_FALSE(run.host.setups.back()) << c.what;
            EXPECT_GE(run.host.refreshes, 1) << c.what;
            EXPECT_EQ(run.ladder.lastFgmresIterations(), 1) << c.what;
        }
    }
}

TEST(LinearSolveLadder, ChosenWeightsAreNeverSwitched) {
    LadderRun run;
    run.linear.weights = "qimpes";
    run.linear.weightsChosen = true;
    run.linear.directMax = kSize;
    EXPECT_TRUE(run.solve());
    EXPECT_EQ(run.host.created, std::vector<CprWeights>{CprWeights::QuasiImpes});
    EXPECT_EQ(run.stats.directSolves, 1);
}

TEST(LinearSolveLadder, DirectPathTakesNoPreconditioner) {
    for (const bool directOnly : {true, false}) {
        LadderRun run;
        run.directOnly = directOnly;
        run.options.directBelow = directOnly ? 0 : static_cast<std::int32_t>(kSize + 1);
        EXPECT_TRUE(run.solve());
        EXPECT_TRUE(run.host.created.empty());
        EXPECT_EQ(run.stats.directSolves, 1);
        EXPECT_EQ(run.stats.linearIterations, 0);
        EXPECT_LT(run.host.error(run.update), 1e-9);
    }
}

TEST(LinearSolveLadder, StaleUpdateEntriesNeverReachTheAnswer) {
    // The driver hands the ladder the update of the last iteration: every path writes all of it, so
    // a start from stale values (here NaN) gives the answer of a start from zeros bit for bit.
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "iterative");
        std::vector<double> answers[2];
        for (const bool stale : {false, true}) {
            LadderRun run;
            run.host.exactFor = {CprWeights::TotalMass};
            run.directOnly = direct;
            run.residual = run.host.rhs;
            run.update.assign(run.residual.size(), stale ? std::numeric_limits<double>::quiet_NaN() : 0.0);
            const LinearSolveInputs in{run.linear, run.options, direct, 1e-10, ScriptedSystem::kB, false, 0};
            EXPECT_TRUE(run.ladder.solve(run.host, in, run.residual, run.update, run.stats));
            answers[stale ? 1 : 0] = run.update;
        }
        ASSERT_EQ(answers[0].size(), kSize);
        EXPECT_EQ(answers[0], answers[1]);
    }
}

TEST(LinearSolveLadder, RowScalingAndScales) {
    struct Case {
        std::int32_t linScale, linEw;
        std::int32_t scaleRequests, rowScalings;
    };
    for (const Case c : {Case{-1, 0, 0, 0}, Case{1, 0, 1, 1}, Case{0, 1, 1, 0}}) {
        LadderRun run;
        run.host.exactFor = {CprWeights::TotalMass};
        run.options.linScale = c.linScale;
        run.options.linEw = c.linEw;
        EXPECT_TRUE(run.solve());
        EXPECT_EQ(run.host.scaleRequests, c.scaleRequests);
        EXPECT_EQ(run.host.rowScalings, c.rowScalings);
    }
}

TEST(LinearSolveLadder, AdaptiveToleranceLoosensTheIterativeRun) {
    // The identity preconditioner converges slowly: the loose first tolerance of an adaptive run needs
    // fewer iterations than the case's tight one.
    std::int32_t iterations[2] = {0, 0};
    for (const int ew : {0, 1}) {
        LadderRun run;
        run.linear.maxIterations = 200;
        run.linear.restart = 40;
        run.options.linEw = ew;
        run.options.linEwMax = 0.1;
        ASSERT_TRUE(run.solve());
        iterations[ew] = run.ladder.lastFgmresIterations();
    }
    EXPECT_LT(iterations[1], iterations[0]);
}

TEST(AdaptiveTolerance, FollowsTheResidualReduction) {
    const double phi = 1.618033988749895;
    struct Case {
        const char* what;
        double norm, previousNorm, previousTolerance, lo, hi, expected;
    };
    const Case cases[] = {
        {"first solve of a Newton call", 1.0, -1.0, -1.0, 1e-8, 0.01, 0.01},
        {"no previous tolerance", 1.0, 2.0, -1.0, 1e-8, 0.01, 0.01},
        {"fast reduction", 1e-3, 1.0, 1e-4, 1e-8, 0.01, 0.9 * std::pow(1e-3, phi)},
        {"clipped below", 1e-9, 1.0, 1e-4, 1e-8, 0.01, 1e-8},
        {"clipped above", 1.0, 1.0, 1e-4, 1e-8, 0.01, 0.01},
        {"safeguard keeps a loose tolerance", 1e-6, 1.0, 0.5, 1e-8, 0.9, 0.9 * std::pow(0.5, phi)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(adaptiveTolerance(c.norm, c.previousNorm, c.previousTolerance, c.lo, c.hi), c.expected,
                    1e-12 * c.expected)
            << c.what;
}

}  // namespace
}  // namespace zan
