// The component masses in place (of the whole model or of one PVT region) on a model large enough
// for the thread team: each total is PV times the amount, added over the cells in cell order, the same
// bits on every team.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstddef>
#include <vector>

#include "model/assembly_states.hpp"
#include "support/same_bits.hpp"

namespace zan {
namespace {

TEST(ComponentMasses, CellOrderTotalsOfEveryRegionOnEveryTeam) {
    // 600 cells: the terms are gathered and the totals added on the team.
    modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
    modeltest::CaseOptions o;
    o.wetGas = false;
    modeltest::setMixedStates(*big.model, o);
    Model<3>& m = *big.model;
    m.updateCellProperties();
    // Two regions in stripes, read only to pick the cells of a region's totals.
    for (std::size_t i = 0; i < m.cells.size(); ++i) m.cells[i].pvtRegion = (i / 7) % 2 == 0 ? 0 : 1;

    const int saved = omp_get_max_threads();
    for (const int region : {-1, 0, 1}) {
        std::vector<double> want(3, 0.0);
        for (std::size_t i = 0; i < m.cells.size(); ++i) {
            if (region >= 0 && m.cells[i].pvtRegion != region) continue;
            for (std::size_t c = 0; c < 3; ++c)
                want[c] += m.cells[i].poreVolume * m.props[i].accumulation[c].value;
        }
        for (const int threads : {1, 3, 4}) {
            omp_set_num_threads(threads);
            const std::vector<double> got =
                region < 0 ? m.componentMasses() : m.regionComponentMasses(region);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t c = 0; c < want.size(); ++c)
                EXPECT_TRUE(testing::sameBits(got[c], want[c]))
                    << "region " << region << ", " << threads << " threads, component " << c << ": " << got[c]
                    << " != " << want[c];
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace zan
