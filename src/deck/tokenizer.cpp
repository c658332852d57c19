#include "deck/tokenizer.hpp"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/deck_error.hpp"

namespace zan::deckread {

namespace {

namespace fs = std::filesystem;

// White space of the classic locale; a carriage return left by a Windows line end is one of them.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isQuote(char c) {
    return c == '\'' || c == '"';
}

// The line without its comment: cut at the first "**" outside quotes. Quotes open spans wherever
// they stand, so an apostrophe inside a word (DON'T) hides a later "**"; a span left open means no
// comment.
std::string_view withoutComment(std::string_view line) {
    char open = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (open != 0) {
            if (c == open) open = 0;
        } else if (isQuote(c)) {
            open = c;
        } else if (c == '*' && line[i + 1] == '*') {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string placeOf(const SourceLabel& label, std::int32_t lineNo) {
    return label + ":" + std::to_string(lineNo) + ": ";
}

// Appends one word, refusing at its line a word the list cannot hold.
void pushWord(std::string_view raw, bool quoted, std::int32_t lineNo, std::uint64_t offset,
              const SourceLabel& label, TokenList& out) {
    if (!out.fits(raw.size(), offset))
        throw DeckError(placeOf(label, lineNo) + "a word of " + std::to_string(raw.size()) +
                        " characters at byte " + std::to_string(offset) +
                        " cannot be held (words hold at most " + std::to_string(TokenList::kMaxLength) +
                        " characters at offsets below 2^32)");
    out.push(raw, quoted, lineNo, offset, label);
}

// Splits one comment-free line into words and quoted strings; blanks and commas separate.
void splitLine(std::string_view line, std::int32_t lineNo, std::uint64_t lineOffset, const SourceLabel& label,
               TokenList& out) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (isBlank(c) || c == ',') {
            ++i;
            continue;
        }
        if (isQuote(c)) {
            const std::size_t close = line.find(c, i + 1);
            if (close == std::string_view::npos)
                throw DeckError(placeOf(label, lineNo) + "unterminated string");
            pushWord(line.substr(i + 1, close - i - 1), true, lineNo, lineOffset + i, label, out);
            i = close + 1;  // 'abc'def: the word DEF follows without a separator
        } else {
            std::size_t j = i;
            while (j < n && !isBlank(line[j]) && line[j] != ',') ++j;
            pushWord(line.substr(i, j - i), false, lineNo, lineOffset + i, label, out);
            i = j;
        }
    }
}

// INCLUDE in any letter case, with or without one leading asterisk, never quoted.
bool isIncludeWord(const TokenList& tokens, std::size_t i) {
    if (tokens.quoted(i)) return false;
    std::string_view s = tokens.text(i);
    if (!s.empty() && s.front() == '*') s.remove_prefix(1);
    return s == "INCLUDE";
}

// The included file: its name joined to the folder of the including source. Backslashes of names
// written on Windows are taken as folder separators.
std::string includeLabel(const std::string& parentLabel, std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    const fs::path joined = fs::path(parentLabel).parent_path() / fs::path(name);
    return joined.string();
}

// What one deck may read in total, its includes counted together: a fan-out of includes stays
// within the depth limit yet could otherwise multiply without end.
struct ReadBudget {
    std::uint64_t bytes = 0;  // deck text read so far, line ends included
    std::uint64_t includes = 0;
    // Memory set aside for the message that refuses a deck whose words do not fit: released first,
    // so that the message itself can be made.
    std::unique_ptr<char[]> spare{new char[std::size_t{1} << 16]};
};

// One source being read: its label, include depth, and the location ("file:line: ") of the
// *INCLUDE line that brought it in, empty for the top-level deck.
struct Source {
    const std::string& label;
    std::int32_t depth;
    const std::string& from;
    const TokenizeOptions* options = nullptr;
    std::size_t index = 0;                        // in options->sources
    SourceLabel tokenLabel = SourceLabel(label);  // the label every token of the source shares
};

void readFile(const Source& source, ReadBudget& budget, TokenList& tokens);

// Removes the comment, splits the line, and expands its includes in reading order.
void splitAndInclude(std::string_view line, std::int32_t lineNo, std::uint64_t lineOffset,
                     const Source& source, ReadBudget& budget, TokenList& tokens) {
    // The line's words go straight to the list; only a line with an INCLUDE is taken apart again,
    // so a line of millions of numbers is held once.
    const std::size_t first = tokens.size();
    splitLine(withoutComment(line), lineNo, lineOffset, source.tokenLabel, tokens);
    const TokenizeOptions* options = source.options;
    const bool expand = options == nullptr || options->expandIncludes;
    if (!expand) return;
    std::size_t include = first;
    while (include < tokens.size() && !isIncludeWord(tokens, include)) ++include;
    if (include + 1 >= tokens.size()) return;
    TokenList lineTokens;
    lineTokens.append(tokens, first, tokens.size());
    tokens.truncate(first);
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < lineTokens.size(); ++i) {
        if (!isIncludeWord(lineTokens, i)) continue;
        tokens.append(lineTokens, from, i);
        const std::string label = includeLabel(source.label, std::string(lineTokens.raw(i + 1)));
        const std::string at = source.label + ":" + std::to_string(lineNo) + ": ";
        if (++budget.includes > Tokenizer::maxIncludedFiles)
            throw DeckError(at + "more than " + std::to_string(Tokenizer::maxIncludedFiles) +
                                " included files in one deck (at " + label + ")",
                            "INCLUDE");
        std::size_t index = 0;
        if (options != nullptr && options->sources != nullptr) {
            std::vector<SourceText>& sources = *options->sources;
            const Token name = lineTokens[i + 1];
            index = sources.size();
            const std::uint64_t end = name.offset + name.raw.size() + (name.quoted ? 2 : 0);
            sources[source.index].includes.push_back(
                {lineNo, lineTokens.view(i).offset, end, index, name.raw});
        }
        readFile(Source{label, source.depth + 1, at, options, index}, budget, tokens);
        from = i + 2;
        i = from - 1;  // continue with the token after the file name
    }
    tokens.append(lineTokens, from, lineTokens.size());
}

[[noreturn]] void refuseWords(std::int32_t lineNo, const Source& source, ReadBudget& budget,
                              const TokenList& tokens) {
    budget.spare.reset();
    throw DeckError(placeOf(source.tokenLabel, lineNo) + "not enough memory to hold the deck's words (" +
                    std::to_string(tokens.size()) + " words read)");
}

// One line read; a line whose words do not fit in memory is refused at that line.
void processLine(std::string_view line, std::int32_t lineNo, std::uint64_t lineOffset, const Source& source,
                 ReadBudget& budget, TokenList& tokens) {
    try {
        splitAndInclude(line, lineNo, lineOffset, source, budget, tokens);
    } catch (const std::bad_alloc&) {
        refuseWords(lineNo, source, budget, tokens);
    }
}

// A line read from a file is split before its end once it holds this many bytes.
constexpr std::size_t kSplitAhead = std::size_t{1} << 20;

// True when `text` holds the word include in any letter case.
bool holdsInclude(std::string_view text) {
    static constexpr std::string_view kWord = "INCLUDE";
    for (std::size_t i = 0; i + kWord.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < kWord.size() && (text[i + k] & ~0x20) == kWord[k]) ++k;
        if (k == kWord.size()) return true;
    }
    return false;
}

// Splits the part of an unfinished long line up to its last separator when nothing in that part
// changes how the rest of the line is read (no quote, no "**", no include word), so that a line of
// millions of numbers is not held whole. Returns the bytes split: 0 when the line must wait.
std::size_t splitAhead(std::string_view line, std::int32_t lineNo, std::uint64_t lineOffset,
                       const Source& source, ReadBudget& budget, TokenList& tokens) {
    const std::size_t last = line.find_last_of(" \t\v\f\r,");
    if (last == std::string_view::npos) return 0;
    const std::string_view part = line.substr(0, last + 1);
    if (part.find_first_of("'\"") != std::string_view::npos || part.find("**") != std::string_view::npos ||
        holdsInclude(part))
        return 0;
    try {
        splitLine(part, lineNo, lineOffset, source.tokenLabel, tokens);
    } catch (const std::bad_alloc&) {
        refuseWords(lineNo, source, budget, tokens);
    }
    return part.size();
}

// Counts `bytes` of deck text against the deck's text limit.
void spend(ReadBudget& budget, std::size_t bytes, const Source& source) {
    budget.bytes += static_cast<std::uint64_t>(bytes);
    if (budget.bytes > Tokenizer::maxDeckBytes)
        throw DeckError(source.from + "deck text exceeds " + std::to_string(Tokenizer::maxDeckBytes) +
                            " bytes (at " + source.label + ")",
                        source.from.empty() ? "" : "INCLUDE");
}

void readText(const std::string& text, const Source& source, ReadBudget& budget, TokenList& tokens) {
    std::int32_t lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        spend(budget, end - start + 1, source);
        processLine(std::string_view(text).substr(start, end - start), ++lineNo, start, source, budget,
                    tokens);
        start = end + 1;
    }
}

// Reads the lines of an open stream in blocks, so a line without an end cannot grow beyond the
// deck's text limit before it is refused.
void readStream(std::istream& in, const Source& source, ReadBudget& budget, TokenList& tokens) {
    std::string line;
    std::int32_t lineNo = 0;
    std::uint64_t lineOffset = 0;
    std::uint64_t splitBytes = 0;  // of the current line, split before its end
    bool ahead = true;             // the current line may still be split before its end
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        std::size_t start = 0;
        while (start < n) {
            const void* hit = std::memchr(block + start, '\n', n - start);
            const std::size_t end = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - block) : n;
            spend(budget, end - start + (hit ? 1 : 0), source);
            try {
                line.append(block + start, end - start);
            } catch (const std::bad_alloc&) {
                budget.spare.reset();
                throw DeckError(placeOf(source.tokenLabel, lineNo + 1) +
                                "not enough memory to hold the line (" + std::to_string(line.size()) +
                                " bytes read)");
            }
            if (hit == nullptr) {
                if (ahead && line.size() >= kSplitAhead) {
                    const std::size_t done =
                        splitAhead(line, lineNo + 1, lineOffset + splitBytes, source, budget, tokens);
                    ahead = done > 0;
                    line.erase(0, done);
                    splitBytes += done;
                }
                break;
            }
            const std::uint64_t length = splitBytes + line.size() + 1;
            processLine(line, ++lineNo, lineOffset + splitBytes, source, budget, tokens);
            lineOffset += length;
            line.clear();
            splitBytes = 0;
            ahead = true;
            start = end + 1;
        }
    }
    if (!line.empty()) processLine(line, ++lineNo, lineOffset + splitBytes, source, budget, tokens);
}

// Files of at least this many bytes are split on the team when the deck may hold them whole.
constexpr std::uintmax_t kTeamFileBytes = std::uintmax_t{4} << 20;

// The lines of `text` split on the team, a contiguous run of whole lines per thread, the runs' words
// then joined in order: the words, lines and offsets of readText. False, with nothing appended, when
// the text holds an include word or any line fails; readText then splits it and reports the failure.
bool splitOnTeam(const std::string& text, const Source& source, TokenList& tokens) {
    const int parts = omp_get_max_threads();
    if (parts < 2 || omp_in_parallel()) return false;
    // Part p starts after the first line end at or after p * size / parts.
    std::vector<std::size_t> start(static_cast<std::size_t>(parts) + 1, text.size());
    start[0] = 0;
    for (int p = 1; p < parts; ++p) {
        const std::size_t at =
            std::max(start[static_cast<std::size_t>(p) - 1],
                     text.size() / static_cast<std::size_t>(parts) * static_cast<std::size_t>(p));
        const std::size_t end = text.find('\n', at);
        start[static_cast<std::size_t>(p)] = end == std::string::npos ? text.size() : end + 1;
    }
    std::vector<TokenList> words(static_cast<std::size_t>(parts));
    std::vector<std::int32_t> lineEnds(static_cast<std::size_t>(parts), 0);
    std::vector<char> failed(static_cast<std::size_t>(parts), 0);
#pragma omp parallel for schedule(static, 1) num_threads(parts)
    for (int p = 0; p < parts; ++p) {
        const auto q = static_cast<std::size_t>(p);
        const std::string_view part = std::string_view(text).substr(start[q], start[q + 1] - start[q]);
        // An include word needs the serial reading; it lies within one part, as parts end at line ends.
        failed[q] = holdsInclude(part) ? 1 : 0;
        lineEnds[q] = static_cast<std::int32_t>(std::count(part.begin(), part.end(), '\n'));
    }
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return false;
#pragma omp parallel for schedule(static, 1) num_threads(parts)
    for (int p = 0; p < parts; ++p) {
        const auto q = static_cast<std::size_t>(p);
        std::int32_t lineNo = 0;
        for (std::size_t k = 0; k < q; ++k) lineNo += lineEnds[k];
        try {
            ReadBudget own;
            std::size_t at = start[q];
            while (at < start[q + 1]) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos || end > start[q + 1]) end = start[q + 1];
                processLine(std::string_view(text).substr(at, end - at), ++lineNo, at, source, own, words[q]);
                at = end + 1;
            }
        } catch (...) {
            failed[q] = 1;
        }
    }
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return false;
    const std::size_t before = tokens.size();
    try {
        for (TokenList& w : words) tokens.appendTaken(std::move(w));
    } catch (...) {
        tokens.truncate(before);
        return false;
    }
    return true;
}

// A large regular file that the deck's text limit admits whole is read at once and split on the
// team; anything else (and a file that changes while it is read) is read line by line.
bool readWholeOnTeam(std::istream& in, const fs::path& path, const Source& source, ReadBudget& budget,
                     TokenList& tokens) {
    if (source.options != nullptr) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size < kTeamFileBytes ||
        size > Tokenizer::maxDeckBytes - std::min(budget.bytes, Tokenizer::maxDeckBytes))
        return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    const bool whole = in.read(text.data(), static_cast<std::streamsize>(size)) &&
                       in.peek() == std::char_traits<char>::eof();
    if (!whole || !splitOnTeam(text, source, tokens)) {
        if (whole) {
            readText(text, source, budget, tokens);
            return true;
        }
        in.clear();
        in.seekg(0);
        return false;
    }
    budget.bytes += static_cast<std::uint64_t>(size);
    return true;
}

// Records the source for the statement stream, its text transformed, then splits it.
void readRecorded(std::string text, const Source& source, ReadBudget& budget, TokenList& tokens) {
    const TokenizeOptions& options = *source.options;
    if (options.transform) options.transform(source.label, text);
    if (options.sources != nullptr) {
        std::vector<SourceText>& sources = *options.sources;
        if (sources.size() <= source.index) sources.resize(source.index + 1);
        sources[source.index].file = source.label;
        sources[source.index].text = text;
    }
    readText(text, source, budget, tokens);
}

// The whole text of an open stream, read no further than one byte past the deck's text limit, so
// that the limit is reported as when the stream is read line by line.
std::string wholeStream(std::istream& in, const ReadBudget& budget) {
    const std::uint64_t limit = Tokenizer::maxDeckBytes - std::min(budget.bytes, Tokenizer::maxDeckBytes) + 1;
    std::string text;
    char block[65536];
    while (text.size() < limit && (in.read(block, sizeof block) || in.gcount() > 0))
        text.append(block, static_cast<std::size_t>(in.gcount()));
    return text;
}

void readFile(const Source& source, ReadBudget& budget, TokenList& tokens) {
    const std::string& label = source.label;
    const std::string keyword = source.from.empty() ? "" : "INCLUDE";
    if (source.depth > Tokenizer::maxIncludeDepth)
        throw DeckError(source.from + "INCLUDE nested too deeply at " + label, keyword);
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(label), ec);
    // A folder opens as a stream on Linux but yields no lines; it is not a deck file.
    if (fs::is_directory(status)) throw DeckError(source.from + "cannot open deck file: " + label, keyword);
    // An included device or pipe (/dev/zero) could be read without end.
    if (!source.from.empty() && fs::exists(status) && !fs::is_regular_file(status))
        throw DeckError(source.from + "cannot open deck file: " + label + " (not a regular file)", keyword);
    std::ifstream in(label);
    if (!in) throw DeckError(source.from + "cannot open deck file: " + label, keyword);
    if (source.options != nullptr) {
        std::string text = wholeStream(in, budget);
        if (in.bad()) throw DeckError(source.from + "cannot open deck file: " + label, keyword);
        readRecorded(std::move(text), source, budget, tokens);
        return;
    }
    if (readWholeOnTeam(in, fs::path(label), source, budget, tokens)) return;
    if (in.bad() || !in) throw DeckError(source.from + "cannot open deck file: " + label, keyword);
    readStream(in, source, budget, tokens);
    if (in.bad()) throw DeckError(source.from + "cannot open deck file: " + label, keyword);
}

}  // namespace

void Tokenizer::tokenize(TokenList& tokens, const std::string& label, const std::string* text) {
    ReadBudget budget;
    const std::string topLevel;
    const Source source{label, 0, topLevel};
    if (text == nullptr)
        readFile(source, budget, tokens);
    else
        readText(*text, source, budget, tokens);
}

void Tokenizer::tokenize(TokenList& tokens, const std::string& label, const std::string* text,
                         const TokenizeOptions& options) {
    ReadBudget budget;
    const std::string topLevel;
    const Source source{label, 0, topLevel, &options, 0};
    if (options.sources != nullptr) options.sources->clear();
    if (text == nullptr)
        readFile(source, budget, tokens);
    else
        readRecorded(*text, source, budget, tokens);
}

void Tokenizer::tokenizeFile(TokenList& tokens, const std::string& label, std::int32_t depth) {
    ReadBudget budget;
    const std::string topLevel;
    readFile(Source{label, depth, topLevel}, budget, tokens);
}

namespace {

// The words appended to `tokens` also when the tokenizer fails, as the list overloads leave them.
template <class Tokenize>
void intoVector(std::vector<Token>& tokens, Tokenize tokenize) {
    TokenList list;
    try {
        tokenize(list);
    } catch (...) {
        for (std::size_t i = 0; i < list.size(); ++i) tokens.push_back(list[i]);
        throw;
    }
    for (std::size_t i = 0; i < list.size(); ++i) tokens.push_back(list[i]);
}

}  // namespace

void Tokenizer::tokenize(std::vector<Token>& tokens, const std::string& label, const std::string* text) {
    intoVector(tokens, [&](TokenList& list) { tokenize(list, label, text); });
}

void Tokenizer::tokenize(std::vector<Token>& tokens, const std::string& label, const std::string* text,
                         const TokenizeOptions& options) {
    intoVector(tokens, [&](TokenList& list) { tokenize(list, label, text, options); });
}

void Tokenizer::tokenizeFile(std::vector<Token>& tokens, const std::string& label, std::int32_t depth) {
    intoVector(tokens, [&](TokenList& list) { tokenizeFile(list, label, depth); });
}

}  // namespace zan::deckread
