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

namespace {

// At most `limit` bytes of text, cut before a UTF-8 continuation byte, with "..." when cut.
std::string shortened(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

// The message with every word of more than 80 bytes cut to 40, so that a statement of one huge word
// gives a short error, whichever part of it the message quotes.
std::string withShortWords(const std::string& message) {
    std::string out;
    std::size_t i = 0;
    while (i < message.size()) {
        if (isSpace(message[i])) {
            out += message[i++];
            continue;
        }
        std::size_t end = i;
        while (end < message.size() && !isSpace(message[end])) ++end;
        const std::string word = message.substr(i, end - i);
        const bool quoted = word.front() == '\'';
        out += word.size() <= 80 ? word : shortened(word, quoted ? 41 : 40) + (quoted ? "'" : "");
        i = end;
    }
    return out;
}

}  // namespace

void SourceLine::fail(const std::string& message) const {
    throw Error("line " + std::to_string(number) + ": " + withShortWords(message) + "\n    " +
                shortened(strip(text), 160));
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
