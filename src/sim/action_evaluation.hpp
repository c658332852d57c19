#pragma once
// The schedule actions of a run: their conditions checked at the end of every time step from the
// step's own values (in the deck's units, as the conditions are written), with the runs each has
// left and its minimum wait, and the firings made so far.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/action_spec.hpp"
#include "core/udq_spec.hpp"
#include "output/summary_tables.hpp"

namespace zan {

struct CaseSpec;

class ActionRun {
  public:
    // Checks the actions of schedule entry `entry` at the end of the time step that ends at
    // row.time, with the run's user quantities as evaluated there (`quantities`); returns the
    // firings made now, in the order the actions were defined. `groups` are the row's groups
    // (row.groups in order).
    std::vector<ActionFiring> evaluate(const CaseSpec& caseSpec, std::size_t entry,
                                       const std::vector<std::string>& groups, const TableRow& row,
                                       const UdqValues& quantities);
    // Every firing of the run, in time order.
    const std::vector<ActionFiring>& firings() const { return firings_; }
    // A resumed run: the firings of the run it continues, with the runs made and the last firing
    // time of each action they give.
    void restore(std::vector<ActionFiring> firings);

  private:
    std::vector<ActionFiring> firings_;
    std::map<std::string, int> runs_;            // firings made, by action
    std::map<std::string, double> lastFiring_;   // s, by action
    std::unique_ptr<udq::RandomStream> random_;  // for the random functions of conditions
};

// The firings as restart text, one a line: the action, the time (s) and the wells, tab-separated
// (the wells joined by commas); and back, throwing std::runtime_error on a malformed line.
std::string firingsText(const std::vector<ActionFiring>& firings);
std::vector<ActionFiring> firingsFromText(const std::string& text);

// "action NAME fired at day D (YYYY-MM-DD)" and ": wells A, B" when well conditions took part.
std::string actionFiringLine(const ActionFiring& firing, int startYear, int startMonth, int startDay);

}  // namespace zan
