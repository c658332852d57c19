#pragma once
// Schedule actions (ACTIONX): a condition over the run's vectors, user quantities and the date,
// checked at the end of every time step, and the schedule keywords applied from the next time step
// each time it holds, at most a given number of times and not before a minimum wait.
#include <cstddef>
#include <string>
#include <vector>

#include "core/udq_expression.hpp"

namespace zan {

// A condition: a comparison of two expressions (a leaf), or AND / OR of conditions.
struct ActionCondition {
    enum class Kind { compare, allOf, anyOf };
    Kind kind = Kind::compare;
    udq::Node comparison;  // a binary node with op == != < > <= >= (compare)
    std::vector<ActionCondition> parts;
    std::string text;  // as the deck wrote it
};

// One keyword inside the action: its name, the place of its line and its data lines as written.
struct ActionKeyword {
    std::string name;
    std::string place;               // "<file>:<line>"
    std::vector<std::string> lines;  // the data lines up to the next keyword, comments kept
};

struct ActionSpec {
    std::string name;  // upper case
    std::string place;
    int runs = 1;          // the most times it may fire
    double minWait = 0.0;  // s between two firings
    ActionCondition condition;
    std::vector<ActionKeyword> keywords;
};

// One firing: the action, the time of the step end it held at (s after the schedule's start) and
// the wells its well conditions matched, in the run's well order.
struct ActionFiring {
    std::string action;
    double time = 0.0;
    std::vector<std::string> wells;
};

// The result of a condition: whether it holds, and when well sets took part, the wells that held.
struct ActionResult {
    bool holds = false;
    bool overWells = false;
    std::vector<std::string> wells;
};

// Reads a condition from the words of its records (quotes removed from quoted words, which are
// marked by `quoted`): each record a comparison, joined by AND / OR at a record's end (AND binds
// first), with ( and ) around parts. Month names on the right of a comparison stand for their
// number. Throws udq::UdqError with the 1-based record number as its column.
struct ActionWord {
    std::string text;
    bool quoted = false;
};
ActionCondition parseActionCondition(const std::vector<std::vector<ActionWord>>& records);

// The vector names a condition reads, each once.
std::vector<std::string> actionVectorsRead(const ActionCondition& condition);

// Evaluates a condition: a comparison over a well set holds for the wells whose element holds;
// AND keeps the wells both sides matched (a side without wells keeps the other's), OR joins them.
ActionResult evaluateActionCondition(const ActionCondition& condition, const udq::VectorSource& source,
                                     const udq::EvaluationParameters& parameters, udq::RandomStream& random);

// The action's data lines with '?' replaced: a line naming '?' once per matched well, in order
// (none when no well matched).
std::vector<std::string> linesForWells(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& wells);

// The firings a schedule import applies while it is active on this thread (the run's firings so
// far, when the run reads its schedule again after a firing); none outside such a scope.
const std::vector<ActionFiring>& firingsToApply();
class ActionFiringsScope {
  public:
    explicit ActionFiringsScope(const std::vector<ActionFiring>& firings);
    ~ActionFiringsScope();
    ActionFiringsScope(const ActionFiringsScope&) = delete;
    ActionFiringsScope& operator=(const ActionFiringsScope&) = delete;

  private:
    const std::vector<ActionFiring>* previous_;
};

}  // namespace zan
