// Hydrostatic tables of one equilibration region: region set-up, phase densities, Runge-Kutta
// integration of the three phase pressures and the region call that runs the cell pass.
#include "init/hydrostatic_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "fluids/black_oil_fluid_impl.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/initial_saturations.hpp"

namespace zan {

namespace {

// Contacts beyond these limits stand for "no contact".
constexpr double kContactLimit = 1e29;
// Largest distance between *REFDEPTH and *DGOC accepted for the contact options.
constexpr double kContactDepthTolerance = 1e-9;

bool rowsMatch(std::size_t nodes, const std::vector<std::vector<double>>& xs,
               const std::vector<std::vector<double>>& ys) {
    if (xs.size() != nodes || ys.size() != nodes) return false;
    for (std::size_t j = 0; j < nodes; ++j) {
        if (xs[j].empty() || ys[j].size() != xs[j].size()) return false;
    }
    return true;
}

}  // namespace

double lookupDepthTable(double zMin, double zMax, const std::vector<double>& table, double z) {
    const double t = (z - zMin) / (zMax - zMin) * kDepthIntervals;
    double fi = std::floor(t);
    // Clamp before the conversion so far-off (or NaN) depths cannot overflow the index.
    if (!(fi >= 0.0)) fi = 0.0;
    if (fi > kDepthIntervals - 1) fi = kDepthIntervals - 1;
    const std::size_t i = static_cast<std::size_t>(fi);
    const double f = t - fi;
    return (1.0 - f) * table[i] + f * table[i + 1];
}

double depthTableValue(const XYTable& table, double z) {
    return tablelookup::bisect(table.x.data(), table.y.data(), tablelookup::points(table), z, false).value;
}

bool hasWaterOilContact(const InitSpec& init) {
    return init.wocDepth < kContactLimit;
}

double wholeBubblePointMean(const InitSpec& init) {
    double sum = 0.0;
    for (double pb : init.bubblePoint) sum += pb;
    return sum / static_cast<double>(init.bubblePoint.size());
}

bool hasGasOilContact(const InitSpec& init) {
    return init.gocDepth > -kContactLimit;
}

double saturatedRs(const PvtRegion& pvt, double p) {
    return blackoil::curveAt(pvt.oil.rsSat, p);
}

double saturatedRv(const PvtRegion& pvt, double p) {
    return blackoil::curveAt(pvt.wetGas.rvSatTable, p);
}

double oilInverseFvf(const PvtRegion& pvt, double rs, double p) {
    AD<1> invB, invBMu;
    blackoil::oilColumns<1>(pvt.oil, AD<1>(rs), AD<1>(p), invB, invBMu);
    return invB.value;
}

double gasInverseFvf(const PvtRegion& pvt, bool wetGas, double p, double rv) {
    if (!wetGas) return blackoil::curveAt(pvt.gas.invB, p);
    AD<1> invB, invBMu;
    blackoil::wetGasColumns<1>(pvt.wetGas, AD<1>(p), AD<1>(rv), invB, invBMu);
    return invB.value;
}

double waterDensityAt(const PvtRegion& pvt, double p) {
    AD<1> rho, mu;
    blackoil::waterProperties<1>(pvt, AD<1>(p), rho, mu);
    return rho.value;
}

void checkEquilibrationPvt(const PvtRegion& pvt, bool gas, std::int32_t index) {
    const std::string region = "PVT region " + std::to_string(index + 1);
    const OilPvtTable& oil = pvt.oil;
    if (oil.rs.empty() || !rowsMatch(oil.rs.size(), oil.pressure, oil.invB))
        throw std::runtime_error(region + ": no usable oil PVT table for the equilibration");
    if (!gas) return;
    const WetGasPvtTable& wet = pvt.wetGas;
    if (!wet.pressure.empty()) {
        if (wet.pressure.size() < 2 || wet.rvSat.size() != wet.pressure.size() ||
            !rowsMatch(wet.pressure.size(), wet.rv, wet.invB))
            throw std::runtime_error(region + ": no usable *PVTG table for the equilibration");
    } else if (pvt.gas.invB.x.empty() || pvt.gas.invB.x.size() != pvt.gas.invB.y.size()) {
        throw std::runtime_error(region + ": no usable gas PVT table for the equilibration");
    }
}

HydrostaticRegion::HydrostaticRegion(const InitSpec& initSpec, const PvtRegion& pvtRegion, bool gasPhase,
                                     double zLow, double zHigh)
    : init(initSpec), pvt(pvtRegion), gas(gasPhase), zMin(zLow), zMax(zHigh) {
    nodes.resize(kDepthNodes);
    for (int i = 0; i < kDepthNodes; ++i)
        nodes[static_cast<std::size_t>(i)] = (i * (zMax - zMin)) / kDepthIntervals + zMin;

    hasWoc = hasWaterOilContact(init);
    hasGoc = hasGasOilContact(init);
    woc = init.wocDepth;
    goc = init.gocDepth;
    datumPhase = init.datumPhase;
    contactDatum = datumPhase == DatumPhase::Contact;

    if (gas) {
        wetGas = !pvt.wetGas.pressure.empty();
        const bool rvContact = init.rvAtContact && wetGas;
        if ((init.rsAtContact || rvContact) &&
            (!hasGoc || std::fabs(init.refDepth - goc) > kContactDepthTolerance))
            throw std::runtime_error(
                "*RSINIT/*RVINIT *CONTACT: *REFDEPTH must be at the gas-oil contact *DGOC (the contact "
                "pressure is *REFPRES)");
        if (init.rsAtContact) contactRs = saturatedRs(pvt, init.refPressure);
        if (rvContact) contactRv = saturatedRv(pvt, init.refPressure);
    }

    if (init.bubblePointMean)
        meanBubblePoint = *init.bubblePointMean;
    else if (!init.bubblePoint.empty())
        meanBubblePoint = wholeBubblePointMean(init);
    rsByDepth = !init.rsvd.x.empty() || !init.pbvd.x.empty() || contactRs >= 0.0;

    if (datumPhase == DatumPhase::Gas && !gas) throw std::runtime_error("*DATUMPHASE *GAS needs a gas phase");
}

double HydrostaticRegion::oilColumnRs(double z, double p) const {
    if (!gas) return 0.0;
    if (rsByDepth) {
        if (!init.rsvd.x.empty()) return std::min(saturatedRs(pvt, p), depthTableValue(init.rsvd, z));
        if (!init.pbvd.x.empty()) return saturatedRs(pvt, std::min(p, depthTableValue(init.pbvd, z)));
        return std::min(contactRs, saturatedRs(pvt, p));
    }
    if (meanBubblePoint < 0.0) return saturatedRs(pvt, p);
    return saturatedRs(pvt, std::min(meanBubblePoint, p));
}

double HydrostaticRegion::gasColumnRv(double z, double p) const {
    if (!init.rvvd.x.empty()) return std::min(saturatedRv(pvt, p), depthTableValue(init.rvvd, z));
    if (contactRv >= 0.0) return std::min(contactRv, saturatedRv(pvt, p));
    return saturatedRv(pvt, p);
}

double HydrostaticRegion::oilDensity(double z, double p) const {
    const double rs = oilColumnRs(z, p);
    return (pvt.oilDensity + rs * pvt.gasDensity) * oilInverseFvf(pvt, rs, p);
}

double HydrostaticRegion::waterDensity(double p) const {
    return waterDensityAt(pvt, p);
}

double HydrostaticRegion::gasDensity(double z, double p) const {
    if (!gas) return 0.0;
    if (!wetGas) return pvt.gasDensity * gasInverseFvf(pvt, false, p, 0.0);
    const double rv = gasColumnRv(z, p);
    return (pvt.gasDensity + rv * pvt.oilDensity) * gasInverseFvf(pvt, true, p, rv);
}

double HydrostaticRegion::gradient(Phase phase, double z, double p) const {
    switch (phase) {
        case Phase::Oil:
            return oilDensity(z, p) * kStandardGravity;
        case Phase::Water:
            return waterDensity(p) * kStandardGravity;
        default:
            return gasDensity(z, p) * kStandardGravity;
    }
}

double HydrostaticRegion::step(Phase phase, double z, double p, double h) const {
    const double k1 = gradient(phase, z, p);
    const double k2 = gradient(phase, z + h / 2, p + h / 2 * k1);
    const double k3 = gradient(phase, z + h / 2, p + h / 2 * k2);
    const double k4 = gradient(phase, z + h, p + h * k3);
    return p + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
}

std::vector<double> HydrostaticRegion::integrate(Phase phase, double z0, double p0) const {
    std::vector<double> table(kDepthNodes);
    std::size_t d = 0;
    while (d < kDepthIntervals && nodes[d] < z0) ++d;
    table[d] = step(phase, z0, p0, nodes[d] - z0);
    for (std::size_t i = d + 1; i < table.size(); ++i)
        table[i] = step(phase, nodes[i - 1], table[i - 1], nodes[i] - nodes[i - 1]);
    for (std::size_t i = d; i-- > 0;)
        table[i] = step(phase, nodes[i + 1], table[i + 1], nodes[i] - nodes[i + 1]);
    return table;
}

std::vector<double> HydrostaticRegion::oilPressureTable(double z0, double p0) const {
    return integrate(Phase::Oil, z0, p0);
}

std::vector<double> HydrostaticRegion::waterPressureTable(double z0, double p0) const {
    return integrate(Phase::Water, z0, p0);
}

std::vector<double> HydrostaticRegion::gasPressureTable(double z0, double p0) const {
    return integrate(Phase::Gas, z0, p0);
}

double HydrostaticRegion::gasPressureStep(double z, double p, double h) const {
    return step(Phase::Gas, z, p, h);
}

void HydrostaticRegion::buildTables() {
    // Each contact carries equal phase pressures from one table to the next; without a contact the
    // tables are linked at the deepest (water-oil) or shallowest (gas-oil) node.
    const double zwo = hasWoc ? woc : zMax;
    const double zgo = hasGoc ? goc : zMin;
    DatumPhase order = datumPhase;
    if (contactDatum) {
        if (hasWoc && init.refDepth > woc) {
            order = DatumPhase::Water;
        } else if (gas && hasGoc && goc > init.refDepth) {
            order = DatumPhase::Gas;
        } else {
            order = DatumPhase::Oil;
        }
    }
    gasTable.clear();
    switch (order) {
        case DatumPhase::Water:
            waterTable = waterPressureTable(init.refDepth, init.refPressure);
            oilTable = oilPressureTable(zwo, waterPressure(zwo));
            if (gas) gasTable = gasPressureTable(zgo, oilPressure(zgo));
            break;
        case DatumPhase::Gas:
            gasTable = gasPressureTable(init.refDepth, init.refPressure);
            oilTable = oilPressureTable(zgo, gasPressure(zgo));
            waterTable = waterPressureTable(zwo, oilPressure(zwo));
            break;
        default:
            oilTable = oilPressureTable(init.refDepth, init.refPressure);
            waterTable = waterPressureTable(zwo, oilPressure(zwo));
            if (gas) gasTable = gasPressureTable(zgo, oilPressure(zgo));
            break;
    }
}

DepthRange regionDepthRange(const InitSpec& init, const std::vector<CellStatic>& cells,
                            const std::vector<std::uint8_t>* mask) {
    DepthRange r{init.refDepth, init.refDepth};
    for (std::size_t a = 0; a < cells.size(); ++a) {
        if (mask != nullptr && mask->at(a) == 0) continue;
        r.zMin = std::min(r.zMin, cells[a].depth);
        r.zMax = std::max(r.zMax, cells[a].depth);
    }
    if (hasWaterOilContact(init)) {
        r.zMin = std::min(r.zMin, init.wocDepth);
        r.zMax = std::max(r.zMax, init.wocDepth);
    }
    if (hasGasOilContact(init)) {
        r.zMin = std::min(r.zMin, init.gocDepth);
        r.zMax = std::max(r.zMax, init.gocDepth);
    }
    r.zMin -= 1.0;
    r.zMax += 1.0;
    return r;
}

EquilProfile equilibrateRegion(const CaseSpec& caseSpec, const Grid& grid,
                               const std::vector<CellStatic>& cells, bool gas,
                               const std::vector<EndPoints>* endPoints, const InitSpec* region,
                               const std::vector<std::uint8_t>* mask, std::int32_t pvtRegion) {
    const InitSpec& init = region != nullptr ? *region : caseSpec.init;
    const std::size_t n = grid.activeCells.size();
    EquilProfile out;
    out.resize(n);

    const DepthRange range = regionDepthRange(init, cells, mask);

    const PvtRegion& pvt = caseSpec.fluid.pvtRegions.at(static_cast<std::size_t>(pvtRegion));
    checkEquilibrationPvt(pvt, gas, pvtRegion);

    HydrostaticRegion tables(init, pvt, gas, range.zMin, range.zMax);
    tables.buildTables();
    fillRegionCells(tables, caseSpec, grid, cells, endPoints, mask, out);
    return out;
}

std::vector<double> integratePressureColumn(const std::vector<double>& nodes, double z0, double p0,
                                            const std::function<double(double, double)>& gradient) {
    const auto step = [&](double z, double p, double h) {
        const double k1 = gradient(z, p);
        const double k2 = gradient(z + h / 2, p + h / 2 * k1);
        const double k3 = gradient(z + h / 2, p + h / 2 * k2);
        const double k4 = gradient(z + h, p + h * k3);
        return p + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    };
    std::vector<double> table(nodes.size());
    if (nodes.empty()) return table;
    std::size_t d = 0;
    while (d + 1 < nodes.size() && nodes[d] < z0) ++d;
    table[d] = step(z0, p0, nodes[d] - z0);
    for (std::size_t i = d + 1; i < table.size(); ++i)
        table[i] = step(nodes[i - 1], table[i - 1], nodes[i] - nodes[i - 1]);
    for (std::size_t i = d; i-- > 0;) table[i] = step(nodes[i + 1], table[i + 1], nodes[i] - nodes[i + 1]);
    return table;
}

void integrateWaterOilColumns(HydrostaticRegion& tables, const InitSpec& region, bool woc,
                              const std::function<double(double, double)>& water,
                              const std::function<double(double, double)>& oil) {
    if (woc && region.refDepth > region.wocDepth) {
        tables.waterTable = integratePressureColumn(tables.nodes, region.refDepth, region.refPressure, water);
        tables.oilTable = integratePressureColumn(tables.nodes, region.wocDepth,
                                                  tables.waterPressure(region.wocDepth), oil);
    } else {
        tables.oilTable = integratePressureColumn(tables.nodes, region.refDepth, region.refPressure, oil);
        const double zwo = woc ? region.wocDepth : tables.nodes.back();
        tables.waterTable = integratePressureColumn(tables.nodes, zwo, tables.oilPressure(zwo), water);
    }
}

}  // namespace zan
