// The mineral porosity follow-up over a scripted model: porosity and permeability factors from the
// mineral volume change since the references (precipitation closes pores, dissolution opens them, the
// porosity factor stays above 0.001), cells without porosity untouched, new references when the cell
// count changed, and nothing at all without the *GCPOROPERM switch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "model/model_add_ons.hpp"
#include "sim/mineral_porosity.hpp"

namespace zan {
namespace {

// Four unknowns per cell; the kinetic mineral is unknown 3 (component offset 1, two components).
struct ScriptedRock : MineralPorosityHost {
    std::vector<double> porosity = {0.2, 0.0, 0.25};
    std::vector<double> x = std::vector<double>(12, 0.0);
    GeomechanicsAddOn factors;
    int refreshes = 0;
    std::size_t porosityCells() const override { return porosity.size(); }
    void refreshCellProperties() override { ++refreshes; }
    double cellUnknown(std::size_t cell, std::size_t index) const override { return x[cell * 4 + index]; }
    double staticPorosity(std::size_t cell) const override { return porosity[cell]; }
    GeomechanicsAddOn& porosityFactors() override { return factors; }
};

// One equilibrium phase (1e-4 m3/mol) and one kinetic mineral (2e-4 m3/mol), 100 and 50 mol in every cell.
void fill(chem::GeochemRuntime& rt, std::size_t cells, ScriptedRock& rock) {
    rt.poroPermEnabled = true;
    rt.equilibriumPhaseFlags = {1, 0};
    rt.numKinetic = 1;
    rt.componentOffset = 1;
    rt.numComponents = 2;
    rt.kineticPhaseIndex = {1};
    rt.phaseMolarVolumes = {1e-4, 2e-4};
    rt.cellResults.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
        rt.cellResults[c].phaseAmount = {100.0};
        rock.x[c * 4 + 3] = 50.0;
    }
}

double kozenyCarman(double phi0, double factor) {
    const double phi = std::min(0.999, factor * phi0);
    return std::pow(phi / phi0, 3) * std::pow((1.0 - phi0) / (1.0 - phi), 2);
}

// Three cells with their references recorded.
class MineralPorosityRun : public ::testing::Test {
  protected:
    MineralPorosityRun() {
        fill(rt, 3, rock);
        minerals.recordMineralReferences(rock, &rt);
    }
    ScriptedRock rock;
    chem::GeochemRuntime rt;
    MineralPorosity minerals;
};

TEST_F(MineralPorosityRun, FactorsFollowTheMineralVolume) {
    ASSERT_TRUE(minerals.active());
    EXPECT_EQ(rock.refreshes, 1);
    EXPECT_EQ(rock.factors.poroFac, std::vector<double>(3, 1.0));
    EXPECT_EQ(rock.factors.permNext, std::vector<double>(3, 1.0));

    // Cell 0 gains 0.05 + 0.05 of its pore volume in minerals, cell 2 loses 0.01, cell 1 has no porosity.
    rt.cellResults[0].phaseAmount = {600.0};
    rock.x[0 * 4 + 3] = 300.0;
    rt.cellResults[2].phaseAmount = {0.0};
    rt.cellResults[1].phaseAmount = {1e6};
    minerals.updateMineralPorosity(rock, &rt);
    EXPECT_NEAR(rock.factors.poroNext[0], 0.9, 1e-12);
    EXPECT_NEAR(rock.factors.permNext[0], kozenyCarman(0.2, 0.9), 1e-12);
    EXPECT_LT(rock.factors.permNext[0], 1.0);
    EXPECT_NEAR(rock.factors.poroNext[2], 1.01, 1e-12);
    EXPECT_NEAR(rock.factors.permNext[2], kozenyCarman(0.25, 1.01), 1e-12);
    EXPECT_GT(rock.factors.permNext[2], 1.0);
    EXPECT_EQ(rock.factors.poroNext[1], 1.0);
    EXPECT_EQ(rock.factors.permNext[1], 1.0);
    // The step's own factors are the model's to move.
    EXPECT_EQ(rock.factors.poroFac, std::vector<double>(3, 1.0));

    // A cell filled with precipitate keeps a thousandth of its porosity.
    rock.x[2 * 4 + 3] = 1e6;
    minerals.updateMineralPorosity(rock, &rt);
    EXPECT_EQ(rock.factors.poroNext[2], 0.001);
    EXPECT_NEAR(rock.factors.permNext[2], kozenyCarman(0.25, 0.001), 1e-15);
}

TEST_F(MineralPorosityRun, ChangedCellCountRecordsTheReferencesAgain) {
    rock.porosity.push_back(0.3);
    rock.x.resize(16, 0.0);
    rt.cellResults[0].phaseAmount = {600.0};
    minerals.updateMineralPorosity(rock, &rt);
    EXPECT_EQ(rock.refreshes, 2);
    EXPECT_EQ(rock.factors.poroNext, std::vector<double>(4, 1.0));
    // The new references are the current amounts: no change from here.
    minerals.updateMineralPorosity(rock, &rt);
    EXPECT_EQ(rock.factors.poroNext, std::vector<double>(4, 1.0));
}

TEST(MineralPorosity, OffWithoutTheSwitch) {
    for (const bool withRuntime : {false, true}) {
        ScriptedRock rock;
        chem::GeochemRuntime rt;
        fill(rt, 3, rock);
        rt.poroPermEnabled = false;
        MineralPorosity minerals;
        minerals.recordMineralReferences(rock, withRuntime ? &rt : nullptr);
        minerals.updateMineralPorosity(rock, withRuntime ? &rt : nullptr);
        EXPECT_FALSE(minerals.active());
        EXPECT_EQ(rock.refreshes, 0);
        EXPECT_TRUE(rock.factors.poroFac.empty());
        EXPECT_TRUE(rock.factors.poroNext.empty());
    }
}

}  // namespace
}  // namespace zan
