#include "deck/tokenizer.hpp"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/deck_error.hpp"

namespace zan::deckread {

namespace {

namespace fs = std::filesystem;

// White space of the classic locale; a carriage return left by a Windows line end is one of them.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isQuote(char c) {
    return c == '\'' || c == '"';
}

// Byte-wise ASCII upper case; UTF-8 sequences and every other byte stay as they are.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Cuts the line at the first "**" outside quotes. Quotes open spans wherever they stand, so an
// apostrophe inside a word (DON'T) hides a later "**"; a span left open means no comment.
void removeComment(std::string& line) {
    if (line.size() < 2) return;
    char open = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (open != 0) {
            if (c == open) open = 0;
        } else if (isQuote(c)) {
            open = c;
        } else if (c == '*' && line[i + 1] == '*') {
            line.resize(i);
            return;
        }
    }
}

// Splits one comment-free line into words and quoted strings; blanks and commas separate.
void splitLine(const std::string& line, std::int32_t lineNo, const std::string& label,
               std::vector<Token>& out) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (isBlank(c) || c == ',') {
            ++i;
            continue;
        }
        Token t;
        t.line = lineNo;
        t.file = label;
        if (isQuote(c)) {
            const std::size_t close = line.find(c, i + 1);
            if (close == std::string::npos)
                throw DeckError(label + ":" + std::to_string(lineNo) + ": unterminated string");
            t.raw = line.substr(i + 1, close - i - 1);
            t.text = t.raw;
            t.quoted = true;
            i = close + 1;  // 'abc'def: the word DEF follows without a separator
        } else {
            std::size_t j = i;
            while (j < n && !isBlank(line[j]) && line[j] != ',') ++j;
            t.raw = line.substr(i, j - i);
            t.text = upperAscii(t.raw);
            i = j;
        }
        out.push_back(std::move(t));
    }
}

// INCLUDE in any letter case, with or without one leading asterisk, never quoted.
bool isIncludeWord(const Token& t) {
    if (t.quoted) return false;
    std::string_view s = t.text;
    if (!s.empty() && s.front() == '*') s.remove_prefix(1);
    return s == "INCLUDE";
}

// The included file: its name joined to the folder of the including source. Backslashes of names
// written on Windows are taken as folder separators.
std::string includeLabel(const std::string& parentLabel, std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    const fs::path joined = fs::path(parentLabel).parent_path() / fs::path(name);
    return joined.string();
}

// Removes the comment, splits the line, and expands its includes in reading order.
void processLine(std::string& line, std::int32_t lineNo, const std::string& label, std::int32_t depth,
                 std::vector<Token>& tokens) {
    removeComment(line);
    std::vector<Token> lineTokens;
    splitLine(line, lineNo, label, lineTokens);
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < lineTokens.size(); ++i) {
        if (!isIncludeWord(lineTokens[i])) continue;
        for (std::size_t k = from; k < i; ++k) tokens.push_back(std::move(lineTokens[k]));
        Tokenizer::tokenizeFile(tokens, includeLabel(label, lineTokens[i + 1].raw), depth + 1);
        from = i + 2;
        i = from - 1;  // continue with the token after the file name
    }
    for (std::size_t k = from; k < lineTokens.size(); ++k) tokens.push_back(std::move(lineTokens[k]));
}

void readText(const std::string& text, const std::string& label, std::int32_t depth,
              std::vector<Token>& tokens) {
    std::int32_t lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        processLine(line, ++lineNo, label, depth, tokens);
        start = end + 1;
    }
}

void readFile(const std::string& label, std::int32_t depth, std::vector<Token>& tokens) {
    if (depth > Tokenizer::maxIncludeDepth) throw DeckError("INCLUDE nested too deeply at " + label);
    // A folder opens as a stream on Linux but yields no lines; it is not a deck file.
    std::error_code ec;
    if (fs::is_directory(fs::path(label), ec)) throw DeckError("cannot open deck file: " + label);
    std::ifstream in(label);
    if (!in) throw DeckError("cannot open deck file: " + label);
    std::string line;
    std::int32_t lineNo = 0;
    while (std::getline(in, line)) processLine(line, ++lineNo, label, depth, tokens);
    if (in.bad()) throw DeckError("cannot open deck file: " + label);
}

}  // namespace

void Tokenizer::tokenize(std::vector<Token>& tokens, const std::string& label, const std::string* text) {
    if (text == nullptr)
        readFile(label, 0, tokens);
    else
        readText(*text, label, 0, tokens);
}

void Tokenizer::tokenizeFile(std::vector<Token>& tokens, const std::string& label, std::int32_t depth) {
    readFile(label, depth, tokens);
}

}  // namespace zan::deckread
