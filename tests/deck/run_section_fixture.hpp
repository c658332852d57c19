#pragma once
// Test helper for the *RUN keywords: feeds the keywords of a Reader's tokens to readRunKeyword the
// way the section loop does, up to the end or up to a marker keyword.
#include <stdexcept>
#include <string>
#include <string_view>

#include "deck/reader.hpp"
#include "deck/token.hpp"

namespace zan::testing {

// Reads *RUN keywords until the end of the tokens, or until the keyword `stopAt` (consumed, so the
// cursor stands after it as it would for a keyword's own reader). A keyword that the section does
// not read, or data where a keyword belongs, throws std::logic_error.
inline void readRunKeywords(deckread::Reader& reader, std::string_view stopAt = {}) {
    while (!reader.atEnd()) {
        const deckread::Token& token = reader.tokens[reader.cursor];
        const std::string keyword = deckread::keywordOf(token);
        if (keyword.empty()) throw std::logic_error("data where a keyword belongs: " + token.raw);
        ++reader.cursor;
        if (keyword == stopAt) return;
        reader.keywordNotRead = false;
        reader.readRunKeyword(keyword);
        if (reader.keywordNotRead) throw std::logic_error("keyword not read: " + keyword);
    }
}

}  // namespace zan::testing
