#pragma once
// The in-process deck check of the desktop application: reads a case with the simulator's own deck
// reader, builds its grid, cell records and wells as zansim does, and reports the outcome, the
// reader's warnings and a short summary; on request it writes a preview results file with the grid,
// the static arrays and the well tracks. No Qt: the windows call it from any thread.
#include <string>
#include <vector>

namespace studio {

struct DeckCheck {
    bool ok = false;
    std::string error;  // the message that ended the check, located for the user
    std::vector<std::string> warnings;
    int errorLine = 0;  // line of the error in the deck file itself, else 0
    std::vector<int> warningLines;
    std::vector<std::string> summary;
};

// Checks the case at `deckPath`. A non-empty `previewPath` also writes the preview results file
// there (one writer at a time in the process). `title` names the deck in messages; empty: the file
// name of `deckPath`. Errors derived from std::exception come back in the result.
DeckCheck checkDeck(const std::string& deckPath, const std::string& previewPath, const std::string& title);

// "DECK:N: text" (DECK byte for byte the deck path) becomes "TITLE, line N: text" with `line` = N;
// any other message is returned unchanged with `line` = 0.
std::string rewriteDeckMessage(const std::string& message, const std::string& deckPath,
                               const std::string& title, int& line);

// The file name of a path: the part after its last '/' or '\'.
std::string displayName(const std::string& path);

}  // namespace studio
