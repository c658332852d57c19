#pragma once
// Helpers shared by the speciation and the local-equilibrium solver of one water.
#include <limits>
#include <vector>

#include "chem/chemical_system.hpp"
#include "chem/equilibrium.hpp"

namespace zan::chem::equilibrium_internal {

inline constexpr double kNoPin = std::numeric_limits<double>::quiet_NaN();

int componentCount(const EquilibriumProblem& p);
int exchangeFlag(const EquilibriumProblem& p);
// Index of the first surface-site unknown.
int firstSiteUnknown(const EquilibriumProblem& p);
int unknownCount(const EquilibriumProblem& p, int phases);
// Unknowns without Pitzer secondaries and phases.
int plainBlockEnd(const EquilibriumProblem& p);
// ln K in double precision of a list of log K terms at T.
double lnK(const std::vector<LogKTerm>& terms, double T);
// Mass-action start of one product: ln K + nw ln aw + sum nu_k y_k (unit activity coefficients).
double massActionStart(const std::vector<double>& nu, double nw, const std::vector<LogKTerm>& logK,
                       const std::vector<double>& y, int nC, double T);
// The exchanger unknown u with sum_e exp(min(700, a_e + n_e u)) = 1, by Newton from 0.
double exchangerStart(const EquilibriumProblem& p, const std::vector<double>& y, double T);
// Free-site starts that spread each site's total over its species at the solution's composition
// (no electrostatic term), -69 for a site without a positive total; potentials 0.
void surfaceStart(const EquilibriumProblem& p, std::vector<double>& y, const std::vector<double>& siteTotals,
                  double T);
bool phaseAllowed(const EquilibriumInput& in, int j);
// Solves J X = B in place of B by LU with complete pivoting (column-major n x n and n x m);
// false when J is singular.
bool fullPivotSolve(int n, int m, const std::vector<double>& J, std::vector<double>& B);

// Damped-Newton residual of the speciation equations with a list of active phases and a pin.
struct SpeciationCall {
    const EquilibriumProblem* problem;
    const EquilibriumInput* input;
    const std::vector<int>* active;
    double pinnedLnH;
    std::vector<AD<40>> totals;
    AD<40> mass, temperature;

    SpeciationCall(const EquilibriumProblem& p, const EquilibriumInput& in, const std::vector<int>& a,
                   double pin);
    void operator()(const std::vector<AD<40>>& y, std::vector<AD<40>>& r) const;
    // The same equations on one slot: the values of a line-search trial.
    void values(const std::vector<double>& y, std::vector<double>& r) const;
};

}  // namespace zan::chem::equilibrium_internal
