// The geomechanics coupling over a small model and a scripted flow: the passes of each coupling mode
// (one solve after an accepted one-way step, one pass for the loose coupling, the iterative one up to
// its limit with the time level restored between passes), nothing when the flow fails, no coupling
// without *GEOMECH, and the pore-volume law equal to 1 at the reference state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geomech/geomech_solver.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_fixture.hpp"
#include "sim/geomech_coupling.hpp"

namespace zan {
namespace {

// A flow whose every Newton solve raises the pressure of every cell by 1 bar (or fails when told
// to), and whose time level is the state before the first solve.
struct ScriptedFlow {
    explicit ScriptedFlow(ModelBase& m) : model(&m), saved(m.primaryVariables()) {}
    CoupledFlow flow() {
        return {[this](double) {
                    ++solves;
                    if (fail) return false;
                    std::vector<double> x = model->primaryVariables();
                    const std::size_t n = static_cast<std::size_t>(model->layout().n);
                    for (std::size_t c = 0; c < model->cells.size(); ++c) x[c * n] += 1e5;
                    model->setCellState(x, model->phaseStates());
                    return true;
                },
                [this]() {
                    ++restores;
                    model->setCellState(saved, model->phaseStates());
                }};
    }
    ModelBase* model;
    std::vector<double> saved;
    bool fail = false;
    int solves = 0;
    int restores = 0;
};

class CoupledColumn : public ::testing::Test {
  protected:
    CoupledColumn() {
        fixture.setUniform(250e5, 0.3);
        spec.enabled = true;
        spec.elasticModulus = 1e9;
        spec.poissonRatio = 0.25;
        spec.biotCoefficient = 1.0;
        spec.couplingTolerance = 0.0;  // never met: the iterative coupling runs to its limit
        spec.couplingMaxIterations = 3;
    }
    void start() {
        ::testing::internal::CaptureStdout();
        coupling.printGeomechBanner(*fixture.model, spec, stats);
        banner = ::testing::internal::GetCapturedStdout();
    }
    modeltest::ModelFixture<2> fixture;
    geomech::GeomechSpec spec;
    GeomechanicsCoupling coupling;
    RunStats stats;
    std::string banner;
};

TEST_F(CoupledColumn, PassesOfEachCouplingMode) {
    struct Case {
        geomech::GeomechCoupling mode;
        const char* banner;
        int solves, restores;
        std::uint32_t limitSteps;
    };
    const Case cases[] = {
        {geomech::GeomechCoupling::OneWay, "one-way", 1, 0, 0},
        {geomech::GeomechCoupling::Loose, "loose", 1, 0, 0},
        {geomech::GeomechCoupling::Iterative, "iterative fixed-stress", 3, 2, 1},
    };
    for (const Case& c : cases) {
        GeomechanicsCoupling fresh;
        spec.couplingMode = c.mode;
        ::testing::internal::CaptureStdout();
        fresh.printGeomechBanner(*fixture.model, spec, stats);
        const std::string text = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(text.find(std::string("coupling ") + c.banner), std::string::npos) << text;
        ASSERT_TRUE(fresh.geomechActive);
        const std::uint32_t startSolves = fresh.mechSolves;
        ScriptedFlow flow(*fixture.model);
        EXPECT_TRUE(fresh.step(*fixture.model, spec, flow.flow(), 86400.0, 0)) << c.banner;
        EXPECT_EQ(flow.solves, c.solves) << c.banner;
        EXPECT_EQ(flow.restores, c.restores) << c.banner;
        EXPECT_EQ(fresh.mechSolves - startSolves, static_cast<std::uint32_t>(c.solves)) << c.banner;
        EXPECT_EQ(fresh.fsIterations, c.solves) << c.banner;
        EXPECT_EQ(fresh.fsLimitSteps, c.limitSteps) << c.banner;

        // A failed flow solve takes no mechanics solve.
        const std::uint32_t before = fresh.mechSolves;
        flow.fail = true;
        EXPECT_FALSE(fresh.step(*fixture.model, spec, flow.flow(), 86400.0, 0)) << c.banner;
        EXPECT_EQ(fresh.mechSolves, before) << c.banner;
        fixture.setUniform(250e5, 0.3);
    }
}

TEST_F(CoupledColumn, PoreVolumeLawIsOneAtTheReference) {
    start();
    ASSERT_TRUE(coupling.geomechActive);
    const std::size_t n = fixture.model->cells.size();
    coupling.fixedStressTerms(*fixture.model, std::vector<double>(n, 0.0), coupling.geomechRefPressure);
    const GeomechanicsAddOn& terms = fixture.model->geomechanics();
    ASSERT_EQ(terms.gmA.size(), n);
    for (std::size_t c = 0; c < n; ++c) {
        EXPECT_GT(terms.gmB[c], 0.0) << c;
        EXPECT_NEAR(terms.gmA[c] + terms.gmB[c] * coupling.geomechRefPressure[c], 1.0, 1e-12) << c;
    }
}

TEST_F(CoupledColumn, WithoutGeomechTheStepIsTheFlowsNewtonSolve) {
    spec.enabled = false;
    start();
    EXPECT_TRUE(banner.empty());
    EXPECT_FALSE(coupling.geomechActive);
    ScriptedFlow flow(*fixture.model);
    EXPECT_TRUE(coupling.step(*fixture.model, spec, flow.flow(), 86400.0, 0));
    EXPECT_EQ(flow.solves, 1);
    EXPECT_EQ(coupling.mechSolves, 0u);
}

}  // namespace
}  // namespace zan
