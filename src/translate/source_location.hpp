#pragma once
// Errors found in a translated native deck, told in the source deck's terms: the user wrote the
// source, so its file and line come first and the translated deck's location follows in brackets.
#include <string>

namespace zan::deckimport {

// `message` is an error of the native deck read under the name `deckName`, translated from `source`
// (named as the user typed it). An error inside a deck the native deck imports from the source,
// "<deckName>:N: *GRID *IMPORT: <absolute source>:M: text", becomes
// "<source>:M: text (<deckLabel>:N: *GRID *IMPORT)"; any other "<deckName>[:N]: text" becomes
// "<source>: text (<deckLabel>[:N])". `deckLabel` is how the note names the translated deck.
std::string sourceFirstError(const std::string& source, const std::string& deckName,
                             const std::string& deckLabel, const std::string& message);

}  // namespace zan::deckimport
