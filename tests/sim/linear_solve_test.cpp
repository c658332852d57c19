// The linear solve of the Newton iteration: the direct and iterative paths, every rung of the
// failure ladder with a failure induced for it, the options line, and the linear-system dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/grid.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"
#include "sim/linear_solve_settings.hpp"
#include "sim/simulator_probe.hpp"
#include "solvers/block_system.hpp"
#include "solvers/cpr.hpp"

namespace zan {
namespace {

// A two-equation system on an nx x ny grid of cells: both equations carry a pressure Laplacian, with
// opposite signs, and an accumulation block A that couples the saturation:
//   eq0 = +L p + A00 p + A01 s,  eq1 = -L p + A10 p + A11 s.
// Total-mass weights cancel the Laplacian, so their pressure stage is of no help; true-IMPES weights
// (first row of A^-1) keep it, and the system itself stays well posed.
struct LinearSystemBox {
    static constexpr int N = 2;
    Grid grid;
    CaseSpec spec;
    RunOptions run;
    // The simulator is built from *model and spec, and tests change spec after construction and
    // expect the next solve to notice, so a box stays where it was built. Members are destroyed in
    // reverse order, which ends the simulator before the model it was given.
    std::unique_ptr<Model<N>> model;
    std::unique_ptr<SimulatorProbe<N>> sim;
    // The determinant is 0.5, so the first row of A^-1 is (2, -2). Applied to the two equations it
    // gives 2L + 2L = 4L for the pressure, 2*1 - 2*0.5 = 1 for its accumulation and 2*1 - 2*1 = 0
    // for the saturation. Total-mass weights (1, 1) give L - L = 0 and leave 1.5 p + 2 s.
    double a[2][2] = {{1.0, 1.0}, {0.5, 1.0}};

    // With `thermal`, the second unknown is the energy equation of a one-component fluid.
    explicit LinearSystemBox(int nx = 40, int ny = 40, int verbose = 0, bool thermal = false) {
        grid.nx = nx;
        grid.ny = ny;
        grid.nz = 1;
        // Every cell is active, so active and global indices are the same number and c = j * nx +
        // i serves for both.
        for (int c = 0; c < nx * ny; ++c) {
            grid.activeCells.push_back(c);
            grid.globalToActive.push_back(c);
            grid.centres.push_back({static_cast<double>(c % nx), static_cast<double>(c / nx), 0.0});
        }
        // Each cell connects only to its right and upper neighbours, so a pair is entered once,
        // with the smaller index first. A 3 x 2 grid gets 4 horizontal and 3 vertical connections.
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                const int c = j * nx + i;
                if (i + 1 < nx) addConnection(c, c + 1);
                if (j + 1 < ny) addConnection(c, c + nx);
            }
        }
        // Called once the connection list is complete and before the model is given the grid.
        grid.indexConnections();
        std::vector<CellStatic> cells(static_cast<std::size_t>(nx * ny));
        for (CellStatic& s : cells) s.poreVolume = 1.0;
        ModelOptions options;
        options.thermal = thermal;
        model =
            std::make_unique<Model<N>>(grid, std::make_shared<modeltest::ProbeFluid<N>>(thermal ? N - 1 : N),
                                       std::vector<SatTable>{}, cells, options);
        // The options-line test expects this value as the printed FGMRES tolerance. Single rungs
        // of the ladder test override it through the developer settings.
        spec.linearTolerance = 1e-8;
        run.verbose = verbose;
        sim = std::make_unique<SimulatorProbe<N>>(*model, spec, run);
        // The pattern has to exist before fill(), which walks its rows and diagonal positions.
        model->buildPattern(sim->pattern);
        sim->stepLength = 1.0;
        fill();
    }

    void addConnection(int a1, int b1) {
        CellConnection cc;
        cc.cell1 = a1;
        cc.cell2 = b1;
        cc.trans = 1.0;
        grid.connections.push_back(cc);
    }

    int cells() const { return grid.activeCount(); }

    // The Jacobian, the accumulation blocks of the property records and a smooth right-hand side.
    void fill() {
        BlockPattern<N>& p = sim->pattern;
        // The loops below add to the values, so they start from zero. This also lets a test call
        // fill() again between solves to get the same system back.
        std::fill(p.values.begin(), p.values.end(), 0.0);
        for (std::int32_t i = 0; i < p.rows; ++i) {
            for (std::int32_t q = p.rowPtr[static_cast<std::size_t>(i)];
                 q < p.rowPtr[static_cast<std::size_t>(i) + 1]; ++q) {
                const std::int32_t j = p.colIdx[static_cast<std::size_t>(q)];
                // The diagonal block is not written as an entry of its own here; it collects one
                // contribution per neighbour through diagPos.
                if (j == i) continue;
                // Blocks are stored row by row, entry e * N + v for equation e and unknown v. With
                // N = 2, b[0] and b[2] are the pressure column, and the saturation column of a
                // neighbour block stays zero.
                double* b = p.block(q);
                b[0] -= 1.0;  // eq0, pressure
                b[2] += 1.0;  // eq1, pressure
                double* d = p.block(p.diagPos[static_cast<std::size_t>(i)]);
                // The diagonal takes the opposite of each neighbour entry, so the Laplacian part
                // of a row sums to zero. An inner cell with four neighbours ends, after A is
                // added, with the block (5, 1; -3.5, 1), a corner cell with (3, 1; -1.5, 1).
                d[0] += 1.0;
                d[2] -= 1.0;
            }
            double* d = p.block(p.diagPos[static_cast<std::size_t>(i)]);
            for (int e = 0; e < N; ++e)
                for (int v = 0; v < N; ++v) d[e * N + v] += a[e][v];
        }
        // The records get the same block A that was added to the diagonal, so anything derived
        // from the accumulation derivatives agrees with the matrix. Changing one without the other
        // would break the premise of the true-IMPES cases.
        model->props.assign(static_cast<std::size_t>(cells()), CellProps<N>{});
        for (CellProps<N>& r : model->props)
            for (int e = 0; e < N; ++e)
                for (int v = 0; v < N; ++v)
                    r.accumulation[static_cast<std::size_t>(e)].d[static_cast<std::size_t>(v)] = a[e][v];
        sim->residual.resize(static_cast<std::size_t>(cells()) * N);
        // Fixed values between -0.5 and 1.5, the same on each run. The exact iteration counts and
        // the printed residual expected below depend on them.
        for (std::size_t k = 0; k < sim->residual.size(); ++k)
            sim->residual[k] = std::sin(0.37 * static_cast<double>(k)) + 0.5;
    }

    // Cell 0 decoupled from its neighbours with a diagonal block of 1e-300 and a right-hand side of
    // 1e10: its exact update overflows to infinity (and so does its single-precision ILU pivot).
    void overflowCell() {
        BlockPattern<N>& p = sim->pattern;
        for (std::int32_t i = 0; i < p.rows; ++i) {
            for (std::int32_t q = p.rowPtr[static_cast<std::size_t>(i)];
                 q < p.rowPtr[static_cast<std::size_t>(i) + 1]; ++q) {
                // Only blocks outside both row 0 and column 0 are kept. Clearing the column as
                // well as the row keeps the overflowing value of cell 0 out of the other cells'
                // equations.
                if (i != 0 && p.colIdx[static_cast<std::size_t>(q)] != 0) continue;
                double* b = p.block(q);
                for (int k = 0; k < N * N; ++k) b[k] = 0.0;
                // 1e10 / 1e-300 = 1e310 lies beyond the largest double, about 1.8e308, and 1e-300
                // becomes zero in single precision. A later fill() would undo this.
                if (i == 0 && p.colIdx[static_cast<std::size_t>(q)] == 0) b[0] = b[3] = 1e-300;
            }
        }
        sim->residual[0] = sim->residual[1] = 1e10;
    }

    // Largest |J d - R| relative to the largest |R|.
    double relativeError() const {
        // The system solved is J d = R, with no minus sign. Matrix and right-hand side are read
        // back from the simulator after the solve, and R needs a nonzero entry because the error
        // is divided by the largest one.
        std::vector<double> jd(sim->residual.size());
        blockMultiply<N>(sim->pattern, sim->update, jd);
        double err = 0.0;
        double ref = 0.0;
        for (std::size_t k = 0; k < jd.size(); ++k) {
            err = std::max(err, std::fabs(jd[k] - sim->residual[k]));
            ref = std::max(ref, std::fabs(sim->residual[k]));
        }
        return err / ref;
    }
};

// Chooses the CPR weights of the box's run, so that a failure never switches them.
void chooseWeights(LinearSystemBox& b, const char* weights) {
    b.sim->developer.linear.weights = weights;
    b.sim->developer.linear.weightsChosen = true;
}

TEST(LinearSolve, FailureLadderTakesEveryRung) {
    struct Rung {
        const char* what;
        // Runs on a fresh box after its constructor, so it can change both the settings and the
        // already filled system.
        std::function<void(LinearSystemBox&)> induce;  // settings and system changes before the solve
        bool result;
        // The three counters are totals of a simulator that has made one solve, so they state
        // exactly which rungs were taken.
        std::int32_t directSolves;
        std::int32_t retries;
        std::int32_t inexact;
        bool trueImpesAfter;
        // An empty list is a check too: the output must then hold no failure message of the
        // ladder.
        std::vector<std::string> lines;  // expected in the output, in order
        double solutionError;            // bound on |J d - R| / |R|; negative: not checked
    };
    // Ends just before the residual, whose digits are not compared; the part after the number is
    // searched for as a separate string.
    const std::string fallback = "      FGMRES not converged (res ";
    const std::vector<Rung> rungs = {
        {"FGMRES converges with the starting weights",
         [](LinearSystemBox&) {},
         true,
         0,
         0,
         0,
         false,
         {},
         1e-6},
        {"small system: direct solve",
         [](LinearSystemBox& b) { b.sim->options.directBelow = 1000000; },
         true,
         1,
         0,
         0,
         false,
         {},
         1e-12},
        {"deck asks for the direct solver",
         [](LinearSystemBox& b) { b.spec.linearSolver = "direct"; },
         true,
         1,
         0,
         0,
         false,
         {},
         1e-12},
        {"total mass fails, true-IMPES converges",
         [](LinearSystemBox& b) { b.sim->developer.linear.maxIterations = 10; },
         true,
         0,
         0,
         0,
         true,
         {"linear solver: FGMRES failed with the total-mass CPR weights (res ",
          " after 10 its); this run continues with true-IMPES weights (4 its, converged)\n"},
         1e-6},
        {"chosen weights are kept: direct fallback",
         [](LinearSystemBox& b) {
             // The same cap of 10 iterations as in the rung before, but with the weights chosen
             // the switch is barred and the ladder goes straight to the direct solve.
             chooseWeights(b, "total");
             b.sim->developer.linear.maxIterations = 10;
         },
         true,
         1,
         0,
         0,
         false,
         {fallback, " after 10 its): direct fallback\n"},
         1e-12},
        {"quasi-IMPES chosen: never switched",
         [](LinearSystemBox& b) {
             chooseWeights(b, "qimpes");
             b.sim->developer.linear.maxIterations = 1;
         },
         true,
         1,
         0,
         0,
         false,
         {fallback, " after 1 its): direct fallback\n"},
         1e-12},
        {"true-IMPES does not help either: direct fallback",
         [](LinearSystemBox& b) { b.sim->developer.linear.maxIterations = 1; },
         true,
         1,
         0,
         0,
         true,
         {"this run continues with true-IMPES weights (1 its, not converged)\n", fallback,
          " after 1 its): direct fallback\n"},
         1e-12},
        {"above the direct limit: the retry converges",
         [](LinearSystemBox& b) {
             chooseWeights(b, "total");
             b.sim->developer.linear.maxIterations = 10;
             // A limit of 0 shuts out the direct fallback, which leaves the retry. It converges
             // without a message, hence the empty list of lines.
             b.sim->developer.linear.directMax = 0;
         },
         true,
         0,
         1,
         0,
         false,
         {},
         1e-6},
        {"retry not converged: inexact update accepted",
         [](LinearSystemBox& b) {
             chooseWeights(b, "total");
             b.sim->developer.linear.maxIterations = 1;
             b.sim->developer.linear.directMax = 0;
             // One iteration is too few even with the retry, which reports 2. A tolerance this
             // large lets the remaining residual pass, so the solve succeeds with one inexact
             // update and the solution error is not checked.
             b.sim->developer.linear.inexactTolerance = 1e300;
         },
         true,
         0,
         1,
         1,
         false,
         {"      FGMRES retry not converged (res ", " after 2 its): inexact update accepted\n"},
         -1.0},
        {"retry not converged: iteration failed",
         [](LinearSystemBox& b) {
             chooseWeights(b, "total");
             b.sim->developer.linear.maxIterations = 1;
             b.sim->developer.linear.directMax = 0;
             // The same failure as in the rung before, but no nonzero residual passes a tolerance
             // of 0. The retry is still counted while the solve returns false.
             b.sim->developer.linear.inexactTolerance = 0.0;
         },
         false,
         0,
         1,
         0,
         false,
         {"      FGMRES retry not converged (res ", " after 2 its): iteration failed\n"},
         -1.0},
        {"too large for a retry: small residual accepted",
         [](LinearSystemBox& b) {
             chooseWeights(b, "total");
             b.sim->developer.linear.maxIterations = 10;
             // Ten iterations cannot reach 1e-14, yet they bring the residual low enough to be
             // accepted.
             b.sim->developer.linear.tolerance = 1e-14;
             // The box has 1600 cells, above this limit, so neither the retry nor the direct solve
             // is tried and both counters stay 0.
             b.sim->developer.linear.retryMax = 100;
             b.sim->developer.linear.inexactTolerance = 0.0;  // does not apply here
         },
         true,
         0,
         0,
         1,
         false,
         {fallback, " after 10 its): inexact update accepted\n"},
         1e-4},
        {"too large for a retry, after the switch: the true-IMPES result is accepted",
         [](LinearSystemBox& b) {
             // No weights are chosen here, so the switch comes first. True-IMPES reaches 1e-8 in 4
             // iterations; 5 leave it short of 1e-14 but with a small residual.
             b.sim->developer.linear.maxIterations = 5;
             b.sim->developer.linear.tolerance = 1e-14;
             b.sim->developer.linear.retryMax = 100;
         },
         true,
         0,
         0,
         1,
         true,
         {"this run continues with true-IMPES weights (5 its, not converged)\n", fallback,
          " after 5 its): inexact update accepted\n"},
         1e-6},
        {"too large for a retry: large residual fails",
         [](LinearSystemBox& b) {
             chooseWeights(b, "total");
             // A single iteration leaves a residual of 0.489, too large to accept. The huge
             // tolerance set below shows that this branch does not consult it.
             b.sim->developer.linear.maxIterations = 1;
             b.sim->developer.linear.retryMax = 100;
             b.sim->developer.linear.inexactTolerance = 1e300;  // does not apply here
         },
         false,
         0,
         0,
         0,
         false,
         {"      FGMRES not converged (res 4.89e-01 after 1 its): iteration failed (system too large for a "
          "direct solve)\n"},
         -1.0},
        {"non-finite update on a large system: never accepted",
         [](LinearSystemBox& b) {
             // The weights are not chosen, so the switch to true-IMPES is tried first and stays in
             // force although it does not help.
             b.overflowCell();
             b.sim->developer.linear.retryMax = 100;
         },
         false,
         0,
         0,
         0,
         true,
         {"linear solver: FGMRES failed with the total-mass CPR weights (res 1.00e+00 after ",
          "      FGMRES not converged (res 1.00e+00 after ",
          "iteration failed (system too large for a direct solve)\n"},
         -1.0},
        {"non-finite update: the direct fallback fails too",
         [](LinearSystemBox& b) { b.overflowCell(); },
         false,
         1,
         0,
         0,
         true,
         {"linear solver: FGMRES failed with the total-mass CPR weights (res 1.00e+00 after ", fallback},
         -1.0},
        {"NaN right-hand side: no update accepted",
         [](LinearSystemBox& b) { b.sim->residual[7] = std::nan(""); },
         false,
         1,
         0,
         0,
         true,
         {fallback},
         -1.0},
    };

    for (const Rung& r : rungs) {
        // A new box for each rung, since the weight switch and the counters outlast a solve.
        // Verbosity 2 brings out the indented ladder messages; 40 x 40 cells are enough for the
        // default settings to choose FGMRES over the direct solver.
        LinearSystemBox box(40, 40, 2);
        r.induce(box);
        ::testing::internal::CaptureStdout();
        const bool result = box.sim->linearSolve();
        const std::string out = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ(result, r.result) << r.what << "\n" << out;
        EXPECT_EQ(box.sim->stats.directSolves, r.directSolves) << r.what;
        EXPECT_EQ(box.sim->stats.linearRetries, r.retries) << r.what;
        EXPECT_EQ(box.sim->stats.inexactUpdates, r.inexact) << r.what;
        EXPECT_EQ(box.sim->ladder.trueImpes(), r.trueImpesAfter) << r.what;
        // The preconditioner may be unset, so its kind is compared with the ladder's state only
        // when there is one.
        if (box.sim->cpr) {
            EXPECT_EQ(box.sim->cpr->kind() == CprWeights::TrueImpes, r.trueImpesAfter) << r.what;
        }
        // The search resumes after the last match, so the strings must appear in order and without
        // overlap. A missing one leaves the position alone, and the rest are still looked for.
        std::size_t at = 0;
        for (const std::string& line : r.lines) {
            const std::size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << r.what << ": missing \"" << line << "\" in\n" << out;
            if (found != std::string::npos) at = found + line.size();
        }
        // Only ladder messages are ruled out; other output at this verbosity is allowed.
        if (r.lines.empty()) {
            EXPECT_EQ(out.find("FGMRES failed"), std::string::npos) << r.what;
            EXPECT_EQ(out.find("      FGMRES"), std::string::npos) << r.what;
        }
        if (r.solutionError >= 0.0) {
            EXPECT_LT(box.relativeError(), r.solutionError) << r.what;
        }
        // Finiteness gets its own check because relativeError() passes over NaN: std::max(err,
        // NaN) returns err.
        if (result) {
            for (double u : box.sim->update) ASSERT_TRUE(std::isfinite(u)) << r.what;
        }
    }
}

TEST(LinearSolve, IterationCountsAndPreconditionerState) {
    // The switch run adds its iterations; a failure clears the preconditioner, a success keeps it.
    LinearSystemBox box;
    box.sim->developer.linear.maxIterations = 10;
    EXPECT_TRUE(box.sim->linearSolve());
    // 10 iterations with total-mass weights and 4 after the switch. The ladder's own count below
    // covers the last FGMRES run only.
    EXPECT_EQ(box.sim->stats.linearIterations, 14);
    EXPECT_EQ(box.sim->ladder.lastFgmresIterations(), 4);
    EXPECT_TRUE(box.sim->ladder.preconditionerValid());

    // The switch is for the rest of the run: the next solve starts with true-IMPES weights.
    box.fill();
    EXPECT_TRUE(box.sim->linearSolve());
    EXPECT_EQ(box.sim->ladder.lastFgmresIterations(), 4);
    // 14 from the first solve plus 4: no iterations are spent on total-mass weights again.
    EXPECT_EQ(box.sim->stats.linearIterations, 18);

    // One iteration is too few for true-IMPES as well, and with the switch already made the direct
    // solve is next.
    box.sim->developer.linear.maxIterations = 1;
    box.fill();
    EXPECT_TRUE(box.sim->linearSolve());  // direct fallback
    EXPECT_FALSE(box.sim->ladder.preconditionerValid());
    EXPECT_EQ(box.sim->stats.directSolves, 1);
}

TEST(LinearSolve, ZeroRightHandSideIsAZeroUpdate) {
    LinearSystemBox box;
    std::fill(box.sim->residual.begin(), box.sim->residual.end(), 0.0);
    // Stale nonzero values, so that the zeros found afterwards must have been written by the
    // solve.
    box.sim->update.assign(box.sim->residual.size(), 7.0);
    EXPECT_TRUE(box.sim->linearSolve());
    EXPECT_EQ(box.sim->ladder.lastFgmresIterations(), 0);
    for (double u : box.sim->update) EXPECT_EQ(u, 0.0);
}

TEST(LinearSolve, OptionsLineOncePerRun) {
    struct Case {
        bool thermal;
        const char* weights;
    };
    for (const Case c : {Case{false, "total mass"}, Case{true, "true-IMPES"}}) {
        LinearSystemBox box(40, 40, 1, c.thermal);
        // Confirms that the box has the layout the case relies on: the energy equation is number
        // 1, or -1 when there is none.
        ASSERT_EQ(box.model->layout().energy, c.thermal ? 1 : -1);
        if (c.thermal) box.sim->options.linScale = 0;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(box.sim->linearSolve());
        box.fill();
        // The second solve runs inside the same capture. Since the whole output is compared, a
        // repeated line or any further message would fail the test.
        EXPECT_TRUE(box.sim->linearSolve());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out,
                  std::string("linear solver options: weights ") + c.weights +
                      ", AMG reuse below 20 its, pressure inner tol 0, strength 0.08, Gauss-Seidel smoother, "
                      "FGMRES 200 its restart 40 tol 1e-08\n");
        EXPECT_EQ(box.sim->ladder.trueImpes(), c.thermal);
    }
    // The direct path never prints it.
    LinearSystemBox direct(40, 40, 1);
    direct.spec.linearSolver = "direct";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(direct.sim->linearSolve());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// ---- the linear-system dump --------------------------------------------------------------------------

template <class T>
T take(const std::string& bytes, std::size_t& at) {
    // The bytes are copied because a position in the string need not be aligned for T. The read is
    // not bounds-checked, so the caller compares the total size first.
    T v{};
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
}

TEST(LinearSolve, DumpWritesTheSystemAndEnds) {
    // In this style the child runs the test program anew and repeats this test up to the exit, so
    // both processes must arrive at the same path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Named after the test program's folder: the death test's child writes the same file, and test
    // runs of other checkouts at the same time write their own.
    const std::size_t checkout =
        std::hash<std::string>{}(std::filesystem::canonical("/proc/self/exe").string());
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zan_linear_solve_dump_test_" + std::to_string(checkout) + ".bin"))
                                 .string();
    // Clears a file left by an earlier run, so the bytes read below come from this one.
    std::filesystem::remove(path);
    LinearSystemBox box(3, 2);
    // Differs from the box's default of 1.0, so the equation scales and the last value of the dump
    // show that the current step length was used.
    box.sim->stepLength = 86400.0;
    box.sim->options.dumpLinStep = 0;
    box.sim->options.dumpLinIteration = 0;
    box.sim->options.dumpLinPath = path;
    // The solve runs in the child process. The parent's box is left as filled and serves as the
    // reference for the comparisons below.
    EXPECT_EXIT(box.sim->linearSolve(), ::testing::ExitedWithCode(0), "");

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BlockPattern<2>& p = box.sim->pattern;
    const std::size_t n = 6;
    const std::size_t nnzb = p.colIdx.size();
    // Three header integers, the row pointers and the column indices take 4 bytes each; block
    // values, residual, scales, accumulation blocks and the step length take 8. With 20 blocks
    // that is 12 + 28 + 80 + 129 * 8 = 1152 bytes. A mismatch has to stop the test here, before
    // take() reads past the end.
    ASSERT_EQ(bytes.size(), 3 * 4 + (n + 1) * 4 + nnzb * 4 + (nnzb * 4 + n * 2 * 2 + n * 4 + 1) * 8);
    std::size_t at = 0;
    EXPECT_EQ(take<std::int32_t>(bytes, at), 6);
    EXPECT_EQ(take<std::int32_t>(bytes, at), 2);
    EXPECT_EQ(take<std::int32_t>(bytes, at), static_cast<std::int32_t>(nnzb));
    for (std::size_t i = 0; i <= n; ++i) EXPECT_EQ(take<std::int32_t>(bytes, at), p.rowPtr[i]);
    for (std::size_t i = 0; i < nnzb; ++i) EXPECT_EQ(take<std::int32_t>(bytes, at), p.colIdx[i]);
    // Exact equality is right for doubles here, as the file holds their binary form.
    for (std::size_t i = 0; i < nnzb * 4; ++i) EXPECT_EQ(take<double>(bytes, at), p.values[i]);
    for (std::size_t i = 0; i < n * 2; ++i) EXPECT_EQ(take<double>(bytes, at), box.sim->residual[i]);
    std::vector<double> scales;
    box.model->equationWeights(86400.0, scales);
    for (std::size_t i = 0; i < n * 2; ++i) EXPECT_EQ(take<double>(bytes, at), scales[i]);
    // Accumulation blocks are written row by row: q = 2 is a[1][0] = 0.5.
    for (std::size_t c = 0; c < n; ++c)
        for (int q = 0; q < 4; ++q) EXPECT_EQ(take<double>(bytes, at), box.a[q / 2][q % 2]);
    EXPECT_EQ(take<double>(bytes, at), 86400.0);
    std::filesystem::remove(path);

    // Another step or iteration: no dump, the solve goes on.
    box.sim->options.dumpLinIteration = 1;
    EXPECT_TRUE(box.sim->linearSolve());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LinearSolve, DumpToAnUnwritablePathFails) {
    LinearSystemBox box(3, 2);
    box.sim->options.dumpLinStep = 0;
    box.sim->options.dumpLinIteration = 0;
    box.sim->options.dumpLinPath = "/nonexistent-folder/zan/dump.bin";
    // Stays empty when nothing is thrown, which then fails the comparison below.
    std::string message;
    try {
        box.sim->linearSolve();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "ZAN_DUMP_LIN: cannot write /nonexistent-folder/zan/dump.bin");
}

}  // namespace
}  // namespace zan

namespace zan {
namespace {

// An unknown no equation depends on (the pressure of a closed cell without compressibility) made
// every solve fail; it is pinned by a diagonal entry of its equation's scale, and nothing else is.
TEST(LinearSolve, UnknownsNoEquationUsesArePinned) {
    // Two cells in one row: blocks (0,0), (0,1), (1,0), (1,1), two unknowns each.
    const std::vector<std::int32_t> rowPtr = {0, 2, 4};
    const std::vector<std::int32_t> colIdx = {0, 1, 0, 1};
    // Positions count blocks, not doubles: block 3 starts at value 12.
    const std::vector<std::int32_t> diagPos = {0, 3};
    struct Case {
        const char* what;
        std::vector<double> values;  // four 2 x 2 blocks, row by row
        std::int32_t pinned;
        std::vector<double> expected;
    };
    // Entry 4 * q + 2 * e + v belongs to block q, equation e and unknown v. In the first case the
    // pressure columns are empty; equation 0 of cell 0 holds a 2 and that of cell 1 a 4, so these
    // go to entries 0 and 12. In the second, the 7 at entry 8 makes cell 1 use cell 0's pressure,
    // and only entry 12 is filled. In the third, the row has no scale to take, so entry 3 becomes
    // 1.
    const std::vector<Case> cases = {
        {"closed incompressible cells: both pressures unused",
         {0, 2, 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, -5},
         2,
         {2, 2, 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 0, -5}},
        {"cell 0's pressure is used by cell 1's equations",
         {0, 2, 0, -3, 0, 0, 0, 0, 7, 0, 0, 0, 0, 4, 0, -5},
         1,
         {0, 2, 0, -3, 0, 0, 0, 0, 7, 0, 0, 0, 4, 4, 0, -5}},
        {"an empty row and column: a unit entry",
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
         1,
         {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"a well-posed system is left alone",
         {1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 8},
         0,
         {1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        // A copy, because the matrix is changed in place.
        std::vector<double> values = c.values;
        EXPECT_EQ(pinUnusedUnknowns(2, 2, rowPtr.data(), colIdx.data(), diagPos.data(), values.data()),
                  c.pinned)
            << c.what;
        // Comparing all the values also shows that no entry besides the pinned diagonals was
        // touched.
        EXPECT_EQ(values, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace zan
