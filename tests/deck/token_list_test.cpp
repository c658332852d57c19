#include "deck/token.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "deck/tokenizer.hpp"

namespace token_list_test {

using zan::DeckError;
using zan::deckread::SourceLabel;
using zan::deckread::Token;
using zan::deckread::Tokenizer;
using zan::deckread::TokenList;

Token token(const std::string& text, const std::string& raw, bool quoted, std::int32_t line,
            std::uint64_t offset, const std::string& file) {
    Token t;
    t.text = text;
    t.raw = raw;
    t.quoted = quoted;
    t.line = line;
    t.offset = offset;
    t.file = file;
    return t;
}

void expectSame(const Token& want, const Token& got, std::size_t i) {
    EXPECT_EQ(want.text, got.text) << "token " << i;
    EXPECT_EQ(want.raw, got.raw) << "token " << i;
    EXPECT_EQ(want.quoted, got.quoted) << "token " << i;
    EXPECT_EQ(want.line, got.line) << "token " << i;
    EXPECT_EQ(want.offset, got.offset) << "token " << i;
    EXPECT_EQ(want.file.str(), got.file.str()) << "token " << i;
}

// Tokens as the tokenizer gives them and as other callers build them: a text that is not the
// upper case of the raw text, a quoted text, an empty quoted string, words longer than an arena
// block, and a change of source in the middle.
TEST(TokenList, HoldsEveryFieldOfEveryToken) {
    const std::string big(3000000, 'x');
    const std::vector<Token> cases = {
        token("*POR", "*por", false, 1, 0, "a.dat"),
        token("0.25", "0.25", false, 1, 5, "a.dat"),
        token("1E-5", "1e-5", false, 2, 10, "a.dat"),
        token("Well one", "Well one", true, 3, 20, "a.dat"),
        token("", "", true, 3, 31, "b.inc"),
        token("3.0", "3*1", false, 4, 0, "b.inc"),  // a repeat expanded by its reader
        token("X", "x", true, 5, 7, "b.inc"),       // quoted, yet upper-cased by its caller
        token(std::string(big.size(), 'X'), big, false, 6, 9, "b.inc"),
        token(big, big, true, 7, 3000012, "a.dat"),
        token("END", "END", false, 2147483647, 4294967295u, "a.dat"),
    };
    TokenList list;
    for (const Token& t : cases) list.push_back(t);
    ASSERT_EQ(cases.size(), list.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        expectSame(cases[i], list[i], i);
        const zan::deckread::TokenView v = list.view(i);
        EXPECT_EQ(cases[i].text, v.text) << i;
        EXPECT_EQ(cases[i].raw, list.raw(i)) << i;
        EXPECT_EQ(cases[i].line, list.line(i)) << i;
        EXPECT_EQ(cases[i].quoted, list.quoted(i)) << i;
    }
    // Copies, partial appends and a cut keep the words; the source of each word stays its own.
    const TokenList copy = list;
    TokenList tail;
    tail.append(list, 4, 8);
    list.truncate(5);
    ASSERT_EQ(5u, list.size());
    list.push_back(cases[9]);
    expectSame(cases[4], list[4], 4);
    expectSame(cases[9], list[5], 5);
    for (std::size_t i = 0; i < cases.size(); ++i) expectSame(cases[i], copy[i], i);
    ASSERT_EQ(4u, tail.size());
    for (std::size_t i = 0; i < 4; ++i) expectSame(cases[4 + i], tail[i], 4 + i);
    EXPECT_THROW((void)copy.at(cases.size()), std::out_of_range);
}

// Taking over another list's words keeps every field and source of each, words longer than a block
// among them, and the list takes further words after them; the other list is left empty.
TEST(TokenList, TakingAnotherListsWordsKeepsThem) {
    const std::string big(1500000, 'y');
    const std::vector<Token> first = {token("*POR", "*por", false, 1, 0, "a.dat"),
                                      token(std::string(big.size(), 'Y'), big, false, 1, 5, "a.dat"),
                                      token("1", "1", false, 2, 1500006, "a.dat")};
    const std::vector<Token> second = {
        token("2", "2", false, 3, 0, "a.dat"), token("Q", "q", false, 3, 2, "b.inc"),
        token(big, big, true, 4, 5, "b.inc"), token("3", "3", false, 5, 0, "a.dat")};
    const Token last = token("END", "end", false, 6, 0, "a.dat");
    std::vector<Token> all = first;
    all.insert(all.end(), second.begin(), second.end());
    all.push_back(last);

    TokenList list(first);
    TokenList other(second);
    list.appendTaken(std::move(other));
    EXPECT_TRUE(other.empty());
    TokenList none;
    list.appendTaken(std::move(none));
    list.push_back(last);
    ASSERT_EQ(all.size(), list.size());
    for (std::size_t i = 0; i < all.size(); ++i) expectSame(all[i], list[i], i);

    // Into an empty list, and a list taken whole once more.
    TokenList copy = list;
    TokenList fresh;
    fresh.appendTaken(std::move(copy));
    fresh.appendTaken(TokenList(first));
    ASSERT_EQ(all.size() + first.size(), fresh.size());
    for (std::size_t i = 0; i < all.size(); ++i) expectSame(all[i], fresh[i], i);
    for (std::size_t i = 0; i < first.size(); ++i) expectSame(first[i], fresh[all.size() + i], i);
}

TEST(TokenList, RefusesWhatItCannotHold) {
    TokenList list;
    EXPECT_TRUE(list.fits(TokenList::kMaxLength, std::numeric_limits<std::uint32_t>::max()));
    EXPECT_FALSE(list.fits(std::size_t{TokenList::kMaxLength} + 1, 0));
    EXPECT_FALSE(list.fits(1, std::uint64_t{1} << 32));
    EXPECT_THROW(list.push_back(token("A", "A", false, 1, std::uint64_t{1} << 32, "a.dat")),
                 std::length_error);
    EXPECT_TRUE(list.empty());
}

// A deck's words cost their own characters plus a small record: a vector of tokens took about
// 96 bytes per number.
TEST(TokenList, NumbersCostNearTheirOwnSize) {
    for (const bool oneLine : {false, true}) {
        std::string deck = "*POR *ALL\n";
        const int n = 200000;
        for (int i = 0; i < n; ++i)
            deck += std::to_string(0.1 + (i % 997) * 1e-4).substr(0, 6) + (oneLine ? " " : "\n");
        TokenList tokens;
        Tokenizer::tokenize(tokens, "deck.dat", &deck);
        ASSERT_EQ(static_cast<std::size_t>(n) + 2, tokens.size());
        // A 16-byte record and six characters per number, and at most one arena block of 1 MiB
        // not yet filled.
        EXPECT_LT(tokens.memoryBytes(), std::size_t{n} * 24 + (std::size_t{1} << 20) + 4096)
            << (oneLine ? "one line" : "separate lines");
        EXPECT_EQ(oneLine ? 2 : n + 1, tokens.line(tokens.size() - 1));
        EXPECT_EQ("0.1000", tokens.text(2));
    }
}

// The list overloads give the words of the vector overloads, includes and all.
TEST(TokenList, TokenizerGivesTheSameWordsAsTheVectorOverload) {
    const std::vector<std::string> decks = {
        "*GRID *CART 2 1 1\n*di *con 10 ** a comment\n'quoted ** not a comment' x,y\n",
        "  \n\n*TITLE1 'It''s'\r\n*POR 2*0.3\n",
        "abc'def'ghi \"d q\" *INCLUDE\n",
    };
    for (const std::string& deck : decks) {
        std::vector<Token> vector;
        Tokenizer::tokenize(vector, "deck.dat", &deck);
        TokenList list;
        Tokenizer::tokenize(list, "deck.dat", &deck);
        ASSERT_EQ(vector.size(), list.size()) << deck;
        for (std::size_t i = 0; i < vector.size(); ++i) expectSame(vector[i], list[i], i);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define ZAN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAN_UNDER_ASAN 1
#endif
#endif

// The address space of the process now, in bytes.
std::uint64_t addressSpace() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    if (statm != nullptr) std::fclose(statm);
    return static_cast<std::uint64_t>(pages) * 4096u;
}

// Tokenizes `deck` with an address space too small for its words and ends the process: exit 2
// with the message of a DeckError, 1 otherwise.
[[noreturn]] void tokenizeUnderLimit(const std::string& deck) {
    const rlimit limit{addressSpace() + (8u << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    try {
        TokenList tokens;
        Tokenizer::tokenize(tokens, "deck.dat", &deck);
        std::fprintf(stderr, "read %zu words\n", tokens.size());
    } catch (const DeckError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::_Exit(2);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "std::bad_alloc\n");
    }
    std::_Exit(1);
}

// Words that do not fit in memory are refused at the line being read, never as an unlocated
// std::bad_alloc.
TEST(TokenListDeathTest, WordsBeyondMemoryAreRefusedAtTheirLine) {
#ifdef ZAN_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit does not work under the address sanitizer";
#else
    for (const bool oneLine : {false, true}) {
        std::string deck = "*POR *ALL\n";
        for (int i = 0; i < 4000000; ++i) deck += oneLine ? "0.2500 " : "0.2500\n";
        const char* pattern = oneLine ? "deck.dat:2: not enough memory to hold the deck's words"
                                      : "deck.dat:[0-9]+: not enough memory to hold the deck's words";
        EXPECT_EXIT(tokenizeUnderLimit(deck), testing::ExitedWithCode(2), pattern)
            << (oneLine ? "one line" : "separate lines");
    }
#endif
}

}  // namespace token_list_test
