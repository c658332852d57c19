// The calcite column example: acidic water flushes a water-filled column holding calcite. The
// dissolution front moves at the speed a batch equilibrium of the injected water with calcite
// predicts, the effluent leaves at calcite equilibrium, the chemistry balances, and with
// *GCPOROPERM the swept cells gain the pore space of the dissolved calcite.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chem/equilibrium.hpp"
#include "chem/geochem_runtime.hpp"
#include "sim/gc_run_fixture.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::cellColumn;

constexpr double kCalcitePerPoreVolume = 10.0;  // *GCMINERAL Calcite 10, mol per m3 PV
constexpr double kCells = 40.0;
constexpr double kPoreVolumesPerDay = 0.3 / 3.0;  // 0.3 m3/d into 3 m3 of pore volume

// Calcite dissolved by one kg of the injected water (mol) at the column's 10000 kPa, from a batch
// equilibrium with an excess of calcite: also its calcium at equilibrium (mol/kg), as it holds none.
double calciteBatch() {
    zan::chem::GeochemSpec g;
    g.databasePath = zan::testing::sourcePath("data/phreeqc.dat");
    g.elements = {"Na", "Cl", "Ca", "C"};
    g.equilibriumPhases = {"Calcite"};
    g.solventWater = true;
    g.solutions = {{"inj", 298.15, 2.7, 1.0, {{"Na", 0.01}, {"Cl", 0.012}}}};
    const auto rt = zan::chem::buildGeochemRuntime(g);
    zan::chem::EquilibriumInput in;
    in.totals = rt->solution("inj").result.totalMolality;
    in.totals[3] += 1.0;  // one mole of calcite: Ca and CO3
    in.totals[4] += 1.0;
    in.waterMass = 1.0;
    in.fixedWaterMass = true;
    in.pressure = 10000.0 / 101.325;
    const zan::chem::EquilibriumResult r = zan::chem::solveEquilibrium(*rt->problem, in, nullptr, false);
    EXPECT_TRUE(r.ok);
    return 1.0 - r.phaseAmount.at(0);
}

std::string exampleDeck() {
    std::ifstream in(zan::testing::sourcePath("examples/calcite_column/calcite_column.dat"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example with an exchanger (0.05 eq/m3 PV), aqueous diffusion (1e-6) and kinetic aragonite
// (1 mol/m3 PV) added.
std::string exchangerAndKineticDeck() {
    std::string deck = exampleDeck();
    const std::string phases = "*GCEQPHASES Calcite\n";
    deck.replace(deck.find(phases), phases.size(),
                 phases +
                     "*GCEXCHANGE X\n*GCDIFFC 1E-6\n*GCKINETIC Aragonite 50 1\n"
                     "*GCKINRATE Aragonite ACID -0.3 14.4 1.0 NEUTRAL -5.81 23.5\n");
    const std::string minerals = "*GCMINERAL Calcite 10\n";
    deck.replace(deck.find(minerals), minerals.size(), "*GCMINERAL Calcite 10 Aragonite 1\n*GCCEC 0.05\n");
    return deck;
}

class CalciteColumn : public zan::testing::GeochemRunTest {
  protected:
    zan::testing::ProgramResult run(const std::string& deckText, const std::string& name = "cc",
                                    std::vector<std::string> extra = {},
                                    std::vector<std::string> environment = {}) {
        return GeochemRunTest::run(deckText, name, std::move(extra), std::move(environment));
    }
    std::string cells(int report, const std::string& name = "cc") const {
        return GeochemRunTest::cells(report, name);
    }
};

TEST_F(CalciteColumn, FrontEffluentAndBalances) {
    const auto r = run(exampleDeck());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(
        r.out.find("geochemistry: 5 components (H Na Cl Ca C), 14 aqueous species, 1 equilibrium phases, "
                   "0 exchange species, CEC 0 eq/m3 PV"),
        std::string::npos)
        << r.out;
    const auto balance = zan::testing::massBalanceErrors(r.out);
    ASSERT_EQ(balance.size(), 7u) << r.out;
    for (const auto& [name, error] : balance) EXPECT_LT(std::fabs(error), 1e-6) << name;

    const double dissolved = calciteBatch();
    const double delta = 1000.0 * dissolved;  // per m3 of injected water
    // Reports 3 and 5 stand at 10 and 30 days: one and three pore volumes injected.
    for (const auto& [report, days] : {std::pair{3, 10.0}, std::pair{5, 30.0}}) {
        SCOPED_TRACE(days);
        const std::vector<double> calcite = cellColumn(cells(report), "gc_min_Calcite");
        int swept = 0;
        while (swept < static_cast<int>(calcite.size()) && calcite[swept] < 0.5 * kCalcitePerPoreVolume)
            ++swept;
        const double q = days * kPoreVolumesPerDay;
        const double predicted = q * delta / (kCalcitePerPoreVolume + delta);
        EXPECT_NEAR(swept / kCells, predicted, 2.0 / kCells);
    }
    // After three pore volumes the outlet water has passed calcite all the way: its calcium is the
    // batch equilibrium's.
    const std::string last = cells(5);
    const double ca = cellColumn(last, "gc_tot_Ca").back() - cellColumn(last, "gc_min_Calcite").back();
    EXPECT_NEAR(ca / cellColumn(last, "gc_w").back(), dissolved, 0.01 * dissolved);
}

TEST_F(CalciteColumn, SweptCellsGainTheCalcitePoreSpace) {
    std::string deck = exampleDeck();
    deck.replace(deck.find("*GEOCHEM\n"), 9, "*GEOCHEM\n*GCPOROPERM\n");
    const auto r = run(deck);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Water mass per m3 of reference pore volume: the porosity factor times 1000 kg/m3 (Bw 1, no
    // compressibility). A swept cell has lost its calcite (a little under the 10 mol/m3 given, part
    // of which dissolved into the resident water at the start) of 36.934 cm3/mol; the outlet keeps it.
    const std::vector<double> water = cellColumn(cells(5), "gc_w");
    EXPECT_NEAR(water.front(), 1000.0 * (1.0 + kCalcitePerPoreVolume * 36.934e-6), 0.002);
    EXPECT_NEAR(water.back(), 1000.0, 0.002);
}

// The assembled Jacobian against central differences of the residual, with the exchanger and the
// kinetic mineral in every cell.
TEST_F(CalciteColumn, JacobianMatchesFiniteDifferences) {
    for (const char* at : {"0,1,40", "12,2,40"}) {
        SCOPED_TRACE(at);
        const auto r =
            run(exchangerAndKineticDeck(), "fd", {"--tend", "2"}, {std::string("ZAN_FDJAC=") + at});
        const std::string verdict = fdJacobianVerdict(r);
        ASSERT_FALSE(verdict.empty()) << r.out << r.err;
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << r.out;
    }
}

// A run resumed from its restart file of the third report writes the continuous run's summary.
TEST_F(CalciteColumn, RestartReproducesTheContinuousRun) {
    const std::string deck = exchangerAndKineticDeck();
    const auto full = run(deck, "full", {"--write-restart", "3", "--keep-restarts"});
    ASSERT_EQ(full.exitCode, 0) << full.out << full.err;
    // Kinetic sources count as inflow of their equations: every entry balances.
    for (const auto& [name, error] : zan::testing::massBalanceErrors(full.out))
        EXPECT_LT(std::fabs(error), 1e-6) << name;
    const auto resumed = run(deck, "resumed", {"--restart", prefix("full") + "_0003.rst"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(zan::testing::slurp(prefix("resumed") + "_summary.csv"),
              zan::testing::slurp(prefix("full") + "_summary.csv"));
    EXPECT_EQ(zan::testing::slurp(cells(5, "resumed")), zan::testing::slurp(cells(5, "full")));
}

}  // namespace
