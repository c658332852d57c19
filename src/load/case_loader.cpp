// Case loading by file kind. The extension is tested first, so a ".data" or ".zanl" file is never
// examined by content; only other names go through the content detection.
#include "load/case_loader.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/deck_error.hpp"
#include "core/platform.hpp"
#include "deck/keyword_sets.hpp"
#include "deck/reader.hpp"
#include "deck/token.hpp"
#include "deck/tokenizer.hpp"
#include "translate/cmg_translate.hpp"
#include "translate/deck_format.hpp"
#include "translate/ecl_translate.hpp"
#include "translate/source_location.hpp"
#include "zanl/text.hpp"
#include "zanl/translator.hpp"

namespace zan::deckread {

namespace {

// Grid kinds of GridSpec::kind.

// The path's extension as the standard path library defines it, ASCII letters lower-cased.
std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// A block-centred or radial grid is placed by *DTOP or *DEPTH; without them the grid cannot be
// built, and the error points at the *GRID keyword.
void requireGridDepth(Reader& reader, const CaseSpec& caseSpec) {
    const GridSpec& g = caseSpec.grid;
    const auto grid = reader.keywordTokens.find("GRID");
    if (grid == reader.keywordTokens.end() || !g.importPath.empty()) return;
    if ((g.kind == GridKind::Cartesian || g.kind == GridKind::Variable) && g.dtop.empty() && !g.hasDepth)
        reader.failAtKeyword(grid->second, std::string("*GRID ") +
                                               (g.kind == GridKind::Variable ? "*VARI" : "*CART") +
                                               " needs *DTOP or *DEPTH");
    if (g.kind == GridKind::Radial && !g.hasDepth)
        reader.failAtKeyword(grid->second, "*GRID *RADIAL needs *DEPTH");
}

// Reads a tokenized deck into the case; an empty token list is an empty deck.
CaseSpec readTokens(TokenList tokens, const std::string& casePath,
                    const std::vector<std::string>& dataFolders) {
    if (tokens.empty()) throw DeckError(casePath + ": empty deck");
    Reader reader(std::move(tokens));
    reader.dataFolders = dataFolders;
    CaseSpec caseSpec = reader.read(casePath);
    requireGridDepth(reader, caseSpec);
    return caseSpec;
}

// A study error "line N: text" becomes "path:N: text"; any other study error "path: text".
DeckError studyError(const std::string& casePath, const std::string& message) {
    std::size_t digits = 5;
    while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9') ++digits;
    if (message.rfind("line ", 0) == 0 && digits > 5 && digits < message.size() && message[digits] == ':')
        return DeckError(casePath + ":" + message.substr(5));
    return DeckError(casePath + ": " + message);
}

// The study's native deck, translated in memory.
std::string translatedStudy(const std::string& casePath) {
    try {
        return zanl::translateStudy(casePath, nullptr, "").deck;
    } catch (const zanl::Error& e) {
        throw studyError(casePath, e.what());
    }
}

// A translated deck read as a native deck: an incomplete translation is refused with `refusal` and
// its unsupported entries, errors in the text name `textName` (or, when `sourceFirst`, the source
// deck's file and line before the translated deck's), and approximations become warnings.
CaseSpec readTranslation(const std::string& casePath, const deckimport::TranslationResult& translation,
                         const std::string& refusal, const std::string& textName, bool sourceFirst,
                         const std::vector<std::string>& dataFolders) {
    if (!translation.complete) {
        std::string message = casePath + ": " + refusal;
        for (const deckimport::ReportEntry& e : translation.entries)
            if (e.status == "unsupported") message += "\n  " + e.section + " " + e.keyword + ": " + e.note;
        throw DeckError(message);
    }
    TokenList tokens;
    const std::string deckName = casePath + " (" + textName + ")";
    Tokenizer::tokenize(tokens, deckName, &translation.deck);
    if (tokens.empty()) throw DeckError(casePath + ": empty translation");
    CaseSpec caseSpec;
    try {
        caseSpec = readTokens(std::move(tokens), casePath, dataFolders);
    } catch (const DeckError& e) {
        if (!sourceFirst) throw;
        std::string message = e.what();
        // The reader names the case path itself for errors of the deck as a whole.
        if (message.rfind(casePath + ": ", 0) == 0) message = deckName + message.substr(casePath.size());
        throw DeckError(deckimport::sourceFirstError(casePath, deckName, textName, message), e.keyword());
    }
    for (const deckimport::ReportEntry& e : translation.entries)
        if (e.status == "approximated")
            caseSpec.warnings.push_back("import " + e.section + " " + e.keyword + ": " + e.note);
    return caseSpec;
}

// The ECLIPSE deck translated into native text; a translation error is located by the case path.
CaseSpec readEclipseDeck(const std::string& casePath, const std::vector<std::string>& dataFolders) {
    deckimport::TranslationResult translation;
    try {
        translation = deckimport::translateEclipseDeck(casePath);
    } catch (const std::exception& e) {
        // The translator locates errors of the deck itself under its absolute path: shown as the
        // case path, they read "path:line: text" like every other deck error.
        const std::string message = e.what();
        const std::string absolute = std::filesystem::absolute(std::filesystem::path(casePath)).string();
        if (message.rfind(absolute + ":", 0) == 0)
            throw DeckError(casePath + message.substr(absolute.size()));
        throw DeckError(casePath + ": " + message);
    }
    return readTranslation(casePath, translation,
                           "the ECLIPSE deck uses features that are not translated yet:", "translated deck",
                           true, dataFolders);
}

// The CMG STARS deck translated into native text; an error of the translation is located in the
// source deck (its messages start with the path and line), others by the case path.
CaseSpec readStarsDeck(const std::string& casePath, const std::vector<std::string>& dataFolders) {
    deckimport::TranslationResult translation;
    try {
        translation = deckimport::translateCmgDeck(casePath, deckimport::CmgStars, knownKeywords());
    } catch (const std::exception& e) {
        const std::string message = e.what();
        throw DeckError(message.rfind(casePath + ":", 0) == 0 ? message : casePath + ": " + message);
    }
    return readTranslation(casePath, translation, "the CMG STARS deck uses features that are not translated:",
                           "translated STARS deck", false, dataFolders);
}

}  // namespace

std::vector<std::string> dataFolderSearch(const std::filesystem::path& dataFolder) {
    std::vector<std::string> folders;
    if (!dataFolder.empty()) folders.push_back(dataFolder.string());
    const std::filesystem::path program = platform::programFolder();
    if (!program.empty())
        for (const char* folder : {"data", "../data", "../../data"})
            folders.push_back((program / folder).string());
    return folders;
}

CaseSpec readDeck(const std::string& casePath) {
    return readDeck(casePath, std::filesystem::path());
}

CaseSpec readDeck(const std::string& casePath, const std::filesystem::path& dataFolder) {
    const std::vector<std::string> dataFolders = dataFolderSearch(dataFolder);
    const std::string extension = lowerExtension(casePath);
    TokenList tokens;
    if (extension == ".zanl") {
        const std::string deck = translatedStudy(casePath);
        Tokenizer::tokenize(tokens, casePath + " (translated deck)", &deck);
        return readTokens(std::move(tokens), casePath, dataFolders);
    }
    if (extension == ".data") return readEclipseDeck(casePath, dataFolders);
    if (deckimport::detectDeckFormat(casePath) == deckimport::CmgStars)
        return readStarsDeck(casePath, dataFolders);

    Tokenizer::tokenize(tokens, casePath, nullptr);
    return readTokens(std::move(tokens), casePath, dataFolders);
}

}  // namespace zan::deckread
