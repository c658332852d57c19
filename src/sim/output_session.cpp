// The output files of a run: tables, results file and the carried rows of a resumed run; on a run
// spread over ranks, what the ranks hold gathered to rank 0, which writes the files.
#include "sim/output_session.hpp"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"
#include "wells/well.hpp"

namespace zan {

double FieldPressureSums::pressure() const {
    return hydrocarbonVolume > 0.0 ? hydrocarbonPressure / hydrocarbonVolume
           : poreVolume > 0.0      ? porePressure / poreVolume
                                   : 0.0;
}

std::vector<std::string> caseWellOrder(const CaseSpec& caseSpec) {
    std::vector<std::string> order;
    std::set<std::string> listed;
    for (const ReportStep& e : caseSpec.schedule)
        for (const WellSpec& s : e.wells)
            if (listed.insert(s.name).second) order.push_back(s.name);
    return order;
}

namespace {

// A table well as numbers (after its name, which travels apart): the flags, the values, then the
// segment pressures and component rates, each list after its length.
void packWell(const TableWell& w, std::vector<double>& out) {
    out.insert(out.end(), {w.injector ? 1.0 : 0.0,
                           w.open ? 1.0 : 0.0,
                           w.thpControlled ? 1.0 : 0.0,
                           w.onTime,
                           w.efficiency,
                           w.bhp,
                           w.thp,
                           w.qo,
                           w.qw,
                           w.qg,
                           w.cumOil,
                           w.cumWater,
                           w.cumGas,
                           w.qPolymer,
                           w.cumPolymer,
                           w.qSurfactant,
                           w.cumSurfactant,
                           w.qAlkaline,
                           w.cumAlkaline,
                           static_cast<double>(w.segmentPressures.size())});
    for (const auto& [number, p] : w.segmentPressures)
        out.insert(out.end(), {static_cast<double>(number), p});
    out.push_back(static_cast<double>(w.qComp.size()));
    out.insert(out.end(), w.qComp.begin(), w.qComp.end());
}

constexpr std::size_t kPackedWellValues = 20;  // before the segment pressures

// The next packed well of `in` from `at`; throws when the numbers end early.
TableWell unpackWell(const std::vector<double>& in, std::size_t& at, std::string name) {
    const auto take = [&](std::size_t n) {
        if (in.size() - at < n) throw std::runtime_error("summary row over ranks: a well's values end early");
        const double* v = in.data() + at;
        at += n;
        return v;
    };
    const double* v = take(kPackedWellValues);
    TableWell w;
    w.name = std::move(name);
    w.injector = v[0] != 0.0;
    w.open = v[1] != 0.0;
    w.thpControlled = v[2] != 0.0;
    double* fields[] = {&w.onTime,     &w.efficiency, &w.bhp,         &w.thp,           &w.qo,
                        &w.qw,         &w.qg,         &w.cumOil,      &w.cumWater,      &w.cumGas,
                        &w.qPolymer,   &w.cumPolymer, &w.qSurfactant, &w.cumSurfactant, &w.qAlkaline,
                        &w.cumAlkaline};
    for (std::size_t k = 0; k < std::size(fields); ++k) *fields[k] = v[3 + k];
    const auto segments = static_cast<std::size_t>(v[19]);
    const double* s = take(2 * segments);
    for (std::size_t k = 0; k < segments; ++k)
        w.segmentPressures.emplace_back(static_cast<std::int32_t>(s[2 * k]), s[2 * k + 1]);
    const auto components = static_cast<std::size_t>(*take(1));
    const double* q = take(components);
    w.qComp.assign(q, q + components);
    return w;
}

}  // namespace

void wholeTableRow(TableRow& row, const FieldPressureSums& sums, const std::vector<std::string>& wellOrder) {
    if (parallel::rankCount() == 1) {
        row.fieldPressure = sums.pressure();
        return;
    }
    // The sums of the cells and of the groups, summed in rank order: each group's ten sums after a
    // flag that it is known to the group controls (the same on every rank).
    std::vector<double> summed = {sums.hydrocarbonVolume, sums.hydrocarbonPressure, sums.poreVolume,
                                  sums.porePressure};
    for (const std::optional<WellSums>& g : row.groups) {
        const WellSums s = g.value_or(WellSums{});
        summed.insert(summed.end(), {g ? 1.0 : 0.0, s.producedOilRate, s.producedWaterRate, s.producedGasRate,
                                     s.injectedWaterRate, s.injectedGasRate, s.producedOil, s.producedWater,
                                     s.producedGas, s.injectedWater, s.injectedGas});
    }
    parallel::sumInRankOrder(summed);
    const FieldPressureSums whole{summed[0], summed[1], summed[2], summed[3]};
    row.fieldPressure = whole.pressure();
    for (std::size_t g = 0; g < row.groups.size(); ++g) {
        const double* v = summed.data() + 4 + 11 * g;
        if (v[0] == 0.0) {
            row.groups[g].reset();
            continue;
        }
        WellSums s;
        double* fields[] = {&s.producedOilRate,   &s.producedWaterRate, &s.producedGasRate,
                            &s.injectedWaterRate, &s.injectedGasRate,   &s.producedOil,
                            &s.producedWater,     &s.producedGas,       &s.injectedWater,
                            &s.injectedGas};
        for (std::size_t k = 0; k < std::size(fields); ++k) *fields[k] = v[1 + k];
        row.groups[g] = s;
    }

    // The wells of every rank, then in the case's order.
    std::vector<std::string> names;
    std::vector<double> packed;
    for (const TableWell& w : row.wells) {
        names.push_back(w.name);
        packWell(w, packed);
    }
    const std::vector<std::string> allNames = parallel::allGather(names);
    const std::vector<double> allPacked = parallel::allGather(packed);
    std::vector<TableWell> wells;
    wells.reserve(allNames.size());
    std::size_t at = 0;
    for (const std::string& name : allNames) wells.push_back(unpackWell(allPacked, at, name));
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < wellOrder.size(); ++i) position.emplace(wellOrder[i], i);
    std::stable_sort(wells.begin(), wells.end(), [&](const TableWell& a, const TableWell& b) {
        const auto pa = position.find(a.name), pb = position.find(b.name);
        const std::size_t ka = pa == position.end() ? wellOrder.size() : pa->second;
        const std::size_t kb = pb == position.end() ? wellOrder.size() : pb->second;
        return ka < kb;
    });
    row.wells = std::move(wells);
}

bool OutputSession::writes() const {
    return !domain || domain->rank == 0;
}

bool OutputSession::resultsOpen() const {
    return domain ? resultsOpen_ : sresOpen;
}

void OutputSession::openSummary(const std::string& prefix, const CaseSpec& caseSpec,
                                const TableOptions& columns, bool resultsFile, const Grid& grid,
                                const std::vector<CellStatic>& cells) {
    if (!domain) {
        tables.open(prefix, caseSpec, columns);
        if (resultsFile) openSres(prefix, caseSpec, grid, cells);
        resultsOpen_ = sresOpen;
        return;
    }
    // Every rank knows the columns; rank 0 makes the files, over the whole grid.
    wellOrder_ = caseWellOrder(caseSpec);
    if (!writes()) tables.open(prefix, caseSpec, columns, false);
    parallel::onRankZero([&] {
        tables.open(prefix, caseSpec, columns);
        if (!resultsFile) return;
        if (!domain->wholeGrid || !domain->wholeCells)
            throw std::logic_error("the results file of a run over ranks needs the whole grid on rank 0");
        openSres(prefix, caseSpec, *domain->wholeGrid, *domain->wholeCells);
    });
    resultsOpen_ = parallel::broadcastText(sresOpen ? "1" : "") == "1";
}

void OutputSession::openSres(const std::string& prefix, const CaseSpec& caseSpec, const Grid& grid,
                             const std::vector<CellStatic>& cells) {
    const std::string path = prefix + ".sres.h5";
    try {
        sres.setRunFile(true);
        // Opened before this run's first image may replace it under the same name.
        std::unique_ptr<SresBaseFile> base;
        if (!sresCarryPath.empty()) base = std::make_unique<SresBaseFile>(sresCarryPath);
        // A run on one thread writes the file, its first image included, on the writer's own thread;
        // on a team the chunks are packed on the team, which a second thread would compete with.
        sres.setBackground(omp_get_max_threads() == 1);
        writeSresStatic(sres, path, caseSpec, grid, cells);
        std::vector<std::string> names, units;
        tables.resultsColumns(names, units);
        sres.setSummaryColumns(names, units);
        if (base) carryReports(*base);
        sresOpen = true;
    } catch (const std::exception& e) {
        // A results file that cannot be made is done without; a failed write (a full disk) is an
        // error of the run, as on every other output.
        if (std::string_view(e.what()).starts_with("cannot write " + path + ": ")) throw;
        std::fprintf(stderr, "warning: SRES output disabled: %s\n", e.what());
    }
}

void OutputSession::carryReports(const SresBaseFile& base) {
    if (!base.isOpen()) {
        std::fprintf(stderr,
                     "warning: restart: the base run's results file %s is not continued (%s); %s holds "
                     "only the reports of this run\n",
                     base.path().c_str(), base.fault().c_str(), sres.path().c_str());
        return;
    }
    const SresCarry carry = sres.carryReports(base, sresCarryDay);
    trackedWells.insert(carry.wells.begin(), carry.wells.end());
    // A base killed after its restart file and before its results file held the restart's report.
    if (carry.note.empty() && (carry.steps == 0 || carry.lastStepDay < sresCarryDay * (1 - 1e-12) - 1e-9)) {
        char last[64] = "none";
        if (carry.steps > 0) std::snprintf(last, sizeof last, "day %.10g", carry.lastStepDay);
        std::fprintf(stderr,
                     "warning: restart: the base run's results file %s ends before the restart at day %.10g "
                     "(its last step: %s); %s misses the report steps in between\n",
                     base.path().c_str(), sresCarryDay, last, sres.path().c_str());
    }
    if (!carry.note.empty())
        std::fprintf(stderr,
                     "warning: restart: the base run's results file %s: %s; %s keeps %zu of its steps "
                     "and %zu of its summary rows\n",
                     base.path().c_str(), carry.note.c_str(), sres.path().c_str(), carry.steps, carry.rows);
}

void OutputSession::settleResults() const {
    if (sresOpen) sres.waitForQueue();
}

void OutputSession::writeSummaryRow(const TableRow& row, double t) {
    onWriter([&] {
        tables.writeSummaryRow(row);
        writeSresSummaryRow(t);
    });
}

void OutputSession::writeSresSummaryRow(double t) {
    if (!sresOpen) return;
    sres.appendSummaryRow(t / kSecondsPerDay, summaryRowValues(tables.lastRow()));
    sres.flushSummary();
}

void OutputSession::writeSideTables(const TableRow& row) {
    onWriter([&] { tables.writeSideTables(row); });
}

namespace {

// The local arrays of a rank (own cells, then ghosts) as whole-grid arrays on rank 0, in one gather
// of all of them cell by cell; empty on the other ranks. Throws on every rank when the ranks hold
// different numbers of arrays.
std::vector<ReportArray> wholeArrays(const std::vector<ReportArray>& arrays,
                                     const parallel::RankDomain& domain) {
    const auto count = static_cast<double>(arrays.size());
    if (parallel::maxOverRanks(count) != parallel::minOverRanks(count))
        throw std::runtime_error("results step over ranks: the ranks hold different report arrays");
    const std::size_t k = arrays.size();
    if (k == 0) return {};
    const auto owned = static_cast<std::size_t>(domain.owned);
    std::string fault;
    for (const ReportArray& a : arrays)
        if (a.values.size() < owned && fault.empty())
            fault = "results step over ranks: array " + a.name + " misses own cells on rank " +
                    std::to_string(domain.rank);
    fault = parallel::firstFault(fault);
    if (!fault.empty()) throw std::runtime_error(fault);
    std::vector<double> local(owned * k, 0.0);
    for (std::size_t a = 0; a < k; ++a)
        for (std::size_t c = 0; c < owned; ++c) local[c * k + a] = arrays[a].values[c];
    const std::vector<double> whole = parallel::gatherCells(local, static_cast<int>(k), domain);
    if (domain.rank != 0) return {};
    std::vector<ReportArray> out(k);
    const auto cells = static_cast<std::size_t>(domain.wholeActiveCount);
    for (std::size_t a = 0; a < k; ++a) {
        out[a].name = arrays[a].name;
        out[a].unit = arrays[a].unit;
        out[a].values.resize(cells);
        for (std::size_t c = 0; c < cells; ++c) out[a].values[c] = whole[c * k + a];
    }
    return out;
}

}  // namespace

void OutputSession::writeSresStep(double t, const Grid& grid, const std::vector<ReportArray>& arrays) {
    if (!domain) {
        if (!sresOpen) return;
        sres.writeStep(t / kSecondsPerDay, grid, arrays);
        return;
    }
    if (!resultsOpen_) return;
    const std::vector<ReportArray> whole = wholeArrays(arrays, *domain);
    parallel::onRankZero([&] { sres.writeStep(t / kSecondsPerDay, *domain->wholeGrid, whole); });
}

void OutputSession::writeSresActiveStatic(const ReportArraySpec& spec, const UnitSystem& units,
                                          const Grid& grid, const std::vector<double>& values) {
    if (!domain) {
        if (sresOpen) zan::writeSresActiveStatic(sres, spec, units, grid, values);
        return;
    }
    if (!resultsOpen_) return;
    const std::vector<double> whole = parallel::gatherCells(values, 1, *domain);
    parallel::onRankZero([&] { zan::writeSresActiveStatic(sres, spec, units, *domain->wholeGrid, whole); });
}

void OutputSession::trackWells(const std::vector<Well>& wells, const Grid& grid, const UnitSystem& units) {
    if (!domain) {
        if (!sresOpen) return;
        for (const Well& w : wells) {
            if (!trackedWells.insert(w.name).second) continue;
            SresWell track{w.name, w.injector, {}};
            for (const Perforation& p : w.perforations) track.perforationCells.push_back(p.cell);
            sres.writeWellTracks(track, grid, units);
        }
        return;
    }
    if (!resultsOpen_) return;
    // Every rank's wells: name, kind and the whole grid's active index of each perforated cell.
    std::vector<std::string> names;
    std::vector<std::int32_t> packed;
    std::string fault;
    for (const Well& w : wells) {
        names.push_back(w.name);
        packed.push_back(w.injector ? 1 : 0);
        packed.push_back(static_cast<std::int32_t>(w.perforations.size()));
        for (const Perforation& p : w.perforations) {
            const bool known = p.cell >= 0 && static_cast<std::size_t>(p.cell) < domain->localToWhole.size();
            if (!known && fault.empty()) fault = "well " + w.name + ": a perforated cell is not on its rank";
            packed.push_back(known ? domain->localToWhole[static_cast<std::size_t>(p.cell)] : -1);
        }
    }
    const std::vector<std::string> allNames = parallel::allGather(names);
    const std::vector<std::int32_t> allPacked = parallel::allGather(packed);
    fault = parallel::firstFault(fault);
    if (!fault.empty()) throw std::runtime_error("well tracks over ranks: " + fault);
    parallel::onRankZero([&] {
        std::vector<SresWell> tracks;
        std::size_t at = 0;
        for (const std::string& name : allNames) {
            if (allPacked.size() - at < 2)
                throw std::runtime_error("well tracks over ranks: the wells end early");
            SresWell track{name, allPacked[at] != 0, {}};
            const auto perforations = static_cast<std::size_t>(allPacked[at + 1]);
            at += 2;
            if (allPacked.size() - at < perforations)
                throw std::runtime_error("well tracks over ranks: the wells end early");
            track.perforationCells.assign(allPacked.begin() + static_cast<std::ptrdiff_t>(at),
                                          allPacked.begin() + static_cast<std::ptrdiff_t>(at + perforations));
            at += perforations;
            tracks.push_back(std::move(track));
        }
        // In the order a run of one rank writes them.
        std::map<std::string, std::size_t> position;
        for (std::size_t i = 0; i < wellOrder_.size(); ++i) position.emplace(wellOrder_[i], i);
        const auto key = [&](const SresWell& w) {
            const auto p = position.find(w.name);
            return p == position.end() ? wellOrder_.size() : p->second;
        };
        std::stable_sort(tracks.begin(), tracks.end(),
                         [&](const SresWell& a, const SresWell& b) { return key(a) < key(b); });
        for (const SresWell& track : tracks)
            if (trackedWells.insert(track.name).second)
                sres.writeWellTracks(track, *domain->wholeGrid, units);
    });
}

void OutputSession::close(bool complete) {
    onWriter([&] {
        tables.close();
        if (!sresOpen) return;
        if (complete)
            sres.markComplete();
        else
            sres.waitForQueue();
    });
}

void OutputSession::carryOver() {
    onWriter([&] {
        if (writes()) tables.carryOver(summaryCarry, massesCarry, wellCompCarry);
    });
}

void OutputSession::onWriter(const std::function<void()>& work) const {
    if (domain)
        parallel::onRankZero(work);
    else
        work();
}

}  // namespace zan
