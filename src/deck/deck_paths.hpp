#pragma once
// File names written in a deck (*VFPTABLES, *TRAJECTORY, *SCHEDULE *IMPORT), resolved against the
// folder of the file that names them, then the main deck's folder, then the working folder.
#include <string>

#include "deck/token.hpp"

namespace zan::deckread {

class Reader;

// The path (UTF-8) to open for the file named by `token` (its text as written). An absolute name
// is used as written; a relative one is tried next to the token's own file, next to the case's
// deck, and as written, and the first that exists is returned, else the first candidate. Backslashes
// of decks written on Windows separate folders on every platform. Never fails for a missing file.
std::string resolvePath(const Reader& reader, const Token& token);

}  // namespace zan::deckread
