#include "deck/tokenizer.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "deck/token.hpp"
#include "support/paths.hpp"

namespace tokenizer_test {

namespace fs = std::filesystem;
using zan::DeckError;
using zan::deckread::keywordOf;
using zan::deckread::Token;
using zan::deckread::Tokenizer;

std::vector<Token> lex(const std::string& text, const std::string& label = "deck.dat") {
    std::vector<Token> tokens;
    Tokenizer::tokenize(tokens, label, &text);
    return tokens;
}

// The token texts joined by blanks; quoted tokens stand between angle brackets.
std::string summary(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        out += t.quoted ? "<" + t.text + ">" : t.text;
    }
    return out;
}

// Runs f and returns the DeckError message, or "no error".
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const DeckError& e) {
        return e.what();
    }
    return "no error";
}

// A scratch folder made with mkdtemp and removed with everything in it.
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zan_tokenizer_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path file = fs::path(path) / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file.string();
    }
};

TEST(Tokenizer, SplitsWordsStringsAndComments) {
    struct Case {
        std::string deck;
        std::string tokens;
    };
    const std::vector<Case> cases = {
        {"POR 0.2 ** porosity", "POR 0.2"},
        {"'a**b'", "<a**b>"},
        // The apostrophe opens a span that never closes, so "**" is no comment here.
        {"DON'T ** note", "DON'T ** NOTE"},
        {"x\"y**z\" ** c", "X\"Y**Z\""},
        {"a,b", "A B"},
        {"a,,b , c\t\fd", "A B C D"},
        {"''", "<>"},
        {"'abc'def", "<abc> DEF"},
        {"'Well-1' Well-1", "<Well-1> WELL-1"},
        {"\"dq 'x'\" y", "<dq 'x'> Y"},
        {"'a,b c'", "<a,b c>"},
        {"a/b=c:d+e 3*0.25 /", "A/B=C:D+E 3*0.25 /"},
        {"caf\xc3\xa9", "CAF\xc3\xa9"},
        {"*grid\r", "*GRID"},
        {"*", "*"},
        {"** only a comment", ""},
        {" , ,, ", ""},
        {"", ""},
        // Not expanded: quoted, or no file name after it on the line.
        {"'INCLUDE' x.inc", "<INCLUDE> X.INC"},
        {"*include", "*INCLUDE"},
        {"a INCLUDE\nb.inc", "A INCLUDE B.INC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("deck: " + c.deck);
        EXPECT_EQ(summary(lex(c.deck)), c.tokens);
    }
}

// A number costs its token, not a copy of its file's name: every token of a source shares one label,
// also on a line of many numbers, and an INCLUDE on such a line still reads in place.
TEST(Tokenizer, TokensOfASourceShareOneLabel) {
    const std::string label(200, 'd');
    std::string text = "*POR *ALL";
    for (int n = 0; n < 1000; ++n) text += " 0.25";
    std::vector<Token> tokens;
    Tokenizer::tokenize(tokens, label, &text);
    ASSERT_EQ(tokens.size(), 1002U);
    for (const Token& t : tokens) {
        EXPECT_EQ(t.file, label);
        EXPECT_EQ(&t.file.str(), &tokens.front().file.str());
        EXPECT_EQ(t.line, 1);
    }
    EXPECT_EQ(tokens[1000].offset, std::string("*POR *ALL ").size() + 998 * 5);
    EXPECT_LE(sizeof(Token), 96U);
}

TEST(Tokenizer, KeepsRawTextLinesAndLabel) {
    const auto tokens = lex("Well-1\n\n** comment\n , ,\n'Prod A' b\r\nc", "case.dat (translated deck)");
    struct Expect {
        const char* text;
        const char* raw;
        std::int32_t line;
        bool quoted;
    };
    const std::vector<Expect> expected = {{"WELL-1", "Well-1", 1, false},
                                          {"Prod A", "Prod A", 5, true},
                                          {"B", "b", 5, false},
                                          {"C", "c", 6, false}};
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].text, expected[i].text);
        EXPECT_EQ(tokens[i].raw, expected[i].raw);
        EXPECT_EQ(tokens[i].line, expected[i].line);
        EXPECT_EQ(tokens[i].quoted, expected[i].quoted);
        EXPECT_EQ(tokens[i].file, "case.dat (translated deck)");
    }
}

TEST(Tokenizer, AppendsToTheCallersList) {
    std::vector<Token> tokens(1);
    tokens[0].text = "FIRST";
    const std::string text = "second";
    Tokenizer::tokenize(tokens, "deck.dat", &text);
    EXPECT_EQ(summary(tokens), "FIRST SECOND");
}

TEST(Tokenizer, ErrorMessages) {
    struct Case {
        std::string label;
        std::string deck;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"deck.dat", "A\nB 'open", "deck.dat:2: unterminated string"},
        {"deck.dat", "x '", "deck.dat:1: unterminated string"},
        {"deck.dat", "'mixed\" quotes", "deck.dat:1: unterminated string"},
        // An open quote also hides the comment, so the string runs to the end of the line.
        {"deck.dat", "ok\n\na 'b ** c", "deck.dat:3: unterminated string"},
        {"run.dat (translated STARS deck)", "'x", "run.dat (translated STARS deck):1: unterminated string"},
        // A label without a folder leaves the include name relative to the working folder; include
        // errors are located at the *INCLUDE line.
        {"deck.dat", "INCLUDE zan_missing_include.inc",
         "deck.dat:1: cannot open deck file: zan_missing_include.inc"},
        {"/no/such/dir/deck.dat", "a\n\na *INCLUDE 'sub/x.inc'",
         "/no/such/dir/deck.dat:3: cannot open deck file: /no/such/dir/sub/x.inc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("deck: " + c.deck);
        EXPECT_EQ(errorOf([&] { lex(c.deck, c.label); }), c.message);
    }
}

TEST(Tokenizer, FileErrors) {
    TempDir dir;
    std::vector<Token> tokens;
    const std::string missing = dir.path + "/missing.dat";
    EXPECT_EQ(errorOf([&] { Tokenizer::tokenize(tokens, missing, nullptr); }),
              "cannot open deck file: " + missing);
    // A folder is no deck file, although a stream opens on it.
    EXPECT_EQ(errorOf([&] { Tokenizer::tokenize(tokens, dir.path, nullptr); }),
              "cannot open deck file: " + dir.path);
    const std::string deck = dir.write("deck.dat", "INCLUDE ''\n");
    EXPECT_EQ(errorOf([&] { Tokenizer::tokenize(tokens, deck, nullptr); }),
              deck + ":1: cannot open deck file: " + dir.path + "/");
    const std::string bad = dir.write("bad.dat", "ok\n*TITLE1 'unclosed\n");
    EXPECT_EQ(errorOf([&] { Tokenizer::tokenize(tokens, bad, nullptr); }), bad + ":2: unterminated string");
}

// A large file is split on the team, a run of whole lines per thread: its words, lines, offsets and
// errors must be those of the same text read at once, whatever the team size and wherever the runs
// end; a file with an include word is read line by line.
TEST(Tokenizer, LargeFilesSplitOnTheTeamGiveTheWordsOfTheText) {
    std::string body;
    for (int i = 0; body.size() < (std::size_t{17} << 18); ++i) {
        switch (i % 6) {
            case 0:
                body += "*por *all 0." + std::to_string(i) + " 3*0.25 1e-3,2,,4\n";
                break;
            case 1:
                body += "'a quoted ** string' word ** a comment " + std::to_string(i) + "\n";
                break;
            case 2:
                body += "\n";
                break;
            case 3:
                body += "  DON'T 1 2 ** hidden by the apostrophe\r\n";
                break;
            case 4:
                body += "\"double\"tail mixedCase 7\t8\n";
                break;
            default:
                body +=
                    std::to_string(i) + " " + std::to_string(i % 97) + ".5 " + std::to_string(i % 13) + "\n";
        }
    }
    // A line inserted in the middle of the body.
    const std::size_t middle = body.find('\n', body.size() / 2) + 1;
    const auto withLine = [&](const std::string& line) {
        return body.substr(0, middle) + line + body.substr(middle);
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"lines", body},
        {"no line end", body + "*RUN 0.5"},
        {"include word", withLine("include x.inc 7\n")},
        {"unterminated string", withLine("ok 'open\n")},
    };
    const TempDir dir;
    dir.write("x.inc", "*INCLUDED 1\n");
    const int team = omp_get_max_threads();
    for (const auto& [name, text] : cases) {
        const std::string file = dir.write("main.dat", text);
        zan::deckread::TokenList fromText;
        const std::string textError =
            errorOf([&, &text = text] { Tokenizer::tokenize(fromText, file, &text); });
        for (const int threads : {1, 2, 3, 5}) {
            omp_set_num_threads(threads);
            zan::deckread::TokenList fromFile;
            const std::string fileError = errorOf([&] { Tokenizer::tokenize(fromFile, file, nullptr); });
            EXPECT_EQ(textError, fileError) << name << ", " << threads << " threads";
            ASSERT_EQ(fromText.size(), fromFile.size()) << name << ", " << threads << " threads";
            for (std::size_t i = 0; i < fromText.size(); ++i) {
                const zan::deckread::TokenView a = fromText.view(i);
                const zan::deckread::TokenView b = fromFile.view(i);
                ASSERT_TRUE(a.text == b.text && a.raw == b.raw && a.line == b.line && a.offset == b.offset &&
                            a.quoted == b.quoted && a.file == b.file)
                    << name << ", " << threads << " threads, token " << i << ": " << a.raw << " / " << b.raw;
            }
        }
        omp_set_num_threads(team);
    }
}

// A file's long lines are split before their end (a line of millions of numbers is not held
// whole): the words, lines and offsets must be those of the same text read at once, whatever the
// line holds before or after its first megabyte.
TEST(Tokenizer, LongFileLinesGiveTheWordsOfTheText) {
    std::string numbers;
    for (int i = 0; i < 200000; ++i) numbers += std::to_string(i % 1000) + ".25 ";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"numbers", "*POR *ALL " + numbers + "\n*PERMI *CON 5\n"},
        {"quote first", "'q r' " + numbers + "\n*RUN\n"},
        {"comment late", numbers + "** late comment 1 2 3\n*RUN\n"},
        {"comment early", "1 2 ** c " + numbers + "\n*RUN\n"},
        {"apostrophe hides a comment", "DON'T " + numbers + "** kept\n"},
        {"include late", numbers + " include x.inc 7\n"},
        {"include first", "incLUDE x.inc " + numbers + "\n"},
        {"commas and CR LF", numbers + "1,2,,3\r\n4\r\n"},
        {"no line end", "*POR " + numbers + "0.5"},
        {"one long word", std::string(3000000, 'w') + " " + numbers},
    };
    const TempDir dir;
    dir.write("x.inc", "*INCLUDED 1\n");
    for (const auto& [name, text] : cases) {
        const std::string file = dir.write("main.dat", text);
        std::vector<Token> fromFile, fromText;
        Tokenizer::tokenize(fromFile, file, nullptr);
        Tokenizer::tokenize(fromText, file, &text);
        ASSERT_EQ(fromText.size(), fromFile.size()) << name;
        ASSERT_FALSE(fromText.empty()) << name;
        for (std::size_t i = 0; i < fromText.size(); ++i) {
            const Token& a = fromText[i];
            const Token& b = fromFile[i];
            ASSERT_TRUE(a.text == b.text && a.raw == b.raw && a.line == b.line && a.offset == b.offset &&
                        a.quoted == b.quoted && a.file == b.file)
                << name << ", token " << i << ": " << a.raw.substr(0, 20) << " / " << b.raw.substr(0, 20);
        }
    }
}

TEST(Include, ExpandsInReadingOrderWithSourceLabels) {
    const std::string folder = zan::testing::fixturePath("deck/tokenizer");
    const std::string main = folder + "/main.dat";
    std::vector<Token> tokens;
    Tokenizer::tokenize(tokens, main, nullptr);
    struct Expect {
        const char* text;
        const char* file;  // relative to the fixture folder
        std::int32_t line;
    };
    const std::vector<Expect> expected = {
        {"*GRID", "main.dat", 2},
        {"0.1", "sub/a.inc", 1},
        {"0.2", "sub/a.inc", 1},
        {"0.3", "sub/a.inc", 3},
        {"*POR", "main.dat", 2},
        // Nested include resolved against the folder of sub/b.inc, then a second include on the line.
        {"c1", "sub/c.inc", 1},
        {"B1", "sub/b.inc", 2},
        {"0.1", "sub/a.inc", 1},
        {"0.2", "sub/a.inc", 1},
        {"0.3", "sub/a.inc", 3},
        {"TAIL", "main.dat", 3},
        // An include word ending its line is an ordinary token; the name on the next line is data.
        {"*INCLUDE", "main.dat", 4},
        {"SUB/A.INC", "main.dat", 5},
    };
    ASSERT_EQ(tokens.size(), expected.size()) << summary(tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].text, expected[i].text);
        EXPECT_EQ(tokens[i].file, folder + "/" + expected[i].file);
        EXPECT_EQ(tokens[i].line, expected[i].line);
    }
}

TEST(Include, NameForms) {
    TempDir dir;
    dir.write("sub/a.inc", "A1\n");
    const std::string absolute = dir.write("other/abs.inc", "ABS\n");
    struct Case {
        std::string deck;
        std::string file;  // label of the included token
    };
    const std::vector<Case> cases = {
        {"INCLUDE sub/a.inc", dir.path + "/sub/a.inc"},
        {"*Include 'sub/a.inc'", dir.path + "/sub/a.inc"},
        // Names written on Windows decks use backslashes as folder separators.
        {"*INCLUDE 'sub\\a.inc'", dir.path + "/sub/a.inc"},
        {"include ./sub/../sub/a.inc", dir.path + "/./sub/../sub/a.inc"},
        // An absolute name replaces the folder of the including file.
        {"INCLUDE '" + absolute + "'", absolute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("deck: " + c.deck);
        const std::string deck = dir.write("deck.dat", c.deck + "\n");
        std::vector<Token> tokens;
        Tokenizer::tokenize(tokens, deck, nullptr);
        ASSERT_EQ(tokens.size(), 1u) << summary(tokens);
        EXPECT_EQ(tokens[0].file, c.file);
        EXPECT_EQ(tokens[0].line, 1);
    }
}

// f0.dat includes f1.inc, which includes f2.inc, and so on, `levels` includes deep.
TEST(Include, NestingLimit) {
    struct Case {
        int levels;  // nested includes below the top-level deck
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{1, true}, {10, true}, {11, false}}) {
        SCOPED_TRACE(c.levels);
        TempDir dir;
        for (int i = 0; i < c.levels; ++i)
            dir.write((i == 0 ? "f0.dat" : "f" + std::to_string(i) + ".inc"),
                      "L" + std::to_string(i) + " INCLUDE f" + std::to_string(i + 1) + ".inc\n");
        // The deepest file exists only when it may be read, so the failure must come before opening it.
        const std::string last = dir.path + "/f" + std::to_string(c.levels) + ".inc";
        if (c.ok) dir.write("f" + std::to_string(c.levels) + ".inc", "LEAF\n");
        std::vector<Token> tokens;
        const std::string message =
            errorOf([&] { Tokenizer::tokenize(tokens, dir.path + "/f0.dat", nullptr); });
        if (c.ok) {
            EXPECT_EQ(message, "no error");
            ASSERT_EQ(tokens.size(), static_cast<std::size_t>(c.levels) + 1);
            EXPECT_EQ(tokens.back().text, "LEAF");
            EXPECT_EQ(tokens.back().file, last);
        } else {
            const std::string including = dir.path + "/f" + std::to_string(c.levels - 1) + ".inc";
            EXPECT_EQ(message, including + ":1: INCLUDE nested too deeply at " + last);
        }
    }
}

TEST(Include, SelfIncludeStopsAtTheLimit) {
    TempDir dir;
    const std::string deck = dir.write("loop.dat", "X INCLUDE loop.dat\n");
    std::vector<Token> tokens;
    EXPECT_EQ(errorOf([&] { Tokenizer::tokenize(tokens, deck, nullptr); }),
              deck + ":1: INCLUDE nested too deeply at " + deck);
    // Depth 11 fails even for a file that exists.
    EXPECT_EQ(errorOf([&] { Tokenizer::tokenizeFile(tokens, deck, 11); }),
              "INCLUDE nested too deeply at " + deck);
}

// Includes that could read without end: a device, a fan-out within the depth limit, more deck
// text than one deck may hold. Each error is located at the *INCLUDE line and names INCLUDE.
TEST(Include, WhatOneDeckMayReadIsBounded) {
    TempDir dir;
    // f0.dat includes f1.inc ten times, f1.inc includes f2.inc ten times, ... down to f4.inc: 11110
    // includes in all. Read depth first, nine f1.inc take 9999 of them, and the tenth fails when it
    // includes its first f2.inc.
    for (int i = 0; i < 4; ++i) {
        std::string line;
        for (int n = 0; n < 10; ++n) line += "INCLUDE f" + std::to_string(i + 1) + ".inc ";
        dir.write(i == 0 ? "f0.dat" : "f" + std::to_string(i) + ".inc", line + "\n");
    }
    dir.write("f4.inc", "LEAF\n");
    // 1 MiB of comment lines, included 1025 times from one line: just over the 1 GiB of deck text.
    {
        std::ofstream big(dir.path + "/big.inc");
        const std::string commentLine = "**" + std::string(1021, 'x') + "\n";
        for (int n = 0; n < 1024; ++n) big << commentLine;
    }
    std::string bigLine;
    for (int n = 0; n < 1025; ++n) bigLine += "INCLUDE big.inc ";
    const std::string bigDeck = dir.write("big.dat", "A\n" + bigLine + "\n");
    const std::string device = dir.write("device.dat", "A\n*INCLUDE '/dev/zero' B\n");

    struct Case {
        const char* label;
        std::string deck;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a device is no deck file", device,
         device + ":2: cannot open deck file: /dev/zero (not a regular file)"},
        {"a fan-out stops at the total of included files", dir.path + "/f0.dat",
         dir.path + "/f1.inc:1: more than 10000 included files in one deck (at " + dir.path + "/f2.inc)"},
        {"more than 1 GiB of deck text", bigDeck,
         bigDeck + ":2: deck text exceeds 1073741824 bytes (at " + dir.path + "/big.inc)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Token> tokens;
        std::string keyword = "no error";
        EXPECT_EQ(errorOf([&] {
                      try {
                          Tokenizer::tokenize(tokens, c.deck, nullptr);
                      } catch (const DeckError& e) {
                          keyword = e.keyword();
                          throw;
                      }
                  }),
                  c.message);
        EXPECT_EQ(keyword, "INCLUDE");
    }
}

TEST(TokenKeywordOf, KeywordAndDataTokens) {
    struct Case {
        std::string text;
        bool quoted;
        std::string keyword;
    };
    const std::vector<Case> cases = {
        {"*GRID", false, "GRID"},
        {"GRID", false, "GRID"},
        {"*XYZ", false, "XYZ"},
        {"XYZ", false, ""},
        {"GRID", true, ""},
        {"*GRID", true, ""},
        {"*", false, ""},
        {"**", false, ""},
        {"*5", false, ""},
        {"*_A", false, ""},
        {"SHUTIN", false, "SHUTIN"},
        {"GCUNITS", false, "GCUNITS"},
        {"*GCUNITS", false, "GCUNITS"},
        {"5GRID", false, ""},
        {"", false, ""},
        {"UHTRAREAI+", false, "UHTRAREAI+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.quoted ? " (quoted)" : ""));
        Token t;
        t.text = c.text;
        t.raw = c.text;
        t.quoted = c.quoted;
        EXPECT_EQ(keywordOf(t), c.keyword);
    }
    // Through the tokenizer: lower-case words are upper-cased before the test.
    std::string names;
    for (const Token& t : lex("grid xyz *xyz 'GRID' *cart cart")) names += "[" + keywordOf(t) + "]";
    EXPECT_EQ(names, "[GRID][][XYZ][][CART][CART]");
}

TEST(TokenRepeat, RepeatForms) {
    struct Case {
        std::string text;
        bool repeat;
        std::int32_t count;
        double value;
    };
    constexpr std::int32_t keep = -7;
    constexpr double keepValue = -7.5;
    const std::vector<Case> cases = {
        {"2*0.5", true, 2, 0.5},
        {"3*0.25", true, 3, 0.25},
        {"3.0*1", true, 3, 1.0},
        {"3E0*7", true, 3, 7.0},
        {"10*-3.5", true, 10, -3.5},
        {"2*.5E1", true, 2, 5.0},
        {"2147483647*1", true, 2147483647, 1.0},
        {"0*1", false, keep, keepValue},
        {"-1*5", false, keep, keepValue},
        {"2.5*1", false, keep, keepValue},
        {"*5", false, keep, keepValue},
        {"*3", false, keep, keepValue},
        {"2*", false, keep, keepValue},
        {"3*", false, keep, keepValue},
        {"2*3*4", false, keep, keepValue},
        {"2*x", false, keep, keepValue},
        {"2*,5", false, keep, keepValue},
        {"x*2", false, keep, keepValue},
        {"2", false, keep, keepValue},
        // Counts beyond a 32-bit integer are no repeats.
        {"2147483648*1", false, keep, keepValue},
        {"1E12*0", false, keep, keepValue},
        {"+INF*1", false, keep, keepValue},
        {"+NAN*1", false, keep, keepValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Token t;
        t.text = c.text;
        std::int32_t count = keep;
        double value = keepValue;
        EXPECT_EQ(t.parseRepeat(count, value), c.repeat);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace tokenizer_test
