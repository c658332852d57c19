#pragma once
// One chemical-equilibrium problem of a batch of water: the input record, the warm start and the
// result, the problem (chemical system plus optional Pitzer model) with its speciation, start
// refinement and 64-slot residual, and the solvers built on them.
//
// Unknowns y, nC components: ln m of the master species (0 .. nC-1), ln W, I, ln aw, ln aX (only
// with exchange species), ln of each free site, the half-potential of each surface, with a Pitzer
// model ln m of each secondary species, then the amounts of the active phases.
#include <cstdint>
#include <vector>

#include "chem/solvent.hpp"
#include "core/ad.hpp"

namespace zan {
struct DeveloperOptions;
}

namespace zan::chem {

struct ChemicalSystem;
class PitzerModel;
struct SpeciatedSolution;

struct EquilibriumInput {
    std::vector<double> totals;   // mol per component
    double waterMass = 1.0;       // kg: of water when fixedWaterMass, else of the aqueous solution
    double cec = 0.0;             // mol of exchange sites
    double temperature = 298.15;  // K
    double pressure = 1.0;        // atm
    bool fixedWaterMass = false;
    std::vector<std::uint8_t> phaseAllowed;  // one per phase; empty allows every phase
    std::vector<double> siteTotals;          // mol per site type; missing or <= 0 pins the site
    std::vector<double> surfaceArea;         // m2 per surface; missing or <= 0: no double layer
};

struct EquilibriumGuess {
    std::vector<double> logUnknowns;
    std::vector<int> active;
    bool valid = false;
};

struct EquilibriumResult {
    bool ok = false;
    std::int32_t iterations = 0;
    double waterMass = 0.0;
    double ionicStrength = 0.0;
    double waterActivity = 1.0;
    double pH = 7.0;
    std::vector<double> molality;
    std::vector<double> lnGamma;
    std::vector<double> exchangeFraction;
    std::vector<double> exchangeAmount;
    std::vector<double> surfaceAmount;
    std::vector<double> surfacePotential;  // V
    std::vector<double> phaseAmount;
    std::vector<double> saturationIndex;
    std::vector<double> totalMolality;
    std::vector<double> dissolved;  // mol per kg of the input's aqueous mass
    // Rows of nC + 3: d/d totals, water mass, temperature, pressure.
    std::vector<std::vector<double>> dDissolved;
    std::vector<double> logActivity;  // ln a of the masters, then of water
    // ln a of the masters, ln aw, each exchange fraction, I.
    std::vector<std::vector<double>> dLogActivity;
    EquilibriumGuess guess;
};

// Diagnostic switches handed down from the developer options.
struct ChemDiagnostics {
    bool trace = false;  // one line per damped-Newton iteration on standard error
    bool debug = false;  // one line per active-set pass on standard error
};

// The geochemistry switches of the run's developer options.
ChemDiagnostics chemDiagnostics(const DeveloperOptions& options);

class EquilibriumProblem {
  public:
    const ChemicalSystem* system = nullptr;
    const PitzerModel* pitzer = nullptr;  // null: Davies / Debye-Hueckel activities
    ChemDiagnostics diagnostics;

    // The full speciation of y in double precision into result (all but ok, iterations, guess and
    // the derivative tables).
    void speciate(const std::vector<double>& y, const std::vector<int>& active, const EquilibriumInput& input,
                  double waterMass, double temperature, EquilibriumResult& result) const;
    // Fixed-point refinement of the master log molalities from `firstComponent` on, then I.
    void initialGuess(std::vector<double>& y, const EquilibriumInput& input, int firstComponent) const;
    // The equations on 64 slots with the dissolved amounts and the activity vector; null pressure:
    // the input's pressure as a constant.
    void residual(const std::vector<AD<64>>& y, const std::vector<int>& active, const EquilibriumInput& input,
                  const std::vector<AD<64>>& totals, const AD<64>& waterMass, const AD<64>& temperature,
                  std::vector<AD<64>>& residual, std::vector<AD<64>>& dissolved,
                  std::vector<AD<64>>& activity, const AD<64>* pressure) const;
};

// The residual of the damped Newton: fills `residual` (n values) from `y` (n values).
// The residual of the damped Newton: fills `residual` (n values) from `y` (n values). A callable
// with a member values(y, r) on plain numbers serves the line-search trials with it, which need
// no derivatives; otherwise the trials call it with derivative slots all zero.
class NewtonResidual {
  public:
    template <class F>
    NewtonResidual(F& f) noexcept  // NOLINT(google-explicit-constructor)
        : object_(&f), call_([](void* o, const std::vector<AD<40>>& y, std::vector<AD<40>>& r) {
              (*static_cast<F*>(o))(y, r);
          }) {
        if constexpr (requires(const std::vector<double>& y, std::vector<double>& r) { f.values(y, r); }) {
            values_ = [](void* o, const std::vector<double>& y, std::vector<double>& r) {
                static_cast<F*>(o)->values(y, r);
            };
        }
    }
    void operator()(const std::vector<AD<40>>& y, std::vector<AD<40>>& r) const { call_(object_, y, r); }
    // Residual values only.
    void values(const std::vector<double>& y, std::vector<double>& r) const;

  private:
    void* object_;
    void (*call_)(void*, const std::vector<AD<40>>&, std::vector<AD<40>>&);
    void (*values_)(void*, const std::vector<double>&, std::vector<double>&) = nullptr;
};

// Damped Newton on n <= 40 unknowns: full-pivot LU, step limit 2 on the first nLog and on
// [logBegin, logEnd), unknown posIndex kept positive, backtracking on the largest residual.
bool dampedNewton(std::vector<double>& y, int n, const NewtonResidual& residual, int& its, int nLog,
                  double& fmax, int posIndex, int logBegin, int logEnd, bool trace = false);

// The speciation equations on 40 slots; a finite pinnedLnH replaces row 0 by ln a(H+) - pinnedLnH.
void speciationResidual(const EquilibriumProblem& problem, const std::vector<AD<40>>& y,
                        const std::vector<int>& active, const EquilibriumInput& input,
                        const std::vector<AD<40>>& totals, const AD<40>& mass, const AD<40>& temperature,
                        std::vector<AD<40>>& residual, double pinnedLnH);

// log10 gamma by activity code: 0 b I, 1 Davies, else extended Debye-Hueckel plus b I.
AD<40> activityCoefficient(const AD<40>& I, const SolventProperties<40>& solvent, const AD<40>& sqrtI,
                           int code, double z, double a0, double b);
// The same rule on 64 slots, written into result.
void activityCoefficientLocal(AD<64>& result, const AD<64>& I, const SolventProperties<64>& solvent,
                              const AD<64>& sqrtI, int code, double z, double a0, double b);
// nw Vw + the sum of the non-zero c_k V_k over the first n components, written into result.
AD<64>& speciesFromMasters(AD<64>& result, const SolventProperties<64>& solvent, int n,
                           const std::vector<AD<64>>& volumes, const std::vector<double>& stoichiometry,
                           double nw);

// With a Pitzer model: the secondary log molalities from mass action with unit activity
// coefficients, clamped to [-700, 50].
void secondaryLogActivities(const EquilibriumProblem& problem, std::vector<double>& y, double temperature);

// The local equilibrium with an active set of phases; derivatives by the implicit-function theorem.
void solveLocalEquilibrium(EquilibriumResult& result, const EquilibriumProblem& problem,
                           const EquilibriumInput& input, const EquilibriumGuess* guess, int wantDerivatives);

namespace detail {
// The local equilibrium with a chosen budget of active-set passes (40 in the solver).
void solveLocalEquilibrium(EquilibriumResult& result, const EquilibriumProblem& problem,
                           const EquilibriumInput& input, const EquilibriumGuess* guess, int wantDerivatives,
                           int passBudget);
}  // namespace detail

// The per-cell entry: warm start first, cold start as fallback, two stages with a Pitzer model.
EquilibriumResult solveEquilibrium(const EquilibriumProblem& problem, const EquilibriumInput& input,
                                   const EquilibriumGuess* warmStart, bool withDerivatives);

// Speciation of an input solution at fixed pH (totals in mol/kg water; entry 0 not read).
EquilibriumResult speciateSolution(const EquilibriumProblem& problem, const std::vector<double>& totals,
                                   double pH, double temperature, double pressure);

// Amount of every surface species in equilibrium with a speciated solution (the solution fixed);
// the unknowns of its result's guess are the start.
std::vector<double> equilibrateSurface(const EquilibriumProblem& problem, const SpeciatedSolution& solution,
                                       const EquilibriumInput& surfaceInput,
                                       const std::vector<double>& siteTotals,
                                       const std::vector<double>& surfaceAreas);

}  // namespace zan::chem
