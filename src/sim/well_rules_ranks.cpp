// Group target allocation over ranks: every well's group inputs gathered on every rank, the
// allocation run on all of them, each rank's own wells' targets kept.
#include "sim/well_rules_ranks.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "fluids/fluid_model.hpp"
#include "model/model_base.hpp"
#include "parallel/gather.hpp"

namespace zan {

namespace {

// The place of a well in the entry's list; wells outside it go last, in rank order.
std::int32_t positionOf(const GroupControls& controls, const std::string& name) {
    // Wells outside the list all get the same largest key, so among themselves only the sort's
    // stability sets their order.
    const auto it = controls.wellPosition.find(name);
    return it == controls.wellPosition.end() ? std::numeric_limits<std::int32_t>::max() : it->second;
}

// The order in which the gathered wells (in rank order) stand on one rank: the entry's.
std::vector<std::size_t> entryOrder(const GroupControls& controls, const std::vector<std::string>& names) {
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The result holds indices into names, not names. With A at position 0 and B at 1, the
    // gathered names B, X, A give 2, 0, 1: A, B, then the unlisted X. An unstable sort could swap
    // two unlisted wells.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return positionOf(controls, names[a]) < positionOf(controls, names[b]);
    });
    return order;
}

// Reads the gathered numbers one by one; a record shorter than it says is a fault of this file.
class RecordReader {
  public:
    explicit RecordReader(const std::vector<double>& values) : values_(values) {}
    // Each call takes the next number, so the order of calls is the record's only layout: the
    // constructor must read in exactly the order it wrote.
    double next() {
        if (at_ >= values_.size()) throw std::logic_error("group allocation over ranks: a short well record");
        return values_[at_++];
    }
    std::size_t count() { return static_cast<std::size_t>(next()); }

  private:
    // Held by reference: the gathered vector must outlive the reader.
    const std::vector<double>& values_;
    std::size_t at_ = 0;
};

}  // namespace

// Flattens this rank's wells into doubles, gathers them and rebuilds every well from them. A rank
// without wells must still come here and contribute empty vectors, as the gathers are collective.
// The pressure is taken once, so all volumes belong to the same value.
RankedGroupAllocation::RankedGroupAllocation(ModelBase& model, const GroupControls& controls)
    : model_(model), pressure_(model.averagePressure()) {
    std::vector<std::string> names;
    std::vector<double> records;
    for (const Well& w : model.wells) {
        names.push_back(w.name);
        // Evaluated here by the rank that holds the well, since the gathered copies are answered
        // from stored numbers alone.
        const double reservoir = model.wellReservoirRate(w, pressure_);
        const double water = model.injectionVolumeFactor(w, pressure_, kWaterPhase);
        const double gas = model.injectionVolumeFactor(w, pressure_, kGasPhase);
        // Twelve numbers open a record, the last being the control count; five per control follow,
        // then the stream's length and its values. A well with 2 controls and 3 stream values
        // takes 12 + 10 + 1 + 3 = 26.
        records.insert(records.end(), {w.open ? 1.0 : 0.0, w.injector ? 1.0 : 0.0, static_cast<double>(w.ctl),
                                       w.qo, w.qw, w.qg, w.qres, w.qMass, reservoir, water, gas,
                                       static_cast<double>(w.controls.size())});
        for (const WellControl& c : w.controls)
            records.insert(records.end(),
                           {static_cast<double>(static_cast<int>(c.type)), c.isMax ? 1.0 : 0.0, c.target,
                            static_cast<double>(c.group), static_cast<double>(c.groupPhase)});
        records.push_back(static_cast<double>(w.injection.size()));
        records.insert(records.end(), w.injection.begin(), w.injection.end());
    }
    const std::vector<std::string> allNames = parallel::allGather(names);
    const std::vector<double> allRecords = parallel::allGather(records);

    // Only the fields read below are filled; the others keep their defaults. An allocation rule
    // that needs another field of Well needs it added to both the writing and the reading loop.
    std::vector<Well> gathered(allNames.size());
    RecordReader read(allRecords);
    for (std::size_t i = 0; i < allNames.size(); ++i) {
        Well& w = gathered[i];
        w.name = allNames[i];
        w.open = read.next() != 0.0;
        w.injector = read.next() != 0.0;
        w.ctl = static_cast<std::int32_t>(read.next());
        w.qo = read.next();
        w.qw = read.next();
        w.qg = read.next();
        w.qres = read.next();
        w.qMass = read.next();
        // Keyed by name, not index, so the reordering of the wells below leaves the volumes valid.
        // This needs names that are unique over the ranks.
        Volumes& v = volumes_[w.name];
        v.reservoir = read.next();
        v.water = read.next();
        v.gas = read.next();
        w.controls.resize(read.count());
        for (WellControl& c : w.controls) {
            c.type = static_cast<WellControlType>(static_cast<int>(read.next()));
            c.isMax = read.next() != 0.0;
            c.target = read.next();
            c.group = static_cast<std::int32_t>(read.next());
            c.groupPhase = static_cast<std::int32_t>(read.next());
        }
        w.injection.resize(read.count());
        for (double& x : w.injection) x = read.next();
    }
    wells_.reserve(gathered.size());
    // The order is complete before the first move and names each index once, so no moved-from well
    // is read.
    for (const std::size_t i : entryOrder(controls, allNames)) wells_.push_back(std::move(gathered[i]));
}

const RankedGroupAllocation::Volumes& RankedGroupAllocation::volumesOf(const Well& well, double p) const {
    const auto it = volumes_.find(well.name);
    // The exact comparison is intended: p has to be the very value averagePressure() returned, as
    // no volumes are held for another pressure.
    if (it == volumes_.end() || p != pressure_)
        throw std::logic_error("group allocation over ranks: no volumes of well " + well.name +
                               " at the pressure asked");
    return it->second;
}

double RankedGroupAllocation::wellPhaseRates(const Well& well, double p) {
    // A shut well moves nothing, as on one rank.
    return well.open ? volumesOf(well, p).reservoir : 0.0;
}

double RankedGroupAllocation::groupWeightedRate(const Well& well, double p, int phaseIndex) {
    const Volumes& v = volumesOf(well, p);
    // Any phase other than water gets the gas factor.
    return phaseIndex == kWaterPhase ? v.water : v.gas;
}

double RankedGroupAllocation::groupVolumeTotals() {
    // The model sums its own cells over the ranks: every rank takes the one total.
    return model_.fieldCompressibility();
}

// Matches by name because wells_ stands in the entry's order and the model's wells in their own.
// Runs after the allocation has written its targets into wells_.
void RankedGroupAllocation::keepOwnTargets() const {
    std::map<std::string, const Well*> byName;
    for (const Well& w : wells_) byName.emplace(w.name, &w);
    for (Well& own : model_.wells) {
        const auto it = byName.find(own.name);
        // Controls are paired by index below, so both copies must have the same number of them.
        if (it == byName.end() || it->second->controls.size() != own.controls.size())
            throw std::logic_error("group allocation over ranks: well " + own.name + " lost its record");
        const Well& shared = *it->second;
        // Only controls that come from a group (group >= 0) are overwritten; with groups -1 and 2,
        // the first control keeps its own target.
        for (std::size_t j = 0; j < own.controls.size(); ++j)
            if (own.controls[j].group >= 0) own.controls[j].target = shared.controls[j].target;
        // Copied whether set or not, so a flag left by an earlier allocation is replaced too.
        own.zeroGroupTarget = shared.zeroGroupTarget;
    }
}

void allocateOverRanks(ModelBase& model, GroupControls& controls) {
    // Has to come out alike on every rank: one that returned here would leave the others waiting
    // in the gathers.
    if (!controls.active()) return;
    // The allocation works on the adapter's copies; the model's own wells change only in the last
    // step.
    RankedGroupAllocation adapter(model, controls);
    controls.allocate(adapter);
    adapter.keepOwnTargets();
}

void storePotentialsOverRanks(const ModelBase& model, GroupControls& controls) {
    std::vector<std::string> names;
    std::vector<double> rates;
    for (const Well& w : model.wells) {
        if (!w.open) continue;
        names.push_back(w.name);
        const std::array<double, 4> q = model.wellPotential(w);
        rates.insert(rates.end(), q.begin(), q.end());
    }
    const std::vector<std::string> allNames = parallel::allGather(names);
    const std::vector<double> allRates = parallel::allGather(rates);
    // Each open well gives exactly four rates, so gathered well i owns entries 4i to 4i + 3; well
    // 2 reads 8 to 11.
    if (allRates.size() != 4 * allNames.size())
        throw std::logic_error("group allocation over ranks: potentials of a different well count");
    // Every rank stores all the wells, not just its own, so that later allocations start from the
    // same potentials everywhere.
    for (const std::size_t i : entryOrder(controls, allNames)) {
        const GroupControls::Potentials q{allRates[4 * i], allRates[4 * i + 1], allRates[4 * i + 2],
                                          allRates[4 * i + 3]};
        controls.storePotential(allNames[i], q);
    }
}

std::vector<std::string> gatherWellEvents(WellRules& rules) {
    std::vector<std::string> lines;
    std::vector<std::int32_t> keys;
    for (const WellEvent& e : rules.events) {
        lines.push_back(e.line);
        keys.insert(keys.end(), {static_cast<std::int32_t>(e.rule), e.position});
    }
    // The lines and keys are already copied, and clearing here keeps a later call from returning
    // them again.
    rules.events.clear();
    const std::vector<std::string> allLines = parallel::allGather(lines);
    const std::vector<std::int32_t> allKeys = parallel::allGather(keys);
    if (allKeys.size() != 2 * allLines.size())
        throw std::logic_error("well events over ranks: keys of a different line count");
    std::vector<WellEvent> gathered(allLines.size());
    for (std::size_t i = 0; i < gathered.size(); ++i)
        gathered[i] = WellEvent{static_cast<WellEventRule>(allKeys[2 * i]), allKeys[2 * i + 1], allLines[i]};
    std::vector<std::string> ordered;
    ordered.reserve(gathered.size());
    // Rule and position serve only to sort; the texts alone are returned.
    for (const std::size_t i : wellEventOrder(gathered)) ordered.push_back(std::move(gathered[i].line));
    return ordered;
}

}  // namespace zan
