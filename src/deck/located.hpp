#pragma once
// Located messages and token positions shared by every section reader: errors and warnings at a
// given token, the keyword token the section loop has just passed, the first token of a table row
// and the line tests of the token under the cursor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/model_family.hpp"

namespace zan::deckread {

class Reader;

// Index of the keyword token: the section loop has moved the cursor past it (0 at the start).
std::uint64_t keywordIndex(const Reader& reader);

// Fails with `message` located at the token at `index` (the keyword, a row or an offending value);
// an index past the end locates at the last token.
[[noreturn]] void failAt(Reader& reader, std::uint64_t index, const std::string& message);

// Throws the unlocated deck error of a check over the whole deck: the deck path followed by `text`
// (which starts with ": ").
[[noreturn]] void failDeck(const std::string& deckPath, const std::string& text);

// Refuses `what` (the keyword with its words, "*INCOMP *OIL") at the token at `index` when the
// deck's model has no `phase`: its stream, rate or table would be ignored or meaningless.
void requirePhase(Reader& reader, std::uint64_t index, Phase phase, const std::string& what);

// Adds a case warning located at the token at `index`; the cursor stays where it is.
void warnAt(Reader& reader, std::uint64_t index, const std::string& message);

// A warning located at the token just read instead of the one under the cursor.
void warnAtLastToken(Reader& reader, const std::string& message);

// Index of the first token of row `row` of a readRows table that began at token `start`: rows
// change with the line.
std::uint64_t rowStart(const Reader& reader, std::uint64_t start, std::size_t row);

// True when the token under the cursor exists and stands on `line`.
bool onLine(const Reader& reader, std::int32_t line);

// The line of the token before the cursor (normally the keyword's); -1 at the start.
std::int32_t previousTokenLine(const Reader& reader);

// True when the token under the cursor stands on the line of the token before it.
bool onPreviousLine(const Reader& reader);

}  // namespace zan::deckread
