#pragma once
// Cell-wise formulas over the properties of a result case: numbers, the constants pi and g,
// properties with an optional report-step selector (@3, @first, @last, @prev, @next), calls,
// arithmetic, comparisons and logic. A value is a scalar (one element) or one element per cell.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace post {

struct Token {
    std::int32_t kind = 3;  // 0 number, 1 identifier, 2 operator, 3 end
    std::string text;
    double value = 0.0;
    std::uint64_t pos = 0;
};

std::vector<Token> tokenize(const std::string& text);

using PropertyLookup =
    std::function<std::shared_ptr<const std::vector<double>>(const std::string& name, std::int32_t step)>;

class Expression {
  public:
    struct Node {
        std::int32_t kind = 0;  // 0 number, 1 property, 2 unary, 3 binary, 4 call
        double value = 0.0;
        std::string name;
        std::int32_t stepRef = 0;  // 0 evaluation step, 1 number, 2 first, 3 last, 4 prev, 5 next
        std::int32_t stepNumber = 0;
        std::vector<std::unique_ptr<Node>> args;
    };

    explicit Expression(const std::string& text);
    Expression(Expression&& other) noexcept;
    Expression& operator=(Expression&& other) noexcept;
    ~Expression();

    const std::string& text() const { return text_; }
    const Node& root() const { return *root_; }
    // Property names as written, sorted, without duplicates.
    std::vector<std::string> propertyNames() const;
    // One value per cell at `step`; a scalar result is repeated for every cell.
    std::vector<double> evaluate(std::uint64_t cellCount, std::int32_t step, std::int32_t stepCount,
                                 const PropertyLookup& lookup, const std::vector<std::int32_t>* actnum) const;

  private:
    std::string text_;
    std::unique_ptr<Node> root_;
};

// Formulas nested deeper than this are refused rather than exhausting the stack.
constexpr int kMaxFormulaDepth = 256;

}  // namespace post
