// Cell pass of an equilibration region: capillary inversions, saturations at a depth, the gas-water
// solve where no oil lies between gas and water, Rs and Rv of each cell and its overall state.
#include "init/initial_saturations.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/ad.hpp"
#include "core/case_spec.hpp"
#include "core/table.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "grid/grid_threads.hpp"
#include "init/case_cells.hpp"
#include "init/hydrostatic_tables.hpp"

namespace zan {

namespace {

// Saturation intervals narrower than this count as one point.
constexpr double kNarrow = 1e-12;
// A saturation this close to its upper end point counts as full.
constexpr double kFullSaturation = 1e-6;
// Oil saturations above 2^-26 make the gas next to them saturated with vaporised oil.
constexpr double kOilPresent = 1.4901161193847656e-8;
// A capillary pressure at or below this (Pa) is no capillary pressure for the *SWINIT scaling.
constexpr double kPcZero = 1e-6;
// Gas-water solve: bisection width and step limit.
constexpr double kBisectionWidth = 1e-12;
constexpr int kBisectionSteps = 200;
// A slice middle this close to a contact is on it (m): the middles computed from the corner points
// land a rounding error either side of a contact that the deck puts on one.
constexpr double kSliceOnContact = 1e-6;

double curveValue(const Table& curve, double s) {
    double value = 0.0, slope = 0.0;
    curve.eval(s, value, slope);
    return value;
}

// s mapped linearly from [lo, hi] onto [tlo, thi]; a degenerate interval maps to tlo at or below lo
// and to thi above it.
double mapSaturation(double s, double lo, double hi, double tlo, double thi) {
    if (std::fabs(hi - lo) < kNarrow) return s <= lo ? tlo : thi;
    return tlo + (s - lo) * (thi - tlo) / (hi - lo);
}

// The table saturation of a cell at full saturation of its phase (its upper end point mapped).
double fullSaturation(double lo, double hi, double tlo, double thi) {
    if (std::fabs(hi - lo) >= kNarrow) return tlo + (hi - lo) * (thi - tlo) / (hi - lo);
    return hi > lo ? thi : tlo;
}

// A *KRTEMP end-point column at temperature t, held at the first and last rows; `fallback` when the
// column is not listed.
double krTempValue(const SatTable& table, std::uint32_t index, double t, double fallback) {
    const std::vector<double>& column = table.krTempEnd[index];
    const std::size_t n = std::min(column.size(), table.krTempT.size());
    if (n == 0) return fallback;
    return tablelookup::bisect(table.krTempT.data(), column.data(), n, t, false).value;
}

// A slice middle within kSliceOnContact of a contact moved onto it, so that the slice falls in the
// zone below the contact (oil at the gas-oil contact, water at the water-oil one) in every cell.
double sliceDepth(const HydrostaticRegion& region, double z) {
    if (region.hasGoc && std::fabs(z - region.goc) <= kSliceOnContact) return region.goc;
    if (region.hasWoc && std::fabs(z - region.woc) <= kSliceOnContact) return region.woc;
    return z;
}

}  // namespace

double inversePcow(const Table& pcow, double v) {
    const std::size_t n = std::min(pcow.x.size(), pcow.y.size());
    if (n == 0) return 0.0;
    if (v >= pcow.y[0]) return pcow.x[0];
    if (v <= pcow.y[n - 1]) return pcow.x[n - 1];
    for (std::size_t k = 1; k < n; ++k) {
        const double hi = pcow.y[k - 1], lo = pcow.y[k];
        if (hi >= v && v >= lo && lo != hi)
            return pcow.x[k - 1] + (v - hi) * (pcow.x[k] - pcow.x[k - 1]) / (lo - hi);
    }
    return pcow.x[0];
}

double inversePcog(const Table& pcog, double v) {
    const std::size_t n = std::min(pcog.x.size(), pcog.y.size());
    if (n == 0) return 0.0;
    if (v <= pcog.y[0]) return pcog.x[0];
    if (v >= pcog.y[n - 1]) return pcog.x[n - 1];
    for (std::size_t k = 1; k < n; ++k) {
        const double lo = pcog.y[k - 1], hi = pcog.y[k];
        if (lo <= v && v <= hi && lo != hi)
            return pcog.x[k - 1] + (v - lo) * (pcog.x[k] - pcog.x[k - 1]) / (hi - lo);
    }
    return pcog.x[0];
}

bool isZeroCurve(const Table& curve) {
    for (double v : curve.y) {
        if (v != 0.0) return false;
    }
    return true;
}

CellSaturations::CellSaturations(const HydrostaticRegion& hydrostatic, const SatTable& rockTable,
                                 const EndPoints* cellEndPoints, double cellTemperature)
    : region(hydrostatic), table(rockTable), scaled(cellEndPoints != nullptr), temperature(cellTemperature) {
    pcow0 = table.pcow.y.empty() ? 0.0 : table.pcow.y.front();
    pcogLast = (!table.hasGasTable || table.pcog.y.empty()) ? 0.0 : table.pcog.y.back();
    if (scaled) {
        ep = *cellEndPoints;
    } else {
        // The table's own end points: every scaled curve is then the table's curve.
        ep = EndPoints::ofTable(table);
        ep[EndPoints::kSwl] = table.swConnate;
        ep[EndPoints::kSwu] = table.swMax;
        ep[EndPoints::kPcw] = pcow0;
        ep[EndPoints::kSgl] = table.hasGasTable ? table.sgFirst : 0.0;
        ep[EndPoints::kSgu] = table.hasGasTable ? table.sgMax : 0.0;
        ep[EndPoints::kPcg] = pcogLast;
    }
    cw = pcow0 != 0.0 ? ep.pcw() / pcow0 : 1.0;
    cg = pcogLast != 0.0 ? ep.pcg() / pcogLast : 1.0;
    pcowZero = isZeroCurve(table.pcow);
    pcogZero = isZeroCurve(table.pcog);
}

bool CellSaturations::gasOilPart() const {
    return region.gas && table.hasGasTable;
}

double CellSaturations::waterSaturation(double z, double pcow) const {
    const double swc = table.swConnate;
    const double swMax = table.swMax;
    // A depth on a contact belongs to the zone below it: water at the water-oil contact.
    const bool belowWoc = region.hasWoc && (z > region.woc || (region.waterAtContact && z == region.woc));
    if (scaled) {
        if (pcowZero) return belowWoc ? ep.swu() : ep.swl();
        // The cell's capillary pressure read on the table's scale.
        double v = pcow;
        if (pcow0 != 0.0) v = ep.pcw() == 0.0 ? 0.0 : pcow * pcow0 / ep.pcw();
        const double s = inversePcow(table.pcow, v);
        if (std::fabs(swMax - swc) < kNarrow) return ep.swl();
        return ep.swl() + (ep.swu() - ep.swl()) * (s - swc) / (swMax - swc);
    }
    if (table.krTempT.empty()) {
        if (pcowZero) return belowWoc ? swMax : swc;
        return inversePcow(table.pcow, pcow);
    }
    // End points at the cell's temperature from the *KRTEMP rows.
    const double u = krTempValue(table, kEpSwcon, temperature, swc);
    const double soirw = krTempValue(table, kEpSoirw, temperature, 1.0 - swMax);
    const double pcEnd = krTempValue(table, kEpPcwend, temperature, pcow0);
    if (pcow0 != 0.0 && pcEnd != 0.0) pcow *= pcow0 / pcEnd;
    const double s = pcowZero ? (belowWoc ? swMax : swc) : inversePcow(table.pcow, pcow);
    if (std::fabs(swMax - swc) < kNarrow) return u;
    return u + (1.0 - u - soirw) * (s - swc) / (swMax - swc);
}

InitialWaterRule CellSaturations::honourInitialWater(double z, double swat) {
    // A cell without a value (NaN in an imported array) keeps the equilibrium.
    if (!scaled || pcowZero || std::isnan(swat)) return InitialWaterRule::Equilibrium;
    // On the water-oil contact pcow is 0 (not the rounding of the two columns there).
    const bool onContact = region.hasWoc && std::fabs(z - region.woc) <= kSliceOnContact;
    double pcow = onContact ? 0.0 : region.oilPressure(z) - region.waterPressure(z);
    if (pcow < 0.0) {
        swGiven = ep.swu();
        return InitialWaterRule::BelowContact;
    }
    // A value at or below SWL starts the cell at SWL, its PCW scaled there like any other cell's, so
    // that the connate water too holds the equilibrium's capillary pressure.
    const bool connate = swat <= ep.swl();
    if (connate) swat = ep.swl();
    // Gas on the given water without oil: the water's capillary pressure is taken from the gas's
    // column less pcog, the oil pressure such a cell holds.
    if (gasOilPart() && !onContact) {
        const double pg = region.gasPressure(z);
        if (swat + gasCandidate(z, region.oilPressure(z), pg) > 1.0)
            pcow = oilPressureWithoutOil(pg, swat) - region.waterPressure(z);
    }
    // The cell's present curve at swat (PCW over the table's first pcow).
    const double pcAt =
        cw * curveValue(table.pcow, mapSaturation(swat, ep.swl(), ep.swu(), table.swConnate, table.swMax));
    swGiven = swat;
    if (!(pcAt > kPcZero) || pcow0 == 0.0)
        return connate ? InitialWaterRule::Connate : InitialWaterRule::ZeroPc;
    double pcw = ep.pcw() * pcow / pcAt;
    InitialWaterRule rule = connate ? InitialWaterRule::Connate : InitialWaterRule::Scaled;
    if (pcw > table.pcwMax) {
        pcw = table.pcwMax;
        if (table.pcwMaxMovesSwl) {
            ep[EndPoints::kSwl] = swat;
            ep[EndPoints::kSwcr] = std::max(ep.swcr(), swat);
            rule = InitialWaterRule::ConnateMoved;
        } else {
            swGiven = std::numeric_limits<double>::quiet_NaN();
            rule = InitialWaterRule::PcLimited;
        }
    }
    ep[EndPoints::kPcw] = pcw;
    cw = pcw / pcow0;
    return rule;
}

double CellSaturations::gasCandidate(double z, double po, double pg) const {
    const bool aboveGoc = region.hasGoc && z < region.goc;  // oil at the gas-oil contact
    if (pcogZero) {
        if (!region.contactDatum && !aboveGoc) return 0.0;
        return aboveGoc ? ep.sgu() : ep.sgl();
    }
    const double pcgo = pg - po;
    if (!scaled) return inversePcog(table.pcog, pcgo);
    double v = pcgo;
    if (pcogLast != 0.0) v = ep.pcg() == 0.0 ? 0.0 : pcgo * pcogLast / ep.pcg();
    const double s = inversePcog(table.pcog, v);
    const double sgMin = table.sgFirst, sgMax = table.sgMax;
    return std::fabs(sgMax - sgMin) < kNarrow
               ? ep.sgl()
               : ep.sgl() + (ep.sgu() - ep.sgl()) * (s - sgMin) / (sgMax - sgMin);
}

double CellSaturations::oilPressureWithoutOil(double pg, double sw) const {
    return pg - cg * curveValue(table.pcog,
                                mapSaturation(1.0 - sw, ep.sgl(), ep.sgu(), table.sgFirst, table.sgMax));
}

SaturationPoint CellSaturations::saturationsAt(double z) const {
    const double po = region.oilPressure(z);
    const double pw = region.waterPressure(z);
    const double sw = std::isnan(swGiven) ? waterSaturation(z, po - pw) : swGiven;
    if (!gasOilPart()) return {sw, 0.0, po};

    const double pg = region.gasPressure(z);
    const double g = gasCandidate(z, po, pg);
    // Gas meeting water without oil between them: both phase pressures must hold in the cell; with
    // *SWINIT fixing the water, the gas holds and the oil pressure is the gas's less pcog.
    if (sw + g > 1.0)
        return std::isnan(swGiven) ? gasWaterSolve(pg, pw)
                                   : SaturationPoint{sw, 1.0 - sw, oilPressureWithoutOil(pg, sw)};
    return {sw, std::min(1.0 - sw, g), po};
}

SaturationPoint CellSaturations::gasWaterSolve(double pg, double pw) const {
    // Gas directly on water: find Sw with pcog(1 - Sw) + pcow(Sw) = pg - pw on the cell's scales.
    const double swl = ep.swl(), swu = ep.swu(), sgl = ep.sgl(), sgu = ep.sgu();
    const double swc = table.swConnate, swMax = table.swMax;
    const double sgMin = table.sgFirst, sgMax = table.sgMax;
    const auto residual = [&](double s) {
        const double pcog = curveValue(table.pcog, mapSaturation(1.0 - s, sgl, sgu, sgMin, sgMax));
        const double pcow = curveValue(table.pcow, mapSaturation(s, swl, swu, swc, swMax));
        return cg * pcog + cw * pcow - (pg - pw);
    };
    double sw;
    if (residual(swl) <= 0.0) {
        sw = swl;
    } else if (residual(swu) >= 0.0) {
        sw = swu;
    } else {
        double lo = swl, hi = swu;
        if (std::fabs(swu - swl) >= kNarrow) {
            for (int it = 0; it < kBisectionSteps && hi - lo > kBisectionWidth; ++it) {
                const double mid = 0.5 * (lo + hi);
                if (residual(mid) > 0.0) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
        }
        sw = 0.5 * (lo + hi);
    }
    const double sg = 1.0 - sw;
    const double po = pg - SatView::pcog<1>(table, ep, AD<1>(sg)).value;
    return {sw, sg, po};
}

std::array<double, 3> overallState(const PvtRegion& pvt, bool gas, bool wetGas, double p, double sw,
                                   double so, double sg, double rs, double rv) {
    const double bo = oilInverseFvf(pvt, rs, p);
    const double mw = sw * waterDensityAt(pvt, p);
    const double mo = pvt.oilDensity * so * bo;
    double mdg = 0.0, mfg = 0.0, mvo = 0.0;
    if (gas) {
        const double bg = gasInverseFvf(pvt, wetGas, p, rv);
        mdg = pvt.gasDensity * rs * so * bo;
        mfg = pvt.gasDensity * sg * bg;
        mvo = pvt.oilDensity * rv * sg * bg;
    }
    const double total = mw + mo + mdg + mfg + mvo;
    return {p, (mo + mvo) / total, (mdg + mfg) / total};
}

void fillRegionCells(const HydrostaticRegion& region, const CaseSpec& caseSpec, const Grid& grid,
                     const std::vector<CellStatic>& cells, const std::vector<EndPoints>* endPoints,
                     const std::vector<std::uint8_t>* mask, EquilProfile& out) {
    const InitSpec& init = region.init;
    const bool scaling = endPoints != nullptr && !endPoints->empty();
    const std::size_t n = grid.activeCells.size();
    // *SWINIT changes the cells' end points, which the profile hands on to the run.
    const std::vector<double>& swatinit = caseSpec.init.swatinit;
    const bool initialWater = scaling && !swatinit.empty();
    if (initialWater && out.endPoints.size() != n) out.endPoints.assign(n, EndPoints{});
    // Each cell's state depends only on its own records and the region's tables: the team takes
    // contiguous runs of cells.
    forEachChunk(n, gridChunks(n), [&](int, std::size_t first, std::size_t last) {
        for (std::size_t a = first; a < last; ++a) {
            if (mask != nullptr && mask->at(a) == 0) continue;
            const CellStatic& cell = cells.at(a);
            const SatTable& table = caseSpec.satTables.at(static_cast<std::size_t>(cell.rockType));
            CellSaturations sat(region, table, scaling ? &endPoints->at(a) : nullptr, cell.temperature);
            const double depth = cell.depth;
            if (initialWater) {
                sat.honourInitialWater(depth, swatinit.at(caseCell(caseSpec.grid, grid, a)));
                out.endPoints[a] = sat.endPoints();
            }

            const SaturationPoint centre = sat.saturationsAt(depth);
            double sw = centre.sw;
            double sg = centre.sg;
            double p = centre.pressure;
            if (init.depthAveraged && std::isnan(sat.givenWater())) {
                // Mean saturations over the cell's thickness; the pressure stays the centre value.
                const double dz = grid.extents.at(a)[2];
                const double top = depth - dz / 2;
                // *DEPTH_AVE N: N slices of equal thickness sampled at their middles (10 by default, as the
                // default ECLIPSE integration, EQUIL item 9 = -5, takes them).
                const int samples = std::max(1, init.depthSamples);
                double sumW = 0.0, sumG = 0.0;
                for (int j = 0; j < samples; ++j) {
                    const SaturationPoint s =
                        sat.saturationsAt(sliceDepth(region, top + (j + 0.5) * dz / samples));
                    sumW += s.sw;
                    sumG += s.sg;
                }
                sw = sumW / samples;
                sg = std::min(1.0 - sw, sumG / samples);
            }
            sw = std::min(1.0, std::max(0.0, sw));

            // A cell at full water (or gas) saturation takes the pressure of that phase's column, so
            // the phase that flows there keeps its own hydrostatic gradient whatever the datum phase.
            const EndPoints& e = sat.endPoints();
            if (sw + kFullSaturation > e.swu()) {
                const double s = fullSaturation(e.swl(), e.swu(), table.swConnate, table.swMax);
                p = region.waterPressure(depth) + sat.waterScale() * curveValue(table.pcow, s);
            }
            if (sat.gasOilPart() && sg + kFullSaturation > e.sgu()) {
                const double s = fullSaturation(e.sgl(), e.sgu(), table.sgFirst, table.sgMax);
                p = region.gasPressure(depth) - sat.gasScale() * curveValue(table.pcog, s);
            }
            const double so = std::max(0.0, 1.0 - sw - sg);

            double rs = 0.0;
            if (region.gas) {
                if (sg > 0.0) {
                    rs = saturatedRs(region.pvt, p);  // oil next to free gas is saturated
                } else if (region.rsByDepth) {
                    rs = region.oilColumnRs(depth, p);
                } else {
                    const double pb = init.bubblePoint.empty()
                                          ? -1.0
                                          : init.bubblePoint.at(caseCell(caseSpec.grid, grid, a));
                    rs = pb < 0.0 ? saturatedRs(region.pvt, p) : saturatedRs(region.pvt, std::min(pb, p));
                }
            }

            double rv = 0.0;
            if (region.wetGas && sg > 0.0) {
                const double pg = region.gasPressure(depth);
                rv = so > kOilPresent ? saturatedRv(region.pvt, pg) : region.gasColumnRv(depth, pg);
            }

            const std::array<double, 3> state =
                overallState(region.pvt, region.gas, region.wetGas, p, sw, so, sg, rs, rv);
            out.setCell(a, state, p, sw, so, sg, rs, rv);
        }
    });
}

}  // namespace zan
