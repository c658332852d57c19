#pragma once
// The cell-term add-ons of the process families and their installation: the chemical flood (polymer,
// surfactant, alkaline), MEOR, geochemistry and the STARS-type mechanisms. Each reads the model's
// process record and state; the model calls them through CellTermsAddOn (cell_terms_add_on.hpp).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "core/flood_kernels_impl.hpp"
#include "core/stars_mechanisms.hpp"
#include "grid/grid.hpp"
#include "model/cell_loop.hpp"
#include "model/cell_terms_add_on.hpp"
#include "model/chem_flood_cells_impl.hpp"
#include "model/connection_flux.hpp"
#include "model/meor_cells_impl.hpp"
#include "model/model.hpp"
#include "model/stars_cells_impl.hpp"

namespace zan {

namespace celltermsdetail {

// 1 - (u / s) ds/du of the polymer shear factor s at concentration c and water velocity u.
inline double shearMobilityFactor(const PolymerSpec& polymer, double c, double u) {
    const AD<1> s = polymerShearFactorAD(polymer, AD<1>(c), AD<1>(u, 0));
    return 1.0 - u * s.d[0] / s.value;
}

// Current porosity of a cell: its pore-volume factor over its bulk-to-pore ratio (0 without pore volume).
template <int M>
AD<M> currentPorosity(const AD<M>& poreVolumeFactor, const CellStatic& cell) {
    return cell.bulkToPore > 0.0 ? poreVolumeFactor / cell.bulkToPore : AD<M>(0.0);
}

// Harmonic mean 2 / (1/a + 1/b) of two positive factors.
template <int M>
AD<M> harmonicMean(const AD<M>& a, const AD<M>& b) {
    return 2.0 / (1.0 / a + 1.0 / b);
}

}  // namespace celltermsdetail

// Polymer, surfactant and alkaline terms of the chemical flood.
template <int N>
class ChemFloodTerms final : public CellTermsAddOn<N> {
  public:
    std::uint64_t ownComponents(const Model<N>& model) const override {
        const ChemFloodSetup& chem = model.chem();
        std::uint64_t own = 0;
        for (const int c : {chem.polymerIndex, chem.surfactantIndex, chem.alkalineIndex})
            if (c >= 0) own |= std::uint64_t{1} << c;
        return own;
    }

    double equationScale(const Model<N>& model, int c) const override {
        const ChemFloodSetup& chem = model.chem();
        if (chem.polymerOn() && c == chem.polymerIndex) return chem.polymer.maxConcentration;
        if (chem.surfactantOn() && c == chem.surfactantIndex) return chem.surfactantScale;
        if (chem.alkalineOn() && c == chem.alkalineIndex) return chem.alkalineScale;
        return 0.0;
    }

    // The polymer travels in the water with the cells' polymer flux factor.
    int carriedWaterComponent(const Model<N>& model) const override { return model.chem().polymerIndex; }

    // Shear thinning of the polymer solution in the water flux: s_w divides the water's fluxes, s_p
    // the polymer's, both at the upstream concentration and the connection's water velocity.
    void phaseFluxTerms(const Model<N>& model, const PhaseFluxInput<N>& in, AD<2 * N>& /*phaseFlux*/,
                        PhaseShear<N>& shear) const override {
        using Two = AD<2 * N>;
        const ChemFloodSetup& chem = model.chem();
        const CellConnection& connection = in.connection;
        if (in.phase != 0 || !chem.polymer.shearLog || !(connection.area > 0.0)) return;
        const bool firstUp = in.firstUp;
        const CellProps<N>& up = in.up;
        const CellStatic& sa = model.cells[static_cast<std::size_t>(connection.cell1)];
        const CellStatic& sb = model.cells[static_cast<std::size_t>(connection.cell2)];
        const Two concentration =
            chem.waterDensity *
            onCell<N>(up.phaseProps.x[0][static_cast<std::size_t>(chem.polymerIndex)], firstUp);
        const Two porosity =
            0.5 * (celltermsdetail::currentPorosity(onFirstCell<N>(in.first.poreVolumeFactor), sa) +
                   celltermsdetail::currentPorosity(onSecondCell<N>(in.second.poreVolumeFactor), sb));
        const CellStatic& upCell = firstUp ? sa : sb;
        const double swcr = model.satTables_[static_cast<std::size_t>(upCell.rockType)].swCritical;
        Two mobileWater = porosity * (onCell<N>(up.saturation[0], firstUp) - swcr);
        if (mobileWater.value < 1e-12) mobileWater = Two(1e-12);
        const Two velocity = connection.trans * onCell<N>(up.mobility[0], firstUp) * in.potential /
                             (connection.area * mobileWater);
        const Two polymerVelocity = velocity * onCell<N>(up.process().polymerFluxFactor, firstUp);
        shear.factors = typename PhaseShear<N>::Factors{
            polymerShearFactorAD(chem.polymer, concentration, velocity),
            polymerShearFactorAD(chem.polymer, concentration, polymerVelocity)};
        if (in.velocitySlopes) {
            shear.phaseSlope =
                celltermsdetail::shearMobilityFactor(chem.polymer, concentration.value, velocity.value);
            shear.carriedSlope = celltermsdetail::shearMobilityFactor(chem.polymer, concentration.value,
                                                                      polymerVelocity.value);
        }
    }

    // The flow measure of every cell from its connection potentials (pressures only), for the
    // surfactant's capillary-number terms.
    void prepareEvaluation(Model<N>& m) const override {
        const Grid& grid = m.grid;
        const int n = grid.activeCount();
        if (m.faceVelocityWeights_.size() != grid.cellConnections.size()) m.computeVelocityWeights();
        m.cellVelocity2_.assign(static_cast<std::size_t>(n), 0.0);
        m.dVelocitySelf_.assign(static_cast<std::size_t>(n), 0.0);
        m.dVelocityNeighbour_.assign(grid.cellConnections.size(), 0.0);
        parallelForItems(n, [&](int i) {
            const auto& start = grid.cellConnectionStart;
            double self = 0.0;
            double measure = 0.0;
            for (std::int32_t e = start[static_cast<std::size_t>(i)];
                 e < start[static_cast<std::size_t>(i) + 1]; ++e) {
                const CellConnection& cc = grid.connections[static_cast<std::size_t>(
                    grid.cellConnections[static_cast<std::size_t>(e)])];
                const std::int32_t o = cc.cell1 == i ? cc.cell2 : cc.cell1;
                const double w = m.faceVelocityWeights_[static_cast<std::size_t>(e)];
                const double dp = m.x[static_cast<std::size_t>(i) * N] - m.x[static_cast<std::size_t>(o) * N];
                m.dVelocityNeighbour_[static_cast<std::size_t>(e)] = -2.0 * w * cc.trans * cc.trans * dp;
                self += 2.0 * w * cc.trans * cc.trans * dp;
                measure += w * (cc.trans * dp) * (cc.trans * dp);
            }
            m.dVelocitySelf_[static_cast<std::size_t>(i)] = self;
            m.cellVelocity2_[static_cast<std::size_t>(i)] = measure;
        });
    }

    void amountTerms(const Model<N>& model, int cell, const double* xc, CellProps<N>& out) const override {
        floodcell::alkalineTerms(model.chem(), model.cells[static_cast<std::size_t>(cell)], cell, xc,
                                 model.chemHistories().alkHist, out);
    }

    void curveTerms(const Model<N>& model, int cell, const double* xc, CellProps<N>& out, AD<N> (&kr)[3],
                    AD<N>& pcow, AD<N>& /*pcog*/) const override {
        floodcell::surfactantTables(model.chem(), model.satTables_,
                                    model.cells[static_cast<std::size_t>(cell)], cell, xc,
                                    model.cellVelocity2_, model.implicitVelocity_, out, kr, pcow);
    }

    void mobilityTerms(const Model<N>& model, int cell, const double* xc, CellProps<N>& out) const override {
        const ChemFloodSetup& chem = model.chem();
        if (chem.polymerOn())
            floodcell::polymerTerms(chem, model.cells[static_cast<std::size_t>(cell)], cell, xc,
                                    model.chemHistories().adsHist, out);
        if (chem.surfactantOn())
            floodcell::surfactantTerms(chem, model.cells[static_cast<std::size_t>(cell)], cell, xc,
                                       model.chemHistories().surfAdsHist, out);
    }

    // Shear-thinning factor of the polymer solution at a perforation of flow area `area` (m2) that
    // carries the volume rate `rate` (m3/s; an injector's total or a producer's water rate): the
    // *PLYSHLOG factor at the cell's polymer concentration and the water velocity through the
    // connection's mobile water, rate / (phi (Sw - Swcr) area), the divisor held at 1e-12 area.
    static AD<N + 1> wellShear(const Model<N>& model, int cell, double area, const AD<N + 1>& rate);
    // (q / s) ds/dq of that factor s at the plain volume rate q; `factor` receives s.
    static double wellShearSlope(const Model<N>& model, int cell, double area, double rate, double& factor);
    // Whether an injector's perforation shears its injected polymer solution: shear data, a flow
    // area, a mobility-weighted index and polymer in the stream.
    static bool injectorShears(const Model<N>& model, const Well& well,
                               const Perforation& perforation) noexcept;
};

// Microbial growth, biofilm and the product's curve changes (MEOR).
template <int N>
class MeorTerms final : public CellTermsAddOn<N> {
  public:
    // The microbial terms need the flow velocities of the evaluated cells.
    bool refreshAfterEvaluation(Model<N>& model) const override {
        updateVelocities(model);
        return true;
    }

    // Microbial flow velocity of every cell: the largest upstream water flux per face area over its
    // connections, from the evaluated cell properties.
    static void updateVelocities(Model<N>& model) {
        std::vector<double>& velocity = model.microbial().meorVel;
        velocity.assign(static_cast<std::size_t>(model.grid.activeCount()), 0.0);
        const bool plugging = std::isfinite(model.chem().meor.rhoBiofilm);
        for (const CellConnection& cc : model.grid.connections) {
            if (!(cc.trans > 0.0) || !(cc.area > 0.0)) continue;
            const std::size_t a = static_cast<std::size_t>(cc.cell1);
            const std::size_t b = static_cast<std::size_t>(cc.cell2);
            const CellProps<N>& pa = model.props[a];
            const CellProps<N>& pb = model.props[b];
            if (!pa.phaseProps.present[0] && !pb.phaseProps.present[0]) continue;
            const double rho = 0.5 * (pa.phaseProps.rho[0].value + pb.phaseProps.rho[0].value);
            const double dPhi = (pa.phasePressure[0].value - pb.phasePressure[0].value) -
                                rho * model.options.gravity * (model.cells[a].depth - model.cells[b].depth);
            const CellProps<N>& up = dPhi >= 0.0 ? pa : pb;
            double t = cc.trans;
            if (plugging)
                t *= 2.0 / (1.0 / pa.process().permeabilityFactor.value +
                            1.0 / pb.process().permeabilityFactor.value);
            const double u = std::fabs(t * up.mobility[0].value * dPhi) / cc.area;
            velocity[a] = std::max(velocity[a], u);
            velocity[b] = std::max(velocity[b], u);
        }
        // A ghost misses its connections beyond the overlap: its owner's velocity stands.
        model.refreshGhosts(velocity, 1);
    }

    // The six microbial components from meorIndex on.
    std::uint64_t ownComponents(const Model<N>& model) const override {
        const int first = model.chem().meorIndex;
        return first >= 0 ? std::uint64_t{0x3F} << first : 0;
    }

    double equationScale(const Model<N>& model, int c) const override {
        const ChemFloodSetup& chem = model.chem();
        if (chem.meorIndex < 0 || c < chem.meorIndex || c > chem.meorIndex + 5) return 0.0;
        return chem.meorScales[static_cast<std::size_t>(c - chem.meorIndex)];
    }

    // Biofilm plugging scales every phase flux by the harmonic mean of the cells' permeability factors.
    void phaseFluxTerms(const Model<N>& /*model*/, const PhaseFluxInput<N>& in, AD<2 * N>& phaseFlux,
                        PhaseShear<N>& /*shear*/) const override {
        phaseFlux *=
            celltermsdetail::harmonicMean<2 * N>(onFirstCell<N>(in.first.process().permeabilityFactor),
                                                 onSecondCell<N>(in.second.process().permeabilityFactor));
    }

    void curveTerms(const Model<N>& model, int cell, const double* xc, CellProps<N>& out, AD<N> (&kr)[3],
                    AD<N>& /*pcow*/, AD<N>& /*pcog*/) const override {
        floodcell::meorProperties(model.chem(), model.satTables_, model.cells[static_cast<std::size_t>(cell)],
                                  cell, xc, model.microbial().meorVel, model.microbial().meorPHist,
                                  model.nComponents, out, kr);
    }
};

// Local equilibrium of the cells' dissolved components and their aqueous diffusion.
template <int N>
class GeochemTerms final : public CellTermsAddOn<N> {
  public:
    // The chemistry reads this evaluation's water pressure (from the rock type's own pcow), and its
    // low-salinity weight blends the water-oil curves before the other flood terms act on them.
    void curveTerms(const Model<N>& model, int cell, const double* xc, CellProps<N>& out, AD<N> (&kr)[3],
                    AD<N>& pcow, AD<N>& /*pcog*/) const override {
        const AD<N> p(xc[0], 0);
        out.phasePressure[0] = p - pcow;
        cellChemistry(model, cell, xc, out);
        const chem::GeochemRuntime& rt = *model.chem().geochem;
        if (rt.wettabilityEnabled)
            floodcell::blendWaterOilCurves(model.satTables_, model.cells[static_cast<std::size_t>(cell)], out,
                                           kr, pcow, rt.lowSalinityRegion,
                                           out.processToWrite().wettabilityWeight, true);
    }

    void connectionTerms(const Model<N>& model, const CellConnection& connection, const CellProps<N>& a,
                         const CellProps<N>& b, ConnectionFlux<N>& flux) const override {
        aqueousDiffusion(model, connection, a, b, flux);
    }

    void updateTerms(const Model<N>& model, int cell, double* xNew, const double* xPrevious) const override {
        equilibrate(model, cell, xNew, xPrevious);
    }

    std::uint64_t ownComponents(const Model<N>& model) const override {
        std::uint64_t own = 0;
        for (int c = std::max(model.chem().geochemIndex, 0); c < 64; ++c)
            if (model.chem().geochemComponent(c)) own |= std::uint64_t{1} << c;
        return own;
    }

    // The runtime's scale of each chemical total (1 where it has none).
    double equationScale(const Model<N>& model, int c) const override {
        const ChemFloodSetup& chem = model.chem();
        if (!chem.geochemComponent(c)) return 0.0;
        const std::vector<double>& scales = chem.geochem->componentScales;
        const auto k = static_cast<std::size_t>(c - chem.geochemIndex);
        return k < scales.size() && scales[k] > 0.0 ? scales[k] : 1.0;
    }

    // The first aqueous total (H) may be negative; the other aqueous totals keep a tenth of their old
    // value instead of going negative.
    void concentrationRules(const Model<N>& model, std::array<ConcentrationUpdate, N>& rules) const override {
        const ChemFloodSetup& chem = model.chem();
        if (chem.geochemIndex < 0) return;
        for (int v = chem.geochemIndex; v < chem.geochemIndex + chem.geochemAqueous && v < N; ++v)
            rules[static_cast<std::size_t>(v)] =
                v == chem.geochemIndex ? ConcentrationUpdate::Free : ConcentrationUpdate::TenthOfOld;
    }

    // After a Newton update: damps the chemical totals of a cell towards xPrevious until they
    // equilibrate (13 tries, then xPrevious) and refreshes the cell's warm start.
    static void equilibrate(const Model<N>& model, int cell, double* xNew, const double* xPrevious);
    // The cell's local equilibrium with derivatives, the dissolved amounts carried by the water, the
    // accumulation and kinetic-mineral sources of the chemical equations (geochem_cells_impl.hpp).
    static void cellChemistry(const Model<N>& model, int cell, const double* x, CellProps<N>& out);
    // Aqueous diffusion of the dissolved components (the runtime's coefficient), water to water.
    static void aqueousDiffusion(const Model<N>& model, const CellConnection& connection,
                                 const CellProps<N>& a, const CellProps<N>& b, ConnectionFlux<N>& flux);
};

// STARS-type mechanisms: the interpolation sets of the curves, adsorption and reactions.
template <int N>
class StarsTerms final : public CellTermsAddOn<N> {
  public:
    // The capillary number of the *IFTTABLE interpolation follows the flow measure of the first three
    // assemblies of a Newton solve, with the cells evaluated again at each new measure; from then on
    // it is held for the rest of the solve.
    bool refreshAfterEvaluation(Model<N>& model) const override {
        if (model.velocityUpdates > 2 || !interfacialTensionInterpolation(model.chem())) return false;
        updateOilPotentialFlowMeasure(model);
        ++model.velocityUpdates;
        return true;
    }

    // True when an interpolation set is keyed by an *IFTTABLE (capillary number).
    static bool interfacialTensionInterpolation(const ChemFloodSetup& chem) noexcept {
        if (!chem.stars) return false;
        for (const chem::StarsInterpolation& set : chem.stars->interpolation)
            if (set.active && set.hasIftTable) return true;
        return false;
    }

    // Flow measure of every cell for the capillary number of the *IFTTABLE interpolation: the
    // weighted sum of the squared oil-potential fluxes T (p_o - p_o,nb - rho g dz) over its connections,
    // from the evaluated cell properties (values only).
    static void updateOilPotentialFlowMeasure(Model<N>& model) {
        const Grid& grid = model.grid;
        const int n = grid.activeCount();
        if (model.faceVelocityWeights_.size() != grid.cellConnections.size()) model.computeVelocityWeights();
        std::vector<double>& measures = model.cellVelocity2_;
        measures.assign(static_cast<std::size_t>(n), 0.0);
        const auto& start = grid.cellConnectionStart;
        if (start.size() != static_cast<std::size_t>(n) + 1) return;
        // The oil density where oil is present, else the water density.
        const auto density = [&](const CellProps<N>& p) {
            return p.phaseProps.present[kOilPhase] ? p.phaseProps.rho[kOilPhase].value
                                                   : p.phaseProps.rho[kWaterPhase].value;
        };
        const std::vector<CellStatic>& cells = model.cells;
        const double gravity = model.options.gravity;
        parallelForItems(n, [&](int i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            const CellProps<N>& pi = model.props[ii];
            double measure = 0.0;
            for (std::int32_t e = start[ii]; e < start[ii + 1]; ++e) {
                const CellConnection& cc = grid.connections[static_cast<std::size_t>(
                    grid.cellConnections[static_cast<std::size_t>(e)])];
                const std::size_t o = static_cast<std::size_t>(cc.cell1 == i ? cc.cell2 : cc.cell1);
                const CellProps<N>& po = model.props[o];
                const double potential =
                    pi.phasePressure[kOilPhase].value - po.phasePressure[kOilPhase].value -
                    0.5 * (density(pi) + density(po)) * gravity * (cells[ii].depth - cells[o].depth);
                const double flux = cc.trans * potential;
                measure += model.faceVelocityWeights_[static_cast<std::size_t>(e)] * flux * flux;
            }
            measures[ii] = measure;
        });
    }

    void curveTerms(const Model<N>& model, int cell, const double* /*xc*/, CellProps<N>& out, AD<N> (&kr)[3],
                    AD<N>& pcow, AD<N>& pcog) const override {
        const std::vector<double>& measures = model.cellVelocity2_;
        const double measure = static_cast<std::size_t>(cell) < measures.size()
                                   ? measures[static_cast<std::size_t>(cell)]
                                   : -1.0;
        starscell::interpolateKrSets(*model.chem().stars,
                                     model.cells[static_cast<std::size_t>(cell)].rockType, measure, out, kr,
                                     pcow, pcog);
    }

    void mobilityTerms(const Model<N>& model, int cell, const double* /*xc*/,
                       CellProps<N>& out) const override {
        const chem::StarsMechanisms& stars = *model.chem().stars;
        if (stars.adsorption.empty()) return;
        starscell::adsorption(
            stars, model.chemHistories().adsCompHist, cell,
            static_cast<std::size_t>(model.grid.activeCells[static_cast<std::size_t>(cell)]), out);
    }

    void assemblyTerms(const Model<N>& model, BlockPattern<N>& jacobian,
                       std::vector<double>& residual) const override {
        const chem::StarsMechanisms& stars = *model.chem().stars;
        if (!stars.reactions.empty())
            starscell::assembleReactions<N>(stars, model.props, model.cells, jacobian, residual);
    }
};

template <int N>
void Model<N>::installCellTerms() {
    const ChemFloodSetup& chem = chem_;
    cellTerms_.clear();
    cellTermStages_ = CellTermsStages<N>{};

    CellTermsStages<N>& s = cellTermStages_;
    s.cellSources = chem.meorOn() || chem.geochem;
    s.flowMeasureTerms = chem.surfactantOn();
    s.fluxTerms = chem.polymerOn() || chem.meorOn() || chem.geochem;
    const auto add = [this](std::unique_ptr<CellTermsAddOn<N>> addOn) {
        cellTerms_.push_back(std::move(addOn));
        return cellTerms_.back().get();
    };
    const CellTermsAddOn<N>* flood = nullptr;
    if (chem.polymerOn() || chem.surfactantOn() || chem.alkalineOn())
        flood = add(std::make_unique<ChemFloodTerms<N>>());
    // The call order of each point: geochemistry, MEOR, the chemical flood, then the STARS-type
    // curves; after the mobilities the STARS-type adsorption comes before the flood's terms.
    if (chem.geochem) {
        const CellTermsAddOn<N>* geochem = add(std::make_unique<GeochemTerms<N>>());
        s.curves.push_back(geochem);
        s.connections.push_back(geochem);
        s.updates.push_back(geochem);
        s.components.push_back(geochem);
    }
    if (chem.meorOn()) {
        const CellTermsAddOn<N>* meor = add(std::make_unique<MeorTerms<N>>());
        s.refresh.push_back(meor);
        s.curves.push_back(meor);
        s.components.push_back(meor);
        if (std::isfinite(chem.meor.rhoBiofilm)) s.phaseFluxes.push_back(meor);
    }
    if (flood != nullptr) {
        if (chem.surfactantOn()) {
            s.prepare.push_back(flood);
            s.curves.push_back(flood);
        }
        if (chem.alkalineOn()) s.amounts.push_back(flood);
        s.components.push_back(flood);
        if (chem.polymerOn()) {
            s.phaseFluxes.push_back(flood);
            s.waterCarrier = flood;
        }
    }
    if (chem.stars) {
        const CellTermsAddOn<N>* stars = add(std::make_unique<StarsTerms<N>>());
        s.refresh.push_back(stars);
        s.curves.push_back(stars);
        s.mobilities.push_back(stars);
        s.assembly.push_back(stars);
    }
    if (flood != nullptr && (chem.polymerOn() || chem.surfactantOn())) s.mobilities.push_back(flood);
}

}  // namespace zan
