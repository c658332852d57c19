#include "chem/parse.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <stdexcept>
#include <string>

#include "chem/database_writer.hpp"
#include "support/error_of.hpp"

namespace zan::chem {
namespace {

using zan::testing::errorOf;

TEST(ChemFormula, ParsesElementsBracketsHydrationAndCharge) {
    struct Case {
        const char* formula;
        std::map<std::string, double> elements;
        double charge;
    };
    const Case cases[] = {
        {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}, 0},
        {"Fe2(SO4)3", {{"Fe", 2}, {"S", 3}, {"O", 12}}, 0},
        {"[Fe(CN)6]-3", {{"Fe", 1}, {"C", 6}, {"N", 6}}, -3},
        {"Hfo_wOH2+", {{"Hfo_w", 1}, {"O", 1}, {"H", 2}}, 1},
        {"X-", {{"X", 1}}, -1},
        {"e-", {}, -1},
        {"H2O # water", {{"H", 2}, {"O", 1}}, 0},
        {"Ca++", {{"Ca", 1}}, 2},
        {"SO4--", {{"S", 1}, {"O", 4}}, -2},
        {"Fe+2.5", {{"Fe", 1}}, 2.5},
        {"CO3-2", {{"C", 1}, {"O", 3}}, -2},
        {"CO2", {{"C", 1}, {"O", 2}}, 0},
        {"CaSO4:2H2O", {{"Ca", 1}, {"S", 1}, {"O", 6}, {"H", 4}}, 0},
        {"CaSO4.2H2O", {{"Ca", 1}, {"S", 1}, {"O", 5.2}, {"H", 2}}, 0},
        {"Na.5Cl", {{"Na", 0.5}, {"Cl", 1}}, 0},
        {"CaMg(CO3)2", {{"Ca", 1}, {"Mg", 1}, {"C", 2}, {"O", 6}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const ParsedFormula f = parseFormula(c.formula);
        EXPECT_EQ(f.elements, c.elements);
        EXPECT_EQ(f.charge, c.charge);
    }
    EXPECT_EQ(parseFormula("CaCO3").toText(), "C1 Ca1 O3 charge=0");
    EXPECT_EQ(parseFormula("CaCO3").count("Mg"), 0.0);
}

TEST(ChemFormula, NestingLimitIsSixteen) {
    const auto nested = [](int n) { return std::string(n, '(') + "H" + std::string(n, ')'); };
    EXPECT_EQ(parseFormula(nested(16)).count("H"), 1.0);
    EXPECT_EQ(errorOf([&] { parseFormula(nested(17)); }),
              "phreeqc: formula nested too deep: '" + nested(17) + "'");
}

TEST(ChemFormula, RejectsMalformedFormulasWithTheirMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {"+2", "phreeqc: formula is only a charge: '+2'"},
        {"   ", "phreeqc: empty formula"},
        {"Ca++2", "phreeqc: expected an element at position 2 of 'Ca++2'"},
        {"Ca+-", "phreeqc: expected an element at position 2 of 'Ca+-'"},
        {"Ca(OH", "phreeqc: unbalanced bracket in 'Ca(OH'"},
        {"Ca(OH]2", "phreeqc: unbalanced bracket in 'Ca(OH]2'"},
        {"CaOH)2", "phreeqc: trailing ')2' in formula 'CaOH)2'"},
        {"2H2O", "phreeqc: unexpected number in formula '2H2O' at position 0"},
        {"Ca1.2.3", "phreeqc: not a number: '1.2.3'"},
        {"ea", "phreeqc: expected an element at position 0 of 'ea'"},
    };
    for (const auto& [formula, message] : cases)
        EXPECT_EQ(errorOf([&, &formula = formula] { parseFormula(formula); }), message);
}

std::string termsText(const std::vector<ReactionTerm>& terms) {
    std::string out;
    for (const ReactionTerm& t : terms)
        out += std::to_string(t.coefficient).substr(0, 4) + " " + t.species + ";";
    return out;
}

TEST(ChemEquation, SplitsSidesWithSignsAndGluedCoefficients) {
    std::vector<ReactionTerm> left, right;
    parseEquation("Ca+2 + 2 H2O = Ca(OH)2 + 2H+", left, right);
    EXPECT_EQ(termsText(left), "1.00 Ca+2;2.00 H2O;");
    EXPECT_EQ(termsText(right), "1.00 Ca(OH)2;2.00 H+;");
    const std::pair<const char*, const char*> sides[] = {{"- H+", "-1.0 H+;"},
                                                         {"-H+", "-1.0 H+;"},
                                                         {"-1 H+", "-1.0 H+;"},
                                                         {"CO2 + 3", "1.00 CO2;"},
                                                         {"0.5 O2 + 2e-", "0.50 O2;2.00 e-;"},
                                                         {"-2Cl-", "-2.0 Cl-;"}};
    for (const auto& [side, text] : sides) {
        std::vector<ReactionTerm> terms;
        parseEquationSide(side, terms);
        EXPECT_EQ(termsText(terms), text) << side;
    }
}

TEST(ChemEquation, RejectsMissingSides) {
    std::vector<ReactionTerm> l, r;
    EXPECT_EQ(errorOf([&] { parseEquation("Ca+2 =", l, r); }), "phreeqc: empty side in equation: 'Ca+2 ='");
    EXPECT_EQ(errorOf([&] { parseEquation("Ca+2 + CO3-2", l, r); }),
              "phreeqc: no '=' in equation: 'Ca+2 + CO3-2'");
}

TEST(ChemNumbers, ReadsOnlyWholeClassicNumbers) {
    EXPECT_EQ(toNumber("1e-3"), 1e-3);
    EXPECT_EQ(toNumber("-2.5"), -2.5);
    for (const char* word : {"1,5", "1.5x", "", "1e999"})
        EXPECT_EQ(errorOf([&] { toNumber(word); }), std::string("phreeqc: not a number: '") + word + "'");
    // A word is echoed cut to 40 bytes, however long it is.
    const std::string huge = "1" + std::string(3000000, 'x');
    EXPECT_EQ(errorOf([&] { toNumber(huge); }), "phreeqc: not a number: '1" + std::string(39, 'x') + "...'");
    EXPECT_TRUE(isNumber("3."));
    EXPECT_FALSE(isNumber("H+"));
    EXPECT_EQ(trimText("\t a b \r\n"), "a b");
    EXPECT_EQ(trimText("\va\f"), "\va\f");
    EXPECT_EQ(splitWords(" a\tb  c\n"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ChemNumbers, IgnoreACommaDecimalLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    bool switched = false;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(toNumber("2.5"), 2.5);
    EXPECT_THROW(toNumber("2,5"), std::runtime_error);
    EXPECT_EQ(parseFormula("Na.5Cl").count("Na"), 0.5);
    EXPECT_EQ(parseFormula("CaCO3").toText(), "C1 Ca1 O3 charge=0");
    const Database db = loadDatabaseText("PHASES\nCalcite\n CaCO3 = CO3-2 + Ca+2 ; -log_k -8.48\n", "x");
    EXPECT_EQ(db.phases.at(0).data.logK, -8.48);
    EXPECT_NE(writeDatabase(db).find("\t-log_k\t-8.4800000000000004\n"), std::string::npos);
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace zan::chem
