#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "zanl/line_matcher.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/simulator.hpp"

namespace zan::zanl {

namespace fs = std::filesystem;

namespace {

// A summary table: its column names in order (the first is the time) and its rows, each a map from
// column name to field text (a repeated name keeps its later field).
struct SummaryTable {
    Strings columns;
    std::vector<std::map<std::string, std::string>> rows;
};

SummaryTable parseSummary(const std::string& text) {
    const Strings lines = splitLines(text);
    SummaryTable table;
    if (lines.empty()) return table;
    auto fields = [](const std::string& line) {
        Strings out;
        std::size_t from = 0;
        for (std::size_t comma = line.find(','); comma != std::string::npos; comma = line.find(',', from)) {
            out.push_back(line.substr(from, comma - from));
            from = comma + 1;
        }
        out.push_back(line.substr(from));
        return out;
    };
    table.columns = fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Strings values = fields(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < std::min(table.columns.size(), values.size()); ++c)
            row[table.columns[c]] = values[c];
        table.rows.push_back(std::move(row));
    }
    return table;
}

// A report time as a match key: the shortest text of its number, or the field as written.
std::string timeKey(const std::string& field) {
    double value = 0.0;
    return tryParseFloat(field, value) ? numberText(value) : field;
}

// At most eight items, then how many there are in all.
std::string shortList(const Strings& items) {
    constexpr std::size_t kShown = 8;
    const std::string shown = join(slice(items, 0, kShown), ", ");
    return items.size() <= kShown ? shown : shown + ", ... (" + std::to_string(items.size()) + " in all)";
}

std::string fieldOf(const std::map<std::string, std::string>& row, const std::string& column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

// True when both files hold the same bytes, or neither can be read.
bool sameContent(const std::string& a, const std::string& b) {
    std::ifstream fa(pathFromUtf8(a), std::ios::binary), fb(pathFromUtf8(b), std::ios::binary);
    if (!fa || !fb) return !fa && !fb;
    std::error_code ec;
    if (fs::equivalent(pathFromUtf8(a), pathFromUtf8(b), ec)) return true;
    if (fs::file_size(pathFromUtf8(a), ec) != fs::file_size(pathFromUtf8(b), ec)) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin()))
            return false;
    }
    return fa.eof() && fb.eof();
}

// What went wrong in a run of the simulator, from its log.
std::string failureText(const ChildRun& run) {
    if (!run.startError.empty()) return run.startError;
    const std::string log = rstrip(run.log.substr(0, 500));
    if (run.signalled) return "terminated by signal " + std::to_string(run.code) + "; " + log;
    return log.empty() ? "exit status " + std::to_string(run.code) : log;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string sectionTitle(const std::string& key) {
    static const std::map<std::string, std::string> titles = {{"io", ""},
                                                              {"grid", "geology"},
                                                              {"model", "fluids"},
                                                              {"rockfluid", "rock-fluid"},
                                                              {"geomech", "geomechanics"},
                                                              {"initial", "initial state"},
                                                              {"numerical", "controls"},
                                                              {"run", "plan"}};
    return titles.at(key);
}

std::string ljust14(const std::string& text) {
    return text.size() >= 14 ? text : text + std::string(14 - text.size(), ' ');
}

// The compared lines of a section: one per record, and a table that the native reader takes row by
// row gives its keyword and then one line per row, so that the same numbers in other rows differ.
Strings comparedLines(const std::vector<KeywordRecord>& records) {
    Strings lines;
    for (const KeywordRecord& record : records) {
        if (!isRowTableKeyword(recordKeyword(record))) {
            lines.push_back(canonicalRecordText(record));
            continue;
        }
        lines.push_back(recordKeyword(record));
        for (const Strings& row : recordDataLines(record)) {
            Strings texts;
            for (const std::string& token : row) {
                const RecordItem item = normalizeToken(token);
                texts.push_back(item.isNumber ? numberText(item.number) : item.text);
            }
            lines.push_back("  " + join(texts, " "));
        }
    }
    return lines;
}

std::string modelText(const std::string& path) {
    const fs::path p = pathFromUtf8(path);
    if (lower(pathUtf8(p.extension())) == ".zanl") {
        Translator translator(p, false, nullptr);
        translator.run();
        return renderDeck(translator);
    }
    return readTextFile(p);
}

int compareModels(const std::string& pathA, const std::string& pathB, bool run, std::ostream& out) {
    const auto textOf = [](const std::string& path) {
        try {
            return modelText(path);
        } catch (const Error& e) {
            throw ModelError(e.what(), path);
        }
    };
    const std::string textA = textOf(pathA), textB = textOf(pathB);
    SectionMap a = groupBySection(splitKeywordRecords(textA));
    SectionMap b = groupBySection(splitKeywordRecords(textB));
    bool same = true;
    for (const std::string& key : sectionKeys()) {
        const Strings linesA = comparedLines(a[key]), linesB = comparedLines(b[key]);
        const std::string title = key == "io" ? "study header" : sectionTitle(key);
        if (linesA == linesB) {
            out << "  " << ljust14(title) << " identical (" << std::to_string(a[key].size())
                << " keywords)\n";
            continue;
        }
        same = false;
        out << "  " << ljust14(title) << " DIFFERENT\n";
        auto show = [&](const std::string& line) {
            if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) return;
            out << "      " << (line.size() > 159 ? line.substr(0, 157) + "..." : line) << "\n";
        };
        for (const Opcode& op : diffOpcodes(linesA, linesB)) {
            if (op.tag == 'e') continue;
            for (std::uint64_t i = op.i1; i < op.i2; ++i) show("-" + linesA[i]);
            for (std::uint64_t j = op.j1; j < op.j2; ++j) show("+" + linesB[j]);
        }
    }
    if (same) {
        // Equal texts may still name different files: two folders' decks that include their own
        // 'por.inc' are the same model only when the two files hold the same.
        const Strings filesA = inputFiles(pathA, {textA}), filesB = inputFiles(pathB, {textB});
        for (std::size_t i = 1; i < std::max(filesA.size(), filesB.size()); ++i) {
            const std::string fileA = i < filesA.size() ? filesA[i] : "(none)";
            const std::string fileB = i < filesB.size() ? filesB[i] : "(none)";
            if (i < filesA.size() && i < filesB.size() && sameContent(fileA, fileB)) continue;
            if (same) out << "  " << ljust14("named files") << " DIFFERENT\n";
            same = false;
            out << "      " << fileA << " and " << fileB << " differ\n";
        }
    }
    out << (same ? "same model (every keyword and number equal)" : "the models differ (see above)") << "\n";
    const int result = same ? 0 : 3;
    if (!run) return result;

    const std::string simulator = simulatorPath();
    const fs::path work = privateFolder("zanl_cmp_");
    Strings summaries;
    for (const auto& [label, text, model] :
         {std::tuple{"A", &textA, &pathA}, std::tuple{"B", &textB, &pathB}}) {
        const std::string folder = pathUtf8(fs::absolute(pathFromUtf8(*model)).parent_path());
        const fs::path deck = work / (std::string(label) + ".dat");
        writeTextFile(deck, rebaseReferences(*text, folder));
        ChildRun ran;
        if (simulator.empty())
            ran.startError = "cannot find zansim: the folder of this program is unknown";
        else
            ran = runChild(simulator, {pathUtf8(deck), "--out", pathUtf8(work / label)},
                           work / (std::string(label) + ".log"));
        if (!ran.succeeded()) {
            // The simulator read a copy: its messages name the model as the user gave it.
            const bool study = lower(pathUtf8(pathFromUtf8(*model).extension())) == ".zanl";
            out << "simulator failed on " << label << ": "
                << replaceAll(failureText(ran), pathUtf8(deck),
                              study ? "the deck translated from " + *model : *model)
                << "\n";
            return 1;
        }
        summaries.push_back(readTextFile(work / (std::string(label) + "_summary.csv")));
    }
    compareSummaries(summaries[0], summaries[1], out);
    return result;
}

void compareSummaries(const std::string& textA, const std::string& textB, std::ostream& out) {
    const SummaryTable ta = parseSummary(textA), tb = parseSummary(textB);
    if (ta.rows.size() != tb.rows.size())
        out << "summaries have " << std::to_string(ta.rows.size()) << " and "
            << std::to_string(tb.rows.size()) << " rows\n";
    const std::string timeA = ta.columns.empty() ? std::string() : ta.columns.front();
    const std::string timeB = tb.columns.empty() ? std::string() : tb.columns.front();
    if (timeA != timeB) {
        out << "the summaries have different time columns (" << timeA << " and " << timeB
            << "): not compared\n";
        return;
    }
    // Rows are matched by their time; a time reported twice pairs its first rows, then its second.
    auto keys = [&](const SummaryTable& table) {
        std::vector<std::pair<std::string, std::size_t>> list;
        std::map<std::string, std::size_t> seen;
        for (const auto& row : table.rows) {
            const std::string key = timeKey(fieldOf(row, timeA));
            list.emplace_back(key, seen[key]++);
        }
        return list;
    };
    const auto keysA = keys(ta), keysB = keys(tb);
    std::map<std::pair<std::string, std::size_t>, std::size_t> rowOfB;
    for (std::size_t r = 0; r < keysB.size(); ++r) rowOfB.emplace(keysB[r], r);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    Strings onlyA, onlyB;
    std::set<std::size_t> matchedB;
    for (std::size_t r = 0; r < keysA.size(); ++r) {
        const auto found = rowOfB.find(keysA[r]);
        if (found == rowOfB.end()) {
            onlyA.push_back(keysA[r].first);
            continue;
        }
        pairs.emplace_back(r, found->second);
        matchedB.insert(found->second);
    }
    for (std::size_t r = 0; r < keysB.size(); ++r)
        if (matchedB.count(r) == 0) onlyB.push_back(keysB[r].first);
    const std::set<std::string> columnsA(ta.columns.begin(), ta.columns.end());
    const std::set<std::string> columnsB(tb.columns.begin(), tb.columns.end());
    Strings columnsOnlyA, columnsOnlyB;
    for (const std::string& c : ta.columns)
        if (columnsB.count(c) == 0 &&
            std::find(columnsOnlyA.begin(), columnsOnlyA.end(), c) == columnsOnlyA.end())
            columnsOnlyA.push_back(c);
    for (const std::string& c : tb.columns)
        if (columnsA.count(c) == 0 &&
            std::find(columnsOnlyB.begin(), columnsOnlyB.end(), c) == columnsOnlyB.end())
            columnsOnlyB.push_back(c);
    for (const auto& [label, times] : {std::pair{"A", &onlyA}, std::pair{"B", &onlyB}})
        if (!times->empty())
            out << "times only in " << label << " (" << timeA << "): " << shortList(*times) << "\n";
    for (const auto& [label, columns] : {std::pair{"A", &columnsOnlyA}, std::pair{"B", &columnsOnlyB}})
        if (!columns->empty()) out << "columns only in " << label << ": " << shortList(*columns) << "\n";

    double largest = 0.0;
    std::string column;
    std::size_t textDifferences = 0;
    std::string firstText;
    for (const auto& [ra, rb] : pairs) {
        const auto& rowA = ta.rows[ra];
        const auto& rowB = tb.rows[rb];
        for (const std::string& name : columnsA) {
            if (name == timeA || columnsB.count(name) == 0) continue;
            const std::string x = fieldOf(rowA, name), y = fieldOf(rowB, name);
            double a = 0.0, b = 0.0;
            if (tryParseFloat(x, a) && tryParseFloat(y, b)) {
                if (a == b) continue;
                const double relative = std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1e-30});
                if (relative > largest) {
                    largest = relative;
                    column = name;
                }
            } else if (x != y) {
                if (textDifferences++ == 0) firstText = name + " at " + timeA + " " + keysA[ra].first;
            }
        }
    }
    if (largest > 0.0) {
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, largest, std::chars_format::general, 3);
        out << "largest relative difference of the results " << std::string(buffer, written.ptr) << " ("
            << column << ")\n";
    }
    if (textDifferences > 0)
        out << "fields that are not both numbers differ in " << std::to_string(textDifferences)
            << " place(s), first " << firstText << "\n";
    if (largest > 0.0 || textDifferences > 0) return;
    const bool complete = onlyA.empty() && onlyB.empty() && columnsOnlyA.empty() && columnsOnlyB.empty();
    if (pairs.empty())
        out << "no report time is in both summaries\n";
    else if (complete)
        out << "results identical\n";
    else
        out << "results equal at the " << std::to_string(pairs.size())
            << " report time(s) of both runs, in the columns of both (not identical: see above)\n";
}

}  // namespace zan::zanl
