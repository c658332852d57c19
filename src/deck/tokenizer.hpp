#pragma once
// Turns native deck text into one flat token list: comments removed, words split and upper-cased,
// quoted strings kept as written, INCLUDE files expanded in place (at most ten levels deep).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deck/token.hpp"

namespace zan::deckread {

// One source read for the statement stream: its label, its text as tokenized, and the includes it
// holds, each the byte range of the INCLUDE word and the file name with the index of the source read.
struct SourceText {
    struct Include {
        std::int32_t line = 0;
        std::uint64_t start = 0, end = 0;
        std::size_t source = 0;
        std::string name;  // as written
    };
    std::string file;
    std::string text;
    std::vector<Include> includes;
};

// What a caller other than the simulator may ask of the tokenizer.
struct TokenizeOptions {
    // False: INCLUDE stays a word, no file is read.
    bool expandIncludes = true;
    // Applied to each source's whole text before it is split; token offsets are in the result.
    std::function<void(const std::string& file, std::string& text)> transform;
    // Receives every source read, the top-level one first.
    std::vector<SourceText>* sources = nullptr;
};

class Tokenizer {
  public:
    // Appends the tokens of one deck. With text null the file named by label is read; otherwise
    // the lines come from *text and label only names the source. Throws zan::DeckError, also for
    // a word the list cannot hold or a line whose words do not fit in memory (at that line).
    static void tokenize(TokenList& tokens, const std::string& label, const std::string* text);
    // The same with the statement stream's options; files are then read whole.
    static void tokenize(TokenList& tokens, const std::string& label, const std::string* text,
                         const TokenizeOptions& options);

    // Appends the tokens of the file named by label, read at include depth `depth` (1 or more for
    // included files). Throws zan::DeckError; tokens appended before a failure stay in the list.
    static void tokenizeFile(TokenList& tokens, const std::string& label, std::int32_t depth);

    // The same into a vector of tokens that own their texts, for callers that hold few words.
    static void tokenize(std::vector<Token>& tokens, const std::string& label, const std::string* text);
    static void tokenize(std::vector<Token>& tokens, const std::string& label, const std::string* text,
                         const TokenizeOptions& options);
    static void tokenizeFile(std::vector<Token>& tokens, const std::string& label, std::int32_t depth);

    // Deepest include level that is still read; the top-level deck is level 0.
    static constexpr std::int32_t maxIncludeDepth = 10;
    // What one deck may read in total, the top-level deck and all its includes together: bytes of
    // deck text (1 GiB) and included files read.
    static constexpr std::uint64_t maxDeckBytes = std::uint64_t{1} << 30;
    static constexpr std::uint64_t maxIncludedFiles = 10000;
};

}  // namespace zan::deckread
