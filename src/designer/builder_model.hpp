#pragma once
// The Model Designer's model: a plain value record of everything the designer's forms edit, held in
// the deck unit system named by `units`. It is saved as one line of JSON and read back from it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/model_family.hpp"
#include "core/run_defaults.hpp"
#include "core/unit_factors.hpp"
#include "zanl/designer_controls.hpp"

namespace studio {

using Table = std::vector<std::vector<double>>;

// The closed choices of the model. Each is written by its word, in the deck and in the JSON marker.
enum class ModelUnits { Metric, Field, Si };
enum class LayerOrder { Down, Up };
enum class OilRelPerm { Stone2, EclDefault };
enum class LinearSolver { Direct, Cpr };
enum class WellType { Producer, Injector };
enum class PerfMode { Geo, Wi };
// How a cell array is given: one constant, one value per column, row or layer, one per cell, or
// (PERMJ, PERMK) equal to PERMI.
enum class ArrayMode { Con, Ivar, Jvar, Kvar, All, EqualsI };
// The phase a K-value thermal component belongs to: the water, an oleic or a gaseous component.
enum class KvComponentKind { Water, Oleic, Gas };
// The direction of a well's perforated interval (*GEOMETRY *K ...), in the wells page's order.
enum class WellDirection { K, I, J };
// The quantity a well control holds (*OPERATE *MAX *STO ...), in the schedule page's order.
enum class RateType { Sto, Stw, Stg, Stl, Bhf, Mass, Bhp, Thp, Whp };
// The fluid a well injects (*INCOMP *WATER ...), in the wells page's order.
enum class InjectedFluid { Water, Gas, Oil, Solvent, Cycling };
// The porosity model (*PORMODEL); None writes no statement.
enum class PorosityModel { None, Linear, Quadratic, Exponential };
// What drives the wettability interpolation (*GCWETTAB *MIE species / *DLE).
enum class WettabilityDriver { Mie, Dle };
// What the initial geochemical amounts are given per (*GCUNITS): pore volume or kg of water.
enum class GeochemUnits { Pv, Kgw };
// The aqueous mass of the geochemistry (*GCSOLVENT); None writes no statement.
enum class GeochemSolvent { None, Phase, Water };
// The head of the *PVT table: the gas column as Bg or Eg (or neither) and the table number 1.
enum class PvtKind { None, Bg, Eg, TableOne, BgTableOne, EgTableOne };

// One row per PVT head: its word in the JSON (the deck writes it after "*PVT "), and what it holds.
struct PvtKindInfo {
    PvtKind kind;
    const char* name;
    bool bg;  // the gas column is Bg (a liquid-gas ratio), else Eg or none given
    bool eg;
    bool tableOne;  // the table number 1 follows
};
inline constexpr std::array<PvtKindInfo, 6> kPvtKinds{{
    {PvtKind::None, "", false, false, false},
    {PvtKind::Bg, "*BG", true, false, false},
    {PvtKind::Eg, "*EG", false, true, false},
    {PvtKind::TableOne, "1", false, false, true},
    {PvtKind::BgTableOne, "*BG 1", true, false, true},
    {PvtKind::EgTableOne, "*EG 1", false, true, true},
}};
static_assert([] {
    for (std::size_t k = 0; k < kPvtKinds.size(); ++k)
        if (static_cast<std::size_t>(kPvtKinds[k].kind) != k) return false;
    return true;
}());
constexpr const PvtKindInfo& pvtKindInfo(PvtKind kind) {
    return kPvtKinds[static_cast<std::size_t>(kind)];
}
// The PVT head of a word as models have saved it: any text holding "BG", "EG" and "1" is read by
// those parts (a new model once saved plain "BG").
PvtKind pvtKindOf(std::string_view text);
// The PVT head with a Bg or Eg column (Bg wins when both are asked for) and the table number 1.
constexpr PvtKind pvtKindOf(bool bg, bool eg, bool tableOne) {
    for (const PvtKindInfo& row : kPvtKinds)
        if (row.bg == bg && row.eg == (eg && !bg) && row.tableOne == tableOne) return row.kind;
    return PvtKind::None;
}

// The fluid model ("*MODEL *BLACKOIL", ...), in the order the fluid page lists them. This is the
// form's choice of *MODEL word: PR, PR78 and SRK are three equations of state of one family. What a
// family is (its phases, components, water and heat) is asked of the family record of its word.
enum class ModelKind { OilWater, BlackOil, Pr, Pr78, Srk, Co2Store, Steam, KvThermal };

// One row per fluid model: its *MODEL word (in the JSON and the deck), the fluid page's label, and
// whether the saturation page offers gas-oil tables.
struct ModelKindInfo {
    ModelKind kind;
    const char* name;
    const char* label;
    bool gasPhase;  // a gas (or steam) phase, so gas-oil saturation functions apply
};
inline constexpr std::array<ModelKindInfo, 8> kModelKinds{{
    {ModelKind::OilWater, "OILWATER", "dead oil + water", false},
    {ModelKind::BlackOil, "BLACKOIL", "water, oil, gas", true},
    {ModelKind::Pr, "PR", "Peng-Robinson EOS", true},
    {ModelKind::Pr78, "PR78", "Peng-Robinson 1978", true},
    {ModelKind::Srk, "SRK", "Soave-Redlich-Kwong", true},
    {ModelKind::Co2Store, "CO2STORE", "brine + CO2, storage", true},
    {ModelKind::Steam, "STEAM", "IAPWS water/steam + dead oil", true},
    {ModelKind::KvThermal, "KVTHERMAL", "K-value thermal: water, heavy/light oil, NCG", true},
}};
static_assert([] {
    for (std::size_t k = 0; k < kModelKinds.size(); ++k)
        if (static_cast<std::size_t>(kModelKinds[k].kind) != k) return false;
    return true;
}());
constexpr const ModelKindInfo& modelKindInfo(ModelKind kind) {
    return kModelKinds[static_cast<std::size_t>(kind)];
}

static_assert(
    [] {
        for (const ModelKindInfo& row : kModelKinds)
            if (zan::modelTraitsOfWord(row.name) == nullptr) return false;
        return true;
    }(),
    "every fluid model of the designer must be a *MODEL word of a family");

// The family record of a fluid model, by its *MODEL word.
constexpr const zan::ModelTraits& familyTraits(ModelKind kind) {
    return *zan::modelTraitsOfWord(modelKindInfo(kind).name);
}

// The family facts the designer's forms, importer and writer ask, each from the family record.
// Black-oil PVT tables on the black-oil driver (*OILWATER, *BLACKOIL).
constexpr bool isBlackOilKind(ModelKind kind) {
    return familyTraits(kind).driver == zan::ModelFamily::BlackOil;
}
// Components by a cubic equation of state (*NC, *COMPNAME, *TCRIT ..., *TRES).
constexpr bool isCubicEosKind(ModelKind kind) {
    return familyTraits(kind).components == zan::ComponentInput::EquationOfState;
}
// Brine and CO2 by their correlations (*SALINITY, *CO2SOL, *H2OVAP).
constexpr bool isCo2BrineKind(ModelKind kind) {
    return familyTraits(kind).components == zan::ComponentInput::Co2Brine;
}
// K-value thermal components, counted on the *MODEL line.
constexpr bool isKValueThermalKind(ModelKind kind) {
    return familyTraits(kind).components == zan::ComponentInput::KValueThermal;
}
// Liquid water and steam by IAPWS-IF97.
constexpr bool isSteamKind(ModelKind kind) {
    return familyTraits(kind).waterStates == zan::WaterStateRange::WaterAndSteam;
}
// A black-oil gas component: a gas-oil contact (*DGOC), a bubble point (*PB) and Corey gas tables.
constexpr bool hasGasComponent(ModelKind kind) {
    return familyTraits(kind).gasComponent;
}
// A gas phase in the cells, so gas relative-permeability tables (*SGT) apply.
constexpr bool hasGasPhase(ModelKind kind) {
    return familyTraits(kind).phases.gas;
}
// Phases by their PVT tables, so *PVT and *DENSITY apply (the black-oil families and steam's dead oil).
constexpr bool hasPhaseTables(ModelKind kind) {
    return familyTraits(kind).components == zan::ComponentInput::Phases;
}
// Water of constant compressibility and viscosity (*REFPW, *BWI, *CW, *VWI, *CVW): no IF97 water
// and no brine correlation.
constexpr bool hasConstantWater(ModelKind kind) {
    return familyTraits(kind).waterStates == zan::WaterStateRange::None;
}
// Hydrocarbons in an oil and a gas phase: three-phase oil relative permeability (*KROIL) and a
// water-oil-gas equilibrium.
constexpr bool hasOilAndGas(ModelKind kind) {
    return hasGasComponent(kind) || isCubicEosKind(kind);
}
// *USER_INPUT gives the oil saturation (*SO) beside *SW: three saturations per cell.
constexpr bool takesOilSaturation(ModelKind kind) {
    return hasGasComponent(kind) || isKValueThermalKind(kind);
}
// *TEMPER gives the initial temperature, except to the cubic-EOS families (their *TRES) and CO2 storage.
constexpr bool takesInitialTemperature(ModelKind kind) {
    return !isCubicEosKind(kind) && !isCo2BrineKind(kind);
}

// The words of a choice, in the order of its enumerators.
template <class E>
struct ChoiceWords;
template <>
struct ChoiceWords<ModelUnits> {
    static constexpr std::array<const char*, 3> words{"METRIC", "FIELD", "SI"};
};
template <>
struct ChoiceWords<LayerOrder> {
    static constexpr std::array<const char*, 2> words{"DOWN", "UP"};
};
template <>
struct ChoiceWords<OilRelPerm> {
    static constexpr std::array<const char*, 2> words{"STONE2", "ECLDEFAULT"};
};
template <>
struct ChoiceWords<LinearSolver> {
    static constexpr std::array<const char*, 2> words{"DIRECT", "CPR"};
};
template <>
struct ChoiceWords<WellType> {
    static constexpr std::array<const char*, 2> words{"PRODUCER", "INJECTOR"};
};
template <>
struct ChoiceWords<PerfMode> {
    static constexpr std::array<const char*, 2> words{"GEO", "WI"};
};

template <>
struct ChoiceWords<ArrayMode> {
    static constexpr std::array<const char*, 6> words{"CON", "IVAR", "JVAR", "KVAR", "ALL", "EQUALSI"};
};
template <>
struct ChoiceWords<KvComponentKind> {
    static constexpr std::array<const char*, 3> words{"WATER", "OLEIC", "GAS"};
};
template <>
struct ChoiceWords<WellDirection> {
    static constexpr std::array<const char*, 3> words{"K", "I", "J"};
};
template <>
struct ChoiceWords<RateType> {
    static constexpr std::array<const char*, 9> words{"STO",  "STW", "STG", "STL", "BHF",
                                                      "MASS", "BHP", "THP", "WHP"};
};
template <>
struct ChoiceWords<InjectedFluid> {
    static constexpr std::array<const char*, 5> words{"WATER", "GAS", "OIL", "SOLVENT", "CYCLING"};
};
template <>
struct ChoiceWords<PorosityModel> {
    static constexpr std::array<const char*, 4> words{"", "LINEAR", "QUADRATIC", "EXPONENTIAL"};
};
template <>
struct ChoiceWords<WettabilityDriver> {
    static constexpr std::array<const char*, 2> words{"MIE", "DLE"};
};
template <>
struct ChoiceWords<GeochemUnits> {
    static constexpr std::array<const char*, 2> words{"PV", "KGW"};
};
template <>
struct ChoiceWords<GeochemSolvent> {
    static constexpr std::array<const char*, 3> words{"", "PHASE", "WATER"};
};
template <>
struct ChoiceWords<PvtKind> {
    static constexpr std::array<const char*, kPvtKinds.size()> words = [] {
        std::array<const char*, kPvtKinds.size()> names{};
        for (std::size_t k = 0; k < names.size(); ++k) names[k] = kPvtKinds[k].name;
        return names;
    }();
};
template <>
struct ChoiceWords<ModelKind> {
    static constexpr std::array<const char*, kModelKinds.size()> words = [] {
        std::array<const char*, kModelKinds.size()> names{};
        for (std::size_t k = 0; k < names.size(); ++k) names[k] = kModelKinds[k].name;
        return names;
    }();
};

template <class E>
const char* word(E value) {
    return ChoiceWords<E>::words[static_cast<std::size_t>(value)];
}
// The choice whose word is `text` (exactly); nothing for any other text.
template <class E>
std::optional<E> parseChoice(std::string_view text) {
    for (std::size_t k = 0; k < ChoiceWords<E>::words.size(); ++k)
        if (text == ChoiceWords<E>::words[k]) return static_cast<E>(k);
    return std::nullopt;
}

// A number the user may leave out: the deck then gives the simulator's own default. The JSON marker
// writes an unset value as -1 (or -1e30 where -1 is a valid value), as earlier designers did.
using OptionalNumber = std::optional<double>;

// Cell-array input: one constant ("CON"), one value per layer ("KVAR") or per cell ("ALL").
struct ArraySpec {
    ArrayMode mode = ArrayMode::Con;
    double con = 0.0;
    std::vector<double> values;

    // Reads "mode", "con" and "values" of a JSON object, each when present; any other JSON value
    // leaves `spec` unchanged. A member of the wrong type raises the JSON library's type error.
    static void fromJson(const nlohmann::json& value, ArraySpec& spec);

    bool operator==(const ArraySpec&) const = default;
};

// Title of a designer section: 0 "Case Setup" ... 6 "Wells & Schedule", "?" for any other number.
const char* sectionTitle(int section);

struct BuilderModel {
    struct Component {
        std::string name;
        double tc = 0, pc = 0, vc = 0, ac = 0, mw = 0;
        bool operator==(const Component&) const = default;
    };
    struct KvComponent {
        std::string name = "WATER";
        KvComponentKind kind = KvComponentKind::Water;
        double cmm = 0.018015, tcrit = 374.15, kv1 = 0, kv4 = 0, kv5 = 0, molden = 0, cp = 0, ct1 = 0,
               avisc = 0, bvisc = 0, cpl1 = 0, cpg1 = 0, hvr = 0, ev = 0, avg = 0, bvg = 0;
        bool operator==(const KvComponent&) const = default;
    };
    struct Solution {
        std::string name;
        double T = 25, pH = 7;
        OptionalNumber pres;
        std::string conc;
        bool operator==(const Solution&) const = default;
    };
    struct Kinetic {
        std::string name;
        double A0 = 0, m0 = 1, p = 2.0 / 3.0;
        std::string mech;
        bool operator==(const Kinetic&) const = default;
    };
    struct SatRegion {
        bool corey = true;
        int npts = 11;
        double swc = 0.2, sorw = 0.2, nw = 2, now = 2, krwmax = 0.5, krowmax = 1, pcmax = 0;
        double sgc = 0.05, sorg = 0.1, ng = 2, nog = 2, krgmax = 0.8;
        Table swt, sgt;
        std::string extra;
        bool operator==(const SatRegion&) const = default;
    };
    struct Perforation {
        int i = 1, j = 1, k1 = 1, k2 = 1;
        double value = 1.0;
        // The five cells as typed when one of them is not a number there (the numbers above are then
        // not the user's); empty for a row that was read. Kept so that the row is shown and reported,
        // never dropped.
        std::vector<std::string> typed = {};
        bool operator==(const Perforation&) const = default;
    };
    struct Well {
        std::string name = "P1";
        WellType type = WellType::Producer;
        InjectedFluid fluid = InjectedFluid::Water;
        std::string solvent;
        PerfMode perfMode = PerfMode::Geo;
        WellDirection dir = WellDirection::K;
        double rw = 0.25, geofac = 0.249, wfrac = 1.0, skin = 0.0;
        OptionalNumber bhpDepth;
        bool injMobFluid = false, geomWi = false;
        std::vector<Perforation> perfs{Perforation{}};
        bool operator==(const Well&) const = default;
    };
    struct WellControl {
        bool open = true;
        RateType rateType = RateType::Sto;
        double rate = 0;
        OptionalNumber bhp, tinj, qual, poly, surf, alk;
        std::string sol;
        // The number cells of the controls table (in `kControlColumns` order) that hold no value
        // their column takes, as typed, the others empty; no cells for a control that was read. Kept
        // so that such a cell is shown, reported and written as typed, never replaced by a number.
        std::vector<std::string> typed = {};
        bool operator==(const WellControl&) const = default;
    };
    struct Period {
        double tEnd = 365;
        int reports = 1;
        OptionalNumber dtwell;
        std::vector<WellControl> ctl;
        // The three cells (end, reports, first step) as typed when one of them is not a number
        // there; empty for a period that was read. Kept so that the period is shown and reported.
        std::vector<std::string> typed = {};
        // The period's user quantities and actions (*UDQ statements and action blocks) as the deck
        // wrote them: written after the period's well statements, before its first report time.
        std::string rules = {};
        bool operator==(const Period&) const = default;
    };

    // Grid & Rock: the grid, its rock arrays and the rock's thermal properties (grid and rock pages).
    struct Grid {
        int nx = 20, ny = 1, nz = 5;
        std::vector<double> di, dj, dk;
        double topDepth = 1000;
        LayerOrder kdir = LayerOrder::Down;
        ArraySpec por{ArrayMode::Con, 0.25, {}}, permI{ArrayMode::Con, 100, {}},
            permJ{ArrayMode::Con, 100, {}}, permK{ArrayMode::Con, 10, {}};
        bool permJfromI = false;
        double ntg = 1;
        OptionalNumber cpor;
        double prpor = 100;
        PorosityModel poroModel = PorosityModel::None;
        int dual = 0;
        double porFrac = 0.01, sigma = 0.1;
        ArraySpec permFrac{ArrayMode::Con, 1000, {}};
        double thconr = 0, hlOverRhoc = 0, hlOverLambda = 0, hlUnderRhoc = 0, hlUnderLambda = 0;
        bool operator==(const Grid&) const = default;
    };
    // Fluids & Processes: the fluid model with its chemical flooding and geochemistry (fluid,
    // chemical and geochemistry pages).
    struct Fluid {
        ModelKind model = ModelKind::OilWater;
        std::vector<KvComponent> kvComps;
        double kvPrsr = zan::kStandardPressureBars, kvTemr = zan::kStandardTemperatureCelsius,
               kvPsurf = zan::kStandardPressureBars, kvTsurf = zan::kStandardTemperatureCelsius;
        Table pvt;
        PvtKind pvtKind = PvtKind::Bg;
        double rhoO = 800, rhoW = 1000, rhoG = 1;
        double bwi = 1.0, cw = 4.5e-5, refpw = 100, vwi = 0.5, cvw = 0;
        std::vector<Component> comps;
        std::vector<double> bin;
        double tres = 60;
        bool noWater = false;
        double salinity = 0;
        bool co2sol = false, h2ovap = false;
        double diffW = 0, diffG = 0;
        bool polymer = false;
        Table plyvisc, plyads;
        double ipv = 0, rrf = 1, rockRho = 2650, polyAdsIdx = 1, polyAdsMax = 0, cmax = 0, mixPar = 1;
        bool plysalt = false;
        double betaP = 0, sP = 0, csepRef = 0;
        bool surfactant = false;
        Table surfst, surfvisc;
        bool alkaline = false;
        Table alsurfst;
        bool geochem = false;
        std::string gcDatabase = "phreeqc.dat", gcElements, gcEqPhases, gcExchanger;
        GeochemSolvent gcSolvent = GeochemSolvent::None;
        OptionalNumber gcPchem;
        double gcDiffc = 0;
        std::vector<Solution> gcSolutions;
        std::vector<Kinetic> gcKinetic;
        bool operator==(const Fluid&) const = default;
    };
    // The thermal fluid properties of Fluids & Processes (thermal page).
    struct Thermal {
        bool enabled = false;  // *THERMAL
        Table specheat, specrock, oilvisct, watvisct;
        OptionalNumber viscRefP, viscRefRs;
        bool watdent = false, oildent = false;
        std::array<double, 3> watdentV{zan::kKelvinAtZeroCelsius, 0, 0},
            oildentV{zan::kKelvinAtZeroCelsius, 0, 0};
        bool operator==(const Thermal&) const = default;
    };
    // Saturation Functions: the regions and the chemical and wettability rock tables (saturation page).
    struct RockFluid {
        Table surfcapd, surfads;
        int surfAdsIdx = 1, surfnum = 0;
        double surfRockRho = 2650;
        Table alkads, alsurfad, alpolads;
        int alkRockIdx = 1;
        bool wet = false;
        WettabilityDriver wetDriver = WettabilityDriver::Mie;
        std::string wetSpecies;
        int wetLsReg = 1;
        bool wetIrrev = false;
        Table wetTable;
        std::vector<SatRegion> sat{SatRegion{}};
        OilRelPerm kroil = OilRelPerm::Stone2;
        bool operator==(const RockFluid&) const = default;
    };
    // Initialization (initial page).
    struct Initial {
        std::string kvMfracOil, kvMfracGas;
        double initSg = 0;
        bool vertical = true;
        double refDepth = 1000, refPres = 100, dwoc = 1100, dgoc = 900;
        OptionalNumber pb;
        ArraySpec initP{ArrayMode::Con, 100, {}}, initSw{ArrayMode::Con, 0.2, {}},
            initSo{ArrayMode::Con, 0.8, {}};
        ArraySpec initPF{ArrayMode::Con, 100, {}}, initSwF{ArrayMode::Con, 0.2, {}},
            initSoF{ArrayMode::Con, 0.8, {}};
        std::string zglobal;
        double temper = 60;
        Table tempvd;
        std::string gcInitSol;
        GeochemUnits gcUnits = GeochemUnits::Pv;
        std::string gcMinerals;
        double gcCec = 0;
        bool operator==(const Initial&) const = default;
    };
    // Solver Controls (solver page).
    struct Numerical {
        double dtmax = zan::zanl::kDesignerMaxTimeStepDays;
        OptionalNumber dtmin, dtwell = 1.0, cnvtol, mbtol, normPress, normSatur;
        int newtoncyc = zan::kDefaultMaxNewtonIterations, threads = 0;
        std::optional<int> maxsteps;
        LinearSolver solver = LinearSolver::Direct;
        bool operator==(const Numerical&) const = default;
    };
    // Wells & Schedule (wells and schedule pages).
    struct Schedule {
        int startY = 2025, startM = 1, startD = 1;
        std::vector<Well> wells;
        std::vector<Period> periods;
        bool operator==(const Schedule&) const = default;
    };

    // Case Setup.
    std::string title = "new_model";
    std::string description;
    ModelUnits units = ModelUnits::Metric;
    Grid grid;
    Fluid fluid;
    Thermal thermal;
    RockFluid rockFluid;
    Initial initial;
    Numerical numerical;
    Schedule schedule;
    // Per section: the kept deck text after the forms' statements, and the whole text of a section
    // kept as text.
    std::array<std::string, 7> extra, raw;

    // The new model: a 20 x 1 x 5 oil-water box with an injector and a producer and one year.
    BuilderModel();

    bool operator==(const BuilderModel&) const = default;

    // The whole model as one line of JSON.
    std::string toJson() const;
    // Reads a model written by toJson (or an earlier designer) over this freshly built model; false
    // with `error` set on a syntax or type error, or on values nested deeper than kMaxJsonDepth
    // (the model's own JSON nests five levels).
    bool fromJson(const std::string& text, std::string& error);
    static constexpr int kMaxJsonDepth = 32;
    bool isCubicEos() const;

    // Gives every period exactly one control per well, in well order.
    void syncControls();
    // Rewrites CR-LF line ends and Latin-1 bytes of every free text as plain UTF-8 lines.
    void normalizeTexts();

    // Converts every number with a unit into `target` ("METRIC", "FIELD" or "SI"). False with `error`
    // set leaves the model and the notes as they were.
    bool convertUnits(const std::string& target, std::vector<std::string>& notes, std::string& error);
    // Reads the numbers as they stand in `system`; a defaulted statement the deck does not have
    // keeps the new model's values in that system.
    void relabelUnits(ModelUnits system);

    // Rewrites the file references of the kept deck texts from one base folder to another; gives the
    // number of references changed.
    int rebaseFileReferences(const std::string& oldBase, const std::string& newBase);

    // The native deck text of each of the seven sections, written from the forms.
    std::array<std::string, 7> generateSections() const;
    // The complete designer deck: header, marker line with the JSON, description, seven sections.
    std::string toDeck() const;

    struct Issue {
        int section = 0;
        int severity = 2;  // 1 warning, 2 error
        std::string message;
    };
    // What is wrong with the model, in section order; empty when nothing is.
    std::vector<Issue> validate() const;
};

// The number columns of the Schedule page's controls table, in the order of `WellControl::typed`.
inline constexpr std::array<const char*, 7> kControlColumns{"Target",  "BHP limit",  "T inj", "Quality",
                                                            "Polymer", "Surfactant", "Alkali"};
// Why a cell typed in number column `column` of the controls table holds no value there ("is not a
// number", "is negative", "is not a fraction from 0 to 1"); empty when it reads. An empty cell reads
// (a Target of 0, any other value unset).
std::string controlCellFault(std::size_t column, const std::string& cell);
// The number cells of a controls-table row into the control: each cell that reads sets its value,
// each that does not is kept in `typed` as it stands (the value it stands for left as it was).
void storeControlCells(BuilderModel::WellControl& control, const std::vector<std::string>& cells);

// True when one of the file's first 40 lines starts with the designer's marker "**#ZANSTUDIO ".
bool hasDesignerModel(const std::string& path);

// Replaces a line that is not valid UTF-8 by its Latin-1 reading.
void ensureUtf8(std::string& line);
// Drops one carriage return per line and makes every line valid UTF-8.
void normalizeText(std::string& text);
// The text without trailing blanks and line feeds, plus one line feed; empty when nothing is left.
std::string trimTrailingBlanks(const std::string& text);

// Corey / power-law tables of a region (12 significant digits), or the region's own tables when its
// generator is off.
Table coreyWaterOilTable(const BuilderModel::SatRegion& region, bool withCapillaryPressure);
Table coreyGasOilTable(const BuilderModel::SatRegion& region, double connateWater);

}  // namespace studio
