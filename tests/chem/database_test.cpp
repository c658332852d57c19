/*
 * Feeds small database texts, and the USGS databases when they are present, through the loader and
 * checks the records that come out: names, numbers, source line numbers, skipped blocks and error
 * messages. Texts go in through load(), whose source name fixture.dat the expected errors repeat.
 * Further tests evaluate log K at a temperature and run the balance check on loaded entries.
 */
#include "chem/database.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::chem {
namespace {

using zan::testing::errorOf;

Database load(const std::string& text) {
    return loadDatabaseText(text, "fixture.dat");
}

TEST(ChemDatabase, ReadsBlocksEntriesAndLineNumbers) {
    const Database db = load(R"(# comment line
SOLUTION_MASTER_SPECIES
H     H+    -1.0  H     1.008
Ca    Ca+2  0.0   Ca    40.08
Cl    Cl-   0     Cl
   lone
solution_species
H2O = OH- + H+
    -log_k  -14.0 ; -delta_h 13.362 kcal
Ca+2 + H2O = CaOH+ + H+; -log_k -12.78
    solution_species
PHASES
Calcite   extra1 extra2
    CaCO3 = CO3-2 + Ca+2
    -log_k  -8.48
Lonely
END
Halite
  NaCl = Na+ + Cl-
Mix
  whatever line
)");
    EXPECT_EQ(db.source, "fixture.dat");
    ASSERT_EQ(db.solutionMasterSpecies.size(), 3u);
    const MasterSpecies& ca = db.solutionMasterSpecies[1];
    EXPECT_EQ(ca.element, "Ca");
    EXPECT_EQ(ca.species, "Ca+2");
    EXPECT_EQ(ca.gfwFormula, "Ca");
    EXPECT_TRUE(ca.hasGfw);
    EXPECT_EQ(ca.gfw, 40.08);
    EXPECT_EQ(ca.line, 4);
    EXPECT_FALSE(db.solutionMasterSpecies[2].hasGfw);
    EXPECT_EQ(db.solutionMasterSpecies[0].alkalinity, -1.0);

    ASSERT_EQ(db.solutionSpecies.size(), 2u);
    const ReactionDef& oh = db.solutionSpecies[0];
    // A species entry takes the name of its first product, OH- here, while a phase takes the word
    // on the line above its equation.
    EXPECT_EQ(oh.name, "OH-");
    EXPECT_EQ(oh.line, 8);
    ASSERT_EQ(oh.reactants.size(), 1u);
    EXPECT_EQ(oh.reactants[0].species, "H2O");
    ASSERT_EQ(oh.products.size(), 2u);
    EXPECT_EQ(oh.products[1].species, "H+");
    EXPECT_EQ(oh.data.logK, -14.0);
    EXPECT_DOUBLE_EQ(oh.data.deltaH, 13.362 * 4.184);
    EXPECT_EQ(db.solutionSpecies[1].name, "CaOH+");
    EXPECT_EQ(db.solutionSpecies[1].data.logK, -12.78);

    // Lonely has no equation and is dropped; Halite follows END; Mix opens a skipped block.
    ASSERT_EQ(db.phases.size(), 2u);
    EXPECT_EQ(db.phases[0].name, "Calcite");
    EXPECT_EQ(db.phases[0].nameExtra, "extra1");
    EXPECT_EQ(db.phases[0].line, 13);
    EXPECT_EQ(db.phases[0].data.logK, -8.48);
    EXPECT_EQ(db.phases[1].name, "Halite");
    ASSERT_EQ(db.skippedBlocks.size(), 1u);
    EXPECT_EQ(db.skippedBlocks[0].keyword, "Mix");
    EXPECT_EQ(db.skippedBlocks[0].line, 20);
    EXPECT_EQ(db.skippedBlocks[0].lines, 2);
    // The lookups return pointers into the database's own vectors, so they hold only as long as db
    // and those vectors stay put. Unlike headings, names are matched with case.
    EXPECT_EQ(db.findPhase("Calcite"), &db.phases[0]);
    EXPECT_EQ(db.findPhase("calcite"), nullptr);
    EXPECT_EQ(db.findSpecies("CaOH+"), &db.solutionSpecies[1]);
}

TEST(ChemDatabase, CrLfAndCommentsReadLikeLf) {
    const Database db = load("SOLUTION_SPECIES\r\n# x\r\n\r\nH+ = H+ # identity\r\n  -gamma 9.0 0.0\r\n");
    ASSERT_EQ(db.solutionSpecies.size(), 1u);
    EXPECT_EQ(db.solutionSpecies[0].line, 4);
    EXPECT_TRUE(db.solutionSpecies[0].data.hasGamma);
    EXPECT_EQ(db.solutionSpecies[0].data.gammaA, 9.0);
}

TEST(ChemDatabase, SpeciesOptions) {
    struct Case {
        const char* options;
        std::function<void(const Database&, const ReactionDef&)> check;
    };
    // Enthalpy without a unit is taken as kJ, like kJ/mol, while 2 kcal becomes 2 * 4.184 = 8.368.
    // One number after -gamma is not enough to set it, -add_logk marks the log K as incomplete,
    // and -erm_ddl leaves no trace in extraLines.
    const Case cases[] = {
        {"-delta_h 2 kcal",
         [](const Database&, const ReactionDef& e) { EXPECT_DOUBLE_EQ(e.data.deltaH, 8.368); }},
        {"-delta_h 2 kJ/mol", [](const Database&, const ReactionDef& e) { EXPECT_EQ(e.data.deltaH, 2.0); }},
        {"-delta_h 2", [](const Database&, const ReactionDef& e) { EXPECT_EQ(e.data.deltaH, 2.0); }},
        {"-gamma 4.08", [](const Database&, const ReactionDef& e) { EXPECT_FALSE(e.data.hasGamma); }},
        {"-gamma 4.08 0.082",
         [](const Database&, const ReactionDef& e) {
             EXPECT_TRUE(e.data.hasGamma);
             EXPECT_EQ(e.data.gammaB, 0.082);
         }},
        {"-Vm 5.3 7.2 x 1",
         [](const Database&, const ReactionDef& e) {
             EXPECT_TRUE(e.data.hasVm);
             // Reading stops at the first word that is no number, so the 1 after x is not stored;
             // the statement is kept whole in extraLines.
             EXPECT_EQ(e.data.vm, (std::vector<double>{5.3, 7.2}));
             EXPECT_EQ(e.extraLines, (std::vector<std::string>{"-Vm 5.3 7.2 x 1"}));
         }},
        {"-mass_balance Ca(CO3)\n  log_k 2; foo 1",
         [](const Database& db, const ReactionDef& e) {
             // Option names work without their dash, and a semicolon ends a statement as a line
             // end does. An unknown option is kept with a dash put in front and counted under its
             // bare name.
             EXPECT_EQ(e.data.logK, 2.0);
             EXPECT_EQ(e.extraLines, (std::vector<std::string>{"-mass_balance Ca(CO3)", "-foo 1"}));
             EXPECT_EQ(db.ignoredOptions.at("mass_balance"), 1);
             EXPECT_EQ(db.ignoredOptions.at("foo"), 1);
         }},
        {"-add_logk Log_alpha 1",
         [](const Database&, const ReactionDef& e) { EXPECT_FALSE(e.logKComplete); }},
        {"-analytic 1 2 3",
         [](const Database&, const ReactionDef& e) {
             EXPECT_TRUE(e.data.hasAnalytic);
             EXPECT_EQ(e.data.analytic[2], 3.0);
             EXPECT_EQ(e.data.analytic[3], 0.0);
         }},
        {"-dw 1.2e-9 3 ; -no_check",
         [](const Database&, const ReactionDef& e) {
             EXPECT_TRUE(e.data.hasDw);
             EXPECT_EQ(e.data.dw[1], 3.0);
             EXPECT_TRUE(e.data.noCheck);
         }},
        {"-erm_ddl 1.2", [](const Database&, const ReactionDef& e) { EXPECT_TRUE(e.extraLines.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Database db =
            load(std::string("SOLUTION_SPECIES\nCa+2 + H2O = CaOH+ + H+\n  ") + c.options + "\n");
        ASSERT_EQ(db.solutionSpecies.size(), 1u);
        c.check(db, db.solutionSpecies[0]);
    }
}

TEST(ChemDatabase, ReadErrorsNameTheFileAndLine) {
    const std::string longWord = std::string(100, 'x');
    // A semicolon splits statements before the equation is looked at, so the = in the second
    // statement does not help 'H+ '. A cut word keeps its first 40 bytes, here the 1 and 39 x,
    // followed by three dots.
    const std::pair<std::string, std::string> cases[] = {
        {"SOLUTION_SPECIES\nH+ = H+\n -log_k\n", "fixture.dat:3: phreeqc: -log_k without a value"},
        {"SOLUTION_SPECIES\nH+ = H+\n -delta_h\n", "fixture.dat:3: phreeqc: -delta_h without a value"},
        {"SOLUTION_SPECIES\nH+ = H+\n -log_k 1,5\n", "fixture.dat:3: phreeqc: not a number: '1,5'"},
        {"SOLUTION_SPECIES\n# c\n\nH+ = H+\n -log_k 10.329x\n",
         "fixture.dat:5: phreeqc: not a number: '10.329x'"},
        {"SOLUTION_SPECIES\nCa+2 =\n", "fixture.dat:2: phreeqc: empty side in equation: 'Ca+2 ='"},
        {"SOLUTION_SPECIES\nH+ ; -log_k = 2\n", "fixture.dat:2: phreeqc: no '=' in equation: 'H+ '"},
        {"\n\nPHASES\nCaCO3 = CO3-2 + Ca+2\n",
         "fixture.dat:4: phreeqc: phase equation without a name at line 4"},
        {"PITZER\n-B0\nNa+ Cl- 0.1 x\n", "fixture.dat:3: phreeqc: not a number: 'x'"},
        // Echoed words are cut to 40 bytes.
        {"SOLUTION_SPECIES\nH+ = H+\n -log_k 1" + longWord + "\n",
         "fixture.dat:3: phreeqc: not a number: '1" + std::string(39, 'x') + "...'"},
        {"SOLUTION_SPECIES\n" + longWord + " ; -log_k = 2\n",
         "fixture.dat:2: phreeqc: no '=' in equation: '" + std::string(40, 'x') + "...'"},
    };
    // C++17 does not let a lambda capture a structured binding directly, so text is passed in
    // through an init capture.
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorOf([&, &text = text] { load(text); }), message) << text;
    EXPECT_EQ(errorOf([] { loadDatabase("/nonexistent/zan.dat"); }),
              "phreeqc: cannot open /nonexistent/zan.dat");
}

class ChemDatabaseFile : public zan::testing::ScratchFolderTest {};

TEST_F(ChemDatabaseFile, ErrorsNameThePathAsGiven) {
    const std::string path =
        file("db.dat", "PHASES\r\nCalcite\r\n  CaCO3 = CO3-2 + Ca+2\r\n  -log_k -8.48x\r\n");
    EXPECT_EQ(errorOf([&] { loadDatabase(path); }), path + ":4: phreeqc: not a number: '-8.48x'");
}

TEST(ChemDatabase, PhaseBlockQuirks) {
    // A has an option but no equation and B has nothing, so both are dropped; only an equation
    // turns a heading into a phase.
    const Database db = load("PHASES\nA\n -erm_ddl 1.2\nB\nC\n  C = C\n");
    ASSERT_EQ(db.phases.size(), 1u);
    EXPECT_EQ(db.phases[0].name, "C");
}

TEST(ChemDatabase, PitzerBlock) {
    const Database db = load(R"(PITZER
-MacInnes
-use_etheta No
-B0
  Na+ Cl- 0.1 2 3 4 5
  0.1 0.2
-Lamda
  CO2 Na+ 0.1 0 0 0 0 0 9 9
-foo
  Na+ 1
-redox FALSE
  K+ Cl- 1
)");
    EXPECT_TRUE(db.hasMacInnes);
    EXPECT_TRUE(db.macInnes);
    EXPECT_TRUE(db.hasUseEtheta);
    EXPECT_FALSE(db.useEtheta);
    EXPECT_TRUE(db.hasRedox);
    EXPECT_FALSE(db.redox);
    ASSERT_EQ(db.pitzer.size(), 2u);
    EXPECT_EQ(db.pitzer[0].parameter, "B0");
    EXPECT_EQ(db.pitzer[0].species, (std::vector<std::string>{"Na+", "Cl-"}));
    EXPECT_EQ(db.pitzer[0].coef, (std::array<double, 6>{0.1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(db.pitzer[0].line, 5);
    EXPECT_EQ(db.pitzer[1].parameter, "LAMBDA");
    EXPECT_EQ(db.pitzerOtherCounts.at("FOO"), 1);
    EXPECT_EQ(db.pitzerOtherLines.at("FOO"), "-foo");
    // At 298.15 K the other coefficients add exactly nothing, so the first one comes back
    // unchanged.
    EXPECT_EQ(db.pitzer[0].valueAt(298.15), 0.1);
}

TEST(ChemDatabase, LogKModels) {
    ReactionData d;
    d.logK = 1.5;
    EXPECT_EQ(d.logKModel(), "constant");
    EXPECT_EQ(d.logKAt(350.0), 1.5);
    d.deltaH = 10.0;
    d.hasDeltaH = true;
    EXPECT_EQ(d.logKModel(), "vant_hoff");
    // The van 't Hoff term: 10 kJ over R ln 10 is about 522.3 K, and times 1/298.15 - 1/350 =
    // 0.00049687 that gives 0.2595.
    EXPECT_NEAR(d.logKAt(350.0), 1.5 + 0.259528, 1e-6);
    d.analytic = {1, 0.01, 100, 1, 1000, 1e-5};
    d.hasAnalytic = true;
    // The analytic form wins over the enthalpy, which is still set. At 300 K it is 1 + 0.01*300 +
    // 100/300 + log10(300) + 1000/300^2 + 1e-5*300^2 = 1 + 3 + 0.33333 + 2.47712 + 0.01111 + 0.9.
    EXPECT_EQ(d.logKModel(), "analytic");
    EXPECT_NEAR(d.logKAt(300.0), 7.72157, 1e-5);
}

TEST(ChemDatabase, BalanceCheckFindsElementsChargeAndParseErrors) {
    const Database db = load(R"(SOLUTION_SPECIES
Ca+2 + H2O = CaOH+ + H+
Ca+2 + H2O = CaOH + H+
2H2O = O2 + 4H+ + 4e-
Ca+2 + 2X = CaX2+
Zz+2 + H2O = ZzOH + 2H+
   -no_check
PHASES
Bad
  CaCO3 = Ca+2 + CO3-2 + 2x
)");
    const std::vector<BalanceIssue> issues = checkDatabase(db, 1e-6);
    // The first and third reactions balance, the electrons offsetting the charge of 4 H+. The Zz
    // entry does not, but -no_check exempts it.
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].entry, "CaOH");
    EXPECT_EQ(issues[0].item, "charge");
    // The value is right side minus left side: CaOH + H+ carries +1 against +2 for Ca+2 + H2O.
    EXPECT_EQ(issues[0].value, -1.0);
    EXPECT_EQ(issues[0].line, 3);
    EXPECT_EQ(issues[1].item, "charge");
    EXPECT_EQ(issues[1].entry, "CaX2+");
    EXPECT_EQ(issues[2].block, "PHASES");
    // A formula that cannot be read becomes an issue of its own instead of ending the check. The
    // coefficient 2 is already split off, so position 0 is the x.
    EXPECT_EQ(issues[2].item, "parse: phreeqc: expected an element at position 0 of 'x'");
}

// The USGS databases are read in place; they are references, not part of the project.
std::filesystem::path reference(const char* name) {
    return std::filesystem::path(ZAN_SHARED_REFERENCE) / name;
}

TEST(ChemDatabase, LoadsTheUsgsPhreeqcDatabase) {
    const auto path = reference("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const Database db = loadDatabase(path.string());
    EXPECT_GT(db.solutionMasterSpecies.size(), 30u);
    EXPECT_GT(db.solutionSpecies.size(), 100u);
    EXPECT_GT(db.phases.size(), 30u);
    const ReactionDef* calcite = db.findPhase("Calcite");
    ASSERT_NE(calcite, nullptr);
    EXPECT_TRUE(calcite->data.hasLogK);
    EXPECT_TRUE(calcite->data.hasDeltaH);
    const ReactionDef* willemite = db.findPhase("Willemite");
    ASSERT_NE(willemite, nullptr);
    // The word after a phase name is kept as text, not as a number.
    EXPECT_EQ(willemite->nameExtra, "289");
    bool rates = false;
    for (const SkippedBlock& b : db.skippedBlocks) rates = rates || b.keyword == "RATES";
    EXPECT_TRUE(rates);
    std::vector<std::string> found;
    for (const BalanceIssue& i : checkDatabase(db, 1e-6))
        found.push_back(i.block + " " + i.entry + " " + i.item);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

TEST(ChemDatabase, LoadsTheUsgsPitzerDatabase) {
    const auto path = reference("pitzer.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const Database db = loadDatabase(path.string());
    EXPECT_GT(db.pitzer.size(), 100u);
    std::set<std::string> skipped;
    for (const SkippedBlock& b : db.skippedBlocks) skipped.insert(b.keyword);
    EXPECT_TRUE(skipped.count("GAS_BINARY_PARAMETERS") || skipped.count("MEAN_GAMMAS"))
        << ::testing::PrintToString(skipped);
    std::vector<std::string> found;
    for (const BalanceIssue& i : checkDatabase(db, 1e-6))
        found.push_back(i.block + " " + i.entry + " " + i.item);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace zan::chem
