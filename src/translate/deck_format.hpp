#pragma once
// Deck formats of the case files the suite accepts, the detection of a file's format, and the
// formats' display names.
#include <string>

namespace zan::deckimport {

// The numbers are stable; callers compare with them.
enum DeckFormat : int {
    Native = 0,   // the suite's own keyword dialect, decks written by a translator included
    Eclipse = 1,  // ECLIPSE / OPM Flow (.data)
    CmgImex = 2,
    CmgGem = 3,
    CmgStars = 4,
    ZanlStudy = 5,  // a study in the study language (.zanl)
};

// The format of the deck file at `path`: by extension for ".zanl" and ".data" (any letter case,
// file not opened), else from the first 4000 lines of the file. A file that cannot be read is
// Native. Never throws for file problems.
DeckFormat detectDeckFormat(const std::string& path);

// Display name of a format; a value outside the enumeration gives the native name.
const char* formatName(DeckFormat format);

}  // namespace zan::deckimport
