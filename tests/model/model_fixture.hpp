#pragma once
// A small 3D black-oil case for the cell-model tests, built the way a run driver builds it: a 3 x 2 x 2
// Cartesian grid from a hand-filled case record, the SPE1 PVT tables in natural variables (oil-water
// for N = 2, with gas for N >= 3, optionally with vaporised oil), water-oil and gas-oil curves with
// capillary pressure, the static cell records and the cell model with the run drivers' options.
//
//   modeltest::ModelFixture<3> f;                 // black oil, SPE1 tables
//   f.setUniform(250e5, 0.3, 0.2, kThreePhase);  // p, Sw, Sg in every cell
//   f.model->updateCellProperties();
//
// ProbeFluid<N> is a scripted fluid for the model's own logic (phase presence by thresholds, call
// records).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/black_oil_natural.hpp"
#include "fluids/black_oil_test_tables.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"
#include "model/model.hpp"
#include "support/spe1_pvt.hpp"

namespace zan::modeltest {

// Edits a model's cell state through its setter: `edit(x, state)` works on copies of the unknowns
// and phase states, which then become the model's.
template <class Edit>
void editCellState(ModelBase& m, Edit&& edit) {
    std::vector<double> x = m.primaryVariables();
    std::vector<std::uint8_t> state = m.phaseStates();
    edit(x, state);
    m.setCellState(std::move(x), std::move(state));
}

// Writable views of the state a test injects by hand where the model's own operations would not
// give the values asked for: the well equations (for the Newton recovery and the convergence
// measures) and the flow-measure derivatives (for their coupling into the blocks); and the
// flow-measure records of the surfactant and *IFTTABLE terms, which only their cell terms read.
struct ModelStateAccess : ModelBase {
    static std::vector<WellEquation>& wellEquations(ModelBase& m) {
        return m.*(&ModelStateAccess::wellEquations_);
    }
    static std::vector<double>& dVelocitySelf(ModelBase& m) { return m.*(&ModelStateAccess::dVelocitySelf_); }
    static std::vector<double>& dVelocityNeighbour(ModelBase& m) {
        return m.*(&ModelStateAccess::dVelocityNeighbour_);
    }
    static const std::vector<double>& faceVelocityWeights(const ModelBase& m) {
        return m.*(&ModelStateAccess::faceVelocityWeights_);
    }
    static const std::vector<double>& cellFlowMeasures(const ModelBase& m) {
        return m.*(&ModelStateAccess::cellVelocity2_);
    }
    static void computeFlowMeasureWeights(ModelBase& m) {
        (m.*(&ModelStateAccess::computeVelocityWeights))();
    }
};

// A table of (x, y) rows.
inline Table pointTable(std::vector<double> x, std::vector<double> y) {
    Table t;
    t.x = std::move(x);
    t.y = std::move(y);
    return t;
}

// A polymer description that passes the model's checks: *PLYVISC, *PLYADS and the default limits.
inline PolymerSpec validPolymer() {
    PolymerSpec p;
    p.enabled = true;
    p.viscosityTable = pointTable({0.0, 1.0}, {1.0, 10.0});
    p.adsorptionTable = pointTable({0.0, 1.0}, {0.0, 1e-5});
    return p;
}

// A surfactant description of one rock type and one PVT region that passes the model's checks.
inline SurfactantSpec validSurfactant() {
    SurfactantSpec s;
    s.enabled = true;
    s.iftTables = {pointTable({0.0, 1.0}, {0.03, 1e-4})};
    s.viscosityTables = {pointTable({0.0, 1.0}, {1e-3, 1.2e-3})};
    s.capDesaturationTables = {pointTable({-6.0, -2.0}, {0.0, 1.0})};
    s.adsorptionTables = {pointTable({0.0, 1.0}, {0.0, 1e-6})};
    s.rockAdsorptionIndex = {1};
    s.rockDensity = {2650.0};
    s.referenceWaterViscosities = {1e-3};
    return s;
}

// Water-oil curves (SWL 0.15, SORW 0.2) with pcow falling from 4e4 Pa to 0.
inline SatTable waterOilCurves() {
    SatTable t;
    t.setSwt({0.15, 0.25, 0.5, 0.8, 1.0}, {0.0, 0.02, 0.2, 0.5, 1.0}, {0.9, 0.6, 0.1, 0.0, 0.0},
             {4e4, 2e4, 5e3, 1e3, 0.0});
    return t;
}

// The water-oil curves with gas-oil curves (SGCR 0.05) and pcog rising to 1e4 Pa.
inline SatTable threePhaseCurves() {
    SatTable t = waterOilCurves();
    t.setSgt({0.0, 0.05, 0.4, 0.85}, {0.0, 0.0, 0.3, 0.8}, {0.9, 0.7, 0.05, 0.0}, {0.0, 1e3, 5e3, 1e4});
    return t;
}

// What the case holds besides the grid.
struct CaseOptions {
    bool gas = true;                     // black oil (with gas) rather than oil-water
    bool wetGas = false;                 // vaporised oil (*PVTG) in the PVT region
    int chemicals = 0;                   // tracer components after the phase-forming ones
    double rockCompressibility = 5e-10;  // 1/Pa
    double referencePressure = 200e5;    // Pa
    // The lower layer in a second PVT region: the same tables, stock-tank oil 6 % lighter and water
    // 1 % heavier (or, with `sameDensities`, the first region's densities).
    bool secondRegionBelow = false;
    bool sameDensities = false;
};

// A 3 x 2 x 2 grid of 20 x 15 x 4 m cells, top at 2000 m, porosity 0.2 .. 0.3, 100 mD, one PVT
// region (or two, one per layer) and one rock type.
inline CaseSpec smallCase(const CaseOptions& o) {
    CaseSpec c = testcase::cartesian(3, 2, 2, 20.0, 15.0, 4.0, 2000.0);
    for (std::size_t g = 0; g < c.grid.porosity.size(); ++g)
        c.grid.porosity[g] = 0.2 + 0.01 * static_cast<double>(g % 11);
    c.grid.rockCompressibility = o.rockCompressibility;
    c.grid.referencePressure = o.referencePressure;
    c.fluid.modelKind = o.gas ? ModelFamily::BlackOil : ModelFamily::OilWater;
    c.fluid.pvtRegions = {o.wetGas ? fluidtest::wetGasRegion() : testing::spe1Region()};
    c.satTables = {o.gas ? threePhaseCurves() : waterOilCurves()};
    c.init.temperature = 350.0;
    if (o.secondRegionBelow) {
        PvtRegion second = c.fluid.pvtRegions.front();
        if (!o.sameDensities) {
            second.oilDensity *= 0.94;
            second.waterDensity *= 1.01;
        }
        c.fluid.pvtRegions.push_back(second);
        c.grid.pvtRegion.assign(12, 0);
        std::fill(c.grid.pvtRegion.begin() + 6, c.grid.pvtRegion.end(), 1);
    }
    return c;
}

// The options a black-oil run driver hands the model.
inline ModelOptions driverOptions(const CaseSpec& c) {
    ModelOptions o;
    o.porosityModel = c.grid.porosityModel;
    o.gravityDrainage = c.grid.gravityDrainage;
    o.thermal = c.energyEquation;
    return o;
}

template <int N>
std::shared_ptr<BlackOilNatural<N>> blackOilFluid(const CaseSpec& c, bool gas, int chemicals) {
    std::vector<std::string> names;
    for (int k = 0; k < chemicals; ++k) names.push_back("TRACER" + std::to_string(k + 1));
    return std::make_shared<BlackOilNatural<N>>(fluidtest::blackOilComponents(gas, names), c.fluid.pvtRegions,
                                                gas, gas ? 3 : 2);
}

// A fluid for probing the cell model: water, oil and gas presence follow x[1] through thresholds,
// simple compressible densities, constant viscosities, and records of the calls the model makes. The
// fluid has no phase states; its component list has N entries (water, oil, tracers).
template <int N>
class ProbeFluid : public FluidModel<N> {
  public:
    using Value = AD<N>;
    using Props = PhaseProps<N>;
    using SurfaceFactors = typename FluidModel<N>::SurfaceFactors;

    double oilBelow = 2.0;          // oil present while x[1] < oilBelow
    double gasAbove = 2.0;          // gas present while x[1] > gasAbove
    double throwAbove = 2.0;        // evaluation throws while x[1] > throwAbove
    std::vector<int> noFluidCells;  // cells in which no phase is present
    bool phaseStates = false;       // answer of usesPhaseStates

    mutable std::atomic<int> evaluations{0};
    int resizedTo = -1;
    std::vector<double> temperatures;
    int temperatureCalls = 0;
    int resetCalls = 0;
    int limitCalls = 0;
    std::vector<double> rsMax;
    std::vector<double> rvMax;
    std::vector<std::pair<int, int>> freezeCalls;  // (cell, state) in call order

    // `components` entries (N by default; N - 1 leaves room for an energy equation).
    explicit ProbeFluid(int components = N) {
        list.push_back({"WATER", 0.018015});
        if (components > 1) list.push_back({"OIL", 0.0});
        for (int k = 2; k < components; ++k) list.push_back({"TRACER" + std::to_string(k - 1), 0.0});
    }

    int numComponents() const override { return static_cast<int>(list.size()); }
    const std::vector<FluidComponent>& components() const override { return list; }
    bool hasPhase(int) const override { return true; }
    void flash(int, const Value&, const Value*, const Value&, Props& out) const override { out = Props{}; }
    void resizeCache(int cells) override { resizedTo = cells; }
    void setCellTemperatures(const std::vector<double>& t) override {
        temperatures = t;
        ++temperatureCalls;
    }
    void freezeCellState(int cell, int s) override {
        freezeCalls.emplace_back(cell, s);
        frozenCell = s >= 0 ? cell : -1;
    }
    void resetCache() override { ++resetCalls; }
    bool usesPhaseStates() const override { return phaseStates; }
    void setDissolutionLimits(std::vector<double>&& rs, std::vector<double>&& rv) override {
        rsMax = std::move(rs);
        rvMax = std::move(rv);
        ++limitCalls;
    }
    // Surface factors of a mixture: the weights themselves in the water and oil slots.
    std::vector<SurfaceFactors> surfaceVolumeFactors(int, const double* w) const override {
        std::vector<SurfaceFactors> f(list.size());
        for (std::size_t c = 0; c < f.size(); ++c) f[c] = {w ? w[c] : 0.0, 1.0 + static_cast<double>(c), 0.0};
        return f;
    }
    void surfaceDensities(int, double& oil, double& water, double& gas) const override {
        oil = 800.0;
        water = 1000.0;
        gas = 1.0;
    }

    void evaluateCell(int cell, int, const double* x, std::uint8_t, const Value&, Props& out,
                      Value sat[3]) const override {
        ++evaluations;
        if (x[1] > throwAbove)
            throw std::runtime_error("probe: evaluation failed at cell " + std::to_string(cell));
        const Value p(x[0], 0);
        const Value z(x[1], 1);
        const double cw = cell == frozenCell ? 3e-9 : 1e-9;
        out = Props{};
        const bool none = std::find(noFluidCells.begin(), noFluidCells.end(), cell) != noFluidCells.end();
        out.present = {!none, !none && x[1] < oilBelow, !none && x[1] > gasAbove};
        out.rho = {1000.0 * (1.0 + cw * (p - 1e7)), 800.0 * (1.0 + 2e-9 * (p - 1e7)), 100.0 * p / 1e7};
        out.mu = {Value(1e-3), Value(5e-3), Value(2e-5)};
        out.x[0][0] = Value(1.0);
        out.x[1][1] = Value(1.0);
        out.x[2][1] = Value(1.0);
        sat[0] = 1.0 - z;
        const double oilShare = out.present[1] ? (out.present[2] ? 0.5 : 1.0) : 0.0;
        sat[1] = oilShare * z;
        sat[2] = out.present[2] ? (1.0 - oilShare) * z : Value(0.0);
    }

  private:
    std::vector<FluidComponent> list;
    int frozenCell = -1;
};

// The case, grid, cell records and model; the model keeps a reference to `grid`, so a fixture stays
// where it was constructed. Without a fluid of its own it builds the SPE1 black-oil fluid.
template <int N>
struct ModelFixture {
    CaseOptions caseOptions;
    CaseSpec spec;
    Grid grid;
    std::vector<CellStatic> cells;  // a copy of what the model received
    std::shared_ptr<FluidModel<N>> fluid;
    std::unique_ptr<Model<N>> model;

    explicit ModelFixture(CaseOptions o = defaultOptions(), std::shared_ptr<FluidModel<N>> ownFluid = nullptr,
                          const ModelOptions* options = nullptr)
        : caseOptions(o), spec(smallCase(o)) {
        buildGrid(spec, grid);
        cells = buildCellStatic(spec, grid);
        fluid = ownFluid ? std::move(ownFluid) : blackOilFluid<N>(spec, o.gas, o.chemicals);
        model = std::make_unique<Model<N>>(grid, fluid, spec.satTables, cells,
                                           options ? *options : driverOptions(spec));
    }
    ModelFixture(const ModelFixture&) = delete;
    ModelFixture& operator=(const ModelFixture&) = delete;

    // Oil-water for N = 2; black oil with N - 3 tracers above.
    static CaseOptions defaultOptions() {
        CaseOptions o;
        o.gas = N >= 3;
        o.chemicals = N >= 3 ? N - 3 : N - 2;
        return o;
    }

    int cellCount() const { return grid.activeCount(); }

    // Every cell at pressure p with water saturation sw, the third variable `third` (Sg, Rs or Rv by
    // phase state) and tracer concentrations 0.
    void setUniform(double p, double sw, double third = 0.0, std::uint8_t phaseState = 0) {
        const std::size_t n = static_cast<std::size_t>(cellCount());
        model->setCellState(std::vector<double>(n * N, 0.0), std::vector<std::uint8_t>(n, phaseState));
        for (std::size_t c = 0; c < n; ++c) setCell(static_cast<int>(c), p, sw, third, phaseState);
    }

    // One cell's variables and phase state (x[1] is the probe fluid's presence variable).
    void setCell(int cell, double p, double sw, double third = 0.0, std::uint8_t phaseState = 0) {
        editCellState(*model, [&](std::vector<double>& x, std::vector<std::uint8_t>& state) {
            double* xc = x.data() + static_cast<std::size_t>(cell) * N;
            xc[0] = p;
            xc[1] = sw;
            if constexpr (N >= 3) {
                if (caseOptions.gas) xc[2] = third;
            }
            state[static_cast<std::size_t>(cell)] = phaseState;
        });
    }
};

}  // namespace zan::modeltest
