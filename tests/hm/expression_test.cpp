// History-match expressions: the node list, precedence, messages and evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "hm/expression.hpp"
#include "support/error_of.hpp"

namespace zan::hm {
namespace {

using zan::testing::errorOf;

double evalWith(const std::string& text, const std::map<std::string, double>& names = {}) {
    const Expression e = Expression::parse(text);
    return e.eval(e.root, [&](const std::string& name) { return names.at(name); });
}

TEST(HmExpression, ProductOfANameAndANumberIsThreeNodesWithTheRootLast) {
    const Expression e = Expression::parse("KMULT*120");
    ASSERT_EQ(e.nodes.size(), 3u);
    EXPECT_EQ(e.root, 2);
    EXPECT_EQ(e.nodes[0].op, 1);
    EXPECT_EQ(e.nodes[0].name, "KMULT");
    EXPECT_EQ(e.nodes[1].op, 0);
    EXPECT_EQ(e.nodes[1].value, 120.0);
    EXPECT_EQ(e.nodes[2].op, 5);
    EXPECT_EQ(e.nodes[2].args, (std::vector<std::int32_t>{0, 1}));
    // Every operand is made before the node that holds it.
    for (std::size_t i = 0; i < e.nodes.size(); ++i)
        for (const std::int32_t a : e.nodes[i].args) EXPECT_LT(a, static_cast<std::int32_t>(i));
}

TEST(HmExpression, NamesKeepColonsDotsAndBracedBlanks) {
    const Expression braced = Expression::parse("{WBHP:PROD 1}*2");
    EXPECT_EQ(braced.nodes[0].name, "WBHP:PROD 1");
    EXPECT_EQ(evalWith("WWR:P1/(WOR:P1+WWR:P1)", {{"WWR:P1", 1.0}, {"WOR:P1", 3.0}}), 0.25);
    EXPECT_EQ(evalWith("W.OPR + {}", {{"W.OPR", 1.0}, {"", 2.0}}), 3.0);
    // A plus sign makes no node; function names are matched in any case and stored in lower case.
    EXPECT_EQ(Expression::parse("+x").nodes.size(), 1u);
    const Expression call = Expression::parse("MAX(a, b, c)");
    EXPECT_EQ(call.nodes.back().name, "max");
    EXPECT_EQ(call.nodes.back().args.size(), 3u);
}

TEST(HmExpression, ValuesFollowPrecedenceAndTheFunctions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::map<std::string, double> names = {{"x", 3.0}, {"n", nan}, {"and", 1.0}, {"pi", 2.0}};
    const std::vector<std::pair<const char*, double>> cases = {
        {"-2^2", -4.0},       {"2^3^2", 512.0},       {"2^-1", 0.5},         {"-x^2", -9.0},
        {"10-4-3", 3.0},      {"12/3/2", 2.0},        {"1+2*3", 7.0},        {"(1+2)*3", 9.0},
        {"if(0, 1, 2)", 2.0}, {"if(0.5, 1, 2)", 1.0}, {"min(1, n, 3)", 1.0}, {"max(n, 4, 2)", 4.0},
        {"pow(2, 10)", 1024}, {"sqrt(16)", 4.0},      {"abs(-2.5)", 2.5},    {"log10(1000)", 3.0},
        {"ln(exp(2))", 2.0},  {"log(1)", 0.0},        {"and + pi", 3.0},     {"1/0", HUGE_VAL},
        {".5 + 0x10", 16.5},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(evalWith(text, names), expected) << text;
    // "if" evaluates only the branch it takes.
    EXPECT_EQ(evalWith("if(1, 5, missing)", names), 5.0);
}

TEST(HmExpression, RefusedTextsGiveTheirMessages) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"min()", "wrong number of arguments for min"},
        {"pow(2)", "wrong number of arguments for pow"},
        {"if(a, b)", "wrong number of arguments for if"},
        {"foo(1)", "unknown function foo"},
        {"foo(1 +)", "unexpected ')'"},  // arguments are parsed before the name is checked
        {"a b", "unexpected 'b'"},
        {"a < b", "unexpected '<'"},
        {"2*", "unexpected end"},
        {"", "unexpected end"},
        {"(a", "missing ')'"},
        {"{abc", "missing '}'"},
        {".", "bad number"},
        {"max(a b)", "expected ',' or ')' in call of max"},
        {"max(a,", "unexpected end"},
        {"2 * 1e999", "number out of range"},
        {"1e400 - 1e400", "number out of range"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorOf([&, &text = text] { Expression::parse(text); }),
                  "expression '" + text + "': " + message)
            << text;
}

TEST(HmExpression, NestingIsLimitedTo256Levels) {
    auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += open;
        text += "1";
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    for (const auto& [open, close] :
         std::vector<std::pair<std::string, std::string>>{{"(", ")"}, {"-", ""}, {"abs(", ")"}, {"2^", ""}}) {
        EXPECT_NO_THROW(Expression::parse(nested(kMaxExpressionDepth, open, close))) << open;
        const std::string deep = nested(kMaxExpressionDepth + 1, open, close);
        // The message quotes the first 40 bytes of the expression.
        EXPECT_EQ(errorOf([&] { Expression::parse(deep); }),
                  "expression '" + deep.substr(0, 40) + "...': nested too deeply")
            << open;
    }
    // Far deeper texts are refused the same way instead of exhausting the stack.
    EXPECT_NE(errorOf([] { Expression::parse(std::string(200000, '(')); }).find("nested too deeply"),
              std::string::npos);
}

}  // namespace
}  // namespace zan::hm
