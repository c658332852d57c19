// Format detection of case files: the extension decides for studies and ECLIPSE decks; other
// files are scanned for the RESULTS SIMULATOR line of CMG decks and for keywords that only STARS
// or GEM decks use.
#include "translate/deck_format.hpp"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/platform.hpp"

namespace zan::deckimport {

namespace {

constexpr std::size_t kMaxScannedLines = 4000;

// The first line of every deck that a translator of this suite writes starts with these bytes.
constexpr std::string_view kTranslatedMark = "** Zan Suite deck translated from";

void lowerAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void upperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits off the next blank-separated word of `text` from position `at`; empty at the line end.
std::string_view nextWord(std::string_view text, std::size_t& at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    const std::size_t begin = at;
    while (at < text.size() && !isBlank(text[at])) ++at;
    return text.substr(begin, at - begin);
}

bool isWholeNumber(std::string_view word) {
    double ignored = 0.0;
    return !word.empty() && platform::parseDoubleClassic(word, ignored) == word.size();
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Evidence gathered line by line; only these flags carry over from one line to the next.
struct Evidence {
    bool stars = false;           // a keyword only STARS decks use
    bool starsModelLine = false;  // MODEL nc ny nx nw
    bool gem = false;             // a keyword of compositional GEM decks
};

// Scans the first blank-separated word of an upper-cased, comment-free line.
void scanFirstWord(std::string_view text, Evidence& evidence) {
    std::size_t at = 0;
    std::string_view word = nextWord(text, at);
    if (!word.empty() && word.front() == '*') word.remove_prefix(1);
    if (word == "VISCTABLE" || word == "KRTEMTAB" || word == "THCONMIX" || word == "ROCKCP" ||
        word == "END-GRID" || word == "VISCTYPE") {
        evidence.stars = true;
    } else if (word == "MODEL") {
        int numbers = 0;
        for (std::string_view w = nextWord(text, at); isWholeNumber(w); w = nextWord(text, at)) ++numbers;
        if (numbers == 4) evidence.starsModelLine = true;
    } else if (word == "ZOIL" || word == "ZGAS" || word == "CYCLPROD") {
        evidence.gem = true;
    }
}

}  // namespace

DeckFormat detectDeckFormat(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    lowerAscii(extension);
    if (extension == ".zanl") return ZanlStudy;
    if (extension == ".data") return Eclipse;

    std::ifstream in(path, std::ios::binary);
    if (!in) return Native;

    Evidence evidence;
    std::string line;
    for (std::size_t lineNo = 1; lineNo <= kMaxScannedLines && std::getline(in, line); ++lineNo) {
        if (lineNo == 1 && std::string_view(line).substr(0, kTranslatedMark.size()) == kTranslatedMark)
            return Native;
        const std::size_t comment = line.find("**");
        if (comment != std::string::npos) line.resize(comment);
        upperAscii(line);
        if (contains(line, "RESULTS") && contains(line, "SIMULATOR")) {
            if (contains(line, "STARS")) return CmgStars;
            if (contains(line, "GEM")) return CmgGem;
            if (contains(line, "IMEX")) return CmgImex;
        }
        scanFirstWord(line, evidence);
    }
    if (evidence.stars || evidence.starsModelLine) return CmgStars;
    if (evidence.gem) return CmgGem;
    return Native;
}

const char* formatName(DeckFormat format) {
    switch (format) {
        case Eclipse:
            return "ECLIPSE / OPM Flow";
        case CmgImex:
            return "CMG IMEX";
        case CmgGem:
            return "CMG GEM";
        case CmgStars:
            return "CMG STARS";
        case ZanlStudy:
            return "ZANL study";
        case Native:
        default:
            return "Zan Suite";
    }
}

}  // namespace zan::deckimport
