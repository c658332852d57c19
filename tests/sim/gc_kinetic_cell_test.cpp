// Kinetic calcite in one closed cell of acidic water: the simulator's amounts follow a fine-step
// integration of the rate law through the cell's equilibrium, done here step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chem/equilibrium.hpp"
#include "chem/geochem_runtime.hpp"
#include "chem/mineral_rates.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace gc_kinetic_cell_test {

// One cubic metre of rock at 30 % porosity, water-filled at its reference pressures (1000 kg of water
// per m3 of pore volume), 25 C, the chemistry at 1 atm.
const char* const kDeck = R"(*TITLE1 'Kinetic calcite'
*INUNIT *SI
*GRID *CART 1 1 1
*DI *CON 1
*DJ *CON 1
*DK *CON 1
*DTOP 1000
*POR *CON 0.3
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 100
*CPOR 1E-6
*PRPOR 10000
*MODEL *OILWATER
*TRES 25
*PVT
    5000    0    1.0100   10    1.00   0.01
   20000    0    1.0080   10    1.00   0.01
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 10000
*BWI 1.0
*CW 4.5E-7
*VWI 1.0
*CVW 0.0
*GEOCHEM
*GCDATABASE 'phreeqc.dat'
*GCELEMENTS Na Cl Ca C
*GCSOLVENT *WATER
*GCPCHEM 101.325
*GCKINETIC Calcite 0.5 5 0.6667
*GCKINRATE Calcite ACID -0.3 14.4 1.0 NEUTRAL -5.81 23.5
*GCSOLUTION acid 25 2.5 Na 0.01 Cl 0.013 Ca 1E-6 C 1E-6
*ROCKFLUID
*RPT 1
*SWT
    0.00  0.0     1.0     0
    1.00  1.0     0.0     0
*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 1.0
*GCINITSOL acid
*GCMINERAL Calcite 5
*NUMERICAL
*DTMAX 0.0002
*RUN
*DATE 2024 1 1
*TIME 0.01
*TIME 0.03
*TIME 0.1
*STOP
)";

// The closed cell integrated with explicit fourth-order Runge-Kutta steps of dt seconds: totals per
// m3 of pore volume with 1000 kg of water, the calcite amount, the rate from the cell's equilibrium.
std::vector<double> integrate(const std::vector<double>& reportDays, double dt) {
    zan::chem::GeochemSpec g;
    g.databasePath = zan::testing::sourcePath("data/phreeqc.dat");
    g.elements = {"Na", "Cl", "Ca", "C"};
    g.solventWater = true;
    g.kineticMinerals = {{"Calcite", 0.5, 5.0, 0.6667, {{-0.3, 14.4, 1.0}, {-5.81, 23.5, 0.0}}}};
    g.solutions = {{"acid", 298.15, 2.5, 1.0, {{"Na", 0.01}, {"Cl", 0.013}, {"Ca", 1e-6}, {"C", 1e-6}}}};
    const auto rt = zan::chem::buildGeochemRuntime(g);
    const zan::chem::EquilibriumPhase& calcite = rt->system.phases.at(0);
    const int R = rt->numComponents;

    std::vector<double> state = rt->initialState("acid", 1000.0, {}, false);
    state.push_back(5.0);
    zan::chem::EquilibriumGuess warm;
    const auto rate = [&](const std::vector<double>& s) {
        zan::chem::EquilibriumInput in;
        in.totals.assign(s.begin(), s.begin() + R);
        in.waterMass = 1000.0;
        in.fixedWaterMass = true;
        in.phaseAllowed = rt->equilibriumPhaseFlags;  // calcite reacts only through its rate
        const zan::chem::EquilibriumResult r =
            zan::chem::solveEquilibrium(*rt->problem, in, warm.valid ? &warm : nullptr, false);
        EXPECT_TRUE(r.ok);
        warm = r.guess;
        std::vector<zan::AD<2>> lnA;
        for (const double a : r.logActivity) lnA.emplace_back(a);
        const double m = s[static_cast<std::size_t>(R)];
        const double k =
            zan::chem::mineralRates<2>(*rt, 0, zan::AD<2>(m), lnA, zan::AD<2>(298.15), 0.0).value;
        std::vector<double> d(s.size(), 0.0);
        for (int j = 0; j < R; ++j)
            d[static_cast<std::size_t>(j)] = calcite.stoichiometry[static_cast<std::size_t>(j)] * k;
        d[static_cast<std::size_t>(R)] = -k;
        return d;
    };
    const auto axpy = [](const std::vector<double>& s, const std::vector<double>& d, double h) {
        std::vector<double> out = s;
        for (std::size_t i = 0; i < s.size(); ++i) out[i] += h * d[i];
        return out;
    };
    std::vector<double> amounts;
    double t = 0.0;
    for (const double day : reportDays) {
        const double end = day * 86400.0;
        while (t < end - 1e-9) {
            const double h = std::min(dt, end - t);
            const auto k1 = rate(state);
            const auto k2 = rate(axpy(state, k1, 0.5 * h));
            const auto k3 = rate(axpy(state, k2, 0.5 * h));
            const auto k4 = rate(axpy(state, k3, h));
            for (std::size_t i = 0; i < state.size(); ++i)
                state[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
            t += h;
        }
        amounts.push_back(state[static_cast<std::size_t>(R)]);
    }
    return amounts;
}

class KineticCell : public zan::testing::ScratchFolderTest {};

TEST_F(KineticCell, FollowsTheRateLawIntegration) {
    const std::string deck = file("cell.dat", kDeck);
    const auto r =
        zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "k").string(), "--cells", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(
        r.out.find("geochemistry: 5 components (H Na Cl Ca C), 14 aqueous species, 1 equilibrium phases, 0 "
                   "exchange species, CEC 0 eq/m3 PV\n"),
        std::string::npos)
        << r.out;
    for (const auto& [name, error] : zan::testing::massBalanceErrors(r.out))
        EXPECT_LT(std::fabs(error), 1e-6) << name;
    const std::vector<double> days = {0.01, 0.03, 0.1};
    const std::vector<double> reference = integrate(days, 2.0);
    for (std::size_t i = 0; i < days.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "k_cells_%04d.csv", static_cast<int>(i + 1));
        const double simulated = zan::testing::cellColumn((folder_ / name).string(), "gc_kin_Calcite").at(0);
        const double dissolved = 5.0 - reference[i];
        SCOPED_TRACE(days[i]);
        EXPECT_GT(dissolved, 0.0);
        EXPECT_NEAR(5.0 - simulated, dissolved, 0.01 * dissolved);
    }
}

}  // namespace gc_kinetic_cell_test
