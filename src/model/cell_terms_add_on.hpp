#pragma once
// Add-ons of the cell model that take part in the evaluation of each cell: the terms of one process
// family (chemical flood, MEOR, geochemistry, STARS-type mechanisms) on values with N derivatives. The
// model installs one add-on per family that is on and calls them at fixed points of its shared
// evaluation, flux and assembly code, which test no family's flags themselves. A family without an
// add-on costs those loops one test of an empty list.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ad.hpp"
#include "model/cell_props.hpp"
#include "model/connection_flux.hpp"

namespace zan {

struct CellConnection;
template <int N>
class Model;
template <int N>
struct BlockPattern;

// One phase's flux across a connection as the add-ons see it: the connection, both cells, the
// phase's upstream cell and potential (derivatives on both cells, first cell's N first).
template <int N>
struct PhaseFluxInput {
    const CellConnection& connection;
    const CellProps<N>& first;
    const CellProps<N>& second;
    const CellProps<N>& up;
    const AD<2 * N>& potential;
    int phase;
    bool firstUp;
    bool velocitySlopes;  // the velocity sensitivities of the fluxes are asked for
};

// Shear thinning of a phase's solution across a connection: the phase's fluxes are divided by
// `phase`, the flux of the phase's carried component by `carried`. The slopes are the factors
// 1 - (u / s) ds/du that the velocity sensitivities take on (1 without shear).
template <int N>
struct PhaseShear {
    struct Factors {
        AD<2 * N> phase;
        AD<2 * N> carried;
    };
    std::optional<Factors> factors;
    double phaseSlope = 1.0;
    double carriedSlope = 1.0;
};

// How the Newton update moves a concentration-like variable from old by u.
enum class ConcentrationUpdate : std::uint8_t {
    NonNegative,  // old + u, held at 0
    Free,         // old + u, of either sign
    TenthOfOld,   // old + u, or a tenth of old where that would be negative
};

template <int N>
class CellTermsAddOn {
  public:
    virtual ~CellTermsAddOn() = default;

    // Before every cell is evaluated: per-cell inputs of the evaluation (flow measures).
    virtual void prepareEvaluation(Model<N>& /*model*/) const {}
    // After the cells were evaluated at the start of an assembly: refreshes inputs that follow the
    // evaluated cells; true when the cells must be evaluated again.
    virtual bool refreshAfterEvaluation(Model<N>& /*model*/) const { return false; }

    // The three points of one cell's evaluation: after the component amounts, after the rock-fluid
    // curves (they may change kr and the capillary pressures) and after the mobilities.
    virtual void amountTerms(const Model<N>& /*model*/, int /*cell*/, const double* /*x*/,
                             CellProps<N>& /*out*/) const {}
    virtual void curveTerms(const Model<N>& /*model*/, int /*cell*/, const double* /*x*/,
                            CellProps<N>& /*out*/, AD<N> (&/*kr*/)[3], AD<N>& /*pcow*/,
                            AD<N>& /*pcog*/) const {}
    virtual void mobilityTerms(const Model<N>& /*model*/, int /*cell*/, const double* /*x*/,
                               CellProps<N>& /*out*/) const {}

    // The family's own components (bit c for component c): they keep out of the molecular diffusion.
    virtual std::uint64_t ownComponents(const Model<N>& /*model*/) const { return 0; }
    // Residual scale of the family's own equation c (0: none, the equation is scaled by the mass).
    virtual double equationScale(const Model<N>& /*model*/, int /*c*/) const { return 0.0; }
    // Sets the update rule of the family's own concentration-like variables.
    virtual void concentrationRules(const Model<N>& /*model*/,
                                    std::array<ConcentrationUpdate, N>& /*rules*/) const {}

    // After a Newton update of a cell from xPrevious to xNew (both N values): may pull xNew back.
    virtual void updateTerms(const Model<N>& /*model*/, int /*cell*/, double* /*xNew*/,
                             const double* /*xPrevious*/) const {}
    // The component whose water flux the family scales by the cells' carried-flux factor (-1: none).
    virtual int carriedWaterComponent(const Model<N>& /*model*/) const { return -1; }
    // Inside the phase loop of a connection: may scale the phase's mass flux and set its shear.
    virtual void phaseFluxTerms(const Model<N>& /*model*/, const PhaseFluxInput<N>& /*in*/,
                                AD<2 * N>& /*phaseFlux*/, PhaseShear<N>& /*shear*/) const {}
    // Adds the family's own flux terms between the two cells of a connection.
    virtual void connectionTerms(const Model<N>& /*model*/, const CellConnection& /*connection*/,
                                 const CellProps<N>& /*a*/, const CellProps<N>& /*b*/,
                                 ConnectionFlux<N>& /*flux*/) const {}
    // Adds the family's own terms of an assembly to the residual and the Jacobian.
    virtual void assemblyTerms(const Model<N>& /*model*/, BlockPattern<N>& /*jacobian*/,
                               std::vector<double>& /*residual*/) const {}
};

// Water mass per unit reference pore volume of every active cell of a model (kg/m3), for the initial
// chemistry of a geochemistry run (geochem_cells_impl.hpp).
template <int N>
std::vector<double> aqueousPhaseState(const Model<N>& model);

// The installed add-ons by the point where the model calls them, each list in its call order.
template <int N>
struct CellTermsStages {
    std::vector<const CellTermsAddOn<N>*> prepare;
    std::vector<const CellTermsAddOn<N>*> refresh;
    std::vector<const CellTermsAddOn<N>*> amounts;
    std::vector<const CellTermsAddOn<N>*> curves;
    std::vector<const CellTermsAddOn<N>*> mobilities;
    std::vector<const CellTermsAddOn<N>*> updates;
    std::vector<const CellTermsAddOn<N>*> phaseFluxes;
    std::vector<const CellTermsAddOn<N>*> connections;
    std::vector<const CellTermsAddOn<N>*> components;  // the add-ons with components of their own
    std::vector<const CellTermsAddOn<N>*> assembly;
    bool cellSources = false;                         // the evaluation writes reaction sources of the cells
    bool flowMeasureTerms = false;                    // the mobilities depend on the cells' flow measures
    bool fluxTerms = false;                           // the add-ons change the connection fluxes
    const CellTermsAddOn<N>* waterCarrier = nullptr;  // names the carried water component
};

}  // namespace zan
