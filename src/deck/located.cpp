#include "deck/located.hpp"

#include <algorithm>

#include "core/deck_error.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

std::uint64_t keywordIndex(const Reader& reader) {
    return reader.cursor > 0 ? reader.cursor - 1 : 0;
}

void failAt(Reader& reader, std::uint64_t index, const std::string& message) {
    reader.cursor = std::min<std::uint64_t>(index, reader.tokens.size());
    reader.fail(message);
}

void failDeck(const std::string& deckPath, const std::string& text) {
    throw DeckError(deckPath + text);
}

void requirePhase(Reader& reader, std::uint64_t index, Phase phase, const std::string& what) {
    const std::string refusal = phaseRefusal(modelTraits(reader.caseSpec.fluid.modelKind), phase, what);
    if (!refusal.empty()) failAt(reader, index, refusal);
}

void warnAt(Reader& reader, std::uint64_t index, const std::string& message) {
    const std::uint64_t cursor = reader.cursor;
    reader.cursor = std::min<std::uint64_t>(index, reader.tokens.size());
    reader.warn(message);
    reader.cursor = cursor;
}

void warnAtLastToken(Reader& reader, const std::string& message) {
    warnAt(reader, keywordIndex(reader), message);
}

std::uint64_t rowStart(const Reader& reader, std::uint64_t start, std::size_t row) {
    std::uint64_t index = start;
    for (std::size_t k = 0; k < row && index < reader.tokens.size(); ++k) {
        const std::int32_t line = reader.tokens[index].line;
        while (index < reader.tokens.size() && reader.tokens[index].line == line) ++index;
    }
    return index;
}

bool onLine(const Reader& reader, std::int32_t line) {
    return !reader.atEnd() && reader.tokens[reader.cursor].line == line;
}

std::int32_t previousTokenLine(const Reader& reader) {
    if (reader.cursor == 0 || reader.tokens.empty()) return -1;
    return reader.tokens[reader.cursor - 1].line;
}

bool onPreviousLine(const Reader& reader) {
    return reader.cursor > 0 && onLine(reader, previousTokenLine(reader));
}

}  // namespace zan::deckread
