#include "hm/expression.hpp"

#include <cmath>
#include <stdexcept>

#include "hm/text.hpp"

namespace zan::hm {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Allowed argument counts of the functions; max -1 means no upper limit.
struct Arity {
    const char* name;
    std::size_t min;
    long max;
};
constexpr Arity kFunctions[] = {{"exp", 1, 1}, {"log", 1, 1}, {"ln", 1, 1}, {"log10", 1, 1}, {"sqrt", 1, 1},
                                {"abs", 1, 1}, {"pow", 2, 2}, {"if", 3, 3}, {"min", 1, -1},  {"max", 1, -1}};

// Counts one level of nesting for the lifetime of a parseFactor call.
class DepthGuard {
  public:
    DepthGuard(int& depth, const ExpressionParser& parser) : depth_(depth) {
        if (++depth_ > kMaxExpressionDepth + 1) parser.fail("nested too deeply");
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};

}  // namespace

Expression Expression::parse(const std::string& text) {
    Expression e;
    e.text = text;
    ExpressionParser parser(e);
    e.root = parser.parseExpression();
    parser.skipSpace();
    if (e.pos < e.text.size()) parser.fail(std::string("unexpected '") + e.text[e.pos] + "'");
    return e;
}

void ExpressionParser::fail(const std::string& message) const {
    throw std::runtime_error("expression '" + excerpt(e_.text) + "': " + message);
}

void ExpressionParser::skipSpace() {
    while (!atEnd() && isBlank(peek())) ++e_.pos;
}

std::int32_t ExpressionParser::add(Expression::Node node) {
    e_.nodes.push_back(std::move(node));
    return static_cast<std::int32_t>(e_.nodes.size() - 1);
}

std::int32_t ExpressionParser::addBinary(std::int32_t op, std::int32_t a, std::int32_t b) {
    Expression::Node node;
    node.op = op;
    node.args = {a, b};
    return add(std::move(node));
}

// A left-associative chain of operands joined by the two operator characters.
template <class Operand>
std::int32_t ExpressionParser::parseChain(char first, std::int32_t firstOp, char second,
                                          std::int32_t secondOp, Operand operand) {
    std::int32_t a = operand();
    for (;;) {
        skipSpace();
        if (atEnd() || (peek() != first && peek() != second)) return a;
        const std::int32_t op = peek() == first ? firstOp : secondOp;
        ++e_.pos;
        a = addBinary(op, a, operand());
    }
}

std::int32_t ExpressionParser::parseExpression() {
    return parseChain('+', 3, '-', 4, [this] { return parseTerm(); });
}

std::int32_t ExpressionParser::parseTerm() {
    return parseChain('*', 5, '/', 6, [this] { return parseFactor(); });
}

std::int32_t ExpressionParser::parseFactor() {
    const DepthGuard guard(depth_, *this);
    skipSpace();
    if (!atEnd() && (peek() == '+' || peek() == '-')) {
        const bool negate = peek() == '-';
        ++e_.pos;
        const std::int32_t operand = parseFactor();
        if (!negate) return operand;
        Expression::Node node;
        node.op = 2;
        node.args = {operand};
        return add(std::move(node));
    }
    const std::int32_t p = parsePrimary();
    skipSpace();
    if (!atEnd() && peek() == '^') {
        ++e_.pos;
        const std::int32_t exponent = parseFactor();
        return addBinary(7, p, exponent);
    }
    return p;
}

std::int32_t ExpressionParser::parsePrimary() {
    skipSpace();
    if (atEnd()) fail("unexpected end");
    const char c = peek();
    if (c == '(') {
        ++e_.pos;
        const std::int32_t inner = parseExpression();
        skipSpace();
        if (atEnd() || peek() != ')') fail("missing ')'");
        ++e_.pos;
        return inner;
    }
    if (isDigit(c) || c == '.') {
        const char* start = e_.text.c_str() + e_.pos;
        char* end = nullptr;
        const double value = parseDouble(start, &end);
        if (end == start) fail("bad number");
        if (!std::isfinite(value)) fail("number out of range");
        e_.pos += static_cast<std::uint64_t>(end - start);
        Expression::Node node;
        node.value = value;
        return add(std::move(node));
    }
    if (c == '{') {
        const std::size_t close = e_.text.find('}', e_.pos + 1);
        if (close == std::string::npos) fail("missing '}'");
        Expression::Node node;
        node.op = 1;
        node.name = e_.text.substr(e_.pos + 1, close - e_.pos - 1);
        e_.pos = close + 1;
        return add(std::move(node));
    }
    if (isLetter(c) || c == '_') {
        const std::size_t start = e_.pos;
        while (!atEnd() &&
               (isLetter(peek()) || isDigit(peek()) || peek() == '.' || peek() == ':' || peek() == '_'))
            ++e_.pos;
        std::string name = e_.text.substr(start, e_.pos - start);
        skipSpace();
        if (!atEnd() && peek() == '(') return parseCall(name);
        Expression::Node node;
        node.op = 1;
        node.name = std::move(name);
        return add(std::move(node));
    }
    fail(std::string("unexpected '") + c + "'");
}

std::int32_t ExpressionParser::parseCall(const std::string& name) {
    ++e_.pos;  // "("
    skipSpace();
    std::vector<std::int32_t> args;
    if (atEnd() || peek() != ')') {
        for (;;) {
            args.push_back(parseExpression());
            skipSpace();
            if (atEnd() || (peek() != ',' && peek() != ')')) fail("expected ',' or ')' in call of " + name);
            if (peek() == ')') break;
            ++e_.pos;
        }
    }
    ++e_.pos;  // ")"
    const std::string lower = lowerCase(name);
    const Arity* arity = nullptr;
    for (const Arity& f : kFunctions)
        if (lower == f.name) arity = &f;
    if (arity == nullptr) fail("unknown function " + name);
    if (args.size() < arity->min || (arity->max >= 0 && args.size() > static_cast<std::size_t>(arity->max)))
        fail("wrong number of arguments for " + name);
    Expression::Node node;
    node.op = 8;
    node.name = lower;
    node.args = std::move(args);
    return add(std::move(node));
}

double Expression::eval(std::int32_t index, const std::function<double(const std::string&)>& resolve) const {
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size())
        throw std::runtime_error("expression '" + text + "': nothing to evaluate");
    const Node& n = nodes[static_cast<std::size_t>(index)];
    auto arg = [&](std::size_t i) { return eval(n.args.at(i), resolve); };
    switch (n.op) {
        case 0:
            return n.value;
        case 1:
            return resolve(n.name);
        case 2:
            return -arg(0);
        case 3:
            return arg(0) + arg(1);
        case 4:
            return arg(0) - arg(1);
        case 5:
            return arg(0) * arg(1);
        case 6:
            return arg(0) / arg(1);
        case 7:
            return std::pow(arg(0), arg(1));
        case 8:
            break;
        default:
            return 0.0;
    }
    const std::string& f = n.name;
    if (f == "if") return arg(0) > 0.0 ? arg(1) : arg(2);
    if (f == "exp") return std::exp(arg(0));
    if (f == "log" || f == "ln") return std::log(arg(0));
    if (f == "log10") return std::log10(arg(0));
    if (f == "sqrt") return std::sqrt(arg(0));
    if (f == "abs") return std::fabs(arg(0));
    if (f == "pow") return std::pow(arg(0), arg(1));
    const bool isMin = f == "min";
    double result = arg(0);
    for (std::size_t i = 1; i < n.args.size(); ++i)
        result = isMin ? std::fmin(result, arg(i)) : std::fmax(result, arg(i));
    return result;
}

}  // namespace zan::hm
