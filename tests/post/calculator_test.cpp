#include "post/calculator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace calculator_test {

using post::Expression;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three cells; "a" is NaN in cell 0, X has one value per step (5 steps) equal to the step number.
struct Props {
    std::map<std::string, std::vector<double>> fixed{{"a", {kNaN, 2.0, -1.0}}, {"b", {1.0, 0.0, 3.0}}};
    post::PropertyLookup lookup = [this](const std::string& name,
                                         std::int32_t step) -> std::shared_ptr<const std::vector<double>> {
        if (name == "X") return std::make_shared<std::vector<double>>(3, static_cast<double>(step));
        const auto it = fixed.find(name);
        if (it == fixed.end()) return nullptr;
        return std::make_shared<std::vector<double>>(it->second);
    };
    std::vector<double> eval(const std::string& formula, int step = 0, int steps = 5) const {
        return Expression(formula).evaluate(3, step, steps, lookup, nullptr);
    }
};

std::string errorOf(const std::string& formula, int step = 0) {
    try {
        Props().eval(formula, step);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

bool same(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) || x == y;
}

TEST(Calculator, ScalarFormulasGiveTheirValueInEveryCell) {
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"-2^2", -4},
        {"2^3^2", 512},
        {"2**3", 8},
        {"2^-1", 0.5},
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"7-2-1", 4},
        {"8/2/2", 2},
        {"--3", 3},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1/0", kNaN},
        {"0/0", kNaN},
        {"clamp(5, 2, 1)", 1},
        {"clamp(0.5, 0, 1)", 0.5},
        {"step(0)", 0},
        {"step(1e-300)", 1},
        {"not 0 == 1", 1},
        {"1 > 0 and 0 or 1", 1},
        {"PI", 3.141592653589793},
        {"g", 9.80665},
        {"max(1, 4, 2)", 4},
        {"if(0, 1, 2)", 2},
        {"sum(2)", 2},
        {"pow(2, 10)", 1024},
        {"abs(-3)", 3},
        {"SQRT(16)", 4},
        {"1 != 1", 0},
        {"2 >= 2", 1},
    };
    for (const auto& c : cases) {
        const std::vector<double> v = Props().eval(c.formula);
        ASSERT_EQ(v.size(), 3u) << c.formula;
        for (const double x : v) EXPECT_TRUE(same(x, c.value)) << c.formula << " gave " << x;
    }
}

TEST(Calculator, SyntaxAndEvaluationErrorsNameTheProblemAndPosition) {
    const struct {
        const char* formula;
        const char* message;
    } cases[] = {
        {"1 < 2 < 3", "calculator: unexpected '<' at position 6"},
        {"", "calculator: expected a value at position 0"},
        {"  ", "calculator: expected a value at position 2"},
        {"(a+b", "calculator: expected ')' at position 4"},
        {"max(a, b", "calculator: expected ')' after arguments of max at position 8"},
        {"PRESSURE@later", "calculator: unknown step reference @later at position 9"},
        {"PRESSURE@", "calculator: expected a step after '@' at position 9"},
        {"a = b", "calculator: unexpected '=' at position 2"},
        {"a # b", "calculator: unexpected character '#' at 2"},
        {"1 2", "calculator: unexpected '' at position 2"},
        {"1e", "calculator: unexpected 'e' at position 1"},
        {"X@7", "calculator: step 7 out of range for X"},
        {"SQRT(a, b)", "calculator: sqrt() takes 1 argument(s)"},
        {"mean(zz, b)", "calculator: mean() takes 1 argument(s)"},
        {"min()", "calculator: min() needs arguments"},
        {"foo(1)", "calculator: unknown function foo()"},
        {"pi(2)", "calculator: unknown function pi()"},
        {"foo(zz)", "calculator: unknown property 'zz'"},
        {"1e999", "stod"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.formula), c.message) << c.formula;
}

TEST(Calculator, NanRulesPerOperator) {
    // Cell 0 of "a" is NaN.
    const struct {
        const char* formula;
        double cell0;
    } cases[] = {
        {"a < 1", 0},     {"a == a", 0},      {"a != 1", 1},       {"!a", 0},        {"a && 1", 1},
        {"a || 0", 1},    {"if(a, 1, 2)", 1}, {"min(a, 3)", kNaN}, {"min(3, a)", 3}, {"clamp(a, 0, 1)", kNaN},
        {"mean(a)", 0.5},
    };
    for (const auto& c : cases) EXPECT_TRUE(same(Props().eval(c.formula)[0], c.cell0)) << c.formula;
}

TEST(Calculator, StepSelectorsAndTimeReductions) {
    const Props p;
    EXPECT_EQ(p.eval("X@last")[0], 4);
    EXPECT_EQ(p.eval("X@prev", 0)[0], 0);
    EXPECT_EQ(p.eval("X@next", 4)[0], 4);
    EXPECT_EQ(p.eval("X@2.9")[0], 2);
    EXPECT_EQ(p.eval("maxt(X)", 3)[0], 3);
    EXPECT_EQ(p.eval("mint(X)", 3)[0], 0);
    EXPECT_EQ(p.eval("meant(X)", 3)[0], 1.5);
    EXPECT_EQ(p.eval("delta(X)", 3)[0], 3);
    EXPECT_EQ(p.eval("X - X@first", 3)[0], 3);
    EXPECT_EQ(errorOf("X@1", 0).empty(), true);
    // With one report step only step 0 exists.
    EXPECT_THROW(Props().eval("X@1", 0, 1), std::runtime_error);
    EXPECT_TRUE(Expression("a").evaluate(0, 0, 1, p.lookup, nullptr).empty());
}

TEST(Calculator, PropertyNamesAreSortedAsWritten) {
    EXPECT_EQ(Expression("SWAT*PORO + sgas*SGAS@prev + max(PORO, 1)").propertyNames(),
              (std::vector<std::string>{"PORO", "SGAS", "SWAT", "sgas"}));
    // "or" where an operand stands is a property; "not" is always the operator.
    EXPECT_EQ(Expression("or * 2").propertyNames(), std::vector<std::string>{"or"});
}

TEST(Calculator, DeeplyNestedFormulasAreRefusedNotOverflowingTheStack) {
    const auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += "1";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    EXPECT_EQ(Props().eval(nested(100, "(", ")"))[0], 1.0);
    for (const std::string& formula : {nested(100000, "(", ")"), nested(100000, "-", ""),
                                       nested(100000, "abs(", ")"), nested(100000, "2^", "")}) {
        try {
            Expression e(formula);
            ADD_FAILURE() << "accepted a formula nested 100000 deep";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("calculator: formula nested too deeply"), std::string::npos);
        }
    }
}

}  // namespace calculator_test
