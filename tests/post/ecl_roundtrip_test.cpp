// The SPE1 and SPE9 results files written in ECLIPSE format and read back: the same grid and steps,
// and every value the original's in METRIC units at float precision. Skipped when ctest has not
// made the results file first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "post/ecl_writer.hpp"
#include "post/result_case.hpp"
#include "post_fixtures.hpp"

namespace post::ecl {
namespace {

// The tolerance is relative for magnitudes above 1 and absolute below: 5e-4 for a value of 250,
// 2e-6 for 0.2. The floor of 1 keeps values at or near zero comparable.
void expectNear(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 2e-6 * std::max(1.0, std::abs(want))) << what;
}

TEST(EclRoundTrip, ZansimResultsReadBackInMetric) {
    int checked = 0;
    for (const char* variable : {"ZAN_SPE1_RESULTS", "ZAN_SPE9_RESULTS"}) {
        const char* path = std::getenv(variable);
        if (!path) continue;
        ++checked;
        SCOPED_TRACE(path);
        testing::ScratchDir dir;
        const auto rc = ResultCase::open(path);
        // The factors below all convert from field units, so a results file in other units must
        // stop the test here.
        ASSERT_EQ(rc->lengthUnit, "ft");
        std::ostringstream warnings;
        writeEclipseCase(*rc, dir.file("CASE"), warnings);
        EXPECT_EQ(warnings.str(), "");
        const auto back = ResultCase::open(dir.file("CASE.EGRID"));
        EXPECT_EQ(back->nx, rc->nx);
        EXPECT_EQ(back->ny, rc->ny);
        EXPECT_EQ(back->nz, rc->nz);
        EXPECT_EQ(back->activeCellCount(), rc->activeCellCount());
        // Times are compared exactly because no unit conversion applies to them.
        EXPECT_EQ(back->stepTimes, rc->stepTimes);
        // Every seventh cell is sampled, with all 24 coordinates of its eight corners.
        for (std::size_t c = 0; c < rc->cellCount(); c += 7)
            for (int m = 0; m < 8; ++m)
                for (int d = 0; d < 3; ++d)
                    expectNear(back->corner(c, m)[d], rc->corner(c, m)[d] * 0.3048, "corner");
        struct Scale {
            const char* name;
            double factor;
        };
        // Cubic feet per barrel become cubic metres per cubic metre, a factor of about 0.1781.
        const double rs = 0.028316846592 / 0.158987294928;
        for (const Scale& s :
             {Scale{"PRESSURE", 0.0689475729}, Scale{"SWAT", 1.0}, Scale{"SGAS", 1.0}, Scale{"RS", rs},
              Scale{"PORV", 0.158987294928}, Scale{"PORO", 1.0}, Scale{"PERMX", 1.0}}) {
            if (!rc->hasProperty(s.name)) continue;
            const bool isStatic = rc->isStaticProperty(s.name);
            // A static property is compared once, at step 0. Others are compared at steps 0, 5, 10
            // and so on.
            for (int step = 0; step < (isStatic ? 1 : rc->stepCount()); step += isStatic ? 1 : 5) {
                const Values a = rc->values(s.name, step), b = back->values(s.name, step);
                // Both arrays are indexed by the same cell number, and inactive cells are left out
                // of the comparison.
                for (std::size_t c = 0; c < a->size(); ++c)
                    if (rc->actnum[c]) expectNear((*b)[c], (*a)[c] * s.factor, s.name);
            }
        }
        for (const Scale& s :
             {Scale{"FOPR", 0.158987294928}, Scale{"FGPR", 0.028316846592}, Scale{"FPR", 0.0689475729}}) {
            const std::vector<double> a = rc->summary.series(s.name), b = back->summary.series(s.name);
            // The lengths must agree before the loop, which indexes `b` by the size of `a`.
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t r = 0; r < a.size(); ++r) expectNear(b[r], a[r] * s.factor, s.name);
        }
        EXPECT_EQ(back->summary.times.size(), rc->summary.times.size());
    }
    // One variable set is enough for the test to count as run. It is skipped only when neither is.
    if (checked == 0) GTEST_SKIP() << "ZAN_SPE1_RESULTS and ZAN_SPE9_RESULTS are not set";
}

}  // namespace
}  // namespace post::ecl
