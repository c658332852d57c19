#pragma once
// Grid and rock description of a case: grid kind and dimensions, geometry input, per-cell rock arrays
// in SI units, region indices, dual-porosity settings, hybrid refinements and analytic aquifers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/rock_compaction.hpp"
#include "core/units.hpp"

namespace zan {

namespace geo {
struct Connectivity;  // geological connection data, defined with the geological import
}

// Grid kind of *GRID.
enum class GridKind : std::int32_t { Cartesian = 0, Variable = 1, Corner = 2, Radial = 3 };

// Pore-volume response to pressure (*PORMODEL).
enum class PorosityModel : std::int32_t { Linear = 0, Quadratic = 1, Exponential = 2 };

// Nine-point connections (*NINEPOINT): off, or the diagonals of the IJ or IK plane.
enum class NinePoint : std::int32_t { Off = 0, IJ = 1, IK = 2 };

// Single porosity or one of the dual-continuum models (*DUALPOR, *DUALPERM).
enum class DualMode : std::int32_t { Single = 0, DualPor = 1, DualPerm = 2 };

// Matrix-fracture gravity drainage (*GRAVDR): off, or with surface or reservoir densities.
enum class GravityDrainage : std::int32_t { Off = 0, SurfaceDensities = 1, ReservoirDensities = 2 };

// How a cell's thermal conductivity mixes rock and fluid values (*THCONMIXRULE).
enum class ConductivityMixRule : std::int32_t { Linear = 0, Log = 1, Complex = 2 };

// Where an analytic aquifer attaches to the reservoir.
enum class AquiferAttachment : std::int32_t { Bottom = 0, ResBnd = 1, Boundary = 2, Region = 3 };

// Influx model of an analytic aquifer.
enum class AquiferMethod : std::int32_t { CarterTracy = 0, Fetkovich = 1, ConstantFlux = 2 };

// One *REFINE *HYBRID request: the cells it covers and the ring/sector division around a well.
struct RefineSpec {
    std::vector<std::int32_t> cells;  // global 0-based cell indices, layer 0 at the top
    std::int32_t rings = 0;           // first *INTO value (radial divisions)
    std::int32_t sectors = 0;         // second *INTO value (angular divisions)
    double wellRadius = 0.0;          // *RW, m (at most 1 m)
    double alphaI = -1.0;             // *ALPHAI (> 1); -1 when not given
    double alpha = -1.0;              // *ALPHA (> 1); -1 when not given
};

// One *AQUIFER *REGION box: 0-based inclusive ranges, layers counted from the top.
struct AquiferRegion {
    static constexpr std::int32_t kNoFace = 255;

    std::int32_t i1 = 0;
    std::int32_t i2 = 0;
    std::int32_t j1 = 0;
    std::int32_t j2 = 0;
    std::int32_t k1 = 0;          // smaller layer
    std::int32_t k2 = 0;          // larger layer
    std::int32_t face = kNoFace;  // 0 IDIR, 1 JDIR, 2 KDIR, kNoFace when none was given
    // A signed face (*IDIR- ... *KDIR+, internal layer order): -1 or +1 takes that face of every
    // active cell of the box whose neighbour is outside the grid or inactive (or active, with
    // `internal`); 0 takes the faces on the grid edge.
    std::int32_t side = 0;
    bool internal = false;      // *INTERNAL: faces towards active neighbours too
    double coefficient = -1.0;  // *AQCOEF influx coefficient of each face, m2; -1: the face area
    double multiplier = 1.0;    // *AQMULT factor on the coefficient
};

// A face an analytic aquifer connects to: the cell's active index, the face (axis 0 i, 1 j, 2 k; side
// -1 minus, +1 plus), its area (m2) and its influx weight (the area or the *AQCOEF value, times
// the *AQMULT factor).
struct AquiferFace {
    std::int32_t cell = 0;
    std::int32_t axis = 0;
    std::int32_t side = 0;
    double area = 0.0;
    double weight = 0.0;
};

// An analytic aquifer (Carter-Tracy or Fetkovich) attached to the reservoir.
struct AquiferSpec {
    AquiferAttachment connection = AquiferAttachment::Boundary;
    std::vector<AquiferRegion> regions;  // *REGION boxes; empty for the other connections
    AquiferMethod method = AquiferMethod::CarterTracy;
    double thickness = 0.0;  // m; 0 = default
    double porosity = 0.0;
    double permeability = 0.0;      // m2
    double radius = 0.0;            // m
    double angle = 0.0;             // fraction of a full circle, 0..1
    double radiusRatio = 0.0;       // R-ratio; 0 when not given
    double viscosity = -1.0;        // Pa s; -1 when not given
    double compressibility = -1.0;  // 1/Pa; -1 when not given
    bool leak = false;              // *AQLEAK
    // *AQSHARE: the connections share one aquifer (one Fetkovich tank pressure, one Carter-Tracy
    // cumulative influx split by the connection fractions); otherwise each connection is its own.
    bool shared = false;
    // *AQHISTORY *SURFACE: the Carter-Tracy cumulative influx that the influence function weighs is
    // counted at surface conditions (the reservoir volume over the water's formation volume factor).
    bool surfaceHistory = false;
    std::vector<double> influenceTimes;      // *AQFUNC dimensionless times, increasing
    std::vector<double> influencePressures;  // *AQFUNC P(td)
    // *AQPRES: initial aquifer pressure (Pa) at a datum depth (m); each connection starts at it plus
    // the water head to its cell centre. -1: every connection starts at its cell's water pressure.
    double initialPressure = -1.0;
    double datumDepth = 0.0;
    // *AQTANK: Fetkovich initial water volume (m3 at surface conditions) and productivity index
    // (reservoir m3/(Pa s)) given directly; -1: both from *AQPROP.
    double tankVolume = -1.0;
    double productivityIndex = -1.0;
    // *AQFLUX: the constant-flux aquifer's water per unit of influx coefficient (surface m3/(s m2),
    // negative out of the reservoir).
    double fluxPerArea = 0.0;
};

// Number of end-point scaling arrays: SWL, SWCR, SWU, SOWCR, SGL, SGCR, SGU, SOGCR, KRW, KRO, KRG,
// PCW, PCG, KRWR, KRORW, KRORG, KRGR in this order.
inline constexpr std::size_t kEndPointArrayCount = 17;

// Grid and rock description. Per-cell vectors hold ni*nj*nk values (i fastest, layer 0 at the top),
// or twice that with dual porosity (matrix values first); an empty vector means "not given".
struct GridSpec {
    // Copies, moves and destruction are compiled once, in the library, not in every user.
    GridSpec() = default;
    GridSpec(const GridSpec&);
    GridSpec(GridSpec&&) noexcept;
    GridSpec& operator=(const GridSpec&);
    GridSpec& operator=(GridSpec&&) noexcept;
    ~GridSpec();

    GridKind kind = GridKind::Cartesian;
    double innerRadius = 0.0;  // *RW of a radial grid, m
    std::int32_t ni = 0;
    std::int32_t nj = 0;
    std::int32_t nk = 0;
    bool kdirUp = true;      // the deck numbers layers from the bottom
    std::vector<double> di;  // m, per cell
    std::vector<double> dj;
    std::vector<double> dk;
    std::vector<double> dtop;  // m, ni*nj column tops
    bool hasDepth = false;     // *DEPTH was read
    std::int32_t depthI = 0;   // 0-based
    std::int32_t depthJ = 0;
    std::int32_t depthK = 0;       // 0-based from the top once the section is finished
    double depth = 0.0;            // m
    bool depthAtTop = false;       // *DEPTH *TOP (else centre)
    std::vector<double> coord;     // m, 6 values per pillar
    std::vector<double> zcorn;     // m, 8 values per cell
    std::vector<double> cornerXY;  // m, x and y per ZCORN value, in ZCORN order
    std::vector<double> porosity;
    std::vector<double> permI;  // m2
    std::vector<double> permJ;
    std::vector<double> permK;
    std::vector<double> netGross;
    std::vector<double> transI;
    std::vector<double> transJ;
    std::vector<double> transK;
    std::vector<double> volumeFactor;  // *VAMOD v of the cell's *VATYPE key
    // *VAMOD area factors per cell: +i, +j, +k, -i, -j, -k faces, then the nine-point aij+ and aij-.
    std::vector<std::array<double, 8>> areaFactors;
    NinePoint ninePoint = NinePoint::Off;
    bool ninePointThermal = false;  // *NINEPTH
    double dipI = 0.0;              // degrees
    double dipJ = 0.0;
    std::vector<std::int32_t> active;                 // 1 active, 0 inactive
    std::vector<std::int32_t> rockType;               // RTYPE - 1
    std::vector<std::int32_t> pvtRegion;              // PTYPE - 1
    std::vector<std::int32_t> surfRegion;             // SURFNUM - 1
    std::vector<std::int32_t> imbibitionType;         // IMBTYPE - 1
    std::vector<std::int32_t> equilRegion;            // EQLTYPE - 1
    double rockCompressibility = 0.0;                 // *CPOR, 1/Pa
    double referencePressure = kStandardAtmosphere;   // *PRPOR, Pa
    std::vector<double> rockCompressibilityByRegion;  // NaN where a region was not given
    std::vector<double> referencePressureByRegion;    // NaN where a region was not given
    PorosityModel porosityModel = PorosityModel::Linear;
    RockCompaction rockCompaction;  // *ROCKTAB
    DualMode dualMode = DualMode::Single;
    std::vector<double> rockConductivity;                                      // THCONR, W/(m K)
    std::vector<double> thconsf;                                               // THCONSF
    std::vector<double> heatCapacity;                                          // HEATCR, J/(m3 K)
    std::vector<double> heatCapacityT;                                         // HEATCRT, J/(m3 K2)
    std::array<std::vector<double>, kEndPointArrayCount> endPoints;            // NaN where not given
    std::array<std::vector<double>, kEndPointArrayCount> imbibitionEndPoints;  // ISWL ... IPCG
    std::vector<double> sigma;                               // matrix-fracture shape factor, 1/m2
    std::vector<double> fracSpacingI;                        // DIFRAC, m
    std::vector<double> fracSpacingJ;                        // DJFRAC
    std::vector<double> fracSpacingK;                        // DKFRAC
    std::array<double, 3> shapeFactors = {4.0, 4.0, 4.0};    // *SHAPE coefficients
    bool sigmaPermAll = false;                               // *SIGMAPERM *ALL
    GravityDrainage gravityDrainage = GravityDrainage::Off;  // *GRAVDR
    std::vector<double> matrixHeight;                        // DZMTRX, m
    std::string importPath;                                  // *GRID *IMPORT file
    std::string keywordLocation;  // "file:line" of a native deck's *GRID, for the grid builder's refusals
    std::shared_ptr<geo::Connectivity> connectivity;  // shared by every copy of the record
    std::vector<double> poreVolume;                   // PORV of an imported model, m3
    std::vector<double> volumeModifier;               // VOLMOD
    double pvFloor = 0.001;                           // *PVFLOOR fraction; 0 when switched off
    std::vector<RefineSpec> refinements;
    std::vector<AquiferSpec> aquifers;
    // Map axes of an imported model: X1 Y1 (a point on the Y axis), X0 Y0 (origin), X2 Y2 (X axis).
    bool hasMapAxes = false;
    std::array<double, 6> mapAxes = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // A rank's case on several ranks: the per-cell arrays its set-up reads by cell hold one value per
    // local active cell of the rank's grid (see src/init/case_cells.hpp), not one per block.
    bool rankCellArrays = false;
    // A rank's case on several ranks: per aquifer, the faces of the rank's own cells it connects to
    // (by local active index), which rank 0 finds on the whole grid; empty on one rank.
    std::vector<std::vector<AquiferFace>> rankAquiferFaces;

    // Cells of one continuum. A product beyond the 64-bit range (dimensions no deck may give)
    // saturates to the largest or smallest 64-bit value instead of wrapping.
    std::int64_t cellCount() const {
        // Two 32-bit factors always fit in 64 bits.
        const std::int64_t columns = static_cast<std::int64_t>(ni) * static_cast<std::int64_t>(nj);
        const std::int64_t layers = nk;
        if (columns != 0 && layers != 0) {
            const std::int64_t magnitude = layers < 0 ? -layers : layers;
            const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / magnitude;
            if (columns > limit || columns < -limit)
                return (columns < 0) != (layers < 0) ? std::numeric_limits<std::int64_t>::min()
                                                     : std::numeric_limits<std::int64_t>::max();
        }
        return columns * layers;
    }
};

}  // namespace zan
