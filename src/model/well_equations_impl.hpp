/*
 * Turns per-perforation rates into cell source terms and one scalar equation per flowing well.
 * Rates are dual numbers: slots 0 to N-1 of the derivative hold the perforated cell's unknowns and
 * slot N the BHP, so one evaluation feeds the cell blocks, the cell-to-BHP column and the well
 * row. `assembleWells` needs evaluated cell properties; it refreshes wellbore state first, may
 * move a stalled well's BHP, and leaves each equation in `wellEquations_`. Control terms come out
 * positive in the well's own direction, while component rates stay positive into the reservoir.
 * `computeWellRates` stores the phase fractions that later table lookups reuse at low flow.
 */
#pragma once
// Well equations of the cell model: the perforation source terms of every open well, the equation of
// its active control (BHP, a surface, reservoir-volume or mass rate, or a tubing-head pressure through
// the well's VFP table), the restart of a well that does not flow, and the elimination of each
// bottom-hole pressure from the cell system by a Schur complement (the BHP change is recovered after
// the solve from `wellEquations()`). Also the reported well rates with the tubing-head pressure, and
// the controlled quantities and VFP variables shared with control switching.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "model/block_position.hpp"
#include "model/model.hpp"
#include "model/msw_segments_impl.hpp"
#include "model/perforation_rates_impl.hpp"
#include "model/well_crossflow_impl.hpp"
#include "solvers/block_system.hpp"

namespace zan {

namespace welldetail {

// Component rates count positive into the cell, so a producer's are negative. Multiplying by this
// sign makes targets and reported rates positive for both kinds of well: a producer's -3 kg
// becomes +3.
inline double wellSign(const Well& well) noexcept {
    return well.injector ? 1.0 : -1.0;
}

// True when any of the n values is non-zero.
inline bool anyNonZero(const double* v, int n) noexcept {
    // A NaN compares unequal to zero, so it counts as non-zero and still reaches the matrix
    // instead of being dropped silently.
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0) return true;
    return false;
}

// The well's own surface factors when it holds one record per component, else the model's.
inline const std::vector<SurfaceFactors>& wellSurfaceFactors(const Well& well,
                                                             const std::vector<SurfaceFactors>& model,
                                                             int nc) noexcept {
    // The size test is all or nothing: a list that is empty or covers just some of the components
    // is ignored as a whole, and no mixing with the model's factors takes place.
    return well.sf.size() == static_cast<std::size_t>(nc) ? well.sf : model;
}

// Surface volume per kg of component c counted by a surface-rate control type (1 STO, 2 STW, 3 STG,
// 4 STL); 0 for other types and for components without factors.
inline double surfaceFactor(const std::vector<SurfaceFactors>& factors, int c,
                            WellControlType type) noexcept {
    // A component past the end of the list yields no surface volume, so callers can loop over all
    // components without checking the list's length.
    if (c < 0 || static_cast<std::size_t>(c) >= factors.size()) return 0.0;
    const SurfaceFactors& f = factors[static_cast<std::size_t>(c)];
    switch (type) {
        case WellControlType::Sto:
            return f.oil;
        case WellControlType::Stw:
            return f.water;
        case WellControlType::Stg:
            return f.gas;
        case WellControlType::Stl:
            return f.water + f.oil;
        default:
            return 0.0;
    }
}

// A history voidage producer counts its BHF control as its surface rates times the average
// conditions' voidage factors, not as its rates at the conditions of its cells.
inline bool holdsAverageVoidage(const Well& well) noexcept {
    // The first entry doubles as the flag: a negative value means the well holds no average
    // voidage, while a rate of exactly zero still counts as held.
    return well.historyVoidageRates[0] >= 0.0;
}

// Reservoir volume per kg of component c at the average conditions of a history voidage producer.
inline double voidageFactor(const Well& well, const std::vector<SurfaceFactors>& factors, int c) noexcept {
    if (c < 0 || static_cast<std::size_t>(c) >= factors.size()) return 0.0;
    const SurfaceFactors& f = factors[static_cast<std::size_t>(c)];
    const auto& v = well.voidageFactors;
    // The voidage factors are ordered water, oil, gas, unlike the phase rates elsewhere here,
    // which run oil, water, gas. Swapping the two orders would compile and give wrong volumes.
    return v[0] * f.water + v[1] * f.oil + v[2] * f.gas;
}

// The active control of a well, or null when the well has none.
inline const WellControl* activeControl(const Well& well) noexcept {
    // Both a negative index and one past the end mean no control. `assembleWells` then treats the
    // well as BHP controlled at its present BHP, so its residual is zero.
    if (well.ctl < 0 || static_cast<std::size_t>(well.ctl) >= well.controls.size()) return nullptr;
    return &well.controls[static_cast<std::size_t>(well.ctl)];
}

// The well's VFP table, or null when it has none.
inline const VfpTable* wellVfpTable(const Well& well, const std::vector<VfpTable>& tables) noexcept {
    // Callers must test for null: a well may have no table, and an index past the loaded tables is
    // treated in the same way.
    if (well.vfpTable < 0 || static_cast<std::size_t>(well.vfpTable) >= tables.size()) return nullptr;
    return &tables[static_cast<std::size_t>(well.vfpTable)];
}

// Pressure from the table's datum depth down to the well's reference depth, by the density at the top
// of the wellbore (the mixture density when that is not known).
inline double vfpDatumHead(const Well& well, const VfpTable& table, double gravity) noexcept {
    const double rho = well.topDensity > 0.0 ? well.topDensity : well.density;
    // The head is positive when the reference depth lies below the datum. With density 800,
    // gravity 9.81 and a difference of 100 it is 784800. It is added to a table BHP to reach the
    // well's BHP and subtracted to go back, so both directions must use this same function.
    return rho * gravity * (well.refDepth - table.datumDepth);
}

// Flow variable of a production table from signed surface rates.
inline double productionFlow(const VfpTable& table, double oil, double water, double gas) noexcept {
    // The result keeps its sign, so a producer with net back-flow gives a negative flow. Callers
    // test for that sign, so it must not be clipped here. An unknown type gives 0.
    switch (table.flowRateType) {
        case 0:
            return oil;
        case 1:
            return oil + water;
        case 2:
            return gas;
        case 3:
            return water;
        default:
            return 0.0;
    }
}

// Water and gas fractions of a production table; denominators are floored at 1e-12 and negative
// numerators count as 0.
inline std::array<double, 2> productionFractions(const VfpTable& table, double oil, double water,
                                                 double gas) noexcept {
    // The floor keeps the division finite for a phase that is absent or flows backwards. A
    // negative denominator becomes 1e-12 instead of changing the sign of the fraction.
    auto den = [](double v) { return v < 0.0 ? 1e-12 : std::max(v, 1e-12); };
    const double liquid = oil + water;
    const double w = std::max(water, 0.0);
    // With oil 80 and water 20, type 0 gives 20/80 = 0.25 and type 1 gives 20/100 = 0.2. A type
    // outside the ones tested leaves the fraction at 0.
    double wfr = 0.0;
    if (table.waterFractionType == 0) wfr = w / den(oil);
    if (table.waterFractionType == 1) wfr = w / den(liquid);
    if (table.waterFractionType == 2) wfr = w / den(gas);
    double gfr = 0.0;
    if (table.gasFractionType == 0) gfr = std::max(gas, 0.0) / den(oil);
    if (table.gasFractionType == 1) gfr = std::max(gas, 0.0) / den(liquid);
    // Type 2 turns the ratio round: it is oil over gas, so here gas is the denominator that needs
    // the floor.
    if (table.gasFractionType == 2) gfr = std::max(oil, 0.0) / den(gas);
    return {wfr, gfr};
}

// Derivatives (d/doil, d/dwater, d/dgas) of a table's BHP at a point, chained through its flow
// variables; the fraction terms only while the fractions follow the rates.
inline std::array<double, 3> vfpRateChain(const VfpTable& table, const VfpTable::Result& bhp, double flow,
                                          bool fractionsFixed, double oil, double water,
                                          double gas) noexcept {
    // Entries run oil, water, gas, to match the order of the phase rates that `assembleWells`
    // multiplies them with.
    std::array<double, 3> chain{0.0, 0.0, 0.0};
    if (table.injector) {
        // Only an oil, gas or water flow type moves an injection table's flow with the rates.
        const int k = table.flowRateType == 0   ? 0
                      : table.flowRateType == 2 ? 2
                      : table.flowRateType == 3 ? 1
                                                : -1;
        // Type 3 maps to slot 1 and type 2 to slot 2, because the table numbers water after gas
        // and the chain does not. At negative flow the slope is left out, so the table's BHP then
        // counts as constant.
        if (k >= 0 && !(flow < 0.0)) chain[static_cast<std::size_t>(k)] = bhp[1];
        return chain;
    }
    // Row 0 of the gradients belongs to the flow, row 1 to the water fraction and row 2 to the gas
    // fraction. They pair with entries 1, 3 and 4 of the interpolation result, whose entry 0 is
    // the BHP itself.
    const auto gradients = table.flowVariables(oil, water, gas);
    for (std::size_t x = 0; x < 3; ++x) {
        if (!(flow < 0.0)) chain[x] += bhp[1] * gradients[0][x];
        // Fixed fractions are stored numbers of the well and do not depend on the current rates.
        // Adding their slopes would make the Jacobian disagree with the residual.
        if (!fractionsFixed) chain[x] += bhp[3] * gradients[1][x] + bhp[4] * gradients[2][x];
    }
    return chain;
}

}  // namespace welldetail

// Finds the point at which the well's table is read, from signed surface rates. Without a table
// the default point is returned. An injection table needs a flow alone, so its fractions keep
// their defaults.
template <int N>
typename Model<N>::VfpPoint Model<N>::vfpVariables(const Well& well, double oil, double water,
                                                   double gas) const {
    VfpPoint point;
    const VfpTable* table = welldetail::wellVfpTable(well, vfpTables);
    if (!table) return point;
    if (table->injector) {
        point.flow = table->flowRateType == 2 ? gas : table->flowRateType != 0 ? water : oil;
        return point;
    }
    point.flow = welldetail::productionFlow(*table, oil, water, gas);
    // Near zero flow the fractions are ill-defined: water 0.001 over an oil rate of 0 would give
    // 1e9 through the floored denominator. Below the first tabulated flow the fractions that
    // `computeWellRates` last stored in the well are used instead.
    point.fractionsFixed = table->flo.empty() || point.flow < table->flo.front();
    if (point.fractionsFixed) {
        point.waterFraction = well.wfr;
        point.gasFraction = well.gfr;
        return point;
    }
    const auto fractions = welldetail::productionFractions(*table, oil, water, gas);
    point.waterFraction = fractions[0];
    point.gasFraction = fractions[1];
    return point;
}

// Inverts the table: it reads the BHP at every tabulated THP for the given rates, finds the
// interval that holds the well's BHP at the datum depth, and interpolates linearly in it. Without
// a table or THP axis the result is 0, and with a single THP entry it is that entry.
template <int N>
double Model<N>::wellThp(const Well& well, double oil, double water, double gas) const {
    const VfpTable* table = welldetail::wellVfpTable(well, vfpTables);
    if (!table || table->thp.empty()) return 0.0;
    const std::vector<double>& t = table->thp;
    if (t.size() == 1) return t.front();
    const VfpPoint v = vfpVariables(well, oil, water, gas);
    // The pressure comes from `well.bhp`, not from an argument. A caller that tries another BHP
    // must put it into the well, or a copy of it, before the call, and pass the rates belonging to
    // that BHP.
    const double datum = well.bhp - welldetail::vfpDatumHead(well, *table, options.gravity);
    std::vector<double> b(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        b[i] = table->interpolateBhp(v.flow, t[i], v.waterFraction, v.gasFraction, well.alq)[0];
    const std::size_t n = t.size();
    // The last interval is the default, so a pressure outside the tabulated curve is extrapolated.
    // With THP 10, 20, 30 and BHP 50, 70, 100, a datum pressure of 130 gives 20 + 10 * 60 / 30 =
    // 40.
    std::size_t i = n - 2;
    // On a rising curve a pressure below the first entry has to extrapolate from the first
    // interval. In the same table a datum pressure of 40 gives 10 + 10 * (-10) / 20 = 5.
    if (b[n - 1] >= b[0] && datum < b[0]) {
        i = 0;
    } else {
        // The product is zero or negative when the pressure lies between two neighbours, whichever
        // way the curve runs. A datum pressure of 85 lies between 70 and 100 and gives 20 + 10 *
        // 15 / 30 = 25. If the curve is not monotonic, the interval with the lowest THP wins.
        for (std::size_t k = 0; k + 1 < n; ++k)
            if ((datum - b[k]) * (datum - b[k + 1]) <= 0.0) {
                i = k;
                break;
            }
    }
    // On a flat interval each THP would fit equally well. The lower end is returned to avoid
    // dividing by zero.
    if (std::fabs(b[i + 1] - b[i]) < 1e-300) return t[i];
    return t[i] + (t[i + 1] - t[i]) * (datum - b[i]) / (b[i + 1] - b[i]);
}

// Picks the factors in order of locality. Once regions have their own factors, the cell of the
// perforation decides and the well's own list is not consulted. A null perforation stands for the
// first one, and a well without perforations falls back to the model's factors.
template <int N>
const std::vector<SurfaceFactors>& Model<N>::wellSurfaceFactors(const Well& well,
                                                                const Perforation* perforation) const {
    if (regionSurfaceFactors_.empty())
        return welldetail::wellSurfaceFactors(well, surfaceFactors_, nComponents);
    if (!perforation) perforation = well.perforations.empty() ? nullptr : &well.perforations.front();
    return perforation ? cellSurfaceFactors(static_cast<std::size_t>(perforation->cell)) : surfaceFactors_;
}

// Converts component rates into the amount a control of this type counts. Apart from the
// reservoir-volume case, the result is linear in the component rates with no offset, so
// `assembleWells` can also pass rate derivatives through it and get the derivative of the
// controlled quantity.
template <int N>
double Model<N>::controlEquationTerm(const Well& well, WellControlType type, const double* componentRates,
                                     double reservoirRate, const Perforation* perforation) const {
    const double s = welldetail::wellSign(well);
    const int nc = nComponents;
    // Without average voidage, a reservoir-volume control counts the given reservoir rate alone
    // and ignores the component rates. With it, the roles are reversed and the reservoir rate is
    // ignored.
    if (type == WellControlType::Bhf && !welldetail::holdsAverageVoidage(well)) return s * reservoirRate;
    double sum = 0.0;
    if (type == WellControlType::Bhf) {
        const auto& factors = wellSurfaceFactors(well, perforation);
        for (int c = 0; c < nc; ++c) sum += welldetail::voidageFactor(well, factors, c) * componentRates[c];
        return s * sum;
    }
    if (type == WellControlType::Mass) {
        // Mass controls leave out the geochemical species.
        for (int c = 0; c < nc; ++c)
            if (!chem_.geochemComponent(c)) sum += componentRates[c];
        return s * sum;
    }
    // The range test relies on the four surface-rate types being neighbours in the enum. BHP and
    // THP controls have no rate to count and give 0.
    if (type < WellControlType::Sto || type > WellControlType::Stl) return 0.0;
    const auto& factors = wellSurfaceFactors(well, perforation);
    for (int c = 0; c < nc; ++c) sum += welldetail::surfaceFactor(factors, c, type) * componentRates[c];
    return s * sum;
}

// The twin of `controlEquationTerm` that carries derivatives. The two must stay equal in value:
// this one forms the well residual, while control switching goes through the plain one, so a
// difference would make a well that meets its target look as if it broke it.
template <int N>
typename Model<N>::WellValue Model<N>::controlEquationTermAd(const Well& well, WellControlType type,
                                                             const WellValue* rates,
                                                             const WellValue& reservoirRate,
                                                             const Perforation* perforation) const {
    const double s = welldetail::wellSign(well);
    const int nc = nComponents;
    if (type == WellControlType::Bhf && !welldetail::holdsAverageVoidage(well)) return s * reservoirRate;
    WellValue sum(0.0);
    if (type == WellControlType::Bhf) {
        const auto& factors = wellSurfaceFactors(well, perforation);
        for (int c = 0; c < nc; ++c) sum += welldetail::voidageFactor(well, factors, c) * rates[c];
        return s * sum;
    }
    if (type == WellControlType::Mass) {
        for (int c = 0; c < nc; ++c)
            if (!chem_.geochemComponent(c)) sum += rates[c];
        return s * sum;
    }
    if (type < WellControlType::Sto || type > WellControlType::Stl) return sum;
    const auto& factors = wellSurfaceFactors(well, perforation);
    for (int c = 0; c < nc; ++c) sum += welldetail::surfaceFactor(factors, c, type) * rates[c];
    return s * sum;
}

// Returns oil, water and gas in that order, positive in the well's direction. The reservoir rate
// is passed as 0 because surface-rate types do not read it.
template <int N>
std::array<double, 3> Model<N>::componentToPhaseRates(const Well& well, const double* componentRates,
                                                      const Perforation* perforation) const {
    return {controlEquationTerm(well, WellControlType::Sto, componentRates, 0.0, perforation),
            controlEquationTerm(well, WellControlType::Stw, componentRates, 0.0, perforation),
            controlEquationTerm(well, WellControlType::Stg, componentRates, 0.0, perforation)};
}

// With region factors each perforation has to be converted by its own cell's factors before
// summing. A producer taking 100 kg of oil at 0.00125 and 100 kg at 0.0012 yields 0.125 + 0.12 =
// 0.245, which the summed mass alone cannot tell. Without regions nothing is added, and
// `wellPhaseRates` converts the total instead.
template <int N>
void Model<N>::addPerforationPhaseRates(const Well& well, const Perforation& perforation,
                                        const WellValue* rates, std::array<double, 3>& sums) const {
    if (regionSurfaceFactors_.empty()) return;
    double q[N];
    for (int c = 0; c < N; ++c) q[c] = rates[c].value;
    const auto phases = componentToPhaseRates(well, q, &perforation);
    for (std::size_t j = 0; j < 3; ++j) sums[j] += phases[j];
}

// Callers accumulate both the component totals and the perforation sums, and this picks the valid
// one. Without region factors the sums were never filled and stay at zero, so reading them
// directly would report no flow.
template <int N>
std::array<double, 3> Model<N>::wellPhaseRates(const Well& well, const double* m,
                                               const std::array<double, 3>& perforationSums) const {
    return regionSurfaceFactors_.empty() ? componentToPhaseRates(well, m) : perforationSums;
}

template <int N>
double Model<N>::wellControlTerm(const Well& well, WellControlType type, const double* m,
                                 double reservoirRate, const std::array<double, 3>& perforationSums) const {
    if (regionSurfaceFactors_.empty() || type < WellControlType::Sto || type > WellControlType::Stl)
        return controlEquationTerm(well, type, m, reservoirRate);
    // These sums already carry the well's sign from the per-perforation conversion, so multiplying
    // by it again would turn a producer's rates negative.
    const auto& [oil, water, gas] = perforationSums;
    switch (type) {
        case WellControlType::Sto:
            return oil;
        case WellControlType::Stw:
            return water;
        case WellControlType::Stg:
            return gas;
        default:
            return oil + water;
    }
}

// Volume rate at cell conditions through one perforation, positive into the cell. With index 2,
// mobility 3 and drawdown 5 a producer gives -30, which the control term turns into +30. A closed
// perforation or a well that does not flow gives zero with zero derivatives.
template <int N>
typename Model<N>::WellValue Model<N>::perforationReservoirRates(const Well& well,
                                                                 const Perforation& perforation,
                                                                 double bhp) const {
    WellValue rate(0.0);
    if (!perforation.open || !welldetail::wellFlows(well)) return rate;
    const std::size_t a = welldetail::perforatedCell(well, perforation, props.size());
    const Props& cell = props[a];
    const double head = welldetail::connectionHead(well, perforation, options.gravity);
    const WellValue p = welldetail::lift<N>(cell.phasePressure[kOilPhase]);
    const WellValue connection = perforation.wi * welldetail::lift<N>(cell.process().permeabilityFactor);
    if (well.injector) {
        // An unweighted injector keeps mobility 1, so its rate is the connection factor times the
        // pressure difference and does not react to the cell's fluids, except through the
        // permeability factor.
        WellValue mobility(1.0);
        if (!well.unweighted) {
            mobility = welldetail::lift<N>(well.fluidMobility ? injectedFluidMobility(well, perforation.cell)
                                                              : cellTotalMobility(chem_.polymerOn(), cell));
        }
        // The BHP is seeded in slot N here, so the rate carries its derivative to the BHP as well
        // as to the cell. With no positive pressure difference the zero rate is returned and flow
        // into the injector is not counted.
        const WellValue dp = welldetail::bhpValue<N>(bhp, head) - p;
        if (dp.value > 0.0) rate = connection * mobility * dp;
        return rate;
    }
    const WellValue dp = p - welldetail::bhpValue<N>(bhp, head);
    if (!(dp.value > 0.0)) return rate;  // reverse flow is never counted
    // Absent or immobile phases are skipped. The subtraction makes a producer's rate negative, in
    // line with the component rates.
    for (std::size_t j = 0; j < 3; ++j)
        if (cell.phaseProps.present[j] && cell.mobility[j].value > 0.0)
            rate -= connection * welldetail::lift<N>(cell.mobility[j]) * dp;
    return rate;
}

// Derivative of each component's mass rate to the velocity that the cell's mobilities depend on,
// at fixed pressures. The signs match the rates, so a producer's entries are negative. `out` must
// hold N entries and is cleared first, which lets the early returns mean no sensitivity.
template <int N>
void Model<N>::perforationRateSensitivity(const Well& well, const Perforation& perforation, double bhp,
                                          double* out) const {
    for (int e = 0; e < N; ++e) out[e] = 0.0;
    if (!perforation.open || !welldetail::wellFlows(well)) return;
    const std::size_t a = welldetail::perforatedCell(well, perforation, props.size());
    const Props& cell = props[a];
    const double head = welldetail::connectionHead(well, perforation, options.gravity);
    const double p = cell.phasePressure[kOilPhase].value;
    const double wi = perforation.wi;
    const int nc = nComponents;
    const auto& d = cell.process().mobilityVelocitySensitivity;
    if (!well.injector) {
        const double dp = p - bhp - head;
        if (!(dp > 0.0)) return;
        for (std::size_t j = 0; j < 3; ++j) {
            // A phase whose mobility does not react to velocity adds nothing, so its density and
            // composition are not read.
            if (!cell.phaseProps.present[j] || d[j] == 0.0) continue;
            const double rho = cell.phaseProps.rho[j].value;
            // A sheared water rate q / s(q) changes by (1 - (q / s) ds/dq) / s with its mobility.
            double sheared = 1.0;
            if (j == kWaterPhase && chem_.polymer.shearLog && perforation.flowArea > 0.0) {
                double factor = 1.0;
                const double slope =
                    ChemFloodTerms<N>::wellShearSlope(*this, perforation.cell, perforation.flowArea,
                                                      wi * cell.mobility[kWaterPhase].value * dp, factor);
                // With a shear factor of 0.8 and a slope of -0.05 this is 1.05 / 0.8 = 1.3125: the
                // rate reacts more strongly than without shear, because a higher rate also lowers
                // the factor.
                sheared = (1.0 - slope) / factor;
            }
            for (int c = 0; c < nc; ++c) {
                double term =
                    d[j] * sheared * wi * rho * dp * cell.phaseProps.x[j][static_cast<std::size_t>(c)].value;
                // Polymer carried by water has its own flux factor on top of the water rate. The
                // factor multiplies the polymer's term in the water phase and no other term.
                if (j == kWaterPhase && chem_.polymerOn() && c == chem_.polymerIndex)
                    term *= cell.process().polymerFluxFactor.value;
                out[c] -= term;
            }
        }
        return;
    }
    // An unweighted injector's rate contains no mobility, so a velocity change cannot alter it.
    if (well.unweighted) return;
    // The pressure difference is taken from wellbore to cell, the reverse of the producer's, so
    // that it is positive while the well injects.
    const double dp = bhp + head - p;
    if (!(dp > 0.0)) return;
    // The water derivative loses the same two factors that are divided out of the water mobility
    // `w` below. Both must be on the same basis, or the shear formula would mix two different
    // mobilities.
    double water = d[kWaterPhase];
    if (chem_.polymerOn())
        water /= cell.process().waterMobilityFactor.value * cell.process().polymerViscosityFactor.value;
    double total = water + d[kOilPhase] + d[kGasPhase];
    if (total == 0.0) return;
    const double lambda = cellTotalMobility(chem_.polymerOn(), cell).value;
    if (ChemFloodTerms<N>::injectorShears(*this, well, perforation) && lambda > 0.0) {
        // The sheared mobility lambda - W + W / s(q), q = WI lambda dp: W changes with the water's
        // mobility, and s with the whole mobility through the rate.
        const double w = cell.mobility[kWaterPhase].value / (cell.process().waterMobilityFactor.value *
                                                             cell.process().polymerViscosityFactor.value);
        double factor = 1.0;
        const double slope = ChemFloodTerms<N>::wellShearSlope(*this, perforation.cell, perforation.flowArea,
                                                               wi * lambda * dp, factor);
        // The last term is the change of the shear factor with the rate. For total 5, water 2,
        // factor 0.5, w 3, slope -0.2 and lambda 6 the result is 5 - 2 + 4 + 1 = 8.
        total = total - water + water / factor - (w / factor) * slope * total / lambda;
    }
    // Volume sensitivity times stream density times mass fraction gives the mass sensitivity.
    // Components past the end of the injection list keep the zero set at the start.
    const double rho = injectedStreamDensity(well, perforation.cell).value;
    for (int c = 0; c < nc; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        if (cc < well.injection.size()) out[c] = total * wi * dp * rho * well.injection[cc];
    }
}

// Adds every flowing well to the cell system. For each well it evaluates the perforation rates,
// writes them to residual and blocks, builds the control equation, and eliminates the BHP if asked
// to. It can change wells on the way: wellbore state, back-flow mixtures and, for a stalled well,
// the BHP.
template <int N>
void Model<N>::assembleWells(BlockPattern<N>& jacobian, std::vector<double>& residual) {
    const int nCells = grid.activeCount();
    // Checked before any well is touched, because the loops below index both arrays by cell number
    // without further tests.
    if (residual.size() != static_cast<std::size_t>(nCells) * N ||
        props.size() != static_cast<std::size_t>(nCells))
        throw std::logic_error("assembleWells: the residual and the cell properties must cover every cell");
    if (refreshWellboresEachAssembly) {
        updateWellboreDensities();
    } else {
        for (Well& well : wells)
            if (well.open && !well.segments.empty()) solveMultisegmentWell(well, false);
    }
    // The mixtures must be current before any rate below is evaluated, since back-flowing
    // perforations inject them into their cells.
    for (Well& well : wells) welldetail::refreshCrossflowMixture(*this, well);

    wellEquations_.resize(wells.size());
    // Each entry is reset, so a well skipped below leaves no terms from the previous assembly for
    // the BHP recovery to pick up.
    for (WellEquation& equation : wellEquations_) equation = WellEquation{};

    const int nc = nComponents;
    const bool velocityCoupling = chem_.surfactantOn() && implicitVelocity_;
    // The pattern needs a block for each pair of perforated cells of a well, even where the cells
    // are not neighbours in the grid. A missing one throws, because dropping the coupling would
    // leave the matrix inconsistent with the residual.
    auto blockAt = [&](std::int32_t row, std::int32_t column) {
        const std::int32_t position = blockPosition(jacobian, row, column);
        if (position < 0)
            throw std::logic_error(
                "assembleWells: the block pattern lacks a well coupling (buildPattern after "
                "the wells change)");
        return jacobian.block(position);
    };
    std::vector<std::array<WellValue, N>> perforationRate;
    std::vector<std::array<double, N>> sensitivity;
    // Total sensitivities of a multi-segment well's rates and heads (Model::mswWellEquations).
    std::vector<double> rateByCell, rateByBhp, headByCell, headByBhp;

    for (std::size_t w = 0; w < wells.size(); ++w) {
        Well& well = wells[w];
        if (!welldetail::wellFlows(well) || well.perforations.empty()) continue;
        WellEquation& equation = wellEquations_[w];
        const std::size_t nPerf = well.perforations.size();
        for (const Perforation& perforation : well.perforations)
            welldetail::perforatedCell(well, perforation, static_cast<std::size_t>(nCells));
        equation.active = true;
        // Both arrays are indexed by perforation, not by cell: entry i * N + e belongs to
        // perforation i. Two perforations in one cell keep separate entries, and their
        // contributions add up in the same matrix block.
        equation.cellBhp.assign(nPerf * N, 0.0);
        equation.wellCell.assign(nPerf * N, 0.0);

        // A well without an active control keeps its BHP: identity equation, cells still see it.
        const WellControl* control = welldetail::activeControl(well);
        const WellControlType type = control ? control->type : WellControlType::Bhp;
        const double target = control ? control->target : well.bhp;
        const VfpTable* table = welldetail::wellVfpTable(well, vfpTables);
        if (type == WellControlType::Thp && !table)
            throw std::logic_error("well '" + well.name +
                                   "': tubing-head pressure control without a VFP table");

        perforationRate.resize(nPerf);
        // Restart of a well that does not flow under a rate control: one secant step of the
        // controlled quantity with reverse flow allowed.
        if (type != WellControlType::Bhp) {
            // Absolute values are summed so that cross-flow does not look like a stopped well: +2
            // and -2 count as 4.
            double flowing = 0.0;
            for (std::size_t i = 0; i < nPerf; ++i) {
                perforationRates(well, well.perforations[i], well.bhp, perforationRate[i].data(), true);
                for (int c = 0; c < nc; ++c)
                    flowing += std::fabs(perforationRate[i][static_cast<std::size_t>(c)].value);
            }
            if (flowing == 0.0) {
                const double q0 = controlledQuantity(well, type, well.bhp);
                const double q1 = controlledQuantity(well, type, well.bhp + 1e5);
                const double slope = (q1 - q0) / 1e5;
                // With q0 = -5 and q1 = -7 for a producer the slope is -2e-5, and a target of 10
                // moves the BHP by 15 / -2e-5 = -750000. Under THP control the controlled quantity
                // is zero at both points, so the slope vanishes and the BHP stays.
                if (slope != 0.0 && std::isfinite(slope)) well.bhp += (target - q0) / slope;
            }
        }
        const double bhp = well.bhp;

        // Perforation source terms of the cells: the well flows at its rates while on, so the cells see
        // them times its efficiency (on-time fraction and efficiency factors along its group chain).
        const double on = well.efficiency;
        sensitivity.assign(velocityCoupling ? nPerf : 0, std::array<double, N>{});
        for (std::size_t i = 0; i < nPerf; ++i) {
            Perforation& perforation = well.perforations[i];
            const std::size_t a = static_cast<std::size_t>(perforation.cell);
            std::array<WellValue, N>& q = perforationRate[i];
            // The rates are evaluated again even if the restart test did so already, because the
            // restart may have moved the BHP.
            perforationRates(well, perforation, bhp, q.data(), true);
            double* diagonal = jacobian.block(jacobian.diagPos[a]);
            for (int e = 0; e < N; ++e) {
                const WellValue& qe = q[static_cast<std::size_t>(e)];
                // A rate into the cell is a source, so it is subtracted from the residual, and its
                // derivatives from the diagonal block with the same sign.
                residual[a * N + static_cast<std::size_t>(e)] -= on * qe.value;
                for (int m = 0; m < N; ++m) diagonal[e * N + m] -= on * qe.d[static_cast<std::size_t>(m)];
                // The efficiency scales what the cells see but not the well row. With a target of
                // 100 and an efficiency of 0.9 the well equation still solves for 100, while the
                // cells exchange 90.
                equation.cellBhp[i * N + static_cast<std::size_t>(e)] = -on * qe.d[N];
            }
            if (velocityCoupling) {
                perforationRateSensitivity(well, perforation, bhp, sensitivity[i].data());
                double u[N];
                // The sign and the efficiency follow the source term above. The coefficient is
                // still per unit of velocity, and `addVelocityCoupling` spreads it over the
                // pressures that set that velocity.
                for (int e = 0; e < N; ++e) u[e] = -on * sensitivity[i][static_cast<std::size_t>(e)];
                if (welldetail::anyNonZero(u, N))
                    addVelocityCoupling(jacobian, perforation.cell, perforation.cell, u);
            }
        }

        // Multi-segment well: the rates move with the BHP and every perforated cell through the heads and
        // the back-flow mixtures; the cells' own derivatives are in the diagonal blocks already.
        const bool segmented = !well.segments.empty();
        // Number of cell unknowns the whole well sees. It is also the row length of the dense
        // sensitivity arrays, which are stored row by row.
        const std::size_t width = nPerf * N;
        if (segmented) {
            mswWellEquations(well, perforationRate, rateByCell, rateByBhp, headByCell, headByBhp);
            for (std::size_t i = 0; i < nPerf; ++i) {
                const std::int32_t a = well.perforations[i].cell;
                for (std::size_t l = 0; l < nPerf; ++l) {
                    std::array<double, N * N> extra{};
                    bool any = false;
                    for (std::size_t e = 0; e < N; ++e)
                        for (std::size_t m = 0; m < N; ++m) {
                            double t = rateByCell[(i * N + e) * width + l * N + m];
                            // The total sensitivity includes the perforation's own derivative,
                            // which the source-term loop has already put into the diagonal block.
                            // Leaving it in would count it twice.
                            if (l == i) t -= perforationRate[i][e].d[m];
                            extra[e * N + m] = t;
                            any = any || t != 0.0;
                        }
                    // An all-zero block is skipped, which also avoids asking the pattern for a
                    // position that is not needed here.
                    if (!any) continue;
                    double* block = blockAt(a, well.perforations[l].cell);
                    for (std::size_t em = 0; em < N * N; ++em) block[em] -= on * extra[em];
                }
                // This replaces the value set in the source-term loop instead of adding to it: the
                // total BHP derivative already contains the direct one, plus the effect of heads
                // and mixtures.
                for (std::size_t e = 0; e < N; ++e) equation.cellBhp[i * N + e] = -on * rateByBhp[i * N + e];
            }
        }
        // Adds sign times the cell derivatives of the control quantity of type t at perforation i of a
        // multi-segment well (its rates and, for a reservoir-volume control, its reservoir rate) to the
        // well row, through the total rate and head sensitivities, and returns its BHP derivative.
        auto segmentedTerms = [&](std::size_t i, WellControlType t, const WellValue& reservoir, double sign) {
            const Perforation* at = &well.perforations[i];
            std::array<WellValue, N> seeded;
            // The rates are copied as plain values without derivatives, so that slot N can be used
            // below as a probe that belongs to one input at a time.
            for (std::size_t c = 0; c < N; ++c) seeded[c] = WellValue(perforationRate[i][c].value);
            double byBhp = 0.0;
            for (std::size_t e = 0; e < N; ++e) {
                // Setting one component's derivative to 1 makes the control term return its weight
                // for that component. The seed is cleared right after, otherwise the next
                // component's weight would include this one.
                seeded[e].d[N] = 1.0;
                const double byRate =
                    controlEquationTermAd(well, t, seeded.data(), WellValue(reservoir.value), at).d[N];
                seeded[e].d[N] = 0.0;
                if (byRate == 0.0) continue;
                const double* row = &rateByCell[(i * N + e) * width];
                for (std::size_t lm = 0; lm < width; ++lm) equation.wellCell[lm] += sign * byRate * row[lm];
                byBhp += byRate * rateByBhp[i * N + e];
            }
            WellValue unit(reservoir.value);
            unit.d[N] = 1.0;
            // The same probe for the reservoir rate. The weight is zero for controls that do not
            // count it, so surface and mass controls skip the block below.
            const double byReservoir = controlEquationTermAd(well, t, seeded.data(), unit, at).d[N];
            if (byReservoir != 0.0) {
                // The reservoir rate depends on the BHP through the wellbore pressure at the
                // connection, so this slope also applies to a change of the head.
                const double dp = reservoir.d[N];
                for (std::size_t m = 0; m < N; ++m)
                    equation.wellCell[i * N + m] += sign * byReservoir * reservoir.d[m];
                for (std::size_t lm = 0; lm < width; ++lm)
                    equation.wellCell[lm] += sign * byReservoir * dp * headByCell[i * width + lm];
                // A BHP change of 1 moves the connection pressure by 1 plus the change it causes
                // in the head, hence the 1.0.
                byBhp += byReservoir * dp * (1.0 + headByBhp[i]);
            }
            return byBhp;
        };

        // The control equation.
        if (type == WellControlType::Bhp) {
            // The well row has no cell entries in this case, so elimination corrects the residual
            // but leaves the matrix as it is.
            equation.diagonal = 1.0;
            equation.residual = bhp - target;
        } else if (type == WellControlType::Thp) {
            // BHP = the table's BHP at the target THP and the well's rates, carried to the reference depth.
            std::vector<std::array<WellValue, 3>> phase(nPerf);
            double o = 0.0, w = 0.0, g = 0.0;
            for (std::size_t i = 0; i < nPerf; ++i) {
                const WellValue none(0.0);
                const Perforation* at = &well.perforations[i];
                phase[i] = {
                    controlEquationTermAd(well, WellControlType::Sto, perforationRate[i].data(), none, at),
                    controlEquationTermAd(well, WellControlType::Stw, perforationRate[i].data(), none, at),
                    controlEquationTermAd(well, WellControlType::Stg, perforationRate[i].data(), none, at)};
                o += phase[i][0].value;
                w += phase[i][1].value;
                g += phase[i][2].value;
            }
            const VfpPoint v = vfpVariables(well, o, w, g);
            const VfpTable::Result b =
                table->interpolateBhp(v.flow, target, v.waterFraction, v.gasFraction, well.alq);
            const auto chain = welldetail::vfpRateChain(*table, b, v.flow, v.fractionsFixed, o, w, g);
            double sumD = 0.0;
            for (std::size_t i = 0; i < nPerf; ++i) {
                if (segmented) {
                    static constexpr WellControlType kPhase[3] = {WellControlType::Sto, WellControlType::Stw,
                                                                  WellControlType::Stg};
                    // The cell derivatives enter the row with a minus sign, since the table BHP is
                    // subtracted in the equation. The returned BHP derivative is gathered with a
                    // plus sign and subtracted once in the diagonal.
                    for (std::size_t x = 0; x < 3; ++x)
                        if (chain[x] != 0.0)
                            sumD += chain[x] * segmentedTerms(i, kPhase[x], WellValue(0.0), -chain[x]);
                } else {
                    for (int m = 0; m < N; ++m) {
                        double d = 0.0;
                        for (std::size_t x = 0; x < 3; ++x)
                            d += chain[x] * phase[i][x].d[static_cast<std::size_t>(m)];
                        equation.wellCell[i * N + static_cast<std::size_t>(m)] -= d;
                    }
                    for (std::size_t x = 0; x < 3; ++x) sumD += chain[x] * phase[i][x].d[N];
                }
                if (velocityCoupling) {
                    const auto s = componentToPhaseRates(well, sensitivity[i].data(), &well.perforations[i]);
                    // The conversion from components to phases is linear, so passing the velocity
                    // sensitivities through it gives phase-rate sensitivities directly.
                    const double e = -(chain[0] * s[0] + chain[1] * s[1] + chain[2] * s[2]);
                    if (e != 0.0) appendPressureTerms(well.perforations[i].cell, e, equation.pressureTerms);
                }
            }
            // The 1 is the BHP's own derivative and `sumD` the table's reaction through the rates.
            // If a BHP increase of 1 changes the table BHP by -0.3, the diagonal is 1.3.
            equation.diagonal = 1.0 - sumD;
            // The head between datum and reference depth enters as a plain number, so its density
            // is held constant within the iteration.
            equation.residual = bhp - (b[0] + welldetail::vfpDatumHead(well, *table, options.gravity));
        } else {
            // `sumQ` collects the controlled quantity over the perforations and `sumD` its
            // derivative to the BHP. The equation is their sum minus the target.
            double sumD = 0.0;
            double sumQ = 0.0;
            for (std::size_t i = 0; i < nPerf; ++i) {
                const Perforation& perforation = well.perforations[i];
                const WellValue reservoir = type == WellControlType::Bhf
                                                ? perforationReservoirRates(well, perforation, bhp)
                                                : WellValue(0.0);
                const WellValue quantity =
                    controlEquationTermAd(well, type, perforationRate[i].data(), reservoir, &perforation);
                if (segmented) {
                    sumD += segmentedTerms(i, type, reservoir, 1.0);
                } else {
                    for (int m = 0; m < N; ++m)
                        equation.wellCell[i * N + static_cast<std::size_t>(m)] +=
                            quantity.d[static_cast<std::size_t>(m)];
                    sumD += quantity.d[N];
                }
                sumQ += quantity.value;
                if (velocityCoupling) {
                    const double e =
                        controlEquationTerm(well, type, sensitivity[i].data(), 0.0, &perforation);
                    if (e != 0.0) appendPressureTerms(perforation.cell, e, equation.pressureTerms);
                }
            }
            if (std::fabs(sumD) < 1e-300) {
                // The well cannot respond to its BHP: hold the BHP for this iteration.
                std::fill(equation.wellCell.begin(), equation.wellCell.end(), 0.0);
                // With an empty row, a unit diagonal and a zero residual, the elimination changes
                // nothing in the cell system. Velocity terms left in the list would still couple
                // the cells to a well equation that no longer exists.
                equation.pressureTerms.clear();
                equation.diagonal = 1.0;
                equation.residual = 0.0;
            } else {
                equation.diagonal = sumD;
                equation.residual = sumQ - target;
            }
        }

        // Without elimination the cell system has just the source terms, and the column, row,
        // diagonal and residual stay available in `wellEquations_`.
        if (!eliminateWells) continue;
        // Schur complement: R -= B r / D and A -= B C / D over all perforation pairs.
        const double inverse = 1.0 / equation.diagonal;
        // For a column entry of -2, a diagonal of 4 and a well residual of 8 the cell residual
        // changes by +4. With a row entry of 6 the matrix entry changes by +3.
        for (std::size_t i = 0; i < nPerf; ++i) {
            const std::int32_t a = well.perforations[i].cell;
            const double* b = &equation.cellBhp[i * N];
            for (int e = 0; e < N; ++e)
                residual[static_cast<std::size_t>(a) * N + static_cast<std::size_t>(e)] -=
                    b[e] * equation.residual * inverse;
            for (std::size_t k = 0; k < nPerf; ++k) {
                double* block = blockAt(a, well.perforations[k].cell);
                const double* cRow = &equation.wellCell[k * N];
                for (int e = 0; e < N; ++e) {
                    const double scale = b[e] * inverse;
                    if (scale == 0.0) continue;
                    for (int m = 0; m < N; ++m) block[e * N + m] -= scale * cRow[m];
                }
            }
            // Velocity terms touch one unknown per cell, the pressure in column 0 of the block.
            // Their cells may be neighbours of a perforated cell, so the pattern must also hold
            // blocks from each perforated cell to those neighbours.
            for (const auto& [c, z] : equation.pressureTerms) {
                double* block = blockAt(a, c);
                for (int e = 0; e < N; ++e) block[e * N] -= b[e] * z * inverse;
            }
        }
    }
}

// Value of the controlled quantity at a trial BHP, summed over perforations with each one's own
// surface factors. It leaves the well unchanged, so a search can call it repeatedly. BHP and THP
// types count no rate and give 0.
template <int N>
double Model<N>::controlledQuantity(const Well& well, WellControlType type, double bhp,
                                    bool blockBackflow) const {
    double total = 0.0;
    WellValue rates[N];
    for (const Perforation& perforation : well.perforations) {
        perforationRates(well, perforation, bhp, rates, blockBackflow, nullptr);
        // The reservoir rate is evaluated for reservoir-volume controls alone, as the other types
        // ignore it.
        const WellValue reservoir =
            type == WellControlType::Bhf ? perforationReservoirRates(well, perforation, bhp) : WellValue(0.0);
        total += controlEquationTermAd(well, type, rates, reservoir, &perforation).value;
    }
    return total;
}

// Expands a derivative to a cell's velocity into derivatives to pressures: one term for the cell
// itself and one per connection. Terms are appended without merging, so a cell can appear several
// times when perforated cells share neighbours; the elimination adds them up.
template <int N>
void Model<N>::appendPressureTerms(int cell, double coefficient,
                                   std::vector<std::pair<std::int32_t, double>>& terms) const {
    const std::size_t c = static_cast<std::size_t>(cell);
    terms.emplace_back(cell, coefficient * dVelocitySelf_.at(c));
    for (std::int32_t e = grid.cellConnectionStart[c]; e < grid.cellConnectionStart[c + 1]; ++e) {
        const CellConnection& cc =
            grid.connections[static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)])];
        // A connection stores its two cells in either order, so the end that is not this cell has
        // to be picked.
        const std::int32_t other = cc.cell1 == cell ? cc.cell2 : cc.cell1;
        // The neighbour derivatives are indexed by position in the cell-to-connection list, not by
        // connection number, because each connection appears there once from either side.
        terms.emplace_back(other, coefficient * dVelocityNeighbour_.at(static_cast<std::size_t>(e)));
    }
}

// Refreshes the reported rates of each well from the current cell properties and BHP. `qComp`
// stays positive into the reservoir, while phase, mass and reservoir rates are positive in the
// well's direction. The rates are those while the well is on, with no efficiency applied.
template <int N>
void Model<N>::computeWellRates() {
    if (props.size() != cells.size())
        throw std::logic_error(
            "computeWellRates: the cell properties are not evaluated (updateCellProperties first)");
    const int nc = nComponents;
    // With an energy equation, one extra entry after the components holds the energy rate.
    const std::size_t entries = static_cast<std::size_t>(nc) + (layout().energy >= 0 ? 1 : 0);
    WellValue rates[N];
    for (Well& well : wells) {
        // The vector gets its full length even for a well that does not flow, so readers can index
        // it and find zeros.
        well.qComp.assign(entries, 0.0);
        well.qMass = well.qo = well.qw = well.qg = well.qres = 0.0;
        // For a stopped well the rates become zero, but its THP and remembered fractions keep
        // their last values.
        if (!welldetail::wellFlows(well)) {
            well.qPolymer = well.qSurfactant = well.qAlkaline = 0.0;
            continue;
        }
        double reservoir = 0.0;
        std::array<double, 3> surface{};
        for (Perforation& perforation : well.perforations) {
            perforationRates(well, perforation, well.bhp, rates, true);
            for (int c = 0; c < nc; ++c) well.qComp[static_cast<std::size_t>(c)] += rates[c].value;
            if (layout().energy >= 0)
                well.qComp[static_cast<std::size_t>(nc)] += rates[layout().energy].value;
            reservoir += perforationReservoirRates(well, perforation, well.bhp).value;
            addPerforationPhaseRates(well, perforation, rates, surface);
        }
        const double s = welldetail::wellSign(well);
        const auto phases = wellPhaseRates(well, well.qComp.data(), surface);
        well.qo = phases[0];
        well.qw = phases[1];
        well.qg = phases[2];
        // Geochemical species are left out as in the mass control, so `qMass` can be compared with
        // a mass target.
        for (int c = 0; c < nc; ++c)
            if (!chem_.geochemComponent(c)) well.qMass += s * well.qComp[static_cast<std::size_t>(c)];
        well.qres = s * reservoir;
        if (const VfpTable* table = welldetail::wellVfpTable(well, vfpTables)) {
            // The THP is computed before the fractions are updated. Below the table's first flow
            // it therefore uses the fractions of an earlier call, not those of the present small
            // rates.
            well.thp = wellThp(well, well.qo, well.qw, well.qg);
            // A producer remembers the fractions of its last flowing rates for the rates below the table.
            if (!table->injector && welldetail::productionFlow(*table, well.qo, well.qw, well.qg) > 0.0) {
                const auto fractions = welldetail::productionFractions(*table, well.qo, well.qw, well.qg);
                // A stopped or back-flowing producer does not get here, so it keeps fractions from
                // real production for its next start.
                well.wfr = fractions[0];
                well.gfr = fractions[1];
            }
        }
        // A negative index means the model does not carry that chemical, and the rate is then
        // reported as 0.
        auto processRate = [&](std::int32_t index) {
            return index >= 0 && index < nc ? s * well.qComp[static_cast<std::size_t>(index)] : 0.0;
        };
        well.qPolymer = processRate(chem_.polymerIndex);
        well.qSurfactant = processRate(chem_.surfactantIndex);
        well.qAlkaline = processRate(chem_.alkalineIndex);
    }
}

}  // namespace zan
