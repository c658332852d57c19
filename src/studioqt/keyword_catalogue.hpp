#pragma once
// The catalogue of native deck keywords: a hand-written table with a description and an example of
// each, followed by every other keyword the simulator's reader knows.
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
// Fills `entries` with the fixed table and then the reader's keywords the table lacks.
void buildKeywordCatalogue(std::vector<KeywordInfo>& entries);
// The number of entries of the fixed table (they come first).
int fixedKeywordCount();

}  // namespace studio
