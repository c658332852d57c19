#pragma once
// Time levels of the cell model: the saved state at the start of a step with the add-ons' growing
// histories, the dissolution-rate limits of a step, the add-ons' advance after an accepted step, and
// the amounts in place.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/add_on_view_impl.hpp"
#include "model/cell_loop.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
void Model<N>::saveTimeLevel() {
    // Irreversible compaction follows the lowest pressure of the saved time levels: the values at the
    // level itself do not move (the lower of p and the old lowest is the new lowest), only the
    // derivatives of the cells standing above it.
    if (options.rockCompaction.irreversible && !options.rockCompaction.tables.empty()) {
        const std::size_t cellsHeld = x.size() / static_cast<std::size_t>(N);
        if (rockLowestPressure_.size() != cellsHeld)
            rockLowestPressure_.assign(cellsHeld, std::numeric_limits<double>::infinity());
        for (std::size_t i = 0; i < cellsHeld; ++i)
            rockLowestPressure_[i] = std::min(rockLowestPressure_[i], x[i * static_cast<std::size_t>(N)]);
        invalidateCellProperties();
    }
    updateCellProperties();
    const std::size_t n = props.size();

    if (!hyst_.empty()) {
        parallelForItems(static_cast<int>(n), [&](int c) {
            const std::size_t i = static_cast<std::size_t>(c);
            HysteresisState& h = hyst_.at(i);
            const auto& s = props[i].saturation;
            h.updateReversal(hystOptions_, satTables_.at(static_cast<std::size_t>(cells[i].rockType)),
                             satTables_.at(static_cast<std::size_t>(h.imbibitionTable)), s[0].value,
                             s[1].value, s[2].value);
        });
        // The scanning curves moved: the relative permeabilities are evaluated again when next asked.
        invalidateCellProperties();
    }

    if (rates_.rsLimited() || std::isfinite(rates_.drvdt)) {
        level_.rsRef.resize(n);
        level_.rvRef.resize(n);
        parallelForItems(static_cast<int>(n), [&](int c) {
            const std::size_t i = static_cast<std::size_t>(c);
            level_.rsRef[i] = props[i].phaseProps.rs;
            level_.rvRef[i] = props[i].phaseProps.rv;
        });
    }

    // Histories of the add-ons grow from the evaluated cells.
    {
        const detail::AddOnView<N> view(*this);
        for (const auto& addOn : addOns()) addOn->saveTimeLevel(view);
    }

    resizeFrozenStates();

    // Copied on the team: the records are hundreds of megabytes on a large grid.
    level_.accOld.resize(n * N);
    parallelForItems(static_cast<int>(n), [&](int c) {
        const std::size_t i = static_cast<std::size_t>(c);
        for (int j = 0; j < N; ++j)
            level_.accOld[i * N + static_cast<std::size_t>(j)] = props[i].accumulation[j].value;
    });

    // Fluids without phase states report well rates with surface factors of the well's own mixture.
    if (!fluid->usesPhaseStates()) {
        const std::size_t nc = static_cast<std::size_t>(nComponents);
        for (Well& well : wells) {
            std::vector<double> w(nc, 0.0);
            if (well.injector && !well.injection.empty()) {
                for (std::size_t i = 0; i < std::min(nc, well.injection.size()); ++i)
                    w[i] = std::max(0.0, well.injection[i]);
            } else if (!well.qComp.empty()) {
                for (std::size_t i = 0; i < std::min(nc, well.qComp.size()); ++i)
                    w[i] = std::fabs(well.qComp[i]);
            } else {
                continue;
            }
            double sum = 0.0;
            for (double v : w) sum += v;
            if (!(sum > 0.0)) continue;
            for (double& v : w) v /= sum;
            const auto factors = fluid->surfaceVolumeFactors(0, w.data());
            well.sf.resize(factors.size());
            for (std::size_t c = 0; c < factors.size(); ++c)
                well.sf[c] = {factors[c][0], factors[c][1], factors[c][2]};
        }
    }

    level_.xOld = x;
    level_.stateOld = state;
    newton_.switched.assign(n, 0);
    level_.bhpOld.resize(wells.size());
    level_.wellboreOld.resize(wells.size());
    for (std::size_t w = 0; w < wells.size(); ++w) {
        const Well& well = wells[w];
        level_.bhpOld[w] = well.bhp;
        WellboreLevel& saved = level_.wellboreOld[w];
        saved.heads.resize(well.perforations.size());
        for (std::size_t k = 0; k < well.perforations.size(); ++k)
            saved.heads[k] = well.perforations[k].dpHead;
        saved.headsValid = well.headsValid;
        saved.segments = well.segments;
    }
}

template <int N>
void Model<N>::beginStep(double dt) {
    {
        const detail::AddOnView<N> view(*this);
        for (const auto& addOn : addOns()) addOn->beginStep(view, dt);
    }
    const bool rsLimited = rates_.rsLimited();
    const bool rvLimited = std::isfinite(rates_.drvdt);
    if (!rsLimited && !rvLimited) {
        if (level_.dissolutionLimitsSet) {
            fluid->setDissolutionLimits({}, {});
            level_.dissolutionLimitsSet = false;
            invalidateCellProperties();
        }
        return;
    }
    const std::size_t n = cells.size();
    constexpr double kUnlimited = std::numeric_limits<double>::infinity();
    std::vector<double> rsMax;
    std::vector<double> rvMax;
    if (rsLimited) {
        // A cell without a saved reference (no time level saved since the limit was set) stays unlimited.
        rsMax.assign(n, kUnlimited);
        for (std::size_t c = 0; c < std::min(n, level_.rsRef.size()); ++c) {
            const bool noFreeGas = c < props.size() && props[c].saturation[2].value <= 1e-7;
            const RegionDrsdt limit = rates_.rsLimit(cells[c].pvtRegion);
            rsMax[c] = limit.freeGasOnly && noFreeGas ? kUnlimited : level_.rsRef[c] + limit.maxRate * dt;
        }
    }
    if (rvLimited) {
        rvMax.assign(n, kUnlimited);
        for (std::size_t c = 0; c < std::min(n, level_.rvRef.size()); ++c)
            rvMax[c] = level_.rvRef[c] + rates_.drvdt * dt;
    }
    fluid->setDissolutionLimits(std::move(rsMax), std::move(rvMax));
    level_.dissolutionLimitsSet = true;
    invalidateCellProperties();
}

template <int N>
void Model<N>::acceptStep(double dt) {
    const detail::AddOnView<N> view(*this);
    for (const auto& addOn : addOns()) addOn->acceptStep(view, dt);
}

template <int N>
std::vector<double> Model<N>::componentMasses() const {
    return regionComponentMasses(-1);
}

template <int N>
std::vector<double> Model<N>::regionComponentMasses(int pvtRegion) const {
    const std::size_t nc = static_cast<std::size_t>(nComponents);
    const int energy = layout().energy;
    const std::size_t totals = nc + (energy >= 0 ? 1 : 0);
    std::vector<double> masses(totals, 0.0);
    const std::size_t n = std::min(props.size(), ownedCells());
    // PV times each amount of the cells taken, gathered on the team from the records far apart in
    // memory; each total then adds its terms in cell order.
    const auto terms = std::make_unique_for_overwrite<double[]>(n * totals);
    const auto taken = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    parallelForItems(static_cast<int>(n), [&](int cell) {
        const std::size_t i = static_cast<std::size_t>(cell);
        taken[i] = pvtRegion < 0 || cells[i].pvtRegion == pvtRegion ? 1 : 0;
        const double v = cells[i].poreVolume;
        for (std::size_t c = 0; c < nc; ++c) terms[c * n + i] = v * props[i].accumulation[c].value;
        if (energy >= 0)
            terms[nc * n + i] = v * props[i].accumulation[static_cast<std::size_t>(energy)].value;
    });
    parallelForTotals(static_cast<int>(totals), n, [&](int t) {
        const double* term = terms.get() + static_cast<std::size_t>(t) * n;
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (taken[i] != 0) total += term[i];
        masses[static_cast<std::size_t>(t)] = total;
    });
    return masses;
}

}  // namespace zan
