#pragma once
// Wellbore mixture densities and connection heads: the density of the fluid in each well (the
// injected stream, or the inflow-weighted density of the produced phases), the hydrostatic head from
// the reference depth to every connection of a standard well, integrated down the wellbore with the
// density of the net flow in each stretch (a black-oil column at the well's overall gas and oil
// ratios), and the segment solve of multi-segment wells.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "model/model.hpp"
#include "model/msw_segments_impl.hpp"
#include "model/perforation_rates_impl.hpp"

namespace zan {

namespace welldetail {

// Mobility-weighted density of the phases that can flow in a cell; its fluid density when none can.
template <int N>
double mobileDensity(const CellProps<N>& cell) noexcept {
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t j = 0; j < 3; ++j) {
        const double lambda = cell.mobility[j].value;
        if (!cell.phaseProps.present[j] || !(lambda > 0.0)) continue;
        weighted += lambda * cell.phaseProps.rho[j].value;
        total += lambda;
    }
    return total > 0.0 ? weighted / total : cell.fluidDensity.value;
}

// Whether the fluid is a black-oil fluid with a gas phase: components "WATER", "OIL" and "GAS" first.
template <int N>
bool blackOilWithGas(const FluidModel<N>& fluid) {
    const std::vector<FluidComponent>& list = fluid.components();
    return fluid.hasPhase(kGasPhase) && list.size() >= 3 && list[0].name == "WATER" &&
           list[1].name == "OIL" && list[2].name == "GAS";
}

// The stock-tank oil (or surface gas) per reservoir volume of the single oil (gas) phase of a
// black-oil mixture of `ratio` gas per oil mass (oil per gas mass for the gas) at p; 0 when the
// flash forms another phase.
template <int N>
double singlePhaseContent(const FluidModel<N>& fluid, int region, const AD<N>& p, const AD<N>& t,
                          double ratio, bool gasPhase) {
    const std::size_t phase = gasPhase ? kGasPhase : kOilPhase;
    const std::size_t other = gasPhase ? kOilPhase : kGasPhase;
    AD<N> y[N];
    for (int c = 0; c < N; ++c) y[c] = AD<N>(0.0);
    y[phase] = AD<N>(1.0 / (1.0 + ratio));
    y[other] = AD<N>(ratio / (1.0 + ratio));
    PhaseProps<N> single;
    fluid.flash(region, p, y, t, single);
    if (!single.present[phase] || single.present[other]) return 0.0;
    return single.rho[phase].value * single.x[phase][phase].value;
}

// The density of a black-oil wellbore column of mass fractions z at pressure p, as OPM Flow
// takes it for the heads. The mixture's dissolved gas and vaporised oil are its own ratios
// capped at the saturated ones at p, but its oil and gas fill the volumes of oil and gas at the
// well's overall ratios (`wellOil` and `wellGas`, the well's net oil and gas mass rates), each capped
// at saturation, and of saturated oil and gas when the well lacks either. So the column of a well
// whose gas comes from one layer is lighter than the flash of an undersaturated oil from another.
// `mixture` is the flash of z at p, whose water it keeps; the saturated pair of phases is its own
// when it has both, else that of a probe mixture. 0 when no saturated pair is found.
template <int N>
double columnDensity(const FluidModel<N>& fluid, int region, const AD<N>& p, const AD<N> z[N], const AD<N>& t,
                     const PhaseProps<N>& mixture, double wellOil, double wellGas) {
    constexpr std::size_t kOil = kOilPhase;  // the component indices equal the phase indices
    constexpr std::size_t kGas = kGasPhase;
    PhaseProps<N> probe;
    const PhaseProps<N>* saturated = &mixture;
    if (!(mixture.present[kOil] && mixture.present[kGas])) {
        // Gas per oil mass of the probe: up while all the gas dissolves, down while all the oil
        // vaporises, until both phases form.
        AD<N> y[N];
        for (int c = 0; c < N; ++c) y[c] = AD<N>(0.0);
        double ratio = 1.0;
        bool found = false;
        for (int attempt = 0; attempt < 16 && !found; ++attempt) {
            y[kOil] = AD<N>(1.0 / (1.0 + ratio));
            y[kGas] = AD<N>(ratio / (1.0 + ratio));
            fluid.flash(region, p, y, t, probe);
            if (probe.present[kOil] && probe.present[kGas]) {
                found = true;
            } else {
                ratio *= probe.present[kOil] ? 4.0 : 0.25;
            }
        }
        if (!found) return 0.0;
        saturated = &probe;
    }
    const double oilOil = saturated->x[kOil][kOil].value;  // stock-tank oil per mass of saturated oil
    const double gasGas = saturated->x[kGas][kGas].value;  // surface gas per mass of saturated gas
    if (!(oilOil > 0.0 && gasGas > 0.0)) return 0.0;
    const double rsSat = saturated->x[kOil][kGas].value / oilOil;  // gas per oil mass
    const double rvSat = saturated->x[kGas][kOil].value / gasGas;  // oil per gas mass

    // Oil and gas per reservoir volume at the well's ratios (saturated at the cap).
    const bool wellRatios = wellOil > 0.0 && wellGas > 0.0;
    const double rsWell = wellRatios ? std::min(wellGas / wellOil, rsSat) : rsSat;
    const double rvWell = wellRatios ? std::min(wellOil / wellGas, rvSat) : rvSat;
    double oilContent = saturated->rho[kOil].value * oilOil;
    double gasContent = saturated->rho[kGas].value * gasGas;
    if (rsWell < rsSat) {
        const double single = singlePhaseContent(fluid, region, p, t, rsWell, false);
        if (single > 0.0) oilContent = single;
    }
    if (rvWell < rvSat) {
        const double single = singlePhaseContent(fluid, region, p, t, rvWell, true);
        if (single > 0.0) gasContent = single;
    }
    if (!(oilContent > 0.0 && gasContent > 0.0)) return 0.0;

    // The mixture's split into oil and gas phases.
    const double zo = z[kOil].value;
    const double zg = z[kGas].value;
    const double rs = zo > 0.0 ? std::min(zg / zo, rsSat) : 0.0;
    const double rv = zg > 0.0 ? std::min(zo / zg, rvSat) : 0.0;
    const double d = 1.0 - rs * rv;
    if (!(d > 0.0)) return 0.0;
    const double oil = std::max((zo - rv * zg) / d, 0.0);  // stock-tank oil in the oil phase
    const double gas = std::max((zg - rs * zo) / d, 0.0);  // surface gas in the gas phase
    double volume = oil / oilContent + gas / gasContent;
    double mass = zo + zg;
    if (mixture.present[kWaterPhase] && mixture.rho[kWaterPhase].value > 0.0) {
        volume += mixture.beta[kWaterPhase].value / mixture.rho[kWaterPhase].value;
        mass += mixture.beta[kWaterPhase].value;
    }
    return volume > 0.0 ? mass / volume : 0.0;
}

}  // namespace welldetail

template <int N>
void Model<N>::updateWellboreDensities() {
    if (props.size() != cells.size())
        throw std::logic_error("updateWellboreDensities: the cell properties are not evaluated");
    const double g = options.gravity;
    for (Well& well : wells) {
        if (well.perforations.empty()) continue;
        if (well.injector) {
            const Perforation& first = well.perforations.front();
            welldetail::perforatedCell(well, first, cells.size());
            well.density = injectedStreamDensity(well, first.cell).value;
            continue;
        }
        // Producer: the phase densities weighted by their inflow at the current BHP.
        double weighted = 0.0;
        double total = 0.0;
        for (const Perforation& perforation : well.perforations) {
            if (!perforation.open) continue;
            const Props& cell = props[welldetail::perforatedCell(well, perforation, cells.size())];
            const double drawdown = cell.phasePressure[kOilPhase].value - well.bhp -
                                    welldetail::connectionHead(well, perforation, g);
            if (!(drawdown > 0.0)) continue;
            for (std::size_t j = 0; j < 3; ++j) {
                if (!cell.phaseProps.present[j]) continue;
                const double w = perforation.wi * cell.mobility[j].value *
                                 cell.process().permeabilityFactor.value * drawdown;
                weighted += w * cell.phaseProps.rho[j].value;
                total += w;
            }
        }
        if (total > 0.0) {
            well.density = weighted / total;
        } else {
            double sum = 0.0;
            for (const Perforation& perforation : well.perforations)
                sum += props[welldetail::perforatedCell(well, perforation, cells.size())].fluidDensity.value;
            well.density = sum / static_cast<double>(well.perforations.size());
        }
    }
    // Standard wells keep density-depth heads under ZAN_WELL_HEAD_AVG; multi-segment wells take their
    // heads from the segment solve.
    if (!options.developer.wellHeadAverage)
        for (Well& well : wells)
            if (well.segments.empty() && !well.perforations.empty()) wellConnectionHeads(well);
    for (Well& well : wells)
        if (well.open && !well.segments.empty()) solveMultisegmentWell(well, true);
}

template <int N>
void Model<N>::wellConnectionHeads(Well& well) {
    const std::size_t n = well.perforations.size();
    if (n == 0) return;
    const int nc = nComponents;
    const std::size_t ncs = static_cast<std::size_t>(nc);
    const double g = options.gravity;

    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return well.perforations[a].depth < well.perforations[b].depth;
    });

    // Component rates and connection pressures at the current BHP and heads.
    std::vector<double> q(n * ncs, 0.0);
    std::vector<double> pressure(n, 0.0);
    WellValue rates[N];
    for (std::size_t k = 0; k < n; ++k) {
        Perforation& perforation = well.perforations[k];
        welldetail::perforatedCell(well, perforation, cells.size());
        perforationRates(well, perforation, well.bhp, rates, true);
        for (std::size_t c = 0; c < ncs; ++c) q[k * ncs + c] = rates[c].value;
        pressure[k] = well.bhp + welldetail::connectionHead(well, perforation, g);
    }

    // Per stretch of wellbore above each connection (in depth order), two sums over the connections
    // at it and below. The column that gives the heads holds their net flow towards the well head
    // (production for a producer, injection for an injector), so a cross-flowing connection takes
    // its share off the flow from below; a component whose net flow runs the other way counts as
    // none. The mixture a back-flowing connection would carry into its cell counts every connection
    // by the size of its rate whichever way it flows.
    const double towardsHead = well.injector ? 1.0 : -1.0;  // production rates are negative
    std::vector<double> column(n * ncs, 0.0);
    std::vector<double> mixed(n * ncs, 0.0);
    std::vector<double> net(ncs, 0.0);
    std::vector<double> size(ncs, 0.0);
    bool flowing = false;
    bool columnFlowing = false;
    for (std::size_t r = n; r-- > 0;) {
        const std::size_t k = order[r];
        for (std::size_t c = 0; c < ncs; ++c) {
            net[c] += towardsHead * q[k * ncs + c];
            size[c] += std::fabs(q[k * ncs + c]);
            column[r * ncs + c] = std::max(net[c], 0.0);
            mixed[r * ncs + c] = size[c];
            if (mixed[r * ncs + c] > 0.0) flowing = true;
            if (column[r * ncs + c] > 0.0) columnFlowing = true;
        }
    }

    // Normalises the sums of stretch r into `composition`: false when nothing flows there; then the
    // stretch holds the mixture above it (when there is one and something flows in the well), the
    // injected stream in an injector, or else no mixture.
    const auto fractions = [&](const std::vector<double>& sums, std::size_t r, bool anyFlow, bool& have,
                               std::vector<double>& composition) {
        const auto first = sums.begin() + static_cast<std::ptrdiff_t>(r * ncs);
        const double sum = std::accumulate(first, first + static_cast<std::ptrdiff_t>(ncs), 0.0);
        if (sum > 0.0) {
            composition.assign(first, first + static_cast<std::ptrdiff_t>(ncs));
            for (double& v : composition) v /= sum;
        } else if (have && anyFlow) {
            // Nothing flows at or below this connection: the segment holds the mixture above it.
        } else if (!well.injector || well.injection.empty()) {
            return false;
        } else {
            composition.assign(ncs, 0.0);
            for (std::size_t c = 0; c < ncs && c < well.injection.size(); ++c)
                composition[c] = well.injection[c];
        }
        have = true;
        return true;
    };

    // Density of a wellbore mixture at stretch r: its flash at the stretch's mean pressure, without
    // the process chemicals (0 when that leaves nothing or no phase split); with `column` a black-oil
    // mixture takes the volumes of oil and gas at the well's net ratios (`columnDensity`; the
    // black-oil components' indices are the phases').
    const bool blackOilColumn = welldetail::blackOilWithGas(*fluid);
    const auto mixtureDensity = [&](const std::vector<double>& composition, std::size_t r, bool column) {
        const Perforation& perforation = well.perforations[order[r]];
        const std::size_t a = static_cast<std::size_t>(perforation.cell);
        Value z[N];
        double kept = 0.0;
        for (int c = 0; c < N; ++c) {
            const bool use = c < nc && !welldetail::processComponent(chem_, c);
            z[c] = Value(use ? composition[static_cast<std::size_t>(c)] : 0.0);
            kept += z[c].value;
        }
        if (!(kept > 0.0)) return 0.0;
        for (int c = 0; c < N; ++c) z[c] = Value(z[c].value / kept);
        const double previous = r == 0 ? well.bhp : pressure[order[r - 1]];
        const Value segmentPressure(0.5 * (pressure[order[r]] + previous));
        const int region = cells[a].pvtRegion;
        PhaseProps<N> mixture;
        bool steam = false;
        Value t(layout().energy < 0 ? cells[a].temperature : props[a].temperature.value);
        if (layout().energy >= 0 && well.injector && fluid->hasSteam()) {
            steam = true;
            t = Value(well.injTemperature);
            if (well.steamQuality >= 0.0) {
                const double h =
                    std::isfinite(well.wellboreResult[0])
                        ? well.wellboreResult[0]
                        : fluid->injectionEnthalpy(region, well.injTemperature, well.steamQuality);
                fluid->injectionProperties(region, segmentPressure, h, mixture);
            } else {
                fluid->flash(region, segmentPressure, z, t, mixture);
            }
        } else {
            fluid->flash(region, segmentPressure, z, t, mixture);
        }
        if (column && blackOilColumn && !steam) {
            const double rho =
                welldetail::columnDensity(*fluid, region, segmentPressure, z, t, mixture,
                                          std::max(net[kOilPhase], 0.0), std::max(net[kGasPhase], 0.0));
            if (rho > 0.0) return rho;
        }
        double volume = 0.0;
        for (std::size_t j = 0; j < 3; ++j)
            if (mixture.present[j]) volume += mixture.beta[j].value / mixture.rho[j].value;
        return volume > 0.0 ? 1.0 / volume : 0.0;
    };

    std::vector<double> density(n, 0.0);  // in depth order
    std::vector<double> columnComposition;
    std::vector<double> mixedComposition;
    bool haveColumn = false;
    bool haveMixed = false;
    for (std::size_t r = 0; r < n; ++r) {
        Perforation& perforation = well.perforations[order[r]];
        const Props& cell = props[static_cast<std::size_t>(perforation.cell)];
        double rho = 0.0;
        if (fractions(column, r, columnFlowing, haveColumn, columnComposition))
            rho = mixtureDensity(columnComposition, r, true);
        if (well.crossflow) {
            if (fractions(mixed, r, flowing, haveMixed, mixedComposition)) {
                perforation.backflow.assign(mixedComposition.begin(), mixedComposition.end());
                perforation.backflowTotal = mixtureDensity(mixedComposition, r, false);
            } else {
                // No wellbore mixture at this connection: back-flow falls back to the cell's own phases.
                perforation.backflow.clear();
                perforation.backflowTotal = 0.0;
            }
        }
        // A mixture without a usable phase split (or with nothing left after removing the process
        // chemicals) takes the cell's mobile density.
        density[r] = rho > 0.0 ? rho : welldetail::mobileDensity(cell);
    }

    well.topDensity = density[0];
    double head = 0.0;
    double previousDepth = well.refDepth;
    for (std::size_t r = 0; r < n; ++r) {
        Perforation& perforation = well.perforations[order[r]];
        head += g * density[r] * (perforation.depth - previousDepth);
        perforation.dpHead = head;
        previousDepth = perforation.depth;
    }
    well.headsValid = true;
}

}  // namespace zan
