#pragma once
// Time levels of the cell model: the saved state at the start of a step with the growing histories,
// the dissolution-rate limits of a step, the heat-loss advance after an accepted step, and the amounts
// in place.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/cell_loop.hpp"
#include "model/model.hpp"

namespace zan {

namespace detail {

// history[c] = max(history[c], value(c)) over the cells the history holds.
template <class Value>
inline void raiseHistory(std::vector<double>& history, std::size_t cells, Value&& value) {
    const std::size_t n = std::min(history.size(), cells);
    for (std::size_t c = 0; c < n; ++c) history[c] = std::max(history[c], value(c));
}

}  // namespace detail

template <int N>
void Model<N>::saveTimeLevel() {
    updateCellProperties();
    const std::size_t n = props.size();

    if (!hyst.empty()) {
        parallelForItems(static_cast<int>(n), [&](int c) {
            const std::size_t i = static_cast<std::size_t>(c);
            HysteresisState& h = hyst.at(i);
            const auto& s = props[i].saturation;
            h.updateReversal(hystOptions, satTables.at(static_cast<std::size_t>(cells[i].rockType)),
                             satTables.at(static_cast<std::size_t>(h.imbibitionTable)), s[0].value,
                             s[1].value, s[2].value);
        });
    }

    if (std::isfinite(drsdt) || std::isfinite(drvdt)) {
        rsRef.resize(n);
        rvRef.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            rsRef[c] = props[c].phaseProps.rs.value;
            rvRef[c] = props[c].phaseProps.rv.value;
        }
    }

    if (chem.polymerOn() && !chem.polymer.desorption)
        detail::raiseHistory(adsHist, n, [&](std::size_t c) { return props[c].adsorbedPolymer; });
    if (chem.surfactantOn())
        detail::raiseHistory(surfAdsHist, n, [&](std::size_t c) { return props[c].adsorbedSurfactant; });
    if (chem.meorOn() && chem.meor.adsorptionIrreversible) {
        if (meorPHist.size() != n) meorPHist.resize(n, 0.0);
        detail::raiseHistory(meorPHist, n, [&](std::size_t c) { return props[c].meorProduct; });
    }
    for (std::size_t k = 0; k < adsCompHist.size() && k < 8; ++k)
        detail::raiseHistory(adsCompHist[k], n, [&](std::size_t c) { return props[c].adsorbed[k]; });
    if (chem.alkalineOn() && chem.alkalineIndex >= 0 && chem.alkalineIndex < N) {
        const std::size_t a = static_cast<std::size_t>(chem.alkalineIndex);
        detail::raiseHistory(alkHist, std::min(n, x.size() / N), [&](std::size_t c) { return x[c * N + a]; });
    }

    resizeFrozenStates();

    accOld.resize(n * N);
    for (std::size_t c = 0; c < n; ++c)
        for (int j = 0; j < N; ++j)
            accOld[c * N + static_cast<std::size_t>(j)] = props[c].accumulation[j].value;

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

    xOld = x;
    stateOld = state;
    switched.assign(n, 0);
    bhpOld.resize(wells.size());
    for (std::size_t w = 0; w < wells.size(); ++w) bhpOld[w] = wells[w].bhp;
}

template <int N>
void Model<N>::beginStep(double dt) {
    const bool rsLimited = std::isfinite(drsdt);
    const bool rvLimited = std::isfinite(drvdt);
    if (!rsLimited && !rvLimited) {
        if (dissolutionLimitsSet) {
            fluid->setDissolutionLimits({}, {});
            dissolutionLimitsSet = false;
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
        for (std::size_t c = 0; c < std::min(n, rsRef.size()); ++c) {
            const bool noFreeGas = c < props.size() && props[c].saturation[2].value <= 1e-7;
            rsMax[c] = drsdtFreeGasOnly && noFreeGas ? kUnlimited : rsRef[c] + drsdt * dt;
        }
    }
    if (rvLimited) {
        rvMax.assign(n, kUnlimited);
        for (std::size_t c = 0; c < std::min(n, rvRef.size()); ++c) rvMax[c] = rvRef[c] + drvdt * dt;
    }
    fluid->setDissolutionLimits(std::move(rsMax), std::move(rvMax));
    dissolutionLimitsSet = true;
}

template <int N>
void Model<N>::acceptStep(double dt) {
    // Aquifer influx would otherwise be lost from the balance without a word.
    if (!aquiferConnections.empty())
        throw std::runtime_error("cell model: analytic aquifers are not included in this build yet");
    const double tNew = hlTime + dt;
    if (energyEquation >= 0 && !heatLoss.empty()) {
        hlRate = 0.0;
        for (HeatLossFace& f : heatLoss) {
            const double theta =
                props.at(static_cast<std::size_t>(f.cell)).temperature.value - f.initialTemperature;
            if (f.startTime < 0.0) {
                if (std::fabs(theta) > f.startThreshold) {
                    f.startTime = tNew;
                    f.previousRise = 0.0;
                    f.previousIntegral = 0.0;
                }
                continue;
            }
            // Vinsome-Westerveld profile (theta + p z + q z^2) exp(-z/d) in the bounding rock.
            const double d = 0.5 * std::sqrt(f.diffusivity * (tNew - f.startTime));
            const double g = f.diffusivity * dt;
            const double dTheta = theta - f.previousRise;
            const double p =
                (theta * g / d + f.previousIntegral - d * d * d * dTheta / g) / (3.0 * d * d + g);
            const double q = (2.0 * p * d - theta + d * d * dTheta / g) / (2.0 * d * d);
            hlRate += f.conductivity * f.area * (theta / d - p);
            f.previousRise = theta;
            f.previousIntegral = theta * d + p * d * d + 2.0 * q * d * d * d;
        }
    }
    hlTime = tNew;
}

template <int N>
std::vector<double> Model<N>::componentMasses() const {
    const std::size_t nc = static_cast<std::size_t>(nComponents);
    std::vector<double> masses(nc + (energyEquation >= 0 ? 1 : 0), 0.0);
    const std::size_t n = std::min(props.size(), cells.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double v = cells[i].poreVolume;
        for (std::size_t c = 0; c < nc; ++c) masses[c] += v * props[i].accumulation[c].value;
        if (energyEquation >= 0)
            masses[nc] += v * props[i].accumulation[static_cast<std::size_t>(energyEquation)].value;
    }
    return masses;
}

}  // namespace zan
