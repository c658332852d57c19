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
// Member bodies are in the *_impl.hpp files of this folder, instantiated for N = 2 .. 14 one N per
// translation unit; include this header alone to use the model.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ad.hpp"
#include "core/end_point_scaling.hpp"
#include "core/hysteresis.hpp"
#include "core/sat_table.hpp"
#include "core/table.hpp"
#include "core/vfp_table.hpp"
#include "fluids/fluid_model.hpp"
#include "init/cell_static.hpp"
#include "model/cell_props.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model_options.hpp"
#include "wells/well.hpp"

namespace zan {

struct Grid;
struct CellConnection;
template <int N>
struct BlockPattern;
template <int N>
struct ConnectionFlux;

// Result of `Model<N>::convergenceMeasures`.
struct NewtonMeasures {
    double maxCnv = 0.0;                     // largest local CNV value
    double materialBalance = 0.0;            // weighted material balance (chemical equations x 1000)
    double wellResidual = 0.0;               // largest scaled well residual
    double materialBalanceUnweighted = 0.0;  // largest material balance
    std::int32_t maxCnvCell = -1;            // first cell where maxCnv is reached; -1 when none
    double nonConvergedFraction = 0.0;       // pore-volume fraction whose local CNV exceeds the tolerance
};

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

// Pore-volume factor of a rock with compressibility c about the reference pressure pref:
// model 1 (*PORMODEL QUADRATIC) 1 + x + x^2/2, model 2 (EXPONENTIAL) exp(x), otherwise 1 + x, with
// x = c (p - pref).
template <int M>
inline AD<M> rockCompressibilityFactor(int model, double c, double pref, const AD<M>& p) noexcept {
    const AD<M> x = c * (p - pref);
    if (model == 1) return 1.0 + x + 0.5 * x * x;
    if (model == 2) return exp(x);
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
class Model {
  public:
    using Value = AD<N>;
    using Props = CellProps<N>;

    // One top or bottom face of a thermal run that loses heat to the bounding rock.
    struct HeatLossFace {
        std::int32_t cell = 0;
        double area = 0.0;                // m2
        double conductivity = 0.0;        // W/(m K) of the bounding rock
        double diffusivity = 0.0;         // m2/s of the bounding rock
        double initialTemperature = 0.0;  // K
        double previousRise = 0.0;        // temperature rise of the previous step, K
        double previousIntegral = 0.0;    // heat integral of the previous step
        double startThreshold = 0.0;      // K; the face starts once |T - T0| exceeds it
        double startTime = -1.0;          // s on the heat-loss clock; negative while inactive
    };

    struct Heater {
        std::int32_t cell = 0;
        double rate = 0.0;            // constant rate, W (negative cools)
        double transfer = 0.0;        // transfer coefficient, W/K (signed)
        double setTemperature = 0.0;  // K
        bool autoHeater = false;
        bool autoCooler = false;
    };

    struct AquiferConnection {
        std::int32_t cell = 0;
        std::int32_t aquifer = 0;
        double fraction = 0.0;          // connection fraction f
        double initialPressure = 0.0;   // initial aquifer pressure at the connection, Pa
        double temperature = 0.0;       // aquifer water temperature, K
        double cumulativeVolume = 0.0;  // Carter-Tracy cumulative influx W, m3
        double aquiferPressure = 0.0;   // Fetkovich current aquifer pressure, Pa
        double startPressure = 0.0;     // Fetkovich cell pressure at the start of the step, Pa
        double cumulativeMass = 0.0;    // kg
        double cumulativeEnergy = 0.0;  // J
        double lastRate = 0.0;          // influx rate of the last step, m3/s
    };

    // ---- construction and installers ------------------------------------------------------------

    // Keeps the grid by reference (it must outlive the model), takes over the fluid, the table sets
    // and the cell records and copies the options. Throws std::runtime_error when N does not match
    // the fluid's components (+1 with an energy equation) or the cell records do not match the grid.
    Model(const Grid& grid, std::shared_ptr<FluidModel<N>> fluid, std::vector<SatTable> satTables,
          std::vector<CellStatic> cells, const ModelOptions& options);

    // Per-cell scaled end points; empty switches end-point scaling off.
    void setEndPoints(std::vector<EndPoints> endPoints);
    // Per-cell hysteresis states (empty: none) and the case's options; initialises every state.
    void setHysteresis(std::vector<HysteresisState> states, const HysteresisOptions& hysteresisOptions);
    // Installs the process record and checks it against the model; sizes the histories.
    void setChemFlood(const ChemFloodSetup& setup);

    // ---- block layout -----------------------------------------------------------------------------

    // Rebuilds the sparsity pattern from the grid's connections and the wells' perforations and
    // resets the per-connection block positions, upwind directions and surface factors.
    void buildPattern(BlockPattern<N>& pattern);
    // Weights of the cell flow measure per (cell, incident connection) from the face geometry.
    void computeVelocityWeights();
    // Adds dR (N derivatives of block row `row` with respect to the flow measure of `cell`) into the
    // pressure columns of the blocks (row, cell) and (row, neighbour of cell).
    void addVelocityCoupling(BlockPattern<N>& pattern, int row, int cell, const double* dR) const;
    // Weights of the weighted residual norm: N per cell.
    void equationWeights(double dt, std::vector<double>& weights) const;

    // ---- time levels ------------------------------------------------------------------------------

    // Evaluates every cell and stores the saved time level (x, state, accumulation, histories).
    void saveTimeLevel();
    // Hands the dissolution-rate limits of a step of length dt to the fluid.
    void beginStep(double dt);
    // Advances aquifers and heat loss over an accepted step of length dt.
    void acceptStep(double dt);
    // Mass of every component in place (kg), plus the energy in place (J) in thermal models.
    std::vector<double> componentMasses() const;

    // ---- cell evaluation --------------------------------------------------------------------------

    // Evaluates every active cell at the current x into props; throws std::runtime_error with the
    // message of a failing cell.
    void updateCellProperties();
    // Evaluates one cell at its N primary variables x.
    void evaluateCell(int cell, const double* x, Props& out) const;
    // Phase-presence code (water 1 + oil 2 + gas 4) of a cell at x.
    int evaluateCellState(int cell, const double* x) const;
    // Cuts a cell's Newton step (from xIter to xNew) back to just past its next phase change.
    void chopAtPhaseChange(int cell, double* xNew) const;
    // Gives cells whose hydrocarbon phase set keeps flipping the Jacobian of a fixed phase set.
    void freezePhaseStates();
    void resizeFrozenStates();
    // Relative permeabilities [krw, kro, krg] and capillary pressures of a cell at its saturations,
    // by hysteresis, *KRTEMP, end-point-scaled or unscaled curves (the first that applies).
    void cellRelPerm(int cell, const Props& record, Value kr[3], Value& pcow, Value& pcog) const;

    // ---- connection fluxes, assembly and Newton support ---------------------------------------------

    // Flux of every equation through connection k from its first to its second cell, with the
    // derivatives with respect to both cells; term1/term2 receive the velocity sensitivities (or null).
    void connectionFlux(int k, ConnectionFlux<N>& flux, double* term1, double* term2);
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
    // Applies the limited Newton update x -= delta to cells and wells; reports the largest pressure
    // change and the largest saturation or composition change.
    void applyUpdate(const std::vector<double>& delta, double& largestPressureChange,
                     double& largestOtherChange);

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
    void computeWellRates();
    // Controlled quantity (with the well's sign) of a control type from nc plain component rates and,
    // for BHF, the reservoir-volume rate; 0 for BHP, THP and unknown types.
    double controlEquationTerm(const Well& well, int type, const double* componentRates,
                               double reservoirRate) const;
    // The same quantity from N perforation rates with N + 1 derivatives.
    WellValue controlEquationTermAd(const Well& well, int type, const WellValue* rates,
                                    const WellValue& reservoirRate) const;
    // Surface [oil, water, gas] rates (with the well's sign) of nc plain component rates.
    std::array<double, 3> componentToPhaseRates(const Well& well, const double* componentRates) const;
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
    // Phase split of the well's injected stream at the cell's pressure.
    void injectedStreamProps(const Well& well, int cell, PhaseProps<N>& out) const;
    // Volume-weighted inverse viscosity of the injected stream at the cell (0 when it forms no phase).
    Value injectedFluidMobility(const Well& well, int cell) const;
    // Density of the whole injected stream at the cell (0 when it forms no phase).
    Value injectedStreamDensity(const Well& well, int cell) const;
    // Specific flowing enthalpy of the injected stream; `densityOut` (may be null) gets its density.
    Value injectionFluidProperties(const Well& well, int cell, Value* densityOut) const;
    // Total mobility of a cell for injection, with the polymer's water-mobility reduction when on.
    Value cellTotalMobility(bool polymerModel, const Props& record) const;
    // Appends the pressure couplings of a well row through a cell's flow measure: coefficient times
    // d(measure)/d(own pressure) for the cell, and times the neighbour derivative for each neighbour.
    void appendPressureTerms(int cell, double coefficient,
                             std::vector<std::pair<std::int32_t, double>>& terms) const;

    // Activates the most violated other control of every open well; true when a well switched.
    bool switchWellControls(bool onConverged);
    // BHP at which the well meets a rate control; NaN when the target cannot be bracketed in
    // [1e4, 1e9] Pa.
    double bhpForRate(const Well& well, const WellControl& control) const;
    // Controlled quantity of `well.controls[control]` at BHP `bhp`, reverse flow allowed; NaN for an
    // index outside the list.
    double controlledRate(const Well& well, int control, double bhp) const;
    // Controlled quantity of a control type summed over the well's perforations at BHP `bhp`,
    // reverse flow allowed.
    double controlledQuantity(const Well& well, int type, double bhp) const;
    // {oil, water, gas, reservoir-volume} rates (m3/s, each >= 0) at the well's limiting BHP.
    std::array<double, 4> wellPotential(const Well& well) const;
    // Reservoir-volume rate (m3/s, >= 0) of the well's current component rates at `pressure`.
    double wellReservoirRate(const Well& well, double pressure) const;
    // Reservoir m3 per surface m3 of `phase` (0 water, 1 oil, 2 gas) of the injected stream.
    double injectionVolumeFactor(const Well& well, double pressure, int phase) const;
    // Hydrocarbon-pore-volume weighted oil pressure (pore-volume weighted without hydrocarbons).
    double averagePressure() const;
    // Total pore-volume compressibility of the reservoir, m3/Pa (>= 0).
    double fieldCompressibility() const;
    // Reservoir m3 per kg of a stream of component amounts at `pressure`, at the well's conditions.
    double streamSpecificVolume(const Well& well, const std::vector<double>& amounts, double pressure) const;

    // Wellbore mixture density of every well, then the connection heads of standard wells.
    void updateWellboreDensities();
    // Connection heads of a standard well from the mixture flowing up its wellbore.
    void wellConnectionHeads(Well& well);

    // ---- members ----------------------------------------------------------------------------------

    std::vector<Well> wells;
    std::vector<VfpTable> vfpTables;
    std::vector<double> x;            // primary variables, N per cell
    std::vector<double> xOld;         // x at the saved time level
    std::vector<double> accOld;       // accumulation per unit pore volume at the saved time level
    std::vector<std::uint8_t> state;  // phase-state code per cell, as the fluid defines it
    std::vector<std::uint8_t> stateOld;
    std::vector<std::uint8_t> switched;  // phase state switched at the latest Newton update
    std::int32_t switchedCount = 0;      // cells whose phase state switched at the latest Newton update
    std::vector<double> bhpOld;          // per well, BHP at the saved time level
    const Grid& grid;
    std::shared_ptr<FluidModel<N>> fluid;
    bool absentPhaseProps = false;
    std::vector<SatTable> satTables;   // by rock type
    std::vector<EndPoints> endPoints;  // per cell; empty: no end-point scaling
    HysteresisOptions hystOptions;
    std::vector<HysteresisState> hyst;                       // per cell; empty: no hysteresis
    double drsdt = std::numeric_limits<double>::infinity();  // largest Rs increase rate, 1/s
    double drvdt = std::numeric_limits<double>::infinity();  // largest Rv increase rate, 1/s
    bool drsdtFreeGasOnly = false;
    bool dissolutionLimitsSet = false;
    std::vector<double> rsRef;  // Rs per cell at the saved time level, while a limit is finite
    std::vector<double> rvRef;
    std::vector<double> gmA;  // geomechanics pore-volume coupling: factor = gmA + gmB p
    std::vector<double> gmB;
    std::vector<double> poroFac;  // geomechanics porosity multipliers of the step; empty = 1
    std::vector<double> permFac;  // geomechanics permeability multipliers of the step; empty = 1
    std::vector<double> poroNext;
    std::vector<double> permNext;
    std::vector<CellStatic> cells;
    ModelOptions options;
    int nComponents = 0;
    int energyEquation = -1;  // nc in thermal models, otherwise -1
    std::vector<HeatLossFace> heatLoss;
    std::vector<Heater> heaters;
    std::vector<AquiferConnection> aquiferConnections;
    std::vector<double> aquiferInflow;           // per equation, inflow of the last accepted step (kg, J)
    double aqTime = 0.0;                         // s
    double heaterRate = 0.0;                     // W
    double hlTime = 0.0;                         // heat-loss clock, s
    double hlRate = 0.0;                         // W
    std::vector<Props> props;                    // per cell
    std::vector<double> faceResidual;            // N per connection
    std::vector<double> faceJacobian1;           // N x N per connection, derivatives by the first cell
    std::vector<double> faceJacobian2;           // N x N per connection, derivatives by the second cell
    std::vector<std::int32_t> blockFirstSecond;  // per connection, block (first row, second column)
    std::vector<std::int32_t> blockSecondFirst;  // per connection, block (second row, first column)
    std::vector<std::int8_t> upwind;  // 3 per connection: +1 first cell upstream, -1 second, 0 not fixed
    bool freezeUpwind = false;
    std::vector<WellEquation> wellEquations;     // per well
    std::vector<SurfaceFactors> surfaceFactors;  // per component, PVT region 0
    std::vector<double> xIter;                   // x before the latest Newton update
    ChemFloodSetup chem;
    std::vector<double> adsHist;                   // largest polymer adsorption per cell
    std::vector<double> surfAdsHist;               // largest surfactant adsorption per cell
    std::vector<double> meorVel;                   // MEOR flow velocity per cell
    std::vector<double> meorPHist;                 // largest MEOR product value per cell
    std::vector<double> alkHist;                   // largest alkali concentration per cell
    std::vector<std::vector<double>> adsCompHist;  // per STARS-type adsorbing component, per cell
    std::vector<double> faceVelocityWeights;       // per entry of the grid's cell-to-connection list
    int velocityUpdates = 0;
    std::vector<double> cellVelocity2;       // flow measure per cell
    std::vector<double> dVelocitySelf;       // d(flow measure)/d(own pressure) per cell
    std::vector<double> dVelocityNeighbour;  // d(flow measure)/d(neighbour pressure) per list entry
    std::vector<double> faceVelocityTerm1;   // N per connection
    std::vector<double> faceVelocityTerm2;   // N per connection
    bool implicitVelocity = true;
    std::vector<std::int32_t> lastPhaseCode;     // hydrocarbon phase code last seen; -1 none yet
    std::vector<std::int32_t> phaseCodeChanges;  // changes of that code since the last reset
    std::vector<std::uint8_t> frozenState;       // 0 not frozen, 2 oil only, 4 gas only
    int frozenCells = 0;
    int wellSwitchMode = 0;
    bool eliminateWells = true;
    bool refreshWellboresEachAssembly = false;
};

}  // namespace zan
