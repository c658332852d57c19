#pragma once
// Initial-conditions description of a case: equilibration data or user arrays, the reservoir
// temperature, per-cell initial arrays and one further record per equilibration region.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/table.hpp"
#include "core/unit_factors.hpp"

namespace zan {

// Contacts of a case that gives none: the water-oil contact below and the gas-oil contact above
// every cell.
inline constexpr double kNoWaterOilContact = 1e30;
inline constexpr double kNoGasOilContact = -1e30;

// The phase whose pressure *REFPRES gives at *REFDEPTH (*DATUMPHASE); at the contact, the phase of
// the zone the datum lies in.
enum class DatumPhase : std::int32_t { Oil = 0, Water = 1, Gas = 2, Contact = 3 };

// How the initial state is found: equilibration (*VERTICAL) or user arrays (*USER_INPUT).
enum class InitMethod : std::int32_t { Vertical = 0, UserInput = 1 };

// A threshold pressure between two equilibration regions (*THPRES): across a connection between
// them a phase flows only once its potential difference exceeds the threshold, driven by the excess.
struct ThresholdPressure {
    std::int32_t region1 = 0;  // *EQLTYPE numbers as the deck gives them
    std::int32_t region2 = 0;
    double pressure = -1.0;  // Pa; negative: the largest initial potential difference across them
};

// Per-cell vectors hold one value per grid cell in natural order, layer 0 at the top. A region
// record (an element of `regions`) carries only its own equilibration data: the reference pressure
// and depth, the contacts, the datum phase and the depth tables.
struct InitSpec {
    // Copies, moves and destruction are compiled once, in the library, not in every user.
    InitSpec() = default;
    InitSpec(const InitSpec&);
    InitSpec(InitSpec&&) noexcept;
    InitSpec& operator=(const InitSpec&);
    InitSpec& operator=(InitSpec&&) noexcept;
    ~InitSpec();

    InitMethod method = InitMethod::Vertical;
    bool threePhase = true;                // *WATER_OIL_GAS (true) or *WATER_OIL
    bool depthAveraged = false;            // *DEPTH_AVE
    std::int32_t depthSamples = 10;        // *DEPTH_AVE N: equal slices, sampled at their middles
    double refPressure = 0.0;              // *REFPRES, Pa
    double refDepth = 0.0;                 // *REFDEPTH, m
    double wocDepth = kNoWaterOilContact;  // *DWOC, m
    double gocDepth = kNoGasOilContact;    // *DGOC, m
    std::vector<double> bubblePoint;       // *PB per cell, Pa
    // On a rank holding its own cells' *PB alone (GridSpec::rankCellArrays): the mean over every
    // block, which rank 0 takes from the whole array and sends.
    std::optional<double> bubblePointMean;
    double temperature = kStandardTemperature;           // *TEMPER single value or *TRES, K
    std::vector<double> tempvdDepths;                    // *TEMPVD depths, m
    std::vector<double> tempvdTemperatures;              // *TEMPVD temperatures, K
    std::vector<double> cellTemperature;                 // *TEMPER array, K
    std::vector<double> pressure;                        // PRES, Pa
    std::vector<double> sw;                              // SW
    std::vector<double> so;                              // SO
    std::vector<double> oilComposition;                  // *ZOIL, one per EOS component
    std::vector<double> gasComposition;                  // *ZGAS
    std::vector<std::vector<double>> globalComposition;  // *ZGLOBALC, per component a cell array
    std::vector<double> rsw;                             // RSW, gas volume per liquid volume
    std::vector<double> sg;                              // SG
    std::vector<double> rs;  // *RS per cell (*USER_INPUT), gas volume per oil volume at surface
    std::vector<double> rv;  // *RV per cell (*USER_INPUT), oil volume per gas volume at surface

    std::vector<double> swatinit;  // *SWINIT: initial water saturation honoured by scaling pcow
    // *SOMAX, *SGMAX (*USER_INPUT): the largest oil and gas saturation each cell has had before the
    // start (a restart's saturation history, which the hysteresis turning points start from).
    std::vector<double> soMax;
    std::vector<double> sgMax;
    DatumPhase datumPhase = DatumPhase::Oil;
    bool rsAtContact = false;       // *RSINIT *CONTACT
    bool rvAtContact = false;       // *RVINIT *CONTACT
    XYTable rsvd;                   // depth (m, increasing) -> solution gas-oil ratio
    XYTable pbvd;                   // depth (m) -> bubble-point pressure (Pa)
    XYTable rvvd;                   // depth (m) -> vaporised oil-gas ratio
    std::vector<InitSpec> regions;  // *EQUILREG 1, 2, ... in region order

    // *THPRES records in deck order (a later record of one pair replaces an earlier one).
    std::vector<ThresholdPressure> thresholdPressures;
};

}  // namespace zan
