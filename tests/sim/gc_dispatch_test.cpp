// A geochemistry case at the dispatcher: the runtime is built from the deck input first and its
// transported components and kinetic minerals widen the equations per cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "sim/model_dispatcher.hpp"
#include "sim/run_options.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace {

using zan::CaseSpec;
using zan::testing::errorOf;

// Four components (H Na Ca C) and two kinetic carbonates.
CaseSpec geochemCase(zan::ModelFamily kind) {
    CaseSpec c;
    c.fluid.modelKind = kind;
    zan::chem::GeochemSpec& g = c.fluid.geochem;
    g.enabled = true;
    g.databasePath = zan::testing::sourcePath("data/phreeqc.dat");
    g.elements = {"Na", "Ca", "C"};
    for (const char* mineral : {"Calcite", "Aragonite"})
        g.kineticMinerals.push_back({mineral, 1.0, 1.0, 2.0 / 3.0, {{-5.81, 23.5, 0.0}}});
    return c;
}

TEST(GeochemDispatch, RuntimeCountsDecideTheEquationsPerCell) {
    const zan::Grid grid;
    const std::vector<zan::CellStatic> cells;
    const zan::RunOptions options;
    struct Case {
        const char* what;
        CaseSpec spec;
        std::string error;
    };
    // Oil-water with every process (2 + 3 + 6 + 1) and H Na Cl without kinetic minerals: 15.
    CaseSpec everything = geochemCase(zan::ModelFamily::OilWater);
    everything.fluid.polymer.enabled = everything.fluid.surfactant.enabled = true;
    everything.fluid.alkaline.enabled = everything.fluid.meor.enabled = true;
    everything.energyEquation = true;
    everything.fluid.geochem.elements = {"Na", "Cl"};
    everything.fluid.geochem.kineticMinerals.clear();
    CaseSpec badElement = geochemCase(zan::ModelFamily::OilWater);
    badElement.fluid.geochem.elements.push_back("Xe");
    const std::vector<Case> cases = {
        // N = 2 + 4 + 2 = 8 has a driver: the run reaches its fluid, which needs the PVT data.
        {"oil-water, 4 components, 2 kinetic", geochemCase(zan::ModelFamily::OilWater),
         "BlackOilFluid: no PVT region"},
        {"every process", everything,
         "unsupported number of equations per cell (15): at most 14, and *GEOCHEM adds 3 components (with H) "
         "and 0 kinetic minerals to the 12 of the flow; use fewer *GCELEMENTS or *GCKINETIC minerals"},
        {"runtime errors first", badElement,
         "geochemistry: element 'Xe' not in " + zan::testing::sourcePath("data/phreeqc.dat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { zan::dispatchModel(c.spec, grid, cells, options); }), c.error);
    }
    EXPECT_EQ(zan::blackOilEquationCount(geochemCase(zan::ModelFamily::OilWater), 6), 8);
}

}  // namespace
