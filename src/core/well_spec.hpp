#pragma once
// Well and group input of a case as the schedule holds it: one WellSpec per well and one GroupSpec
// per group in every schedule entry, all in SI units. The records are plain value types; copies
// are deep and independent of the source.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/unit_factors.hpp"

namespace zan {

// Types of an operating control: of a deck constraint (`WellConstraint::kind`) and of a run-time well.
// The integer values are fixed: run fingerprints and tables write them.
enum class WellControlType : std::int32_t {
    Bhp = 0,
    Sto = 1,
    Stw = 2,
    Stg = 3,
    Stl = 4,
    Bhf = 5,  // bottom-hole fluid (reservoir-volume) rate
    Mass = 6,
    Thp = 7  // THP or WHP
};

// Perforation forms (`WellSpec::perforationMode`).
enum PerforationMode : std::int32_t {
    kPerfGeometric = 0,  // *GEO, *GEOA, *PERF *TRAJ
    kPerfWellIndex = 1,  // *WI, or no form named
    kPerfTubeEnd = 2     // *TUBE-END
};

// One completion of a well; the defaults are those of a native *PERF line.
struct PerforationSpec {
    std::int32_t i = 0;  // 0-based
    std::int32_t j = 0;
    std::int32_t k = 0;           // 0-based from the top
    std::int32_t ring = -1;       // hybrid-refinement ring, -1 when the cell is not refined
    std::int32_t sector = -1;     // hybrid-refinement sector, -1 when the cell is not refined
    double value = 1.0;           // *WI form: well index in SI; other forms: the line's factor
    bool open = true;             // OPEN / CLOSED
    bool refLayer = false;        // REFLAYER
    bool computedFactor = false;  // trajectory and imported completions: the well builder computes it
    std::int32_t direction = 2;   // 0 I, 1 J, 2 K
    double radius = 0.1524;       // m
    double skin = 0.0;
    // Imported connection factor, permeability-thickness and pressure-equivalent radius; -1 not given.
    std::array<double, 3> optionalValues{-1.0, -1.0, -1.0};
    bool fromTrajectory = false;                                     // *PERF *TRAJ
    std::array<double, 3> trajectoryLengths{};                       // m, along the cell's I, J, K
    std::array<double, 2> trajectoryInterval{};                      // measured depths in and out, m
    std::int32_t segment = 0;                                        // multi-segment well segment; 0 none
    double segmentValue = std::numeric_limits<double>::quiet_NaN();  // segment depth, m; NaN none
    double lumpFactor = 1.0;       // *CLUMPSETTING multiplier of the connection factor
    bool hasPath = false;          // *LAYERXYZ given
    std::array<double, 3> path{};  // *LAYERXYZ exit minus entry point, m
    double pathLength = 0.0;       // m
    std::int32_t completion = 0;   // completion number (COMPLUMP); 0: the line's position in the well, from 1
};

// One operating constraint; the first of a well's list is its target.
struct WellConstraint {
    WellControlType kind = WellControlType::Bhp;
    bool isMax = false;  // upper limit (*MAX) or lower limit (*MIN)
    double value = 0.0;  // SI: Pa, m3/s at surface conditions, kg/s
    std::int32_t index = -1;
    std::string
        uda;  // a user quantity whose value (in the deck's units) replaces `value` each step; empty: none
};

// The user quantities (UDA) an imported well's control items name in place of their numbers; an
// empty name: the number stands.
struct WellUdaNames {
    std::string oilRate, waterRate, gasRate, liquidRate, reservoirRate, bhp, thp;
    std::string injectionRate, injectionReservoirRate;
};

// One *MONITOR entry.
struct WellMonitor {
    std::int32_t isMax = 1;  // 1 *MAX, 0 *MIN
    std::string quantity;    // STO, STW, STG, STL, BHF, WCUT, WOR, GOR, WGR, GLR, BHP or TEMP
    double limit = 0.0;      // SI; WCUT and WOR as written, TEMP in K
    // 0 *STOP, 1 *SHUTIN, 2 *SHUTIN *REPEAT, 3 *SHUTLAYER (close the worst-offending completion),
    // 4 *SHUTLAYER *BELOW (that completion and every completion below it)
    std::int32_t action = 0;
    bool potential = false;  // *POTENTIAL: rate limits judged on the well's potential rates
    bool endRun = false;     // *ENDRUN: the run ends when the rule shuts the well
};

// Injectivity of an injector driven by pressure (*INJMULT): above the opening pressure its connection
// factors grow by 1 + gradient x (p - opening), p its BHP (mode 0, reversible) or each connection's
// wellbore pressure (1, reversible; 2, never decreasing).
struct InjectivityMultiplier {
    double openingPressure = 0.0;  // Pa
    double gradient = 0.0;         // 1/Pa; 0: no multiplier
    std::int32_t mode = 0;         // 0 *WREV, 1 *CREV, 2 *CIRR
};

// When and why a well shut by the run is tested for reopening (*RETEST).
struct WellRetest {
    double interval = 0.0;   // s between tests; 0: never tested
    std::string reasons;     // letters: E economic (*MONITOR), P physical, C completions, G group, D design
    std::int32_t tests = 0;  // tests before the well stays shut; 0: no limit
};

// A flow device on a segment (WSEGVALV, WSEGSICD, WSEGAICD): its pressure drop takes the place of the
// segment's own friction. A value of 0 or less among the pipe items means the segment's own.
enum class SegmentDeviceKind : std::int32_t { None = 0, Valve = 1, SpiralIcd = 2, AutonomousIcd = 3 };
struct SegmentDevice {
    SegmentDeviceKind kind = SegmentDeviceKind::None;
    double flowCoefficient = 0.0;  // Cv of the constriction
    double area = 0.0;             // m2, cross-section of the constriction
    double pipeLength = 0.0;       // m, pipe whose friction the valve adds; <= 0: the segment's length
    double pipeDiameter = 0.0;     // m; <= 0: the segment's diameter
    double pipeRoughness = 0.0;    // m; <= 0: the segment's roughness
    double pipeArea = 0.0;         // m2; <= 0: the segment's flow area
    // Spiral ICD: K (rho / rhoCal)^(3/4) (mu / muCal)^(1/4) (s q)^2, q the local volume rate.
    double strength = 0.0;   // K, Pa / (m3/s)^2
    double icdLength = 0.0;  // m, the device's length (item 5)
    std::int32_t scalingMethod =
        -1;  // 0 rate by icdLength / segment length, 1 by |icdLength|; -1: 0 when icdLength > 0, else 1
    double rateScale = 1.0;             // s, set from the two above when the well's segments are built
    double calibrationDensity = 0.0;    // kg/m3
    double calibrationViscosity = 0.0;  // Pa s
    double criticalWaterCut = 0.5;      // water in liquid where the emulsion turns water-continuous
    double transitionWidth = 0.05;      // of the water fraction, centred on the critical value
    double maxViscosityRatio = 5.0;     // of the emulsion to its continuous phase
    // Autonomous ICD: K (rhoMix^2 / rhoCal) (muCal / muMix)^y (s q)^x, K in Pa per (m3/s)^x per kg/m3, with
    // rhoMix and muMix sums over water, oil and gas of fraction^exponent times the phase's value.
    double rateExponent = 1.0;                   // x
    double viscosityExponent = 1.0;              // y
    std::array<double, 3> densityExponents{};    // water, oil, gas
    std::array<double, 3> viscosityExponents{};  // water, oil, gas
};

// One segment of a multi-segment well from an imported schedule (WELSEGS).
struct SegmentSpec {
    std::int32_t number = 1;  // the top segment is number 1
    std::int32_t branch = 1;
    std::int32_t outlet = 0;     // segment it flows into; 0 for the top segment
    double length = 0.0;         // m along the well from the top
    double depth = 0.0;          // m
    double diameter = 0.1;       // m
    double roughness = 0.00001;  // m
    double area = 0.0;           // m2; 0 when not given
    SegmentDevice device;        // WSEGVALV
};

// Semi-analytic wellbore model of an injector (*PHWELLBORE) and the *WELL *FRAC fraction. Declaring a
// well (*PRODUCER, *INJECTOR) resets the whole record to these defaults.
struct WellboreSpec {
    bool enabled = false;
    double depth = 0.0;              // m
    double length = 0.0;             // m (*WLENGTH)
    double tubingInnerRadius = 0.0;  // m
    double tubingOuterRadius = 0.0;
    double insulationRadius = 0.0;
    double casingInnerRadius = 0.0;
    double casingOuterRadius = 0.0;
    double holeRadius = 0.0;
    double tubingEmissivity = 0.8;
    double insulationEmissivity = 0.9;
    double casingEmissivity = 0.8;
    double formationEmissivity = 0.94;
    double tubingConductivity = 43.26;  // W/(m K)
    double insulationConductivity = 0.09;
    double casingConductivity = 43.26;
    double cementConductivity = 0.35;
    double formationConductivity = 1.7315;
    double formationHeatCapacity = 2347000.0;  // J/(m3 K)
    double geothermalGradient = 0.0;           // K/m
    double surfaceTemperature = 288.15;        // K
    double relativeRoughness = 0.0001;
    double insulationLength = 0.0;  // m
    double casingLength = -1.0;     // m; -1 when not given
    std::int32_t divisions = 0;
    double fraction = 1.0;  // *WELL *FRAC (0 < f <= 1), stored when the deck ends
};

struct WellSpec {
    // Copies, moves and destruction are compiled once, in the library, not in every user.
    WellSpec() = default;
    WellSpec(const WellSpec&);
    WellSpec(WellSpec&&) noexcept;
    WellSpec& operator=(const WellSpec&);
    WellSpec& operator=(WellSpec&&) noexcept;
    ~WellSpec();

    std::string name;
    WellboreSpec wellbore;
    std::int32_t number = 0;  // *WELL number, else position in definition order (1-based)
    bool typed = false;       // declared by *PRODUCER, *INJECTOR or *CYCLPROD
    bool injector = false;
    bool unweighted = false;     // *INJECTOR *UNWEIGHT
    bool fluidMobility = false;  // *INJMOB *FLUID (false: *TOTAL)
    bool open = true;
    std::int32_t perforationMode = kPerfGeometric;
    std::int32_t direction = 2;  // *GEOMETRY *I 0, *J 1, *K 2
    double radius = 0.0762;      // m
    double geometricFactor = 0.249;
    double geometryFraction = 1.0;
    double skin = 0.0;
    std::vector<PerforationSpec> perforations;
    std::vector<WellConstraint> constraints;
    std::vector<WellMonitor> monitors;
    WellRetest retest;
    InjectivityMultiplier injectivity;
    std::vector<double> injectedPhases;                          // *INCOMP water, oil, gas fractions
    std::vector<double> injectedComposition;                     // *INCOMP mole fractions per component
    std::string injectedFluid;                                   // *INCOMP word
    bool cyclicProducer = false;                                 // *CYCLPROD
    double injectionTemperature = kStandardTemperature;          // *TINJW, K
    double steamQuality = -1.0;                                  // *QUAL; -1 when not given
    double bhpDepth = std::numeric_limits<double>::quiet_NaN();  // *BHPDEPTH, m; NaN when not given
    double polymerConcentration = 0.0;                           // *WPOLYMER, kg/m3
    double surfactantConcentration = 0.0;                        // *WSURFACT, kg/m3
    std::vector<double> meorConcentrations;                      // *WMEOR, five values
    double alkaliConcentration = 0.0;                            // *WALKALIN, kg/m3
    std::string injectedSolution;                                // *GCINJSOL
    std::vector<SegmentSpec> segments;
    bool fullyMixedCrossflow = false;  // *XFLOW-MODEL *FULLY-MIXED (false: *ZERO-FLOW)
    std::string pressureDropComponents = "HFA";
    std::int32_t vfpTable = 0;  // *WELLVFP table number; 0 none
    double vfpLift = 0.0;       // artificial-lift quantity in SI
    std::string group = "FIELD";
    bool groupControlled = false;  // imported control mode GRUP
    bool availableForGroupControl = true;
    double guideRate = -1.0;  // -1 none
    std::string guidePhase;
    double onTimeFraction = 1.0;           // *ON-TIME
    double effectiveOnTimeFraction = 1.0;  // times the group chain's fractions, set when the deck ends
    // An imported efficiency factor (WEFAC): it weighs the well's rates in the reservoir, its groups
    // and its totals like the on-time fraction, but the well's own rates are reported as it flows.
    double efficiencyFactor = 1.0;
    // A history producer held at the reservoir voidage of its observed rates (WCONHIST RESV): the
    // observed water, oil and gas surface rates (m3/s); negative: none. Its BHF target is their voidage
    // at the field's average conditions, renewed every time step.
    std::array<double, 3> historyVoidageRates{-1.0, -1.0, -1.0};
};

// Injection control of one phase of a group.
struct GroupInjectionSpec {
    std::string mode = "NONE";    // NONE, RATE, RESV, REIN, VREP, PMAINT ...
    double surfaceRate = -1.0;    // m3/s at surface conditions; -1 none
    double reservoirRate = -1.0;  // m3/s at reservoir conditions
    double reinjectionFraction = -1.0;
    double voidageFraction = -1.0;
    // User quantities (UDA) in place of the four numbers above; empty: the number stands.
    std::string surfaceRateUda, reservoirRateUda, reinjectionFractionUda, voidageFractionUda;
    bool availableForGroupControl = true;
    double guideRate = -1.0;
    std::string reinjectionGroup;
    std::string voidageGroup;
    double pressureTarget = -1.0;  // *PMTARG, Pa
};

// A general formula for guide rates from potentials (GUIDERAT, *GUIDE-FORMULA), held by the root
// group for the whole tree: guide = P^a / (b + c R1^d + e R2^f), P the potential of `phase`, R1 and
// R2 the potentials' water and gas over oil (OIL, RES), over liquid (LIQ), or water and oil over gas
// (GAS). It gives the guide rates of the wells without one of their own.
struct GuideRateFormula {
    std::string phase = "NONE";  // OIL, LIQ, GAS, RES; NONE: no formula
    double a = 1.0, b = 1.0, c = 0.0, d = 0.0, e = 0.0, f = 0.0;
    double minInterval = 0.0;  // s between two recalculations
    bool allowIncrease = true;
    double damping = 1.0;  // the new guide rate's weight against the previous one
    // The deck's gas-oil ratio per SI one (m3/m3): the ratios enter the formula in the deck's units.
    double gasOilRatioUnit = 1.0;
};

struct GroupSpec {
    std::string name;
    std::string parent;
    std::string productionMode = "NONE";  // NONE, ORAT, WRAT, GRAT, LRAT, RESV ...
    double oilRate = -1.0;                // m3/s at surface conditions; -1 none
    double waterRate = -1.0;
    double gasRate = -1.0;
    double liquidRate = -1.0;
    double reservoirRate = -1.0;  // m3/s at reservoir conditions
    // User quantities (UDA) in place of the five rates above; empty: the rate stands.
    std::string oilRateUda, waterRateUda, gasRateUda, liquidRateUda, reservoirRateUda;
    std::string limitAction = "NONE";
    bool availableForGroupControl = true;
    double guideRate = -1.0;
    std::string guidePhase;
    GroupInjectionSpec waterInjection;
    GroupInjectionSpec gasInjection;
    double onTimeFraction = 1.0;  // *ON-TIME
    // Guide rates share the group's targets in its members' own rates, the efficiency factors of the
    // groups between a member and this group weighing each part (imported ECLIPSE groups, as OPM Flow
    // shares them); false: in the members' contributions to this group.
    bool sharesInOwnRates = false;
    GuideRateFormula guideFormula;  // the root group's applies to the whole tree
};

}  // namespace zan
