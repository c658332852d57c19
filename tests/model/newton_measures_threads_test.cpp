// The convergence measures, the per-equation CNV (alone and as the measures take it) and the
// equation weights of a model large enough for the thread team: every total adds the same values in
// the same order, the worst cell is the first cell that holds the largest value, and every weight is
// the step over the cell's fluid mass, whatever the number of threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/assembly_states.hpp"
#include "support/same_bits.hpp"
#include "support/units.hpp"

namespace zan {
namespace {

using zan::testing::kDay;

// Thread counts for one measurement each; restores the team size afterwards.
struct TeamSize {
    int saved = omp_get_max_threads();
    explicit TeamSize(int threads) { omp_set_num_threads(threads); }
    ~TeamSize() { omp_set_num_threads(saved); }
    TeamSize(const TeamSize&) = delete;
    TeamSize& operator=(const TeamSize&) = delete;
};

TEST(NewtonMeasuresThreads, SameMeasuresOnEveryTeam) {
    // 640 cells: the measures run on the team.
    modeltest::BlockModel<3> big(16, 8, 5, 4.0, true);
    modeltest::CaseOptions o;
    o.wetGas = false;
    modeltest::setMixedStates(*big.model, o);
    Model<3>& m = *big.model;
    // Cell 600 a copy of cell 100 (state and pore volume), so that both can hold the same scaled value.
    std::vector<double> x = m.primaryVariables();
    std::vector<std::uint8_t> states = m.phaseStates();
    for (std::size_t v = 0; v < 3; ++v) x[600 * 3 + v] = x[100 * 3 + v];
    states[600] = states[100];
    m.setCellState(x, states);
    m.cells[600].poreVolume = m.cells[100].poreVolume;
    m.updateCellProperties();
    const std::size_t n = static_cast<std::size_t>(big.grid.activeCount());
    const auto massScale = [&](std::size_t c) {
        return m.cells[c].poreVolume * m.props[c].fluidDensity.value;
    };

    // Residuals of mixed signs and sizes, whose sums depend on the order of the additions; cells 100
    // and 600 (on different threads of a team) hold the same largest CNV, 0.75, in different equations.
    std::vector<double> residual(n * 3);
    std::uint32_t state = 7u;
    for (double& r : residual) {
        state = state * 1664525u + 1013904223u;
        r = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 1e-3;
    }
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t e = 0; e < 3; ++e)
            residual[c * 3 + e] *= massScale(c) / kDay * (1.0 + 0.37 * (c % 5));
    // Each component's residual is measured over PV times its field-average density.
    residual[100 * 3 + 2] = -0.75 * m.cells[100].poreVolume * modeltest::measureDensity(m, 2) / kDay;
    residual[600 * 3 + 0] = 0.75 * m.cells[600].poreVolume * modeltest::measureDensity(m, 0) / kDay;

    NewtonMeasures one;
    std::vector<double> oneByEquation;
    std::vector<double> oneWeights;
    {
        const TeamSize single(1);
        one = m.convergenceMeasures(residual, kDay, 1e-4);
        oneByEquation = m.cnvByEquation(residual, kDay);
        m.equationWeights(kDay, oneWeights);
    }
    // Without an energy or process equation every equation of a cell weighs the step over its mass.
    ASSERT_EQ(oneWeights.size(), n * 3);
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t e = 0; e < 3; ++e)
            ASSERT_EQ(oneWeights[c * 3 + e], kDay / massScale(c)) << "cell " << c << " equation " << e;
    EXPECT_EQ(one.maxCnvCell, 100);
    EXPECT_NEAR(one.maxCnv, 0.75, 1e-12);
    EXPECT_GT(one.nonConvergedFraction, 0.0);
    EXPECT_LT(one.nonConvergedFraction, 1.0);
    ASSERT_EQ(oneByEquation.size(), 3u);
    EXPECT_NEAR(oneByEquation[0], 0.75, 1e-12);
    EXPECT_NEAR(oneByEquation[2], 0.75, 1e-12);
    // The measure takes the per-equation CNV on its way, bit for bit.
    EXPECT_EQ(one.cnvByEquation, oneByEquation);

    for (const int threads : {2, 3, 4, 7}) {
        const TeamSize team(threads);
        const NewtonMeasures t = m.convergenceMeasures(residual, kDay, 1e-4);
        EXPECT_EQ(t.maxCnvCell, one.maxCnvCell) << threads << " threads";
        EXPECT_TRUE(testing::sameBits(t.maxCnv, one.maxCnv)) << threads << " threads";
        EXPECT_TRUE(testing::sameBits(t.materialBalance, one.materialBalance)) << threads << " threads";
        EXPECT_TRUE(testing::sameBits(t.materialBalanceUnweighted, one.materialBalanceUnweighted))
            << threads << " threads";
        EXPECT_TRUE(testing::sameBits(t.nonConvergedFraction, one.nonConvergedFraction))
            << threads << " threads";
        EXPECT_EQ(m.cnvByEquation(residual, kDay), oneByEquation) << threads << " threads";
        EXPECT_EQ(t.cnvByEquation, oneByEquation) << threads << " threads";
        std::vector<double> weights(5, -1.0);  // a list of another size is resized and overwritten
        m.equationWeights(kDay, weights);
        EXPECT_EQ(weights, oneWeights) << threads << " threads";
    }
}

}  // namespace
}  // namespace zan
