/*
 * Checks that a database can be written as text, and that two databases can be compared by meaning
 * rather than wording. The writer is held to its exact output, number formats included, and the
 * comparer to its list of messages. The round trips join both: load a USGS database, write it,
 * load the result and expect no differences.
 */
#include "chem/database_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace zan::chem {
namespace database_writer_test {

Database load(const std::string& text) {
    return loadDatabaseText(text, "fixture.dat");
}

TEST(ChemDatabaseWriter, EmptyDatabaseIsEnd) {
    // An empty database gets no block headings, only the closing END.
    EXPECT_EQ(writeDatabase(Database{}), "END\n");
}

TEST(ChemDatabaseWriter, WritesBlocksWithFullPrecisionNumbers) {
    Database db = load(R"(SOLUTION_MASTER_SPECIES
Ca    Ca+2  0.0   Ca    40.08
SOLUTION_SPECIES
Ca+2 + H2O = CaOH+ + H+
  -log_k -12.78 ; -gamma 5 0.165 ; -Vm 1 2 ; -no_check
PHASES
Willemite 289
  Zn2SiO4 + 4H+ = 2Zn+2 + H4SiO4
  -delta_h 2 kcal
PITZER
-MacInnes false
-B0
  Na+ Cl- 0.0765
-B1
  Na+ Cl- 0.2664
-B0
  K+ Cl- 0.04835
)");
    // One third shows two formats: coefficients in an equation get six significant digits,
    // 0.333333, while values get seventeen, enough to restore a double exactly.
    db.solutionSpecies[0].products[1].coefficient = 1.0 / 3.0;
    db.solutionSpecies[0].data.logK = 1.0 / 3.0;
    const std::string text = writeDatabase(db);
    // Options come out in the writer's order, with lines kept as text, such as -Vm, after the
    // others. 2 kcal returns as 8.368 kJ. A parameter heading is repeated whenever the parameter
    // changes, so -B0 appears twice and the record order survives.
    EXPECT_EQ(text,
              "SOLUTION_MASTER_SPECIES\n"
              "\tCa\tCa+2\t0\tCa\t40.079999999999998\n"
              "SOLUTION_SPECIES\n"
              "\tCa+2 + H2O = CaOH+ + 0.333333 H+\n"
              "\t-log_k\t0.33333333333333331\n"
              "\t-gamma\t5\t0.16500000000000001\n"
              "\t-no_check\n"
              "\t-Vm 1 2\n"
              "PHASES\n"
              "Willemite\t289\n"
              "\tZn2SiO4 + 4 H+ = 2 Zn+2 + H4SiO4\n"
              "\t-delta_h\t8.3680000000000003\tkJ\n"
              "PITZER\n"
              "-MacInnes false\n"
              "-B0\n"
              "\tNa+\tCl-\t0.076499999999999999\t0\t0\t0\t0\t0\t\n"
              "-B1\n"
              "\tNa+\tCl-\t0.26640000000000003\t0\t0\t0\t0\t0\t\n"
              "-B0\n"
              "\tK+\tCl-\t0.048349999999999997\t0\t0\t0\t0\t0\t\n"
              "END\n");
}

TEST(ChemDatabaseWriter, ComparesNetReactionsAndCounts) {
    const Database a = load("SOLUTION_SPECIES\nA + B = C\n -log_k 1\nD = E\nPHASES\nP\n X = Y\n");
    // Equal by net reaction: the order of A and B does not matter, and + H2O - H2O cancels.
    const Database same =
        load("SOLUTION_SPECIES\nB + A = C + H2O - H2O\n -log_k 1\nD = E\nPHASES\nP\n X = Y\n");
    EXPECT_TRUE(compareDatabases(a, same).empty());
    const Database other = load("SOLUTION_SPECIES\nA + B = C\n -log_k 2\nPHASES\nP\n X = Y\nQ\n X = Z\n");
    // With unequal counts only the counts are reported; the changed log K of C goes unmentioned.
    EXPECT_EQ(compareDatabases(a, other),
              (std::vector<std::string>{"SOLUTION_SPECIES: count 2 vs 1", "PHASES: count 1 vs 2"}));
    const Database changed =
        load("SOLUTION_SPECIES\nA + B = C\n -log_k 2\nD = E\n -gamma 1 0\nPHASES\nP\n X = Y\n");
    EXPECT_EQ(compareDatabases(a, changed),
              (std::vector<std::string>{"SOLUTION_SPECIES[0] 'C' differs from 'C'",
                                        "SOLUTION_SPECIES[1] 'E' differs from 'E'"}));
    const Database m1 = load("SOLUTION_MASTER_SPECIES\nCa Ca+2 0 Ca 40.08\nPITZER\n-B0\nNa+ Cl- 1\n");
    const Database m2 = load("SOLUTION_MASTER_SPECIES\nCa Ca+2 0 Ca2 40.07\nPITZER\n-B0\nNa+ Cl- 2\n");
    EXPECT_EQ(compareDatabases(m1, m2),
              (std::vector<std::string>{"SOLUTION_MASTER_SPECIES[0] Ca differs", "PITZER[0] B0 differs"}));
}

// Writing, reading back and comparing must lose nothing the comparer looks at.
void expectRoundTrip(const std::filesystem::path& path) {
    // GTEST_SKIP returns from this function only, so the function must stay void, and checks
    // placed after a call to it would still run.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const Database db = loadDatabase(path.string());
    const Database back = loadDatabaseText(writeDatabase(db), "written");
    const std::vector<std::string> diff = compareDatabases(db, back);
    EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
}

TEST(ChemDatabaseWriter, RoundTripsTheUsgsPhreeqcDatabase) {
    expectRoundTrip(std::filesystem::path(ZAN_SHARED_REFERENCE) / "phreeqc.dat");
}
TEST(ChemDatabaseWriter, RoundTripsTheUsgsPitzerDatabase) {
    expectRoundTrip(std::filesystem::path(ZAN_SHARED_REFERENCE) / "pitzer.dat");
}

}  // namespace database_writer_test
}  // namespace zan::chem
