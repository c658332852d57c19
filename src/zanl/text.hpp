#pragma once
// Byte-exact text operations of the study language and its two error types. Texts are byte strings
// without locale: whitespace is tab, LF, VT, FF, CR, the bytes 0x1C-0x1F and space; case mapping is
// ASCII only.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zan::zanl {

using Strings = std::vector<std::string>;

// The largest position: a slice stop that takes everything to the end.
inline constexpr std::size_t kToEnd = std::numeric_limits<std::size_t>::max();

// A study error: "line N: message\n    statement" from SourceLine::fail, or a message alone.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One physical study line as the study reader fills it.
struct SourceLine {
    std::int32_t number = 0;  // 1 for the first line; blank and comment lines count
    std::string raw;          // the line as written
    std::string text;         // raw up to the first '#' outside double quotes
    Strings tokens;           // the tokens of text, case kept

    // Raises Error "line <number>: <message>\n    <strip(text)>".
    [[noreturn]] void fail(const std::string& message) const;
};

bool isSpace(char c);
bool isLineBreak(char c);

std::string strip(const std::string& text);
std::string lstrip(const std::string& text);
std::string rstrip(const std::string& text);
// Removes leading and trailing double-quote bytes only.
std::string stripQuotes(const std::string& text);
// The maximal runs of non-whitespace bytes.
Strings split(const std::string& text);
// Lines without their breaks (LF, VT, FF, CR, CR LF, 0x1C-0x1E); a final break adds no empty line.
Strings splitLines(const std::string& text);

std::string lower(std::string text);
std::string upper(std::string text);
Strings lowerAll(const Strings& list);
Strings upperAll(const Strings& list);
std::string join(const Strings& list, const std::string& separator);

// Elements [start, stop), both clamped to the size; never fails.
Strings slice(const Strings& list, std::size_t start, std::size_t stop);
Strings sliceTo(const Strings& list, std::size_t stop);
Strings sliceFrom1(const Strings& list, std::size_t stop);
// The element at index; std::out_of_range "list index out of range" past the end.
std::string item(const Strings& list, std::size_t index);
std::string secondItem(const Strings& list);

// True for a non-empty run of decimal digits.
bool allDigits(const std::string& text);

bool wordsEqual(const Strings& tokens, const Strings& words);
bool isWordPair(const Strings& tokens, const std::string& word1, const std::string& word2);

// A path as UTF-8 text for messages and written files, and back. Linux paths are already bytes
// in UTF-8, so both are identities here.
std::string pathUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(const std::string& text);

}  // namespace zan::zanl
