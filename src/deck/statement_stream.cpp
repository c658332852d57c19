/*
 * Splits a deck into keyword statements that know both their place in their own source file and
 * their place in a single text with the includes inlined. The deck is tokenized once with its
 * sources recorded, `inlinedText` splices those sources together, and the result is tokenized
 * again without expansion. The two token lists are then walked side by side by index, with
 * `startsStatement` deciding where a new statement begins. A last pass ends the stream at a *STOP
 * in the *RUN section.
 */
#include "deck/statement_stream.hpp"

#include <utility>

#include "core/deck_error.hpp"
#include "deck/keyword_sets.hpp"
#include "deck/tokenizer.hpp"

namespace zan::deckread {

namespace {

// The range is half-open, and an empty one counts as blank. A carriage return is blank as well, so
// a line ending in CR LF can still hold an INCLUDE that stands alone.
bool isBlankText(const std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\v' && text[i] != '\f')
            return false;
    return true;
}

// Blank, or blanks and a comment.
bool isBlankOrComment(const std::string& text, std::size_t from, std::size_t to) {
    while (from < to && isBlankText(text, from, from + 1)) ++from;
    // It takes two stars to open a comment; a single one may begin a *NAME keyword.
    return from == to || (from + 1 < to && text[from] == '*' && text[from + 1] == '*');
}

// Empty text stays empty, so an empty included file contributes no line of its own.
void endWithLineFeed(std::string& text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
}

// The text of source `index` with its includes inlined: an INCLUDE standing alone on its line
// replaces the line; one among other words takes the place of its two words on lines of its own.
std::string inlinedText(const std::vector<SourceText>& sources, std::size_t index) {
    const std::string& text = sources[index].text;
    std::string out;
    std::size_t copied = 0;
    for (const SourceText::Include& include : sources[index].includes) {
        const std::size_t start = static_cast<std::size_t>(include.start);
        const std::size_t end = static_cast<std::size_t>(include.end);
        // At offset 0 there is nothing before the INCLUDE, and start - 1 would wrap round and make
        // rfind search the whole text.
        const std::size_t before = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
        const std::size_t lineStart = before == std::string::npos ? 0 : before + 1;
        std::size_t lineEnd = text.find('\n', end);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string inner =
            include.source < sources.size() ? inlinedText(sources, include.source) : std::string();
        endWithLineFeed(inner);
        // `copied` is past lineStart when an earlier INCLUDE on this line has already been cut
        // out; the rest of the line is then treated as words around an INCLUDE.
        if (copied <= lineStart && isBlankText(text, lineStart, start) &&
            isBlankOrComment(text, end, lineEnd)) {
            out.append(text, copied, lineStart - copied);
            out += inner;
            // The line feed goes with the replaced line: for an INCLUDE over bytes 4 to 15 with
            // the line feed at 15, copying resumes at 16.
            copied = lineEnd < text.size() ? lineEnd + 1 : text.size();
        } else {
            // With a one-line file f, `A INCLUDE 'f' B` becomes three lines: A, the line of f,
            // then B.
            out.append(text, copied, start - copied);
            out += '\n';
            out += inner;
            copied = end;
        }
    }
    out.append(text, copied, std::string::npos);
    endWithLineFeed(out);
    return out;
}

// `raw` leaves out the quotes, so 'abc' at offset 10 ends at 15, while a bare abc there ends at
// 13.
std::uint64_t endOf(const TokenView& token) {
    return token.offset + token.raw.size() + (token.quoted ? 2 : 0);
}

}  // namespace

const std::set<std::string>& lineStartKeywords() {
    // Built on the first call and shared afterwards. A name flagged in one table counts in every
    // section, because the set does not record where it came from.
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        const auto add = [&n](const KeywordEntry& row) {
            if (row.lineStart) n.emplace(row.name);
        };
        for (const Section section : kDataSections)
            for (const KeywordTable* table : sectionTables(section))
                for (const KeywordEntry& row : *table) add(row);
        for (const KeywordTable* table : componentTables())
            for (const KeywordEntry& row : *table) add(row);
        for (const LoopKeyword& keyword : loopKeywordTable()) add(keyword.row);
        return n;
    }();
    return names;
}

const std::set<std::string>& statementKeywords() {
    return standaloneKeywords();
}

bool startsStatement(const TokenList& tokens, std::size_t i) {
    if (i >= tokens.size()) return false;
    const std::string name = keywordOf(tokens.text(i), tokens.quoted(i));
    if (name.empty() || statementKeywords().count(name) == 0) return false;
    // Only the token just before matters: a line-start keyword is refused when both stand on the
    // same line, and the first token of the list has no such neighbour.
    return !(i > 0 && tokens.line(i) == tokens.line(i - 1) && lineStartKeywords().count(name) != 0);
}

StatementStream readStatementStream(const std::string& label, const std::string* text,
                                    const StreamOptions& options) {
    std::vector<SourceText> sources;
    TokenizeOptions tokenizing;
    tokenizing.expandIncludes = options.expandIncludes;
    tokenizing.transform = options.transform;
    tokenizing.sources = &sources;
    TokenList tokens;
    Tokenizer::tokenize(tokens, label, text, tokenizing);

    StatementStream stream;
    stream.text = inlinedText(sources, 0);
    // Each included file once, in reading order.
    stream.includes.resize(sources.size() > 0 ? sources.size() - 1 : 0);
    // Source 0 is the deck itself, so source n fills entry n - 1. If several INCLUDEs lead to one
    // source, the last one visited stays.
    for (const SourceText& source : sources)
        for (const SourceText::Include& include : source.includes)
            if (include.source >= 1 && include.source < sources.size())
                stream.includes[include.source - 1] = {sources[include.source].file,
                                                       source.file + ":" + std::to_string(include.line),
                                                       include.name};

    // The inlined text read again gives every token its place in it; the words are the same.
    TokenList placed;
    TokenizeOptions plain;
    plain.expandIncludes = false;
    Tokenizer::tokenize(placed, label, &stream.text, plain);
    // Tokens and places are paired by index below, so unequal counts would attach values to the
    // wrong places.
    if (placed.size() != tokens.size()) throw DeckError(label + ": the included files could not be inlined");

    stream.textEnd = stream.text.size();
    std::vector<Statement>& out = stream.statements;
    Section section = kBeforeSections;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Asked of `placed`, whose line numbers all belong to one text; in `tokens`, neighbours
        // from two files could carry the same number and seem to share a line.
        const bool start = startsStatement(placed, i);
        const TokenView at = placed.view(i);
        const TextPlace place{at.line, at.offset};
        const TokenView token = tokens.view(i);
        // A first token that is no keyword opens a statement with an empty keyword and, as `start`
        // is false, also becomes its first value.
        if (out.empty() || start) {
            if (!out.empty()) out.back().textEnd = place.offset;
            Statement s;
            s.keyword = start ? keywordOf(at) : std::string();
            const Section opened = sectionOpenedBy(s.keyword);
            if (opened != kBeforeSections) section = opened;
            s.section = section;
            s.file = token.file;
            s.line = token.line;
            s.start = token.offset;
            s.end = endOf(token);
            s.textStart = place;
            out.push_back(std::move(s));
            if (start) continue;
        }
        Statement& s = out.back();
        // A value from another file has offsets that count in that file, so it must not move this
        // statement's end.
        if (token.file == s.file) s.end = endOf(token);
        s.values.push_back(tokens[i]);
        s.valuePlaces.push_back(place);
    }
    if (!out.empty()) out.back().textEnd = stream.text.size();
    // Statements after the stop are dropped and textEnd moves back to the end of its line, but
    // stream.text keeps the remaining characters.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].keyword == "STOP" && out[i].section == kRunSection) {
            const std::size_t lf = stream.text.find('\n', static_cast<std::size_t>(out[i].textStart.offset));
            out[i].textEnd = lf == std::string::npos ? stream.text.size() : lf + 1;
            stream.textEnd = out[i].textEnd;
            out.resize(i + 1);
            break;
        }
    }
    return stream;
}

}  // namespace zan::deckread
