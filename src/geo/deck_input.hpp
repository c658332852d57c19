#pragma once
// The ECLIPSE-format input stack: a deck and the files it includes, read whole and cut into tokens
// (words, quoted strings and the record terminator "/"), with line numbers for messages. Shared by
// every reader of ECLIPSE-format text.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.hpp"

namespace zan::geo {

// One token of ECLIPSE-format text.
struct DeckToken {
    std::string text;         // as written; a quoted string without its quotes; "/" for the terminator
    bool quoted = false;      // a quoted string
    bool slash = false;       // the record terminator "/"
    bool lineStart = false;   // the first token taken since a line feed or of its file
    bool endOfInput = false;  // every file is used up
};

class DeckInput {
  public:
    struct Frame {
        std::string fileName;  // the path as passed to open
        std::string text;      // the whole file, byte for byte
        std::uint64_t pos = 0;
        std::int32_t line = 1;
        bool atLineStart = true;
    };

    // The deck and 20 nested INCLUDE levels.
    static constexpr std::size_t kMaxFiles = 21;
    // What one input stack reads in all, its includes counted together, as the native deck reader:
    // a fan-out of includes stays within the nesting limit yet could otherwise multiply without end.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kMaxOpens = 10000;

    // Reads the whole file and makes it the source of the next token. Throws std::runtime_error
    // "INCLUDE nested too deeply at <path>", "cannot open <path> (<reason>)" (the reason from
    // unreadableReason or the system's, also for a read error), "more than 10000
    // files opened (at <path>)" or "input text exceeds 1073741824 bytes (at <path>)"; the stack is
    // then unchanged.
    void open(const std::string& path);
    // Makes `text` the source of the next token, named `name` in places from line `firstLine` on
    // (the keywords of a schedule action, read again when it fires).
    void openText(const std::string& name, std::string text, std::int32_t firstLine);

    // The next token; pops used-up files on the way. Throws "<where>: unterminated string".
    DeckToken nextToken();

    // The rest of the innermost file's current line as raw text (no tokens, quotes or comments;
    // a trailing carriage return dropped), consuming its line feed. Used for free-text lines such
    // as TITLE's, where an apostrophe is text. Nothing when every file is used up.
    std::optional<std::string> readLine();

    // Passes over TITLE's data, read raw: the rest of the keyword's line and the title line.
    void skipTitle();

    // "<file>:<line>" of the innermost file, or "end of input".
    std::string where() const;
    // "<file>:<line>" of the last token taken, which stays known when every file is used up (a
    // record cut by the end of the input is located there); "end of input" before the first token.
    std::string lastPlace() const;
    // The innermost file's name as opened; empty when none is open.
    std::string currentFile() const;
    bool empty() const { return frames_.empty(); }

  private:
    std::vector<Frame> frames_;
    std::string lastFile_;
    std::int32_t lastLine_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t opens_ = 0;
};

// Why a file cannot be read as text, before it is opened: "a directory", "not a regular file" (a
// device or pipe), "a symbolic link to nothing", "a loop of symbolic links" or the system's text
// of the error; empty when nothing speaks against it (a missing file included: opening says so).
std::string unreadableReason(const std::filesystem::path& file);

// A copy with "a" to "z" upper-cased; every other byte unchanged.
std::string upper(std::string_view text);

// One item of a keyword record.
struct RecordItem {
    bool defaulted = false;  // written as "*" or as a count and "*" without a value
    std::string text;        // as written, quotes removed; empty when defaulted
    bool quoted = false;
};

// The items one record may hold once its repeat counts are expanded: far more than any keyword
// record or table row of the readers has, so that a count such as 2147483647*1 is refused before
// memory is taken for it.
constexpr std::size_t kMaxRecordItems = 1000000;

// The most cells an ECLIPSE grid may have on this machine: its physical memory over 200 bytes a
// cell (the corner points of the built grid alone take 192), at most 2147483647. Grids beyond it are
// refused before any array is sized from their dimensions.
std::uint64_t maxGridCells();

// Appends the items one (non-slash) token of a record stands for: "*" is one defaulted item;
// "n*" n defaulted items and "n*v" n items v when the text before the first "*" is a number of at
// least 1 (its fraction cut off); anything else, quoted strings included, one item as written.
// Throws std::runtime_error "repeat count 'n*v' makes more than 1000000 items in one record" (no
// location: the caller adds it) when the record would grow past `maxItems`.
void appendRecordItems(const DeckToken& token, std::vector<RecordItem>& items,
                       std::size_t maxItems = kMaxRecordItems);

// The text of item `index`, or the fallback when the item is missing or defaulted.
std::string itemText(const std::vector<RecordItem>& items, std::size_t index, const std::string& fallback);

// Reads a number written in ECLIPSE decks: "D" or "d" read as "E", one leading "+" skipped, the
// rest a locale-independent decimal in fixed or exponent form (no hexadecimal, no blanks, no words
// for infinity or not-a-number, no value beyond the double range). True only when the whole text
// is one finite number. When only a leading part is a finite number, `value` still receives it with
// the false result; otherwise `value` is left unchanged.
bool parseFortranNumber(std::string_view text, double& value);
// The same reading with the reason of a refusal: NumberText::notFinite for "1D309", "inf", "nan".
NumberText readFortranNumber(std::string_view text, double& value);

// Factors from one deck unit to SI for the ECLIPSE unit systems.
struct ScheduleUnits {
    double length;            // m
    double liquidRate;        // m3/s per liquid surface rate unit
    double gasRate;           // m3/s per gas surface rate unit
    double reservoirRate;     // m3/s per reservoir rate unit
    double pressure;          // Pa
    double time;              // s
    double concentration;     // kg/m3
    double connectionFactor;  // SI transmissibility per deck connection factor
};

// The factors of "FIELD", "LAB" or "PVT-M" (compared exactly); METRIC for every other name.
ScheduleUnits scheduleUnits(const std::string& name);

// 1 to 12 for JAN ... DEC (JLY too), any case, exactly three letters; 0 otherwise.
int monthNumber(std::string_view text);

// Where an INCLUDE name points, by the rules the ECLIPSE readers share: a leading "$ALIAS" (up to
// the first "/" or "\", upper-cased) is replaced by its PATHS folder; a name with a drive and a
// root is taken as written; any other name is looked for next to the including file, then next
// to the main deck. Backslashes separate folders.
struct IncludeLookup {
    std::string name;           // after alias substitution (as written when the alias is unknown)
    std::string alias;          // the alias upper-cased, when the name starts with "$"
    bool unknownAlias = false;  // the name starts with "$" and PATHS did not define the alias
    bool found = false;         // something exists at `path`
    std::string path;           // the path found, else the candidate next to the main deck
};
IncludeLookup lookupInclude(const std::string& name, const std::map<std::string, std::string>& aliases,
                            const std::string& includingFile, const std::string& mainDeck);

}  // namespace zan::geo
