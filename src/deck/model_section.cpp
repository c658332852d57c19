// The component-section (*MODEL) reader: the model kind, and the routing of every other keyword to
// its family (K-value thermal, STARS-type, MEOR, geochemistry, or the general families).
#include <initializer_list>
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
    ModelFamily family{};
    if (!familyOfModelWord(word, family))
        failAt(r, at, "*MODEL " + word + " not supported yet (" + modelWordList() + ")");
    fluid.modelKind = family;
    switch (modelTraits(family).components) {
        case ComponentInput::EquationOfState:
            fluid.eos.kind = word == "PR"     ? EosKind::PengRobinson
                             : word == "PR78" ? EosKind::PengRobinson78
                                              : EosKind::SoaveRedlichKwong;
            break;
        case ComponentInput::KValueThermal:
            fluid.kvThermal.enabled = true;
            readComponentCounts(r);
            checkKvThermalCounts(r, at);
            break;
        case ComponentInput::StarsType:
            readComponentCounts(r);
            checkStarsCounts(r, at);
            break;
        case ComponentInput::Phases:
        case ComponentInput::Co2Brine:
            break;
    }
}

const KeywordTable& modelKindKeywords() {
    static const KeywordTable table{{"MODEL", readModelKind}};
    return table;
}

// ---- Routing ------------------------------------------------------------------------------------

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
        t.emplace(*chemicalFloodKeywords().find("PLYSALT"));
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
            for (const KeywordEntry& entry : *family) t.emplace(entry.name, readComponentKeywordElsewhere);
        return t;
    }();
    return table;
}

// The model kinds a family serves.
enum class Serves {
    EveryModel,
    AllButStars,    // every model but the STARS-type one
    GeneralModels,  // every model but the K-value thermal and STARS-type ones
    Compositional,  // the equation-of-state models
    KvThermal,
    StarsChem,
};

bool serves(Serves s, ModelFamily kind) {
    const ComponentInput input = modelTraits(kind).components;
    const bool kv = input == ComponentInput::KValueThermal, stars = input == ComponentInput::StarsType;
    switch (s) {
        case Serves::EveryModel:
            return true;
        case Serves::AllButStars:
            return !stars;
        case Serves::GeneralModels:
            return !kv && !stars;
        case Serves::Compositional:
            return input == ComponentInput::EquationOfState;
        case Serves::KvThermal:
            return kv;
        case Serves::StarsChem:
            return stars;
    }
    return false;
}

bool readKvThermalRest(Reader& r, const std::string& name) {
    return r.readKvThermalKeyword(name);
}

struct KeywordFamily {
    const KeywordTable& (*table)();
    Serves serves;
    // The family owns every name that starts with this and refuses the ones it lacks ("" for none).
    std::string_view prefix = "";
    // Reads every name that the families before it leave, its table's and the others, which it
    // refuses (null: the family reads only its table's names).
    bool (*readRest)(Reader& r, const std::string& name) = nullptr;
    // Part of the section's tables (the K-value thermal and STARS-type tables are component tables).
    bool sectionTable = true;
};

// The component section's families; a keyword goes to the first family that serves the deck's model
// and has it.
const KeywordFamily kKeywordFamilies[] = {
    {modelKindKeywords, Serves::EveryModel},
    {reservoirTemperatureKeywords, Serves::EveryModel},
    {energyBalanceKeywords, Serves::AllButStars},
    {kvThermalKeywords, Serves::KvThermal, "", readKvThermalRest, false},
    {starsComponentKeywords, Serves::StarsChem, "", nullptr, false},
    // *SG is component data only while the deck is an equation-of-state deck.
    {eosOnlyKeywords, Serves::Compositional, "", nullptr, false},
    {meorKeywords, Serves::GeneralModels, "MEOR"},
    {geochemKeywords, Serves::GeneralModels},
    {blackOilKeywords, Serves::GeneralModels},
    {equationOfStateKeywords, Serves::GeneralModels},
    {pendingCompositionKeywords, Serves::GeneralModels},
    {thermalKeywords, Serves::GeneralModels},
    {chemicalFloodKeywords, Serves::GeneralModels},
    {componentKeywordsElsewhere, Serves::GeneralModels},
};

}  // namespace

const std::vector<const KeywordTable*>& modelTables() {
    static const std::vector<const KeywordTable*> tables = [] {
        std::vector<const KeywordTable*> t;
        for (const KeywordFamily& family : kKeywordFamilies)
            if (family.sectionTable) t.push_back(&family.table());
        return t;
    }();
    return tables;
}

void Reader::readModelKeyword(const std::string& name) {
    const ModelFamily kind = caseSpec.fluid.modelKind;
    for (const KeywordFamily& family : kKeywordFamilies) {
        if (!serves(family.serves, kind)) continue;
        if (family.readRest != nullptr) {
            if (!family.readRest(*this, name)) keywordNotRead = true;
            return;
        }
        if (dispatchKeyword(family.table(), *this, name)) return;
        if (!family.prefix.empty() && name.starts_with(family.prefix))
            failAt(*this, keywordIndex(*this), "keyword *" + name + " is not supported");
    }
    keywordNotRead = true;
}

}  // namespace zan::deckread
