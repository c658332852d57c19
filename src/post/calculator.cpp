#include "post/calculator.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>
#include <stdexcept>

#include "core/physical_constants.hpp"

namespace post {

namespace {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct TokenCursor {
    std::vector<Token> tokens;
    std::size_t index = 0;
    int depth = 0;

    const Token& cur() const { return tokens[index]; }
    const Token& peek() const { return tokens[index + 1 < tokens.size() ? index + 1 : index]; }
    void advance() {
        if (tokens[index].kind != 3) ++index;
    }
    bool isOp(const char* op) const { return cur().kind == 2 && cur().text == op; }
    bool isWord(const char* word) const { return cur().kind == 1 && lower(cur().text) == word; }
    [[noreturn]] void fail(const std::string& message) const {
        throw std::runtime_error("calculator: " + message + " at position " + std::to_string(cur().pos));
    }
};

// Counts one level of nesting for the lifetime of the guard.
struct DepthGuard {
    explicit DepthGuard(TokenCursor& c) : cursor(c) {
        if (++cursor.depth > kMaxFormulaDepth) cursor.fail("formula nested too deeply");
    }
    ~DepthGuard() { --cursor.depth; }
    TokenCursor& cursor;
};

NodePtr makeNode(std::int32_t kind, std::string name) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->name = std::move(name);
    return n;
}

NodePtr makeBinary(std::string op, NodePtr left, NodePtr right) {
    NodePtr n = makeNode(3, std::move(op));
    n->args.push_back(std::move(left));
    n->args.push_back(std::move(right));
    return n;
}

NodePtr parseOr(TokenCursor& c);
NodePtr parseUnary(TokenCursor& c);

NodePtr parsePrimary(TokenCursor& c) {
    const Token& t = c.cur();
    if (t.kind == 0) {
        NodePtr n = makeNode(0, "");
        n->value = t.value;
        c.advance();
        return n;
    }
    if (t.kind == 2 && t.text == "(") {
        c.advance();
        NodePtr inner = parseOr(c);
        if (!c.isOp(")")) c.fail("expected ')'");
        c.advance();
        return inner;
    }
    if (t.kind == 1) {
        const std::string written = t.text;
        if (c.peek().kind == 2 && c.peek().text == "(") {
            c.advance();
            c.advance();
            NodePtr call = makeNode(4, lower(written));
            if (c.isOp(")")) {
                c.advance();
                return call;
            }
            for (;;) {
                call->args.push_back(parseOr(c));
                if (c.isOp(",")) {
                    c.advance();
                    continue;
                }
                if (c.isOp(")")) {
                    c.advance();
                    return call;
                }
                c.fail("expected ')' after arguments of " + written);
            }
        }
        const std::string low = lower(written);
        if (low == "pi" || low == "g") {
            NodePtr n = makeNode(0, "");
            n->value = low == "pi" ? std::numbers::pi : zan::kStandardGravity;
            c.advance();
            return n;
        }
        NodePtr prop = makeNode(1, written);
        c.advance();
        if (c.isOp("@")) {
            c.advance();
            const Token& s = c.cur();
            if (s.kind == 0) {
                prop->stepRef = 1;
                prop->stepNumber = static_cast<std::int32_t>(std::trunc(s.value));
            } else if (s.kind == 1) {
                const std::string w = lower(s.text);
                if (w == "first" || w == "init") {
                    prop->stepRef = 2;
                } else if (w == "last") {
                    prop->stepRef = 3;
                } else if (w == "prev") {
                    prop->stepRef = 4;
                } else if (w == "next") {
                    prop->stepRef = 5;
                } else {
                    c.fail("unknown step reference @" + s.text);
                }
            } else {
                c.fail("expected a step after '@'");
            }
            c.advance();
        }
        return prop;
    }
    c.fail("expected a value");
}

NodePtr parseUnary(TokenCursor& c) {
    DepthGuard guard(c);
    if (c.isOp("-") || c.isOp("+") || c.isOp("!") || c.isWord("not")) {
        const std::string op = c.cur().kind == 1 ? "!" : c.cur().text;
        c.advance();
        NodePtr n = makeNode(2, op);
        n->args.push_back(parseUnary(c));
        return n;
    }
    NodePtr primary = parsePrimary(c);
    if (c.isOp("^")) {
        c.advance();
        return makeBinary("^", std::move(primary), parseUnary(c));
    }
    return primary;
}

NodePtr parseMultiplicative(TokenCursor& c) {
    NodePtr left = parseUnary(c);
    while (c.isOp("*") || c.isOp("/")) {
        const std::string op = c.cur().text;
        c.advance();
        left = makeBinary(op, std::move(left), parseUnary(c));
    }
    return left;
}

NodePtr parseAdditive(TokenCursor& c) {
    NodePtr left = parseMultiplicative(c);
    while (c.isOp("+") || c.isOp("-")) {
        const std::string op = c.cur().text;
        c.advance();
        left = makeBinary(op, std::move(left), parseMultiplicative(c));
    }
    return left;
}

NodePtr parseComparison(TokenCursor& c) {
    NodePtr left = parseAdditive(c);
    for (const char* op : {"<", "<=", ">", ">=", "==", "!="}) {
        if (c.isOp(op)) {
            c.advance();
            return makeBinary(op, std::move(left), parseAdditive(c));
        }
    }
    return left;
}

NodePtr parseAnd(TokenCursor& c) {
    NodePtr left = parseComparison(c);
    while (c.isOp("&&") || c.isWord("and")) {
        c.advance();
        left = makeBinary("&&", std::move(left), parseComparison(c));
    }
    return left;
}

NodePtr parseOr(TokenCursor& c) {
    DepthGuard guard(c);
    NodePtr left = parseAnd(c);
    while (c.isOp("||") || c.isWord("or")) {
        c.advance();
        left = makeBinary("||", std::move(left), parseAnd(c));
    }
    return left;
}

// ---- evaluation ----

using Vec = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Ctx {
    std::uint64_t cellCount = 0;
    std::int32_t stepCount = 0;
    const PropertyLookup& lookup;
    const std::vector<std::int32_t>* actnum = nullptr;
};

template <class F>
Vec applyElementwise(const std::vector<Vec>& args, std::uint64_t n, F f) {
    bool allScalar = true;
    for (const Vec& a : args) allScalar = allScalar && a.size() == 1;
    std::vector<double> at(args.size());
    if (allScalar) {
        for (std::size_t a = 0; a < args.size(); ++a) at[a] = args[a][0];
        return Vec{f(at.data())};
    }
    Vec out(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        for (std::size_t a = 0; a < args.size(); ++a) at[a] = args[a].size() == 1 ? args[a][0] : args[a][i];
        out[i] = f(at.data());
    }
    return out;
}

void checkArity(const Node& node, std::size_t n) {
    if (node.args.size() != n)
        throw std::runtime_error("calculator: " + node.name + "() takes " + std::to_string(n) +
                                 " argument(s)");
}

Vec eval(const Node& node, std::int32_t step, const Ctx& ctx);

Vec evalProperty(const Node& node, std::int32_t s, const Ctx& ctx) {
    const std::int32_t last = ctx.stepCount - 1;
    std::int32_t step = s;
    switch (node.stepRef) {
        case 1:
            step = node.stepNumber;
            break;
        case 2:
            step = 0;
            break;
        case 3:
            step = last;
            break;
        case 4:
            step = std::max(0, s - 1);
            break;
        case 5:
            step = std::min(last, s + 1);
            break;
        default:
            break;
    }
    if (step < 0 || step >= std::max(ctx.stepCount, 1))
        throw std::runtime_error("calculator: step " + std::to_string(step) + " out of range for " +
                                 node.name);
    const auto values = ctx.lookup(node.name, step);
    if (!values) throw std::runtime_error("calculator: unknown property '" + node.name + "'");
    return *values;
}

Vec evalTimeReduction(const Node& node, std::int32_t s, const Ctx& ctx) {
    const Node& arg = *node.args[0];
    Vec acc = eval(arg, 0, ctx);
    for (std::int32_t k = 1; k <= s; ++k) {
        const Vec v = eval(arg, k, ctx);
        if (acc.size() == 1 && v.size() != 1) acc.assign(ctx.cellCount, acc[0]);
        for (std::size_t i = 0; i < acc.size(); ++i) {
            const double x = v.size() == 1 ? v[0] : v[i];
            if (node.name == "mint") {
                if (x < acc[i]) acc[i] = x;
            } else if (node.name == "maxt") {
                if (x > acc[i]) acc[i] = x;
            } else {
                acc[i] += x;
            }
        }
    }
    if (node.name == "meant")
        for (double& a : acc) a /= static_cast<double>(s + 1);
    return acc;
}

Vec evalCellReduction(const Node& node, std::int32_t s, const Ctx& ctx) {
    const Vec v = eval(*node.args[0], s, ctx);
    if (v.size() == 1) return v;
    std::uint64_t count = 0;
    double lo = 1e300, hi = -1e300, sum = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (ctx.actnum && i < ctx.actnum->size() && (*ctx.actnum)[i] == 0) continue;
        if (std::isnan(v[i])) continue;
        ++count;
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
        sum += v[i];
    }
    if (node.name == "sum") return Vec{sum};
    if (node.name == "mean") return Vec{count == 0 ? 0.0 : sum / static_cast<double>(count)};
    if (node.name == "maxc") return Vec{hi};
    return Vec{lo};
}

double binary(const std::string& op, double a, double b) {
    const bool nan = std::isnan(a) || std::isnan(b);
    if (op == "+") return a + b;
    if (op == "-") return a - b;
    if (op == "*") return a * b;
    if (op == "/") return b == 0.0 ? kNaN : a / b;
    if (op == "^") return std::pow(a, b);
    if (op == "<") return !nan && a < b ? 1.0 : 0.0;
    if (op == "<=") return !nan && a <= b ? 1.0 : 0.0;
    if (op == ">") return !nan && a > b ? 1.0 : 0.0;
    if (op == ">=") return !nan && a >= b ? 1.0 : 0.0;
    if (op == "==") return !nan && a == b ? 1.0 : 0.0;
    if (op == "!=") return nan || a != b ? 1.0 : 0.0;
    if (op == "&&") return a != 0.0 && b != 0.0 ? 1.0 : 0.0;
    return a == 0.0 && b == 0.0 ? 0.0 : 1.0;  // "||"
}

double (*unaryFunction(const std::string& name))(double) {
    if (name == "abs") return [](double x) { return std::fabs(x); };
    if (name == "sqrt") return [](double x) { return std::sqrt(x); };
    if (name == "exp") return [](double x) { return std::exp(x); };
    if (name == "log" || name == "ln") return [](double x) { return std::log(x); };
    if (name == "log10") return [](double x) { return std::log10(x); };
    if (name == "sin") return [](double x) { return std::sin(x); };
    if (name == "cos") return [](double x) { return std::cos(x); };
    if (name == "tan") return [](double x) { return std::tan(x); };
    if (name == "step") return [](double x) { return x > 0.0 ? 1.0 : 0.0; };
    return nullptr;
}

Vec evalCall(const Node& node, std::int32_t s, const Ctx& ctx) {
    const std::string& f = node.name;
    if (f == "sum" || f == "mean" || f == "minc" || f == "maxc") {
        checkArity(node, 1);
        return evalCellReduction(node, s, ctx);
    }
    if (f == "mint" || f == "maxt" || f == "meant") {
        checkArity(node, 1);
        return evalTimeReduction(node, s, ctx);
    }
    if (f == "delta") {
        checkArity(node, 1);
        std::vector<Vec> ab{eval(*node.args[0], s, ctx), eval(*node.args[0], 0, ctx)};
        return applyElementwise(ab, ctx.cellCount, [](const double* x) { return x[0] - x[1]; });
    }
    std::vector<Vec> args;
    args.reserve(node.args.size());
    for (const auto& a : node.args) args.push_back(eval(*a, s, ctx));
    if (auto fn = unaryFunction(f)) {
        checkArity(node, 1);
        return applyElementwise(args, ctx.cellCount, [fn](const double* x) { return fn(x[0]); });
    }
    if (f == "pow") {
        checkArity(node, 2);
        return applyElementwise(args, ctx.cellCount, [](const double* x) { return std::pow(x[0], x[1]); });
    }
    if (f == "min" || f == "max") {
        if (args.empty()) throw std::runtime_error("calculator: " + f + "() needs arguments");
        const bool isMin = f == "min";
        const std::size_t k = args.size();
        return applyElementwise(args, ctx.cellCount, [isMin, k](const double* x) {
            double r = x[0];
            for (std::size_t a = 1; a < k; ++a)
                if (isMin ? x[a] < r : x[a] > r) r = x[a];
            return r;
        });
    }
    if (f == "clamp") {
        checkArity(node, 3);
        return applyElementwise(args, ctx.cellCount, [](const double* x) {
            const double m = x[1] > x[0] ? x[1] : x[0];
            return x[2] < m ? x[2] : m;
        });
    }
    if (f == "if") {
        checkArity(node, 3);
        return applyElementwise(args, ctx.cellCount,
                                [](const double* x) { return x[0] != 0.0 ? x[1] : x[2]; });
    }
    throw std::runtime_error("calculator: unknown function " + f + "()");
}

Vec eval(const Node& node, std::int32_t step, const Ctx& ctx) {
    switch (node.kind) {
        case 0:
            return Vec{node.value};
        case 1:
            return evalProperty(node, step, ctx);
        case 2: {
            Vec v = eval(*node.args[0], step, ctx);
            if (node.name == "-") {
                for (double& x : v) x = -x;
            } else if (node.name == "!") {
                for (double& x : v) x = x == 0.0 ? 1.0 : 0.0;
            }
            return v;
        }
        case 3: {
            std::vector<Vec> ab;
            ab.push_back(eval(*node.args[0], step, ctx));
            ab.push_back(eval(*node.args[1], step, ctx));
            const std::string& op = node.name;
            return applyElementwise(ab, ctx.cellCount,
                                    [&op](const double* x) { return binary(op, x[0], x[1]); });
        }
        default:
            return evalCall(node, step, ctx);
    }
}

void collectNames(const Node& node, std::set<std::string>& names) {
    if (node.kind == 1) names.insert(node.name);
    for (const auto& a : node.args) collectNames(*a, names);
}

}  // namespace

std::vector<Token> tokenize(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            const char* start = text.c_str() + i;
            char* end = nullptr;
            errno = 0;
            t.value = std::strtod(start, &end);
            if (errno == ERANGE) throw std::out_of_range("stod");
            t.kind = 0;
            i += static_cast<std::size_t>(end - start);
        } else if (isIdentStart(c)) {
            std::size_t j = i;
            while (j < n && isIdentChar(text[j])) ++j;
            t.kind = 1;
            t.text = text.substr(i, j - i);
            i = j;
        } else if (std::string("+-*/^()<>=!&|,@").find(c) != std::string::npos) {
            t.kind = 2;
            const std::string pair = text.substr(i, 2);
            if (pair == "<=" || pair == ">=" || pair == "==" || pair == "!=" || pair == "&&" ||
                pair == "||" || pair == "**") {
                t.text = pair == "**" ? "^" : pair;
                i += 2;
            } else {
                t.text = std::string(1, c);
                ++i;
            }
        } else {
            throw std::runtime_error("calculator: unexpected character '" + std::string(1, c) + "' at " +
                                     std::to_string(i));
        }
        tokens.push_back(std::move(t));
    }
    Token end;
    end.kind = 3;
    end.pos = n;
    tokens.push_back(end);
    return tokens;
}

Expression::Expression(const std::string& text) : text_(text) {
    TokenCursor cursor;
    cursor.tokens = tokenize(text);
    NodePtr root = parseOr(cursor);
    if (cursor.cur().kind != 3) cursor.fail("unexpected '" + cursor.cur().text + "'");
    root_ = std::move(root);
}

Expression::Expression(Expression&& other) noexcept = default;
Expression& Expression::operator=(Expression&& other) noexcept = default;
Expression::~Expression() = default;

std::vector<std::string> Expression::propertyNames() const {
    std::set<std::string> names;
    if (root_) collectNames(*root_, names);
    return {names.begin(), names.end()};
}

std::vector<double> Expression::evaluate(std::uint64_t cellCount, std::int32_t step, std::int32_t stepCount,
                                         const PropertyLookup& lookup,
                                         const std::vector<std::int32_t>* actnum) const {
    if (cellCount == 0) return {};
    const Ctx ctx{cellCount, stepCount, lookup, actnum};
    Vec v = eval(*root_, step, ctx);
    if (v.size() == 1) return Vec(cellCount, v[0]);
    return v;
}

}  // namespace post
