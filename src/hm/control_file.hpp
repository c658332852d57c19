#pragma once
// The reader of history-match control files (.hmc): tokens, the 18 statement keywords, their
// options, defaults and checks. Lenient mode checks each statement; complete mode also checks the
// study as a whole, reads the observed table and binds the matched series.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hm/records.hpp"

namespace zan::hm {

// An error of one line of a control file, found where the file's path is not at hand: what() is
// "line N: TEXT", and readControlFile reports it as "PATH line N: TEXT".
class ControlLineError : public std::runtime_error {
  public:
    ControlLineError(std::int32_t line, const std::string& text)
        : std::runtime_error("line " + std::to_string(line) + ": " + text), line(line), text(text) {}
    std::int32_t line;
    std::string text;
};

// The most runs one stage may ask for, and the most numbers its design may hold (800 MB): larger
// studies are refused before anything is allocated.
constexpr double kMaxStageRuns = 1000000.0;
constexpr double kMaxStageValues = 100000000.0;

struct ControlToken {
    std::string text;
    bool quoted = false;
    std::int32_t line = 0;
};

// The arguments of one statement with its keyword (upper case, without '*') and keyword token.
class KeywordArgs {
  public:
    KeywordArgs(const ControlFile& file, ControlToken keyword, std::vector<ControlToken> args);

    std::size_t size() const { return args_.size(); }
    const ControlToken& operator[](std::size_t i) const { return args_[i]; }
    const std::string& name() const { return name_; }
    std::int32_t line() const { return keyword_.line; }

    // The argument count when at least n, else "*KEYWORD: missing value".
    std::size_t need(std::size_t n) const;
    // Argument i when it exists and is not an option word, else "*KEYWORD: WHAT expected".
    const ControlToken& value(std::size_t i, const std::string& what) const;
    // Fails with the located message text at the given line (the keyword's by default).
    [[noreturn]] void fail(const std::string& text, std::int32_t line = -1) const;

  private:
    const ControlFile& file_;
    ControlToken keyword_;
    std::string name_;
    std::vector<ControlToken> args_;
};

std::vector<ControlToken> tokenizeControlFile(const std::string& path);
// The token's text without its first character, upper-cased.
std::string keywordName(const ControlToken& token);
// An unquoted token whose whole text is a finite decimal number; else a ControlLineError
// "number expected, found 'TEXT'" or "'TEXT' is out of range", quoting at most 40 bytes.
double tokenNumber(const ControlToken& token);
// An absolute path as written, any other joined to the control file's folder; lexically normal. A
// path holding a NUL byte is a ControlLineError.
std::string resolvePath(const ControlFile& file, const ControlToken& token);

ControlFile readControlFile(const std::string& path, bool complete);
ControlFile readControlFile(const std::string& path);

// The options written on a *STAGE line that its stage does not read (a misspelt *RUN for *RUNS),
// in the order of the line's option map; the stage runs without them.
std::vector<std::string> unreadStageOptions(const StageSpec& stage);

}  // namespace zan::hm
