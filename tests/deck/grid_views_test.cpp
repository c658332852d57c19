#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/grid_views.hpp"
#include "deck/reader_fixture.hpp"

namespace {

using zan::deckread::geoModelFromGrid;
using zan::deckread::gridCorners;
using zan::testing::deckErrorOf;
using zan::testing::readerFor;

// A 2 x 1 x 2 block-centred grid of 10 x 20 m columns, layers 3 m and 5 m thick, tops at 1000 m.
std::unique_ptr<zan::deckread::Reader> cartesianReader() {
    auto r = readerFor("*PERF", 2, 1, 2);
    auto& g = r->caseSpec.grid;
    g.kind = zan::GridKind::Cartesian;
    g.di.assign(4, 10.0);
    g.dj.assign(4, 20.0);
    g.dk = {3.0, 3.0, 5.0, 5.0};
    g.dtop = {1000.0, 1000.0};
    return r;
}

TEST(GridViews, BlockCentredCornersStackTheLayers) {
    auto r = cartesianReader();
    const std::vector<zan::CellCorners>& corners = gridCorners(*r);
    ASSERT_EQ(corners.size(), 4u);
    // Cell 2 (i = 0, layer 1): its top corners (0..3) lie at the bottom of layer 0, its bottom
    // corners (4..7) 5 m deeper.
    for (int n = 0; n < 8; ++n) EXPECT_DOUBLE_EQ(corners[2][n][2], n < 4 ? 1003.0 : 1008.0) << "corner " << n;
    EXPECT_DOUBLE_EQ(corners[1][1][0], 20.0);  // cell 1, corner on the +i side
    // The list is built once and kept.
    EXPECT_EQ(&gridCorners(*r), &corners);
}

TEST(GridViews, UnsupportedGridsFail) {
    const std::string message =
        "case.dat:1: well trajectories need a corner-point grid (*GRID *CORNER / *IMPORT) or a *CART / "
        "*VARI grid with *DTOP";
    struct Case {
        const char* label;
        void (*edit)(zan::GridSpec&);
    };
    const std::vector<Case> cases = {
        {"no *DTOP", [](zan::GridSpec& g) { g.dtop.clear(); }},
        {"radial", [](zan::GridSpec& g) { g.kind = zan::GridKind::Radial; }},
        {"dual porosity", [](zan::GridSpec& g) { g.dualMode = zan::DualMode::DualPor; }},
    };
    for (const auto& c : cases) {
        auto r = cartesianReader();
        c.edit(r->caseSpec.grid);
        EXPECT_EQ(deckErrorOf([&] { gridCorners(*r); }), message) << c.label;
    }
}

TEST(GridViews, GeologicalModelCarriesDimensionsAndMapAxes) {
    auto r = cartesianReader();
    auto model = geoModelFromGrid(*r);
    EXPECT_EQ(model.ni, 2);
    EXPECT_EQ(model.nj, 1);
    EXPECT_EQ(model.nk, 2);
    EXPECT_EQ(model.unitSystem, "METRIC");
    EXPECT_FALSE(model.mapAxesGiven);
    EXPECT_TRUE(model.coord.empty());
    r->caseSpec.grid.hasMapAxes = true;
    r->caseSpec.grid.mapAxes = {1, 2, 3, 4, 5, 6};
    model = geoModelFromGrid(*r);
    EXPECT_TRUE(model.mapAxesGiven);
    EXPECT_EQ(model.mapAxes[5], 6.0);
}

}  // namespace
