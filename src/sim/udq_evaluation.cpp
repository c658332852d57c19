#include "sim/udq_evaluation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/case_spec.hpp"
#include "core/physical_constants.hpp"
#include "core/unit_factors.hpp"
#include "core/units.hpp"
#include "grid/grid.hpp"
#include "model/model_base.hpp"
#include "wells/well.hpp"

namespace zan {

UdqWellParts udqWellParts(const ModelBase& model) {
    UdqWellParts parts;
    const Grid& grid = model.grid;
    const std::int64_t nx = std::max(grid.nx, 1), ny = std::max(grid.ny, 1);
    for (const Well& w : model.wells) {
        std::vector<std::array<double, 3>> rates(w.perforations.size(), {0.0, 0.0, 0.0});
        Well probe = w;
        probe.controls.assign(1, WellControl{WellControlType::Bhp, w.injector, w.bhp, -1, 0});
        for (std::size_t i = 0; i < w.perforations.size(); ++i) {
            const Perforation& perf = w.perforations[i];
            UdqConnectionRow c;
            c.well = w.name;
            c.injector = w.injector;
            const auto active = static_cast<std::size_t>(perf.cell);
            const std::int64_t g = active < grid.activeCells.size() ? grid.activeCells[active] : 0;
            c.ijk = {static_cast<int>(g % nx) + 1, static_cast<int>((g / nx) % ny) + 1,
                     static_cast<int>(g / (nx * ny)) + 1};
            const double head =
                w.headsValid ? perf.dpHead : (perf.depth - w.refDepth) * w.density * kStandardGravity;
            c.pressure = w.bhp + (std::isfinite(head) ? head : 0.0);
            if (w.open && perf.open) {
                for (std::size_t k = 0; k < w.perforations.size(); ++k) probe.perforations[k].open = k == i;
                const std::array<double, 4> q = model.wellPotential(probe);
                rates[i] = {q[0] * w.onTime, q[1] * w.onTime, q[2] * w.onTime};
                c.oil = rates[i][0];
                c.water = rates[i][1];
                c.gas = rates[i][2];
            }
            parts.connections.push_back(std::move(c));
        }
        // A segment carries the inflows of the connections on it and on every segment upstream.
        const std::size_t n = w.segments.size();
        std::vector<std::array<double, 3>> flows(n, {0.0, 0.0, 0.0});
        for (std::size_t i = 0; i < w.perforations.size(); ++i) {
            std::int32_t s = w.perforations[i].seg;
            for (std::size_t climb = 0; s >= 0 && static_cast<std::size_t>(s) < n && climb < n; ++climb) {
                for (std::size_t p = 0; p < 3; ++p) flows[static_cast<std::size_t>(s)][p] += rates[i][p];
                s = w.segments[static_cast<std::size_t>(s)].outlet;
            }
        }
        for (std::size_t s = 0; s < n; ++s) {
            const double sign = w.injector ? -1.0 : 1.0;  // flow towards the head counts positive
            parts.segments.push_back({w.name, w.segments[s].number, w.injector, sign * flows[s][0],
                                      sign * flows[s][1], sign * flows[s][2], w.segments[s].p});
        }
    }
    return parts;
}

UdqRowSource::UdqRowSource(const UnitSystem& units, const std::vector<std::string>& groups,
                           const TableRow& row, const UdqWellParts* parts)
    : units_(units), groups_(groups), row_(row), parts_(parts) {
    for (const TableWell& w : row.wells) field_.add(w, w.efficiency);
    field_.addTotals(row.fieldTotalsBefore);
}

std::vector<udq::Entity> UdqRowSource::entities(udq::Category category) const {
    std::vector<udq::Entity> out;
    if (parts_ != nullptr && category == udq::Category::connection)
        for (const UdqConnectionRow& c : parts_->connections) out.push_back({c.well, c.ijk});
    if (parts_ != nullptr && category == udq::Category::segment)
        for (const UdqSegmentRow& s : parts_->segments) out.push_back({s.well, {s.number}});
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
    if (!vector.empty() && (vector[0] == 'C' || vector[0] == 'S')) return partValue(vector, entity, out);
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

bool UdqRowSource::partValue(std::string_view vector, const udq::Entity& entity, double& out) const {
    if (parts_ == nullptr) return false;
    const double L = units_.liquidVolume / units_.time, G = units_.gasVolume / units_.time;
    if (vector[0] == 'C') {
        for (const UdqConnectionRow& c : parts_->connections) {
            if (c.well != entity.name || c.ijk != entity.index) continue;
            const double produced = c.injector ? 0.0 : 1.0, injected = c.injector ? 1.0 : 0.0;
            if (vector == "COPR")
                out = produced * c.oil / L;
            else if (vector == "CWPR")
                out = produced * c.water / L;
            else if (vector == "CGPR")
                out = produced * c.gas / G;
            else if (vector == "CLPR")
                out = produced * (c.oil + c.water) / L;
            else if (vector == "CWIR")
                out = injected * c.water / L;
            else if (vector == "CGIR")
                out = injected * c.gas / G;
            else if (vector == "CPR")
                out = c.pressure / units_.pressure;
            else
                return false;
            return true;
        }
        return false;
    }
    for (const UdqSegmentRow& s : parts_->segments) {
        if (s.well != entity.name || entity.index.size() != 1 || s.number != entity.index[0]) continue;
        if (vector == "SOFR")
            out = s.oil / L;
        else if (vector == "SWFR")
            out = s.water / L;
        else if (vector == "SGFR")
            out = s.gas / G;
        else if (vector == "SPR")
            out = s.pressure / units_.pressure;
        else
            return false;
        return true;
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

bool UdqRun::readsWellParts(const CaseSpec& caseSpec) {
    if (readsParts_ < 0) {
        readsParts_ = 0;
        const auto part = [](const std::string& name) { return name[0] == 'C' || name[0] == 'S'; };
        for (const ReportStep& e : caseSpec.schedule) {
            for (const std::string& q : e.udq.names())
                if (part(q)) readsParts_ = 1;
            for (const UdqDefinition& d : e.udq.definitions)
                for (const std::string& v : udq::vectorsRead(d.tree))
                    if (part(v)) readsParts_ = 1;
        }
    }
    return readsParts_ == 1;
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
    // The connections and segments the entry's wells define, for the assignments over them.
    UdqWellParts parts;
    if (readsWellParts(caseSpec))
        for (const WellSpec& w : specs) {
            for (const PerforationSpec& p : w.perforations)
                parts.connections.push_back({w.name, {p.i + 1, p.j + 1, p.k + 1}, false, 0.0, 0.0, 0.0, 0.0});
            for (const SegmentSpec& s : w.segments)
                parts.segments.push_back({w.name, s.number, false, 0.0, 0.0, 0.0, 0.0});
        }
    const UdqRowSource source(udqUnits(caseSpec.units, schedule[entry].udq), groups, row, &parts);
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
                          const TableRow& row, const UdqWellParts* parts) {
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    if (current_ >= schedule.size()) return;
    if (!random_) random_ = std::make_unique<udq::RandomStream>(schedule[current_].udq.parameters.seed);
    const UdqRowSource source(udqUnits(caseSpec.units, schedule[current_].udq), groups, row, parts);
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
