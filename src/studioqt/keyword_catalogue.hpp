#pragma once
// The catalogue of native deck keywords as the deck editor lists them: the deck reader's keyword
// table (src/deck/keyword_rows.hpp), described rows first, then every other keyword it knows.
#include <vector>

namespace studio {

// One catalogue entry; the texts are UTF-8 and live as long as the program.
struct KeywordInfo {
    const char* name;         // without the '*', upper case
    const char* section;      // GRID, MODEL, ... ; "IO", "section" for the section keywords, "other"
    const char* description;  // one line of help
    const char* example;      // deck text to insert
};

// The catalogue, built on the first call; the same vector, never changed, for every caller.
const std::vector<KeywordInfo>& keywordCatalogue();
// Fills `entries` with the keyword table's rows in order.
void buildKeywordCatalogue(std::vector<KeywordInfo>& entries);
// The number of described rows (they come first).
int fixedKeywordCount();

}  // namespace studio
