// Initial-conditions geochemistry: the initial solution, the initial minerals, the cation-exchange
// capacity and the unit of mineral amounts (*GCINITSOL, *GCMINERAL, *GCCEC, *GCUNITS).
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/number_text.hpp"
#include "deck/keyword_table.hpp"
#include "deck/located.hpp"
#include "deck/number.hpp"
#include "deck/reader.hpp"
#include "deck/token.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {
namespace gcinitial {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void readInitialSolution(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    r.caseSpec.fluid.geochem.initialSolution = r.readWord();
    r.modelScratch.solutionUses.emplace_back(r.caseSpec.fluid.geochem.initialSolution, keyword);
}

// *GCMINERAL name amount ...: tokens up to an unquoted "*" word, or a keyword on a later line.
void readMinerals(Reader& r, const std::string& /*name*/) {
    const std::int32_t line = r.tokens[r.cursor - 1].line;
    const std::uint64_t start = r.cursor;
    std::vector<Token> list;
    while (!r.atEnd()) {
        const Token& t = r.tokens[r.cursor];
        if (!t.quoted && !t.text.empty() && t.text[0] == '*') break;
        if (t.line != line && !keywordOf(t).empty()) break;
        list.push_back(t);
        ++r.cursor;
    }
    if (list.empty() || list.size() % 2 != 0) {
        r.cursor = start;
        r.fail("*GCMINERAL: mineral / amount pairs expected (mol per m3 pore volume)");
    }
    for (std::size_t i = 0; i < list.size(); i += 2) {
        const Token& amount = list[i + 1];
        double v = 0.0;
        if (amount.quoted || !parseDouble(amount.text.data(), amount.text.size(), v) || !(v >= 0.0)) {
            r.cursor = start + i + 1;
            r.fail("*GCMINERAL: bad amount " + quotedExcerpt(amount.raw));
        }
        checkValueRange(r, "GCMINERAL", v, 1.0, start + i + 1);
        r.modelScratch.mineralUses.emplace_back(list[i].quoted ? list[i].raw : list[i].text, start + i);
        r.caseSpec.fluid.geochem.initialMinerals.emplace_back(list[i].quoted ? list[i].raw : list[i].text, v);
    }
}

void readExchangeCapacity(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.geochem.cationExchangeCapacity = r.readNumber();
}

void readAmountUnits(Reader& r, const std::string& /*name*/) {
    const std::string word = upper(r.readWord());
    if (word != "KGW" && word != "PV") {
        --r.cursor;
        r.fail("*GCUNITS expects *KGW or *PV");
    }
    r.caseSpec.fluid.geochem.amountsPerKgWater = word == "KGW";
}

}  // namespace gcinitial
}  // namespace

void addInitialGeochemKeywords(KeywordTable& table) {
    table.emplace({"GCINITSOL", gcinitial::readInitialSolution, "solution", "",
                   "The named solution that fills the cells at the start.", "*GCINITSOL 'FORMATION'\n", 132});
    table.emplace({"GCMINERAL", gcinitial::readMinerals, "mineral amount ...", "molar concentration",
                   "Initial amount of a mineral [mol per m3 of pore volume].", "*GCMINERAL 'Calcite' 0.1\n",
                   134});
    table.emplace({"GCCEC", gcinitial::readExchangeCapacity, "value", "",
                   "Cation exchange capacity of the rock.", "*GCCEC 0.01\n", 135});
    table.emplace({"GCUNITS", gcinitial::readAmountUnits, "*KGW | *PV", "",
                   "Amounts of the geochemistry input per kg of water (*KGW) or per pore volume (*PV).",
                   "*GCUNITS *KGW\n", 133});
}

}  // namespace zan::deckread
