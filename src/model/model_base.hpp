#pragma once
// The cell model's state that does not depend on the number of equations per cell, and the model
// operations the time-stepping driver's orchestration calls (run loop, schedule entries, outputs,
// restart). Model<N> derives from it and implements the operations; code that needs no N works on a
// ModelBase.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/end_point_scaling.hpp"
#include "core/hysteresis.hpp"
#include "core/report_step.hpp"
#include "core/sat_table.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/fluid_model.hpp"
#include "grid/cell_static.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_options.hpp"
#include "wells/well.hpp"

namespace zan {

struct Grid;

// The linearised equation of one well, rebuilt by every assembly. An inactive entry has empty vectors,
// diagonal 1 and residual 0, so that its bottom-hole pressure change is zero.
struct WellEquation {
    std::vector<double> cellBhp;   // per perforation, d(cell residuals)/d(BHP), N doubles
    std::vector<double> wellCell;  // per perforation, d(well residual)/d(cell variables), N doubles
    std::vector<std::pair<std::int32_t, double>> pressureTerms;  // d(well residual)/d(cell pressure)
    double diagonal = 1.0;                                       // d(well residual)/d(BHP)
    double residual = 0.0;
    bool active = false;
};

class ModelBase {
  public:
    // Records of the add-ons, under their earlier names.
    using HeatLossFace = zan::HeatLossFace;
    using AquiferConnection = zan::AquiferConnection;

    // Keeps the grid by reference (it must outlive the model) and takes over the table sets, the
    // cell records and the layout of the unknowns (layout.n equations and unknowns per cell).
    ModelBase(const Grid& grid, UnknownLayout layout, std::vector<SatTable> satTables,
              std::vector<CellStatic> cells, const ModelOptions& options);
    virtual ~ModelBase();
    ModelBase(const ModelBase&) = delete;
    ModelBase& operator=(const ModelBase&) = delete;

    // Per-cell scaled end points; empty switches end-point scaling off.
    void setEndPoints(std::vector<EndPoints> endPoints);
    const std::vector<EndPoints>& endPoints() const noexcept { return endPoints_; }
    // Per-cell hysteresis states (empty: none) and the case's options; initialises every state.
    void setHysteresis(std::vector<HysteresisState> states, const HysteresisOptions& hysteresisOptions);
    // Hysteresis states as a restart stored them (empty or one per cell; throws std::runtime_error
    // otherwise), taken as they are.
    void restoreHysteresis(std::vector<HysteresisState> states);
    const std::vector<HysteresisState>& hyst() const noexcept { return hyst_; }
    const HysteresisOptions& hystOptions() const noexcept { return hystOptions_; }
    // Per cell the lowest pressure (Pa) irreversible rock compaction has seen (empty before the first
    // saved time level); a restart hands it on so that the rock does not rebound.
    const std::vector<double>& rockLowestPressure() const noexcept { return rockLowestPressure_; }
    void restoreRockLowestPressure(std::vector<double> lowest) {
        rockLowestPressure_ = std::move(lowest);
        invalidateCellProperties();
    }
    // The rock-fluid table sets, by rock type.
    const std::vector<SatTable>& satTables() const noexcept { return satTables_; }
    // Surface volume per unit mass of each component, PVT region 0, as buildPattern sets them.
    const std::vector<SurfaceFactors>& surfaceFactors() const noexcept { return surfaceFactors_; }
    // The same per PVT region (indexed by the cells' region), when the cells' regions turn masses
    // into surface volumes differently (their own surface densities); empty otherwise.
    const std::vector<std::vector<SurfaceFactors>>& regionSurfaceFactors() const noexcept {
        return regionSurfaceFactors_;
    }
    // The surface factors that convert the masses of a cell: its region's when the regions differ.
    const std::vector<SurfaceFactors>& cellSurfaceFactors(std::size_t cell) const noexcept {
        if (regionSurfaceFactors_.empty() || cell >= cells.size()) return surfaceFactors_;
        return regionSurfaceFactors_[static_cast<std::size_t>(cells[cell].pvtRegion)];
    }
    // Per component, the mass per unit time that the connections between cells of different surface
    // densities add to the model at the latest assembly (empty without such connections).
    const std::vector<double>& regionCrossingGain() const noexcept { return regionCrossingGain_; }
    // 0: well controls switch after each Newton update; 1: also on a converged iterate.
    int wellSwitchMode() const noexcept { return wellSwitchMode_; }
    void setWellSwitchMode(int mode) noexcept { wellSwitchMode_ = mode; }

    // The unknowns of a cell: components in equation order, chemical and energy equations.
    const UnknownLayout& layout() const noexcept { return layout_; }

    // ---- add-ons ------------------------------------------------------------------------------------
    // The model holds one add-on of each kind below, in the order of their restart records, then
    // any installed with installAddOn. An installer replaces the add-on of its kind.

    void installHeatLoss(std::unique_ptr<HeatLossAddOn> addOn);
    void installAquifers(std::unique_ptr<AquiferAddOn> addOn);
    // The heaters of a schedule entry (null: none).
    void installHeaters(std::unique_ptr<HeaterAddOn> addOn);
    // Appends an add-on of another process; its records follow those of the add-ons above.
    void installAddOn(std::unique_ptr<ModelAddOn> addOn);
    const std::vector<std::unique_ptr<ModelAddOn>>& addOns() const noexcept { return addOns_; }
    ChemHistories& chemHistories() noexcept { return *chemHistories_; }
    const ChemHistories& chemHistories() const noexcept { return *chemHistories_; }
    HeatLossAddOn& heatLoss() noexcept { return *heatLoss_; }
    const HeatLossAddOn& heatLoss() const noexcept { return *heatLoss_; }
    AquiferAddOn& aquifers() noexcept { return *aquifers_; }
    const AquiferAddOn& aquifers() const noexcept { return *aquifers_; }
    const HeaterAddOn& heaters() const noexcept { return *heaters_; }
    GeomechanicsAddOn& geomechanics() noexcept { return *geomechanics_; }
    const GeomechanicsAddOn& geomechanics() const noexcept { return *geomechanics_; }
    MicrobialHistories& microbial() noexcept { return *microbial_; }
    const MicrobialHistories& microbial() const noexcept { return *microbial_; }
    // The report values of every add-on.
    std::vector<AddOnReport> addOnReport() const;

    // ---- operations of the cell model that depend on N ---------------------------------------------

    // Installs the process record and checks it against the model; sizes the histories.
    virtual void setChemFlood(const ChemFloodSetup& setup) = 0;
    virtual void updateCellProperties() = 0;
    virtual void saveTimeLevel() = 0;
    virtual void beginStep(double dt) = 0;
    virtual void acceptStep(double dt) = 0;
    // The masses of the own cells (ownedCells(): on a run over ranks the caller adds the ranks').
    virtual std::vector<double> componentMasses() const = 0;
    // Component masses of the own cells of one PVT region (every cell for a negative region), summed
    // in cell order as componentMasses does.
    virtual std::vector<double> regionComponentMasses(int pvtRegion) const = 0;
    virtual void resizeFrozenStates() = 0;
    virtual void computeWellRates() = 0;
    virtual double bhpForRate(const Well& well, const WellControl& control) const = 0;
    // bhpForRate with the rates of the assembled well equation, where no connection flows back.
    virtual double bhpForAssembledRate(const Well& well, const WellControl& control) const = 0;
    virtual double controlledRate(const Well& well, int control, double bhp) const = 0;
    virtual bool switchWellControls(bool onConverged) = 0;
    virtual std::array<double, 4> wellPotential(const Well& well) const = 0;
    virtual double wellReservoirRate(const Well& well, double pressure) const = 0;
    virtual double injectionVolumeFactor(const Well& well, double pressure, int phase) const = 0;
    virtual double averagePressure() const = 0;
    // Reservoir volume per surface volume of water, oil and gas at the field's average pressure, Rs and
    // Rv (hydrocarbon pore-volume weighted), as a history voidage producer counts its rates: one set per
    // {Rs cap, Rv cap} of `caps` (Rs at most the first, Rv at most the second), all from one average;
    // NaN where the fluid gives none.
    virtual std::vector<std::array<double, 3>> averageVoidageFactors(
        const std::vector<std::array<double, 2>>& caps) const = 0;
    virtual double fieldCompressibility() const = 0;
    virtual void applyUpdate(const std::vector<double>& delta, double& largestPressureChange,
                             double& largestOtherChange) = 0;

    // The fluid's components and cache, as the fluid gives them.
    virtual const std::vector<FluidComponent>& fluidComponents() const = 0;
    virtual std::vector<double> saveFluidCache() const = 0;
    virtual void loadFluidCache(const std::vector<double>& cache) = 0;

    // Values of the evaluated cell properties (cells below evaluatedCells() only).
    virtual std::size_t evaluatedCells() const = 0;
    virtual double cellPoreVolumeFactor(std::size_t cell) const = 0;
    virtual double cellSaturation(std::size_t cell, int phase) const = 0;
    virtual double cellFluidDensity(std::size_t cell) const = 0;
    virtual double cellTemperature(std::size_t cell) const = 0;
    virtual double cellDissolvedGas(std::size_t cell) const = 0;
    // The aquifer terms on this model's cells (the aquifer set-up and the accepted steps use them).
    virtual std::unique_ptr<AquiferTerms> makeAquiferTerms() const = 0;

    // ---- the model's own working records (filled by Model<N>, read-only to everyone else) ------------

    // Per-connection positions and terms of the assembly (the fluxes themselves are Model<N>'s).
    struct FaceWork {
        // Per entry of the grid's cell connection lists: the block (the cell's row, the other cell's
        // column), as it is when the cell is the connection's first, as ~block when it is the second.
        // The cell pass reads it in its own order; it is the assembly's only copy of the connections'
        // block positions.
        std::vector<std::int32_t> entryBlock;
        std::size_t connections = 0;        // the grid's connections when the positions were found
        std::vector<double> velocityTerm1;  // N per connection: flow-measure coupling terms
        std::vector<double> velocityTerm2;
    };
    // What the Newton updates leave per cell.
    struct NewtonTrack {
        std::vector<double> xIter;                   // x before the latest Newton update
        std::vector<std::uint8_t> switched;          // phase state switched at the latest Newton update
        std::int32_t switchedCount = 0;              // cells whose phase state switched at that update
        std::vector<std::int32_t> lastPhaseCode;     // hydrocarbon phase code last seen; -1 none yet
        std::vector<std::int32_t> phaseCodeChanges;  // changes of that code since the last reset
        std::vector<std::uint8_t> frozenState;       // 0 not frozen, 2 oil only, 4 gas only
        int frozenCells = 0;
    };
    // A well's connection heads and segment state: a step tried again starts from them.
    struct WellboreLevel {
        std::vector<double> heads;  // dpHead per perforation
        bool headsValid = false;
        std::vector<WellSegment> segments;
    };
    // The saved time level beyond x and the phase states.
    struct TimeLevelRecord {
        std::vector<double> xOld;                // x at the saved time level
        std::vector<std::uint8_t> stateOld;      // phase states at the saved time level
        std::vector<double> bhpOld;              // per well, BHP at the saved time level
        std::vector<WellboreLevel> wellboreOld;  // per well, its heads and segments at the saved level
        std::vector<double> accOld;              // accumulation per unit pore volume at the saved time level
        std::vector<double> rsRef;  // Rs per cell at the saved time level, while a limit is finite
        std::vector<double> rvRef;
        bool dissolutionLimitsSet = false;
    };

    // The largest increase rates of the dissolved-gas and vaporised-oil ratios of a schedule entry.
    struct DissolutionRates {
        double drsdt = std::numeric_limits<double>::infinity();  // largest Rs increase rate, 1/s
        double drvdt = std::numeric_limits<double>::infinity();  // largest Rv increase rate, 1/s
        bool freeGasOnly = false;                                // the Rs limit only in cells with free gas
        std::vector<RegionDrsdt> regions;  // by PVT region, in place of drsdt and freeGasOnly when given

        bool rsLimited() const {
            for (const RegionDrsdt& r : regions)
                if (std::isfinite(r.maxRate)) return true;
            return regions.empty() && std::isfinite(drsdt);
        }
        // The Rs limit of a PVT region (the last region's beyond the list).
        RegionDrsdt rsLimit(std::int32_t region) const {
            if (regions.empty()) return {drsdt, freeGasOnly};
            const auto r = static_cast<std::size_t>(std::max<std::int32_t>(region, 0));
            return regions[std::min(r, regions.size() - 1)];
        }
    };

    const FaceWork& faceWork() const noexcept { return faces_; }
    const NewtonTrack& newtonTrack() const noexcept { return newton_; }
    const TimeLevelRecord& timeLevel() const noexcept { return level_; }
    // Puts the primary variables, phase states, well BHPs and wellbore heads back to the saved time
    // level (a failed step).
    void restoreTimeLevel();
    // A Newton solve starts: no upwind direction is fixed yet and the flow measure is not updated.
    void startNewtonSolve();
    const DissolutionRates& dissolutionRates() const noexcept { return rates_; }
    // The rate limits of a schedule entry; they act from the next step start.
    void setDissolutionRates(const DissolutionRates& rates) { rates_ = rates; }
    // Restores the dissolution references of a restart (Rs and Rv per cell; empty: none).
    void restoreDissolutionReferences(std::vector<double> rs, std::vector<double> rv);

    // ---- the cell state ----------------------------------------------------------------------------

    // Primary variables, layout().n per cell (c*n + j is unknown j of cell c).
    const std::vector<double>& primaryVariables() const noexcept { return x; }
    // Phase-state code per cell, as the fluid defines it.
    const std::vector<std::uint8_t>& phaseStates() const noexcept { return state; }
    // Sets the unknowns and phase states of every cell: the initial state, a restart record or an
    // iterate put back. Throws std::runtime_error unless there are layout().n unknowns and one phase
    // state per cell.
    void setCellState(std::vector<double> values, std::vector<std::uint8_t> states);
    // Sets one unknown (c*n + j) to a value, as a derivative check perturbs it and puts it back.
    void setUnknown(std::size_t index, double value);
    // While frozen, the stored upwind directions stay in force; the Newton driver sets it before each
    // assembly.
    bool upwindFrozen() const noexcept { return freezeUpwind; }
    // Stored upwind direction per connection and phase (3 per connection): +1 first cell upstream, -1
    // second, 0 not fixed; sized by buildPattern, cleared by startNewtonSolve.
    const std::vector<std::int8_t>& upwindDirections() const noexcept { return upwind; }
    void setUpwindFrozen(bool frozen) noexcept { freezeUpwind = frozen; }
    // Whether the well equations are folded into the cell blocks (the default); the Jacobian check
    // clears it for its reference assembly.
    bool wellsEliminated() const noexcept { return eliminateWells; }
    void setWellElimination(bool eliminate) noexcept { eliminateWells = eliminate; }
    // Forgets the evaluated cell properties, so that the next updateCellProperties evaluates every
    // cell again: for a change of what the evaluation reads beyond the unknowns and phase states.
    void invalidateCellProperties() noexcept { evaluatedAt_.valid = false; }

    // ---- shared members ---------------------------------------------------------------------------

    std::vector<Well> wells;
    const Grid& grid;
    std::vector<CellStatic> cells;
    ModelOptions options;
    // The process record, as setChemFlood installed it (every process off before).
    const ChemFloodSetup& chem() const noexcept { return chem_; }

    // The well equations of the last assembly, one per well (empty before the first).
    const std::vector<WellEquation>& wellEquations() const noexcept { return wellEquations_; }

    // Whether the grid's connection face centres may still be read: by the flow-measure weights of
    // the surfactant or STARS-type terms while they are not yet computed.
    bool readsConnectionCentresLater() const;

    // A run spread over ranks: the cells below ownedCells() are this rank's own, those after them
    // copies of other ranks' cells (every cell on a run of one rank). The measures and totals over
    // cells take the own cells and add or compare them over the ranks by the driver's reductions
    // (element by element, in place; none on a run of one rank).
    using RankReduction = void (*)(std::vector<double>&);
    void setRankCells(std::int32_t owned, RankReduction sums, RankReduction maxima) noexcept {
        ownedCells_ = owned;
        rankSums_ = sums;
        rankMaxima_ = maxima;
    }
    std::size_t ownedCells() const noexcept {
        return ownedCells_ < 0 ? cells.size() : std::min(cells.size(), static_cast<std::size_t>(ownedCells_));
    }
    bool spreadOverRanks() const noexcept { return rankSums_ != nullptr; }
    void sumOverRanks(std::vector<double>& values) const {
        if (rankSums_ != nullptr) rankSums_(values);
    }
    void maxOverRanks(std::vector<double>& values) const {
        if (rankMaxima_ != nullptr) rankMaxima_(values);
    }
    // The ghosts' entries of a per-cell array (`block` values per local cell) from their owners, for
    // values a rank cannot form for its ghosts alone (they need the cells beyond them); none on a run
    // of one rank. Collective: every rank calls it at the same point.
    using GhostRefresh = void (*)(const void* context, std::vector<double>& values, int block);
    void setGhostRefresh(GhostRefresh refresh, const void* context) noexcept {
        ghostRefresh_ = refresh;
        ghostContext_ = context;
    }
    void refreshGhosts(std::vector<double>& values, int block) const {
        if (ghostRefresh_ != nullptr) ghostRefresh_(ghostContext_, values, block);
    }

  protected:
    ChemFloodSetup chem_;  // written by setChemFlood alone

    // The block structure of the Newton system (rows, row starts, column indices, diagonal
    // positions) from the grid's connections and the wells' perforations (two rings of neighbours
    // with implicit surfactant flow measures); sets the connections' block positions and clears the
    // upwind directions. True when the arrays already held the structure of the last build, from the
    // same inputs (one ring): they are then kept as they are.
    bool buildBlockStructure(std::int32_t& rows, std::vector<std::int32_t>& rowPtr,
                             std::vector<std::int32_t>& colIdx, std::vector<std::int32_t>& diagPos);

    // Weights of the cell flow measure per (cell, incident connection) from the face geometry, for
    // the surfactant's capillary numbers and the *IFTTABLE interpolation.
    void computeVelocityWeights();

    std::vector<WellEquation> wellEquations_;  // per well
    // The flow measure's derivatives, from the last cell evaluation with implicit flow measures:
    // d(measure)/d(own pressure) per cell, d(measure)/d(neighbour pressure) per entry of the grid's
    // cell-to-connection list.
    std::vector<double> dVelocitySelf_;
    std::vector<double> dVelocityNeighbour_;
    std::vector<SatTable> satTables_;          // by rock type
    std::vector<EndPoints> endPoints_;         // per cell; empty: no end-point scaling
    std::vector<double> faceVelocityWeights_;  // flow-measure weight per entry of the cell-to-connection list
    std::vector<double> cellVelocity2_;        // flow measure per cell (empty before the first one)
    HysteresisOptions hystOptions_;
    std::vector<HysteresisState> hyst_;           // per cell; empty: no hysteresis
    std::vector<double> rockLowestPressure_;      // per cell: lowest pressure of irreversible *ROCKTAB, Pa
    std::vector<SurfaceFactors> surfaceFactors_;  // per component, PVT region 0
    bool implicitVelocity_ = true;                // the process record's implicitFlowMeasure
    // Per PVT region, per component; empty when every region converts as region 0.
    std::vector<std::vector<SurfaceFactors>> regionSurfaceFactors_;
    std::vector<double> regionCrossingGain_;  // see regionCrossingGain
    int wellSwitchMode_ = 0;
    std::vector<double> x;            // primary variables, N per cell
    std::vector<std::uint8_t> state;  // phase-state code per cell, as the fluid defines it
    bool freezeUpwind = false;
    std::vector<std::int8_t> upwind;  // 3 per connection: +1 first cell upstream, -1 second, 0 not fixed
    bool eliminateWells = true;
    int nComponents = 0;      // components with a transport equation, from the layout
    int velocityUpdates = 0;  // flow-measure updates in the current Newton solve
    FaceWork faces_;
    // What the last block structure was built for. The structure itself stays in the caller's
    // pattern alone: a build checks that pattern against the current connections, connection index
    // and perforations (blockStructureServes) and hands it out again when it is what a build would make.
    struct BlockStructureKey {
        bool valid = false;
        int cells = 0;
        // The inputs that the last build, or the last check that found the pattern served, saw: the
        // wells' perforated cells (per well their count, then the cells), and a hash of everything
        // else the check reads (the pattern's arrays, the connections' cells, their per-cell index and
        // entry blocks). A build with the same inputs hands the pattern out without the check, whose
        // reads of the connections in cell order miss the caches.
        std::vector<std::int32_t> perforations;
        std::uint64_t inputsHash = 0;
        bool inputsKept = false;
    };
    BlockStructureKey structureKey_;
    NewtonTrack newton_;
    TimeLevelRecord level_;
    DissolutionRates rates_;
    // The unknowns and phase states of the last complete evaluation of the cell properties; while it
    // is valid and they are unchanged bit for bit, updateCellProperties keeps the records.
    struct EvaluationKey {
        std::vector<double> x;
        std::vector<std::uint8_t> state;
        bool valid = false;
    };
    EvaluationKey evaluatedAt_;
    // True when the key is valid and matches the current unknowns and phase states.
    bool evaluatedAtCurrentState() const noexcept;
    // Records the current unknowns and phase states as the key of a finished evaluation.
    void keepEvaluationKey();
    bool absentPhaseProps = false;              // the fluid gives properties of absent phases
    bool refreshWellboresEachAssembly = false;  // wellbore densities again before every assembly

  private:
    // Whether the pattern (rows, rowPtr, colIdx, diagPos) with the kept entry blocks is exactly what a
    // build of n cells from the current connection index and perforations makes: every row sorted,
    // each block the build puts in found where the kept positions say, and no other block.
    bool blockStructureServes(int n, std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                              const std::vector<std::int32_t>& colIdx,
                              const std::vector<std::int32_t>& diagPos) const;
    // The inputs of the block structure as they stand: the wells' perforated cells and the hash of
    // the pattern's arrays, the connections' cells, their per-cell index and entry blocks.
    struct StructureInputs {
        std::vector<std::int32_t> perforations;
        std::uint64_t hash = 0;
    };
    StructureInputs structureInputs(const std::vector<std::int32_t>& rowPtr,
                                    const std::vector<std::int32_t>& colIdx,
                                    const std::vector<std::int32_t>& diagPos) const;
    // Keeps the inputs of this pattern now in the key.
    void keepStructureInputs(const std::vector<std::int32_t>& rowPtr, const std::vector<std::int32_t>& colIdx,
                             const std::vector<std::int32_t>& diagPos);
    // Puts the blocks of the wells' perforations that the pattern lacks into their sorted places and
    // moves the diagonal and entry-block positions after them, so that the pattern holds what a build
    // makes from the current wells when the rows held every block of the connections and of wells
    // the current ones include. The number of blocks put in; -1 (nothing changed) when a perforation
    // names no cell of the rows.
    int addWellBlocks(std::int32_t rows, std::vector<std::int32_t>& rowPtr, std::vector<std::int32_t>& colIdx,
                      std::vector<std::int32_t>& diagPos);

    std::int32_t ownedCells_ = -1;  // -1: every cell
    RankReduction rankSums_ = nullptr;
    RankReduction rankMaxima_ = nullptr;
    GhostRefresh ghostRefresh_ = nullptr;
    const void* ghostContext_ = nullptr;
    // Puts `addOn` in the place of `slot` (or appends it when slot is null) and returns it.
    ModelAddOn* placeAddOn(ModelAddOn* slot, std::unique_ptr<ModelAddOn> addOn);

    UnknownLayout layout_;
    std::vector<std::unique_ptr<ModelAddOn>> addOns_;
    ChemHistories* chemHistories_ = nullptr;
    HeatLossAddOn* heatLoss_ = nullptr;
    AquiferAddOn* aquifers_ = nullptr;
    MicrobialHistories* microbial_ = nullptr;
    GeomechanicsAddOn* geomechanics_ = nullptr;
    HeaterAddOn* heaters_ = nullptr;
};

}  // namespace zan
