#pragma once
// The native deck keywords as people read them: for each keyword its section, the items it takes,
// the dimension of its numbers and a line of help with an example. The rows are the described
// entries of the reader's own tables (handler tables, grid kinds, loop keywords), so a keyword is
// written in one place; the deck editor's catalogue and highlighter show them.
#include <cstddef>
#include <string>
#include <vector>

#include "deck/keyword_table.hpp"

namespace zan::deckread {

struct KeywordRow {
    const char* name;       // upper case, no '*'
    const char* section;    // GRID, MODEL, ROCKFLUID, INITIAL, NUMERICAL, RUN; "IO", "section", "other"
    const char* items;      // what follows the keyword, when the row says it; "" otherwise
    const char* dimension;  // of its numbers ("length", "pressure", ...); "" for none or several
    const char* help;       // one line
    const char* example;    // deck text
    // The reader's handler of the keyword in its section (readNotSupportedYet when it is refused
    // there); null for the loop's own keywords and option words. Filled from the handler tables.
    KeywordHandler handler = nullptr;
};

// The described rows first, each at the place its entry gives (the section keywords, the titles
// and units, then the data sections' rows), then a row of section "other" for every other keyword
// the reader knows.
// Built once on first use; the same vector for every caller. Throws std::logic_error, naming them,
// when a row of a data section has no handler there and is no option word.
const std::vector<KeywordRow>& keywordRows();
// The number of described rows (they come first).
std::size_t describedKeywordCount();

// The handler the reader runs for `name` in the section called `section` ("GRID", "MODEL", ...,
// as in the rows), or null; the K-value thermal and STARS-type tables count for the model section.
KeywordHandler keywordHandler(const std::string& section, const std::string& name);

}  // namespace zan::deckread
