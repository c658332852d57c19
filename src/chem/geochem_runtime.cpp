/*
 * Connects the equilibrium problem to the runtime's data and finds speciated solutions by name. It
 * also supplies the wettability coupling: a driver value is read from an equilibrium result, and a
 * table lookup turns such a value into a weight. Sensitivities and slope go along with them for
 * derivatives.
 */
#include "chem/geochem_runtime.hpp"

#include <cctype>
#include <stdexcept>

#include "core/number_text.hpp"

namespace zan::chem {

// The problem points at this object's own members, so the runtime must stay at its address while
// the problem is used.
void GeochemRuntime::makeProblem(const ChemDiagnostics& diagnostics) {
    problem = std::make_unique<EquilibriumProblem>(
        EquilibriumProblem{&system, pitzer.speciesCount > 0 ? &pitzer : nullptr, diagnostics});
}

const SpeciatedSolution& GeochemRuntime::solution(const std::string& name) const {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = solutions.find(key);
    if (it == solutions.end())
        throw std::runtime_error("geochemistry: solution " + quotedExcerpt(name) +
                                 " not defined (*GCSOLUTION)");
    return it->second;
}

WettabilityWeight wettabilityWeight(const GeochemRuntime& rt, double sigma, double history) {
    const std::vector<double>& s = rt.wettabilitySigma;
    const std::vector<double>& w = rt.wettabilityOmega;
    WettabilityWeight out;
    if (s.empty() || s.size() != w.size()) return out;
    if (s.size() == 1) {
        out.omega = w[0];
    } else {
        // The segment holding sigma; the first below the table, the last above it.
        std::size_t i = 1;
        while (i + 1 < s.size() && sigma > s[i]) ++i;
        // Linear in the segment: sigma 0.1, 0.5 with omega 0, 1 gives slope 2.5 and, at 0.2, omega
        // 0.25.
        out.slope = (w[i] - w[i - 1]) / (s[i] - s[i - 1]);
        out.omega = w[i - 1] + out.slope * (sigma - s[i - 1]);
    }
    // Outside 0 to 1 the weight is clamped with zero slope; the negated test also sends NaN to 0.
    if (!(out.omega >= 0.0)) {
        out = {0.0, 0.0};
    } else if (out.omega > 1.0) {
        out = {1.0, 0.0};
    }
    if (rt.wettabilityIrreversible && history > out.omega) out = {history, 0.0};
    return out;
}

WettabilityDriver wettabilityDriver(const GeochemRuntime& rt, const EquilibriumResult& result) {
    const std::size_t R = static_cast<std::size_t>(rt.numComponents);
    WettabilityDriver d;
    std::size_t row = R + 1 + rt.system.exchangeSpecies.size();
    if (rt.wettabilityDle) {
        d.sigma = result.ionicStrength;
    } else {
        const std::size_t k = static_cast<std::size_t>(rt.mieSpeciesIndex);
        if (rt.mieSpeciesIndex < 0 || k >= result.exchangeFraction.size())
            throw std::runtime_error("geochemistry: *GCWETTAB exchange species missing from the result");
        d.sigma = result.exchangeFraction[k];
        row = R + 1 + k;
    }
    // Points into result, which must outlive the driver.
    if (row < result.dLogActivity.size()) d.sensitivities = &result.dLogActivity[row];
    return d;
}

}  // namespace zan::chem
