#include "core/number_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zan::NumberText;

TEST(NumberText, TakesOnlyFiniteDecimalsWrittenWhole) {
    struct Case {
        const char* text;
        NumberText read;
        double value;  // -7 when left unchanged
    };
    const Case cases[] = {
        {"1.5", NumberText::number, 1.5},     {"-.5e-3", NumberText::number, -0.5e-3},
        {"+2.", NumberText::number, 2.0},     {"1E+300", NumberText::number, 1e300},
        {"1e309", NumberText::notFinite, -7}, {"-1e309", NumberText::notFinite, -7},
        {"inf", NumberText::notFinite, -7},   {"-Infinity", NumberText::notFinite, -7},
        {"NaN", NumberText::notFinite, -7},   {"nan(0x1)", NumberText::notFinite, -7},
        {"0x10", NumberText::notNumber, -7},  {"1.#QNAN", NumberText::notNumber, -7},
        {" 1", NumberText::notNumber, -7},    {"1 ", NumberText::notNumber, -7},
        {"", NumberText::notNumber, -7},      {".", NumberText::notNumber, -7},
        {"1e", NumberText::notNumber, -7},    {"54x224603", NumberText::notNumber, -7},
        {"9O", NumberText::notNumber, -7},    {"1,5", NumberText::notNumber, -7},
        {"--1", NumberText::notNumber, -7},   {"infinite", NumberText::notNumber, -7},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        EXPECT_EQ(zan::readNumberText(c.text, v), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(zan::parseFiniteNumber(c.text, v), c.read == NumberText::number) << c.text;
    }
}

TEST(NumberText, ExcerptsStayShortAndPrintable) {
    EXPECT_EQ(zan::quotedExcerpt("abc"), "'abc'");
    EXPECT_EQ(zan::quotedExcerpt(std::string(2000000, 'x')), "'" + std::string(40, 'x') + "...'");
    EXPECT_EQ(zan::quotedExcerpt("a\nb\x01"), "'a?b?'");
    // The cut backs off to the start of a two-byte character that it would split.
    EXPECT_EQ(zan::quotedExcerpt(std::string(39, 'x') + "\xc3\xa9yz"), "'" + std::string(39, 'x') + "...'");
}

}  // namespace
