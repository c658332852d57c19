#include "core/deck_error.hpp"
#include "deck/keyword_table.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

// Component keywords of *MODEL *STARSCHEM.
const KeywordTable& starsChemKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        addNotSupportedYet(t, {"VISCTYPE", "VISCTABLE", "VSMIXCOMP", "VSMIXENDP", "VSMIXFUNC", "LIQPHASE",
                               "WATPHASE", "OILPHASE",  "LIQLIQKV",  "GASLIQKV",  "KVTABLIM",  "KVKEYCOMP",
                               "KVTABLE",  "STOREAC",   "STOPROD",   "RPHASE",    "RORDER",    "FREQFAC",
                               "EACT",     "RENTH",     "SOLID_DEN", "MFRAC_WAT", "ISOTHERMAL"});
        return t;
    }();
    return table;
}

bool Reader::readStarsChemKeyword(const std::string& name) {
    // The property rows shared with the K-value thermal model are read alike for now.
    if (dispatchKeyword(kvThermalKeywords(), *this, name)) return true;
    return dispatchKeyword(starsChemKeywords(), *this, name);
}

void Reader::buildStarsMechanisms(const std::string& deckPath) {
    throw DeckError(deckPath + ": *MODEL *STARSCHEM is not supported yet");
}

}  // namespace zan::deckread
