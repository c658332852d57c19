#include "chem/chemical_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "chem/pitzer_model.hpp"
#include "support/error_of.hpp"

namespace zan::chem {
namespace {

using zan::testing::errorOf;

// A small database: carbonate and calcium with an exchanger and a surface, with quirks the
// builder must handle (a species defined twice, one defined before the species it needs).
const char* const kFixture = R"(SOLUTION_MASTER_SPECIES
H      H+     -1   H     1.008
H(1)   H+     -1   H
E      e-     0    0     0
O      H2O    0    O     16.00
C      CO3-2  2    HCO3  12.011
C(4)   CO3-2  2    HCO3
Ca     Ca+2   0    Ca    40.08
Na     Na+    0    Na    22.99
Cl     Cl-    0    Cl    35.453
Fe     Fe+2   0    Fe
SOLUTION_SPECIES
H+ = H+
   -gamma 9.0 0.0
e- = e-
H2O = H2O
CO3-2 = CO3-2
   -gamma 5.4 0.0 ; -Vm 1 2 3 4 5
Ca+2 = Ca+2
Na+ = Na+
Cl- = Cl-
Na+ + HCO3- = NaHCO3
   -log_k -0.25
CO3-2 + H+ = HCO3-
   -log_k 10.0
CO3-2 + H+ = HCO3-
   -log_k 10.329
CO3-2 + 2 H+ = CO2 + H2O
   -log_k 16.681
H2O = OH- + H+
   -log_k -14.0
Ca+2 + CO3-2 + H+ = CaHCO3+
   -log_k 11.435
2 H2O = O2 + 4 H+ + 4 e-
   -log_k -86.08
Na+ + Cl- = NaCl
   -log_k -0.5
EXCHANGE_MASTER_SPECIES
X     X-
EXCHANGE_SPECIES
X- = X-
Na+ + X- = NaX
   -gamma 0 0
Ca+2 + 2X- = CaX2
   -log_k 0.8
Fe+2 + 2X- = FeX2
SURFACE_MASTER_SPECIES
Hfo_w  Hfo_wOH
Hfo_s  Hfo_sOH
Bad    BadOH
SURFACE_SPECIES
Hfo_wOH = Hfo_wOH
Hfo_wOH + H+ = Hfo_wOH2+
   -log_k 7.29
Hfo_sOH = Hfo_sOH
Hfo_sOH + Ca+2 = Hfo_sOHCa+2
   -log_k 4.97
BadOH = BadOH
2BadOH + Ca+2 = (BadOH)2Ca+2
PHASES
Calcite
   CaCO3 = CO3-2 + Ca+2
   -log_k -8.48 ; -Vm 36.9 cm3/mol
Gypsumlike
   CaCO3:2H2O + H+ = Ca+2 + HCO3- + 2H2O
   -log_k 1.0
Siderite
   FeCO3 = Fe+2 + CO3-2
)";

const Database& fixture() {
    static const Database db = loadDatabaseText(kFixture, "fixture.dat");
    return db;
}

int speciesIndex(const ChemicalSystem& s, const std::string& name) {
    for (std::size_t i = 0; i < s.species.size(); ++i)
        if (s.species[i].name == name) return static_cast<int>(i);
    return -1;
}

TEST(ChemSystem, BuildsComponentsSpeciesExchangeSurfacesAndPhases) {
    const ChemicalSystem s = buildChemicalSystem(fixture(), {"Ca", "C", "C(4)", "O", "Na", "Cl"},
                                                 {"Calcite", "Gypsumlike"}, "X", {"Hfo_w", "Hfo_s"});
    EXPECT_EQ(s.components, (std::vector<std::string>{"H+", "Ca+2", "CO3-2", "Na+", "Cl-"}));
    EXPECT_EQ(s.elements, (std::vector<std::string>{"H", "Ca", "C", "Na", "Cl"}));
    EXPECT_DOUBLE_EQ(s.componentMolarMass[2], 0.012011);
    EXPECT_EQ(s.species[0].activityModel, 2);
    EXPECT_EQ(s.species[0].gammaA, 9.0);
    EXPECT_TRUE(s.species[2].molarVolume.given);
    EXPECT_DOUBLE_EQ(s.species[2].molarVolume.p5, 5e5);
    EXPECT_EQ(s.species[2].molarVolume.p10, 1.0);
    EXPECT_NEAR(s.species[2].molarMass, 0.060011, 1e-12);

    // HCO3- from its later definition, NaHCO3 in a second pass, O2 never (needs e-).
    std::vector<std::string> names;
    for (const AqueousSpecies& a : s.species) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"H+", "Ca+2", "CO3-2", "Na+", "Cl-", "HCO3-", "CO2", "OH-",
                                               "CaHCO3+", "NaCl", "NaHCO3"}));
    const AqueousSpecies& cahco3 = s.species[8];
    EXPECT_EQ(cahco3.stoichiometry, (std::vector<double>{1, 1, 1, 0, 0}));
    EXPECT_EQ(cahco3.logK.size(), 1u);
    EXPECT_EQ(cahco3.logK[0].data.logK, 11.435);
    const AqueousSpecies& oh = s.species[7];
    EXPECT_EQ(oh.stoichiometry, (std::vector<double>{-1, 0, 0, 0, 0}));
    EXPECT_EQ(oh.waterCoefficient, 1.0);
    EXPECT_EQ(s.species[9].activityModel, 0);
    EXPECT_EQ(s.species[9].gammaB, 0.1);
    const AqueousSpecies& nahco3 = s.species[10];
    EXPECT_EQ(nahco3.stoichiometry, (std::vector<double>{1, 0, 1, 1, 0}));
    ASSERT_EQ(nahco3.logK.size(), 2u);
    EXPECT_EQ(nahco3.logK[1].data.logK, 10.329);
    EXPECT_EQ(s.species[5].logK[0].data.logK, 10.329);

    ASSERT_EQ(s.exchangeSpecies.size(), 2u);  // FeX2 needs Fe
    const ExchangeSpecies& nax = s.exchangeSpecies[0];
    EXPECT_EQ(nax.activityModel, 1);
    EXPECT_EQ(nax.gammaB, 99.9);
    EXPECT_EQ(nax.cationCharge, 1.0);
    const ExchangeSpecies& cax2 = s.exchangeSpecies[1];
    EXPECT_EQ(cax2.sites, 2.0);
    EXPECT_EQ(cax2.cationCharge, 2.0);
    EXPECT_EQ(cax2.activityModel, 0);
    ASSERT_EQ(cax2.aqueousLinks.size(), 1u);
    EXPECT_EQ(cax2.aqueousLinks[0], (std::pair<int, double>{1, 1.0}));

    EXPECT_EQ(s.surfaces, (std::vector<std::string>{"Hfo"}));
    ASSERT_EQ(s.surfaceSites.size(), 2u);
    EXPECT_EQ(s.surfaceSites[1].masterSpecies, "Hfo_sOH");
    ASSERT_EQ(s.surfaceSpecies.size(), 4u);
    EXPECT_EQ(s.surfaceSpecies[1].name, "Hfo_wOH2+");
    EXPECT_EQ(s.surfaceSpecies[1].componentCharge, 1.0);
    EXPECT_EQ(s.surfaceSpecies[3].site, 1);

    ASSERT_EQ(s.phases.size(), 2u);
    EXPECT_EQ(s.phases[0].stoichiometry, (std::vector<double>{0, 1, 1, 0, 0}));
    EXPECT_EQ(s.phases[0].molarVolume, 36.9);
    // CaCO3:2H2O + H+ = Ca+2 + HCO3- + 2H2O: water only in the water coefficient.
    const EquilibriumPhase& g = s.phases[1];
    EXPECT_EQ(g.stoichiometry, (std::vector<double>{0, 1, 1, 0, 0}));
    EXPECT_EQ(g.waterCoefficient, 2.0);
    ASSERT_EQ(g.logK.size(), 2u);
    EXPECT_EQ(g.logK[1].coefficient, -1.0);
    EXPECT_EQ(g.logK[1].data.logK, 10.329);

    EXPECT_EQ(s.unknownCount(nullptr, static_cast<int>(s.phases.size())), 5 + 3 + 1 + 2 + 1 + 2);
    PitzerModel pitzer;
    pitzer.build(fixture(), s);
    EXPECT_EQ(s.unknownCount(&pitzer, 0), 11 + 3 + 1 + 2 + 1);
    EXPECT_EQ(s.componentIndex("Cl-"), 4);
    EXPECT_EQ(s.componentIndex("Fe+2"), -1);
}

TEST(ChemSystem, SmallestSystemsAndDefaults) {
    const ChemicalSystem s = buildChemicalSystem(fixture(), {"H", "O"}, {}, "", {});
    EXPECT_EQ(s.components, (std::vector<std::string>{"H+"}));
    EXPECT_EQ(s.unknownCount(nullptr, 0), 4);
    const Database noH = loadDatabaseText("SOLUTION_MASTER_SPECIES\nNa Na+ 0 Na 22.99\n", "x");
    EXPECT_EQ(buildChemicalSystem(noH, {"Na"}, {}, "", {}).componentMolarMass[0], 0.001008);
}

TEST(ChemSystem, ComponentWhoseLastDefinitionIsNotItsIdentity) {
    const Database db = loadDatabaseText(R"(SOLUTION_MASTER_SPECIES
H   H+   -1  H  1.008
Na  Na+  0   Na 22.99
SOLUTION_SPECIES
Na+ = Na+
   -gamma 4.0 0.075
H+ + Na+ = Na+ + H+
)",
                                         "x");
    const ChemicalSystem s = buildChemicalSystem(db, {"Na"}, {}, "", {});
    ASSERT_EQ(s.species.size(), 2u);
    EXPECT_EQ(s.species[1].activityModel, 1);
    EXPECT_FALSE(s.species[1].molarVolume.given);
}

TEST(ChemSystem, BuildErrors) {
    const Database& db = fixture();
    const Database imbalance = loadDatabaseText(
        "SOLUTION_MASTER_SPECIES\nH H+ -1 H 1.008\nO H2O 0 O 16\nCa Ca+2 0 Ca 40.08\nSOLUTION_SPECIES\nCa+2 "
        "+ H2O = CaOH + "
        "H+\n",
        "x");
    const Database millero = loadDatabaseText(
        "SOLUTION_MASTER_SPECIES\nH H+ -1 H 1.008\nCa Ca+2 0 Ca 40.08\nSOLUTION_SPECIES\nCa+2 = Ca+2\n "
        "-Millero 1 2\n",
        "x");
    const Database noWeight =
        loadDatabaseText("SOLUTION_MASTER_SPECIES\nH H+ -1 H 1.008\nCa Ca+2 0 Ca\n", "x");
    const Database oneExchange = loadDatabaseText(
        "SOLUTION_MASTER_SPECIES\nH H+ -1 H 1.008\nEXCHANGE_MASTER_SPECIES\nX X-\nEXCHANGE_SPECIES\nX- = "
        "X-\n",
        "x");
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { buildChemicalSystem(db, {"Zz"}, {}, "", {}); },
         "geochem: element 'Zz' has no SOLUTION_MASTER_SPECIES in fixture.dat"},
        {[&] { buildChemicalSystem(db, {"E"}, {}, "", {}); }, "geochem: element 'E' not allowed"},
        {[&] { buildChemicalSystem(noWeight, {"Ca"}, {}, "", {}); },
         "geochem: no gram formula weight for element Ca"},
        {[&] { buildChemicalSystem(db, {"Fe"}, {}, "", {}); },
         "geochem: no gram formula weight for element Fe"},
        {[&] { buildChemicalSystem(imbalance, {"Ca"}, {}, "", {}); },
         "geochem: charge imbalance in reaction for CaOH"},
        {[&] { buildChemicalSystem(millero, {"Ca"}, {}, "", {}); },
         "geochem: -Millero molar volumes are not implemented (species Ca+2)"},
        {[&] { buildChemicalSystem(db, {"Ca"}, {}, "Y", {}); },
         "geochem: exchanger 'Y' not in EXCHANGE_MASTER_SPECIES"},
        {[&] { buildChemicalSystem(oneExchange, {}, {}, "X", {}); },
         "geochem: no exchange species of X- for the selected elements"},
        {[&] { buildChemicalSystem(db, {"Ca"}, {}, "", {"Zz_w"}); },
         "geochem: surface site 'Zz_w' not in SURFACE_MASTER_SPECIES of fixture.dat"},
        {[&] { buildChemicalSystem(db, {"Ca"}, {}, "", {"Bad"}); },
         "geochem: surface species '(BadOH)2Ca+2' binds 2.000000 sites (only monodentate species)"},
        {[&] { buildChemicalSystem(db, {"Ca"}, {"Aragonite"}, "", {}); },
         "geochem: mineral 'Aragonite' not in PHASES of fixture.dat"},
        {[&] { buildChemicalSystem(db, {"Ca"}, {"Calcite"}, "", {}); },
         "geochem: mineral Calcite needs species CO3-2 (add its element)"},
        {[&] {
             formulaWeight("CaZz", {{"Ca", 0.04}});
         },
         "geochem: no gram formula weight for element Zz in CaZz"},
        {[&] { findPhase(db, "aragonite"); }, "geochemistry: phase 'aragonite' not in fixture.dat"},
        // A name of three million characters is echoed cut to 40.
        {[&] { buildChemicalSystem(db, {"Ca"}, {std::string(3000000, 'A')}, "", {}); },
         "geochem: mineral '" + std::string(40, 'A') + "...' not in PHASES of fixture.dat"},
    };
    for (const auto& [call, message] : cases) EXPECT_EQ(errorOf(call), message);
    EXPECT_EQ(formulaWeight("e-", {}), 0.0);
    EXPECT_EQ(findPhase(db, "CALCITE"), "Calcite");
}

TEST(ChemSystem, AssemblyAids) {
    const Database db = loadDatabaseText(R"(SOLUTION_SPECIES
A = B
   -log_k 1
a = b
B = C
A = B
   -log_k 2
PHASES
P1
  X = Y ; -Vm 36.9 cm3/mol
P2
  X = Y ; -Vm 0.0369 dm3/mol
P3
  X = Y ; -Vm 0.0000369 m3/mol
P4
  X = Y ; -Vm 36.9 # m3
)",
                                         "x");
    const std::vector<const ReactionDef*> latest = latestDefinitions(db.solutionSpecies);
    ASSERT_EQ(latest.size(), 3u);
    EXPECT_EQ(latest[0]->name, "b");
    EXPECT_EQ(latest[2]->data.logK, 2.0);
    for (const ReactionDef& p : db.phases) EXPECT_NEAR(phaseMolarVolume(p), 36.9, 1e-9) << p.name;

    ReactionDef vm;
    vm.data.hasVm = true;
    vm.data.vm = {0, 1, 2, 3, 4};
    EXPECT_FALSE(aqueousMolarVolume(vm).given);
    vm.data.vm = {1, 1, 1, 1, 1, 6, 7, 8, 9, 10};
    const MolarVolumeParams p = aqueousMolarVolume(vm);
    EXPECT_TRUE(p.given);
    EXPECT_EQ(p.p4, 418400.4);
    EXPECT_EQ(p.p10, 10.0);
    vm.extraLines = {"-Vm 1 # MILLERO form"};
    EXPECT_THROW(aqueousMolarVolume(vm), std::runtime_error);

    std::vector<LogKTerm> list;
    appendLogKTerm(list, 1.0, db.solutionSpecies[0].data);
    appendScaledLogKTerms(list, 0.0, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].coefficient, 0.0);
}

TEST(ChemSystem, CarbonateSystemFromTheUsgsDatabase) {
    const auto path = std::filesystem::path(ZAN_SHARED_REFERENCE) / "phreeqc.dat";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const Database db = loadDatabase(path.string());
    const ChemicalSystem s = buildChemicalSystem(db, {"Na", "Cl", "Ca", "C"}, {"Calcite"}, "", {});
    EXPECT_EQ(s.components, (std::vector<std::string>{"H+", "Na+", "Cl-", "Ca+2", "CO3-2"}));
    for (const char* name : {"OH-", "HCO3-", "CO2", "CaCO3", "CaHCO3+", "NaHCO3"})
        EXPECT_GE(speciesIndex(s, name), 0) << name;
    for (const char* name : {"O2", "H2", "CH4"}) EXPECT_LT(speciesIndex(s, name), 0) << name;
    const AqueousSpecies& hco3 = s.species[static_cast<std::size_t>(speciesIndex(s, "HCO3-"))];
    ASSERT_EQ(hco3.logK.size(), 1u);
    EXPECT_NEAR(hco3.logK[0].data.logKAt(298.15), 10.3289, 5e-5);
    EXPECT_EQ(hco3.logK[0].data.logK, 10.329);
    ASSERT_EQ(s.phases.size(), 1u);
    EXPECT_EQ(s.phases[0].stoichiometry, (std::vector<double>{0, 0, 0, 1, 1}));
}

}  // namespace
}  // namespace zan::chem
