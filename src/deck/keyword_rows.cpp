#include "deck/keyword_rows.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "deck/family_steps.hpp"
#include "deck/keyword_sets.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

// clang-format off
// What the handler tables do not say of a keyword, one column of the rows each (see KeywordRow).
constexpr std::string_view kCellArrays[] = {
    "DI", "DJ", "DK", "POR", "NETGROSS", "NETPAY", "NULL", "TRANSI", "TRANSJ", "TRANSK", "RTYPE", "PTYPE",
    "PERMI", "PERMJ", "PERMK", "THCONR", "THCONSF", "HEATCR", "HEATCRT", "SIGMA", "DIFRAC", "DJFRAC",
    "DKFRAC", "DZMTRX", "PINCHOUTARRAY", "SURFNUM", "PB", "PRES", "SW", "SO", "RSW", "SG"};
constexpr std::string_view kNamedCellArrays[] = {"MFRAC_OIL", "MFRAC_GAS", "ZGLOBALC"};
constexpr std::string_view kLineRecords[] = {
    "TCRIT", "PCRIT", "VCRIT", "AC", "MW", "VSHIFT", "OMEGA", "OMEGB", "CMM", "KV1", "KV2", "KV3", "KV4",
    "KV5", "MOLDEN", "MASSDEN", "CP", "CT1", "CT2", "CPT", "AVISC", "BVISC", "CPL1", "CPL2", "CPL3", "CPL4",
    "CPL5", "CPG1", "CPG2", "CPG3", "CPG4", "CPG5", "HVR", "EV", "HVAPR", "AVG", "BVG", "COMPNAME",
    "PLYROCK", "HLOSSPROP", "NORM", "DIFFUSION", "VISCREF", "WATDENT", "OILDENT", "MEORINIT", "MEORBP",
    "MEORSALT", "BIN"};
constexpr std::string_view kOutlineNames[] = {
    "INUNIT", "CART", "VARI", "CORNER", "RADIAL", "POR", "PERMI", "PERMJ", "PERMK", "DUALPOR", "DUALPERM",
    "THERMAL", "POLYMER", "SURFACTANT", "ALKALINE", "GEOCHEM", "MEOR", "RPT", "VERTICAL", "USER_INPUT",
    "DTMAX", "INJECTOR", "PRODUCER", "STOP"};
constexpr std::string_view kOutlineLines[] = {"TITLE1", "DATE", "TIME", "WELL", "INCLUDE"};
constexpr std::string_view kUnitless[] = {
    "RTYPE", "PTYPE", "SURFNUM", "NULL", "TRANSI", "TRANSJ", "TRANSK", "NETPAY", "PINCHOUTARRAY", "KROIL",
    "SHAPE", "GRAVDR", "SIGMAPERM", "ACTCO2S", "THCO2MIX", "VSHIFT", "OMEGA", "OMEGB", "VISCOR", "RESULTS",
    "TITLE2", "TITLE3", "CASEID", "WPRN", "OUTPRN", "WSRF", "OUTSRF", "WRST", "REWIND", "OUTUNIT", "DIARY",
    "XWEL", "ZWEL", "LINTOL", "MINCYC", "RELAXCNV", "RELAXRECOVER", "BACKTRACK", "MAXSTEPS", "CONVERGE",
    "MONITOR", "MEOR", "MEORKIN", "MEORPROD", "MEORATT", "MEORPLUG", "MEORIFT", "MEORCDC", "MEORLOWIFT",
    "MEORADS", "MEORNUTADS", "MEORBP", "MEORTEMP", "MEORSALT", "MEORINHIB", "MEORMAINT", "MEORWET",
    "MEORINIT", "WMEOR"};
constexpr std::string_view kSectionWide[] = {"KROIL", "RTYPE", "SURFNUM", "GCWETTAB", "ROCKFLUID"};
constexpr std::string_view kEclipsePvtTables[] = {"PVTO", "PVDG", "PVTG"};
constexpr std::string_view kGridDepth[] = {"DTOP", "DEPTH"};
constexpr std::string_view kOnCurrentWells[] = {"INCOMP", "OPERATE", "TINJW", "QUAL", "INJMOB"};
constexpr std::string_view kWellAttributes[] = {"WPOLYMER", "WSURFACT", "WALKALIN", "GCINJSOL", "BHPDEPTH", "WMEOR"};
// clang-format on

// Sets the columns above on the rows; throws std::logic_error naming a keyword the reader does not
// know, so a column cannot drift from the tables.
void applyFacts(std::vector<KeywordRow>& rows) {
    std::unordered_map<std::string_view, KeywordRow*> byName;
    for (KeywordRow& row : rows) byName.emplace(row.name, &row);
    std::string unknown;
    const auto each = [&](std::span<const std::string_view> names, const auto& set) {
        for (const std::string_view name : names) {
            const auto it = byName.find(name);
            if (it == byName.end())
                unknown += (unknown.empty() ? "*" : ", *") + std::string(name);
            else
                set(*it->second);
        }
    };
    each(kCellArrays, [](KeywordRow& r) { r.layout = ValueLayout::CellArray; });
    each(kNamedCellArrays, [](KeywordRow& r) { r.layout = ValueLayout::NamedCellArray; });
    each(kLineRecords, [](KeywordRow& r) { r.layout = ValueLayout::LineRecords; });
    each(kOutlineNames, [](KeywordRow& r) { r.outline = OutlineRole::Name; });
    each(kOutlineLines, [](KeywordRow& r) { r.outline = OutlineRole::WholeLine; });
    each(kUnitless, [](KeywordRow& r) { r.unitless = true; });
    each(kSectionWide, [](KeywordRow& r) { r.sectionWide = true; });
    each(kOnCurrentWells, [](KeywordRow& r) { r.onCurrentWells = true; });
    each(kWellAttributes, [](KeywordRow& r) { r.wellAttribute = true; });
    each(kEclipsePvtTables, [](KeywordRow& r) { r.eclipsePvtTable = true; });
    each(kGridDepth, [](KeywordRow& r) { r.gridDepth = true; });
    if (!unknown.empty())
        throw std::logic_error("keyword facts of keywords the reader does not know: " + unknown);
}

KeywordHandler firstHandler(const std::vector<const KeywordTable*>& tables, const std::string& name) {
    for (const KeywordTable* table : tables)
        if (const KeywordEntry* entry = table->find(name)) return entry->handler;
    return nullptr;
}

// The row's section of a loop keyword: "section" for the section keywords, "IO" for the titles and
// the units, "RUN" for *STOP; null for the others (never described).
const char* loopRowSection(LoopRole role) {
    switch (role) {
        case LoopRole::Section:
            return "section";
        case LoopRole::Title:
        case LoopRole::Units:
            return "IO";
        case LoopRole::Stop:
            return "RUN";
        default:
            return nullptr;
    }
}

// Collects the described rows, each keyword once (the first table that describes it): the section
// keywords, the titles and units, then each data section's rows.
class DescribedRows {
  public:
    std::vector<KeywordRow> rows;
    std::vector<int> places;  // of each row

    void addLoopRows(const char* label) {
        for (const LoopKeyword& keyword : loopKeywordTable()) {
            const char* section = loopRowSection(keyword.role);
            if (section != nullptr && std::string_view(section) == label) add(keyword.row, label);
        }
    }
    // The described rows of `table` under `label`; heatLoss: only the heat-loss keywords (true) or
    // all but them (false), which the catalogue lists with the reservoir description.
    void addTable(const KeywordTable& table, const char* label, std::optional<bool> heatLoss = std::nullopt) {
        for (const KeywordEntry& entry : table)
            if (!heatLoss || isHeatLossKeyword(entry.name) == *heatLoss) add(entry, label);
    }

  private:
    std::set<std::string_view> seen_;

    void add(const KeywordEntry& entry, const char* label) {
        if (!entry.described() || !seen_.insert(entry.name).second) return;
        // Every name is a string literal of a table, so its text ends with a null character.
        rows.push_back({entry.name.data(), label, entry.items, entry.dimension, entry.help, entry.example});
        places.push_back(entry.place);
    }
};

std::vector<KeywordRow> describedRows() {
    DescribedRows out;
    out.addLoopRows("section");
    out.addLoopRows("IO");
    for (const Section section : kDataSections) {
        const char* label = sectionKeyword(section);
        if (section == kGridSection) out.addTable(gridKindWords(), label);
        for (const KeywordTable* table : sectionTables(section))
            out.addTable(*table, label, section == kModelSection ? std::optional<bool>(false) : std::nullopt);
        if (section == kGridSection)
            for (const KeywordTable* table : modelTables()) out.addTable(*table, label, true);
        for (const FamilyDeckSteps& steps : kFamilyDeckSteps) {
            if (section == kModelSection && steps.componentKeywords != nullptr)
                out.addTable(steps.componentKeywords(), label);
            if (section == kRockFluidSection && steps.rockFluidKeywords != nullptr)
                out.addTable(steps.rockFluidKeywords(), label);
        }
        out.addLoopRows(label);
    }
    // The rows at their places in the keyword reference; rows without one keep the order above.
    std::vector<std::size_t> order(out.rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto key = [&out](std::size_t i) { return out.places[i] > 0 ? out.places[i] : INT_MAX; };
    std::stable_sort(order.begin(), order.end(),
                     [&key](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::vector<KeywordRow> rows;
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (n > 0 && out.places[order[n]] > 0 && out.places[order[n]] == out.places[order[n - 1]])
            throw std::logic_error(std::string("keyword rows *") + out.rows[order[n - 1]].name + " and *" +
                                   out.rows[order[n]].name + " have the same place");
        rows.push_back(out.rows[order[n]]);
    }
    return rows;
}

// Fills the handler of every described row; throws when a row of a data section has none there
// and is not one of the option words (a grid kind read by *GRID, ...).
void attachHandlers(std::vector<KeywordRow>& rows) {
    std::string missing;
    for (KeywordRow& row : rows) {
        if (sectionOpenedBy(row.section) == kBeforeSections) continue;
        row.handler = keywordHandler(row.section, row.name);
        if (row.handler == nullptr && sectionDataKeywords().count(row.name) == 0 &&
            knownKeywords().count(row.name) != 0)
            continue;
        if (row.handler == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + row.section + " *" + row.name;
    }
    if (!missing.empty())
        throw std::logic_error("keyword rows without a handler in their section: " + missing);
}

}  // namespace

KeywordHandler keywordHandler(const std::string& section, const std::string& name) {
    const Section s = sectionOpenedBy(section);
    if (s == kBeforeSections) return nullptr;
    // The heat-loss keywords may stand in the reservoir description, where the model reader takes them.
    if (s == kGridSection && isHeatLossKeyword(name)) return firstHandler(modelTables(), name);
    if (const KeywordHandler handler = firstHandler(sectionTables(s), name)) return handler;
    return s == kModelSection || s == kRockFluidSection ? firstHandler(componentTables(), name) : nullptr;
}

const std::vector<KeywordRow>& keywordRows() {
    static const std::vector<KeywordRow> rows = [] {
        std::vector<KeywordRow> out = describedRows();
        attachHandlers(out);
        std::set<std::string> described;
        for (const KeywordRow& row : out) described.insert(row.name);
        // The added texts never move: a deque keeps its elements in place as it grows.
        static std::deque<std::string> store;
        for (const std::string& name : knownKeywords()) {
            if (described.count(name) != 0) continue;
            const std::string& n = store.emplace_back(name);
            const std::string& example = store.emplace_back("*" + name + " ");
            out.push_back(
                {n.c_str(), "other", "", "",
                 "Keyword or option read by the simulator (see the Keyword Reference for its syntax).",
                 example.c_str()});
        }
        applyFacts(out);
        return out;
    }();
    return rows;
}

const KeywordRow* keywordRow(std::string_view name) {
    static const std::unordered_map<std::string_view, const KeywordRow*> index = [] {
        std::unordered_map<std::string_view, const KeywordRow*> n;
        for (const KeywordRow& row : keywordRows()) n.emplace(row.name, &row);
        return n;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

namespace {

// The flag `fact` of the row of `name`; false for a keyword the reader does not know.
bool rowSays(std::string_view name, bool KeywordRow::*fact) {
    const KeywordRow* row = keywordRow(name);
    return row != nullptr && row->*fact;
}

}  // namespace

std::string keywordSection(std::string_view name) {
    const KeywordRow* row = keywordRow(name);
    return row != nullptr ? row->section : "";
}

ValueLayout valueLayout(std::string_view name) {
    const KeywordRow* row = keywordRow(name);
    return row != nullptr ? row->layout : ValueLayout::Plain;
}

bool isArrayKeyword(std::string_view name) {
    const ValueLayout layout = valueLayout(name);
    return layout == ValueLayout::CellArray || layout == ValueLayout::NamedCellArray;
}

bool takesWholeLine(std::string_view name) {
    const KeywordRow* row = keywordRow(name);
    return row != nullptr && row->outline == OutlineRole::WholeLine;
}

bool inOutline(std::string_view name) {
    const KeywordRow* row = keywordRow(name);
    return row != nullptr && row->outline != OutlineRole::None;
}

bool isUnitless(std::string_view name) {
    return rowSays(name, &KeywordRow::unitless);
}

bool isSectionWide(std::string_view name) {
    return rowSays(name, &KeywordRow::sectionWide);
}

bool appliesToCurrentWells(std::string_view name) {
    return rowSays(name, &KeywordRow::onCurrentWells);
}

bool isWellAttribute(std::string_view name) {
    return rowSays(name, &KeywordRow::wellAttribute);
}

bool isEclipsePvtTable(std::string_view name) {
    return rowSays(name, &KeywordRow::eclipsePvtTable);
}

bool placesGridDepth(std::string_view name) {
    return rowSays(name, &KeywordRow::gridDepth);
}

std::size_t describedKeywordCount() {
    static const std::size_t count = describedRows().size();
    return count;
}

}  // namespace zan::deckread
