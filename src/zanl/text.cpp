#include "zanl/text.hpp"

#include <algorithm>

namespace zan::zanl {

bool isSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == ' ' || (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x1F);
}

bool isLineBreak(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x0A && b <= 0x0D) || (b >= 0x1C && b <= 0x1E);
}

void SourceLine::fail(const std::string& message) const {
    throw Error("line " + std::to_string(number) + ": " + message + "\n    " + strip(text));
}

std::string strip(const std::string& text) {
    return lstrip(rstrip(text));
}

std::string lstrip(const std::string& text) {
    std::size_t b = 0;
    while (b < text.size() && isSpace(text[b])) ++b;
    return text.substr(b);
}

std::string rstrip(const std::string& text) {
    std::size_t e = text.size();
    while (e > 0 && isSpace(text[e - 1])) --e;
    return text.substr(0, e);
}

std::string stripQuotes(const std::string& text) {
    std::size_t b = 0;
    while (b < text.size() && text[b] == '"') ++b;
    std::size_t e = text.size();
    while (e > b && text[e - 1] == '"') --e;
    return text.substr(b, e - b);
}

Strings split(const std::string& text) {
    Strings words;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p == text.size()) break;
        const std::size_t start = p;
        while (p < text.size() && !isSpace(text[p])) ++p;
        words.push_back(text.substr(start, p - start));
    }
    return words;
}

Strings splitLines(const std::string& text) {
    Strings lines;
    std::size_t s = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) continue;
        lines.push_back(text.substr(s, i - s));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        s = i + 1;
    }
    if (s < text.size()) lines.push_back(text.substr(s));
    return lines;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

Strings lowerAll(const Strings& list) {
    Strings out;
    out.reserve(list.size());
    for (const auto& s : list) out.push_back(lower(s));
    return out;
}

Strings upperAll(const Strings& list) {
    Strings out;
    out.reserve(list.size());
    for (const auto& s : list) out.push_back(upper(s));
    return out;
}

std::string join(const Strings& list, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += separator;
        out += list[i];
    }
    return out;
}

Strings slice(const Strings& list, std::size_t start, std::size_t stop) {
    start = std::min(start, list.size());
    stop = std::min(stop, list.size());
    if (start >= stop) return {};
    return Strings(list.begin() + static_cast<std::ptrdiff_t>(start),
                   list.begin() + static_cast<std::ptrdiff_t>(stop));
}

Strings sliceTo(const Strings& list, std::size_t stop) {
    return slice(list, 0, stop);
}

Strings sliceFrom1(const Strings& list, std::size_t stop) {
    return slice(list, 1, stop);
}

std::string item(const Strings& list, std::size_t index) {
    if (index >= list.size()) throw std::out_of_range("list index out of range");
    return list[index];
}

std::string secondItem(const Strings& list) {
    return item(list, 1);
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool wordsEqual(const Strings& tokens, const Strings& words) {
    return tokens == words;
}

bool isWordPair(const Strings& tokens, const std::string& word1, const std::string& word2) {
    return tokens.size() == 2 && tokens[0] == word1 && tokens[1] == word2;
}

std::string pathUtf8(const std::filesystem::path& path) {
    return path.string();
}

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(text);
}

}  // namespace zan::zanl
