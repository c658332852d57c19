// The component-section (*MODEL) reader: the model kind, and the routing of every other keyword to
// its family (K-value thermal, STARS-type, MEOR, geochemistry, or the general families).
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deck/keyword_table.hpp"
#include "deck/model_keywords.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

namespace {

// ---- *MODEL -------------------------------------------------------------------------------------

// The four counts ncomp numy numx numw of *MODEL *KVTHERMAL and *MODEL *STARSCHEM.
void readComponentCounts(Reader& r) {
    r.kvComponentCount = r.readInt();
    r.kvFluidLimit = r.readInt();
    r.kvOleicLimit = r.readInt();
    r.kvAqueousLimit = r.readInt();
}

void checkKvThermalCounts(Reader& r, std::uint64_t at) {
    const std::int32_t ncomp = r.kvComponentCount, numy = r.kvFluidLimit, numx = r.kvOleicLimit,
                       numw = r.kvAqueousLimit;
    if (numw != 1) failAt(r, at, "*MODEL *KVTHERMAL: numw must be 1 (water)");
    if (!(numx >= 1 && numy >= numx && numy == ncomp))
        failAt(r, at, "*MODEL *KVTHERMAL: need ncomp = numy >= numx >= numw (no solids)");
    if (numy < 2 || numy > 6) failAt(r, at, "*MODEL *KVTHERMAL: 2..6 components supported in this build");
}

void checkStarsCounts(Reader& r, std::uint64_t at) {
    const std::int32_t ncomp = r.kvComponentCount, numy = r.kvFluidLimit, numx = r.kvOleicLimit,
                       numw = r.kvAqueousLimit;
    if (!(numw >= 1 && numx >= numw && numy >= numx && ncomp >= numy))
        failAt(r, at, "*MODEL *STARSCHEM: need ncomp >= numy >= numx >= numw >= 1");
    if (ncomp != numy)
        failAt(r, at, "*MODEL *STARSCHEM: solid components (ncomp > numy) need the thermal chemistry stage");
    if (numy < 2 || numy > 7) failAt(r, at, "*MODEL *STARSCHEM: 2..7 components supported in this build");
}

// *MODEL word: the model kind. A later *MODEL overwrites the kind and the counts.
void readModelKind(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::string word = r.readWord();
    FluidSpec& fluid = r.caseSpec.fluid;
    if (word == "BLACKOIL") {
        fluid.modelKind = kModelBlackOil;
    } else if (word == "OILWATER") {
        fluid.modelKind = kModelOilWater;
    } else if (word == "PR" || word == "PR78") {
        fluid.modelKind = kModelCompositional;
        fluid.eos.kind = 1;
    } else if (word == "SRK") {
        fluid.modelKind = kModelCompositional;
        fluid.eos.kind = 2;
    } else if (word == "CO2STORE") {
        fluid.modelKind = kModelCo2Store;
    } else if (word == "STEAM") {
        fluid.modelKind = kModelSteam;
    } else if (word == "KVTHERMAL") {
        fluid.modelKind = kModelKvThermal;
        fluid.kvThermal.enabled = true;
        readComponentCounts(r);
        checkKvThermalCounts(r, at);
    } else if (word == "STARSCHEM") {
        fluid.modelKind = kModelStarsChem;
        readComponentCounts(r);
        checkStarsCounts(r, at);
    } else {
        failAt(r, at,
               "*MODEL " + word +
                   " not supported yet (BLACKOIL, OILWATER, PR, PR78, SRK, CO2STORE, STEAM, KVTHERMAL, "
                   "STARSCHEM)");
    }
}

const KeywordTable& modelKindKeywords() {
    static const KeywordTable table{{"MODEL", readModelKind}};
    return table;
}

// ---- Routing ------------------------------------------------------------------------------------

// Keywords that a K-value thermal deck still reads through the general families.
bool kvThermalKeepsGeneral(const std::string& name) {
    static const std::set<std::string_view> names{"MODEL",  "HLOSSPROP", "HLOSST",   "HLOSSTDIFF",
                                                  "TEMPVD", "THERMAL",   "SPECROCK", "TRES"};
    return names.count(name) != 0;
}

// Keywords that a STARS-type deck still reads through the general families.
bool starsKeepsGeneral(const std::string& name) {
    static const std::set<std::string_view> names{"MODEL", "TEMPVD", "TRES"};
    return names.count(name) != 0;
}

// Microbial-recovery keywords (*MEOR...): no handler is registered yet.
const KeywordTable& meorKeywords() {
    static const KeywordTable table;
    return table;
}

// Geochemistry keywords (*GC..., *GEOCHEM, *PLYSALT): no handler is registered yet.
const KeywordTable& geochemKeywords() {
    static const KeywordTable table;
    return table;
}

// The families offered every other keyword, in order. The equation-of-state and CO2-storage,
// thermal and heat-loss, and chemical-flood families are appended here as they are built.
const std::vector<const KeywordTable*>& generalFamilies() {
    static const std::vector<const KeywordTable*> families{&modelKindKeywords(), &blackOilKeywords()};
    return families;
}

bool dispatchGeneral(Reader& r, const std::string& name) {
    for (const KeywordTable* family : generalFamilies())
        if (dispatchKeyword(*family, r, name)) return true;
    return false;
}

}  // namespace

void Reader::readModelKeyword(const std::string& name) {
    const std::int32_t kind = caseSpec.fluid.modelKind;
    bool read = false;
    if (kind == kModelKvThermal && !kvThermalKeepsGeneral(name)) {
        // The K-value thermal component reader takes these; it is not part of this build yet.
        read = false;
    } else if (kind == kModelStarsChem && !starsKeepsGeneral(name)) {
        // The STARS-type component reader takes these; it is not part of this build yet.
        read = false;
    } else if (name.starts_with("MEOR")) {
        read = dispatchKeyword(meorKeywords(), *this, name);
    } else if (name.starts_with("GC") || name == "GEOCHEM" || name == "PLYSALT") {
        read = dispatchKeyword(geochemKeywords(), *this, name);
    } else {
        read = dispatchGeneral(*this, name);
    }
    if (!read) keywordNotRead = true;
}

}  // namespace zan::deckread
