#include "output/cell_report_state.hpp"

#include <stdexcept>
#include <string>

namespace zan {

namespace {

[[noreturn]] void inconsistent(const std::string& what) {
    throw std::runtime_error("cell report state: " + what);
}

void checkCount(const char* what, std::size_t have, std::size_t want) {
    if (have != want)
        inconsistent(std::string(what) + " holds " + std::to_string(have) + " values, expected " +
                     std::to_string(want));
}

void checkOptionalCount(const char* what, std::size_t have, std::size_t want) {
    if (have != 0) checkCount(what, have, want);
}

void checkVariable(const char* what, std::int32_t position, std::int32_t span, std::int32_t n) {
    if (position < 0) return;
    if (static_cast<std::int64_t>(position) + span > n)
        inconsistent(std::string(what) + " position " + std::to_string(position) + " outside the " +
                     std::to_string(n) + " unknowns of a cell");
}

}  // namespace

void checkCellReportState(const CellReportState& state, std::size_t activeCells) {
    const std::int32_t n = state.variablesPerCell;
    if (n <= 0) inconsistent("no unknowns per cell");
    const std::size_t nc = state.components.size();
    checkCount("cells", state.cells.size(), activeCells);
    checkCount("poreVolume", state.poreVolume.size(), activeCells);
    checkCount("x", state.x.size(), activeCells * static_cast<std::size_t>(n));
    checkOptionalCount("phaseState", state.phaseState.size(), activeCells);
    checkOptionalCount("waterPhaseMassFractions", state.waterPhaseMassFractions.size(), activeCells * nc);
    checkOptionalCount("gasPhaseMassFractions", state.gasPhaseMassFractions.size(), activeCells * nc);
    checkOptionalCount("overallMassFractions", state.overallMassFractions.size(), activeCells * nc);
    checkVariable("temperature", state.temperatureVariable, 1, n);
    checkVariable("polymer", state.polymerVariable, 1, n);
    checkVariable("surfactant", state.surfactantVariable, 1, n);
    checkVariable("alkaline", state.alkalineVariable, 1, n);
    if (state.meor) {
        if (state.firstMeorVariable < 0) inconsistent("MEOR on without its unknowns");
        checkVariable("MEOR", state.firstMeorVariable, 6, n);
    }
    if (nc > static_cast<std::size_t>(n)) inconsistent("more components than unknowns per cell");
    if (state.waterComponent < -1 || state.waterComponent >= static_cast<std::int64_t>(nc))
        inconsistent("water component " + std::to_string(state.waterComponent) + " outside the " +
                     std::to_string(nc) + " components");
    if (!state.hasGeochem) return;
    const GeochemReport& gc = state.geochem;
    checkCount("geochemistry results", gc.cells.size(), activeCells);
    const auto kinetic = static_cast<std::int32_t>(gc.kineticMinerals.size());
    if (kinetic > 0) {
        if (gc.firstKineticVariable < 0) inconsistent("kinetic minerals without their unknowns");
        checkVariable("kinetic mineral", gc.firstKineticVariable, kinetic, n);
    }
    checkOptionalCount("kineticRates", gc.kineticRates.size(), activeCells * gc.kineticMinerals.size());
    if (gc.wettabilityAlteration) checkCount("wettabilityWeight", gc.wettabilityWeight.size(), activeCells);
}

std::vector<std::size_t> compositionComponents(const CellReportState& state) {
    std::vector<std::size_t> list;
    for (std::size_t k = 0; k < state.components.size(); ++k) {
        if (static_cast<std::int64_t>(k) == state.waterComponent) continue;
        if (!(state.components[k].molarMass > 0.0)) return {};
        list.push_back(k);
    }
    return list;
}

}  // namespace zan
