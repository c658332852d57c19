#pragma once
// The STARS-type mechanisms of a case: component molar masses, relative-permeability interpolation
// sets per rock type, adsorbing components and reactions. Built once at the end of the deck and
// shared read-only by the fluid, the cell model and the run driver. All values are SI.
#include <cstdint>
#include <vector>

#include "core/sat_table.hpp"

namespace zan::chem {

// A value tabulated against one composition, optionally in sub-tables over a second component's
// concentration (one sub-table per second value).
struct CompositionTable {
    std::int32_t secondComponent = -1;  // -1 for a one-dimensional table
    std::int32_t secondPhase = 0;       // 0 water, 1 oil, 2 gas
    std::vector<double> secondValues;   // one per sub-table when a second component is used
    std::vector<std::vector<double>> compositions;
    std::vector<std::vector<double>> values;
    bool logInterpolation = false;
};

// One *KRINTRP set: its saturation tables and trapping and curvature values.
struct StarsInterpolationSet {
    SatTable tables;
    double dtrapw = 0.0;
    double dtrapn = 0.0;
    double wcrv = 1.0;
    double ocrv = 1.0;
    double gcrv = 1.0;
};

// Relative-permeability interpolation of one rock type.
struct StarsInterpolation {
    bool active = false;          // interpolation between the sets is on
    std::int32_t component = -1;  // *INTCOMP component
    std::int32_t phase = 0;       // its phase code
    bool hasIftTable = false;
    CompositionTable iftTable;  // N/m
    std::vector<StarsInterpolationSet> sets;
};

// One rock-type row of an adsorbing component.
struct StarsAdsorptionRock {
    double admaxt = 0.0;  // mol/m3 of pore volume
    double adrt = 0.0;    // mol/m3, residual (irreversible) part
    double porft = 1.0;   // accessible pore-volume fraction
    double rrft = 1.0;    // residual resistance factor
};

// One adsorbing component (*ADSCOMP).
struct StarsAdsorption {
    std::int32_t component = -1;
    std::int32_t concentrationComponent = -1;
    std::int32_t phase = 0;  // phase code 0..4
    bool langmuir = false;
    double tad1 = 0.0;  // mol/m3
    double tad2 = 0.0;  // mol/m3
    double tad3 = 1.0;
    CompositionTable table;  // mol/m3 against composition
    std::vector<StarsAdsorptionRock> rocks;
    std::int32_t phaseBlock = -1;  // 0 water, 1 oil, 2 gas, 3 all, -1 none
};

// One reaction: stoichiometric rows and an Arrhenius rate.
struct StarsReaction {
    std::vector<double> reactants;
    std::vector<double> products;
    std::vector<std::int32_t> phases;  // per component 0 none, 1 water, 2 oil, 3 gas
    std::vector<double> orders;
    double rateConstant = 0.0;      // SI per second
    double activationEnergy = 0.0;  // J/mol
    double enthalpy = 0.0;          // J/mol
};

struct StarsMechanisms {
    std::vector<double> molarMasses;                // kg/mol
    std::vector<StarsInterpolation> interpolation;  // one per rock type
    std::vector<std::int32_t> interpolationIndex;   // entry r holds r
    std::vector<StarsAdsorption> adsorption;        // at most 8
    std::vector<std::int32_t> adsorptionType;       // per cell, 0-based; empty without ADSTYPE
    std::vector<StarsReaction> reactions;
};

}  // namespace zan::chem
