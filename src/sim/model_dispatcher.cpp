#include "sim/model_dispatcher.hpp"

#include <algorithm>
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
#include "sim/dispatch_sizes.hpp"
#include "sim/kv_driver.hpp"
#include "sim/stars_driver.hpp"
#include "sim/steam_driver.hpp"

namespace zan {

namespace {

// One entry per instantiated count of a family, from the generated list of its instances; `Pick`
// gives the family's driver template for one N.
template <const auto& Built, auto Pick, std::size_t... I>
constexpr std::array<DriverEntry, sizeof...(I)> driverTable(std::index_sequence<I...>) {
    return {DriverEntry{Built[I], Pick.template operator()<Built[I]>()}...};
}

template <const auto& Built, auto Pick>
inline constexpr auto kDriverTable = driverTable<Built, Pick>(std::make_index_sequence<Built.size()>{});

// Whether `sizes` is the range least..most, one count after the other.
constexpr bool coversRange(std::span<const int> sizes, FamilySizes range) {
    if (std::ssize(sizes) != range.most - range.least + 1) return false;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] != range.least + static_cast<int>(i)) return false;
    return true;
}

// Whether the built counts increase and lie within `supported`.
constexpr bool increasingWithin(std::span<const int> built, std::span<const int> supported) {
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (i > 0 && built[i] <= built[i - 1]) return false;
        if (std::find(supported.begin(), supported.end(), built[i]) == supported.end()) return false;
    }
    return true;
}

// A family's record. Its count lists come from cmake/ZanInstantiate.cmake (through the generated
// sim/dispatch_sizes.hpp) and are checked here against the family's range in core.
template <ModelFamily Family, const auto& Built, const auto& Supported, auto Pick>
constexpr ModelFamilyTraits familyRecord(const char* name, UnknownLayout (*layout)(const CaseSpec&, int),
                                         std::string (*leftOut)(int)) {
    static_assert(
        coversRange(Supported, familySizes(Family)),
        "a family's N list in cmake/ZanInstantiate.cmake is not its range in core/model_family.hpp");
    static_assert(increasingWithin(Built, Supported), "a family's built N list is not within its N list");
    return {Family, name, familySizes(Family), layout, kDriverTable<Built, Pick>, leftOut};
}

constexpr auto kBlackOilDriver = []<int N>() -> RunDriver { return &runBlackOil<N>; };
std::string blackOilLeftOut(int n) {
    return driverLeftOut("black-oil", n);
}

// Every family, in the order of ModelFamily.
constexpr std::array kFamilies = {
    familyRecord<ModelFamily::BlackOil, kBlackOilDriverSizes, kBlackOilSupportedSizes, kBlackOilDriver>(
        "black-oil", &blackOilUnknownLayout, &blackOilLeftOut),
    // Oil-water runs on the black-oil driver.
    familyRecord<ModelFamily::OilWater, kBlackOilDriverSizes, kBlackOilSupportedSizes, kBlackOilDriver>(
        "black-oil", &blackOilUnknownLayout, &blackOilLeftOut),
    familyRecord<ModelFamily::Compositional, kCompositionalDriverSizes, kCompositionalSupportedSizes,
                 []<int N>() -> RunDriver { return &runCompositional<N>; }>(
        "compositional", &buildUnknownLayout, [](int n) { return driverLeftOut("compositional", n); }),
    familyRecord<ModelFamily::Co2Storage, kCo2StorageDriverSizes, kCo2StorageSupportedSizes,
                 []<int N>() -> RunDriver { return &runCo2Storage<N>; }>(
        "CO2-storage", &buildUnknownLayout,
        [](int n) { return driverLeftOut(n == 3 ? "thermal CO2-storage" : "CO2-storage", n); }),
    familyRecord<ModelFamily::Steam, kSteamDriverSizes, kSteamSupportedSizes,
                 []<int N>() -> RunDriver { return &runSteam<N>; }>(
        "steam", &buildUnknownLayout, [](int n) { return driverLeftOut("steam", n); }),
    familyRecord<ModelFamily::KvThermal, kKvThermalDriverSizes, kKvThermalSupportedSizes,
                 []<int N>() -> RunDriver { return &runKvThermal<N>; }>(
        "K-value thermal", &buildUnknownLayout, [](int n) { return driverLeftOut("K-value thermal", n); }),
    familyRecord<ModelFamily::StarsChem, kStarsChemDriverSizes, kStarsChemSupportedSizes,
                 []<int N>() -> RunDriver { return &runStarsChem<N>; }>(
        "STARS-type", &buildUnknownLayout,
        [](int n) { return driverLeftOut("STARS-type", n, "components"); }),
};

constexpr bool inFamilyOrder() {
    for (std::size_t i = 0; i < kFamilies.size(); ++i)
        if (static_cast<std::size_t>(kFamilies[i].family) != i) return false;
    return true;
}
static_assert(inFamilyOrder(), "kFamilies must follow the order of ModelFamily");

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
    const int most = familySizes(ModelFamily::BlackOil).most;
    if (n <= most) return;
    throw std::runtime_error(
        "unsupported number of equations per cell (" + std::to_string(n) + "): at most " +
        std::to_string(most) + ", and *GEOCHEM adds " + std::to_string(runtime.numComponents) +
        " components (with H) and " + std::to_string(runtime.numKinetic) + " kinetic minerals to the " +
        std::to_string(flow) + " of the flow; use fewer *GCELEMENTS or *GCKINETIC minerals");
}

}  // namespace

RunDriver ModelFamilyTraits::driver(int n) const noexcept {
    for (const DriverEntry& entry : drivers)
        if (entry.n == n) return entry.run;
    return nullptr;
}

const ModelFamilyTraits& familyTraits(ModelFamily family) {
    // A code outside the list has the record of the family its traits answer for.
    return kFamilies.at(static_cast<std::size_t>(modelTraits(family).family));
}

int blackOilEquationCount(const CaseSpec& caseSpec, int geochemUnknowns) {
    return blackOilUnknownLayout(caseSpec, geochemUnknowns).n;
}

std::string driverRefusal(const ModelFamilyTraits& traits, int n, std::span<const int> built) {
    for (const int b : built)
        if (b == n) return {};
    if (n >= traits.sizes.least && n <= traits.sizes.most) return traits.leftOut(n);
    return "unsupported number of equations per cell (" + std::to_string(n) + ")";
}

std::string driverRefusal(const ModelFamilyTraits& traits, int n) {
    return traits.driver(n) != nullptr ? std::string() : driverRefusal(traits, n, {});
}

bool hasBlackOilDriver(int n) {
    return familyTraits(ModelFamily::BlackOil).driver(n) != nullptr;
}

std::string blackOilDriverRefusal(int n, std::span<const int> built) {
    return driverRefusal(familyTraits(ModelFamily::BlackOil), n, built);
}

std::string blackOilDriverRefusal(int n) {
    return driverRefusal(familyTraits(ModelFamily::BlackOil), n);
}

std::string driverLeftOut(const std::string& driver, int n, const std::string& unit) {
    const std::string count = std::to_string(n);
    return "this build leaves out the " + driver + " run driver for N = " + count + " " + unit +
           ": configure with -DZAN_N_LIST including " + count + " (or without ZAN_N_LIST for all of them)";
}

UnknownLayout chooseLayout(const CaseSpec& caseSpec, int geochemUnknowns) {
    const ModelFamilyTraits& traits = familyTraits(caseSpec.fluid.modelKind);
    UnknownLayout layout = traits.layout(caseSpec, geochemUnknowns);
    if (const std::string refusal = driverRefusal(traits, layout.n); !refusal.empty())
        throw std::runtime_error(refusal);
    return layout;
}

ModelChoice chooseModel(const CaseSpec& caseSpec, int geochemUnknowns) {
    const UnknownLayout layout = chooseLayout(caseSpec, geochemUnknowns);
    return {layout.family, layout.n};
}

int dispatchModel(const CaseSpec& caseSpec, const Grid& grid, std::vector<CellStatic> cells,
                  const RunOptions& options, const parallel::RankDomain* domain) {
    // The run context keeps its own reference to the runtime while the driver runs.
    std::shared_ptr<chem::GeochemRuntime> runtime;
    int geochemUnknowns = 0;
    if (modelTraits(caseSpec.fluid.modelKind).geochemistry && caseSpec.fluid.geochem.enabled) {
        runtime = buildGeochemistry(caseSpec, options);
        geochemUnknowns = runtime->numComponents + runtime->numKinetic;
    }

    if (runtime) checkGeochemistrySize(caseSpec, *runtime);

    // The layout is worked out once here (refusing an N this build leaves out); the driver and
    // everything it builds read it.
    UnknownLayout layout = chooseLayout(caseSpec, geochemUnknowns);
    if (runtime) nameGeochemComponents(*runtime, layout);
    const RunDriver run = familyTraits(layout.family).driver(layout.n);
    RunContext context{caseSpec,           grid,  std::move(cells), options, std::move(layout),
                       std::move(runtime), domain};
    return run(context);
}

}  // namespace zan
