#pragma once
// The single entry from a case file to the case record: picks the route by file kind, reads the
// deck and returns the finished case.
#include <filesystem>
#include <string>
#include <vector>

#include "core/case_spec.hpp"

namespace zan::deckread {

// Reads the case file at `casePath` (used unchanged in messages and as the case's deck path).
// ".zanl" studies are translated in memory and their deck read in place of the file (study errors
// located as "path:N: text"); ".data" ECLIPSE / OPM Flow decks are translated the same way, refused
// when the translation is incomplete, their approximations added to the case's warnings; decks
// detected as CMG STARS need their translator; every other file, CMG IMEX and GEM decks included,
// is read as a native deck.
// Throws zan::DeckError; an unreadable study fails with std::runtime_error "cannot read PATH".
// *GCDATABASE files named relatively are looked for after the deck's and the working folder in
// `dataFolder` (when not empty) and then in the data folders beside the program.
CaseSpec readDeck(const std::string& casePath, const std::filesystem::path& dataFolder);
// The same without a data folder of the caller's: only the folders beside the program.
CaseSpec readDeck(const std::string& casePath);

// The folders readDeck searches: `dataFolder` when not empty, then data, ../data and ../../data
// beside the program.
std::vector<std::string> dataFolderSearch(const std::filesystem::path& dataFolder);

}  // namespace zan::deckread
