// The SPE1 example's results file, written by a zansim run that ctest makes first; skipped when
// the test runs on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "post/analysis.hpp"
#include "post/result_case.hpp"

namespace {

TEST(Spe1Case, CellVolumesAndCalculatedSaturation) {
    const char* path = std::getenv("ZAN_SPE1_RESULTS");
    if (!path) GTEST_SKIP() << "ZAN_SPE1_RESULTS is not set";
    const auto rc = post::ResultCase::open(path);
    EXPECT_EQ(rc->lengthUnit, "ft");
    EXPECT_EQ(rc->propertyUnit("CELLVOL"), "ft3");
    const auto vol = rc->values("CELLVOL", 0);
    EXPECT_NEAR(std::accumulate(vol->begin(), vol->end(), 0.0), 1e10, 1.0);
    rc->addDerived("SO", "1 - SWAT - SGAS", "");
    const auto so = rc->values("SO", -1);
    const auto soil = rc->values("SOIL", -1);
    for (std::size_t c = 0; c < so->size(); ++c) EXPECT_NEAR((*so)[c], (*soil)[c], 1e-6) << c;
    const auto& centre = rc->cellCenters[123];
    EXPECT_EQ(rc->findCell(centre[0], centre[1], centre[2]), 123);
    EXPECT_EQ(post::cellStats(*rc->values("PORO", 0), {}).count, 300u);
}

}  // namespace
