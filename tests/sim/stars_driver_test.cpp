// The cell-model options of the STARS-type run driver: the wider Newton pressure-change limit.
#include "sim/stars_driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/stars_fluid.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"
#include "model/model.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/run_options.hpp"

namespace zan {
namespace {

// One cell of water and oil at 1e7 Pa with the options `options`; returns its pressure after the
// Newton correction -dp.
double pressureAfterUpdate(const ModelOptions& options, double dp, double& largest) {
    CaseSpec c = testcase::cartesian(1, 1, 1, 10.0, 10.0, 10.0);
    SatTable table;
    table.setSwt({0.0, 1.0}, {0.0, 1.0}, {1.0, 0.0}, {0.0, 0.0});
    c.satTables = {table};
    c.fluid.pvtRegions.resize(1);
    c.fluid.modelKind = ModelFamily::StarsChem;
    StarsChemSpec& s = c.fluid.starsChem;
    s.numw = 1;
    s.numx = 2;
    s.numy = 2;
    s.components.resize(2);
    s.components[0] = {"W", 0, 0.018, 0, 0, 0, 0, 0, 55555.0, 0, 0, 0, 0};
    s.components[1] = {"OIL", 1, 0.2, 0, 0, 0, 0, 0, 4000.0, 0, 0, 0, 0};
    s.viscosityTypes.resize(1);
    s.viscosityTypes[0].avisc = {0.001, 0.002};
    Grid grid;
    buildGrid(c, grid);
    const std::vector<CellStatic> cells = buildCellStatic(c, grid);
    Model<2> model(grid, std::make_shared<StarsChemFluid<2>>(s), c.satTables, cells, options,
                   buildUnknownLayout(c));
    model.setCellState({1e7, 0.5}, {0});
    model.updateCellProperties();
    double other = 0.0;
    model.applyUpdate({dp, 0.0}, largest, other);
    return model.primaryVariables()[0];
}

TEST(StarsDriver, NewtonTakesAnEightyPercentPressureChangeWhole) {
    const CaseSpec c;
    const RunOptions options;
    double largest = 0.0;
    EXPECT_DOUBLE_EQ(pressureAfterUpdate(starsModelOptions(c, options), 8e6, largest), 2e6);
    EXPECT_DOUBLE_EQ(largest, 8e6);
    // The black-oil limit of 0.3 would cut the same change to 3e6 Pa.
    EXPECT_DOUBLE_EQ(pressureAfterUpdate(baseModelOptions(c, options.developer), 8e6, largest), 7e6);
    // A change beyond 0.9 of the pressure is cut to it.
    EXPECT_DOUBLE_EQ(pressureAfterUpdate(starsModelOptions(c, options), 9.5e6, largest), 1e6);
}

}  // namespace
}  // namespace zan
