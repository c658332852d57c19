#pragma once
// Cell saturations and initial composition of an equilibration region: the water and gas
// saturations from the capillary pressures at a cell's depth (inverting the pc curves of its rock
// type, scaled by its end points or by the *KRTEMP end points), the transition to full saturation,
// Rs and Rv from the depth tables or the contacts, and the overall mass fractions.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/end_point_scaling.hpp"
#include "init/equilibration.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;
struct PvtRegion;
struct SatTable;
struct Table;
class HydrostaticRegion;

// Water saturation at which pcow (non-increasing in Sw) equals v.
double inversePcow(const Table& pcow, double v);
// Gas saturation at which pcog (non-decreasing in Sg) equals v.
double inversePcog(const Table& pcog, double v);
// True when the curve has no values or every value is exactly 0.
bool isZeroCurve(const Table& curve);

// Saturations and oil pressure at one depth.
struct SaturationPoint {
    double sw = 0.0;
    double sg = 0.0;
    double pressure = 0.0;  // oil-phase pressure, Pa
};

// What *SWINIT made of a cell's water saturation and water-oil capillary pressure.
enum class InitialWaterRule : std::uint8_t {
    Equilibrium,   // no value, or the table's pcow is zero throughout: the contacts decide
    BelowContact,  // pcow at the depth is negative: full water (SWU), PCW unchanged
    Connate,       // *SWINIT at or below SWL: Sw at SWL, PCW scaled there as a Scaled cell's
    ZeroPc,        // the curve has no capillary pressure at *SWINIT: Sw as given, PCW unchanged
    Scaled,        // PCW scaled so that pcow(*SWINIT) is the pcow at the depth: Sw as given
    PcLimited,     // the scaled PCW would pass *PCWMAX: PCW at the limit, Sw from the equilibrium
    ConnateMoved,  // the same with *MOVESWL: SWL (and SWCR below it) moved to *SWINIT, Sw as given
};

// The saturation functions of one cell inside its region.
class CellSaturations {
  public:
    // `cellEndPoints` null: no end-point scaling (the table's own end points, or *KRTEMP end points
    // at `temperature` when the table has *KRTEMP rows).
    CellSaturations(const HydrostaticRegion& region, const SatTable& table, const EndPoints* cellEndPoints,
                    double temperature);

    // Water saturation, gas saturation and oil pressure at depth z (Sw not clamped).
    SaturationPoint saturationsAt(double z) const;

    // Honours the initial water saturation `swat` (*SWINIT) of a cell centred at depth z: scales the
    // cell's PCW so that its pcow at swat equals the pcow the region's columns give at z, capped by
    // the table's *PCWMAX, and fixes Sw at every depth of the cell, by the rules InitialWaterRule
    // names. Needs the cell's own end points.
    InitialWaterRule honourInitialWater(double z, double swat);
    // The water saturation *SWINIT fixed, NaN when the equilibrium decides it.
    double givenWater() const { return swGiven; }

    // The cell's end points in use: its own, or the table's own without end-point scaling.
    const EndPoints& endPoints() const { return ep; }
    // Capillary scale factors PCW / pcow_0 and PCG / pcog_last (1 for a zero reference).
    double waterScale() const { return cw; }
    double gasScale() const { return cg; }
    bool gasOilPart() const;

  private:
    double waterSaturation(double z, double pcow) const;
    SaturationPoint gasWaterSolve(double pg, double pw) const;
    double gasCandidate(double z, double po, double pg) const;  // Sg the gas-oil columns give at z
    double oilPressureWithoutOil(double pg, double sw) const;   // pg - pcog(1 - Sw)

    const HydrostaticRegion& region;
    const SatTable& table;
    bool scaled = false;
    EndPoints ep;
    double temperature = 0.0;
    double pcow0 = 0.0;
    double pcogLast = 0.0;
    double cw = 1.0;
    double cg = 1.0;
    double swGiven = std::numeric_limits<double>::quiet_NaN();
    bool pcowZero = true;
    bool pcogZero = true;
};

// Overall state (oil pressure, oil and gas component mass fractions) of a cell at oil pressure p with
// the given saturations and solution ratios; gas terms only with a gas phase.
std::array<double, 3> overallState(const PvtRegion& pvt, bool gas, bool wetGas, double p, double sw,
                                   double so, double sg, double rs, double rv);

// The cell pass of a region: fills `out` for every active cell where `mask` is non-zero (every
// active cell when `mask` is null), in active-cell order.
void fillRegionCells(const HydrostaticRegion& region, const CaseSpec& caseSpec, const Grid& grid,
                     const std::vector<CellStatic>& cells, const std::vector<EndPoints>* endPoints,
                     const std::vector<std::uint8_t>* mask, EquilProfile& out);

}  // namespace zan
