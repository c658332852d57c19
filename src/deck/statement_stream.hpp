#pragma once
// A native deck as a stream of keyword statements with their places in the source files, for
// callers that keep the deck's text (the Model Designer's import and round trip). The tokens come
// from the simulator's tokenizer, so comments, quotes, includes and their messages are the reader's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "deck/section_tables.hpp"
#include "deck/token.hpp"

namespace zan::deckread {

// A place in the stream's text (the deck with its includes inlined).
struct TextPlace {
    std::int32_t line = 0;  // 1-based
    std::uint64_t offset = 0;
};

struct Statement {
    std::string keyword;  // upper case, no '*'; empty only for values before the first keyword
    TokenList values;     // as written (repeats n*v not expanded), each located in its own file
    std::vector<TextPlace> valuePlaces;  // the place of each value in the stream's text

    // In the statement's own file: the keyword's line and the bytes from the keyword to the end of
    // its last value.
    std::string file;
    std::int32_t line = 0;
    std::uint64_t start = 0, end = 0;

    // In the stream's text: from the keyword to the next statement (comments and blank lines after
    // the values included); a *STOP in the *RUN section ends at the end of its line.
    TextPlace textStart;
    std::uint64_t textEnd = 0;

    // The section the statement stands in; a section keyword is in its own section.
    Section section = kBeforeSections;
};

struct IncludedFile {
    std::string file;  // the label its tokens carry
    std::string from;  // "file:line" of the INCLUDE that read it
    std::string name;  // the name as written
};

struct StatementStream {
    std::string text;  // every line ends with a line feed; includes inlined
    std::vector<Statement> statements;
    std::uint64_t textEnd = 0;           // end of what is read: after the *STOP line, else the text's size
    std::vector<IncludedFile> includes;  // in reading order
};

struct StreamOptions {
    // False: INCLUDE lines stay statements' values and no file is read.
    bool expandIncludes = true;
    // Applied to the text of every source (the deck's own and each included file's) before it is read.
    std::function<void(const std::string& file, std::string& text)> transform;
};

// The statements of the deck `label` (text null: the file is read; else *text with label naming it
// and locating its includes). Throws zan::DeckError with the reader's messages.
StatementStream readStatementStream(const std::string& label, const std::string* text,
                                    const StreamOptions& options = {});

// Keywords that start a statement wherever they stand: the keywords that stand on their own in a
// deck (every section's data keywords and the keywords the reader's own loop takes; no option word).
const std::set<std::string>& statementKeywords();
// Keywords that start a statement only at the start of a line (elsewhere they are values).
const std::set<std::string>& lineStartKeywords();
// True when tokens[i] starts a statement.
bool startsStatement(const TokenList& tokens, std::size_t i);

}  // namespace zan::deckread
