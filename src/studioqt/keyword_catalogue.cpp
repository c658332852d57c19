#include "studioqt/keyword_catalogue.hpp"

#include "deck/keyword_rows.hpp"

namespace studio {

int fixedKeywordCount() {
    return static_cast<int>(zan::deckread::describedKeywordCount());
}

void buildKeywordCatalogue(std::vector<KeywordInfo>& entries) {
    entries.clear();
    for (const zan::deckread::KeywordRow& row : zan::deckread::keywordRows())
        entries.push_back({row.name, row.section, row.help, row.example});
}

const std::vector<KeywordInfo>& keywordCatalogue() {
    static const std::vector<KeywordInfo> catalogue = [] {
        std::vector<KeywordInfo> entries;
        buildKeywordCatalogue(entries);
        return entries;
    }();
    return catalogue;
}

}  // namespace studio
