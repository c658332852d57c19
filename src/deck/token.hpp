#pragma once
// One word or quoted string of a native deck, and the test that tells keywords from data.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace zan::deckread {

// The label of the source a token came from. Every token of a source shares one copy of the label,
// kept for the life of the program (a deck has few sources and may have millions of tokens).
class SourceLabel {
  public:
    SourceLabel() = default;
    SourceLabel(const std::string& label);  // NOLINT(google-explicit-constructor): a label is a string
    SourceLabel(const char* label)
        : SourceLabel(std::string(label)) {}  // NOLINT(google-explicit-constructor)
    const std::string& str() const;
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return str().empty(); }

  private:
    const std::string* label_ = nullptr;
};

bool operator==(const SourceLabel& a, const SourceLabel& b);
bool operator==(const SourceLabel& a, const std::string& b);
bool operator==(const SourceLabel& a, const char* b);
std::string operator+(const SourceLabel& a, const std::string& b);
std::string operator+(const SourceLabel& a, const char* b);
std::string operator+(const std::string& a, const SourceLabel& b);
std::string operator+(const char* a, const SourceLabel& b);
std::ostream& operator<<(std::ostream& out, const SourceLabel& label);

struct Token {
    std::string text;  // upper-cased when unquoted; as written when quoted
    std::string raw;   // as written (for a quoted token, the characters between the quotes)
    std::int32_t line = 0;
    SourceLabel file;  // label of the source holding the token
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
