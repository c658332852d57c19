// The component-section (*MODEL) reader: the model kind, and the routing of every other keyword to
// its family (K-value thermal, STARS-type, MEOR, geochemistry, or the general families).
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/unknown_layout.hpp"
#include "deck/keyword_table.hpp"
#include "deck/model_flood_keywords.hpp"
#include "deck/model_keywords.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

// Equation-of-state and CO2-storage keywords, and those read only in an equation-of-state deck
// (model_eos_keywords.cpp).
const KeywordTable& equationOfStateKeywords();
const KeywordTable& eosOnlyKeywords();
// *GEOCHEM and the *GC... keywords of the component section (model_geochem_keywords.cpp).
KeywordTable geochemModelKeywords();

namespace {

// ---- *MODEL -------------------------------------------------------------------------------------

// The four counts ncomp numy numx numw of *MODEL *KVTHERMAL and *MODEL *STARSCHEM.
void readComponentCounts(Reader& r) {
    r.modelScratch.kvComponentCount = r.readInt();
    r.modelScratch.kvFluidLimit = r.readInt();
    r.modelScratch.kvOleicLimit = r.readInt();
    r.modelScratch.kvAqueousLimit = r.readInt();
}

void checkKvThermalCounts(Reader& r, std::uint64_t at) {
    const std::int32_t ncomp = r.modelScratch.kvComponentCount, numy = r.modelScratch.kvFluidLimit,
                       numx = r.modelScratch.kvOleicLimit, numw = r.modelScratch.kvAqueousLimit;
    if (numw != 1) failAt(r, at, "*MODEL *KVTHERMAL: numw must be 1 (water)");
    if (!(numx >= 1 && numy >= numx && numy == ncomp))
        failAt(r, at, "*MODEL *KVTHERMAL: need ncomp = numy >= numx >= numw (no solids)");
    if (numy < kKvThermalMinComponents || numy > kKvThermalMaxComponents)
        failAt(r, at,
               "*MODEL *KVTHERMAL: " + std::to_string(kKvThermalMinComponents) + ".." +
                   std::to_string(kKvThermalMaxComponents) + " components supported in this build");
}

void checkStarsCounts(Reader& r, std::uint64_t at) {
    const std::int32_t ncomp = r.modelScratch.kvComponentCount, numy = r.modelScratch.kvFluidLimit,
                       numx = r.modelScratch.kvOleicLimit, numw = r.modelScratch.kvAqueousLimit;
    if (!(numw >= 1 && numx >= numw && numy >= numx && ncomp >= numy))
        failAt(r, at, "*MODEL *STARSCHEM: need ncomp >= numy >= numx >= numw >= 1");
    if (ncomp != numy)
        failAt(r, at, "*MODEL *STARSCHEM: solid components (ncomp > numy) need the thermal chemistry stage");
    if (numy < kStarsChemMinComponents || numy > kStarsChemMaxComponents)
        failAt(r, at,
               "*MODEL *STARSCHEM: " + std::to_string(kStarsChemMinComponents) + ".." +
                   std::to_string(kStarsChemMaxComponents) + " components supported in this build");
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
        fluid.eos.kind = word == "PR" ? EosKind::PengRobinson : EosKind::PengRobinson78;
    } else if (word == "SRK") {
        fluid.modelKind = kModelCompositional;
        fluid.eos.kind = EosKind::SoaveRedlichKwong;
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

// A family whose reader is not part of this build: every keyword of it is refused as not supported yet.
KeywordTable pendingFamily(std::initializer_list<std::string_view> names) {
    KeywordTable table;
    addNotSupportedYet(table, names);
    return table;
}

// Geochemistry keywords (*GC..., *GEOCHEM, *PLYSALT).
const KeywordTable& geochemKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t = geochemModelKeywords();
        // *PLYSALT is the polymer's salinity input, read alike through either route.
        t.emplace("PLYSALT", chemicalFloodKeywords().at("PLYSALT"));
        return t;
    }();
    return table;
}

// Composition input that this build does not read yet.
const KeywordTable& pendingCompositionKeywords() {
    static const KeywordTable table = pendingFamily({"ZGLOBALC"});
    return table;
}

void readComponentKeywordElsewhere(Reader& r, const std::string& name) {
    failAt(r, keywordIndex(r),
           "keyword *" + name + " is read only after *MODEL *KVTHERMAL or *MODEL *STARSCHEM");
}

// The K-value thermal and STARS-type component keywords met in a deck of another model: their
// readers need the component counts of those models, so they are refused by name.
const KeywordTable& componentKeywordsElsewhere() {
    static const KeywordTable table = [] {
        KeywordTable t;
        for (const KeywordTable* family : {&kvThermalKeywords(), &starsChemKeywords()})
            for (const auto& entry : *family) t.emplace(entry.first, readComponentKeywordElsewhere);
        return t;
    }();
    return table;
}

// The families offered every other keyword, in order.
const std::vector<const KeywordTable*>& generalFamilies() {
    static const std::vector<const KeywordTable*> families{
        &modelKindKeywords(),          &blackOilKeywords(), &equationOfStateKeywords(),
        &pendingCompositionKeywords(), &thermalKeywords(),  &chemicalFloodKeywords(),
        &componentKeywordsElsewhere()};
    return families;
}

bool dispatchGeneral(Reader& r, const std::string& name) {
    for (const KeywordTable* family : generalFamilies())
        if (dispatchKeyword(*family, r, name)) return true;
    return false;
}

}  // namespace

const std::vector<const KeywordTable*>& modelTables() {
    static const std::vector<const KeywordTable*> tables = [] {
        std::vector<const KeywordTable*> t = generalFamilies();
        t.push_back(&meorKeywords());
        t.push_back(&geochemKeywords());
        return t;
    }();
    return tables;
}

void Reader::readModelKeyword(const std::string& name) {
    const std::int32_t kind = caseSpec.fluid.modelKind;
    bool read = false;
    if (kind == kModelKvThermal && !kvThermalKeepsGeneral(name)) {
        read = readKvThermalKeyword(name);
    } else if (kind == kModelStarsChem && !starsKeepsGeneral(name)) {
        read = readStarsChemKeyword(name);
    } else if (eosOnlyKeywords().count(name) != 0) {
        // *SG is component data only while the deck is an equation-of-state deck.
        read = kind == kModelCompositional && dispatchKeyword(eosOnlyKeywords(), *this, name);
    } else if (name.starts_with("MEOR")) {
        // Every *MEOR... name belongs to the microbial family.
        read = dispatchKeyword(meorKeywords(), *this, name);
        if (!read) failAt(*this, keywordIndex(*this), "keyword *" + name + " is not supported");
    } else if (name.starts_with("GC") || name == "GEOCHEM" || name == "PLYSALT") {
        read = dispatchKeyword(geochemKeywords(), *this, name);
    } else {
        read = dispatchGeneral(*this, name);
    }
    if (!read) keywordNotRead = true;
}

}  // namespace zan::deckread
