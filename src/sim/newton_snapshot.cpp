// Iterate copies and the backtracking snapshot of the Newton loop.
#include "sim/newton_snapshot.hpp"

#include <algorithm>
#include <cstdio>

#include "sim/newton_rules.hpp"
#include "solvers/team_vectors.hpp"
#include "wells/well.hpp"

namespace zan {

void takeIterate(const IterateHost& host, Iterate& it, std::int32_t k) {
    it.x = host.iterateUnknowns();
    it.state = host.iteratePhaseStates();
    it.control.clear();
    it.bhp.clear();
    it.heads.clear();
    it.segments.clear();
    it.headChange.clear();
    it.zeroGroupTarget.clear();
    for (const Well& w : host.iterateWells()) {
        it.control.push_back(w.ctl);
        it.zeroGroupTarget.push_back(w.zeroGroupTarget ? 1 : 0);
        it.bhp.push_back(w.bhp);
        std::vector<double>& heads = it.heads.emplace_back();
        for (const Perforation& p : w.perforations) heads.push_back(p.dpHead);
        it.segments.push_back(w.segments);
        it.headChange.push_back(w.headChange);
    }
    it.iteration = k;
    it.valid = true;
}

void restoreIterate(IterateHost& host, const Iterate& it) {
    host.restoreCells(it.x, it.state);
    std::vector<Well>& wells = host.iterateWells();
    const std::size_t n = std::min(wells.size(), it.bhp.size());
    for (std::size_t w = 0; w < n; ++w) {
        Well& well = wells[w];
        well.ctl = it.control[w];
        well.bhp = it.bhp[w];
        if (w < it.zeroGroupTarget.size()) well.zeroGroupTarget = it.zeroGroupTarget[w] != 0;
        if (w >= it.heads.size() || it.heads[w].size() != well.perforations.size() ||
            it.segments[w].size() != well.segments.size())
            continue;
        for (std::size_t k = 0; k < well.perforations.size(); ++k)
            well.perforations[k].dpHead = it.heads[w][k];
        well.segments = it.segments[w];
        well.headChange = it.headChange[w];
    }
}

void NewtonSnapshot::startStep() {
    backtracks_ = 0;
    iterate_.valid = false;
    lastCnv_ = -1.0;
}

void NewtonSnapshot::save(const IterateHost& host) {
    takeIterate(host, iterate_, -1);
}

void NewtonSnapshot::keepStep(const IterateHost& host) {
    bhpStep_.clear();
    if (!iterate_.valid) return;
    const std::vector<Well>& wells = host.iterateWells();
    const std::size_t nWells = std::min(wells.size(), iterate_.bhp.size());
    for (std::size_t w = 0; w < nWells; ++w) bhpStep_.push_back(wells[w].bhp - iterate_.bhp[w]);
}

bool NewtonSnapshot::backtrack(IterateHost& host, const BacktrackLimits& limits, std::int32_t k,
                               double measure, std::vector<double>& update, std::int32_t verbose) {
    if (!newtonrules::backtrackApplies(limits.enabled, iterate_.valid, k, backtracks_, limits.maxBacktracks,
                                       lastCnv_, measure, limits.growthFactor))
        return false;
    ++backtracks_;
    restoreIterate(host, iterate_);
    scaleOnTeam(update.data(), update.size(), 0.5);
    host.applyCellUpdate(update);
    std::vector<Well>& wells = host.iterateWells();
    const std::size_t nWells = std::min(wells.size(), iterate_.bhp.size());
    for (std::size_t w = 0; w < nWells && w < bhpStep_.size(); ++w) {
        bhpStep_[w] *= 0.5;
        wells[w].bhp = iterate_.bhp[w] + bhpStep_[w];
    }
    if (verbose >= 2)
        std::printf("        backtrack %d: residual %.3e after %.3e, half the update\n", backtracks_, measure,
                    lastCnv_);
    return true;
}

}  // namespace zan
