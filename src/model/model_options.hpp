#pragma once
// Options of the cell model, built by each run driver and copied by the model's constructor: gravity,
// the pore-volume model, upwind freezing, the Newton update limits, diffusion, dual-porosity gravity
// drainage and the thermal switches.
#include <array>
#include <cstdint>
#include <vector>

#include "core/developer_options.hpp"
#include "core/grid_spec.hpp"
#include "core/oil_diffusion.hpp"
#include "core/physical_constants.hpp"
#include "core/table.hpp"

namespace zan {

struct ModelOptions {
    double gravity = kStandardGravity;                    // m/s2
    PorosityModel porosityModel = PorosityModel::Linear;  // *PORMODEL
    RockCompaction rockCompaction;                        // *ROCKTAB multipliers by PVT region
    std::int32_t upwindFreezeIteration = 6;  // Newton iteration from which upwind directions stay fixed
    double dpRel = 0.3;                      // pressure change limit as a fraction of max(1e5 Pa, |p|)
    double dpMax = 1e8;                      // absolute pressure change cap, Pa
    double dsMax = 0.2;                      // saturation change limit
    double dzMax = 0.2;                      // mass-fraction change limit
    double wellTolerance = 1e-6;             // well-residual tolerance of the Newton driver
    // Smallest rate a rate control's residual is measured against (m3/s or kg/s): below it the well
    // tolerance is an absolute rate, wellTolerance times this, but at most 1000 times that of the target.
    double wellRateScale = 1e-12;
    bool chop = true;                             // cut updates back at phase changes (fluids without states)
    double chopOvershoot = 0.05;                  // fraction by which the phase-change chop steps past it
    std::array<double, 3> diffusion{};            // molecular diffusion of water, oil, gas, m2/s (0 = none)
    std::vector<OilPhaseDiffusion> oilDiffusion;  // black-oil diffusion in the oil phase by PVT region
    GravityDrainage gravityDrainage = GravityDrainage::Off;  // *GRAVDR
    std::vector<double> matrixHeights;  // per connection: matrix block height of kind-4 connections
    // Per connection (empty: none): the threshold pressure of *THPRES, Pa; a phase flows across the
    // connection only once its potential difference exceeds it, driven by the excess.
    std::vector<double> thresholdPressures;
    std::array<double, 2> drainageDensities{1000.0, 800.0};  // water and oil reference densities, kg/m3
    bool thermal = false;                                    // the model has an energy equation
    std::vector<XYTable> rockEnergyTables;     // rock energy per unit rock volume against temperature
    double dTMax = 20.0;                       // temperature change limit, K
    double dhMax = 3e5;                        // change limit of energy-kind variables other than T
    double dsPredictedMax = 0.0;               // limit of the linearised saturation change; 0 = off
    double dTPredictedMax = 0.0;               // limit of the linearised temperature change, K; 0 = off
    bool predictedLimitsScalePressure = true;  // the two limits above scale the pressure correction too
    double fractionVanishShare = 0.0;  // share of a mass fraction kept when the update takes it below 0
    bool phaseChop = false;            // phase-change chop after the fluid's phase-state switch
    ModelSwitches developer;           // the run's developer switches of the cell model
};

}  // namespace zan
