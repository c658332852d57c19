#include "chem/geochem_runtime.hpp"

#include <cctype>
#include <stdexcept>

namespace zan::chem {

void GeochemRuntime::makeProblem(const ChemDiagnostics& diagnostics) {
    problem = std::make_unique<EquilibriumProblem>(
        EquilibriumProblem{&system, pitzer.speciesCount > 0 ? &pitzer : nullptr, diagnostics});
}

const SpeciatedSolution& GeochemRuntime::solution(const std::string& name) const {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = solutions.find(key);
    if (it == solutions.end())
        throw std::runtime_error("geochemistry: solution '" + name + "' not defined (*GCSOLUTION)");
    return it->second;
}

}  // namespace zan::chem
