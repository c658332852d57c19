#pragma once
// History-match expressions: numbers, names, + - * / ^, signs, parentheses and ten functions,
// parsed into a flat node list whose operands always precede the node that holds them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zan::hm {

struct Expression {
    struct Node {
        // 0 number, 1 name, 2 negation, 3 sum, 4 difference, 5 product, 6 quotient, 7 power,
        // 8 function call.
        std::int32_t op = 0;
        double value = 0.0;
        std::string name;  // name node: as written (braces removed); call: function in lower case
        std::vector<std::int32_t> args;
    };

    std::string text;
    std::uint64_t pos = 0;
    std::vector<Node> nodes;
    std::int32_t root = -1;

    // The complete parse of text; a runtime error "expression 'TEXT': MESSAGE" when it fails.
    static Expression parse(const std::string& text);

    // The value of node index with every name looked up by resolve; throws what resolve throws.
    double eval(std::int32_t index, const std::function<double(const std::string&)>& resolve) const;
};

// Nesting (parentheses, signs, powers, call arguments) deeper than this is refused.
inline constexpr int kMaxExpressionDepth = 256;

// The parsing operations; they read expression.text at expression.pos and append to its nodes.
class ExpressionParser {
  public:
    explicit ExpressionParser(Expression& expression) : e_(expression) {}

    std::int32_t parseExpression();
    std::int32_t parseTerm();
    std::int32_t parseFactor();
    std::int32_t parsePrimary();
    std::int32_t addBinary(std::int32_t op, std::int32_t a, std::int32_t b);
    void skipSpace();
    [[noreturn]] void fail(const std::string& message) const;

  private:
    std::int32_t add(Expression::Node node);
    std::int32_t parseCall(const std::string& name);
    template <class Operand>
    std::int32_t parseChain(char first, std::int32_t firstOp, char second, std::int32_t secondOp,
                            Operand operand);
    bool atEnd() const { return e_.pos >= e_.text.size(); }
    char peek() const { return e_.text[e_.pos]; }

    Expression& e_;
    int depth_ = 0;
};

}  // namespace zan::hm
