#include "sim/model_dispatcher.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "sim/black_oil_driver.hpp"
#include "sim/co2_driver.hpp"
#include "sim/compositional_driver.hpp"
#include "sim/compositional_sizes.hpp"
#include "sim/dispatch_sizes.hpp"
#include "sim/kv_driver.hpp"
#include "sim/kv_sizes.hpp"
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

[[noreturn]] void driverMissing(ModelFamily family) {
    switch (family) {
        case ModelFamily::Compositional:
            throw std::runtime_error(
                "this build leaves out the compositional run driver for this number of equations per cell: "
                "configure with -DZAN_N_LIST including it (or without ZAN_N_LIST)");
        case ModelFamily::KvThermal:
            throw std::runtime_error(
                "this build leaves out the K-value thermal run driver for this number of equations per "
                "cell: configure with -DZAN_N_LIST including it (or without ZAN_N_LIST)");
        case ModelFamily::StarsChem:
            throw std::runtime_error(
                "STARS-type cases (*MODEL *STARSCHEM) need the STARS-type run driver, "
                "which this build does not include yet");
        case ModelFamily::BlackOil:
        case ModelFamily::Co2Storage:
        case ModelFamily::Steam:
            break;
    }
    throw std::logic_error("no run driver for this model family");
}

// The steam model's three equations per cell; its driver exists where the cell model is built for them.
constexpr int kSteamEquations = 3;
constexpr bool hasSteamDriver() {
    for (const int n : kBlackOilDriverSizes)
        if (n == kSteamEquations) return true;
    return false;
}

template <bool Built>
int runSteamCase(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                 const RunOptions& options) {
    if constexpr (Built) {
        return runSteam<kSteamEquations>(caseSpec, grid, cells, options);
    } else {
        throw std::runtime_error(blackOilDriverRefusal(kSteamEquations));
    }
}

// The shared chemical system of a *GEOCHEM run. It is built before N is known because its
// transported components and kinetic minerals add to N.
std::shared_ptr<chem::GeochemRuntime> buildGeochemistry(const CaseSpec& /*caseSpec*/) {
    throw std::runtime_error(
        "geochemistry cases (*GEOCHEM) need the chemical system and its runtime, which this "
        "build does not include yet");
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
    const std::string count = std::to_string(n);
    for (const int supported : kBlackOilSupportedSizes)
        if (supported == n)
            return "this build leaves out the black-oil run driver for N = " + count +
                   " equations per cell: configure with -DZAN_N_LIST including " + count +
                   " (or without ZAN_N_LIST for all of them)";
    return "unsupported number of equations per cell (" + count + ")";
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
    const int geochemUnknowns = 0;
    if (modelFamilyOf(caseSpec.fluid.modelKind) == ModelFamily::BlackOil && caseSpec.fluid.geochem.enabled)
        runtime = buildGeochemistry(caseSpec);

    // The layout is worked out once here; the driver and everything it builds read it.
    const UnknownLayout layout = chooseLayout(caseSpec, geochemUnknowns);
    if (layout.family == ModelFamily::Co2Storage)
        return runCo2Storage(caseSpec, grid, cells, options, layout);
    if (layout.family == ModelFamily::Steam)
        return runSteamCase<hasSteamDriver()>(caseSpec, grid, cells, options);
    if (layout.family == ModelFamily::Compositional) {
        const CompositionalDriver run = compositionalDriver(layout.n);
        if (run == nullptr) driverMissing(layout.family);
        return run(caseSpec, grid, cells, options, layout);
    }
    if (layout.family == ModelFamily::KvThermal) {
        const KvThermalDriver run = kvThermalDriver(layout.n);
        if (run == nullptr) driverMissing(layout.family);
        return run(caseSpec, grid, cells, options);
    }
    if (layout.family != ModelFamily::BlackOil) driverMissing(layout.family);
    return blackOilDriver(layout.n)(caseSpec, grid, std::move(cells), options, layout, runtime);
}

}  // namespace zan
