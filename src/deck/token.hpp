#pragma once
// One word or quoted string of a native deck, and the test that tells keywords from data.
#include <cstdint>
#include <string>

namespace zan::deckread {

struct Token {
    std::string text;  // upper-cased when unquoted; as written when quoted
    std::string raw;   // as written (for a quoted token, the characters between the quotes)
    std::int32_t line = 0;
    std::string file;  // label of the source holding the token
    bool quoted = false;
    std::uint64_t offset = 0;  // byte offset in its source of the first character (a quote's opening one)

    // True for a repeat token n*value (n a whole number above 0, value numeric); then sets
    // count and value. Leaves both untouched otherwise.
    bool parseRepeat(std::int32_t& count, double& value) const;
};

// The keyword name a token stands for, without the asterisk, or "" for a data token:
// *NAME (a letter after the asterisk) always counts, a bare word only when it is a known keyword,
// a quoted token never.
std::string keywordOf(const Token& token);

}  // namespace zan::deckread
