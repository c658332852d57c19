/*
 * Turns one cell's unknowns into the flow model's terms: cellInput gathers the equilibrium input,
 * cellChemistry solves it and writes mobile amounts, accumulation and kinetic sources into the
 * cell record, and chained carries the solver's sensitivities into the N derivatives.
 * aqueousDiffusion reads the dissolved amounts of both cells of a connection, so cellChemistry
 * must have run on each of them first. equilibrate works on a Newton update before it is accepted
 * and shares the warm starts in the runtime with cellChemistry, each success seeding the next
 * solve. aqueousPhaseState stands apart and recomputes the water mass of the cells from the
 * primary variables without any chemistry.
 */
#pragma once
// Geochemistry in the cells: every cell solves its local equilibrium from its component totals inside
// the evaluation; the dissolved amounts ride in the water, kinetic minerals react at their rates, and
// a Newton update whose totals no longer equilibrate is pulled back towards the previous iterate.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "chem/equilibrium.hpp"
#include "chem/geochem_runtime.hpp"
#include "chem/mineral_rates.hpp"
#include "model/cell_terms_impl.hpp"
#include "model/connection_flux_impl.hpp"
#include "model/model.hpp"

namespace zan {

namespace geochemcell {

constexpr double kLn10 = 2.302585092994046;
constexpr double kPascalPerAtm = kStandardAtmosphere;

// The equilibrium input of a cell: totals from x, the water mass, exchange capacity, temperature
// and pressure of the record, the runtime's phase flags and surface data.
template <int N>
chem::EquilibriumInput cellInput(const chem::GeochemRuntime& rt, int cell, const double* x,
                                 const CellProps<N>& r, AD<N>& waterMass, AD<N>& pressure) {
    // The input holds plain numbers for the solver, while waterMass and pressure go back to the
    // caller with their derivatives, which chained needs later. The record must already hold
    // temperature, saturation, density, phase pressure and pore volume factor.
    const int g0 = rt.componentOffset;
    chem::EquilibriumInput in;
    in.totals.assign(x + g0, x + g0 + rt.numComponents);
    waterMass = r.poreVolumeFactor * r.saturation[0] * r.phaseProps.rho[0];
    in.waterMass = waterMass.value;
    const auto c = static_cast<std::size_t>(cell);
    // A cell beyond the end of the per-cell list, or an empty list, falls back to the common
    // capacity.
    in.cec = c < rt.cellCec.size() ? rt.cellCec[c] : rt.cec;
    in.temperature = r.temperature.value;
    if (rt.fixedPressure > 0.0) {
        // A fixed pressure is used unconverted, so it must be in atm like the other branch; as a
        // constant it has no derivatives.
        pressure = AD<N>(rt.fixedPressure);
    } else {
        pressure = r.phasePressure[0] / kPascalPerAtm;
    }
    in.pressure = pressure.value;
    in.fixedWaterMass = rt.solventIsWater;
    in.phaseAllowed = rt.equilibriumPhaseFlags;  // a kinetic mineral's phase never equilibrates
    in.siteTotals = rt.siteTotals;
    in.surfaceArea = rt.surfaceAreas;
    if (c < rt.cellSiteScale.size()) {
        // Scales the copies inside the input, so the runtime's own site totals and areas stay
        // unscaled for the next cell.
        for (double& s : in.siteTotals) s *= rt.cellSiteScale[c];
        for (double& a : in.surfaceArea) a *= rt.cellSiteScale[c];
    }
    return in;
}

// A result quantity with its sensitivities (totals, water mass, T, P) as a value with N derivatives.
template <int N>
AD<N> chained(double q, const std::vector<double>& sens, int g0, int R, const AD<N>& waterMass,
              const AD<N>& T, const AD<N>& P) {
    AD<N> v(q);
    // The sensitivities are ordered as R totals, then water mass, T and P. A shorter vector means
    // none are available, and the value is returned as a constant.
    if (sens.size() < static_cast<std::size_t>(R + 3)) return v;
    for (int k = 0; k < N; ++k)
        v.d[k] = sens[R] * waterMass.d[k] + sens[R + 1] * T.d[k] + sens[R + 2] * P.d[k];
    // The totals are unknowns themselves, so their sensitivity enters directly. It is added, not
    // assigned, because water mass, T or P may already depend on the same unknown.
    for (int c = 0; c < R; ++c) v.d[g0 + c] += sens[c];
    return v;
}

// log10 K of a reaction list at T without derivatives: coefficient times each reaction's log K.
inline double sumLogKAt(const std::vector<chem::LogKTerm>& terms, double T) {
    double sum = 0.0;
    for (const chem::LogKTerm& term : terms) sum += term.coefficient * term.data.logKAt(T);
    return sum;
}

}  // namespace geochemcell

// Runs after the fluid properties of the record are set and overwrites its chemical part. A
// missing aqueous phase, a water mass that is not positive or a failed solve throws, so no partial
// chemistry is passed on as a result.
template <int N>
void GeochemTerms<N>::cellChemistry(const Model<N>& model, int cell, const double* xc, CellProps<N>& out) {
    using Value = AD<N>;
    chem::GeochemRuntime& rt = *model.chem().geochem;
    auto& pp = out.phaseProps;
    if (!pp.present[0])
        throw std::runtime_error("geochemistry: no aqueous phase in cell " + std::to_string(cell));
    Value waterMass;
    Value pressure;
    const chem::EquilibriumInput in = geochemcell::cellInput<N>(rt, cell, xc, out, waterMass, pressure);
    // The negated test also catches a NaN water mass.
    if (!(in.waterMass > 0.0))
        throw std::runtime_error("geochemistry: no aqueous mass in cell " + std::to_string(cell));

    const auto c = static_cast<std::size_t>(cell);
    chem::EquilibriumGuess& warm = rt.warmStarts[c];
    chem::EquilibriumResult result =
        chem::solveEquilibrium(*rt.problem, in, warm.valid ? &warm : nullptr, true);
    if (!result.ok)
        throw std::runtime_error("geochemistry: local equilibrium failed in cell " + std::to_string(cell));
    // Stored only after success, so a failed solve leaves the last good guess in place.
    warm = result.guess;

    const int g0 = rt.componentOffset;
    const int R = rt.numComponents;
    const int K = rt.numKinetic;
    auto& source = out.processToWrite().source;
    // Clears the whole source row, since the kinetic loop below only adds to it; a source from
    // another process must be added after this call.
    for (Value& s : source) s = Value(0.0);
    const Value& T = out.temperature;

    if (rt.wettabilityEnabled) {
        // The low-salinity weight from its driver, by the chain rule through the driver's sensitivities.
        const chem::WettabilityDriver driver = chem::wettabilityDriver(rt, result);
        const Value sigma =
            driver.sensitivities == nullptr
                ? Value(driver.sigma)
                : geochemcell::chained<N>(driver.sigma, *driver.sensitivities, g0, R, waterMass, T, pressure);
        // A cell without a history entry reads a history of 0.
        const chem::WettabilityWeight w = chem::wettabilityWeight(
            rt, sigma.value, c < rt.cellOmegaHistory.size() ? rt.cellOmegaHistory[c] : 0.0);
        Value omega(w.omega);
        for (int k = 0; k < N; ++k) omega.d[k] = w.slope * sigma.d[k];
        out.processToWrite().wettabilityWeight = omega;
        if (c < rt.cellOmega.size()) rt.cellOmega[c] = w.omega;
    }

    if (K > 0) {
        // Entries 0 to R-1 belong to the components and entry R to water, the order that the sum
        // for L below relies on.
        std::vector<Value> lnA(static_cast<std::size_t>(R + 1));
        for (int k = 0; k <= R; ++k)
            lnA[static_cast<std::size_t>(k)] = geochemcell::chained<N>(
                result.logActivity[static_cast<std::size_t>(k)],
                result.dLogActivity[static_cast<std::size_t>(k)], g0, R, waterMass, T, pressure);
        std::vector<double>& rates = rt.kineticRates[c];
        for (int i = 0; i < K; ++i) {
            const std::size_t phaseIndex =
                static_cast<std::size_t>(rt.kineticPhaseIndex[static_cast<std::size_t>(i)]);
            const chem::EquilibriumPhase& phase = rt.system.phases[phaseIndex];
            // Builds ln(IAP/K) in natural logarithms: water and component activities weighted by
            // stoichiometry, less ln 10 times log10 K.
            double L = phase.waterCoefficient * result.logActivity[static_cast<std::size_t>(R)];
            for (int j = 0; j < R; ++j)
                L += phase.stoichiometry[static_cast<std::size_t>(j)] *
                     result.logActivity[static_cast<std::size_t>(j)];
            L -= geochemcell::kLn10 * geochemcell::sumLogKAt(phase.logK, T.value);
            // The equilibrium's own ln(IAP/K) less the plain one: the reaction-volume term above 1 atm,
            // proportional to (P - 1) / T, whose derivatives the Jacobian carries too.
            Value shift(geochemcell::kLn10 * result.saturationIndex[phaseIndex] - L);
            // The guard avoids dividing by zero at 1 atm. For example, a shift of 0.5 at 101 atm
            // has a pressure derivative of 0.5 / 100 = 0.005.
            if (pressure.value > 1.0 && shift.value != 0.0)
                for (int k = 0; k < N; ++k)
                    shift.d[k] = shift.value * (pressure.d[k] / (pressure.value - 1.0) - T.d[k] / T.value);
            // Mineral unknowns follow the R totals: with g0 = 3 and R = 5, mineral 1 sits at index
            // 9.
            const int v = g0 + R + i;
            const Value amount(xc[v], v);
            const Value rate = chem::mineralRates<N>(rt, i, amount, lnA, T, shift);
            rates[static_cast<std::size_t>(i)] = rate.value;
            // A positive rate dissolves the mineral. With rate 2 and a stoichiometry of 3, the
            // mineral loses 2 and the component gains 6, so the mass balance closes.
            source[static_cast<std::size_t>(v)] -= rate;
            for (int j = 0; j < R; ++j) {
                const double nu = phase.stoichiometry[static_cast<std::size_t>(j)];
                if (nu != 0.0) source[static_cast<std::size_t>(g0 + j)] += nu * rate;
            }
            // A mineral does not flow.
            for (int p = 0; p < 3; ++p) pp.x[p][static_cast<std::size_t>(v)] = Value(0.0);
            out.accumulation[static_cast<std::size_t>(v)] = amount;
        }
    }

    for (int j = 0; j < R; ++j) {
        const std::size_t v = static_cast<std::size_t>(g0 + j);
        // Only the dissolved part moves with the water, while accumulation takes the full total,
        // so whatever is sorbed or precipitated stays in the cell but is still counted.
        pp.x[0][v] = geochemcell::chained<N>(result.dissolved[static_cast<std::size_t>(j)],
                                             result.dDissolved[static_cast<std::size_t>(j)], g0, R, waterMass,
                                             T, pressure);
        pp.x[1][v] = Value(0.0);
        pp.x[2][v] = Value(0.0);
        out.accumulation[v] = Value(xc[v], static_cast<int>(v));
    }
    // Must come last: the move empties result, which all the steps above read.
    rt.cellResults[c] = std::move(result);
}

// Changes xNew only when the solve fails, and then only the component totals, not the mineral
// amounts or other unknowns.
template <int N>
void GeochemTerms<N>::equilibrate(const Model<N>& model, int cell, double* xNew, const double* xPrevious) {
    using Value = AD<N>;
    const TeamBuiltList<CellProps<N>>& props = model.props;
    chem::GeochemRuntime& rt = *model.chem().geochem;
    const auto c = static_cast<std::size_t>(cell);
    // Temperature, water mass and pressure come from the last evaluated properties, not from xNew;
    // cells without such a record or without water are left as they are.
    if (c >= props.size() || !props[c].phaseProps.present[0]) return;
    Value waterMass;
    Value pressure;
    chem::EquilibriumInput in = geochemcell::cellInput<N>(rt, cell, xNew, props[c], waterMass, pressure);
    if (!(in.waterMass > 0.0)) return;
    const int g0 = rt.componentOffset;
    const int R = rt.numComponents;
    chem::EquilibriumGuess& warm = rt.warmStarts[c];
    // Failures 1 to 11 each halve the step, so try 12 runs at 1/2048 of it; failure 12 restores
    // the previous totals for try 13.
    constexpr int kTries = 13;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const chem::EquilibriumResult result =
            chem::solveEquilibrium(*rt.problem, in, warm.valid ? &warm : nullptr, false);
        if (result.ok) {
            warm = result.guess;
            return;
        }
        // Halve the chemical step; before the last try, and after it, the previous iterate's totals.
        for (int j = 0; j < R; ++j) {
            double& v = xNew[g0 + j];
            // With a previous total of 1 and an update of 3, the tries use 3, 2, 1.5, 1.25 and so
            // on. Each value goes into both xNew and the solver input, so that the two agree when
            // a try succeeds.
            v = attempt >= kTries - 1 ? xPrevious[g0 + j] : xPrevious[g0 + j] + 0.5 * (v - xPrevious[g0 + j]);
            in.totals[static_cast<std::size_t>(j)] = v;
        }
    }
}

// Adds a Fickian flux, positive from cell a to cell b; a must be the connection's cell1 and b its
// cell2, because the derivatives are placed by that order.
template <int N>
void GeochemTerms<N>::aqueousDiffusion(const Model<N>& model, const CellConnection& connection,
                                       const CellProps<N>& a, const CellProps<N>& b,
                                       ConnectionFlux<N>& flux) {
    using Two = AD<2 * N>;
    const std::vector<CellStatic>& cells = model.cells;
    const chem::GeochemRuntime& rt = *model.chem().geochem;
    if (!(rt.diffusionCoefficient > 0.0) || !a.phaseProps.present[0] || !b.phaseProps.present[0]) return;
    const double transD =
        fluxdetail::diffusionTransmissibility(connection, cells[static_cast<std::size_t>(connection.cell1)],
                                              cells[static_cast<std::size_t>(connection.cell2)]);
    if (!(transD > 0.0)) return;
    // Arithmetic mean of saturation times density, so the flux depends on the water content of
    // both cells.
    const Two water = 0.5 * (onFirstCell<N>(a.saturation[0] * a.phaseProps.rho[0]) +
                             onSecondCell<N>(b.saturation[0] * b.phaseProps.rho[0]));
    const Two factor = (rt.diffusionCoefficient * transD) * water;
    // Covers the component totals only; kinetic minerals lie beyond this range and do not diffuse.
    for (int c = rt.componentOffset; c < rt.componentOffset + rt.numComponents; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        flux.rows[cc] +=
            factor * (onFirstCell<N>(a.phaseProps.x[0][cc]) - onSecondCell<N>(b.phaseProps.x[0][cc]));
    }
}

// Returns pore volume factor times saturation times density of the aqueous phase for each active
// cell, and 0 where that phase is absent.
template <int N>
std::vector<double> aqueousPhaseState(const Model<N>& model) {
    using Value = AD<N>;
    const Grid& grid = model.grid;
    const std::vector<double>& x = model.primaryVariables();
    const std::vector<std::uint8_t>& state = model.phaseStates();
    const UnknownLayout& layout = model.layout();
    const FluidModel<N>& fluid = *model.fluid;
    const int n = grid.activeCount();
    std::vector<double> mass(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const CellStatic& cs = model.cells.at(static_cast<std::size_t>(i));
        const double* xc = x.data() + static_cast<std::size_t>(i) * N;
        const std::uint8_t s = state.empty() ? 0 : state[static_cast<std::size_t>(i)];
        CellProps<N> r;
        // Temperature must be settled before evaluateCell, which takes it as input: static without
        // an energy equation, derived from the fluid state where the model says so, otherwise the
        // unknown itself.
        if (layout.energy < 0) {
            r.temperature = Value(cs.temperature);
        } else if (fluid.temperatureDerived(s)) {
            r.temperature = fluid.temperature(cs.pvtRegion, xc, s);
        } else {
            r.temperature = Value(xc[layout.energy], layout.energy);
        }
        fluid.evaluateCell(i, cs.pvtRegion, xc, s, r.temperature, r.phaseProps, r.saturation.data());
        if (!r.phaseProps.present[0]) continue;
        const Value p(xc[0], 0);
        const GeomechanicsAddOn& gm = model.geomechanics();
        // Without geomechanics coefficients the factor follows rock compressibility; with them it
        // is linear in pressure, so gmA = 0.9 and gmB * p = 0.2 give 1.1.
        const Value f = gm.gmA.empty()
                            ? rockCompressibilityFactor(model.options.porosityModel, cs.rockCompressibility,
                                                        cs.referencePressure, p)
                            : gm.gmA[static_cast<std::size_t>(i)] + gm.gmB[static_cast<std::size_t>(i)] * p;
        mass[static_cast<std::size_t>(i)] = f.value * r.saturation[0].value * r.phaseProps.rho[0].value;
    }
    return mass;
}

}  // namespace zan
