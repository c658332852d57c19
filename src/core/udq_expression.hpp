#pragma once
// User quantities (UDQ): the expression language of their definitions. Text is read into a tree
// (located errors name the column), and the tree is evaluated over an abstract source of vector
// values of the field, groups, wells, connections and segments. Schedule actions reuse the same
// tree and evaluator for their conditions.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zan::udq {

// What a vector or a user quantity is defined over, from the first letter of its name.
enum class Category { scalar, field, group, well, connection, segment };

// The category of a vector name (FOPR, GUX, WWCT, CWPR, SOFR); scalar for the time words (TIME,
// DAY, MONTH, YEAR, ELAPSED, TIMESTEP); throws UdqError for any other first letter.
Category categoryOf(std::string_view vectorName);

// A failure of reading or evaluating an expression. `column` is the 1-based position in the
// expression text (0 when the failure belongs to no place in it).
class UdqError : public std::runtime_error {
  public:
    UdqError(const std::string& message, std::size_t column) : std::runtime_error(message), column_(column) {}
    std::size_t column() const { return column_; }

  private:
    std::size_t column_;
};

enum class TokenKind { number, word, quoted, op, open, close, comma, end };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;  // upper case for words and operators, as written for quoted strings
    double number = 0.0;
    std::size_t column = 0;  // 1-based
};

// The tokens of an expression, ending with one `end` token. Operators: + - * / ^ == != < > <= >=
// (and = as ==); numbers are decimal; quoted strings take single or double quotes.
std::vector<Token> tokenize(std::string_view text);

enum class NodeKind {
    number,    // `value`
    vector,    // `name` with its `selector` words (a summary vector or a user quantity)
    unary,     // `op` "-" on args[0]
    binary,    // `op` on args[0] and args[1]: + - * / ^ == != < > <= >= UADD UMUL UMIN UMAX
    function,  // `name` on args[0]: an element function or an aggregation
};

struct Node {
    NodeKind kind = NodeKind::number;
    double value = 0.0;
    std::string name;  // vector or function name, upper case
    std::string op;
    std::vector<std::string> selector;  // well or group name or pattern, then connection or segment numbers
    std::vector<Node> args;
    std::size_t column = 0;
};

// Reads an expression into its tree; throws UdqError naming the column of the fault.
Node parseExpression(std::string_view text);

// The category of the value an expression gives: a set's category when it reads a set that no
// aggregation makes scalar, else scalar. Throws UdqError where two categories of sets meet.
Category resultCategory(const Node& root);

// The vector names an expression reads, each once, in order of first use.
std::vector<std::string> vectorsRead(const Node& root);

// True when `name` matches `pattern`, where * stands for any run of characters and ? for one.
bool matchesPattern(std::string_view pattern, std::string_view name);

// An entity of a set: a group or well name; a connection or segment of a well with its numbers.
struct Entity {
    std::string name;
    std::vector<int> index;  // connection i j k, or a segment number; empty for groups and wells
    bool operator==(const Entity&) const = default;
};

// The values the evaluator reads. For a field or scalar vector `entity` is empty.
class VectorSource {
  public:
    virtual ~VectorSource() = default;
    // The entities of a category, in the order sets take (the run's well or group order).
    virtual std::vector<Entity> entities(Category category) const = 0;
    // The value of `vector` for `entity`; false when there is none (the element is undefined).
    virtual bool value(std::string_view vector, const Entity& entity, double& out) const = 0;
};

// Parameters of the evaluation (UDQPARAM): the random seed, the value written for an undefined
// element, and the relative tolerance of comparisons.
struct EvaluationParameters {
    std::int64_t seed = 1;
    double undefinedValue = 0.0;
    double comparisonTolerance = 1e-4;
};

// The state random numbers draw from: the same seed gives the same sequence.
class RandomStream {
  public:
    explicit RandomStream(std::int64_t seed);
    double uniform();  // on [0, 1)
    double normal();   // mean 0, standard deviation 1
    // The generator's position, which a restart carries: setState(state()) continues the sequence.
    std::uint64_t state() const { return state_; }
    void setState(std::uint64_t state) { state_ = state; }

  private:
    std::uint64_t next();
    std::uint64_t state_;
};

// A value of an expression: one number (scalar) or one element per entity of a category, each
// defined or not.
struct Value {
    Category category = Category::scalar;
    std::vector<Entity> entities;  // empty for a scalar
    std::vector<double> values;    // one for a scalar
    std::vector<char> defined;

    static Value scalar(double v);
    static Value undefinedScalar();
    bool isScalar() const { return category == Category::scalar || category == Category::field; }
};

// Evaluates a tree. A division by zero, a logarithm of a value not above zero and any other
// result that is not a finite number gives an undefined element, as does a vector the source has
// no value of.
Value evaluate(const Node& root, const VectorSource& source, const EvaluationParameters& parameters,
               RandomStream& random);

}  // namespace zan::udq
