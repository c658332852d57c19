#pragma once
// The equations of one batch of water on values with M derivative slots, shared by the speciation
// residual (40 slots), the local-equilibrium residual (64) and the plain speciation (1 slot, values
// only). Instantiated for those slot counts.
#include <vector>

#include "chem/equilibrium.hpp"
#include "core/ad.hpp"

namespace zan::chem {

inline constexpr double kLn10 = 2.302585092994046;

// Optional products of one evaluation.
template <int M>
struct EquationExtras {
    std::vector<AD<M>>* dissolved = nullptr;  // W M_k / Win
    std::vector<AD<M>>* activity = nullptr;   // ln a masters, ln aw, exchange fractions, I
    EquilibriumResult* result = nullptr;      // the speciation values
};

// log10 gamma of one species by its activity code (A, B the Debye-Hueckel constants).
template <int M>
AD<M> activityLog10(const AD<M>& I, const AD<M>& A, const AD<M>& B, const AD<M>& sqrtI, int code, double z,
                    double a0, double b);

// Fills `res` with one row per unknown of y; a finite pinnedLnH replaces row 0 (mole balance of
// H+) by ln a(H+) - pinnedLnH. The totals, mass, T and P carry whatever slots they hold.
template <int M>
void evaluateEquations(const EquilibriumProblem& problem, const std::vector<AD<M>>& y,
                       const std::vector<int>& active, const EquilibriumInput& input,
                       const std::vector<AD<M>>& totals, const AD<M>& mass, const AD<M>& T, const AD<M>& P,
                       double pinnedLnH, std::vector<AD<M>>& res, const EquationExtras<M>& extras);

}  // namespace zan::chem
