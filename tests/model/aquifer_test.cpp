// Analytic aquifers in the cell model: the influence function, the influx law with its guard against
// a table that is not concave, and the terms an assembly receives for inflow, cut-off and outflow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/aquifer.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"
#include "solvers/block_system.hpp"

namespace zan {
namespace {

using modeltest::ModelFixture;
using modeltest::ProbeFluid;

TEST(AquiferInfluence, BuiltInFunctionAndTables) {
    struct Case {
        const char* what;
        std::vector<double> td, pd;
        double tD, pD, slope;
    };
    const double pi = std::numbers::pi;
    const std::vector<double> td = {0.5, 1.0, 2.0}, pd = {0.4, 0.6, 0.9};
    const std::vector<Case> cases = {
        {"small times: 2 sqrt(tD / pi)",
         {},
         {},
         1e-6,
         2.0 * std::sqrt(1e-6 / pi),
         1.0 / std::sqrt(pi * 1e-6)},
        {"first table point, as a line through the origin", {}, {}, 0.01, 0.112, 11.2},
        {"between 20 and 30", {}, {}, 25.0, 2.0535, (2.147 - 1.96) / 10.0},
        {"the last table point", {}, {}, 1000.0, 3.86, (3.86 - 3.809) / 100.0},
        {"large times: (ln tD + 0.80907) / 2", {}, {}, 5000.0, 4.663132, 0.5 / 5000.0},
        {"tD floored at 1e-12", {}, {}, 0.0, 2.0 * std::sqrt(1e-12 / pi), 1.0 / std::sqrt(pi * 1e-12)},
        {"table below its first point", td, pd, 0.25, 0.2, 0.8},
        {"table inside", td, pd, 1.5, 0.75, 0.3},
        {"table beyond its last point", td, pd, 3.0, 1.2, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Aquifer a;
        a.td = c.td;
        a.pd = c.pd;
        const auto [pD, slope] = a.influence(c.tD);
        EXPECT_NEAR(pD, c.pD, 1e-6 * c.pD);
        EXPECT_NEAR(slope, c.slope, 1e-9 * c.slope);
    }
}

TEST(AquiferInfluence, InfluxLaws) {
    AquiferConnection c;
    c.fraction = 0.25;
    c.initialPressure = 2e7;
    c.aquiferPressure = 1.9e7;
    c.startPressure = 1.8e7;
    c.cumulativeVolume = 40.0;

    // Fetkovich: b (p_a - (p_start + p) / 2), b tending to J f for short steps.
    Aquifer f;
    f.method = 1;
    f.J = 2e-8;
    f.Wc = 5e-3;
    for (const double dt : {86400.0, 1e-3}) {
        const AquiferInfluxLaw law = aquiferInfluxLaw(f, 1, c, 0.0, dt);
        const double b = -f.Wc * c.fraction * std::expm1(-f.J * dt / f.Wc) / dt;
        EXPECT_NEAR(law.constant - law.slope * 1.85e7, b * (1.9e7 - 0.5 * (1.8e7 + 1.85e7)), 1e-13 * b * 2e7);
        if (dt < 1.0) {
            EXPECT_NEAR(2.0 * law.slope, f.J * c.fraction, 1e-9 * f.J);
        }
    }

    // Carter-Tracy: (tD1 - tD0) / (dt (pD - tD0 pD')) (U f (p_a0 - p) - pD' W).
    Aquifer ct;
    ct.U = 1e-2;
    ct.tau = 86400.0;
    const double time = 5.0 * 86400.0, dt = 86400.0;
    const auto [pD, slope] = ct.influence(6.0);
    const AquiferInfluxLaw law = aquiferInfluxLaw(ct, 1, c, time, dt);
    const double k = 1.0 / (dt * (pD - 5.0 * slope));
    const double p = 1.95e7;
    EXPECT_NEAR(law.constant - law.slope * p, k * (ct.U * 0.25 * (2e7 - p) - slope * 40.0),
                1e-13 * k * ct.U * 2e7);

    // *AQHISTORY *SURFACE: the cumulative influx weighs as W / Bw (here Bw = 1.25).
    ct.historyScale = 0.8;
    const AquiferInfluxLaw surface = aquiferInfluxLaw(ct, 1, c, time, dt);
    EXPECT_NEAR(surface.constant - surface.slope * p, k * (ct.U * 0.25 * (2e7 - p) - slope * 0.8 * 40.0),
                1e-13 * k * ct.U * 2e7);
    EXPECT_DOUBLE_EQ(surface.slope, law.slope);

    // Constant flux: the connection's fraction of the aquifer's mass rate, whatever the cell pressure.
    Aquifer flux;
    flux.method = 2;
    flux.flux = -3e-3;
    const AquiferInfluxLaw constant = aquiferInfluxLaw(flux, 1, c, time, dt);
    EXPECT_DOUBLE_EQ(constant.constant, 0.25 * -3e-3);
    EXPECT_EQ(constant.slope, 0.0);
}

TEST(AquiferInfluence, ATableThatIsNotConcaveStopsWithTheAquiferAndTheTime) {
    Aquifer a;
    a.tau = 1.0;
    a.U = 1.0;
    a.td = {1.0, 2.0};
    a.pd = {0.1, 2.0};
    AquiferConnection c;
    c.fraction = 1.0;
    // At tD = 2 after tD = 1.5: pD - tD0 pD' = 2 - 1.5 * 1.9 < 0.
    try {
        aquiferInfluxLaw(a, 3, c, 1.5, 0.5);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "*AQUIFER 3: the influence function is not concave at dimensionless time 2 (pD - tD pD' <= 0; "
            "check *AQFUNC)");
    }
    // From the start of the history the same table is usable.
    EXPECT_NO_THROW(aquiferInfluxLaw(a, 3, c, 0.0, 0.5));
}

// The probe fluid whose pure water forms a water phase (1000 kg/m3 at 10 MPa, 1e-9 1/Pa, 1 cP).
class WaterProbe final : public ProbeFluid<2> {
  public:
    void flash(int, const Value& p, const Value*, const Value&, Props& out) const override {
        out = Props{};
        out.present[0] = true;
        out.rho[0] = 1000.0 * (1.0 + 1e-9 * (p - 1e7));
        out.mu[0] = Value(1e-3);
        out.x[0][0] = Value(1.0);
    }
    // Cell 0 holds oil only.
    void evaluateCell(int cell, int region, const double* x, std::uint8_t state, const Value& t, Props& out,
                      Value sat[3]) const override {
        ProbeFluid<2>::evaluateCell(cell, region, x, state, t, out, sat);
        if (cell != 0) return;
        out.present = {false, true, false};
        sat[0] = Value(0.0);
        sat[1] = Value(1.0);
    }
};

struct Assembled {
    std::vector<double> residual;
    std::vector<double> jacobian;
};

Assembled assembleOnce(Model<2>& m) {
    BlockPattern<2> pattern;
    m.buildPattern(pattern);
    Assembled a;
    m.assemble(86400.0, pattern, a.residual);
    a.jacobian = pattern.values;
    return a;
}

// A Fetkovich aquifer on every lateral edge face of the 3 x 2 x 2 model at 20 MPa; cell 0 holds no
// water. The aquifer pressure of every connection is then set to `aquiferPressure`.
struct AquiferModel {
    std::shared_ptr<WaterProbe> fluid = std::make_shared<WaterProbe>();
    ModelFixture<2> f{ModelFixture<2>::defaultOptions(), fluid};

    AquiferModel(bool leak, double aquiferPressure, bool shared = false) {
        f.setUniform(2e7, 0.5);
        f.model->saveTimeLevel();
        f.model->updateCellProperties();
        AquiferSpec spec;
        spec.connection = AquiferAttachment::Boundary;
        spec.method = AquiferMethod::Fetkovich;
        spec.radiusRatio = 10.0;
        spec.leak = leak;
        spec.shared = shared;
        f.spec.grid.aquifers = {spec};
        ::testing::internal::CaptureStdout();
        setupAquifers(f.spec, f.grid, *f.model);
        ::testing::internal::GetCapturedStdout();
        for (AquiferConnection& c : f.model->aquifers().connections) c.aquiferPressure = aquiferPressure;
    }

    // The assembly with the aquifer minus the assembly without it.
    Assembled difference() {
        const Assembled with = assembleOnce(*f.model);
        f.model->installAquifers(nullptr);
        const Assembled without = assembleOnce(*f.model);
        Assembled d = with;
        for (std::size_t i = 0; i < d.residual.size(); ++i) d.residual[i] -= without.residual[i];
        for (std::size_t i = 0; i < d.jacobian.size(); ++i) d.jacobian[i] -= without.jacobian[i];
        return d;
    }
};

bool allZero(const std::vector<double>& v) {
    for (double x : v)
        if (x != 0.0) return false;
    return true;
}

TEST(AquiferTerms, InflowCutOffAndOutflow) {
    {
        SCOPED_TRACE("without *AQLEAK an aquifer below the cells gives nothing, derivatives included");
        AquiferModel m(false, 1.5e7);
        const Assembled d = m.difference();
        EXPECT_TRUE(allZero(d.residual));
        EXPECT_TRUE(allZero(d.jacobian));
    }
    {
        SCOPED_TRACE("with *AQLEAK the cells' water flows out, except from the cell without water");
        AquiferModel m(true, 1.5e7);
        const Assembled d = m.difference();
        EXPECT_EQ(d.residual[0], 0.0);
        EXPECT_EQ(d.residual[1], 0.0);
        for (int cell = 1; cell < m.f.cellCount(); ++cell) EXPECT_GT(d.residual[2 * cell], 0.0) << cell;
    }
    {
        SCOPED_TRACE("inflow: water enters every connected cell, the cell without water included");
        AquiferModel m(false, 2.5e7);
        const Assembled d = m.difference();
        for (int cell = 0; cell < m.f.cellCount(); ++cell) {
            EXPECT_LT(d.residual[2 * cell], 0.0) << cell;
            EXPECT_EQ(d.residual[2 * cell + 1], 0.0) << cell;
        }
        EXPECT_FALSE(allZero(d.jacobian));
    }
}

TEST(AquiferTerms, FetkovichHistoryAfterAnAcceptedStep) {
    // Inflow lowers the aquifer pressure by dt q / (Wc f); the inflow totals hold dt times the mass.
    AquiferModel m(false, 2.5e7);
    const double dt = 86400.0;
    AquiferAddOn& a = m.f.model->aquifers();
    const std::vector<AquiferConnection> before = a.connections;
    m.f.model->acceptStep(dt);
    double mass = 0.0;
    for (std::size_t i = 0; i < a.connections.size(); ++i) {
        const AquiferConnection& c = a.connections[i];
        const double q = c.lastRate;
        EXPECT_GT(q, 0.0);
        EXPECT_NEAR(c.aquiferPressure, 2.5e7 - dt * q / (a.aquifers[0].Wc * c.fraction), 1e-6);
        EXPECT_DOUBLE_EQ(c.startPressure,
                         m.f.model->props[static_cast<std::size_t>(c.cell)].phasePressure[0].value);
        EXPECT_EQ(before[i].cumulativeMass, 0.0);
        mass += c.cumulativeMass;
    }
    ASSERT_EQ(a.inflow.size(), 2u);
    EXPECT_NEAR(a.inflow[0], mass, 1e-9 * mass);
    EXPECT_EQ(a.inflow[1], 0.0);
    EXPECT_DOUBLE_EQ(a.time, dt);
}

TEST(AquiferTerms, SharedAquiferFallsByTheWholeInflux) {
    // *AQSHARE: one tank behind every connection, so each connection's pressure falls by dt times the
    // aquifer's whole influx over Wc, whatever its own rate (the first connection starts higher and
    // takes more; on its own it would fall by dt q / (Wc f)).
    AquiferModel m(false, 2.5e7, true);
    const double dt = 86400.0;
    AquiferAddOn& a = m.f.model->aquifers();
    ASSERT_GT(a.connections.size(), 1u);
    a.connections[0].aquiferPressure = 3e7;
    const std::vector<AquiferConnection> before = a.connections;
    m.f.model->acceptStep(dt);
    double total = 0.0;
    for (const AquiferConnection& c : a.connections) total += c.lastRate;
    EXPECT_GT(a.connections[0].lastRate / a.connections[0].fraction,
              a.connections[1].lastRate / a.connections[1].fraction);
    for (std::size_t i = 0; i < a.connections.size(); ++i)
        EXPECT_NEAR(a.connections[i].aquiferPressure,
                    before[i].aquiferPressure - dt * total / a.aquifers[0].Wc, 1e-6)
            << i;
}

// Reductions of a run over two ranks whose other rank holds a mirror image of this one: the sums
// double, the maxima stay; the sums made are counted.
int rankSumsMade = 0;
void mirrorSums(std::vector<double>& values) {
    ++rankSumsMade;
    for (double& v : values) v *= 2.0;
}
void mirrorMaxima(std::vector<double>&) {}

TEST(AquiferTerms, OverRanksTheTotalsAreTheWholeAquifers) {
    AquiferModel one(false, 2.5e7, true);
    const std::vector<AquiferConnection> alone = one.f.model->aquifers().connections;
    const Aquifer whole = one.f.model->aquifers().aquifers.at(0);

    // The same cells spread over ranks, the other rank's connections a mirror of these.
    AquiferModel m(false, 2.5e7, true);
    m.f.model->setRankCells(m.f.cellCount(), &mirrorSums, &mirrorMaxima);
    ::testing::internal::CaptureStdout();
    setupAquifers(m.f.spec, m.f.grid, *m.f.model);
    const std::string line = ::testing::internal::GetCapturedStdout();
    const AquiferAddOn& a = m.f.model->aquifers();
    ASSERT_EQ(a.connections.size(), alone.size());
    // Each connection's share of the doubled aquifer is half its share alone.
    for (std::size_t i = 0; i < alone.size(); ++i)
        EXPECT_DOUBLE_EQ(a.connections[i].fraction, 0.5 * alone[i].fraction) << i;
    EXPECT_NE(line.find(std::to_string(2 * alone.size()) + " connections (at most " +
                        std::to_string(alone.size()) + " on one rank)"),
              std::string::npos)
        << line;

    // A rank without connections of its own still adds the shared aquifer's influx with the others.
    ModelFixture<2> empty{ModelFixture<2>::defaultOptions(), std::make_shared<WaterProbe>()};
    empty.setUniform(2e7, 0.5);
    empty.model->updateCellProperties();
    empty.model->setRankCells(empty.cellCount(), &mirrorSums, &mirrorMaxima);
    std::vector<AquiferConnection> none;
    empty.model->installAquifers(std::make_unique<AquiferAddOn>(std::vector<Aquifer>{whole}, none,
                                                                empty.model->makeAquiferTerms(), 2));
    rankSumsMade = 0;
    empty.model->acceptStep(86400.0);
    EXPECT_EQ(rankSumsMade, 1);
    EXPECT_DOUBLE_EQ(empty.model->aquifers().time, 86400.0);
}

TEST(AquiferTerms, SetUpNeedsAWaterPhase) {
    // The probe's own flash forms no phase.
    ModelFixture<2> f{ModelFixture<2>::defaultOptions(), std::make_shared<ProbeFluid<2>>()};
    f.setUniform(2e7, 0.5);
    f.model->updateCellProperties();
    AquiferSpec spec;
    spec.connection = AquiferAttachment::Boundary;
    f.spec.grid.aquifers = {spec};
    try {
        setupAquifers(f.spec, f.grid, *f.model);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "*AQUIFER: component 1 does not form a water phase at the aquifer conditions (*AQFRCOMP is not "
            "supported)");
    }
    EXPECT_TRUE(f.model->aquifers().connections.empty());
}

}  // namespace
}  // namespace zan
