#pragma once
// The user quantities of a schedule (UDQ): their definitions, assignments, units and update
// switches as a report step holds them, and the values a run keeps of them from step to step.
#include <map>
#include <string>
#include <vector>

#include "core/udq_expression.hpp"
#include "core/units.hpp"

namespace zan {

// ON: evaluated at every time step; OFF: kept at its last value; NEXT: evaluated at the next time
// step only, then kept.
enum class UdqUpdate { on, off, next };

struct UdqDefinition {
    std::string name;        // FU*, GU*, WU*, CU*, SU*, upper case
    std::string expression;  // as the deck wrote it
    udq::Node tree;
    UdqUpdate update = UdqUpdate::on;
};

// ASSIGN: a constant to the quantity, for the wells or groups `selector` names (all when empty);
// of a connection or segment quantity, for the wells' connections (I J K in `index`) or segments
// (its number), all of them when `index` is empty.
struct UdqAssignment {
    std::string name;
    std::string selector;
    double value = 0.0;
    std::vector<int> index;
};

// The user quantities in force over a report step.
struct UdqSpec {
    std::vector<UdqDefinition> definitions;  // in the order first defined; a redefinition keeps the place
    std::vector<UdqAssignment> assignments;  // made at the start of this step, in deck order
    std::map<std::string, std::string> units;
    udq::EvaluationParameters parameters;
    // The quantities are written in an ECLIPSE schedule's units (FIELD gas in Mscf, LAB in hours and
    // atm), not the native deck's.
    bool eclipseUnits = false;

    bool empty() const { return definitions.empty() && assignments.empty(); }
    // Every quantity named by a definition or an assignment of this step, in first-seen order.
    std::vector<std::string> names() const;
};

// The units the quantities of `spec` read the run's vectors in and write the controls they name in:
// the deck's, except that an ECLIPSE schedule's FIELD gas volumes are thousands of standard cubic
// feet and its LAB times and pressures hours and atmospheres, as ECLIPSE and Flow write them.
UnitSystem udqUnits(const UnitSystem& deck, const UdqSpec& spec);
// Seconds of the TIME vector in those units: hours in an ECLIPSE LAB schedule, days otherwise.
double udqTimeUnit(const UnitSystem& units);

// The number an imported control item holds while a user quantity stands in its place (UDA): the
// run puts the quantity's value there before the wells are solved.
inline constexpr double kUdaPending = 1e30;

// The category of a user quantity from its name's first letter, or throws udq::UdqError when the
// second letter is not U or the first names no category.
udq::Category udqCategory(const std::string& name);

// True for the run's vectors a user quantity may read: TIME (days), and of the field (F),
// groups (G) and wells (W) the oil, water, gas and liquid rates and totals produced (OPR WPR GPR LPR
// OPT WPT GPT LPT), injected (WIR GIR WIT GIT), the water cut and gas-oil ratio (WCT GOR), and the
// field pressure (FPR) and bottom-hole pressures (WBHP).
bool udqRunVector(std::string_view name);
// True for the connection and segment vectors a user quantity may read: of a connection the oil,
// water, gas and liquid rates produced (COPR CWPR CGPR CLPR), the water and gas injected (CWIR CGIR)
// and the pressure in the wellbore beside it (CPR); of a segment of a multi-segment well its oil,
// water and gas flows (SOFR SWFR SGFR) and its pressure (SPR).
bool udqWellPartVector(std::string_view name);

// The values of the user quantities of a run: each a scalar (field) or one element per entity.
class UdqValues {
  public:
    // The start of a report step: applies its assignments, in deck order, and arms its
    // definitions due once (NEXT).
    void startStep(const UdqSpec& spec, const udq::VectorSource& run);
    // The end of a time step: evaluates the definitions that are on (or due once), in order, over
    // the run's vectors and the quantities already known. Throws udq::UdqError naming the quantity
    // whose value has the wrong category.
    void evaluate(const UdqSpec& spec, const udq::VectorSource& run, udq::RandomStream& random);

    // The value of `name` for `entity` (empty for a field quantity); false when undefined.
    bool find(std::string_view name, const udq::Entity& entity, double& out) const;
    // The value written for `name` and `entity`: the undefined value where there is none.
    double output(std::string_view name, const udq::Entity& entity, double undefinedValue) const;

    // The values as a restart carries them: `layout` the quantities, their entities and defined
    // flags and the definitions due once, as text; `numbers` every element's value in that order.
    void save(std::string& layout, std::vector<double>& numbers) const;
    // The values saved by `save`. Throws std::runtime_error naming what does not fit.
    void restore(const std::string& layout, const std::vector<double>& numbers);

  private:
    void store(const std::string& name, const udq::Value& v, const udq::VectorSource& run);
    std::map<std::string, udq::Value, std::less<>> values_;
    std::vector<std::string> dueOnce_;
};

}  // namespace zan
