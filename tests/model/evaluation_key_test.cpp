// The cell records of the last evaluation are kept while the unknowns and phase states are the same
// bit for bit: on a model whose unknowns are compared in several blocks on the team, a change of one
// value anywhere (the first, one inside a block, the last) is seen, and nothing else makes the
// evaluation run again.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/assembly_states.hpp"

namespace zan {
namespace {

TEST(EvaluationKey, OneChangedValueAnywhereMakesANewEvaluation) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(4);
    // 90 000 cells, 270 000 unknowns: more than eight blocks of the key.
    modeltest::BlockModel<3> big(100, 100, 9, 2.0, true);
    modeltest::CaseOptions o;
    o.wetGas = false;
    modeltest::setMixedStates(*big.model, o);
    Model<3>& m = *big.model;
    const std::size_t values = m.primaryVariables().size();
    ASSERT_EQ(values, 270000u);
    m.updateCellProperties();

    struct Case {
        std::string what;
        std::size_t index;  // unknown changed by one unit in the last place
    };
    const std::vector<Case> cases = {
        {"first unknown", 0},
        {"unknown inside the sixth block", 5 * 32768 + 17},
        {"last unknown", values - 1},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = m.propsGeneration;
        m.updateCellProperties();
        EXPECT_EQ(m.propsGeneration, before) << c.what << ": unchanged state, records kept";
        std::vector<double> x = m.primaryVariables();
        const std::vector<std::uint8_t> states = m.phaseStates();
        const std::vector<double> x0 = x;
        x[c.index] = std::nextafter(x[c.index], 2.0 * x[c.index] + 1.0);
        ASSERT_NE(x, x0) << c.what;
        m.setCellState(x, states);
        m.updateCellProperties();
        EXPECT_EQ(m.propsGeneration, before + 1) << c.what << ": evaluated again";
        m.setCellState(x0, states);
        m.updateCellProperties();
        EXPECT_EQ(m.propsGeneration, before + 2) << c.what << ": back at the first state, evaluated again";
    }
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace zan
