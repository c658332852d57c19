// The suite's own database: it loads, balances, survives a write and read, builds the carbonate
// system, and agrees at 25 C with the USGS database where both define a species or phase.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chem/chemical_system.hpp"
#include "chem/database_writer.hpp"

namespace zan::chem {
namespace {

const std::filesystem::path kSuiteFile = std::filesystem::path(ZAN_DATA_FOLDER) / "phreeqc.dat";

std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ChemSuiteDatabase, LoadsBalancesAndRoundTrips) {
    const Database db = loadDatabase(kSuiteFile.string());
    EXPECT_TRUE(checkDatabase(db, 1e-6).empty());
    EXPECT_TRUE(db.skippedBlocks.empty());
    EXPECT_TRUE(db.ignoredOptions.empty());
    for (const char* phase : {"Calcite", "Aragonite", "Dolomite", "Gypsum", "Anhydrite", "Halite", "CO2(g)"})
        EXPECT_NE(db.findPhase(phase), nullptr) << phase;
    const Database back = loadDatabaseText(writeDatabase(db), "written");
    EXPECT_TRUE(compareDatabases(db, back).empty()) << ::testing::PrintToString(compareDatabases(db, back));

    const ChemicalSystem s = buildChemicalSystem(db, {"Na", "Cl", "Ca", "Mg", "K", "C", "S"},
                                                 {"Calcite", "Dolomite", "Gypsum", "CO2(g)"}, "X", {});
    EXPECT_EQ(s.components,
              (std::vector<std::string>{"H+", "Na+", "Cl-", "Ca+2", "Mg+2", "K+", "CO3-2", "SO4-2"}));
    EXPECT_EQ(s.exchangeSpecies.size(), 5u);
    EXPECT_EQ(s.phases[0].molarVolume, 36.934);
    // Every entry cites its source in a comment on its line or the line after it.
    const std::vector<std::string> lines = fileLines(kSuiteFile);
    for (const auto* list : {&db.solutionSpecies, &db.phases, &db.exchangeSpecies}) {
        for (const ReactionDef& e : *list) {
            if (e.reactants.size() == 1 && e.products.size() == 1 &&
                e.reactants[0].species == e.products[0].species)
                continue;
            const std::string here =
                lines.at(static_cast<std::size_t>(e.line - 1)) + lines.at(static_cast<std::size_t>(e.line));
            EXPECT_NE(here.find("# ["), std::string::npos) << e.name;
        }
    }
}

TEST(ChemSuiteDatabase, IsCopiedBesideThePrograms) {
    const std::filesystem::path built = std::filesystem::path(ZAN_BUILD_DATA_FOLDER) / "phreeqc.dat";
    ASSERT_TRUE(std::filesystem::exists(built));
    std::ifstream a(kSuiteFile, std::ios::binary), b(built, std::ios::binary);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str());
}

// Where both files define a species or phase, log K at 25 C agrees within 0.05, or the entry's
// comment in the suite's file says why not ("differs").
TEST(ChemSuiteDatabase, AgreesWithTheUsgsDatabaseAt25C) {
    const auto reference = std::filesystem::path(ZAN_SHARED_REFERENCE) / "phreeqc.dat";
    if (!std::filesystem::exists(reference)) GTEST_SKIP() << "no " << reference;
    const Database usgs = loadDatabase(reference.string());
    const Database suite = loadDatabase(kSuiteFile.string());
    const std::vector<std::string> lines = fileLines(kSuiteFile);
    const auto explained = [&](const ReactionDef& e) {
        for (int k = e.line - 1; k < e.line + 6 && k < static_cast<int>(lines.size()); ++k)
            if (lines[static_cast<std::size_t>(k)].find("differs") != std::string::npos) return true;
        return false;
    };
    int compared = 0;
    const auto compare = [&](const ReactionDef& mine, const ReactionDef* theirs) {
        if (theirs == nullptr) return;
        ++compared;
        const double a = mine.data.logKAt(298.15), b = theirs->data.logKAt(298.15);
        if (std::fabs(a - b) > 0.05) {
            EXPECT_TRUE(explained(mine)) << mine.name << ": " << a << " vs " << b;
        }
    };
    for (const ReactionDef* e : latestDefinitions(suite.solutionSpecies)) {
        const ReactionDef* theirs = nullptr;
        for (const ReactionDef* u : latestDefinitions(usgs.solutionSpecies))
            if (u->name == e->name) theirs = u;
        compare(*e, theirs);
    }
    for (const ReactionDef* e : latestDefinitions(suite.exchangeSpecies)) {
        const ReactionDef* theirs = nullptr;
        for (const ReactionDef* u : latestDefinitions(usgs.exchangeSpecies))
            if (u->name == e->name) theirs = u;
        compare(*e, theirs);
    }
    for (const ReactionDef& p : suite.phases) compare(p, usgs.findPhase(p.name));
    EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace zan::chem
