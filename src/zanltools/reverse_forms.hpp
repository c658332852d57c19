#pragma once
// Internal to the reverse translator: small text forms its section translators share.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zanl/text.hpp"

namespace zan::zanl::detail {

// True for "*" followed by one or more letters (either case) and nothing else.
bool isStarredWord(const std::string& text);
// The numbers written with numberText, joined by single blanks.
std::string joinNumbers(const std::vector<double>& values);
// The tokens from position from read as numbers (each must be one).
std::vector<double> numbersFrom(const Strings& tokens, std::size_t from);
void appendLines(Strings& out, const Strings& lines);
// What a rule statement may name: the wells of the study's well statements, the quantities of its
// quantity statements before it (name -> expression), the unit system.
struct RuleContext {
    std::set<std::string> wells;
    std::map<std::string, std::string> quantities;
    std::string unitSystem;
};
// The action block at records[at] as a 'rule' statement, `at` moved past its closing row; none (at
// unchanged) for a block a rule statement would not write back row for row.
std::optional<std::string> reverseRule(const std::vector<Strings>& records, std::size_t& at,
                                       const RuleContext& context);
// A *UDQ row of one definition as a 'quantity' statement, its quantity added to the context; none
// for any other row.
std::optional<std::string> reverseQuantity(const Strings& record, RuleContext& context);

}  // namespace zan::zanl::detail
