#include "deck/keyword_rows.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "deck/keyword_sets.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

// The rows' names of the data sections.
constexpr std::pair<std::string_view, Section> kRowSections[] = {
    {"GRID", kGridSection},       {"MODEL", kModelSection},         {"ROCKFLUID", kRockFluidSection},
    {"INITIAL", kInitialSection}, {"NUMERICAL", kNumericalSection}, {"RUN", kRunSection},
    {"GEOMECH", kGeomechSection}};

// The reader's section of a row's section name; kBeforeSections for "IO", "section" and "other".
Section sectionOfRow(std::string_view name) {
    for (const auto& [label, section] : kRowSections)
        if (name == label) return section;
    return kBeforeSections;
}

// The rows' name of a data section (a string literal).
const char* rowSectionName(Section section) {
    for (const auto& [label, s] : kRowSections)
        if (s == section) return label.data();
    return "";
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
        const char* label = rowSectionName(section);
        if (section == kGridSection) out.addTable(gridKindWords(), label);
        for (const KeywordTable* table : sectionTables(section))
            out.addTable(*table, label, section == kModelSection ? std::optional<bool>(false) : std::nullopt);
        if (section == kGridSection)
            for (const KeywordTable* table : modelTables()) out.addTable(*table, label, true);
        if (section == kModelSection) {
            out.addTable(kvThermalKeywords(), label);
            out.addTable(starsComponentKeywords(), label);
        }
        if (section == kRockFluidSection) out.addTable(starsRockFluidKeywords(), label);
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
        if (sectionOfRow(row.section) == kBeforeSections) continue;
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
    const Section s = sectionOfRow(section);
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
        return out;
    }();
    return rows;
}

std::size_t describedKeywordCount() {
    static const std::size_t count = describedRows().size();
    return count;
}

}  // namespace zan::deckread
