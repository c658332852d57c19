#include "core/deck_error.hpp"
#include "deck/keyword_table.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

// Component keywords of *MODEL *KVTHERMAL.
const KeywordTable& kvThermalKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        addNotSupportedYet(
            t, {"CMM",  "KV1",  "KV2",  "KV3",  "KV4",       "KV5",   "MOLDEN", "MASSDEN",   "CP",
                "CT1",  "CT2",  "CPT",  "CPL1", "CPL2",      "CPL3",  "CPL4",   "CPL5",      "CPG1",
                "CPG2", "CPG3", "CPG4", "CPG5", "HVR",       "EV",    "HVAPR",  "AVISC",     "BVISC",
                "AVG",  "BVG",  "PRSR", "TEMR", "KVTHERMAL", "IRREV", "AW",     "MFRAC_OIL", "MFRAC_GAS"});
        return t;
    }();
    return table;
}

bool Reader::readKvThermalKeyword(const std::string& name) {
    return dispatchKeyword(kvThermalKeywords(), *this, name);
}

void Reader::finishKvThermal(const std::string& deckPath) {
    throw DeckError(deckPath + ": *MODEL *KVTHERMAL is not supported yet");
}

}  // namespace zan::deckread
