#pragma once
// The user quantities of a run, evaluated at the end of every time step from the step's own rates
// and pressures (in the deck's units, as the deck's expressions are written); the summary rows write
// the values of the last step, and the controls that name a quantity in place of a number (UDA) take
// its value at the start of each step.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/udq_spec.hpp"
#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "output/restart_file.hpp"
#include "output/summary_tables.hpp"

namespace zan {

struct CaseSpec;
struct Well;
class ModelBase;

// The connections and segments of the run's wells at the end of a time step, SI: rates per second
// in the well's own sense times its on-time fraction (a connection flowing against it counts 0),
// pressures in Pa.
struct UdqConnectionRow {
    std::string well;
    std::vector<int> ijk;  // 1-based I J K
    bool injector = false;
    double oil = 0.0, water = 0.0, gas = 0.0;
    double pressure = 0.0;  // in the wellbore at the connection's depth
};
struct UdqSegmentRow {
    std::string well;
    int number = 0;
    bool injector = false;
    // The flow towards the well head: the inflows of its own connections and of every segment
    // upstream of it.
    double oil = 0.0, water = 0.0, gas = 0.0;
    double pressure = 0.0;
};
struct UdqWellParts {
    std::vector<UdqConnectionRow> connections;
    std::vector<UdqSegmentRow> segments;
};

// The connections and segments of the model's wells with each connection's rates at its well's
// BHP (measured alone, as the completion rules measure them).
UdqWellParts udqWellParts(const ModelBase& model);

// The field, group and well vectors of a summary row in the units of the user quantities (TIME,
// FPR, WBHP and the rates, totals, water cuts and gas-oil ratios of udqRunVector), and the
// connection and segment vectors of udqWellPartVector from the step's UdqWellParts.
class UdqRowSource : public udq::VectorSource {
  public:
    // `parts` gives the connection and segment sets (none when null).
    UdqRowSource(const UnitSystem& units, const std::vector<std::string>& groups, const TableRow& row,
                 const UdqWellParts* parts = nullptr);
    std::vector<udq::Entity> entities(udq::Category category) const override;
    bool value(std::string_view vector, const udq::Entity& entity, double& out) const override;

  protected:
    const TableRow& row() const { return row_; }

  private:
    // The rates and totals of a set of wells by the last three letters of a vector name.
    bool fromSums(const WellSums& s, std::string_view tail, double& out) const;

    // A connection or segment vector (udqWellPartVector) of `entity`.
    bool partValue(std::string_view vector, const udq::Entity& entity, double& out) const;

    const UnitSystem units_;
    const std::vector<std::string>& groups_;
    const TableRow& row_;
    const UdqWellParts* parts_;
    WellSums field_;
};

class UdqRun {
  public:
    // True when the case's schedule holds any user quantity (found once).
    bool used(const CaseSpec& caseSpec);
    // True when its quantities read connections or segments (a connection or segment vector, or a
    // CU* or SU* quantity): the end of each step then hands them udqWellParts (found once).
    bool readsWellParts(const CaseSpec& caseSpec);

    // The start of schedule entry `entry`: applies the assignments of the entries begun since the
    // last call (over the run's `groups` and `wells`) and takes the entry's controls that name user
    // quantities from `specs` (the entry's wells, whose connections and segments the connection
    // and segment quantities are assigned over).
    void startEntry(const CaseSpec& caseSpec, std::size_t entry, const std::vector<WellSpec>& specs,
                    const std::vector<std::string>& groups, const std::vector<std::string>& wells);
    // The end of a time step: evaluates the definitions of the current entry from `row`. Throws
    // std::runtime_error "user quantity ..." when a quantity's value has the wrong kind.
    void evaluateStep(const CaseSpec& caseSpec, const std::vector<std::string>& groups, const TableRow& row,
                      const UdqWellParts* parts = nullptr);
    // The summary row's user-quantity columns: the values of the last step, the undefined value
    // where there is none and everywhere before the first step has ended.
    void fillColumns(const CaseSpec& caseSpec, const std::vector<UdqColumn>& columns, TableRow& row) const;
    // Puts the current values of the quantities the entry's controls name into the wells' own
    // controls and the groups' targets, in SI units. An undefined quantity gives the undefined value
    // of the evaluation parameters.
    void applyToControls(const CaseSpec& caseSpec, std::vector<Well>& wells,
                         std::vector<GroupSpec>& groups) const;
    // The values of the last step's end (what the schedule actions' conditions read).
    const UdqValues& values() const { return values_; }

    // The restart records "udq.layout", "udq.values" and "udq.run": the values, the definitions
    // due once, the schedule entries begun and the random generator's position.
    void writeRestart(RestartBuffer& buffer) const;
    // Restores them before the restart entry is started again (which then makes no assignment
    // twice); a file without them or with a damaged
    // record is refused through the file's `fail`.
    void readRestart(const RestartFile& file);

  private:
    struct WellBinding {
        std::string well;
        std::size_t control = 0;  // index into the well's controls (its own constraints come first)
        WellControlType kind = WellControlType::Bhp;
        std::string quantity;
    };
    double valueOf(const CaseSpec& caseSpec, const std::string& quantity, const std::string& entity) const;

    // The first entry started when the run begins later in its schedule (a restart from another
    // simulator's files, *START_TIME): prints a warning naming the quantities that were frozen
    // (UPDATE OFF or NEXT) before it, which no record gives a value.
    void warnFrozenBefore(const CaseSpec& caseSpec, std::size_t entry) const;

    int used_ = -1;  // -1 not found yet
    int readsParts_ = -1;
    bool stepEnded_ = false;
    UdqValues values_;
    std::size_t nextEntry_ = 0;
    std::size_t current_ = 0;
    std::unique_ptr<udq::RandomStream> random_;
    std::vector<WellBinding> bindings_;
};

}  // namespace zan
