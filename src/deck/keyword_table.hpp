#pragma once
// A section's keyword handlers: one function per keyword family, registered by name in a static
// table, so adding a keyword is one row and one function. A row also carries what people read of
// the keyword (its items, the dimension of its numbers, a line of help and an example), which the
// deck editor's catalogue shows.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zan::deckread {

class Reader;

// Reads the data of keyword `name` (upper case, no asterisk); the cursor stands after the keyword
// and is left on the next keyword.
using KeywordHandler = void (*)(Reader& reader, const std::string& name);

struct KeywordEntry {
    std::string_view name;  // upper case, no '*'
    KeywordHandler handler = nullptr;
    // For a described keyword (help not empty): what follows the keyword ("" when the row does not
    // say), the dimension of its numbers ("length", "pressure", ...; "" for none or several), one
    // line of help and an example in deck text.
    const char* items = "";
    const char* dimension = "";
    const char* help = "";
    const char* example = "";
    // The place of a described keyword in the deck editor's keyword reference (1, 2, ...); 0 for
    // one without a place, listed after them.
    int place = 0;
    // The word also follows other keywords as their option (*MODEL *KVTHERMAL, *MEORADS ... *IRREV),
    // so it starts no statement of its own.
    bool optionToo = false;
    // The word also stands inside other keywords' data (*MODEL ... *THERMAL, *INJECTOR ... *TEMPER),
    // so it starts a statement only at the start of a line.
    bool lineStart = false;

    bool described() const { return help[0] != '\0'; }
};

// `entry` as a keyword that starts a statement only at the start of a line.
constexpr KeywordEntry startsLine(KeywordEntry entry) {
    entry.lineStart = true;
    return entry;
}

// The rows of one table in the order they were added; a name added again keeps its first row.
class KeywordTable {
  public:
    KeywordTable() = default;
    KeywordTable(std::initializer_list<KeywordEntry> entries) { insert(entries); }

    void insert(std::initializer_list<KeywordEntry> entries) {
        for (const KeywordEntry& entry : entries) emplace(entry);
    }
    void emplace(const KeywordEntry& entry) {
        if (index_.emplace(entry.name, entries_.size()).second) entries_.push_back(entry);
    }
    void emplace(std::string_view name, KeywordHandler handler) { emplace(KeywordEntry{name, handler}); }

    // The row of `name`, or null.
    const KeywordEntry* find(std::string_view name) const {
        const auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second];
    }
    std::size_t count(std::string_view name) const { return index_.count(name); }
    std::size_t size() const { return entries_.size(); }
    std::vector<KeywordEntry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<KeywordEntry>::const_iterator end() const { return entries_.end(); }

  private:
    std::vector<KeywordEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

// Runs the handler of `name` from `table`; false when the table has none.
inline bool dispatchKeyword(const KeywordTable& table, Reader& reader, const std::string& name) {
    const KeywordEntry* entry = table.find(name);
    if (entry == nullptr) return false;
    entry->handler(reader, name);
    return true;
}

}  // namespace zan::deckread
