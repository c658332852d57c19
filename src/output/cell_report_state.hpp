#pragma once
// The state of the cell model at a report time as plain values: what the report arrays, the cell
// files and the results-file steps read. The cell model fills one after updating its cell
// properties; the writers only read it. Values are SI (Pa, K, kg/m3, Pa s, m3/m3).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/report_catalog.hpp"
#include "core/team_pages.hpp"

namespace zan {

// What a per-cell list's entries are made from when its producer constructs them itself after
// sizing the list (ReportList).
struct ConstructedLater {};

// The allocator of the per-cell lists of a report state: as std::allocator, except that a block of
// at least kReportTeamMinBytes has its fresh pages mapped on the OpenMP team and that an entry made
// from ConstructedLater is left for the producer to construct. The producer of a large state
// (hundreds of megabytes) then writes every entry once, on the team, instead of one thread
// faulting in the pages and clearing every entry first.
template <class T>
struct ReportListAllocator : std::allocator<T> {
    using value_type = T;
    ReportListAllocator() noexcept = default;
    template <class U>
    ReportListAllocator(const ReportListAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>::allocate(n);
        if (n * sizeof(T) >= kReportTeamMinBytes) touchFreshPages(p, n * sizeof(T));
        return p;
    }
    template <class U>
    void construct(U*, ConstructedLater) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using ReportList = std::vector<T, ReportListAllocator<T>>;

// The positions 0 .. n as an iterator range whose entries are ConstructedLater. A class of its own:
// GCC takes the iterator typedefs of a function's local class for unused.
struct ConstructedLaterPosition {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ConstructedLater;
    using difference_type = std::ptrdiff_t;
    using pointer = const ConstructedLater*;
    using reference = ConstructedLater;
    std::ptrdiff_t i;
    ConstructedLater operator*() const { return {}; }
    ConstructedLaterPosition& operator++() {
        ++i;
        return *this;
    }
    difference_type operator-(const ConstructedLaterPosition& o) const { return i - o.i; }
    bool operator==(const ConstructedLaterPosition& o) const { return i == o.i; }
};

// Sizes list to n entries that are not constructed yet: the caller constructs each of them (placement
// new, or a plain write for a trivial type) before anything reads the list.
template <class T>
void sizeForLaterConstruction(ReportList<T>& list, std::size_t n) {
    // The range constructor makes each entry from the range (ConstructedLater: left as it is); the
    // old block is freed only after the new one is taken.
    list =
        ReportList<T>(ConstructedLaterPosition{0}, ConstructedLaterPosition{static_cast<std::ptrdiff_t>(n)});
}

// One component of the fluid model, as the fluid lists it.
struct ReportComponent {
    std::string name;
    double molarMass = 0.0;  // kg/mol; 0 where the fluid does not use it
};

// The evaluated properties of one active cell.
struct ReportCellValues {
    double pressure = 0.0;  // Pa
    double waterSaturation = 0.0;
    double oilSaturation = 0.0;
    double gasSaturation = 0.0;
    double dissolvedGasOilRatio = 0.0;  // Rs
    double vaporizedWaterRatio = 0.0;   // rvw
    double temperature = 0.0;           // K
    bool waterPresent = false;
    bool oilPresent = false;
    bool gasPresent = false;
    double waterDensity = 0.0;
    double oilDensity = 0.0;
    double gasDensity = 0.0;
    double waterViscosity = 0.0;
    double oilViscosity = 0.0;
    double gasViscosity = 0.0;
    double poreVolumeFactor = 1.0;  // current over reference pore volume
    double adsorbedPolymer = 0.0;   // kg/kg
    double adsorbedSurfactant = 0.0;
    double capillaryNumber = 0.0;
    double interfacialTension = 0.0;  // N/m
    double miscibility = 0.0;
    double adsorbedAlkali = 0.0;
    double alkaliIftFactor = 1.0;
    double alkaliSurfactantAdsorptionFactor = 1.0;
    double alkaliPolymerAdsorptionFactor = 1.0;
    double meorIft = 0.0;  // N/m
    double meorCapillaryNumber = 0.0;
    double meorWeight = 0.0;
    double meorPermeabilityFactor = 1.0;
};

// The last equilibrium result of one cell. A vector shorter than its name list reads as 0 beyond
// its end.
struct GeochemCellResult {
    double pH = 0.0;
    double ionicStrength = 0.0;             // mol/kgw
    double waterMass = 0.0;                 // kg
    std::vector<double> totals;             // per component of the chemical system
    std::vector<double> molalities;         // per aqueous species
    std::vector<double> phaseAmounts;       // per equilibrium phase
    std::vector<double> saturationIndices;  // per equilibrium phase
    std::vector<double> exchangeFractions;  // per exchange species
};

// The geochemistry runtime's names and per-cell results.
struct GeochemReport {
    std::vector<std::string> componentNames;
    std::vector<std::string> speciesNames;
    std::vector<std::string> phaseNames;
    std::vector<bool> phaseIsMineral;          // per equilibrium phase; missing entries read as false
    std::vector<std::string> kineticMinerals;  // the equilibrium-phase name of each kinetic mineral
    std::int32_t firstKineticVariable = 0;     // position of the first kinetic-mineral unknown
    std::vector<double> kineticRates;          // kinetic minerals per cell, cell after cell; may be empty
    std::vector<std::string> exchangeNames;
    bool wettabilityAlteration = false;
    std::vector<double> wettabilityWeight;  // per cell; used with wettabilityAlteration
    std::vector<GeochemCellResult> cells;   // per active cell
};

struct CellReportState {
    // Fluid model.
    std::vector<ReportComponent> components;
    std::int32_t waterComponent = -1;  // the water among `components` (the layout's); -1 without
    bool usesPhaseStates = false;
    bool hasSteam = false;
    // Cell model.
    std::int32_t variablesPerCell = 0;     // N
    ReportList<double> x;                  // N unknowns per active cell, cell after cell
    std::vector<std::uint8_t> phaseState;  // one code per active cell, or empty
    bool energyEquation = false;
    std::int32_t temperatureVariable = -1;  // positions within a cell's unknowns; -1 when absent
    std::int32_t polymerVariable = -1;
    std::int32_t surfactantVariable = -1;
    std::int32_t alkalineVariable = -1;
    bool meor = false;
    std::int32_t firstMeorVariable = -1;  // first of the six MEOR unknowns
    ReportList<double> poreVolume;        // m3 per active cell (static cell record)
    ReportList<ReportCellValues> cells;   // per active cell
    // Component mass fractions, components per cell, cell after cell; empty reads as 0.
    ReportList<double> waterPhaseMassFractions;
    ReportList<double> gasPhaseMassFractions;
    ReportList<double> overallMassFractions;
    // Present only when the model has a geochemistry runtime.
    bool hasGeochem = false;
    GeochemReport geochem;

    std::size_t cellCount() const { return cells.size(); }
    // Unknown `variable` of cell `cell`.
    double unknown(std::size_t cell, std::int32_t variable) const {
        return x[cell * static_cast<std::size_t>(variablesPerCell) + static_cast<std::size_t>(variable)];
    }
};

// Checks that every per-cell list holds `activeCells` entries and that every unknown position lies
// inside a cell's unknowns, so the writers never read outside the state. Throws std::runtime_error.
void checkCellReportState(const CellReportState& state, std::size_t activeCells);

// The components of the composition columns and arrays, in order: every component but the water
// component, none at all when one of them has no molar mass.
std::vector<std::size_t> compositionComponents(const CellReportState& state);

}  // namespace zan
