// Speciation, start refinement and the local-equilibrium solvers of one batch of water.
#include "chem/equilibrium.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "chem/chemical_system.hpp"
#include "chem/equations.hpp"
#include "chem/equilibrium_internal.hpp"
#include "chem/geochem_runtime.hpp"
#include "chem/pitzer_model.hpp"
#include "chem/thermo.hpp"
#include "core/developer_options.hpp"

namespace zan::chem {

namespace {

template <int M>
std::vector<AD<M>> constants(const std::vector<double>& values, std::size_t count) {
    std::vector<AD<M>> out(count, AD<M>(0.0));
    for (std::size_t k = 0; k < count && k < values.size(); ++k) out[k] = AD<M>(values[k]);
    return out;
}

}  // namespace

namespace equilibrium_internal {

int componentCount(const EquilibriumProblem& p) {
    return static_cast<int>(p.system->components.size());
}
int exchangeFlag(const EquilibriumProblem& p) {
    return p.system->exchangeSpecies.empty() ? 0 : 1;
}
// Index of the first surface-site unknown; the plain block ends at unknownCount(no Pitzer, 0).
int firstSiteUnknown(const EquilibriumProblem& p) {
    return componentCount(p) + 3 + exchangeFlag(p);
}
int unknownCount(const EquilibriumProblem& p, int phases) {
    return p.system->unknownCount(p.pitzer, phases);
}
int plainBlockEnd(const EquilibriumProblem& p) {
    return p.system->unknownCount(nullptr, 0);
}

// ln K in double precision of a list of log K terms at T.
double lnK(const std::vector<LogKTerm>& terms, double T) {
    return kLn10 * sumLogK<1>(terms, AD<1>(T)).value;
}

// Mass-action start of one product: ln K + nw ln aw + sum nu_k y_k (unit activity coefficients).
double massActionStart(const std::vector<double>& nu, double nw, const std::vector<LogKTerm>& logK,
                       const std::vector<double>& y, int nC, double T) {
    double v = lnK(logK, T) + nw * y[nC + 2];
    for (int k = 0; k < nC; ++k)
        if (nu[k] != 0.0) v += nu[k] * y[k];
    return v;
}

// The exchanger unknown u with sum_e exp(min(700, a_e + n_e u)) = 1, by Newton from 0.
double exchangerStart(const EquilibriumProblem& p, const std::vector<double>& y, double T) {
    const ChemicalSystem& sys = *p.system;
    const int nC = componentCount(p);
    std::vector<double> a;
    for (const ExchangeSpecies& x : sys.exchangeSpecies) {
        double v = lnK(x.logK, T);
        for (int k = 0; k < nC; ++k)
            if (x.stoichiometry[k] != 0.0) v += x.stoichiometry[k] * y[k];
        a.push_back(v);
    }
    double u = 0.0;
    for (int it = 0; it < 200; ++it) {
        double f = -1.0, df = 0.0;
        for (std::size_t e = 0; e < a.size(); ++e) {
            const double t = std::exp(std::min(700.0, a[e] + sys.exchangeSpecies[e].sites * u));
            f += t;
            df += sys.exchangeSpecies[e].sites * t;
        }
        const double step = std::clamp(-f / std::max(df, 1e-300), -5.0, 5.0);
        u += step;
        if (std::fabs(step) < 1e-14) break;
    }
    return u;
}

// Free-site starts that spread each site's total over its species at the solution's composition
// (no electrostatic term), -69 for a site without a positive total; potentials 0.
void surfaceStart(const EquilibriumProblem& p, std::vector<double>& y, const std::vector<double>& siteTotals,
                  double T) {
    const ChemicalSystem& sys = *p.system;
    const int nC = componentCount(p);
    const int b = firstSiteUnknown(p);
    const int nSite = static_cast<int>(sys.surfaceSites.size());
    for (int i = 0; i < nSite; ++i) {
        double S = 0.0;
        for (const SurfaceSpecies& s : sys.surfaceSpecies)
            if (s.site == i)
                S += std::exp(
                    std::min(700.0, massActionStart(s.stoichiometry, s.waterCoefficient, s.logK, y, nC, T)));
        y[b + i] = i < static_cast<int>(siteTotals.size()) && siteTotals[i] > 0.0
                       ? std::log(siteTotals[i] / std::max(S, 1e-300))
                       : -69.0;
    }
    for (std::size_t g = 0; g < sys.surfaces.size(); ++g) y[b + nSite + g] = 0.0;
}

bool phaseAllowed(const EquilibriumInput& in, int j) {
    return in.phaseAllowed.empty() ||
           (j < static_cast<int>(in.phaseAllowed.size()) && in.phaseAllowed[j] != 0);
}

SpeciationCall::SpeciationCall(const EquilibriumProblem& p, const EquilibriumInput& in,
                               const std::vector<int>& a, double pin)
    : problem(&p),
      input(&in),
      active(&a),
      pinnedLnH(pin),
      totals(constants<40>(in.totals, static_cast<std::size_t>(componentCount(p)))),
      mass(in.waterMass),
      temperature(in.temperature) {}

void SpeciationCall::operator()(const std::vector<AD<40>>& y, std::vector<AD<40>>& r) const {
    speciationResidual(*problem, y, *active, *input, totals, mass, temperature, r, pinnedLnH);
}

void SpeciationCall::values(const std::vector<double>& y, std::vector<double>& r) const {
    const std::vector<AD<1>> yy(y.begin(), y.end());
    std::vector<AD<1>> rows;
    evaluateEquations<1>(*problem, yy, *active, *input, constants<1>(input->totals, totals.size()),
                         AD<1>(input->waterMass), AD<1>(input->temperature), AD<1>(input->pressure),
                         pinnedLnH, rows, {});
    r.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) r[i] = rows[i].value;
}

}  // namespace equilibrium_internal

using namespace equilibrium_internal;

ChemDiagnostics chemDiagnostics(const DeveloperOptions& options) {
    return {options.chemistry.trace, options.chemistry.debug};
}

AD<40> activityCoefficient(const AD<40>& I, const SolventProperties<40>& solvent, const AD<40>& sqrtI,
                           int code, double z, double a0, double b) {
    return activityLog10<40>(I, solvent.debyeA, solvent.debyeB, sqrtI, code, z, a0, b);
}

void activityCoefficientLocal(AD<64>& result, const AD<64>& I, const SolventProperties<64>& solvent,
                              const AD<64>& sqrtI, int code, double z, double a0, double b) {
    result = activityLog10<64>(I, solvent.debyeA, solvent.debyeB, sqrtI, code, z, a0, b);
}

AD<64>& speciesFromMasters(AD<64>& result, const SolventProperties<64>& solvent, int n,
                           const std::vector<AD<64>>& volumes, const std::vector<double>& stoichiometry,
                           double nw) {
    result = nw * solvent.waterVolume;
    for (int k = 0; k < n; ++k)
        if (stoichiometry[k] != 0.0) result += stoichiometry[k] * volumes[k];
    return result;
}

void PitzerModel::activityCoefficients(const std::vector<double>& m, double I, double T, double P,
                                       double aphiFallback, std::vector<double>& lnGamma,
                                       double& lnAw) const {
    std::vector<AD<1>> mm(m.begin(), m.end());
    std::vector<AD<1>> lg;
    AD<1> la;
    activityCoefficients<1>(mm, AD<1>(I), AD<1>(T), AD<1>(P), AD<1>(aphiFallback), lg, la);
    lnGamma.resize(lg.size());
    for (std::size_t i = 0; i < lg.size(); ++i) lnGamma[i] = lg[i].value;
    lnAw = la.value;
}

void speciationResidual(const EquilibriumProblem& problem, const std::vector<AD<40>>& y,
                        const std::vector<int>& active, const EquilibriumInput& input,
                        const std::vector<AD<40>>& totals, const AD<40>& mass, const AD<40>& temperature,
                        std::vector<AD<40>>& residual, double pinnedLnH) {
    evaluateEquations<40>(problem, y, active, input, totals, mass, temperature, AD<40>(input.pressure),
                          pinnedLnH, residual, {});
}

void EquilibriumProblem::residual(const std::vector<AD<64>>& y, const std::vector<int>& active,
                                  const EquilibriumInput& input, const std::vector<AD<64>>& totals,
                                  const AD<64>& waterMass, const AD<64>& temperature,
                                  std::vector<AD<64>>& residual, std::vector<AD<64>>& dissolved,
                                  std::vector<AD<64>>& activity, const AD<64>* pressure) const {
    EquationExtras<64> extras;
    extras.dissolved = &dissolved;
    extras.activity = &activity;
    evaluateEquations<64>(*this, y, active, input, totals, waterMass, temperature,
                          pressure != nullptr ? *pressure : AD<64>(input.pressure), kNoPin, residual, extras);
}

void EquilibriumProblem::speciate(const std::vector<double>& y, const std::vector<int>& active,
                                  const EquilibriumInput& input, double waterMass, double temperature,
                                  EquilibriumResult& result) const {
    const std::size_t nC = system->components.size();
    std::vector<AD<1>> yy(y.begin(), y.end());
    std::vector<AD<1>> rows;
    EquationExtras<1> extras;
    extras.result = &result;
    evaluateEquations<1>(*this, yy, active, input, constants<1>(input.totals, nC), AD<1>(waterMass),
                         AD<1>(temperature), AD<1>(input.pressure), kNoPin, rows, extras);
}

void secondaryLogActivities(const EquilibriumProblem& problem, std::vector<double>& y, double temperature) {
    if (problem.pitzer == nullptr) return;
    const ChemicalSystem& sys = *problem.system;
    const int nC = componentCount(problem);
    const int nS = static_cast<int>(sys.species.size());
    const int start = plainBlockEnd(problem);
    for (int i = nC; i < nS; ++i) {
        const AqueousSpecies& s = sys.species[i];
        const double v = massActionStart(s.stoichiometry, s.waterCoefficient, s.logK, y, nC, temperature);
        y[start + i - nC] = std::min(50.0, std::max(-700.0, v));
    }
}

void EquilibriumProblem::initialGuess(std::vector<double>& y, const EquilibriumInput& input,
                                      int firstComponent) const {
    const int nC = static_cast<int>(system->components.size());
    const std::vector<int> none;
    EquilibriumResult scratch;
    for (int pass = 0; pass < 40; ++pass) {
        secondaryLogActivities(*this, y, input.temperature);
        speciate(y, none, input, input.waterMass, input.temperature, scratch);
        if (firstComponent >= nC) break;
        const double W = std::exp(y[nC]);
        double largest = 0.0;
        for (int k = firstComponent; k < nC; ++k) {
            const double target = (k < static_cast<int>(input.totals.size()) ? input.totals[k] : 0.0) / W;
            const double N = scratch.totalMolality[k];
            if (!(target > 0.0) || !(N > 0.0) || !std::isfinite(N)) continue;
            const double g = std::clamp(std::log(target / N), -5.0, 5.0);
            y[k] += g;
            largest = std::max(largest, std::fabs(g));
        }
        if (largest < 1e-4) break;
    }
    secondaryLogActivities(*this, y, input.temperature);
    speciate(y, none, input, input.waterMass, input.temperature, scratch);
    if (scratch.molality.empty()) {
        y[nC + 1] = 1e-10;
        return;
    }
    double I = 0.0;
    for (std::size_t i = 0; i < scratch.molality.size(); ++i) {
        const double z = system->species[i].charge;
        I += 0.5 * scratch.molality[i] * z * z;
    }
    if (std::isfinite(I) && I < 20.0) y[nC + 1] = std::max(I, 1e-10);
}

EquilibriumResult speciateSolution(const EquilibriumProblem& problem, const std::vector<double>& totals,
                                   double pH, double temperature, double pressure) {
    const ChemicalSystem& sys = *problem.system;
    const int nC = componentCount(problem);
    const double lnH = -pH * kLn10;
    EquilibriumInput input;
    input.totals.assign(static_cast<std::size_t>(nC), 0.0);
    for (int j = 1; j < nC; ++j)
        input.totals[j] = std::max(j < static_cast<int>(totals.size()) ? totals[j] : 0.0, 1e-30);
    input.waterMass = 1.0;
    input.temperature = temperature;
    input.pressure = pressure;
    input.fixedWaterMass = true;

    const int n = unknownCount(problem, 0);
    std::vector<double> y(static_cast<std::size_t>(n), 0.0);
    double I0 = 0.0;
    for (int j = 1; j < nC; ++j) {
        y[j] = std::log(input.totals[j]);
        I0 += 0.5 * input.totals[j] * sys.species[j].charge * sys.species[j].charge;
    }
    y[0] = lnH;
    y[nC + 1] = I0 >= 1e-10 ? I0 : 1e-10;
    secondaryLogActivities(problem, y, temperature);
    problem.initialGuess(y, input, 1);
    if (exchangeFlag(problem) == 1) y[nC + 3] = exchangerStart(problem, y, temperature);
    surfaceStart(problem, y, {}, temperature);

    EquilibriumResult result;
    const std::vector<int> none;
    SpeciationCall call(problem, input, none, lnH);
    double fmax = 0.0;
    result.ok = dampedNewton(y, n, call, result.iterations, nC, fmax, nC + 1, firstSiteUnknown(problem), n,
                             problem.diagnostics.trace);
    if (result.ok) {
        problem.speciate(y, none, input, input.waterMass, temperature, result);
        result.guess = {y, {}, true};
    }
    return result;
}

std::vector<double> equilibrateSurface(const EquilibriumProblem& problem, const SpeciatedSolution& solution,
                                       const EquilibriumInput& surfaceInput,
                                       const std::vector<double>& siteTotals,
                                       const std::vector<double>& surfaceAreas) {
    const ChemicalSystem& sys = *problem.system;
    const int d = static_cast<int>(sys.surfaceSites.size() + sys.surfaces.size());
    if (d == 0) return {};
    EquilibriumInput input = surfaceInput;
    input.siteTotals = siteTotals;
    input.surfaceArea = surfaceAreas;
    const int nC = componentCount(problem);
    std::vector<double> y = solution.result.guess.logUnknowns;
    const std::size_t count = static_cast<std::size_t>(unknownCount(problem, 0));
    if (y.size() < count) y.resize(count, 0.0);
    surfaceStart(problem, y, siteTotals, input.temperature);

    const int b = firstSiteUnknown(problem);
    std::vector<double> z(y.begin() + b, y.begin() + b + d);
    const std::vector<AD<40>> fixed = constants<40>(y, y.size());
    const std::vector<AD<40>> totals = constants<40>(input.totals, static_cast<std::size_t>(nC));
    const std::vector<int> none;
    auto residual = [&](const std::vector<AD<40>>& surface, std::vector<AD<40>>& out) {
        std::vector<AD<40>> full = fixed;
        std::copy(surface.begin(), surface.end(), full.begin() + b);
        std::vector<AD<40>> rows;
        speciationResidual(problem, full, none, input, totals, AD<40>(input.waterMass),
                           AD<40>(input.temperature), rows, kNoPin);
        out.assign(rows.begin() + b, rows.begin() + b + d);
    };
    int its = 0;
    double fmax = 0.0;
    if (!dampedNewton(z, d, residual, its, 0, fmax, -1, 0, d, problem.diagnostics.trace))
        throw std::runtime_error(
            "geochem: surface composition in equilibrium with the solution did not converge");
    std::copy(z.begin(), z.end(), y.begin() + b);
    EquilibriumResult result;
    EquilibriumInput speciationInput = input;
    speciationInput.totals.resize(static_cast<std::size_t>(nC), 0.0);
    problem.speciate(y, none, speciationInput, input.waterMass, input.temperature, result);
    return result.surfaceAmount;
}

}  // namespace zan::chem
