#pragma once
// Set-up of the analytic aquifers of a case (*AQUIFER with *AQPROP, *AQMETHOD, *AQVISC, *AQCOMP,
// *AQLEAK, *AQFUNC, *AQPRES, *AQTANK): the boundary faces each aquifer connects to, the properties the deck
// leaves open filled from the connected cells, the Carter-Tracy and Fetkovich constants and the summary line.
// The cell model turns the plans into its aquifer records.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/grid_spec.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;

// Water at the aquifer's conditions.
struct AquiferWater {
    double density = 0.0;          // kg/m3
    double viscosity = 0.0;        // Pa s
    double compressibility = 0.0;  // 1/Pa
    double surfaceDensity = 0.0;   // kg/m3 at surface conditions; 0 when the fluid gives none
};

// One connected boundary face.
struct AquiferFacePlan {
    std::int32_t cell = 0;     // active index
    double fraction = 0.0;     // face area over the aquifer's contact area
    double pressure = 0.0;     // Pa, of the cell at set-up
    double temperature = 0.0;  // K, of the cell at set-up
    // Pa, initial aquifer pressure at the connection: the cell's, or with *AQPRES the datum
    // pressure plus the water head from the datum to the cell centre.
    double aquiferPressure = 0.0;
};

// One aquifer with its resolved properties (SI units) and constants.
struct AquiferPlan {
    AquiferAttachment location = AquiferAttachment::Boundary;
    AquiferMethod method = AquiferMethod::CarterTracy;
    bool leak = false;
    bool shared = false;  // *AQSHARE
    // Factor on the Carter-Tracy cumulative influx in the influx law: 1, or with *AQHISTORY *SURFACE
    // the reciprocal water formation volume factor at the aquifer's conditions.
    double historyScale = 1.0;
    double area = 0.0;       // contact area, m2
    double thickness = 0.0;  // m
    double porosity = 0.0;
    double permeability = 0.0;  // m2
    double radius = 0.0;        // r0, m
    double angle = 0.0;         // fraction of a full circle
    double radiusRatio = 0.0;
    double viscosity = 0.0;        // Pa s
    double compressibility = 0.0;  // total, 1/Pa
    double U = 0.0;                // m3/Pa, Carter-Tracy influx constant
    double tau = 0.0;              // s, Carter-Tracy time constant
    double J = 0.0;                // m3/(Pa s), Fetkovich productivity index
    double Wc = 0.0;               // m3/Pa, Fetkovich capacity
    double flux = 0.0;             // kg/s of water into the reservoir, constant-flux aquifer
    double surfaceFlux = 0.0;      // the same as surface water, m3/s
    std::vector<double> td;        // *AQFUNC dimensionless times (empty: the built-in function)
    std::vector<double> pd;
    std::vector<AquiferFacePlan> faces;
    std::size_t connectionCount = 0;  // over every rank (faces holds this rank's own)
    std::size_t rankShare = 0;        // over ranks: the most connections one rank holds; 0 on one rank
    std::string summary;              // the line printed for the aquifer
};

// A run over ranks: each rank plans the faces of its own cells (the first `ownedCells` of its
// grid) and adds the aquifer's totals over the ranks with `sums`; `maxima` takes each element's
// largest value over the ranks (both element by element, in place).
struct AquiferRanks {
    std::size_t ownedCells = 0;
    std::function<void(std::vector<double>&)> sums;
    std::function<void(std::vector<double>&)> maxima;
};

// Water properties of the fluid for an active cell's region at a pressure (Pa) and temperature (K).
using AquiferWaterFunction =
    std::function<AquiferWater(std::int32_t cell, double pressure, double temperature)>;

// Per aquifer of the case, the faces it connects to on the whole grid `grid` (by whole-grid active
// index), as planAquifers selects them on one rank: rank 0 finds them for every rank of a run over
// ranks (GridSpec::rankAquiferFaces), whose other ranks hold neither ACTNUM nor DK. Throws as
// planAquifers does for dual porosity and signed faces on a grid with hybrid refinement.
std::vector<std::vector<AquiferFace>> wholeGridAquiferFaces(const CaseSpec& caseSpec, const Grid& grid);

// The aquifers of a case in deck order; each summary line goes to stdout as its aquifer is done, so
// the lines of earlier aquifers stand when a later one fails. `pressure` and `temperature` hold the
// cells' current values (one per active cell). Throws std::runtime_error with the user message for
// dual porosity, a missing connection, connected cells without pore volume, non-positive
// properties, influx coefficients that sum to zero and a Fetkovich R-ratio at or below exp(0.75);
// the water function's failures pass through. A connection's fraction is its influx coefficient
// (the face area unless *AQCOEF gives it) times its *AQMULT over the aquifer's sum. With `ranks`
// the sums and averages are the whole aquifer's and the faces those rank 0 found
// (GridSpec::rankAquiferFaces; without them a face whose openness hangs on a cell off the rank
// that the deck does not make inactive is refused); connected cells of several PVT regions are
// refused there.
std::vector<AquiferPlan> planAquifers(const CaseSpec& caseSpec, const Grid& grid,
                                      const std::vector<CellStatic>& cells,
                                      const std::vector<double>& pressure,
                                      const std::vector<double>& temperature,
                                      const AquiferWaterFunction& water, const AquiferRanks* ranks = nullptr);

}  // namespace zan
