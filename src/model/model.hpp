#pragma once
// The cell model: per-cell primary variables and phase states with their saved time level, the
// evaluated cell properties, the wells and their linearised equations, the per-connection work arrays
// of the block-sparse Newton system, the process (chemical-flood) record with its histories and the
// thermal, aquifer and geomechanics state. Built by a run driver from the grid, a fluid, the rock-fluid
// table sets, the static cell records and the options, and driven by the time-stepping driver.
//
// Equations and unknowns of a cell: the fluid's components in its component order, then the energy
// equation in thermal models; variable 0 is the pressure. Per-cell arrays hold N values per active
// cell, cell after cell. Wells add no unknowns: each bottom-hole pressure is eliminated into the
// blocks of its perforated cells.
//
// The N-free state and the operations the time-stepping driver calls are in ModelBase
// (model_base.hpp). Member bodies are in the *_impl.hpp files of this folder, instantiated in one
// translation unit per N of the build (instantiate/model.cpp.in); include this header alone to use
// the model.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ad.hpp"
#include "core/end_point_scaling.hpp"
#include "core/hysteresis.hpp"
#include "core/sat_table.hpp"
#include "core/table.hpp"
#include "core/unknown_layout.hpp"
#include "core/vfp_table.hpp"
#include "fluids/fluid_model.hpp"
#include "grid/cell_static.hpp"
#include "model/cell_props.hpp"
#include "model/cell_terms_add_on.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/connection_flux.hpp"
#include "model/model_base.hpp"
#include "model/model_options.hpp"
#include "model/newton_measures.hpp"
#include "model/team_built.hpp"
#include "wells/well.hpp"

namespace zan {

struct Grid;
struct CellConnection;
template <int N>
struct BlockPattern;
template <int N>
class ChemFloodTerms;
template <int N>
class MeorTerms;
template <int N>
class GeochemTerms;
template <int N>
class StarsTerms;

// Pore-volume factor of a rock with compressibility c about the reference pressure pref:
// quadratic 1 + x + x^2/2, exponential exp(x), otherwise 1 + x, with x = c (p - pref).
template <int M>
inline AD<M> rockCompressibilityFactor(PorosityModel model, double c, double pref, const AD<M>& p) noexcept {
    const AD<M> x = c * (p - pref);
    if (model == PorosityModel::Quadratic) return 1.0 + x + 0.5 * x * x;
    if (model == PorosityModel::Exponential) return exp(x);
    return 1.0 + x;
}

// A per-region table list: none when empty, the only element of a one-element list whatever n is,
// otherwise element n (std::out_of_range beyond the list).
inline const Table* vectorAtOrOnly(const std::vector<Table>& list, int n) {
    if (list.empty()) return nullptr;
    if (list.size() == 1) return &list.front();
    return &list.at(static_cast<std::size_t>(n));
}

template <int N>
class Model final : public ModelBase {
  public:
    using Value = AD<N>;
    using Props = CellProps<N>;

    // ---- construction and installers ------------------------------------------------------------

    // Keeps the grid by reference (it must outlive the model), takes over the fluid, the table sets
    // and the cell records and copies the options and the layout of the unknowns. Throws
    // std::runtime_error when N does not match the fluid's components (+1 with an energy equation),
    // the layout does not match the fluid or the options, or the cell records do not match the grid.
    Model(const Grid& grid, std::shared_ptr<FluidModel<N>> fluid, std::vector<SatTable> satTables,
          std::vector<CellStatic> cells, const ModelOptions& options, UnknownLayout layout);
    // The same with the black-oil layout of the fluid's components (phase-forming: water, oil and,
    // when the fluid has a gas phase, gas).
    Model(const Grid& grid, std::shared_ptr<FluidModel<N>> fluid, std::vector<SatTable> satTables,
          std::vector<CellStatic> cells, const ModelOptions& options);
    ~Model() override;  // compiled once per N with the other members

    // Installs the process record and checks it against the model; sizes the histories.
    void setChemFlood(const ChemFloodSetup& setup) override;

    // ---- block layout -----------------------------------------------------------------------------

    // Rebuilds the sparsity pattern from the grid's connections and the wells' perforations and
    // resets the per-connection block positions, upwind directions and surface factors. The values
    // are zero blocks; without withValues they are left empty for a later buildPattern to size (a
    // pattern that is rebuilt before its first assembly then takes its block of values once). True
    // when the block structure is that of the last build, from the same connections and perforations.
    bool buildPattern(BlockPattern<N>& pattern, bool withValues = true);
    // buildPattern after a change of the wells alone, which the connection records do not read:
    // while the connections keep their block structure and no connection crosses between PVT regions
    // (whose terms buildPattern clears), the records of the last connection pass stay valid.
    void rebuildPatternForWells(BlockPattern<N>& pattern);
    // Lists the connections whose two cells convert masses into surface volumes differently.
    void listCrossingConnections();
    // Adds dR (N derivatives of block row `row` with respect to the flow measure of `cell`) into the
    // pressure columns of the blocks (row, cell) and (row, neighbour of cell).
    void addVelocityCoupling(BlockPattern<N>& pattern, int row, int cell, const double* dR) const;
    // Weights of the weighted residual norm: N per cell.
    void equationWeights(double dt, std::vector<double>& weights) const;

    // ---- time levels ------------------------------------------------------------------------------

    // Evaluates every cell and stores the saved time level (x, state, accumulation, histories).
    void saveTimeLevel() override;
    // Hands the dissolution-rate limits of a step of length dt to the fluid.
    void beginStep(double dt) override;
    // Advances aquifers and heat loss over an accepted step of length dt.
    void acceptStep(double dt) override;
    // Mass of every component in place (kg), plus the energy in place (J) in thermal models.
    std::vector<double> componentMasses() const override;
    std::vector<double> regionComponentMasses(int pvtRegion) const override;

    // ---- cell evaluation --------------------------------------------------------------------------

    // Evaluates every active cell at the current x into props; throws std::runtime_error with the
    // message of a failing cell.
    void updateCellProperties() override;
    // Evaluates one cell at its N primary variables x.
    void evaluateCell(int cell, const double* x, Props& out) const;
    // Cuts a cell's Newton step (from xIter to xNew) back to just past its next phase change.
    void chopAtPhaseChange(int cell, double* xNew) const;
    // Gives cells whose hydrocarbon phase set keeps flipping the Jacobian of a fixed phase set.
    void freezePhaseStates();
    void resizeFrozenStates() override;
    // Thermal conductivity of a cell by the case's rock and phase conductivities and mixing rule.
    Value cellConductivity(const CellStatic& cs, const Props& record) const;

    // ---- connection fluxes, assembly and Newton support ---------------------------------------------

    // Flux of every equation through connection k from its first to its second cell, with the
    // derivatives with respect to both cells; term1/term2 receive the velocity sensitivities (or null).
    void connectionFlux(int k, ConnectionFlux<N>& flux, double* term1, double* term2);
    // The same with the advection inputs of the two cells taken from their compact records.
    void connectionFlux(int k, const FluxCell<N>& fa, const FluxCell<N>& fb, ConnectionFlux<N>& flux,
                        double* term1, double* term2);
    // The terms of that flux; Plain leaves out the tests for the optional terms (only where
    // plainConnectionFluxes holds).
    template <bool Plain>
    void connectionFluxTerms(int k, const FluxCell<N>& fa, const FluxCell<N>& fb, ConnectionFlux<N>& flux,
                             double* term1, double* term2, CrossingTerms<N>* crossing = nullptr);
    // Potential difference of each phase across connection k (first cell minus second) at the
    // evaluated cells, NaN for a phase that cannot flow from its upstream cell.
    std::array<double, 3> phasePotentialDifferences(int k) const;
    // The crossing terms of connection k when its cells convert masses differently, else null.
    CrossingTerms<N>* crossingTerms(int k) noexcept {
        if (crossingOf_.empty()) return nullptr;
        const std::int32_t at = crossingOf_[static_cast<std::size_t>(k)];
        return at < 0 ? nullptr : &crossings_[static_cast<std::size_t>(at)];
    }
    // Adds the crossing terms of the latest connection pass to the rows of their cells.
    void addCrossingTerms(BlockPattern<N>& jacobian, std::vector<double>& residual);
    // Adds molecular diffusion between the two cells of a connection.
    void phaseDiffusionFlux(const CellConnection& connection, const Props& a, const Props& b,
                            ConnectionFlux<N>& flux) const;
    // Residual (N per cell) and Jacobian of a step of length dt at the current iterate.
    void assemble(double dt, BlockPattern<N>& jacobian, std::vector<double>& residual);
    NewtonMeasures convergenceMeasures(const std::vector<double>& residual, double dt,
                                       double tolerance) const;
    std::vector<double> cnvByEquation(const std::vector<double>& residual, double dt) const;
    // Bottom-hole pressure corrections from the cell corrections (N per cell), one per well.
    void recoverWellUpdates(const std::vector<double>& delta, std::vector<double>& wellDelta) const;
    // The same with cell correction q read as delta(q): no list of all cells' corrections is needed.
    template <class Delta>
    void recoverWellUpdatesOf(const Delta& delta, std::vector<double>& wellDelta) const;
    // Applies the limited Newton update x -= delta to cells and wells; reports the largest pressure
    // change and the largest saturation or composition change.
    void applyUpdate(const std::vector<double>& delta, double& largestPressureChange,
                     double& largestOtherChange) override;

    // ---- wells ------------------------------------------------------------------------------------
    // Perforation terms carry N + 1 derivatives: the perforated cell's N, then the well's BHP. Rates
    // are positive into the reservoir; controlled quantities and reported well rates are positive in
    // the well's own direction (sign +1 for injectors, -1 for producers).

    using WellValue = AD<N + 1>;

    // Adds every open well's perforation terms and control equation to the system (N residuals per
    // cell) and, while `eliminateWells` is set, folds the bottom-hole pressures into the cell blocks.
    // Restarts a non-flowing well under a rate control by moving its BHP. Rebuilds `wellEquations`.
    void assembleWells(BlockPattern<N>& jacobian, std::vector<double>& residual);
    // Component rates, surface, reservoir-volume and process rates of every well at its current BHP.
    void computeWellRates() override;
    // Reservoir-volume rate (m3/s, negative for production) of a perforation at BHP `bhp`.
    WellValue perforationReservoirRates(const Well& well, const Perforation& perforation, double bhp) const;
    // N doubles: d(component rates)/d(the cell's squared-velocity measure) of a perforation.
    void perforationRateSensitivity(const Well& well, const Perforation& perforation, double bhp,
                                    double* out) const;

    // Inflow law: N rates (components, then energy) of a perforation at BHP `bhp`. `blockBackflow`
    // suppresses reverse flow. Stores the crossflow direction it decides in the perforation.
    void perforationRates(const Well& well, Perforation& perforation, double bhp, WellValue* rates,
                          bool blockBackflow) const;
    // The same law; the decided crossflow direction goes to `crossflowState` when it is not null (the
    // perforation's own remembered direction is read, never written).
    void perforationRates(const Well& well, const Perforation& perforation, double bhp, WellValue* rates,
                          bool blockBackflow, std::int32_t* crossflowState) const;
    // Whether a connection of a cross-flowing injector produces into the wellbore at BHP `bhp`: its
    // cell pressure above the wellbore's (the remembered direction while the upwind is frozen).
    bool injectorConnectionProduces(const Well& well, const Perforation& perforation, double bhp) const;
    // Mass fractions the injecting connections of a cross-flowing injector carry at BHP `bhp`: the net
    // injected stream mixed with what its producing connections deliver; empty when none produces.
    void injectorWellboreStream(const Well& well, double bhp, std::vector<WellValue>& stream) const;
    // Phase split of the well's injected stream at the cell's pressure.
    void injectedStreamProps(const Well& well, int cell, PhaseProps<N>& out) const;
    // Volume-weighted inverse viscosity of the injected stream at the cell (0 when it forms no phase).
    Value injectedFluidMobility(const Well& well, int cell) const;
    // Density of the whole injected stream at the cell (0 when it forms no phase).
    Value injectedStreamDensity(const Well& well, int cell) const;
    // Specific flowing enthalpy of the injected stream; `densityOut` (may be null) gets its density.
    Value injectionFluidProperties(const Well& well, int cell, Value* densityOut) const;

    // VFP variables of a well's table from signed surface rates (vfpVariables): flow, water and gas
    // fraction, and whether the fractions are the well's remembered ones (an injection table or a flow
    // below the table's first flow value).
    struct VfpPoint {
        double flow = 0.0;
        double waterFraction = 0.0;
        double gasFraction = 0.0;
        bool fractionsFixed = true;
    };
    // Tubing-head pressure at which the well's VFP table gives the well's current BHP for the given
    // surface rates.
    double wellThp(const Well& well, double oil, double water, double gas) const;
    // Whether the well can flow against the tubing-head pressure `thp` at some BHP between its BHP
    // limit and its cell pressures; true when it cannot be tested (no table, no open perforation).
    bool canOperateAtThp(const Well& well, double thp) const;
    // Whether an injector meets the tubing-head pressure `thp` at some BHP between its lowest open cell
    // pressure and its current BHP, that is at a rate no higher than its current one.
    bool thpLimitCutsInjection(const Well& well, double thp) const;

    // Activates the most violated other control of every open well; true when a well switched.
    bool switchWellControls(bool onConverged) override;
    // BHP at which the well meets a rate control; NaN when the target cannot be bracketed in
    // [1e4, 1e9] Pa.
    double bhpForRate(const Well& well, const WellControl& control) const override;
    // The same with the rates of the assembled well equation: no connection flows back.
    double bhpForAssembledRate(const Well& well, const WellControl& control) const override;
    // Controlled quantity of `well.controls[control]` at BHP `bhp`, reverse flow allowed; NaN for an
    // index outside the list.
    double controlledRate(const Well& well, int control, double bhp) const override;
    // Controlled quantity of a control type summed over the well's perforations at BHP `bhp`,
    // reverse flow allowed (blocked, as the assembled well equation has it, with `blockBackflow`).
    double controlledQuantity(const Well& well, WellControlType type, double bhp,
                              bool blockBackflow = false) const;
    double bhpMeetingControl(const Well& well, const WellControl& control, bool blockBackflow) const;
    // {oil, water, gas, reservoir-volume} rates (m3/s, each >= 0) at the well's limiting BHP.
    std::array<double, 4> wellPotential(const Well& well) const override;
    // Reservoir-volume rate (m3/s, >= 0) of the well's current component rates at `pressure`.
    double wellReservoirRate(const Well& well, double pressure) const override;
    // Reservoir m3 per surface m3 of `phase` (0 water, 1 oil, 2 gas) of the injected stream.
    double injectionVolumeFactor(const Well& well, double pressure, int phase) const override;
    // Hydrocarbon-pore-volume weighted oil pressure (pore-volume weighted without hydrocarbons).
    double averagePressure() const override;
    std::vector<std::array<double, 3>> averageVoidageFactors(
        const std::vector<std::array<double, 2>>& caps) const override;
    // Total pore-volume compressibility of the reservoir, m3/Pa (>= 0).
    double fieldCompressibility() const override;
    // Reservoir m3 per kg of a stream of component amounts at `pressure`, at the well's conditions.
    double streamSpecificVolume(const Well& well, const std::vector<double>& amounts, double pressure) const;

    // Wellbore mixture density of every well, then the connection heads of standard wells.
    void updateWellboreDensities();
    // Bottom state of the injected stream of every open thermal injector with the semi-analytic
    // wellbore (*PHWELLBORE *SAMODEL); the other wells' results are cleared.
    void updateWellbores();
    // Connection heads of a standard well from the mixture flowing up its wellbore.
    void wellConnectionHeads(Well& well);
    // Connection heads (pressure at the connection minus the BHP) that the segments of a multi-segment
    // well imply at its current heads and BHP, 0 for a connection on no segment. Evaluates every
    // segment on the way: flows, mixture, pressure and its drops to the outlet.
    // `extraInflow` (kg/s per connection and component, production positive) adds to the inflows.
    std::vector<double> mswSegmentSystem(Well& well, const std::vector<double>* extraInflow = nullptr) const;
    // Newton iteration of the connection heads of a multi-segment well (at most twelve updates);
    // `full` also refreshes the heads from the cell centres to the connection points.
    void solveMultisegmentWell(Well& well, bool full);
    // Sensitivities of a multi-segment well at its solved state from the assembly's perforation rates
    // (n connections of N entries): rateByCell (n N x n N, row by row) the total derivative of each
    // connection's rate entry by each perforated cell's unknowns, rateByBhp (n N) by the BHP, through
    // the heads and the back-flow mixtures that follow the inflows; headByCell (n x n N) and headByBhp
    // (n) those of the heads.
    void mswWellEquations(const Well& well, const std::vector<std::array<WellValue, N>>& rates,
                          std::vector<double>& rateByCell, std::vector<double>& rateByBhp,
                          std::vector<double>& headByCell, std::vector<double>& headByBhp) const;

    // ---- fluid and evaluated cell properties, for the N-free orchestration --------------------------

    const std::vector<FluidComponent>& fluidComponents() const override { return fluid->components(); }
    std::vector<double> saveFluidCache() const override { return fluid->saveCache(); }
    void loadFluidCache(const std::vector<double>& cache) override {
        fluid->loadCache(cache);
        invalidateCellProperties();
    }
    std::size_t evaluatedCells() const override { return props.size(); }
    double cellPoreVolumeFactor(std::size_t cell) const override {
        return props[cell].poreVolumeFactor.value;
    }
    double cellSaturation(std::size_t cell, int phase) const override {
        return props[cell].saturation[static_cast<std::size_t>(phase)].value;
    }
    double cellFluidDensity(std::size_t cell) const override { return props[cell].fluidDensity.value; }
    double cellTemperature(std::size_t cell) const override { return props[cell].temperature.value; }
    double cellDissolvedGas(std::size_t cell) const override { return props[cell].phaseProps.rs; }
    std::unique_ptr<AquiferTerms> makeAquiferTerms() const override;  // aquifer_impl.hpp

    // ---- members ----------------------------------------------------------------------------------

    std::shared_ptr<FluidModel<N>> fluid;
    TeamBuiltList<Props> props;       // per cell
    std::vector<VfpTable> vfpTables;  // the case's tables; a well refers to one by index

    // Per cell: the connection pass's compact copy of the flux inputs of props (see FluxCell).
    TeamBuiltList<FluxCell<N>> fluxCells;
    // Evaluations of props so far, and the one fluxCells was copied from. The evaluation copies each
    // record as it writes it; the freeze pass copies again the records it changes.
    std::uint64_t propsGeneration = 0;
    std::uint64_t fluxCellsGeneration = 0;
    // The component densities of the convergence measures with the evaluation and equation scales
    // they were taken at: the measures of a later residual at the same evaluation read them again.
    struct KeptDensities {
        std::uint64_t generation = 0;  // 0: none kept
        std::size_t cells = 0;
        int components = 0;
        std::array<double, N> scaleKey{};  // per equation: -1 energy, else its process scale
        std::array<double, N> density{};
    };
    mutable KeptDensities keptDensities_;
    // The evaluation whose copies the last connection pass formed faceFluxes from, every upwind
    // direction taken from its phase potential (0: none such); a pass on the same copies keeps the
    // records. buildPattern forgets it; a caller that changes transmissibilities, depths or gravity
    // between two assemblies at the same unknowns builds the pattern again.
    std::uint64_t faceFluxesGeneration = 0;
    // Per connection: the flux record of the latest assembly, written by its connection pass and
    // summed into the cells' rows by its cell pass.
    std::vector<ConnectionFlux<N>> faceFluxes;
    // The connections whose two cells convert masses into surface volumes differently (made by
    // buildPattern; empty when every cell converts alike), their terms, and per connection the index
    // into both (-1 for the others; empty with the list).
    std::vector<std::int32_t> crossingConnections_;
    std::vector<CrossingTerms<N>> crossings_;
    std::vector<std::int32_t> crossingOf_;
    // The storage of fluxCells and faceFluxes, which only an assembly reads, as memory that the
    // caller may overwrite until the next assembly (a linear solve keeps vectors in it); the next
    // assembly copies the cell records again.
    std::array<std::span<double>, 2> lendAssemblyRecords();
    // The bytes (by capacity) of the model's own arrays beside props, the assembly records and the
    // wells, for the run's memory report: [0] the unknowns with their saved copies (time level, Newton
    // iterate and track) and the upwind directions, [1] the evaluation key's copy of the unknowns,
    // which only spares evaluations, [2] the assembly's block positions and connection crossings.
    std::array<std::int64_t, 3> ownArrayBytes() const {
        std::array<std::int64_t, 3> bytes{};
        const auto add = [&](std::size_t part, const auto& v) {
            bytes[part] += static_cast<std::int64_t>(v.capacity() * sizeof(v[0]));
        };
        add(0, x);
        add(0, state);
        add(0, upwind);
        add(0, newton_.xIter);
        add(0, newton_.switched);
        add(0, newton_.lastPhaseCode);
        add(0, newton_.phaseCodeChanges);
        add(0, newton_.frozenState);
        add(0, level_.xOld);
        add(0, level_.stateOld);
        add(0, level_.bhpOld);
        add(0, level_.accOld);
        add(0, level_.rsRef);
        add(0, level_.rvRef);
        add(1, evaluatedAt_.x);
        add(1, evaluatedAt_.state);
        add(2, faces_.entryBlock);
        add(2, faces_.velocityTerm1);
        add(2, faces_.velocityTerm2);
        add(2, crossingConnections_);
        add(2, crossings_);
        add(2, crossingOf_);
        return bytes;
    }

  private:
    friend class ChemFloodTerms<N>;
    friend class MeorTerms<N>;
    friend class GeochemTerms<N>;
    friend class StarsTerms<N>;

    // ---- helpers of the operations above ------------------------------------------------------

    // Phase-presence code (water 1 + oil 2 + gas 4) of a cell at x.
    int evaluateCellState(int cell, const double* x) const;
    // Relative permeabilities [krw, kro, krg] and capillary pressures of a cell at its saturations,
    // by hysteresis, *KRTEMP, end-point-scaled or unscaled curves (the first that applies).
    void cellRelPerm(int cell, const Props& record, Value kr[3], Value& pcow, Value& pcog) const;
    // Thermal terms of a cell (models with an energy equation): flowing enthalpies, the energy in
    // place, the thermal conductivity and the energy equation's scale.
    void cellThermalTerms(int cell, Props& record) const;
    // The *COMPLEX mixture of rock and a fluid conductivity at log10 of the effective porosity.
    Value complexConductivity(const CellStatic& cs, const Value& log10Porosity,
                              const Value& fluidConductivity) const;
    // True when the connection fluxes have none of the optional terms (velocity slots, gravity
    // drainage, permeability factors, microbes, polymer, energy, diffusion, geochemistry).
    bool plainConnectionFluxes(bool velocitySlots) const;
    // Controlled quantity (with the well's sign) of a control type from nc plain component rates and,
    // for BHF, the reservoir-volume rate; 0 for BHP, THP and unknown types. The surface factors are
    // those of the given perforation's cell (wellSurfaceFactors).
    double controlEquationTerm(const Well& well, WellControlType type, const double* componentRates,
                               double reservoirRate, const Perforation* perforation = nullptr) const;
    // The same quantity from N perforation rates with N + 1 derivatives.
    WellValue controlEquationTermAd(const Well& well, WellControlType type, const WellValue* rates,
                                    const WellValue& reservoirRate,
                                    const Perforation* perforation = nullptr) const;
    // Surface [oil, water, gas] rates (with the well's sign) of nc plain component rates.
    std::array<double, 3> componentToPhaseRates(const Well& well, const double* componentRates,
                                                const Perforation* perforation = nullptr) const;
    // Surface factors of a well's stream: with PVT regions of their own factors those of the
    // perforation's cell (the first perforation's without one), else the well's own or the model's.
    const std::vector<SurfaceFactors>& wellSurfaceFactors(const Well& well,
                                                          const Perforation* perforation) const;
    // Well-level surface [oil, water, gas] rates from the summed component rates `m`, or, with PVT
    // regions of their own factors, the per-perforation sums `perforationSums`.
    std::array<double, 3> wellPhaseRates(const Well& well, const double* m,
                                         const std::array<double, 3>& perforationSums) const;
    // Adds the signed surface rates of one perforation's rates to `sums` when the PVT regions convert
    // differently; nothing otherwise.
    void addPerforationPhaseRates(const Well& well, const Perforation& perforation, const WellValue* rates,
                                  std::array<double, 3>& sums) const;
    // Controlled quantity of a well as controlEquationTerm gives it from the summed rates `m`, with
    // surface-rate types taken from the per-perforation sums when the PVT regions convert differently.
    double wellControlTerm(const Well& well, WellControlType type, const double* m, double reservoirRate,
                           const std::array<double, 3>& perforationSums) const;
    // Total mobility of a cell for injection, with the polymer's water-mobility reduction when on.
    Value cellTotalMobility(bool polymerModel, const Props& record) const;
    // VFP variables of a well (see VfpPoint).
    VfpPoint vfpVariables(const Well& well, double oil, double water, double gas) const;
    // {lowest, highest} cell pressure of the well's open perforations referred to its reference depth;
    // {+inf, -inf} without an open perforation.
    std::array<double, 2> perforatedPressureRange(const Well& well) const;
    // Whether one of 41 BHPs evenly spaced over [lo, hi] reaches the table's BHP at `thp` and the
    // inflow's rates: at or below it for an injector, at or above it for a producer.
    bool thpMetBetween(const Well& well, const VfpTable& table, double thp, double lo, double hi) const;

    // Appends the pressure couplings of a well row through a cell's flow measure: coefficient times
    // d(measure)/d(own pressure) for the cell, and times the neighbour derivative for each neighbour.
    void appendPressureTerms(int cell, double coefficient,
                             std::vector<std::pair<std::int32_t, double>>& terms) const;
    // Installs the cell-term add-ons of the families the process record switches on
    // (cell_terms_impl.hpp), replacing those installed before; setChemFlood calls it.
    void installCellTerms();

    std::vector<std::unique_ptr<CellTermsAddOn<N>>> cellTerms_;
    CellTermsStages<N> cellTermStages_;  // the installed add-ons by stage
    // Per cell, where its saturations lay in its unscaled table set at its last evaluation.
    mutable SatPlaceCache satPlaces_;
};

}  // namespace zan
