#pragma once
// One word or quoted string of a native deck.
#include <cstdint>
#include <string>

namespace zan::deckread {

struct Token {
    std::string text;  // upper-cased when unquoted; as written when quoted
    std::string raw;   // as written
    std::int32_t line = 0;
    std::string file;  // label of the source holding the token
    bool quoted = false;

    // True for a repeat token n*value; sets count and value.
    bool parseRepeat(std::int32_t& count, double& value) const;
};

}  // namespace zan::deckread
