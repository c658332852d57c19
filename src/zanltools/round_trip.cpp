#include <set>
#include <tuple>

#include "zanl/translator.hpp"
#include "zanl/units.hpp"
#include "zanltools/reverse.hpp"

namespace zan::zanl {

namespace {

const char* const kNotExact = "the deck could not be translated exactly (please report this deck)";

std::string deckUnitSystem(const std::vector<KeywordRecord>& records) {
    for (const KeywordRecord& record : records) {
        if (recordKeyword(record) != "*INUNIT") continue;
        const Strings a = recordArguments(record);
        if (a.size() == 1 && a[0].size() > 1) {
            const std::string system = lower(a[0].substr(1));
            if (isUnitSystem(system)) return system;
        }
        return {};
    }
    return {};
}

bool itemsEqual(const std::vector<RecordItem>& a, const std::vector<RecordItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].isNumber != b[i].isNumber) return false;
        if (a[i].isNumber ? !(a[i].number == b[i].number) : a[i].text != b[i].text) return false;
    }
    return true;
}

// The row tables of a section in order: keyword, then the items of each row.
using RowTable = std::pair<std::string, std::vector<std::vector<RecordItem>>>;

std::vector<RowTable> rowTables(const std::vector<KeywordRecord>& records) {
    std::vector<RowTable> tables;
    for (const KeywordRecord& record : records) {
        const std::string keyword = recordKeyword(record);
        if (!isRowTableKeyword(keyword)) continue;
        RowTable table{keyword, {}};
        for (const Strings& line : recordDataLines(record)) {
            std::vector<RecordItem> row;
            for (const std::string& token : line) row.push_back(normalizeToken(token));
            table.second.push_back(std::move(row));
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace

bool isRowTableKeyword(const std::string& keyword) {
    static const std::set<std::string> keywords = {"*SWT",  "*SLT",     "*SGT",   "*PVT",
                                                   "*PVDG", "*PLYVISC", "*PLYADS"};
    return keywords.count(keyword) != 0;
}

bool sameMeaning(const std::vector<KeywordRecord>& a, const std::vector<KeywordRecord>& b) {
    if (!itemsEqual(recordItems(a), recordItems(b))) return false;
    const std::vector<RowTable> ta = rowTables(a), tb = rowTables(b);
    if (ta.size() != tb.size()) return false;
    for (std::size_t t = 0; t < ta.size(); ++t) {
        if (ta[t].first != tb[t].first || ta[t].second.size() != tb[t].second.size()) return false;
        for (std::size_t r = 0; r < ta[t].second.size(); ++r)
            if (!itemsEqual(ta[t].second[r], tb[t].second[r])) return false;
    }
    return true;
}

namespace {

struct Result {
    std::size_t nativeCount = 0;
    int modeRank = 0;
    std::string study;
    Strings notes;
    std::set<std::string> native;
};

}  // namespace

std::string fromDeck(const std::string& deckPath, std::set<std::string>* nativeSections) {
    const std::filesystem::path path = pathFromUtf8(deckPath);
    const std::string deckText = readTextFile(path);
    const std::vector<KeywordRecord> records = splitKeywordRecords(deckText);
    // A deck without keywords is not a model, whatever study the translator would accept for it.
    if (records.empty()) throw Error(kNotExact);
    SectionMap deckSections = groupBySection(records);
    const std::string unitSystem = deckUnitSystem(records);
    const std::size_t attemptLimit = sectionKeys().size() + 1;

    std::optional<Result> best;
    for (int mode = 0; mode < 2; ++mode) {
        const bool designer = mode == 0;
        std::set<std::string> native;
        for (std::size_t attempt = 0; attempt < attemptLimit; ++attempt) {
            ReverseState state;
            state.deckText = deckText;
            state.designerDefaults = designer;
            state.nativeSections = native;
            state.unitSystem = unitSystem;
            const std::string study = reverseTranslate(state);
            native = state.nativeSections;

            SectionMap back;
            try {
                Translator translator(path, false, &study);
                translator.run();
                back = groupBySection(splitKeywordRecords(renderDeck(translator)));
            } catch (const std::exception&) {
                if (designer) break;
                native = std::set<std::string>(sectionKeys().begin(), sectionKeys().end());
                continue;
            }
            std::set<std::string> failed;
            for (const std::string& key : sectionKeys())
                if (!sameMeaning(deckSections[key], back[key])) failed.insert(key);
            if (failed.empty()) {
                Result result{native.size(), mode, study, state.notes, native};
                if (!best || std::tie(result.nativeCount, result.modeRank) <
                                 std::tie(best->nativeCount, best->modeRank))
                    best = std::move(result);
                break;
            }
            bool gain = false;
            for (const std::string& key : failed) gain = gain || native.count(key) == 0;
            if (!gain) break;
            native.insert(failed.begin(), failed.end());
        }
        if (best && best->native.empty()) break;
    }
    if (!best) throw Error(kNotExact);

    Strings header = {
        "# " + pathUtf8(path.filename()) +
            " written in ZANL by 'zanl from-deck'. Translating this file gives the original deck back,",
        "# keyword for keyword and number for number (checked when this file was written)."};
    if (!best->native.empty()) {
        Strings titles;
        for (const std::string& key : sectionKeys())
            if (best->native.count(key) != 0)
                titles.push_back(key == "io" ? "study header" : sectionTitle(key));
        header.push_back("# Kept in native form (no ZANL statement yet for some of their keywords): " +
                         join(titles, ", ") + ".");
    }
    for (const std::string& note : best->notes) header.push_back("# " + note + ".");
    if (nativeSections != nullptr) *nativeSections = best->native;
    return join(header, "\n") + "\n" + best->study;
}

}  // namespace zan::zanl
