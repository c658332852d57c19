#pragma once
// The inflow law of the wells: the mass rate of every component (and the energy rate in thermal
// models) between the wellbore and a perforated cell at a given bottom-hole pressure, with the
// derivatives with respect to the cell's N primary variables and the BHP; and the injected-stream
// properties it rests on (phase split, mobility, density, enthalpy) and the cell's total mobility.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/flood_kernels_impl.hpp"
#include "model/cell_terms_impl.hpp"
#include "model/model.hpp"

namespace zan {

namespace welldetail {

// A cell value inside a well term: the cell's N derivatives and a zero BHP derivative.
template <int N>
inline AD<N + 1> lift(const AD<N>& a) noexcept {
    AD<N + 1> r(a.value);
    for (int k = 0; k < N; ++k) r.d[static_cast<std::size_t>(k)] = a.d[static_cast<std::size_t>(k)];
    return r;
}

// The BHP plus a constant as a well-term value: derivative 1 in the BHP slot.
template <int N>
inline AD<N + 1> bhpValue(double bhp, double offset) noexcept {
    return AD<N + 1>(bhp + offset, N);
}

// Wells that exchange fluid with the reservoir: open and not stopped by a zero group share.
inline bool wellFlows(const Well& well) noexcept {
    return well.open && !well.zeroGroupTarget;
}

// Pressure difference from the BHP to a connection: the stored head once the wellbore routines have
// computed it, otherwise the wellbore density times g times the depth below the reference depth.
inline double connectionHead(const Well& well, const Perforation& perforation, double gravity) noexcept {
    if (well.headsValid) return perforation.dpHead;
    return (perforation.depth - well.refDepth) * well.density * gravity;
}

// Components that ride in the water as process chemicals (polymer, surfactant, alkali, the
// geochemistry block, the six MEOR components): they take no part in the phase behaviour of a stream.
inline bool processComponent(const ChemFloodSetup& chem, int c) noexcept {
    if (chem.polymerIndex >= 0 && c == chem.polymerIndex) return true;
    if (chem.surfactantIndex >= 0 && c == chem.surfactantIndex) return true;
    if (chem.alkalineIndex >= 0 && c == chem.alkalineIndex) return true;
    if (chem.meorOn() && chem.meorIndex >= 0 && c >= chem.meorIndex && c < chem.meorIndex + 6) return true;
    return chem.geochemComponent(c);
}

// The injected stream's composition for its phase behaviour: the well's fractions with the process
// chemicals removed; entries from nc on are 0.
template <int N>
void injectedComposition(const Well& well, const ChemFloodSetup& chem, int nc, AD<N>* z) {
    for (int c = 0; c < N; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        const bool use = c < nc && cc < well.injection.size() && !processComponent(chem, c);
        z[c] = AD<N>(use ? well.injection[cc] : 0.0);
    }
}

// Checked index of a perforated cell.
inline std::size_t perforatedCell(const Well& well, const Perforation& perforation, std::size_t cells) {
    if (perforation.cell < 0 || static_cast<std::size_t>(perforation.cell) >= cells)
        throw std::runtime_error("well '" + well.name + "': perforation cell " +
                                 std::to_string(perforation.cell) + " is not an active cell of the model");
    return static_cast<std::size_t>(perforation.cell);
}

// Whether some open connection of a cross-flowing injector produces into its wellbore (`producing`)
// or injects at BHP `bhp`.
template <int N>
bool injectorHasConnection(const Model<N>& model, const Well& well, double bhp, bool producing) {
    for (const Perforation& perforation : well.perforations)
        if (perforation.open && model.injectorConnectionProduces(well, perforation, bhp) == producing)
            return true;
    return false;
}

}  // namespace welldetail

template <int N>
typename Model<N>::Value Model<N>::cellTotalMobility(bool polymerModel, const Props& record) const {
    Value water = record.mobility[kWaterPhase];
    if (polymerModel)
        water = water / (record.process().waterMobilityFactor * record.process().polymerViscosityFactor);
    return water + record.mobility[kOilPhase] + record.mobility[kGasPhase];
}

template <int N>
AD<N + 1> ChemFloodTerms<N>::wellShear(const Model<N>& model, int cell, double area, const AD<N + 1>& rate) {
    using WellValue = AD<N + 1>;
    using Value = AD<N>;
    const ChemFloodSetup& chem = model.chem();
    const TeamBuiltList<CellProps<N>>& props = model.props;
    const std::vector<CellStatic>& cells = model.cells;
    const std::vector<SatTable>& satTables_ = model.satTables_;
    const std::size_t c = static_cast<std::size_t>(cell);
    const CellProps<N>& record = props.at(c);
    const CellStatic& cs = cells.at(c);
    const WellValue concentration =
        chem.waterDensity *
        welldetail::lift<N>(record.phaseProps.x[kWaterPhase][static_cast<std::size_t>(chem.polymerIndex)]);
    const Value porosity = cs.bulkToPore > 0.0 ? record.poreVolumeFactor / cs.bulkToPore : Value(0.0);
    const double swcr = satTables_.at(static_cast<std::size_t>(cs.rockType)).swCritical;
    const WellValue mobileArea =
        welldetail::lift<N>(porosity * (record.saturation[kWaterPhase] - swcr)) * area;
    const double floor = 1e-12 * area;
    const WellValue velocity = mobileArea.value > floor ? rate / mobileArea : rate / floor;
    return polymerShearFactorAD(chem.polymer, concentration, velocity);
}

template <int N>
bool ChemFloodTerms<N>::injectorShears(const Model<N>& model, const Well& well,
                                       const Perforation& perforation) noexcept {
    const ChemFloodSetup& chem = model.chem();
    const int nComponents = model.nComponents;
    const int ip = chem.polymerIndex;
    return well.injector && chem.polymer.shearLog && perforation.flowArea > 0.0 && !well.unweighted &&
           ip >= 0 && ip < nComponents && static_cast<std::size_t>(ip) < well.injection.size() &&
           well.injection[static_cast<std::size_t>(ip)] > 0.0;
}

template <int N>
double ChemFloodTerms<N>::wellShearSlope(const Model<N>& model, int cell, double area, double rate,
                                         double& factor) {
    const AD<N + 1> s = wellShear(model, cell, area, AD<N + 1>(rate, N));
    factor = s.value;
    return rate * s.d[N] / s.value;
}

template <int N>
void Model<N>::injectedStreamProps(const Well& well, int cell, PhaseProps<N>& out) const {
    const std::size_t c = static_cast<std::size_t>(cell);
    const int region = cells.at(c).pvtRegion;
    const Value& p = props.at(c).phasePressure[kOilPhase];
    const bool steam = well.steamQuality >= 0.0 && fluid->hasSteam();
    if (steam) {
        const double bottomEnthalpy = well.wellboreResult[0];
        const double enthalpy =
            std::isfinite(bottomEnthalpy)
                ? bottomEnthalpy
                : fluid->injectionEnthalpy(region, well.injTemperature, well.steamQuality);
        fluid->injectionProperties(region, p, enthalpy, out);
        return;
    }
    Value z[N];
    welldetail::injectedComposition<N>(well, chem_, nComponents, z);
    Value t;
    if (layout().energy < 0) {
        t = Value(cells[c].temperature);
    } else if (fluid->hasSteam()) {
        t = Value(well.injTemperature);
    } else {
        t = props[c].temperature;
    }
    fluid->flash(region, p, z, t, out);
}

template <int N>
typename Model<N>::Value Model<N>::injectedFluidMobility(const Well& well, int cell) const {
    PhaseProps<N> stream;
    injectedStreamProps(well, cell, stream);
    Value volume(0.0);
    Value fluidity(0.0);
    for (std::size_t j = 0; j < 3; ++j) {
        if (!stream.present[j] || !(stream.beta[j].value > 0.0)) continue;
        const Value v = stream.beta[j] / stream.rho[j];
        volume += v;
        fluidity += v / stream.mu[j];
    }
    // A stream that forms no phase has no mobility: the injector then carries nothing.
    if (!(volume.value > 0.0)) return Value(0.0);
    return fluidity / volume;
}

template <int N>
typename Model<N>::Value Model<N>::injectedStreamDensity(const Well& well, int cell) const {
    const std::size_t c = static_cast<std::size_t>(cell);
    if (options.developer.injectCellGasDensity && props.at(c).phaseProps.present[kGasPhase])
        return props[c].phaseProps.rho[kGasPhase];
    PhaseProps<N> stream;
    injectedStreamProps(well, cell, stream);
    Value volume(0.0);
    for (std::size_t j = 0; j < 3; ++j)
        if (stream.present[j]) volume += stream.beta[j] / stream.rho[j];
    // A stream that forms no phase has no density rather than an infinite one.
    if (!(volume.value > 0.0)) return Value(0.0);
    return 1.0 / volume;
}

template <int N>
typename Model<N>::Value Model<N>::injectionFluidProperties(const Well& well, int cell,
                                                            Value* densityOut) const {
    const std::size_t c = static_cast<std::size_t>(cell);
    const int region = cells.at(c).pvtRegion;
    if (well.steamQuality >= 0.0 && fluid->hasSteam()) {
        if (densityOut != nullptr) *densityOut = injectedStreamDensity(well, cell);
        const double bottomEnthalpy = well.wellboreResult[0];
        return Value(std::isfinite(bottomEnthalpy)
                         ? bottomEnthalpy
                         : fluid->injectionEnthalpy(region, well.injTemperature, well.steamQuality));
    }
    Value z[N];
    welldetail::injectedComposition<N>(well, chem_, nComponents, z);
    const Value& p = props.at(c).phasePressure[kOilPhase];
    PhaseProps<N> stream;
    fluid->flash(region, p, z, Value(well.streamTemperature()), stream);
    Value mass(0.0);
    Value volume(0.0);
    Value enthalpy(0.0);
    for (std::size_t j = 0; j < 3; ++j) {
        if (!stream.present[j]) continue;
        mass += stream.beta[j];
        volume += stream.beta[j] / stream.rho[j];
        enthalpy += stream.beta[j] * (stream.h()[j] + p / stream.rho[j]);
    }
    if (densityOut != nullptr) *densityOut = volume.value > 0.0 ? mass / volume : Value(0.0);
    return mass.value > 0.0 ? enthalpy / mass : enthalpy;
}

template <int N>
bool Model<N>::injectorConnectionProduces(const Well& well, const Perforation& perforation,
                                          double bhp) const {
    if (freezeUpwind && perforation.flowSign != 0) return perforation.flowSign < 0;
    const std::size_t a = welldetail::perforatedCell(well, perforation, props.size());
    const double head = welldetail::connectionHead(well, perforation, options.gravity);
    return bhp + head - props[a].phasePressure[kOilPhase].value < 0.0;
}

template <int N>
void Model<N>::injectorWellboreStream(const Well& well, double bhp, std::vector<WellValue>& stream) const {
    stream.clear();
    bool inflowing = false;
    for (const Perforation& perforation : well.perforations)
        if (perforation.open && injectorConnectionProduces(well, perforation, bhp)) inflowing = true;
    if (!inflowing) return;
    // What the producing connections deliver (I, per component) and what the injecting ones take out
    // of the wellbore in all (M), at this BHP, the latter from the plain injection law; each keeps its
    // BHP derivative alone (the other cells' derivatives belong to other rows), so that the well's
    // summed rates carry the exact BHP derivative of M - I.
    const std::size_t ncs = static_cast<std::size_t>(nComponents);
    auto bhpPart = [](const WellValue& v) {
        WellValue r(v.value);
        r.d[N] = v.d[N];
        return r;
    };
    std::vector<WellValue> inflow(ncs, WellValue(0.0));
    WellValue outflow(0.0);
    WellValue rates[N];
    for (const Perforation& perforation : well.perforations) {
        if (!perforation.open) continue;
        const bool produces = injectorConnectionProduces(well, perforation, bhp);
        // A connection held injecting while its cell lies above the wellbore carries nothing.
        if (!produces && bhp + welldetail::connectionHead(well, perforation, options.gravity) <
                             props[welldetail::perforatedCell(well, perforation, props.size())]
                                 .phasePressure[kOilPhase]
                                 .value)
            continue;
        perforationRates(well, perforation, bhp, rates, produces, nullptr);
        for (std::size_t c = 0; c < ncs; ++c) {
            if (produces) inflow[c] -= bhpPart(rates[c]);
            if (!produces) outflow += bhpPart(rates[c]);
        }
    }
    WellValue total(0.0);
    for (const WellValue& q : inflow) total += q;
    if (!(total.value > 0.0)) return;
    // The net injected stream (M - I) mixed with the inflow; with nothing injected net, the inflow.
    const WellValue net = outflow.value > total.value ? outflow - total : WellValue(0.0);
    const WellValue sum = net + total;
    stream.assign(ncs, WellValue(0.0));
    for (std::size_t c = 0; c < ncs; ++c) {
        const double injected = c < well.injection.size() ? well.injection[c] : 0.0;
        stream[c] = (net * injected + inflow[c]) / sum;
    }
}

template <int N>
void Model<N>::perforationRates(const Well& well, Perforation& perforation, double bhp, WellValue* rates,
                                bool blockBackflow) const {
    perforationRates(well, static_cast<const Perforation&>(perforation), bhp, rates, blockBackflow,
                     &perforation.flowSign);
}

template <int N>
void Model<N>::perforationRates(const Well& well, const Perforation& perforation, double bhp,
                                WellValue* rates, bool blockBackflow, std::int32_t* crossflowState) const {
    for (int e = 0; e < N; ++e) rates[e] = WellValue(0.0);
    if (!perforation.open || !welldetail::wellFlows(well)) return;

    const std::size_t a = welldetail::perforatedCell(well, perforation, props.size());
    const Props& cell = props[a];
    const double head = welldetail::connectionHead(well, perforation, options.gravity);
    const WellValue p = welldetail::lift<N>(cell.phasePressure[kOilPhase]);
    const std::vector<double>& permFac = geomechanics().permFac;
    const double kf = permFac.empty() ? 1.0 : permFac.at(a);
    const WellValue connection = perforation.wi * kf * welldetail::lift<N>(cell.process().permeabilityFactor);
    const int nc = nComponents;

    // The cell's own phases flowing into the wellbore through the drawdown `drawdown` (negative rates;
    // positive ones, the cell's phases back into the cell, where a frozen direction keeps a
    // connection producing after the drawdown turns).
    const bool polymerInWater = chem_.polymerOn() && chem_.polymerIndex >= 0 && chem_.polymerIndex < nc;
    auto produceCellPhases = [&](const WellValue& drawdown, bool skipReverse) {
        for (std::size_t j = 0; j < 3; ++j) {
            if (!cell.phaseProps.present[j] || !(cell.mobility[j].value > 0.0)) continue;
            if (skipReverse && drawdown.value < 0.0) continue;
            WellValue q =
                connection * welldetail::lift<N>(cell.phaseProps.rho[j] * cell.mobility[j]) * drawdown;
            // Produced polymer solution is sheared by its own water rate through the connection.
            if (j == kWaterPhase && chem_.polymer.shearLog && perforation.flowArea > 0.0)
                q /= ChemFloodTerms<N>::wellShear(
                    *this, perforation.cell, perforation.flowArea,
                    perforation.wi * welldetail::lift<N>(cell.mobility[kWaterPhase]) * drawdown);
            for (int c = 0; c < nc; ++c) {
                WellValue term = q * welldetail::lift<N>(cell.phaseProps.x[j][static_cast<std::size_t>(c)]);
                if (polymerInWater && j == kWaterPhase && c == chem_.polymerIndex)
                    term *= welldetail::lift<N>(cell.process().polymerFluxFactor);
                rates[c] -= term;
            }
            if (layout().energy >= 0)
                rates[layout().energy] -= q * welldetail::lift<N>(cell.process().flowingEnthalpy[j]);
        }
    };

    if (well.injector) {
        const WellValue dp = welldetail::bhpValue<N>(bhp, head) - p;
        // A cross-flowing injector: a connection whose cell pressure lies above the wellbore's
        // produces the cell's phases into the wellbore (the direction latched while frozen), as long
        // as some connection of the well injects; a wellbore below every cell is blocked as one
        // without crossflow. A latched direction the pressures contradict carries nothing.
        const bool mayCrossflow = blockBackflow && well.crossflow;
        bool produces = false;
        if (mayCrossflow) {
            produces = injectorConnectionProduces(well, perforation, bhp);
            if (!(freezeUpwind && perforation.flowSign != 0) && crossflowState != nullptr)
                *crossflowState = produces ? -1 : 1;
        }
        const bool crossflowing = mayCrossflow && welldetail::injectorHasConnection(*this, well, bhp, false);
        if (crossflowing && produces) {
            produceCellPhases(p - welldetail::bhpValue<N>(bhp, head), true);
            return;
        }
        WellValue mobility(1.0);
        if (!well.unweighted) {
            mobility = welldetail::lift<N>(well.fluidMobility ? injectedFluidMobility(well, perforation.cell)
                                                              : cellTotalMobility(chem_.polymerOn(), cell));
        }
        if ((blockBackflow && dp.value < 0.0) || mobility.value <= 0.0) return;
        // Shear thinning of an injected polymer solution at the sand face: the water's share of the
        // mobility, at the polymer mixture's viscosity, is divided by the shear factor of the rate
        // that the unsheared mobility gives through the connection.
        if (ChemFloodTerms<N>::injectorShears(*this, well, perforation)) {
            const WellValue shear = ChemFloodTerms<N>::wellShear(
                *this, perforation.cell, perforation.flowArea, perforation.wi * mobility * dp);
            const WellValue water =
                welldetail::lift<N>(cell.mobility[kWaterPhase] / (cell.process().waterMobilityFactor *
                                                                  cell.process().polymerViscosityFactor));
            mobility = mobility - water + water / shear;
        }
        const WellValue volumeRate = mobility * connection * dp;
        const WellValue massRate =
            volumeRate * welldetail::lift<N>(injectedStreamDensity(well, perforation.cell));
        std::vector<WellValue> mixture;
        if (crossflowing && well.segments.empty()) injectorWellboreStream(well, bhp, mixture);
        // A multi-segment injector into which some connection produces injects its segment's mixture
        // (density times mass fraction, from the segment evaluation) at the injection law's volume rate.
        const bool segmentMixture = crossflowing && !well.segments.empty() &&
                                    perforation.backflow.size() >= static_cast<std::size_t>(nc) &&
                                    perforation.backflowTotal > 0.0 &&
                                    welldetail::injectorHasConnection(*this, well, bhp, true);
        for (int c = 0; c < nc; ++c) {
            const std::size_t cc = static_cast<std::size_t>(c);
            if (segmentMixture) {
                rates[c] = volumeRate * (perforation.backflowTotal * perforation.backflow[cc]);
            } else if (!mixture.empty()) {
                rates[c] = mixture[cc] * massRate;
            } else if (cc < well.injection.size()) {
                rates[c] = well.injection[cc] * massRate;
            }
        }
        if (layout().energy >= 0) {
            Value density(0.0);
            const bool atStreamDensity = options.developer.injectionEnergyAtStream;
            const WellValue h = welldetail::lift<N>(
                injectionFluidProperties(well, perforation.cell, atStreamDensity ? &density : nullptr));
            rates[layout().energy] =
                atStreamDensity ? volumeRate * welldetail::lift<N>(density) * h : massRate * h;
        }
        return;
    }

    const WellValue dp = p - welldetail::bhpValue<N>(bhp, head);
    bool mixed = blockBackflow && well.crossflow;
    if (mixed &&
        !(perforation.backflowTotal > 0.0 && perforation.backflow.size() >= static_cast<std::size_t>(nc))) {
        mixed = false;
    }
    if (mixed) {
        bool backflow = false;
        if (freezeUpwind && perforation.flowSign != 0) {
            backflow = perforation.flowSign < 0;
        } else {
            backflow = dp.value < 0.0;
            if (crossflowState != nullptr) *crossflowState = backflow ? -1 : 1;
        }
        if (backflow) {
            // The wellbore mixture flows into the cell with the cell's total mobility.
            WellValue total(0.0);
            for (std::size_t j = 0; j < 3; ++j)
                if (cell.phaseProps.present[j]) total += welldetail::lift<N>(cell.mobility[j]);
            const WellValue q = connection * total * dp;
            for (int c = 0; c < nc; ++c)
                rates[c] -=
                    q * (perforation.backflowTotal * perforation.backflow[static_cast<std::size_t>(c)]);
            return;
        }
    }

    produceCellPhases(dp, blockBackflow && !(mixed && freezeUpwind));
}

}  // namespace zan
