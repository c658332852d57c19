// The V-cycle against its steps as they read: every smoothing sweep over all entries of its rows,
// compared bit for bit (the pre-smoothing from zero reads only the entries left of the diagonal
// where that gives the same values).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include "solvers/amg.hpp"
#include "solvers/csr_helpers.hpp"

namespace zan {
namespace {

using Rows = std::vector<std::vector<std::pair<int, double>>>;

// Seven-point operator on an nx x ny x nz grid with varying coefficients, signed zeros among the
// couplings, columns in the given row order (descending when reversed is set for a row).
Rows gridRows(int nx, int ny, int nz, bool reverseSomeRows) {
    const int n = nx * ny * nz;
    Rows r(static_cast<std::size_t>(n));
    const auto coupling = [](int a, int b) {
        const int k = (a * 7 + b * 13) % 23;
        return k == 0 ? -0.0 : -(0.5 + 0.05 * k);
    };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int c = (k * ny + j) * nx + i;
                auto& row = r[static_cast<std::size_t>(c)];
                double sum = 0.0;
                const auto add = [&](int d) {
                    const double v = coupling(std::min(c, d), std::max(c, d));
                    row.push_back({d, v});
                    sum -= v;
                };
                if (k > 0) add(c - nx * ny);
                if (j > 0) add(c - nx);
                if (i > 0) add(c - 1);
                row.push_back({c, 0.0});
                const std::size_t diagonal = row.size() - 1;
                if (i + 1 < nx) add(c + 1);
                if (j + 1 < ny) add(c + nx);
                if (k + 1 < nz) add(c + nx * ny);
                row[diagonal].second = sum + 0.1;
                if (reverseSomeRows && c % 11 == 3) std::reverse(row.begin(), row.end());
            }
    return r;
}

// One V-cycle on level l as the steps read, with the hierarchy's own smoothing sweeps (each over
// every entry of its rows) and its own coarsest solve when that is the dense LU.
void referenceCycle(AmgHierarchy& h, std::size_t l) {
    AmgLevel& level = h.levels[l];
    const std::int32_t n = level.A.rows;
    std::vector<double>& x = level.x;
    if (l + 1 == h.levels.size()) {
        if (!h.coarseIterate) {
            h.cycle(l);
            return;
        }
        std::fill(x.begin(), x.begin() + n, 0.0);
        for (int it = 0; it < h.coarseIterations; ++it) {
            h.smoothForward(level, level.b.data(), x.data(), 1);
            h.smoothBackward(level, level.b.data(), x.data(), 1);
        }
        return;
    }
    std::fill(x.begin(), x.begin() + n, 0.0);
    h.smoothForward(level, level.b.data(), x.data(), h.options.preSweeps);
    level.A.residual(level.b.data(), x.data(), level.r.data());
    AmgLevel& coarse = h.levels[l + 1];
    level.R.multiply(level.r.data(), coarse.b.data());
    referenceCycle(h, l + 1);
    std::vector<double> px(static_cast<std::size_t>(n));
    level.P.multiply(coarse.x.data(), px.data());
    for (std::int32_t i = 0; i < n; ++i) x[i] += px[i];
    h.smoothBackward(level, level.b.data(), x.data(), h.options.postSweeps);
}

// Right-hand side with signed zeros.
std::vector<double> rhs(std::int32_t n) {
    std::vector<double> b(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) b[i] = i % 17 == 0 ? -0.0 : (i % 17 == 1 ? 0.0 : std::sin(0.37 * i));
    return b;
}

struct CycleCase {
    std::string name;
    bool reverseSomeRows;
    int preSweeps;
    bool infiniteRightOfDiagonal;  // set on the finest level after the set-up
    bool iterateCoarsest;
};

TEST(AmgCycle, PreSmoothingFromZeroGivesTheFullSweepsResultBitForBit) {
    const CycleCase cases[] = {
        {"ascending rows", false, 1, false, false},
        {"two pre-sweeps", false, 2, false, false},
        {"some rows descending", true, 1, false, false},
        {"infinite entry right of the diagonal", false, 1, true, false},
        {"iterated coarsest level", false, 1, false, true},
    };
    const int threads = omp_get_max_threads();
    for (const CycleCase& c : cases) {
        for (const int team : {1, 4}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(team) + " threads");
            omp_set_num_threads(team);
            AmgOptions options;
            options.preSweeps = c.preSweeps;
            AmgHierarchy h(options);
            if (c.iterateCoarsest) h.maxDenseSize = 20;
            h.setup(testing::csrFromRows(gridRows(30, 30, 30, c.reverseSomeRows)));
            ASSERT_GE(h.levels.size(), 3u);
            EXPECT_EQ(h.coarseIterate, c.iterateCoarsest);
            CsrMatrix& fine = h.levels[0].A;
            if (c.infiniteRightOfDiagonal) {
                const std::int32_t row = 4000;
                fine.values[static_cast<std::size_t>(fine.rowPtr[row + 1] - 1)] = INFINITY;
            }
            const std::vector<double> b = rhs(fine.rows);
            std::vector<double> x(b.size());
            h.apply(b.data(), x.data());

            std::copy(b.begin(), b.end(), h.levels[0].b.begin());
            referenceCycle(h, 0);
            const std::vector<double> expected(h.levels[0].x.begin(), h.levels[0].x.begin() + fine.rows);
            EXPECT_EQ(std::memcmp(x.data(), expected.data(), x.size() * sizeof(double)), 0);
            if (c.infiniteRightOfDiagonal) {
                EXPECT_TRUE(std::isnan(x[4000])) << "the infinite entry reaches the result";
            } else {
                for (const double v : x) ASSERT_TRUE(std::isfinite(v));
            }
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace zan
