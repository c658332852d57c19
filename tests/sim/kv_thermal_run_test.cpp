// *MODEL *KVTHERMAL runs of zansim: hot water driving a temperature front through a water-filled
// core, and the derivative check on a three-component case with cells in three phases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/if97.hpp"
#include "fluids/kv_thermal_fluid.hpp"
#include "load/case_loader.hpp"
#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::balanceFigure;
using zan::testing::cellColumn;
using zan::testing::runProgram;

class KvThermalRun : public zan::testing::ScratchFolderTest {
  protected:
    zan::testing::ProgramResult run(const std::string& name, const std::string& deck,
                                    std::vector<std::string> env = {}) {
        env.push_back("OMP_NUM_THREADS=1");
        return runProgram(ZANSIM_PROGRAM,
                          {file(name + ".dat", deck), "--out", (folder_ / name).string(), "--cells", "csv"},
                          env);
    }
    std::vector<double> column(const std::string& name, const std::string& report, const std::string& what) {
        return cellColumn((folder_ / (name + "_cells_" + report + ".csv")).string(), what);
    }
};

// "FDJAC ... -> PASS" or the verdict line found.
std::string fdVerdict(const std::string& out) {
    const std::size_t line = out.find("FDJAC ");
    if (line == std::string::npos) return "no FDJAC line";
    return out.substr(line, out.find('\n', line) - line);
}

// 40 cells of 1 x 1 x 1 m filled with water at 50 C and 5 MPa; water of 150 C is injected at
// 0.5 m3/d (surface) into the first cell and produced from the last. No heat loss; a rock heat
// capacity of 2350 kJ/(m3 K) and almost no conduction.
const char* const kHotWaterDeck = R"(*INUNIT *SI
*GRID *CART 40 1 1
*DI *CON 1
*DJ *CON 1
*DK *CON 1
*DTOP 40*1000
*POR *CON 0.3
*PERMI *CON 5000
*PERMJ *CON 5000
*PERMK *CON 5000
*THCONR *CON 0.01
*HEATCR *CON 2350
*MODEL *KVTHERMAL 2 2 2 1
*COMPNAME 'WATER' 'OIL'
*CMM 0.01802 0.4
*MOLDEN 0 2000
*AVISC 0 10
*TCRIT 374
*ROCKFLUID
*RPT 1
*SWT
0.2 0 1
1.0 1 0
*INITIAL
*USER_INPUT
*PRES *CON 5000
*SW *CON 1
*TEMPER *CON 50
*NUMERICAL
*DTMAX 0.25
*RUN
*DATE 2024 1 1
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER 1 0
*TINJW 150
*OPERATE *MAX *STW 0.5
*OPERATE *MAX *BHP 20000
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'INJ'
1 1 1 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 5000
*PERF *GEO 'PROD'
40 1 1 1.0
*TIME 20
*STOP
)";

TEST_F(KvThermalRun, HotWaterFrontLiesWhereTheEnergyBalancePutsIt) {
    const auto r = run("hot", kHotWaterDeck);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The in-place line: two components in kg and the energy in J, on one line.
    const std::size_t at = r.out.find("K-value thermal model (2 components): WATER ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(line.find(" kg OIL 0 kg energy "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), " J");
    for (const char* name : {"WATER", "OIL", "ENERGY"})
        EXPECT_LT(std::fabs(balanceFigure(r.out, name)), 1e-6) << name << "\n" << r.out;

    // Energy balance of the front, x = F dh t / dE per unit cross-section, with the water of the
    // deck's own K-value fluid.
    const zan::CaseSpec spec = zan::deckread::readDeck((folder_ / "hot.dat").string());
    const zan::KvThermalFluid<3> fluid(spec.fluid.kvThermal);
    const double p = 5e6, tIn = 150.0 + 273.15, t0 = 50.0 + 273.15, m0 = 0.01802;
    const auto liquid = [&](double T, double& rho, double& h) {
        zan::AD<1> hl, hg;
        fluid.molarEnthalpies(0, zan::AD<1>(T), hl, hg);
        rho = fluid.liquidMolarDensity(0, zan::AD<1>(p), zan::AD<1>(T)).value;
        h = hl.value;
    };
    double rhoIn = 0.0, hIn = 0.0, rho0 = 0.0, h0 = 0.0;
    liquid(tIn, rhoIn, hIn);
    liquid(t0, rho0, h0);
    const zan::thermo::If97Properties surface = zan::thermo::if97Region1(288.15, 101325.0);
    const double flux = 0.5 / surface.v / 86400.0;  // kg/(m2 s)
    const double dh = (hIn - h0) / m0;              // the injected water's enthalpy rise, J/kg
    // Energy per bulk volume on the cold water's enthalpy, so that the water the heating expands out
    // of the swept zone carries none: rho_in (u_in - h_0) - rho_0 (u_0 - h_0) = rho_in (h_in - h_0).
    const double water = 0.3 * rhoIn * (hIn - h0);
    const double rock = 0.7 * 2350e3 * (tIn - t0);
    const double expected = flux * dh * 20.0 * 86400.0 / (water + rock);

    const std::vector<double> temperature = column("hot", "0001", "temperature");
    const std::vector<double> x = column("hot", "0001", "x");
    ASSERT_EQ(temperature.size(), 40u) << r.out;
    const double middle = 100.0;
    double front = -1.0;
    for (std::size_t k = 1; k < temperature.size() && front < 0.0; ++k)
        if (temperature[k - 1] >= middle && temperature[k] < middle)
            front = x[k - 1] +
                    (x[k] - x[k - 1]) * (temperature[k - 1] - middle) / (temperature[k - 1] - temperature[k]);
    // The injected heat enters at the face of the first cell (x = 0).
    EXPECT_NEAR(front, expected, 0.05 * expected) << "front " << front << " m, expected " << expected;
}

// Water, a volatile light oil and a heavy oil at 200 C and 2 MPa with initial gas; production lowers
// the pressure.
const char* const kThreeComponentDeck = R"(*INUNIT *SI
*GRID *CART 4 1 1
*DI *CON 10
*DJ *CON 10
*DK *CON 5
*DTOP 4*1000
*POR *CON 0.25
*PERMI *CON 2000
*PERMJ *CON 2000
*PERMK *CON 2000
*THCONR *CON 172.8
*HEATCR *CON 2350
*MODEL *KVTHERMAL 3 3 3 1
*COMPNAME 'WATER' 'LIGHT' 'HEAVY'
*CMM 0.01802 0.1 0.4
*MOLDEN 0 8000 2000
*AVISC 0 0.5 100
*KV1 0 1e6
*KV4 0 -3000
*KV5 0 -273.15
*TCRIT 374 400
*ROCKFLUID
*RPT 1
*SWT
0.20 0.0 1.0 0
0.50 0.09 0.18 0
1.00 0.60 0.0 0
*SLT
0.20 0.80 0.0
0.50 0.20 0.15
1.00 0.0 1.0
*INITIAL
*USER_INPUT
*PRES *CON 2000
*SW *CON 0.4
*SO *CON 0.4
*SG *CON 0.2
*TEMPER *IVAR 200 190 180 120
*MFRAC_OIL 'LIGHT' *CON 0.3
*MFRAC_OIL 'HEAVY' *CON 0.7
*MFRAC_GAS 'WATER' *CON 0.5
*MFRAC_GAS 'LIGHT' *CON 0.5
*NUMERICAL
*DTMAX 1
*RUN
*DATE 2024 1 1
*WELL 'PROD'
*PRODUCER 'PROD'
*GEOMETRY *K 0.1 0.249 1.0 0.0
*OPERATE *MIN *BHP 1000
*OPERATE *MAX *STL 5
*PERF *GEO 'PROD'
1 1 1 1.0
*TIME 1
*TIME 2
*STOP
)";

TEST_F(KvThermalRun, DerivativesWithCellsInThreePhases) {
    const auto r = run("three", kThreeComponentDeck);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<double> sw = column("three", "0001", "sw");
    const std::vector<double> so = column("three", "0001", "so");
    const std::vector<double> sg = column("three", "0001", "sg");
    ASSERT_EQ(sg.size(), 4u) << r.out;
    int threePhase = 0;
    for (std::size_t k = 0; k < 4; ++k) threePhase += sw[k] > 0.0 && so[k] > 0.0 && sg[k] > 0.0 ? 1 : 0;
    EXPECT_GT(threePhase, 0) << r.out;
    for (const char* name : {"WATER", "LIGHT", "HEAVY", "ENERGY"})
        EXPECT_LT(std::fabs(balanceFigure(r.out, name)), 1e-6) << name << "\n" << r.out;
    for (const char* at : {"0,1,300", "1,3,300"}) {
        SCOPED_TRACE(at);
        const auto fd = run("fd", kThreeComponentDeck, {std::string("ZAN_FDJAC=") + at});
        const std::string verdict = fdVerdict(fd.out);
        ASSERT_GE(verdict.size(), 8u) << fd.out << fd.err;
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
    }
}

}  // namespace
