#pragma once
// Group control state of the schedule entry in force: the group tree, what the entry's well definitions
// say about group membership, and the allocation state kept between Newton iterations and time steps.
// The time-stepping driver owns one `GroupControls`; `assign` replaces it at every schedule entry and
// `allocate` (group_allocation.cpp) writes the wells' shares of the group targets.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/well_spec.hpp"

namespace zan {

struct ReportStep;
struct Well;
class GroupAllocationModel;

// Phase codes of group-control entries and of allocation.
enum GroupPhase : std::int32_t {
    kGroupOil = 0,
    kGroupWater = 1,
    kGroupGas = 2,
    kGroupLiquid = 3,
    kGroupReservoir = 4,
    kGroupWaterInjection = 10,
    kGroupGasInjection = 11
};

// Well control type that a group-control entry of `phase` uses: 1 STO, 2 STW, 3 STG, 4 STL, 5 BHF for
// production codes (codes above 4 take 5), STW and STG for water and gas injection; none for other codes.
std::optional<WellControlType> groupControlType(std::int32_t phase);

// Injected phase of a stream by its mass fractions: 0 when mostly water (first entry above 0.5),
// 1 when mostly gas (third entry above 0.5), -1 otherwise or when the stream is empty.
std::int32_t groupInjectionPhase(const std::vector<double>& injection);

// "NONE" and "FLD": the group sets no constraint of its own.
bool isPassiveGroupMode(const std::string& mode);

class GroupControls {
  public:
    // Potential rates of a well at its limiting bottom-hole pressure, m3/s.
    struct Potentials {
        double oil = 0.0;        // surface
        double water = 0.0;      // surface
        double gas = 0.0;        // surface
        double reservoir = 0.0;  // reservoir volume
    };

    std::vector<GroupSpec> groups;                   // entry order; a group's index is its position
    std::int32_t nupcol = 0;                         // allocation re-runs while the iteration is below it
    std::map<std::string, std::int32_t> groupIndex;  // name -> index; a repeated name keeps the later one
    std::map<std::string, std::string> wellGroup;    // well -> group name
    std::map<std::string, bool> wellAvailable;       // well may be put under group control
    std::map<std::string, bool> wellStartsOnGroup;   // well starts on its first group-control entry
    std::map<std::string, double> wellGuideRate;     // <= 0: none
    std::map<std::string, Potentials> potentials;    // refilled by the driver every time step
    std::map<std::string, double> wellOnTime;        // its on-time fraction times its efficiency factor
    std::map<std::int32_t, double> pmaintTarget;     // key 2 g + phase (0 water, 1 gas): reservoir m3/s
    std::map<std::int32_t, double> pmaintPressure;   // same key: target pressure, Pa, kept for the run
    double stepLength = 0.0;                         // s, the time step being solved
    bool firstAllocation = false;                    // the next allocation is the first of its step
    bool debug = false;                              // trace lines of potentials and shares
    double pAvg = 0.0;                               // Pa, average reservoir pressure of the last allocation
    double stepStart = 0.0;                          // s, the start of the time step being solved
    // Reservoir volume per surface volume of produced water, oil and gas at the field's average
    // pressure, Rs and Rv, set at the start of each time step for voidage replacement (first < 0:
    // not set; the producers' streams are then flashed at the average pressure).
    std::array<double, 3> voidageFactors{-1.0, -1.0, -1.0};
    // Well -> its place in the entry's well list: the order in which a run of one rank holds its wells.
    std::map<std::string, std::int32_t> wellPosition;

    // The guide-rate formula of the root group, and the guide rates it gave in its phase at its last
    // calculation (at `formulaTime`, -1 before the first), with the groups' summed potentials, and
    // those it gave at the calculation before: a time step tried again starts from those.
    struct FormulaGuides {
        std::map<std::string, double> wells;
        std::map<std::string, double> groups;
        std::map<std::string, Potentials> groupPotentials;
    };
    GuideRateFormula formula;
    FormulaGuides formulaGuides;
    FormulaGuides formulaBefore;
    double formulaTime = -1.0;

    // Replaces the groups and the well data with those of a schedule entry. Potentials and the
    // pressure-maintenance memory are kept.
    void assign(const ReportStep& entry);

    // True when some group sets a production constraint, or has a water or gas injection mode other
    // than "NONE".
    bool active() const;

    // True when some group replaces voidage ("VREP" injection).
    bool replacesVoidage() const;

    // True when the well lies in group g or below it; a well without a definition lies in "FIELD".
    bool isInGroup(const std::string& well, std::int32_t g) const;

    // True when the well's active control is a group-control entry of a group strictly below g.
    bool wellUnderGroupControl(const Well& well, std::int32_t g) const;

    // Product of on-time fractions that turns the well's rate into its contribution to group g: the
    // well's own fraction and those of its groups up to, but not including, g.
    double efficiencyFactor(const Well& well, std::int32_t g) const;

    // `factor` times the on-time fractions of group s and its ancestors up to, but not including, g.
    double chainEfficiency(std::int32_t s, std::int32_t g, double factor = 1.0) const;

    // The well's guide rate for a phase code: its own when positive, else a producer's formula guide
    // rate when the formula gave it one, else its potential (>= 0).
    double guideRate(const Well& well, std::int32_t phase) const;

    // The formula's guide rate for potentials q (>= 0; 0 when the phase's potential is not positive).
    static double formulaGuideRate(const GuideRateFormula& formula, const Potentials& q);

    // A formula guide rate `guide` in the formula's phase turned into phase code `phase` by the
    // potentials' ratio of the two rates; 0 when the formula phase's potential is not positive.
    double convertFormulaGuide(double guide, const Potentials& q, std::int32_t phase) const;

    // Group s's guide rate for phase code `phase` from the formula (GCONPROD guide phase FORM); 0
    // when the formula has not given it one.
    double groupFormulaGuide(std::int32_t s, std::int32_t phase) const;

    // Recalculates the formula guide rates of the open producers and of every group at the start of
    // a time step, when at least the formula's interval has passed since the last calculation: each
    // new value damped against the previous one and, when increases are not allowed, held at most
    // at it.
    void updateFormulaGuides(const std::vector<Well>& wells);

    // A potential's rate for a production phase code (0 ... 3; other codes: the reservoir volume).
    static double potentialRate(const Potentials& q, std::int32_t phase);

    // Stores a well's potential; the driver calls it for every open well before the first allocation
    // of a time step and `debug` traces it.
    void storePotential(const std::string& well, const Potentials& rates);

    // Sets the targets of every group-control entry of the model's wells for the current iterate.
    void allocate(GroupAllocationModel& model);

    // Shares the production target T (> 0) of group g for phase 0 ... 4 among g's open producers.
    void groupRate(GroupAllocationModel& model, std::int32_t g, std::int32_t phase, double target);

    // Shares the injection target T (>= 0) of group g for phase p (0 water, 1 gas) among g's open
    // injectors of that phase; T is a reservoir volume rate when `reservoir` is set, else surface.
    void shareInjection(GroupAllocationModel& model, std::int32_t g, std::int32_t p, double target,
                        bool reservoir);

    // True when the well's iterate rates break the target of one of its group-control entries other
    // than its active control by more than 0.1 %: the group limit binds and the well must switch.
    static bool breaksGroupEntry(const Well& well);

    // Index of the parent of group g; -1 when g is out of range, is the root or names an unknown parent.
    std::int32_t parentIndex(std::int32_t g) const;

    // True when group g lies strictly above group h.
    bool isAbove(std::int32_t g, std::int32_t h) const;

  private:
    double pressureMaintenanceTarget(GroupAllocationModel& model, std::int32_t g, std::int32_t p);
    double otherPhaseInjection(GroupAllocationModel& model, std::int32_t g, std::int32_t p) const;
    double producedVoidage(GroupAllocationModel& model, const Well& well) const;
    // The stream (reservoir m3/s, or the surface rate of phase p for reinjection) of a producer whose
    // iterate takes nothing out although its rate control holds it to a positive target: its
    // potentials' stream at that target; 0 without such a control or potentials.
    double heldPotentialStream(GroupAllocationModel& model, const Well& well, bool reinjection,
                               std::int32_t p) const;
    double heldGroupRate(const Well& well, std::int32_t phase) const;
};

}  // namespace zan
