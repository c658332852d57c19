/*
 * Expands the include lines of a deck into one text and rewrites quoted file names so that they
 * still lead to the same files from another folder. Expansion runs line by line and recursively,
 * and each line it keeps passes through the same rewriting that callers can apply to a whole text
 * or to a model's text blocks. An include file that cannot be opened ends the expansion with an
 * exception, while a relative reference that cannot be resolved stays as written.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "designer/deck_import.hpp"

namespace fs = std::filesystem;

namespace studio {

namespace {

bool isIncludeWord(const ImportToken& t) {
    return !t.quoted && (t.text == "INCLUDE" || t.text == "*INCLUDE");
}

std::string readWholeFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are, so line ends are not translated on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open INCLUDE file " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read INCLUDE file " + path.string());
    return content.str();
}

// `source` names the file the text came from (empty for the deck text itself), for error messages.
std::string inlineText(const std::string& text, const fs::path& base, int level, const std::string& source,
                       std::vector<std::string>& notes) {
    // The deck text is level 0, so includes nest up to level 10 and level 11 throws. This is also
    // what ends the recursion when a file includes itself.
    if (level > 10) throw std::runtime_error("INCLUDE nested too deeply");
    std::string out;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        const std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        ++lineNo;
        std::vector<ImportToken> tokens;
        try {
            tokens = tokenizeDeckText(line);
        } catch (const UnterminatedString&) {
            const std::string where = source.empty() ? "line " : source + ":";
            throw std::runtime_error(where + std::to_string(lineNo) + ": unterminated string");
        }
        if (tokens.size() == 2 && isIncludeWord(tokens[0])) {
            const std::string name = tokens[1].raw;
            // A relative name is taken from the folder of the text that holds the line, which is
            // why the recursion gets `path.parent_path()`. An absolute name replaces `base`
            // altogether, as `operator/` of paths defines.
            const fs::path path = base / fs::path(name);
            const std::string content = readWholeFile(path);
            notes.push_back("*INCLUDE " + name + " inlined (the saved deck contains its text)");
            out += inlineText(content, path.parent_path(), level + 1, path.string(), notes);
            if (!out.empty() && out.back() != '\n') out += '\n';
            continue;
        }
        for (const ImportToken& t : tokens)
            if (isIncludeWord(t)) throw std::runtime_error("*INCLUDE must stand alone on its line: " + line);
        // The line leaves its file's folder when it is inlined, so relative references are
        // resolved against that folder now. The empty new base keeps them absolute.
        out += rebaseFileReferences(line, base.string(), std::string(), nullptr);
        out += '\n';
    }
    return out;
}

// A pending replacement: `offset` is the position of the opening quote in the scanned text, `text`
// the new path without quotes.
struct Reference {
    std::size_t offset;
    std::string text;
};

// The new text of reference p, or empty when it stays as it is.
std::string resolvedReference(const std::string& p, const std::string& oldBase, const std::string& newBase) {
    std::error_code ec;
    fs::path resolved;
    if (fs::path(p).is_absolute()) {
        resolved = fs::path(p);
    } else {
        // Without an old base a relative name has nothing to be resolved against, so it is kept.
        // The same holds below for a file that does not exist.
        if (oldBase.empty()) return {};
        const fs::path candidate = fs::path(oldBase) / fs::path(p);
        const fs::file_status st = fs::status(candidate, ec);
        if (ec || st.type() == fs::file_type::none || !fs::exists(st)) return {};
        resolved = fs::weakly_canonical(candidate, ec);
        if (ec) return {};
    }
    std::string text = resolved.generic_string();
    if (!newBase.empty()) {
        const fs::path base = fs::weakly_canonical(fs::path(newBase), ec);
        if (!ec) {
            // Only files below the new base become relative. With base /a/deck, /a/deck/x/p.inc
            // becomes x/p.inc, but /a/q.inc would give ../q.inc, whose leading dot makes the
            // absolute path stay.
            const fs::path rel = resolved.lexically_relative(base);
            const std::string relText = rel.generic_string();
            if (!relText.empty() && relText[0] != '.') text = relText;
        }
    }
    return text == p ? std::string() : text;
}

}  // namespace

std::string inlineIncludes(const std::string& text, const std::string& baseFolder,
                           std::vector<std::string>& notes) {
    return inlineText(text, fs::path(baseFolder), 0, std::string(), notes);
}

std::string rebaseFileReferences(const std::string& text, const std::string& oldBase,
                                 const std::string& newBase, int* counter) {
    std::vector<ImportToken> tokens;
    try {
        tokens = tokenizeDeckText(text);
    } catch (const std::exception&) {
        return text;
    }
    std::vector<Reference> refs;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].quoted) continue;
        const std::string& word = tokens[i].text;
        std::size_t ref = tokens.size();
        if (word == "*IMPORT" || word == "*VFPTABLES" || word == "*GCDATABASE") {
            if (i + 1 < tokens.size() && tokens[i + 1].quoted) ref = i + 1;
        } else if (word == "*TRAJECTORY") {
            // Here the path is the second string: in *TRAJECTORY 'A' 'b.txt' only b.txt can be
            // rewritten, and both strings must be on one line.
            if (i + 2 < tokens.size() && tokens[i + 1].quoted && tokens[i + 2].quoted &&
                tokens[i + 2].line == tokens[i + 1].line)
                ref = i + 2;
        }
        if (ref == tokens.size()) continue;
        const std::string next = resolvedReference(tokens[ref].raw, oldBase, newBase);
        if (!next.empty()) refs.push_back({tokens[ref].offset, next});
    }
    if (refs.empty()) return text;
    std::string out = text;
    // Replacing from the last reference to the first keeps the remaining offsets valid, since a
    // new path may differ in length from the old one.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        const char q = out[it->offset];
        const std::size_t close = out.find(q, it->offset + 1);
        const std::size_t end = close == std::string::npos ? out.size() : close + 1;
        out.replace(it->offset, end - it->offset, q + it->text + q);
    }
    if (counter) *counter += static_cast<int>(refs.size());
    return out;
}

// Each text block is scanned on its own, and the result is the number of references changed in all
// of them. The `studio::` prefix is needed because this member hides the free function of the same
// name.
int BuilderModel::rebaseFileReferences(const std::string& oldBase, const std::string& newBase) {
    int count = 0;
    for (std::string& t : raw) t = studio::rebaseFileReferences(t, oldBase, newBase, &count);
    for (std::string& t : extra) t = studio::rebaseFileReferences(t, oldBase, newBase, &count);
    return count;
}

}  // namespace studio
