#include "sim/model_dispatcher.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "chem/geochem_runtime.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/co2_driver.hpp"
#include "sim/compositional_driver.hpp"
#include "sim/compositional_sizes.hpp"
#include "sim/dispatch_sizes.hpp"
#include "sim/kv_driver.hpp"
#include "sim/kv_sizes.hpp"
#include "sim/stars_driver.hpp"
#include "sim/stars_sizes.hpp"
#include "sim/steam_driver.hpp"

namespace zan {

namespace {

using BlackOilDriver = int (*)(const CaseSpec&, const Grid&, std::vector<CellStatic>, const RunOptions&,
                               const UnknownLayout&, std::shared_ptr<chem::GeochemRuntime>);

struct BlackOilEntry {
    int n;
    BlackOilDriver run;
};

// One entry per instantiated equation count; the list is generated from the instantiation list.
template <std::size_t... I>
constexpr std::array<BlackOilEntry, sizeof...(I)> blackOilTable(std::index_sequence<I...>) {
    return {{BlackOilEntry{kBlackOilDriverSizes[I], &runBlackOil<kBlackOilDriverSizes[I]>}...}};
}

constexpr auto kBlackOilDrivers = blackOilTable(std::make_index_sequence<std::size(kBlackOilDriverSizes)>{});

BlackOilDriver blackOilDriver(int n) {
    for (const BlackOilEntry& entry : kBlackOilDrivers)
        if (entry.n == n) return entry.run;
    return nullptr;
}

using CompositionalDriver = int (*)(const CaseSpec&, const Grid&, const std::vector<CellStatic>&,
                                    const RunOptions&, const UnknownLayout&);

struct CompositionalEntry {
    int n;
    CompositionalDriver run;
};

template <std::size_t... I>
constexpr std::array<CompositionalEntry, sizeof...(I)> compositionalTable(std::index_sequence<I...>) {
    return {{CompositionalEntry{kCompositionalDriverSizes[I],
                                &runCompositional<kCompositionalDriverSizes[I]>}...}};
}

constexpr auto kCompositionalDrivers =
    compositionalTable(std::make_index_sequence<std::size(kCompositionalDriverSizes)>{});

CompositionalDriver compositionalDriver(int n) {
    for (const CompositionalEntry& entry : kCompositionalDrivers)
        if (entry.n == n) return entry.run;
    return nullptr;
}

using KvThermalDriver = int (*)(const CaseSpec&, const Grid&, const std::vector<CellStatic>&,
                                const RunOptions&);

struct KvThermalEntry {
    int n;
    KvThermalDriver run;
};

template <std::size_t... I>
constexpr std::array<KvThermalEntry, sizeof...(I)> kvThermalTable(std::index_sequence<I...>) {
    return {{KvThermalEntry{kKvDriverSizes[I], &runKvThermal<kKvDriverSizes[I]>}...}};
}

constexpr auto kKvThermalDrivers = kvThermalTable(std::make_index_sequence<std::size(kKvDriverSizes)>{});

KvThermalDriver kvThermalDriver(int n) {
    for (const KvThermalEntry& entry : kKvThermalDrivers)
        if (entry.n == n) return entry.run;
    return nullptr;
}

template <std::size_t... I>
constexpr std::array<CompositionalEntry, sizeof...(I)> starsTable(std::index_sequence<I...>) {
    return {{CompositionalEntry{kStarsDriverSizes[I], &runStarsChem<kStarsDriverSizes[I]>}...}};
}

constexpr auto kStarsDrivers = starsTable(std::make_index_sequence<std::size(kStarsDriverSizes)>{});

// The STARS-type driver for n components, or null when this build leaves it out.
CompositionalDriver starsDriver(int n) {
    for (const CompositionalEntry& entry : kStarsDrivers)
        if (entry.n == n) return entry.run;
    return nullptr;
}

[[noreturn]] void driverMissing(ModelFamily family, int n) {
    switch (family) {
        case ModelFamily::Compositional:
            throw std::runtime_error(driverLeftOut("compositional", n));
        case ModelFamily::KvThermal:
            throw std::runtime_error(driverLeftOut("K-value thermal", n));
        case ModelFamily::StarsChem:
            throw std::runtime_error(driverLeftOut("STARS-type", n, "components"));
        case ModelFamily::BlackOil:
        case ModelFamily::Co2Storage:
        case ModelFamily::Steam:
            break;
    }
    throw std::logic_error("no run driver for this model family");
}

// The steam model's three equations per cell; its driver exists where the cell model is built for them.
constexpr int kSteamEquations = 3;

template <bool Built>
int runSteamCase(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                 const RunOptions& options) {
    if constexpr (Built) {
        return runSteam<kSteamEquations>(caseSpec, grid, cells, options);
    } else {
        throw std::runtime_error(driverLeftOut("steam", kSteamEquations));
    }
}

// The shared chemical system of a *GEOCHEM run. It is built before N is known because its
// transported components and kinetic minerals add to N.
std::shared_ptr<chem::GeochemRuntime> buildGeochemistry(const CaseSpec& caseSpec, const RunOptions& options) {
    return chem::buildGeochemRuntime(caseSpec.fluid.geochem, chem::chemDiagnostics(options.developer));
}

// The geochemistry block's component names: "GC_" and each transported component's element, then
// "GK_" and each kinetic mineral's phase.
void nameGeochemComponents(const chem::GeochemRuntime& runtime, UnknownLayout& layout) {
    if (layout.firstGeochem < 0) return;
    const auto first = static_cast<std::size_t>(layout.firstGeochem);
    std::vector<std::string> names;
    for (const std::string& element : runtime.system.elements) names.push_back("GC_" + element);
    for (const std::int32_t phase : runtime.kineticPhaseIndex)
        names.push_back("GK_" + runtime.system.phases[static_cast<std::size_t>(phase)].name);
    for (std::size_t k = 0; k < names.size() && first + k < layout.components.size(); ++k)
        layout.components[first + k] = names[k];
}

// The geochemistry's unknowns add to the equations per cell; a system that takes N beyond what the
// black-oil family supports is refused with the limit and the counts that make up N.
void checkGeochemistrySize(const CaseSpec& caseSpec, const chem::GeochemRuntime& runtime) {
    const int flow = blackOilEquationCount(caseSpec, 0);
    const int n = flow + runtime.numComponents + runtime.numKinetic;
    const int most = kBlackOilSupportedSizes[std::size(kBlackOilSupportedSizes) - 1];
    if (n <= most) return;
    throw std::runtime_error(
        "unsupported number of equations per cell (" + std::to_string(n) + "): at most " +
        std::to_string(most) + ", and *GEOCHEM adds " + std::to_string(runtime.numComponents) +
        " components (with H) and " + std::to_string(runtime.numKinetic) + " kinetic minerals to the " +
        std::to_string(flow) + " of the flow; use fewer *GCELEMENTS or *GCKINETIC minerals");
}

}  // namespace

int blackOilEquationCount(const CaseSpec& caseSpec, int geochemUnknowns) {
    return blackOilUnknownLayout(caseSpec, geochemUnknowns).n;
}

bool hasBlackOilDriver(int n) {
    return blackOilDriver(n) != nullptr;
}

std::string blackOilDriverRefusal(int n, std::span<const int> built) {
    for (const int b : built)
        if (b == n) return {};
    for (const int supported : kBlackOilSupportedSizes)
        if (supported == n) return driverLeftOut("black-oil", n);
    return "unsupported number of equations per cell (" + std::to_string(n) + ")";
}

std::string driverLeftOut(const std::string& driver, int n, const std::string& unit) {
    const std::string count = std::to_string(n);
    return "this build leaves out the " + driver + " run driver for N = " + count + " " + unit +
           ": configure with -DZAN_N_LIST including " + count + " (or without ZAN_N_LIST for all of them)";
}

std::string blackOilDriverRefusal(int n) {
    return blackOilDriverRefusal(n, kBlackOilDriverSizes);
}

UnknownLayout chooseLayout(const CaseSpec& caseSpec, int geochemUnknowns) {
    UnknownLayout layout = buildUnknownLayout(caseSpec, geochemUnknowns);
    if (layout.family == ModelFamily::BlackOil) {
        if (const std::string refusal = blackOilDriverRefusal(layout.n); !refusal.empty())
            throw std::runtime_error(refusal);
    }
    return layout;
}

ModelChoice chooseModel(const CaseSpec& caseSpec, int geochemUnknowns) {
    const UnknownLayout layout = chooseLayout(caseSpec, geochemUnknowns);
    return {layout.family, layout.n};
}

int dispatchModel(const CaseSpec& caseSpec, const Grid& grid, std::vector<CellStatic> cells,
                  const RunOptions& options) {
    // The dispatcher keeps its own reference to the runtime while the driver runs.
    std::shared_ptr<chem::GeochemRuntime> runtime;
    int geochemUnknowns = 0;
    if (modelFamilyOf(caseSpec.fluid.modelKind) == ModelFamily::BlackOil && caseSpec.fluid.geochem.enabled) {
        runtime = buildGeochemistry(caseSpec, options);
        geochemUnknowns = runtime->numComponents + runtime->numKinetic;
    }

    if (runtime) checkGeochemistrySize(caseSpec, *runtime);

    // The layout is worked out once here; the driver and everything it builds read it.
    UnknownLayout layout = chooseLayout(caseSpec, geochemUnknowns);
    if (runtime) nameGeochemComponents(*runtime, layout);
    if (layout.family == ModelFamily::Co2Storage)
        return runCo2Storage(caseSpec, grid, cells, options, layout);
    if (layout.family == ModelFamily::Steam)
        return runSteamCase<hasCellModelFor(kSteamEquations)>(caseSpec, grid, cells, options);
    if (layout.family == ModelFamily::Compositional) {
        const CompositionalDriver run = compositionalDriver(layout.n);
        if (run == nullptr) driverMissing(layout.family, layout.n);
        return run(caseSpec, grid, cells, options, layout);
    }
    if (layout.family == ModelFamily::KvThermal) {
        const KvThermalDriver run = kvThermalDriver(layout.n);
        if (run == nullptr) driverMissing(layout.family, layout.n);
        return run(caseSpec, grid, cells, options);
    }
    if (layout.family == ModelFamily::StarsChem) {
        const CompositionalDriver run = starsDriver(layout.n);
        if (run == nullptr) driverMissing(layout.family, layout.n);
        return run(caseSpec, grid, cells, options, layout);
    }
    if (layout.family != ModelFamily::BlackOil) driverMissing(layout.family, layout.n);
    return blackOilDriver(layout.n)(caseSpec, grid, std::move(cells), options, layout, runtime);
}

}  // namespace zan
