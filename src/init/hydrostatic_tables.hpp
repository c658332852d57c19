#pragma once
// Hydrostatic tables of one equilibration region: the oil, water and gas pressures on 2001 uniform
// depth nodes, integrated by fourth-order Runge-Kutta from the datum and carried across the contacts,
// with the black-oil phase densities they are built from.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/end_point_scaling.hpp"
#include "core/init_spec.hpp"
#include "core/physical_constants.hpp"
#include "init/equilibration.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;
struct PvtRegion;

inline constexpr int kDepthNodes = 2001;
inline constexpr int kDepthIntervals = kDepthNodes - 1;

// A pressure table on the depth nodes through (z0, p0) by fourth-order Runge-Kutta steps of
// dp/dz = gradient(z, p): the first step to the first node at or below z0, then down, then up.
std::vector<double> integratePressureColumn(const std::vector<double>& nodes, double z0, double p0,
                                            const std::function<double(double, double)>& gradient);

// Value of a 2001-node table at depth z by linear interpolation on the uniform nodes from zMin to
// zMax; outside the range the end interval is extended.
double lookupDepthTable(double zMin, double zMax, const std::vector<double>& table, double z);

// A depth table (*RSVD, *PBVD, *RVVD) at z: linear between rows, the end values beyond them.
double depthTableValue(const XYTable& table, double z);

// Contacts count as present only inside +-1e29.
bool hasWaterOilContact(const InitSpec& init);
bool hasGasOilContact(const InitSpec& init);
// The mean of the *PB array over every block (its length), which the oil column's Rs takes where no
// depth table gives it.
double wholeBubblePointMean(const InitSpec& init);

// Black-oil look-ups of one PVT region at plain values, the fluid's own evaluation rules.
double saturatedRs(const PvtRegion& pvt, double p);                            // Rs_sat(p)
double saturatedRv(const PvtRegion& pvt, double p);                            // Rv_sat(p)
double oilInverseFvf(const PvtRegion& pvt, double rs, double p);               // b_o(Rs, p) = 1/Bo
double gasInverseFvf(const PvtRegion& pvt, bool wetGas, double p, double rv);  // b_g (wet or dry)
double waterDensityAt(const PvtRegion& pvt, double p);                         // rho_w(p), kg/m3

// Checks that PVT region `index` (0-based) has the tables the look-ups above read without checks:
// an oil table and, with gas, a wet-gas or a dry-gas table. Throws std::runtime_error.
void checkEquilibrationPvt(const PvtRegion& pvt, bool gas, std::int32_t index);

// Depth range of a region's tables: *REFDEPTH, the depths of the region's cells (every cell when
// `mask` is null) and the contacts present, widened by 1 m on both sides.
struct DepthRange {
    double zMin = 0.0;
    double zMax = 0.0;
};
DepthRange regionDepthRange(const InitSpec& init, const std::vector<CellStatic>& cells,
                            const std::vector<std::uint8_t>* mask);

// The region values and the three pressure tables of one region.
class HydrostaticRegion {
  public:
    // Fixes the region values (contact Rs and Rv, mean bubble point, flags) and the depth nodes.
    // Throws the contact and datum-phase messages. `init` and `pvt` must outlive the object.
    HydrostaticRegion(const InitSpec& init, const PvtRegion& pvt, bool gas, double zMin, double zMax);
    // The region keeps references: temporaries would dangle.
    HydrostaticRegion(InitSpec&&, const PvtRegion&, bool, double, double) = delete;
    HydrostaticRegion(const InitSpec&, PvtRegion&&, bool, double, double) = delete;
    HydrostaticRegion(InitSpec&&, PvtRegion&&, bool, double, double) = delete;

    // Integrates the three tables in the order the datum phase and the contacts give.
    void buildTables();

    // One phase's 2001-node table whose pressure at z0 is p0.
    std::vector<double> oilPressureTable(double z0, double p0) const;
    std::vector<double> waterPressureTable(double z0, double p0) const;
    std::vector<double> gasPressureTable(double z0, double p0) const;
    // One Runge-Kutta step of the gas column from (z, p) over h.
    double gasPressureStep(double z, double p, double h) const;

    // Phase densities (kg/m3) at depth z and pressure p, as the tables integrate them.
    double oilDensity(double z, double p) const;
    double waterDensity(double p) const;
    double gasDensity(double z, double p) const;
    // Rs of the oil column and Rv of the gas column at (z, p).
    double oilColumnRs(double z, double p) const;
    double gasColumnRv(double z, double p) const;

    // Phase pressures at depth z read from the tables.
    double oilPressure(double z) const { return lookupDepthTable(zMin, zMax, oilTable, z); }
    double waterPressure(double z) const { return lookupDepthTable(zMin, zMax, waterTable, z); }
    double gasPressure(double z) const { return lookupDepthTable(zMin, zMax, gasTable, z); }

    const InitSpec& init;
    const PvtRegion& pvt;
    bool gas = false;           // the fluid has a gas phase
    bool wetGas = false;        // gas phase and a wet-gas table with rows
    bool contactDatum = false;  // *DATUMPHASE *CONTACT
    DatumPhase datumPhase = DatumPhase::Oil;
    bool hasWoc = false;
    bool hasGoc = false;
    double woc = 0.0;               // m, valid when hasWoc
    double goc = 0.0;               // m, valid when hasGoc
    double contactRs = -1.0;        // Rs_sat(*REFPRES) with *RSINIT *CONTACT, else -1
    double contactRv = -1.0;        // Rv_sat(*REFPRES) with *RVINIT *CONTACT and wet gas, else -1
    double meanBubblePoint = -1.0;  // mean of the *PB array, -1 without it
    bool rsByDepth = false;         // Rs follows *RSVD, *PBVD or the contact Rs
    // A depth exactly on the water-oil contact is water (the ECLIPSE rule); the STARS inits keep
    // it in the oil zone.
    bool waterAtContact = true;
    double zMin = 0.0;
    double zMax = 0.0;
    std::vector<double> nodes;       // 2001 depths
    std::vector<double> oilTable;    // p_o at the nodes
    std::vector<double> waterTable;  // p_w at the nodes
    std::vector<double> gasTable;    // p_g at the nodes; empty without a gas phase

  private:
    enum class Phase { Oil, Water, Gas };
    double gradient(Phase phase, double z, double p) const;
    double step(Phase phase, double z, double p, double h) const;
    std::vector<double> integrate(Phase phase, double z0, double p0) const;
};

// The vertical equilibrium of one region: cells where `mask` is non-zero (every active cell when
// `mask` is null) with the region record `region` (the case's own when null) and PVT region
// `pvtRegion`. Returns a full-size profile in which only the region's cells are filled.
EquilProfile equilibrateRegion(const CaseSpec& caseSpec, const Grid& grid,
                               const std::vector<CellStatic>& cells, bool gas,
                               const std::vector<EndPoints>* endPoints, const InitSpec* region,
                               const std::vector<std::uint8_t>* mask, std::int32_t pvtRegion);

// The water and oil tables of a region without gas (thermal and component models): from the datum
// in the phase the datum lies in, then across the water-oil contact when the region has one.
void integrateWaterOilColumns(HydrostaticRegion& tables, const InitSpec& region, bool woc,
                              const std::function<double(double, double)>& water,
                              const std::function<double(double, double)>& oil);

}  // namespace zan
