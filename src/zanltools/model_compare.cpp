#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <tuple>

#include "zanl/line_matcher.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"

extern char** environ;

namespace zan::zanl {

namespace fs = std::filesystem;

namespace {

bool isReferenceKeyword(const std::string& word) {
    const std::string u = upper(word);
    return u == "*INCLUDE" || u == "INCLUDE" || u == "*OBSERVED";
}

// The file name of a reference token, quotes removed.
std::string referenceName(const std::string& token) {
    if (token.size() >= 2 && (token[0] == '\'' || token[0] == '"') && token.back() == token[0])
        return token.substr(1, token.size() - 2);
    return token;
}

// Calls visit(line index, position, token, name) for every relative file reference of the lines: the
// word after an unquoted INCLUDE / *INCLUDE / *OBSERVED anywhere in a line, or first on a later line.
template <class Visit>
void forEachReference(const Strings& lines, Visit visit) {
    bool pending = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t cursor = 0;
        for (const std::string& token : splitDeckLine(lines[i])) {
            if (token.rfind("**", 0) == 0) break;
            const std::size_t at = lines[i].find(token, cursor);
            cursor = at + token.size();
            if (pending) {
                pending = false;
                const std::string name = referenceName(token);
                if (!name.empty() && !fs::path(name).is_absolute()) visit(i, at, token, name);
                continue;
            }
            pending = isReferenceKeyword(token);
        }
    }
}

using SummaryTable = std::vector<std::map<std::string, std::string>>;

SummaryTable readSummary(const fs::path& path) {
    const Strings lines = splitLines(readTextFile(path));
    SummaryTable rows;
    if (lines.empty()) return rows;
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
    const Strings names = fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Strings values = fields(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < std::min(names.size(), values.size()); ++c) row[names[c]] = values[c];
        rows.push_back(std::move(row));
    }
    return rows;
}

// The simulator: ZANSIM, else the zansim beside this program.
std::string simulatorPath() {
    if (const char* set = std::getenv("ZANSIM"); set != nullptr && *set != '\0') return set;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("zansim") : pathUtf8(self.parent_path() / "zansim");
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs the simulator on deck with its output and error in log; empty when it succeeded, else why not.
std::string runSimulator(const std::string& simulator, const fs::path& deck, const fs::path& prefix,
                         const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const std::string deckArg = pathUtf8(deck), prefixArg = pathUtf8(prefix);
    std::vector<char*> argv = {const_cast<char*>(simulator.c_str()), const_cast<char*>(deckArg.c_str()),
                               const_cast<char*>("--out"), const_cast<char*>(prefixArg.c_str()), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, simulator.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return "cannot start " + simulator + ": " + std::strerror(started);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::string("cannot wait for the simulator: ") + std::strerror(errno);
    std::string logText;
    try {
        logText = rstrip(readTextFile(log).substr(0, 500));
    } catch (const std::runtime_error&) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFSIGNALED(status))
        return "terminated by signal " + std::to_string(WTERMSIG(status)) + "; " + logText;
    return logText.empty() ? "exit status " + std::to_string(WEXITSTATUS(status)) : logText;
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

Strings relativeReferences(const std::string& deckText) {
    Strings names;
    forEachReference(splitLines(deckText), [&](std::size_t, std::size_t, const std::string&,
                                               const std::string& name) { names.push_back(name); });
    return names;
}

std::string rebaseReferences(const std::string& deckText, const std::string& folder) {
    Strings lines = splitLines(deckText);
    const fs::path base = fs::absolute(pathFromUtf8(folder));
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::string>> edits;
    forEachReference(
        lines, [&](std::size_t i, std::size_t at, const std::string& token, const std::string& name) {
            const std::string absolute = pathUtf8((base / pathFromUtf8(name)).lexically_normal());
            if (absolute.find('\'') != std::string::npos)
                throw Error("the reference '" + name + "' cannot be written as a quoted path from " + folder);
            edits.emplace_back(i, at, token.size(), "'" + absolute + "'");
        });
    // Later positions first, so the earlier positions of a line stay valid.
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        lines[std::get<0>(*e)].replace(std::get<1>(*e), std::get<2>(*e), std::get<3>(*e));
    return join(lines, "\n") + "\n";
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
    out << (same ? "same model (every keyword and number equal)" : "the models differ (see above)") << "\n";
    const int result = same ? 0 : 3;
    if (!run) return result;

    const std::string simulator = simulatorPath();
    std::string pattern = pathUtf8(fs::temp_directory_path() / "zanl_cmp_XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a work folder " + pattern + ": " + std::strerror(errno));
    const fs::path work = pathFromUtf8(pattern);
    std::vector<SummaryTable> tables;
    for (const auto& [label, text, model] :
         {std::tuple{"A", &textA, &pathA}, std::tuple{"B", &textB, &pathB}}) {
        const std::string folder = pathUtf8(fs::absolute(pathFromUtf8(*model)).parent_path());
        const fs::path deck = work / (std::string(label) + ".dat");
        writeTextFile(deck, rebaseReferences(*text, folder));
        const std::string failure =
            runSimulator(simulator, deck, work / label, work / (std::string(label) + ".log"));
        if (!failure.empty()) {
            // The simulator read a copy: its messages name the model as the user gave it.
            const bool study = lower(pathUtf8(pathFromUtf8(*model).extension())) == ".zanl";
            out << "simulator failed on " << label << ": "
                << replaceAll(failure, pathUtf8(deck), study ? "the deck translated from " + *model : *model)
                << "\n";
            return 1;
        }
        tables.push_back(readSummary(work / (std::string(label) + "_summary.csv")));
    }
    const SummaryTable& ta = tables[0];
    const SummaryTable& tb = tables[1];
    if (ta.size() != tb.size())
        out << "summaries have " << std::to_string(ta.size()) << " and " << std::to_string(tb.size())
            << " rows\n";
    double largest = 0.0;
    std::string column;
    for (std::size_t r = 0; r < std::min(ta.size(), tb.size()); ++r) {
        for (const auto& [name, field] : ta[r]) {
            double x = 0.0, y = 0.0;
            const auto other = tb[r].find(name);
            if (!tryParseFloat(field, x) || other == tb[r].end() || !tryParseFloat(other->second, y) ||
                x == y)
                continue;
            const double relative = std::fabs(x - y) / std::max({std::fabs(x), std::fabs(y), 1e-30});
            if (relative > largest) {
                largest = relative;
                column = name;
            }
        }
    }
    if (largest > 0.0) {
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, largest, std::chars_format::general, 3);
        out << "largest relative difference of the results " << std::string(buffer, written.ptr) << " ("
            << column << ")\n";
    } else {
        out << "results identical\n";
    }
    return result;
}

}  // namespace zan::zanl
