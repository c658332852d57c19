#pragma once
// The model families and what shared code needs to know of each: one code for the family (the
// deck's *MODEL word sets it, `FluidSpec::modelKind` keeps it), and one record of traits per
// family. The deck reader, the deck check, the wells, the initial state and the simulator ask the
// record (which phases, whether there is an energy equation, how the components are given and
// injected) instead of asking which family a case is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zan {

// The model families, in the order of their stored codes (results files and restart digests keep
// the number).
enum class ModelFamily : std::int32_t {
    BlackOil = 0,
    OilWater = 1,
    Compositional = 2,
    Co2Storage = 3,
    Steam = 4,
    KvThermal = 5,
    StarsChem = 6,
};

// The equations per cell a family supports, from `least` to `most`. This is the one source of the
// ranges: the deck's range checks use them, and the run drivers' N lists in cmake are checked
// against them when the dispatcher compiles.
struct FamilySizes {
    int least = 0;
    int most = 0;
};

// How a family's components are given in the component section.
enum class ComponentInput : std::int32_t {
    Phases,           // water, oil and gas by their PVT tables
    EquationOfState,  // cubic-EOS components (*NC, *COMPNAME, *TCRIT ...)
    Co2Brine,         // brine and CO2 by their correlations (*SALINITY, *CO2SOL ...)
    KValueThermal,    // K-value thermal components after the *MODEL counts
    StarsType,        // STARS-type components after the *MODEL counts
};

// How an injector's stream is given.
enum class InjectionStream : std::int32_t {
    Phases,           // *INCOMP *WATER / *OIL / *GAS and the flood concentrations
    EquationOfState,  // *INCOMP *WATER, *SOLVENT or *CYCLING over the EOS components
    Co2Brine,         // brine or CO2
    Components,       // one mole fraction per component (*INCOMP word fractions)
};

// Where the properties of a thermal case come from.
enum class ThermalInput : std::int32_t {
    None,       // the family is isothermal: *THERMAL is refused
    PvtTables,  // temperature tables of the PVT data (*SPECHEAT, *OILVISCT ...)
    OwnModel,   // the family's own thermal fluid; the rock needs *THCONR and *SPECROCK or *HEATCR
};

// Which water and steam states the fluid evaluates by IAPWS-IF97 and so must stay in its range.
enum class WaterStateRange : std::int32_t {
    None,
    WaterAndSteam,  // liquid water and steam, each where its phase is present
    Co2Brine,       // the CO2-brine correlations
    ByComponents,   // liquid water in every cell where a water component takes IF97 properties
};

// Whether *USER_INPUT initialisation needs *SW beside *PRES.
enum class UserInputSaturation : std::int32_t {
    Required,
    NotNeeded,
    Optional,            // *SW (and the dissolved CO2, *RSW) may be given
    WithWaterComponent,  // required when the EOS input has a water component
};

// The phases of a family's cells. Streams, rate targets and tables name a phase; a family refuses
// those of a phase it does not have (`phaseRefusal`).
enum class Phase : std::int32_t { Water, Oil, Gas };

struct PhaseSet {
    bool water = false;
    bool oil = false;
    bool gas = false;

    constexpr bool has(Phase phase) const noexcept {
        return phase == Phase::Water ? water : phase == Phase::Oil ? oil : gas;
    }
};

inline constexpr PhaseSet kWaterOilGas{true, true, true};

// The traits of one family.
struct ModelTraits {
    ModelFamily family = ModelFamily::BlackOil;
    // The words of *MODEL that choose the family; messages name the family by the first.
    std::array<const char*, 3> words{};
    const char* description = "";   // the deck check's "Fluid model:" line
    const char* thermalLabel = "";  // how thermal-input messages name a family with its own thermal model
    // The family whose run driver runs it (oil-water runs on the black-oil driver).
    ModelFamily driver = ModelFamily::BlackOil;
    // The phases its cells can hold. Steam's gas phase is steam; a compositional deck may leave
    // the water out (*NOWATER).
    PhaseSet phases = kWaterOilGas;
    FamilySizes sizes;
    ComponentInput components = ComponentInput::Phases;
    InjectionStream injection = InjectionStream::Phases;
    ThermalInput thermal = ThermalInput::PvtTables;
    WaterStateRange waterStates = WaterStateRange::None;
    UserInputSaturation userInputSaturation = UserInputSaturation::Required;
    bool gasComponent = false;           // a black-oil gas component after water and oil
    bool deadOil = false;                // the oil never carries dissolved gas; no gas is injected
    bool needsThermal = false;           // *THERMAL is required
    bool thermalNewton = false;          // the thermal Newton defaults (relaxation, backtracking, 30 K norm)
    bool steamQuality = false;           // *QUAL is meaningful
    bool switchesNewWells = false;       // new wells start on the control that binds at the start
    bool hysteresis = false;             // *HYSTERESIS and imbibition end points are supported
    bool endPointScaling = false;        // *SWL ... *PCG and *JFUNC are supported
    bool needsRockFluidTables = true;    // without *ROCKFLUID tables the deck is refused
    bool needsReferencePressure = true;  // *VERTICAL equilibrium needs *REFPRES
    bool geochemistry = false;           // *GEOCHEM adds its equations to the run
};

inline constexpr std::array<ModelTraits, 7> kModelTraits{{
    {.family = ModelFamily::BlackOil,
     .words = {"BLACKOIL"},
     .description = "black-oil (water, oil, gas)",
     .driver = ModelFamily::BlackOil,
     .phases = kWaterOilGas,
     .sizes = {2, 14},  // water, oil, gas, chemicals, geochemistry, MEOR and energy
     .gasComponent = true,
     .hysteresis = true,
     .endPointScaling = true,
     .geochemistry = true},
    {.family = ModelFamily::OilWater,
     .words = {"OILWATER"},
     .description = "oil-water (dead oil)",
     .driver = ModelFamily::BlackOil,
     .phases = {.water = true, .oil = true},
     .sizes = {2, 14},  // the black-oil driver's range
     .deadOil = true,
     .hysteresis = true,
     .endPointScaling = true,
     .geochemistry = true},
    {.family = ModelFamily::Compositional,
     .words = {"PR", "PR78", "SRK"},
     .description = "compositional (cubic EOS)",
     .driver = ModelFamily::Compositional,
     .phases = kWaterOilGas,
     .sizes = {2, 10},  // EOS components plus water
     .components = ComponentInput::EquationOfState,
     .injection = InjectionStream::EquationOfState,
     .thermal = ThermalInput::None,
     .userInputSaturation = UserInputSaturation::WithWaterComponent},
    {.family = ModelFamily::Co2Storage,
     .words = {"CO2STORE"},
     .description = "CO2 storage (brine + CO2)",
     .thermalLabel = "*MODEL *CO2STORE with *THERMAL",
     .driver = ModelFamily::Co2Storage,
     .phases = {.water = true, .gas = true},
     .sizes = {2, 3},  // brine and CO2, and the energy equation with *THERMAL
     .components = ComponentInput::Co2Brine,
     .injection = InjectionStream::Co2Brine,
     .thermal = ThermalInput::OwnModel,
     .waterStates = WaterStateRange::Co2Brine,
     .userInputSaturation = UserInputSaturation::Optional},
    {.family = ModelFamily::Steam,
     .words = {"STEAM"},
     .description = "steam (water/steam + dead oil)",
     .driver = ModelFamily::Steam,
     .phases = kWaterOilGas,
     .sizes = {3, 3},  // water, dead oil and the energy equation
     .waterStates = WaterStateRange::WaterAndSteam,
     .deadOil = true,
     .needsThermal = true,
     .thermalNewton = true,
     .steamQuality = true,
     .switchesNewWells = true,
     .endPointScaling = true},
    {.family = ModelFamily::KvThermal,
     .words = {"KVTHERMAL"},
     .description = "K-value thermal (water, oil and gas components)",
     .thermalLabel = "*MODEL *KVTHERMAL",
     .driver = ModelFamily::KvThermal,
     .phases = kWaterOilGas,
     .sizes = {3, 7},  // components and the energy equation
     .components = ComponentInput::KValueThermal,
     .injection = InjectionStream::Components,
     .thermal = ThermalInput::OwnModel,
     .waterStates = WaterStateRange::ByComponents,
     .thermalNewton = true,
     .steamQuality = true,
     .switchesNewWells = true,
     .needsRockFluidTables = false,
     .needsReferencePressure = false},
    {.family = ModelFamily::StarsChem,
     .words = {"STARSCHEM"},
     .description = "chemical component model (polymer, surfactant, alkali; isothermal)",
     .driver = ModelFamily::StarsChem,
     .phases = kWaterOilGas,
     .sizes = {2, 7},  // one equation per component
     .components = ComponentInput::StarsType,
     .injection = InjectionStream::Components,
     .thermal = ThermalInput::None,
     .waterStates = WaterStateRange::ByComponents,
     .userInputSaturation = UserInputSaturation::NotNeeded,
     .switchesNewWells = true,
     .endPointScaling = true},
}};

// Whether the record lists every family once, in the order of the codes.
constexpr bool traitsInFamilyOrder() {
    for (std::size_t i = 0; i < kModelTraits.size(); ++i)
        if (static_cast<std::size_t>(kModelTraits[i].family) != i) return false;
    return true;
}
static_assert(traitsInFamilyOrder(), "kModelTraits must list the families in the order of ModelFamily");

// The traits of a family. A code outside the list answers as oil-water: it runs on the black-oil
// driver without a gas component.
constexpr const ModelTraits& modelTraits(ModelFamily family) noexcept {
    const auto i = static_cast<std::size_t>(family);
    return i < kModelTraits.size() ? kModelTraits[i] : kModelTraits[1];
}

// The record of the family that lists this *MODEL word, or null when no family has it.
constexpr const ModelTraits* modelTraitsOfWord(std::string_view word) noexcept {
    for (const ModelTraits& traits : kModelTraits)
        for (const char* w : traits.words)
            if (w != nullptr && word == w) return &traits;
    return nullptr;
}

// The phase a stream or table word names ("WATER", "OIL", "GAS"); false for any other word.
bool phaseOfWord(std::string_view word, Phase& phase) noexcept;

// "water", "oil" or "gas".
const char* phaseName(Phase phase) noexcept;

// The refusal of `what` (a keyword with its words, "*INCOMP *OIL") in a family without `phase`:
// "*INCOMP *OIL: *MODEL *CO2STORE has no oil phase". Empty when the family has the phase.
std::string phaseRefusal(const ModelTraits& traits, Phase phase, std::string_view what);

// The family that *MODEL word chooses; false when no family has the word.
bool familyOfModelWord(std::string_view word, ModelFamily& family) noexcept;

// The *MODEL words of every family, in the order of the families: "BLACKOIL, OILWATER, PR, ...".
std::string modelWordList();

constexpr FamilySizes familySizes(ModelFamily family) noexcept {
    return modelTraits(family).sizes;
}

}  // namespace zan
