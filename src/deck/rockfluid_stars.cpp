// Rock-fluid keywords of STARS-type decks: relative-permeability interpolation sets per rock type
// and adsorbing components. Collected in deck units; converted and checked when the deck ends.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "deck/family_steps.hpp"
#include "deck/keyword_table.hpp"
#include "deck/reader.hpp"
#include "deck/rockfluid_section.hpp"
#include "deck/section_tables.hpp"
#include "deck/stars_input.hpp"

namespace zan::deckread {

namespace {

std::int32_t starsRockKey(const Reader& r) {
    return std::max(r.rockFluidScratch.currentRockTypeIndex, 0);
}

StarsInterpolationInput& starsInterpolationEntry(Reader& r) {
    return r.rockFluidScratch.interpolationInputs[starsRockKey(r)];
}

StarsAdsorptionInput& starsLastAdsorption(Reader& r, const std::string& name) {
    std::vector<StarsAdsorptionInput>& records = r.modelScratch.stars.adsorptionInputs;
    if (records.empty()) r.fail("*" + name + " before *ADSCOMP");
    return records.back();
}

// Sub-tables of *IFTTABLE / *ADSTABLE: a plain table, or one table after each *2CMPW/X/Y value.
std::vector<CompositionSubTable> starsReadCompositionSubTables(Reader& r,
                                                               const std::string& temperatureMessage) {
    std::vector<CompositionSubTable> tables;
    static const char* const kSecondWords[] = {"2CMPW", "2CMPX", "2CMPY"};
    while (true) {
        CompositionSubTable table;
        for (std::int32_t kind = 0; kind < 3; ++kind)
            if (acceptWord(r, kSecondWords[kind])) {
                table.secondKind = kind;
                table.secondValue = r.readNumber();
                break;
            }
        if (table.secondKind < 0 && r.peekIs("TEMP")) r.fail(temperatureMessage);
        table.rows = readTableRows(r);
        if (table.rows.empty()) break;
        const bool last = table.secondKind < 0;
        tables.push_back(std::move(table));
        if (last) break;
    }
    return tables;
}

void readStarsInterpolationComponent(Reader& r, const std::string& /*name*/) {
    const std::int32_t component = componentIndex(r, r.readWord());
    const std::int32_t phase = phaseCode(r.readWord());
    if (phase < 0) {
        --r.cursor;
        r.fail("*INTCOMP: phase WATER, OIL, GAS, GLOBAL, MAX (or ADS) expected");
    }
    StarsInterpolationInput& entry = starsInterpolationEntry(r);
    entry.component = component;
    entry.phase = phase;
}

void readStarsIftTable(Reader& r, const std::string& /*name*/) {
    std::vector<CompositionSubTable> tables = starsReadCompositionSubTables(
        r, "*IFTTABLE *TEMP (temperature-dependent tension) is not translated yet");
    StarsInterpolationInput& entry = starsInterpolationEntry(r);
    entry.iftTables = std::move(tables);
    entry.hasIftTable = true;
}

void readStarsInterpolationScale(Reader& r, const std::string& name) {
    starsInterpolationEntry(r).logInterpolation = name == "INTLOG";
}

// *KRINTRP n [*COPY rt s] [wettability words]: selects (and creates) set n of the rock type.
void readStarsInterpolationSet(Reader& r, const std::string& name) {
    const std::uint64_t numberAt = r.cursor;
    const std::int32_t set = r.readInt();
    if (set < 1) {
        r.cursor = numberAt;
        r.fail("*" + name + ": set number must be >= 1, found " + std::to_string(set));
    }
    StarsScratch& s = r.modelScratch.stars;
    bool copy = false;
    std::int32_t copyRock = 0;
    std::int32_t copySet = 0;
    if (r.peekIs("COPY")) {
        ++r.cursor;
        copy = true;
        copyRock = r.readInt();
        copySet = r.readInt();
    }
    s.copyRockType = copy ? copyRock - 1 : -1;
    s.copySet = copy ? copySet : -1;
    while (r.peekIs("WATWET") || r.peekIs("OILWET") || r.peekIs("INTMED") || r.peekIs("INTMED_W")) ++r.cursor;

    RockFluidScratch& rf = r.rockFluidScratch;
    rf.currentInterpolationSet = set;
    const std::int32_t rock = starsRockKey(r);
    StarsInterpolationInput& entry = rf.interpolationInputs[rock];
    if (entry.sets.size() < static_cast<std::size_t>(set)) entry.sets.resize(static_cast<std::size_t>(set));
    if (!copy) return;

    StarsInterpolationSetInput source;
    const auto from = rf.interpolationInputs.find(s.copyRockType);
    if (from != rf.interpolationInputs.end() && copySet >= 1 &&
        from->second.sets.size() >= static_cast<std::size_t>(copySet)) {
        source = from->second.sets[static_cast<std::size_t>(copySet) - 1];
    } else if (copySet == 1 && s.copyRockType >= 0 &&
               static_cast<std::size_t>(s.copyRockType) < r.caseSpec.satTables.size()) {
        source.tables = r.caseSpec.satTables[static_cast<std::size_t>(s.copyRockType)];
        source.tablesGiven = true;
    } else {
        r.fail("*KRINTRP *COPY: rock type " + std::to_string(copyRock) + " set " + std::to_string(copySet) +
               " is not defined");
    }
    rf.interpolationInputs[rock].sets[static_cast<std::size_t>(set) - 1] = source;
    if (set == 1) currentRockType(r) = source.tables;
}

// *DTRAPW, *DTRAPN, *WCRV, *OCRV, *GCRV go to the current set; a rock type without sets gets set 1.
// Outside any *KRINTRP of this *RPT block they go to set 1, the set of the rock type's own tables.
void readStarsInterpolationValue(Reader& r, const std::string& name) {
    RockFluidScratch& rf = r.rockFluidScratch;
    StarsInterpolationInput& entry = starsInterpolationEntry(r);
    if (entry.sets.empty()) {
        entry.sets.resize(1);
        rf.currentInterpolationSet = 1;
    }
    const std::int32_t current = rf.currentInterpolationSet;
    const std::size_t index = current >= 1 && static_cast<std::size_t>(current) <= entry.sets.size()
                                  ? static_cast<std::size_t>(current) - 1
                                  : 0;
    const double value = r.readNumber();
    StarsInterpolationSetInput& set = entry.sets[index];
    if (name == "DTRAPW") {
        set.dtrapw = value;
        set.dtrapwGiven = true;
    } else if (name == "DTRAPN") {
        set.dtrapn = value;
        set.dtrapnGiven = true;
    } else if (name == "WCRV") {
        set.wcrv = value;
    } else if (name == "OCRV") {
        set.ocrv = value;
    } else {
        set.gcrv = value;
    }
}

void readStarsAdsorbingComponent(Reader& r, const std::string& /*name*/) {
    StarsAdsorptionInput record;
    record.component = componentIndex(r, r.readWord());
    record.phase = phaseCode(r.readWord());
    if (record.phase < 0) {
        --r.cursor;
        r.fail("*ADSCOMP: phase WATER, OIL, GAS, GLOBAL or MAX expected");
    }
    record.phaseBlock = record.phase == 4 ? -1 : record.phase;
    r.modelScratch.stars.adsorptionInputs.push_back(std::move(record));
    r.modelScratch.stars.adsorptionRock = 0;
}

void readStarsAdsorptionTable(Reader& r, const std::string& name) {
    StarsAdsorptionInput& record = starsLastAdsorption(r, name);
    record.tables = starsReadCompositionSubTables(
        r, "*ADSTABLE *TEMP (temperature-dependent adsorption) is not translated yet");
}

void readStarsLangmuir(Reader& r, const std::string& name) {
    StarsAdsorptionInput& record = starsLastAdsorption(r, name);
    if (r.peekIs("TEMP") || atWord(r, "2CMPW") || atWord(r, "2CMPX") || atWord(r, "2CMPY"))
        r.fail("*ADSLANG tables (*TEMP / *2CMP) are not translated yet");
    record.tad1 = r.readNumber();
    record.tad2 = r.readNumber();
    record.tad3 = r.readNumber();
    record.langmuir = true;
}

void readStarsAdsorptionRockNumber(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::int32_t rock = r.readInt();
    if (rock < 1) {
        r.cursor = at;
        r.fail("*ADSROCK: rock type number must be >= 1, found " + std::to_string(rock));
    }
    r.modelScratch.stars.adsorptionRock = rock - 1;
}

void readStarsAdsorptionRockValue(Reader& r, const std::string& name) {
    StarsAdsorptionInput& record = starsLastAdsorption(r, name);
    const double value = r.readNumber();
    const std::size_t row = static_cast<std::size_t>(std::max(r.modelScratch.stars.adsorptionRock, 0));
    if (record.rocks.size() <= row) record.rocks.resize(row + 1);
    chem::StarsAdsorptionRock& rock = record.rocks[row];
    double& target = name == "ADMAXT"  ? rock.admaxt
                     : name == "ADRT"  ? rock.adrt
                     : name == "PORFT" ? rock.porft
                                       : rock.rrft;
    target = value;
}

void readStarsAdsorptionBlock(Reader& r, const std::string& name) {
    StarsAdsorptionInput& record = starsLastAdsorption(r, name);
    const std::string word = r.readWord();
    record.phaseBlock = word == "W" ? 0 : word == "O" ? 1 : word == "G" ? 2 : word == "ALL" ? 3 : -1;
}

void readStarsAdsorptionType(Reader& r, const std::string& name) {
    r.cellArrays["ADSTYPE"] = r.readArray(name, 1.0, "");
}

}  // namespace

const KeywordTable& starsRockFluidKeywords() {
    static const KeywordTable table{
        {"INTCOMP", readStarsInterpolationComponent}, {"IFTTABLE", readStarsIftTable},
        {"INTLOG", readStarsInterpolationScale},      {"INTLIN", readStarsInterpolationScale},
        {"KRINTRP", readStarsInterpolationSet},       {"KRINTERP", readStarsInterpolationSet},
        {"DTRAPW", readStarsInterpolationValue},      {"DTRAPN", readStarsInterpolationValue},
        {"WCRV", readStarsInterpolationValue},        {"OCRV", readStarsInterpolationValue},
        {"GCRV", readStarsInterpolationValue},        {"ADSCOMP", readStarsAdsorbingComponent},
        {"ADSTABLE", readStarsAdsorptionTable},       {"ADSLANG", readStarsLangmuir},
        {"ADSROCK", readStarsAdsorptionRockNumber},   {"ADMAXT", readStarsAdsorptionRockValue},
        {"ADRT", readStarsAdsorptionRockValue},       {"PORFT", readStarsAdsorptionRockValue},
        {"RRFT", readStarsAdsorptionRockValue},       {"ADSPHBLK", readStarsAdsorptionBlock},
        {"ADSTYPE", readStarsAdsorptionType},
    };
    return table;
}

}  // namespace zan::deckread
