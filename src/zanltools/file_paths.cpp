// The files a deck names, and the guard that keeps a command's outputs off its inputs.
#include <sys/stat.h>

#include <set>
#include <system_error>
#include <tuple>

#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"

namespace zan::zanl {

namespace fs = std::filesystem;

namespace {

// How many words after a reference keyword (upper case) its file name comes: 1 for the word that
// follows, 2 for *TRAJECTORY, whose well name comes first; 0 for any other word.
int referenceDistance(const std::string& keyword) {
    if (keyword == "*INCLUDE" || keyword == "INCLUDE" || keyword == "*OBSERVED" || keyword == "*IMPORT" ||
        keyword == "*HISTORY" || keyword == "*VFPTABLES" || keyword == "*GCDATABASE")
        return 1;
    return keyword == "*TRAJECTORY" ? 2 : 0;
}

bool isIncludeWord(const std::string& keyword) {
    return keyword == "*INCLUDE" || keyword == "INCLUDE";
}

// A file the reader looks for in more places than the deck's folder (the working folder, the data
// folders): its name is made absolute only where the file is found beside the deck.
bool isSearchedReference(const std::string& keyword) {
    return !isIncludeWord(keyword) && keyword != "*OBSERVED";
}

// The file name of a reference token, quotes removed.
std::string referenceName(const std::string& token) {
    if (token.size() >= 2 && (token[0] == '\'' || token[0] == '"') && token.back() == token[0])
        return token.substr(1, token.size() - 2);
    return token;
}

// Calls visit(line index, position, token, name, keyword) for every file reference of the lines: the
// word a reference keyword (given upper case) names anywhere in a line or on a later line. Absolute
// names are visited only when absoluteToo is set.
template <class Visit>
void forEachReference(const Strings& lines, bool absoluteToo, Visit visit) {
    int pending = 0;
    std::string keyword;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t cursor = 0;
        for (const std::string& token : splitDeckLine(lines[i])) {
            if (token.rfind("**", 0) == 0) break;
            const std::size_t at = lines[i].find(token, cursor);
            cursor = at + token.size();
            if (pending > 0) {
                if (--pending > 0) continue;
                const std::string name = referenceName(token);
                if (!name.empty() && (absoluteToo || !fs::path(name).is_absolute()))
                    visit(i, at, token, name, keyword);
                continue;
            }
            keyword = upper(token);
            pending = referenceDistance(keyword);
        }
    }
}

// The absolute, normalised form of a path that need not exist.
fs::path normalisedPath(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return p;
}

bool sameExistingFile(const fs::path& a, const fs::path& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFile(const std::string& a, const std::string& b) {
    const fs::path pa = pathFromUtf8(a), pb = pathFromUtf8(b);
    return sameExistingFile(pa, pb) || normalisedPath(pa) == normalisedPath(pb);
}

}  // namespace

Strings relativeReferences(const std::string& deckText) {
    Strings names;
    forEachReference(splitLines(deckText), false,
                     [&](std::size_t, std::size_t, const std::string&, const std::string& name,
                         const std::string& keyword) {
                         // A database is also looked for by its file name in the data folders.
                         if (keyword != "*GCDATABASE") names.push_back(name);
                     });
    return names;
}

std::string rebaseReferences(const std::string& deckText, const std::string& folder) {
    Strings lines = splitLines(deckText);
    const fs::path base = fs::absolute(pathFromUtf8(folder));
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::string>> edits;
    forEachReference(
        lines, false,
        [&](std::size_t i, std::size_t at, const std::string& token, const std::string& name,
            const std::string& keyword) {
            const fs::path file = (base / pathFromUtf8(name)).lexically_normal();
            std::error_code ec;
            if (isSearchedReference(keyword) && !fs::exists(file, ec)) return;
            const std::string absolute = pathUtf8(file);
            if (absolute.find('\'') != std::string::npos)
                throw Error("the reference '" + name + "' cannot be written as a quoted path from " + folder);
            edits.emplace_back(i, at, token.size(), "'" + absolute + "'");
        });
    // Later positions first, so the earlier positions of a line stay valid.
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        lines[std::get<0>(*e)].replace(std::get<1>(*e), std::get<2>(*e), std::get<3>(*e));
    return join(lines, "\n") + "\n";
}

Strings inputFiles(const std::string& path, const Strings& texts) {
    Strings files = {path};
    std::set<fs::path> seen = {normalisedPath(pathFromUtf8(path))};
    // (the file that names them, its text); included files are read in turn, as the reader does.
    std::vector<std::pair<fs::path, std::string>> pending;
    for (const std::string& text : texts) pending.emplace_back(pathFromUtf8(path), text);
    constexpr std::size_t kMostFiles = 10000;
    while (!pending.empty() && files.size() < kMostFiles) {
        const fs::path from = pending.back().first;
        const std::string text = std::move(pending.back().second);
        pending.pop_back();
        forEachReference(
            splitLines(text), true,
            [&](std::size_t, std::size_t, const std::string&, const std::string& name,
                const std::string& keyword) {
                const bool include = isIncludeWord(keyword);
                std::string slashed = name;
                for (char& c : slashed)
                    if (c == '\\') c = '/';
                const fs::path named = pathFromUtf8(slashed);
                // An include resolves from the including file's folder; another
                // relative name from there, else from the deck's folder where it is.
                std::vector<fs::path> candidates = {named.is_absolute() ? named : from.parent_path() / named};
                std::error_code ec;
                const fs::path beside = pathFromUtf8(path).parent_path() / named;
                if (!include && !named.is_absolute() && fs::exists(beside, ec)) candidates.push_back(beside);
                for (const fs::path& file : candidates) {
                    if (!seen.insert(normalisedPath(file)).second) continue;
                    files.push_back(pathUtf8(file));
                    if (include && fs::is_regular_file(file, ec)) {
                        try {
                            pending.emplace_back(file, readTextFile(file));
                        } catch (const std::runtime_error&) {
                        }
                    }
                }
            });
    }
    return files;
}

void refuseOutputsOverInputs(const Strings& outputs, const Strings& inputs) {
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        for (const std::string& input : inputs)
            if (sameFile(outputs[o], input))
                throw OutputOverInput(outputs[o] + ": is an input of this command (" + input +
                                      "); choose another output");
        for (std::size_t p = 0; p < o; ++p)
            if (sameFile(outputs[o], outputs[p]))
                throw OutputOverInput(outputs[o] + ": is written twice by this command (also as " +
                                      outputs[p] + "); choose another output");
    }
}

}  // namespace zan::zanl
