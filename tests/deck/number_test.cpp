#include "deck/number.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using zan::deckread::isNumericText;
using zan::deckread::parseDouble;

constexpr double kUntouched = -12345.0;

struct NumberCase {
    std::string text;
    bool numeric;
    double value;  // value written to the out parameter; kUntouched when it must stay as it was
};

TEST(NumberText, DeckNumberRule) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<NumberCase> cases = {
        {"3", true, 3.0},
        {"+.5", true, 0.5},
        {"-2.", true, -2.0},
        {"1.5E-3", true, 1.5e-3},
        {"1.5e+3", true, 1500.0},
        {"-INF", true, -inf},
        {"+inf", true, inf},
        {"0x1p3", true, 8.0},
        // Only the first character decides whether conversion is tried; the value is still written.
        {"1.0x", false, 1.0},
        {"3 ", false, 3.0},
        {"1e", false, 1.0},
        {"0,25", false, 0.0},
        {".", false, 0.0},
        {"+", false, 0.0},
        // Refused before conversion: the out value stays as it was.
        {"", false, kUntouched},
        {",5", false, kUntouched},
        {"/", false, kUntouched},
        {" 3", false, kUntouched},
        {"INF", false, kUntouched},
        {"e5", false, kUntouched},
        {"*5", false, kUntouched},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(isNumericText(c.text), c.numeric);
        double v = kUntouched;
        EXPECT_EQ(parseDouble(c.text.data(), c.text.size(), v), c.numeric);
        EXPECT_EQ(v, c.value);
    }
}

TEST(NumberText, NanPassesAndIsWritten) {
    double v = 0.0;
    EXPECT_TRUE(parseDouble("-NAN", 4, v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(NumberText, OnlyTheGivenLengthIsRead) {
    const char* text = "2.5*7";
    double v = 0.0;
    EXPECT_TRUE(parseDouble(text, 3, v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_TRUE(parseDouble(text + 4, 1, v));
    EXPECT_DOUBLE_EQ(v, 7.0);
    EXPECT_FALSE(parseDouble(text, std::strlen(text), v));
    v = kUntouched;
    EXPECT_FALSE(parseDouble(nullptr, 0, v));
    EXPECT_EQ(v, kUntouched);
}

// A user locale with a decimal comma must not turn "0,25" into a number nor break "0.25".
TEST(NumberText, UserLocaleNeverChangesTheRule) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    double v = 0.0;
    const bool dot = parseDouble("0.25", 4, v);
    const double dotValue = v;
    const bool comma = isNumericText("0,25");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(dot);
    EXPECT_DOUBLE_EQ(dotValue, 0.25);
    EXPECT_FALSE(comma);
}

}  // namespace
