#pragma once
// The one table of native deck keywords that people read: for each keyword its section, the items
// it takes, the dimension of its numbers and a line of help with an example. The deck editor's
// catalogue and highlighter show it; its rows are checked against the reader's handler tables.
#include <cstddef>
#include <vector>

namespace zan::deckread {

struct KeywordRow {
    const char* name;       // upper case, no '*'
    const char* section;    // GRID, MODEL, ROCKFLUID, INITIAL, NUMERICAL, RUN; "IO", "section", "other"
    const char* items;      // what follows the keyword, when the row says it; "" otherwise
    const char* dimension;  // of its numbers ("length", "pressure", ...); "" for none or several
    const char* help;       // one line
    const char* example;    // deck text
};

// The described rows first, then a row of section "other" for every other keyword the reader knows.
// Built once on first use; the same vector for every caller.
const std::vector<KeywordRow>& keywordRows();
// The number of described rows (they come first).
std::size_t describedKeywordCount();

}  // namespace zan::deckread
