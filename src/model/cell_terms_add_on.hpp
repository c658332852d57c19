#pragma once
// Add-ons of the cell model that take part in the evaluation of each cell: the terms of one process
// family (chemical flood, MEOR, geochemistry, STARS-type mechanisms) on values with N derivatives. The
// model installs one add-on per family that is on and calls them at fixed points of its shared
// evaluation, flux and assembly code, which test no family's flags themselves. A family without an
// add-on costs those loops one test of an empty list.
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

    // After a Newton update of a cell from xPrevious to xNew (both N values): may pull xNew back.
    virtual void updateTerms(const Model<N>& /*model*/, int /*cell*/, double* /*xNew*/,
                             const double* /*xPrevious*/) const {}
    // Adds the family's own flux terms between the two cells of a connection.
    virtual void connectionTerms(const Model<N>& /*model*/, const CellConnection& /*connection*/,
                                 const CellProps<N>& /*a*/, const CellProps<N>& /*b*/,
                                 ConnectionFlux<N>& /*flux*/) const {}
    // Adds the family's own terms of an assembly to the residual and the Jacobian.
    virtual void assemblyTerms(const Model<N>& /*model*/, BlockPattern<N>& /*jacobian*/,
                               std::vector<double>& /*residual*/) const {}
};

// The installed add-ons by the point where the model calls them, each list in its call order.
template <int N>
struct CellTermsStages {
    std::vector<const CellTermsAddOn<N>*> prepare;
    std::vector<const CellTermsAddOn<N>*> refresh;
    std::vector<const CellTermsAddOn<N>*> amounts;
    std::vector<const CellTermsAddOn<N>*> curves;
    std::vector<const CellTermsAddOn<N>*> mobilities;
    std::vector<const CellTermsAddOn<N>*> updates;
    std::vector<const CellTermsAddOn<N>*> connections;
    std::vector<const CellTermsAddOn<N>*> assembly;
    bool cellSources = false;       // the evaluation writes reaction sources of the cells
    bool flowMeasureTerms = false;  // the mobilities depend on the cells' flow measures
};

}  // namespace zan
