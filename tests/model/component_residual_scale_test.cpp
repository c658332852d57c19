// The Newton acceptance measures each fluid component's residual by the pore volume it stands for
// (its mass over the component's field-average density), not by the cell's whole fluid mass: a gas
// residual that is a small share of an oil-rich cell's mass but a large share of its gas fails the
// tolerance, and a closed box of nearly incompressible oil with a little free gas keeps its gas and
// its pressure while the gas rises through the oil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "fluids/black_oil_natural.hpp"
#include "model/assembly_states.hpp"
#include "model/model_fixture.hpp"
#include "sim/run_output.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"
#include "support/units.hpp"

namespace zan {
namespace {

using modeltest::ModelFixture;

constexpr int kWaterEquation = 0;
constexpr int kOilEquation = 1;
constexpr int kGasEquation = 2;
constexpr double kCnvTolerance = 1e-3;
constexpr double kBalanceTolerance = 1e-7;

// The fixture's SPE1 black oil at 18 bar: oil with a little dissolved gas, 2 % free gas, so that the
// gas is a small share of every cell's fluid mass.
struct OilRichCells : ::testing::Test {
    ModelFixture<3> f;
    Model<3>& m = *f.model;
    std::size_t n = 0;

    void SetUp() override {
        f.setUniform(18e5, 0.2, 0.02, kThreePhase);
        m.updateCellProperties();
        n = static_cast<std::size_t>(f.cellCount());
    }
    double cellMass(std::size_t c) const { return m.cells[c].poreVolume * m.props[c].fluidDensity.value; }
    double totalMass() const {
        double mass = 0.0;
        for (std::size_t c = 0; c < n; ++c) mass += cellMass(c);
        return mass;
    }
    double totalPoreVolume() const {
        double pv = 0.0;
        for (std::size_t c = 0; c < n; ++c) pv += m.cells[c].poreVolume;
        return pv;
    }
};

// A residual of half the tolerance in terms of the cell's (or the field's) fluid mass: the minor gas
// fails, the oil and the water, which are most of that mass, still pass.
TEST_F(OilRichCells, MinorGasResidualFailsWhereTheFluidMassWouldPassIt) {
    const double dt = testing::kDay;
    // The gas is some fifty times less dense in its phases than the cells' fluid.
    ASSERT_LT(modeltest::measureDensity(m, kGasEquation), 0.05 * m.props[3].fluidDensity.value);

    struct Case {
        const char* name;
        int equation;
        bool fails;  // both the local CNV and the material balance exceed their tolerances
    };
    const Case cases[] = {
        {"gas", kGasEquation, true},
        {"oil", kOilEquation, false},
        {"water", kWaterEquation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t e = static_cast<std::size_t>(c.equation);
        const double density = modeltest::measureDensity(m, c.equation);

        // Cell 3 alone: half the CNV tolerance of its fluid mass.
        std::vector<double> residual(n * 3, 0.0);
        residual[3 * 3 + e] = 0.5 * kCnvTolerance * cellMass(3) / dt;
        const NewtonMeasures local = m.convergenceMeasures(residual, dt, kCnvTolerance);
        const double cnv = 0.5 * kCnvTolerance * cellMass(3) / (m.cells[3].poreVolume * density);
        EXPECT_NEAR(local.maxCnv, cnv, 1e-12 * cnv);
        EXPECT_EQ(local.maxCnvCell, 3);
        EXPECT_EQ(local.maxCnv > kCnvTolerance, c.fails) << local.maxCnv;
        EXPECT_NEAR(m.cnvByEquation(residual, dt)[e], cnv, 1e-12 * cnv);  // measured the same way

        // Every cell alike, in all half the balance tolerance of the field's fluid mass: each cell is
        // far inside the local tolerance, the sum is what counts.
        residual.assign(n * 3, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            residual[i * 3 + e] = 0.5 * kBalanceTolerance * totalMass() / (static_cast<double>(n) * dt);
        const NewtonMeasures field = m.convergenceMeasures(residual, dt, kCnvTolerance);
        const double balance = 0.5 * kBalanceTolerance * totalMass() / (totalPoreVolume() * density);
        EXPECT_NEAR(field.materialBalanceUnweighted, balance, 1e-9 * balance);
        EXPECT_LT(field.maxCnv, kCnvTolerance);
        EXPECT_EQ(field.materialBalanceUnweighted > kBalanceTolerance, c.fails)
            << field.materialBalanceUnweighted;
    }
}

// A component without mass anywhere (no free gas, dead oil) keeps the cell's fluid mass as its scale.
TEST(ComponentResidualScale, ComponentWithoutMassKeepsTheFluidMass) {
    ModelFixture<3> f;
    Model<3>& m = *f.model;
    f.setUniform(18e5, 0.2, 0.0, kUndersaturatedOil);  // x[2] = Rs = 0: dead oil
    m.updateCellProperties();
    ASSERT_EQ(m.props[3].phaseProps.x[1][kGasEquation].value, 0.0);
    std::vector<double> residual(static_cast<std::size_t>(f.cellCount()) * 3, 0.0);
    const double dt = testing::kDay;
    residual[3 * 3 + kGasEquation] = 0.25 * m.cells[3].poreVolume * m.props[3].fluidDensity.value / dt;
    EXPECT_NEAR(m.convergenceMeasures(residual, dt, kCnvTolerance).maxCnv, 0.25, 1e-12);
}

// The measures keep the component densities of an evaluation for the later residuals measured at
// it: a model stepped through several states, each measured twice, gives at every state the
// measures of a model that starts there, and the densities of that state.
TEST(ComponentResidualScale, KeptDensitiesFollowEachNewEvaluation) {
    struct State {
        const char* name;
        double pressure;
        double sw;
        double sg;
    };
    const State states[] = {
        {"18 bar, 2 % gas", 18e5, 0.2, 0.02},
        {"25 bar, 10 % gas", 25e5, 0.2, 0.10},
        {"12 bar, 30 % gas", 12e5, 0.3, 0.30},
        {"18 bar, 2 % gas again", 18e5, 0.2, 0.02},
    };
    ModelFixture<3> stepped;
    Model<3>& m = *stepped.model;
    const std::size_t n = static_cast<std::size_t>(stepped.cellCount());
    const double dt = testing::kDay;
    std::vector<double> residual(n * 3, 0.0);
    for (std::size_t i = 0; i < residual.size(); ++i) residual[i] = 1e-6 * static_cast<double>(i % 7 + 1);
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        stepped.setUniform(s.pressure, s.sw, s.sg, kThreePhase);
        m.updateCellProperties();
        ModelFixture<3> fresh;
        fresh.setUniform(s.pressure, s.sw, s.sg, kThreePhase);
        fresh.model->updateCellProperties();
        const NewtonMeasures expected = fresh.model->convergenceMeasures(residual, dt, kCnvTolerance);
        for (int pass = 0; pass < 2; ++pass) {
            m.updateCellProperties();  // the records of this state are kept
            const NewtonMeasures got = m.convergenceMeasures(residual, dt, kCnvTolerance);
            EXPECT_EQ(got.maxCnv, expected.maxCnv) << "pass " << pass;
            EXPECT_EQ(got.materialBalance, expected.materialBalance) << "pass " << pass;
            EXPECT_EQ(got.cnvByEquation, expected.cnvByEquation) << "pass " << pass;
            EXPECT_EQ(m.cnvByEquation(residual, dt), fresh.model->cnvByEquation(residual, dt));
        }
        const double gasDensity = modeltest::measureDensity(m, kGasEquation);
        std::vector<double> gasOnly(n * 3, 0.0);
        gasOnly[3 * 3 + kGasEquation] = 1e-3 * m.cells[3].poreVolume * gasDensity / dt;
        EXPECT_NEAR(m.convergenceMeasures(gasOnly, dt, kCnvTolerance).maxCnv, 1e-3, 1e-12);
    }
}

// 20 x 1 x 20 cells of 25 x 25 x 2.5 ft: oil with the formation factors of SPE10 model 1 (a
// compressibility of 1e-6 1/psi), gas whose reservoir density is its surface density (1 kg/m3), a
// rock compressibility of 1e-6 1/psi, free gas (Sg 0.3) in the lower half below gas-free oil, a
// uniform 1000 psia and no wells: the gas rises through the oil and nothing leaves the box.
std::string closedBoxDeck() {
    return R"(*TITLE1 'CLOSED BOX'
*INUNIT *FIELD
*GRID *CART 20 1 20
*KDIR *DOWN
*DI *CON 25
*DJ *CON 25
*DK *CON 2.5
*DTOP 20*1000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*CPOR 1.0E-6
*PRPOR 1000
*MODEL *BLACKOIL
*PVT *EG
    14.7   0.0   1.000001  5.614583  0.999999  0.009999
    1000   0.0   1.000000  5.614584  1.000000  0.010000
   10000   0.0   0.999990  5.614585  1.000010  0.010010
*DENSITY *OIL 43.68
*DENSITY *WATER 62.43
*DENSITY *GAS 0.0624
*REFPW 1000
*BWI 1.0
*CW 3.0E-6
*VWI 0.3
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.2   0      1      0
    1.0   1      0      0
*SGT
    0     0      1      0
    0.05  0.001  0.9    0
    0.5   0.3    0.05   0
    0.8   1      0      0
*INITIAL
*USER_INPUT
*PRES *CON 1000
*SW *CON 0.2
*SO *KVAR 0.8 0.8 0.8 0.8 0.8 0.8 0.8 0.8 0.8 0.8 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5
*SG *KVAR 0 0 0 0 0 0 0 0 0 0 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3
*NUMERICAL
*DTMAX 10
*RUN
*DATE 2000 1 1
*TIME 300 *TIME 600 *TIME 900 *TIME 1200 *TIME 1500 *TIME 1800 *TIME 2100 *TIME 2400 *TIME 2700 *TIME 3000
*STOP
)";
}

// One column of a table file that a run wrote.
std::vector<double> tableColumn(const std::string& path, const std::string& name) {
    std::vector<double> values;
    for (const auto& row : testing::tableRows(testing::readText(path))) values.push_back(row.at(name));
    return values;
}

class ClosedBoxRun : public testing::ScratchFolderTest {};

// OPM Flow holds this box within 3.3 psi; the fluid-mass measures let the gas drift away, and with
// it the pressure (83 psi in 3000 days).
TEST_F(ClosedBoxRun, HoldsItsGasAndPressureWhileTheGasRises) {
    const std::string deck = file("closed_box.dat", closedBoxDeck());
    const std::string out = (folder_ / "run").string();
    const auto r = testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", out, "--threads", "1"}, folder_);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::vector<double> pressure = tableColumn(out + "_summary.csv", "FPR");
    ASSERT_EQ(pressure.size(), 11u);  // the start and ten reports
    for (std::size_t k = 0; k < pressure.size(); ++k) {
        EXPECT_GT(pressure[k], 0.0) << "report " << k;
        EXPECT_NEAR(pressure[k], pressure.front(), 5.0) << "report " << k;
    }
    const std::vector<double> gas = tableColumn(out + "_masses.csv", "M_GAS");
    ASSERT_EQ(gas.size(), 11u);
    EXPECT_GT(gas.front(), 500.0);  // kg
    EXPECT_NEAR(gas.back(), gas.front(), 1e-4 * gas.front());
}

}  // namespace
}  // namespace zan
