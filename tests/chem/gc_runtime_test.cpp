// The geochemistry runtime of a case: its build with every refusal in order, the initial chemistry
// of a cell, and the kinetic mineral rates.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "chem/mineral_rates.hpp"
#include "support/error_of.hpp"

namespace zan::chem {
namespace gc_runtime_test {

using zan::testing::errorOf;

constexpr double kLn10 = 2.302585092994046;

std::string suiteDatabase() {
    return (std::filesystem::path(ZAN_BUILD_DATA_FOLDER) / "phreeqc.dat").string();
}

// Calcite water with sodium chloride: the input of a small carbonate case.
GeochemSpec calciteInput() {
    GeochemSpec g;
    g.enabled = true;
    g.databasePath = suiteDatabase();
    g.elements = {"Na", "Cl", "Ca", "C"};
    g.equilibriumPhases = {"Calcite"};
    g.solutions = {{"fw", 298.15, 7.0, 1.0, {{"Na", 0.01}, {"Cl", 0.01}, {"Ca", 1e-3}, {"C", 2e-3}}}};
    return g;
}

KineticMineralSpec kinetic(const std::string& name, double A0, double m0, double p) {
    return {name, A0, m0, p, {{-3.19, 36.1, 0.5}, {-7.53, 52.2, 0.0}}};
}

TEST(GeochemRuntimeBuild, RefusalsInTheOrderOfTheChecks) {
    const std::string db = suiteDatabase();
    struct Case {
        const char* what;
        std::function<void(GeochemSpec&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no database", [](GeochemSpec& g) { g.databasePath.clear(); }, "phreeqc: cannot open "},
        {"redox element", [](GeochemSpec& g) { g.elements.push_back("H(1)"); },
         "geochemistry: element 'H(1)' not in " + db},
        {"unknown phase first",
         [](GeochemSpec& g) {
             g.elements.push_back("Xx");
             g.equilibriumPhases = {"Nothing"};
         },
         "geochemistry: element 'Xx' not in " + db},
        {"unknown phase", [](GeochemSpec& g) { g.equilibriumPhases = {"Nothing"}; },
         "geochemistry: phase 'Nothing' not in " + db},
        {"both", [](GeochemSpec& g) { g.kineticMinerals = {kinetic("calcite", 1, 1, 1)}; },
         "geochemistry: 'Calcite' is both an equilibrium phase and a kinetic mineral"},
        {"kinetic twice",
         [](GeochemSpec& g) {
             g.equilibriumPhases.clear();
             g.kineticMinerals = {kinetic("Calcite", 1, 1, 1), kinetic("CALCITE", 1, 1, 1)};
         },
         "geochemistry: 'Calcite' is both an equilibrium phase and a kinetic mineral"},
        {"no mechanism",
         [](GeochemSpec& g) {
             g.kineticMinerals = {{"Aragonite", 1, 1, 1, {}}};
         },
         "geochemistry: kinetic mineral 'Aragonite' without *GCKINRATE mechanisms"},
        {"m0 negative", [](GeochemSpec& g) { g.kineticMinerals = {kinetic("Aragonite", 1, -1, 1)}; },
         "geochemistry: kinetic mineral 'Aragonite': A0 >= 0, m0 >= 0, p >= 0 required"},
        {"A0 not a number", [](GeochemSpec& g) { g.kineticMinerals = {kinetic("Aragonite", NAN, 1, 1)}; },
         "geochemistry: kinetic mineral 'Aragonite': A0 >= 0, m0 >= 0, p >= 0 required"},
        {"unknown exchanger", [](GeochemSpec& g) { g.exchanger = "Y"; },
         "geochemistry: exchanger 'Y' not in " + db},
        {"unknown site",
         [](GeochemSpec& g) {
             g.surfaceSites = {{"Hfo_w", 0.1}};
         },
         "geochemistry: surface site 'Hfo_w' not in SURFACE_MASTER_SPECIES of " + db},
        {"area without surface",
         [](GeochemSpec& g) {
             g.surfaceAreas = {{"Hfo", 1}};
         },
         "geochemistry: *GCSURFAREA without *GCSURFACE"},
        {"poroperm without volume",
         [](GeochemSpec& g) {
             g.poroPerm = true;
             g.equilibriumPhases.push_back("Dolomite");
             g.elements.push_back("Mg");
             g.molarVolumes = {{"calcite", -1.0}};
         },
         "geochemistry: *GCPOROPERM needs the molar volume of 'Calcite' (no -Vm in the database: give "
         "*GCMOLVOL "
         "'Calcite' Vm[cm3/mol])"},
        {"cec without exchanger", [](GeochemSpec& g) { g.cationExchangeCapacity = 0.1; },
         "geochemistry: *GCCEC without *GCEXCHANGE"},
        {"solution element",
         [](GeochemSpec& g) {
             g.solutions[0].composition.push_back({"H", 1.0});
         },
         "geochemistry: solution 'fw': element 'H' not in *GCELEMENTS"},
        {"speciation fails",
         [](GeochemSpec& g) {
             g.solutions.push_back({"FW2", 353.15, 6.5, 1.0, {{"Na", 1000.0}, {"Cl", 1000.0}}});
         },
         "geochemistry: speciation of solution 'FW2' failed (T 353.150000 K, pH 6.500000: Na 1000.000000 Cl "
         "1000.000000 Ca 0.000000 C 0.000000)"},
    };
    if (!std::filesystem::exists(db)) GTEST_SKIP() << "no " << db;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeochemSpec g = calciteInput();
        c.change(g);
        EXPECT_EQ(errorOf([&] { buildGeochemRuntime(g); }), c.error);
    }
}

TEST(GeochemRuntimeBuild, CountsFlagsVolumesAndSolutions) {
    if (!std::filesystem::exists(suiteDatabase())) GTEST_SKIP();
    GeochemSpec g = calciteInput();
    g.elements = {"na", "Cl", "Ca", "C"};  // letter case of the database is kept
    g.kineticMinerals = {kinetic("Dolomite", 0, 5, 0)};
    g.elements.push_back("Mg");
    g.exchanger = "x";
    g.cationExchangeCapacity = 0.05;
    g.poroPerm = true;
    g.molarVolumes = {{"CALCITE", 40.0}};
    g.solutions.push_back({"FW", 298.15, 7.5, 1.0, {{"Na", 0.1}, {"Cl", 0.1}}});
    const auto rt = buildGeochemRuntime(g);
    EXPECT_EQ(rt->system.elements, (std::vector<std::string>{"H", "Na", "Cl", "Ca", "C", "Mg"}));
    EXPECT_EQ(rt->numComponents, 6);
    EXPECT_EQ(rt->numKinetic, 1);
    EXPECT_EQ(rt->kineticPhaseIndex, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(rt->equilibriumPhaseFlags, (std::vector<std::uint8_t>{1, 0}));
    ASSERT_EQ(rt->phaseMolarVolumes.size(), 2u);
    EXPECT_DOUBLE_EQ(rt->phaseMolarVolumes[0], 40e-6);
    EXPECT_DOUBLE_EQ(rt->phaseMolarVolumes[1], 64.34e-6);
    // "fw" and "FW" leave one entry, the later one; without *GCSOLVENT *WATER the concentrations are
    // per kg of solution.
    ASSERT_EQ(rt->solutions.size(), 1u);
    const SpeciatedSolution& s = rt->solution("Fw");
    EXPECT_NEAR(s.result.pH, 7.5, 1e-9);
    EXPECT_GT(s.dissolvedMass, 0.0);
    EXPECT_NEAR(s.concentrations[1], 0.1 / (1.0 + s.dissolvedMass), 1e-9);
    EXPECT_EQ(errorOf([&] { rt->solution("sea"); }),
              "geochemistry: solution 'sea' not defined (*GCSOLUTION)");
    g.solventWater = true;
    const auto water = buildGeochemRuntime(g);
    EXPECT_EQ(water->solution("fw").dissolvedMass, 0.0);
    EXPECT_EQ(water->solution("fw").concentrations, water->solution("fw").result.totalMolality);
}

TEST(GeochemInitialState, DissolvedExchangerAndMinerals) {
    if (!std::filesystem::exists(suiteDatabase())) GTEST_SKIP();
    GeochemSpec g = calciteInput();
    g.kineticMinerals = {kinetic("Aragonite", 1, 1, 1)};
    const auto rt = buildGeochemRuntime(g);
    const SpeciatedSolution& fw = rt->solution("FW");
    const std::vector<double> dissolved = rt->initialState("fw", 990.0, {}, false);
    for (int j = 0; j < rt->numComponents; ++j) EXPECT_EQ(dissolved[j], 990.0 * fw.concentrations[j]);
    // Calcite releases one Ca and one CO3 per mole: 10 mol/m3 PV under *PV, per kg of water under *KGW.
    const int ca = 3, c = 4;
    const auto pv = rt->initialState("FW", 990.0, {{"calcite", 10.0}, {"Aragonite", 7.0}}, false);
    EXPECT_NEAR(pv[ca] - dissolved[ca], 10.0, 1e-12);
    EXPECT_NEAR(pv[c] - dissolved[c], 10.0, 1e-12);
    const auto kgw = rt->initialState("FW", 990.0, {{"Calcite", 10.0}}, true);
    EXPECT_NEAR(kgw[ca] - dissolved[ca], 10.0 * 990.0 / (1.0 + fw.dissolvedMass), 1e-9);
    EXPECT_EQ(errorOf([&] {
                  rt->initialState("FW", 990.0, {{"Halite", 1.0}, {"Calcite", 1.0}}, false);
              }),
              "geochemistry: *GCMINERAL 'Halite' is not an equilibrium phase (*GCEQPHASES)");

    // An exchanger loaded in equilibrium with the water adds its cations: CEC eq of exchange sites.
    g.exchanger = "X";
    g.cationExchangeCapacity = 0.2;
    const auto ex = buildGeochemRuntime(g);
    const auto withX = ex->initialState("FW", 1000.0, {}, false);
    const auto& f = ex->solution("FW").result.exchangeFraction;
    double sites = 0.0;
    for (std::size_t k = 0; k < ex->system.exchangeSpecies.size(); ++k) sites += f[k];
    EXPECT_NEAR(sites, 1.0, 1e-9);
    const auto sorbed = [&](int j) { return withX[j] - 1000.0 * ex->solution("FW").concentrations[j]; };
    EXPECT_NEAR(sorbed(0) + sorbed(1) + 2.0 * sorbed(ca), 0.2, 1e-12);  // HX, NaX, CaX2: one charge a site
}

// A runtime with one kinetic phase whose ln(IAP/K) is exactly the shift passed in.
std::unique_ptr<GeochemRuntime> rateRuntime(const KineticMineralSpec& mineral) {
    auto rt = std::make_unique<GeochemRuntime>();
    rt->numComponents = 1;
    rt->numKinetic = 1;
    rt->kineticMinerals = {mineral};
    rt->kineticPhaseIndex = {0};
    EquilibriumPhase phase;
    phase.name = mineral.name;
    phase.stoichiometry = {0.0};
    rt->system.phases = {phase};
    return rt;
}

TEST(GeochemKineticRates, WorkedValuesAndEdges) {
    const auto rt = rateRuntime(kinetic("M", 100.0, 1000.0, 0.6667));
    const std::vector<AD<3>> lnA = {AD<3>(std::log(1e-5), 1), AD<3>(0.0)};
    const AD<3> T(323.15, 2);
    const AD<3> m(500.0, 0);
    const AD<3> under = mineralRates<3>(*rt, 0, m, lnA, T, -2.0 * kLn10);
    EXPECT_NEAR(under.value, 4.02228e-4, 1e-9);
    EXPECT_NEAR(mineralRates<3>(*rt, 0, m, lnA, T, kLn10).value, -3.65662e-3, 1e-8);
    // d rate / d m = p rate / m while Omega is fixed.
    EXPECT_NEAR(under.d[0], 0.6667 * under.value / 500.0, 1e-12);
    // Omega = 1: no rate, but the derivative -S G d(ln Omega) stays.
    const AD<3> atEquilibrium = mineralRates<3>(*rt, 0, m, lnA, T, 0.0);
    EXPECT_EQ(atEquilibrium.value, 0.0);
    EXPECT_NEAR(atEquilibrium.d[0], 0.0, 1e-15);
    // Used up (also negative after an overshoot) or without surface: exactly zero, no derivatives.
    for (double used : {1000.0 * 1e-12, -1.0}) {
        const AD<3> r = mineralRates<3>(*rt, 0, AD<3>(used, 0), lnA, T, kLn10);
        EXPECT_EQ(r.value, 0.0);
        EXPECT_EQ(r.d[0], 0.0);
        EXPECT_EQ(r.d[1], 0.0);
    }
    EXPECT_EQ(mineralRates<3>(*rateRuntime(kinetic("M", 0.0, 1.0, 1.0)), 0, m, lnA, T, -1.0).value, 0.0);
    // Without a reference amount (m0 = 0) the mineral is followed for its saturation index only: no
    // rate at any amount, no division by zero.
    for (double amount : {0.0, 500.0}) {
        const AD<3> r = mineralRates<3>(*rateRuntime(kinetic("M", 100.0, 0.0, 0.6667)), 0, AD<3>(amount, 0),
                                        lnA, T, -2.0 * kLn10);
        EXPECT_EQ(r.value, 0.0) << amount;
        EXPECT_EQ(r.d[0], 0.0) << amount;
    }
    // At 298.15 K and m = m0 a neutral mechanism gives exactly 10^logk A0 (1 - Omega), free of H+.
    const auto neutral = rateRuntime({"N", 2.0, 5.0, 0.3, {{-7.0, 40.0, 0.0}}});
    const AD<3> r = mineralRates<3>(*neutral, 0, AD<3>(5.0, 0), lnA, AD<3>(298.15, 2), -kLn10);
    EXPECT_NEAR(r.value, 2.0 * 1e-7 * 0.9, 1e-20);
    EXPECT_EQ(r.d[1], 0.0);
}

// ln IAP from the stoichiometry and the water coefficient, against ln 10 log K at the temperature.
TEST(GeochemKineticRates, SaturationFromActivitiesAndLogK) {
    KineticMineralSpec spec = kinetic("Calcite", 10.0, 1.0, 0.0);
    auto rt = rateRuntime(spec);
    rt->numComponents = 3;
    EquilibriumPhase& phase = rt->system.phases[0];
    phase.stoichiometry = {0.0, 1.0, 1.0};
    phase.waterCoefficient = 2.0;
    LogKTerm term;
    term.coefficient = 1.0;
    term.data.logK = -8.48;
    phase.logK = {term};
    const double lnCa = std::log(1e-3), lnCo3 = std::log(1e-5);
    const std::vector<AD<4>> lnA = {AD<4>(-7.0 * kLn10, 0), AD<4>(lnCa, 1), AD<4>(lnCo3, 2), AD<4>(-0.01, 3)};
    const AD<4> r = mineralRates<4>(*rt, 0, AD<4>(1.0), lnA, AD<4>(298.15), 0.0);
    const double lnOmega = lnCa + lnCo3 - 0.02 + 8.48 * kLn10;
    const double G = std::pow(10.0, -3.19) * std::pow(1e-7, 0.5) + std::pow(10.0, -7.53);
    EXPECT_NEAR(r.value, 10.0 * G * (1.0 - std::exp(lnOmega)), 1e-12 * std::abs(r.value));
    EXPECT_LT(r.value, 0.0);  // supersaturated: it precipitates
    EXPECT_NEAR(r.d[1], -10.0 * G * std::exp(lnOmega), 1e-9 * std::abs(r.d[1]));
    EXPECT_NEAR(r.d[3], 2.0 * r.d[1], 1e-12 * std::abs(r.d[1]));
}

}  // namespace gc_runtime_test
}  // namespace zan::chem

namespace zan::chem {
namespace gc_runtime_test {

// The low-salinity weight table at the driver value: its segments, their extension beyond the rows,
// the clamp to [0, 1] and the irreversible history, each with d omega / d sigma.
TEST(GeochemWettability, WeightTableEdges) {
    GeochemRuntime rt;
    rt.wettabilityEnabled = true;
    rt.wettabilitySigma = {0.1, 0.2, 0.3};
    rt.wettabilityOmega = {0.8, 0.4, 0.2};
    struct Case {
        double sigma;
        double history;
        bool irreversible;
        double omega;
        double slope;
    };
    const std::vector<Case> cases = {
        {0.15, 0.0, false, 0.6, -4.0},   // first segment
        {0.2, 0.0, false, 0.4, -4.0},    // on a row: the segment below it
        {0.25, 0.0, false, 0.3, -2.0},   // last segment
        {0.075, 0.0, false, 0.9, -4.0},  // below the table: the first segment extended
        {0.35, 0.0, false, 0.1, -2.0},   // above it: the last segment extended
        {0.01, 0.0, false, 1.0, 0.0},    // 1.16 clamped to 1
        {0.5, 0.0, false, 0.0, 0.0},     // -0.2 clamped to 0
        {0.25, 0.7, false, 0.3, -2.0},   // the history counts only when irreversible
        {0.25, 0.7, true, 0.7, 0.0},     // a larger history holds the weight, constant
        {0.25, 0.1, true, 0.3, -2.0},    // a smaller one does not
        {0.5, 0.05, true, 0.05, 0.0},    // held above the clamped 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sigma << " " << c.history << " " << c.irreversible);
        rt.wettabilityIrreversible = c.irreversible;
        const WettabilityWeight w = wettabilityWeight(rt, c.sigma, c.history);
        EXPECT_NEAR(w.omega, c.omega, 1e-14);
        EXPECT_NEAR(w.slope, c.slope, 1e-12);
    }
    // One row: its omega everywhere, clamped too.
    rt.wettabilityIrreversible = false;
    rt.wettabilitySigma = {0.1};
    rt.wettabilityOmega = {0.6};
    EXPECT_EQ(wettabilityWeight(rt, 5.0, 0.0).omega, 0.6);
    EXPECT_EQ(wettabilityWeight(rt, 5.0, 0.0).slope, 0.0);
    rt.wettabilityOmega = {1.5};
    EXPECT_EQ(wettabilityWeight(rt, 0.0, 0.0).omega, 1.0);
}

// The driver of the weight and its sensitivities: the named exchange species' fraction (MIE) or the
// ionic strength (DLE), whose calcium derivative matches a central difference of the equilibrium.
TEST(GeochemWettability, DriverAndItsSensitivities) {
    if (!std::filesystem::exists(suiteDatabase())) GTEST_SKIP();
    GeochemSpec g = calciteInput();
    g.equilibriumPhases.clear();
    g.solventWater = true;
    g.exchanger = "X";
    g.cationExchangeCapacity = 0.005;
    g.wettabilityTable = true;
    g.wettabilitySpecies = "CaX2";
    g.wettabilitySigma = {0.0, 1.0};
    g.wettabilityOmega = {1.0, 0.0};
    const auto rt = buildGeochemRuntime(g);
    ASSERT_GE(rt->mieSpeciesIndex, 0);
    const int ca = 3;
    EquilibriumInput in;
    in.totals = rt->solution("fw").result.totalMolality;
    in.cec = 0.005;
    in.fixedWaterMass = true;
    const auto solveAt = [&](double calcium, bool derivatives) {
        EquilibriumInput i = in;
        i.totals[ca] = calcium;
        const EquilibriumResult r = solveEquilibrium(*rt->problem, i, nullptr, derivatives);
        EXPECT_TRUE(r.ok);
        return r;
    };
    const double ca0 = in.totals[ca];
    const double h = 1e-8;
    for (const bool dle : {false, true}) {
        SCOPED_TRACE(dle ? "DLE" : "MIE");
        rt->wettabilityDle = dle;
        const EquilibriumResult r = solveAt(ca0, true);
        const WettabilityDriver d = wettabilityDriver(*rt, r);
        const std::size_t k = static_cast<std::size_t>(rt->mieSpeciesIndex);
        EXPECT_EQ(d.sigma, dle ? r.ionicStrength : r.exchangeFraction[k]);
        ASSERT_NE(d.sensitivities, nullptr);
        const double up = wettabilityDriver(*rt, solveAt(ca0 + h, false)).sigma;
        const double down = wettabilityDriver(*rt, solveAt(ca0 - h, false)).sigma;
        const double fd = (up - down) / (2.0 * h);
        EXPECT_NEAR((*d.sensitivities)[ca], fd, 1e-5 * std::fabs(fd) + 1e-9);
        EXPECT_NE(fd, 0.0);
    }
}

}  // namespace gc_runtime_test
}  // namespace zan::chem
