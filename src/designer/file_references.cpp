// The quoted file references of a deck's text, made absolute when imported and relative to the
// deck's folder when saved.
#include <filesystem>

#include "deck/tokenizer.hpp"
#include "designer/deck_import.hpp"

namespace fs = std::filesystem;

namespace studio {

namespace {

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
            const fs::path rel = resolved.lexically_relative(base);
            const std::string relText = rel.generic_string();
            if (!relText.empty() && relText[0] != '.') text = relText;
        }
    }
    return text == p ? std::string() : text;
}

}  // namespace

std::string rebaseFileReferences(const std::string& text, const std::string& oldBase,
                                 const std::string& newBase, int* counter) {
    ImportTokens tokens;
    try {
        zan::deckread::TokenizeOptions plain;
        plain.expandIncludes = false;
        zan::deckread::Tokenizer::tokenize(tokens, "deck text", &text, plain);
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
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        const char q = out[it->offset];
        const std::size_t close = out.find(q, it->offset + 1);
        const std::size_t end = close == std::string::npos ? out.size() : close + 1;
        out.replace(it->offset, end - it->offset, q + it->text + q);
    }
    if (counter) *counter += static_cast<int>(refs.size());
    return out;
}

int BuilderModel::rebaseFileReferences(const std::string& oldBase, const std::string& newBase) {
    int count = 0;
    for (std::string& t : raw) t = studio::rebaseFileReferences(t, oldBase, newBase, &count);
    for (std::string& t : extra) t = studio::rebaseFileReferences(t, oldBase, newBase, &count);
    return count;
}

}  // namespace studio
