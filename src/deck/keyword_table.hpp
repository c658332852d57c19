#pragma once
// A section's keyword handlers: one function per keyword family, registered by name in a static
// table, so adding a keyword is one row and one function.
#include <string>
#include <string_view>
#include <unordered_map>

namespace zan::deckread {

class Reader;

// Reads the data of keyword `name` (upper case, no asterisk); the cursor stands after the keyword
// and is left on the next keyword.
using KeywordHandler = void (*)(Reader& reader, const std::string& name);

using KeywordTable = std::unordered_map<std::string_view, KeywordHandler>;

// Runs the handler of `name` from `table`; false when the table has none.
inline bool dispatchKeyword(const KeywordTable& table, Reader& reader, const std::string& name) {
    const auto it = table.find(name);
    if (it == table.end()) return false;
    it->second(reader, name);
    return true;
}

}  // namespace zan::deckread
