#include "sim/udq_evaluation.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/case_spec.hpp"
#include "core/unit_factors.hpp"
#include "core/units.hpp"
#include "wells/well.hpp"

namespace zan {

UdqRowSource::UdqRowSource(const UnitSystem& units, const std::vector<std::string>& groups,
                           const TableRow& row)
    : units_(units), groups_(groups), row_(row) {
    for (const TableWell& w : row.wells) field_.add(w, w.efficiency);
    field_.addTotals(row.fieldTotalsBefore);
}

std::vector<udq::Entity> UdqRowSource::entities(udq::Category category) const {
    std::vector<udq::Entity> out;
    if (category == udq::Category::well)
        for (const TableWell& w : row_.wells) out.push_back({w.name, {}});
    if (category == udq::Category::group) {
        // FIELD heads the tree and is a group of every group set, as in ECLIPSE and Flow.
        out.push_back({"FIELD", {}});
        for (const std::string& g : groups_) out.push_back({g, {}});
    }
    return out;
}

bool UdqRowSource::value(std::string_view vector, const udq::Entity& entity, double& out) const {
    if (vector == "TIME") {
        out = row_.time / udqTimeUnit(units_);
        return true;
    }
    if (vector == "FPR") {
        out = row_.fieldPressure / units_.pressure;
        return true;
    }
    if (vector.size() != 4) return false;
    if (vector[0] == 'F') return fromSums(field_, vector.substr(1), out);
    if (vector[0] == 'W') {
        const TableWell* w = nullptr;
        for (const TableWell& x : row_.wells)
            if (x.name == entity.name) w = &x;
        if (w == nullptr) return false;
        if (vector == "WBHP") {
            out = w->open ? w->bhp / units_.pressure : 0.0;
            return true;
        }
        WellSums sums;
        sums.add(*w, w->onTime);
        return fromSums(sums, vector.substr(1), out);
    }
    if (vector[0] == 'G') {
        if (entity.name == "FIELD") return fromSums(field_, vector.substr(1), out);
        for (std::size_t g = 0; g < groups_.size() && g < row_.groups.size(); ++g)
            if (groups_[g] == entity.name && row_.groups[g])
                return fromSums(*row_.groups[g], vector.substr(1), out);
        return false;
    }
    return false;
}

bool UdqRowSource::fromSums(const WellSums& s, std::string_view tail, double& out) const {
    const double T = units_.time, L = units_.liquidVolume, G = units_.gasVolume;
    if (tail == "OPR")
        out = s.producedOilRate * T / L;
    else if (tail == "WPR")
        out = s.producedWaterRate * T / L;
    else if (tail == "GPR")
        out = s.producedGasRate * T / G;
    else if (tail == "LPR")
        out = (s.producedOilRate + s.producedWaterRate) * T / L;
    else if (tail == "OPT")
        out = s.producedOil / L;
    else if (tail == "WPT")
        out = s.producedWater / L;
    else if (tail == "GPT")
        out = s.producedGas / G;
    else if (tail == "LPT")
        out = (s.producedOil + s.producedWater) / L;
    else if (tail == "WIR")
        out = s.injectedWaterRate * T / L;
    else if (tail == "GIR")
        out = s.injectedGasRate * T / G;
    else if (tail == "WIT")
        out = s.injectedWater / L;
    else if (tail == "GIT")
        out = s.injectedGas / G;
    else if (tail == "WCT") {
        const double liquid = s.producedOilRate + s.producedWaterRate;
        out = liquid > 0.0 ? s.producedWaterRate / liquid : 0.0;
    } else if (tail == "GOR") {
        out = s.producedOilRate > 0.0 ? (s.producedGasRate / G) / (s.producedOilRate / L) : 0.0;
    } else {
        return false;
    }
    return true;
}

bool UdqRun::used(const CaseSpec& caseSpec) {
    if (used_ < 0) {
        used_ = 0;
        for (const ReportStep& e : caseSpec.schedule)
            if (!e.udq.empty()) used_ = 1;
    }
    return used_ == 1;
}

void UdqRun::startEntry(const CaseSpec& caseSpec, std::size_t entry, const std::vector<WellSpec>& specs,
                        const std::vector<std::string>& groups, const std::vector<std::string>& wells) {
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    if (entry >= schedule.size()) return;
    if (nextEntry_ == 0 && entry > 0) warnFrozenBefore(caseSpec, entry);
    current_ = entry;
    if (!random_) random_ = std::make_unique<udq::RandomStream>(schedule[entry].udq.parameters.seed);
    // The assignments need the wells and groups only.
    TableRow row;
    for (const std::string& name : wells) {
        row.wells.emplace_back();
        row.wells.back().name = name;
    }
    row.groups.resize(groups.size());
    const UdqRowSource source(udqUnits(caseSpec.units, schedule[entry].udq), groups, row);
    try {
        for (; nextEntry_ <= entry; ++nextEntry_) values_.startStep(schedule[nextEntry_].udq, source);
    } catch (const udq::UdqError& e) {
        throw std::runtime_error(std::string("user quantity ") + e.what());
    }
    bindings_.clear();
    for (const WellSpec& w : specs)
        for (std::size_t c = 0; c < w.constraints.size(); ++c)
            if (!w.constraints[c].uda.empty())
                bindings_.push_back({w.name, c, w.constraints[c].kind, w.constraints[c].uda});
}

void UdqRun::warnFrozenBefore(const CaseSpec& caseSpec, std::size_t entry) const {
    const std::vector<UdqDefinition>& before = caseSpec.schedule[entry - 1].udq.definitions;
    std::string names;
    int count = 0;
    for (const UdqDefinition& d : caseSpec.schedule[entry].udq.definitions) {
        if (d.update != UdqUpdate::off) continue;
        if (std::none_of(before.begin(), before.end(),
                         [&](const UdqDefinition& b) { return b.name == d.name; }))
            continue;
        names += (names.empty() ? "" : ", ") + d.name;
        ++count;
    }
    if (count > 0)
        std::printf(
            "  warning: the run begins at report %zu: user %s %s, kept from an earlier evaluation (UPDATE "
            "OFF "
            "or NEXT), %s no value to start from and %s undefined until evaluated again\n",
            entry + 1, count == 1 ? "quantity" : "quantities", names.c_str(), count == 1 ? "has" : "have",
            count == 1 ? "stays" : "stay");
}

void UdqRun::evaluateStep(const CaseSpec& caseSpec, const std::vector<std::string>& groups,
                          const TableRow& row) {
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    if (current_ >= schedule.size()) return;
    if (!random_) random_ = std::make_unique<udq::RandomStream>(schedule[current_].udq.parameters.seed);
    const UdqRowSource source(udqUnits(caseSpec.units, schedule[current_].udq), groups, row);
    stepEnded_ = true;
    try {
        values_.evaluate(schedule[current_].udq, source, *random_);
    } catch (const udq::UdqError& e) {
        throw std::runtime_error(std::string("user quantity ") + e.what());
    }
}

void UdqRun::fillColumns(const CaseSpec& caseSpec, const std::vector<UdqColumn>& columns,
                         TableRow& row) const {
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    const double undefined =
        schedule.empty() ? 0.0
                         : schedule[std::min(current_, schedule.size() - 1)].udq.parameters.undefinedValue;
    // The row of the initial state ends no time step: it writes every quantity undefined.
    row.udq.clear();
    for (const UdqColumn& c : columns)
        row.udq.push_back(stepEnded_ ? values_.output(c.name, udq::Entity{c.entity, {}}, undefined)
                                     : undefined);
}

double UdqRun::valueOf(const CaseSpec& caseSpec, const std::string& quantity,
                       const std::string& entity) const {
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    const double undefined =
        schedule.empty() ? 0.0
                         : schedule[std::min(current_, schedule.size() - 1)].udq.parameters.undefinedValue;
    const udq::Entity at{quantity[0] == 'F' ? std::string() : entity, {}};
    return values_.output(quantity, at, undefined);
}

void UdqRun::applyToControls(const CaseSpec& caseSpec, std::vector<Well>& wells,
                             std::vector<GroupSpec>& groups) const {
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    if (schedule.empty()) return;
    const UnitSystem u = udqUnits(caseSpec.units, schedule[std::min(current_, schedule.size() - 1)].udq);
    const double liquidRate = u.liquidVolume / u.time, gasRate = u.gasVolume / u.time;
    for (const WellBinding& b : bindings_) {
        for (Well& w : wells) {
            if (w.name != b.well || b.control >= w.controls.size()) continue;
            WellControl& c = w.controls[b.control];
            if (c.type != b.kind || c.group >= 0) continue;
            const double v = valueOf(caseSpec, b.quantity, b.well);
            using K = WellControlType;
            if (b.kind == K::Bhp || b.kind == K::Thp)
                c.target = v * u.pressure;
            else  // a rate below zero holds the well at no flow
                c.target = std::max(0.0, v) * (b.kind == K::Stg ? gasRate : liquidRate);
        }
    }
    // A group target not above zero is none, as the imported numbers are.
    const auto rate = [&](double& target, const std::string& quantity, const std::string& group,
                          double unit) {
        if (quantity.empty()) return;
        const double v = valueOf(caseSpec, quantity, group);
        target = v > 0.0 ? v * unit : -1.0;
    };
    for (GroupSpec& g : groups) {
        rate(g.oilRate, g.oilRateUda, g.name, liquidRate);
        rate(g.waterRate, g.waterRateUda, g.name, liquidRate);
        rate(g.gasRate, g.gasRateUda, g.name, gasRate);
        rate(g.liquidRate, g.liquidRateUda, g.name, liquidRate);
        rate(g.reservoirRate, g.reservoirRateUda, g.name, liquidRate);
        for (GroupInjectionSpec* inj : {&g.waterInjection, &g.gasInjection}) {
            rate(inj->surfaceRate, inj->surfaceRateUda, g.name,
                 inj == &g.gasInjection ? gasRate : liquidRate);
            rate(inj->reservoirRate, inj->reservoirRateUda, g.name, liquidRate);
            if (!inj->reinjectionFractionUda.empty())
                inj->reinjectionFraction = valueOf(caseSpec, inj->reinjectionFractionUda, g.name);
            if (!inj->voidageFractionUda.empty())
                inj->voidageFraction = valueOf(caseSpec, inj->voidageFractionUda, g.name);
        }
    }
}

void UdqRun::writeRestart(RestartBuffer& buffer) const {
    std::string layout;
    std::vector<double> numbers;
    values_.save(layout, numbers);
    appendRestartText(buffer, "udq.layout", layout);
    appendRestartDoubles(buffer, "udq.values", numbers);
    // The generator's state as its bits: a signed record holds every 64-bit pattern.
    const std::uint64_t state = random_ ? random_->state() : 0;
    appendRestartInts(buffer, "udq.run",
                      {static_cast<std::int64_t>(nextEntry_), static_cast<std::int64_t>(current_),
                       stepEnded_ ? 1 : 0, random_ ? 1 : 0, static_cast<std::int64_t>(state)});
}

void UdqRun::readRestart(const RestartFile& file) {
    if (!file.has("udq.layout") || !file.has("udq.values") || !file.has("udq.run"))
        file.fail(
            "restart of a case with user quantities (UDQ) from a file without their values is not "
            "supported yet");
    const std::vector<std::uint64_t> run = file.getWords("udq.run", kRestartInts);
    if (run.size() != 5 || run[0] > (std::uint64_t{1} << 31) || run[1] > (std::uint64_t{1} << 31) ||
        run[2] > 1 || run[3] > 1)
        file.fail("record 'udq.run' has an unexpected layout");
    try {
        values_.restore(file.getString("udq.layout"), file.getDoubles("udq.values"));
    } catch (const std::runtime_error& e) {
        file.fail(e.what());
    }
    nextEntry_ = static_cast<std::size_t>(run[0]);
    current_ = static_cast<std::size_t>(run[1]);
    stepEnded_ = run[2] != 0;
    random_.reset();
    if (run[3] != 0) {
        random_ = std::make_unique<udq::RandomStream>(0);
        random_->setState(run[4]);
    }
}

}  // namespace zan
