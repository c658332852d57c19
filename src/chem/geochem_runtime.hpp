#pragma once
// The geochemistry of one run: the database, the chemical system and its Pitzer model, the problem
// every equilibrium solve receives, the counts that widen each cell's equations, the case's
// exchange, surface, wettability and porosity settings, the speciated named solutions and the
// per-cell state the cell model keeps between evaluations. Shared by pointer; never copied.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chem/chemical_system.hpp"
#include "chem/database.hpp"
#include "chem/equilibrium.hpp"
#include "chem/pitzer_model.hpp"
#include "core/geochem_spec.hpp"

namespace zan::chem {

// One *GCSOLUTION after speciation.
struct SpeciatedSolution {
    EquilibriumResult result;
    std::vector<double> concentrations;  // per component: mol per kg of aqueous phase (of water with *WATER)
    double dissolvedMass = 0.0;          // kg of dissolved species per kg of water; 0 with *WATER
    double temperature = 0.0;            // K
    double pressure = 0.0;               // atm
};

struct GeochemRuntime {
    Database database;
    ChemicalSystem system;
    std::unique_ptr<EquilibriumProblem> problem;
    PitzerModel pitzer;
    std::int32_t componentOffset = -1;  // first geochemistry equation of a cell; set by the flood set-up
    std::int32_t numComponents = 0;
    std::int32_t numKinetic = 0;
    std::vector<KineticMineralSpec> kineticMinerals;
    std::vector<std::int32_t> kineticPhaseIndex;    // equilibrium phases + k
    std::vector<std::vector<double>> kineticRates;  // [cell][mineral]
    bool wettabilityEnabled = false;
    bool wettabilityDle = false;
    std::string mieSpecies;
    std::int32_t lowSalinityRegion = -1;
    bool wettabilityIrreversible = false;
    std::vector<double> wettabilitySigma;
    std::vector<double> wettabilityOmega;
    std::int32_t mieSpeciesIndex = -1;
    std::vector<double> cellOmega;                    // restart record "geo.wetOmega"
    std::vector<double> cellOmegaHistory;             // restart record "geo.wetHist"
    std::vector<std::uint8_t> equilibriumPhaseFlags;  // 1 for *GCEQPHASES, 0 for kinetic-only phases
    double cec = 0.0;
    double diffusionCoefficient = 0.0;  // m2/s
    bool solventIsWater = false;
    double fixedPressure = -1.0;  // atm; not above 0: the cell pressure applies
    std::vector<double> cellCec;
    std::vector<double> siteTotals;
    std::vector<double> surfaceAreas;
    std::vector<double> cellSiteScale;
    std::vector<double> componentScales;
    bool poroPermEnabled = false;
    std::vector<double> phaseMolarVolumes;               // m3/mol
    std::map<std::string, SpeciatedSolution> solutions;  // keyed by the upper-cased name
    std::vector<EquilibriumGuess> warmStarts;            // restart record "geo.warm"
    std::vector<EquilibriumResult> cellResults;

    GeochemRuntime() = default;
    GeochemRuntime(const GeochemRuntime&) = delete;
    GeochemRuntime& operator=(const GeochemRuntime&) = delete;
    GeochemRuntime(GeochemRuntime&&) = delete;
    GeochemRuntime& operator=(GeochemRuntime&&) = delete;

    // The problem on this runtime's system, with its Pitzer model when that has species.
    void makeProblem(const ChemDiagnostics& diagnostics);
    // The speciated solution of that deck name (compared in upper case); fails naming it.
    const SpeciatedSolution& solution(const std::string& name) const;
    // Component totals per m3 of pore volume of a cell holding `aqueousMass` kg/m3 of the named
    // solution: dissolved, exchanger and surface loading in equilibrium with it, and the listed
    // equilibrium-phase minerals (per kg of water with perKgWater, else per m3 of pore volume).
    std::vector<double> initialState(const std::string& name, double aqueousMass,
                                     const std::vector<std::pair<std::string, double>>& minerals,
                                     bool perKgWater) const;
};

// The low-salinity wettability weight omega at the driver value sigma, with d omega / d sigma.
struct WettabilityWeight {
    double omega = 0.0;
    double slope = 0.0;  // 0 where omega is clamped to [0, 1] or held at the history
};

// The weight table at sigma: linear between rows, the end segments extended beyond them, clamped to
// [0, 1]; with the irreversible option a larger `history` holds it (constant).
WettabilityWeight wettabilityWeight(const GeochemRuntime& rt, double sigma, double history);

// The driver of the weight in an equilibrium result: the fraction of the named exchange species
// (MIE) or the ionic strength (DLE), with its sensitivity row (totals, water mass, T, P).
struct WettabilityDriver {
    double sigma = 0.0;
    const std::vector<double>* sensitivities = nullptr;  // null when the result has no derivatives
};
WettabilityDriver wettabilityDriver(const GeochemRuntime& rt, const EquilibriumResult& result);

// The runtime of a case's geochemistry input: database, checked names, chemical system, Pitzer
// model, size limits, settings and speciated solutions. Throws std::runtime_error naming the fault.
std::shared_ptr<GeochemRuntime> buildGeochemRuntime(const GeochemSpec& input,
                                                    const ChemDiagnostics& diagnostics = {});

}  // namespace zan::chem
