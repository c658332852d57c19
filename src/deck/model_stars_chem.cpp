// Component keywords of *MODEL *STARSCHEM: every value is collected in deck units; conversion and
// the checks across keywords happen when the deck ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.hpp"
#include "core/unknown_layout.hpp"
#include "deck/family_steps.hpp"
#include "deck/keyword_table.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"
#include "deck/stars_input.hpp"

namespace zan::deckread {

// The STARS-type keywords that decks of other model kinds meet, refused there: the component
// keywords the K-value thermal model lacks and the initial mass fractions of the water phase.
const KeywordTable& starsChemKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        for (const KeywordEntry& entry : starsComponentKeywords())
            if (kvThermalKeywords().count(entry.name) == 0) t.emplace(entry.name, readNotSupportedYet);
        for (const KeywordEntry& entry : starsInitialKeywords()) t.emplace(entry.name, readNotSupportedYet);
        return t;
    }();
    return table;
}

std::int32_t phaseCode(const std::string& word) {
    if (word == "WATER" || word == "W") return 0;
    if (word == "OIL" || word == "O" || word == "X") return 1;
    if (word == "GAS" || word == "G" || word == "Y") return 2;
    if (word == "GLOBAL" || word == "Z" || word == "ALL") return 3;
    if (word == "MAX" || word == "M") return 4;
    return -1;
}

std::int32_t componentIndex(Reader& r, const std::string& name) {
    const std::vector<std::string>& names = r.modelScratch.kvNames;
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        // Located at the name just read.
        if (r.cursor > 0) --r.cursor;
        r.fail("unknown component " + quotedExcerpt(name));
    }
    return static_cast<std::int32_t>(it - names.begin());
}

std::vector<std::vector<double>> readTableRows(Reader& r) {
    return r.readRows();
}

bool atWord(const Reader& r, const std::string& word) {
    if (r.atEnd() || r.tokens[r.cursor].quoted) return false;
    std::string text = r.tokens[r.cursor].text;
    if (!text.empty() && text[0] == '*') text.erase(0, 1);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text == word;
}

bool acceptWord(Reader& r, const std::string& word) {
    if (!atWord(r, word)) return false;
    ++r.cursor;
    return true;
}

namespace {

std::size_t starsComponentCount(const Reader& r) {
    return static_cast<std::size_t>(std::max(r.modelScratch.kvComponentCount, 0));
}

// The viscosity input of the current *VISCTYPE, created on first use.
StarsViscosityInput& starsCurrentViscosity(Reader& r) {
    StarsScratch& s = r.modelScratch.stars;
    return s.viscosityInputs[s.currentViscosityType];
}

// *CMM, *MOLDEN, ...: one value per component replaces the keyword's row.
void readStarsPropertyRow(Reader& r, const std::string& name) {
    const std::size_t n = starsComponentCount(r);
    std::vector<double> row = r.readValueRow(n);
    if (row.empty()) r.fail("*" + name + ": 1.." + std::to_string(n) + " values expected");
    r.modelScratch.kvTable[name] = std::move(row);
}

// *PRSR, *TEMR, *PSURF, *TSURF: one number.
void readStarsCondition(Reader& r, const std::string& name) {
    r.modelScratch.kvTable[name] = {r.readNumber()};
}

void readStarsCompName(Reader& r, const std::string& /*name*/) {
    std::vector<std::string>& names = r.modelScratch.kvNames;
    names.clear();
    const std::size_t n = starsComponentCount(r);
    // A keyword ends the list early; the count is checked when the deck ends.
    for (std::size_t i = 0; i < n && !r.atEnd() && !r.atKeyword(); ++i) names.push_back(r.readWord());
}

// *VISCTYPE n [*COPY m]
void readStarsViscosityType(Reader& r, const std::string& /*name*/) {
    StarsScratch& s = r.modelScratch.stars;
    const std::int32_t type = r.readInt();
    if (type < 1) r.fail("*VISCTYPE: type number must be >= 1, found " + std::to_string(type));
    s.currentViscosityType = type;
    StarsViscosityInput& entry = s.viscosityInputs[type];
    if (r.peekIs("COPY")) {
        ++r.cursor;
        const std::uint64_t sourceAt = r.cursor;
        const std::int32_t source = r.readInt();
        const auto it = s.viscosityInputs.find(source);
        if (it == s.viscosityInputs.end()) {
            r.cursor = sourceAt;
            r.fail("*VISCTYPE *COPY " + std::to_string(source) + ": viscosity type " +
                   std::to_string(source) + " is not defined yet");
        }
        entry = it->second;
    }
}

void readStarsViscosityRow(Reader& r, const std::string& name) {
    StarsViscosityInput& v = starsCurrentViscosity(r);
    std::vector<double> row = r.readValueRow(starsComponentCount(r));
    std::vector<double>& target = name == "AVISC"   ? v.avisc
                                  : name == "BVISC" ? v.bvisc
                                  : name == "AVG"   ? v.avg
                                                    : v.bvg;
    target = std::move(row);
}

// *VISCTABLE [*ATPRES p] table ...
void readStarsViscosityTable(Reader& r, const std::string& /*name*/) {
    StarsViscosityInput& v = starsCurrentViscosity(r);
    v.tables.clear();
    const std::size_t width = starsComponentCount(r) + 1;
    do {
        StarsViscosityTableInput table;
        if (r.peekIs("ATPRES")) {
            ++r.cursor;
            table.pressure = r.readNumber();
        }
        const std::uint64_t start = r.cursor;
        table.rows = readTableRows(r);
        for (const std::vector<double>& row : table.rows)
            if (row.size() != width) {
                r.cursor = start;
                r.fail("*VISCTABLE rows: T and one viscosity per component");
            }
        v.tables.push_back(std::move(table));
    } while (r.peekIs("ATPRES"));
}

void readStarsMixingComponent(Reader& r, const std::string& /*name*/) {
    StarsViscosityMixing mixing;
    mixing.phase = r.modelScratch.stars.mixingPhase;
    mixing.component = componentIndex(r, r.readWord());
    starsCurrentViscosity(r).mixing.push_back(mixing);
}

StarsViscosityMixing& starsLastMixing(Reader& r, const std::string& name) {
    std::vector<StarsViscosityMixing>& mixing = starsCurrentViscosity(r).mixing;
    if (mixing.empty()) r.fail("*" + name + " without *VSMIXCOMP");
    return mixing.back();
}

void readStarsMixingEnds(Reader& r, const std::string& name) {
    StarsViscosityMixing& m = starsLastMixing(r, name);
    m.xLow = r.readNumber();
    m.xHigh = r.readNumber();
}

void readStarsMixingFunction(Reader& r, const std::string& name) {
    StarsViscosityMixing& m = starsLastMixing(r, name);
    const std::vector<double> values = r.readValueRow(m.function.size());
    if (values.size() != m.function.size()) r.fail("*VSMIXFUNC: 11 values");
    std::copy(values.begin(), values.end(), m.function.begin());
}

void readStarsMixingPhase(Reader& r, const std::string& name) {
    r.modelScratch.stars.mixingPhase = name == "WATPHASE" ? 0 : name == "OILPHASE" ? 1 : 2;
}

void readStarsKvKind(Reader& r, const std::string& name) {
    r.modelScratch.stars.liquidLiquidKv = name == "LIQLIQKV";
}

void readStarsKvLimits(Reader& r, const std::string& /*name*/) {
    for (double& limit : r.modelScratch.stars.kvTableLimits) limit = r.readNumber();
}

// *KVKEYCOMP name phase low high [numbers dropped]
void readStarsKvKey(Reader& r, const std::string& /*name*/) {
    StarsScratch& s = r.modelScratch.stars;
    s.kvKeyComponent = componentIndex(r, r.readWord());
    s.kvKeyPhase = phaseCode(r.readWord());
    s.kvKeyLow = r.readNumber();
    s.kvKeyHigh = r.readNumber();
    while (r.atNumber()) ++r.cursor;
}

// A *P_ROW table (one deck row per pressure) turned into one row per temperature. Every deck row
// must be as long as the first: a longer one would have no stored row to go to.
std::vector<std::vector<double>> starsTransposeKvTable(Reader& r,
                                                       const std::vector<std::vector<double>>& rows,
                                                       std::uint64_t start) {
    std::vector<std::vector<double>> stored;
    if (rows.empty()) return stored;
    const std::size_t width = rows.front().size();
    for (const std::vector<double>& row : rows)
        if (row.size() != width) {
            r.cursor = start;
            r.fail("*KVTABLE *P_ROW: every row needs " + std::to_string(width) + " values, as the first");
        }
    stored.assign(width, std::vector<double>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < width; ++j) stored[j][i] = rows[i][j];
    return stored;
}

// *KVTABLE name [*P_ROW | *T_ROW] [*KEYCOMP table ...] table
void readStarsKvTable(Reader& r, const std::string& /*name*/) {
    StarsScratch& s = r.modelScratch.stars;
    if (!s.liquidLiquidKv) r.fail("*KVTABLE for gas-liquid K-values: use *KV1..*KV5 in *MODEL *STARSCHEM");
    StarsKvInput input;
    input.component = componentIndex(r, r.readWord());
    bool pressureRows = false;
    if (r.peekIs("P_ROW")) {
        ++r.cursor;
        pressureRows = true;
    } else if (r.peekIs("T_ROW")) {
        ++r.cursor;
    }
    const auto readOne = [&] {
        const std::uint64_t start = r.cursor;
        std::vector<std::vector<double>> rows = readTableRows(r);
        input.tables.push_back(pressureRows ? starsTransposeKvTable(r, rows, start) : std::move(rows));
    };
    if (r.peekIs("KEYCOMP")) {
        while (r.peekIs("KEYCOMP")) {
            ++r.cursor;
            readOne();
        }
        input.keyed = true;
    } else {
        readOne();
    }
    input.limits = s.kvTableLimits;
    input.keyComponent = s.kvKeyComponent;
    input.keyPhase = s.kvKeyPhase;
    input.keyLow = s.kvKeyLow;
    input.keyHigh = s.kvKeyHigh;
    s.kvTableInputs.push_back(std::move(input));
}

StarsReactionInput& starsLastReaction(Reader& r, const std::string& name) {
    std::vector<StarsReactionInput>& reactions = r.modelScratch.stars.reactionInputs;
    if (reactions.empty()) r.fail("*" + name + " before *STOREAC");
    return reactions.back();
}

// *STOREAC starts a reaction; *STOPROD, *RPHASE, *RORDER fill rows of the last one.
void readStarsReactionRow(Reader& r, const std::string& name) {
    if (name == "STOREAC") r.modelScratch.stars.reactionInputs.emplace_back();
    StarsReactionInput& reaction = starsLastReaction(r, name);
    const std::size_t n = starsComponentCount(r);
    std::vector<double> row = r.readValueRow(n);
    if (row.size() > n) r.fail("*" + name + ": too many values");
    row.resize(n, 0.0);
    std::vector<double>& target = name == "STOREAC"   ? reaction.reactants
                                  : name == "STOPROD" ? reaction.products
                                  : name == "RPHASE"  ? reaction.phases
                                                      : reaction.orders;
    target = std::move(row);
}

void readStarsReactionNumber(Reader& r, const std::string& name) {
    StarsReactionInput& reaction = starsLastReaction(r, name);
    double& target = name == "FREQFAC" ? reaction.freqfac : name == "EACT" ? reaction.eact : reaction.renth;
    target = r.readNumber();
}

// *ISOTHERMAL: the run has no energy equation, as every STARS-type run of this build.
void readStarsIsothermal(Reader& /*r*/, const std::string& /*name*/) {}

}  // namespace

const KeywordTable& starsComponentKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t{
            {"COMPNAME", readStarsCompName},        {"PRSR", readStarsCondition},
            {"TEMR", readStarsCondition},           {"PSURF", readStarsCondition},
            {"TSURF", readStarsCondition},          {"VISCTYPE", readStarsViscosityType},
            {"AVISC", readStarsViscosityRow},       {"BVISC", readStarsViscosityRow},
            {"AVG", readStarsViscosityRow},         {"BVG", readStarsViscosityRow},
            {"VISCTABLE", readStarsViscosityTable}, {"VSMIXCOMP", readStarsMixingComponent},
            {"VSMIXENDP", readStarsMixingEnds},     {"VSMIXFUNC", readStarsMixingFunction},
            {"WATPHASE", readStarsMixingPhase},     {"OILPHASE", readStarsMixingPhase},
            {"LIQPHASE", readStarsMixingPhase},     {"LIQLIQKV", readStarsKvKind},
            {"GASLIQKV", readStarsKvKind},          {"KVTABLIM", readStarsKvLimits},
            {"KVKEYCOMP", readStarsKvKey},          {"KVTABLE", readStarsKvTable},
            {"STOREAC", readStarsReactionRow},      {"STOPROD", readStarsReactionRow},
            {"RPHASE", readStarsReactionRow},       {"RORDER", readStarsReactionRow},
            {"FREQFAC", readStarsReactionNumber},   {"EACT", readStarsReactionNumber},
            {"RENTH", readStarsReactionNumber},     {"ISOTHERMAL", readStarsIsothermal},
        };
        for (const std::string_view name : {"CMM", "PCRIT", "TCRIT", "KV1", "KV2", "KV3", "KV4", "KV5",
                                            "MOLDEN", "MASSDEN", "CP", "CT1", "CT2", "CPT", "SOLID_DEN"})
            t.emplace(name, readStarsPropertyRow);
        return t;
    }();
    return table;
}

bool readStarsComponentKeyword(Reader& r, const std::string& name) {
    return dispatchKeyword(starsComponentKeywords(), r, name);
}

void readStarsCounts(Reader& r, const std::string& /*word*/, std::uint64_t at) {
    readComponentCounts(r);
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

namespace {

// The mass fractions of the STARS-type components, in every phase.
void readStarsMassFraction(Reader& r, const std::string& name) {
    const std::size_t phase = name == "MFRAC_WAT" ? 0 : name == "MFRAC_OIL" ? 1 : 2;
    readMassFractionInto(r, name, r.initialScratch.starsMassFractionInput[phase]);
}

}  // namespace

const KeywordTable& starsInitialKeywords() {
    static const KeywordTable table{{"MFRAC_WAT", readStarsMassFraction}};
    return table;
}

bool readStarsInitialKeyword(Reader& r, const std::string& name) {
    // *MFRAC_OIL and *MFRAC_GAS are rows of the section's table; a STARS-type deck reads them into
    // its own component fractions.
    static const KeywordTable ownFractions{{"MFRAC_OIL", readStarsMassFraction},
                                           {"MFRAC_GAS", readStarsMassFraction}};
    return dispatchKeyword(starsInitialKeywords(), r, name) || dispatchKeyword(ownFractions, r, name);
}

}  // namespace zan::deckread
